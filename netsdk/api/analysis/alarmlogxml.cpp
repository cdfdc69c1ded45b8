// The comparison alarm logs: which hits of snapshots against the face and car
// libraries the recorder kept, narrowed by the matched member's data.
#include "api/analysis/alarmlogxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/recentxml.h"
#include "api/analysis/searchxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the alarm-log searches for faces and for cars and reads one page of hits back. Both kinds
// share the operation and the answer's root name; the requests differ in the LogType word table
// and in the condition group. AddHead writes the common part first, then each builder adds its
// conditions. Each parser clears its list, points a TAnaPage at the list's paging fields and lets
// AnaReadPage call back per entry. Face entries go to ReadFaceEntry, car entries to the shared
// CmpRead helpers.
const char kFaceLabel[] = "ParseXml-NET_AlarmLogSearch";
const char kCarLabel[] = "ParseXml-NET_CarLogAlarmSearch";
// Converted texts pass a 128-byte work field first.
const size_t kWorkCut = 127;
const size_t kChnLimit = 255;

// The head both requests share, in its order.
template <class TCfg>
void AddHead(CApiReq &r, const TCfg &t, const CApiWords &tLogWords)
{
    // The template works because both configuration records use the same field names for the head;
    // renaming one in a single record breaks the other builder's use of it.
    r.Text(r.Root(), "LibName", t.szLibName, sizeof(t.szLibName));
    AnaChnIds(r, t.nChnNum, t.anChnId, kChnLimit);
    // The log type is only a number after the cast, so the table passed in must belong to the
    // record's kind, or the number would be turned into the other kind's word.
    r.Word(r.Root(), "LogType", tLogWords, static_cast<u32>(t.eLogType));
    r.Int(r.Root(), "StartIndex", t.nStartIndex);
    r.Int(r.Root(), "NeedNum", t.nNeedNum);
    r.Raw(r.Root(), "StartTime", t.szStartTime, sizeof(t.szStartTime));
    r.Raw(r.Root(), "EndTime", t.szEndTime, sizeof(t.szEndTime));
}

void AddDate(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetBirthDate &t)
{
    // There is no test for an unset date: the group is written whatever the record holds.
    TXmlNode *ptDate = r.Group(ptParent, pszName);
    r.Int(ptDate, "Year", t.nYear);
    r.Int(ptDate, "Month", t.nMonth);
    r.Int(ptDate, "Day", t.nDay);
}

bool ReadFaceEntry(const TXmlNode *ptEntry, TNetAlarmLogItem *pt)
{
    XmlGetInt(ptEntry, "ChnId", &pt->nChnId);
    ApiGetRawText(ptEntry, "Time", pt->szTime, sizeof(pt->szTime));
    XmlGetInt(ptEntry, "Similar", &pt->nSimilar);
    ApiGetRawText(ptEntry, "PicPath", pt->szPicPath, sizeof(pt->szPicPath));
    ApiGetRawText(ptEntry, "CtrlLibMemPath", pt->szCtrlLibMemPath, sizeof(pt->szCtrlLibMemPath));
    // The member's data is required. A hit without it is refused, although its channel, time and
    // picture path are already stored by then.
    const TXmlNode *ptMember = ApiChild(ptEntry, "FaceLibMemberInfo");
    if (ptMember == nullptr) {
        return false;
    }
    // The cut at 127 leaves one byte of the 128-byte work field for the terminator, and it applies
    // even where the target field is larger.
    ApiGetTextCut(ptMember, "Name", pt->szName, sizeof(pt->szName), CHARCONV_FAIL_KEEP, kWorkCut);
    AnaGetEnum(ptMember, "SexType", kAnaSexWords, &pt->eSexType);
    AnaGetEnum(ptMember, "IDType", kAnaIdWords, &pt->eIdType);
    ApiGetRawText(ptMember, "IdNumber", pt->szIdNumber, sizeof(pt->szIdNumber));
    // The birth date is optional; without it the three numbers stay at the 0 the parser's memset
    // gave them.
    if (const TXmlNode *ptBirth = ApiChild(ptMember, "BirthDate")) {
        XmlGetInt(ptBirth, "Year", &pt->tBirthDate.nYear);
        XmlGetInt(ptBirth, "Month", &pt->tBirthDate.nMonth);
        XmlGetInt(ptBirth, "Day", &pt->tBirthDate.nDay);
    }
    ApiGetTextCut(ptMember, "Address", pt->szAddress, sizeof(pt->szAddress), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "PhoneCode", pt->szPhoneCode, sizeof(pt->szPhoneCode));
    // A refused label list refuses the hit, and the operator, time and picture path that follow
    // are then not read.
    if (!AnaReadLabels(ApiChild(ptMember, "UsrDefineLabelList"), pt->atLabel, &pt->nLabelNum, kFaceLabel,
                       kWorkCut)) {
        return false;
    }
    // The element is spelled Opertor in the answer. Correcting the spelling here would stop the
    // name from being found.
    ApiGetTextCut(ptMember, "Opertor", pt->szOperator, sizeof(pt->szOperator), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "AddTime", pt->szAddTime, sizeof(pt->szAddTime));
    // PicPath occurs twice in a hit: the one directly under the entry goes to szPicPath, this one
    // under the member to szMemberPicPath.
    ApiGetRawText(ptMember, "PicPath", pt->szMemberPicPath, sizeof(pt->szMemberPicPath));
    return true;
}

}  // namespace

