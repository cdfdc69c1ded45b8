// Builders and parsers of the library member calls and of the picture fetch.
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/ctrllibxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// Builds the requests that search, add, edit and delete members of person and car libraries, or
// fetch a picture, and parses the search and add answers. Both kinds of member share operations on
// the wire and are told apart by LibType and by a Face or Car element. The search parsers go
// through one template, which walks the page and hands each member to ReadPerson or ReadCar,
// filling the caller's fixed array. Builders return 0 for a null argument before anything is
// written, and the helpers for labels, dates and the search head keep the two kinds alike.
const TApiWord kEgis[] = {{EGITYPE_SUC, "suc"}, {EGITYPE_FAIL, "fail"}, {EGITYPE_UNLIMITED, "unlimited"}};
// Sent as AddType when a member is added; the edit requests leave it out.
const TApiWord kAdds[] = {{ADDTYPE_NORMAL, "normal"},
                          {ADDTYPE_FORCE, "force"},
                          {ADDTYPE_DED_UPDATE, "ded_update"},
                          {ADDTYPE_DED_NO_ADD, "ded_no_add"}};

// Both parsers report under the person search's name: callers grep one text.
const char kSearchTag[] = "ParseXml-NET_SearchPersonLib";

// Holds a label count to the array: -1 gives 0, and a count above NET_MAX_LABEL_NUM gives
// NET_MAX_LABEL_NUM, so the loop over the slots cannot run past its end.
u32 MemberLabelSlots(s32 nNum) { return nNum < 0 ? 0 : (nNum > NET_MAX_LABEL_NUM ? NET_MAX_LABEL_NUM : nNum); }

// The word of a member field, "unlimited" for a value without one.
const char *WordOr(const CApiWords &tWords, u32 dwCode, const char *pszDefault)
{
    // A code without a word comes back as null, which is replaced here so that the element still
    // gets a usable word.
    const char *psz = tWords.Word(dwCode);
    return psz != nullptr ? psz : pszDefault;
}

// Reads the first character without a null test; the callers pass character arrays inside a
// condition record, which cannot be null.
bool Set(const char *psz) { return psz[0] != '\0'; }

// A member's labels: only set slots are sent, numbered by their slot.
void WriteMemberLabels(CApiReq &r, TXmlNode *ptParent, s32 nLabelNum, const TNetLabelInfo *ptLabels)
{
    // The list element is written even when no slot is enabled, so a member without labels is sent
    // with an empty list.
    TXmlNode *ptList = r.Group(ptParent, "UsrDefineLabelList");
    const u32 dwSlots = MemberLabelSlots(nLabelNum);
    for (u32 i = 0; i < dwSlots; i++) {
        if (ptLabels[i].bEnable == 0) {
            continue;
        }
        TXmlNode *ptLabel = r.Group(ptList, "LabelInfo");
        // Index counts from 1 and skipped slots leave gaps: with slots 0 and 2 enabled, the labels
        // go out as Index 1 and 3. Numbering the sent labels in a row would lose the slot they
        // belong to.
        r.Int(ptLabel, "Index", static_cast<s32>(i + 1));
        r.Text(ptLabel, "LabelName", ptLabels[i].szLabelName, sizeof(ptLabels[i].szLabelName));
        r.Text(ptLabel, "LabelContent", ptLabels[i].szLabelContent, sizeof(ptLabels[i].szLabelContent));
    }
}

// Writes the three parts as they are, zeros included; a caller that wants to leave out an unset
// date has to test it with DateSet first.
void WriteDate(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetBirthDate &tDate)
{
    TXmlNode *ptDate = r.Group(ptParent, pszName);
    r.Int(ptDate, "Year", tDate.nYear);
    r.Int(ptDate, "Month", tDate.nMonth);
    r.Int(ptDate, "Day", tDate.nDay);
}

// One positive part is enough: a date with just the year 1990 counts as set, while 0/0/0 does not.
// It does not check that the date exists in the calendar.
bool DateSet(const TNetBirthDate &t) { return t.nYear > 0 || t.nMonth > 0 || t.nDay > 0; }

