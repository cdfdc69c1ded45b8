// Alarm inputs of the recorder and of a channel, alarm output delay, the alarm
// sound test.
#include <stdlib.h>
#include <string.h>

#include "api/alarm/alarmxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Writes and reads the alarm input lists, the alarm output delay and the sound test request. The
// recorder form and the channel form of the alarm inputs share one list writer and one list
// reader; they differ in the operation, the root name of the answer, the channel number in the
// request and the "Enable" flag in the answer. Each builder hands ApiBuild a lambda that fills the
// request below its root, and a false from that lambda gives up the message. Parsers work the same
// way through ApiParse.
bool AddAlarmInList(CApiReq &r, const TNetAlarmInList &tList)
{
    // The count comes from the caller and drives the loop over atItems, so it is checked before
    // anything is written; a negative or too large count makes the whole build fail rather than
    // send a shortened list.
    if (tList.nNum < 0 || tList.nNum > NET_MAX_ALARMIN_NUM) {
        return false;
    }
    TXmlNode *ptList = r.List(r.Root(), "AlmInList", tList.nNum);
    for (s32 i = 0; i < tList.nNum; i++) {
        const TNetAlarmInItem &t = tList.atItems[i];
        TXmlNode *ptIn = r.Group(ptList, "AlmIn");
        r.Attr(ptIn, "id", t.nId);
        // Two words only: every type other than NET_ALMARIN_OPEN goes out as "close", and
        // ParseAlarmIn likewise reads every word other than "open" as closed.
        r.Raw(ptIn, "Type", t.eType == NET_ALARMIN_OPEN ? "open" : "close");
        r.Text(ptIn, "Name", t.szName, sizeof(t.szName));
    }
    return true;
}

int ParseAlarmIn(char *pszAnswer, const char *pszRoot, bool bEnable, TNetAlarmInList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a failed parse leaves no data from an earlier call, though
    // entries read before the failure stay in the record.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptInList = ApiChild(ptRoot, "AlmInList");
        const char *pszNum = ApiAttr(ptInList, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        // Limits the count to the size of atItems, so a "num" of -1 becomes 0 and one above
        // NET_MAX_ALARMIN_NUM is cut to it; the entries beyond are not read.
        ptList->nNum = nNum < 0 ? 0 : nNum > NET_MAX_ALARMIN_NUM ? NET_MAX_ALARMIN_NUM : nNum;
        const TXmlNode *ptIn = ApiChild(ptInList, "AlmIn");
        for (s32 i = 0; ptIn != nullptr && i < ptList->nNum; i++, ptIn = ApiNextSibling(ptIn)) {
            TNetAlarmInItem &t = ptList->atItems[i];
            // The id is taken by position, not by name, so it has to be the first attribute of
            // "AlmIn". Without one the id is 0 and the parse goes on.
            const char *pszId = ApiFirstAttr(ptIn);
            t.nId = pszId != nullptr ? atoi(pszId) : 0;
            const TXmlNode *ptType = ApiChild(ptIn, "Type");
            // "Type" and "Name" are both required; one entry without either of them fails the
            // whole answer.
            if (ptType == nullptr || !ApiGetText(ptIn, "Name", t.szName, sizeof(t.szName), CHARCONV_FAIL_KEEP)) {
                return false;
            }
            t.eType = strcmp(ptType->value(), "open") == 0 ? NET_ALARMIN_OPEN : NET_ALARMIN_CLOSE;
            // Only the channel answer is read for "Enable". The result of ApiGetFlag is not looked
            // at, so a missing flag does not fail the entry.
            if (bEnable) {
                ApiGetFlag(ptIn, "Enable", &t.bEnable);
            }
            // Catches a list shorter than its count. With "num" 3 and two entries, the entry at i
            // = 1 has no successor while 1 < 2, so the parse returns false; at the last counted
            // entry a missing successor is fine.
            if (ApiNextSibling(ptIn) == nullptr && i < ptList->nNum - 1) {
                return false;
            }
        }
        return true;
    });
}

} // namespace

const TApiOp kOpGetNvrAlarmInCfg = {"/nvrcgi/event/GetAlarmInBasicParam", "GetAlarmInBasicParamReq", MEMTYPE_8K,
                                    nullptr};
const TApiOp kOpSetNvrAlarmInCfg = {"/nvrcgi/event/SetAlarmInBasicParam", "SetAlarmInBasicParamReq", MEMTYPE_8K,
                                    nullptr};