const TApiOp kOpAlarmLogSearch = {"/nvrcgi/ais/AlarmLogSearch", "AlarmLogSearchReq", MEMTYPE_40K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/ais/AlarmLogSearch\n"};

int BuildXmlAlarmLogSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmLogCfg *ptCfg)
{
    return ApiBuild(kOpAlarmLogSearch, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetAlarmLogCfg &t = *ptCfg;
        AddHead(r, t, kAnaFaceAlarmWords);
        TXmlNode *ptCond = r.Group(r.Root(), "SearchCond");
        // The white list names no member: its condition stays empty.
        if (t.eLogType == LOG_ALARM_TYPE_WHITELIST) {
            return true;
        }
        // From here on the face conditions go out without a test for empty fields, unlike the car
        // conditions, which are checked one by one.
        r.Text(ptCond, "Name", t.szName, sizeof(t.szName));
        r.Word(ptCond, "SexType", kAnaSexWords, static_cast<u32>(t.eSexType));
        r.Word(ptCond, "IDType", kAnaIdWords, static_cast<u32>(t.eIdType));
        r.Raw(ptCond, "IdNumber", t.szIdNumber, sizeof(t.szIdNumber));
        r.Text(ptCond, "Address", t.szAddress, sizeof(t.szAddress));
        r.Raw(ptCond, "PhoneCode", t.szPhoneCode, sizeof(t.szPhoneCode));
        AddDate(r, ptCond, "BirthDate", t.tBirthDate);
        AddDate(r, ptCond, "EndBirthDate", t.tEndBirthDate);
        return true;
    });
}

int BuildXmlCarAlarmLogSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarAlarmLogCfg *ptCfg)
{
    return ApiBuild(kOpAlarmLogSearch, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetCarAlarmLogCfg &t = *ptCfg;
        AddHead(r, t, kAnaCarAlarmWords);
        TXmlNode *ptCond = r.Group(r.Root(), "CarSearchCond");
        // A text whose first character is the terminator counts as unset, and its element is left
        // out so that it does not take part in the search. The three enumerated conditions skip
        // this test, because Word leaves out a value that has no word in its table.
        const auto Set = [](const char *psz) { return psz[0] != '\0'; };
        if (Set(t.szCarNo)) {
            r.Text(ptCond, "CarNo", t.szCarNo, sizeof(t.szCarNo));
        }
        r.Word(ptCond, "VehicleType", kAnaVehicleTypeWords, static_cast<u32>(t.eVehicleType));
        r.Word(ptCond, "PlateColor", kAnaPlateColorWords, static_cast<u32>(t.ePlateColor));
        r.Word(ptCond, "VehicleColor", kAnaVehicleColorWords, static_cast<u32>(t.eVehicleColor));
        if (Set(t.szCarContact)) {
            r.Text(ptCond, "CarContact", t.szCarContact, sizeof(t.szCarContact));
        }
        if (Set(t.szCarPhone)) {
            r.Raw(ptCond, "CarPhone", t.szCarPhone, sizeof(t.szCarPhone));
        }
        if (Set(t.szCarNote)) {
            r.Text(ptCond, "CarNote", t.szCarNote, sizeof(t.szCarNote));
        }
        if (Set(t.szAddTime)) {
            r.Raw(ptCond, "AddTime", t.szAddTime, sizeof(t.szAddTime));
        }
        if (Set(t.szAddEndTime)) {
            r.Raw(ptCond, "AddEndTime", t.szAddEndTime, sizeof(t.szAddEndTime));
        }
        return true;
    });
}

int ParseXmlAlarmLogSearch(char *pszAnswer, TNetAlarmLogList *ptList)
{
    memset(ptList, 0, sizeof(*ptList));
    // The page holds addresses inside *ptList, so AnaReadPage writes the finish flag, the totals
    // and the last time straight into the caller's record.
    const TAnaPage tPage = {&ptList->bFinish, &ptList->dwTotalNum, &ptList->dwItemNum, ptList->szLastResultTime};
    return ApiParse(pszAnswer, "AlarmLogSearchResp", [&](const TXmlNode *ptRoot) {
        return AnaReadPage(ptRoot, "AlarmLogQueryList", nullptr, kFaceLabel, tPage,
                           [&](const TXmlNode *ptEntry, u32 i) { return ReadFaceEntry(ptEntry, &ptList->atItem[i]); });
    });
}

int ParseXmlCarAlarmLogSearch(char *pszAnswer, TNetCarAlarmLogList *ptList)
{
    memset(ptList, 0, sizeof(*ptList));
    const TAnaPage tPage = {&ptList->bFinish, &ptList->dwTotalNum, &ptList->dwItemNum, ptList->szLastResultTime};
    // The root name is the same as for faces, so it cannot tell the two kinds apart; the caller
    // must pick the parser that matches the request it sent.
    return ApiParse(pszAnswer, "AlarmLogSearchResp", [&](const TXmlNode *ptRoot) {
        return AnaReadPage(ptRoot, "AlarmLogQueryList", "AlarmLogQuery", kCarLabel, tPage,
                           [&](const TXmlNode *ptEntry, u32 i) {
                               const TXmlNode *ptMember = ApiChild(ptEntry, "CarLibMemberInfo");
                               // Both halves of a hit are required. One without snapshot data
                               // fails only after its member was stored, which leaves slot i half
                               // filled.
                               if (ptMember == nullptr || !CmpReadCarMember(ptMember, &ptList->atCarLibMember[i])) {
                                   return false;
                               }
                               const TXmlNode *ptSnap = ApiChild(ApiChild(ptEntry, "SnapInfo"), "CarSnapInfo");
                               if (ptSnap == nullptr) {
                                   return false;
                               }
                               // The two arrays run in parallel: atCarLibMember[i] and
                               // atCarSnap[i] describe the same hit.
                               CmpReadCarSnap(ptSnap, &ptList->atCarSnap[i]);
                               return true;
                           });
    });
}