// Writes the elements that come before QueryCond in both searches. The name's array size is passed
// along because sizeof on the pointer would no longer give it.
void WriteSearchHead(CApiReq &r, const char *pszLibName, size_t nLibName, const char *pszType, u32 dwBegin,
                     u32 dwNeed, u32 bTotal)
{
    TXmlNode *ptRoot = r.Root();
    r.Text(ptRoot, "LibName", pszLibName, nLibName);
    r.Raw(ptRoot, "LibType", pszType);
    r.U32(ptRoot, "BeginIndex", dwBegin);
    r.U32(ptRoot, "NeedNum", dwNeed);
    r.Flag(ptRoot, "GetTotalNum", bTotal);
}

// Labels of a member in an answer, placed by their Index; the search's failure texts name the person search.
bool ReadMemberLabels(const TXmlNode *ptMember, s32 *pnLabelNum, TNetLabelInfo *ptLabels)
{
    // A false from here makes ReadPerson or ReadCar fail, and with it the whole page.
    return AnaReadLabels(ApiChild(ptMember, "UsrDefineLabelList"), ptLabels, pnLabelNum, kSearchTag);
}

// Fills one person from a Face element. The results of the field readers are ignored, so only the
// labels can make it fail. PrimaryKey is not read here because it lies outside Face, and
// ParseSearch takes it.
bool ReadPerson(const TXmlNode *ptFace, TNetPersonInfo *pt)
{
    ApiGetTextCut(ptFace, "Name", pt->szName, sizeof(pt->szName), CHARCONV_FAIL_KEEP);
    AnaGetEnum(ptFace, "SexType", kAnaSexWords, &pt->eSexType);
    AnaGetEnum(ptFace, "IDType", kAnaIdWords, &pt->eIdType);
    CtrlLibRawText(ptFace, "IdNumber", pt->szIdNumber, sizeof(pt->szIdNumber));
    const TXmlNode *ptDate = ApiChild(ptFace, "BirthDate");
    // The date is optional; without it the record's birth date is left untouched.
    if (ptDate != nullptr) {
        XmlGetInt(ptDate, "Year", &pt->tBirthDate.nYear);
        XmlGetInt(ptDate, "Month", &pt->tBirthDate.nMonth);
        XmlGetInt(ptDate, "Day", &pt->tBirthDate.nDay);
    }
    ApiGetTextCut(ptFace, "Address", pt->szAddress, sizeof(pt->szAddress), CHARCONV_FAIL_KEEP);
    CtrlLibRawText(ptFace, "PhoneCode", pt->szPhoneCode, sizeof(pt->szPhoneCode));
    // Returning here leaves the operator, add time, picture path and EgiErr unread, so a failed
    // person is only partly filled.
    if (!ReadMemberLabels(ptFace, &pt->nLabelNum, pt->atLabel)) {
        return false;
    }
    ApiGetTextCut(ptFace, "Opertor", pt->szOperator, sizeof(pt->szOperator), CHARCONV_FAIL_KEEP);
    CtrlLibRawText(ptFace, "AddTime", pt->szAddTime, sizeof(pt->szAddTime));
    CtrlLibRawText(ptFace, "PicPath", pt->szPicPath, sizeof(pt->szPicPath));
    ApiGetFlag(ptFace, "EgiErr", &pt->bEgiErr);
    return true;
}

// The car's counterpart of ReadPerson, with the same signature so that ParseSearch can take
// either. Here too only the labels can fail the member.
bool ReadCar(const TXmlNode *ptCar, TNetCarInfo *pt)
{
    ApiGetTextCut(ptCar, "CarNo", pt->szCarNo, sizeof(pt->szCarNo), CHARCONV_FAIL_KEEP);
    AnaGetEnum(ptCar, "VehicleType", kAnaVehicleTypeWords, &pt->eVehicleType);
    AnaGetEnum(ptCar, "PlateColor", kAnaPlateColorWords, &pt->ePlateColor);
    AnaGetEnum(ptCar, "VehicleColor", kAnaVehicleColorWords, &pt->eVehicleColor);
    ApiGetTextCut(ptCar, "CarBrand", pt->szCarBrand, sizeof(pt->szCarBrand), CHARCONV_FAIL_KEEP);
    ApiGetTextCut(ptCar, "CarContact", pt->szCarContact, sizeof(pt->szCarContact), CHARCONV_FAIL_KEEP);
    CtrlLibRawText(ptCar, "CarPhone", pt->szCarPhone, sizeof(pt->szCarPhone));
    ApiGetTextCut(ptCar, "CarNote", pt->szCarNote, sizeof(pt->szCarNote), CHARCONV_FAIL_KEEP);
    if (!ReadMemberLabels(ptCar, &pt->nLabelNum, pt->atLabel)) {
        return false;
    }
    ApiGetTextCut(ptCar, "Opertor", pt->szOperator, sizeof(pt->szOperator), CHARCONV_FAIL_KEEP);
    CtrlLibRawText(ptCar, "AddTime", pt->szAddTime, sizeof(pt->szAddTime));
    return true;
}

