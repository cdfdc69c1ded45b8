// The active alarms of the recorder and of a range of channels, and their
// removal.
#include <stdlib.h>
#include <string.h>

#include "api/alarm/alarmxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkdetect.h"

namespace {

// System alarms whose removal names no parameter.
bool SysAlarmHasParam(u32 dwType)
{
    // Only BuildXmlAlarmRemove asks this, to decide whether "SysAlmParam" goes into the request;
    // the types are compared whole, so dwType must hold a single alarm type and not a combination.
    return dwType != NET_SYSALM_HDD_DONE && dwType != NET_SYSALM_INVALID_ACCESS;
}

// The recorder's list: alarm inputs, motion, smart rules, video loss and system
// alarms. The channels' list takes access protection in place of system alarms.
// Neither knows the last two smart kinds.
const TAlmSrcRead kNvrStateSrc = {0x5E, NET_SMART_FACE_DETECT, false};
// 0x3E sets bits 1 to 5 and 0x5E above sets bits 1 to 4 and 6; the two masks differ just in access
// protection (5) and system alarms (6). A kind outside the mask is read as kind 0, and its entry
// stays in the list.
const TAlmSrcRead kChnStateSrc = {0x3E, NET_SMART_FACE_DETECT, false};

// Reads one "Alm" by way of a TNetAlarmSrc, since ParseXmlAlmSrc is shared with other answers. The
// source fields are copied even when it fails, but a false from here ends the whole parse.
bool ReadAlarm(const TXmlNode *ptAlm, const TAlmSrcRead &tRead, TNetAlarmStateItem *ptItem)
{
    TNetAlarmSrc tSrc;
    memset(&tSrc, 0, sizeof(tSrc));
    u32 dwSysType = 0;
    const bool bOk = ParseXmlAlmSrc(ApiChild(ptAlm, "AlmSrc"), tRead, &tSrc, &dwSysType);
    memcpy(ptItem->szDevId, tSrc.szDevId, sizeof(ptItem->szDevId));
    ptItem->eAlmSrcType = tSrc.eAlmSrcType;
    ptItem->nAlmInNum = tSrc.nAlmInNum;
    ptItem->eSmartType = tSrc.eSmartType;
    ptItem->nUsrDefId = tSrc.nUsrDefId;
    if (!bOk) {
        return false;
    }
    // Not reached for the channels' list, whose mask excludes system alarms; dwSysAlmType and the
    // parameter then keep the zeros set by ParseState.
    if (tSrc.eAlmSrcType == NET_ALMSRC_SYSTEM) {
        ptItem->dwSysAlmType = dwSysType;
        const TXmlNode *ptParam = ApiChild(ptAlm, "SysAlmParam");
        if (ptParam != nullptr) {
            rapidxml::xml_attribute<char> *ptName = ptParam->first_attribute("name");
            if (ptName != nullptr && ptName->value_size() > 0) {
                // The name is converted within the answer's own buffer and then read back from
                // there, so it must be converted before the copy.
                Utf8ToGbkText(ptName->value(), ptName->value_size(), FALSE, CHARCONV_FAIL_KEEP);
                // Copies at most one byte less than the field holds; the terminator of a
                // full-length name is the zero left by the memset in ParseState.
                strncpy(ptItem->szSysAlmParamName, ptName->value(), sizeof(ptItem->szSysAlmParamName) - 1);
            }
            ptItem->nSysAlmParam = atoi(ptParam->value());
        }
    }
    const TXmlNode *ptTime = ApiChild(ptAlm, "Time");
    if (ptTime != nullptr) {
        AlarmTimeText(ptTime->value(), ptItem->szTime, sizeof(ptItem->szTime));
    }
    return true;
}

int ParseState(char *pszAnswer, const char *pszRoot, const TAlmSrcRead &tRead, TNetAlarmStateList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // ReadAlarm depends on this clearing: optional fields such as the time and the parameter are
    // written only when the answer has them.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptAlmList = ApiChild(ptRoot, "AlmList");
        const char *pszNum = ApiAttr(ptAlmList, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        ptList->nNum = nNum < 0 ? 0 : nNum > NET_MAX_ALARM_STATE_NUM ? NET_MAX_ALARM_STATE_NUM : nNum;
        const TXmlNode *ptAlm = ApiChild(ptAlmList, "Alm");
        for (s32 i = 0; ptAlm != nullptr && i < ptList->nNum; i++) {
            if (!ReadAlarm(ptAlm, tRead, &ptList->atItems[i])) {
                return false;
            }
            ptAlm = ApiNextSibling(ptAlm);
            // Checked after stepping on, so i still names the entry just read. With "num" 3 and
            // two entries, i is 1 and 1 < 2, which makes the answer unusable; entries past the
            // limited count are ignored.
            if (ptAlm == nullptr && i < ptList->nNum - 1) {
                return false;
            }
        }
        return true;
    });
}

} // namespace