const TApiOp kOpGetChnAlarmInCfg = {"/nvrcgi/chnmange/GetAlarmInCfg", "GetAlarmInCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetChnAlarmInCfg = {"/nvrcgi/chnmange/SetAlarmInCfg", "SetAlarmInCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetAlarmOutCfg = {"/nvrcgi/event/GetNvrAlarmOutParam", "GetNvrAlarmOutParamReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetAlarmOutCfg = {"/nvrcgi/event/SetNvrAlarmOutParam", "SetNvrAlarmOutParamReq", MEMTYPE_8K, nullptr};
const TApiOp kOpAlarmSoundTest = {"/nvrcgi/event/AlarmSoundTest", "AlarmSoundTestReq", MEMTYPE_8K, nullptr};

int BuildXmlGetNvrAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszAlmIns)
{
    // The && keeps ApiBuild from running on a null list and also turns its result into 1 or 0. The
    // list text goes into "AlmIns" as the caller formed it.
    return pszAlmIns != nullptr && ApiBuild(kOpGetNvrAlarmInCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Raw(r.Root(), "AlmIns", pszAlmIns);
               return true;
           });
}

int BuildXmlGetChnAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszAlmIns)
{
    return pszAlmIns != nullptr && ApiBuild(kOpGetChnAlarmInCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnID", nChnId);
               r.Raw(r.Root(), "AlmIns", pszAlmIns);
               return true;
           });
}

int BuildXmlSetNvrAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmInList *ptList)
{
    return ptList != nullptr && ApiBuild(kOpSetNvrAlarmInCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               return AddAlarmInList(r, *ptList);
           });
}

int BuildXmlSetChnAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                             const TNetAlarmInList *ptList)
{
    return ptList != nullptr && ApiBuild(kOpSetChnAlarmInCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnID", nChnId);
               return AddAlarmInList(r, *ptList);
           });
}

int ParseXmlGetNvrAlarmInCfg(char *pszAnswer, TNetAlarmInList *ptList)
{
    return ParseAlarmIn(pszAnswer, "GetAlarmInBasicParamResp", false, ptList);
}

int ParseXmlGetChnAlarmInCfg(char *pszAnswer, TNetAlarmInList *ptList)
{
    return ParseAlarmIn(pszAnswer, "GetAlarmInCfgResp", true, ptList);
}

int BuildXmlGetAlarmOutCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmOutCfg *ptCfg)
{
    // The record serves both directions: nDevId must be set before the request is built, and the
    // parser of the answer later fills in the delay fields beside it.
    return ptCfg != nullptr && ApiBuild(kOpGetAlarmOutCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "DevID", ptCfg->nDevId);
               return true;
           });
}

int BuildXmlSetAlarmOutCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmOutCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetAlarmOutCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "DevID", ptCfg->nDevId);
               r.Int(r.Root(), "AlarmOutDelayTime", ptCfg->nDelayTime);
               return true;
           });
}

int ParseXmlGetAlarmOutCfg(char *pszAnswer, TNetAlarmOutCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetNvrAlarmOutParamResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptDelay = ApiChild(ptRoot, "AlarmOutDelayTime");
               if (ptDelay == nullptr) {
                   return false;
               }
               // Fields are stored as they are read, so an answer without "min" or "max" returns 0
               // but has already replaced nDelayTime. Callers should use the record only after a
               // result of 1.
               ptCfg->nDelayTime = atoi(ptDelay->value());
               const char *pszMin = ApiAttr(ptDelay, "min");
               if (pszMin == nullptr) {
                   return false;
               }
               ptCfg->nDelayTimeMin = atoi(pszMin);
               const char *pszMax = ApiAttr(ptDelay, "max");
               if (pszMax == nullptr) {
                   return false;
               }
               ptCfg->nDelayTimeMax = atoi(pszMax);
               const char *pszSup = ApiAttr(ptDelay, "support");
               // "support" is optional: when it is absent bDelayTimeSup keeps the value the caller
               // put there, because this parser clears nothing. Only the exact word "true" gives
               // 1.
               if (pszSup != nullptr) {
                   ptCfg->bDelayTimeSup = strcmp(pszSup, "true") == 0 ? 1 : 0;
               }
               return true;
           });
}

int BuildXmlAlarmSoundTest(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSoundTest *ptTest)
{
    return ptTest != nullptr && ApiBuild(kOpAlarmSoundTest, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Word(r.Root(), "SoundSelect", kSoundWords, static_cast<u32>(ptTest->eSoundSelect));
               // The text is sent whichever sound is selected, so its content has to be valid text
               // even when it is not meant to be spoken.
               r.Text(r.Root(), "Text", ptTest->szText, sizeof(ptTest->szText));
               return true;
           });
}