// One search page of either kind: the head, then each child of MemberInfoList as the next member.
template <class TResult, class TMember>
int ParseSearch(char *pszAnswer, TResult *ptResult, TMember *ptMembers, const char *pszKind,
                bool (*pfnRead)(const TXmlNode *, TMember *))
{
    // ptMembers must have room for NET_MAX_CTRLLIB_MEMBER_NUM entries, the limit that both checks
    // below use. Sharing TMember between the array and pfnRead lets the compiler refuse a reader
    // of the wrong kind.
    return ptResult != nullptr && ApiParse(pszAnswer, "SearchCtrlLibResp", [&](const TXmlNode *ptRoot) {
               ApiGetFlag(ptRoot, "Finish", &ptResult->bFinish);
               XmlGetU32(ptRoot, "TotalNum", &ptResult->dwTotalNum);
               XmlGetU32(ptRoot, "ReturnNum", &ptResult->dwReturnNum);
               // Refuses an announced count the array could not hold before a single member is
               // read.
               if (ptResult->dwReturnNum > NET_MAX_CTRLLIB_MEMBER_NUM) {
                   DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error, dwPersonItemNum=%u\n",
                                 kSearchTag, ptResult->dwReturnNum);
                   return false;
               }
               const TXmlNode *ptList = ApiChild(ptRoot, "MemberInfoList");
               // The list element is required even for a page without members; an empty one is
               // accepted further down.
               if (ptList == nullptr) {
                   return false;
               }
               s32 nRead = 0;
               for (const TXmlNode *ptItem = ApiFirstChild(ptList); ptItem != nullptr;
                    ptItem = ApiNextSibling(ptItem)) {
                   // A second limit is needed because the loop follows the elements actually
                   // present, not ReturnNum: an answer announcing 2 members but carrying too many
                   // would otherwise write past the array.
                   if (nRead >= NET_MAX_CTRLLIB_MEMBER_NUM) {
                       DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error.\n", kSearchTag);
                       return false;
                   }
                   TMember *ptMember = &ptMembers[nRead];
                   // The key is stored ahead of the member's own fields, so it is already in the
                   // record when the checks below fail.
                   XmlGetU32(ptItem, "PrimaryKey", &ptMember->dwPrimaryKey);
                   const TXmlNode *ptKind = ApiChild(ptItem, pszKind);
                   // Each item must hold the asked kind, so a page of Face members parsed as cars
                   // is refused at its first item.
                   if (ptKind == nullptr || !pfnRead(ptKind, ptMember)) {
                       return false;
                   }
                   // Counted only after the member was read whole, so nRead is both the next free
                   // index and the number of good members.
                   nRead++;
               }
               // An empty page reports no member: what the record held is an earlier page's.
               if (nRead == 0) {
                   // This comes before the comparison below, so an empty list with a ReturnNum of
                   // 5 succeeds as a page of 0 instead of failing as a mismatch.
                   ptResult->dwReturnNum = 0;
                   return true;
               }
               // A page that was cut short is refused: ReturnNum 3 with two items fails, although
               // two entries of the array are already filled.
               if (static_cast<u32>(nRead) != ptResult->dwReturnNum) {
                   DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error, nIndex=%d, dwPersonItemNum=%u\n",
                                 kSearchTag, nRead, ptResult->dwReturnNum);
                   return false;
               }
               return true;
           });
}

}  // namespace