const TApiOp kOpGetNvrAlarmState = {"/nvrcgi/event/GetNvrAlarmState", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpGetChnAlarmState = {"/nvrcgi/event/GetChnAlarmState", "GetChnAlarmStateReq", MEMTYPE_40K, nullptr};
const TApiOp kOpAlarmRemove = {"/nvrcgi/event/AlarmRemove", "AlarmRemoveReq", MEMTYPE_40K, nullptr};

int BuildXmlGetChnAlarmState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd)
{
    return ApiBuild(kOpGetChnAlarmState, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnIDStart", nChnIdStart);
        r.Int(r.Root(), "ChnIDEnd", nChnIdEnd);
        return true;
    });
}

int BuildXmlAlarmRemove(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmStateList *ptList)
{
    // The count is checked before the message is begun, since it is both written as the list's
    // count and used to index atItems.
    if (ptList == nullptr || ptList->nNum < 0 || ptList->nNum > NET_MAX_ALARM_STATE_NUM) {
        return 0;
    }
    return ApiBuild(kOpAlarmRemove, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptAlarms = r.List(r.Root(), "AlarmList", ptList->nNum);
        for (s32 i = 0; i < ptList->nNum; i++) {
            const TNetAlarmStateItem &t = ptList->atItems[i];
            // Reverses the copying in ReadAlarm: the item's source fields go back into a zeroed
            // TNetAlarmSrc so that the shared writer can be used. An item taken from a state
            // answer can thus be passed on for removal unchanged.
            TNetAlarmSrc tSrc;
            memset(&tSrc, 0, sizeof(tSrc));
            memcpy(tSrc.szDevId, t.szDevId, sizeof(tSrc.szDevId));
            tSrc.eAlmSrcType = t.eAlmSrcType;
            tSrc.nAlmInNum = t.nAlmInNum;
            tSrc.eSmartType = t.eSmartType;
            tSrc.nUsrDefId = t.nUsrDefId;
            TXmlNode *ptAlarm = r.Group(ptAlarms, "Alarm");
            TXmlNode *ptSrc = BuildXmlAlmSrc(r, ptAlarm, tSrc, true);
            // BuildXmlAlmSrc writes "Type" for a system alarm but no "Num", so the word is added
            // here, inside the same "AlmSrc". A type without a word gets neither "Num" nor
            // "SysAlmParam".
            if (t.eAlmSrcType == NET_ALMSRC_SYSTEM && kSysAlmWords.Word(t.dwSysAlmType) != nullptr) {
                r.Word(ptSrc, "Num", kSysAlmWords, t.dwSysAlmType);
                if (SysAlarmHasParam(t.dwSysAlmType)) {
                    r.Int(ptAlarm, "SysAlmParam", t.nSysAlmParam);
                }
            }
        }
        return true;
    });
}

int ParseXmlGetNvrAlarmState(char *pszAnswer, TNetAlarmStateList *ptList)
{
    return ParseState(pszAnswer, "GetNvrAlarmStateResp", kNvrStateSrc, ptList);
}

int ParseXmlGetChnAlarmState(char *pszAnswer, TNetAlarmStateList *ptList)
{
    return ParseState(pszAnswer, "GetChnAlarmStateResp", kChnStateSrc, ptList);
}