// One operation serves both searches; the LibType in the request says which kind is wanted.
const TApiOp kOpSearchCtrlLib = {"/nvrcgi/ais/SearchCtrlLib", "SearchCtrlLibReq", MEMTYPE_40K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/SearchCtrlLib\n"};
// Path and root name are the same as for kOpAddCar. The memory type is larger because a person can
// carry a picture: 2 MB of data, 2097152 bytes, becomes 2796204 Base64 characters.
const TApiOp kOpAddPerson = {"/nvrcgi/ais/AddMember", "AddMemberReq", MEMTYPE_5M,
                             "[BuildXml::rapidxml::print] /nvrcgi/ais/AddMember\n"};
const TApiOp kOpEditPerson = {"/nvrcgi/ais/EditMember", "EditMemberReq", MEMTYPE_5M,
                              "[BuildXml::rapidxml::print] /nvrcgi/ais/EditMember\n"};
const TApiOp kOpAddCar = {"/nvrcgi/ais/AddMember", "AddMemberReq", MEMTYPE_8K,
                          "[BuildXml::rapidxml::print] /nvrcgi/ais/AddMember\n"};
const TApiOp kOpEditCar = {"/nvrcgi/ais/EditMember", "EditMemberReq", MEMTYPE_4K,
                           "[BuildXml::rapidxml::print] /nvrcgi/ais/EditMember\n"};
const TApiOp kOpDelMember = {"/nvrcgi/ais/DelMember", "DelMemberReq", MEMTYPE_4K,
                             "[BuildXml::rapidxml::print] /nvrcgi/ais/DelMember\n"};
const TApiOp kOpDelAllMember = {"/nvrcgi/ais/DelAllMember", "DelAllMemberReq", MEMTYPE_1K,
                                "[BuildXmlBatchCtrlLibPrepare::rapidxml::print] /nvrcgi/ais/DelAllMember\n"};
const TApiOp kOpGetPicData = {"/nvrcgi/ais/GetPicData", "GetPicDataReq", 0,
                              "[BuildXmlGetPicData::rapidxml::print] /nvrcgi/ais/GetPicData\n"};

const CApiWords kEgiWords(kEgis);
const CApiWords kMemberAddWords(kAdds);

// Text conditions that are empty are left out of the request, while the coded ones are handed to
// Word without such a test.
int BuildXmlSearchPersonLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPersonSearchCond *ptCond)
{
    return ptCond != nullptr && ApiBuild(kOpSearchCtrlLib, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               const TNetPersonSearchCond &t = *ptCond;
               WriteSearchHead(r, t.szLibName, sizeof(t.szLibName), "face", t.dwBeginIndex, t.dwNeedNum,
                               t.bGetTotalNum);
               // The inner call makes QueryCond under the root, and Face is then opened inside it.
               TXmlNode *ptFace = r.Group(r.Group(r.Root(), "QueryCond"), "Face");
               if (Set(t.szName)) {
                   r.Text(ptFace, "Name", t.szName, sizeof(t.szName));
               }
               r.Word(ptFace, "SexType", kAnaSexWords, t.eSexType);
               r.Word(ptFace, "IDType", kAnaIdWords, t.eIdType);
               if (Set(t.szIdNumber)) {
                   r.Raw(ptFace, "IdNumber", t.szIdNumber, sizeof(t.szIdNumber));
               }
               if (Set(t.szAddress)) {
                   r.Text(ptFace, "Address", t.szAddress, sizeof(t.szAddress));
               }
               if (Set(t.szPhoneCode)) {
                   r.Raw(ptFace, "PhoneCode", t.szPhoneCode, sizeof(t.szPhoneCode));
               }
               // The birth dates form a range and go out as a pair: with a start of 1980 and no
               // end, neither is sent.
               if (DateSet(t.tBirthDate) && DateSet(t.tEndBirthDate)) {
                   WriteDate(r, ptFace, "BirthDate", t.tBirthDate);
                   WriteDate(r, ptFace, "EndBirthDate", t.tEndBirthDate);
               }
               // Unlike the birth dates, the two add times are tested separately, so a search may
               // be open at one end.
               if (Set(t.szAddTime)) {
                   r.Raw(ptFace, "AddTime", t.szAddTime, sizeof(t.szAddTime));
               }
               if (Set(t.szAddEndTime)) {
                   r.Raw(ptFace, "AddEndTime", t.szAddEndTime, sizeof(t.szAddEndTime));
               }
               r.Word(ptFace, "EgiType", kEgiWords, t.eEgiType);
               return true;
           });
}

// Follows the person search with the car's conditions; it has no date range and no EgiType.
int BuildXmlSearchCarLib(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSearchCond *ptCond)
{
    return ptCond != nullptr && ApiBuild(kOpSearchCtrlLib, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               const TNetCarSearchCond &t = *ptCond;
               WriteSearchHead(r, t.szLibName, sizeof(t.szLibName), "car", t.dwBeginIndex, t.dwNeedNum,
                               t.bGetTotalNum);
               TXmlNode *ptCar = r.Group(r.Group(r.Root(), "QueryCond"), "Car");
               // An empty plate number is left out, so the remaining conditions decide the search.
               if (Set(t.szCarNo)) {
                   r.Text(ptCar, "CarNo", t.szCarNo, sizeof(t.szCarNo));
               }
               r.Word(ptCar, "VehicleType", kAnaVehicleTypeWords, t.eVehicleType);
               r.Word(ptCar, "PlateColor", kAnaPlateColorWords, t.ePlateColor);
               r.Word(ptCar, "VehicleColor", kAnaVehicleColorWords, t.eVehicleColor);
               if (Set(t.szCarContact)) {
                   r.Text(ptCar, "CarContact", t.szCarContact, sizeof(t.szCarContact));
               }
               if (Set(t.szCarPhone)) {
                   r.Raw(ptCar, "CarPhone", t.szCarPhone, sizeof(t.szCarPhone));
               }
               if (Set(t.szCarNote)) {
                   r.Text(ptCar, "CarNote", t.szCarNote, sizeof(t.szCarNote));
               }
               if (Set(t.szAddTime)) {
                   r.Raw(ptCar, "AddTime", t.szAddTime, sizeof(t.szAddTime));
               }
               if (Set(t.szAddEndTime)) {
                   r.Raw(ptCar, "AddEndTime", t.szAddEndTime, sizeof(t.szAddEndTime));
               }
               return true;
           });
}

int ParseXmlSearchPersonLib(char *pszAnswer, TNetPersonSearchResult *ptResult)
{
    // The null test is needed here as well as in ParseSearch, because ptResult->atPerson is worked
    // out before the call is made.
    return ptResult != nullptr && ParseSearch(pszAnswer, ptResult, ptResult->atPerson, "Face", &ReadPerson);
}

int ParseXmlSearchCarLib(char *pszAnswer, TNetCarSearchResult *ptResult)
{
    // The element name and the reader go together: "Car" selects the child that ReadCar is then
    // given.
    return ptResult != nullptr && ParseSearch(pszAnswer, ptResult, ptResult->atCar, "Car", &ReadCar);
}

// Builds both the add and the edit request of a person. Unlike in the search, empty texts and
// unset dates are written too, so an edit describes the whole member and not just the changed
// fields.
int BuildXmlPersonMember(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName,
                         const TNetPersonInfo *ptInfo, bool bAdd)
{
    if (pszLibName == nullptr || ptInfo == nullptr) {
        return 0;
    }
    const TNetPersonInfo &t = *ptInfo;
    return ApiBuild(bAdd ? kOpAddPerson : kOpEditPerson, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        // An edit names the member by the key a search returned; a member being added is sent
        // without one.
        if (!bAdd) {
            r.U32(ptRoot, "PrimaryKey", t.dwPrimaryKey);
        }
        r.Text(ptRoot, "LibName", pszLibName);
        r.Raw(ptRoot, "LibType", "face");
        TXmlNode *ptFace = r.Group(r.Group(ptRoot, "MemberInfo"), "Face");
        r.Text(ptFace, "Name", t.szName, sizeof(t.szName));
        // A code without a word is sent as "unlimited", so SexType and IDType are present in
        // either request.
        r.Raw(ptFace, "SexType", WordOr(kAnaSexWords, t.eSexType, "unlimited"));
        r.Raw(ptFace, "IDType", WordOr(kAnaIdWords, t.eIdType, "unlimited"));
        r.Raw(ptFace, "IdNumber", t.szIdNumber, sizeof(t.szIdNumber));
        WriteDate(r, ptFace, "BirthDate", t.tBirthDate);
        r.Text(ptFace, "Address", t.szAddress, sizeof(t.szAddress));
        r.Raw(ptFace, "PhoneCode", t.szPhoneCode, sizeof(t.szPhoneCode));
        WriteMemberLabels(r, ptFace, t.nLabelNum, t.atLabel);
        // Without picture data both picture elements are left out, so a person can be sent with
        // texts alone.
        if (t.pszPicData != nullptr) {
            // The call refused lengths outside 0..2 MB before it came here.
            const size_t nPicLen = t.nPicDataLen > 0 ? static_cast<size_t>(t.nPicDataLen) : 0;
            r.Base64(ptFace, "PicData", t.pszPicData, nPicLen);
            // This is the length of the picture before encoding: 3000 bytes go out as 4000 Base64
            // characters with a PicDataLen of 3000.
            r.Int(ptFace, "PicDataLen", t.nPicDataLen);
        }
        if (bAdd) {
            // AddType belongs to the request and not to the member, so it goes under the root,
            // after MemberInfo.
            r.Word(ptRoot, "AddType", kMemberAddWords, t.eAddType);
        }
        return true;
    });
}

// Same layout as the person request, with a Car element and no picture. Add and edit again differ
// in the operation, in PrimaryKey and in AddType.
int BuildXmlCarMember(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName,
                      const TNetCarInfo *ptInfo, bool bAdd)
{
    if (pszLibName == nullptr || ptInfo == nullptr) {
        return 0;
    }
    const TNetCarInfo &t = *ptInfo;
    return ApiBuild(bAdd ? kOpAddCar : kOpEditCar, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        if (!bAdd) {
            r.U32(ptRoot, "PrimaryKey", t.dwPrimaryKey);
        }
        r.Text(ptRoot, "LibName", pszLibName);
        r.Raw(ptRoot, "LibType", "car");
        TXmlNode *ptCar = r.Group(r.Group(ptRoot, "MemberInfo"), "Car");
        r.Text(ptCar, "CarNo", t.szCarNo, sizeof(t.szCarNo));
        r.Word(ptCar, "VehicleType", kAnaVehicleTypeWords, t.eVehicleType);
        r.Word(ptCar, "PlateColor", kAnaPlateColorWords, t.ePlateColor);
        r.Word(ptCar, "VehicleColor", kAnaVehicleColorWords, t.eVehicleColor);
        r.Text(ptCar, "CarBrand", t.szCarBrand, sizeof(t.szCarBrand));
        r.Text(ptCar, "CarContact", t.szCarContact, sizeof(t.szCarContact));
        r.Text(ptCar, "CarNote", t.szCarNote, sizeof(t.szCarNote));
        r.Raw(ptCar, "CarPhone", t.szCarPhone, sizeof(t.szCarPhone));
        // Uses the same label writer as the person request, so the slot numbering is the same for
        // both kinds.
        WriteMemberLabels(r, ptCar, t.nLabelNum, t.atLabel);
        if (bAdd) {
            r.Word(ptRoot, "AddType", kMemberAddWords, t.eAddType);
        }
        return true;
    });
}

int ParseXmlAddMember(char *pszAnswer)
{
    // Nothing is taken from the answer, so the result rests on ApiParse accepting it under the
    // root AddMemberResp. The key of the new member is not reported back.
    return ApiParse(pszAnswer, "AddMemberResp", [](const TXmlNode *) { return true; });
}

// Deletes by key within one library. The keys are sent as they stand in the list, without looking
// for duplicates.
int BuildXmlDelPerson(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDelMemberList *ptList)
{
    return ptList != nullptr && ApiBuild(kOpDelMember, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Text(r.Root(), "LibName", ptList->szLibName, sizeof(ptList->szLibName));
               TXmlNode *ptKeys = r.Group(r.Root(), "DelMemBerList");
               // Only the upper side needs holding, since nNum is signed: with 0 or a negative
               // count the loop does not run and the list goes out empty.
               const s32 nNum = ptList->nNum > NET_MAX_CTRLLIB_MEMBER_NUM ? NET_MAX_CTRLLIB_MEMBER_NUM : ptList->nNum;
               for (s32 i = 0; i < nNum; i++) {
                   // Every key gets a MemberInfo element of its own instead of sharing one.
                   r.U32(r.Group(ptKeys, "MemberInfo"), "PrimaryKey", ptList->adwPrimaryKey[i]);
               }
               return true;
           });
}

int BuildXmlDelAllPerson(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszLibName)
{
    // Without a library name no request is built and the result is 0.
    return pszLibName != nullptr && ApiBuild(kOpDelAllMember, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Text(r.Root(), "LibName", pszLibName);
               return true;
           });
}

int BuildXmlGetPicData(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszPicPath)
{
    // The null test has to come before the first character is looked at. An empty path is refused
    // as well, since the path is all the request has to name the picture.
    return pszPicPath != nullptr && pszPicPath[0] != '\0' &&
           ApiBuild(kOpGetPicData, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Raw(r.Root(), "PicPath", pszPicPath);
               return true;
           });
}
