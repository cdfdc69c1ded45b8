/*
 * Searches the recordings of a camera: which days of a month have any, and which recordings lie in
 * a span of time. A span takes two steps: IPC_CreatQueryRecTask sends the times and a type word
 * and gets a task id, then IPC_GetRecTaskResult fetches results under that id, a page per call,
 * with a flag that tells the caller when the list is finished. Each request is an XML document run
 * through IpcSessionOp, whose callback parses the answer. Type words and time texts become the
 * SDK's event codes and milliseconds on the way. No state is kept between calls.
 */
#include "camera/ipcrecord.h"

#include <ctype.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// These values also index kRecTypeEvent, so they must stay 0, 1 and 2 in the order of that table.
const u32 kRecTypeAlarm = 0;
const u32 kRecTypeTimer = 1;
const u32 kRecTypeManual = 2;

struct TRecTypeWord {
    const char *pszWord;
    u32 dwRecType;
};

// Folds the camera's many words into three types. "weekly", for example, gives kRecTypeTimer,
// which kRecTypeEvent turns into NET_RECEVENT_TIMER. A word that is not listed counts as an alarm,
// so a new timer or manual word must be added here.
const TRecTypeWord kRecTypeWords[] = {
    {"alarm", kRecTypeAlarm},         {"pinalarm", kRecTypeAlarm},      {"motivealarm", kRecTypeAlarm},
    {"externalarm", kRecTypeAlarm},   {"coverimage", kRecTypeAlarm},    {"linealarm", kRecTypeAlarm},
    {"defocusalarm", kRecTypeAlarm},  {"scenechange", kRecTypeAlarm},   {"regioninvasion", kRecTypeAlarm},
    {"regionleaving", kRecTypeAlarm}, {"objecttake", kRecTypeAlarm},    {"objectleft", kRecTypeAlarm},
    {"peoplegather", kRecTypeAlarm},  {"audioabnormal", kRecTypeAlarm}, {"timer", kRecTypeTimer},
    {"weekly", kRecTypeTimer},        {"manual", kRecTypeManual},
};

// The event code of the SDK's record for each camera record type.
const u32 kRecTypeEvent[] = {NET_RECEVENT_ALL, NET_RECEVENT_TIMER, NET_RECEVENT_MANUAL};

// The request has room for one word, so a mask with several bits is reduced to the first match:
// timer and manual together search for "time" only. These are search words and differ from those
// in the answers, where the same kind is called "timer".
const char *SearchWord(u32 dwEventType)
{
    if (dwEventType == 0) {
        return "all";
    }
    if ((dwEventType & NET_RECEVENT_ALL) != 0) {
        return "alarm";
    }
    if ((dwEventType & NET_RECEVENT_TIMER) != 0) {
        return "time";
    }
    if ((dwEventType & NET_RECEVENT_MANUAL) != 0) {
        return "manual";
    }
    // Reached when the mask has only bits that are not known here; the search then falls back to
    // alarms and does not fail.
    return "alarm";
}

BOOL Build_GetMonthView(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetChnMonthRecCond &tCond)
{
    return IpcBuildCredentialRequest(
        pszBuf, nBufLen, pszAuthInfo, "//vxsapi//rec//1//getmonthview", "monthviewparam",
        [&tCond](TXmlDoc *ptDoc, TXmlNode *ptParam) {
            Build_XmlNodeU32(ptDoc, ptParam, "year", static_cast<u32>(tCond.nYear));
            // The month is narrowed to 16 bits before it is printed. Neither year nor month is
            // checked for range here.
            Build_XmlNodeU32(ptDoc, ptParam, "month", static_cast<u16>(tCond.nMonth));
            return true;
        },
        IPC_PARAM_PLAIN);
}

// The day flags of a month answer (parsed in place): bit i for day i + 1.
BOOL Analvze_MonthView(char *pszAnswer, u32 *pdwDays)
{
    *pdwDays = 0;
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "monthviewinfo");
    // The mask is already 0 at this point, so a failed parse never leaves an old value in it.
    if (ptInfo == nullptr) {
        return FALSE;
    }
    // The camera lists its days as siblings after the first "hadrec", whatever their names.
    int nDay = 0;
    // The position alone gives the day, so entries that are not "true" must be counted too. The
    // limit also protects the shift below: IPC_MONTH_DAY_NUM must not exceed 32.
    for (const TXmlNode *ptDay = ptInfo->first_node("hadrec"); ptDay != nullptr && nDay < IPC_MONTH_DAY_NUM;
         ptDay = ptDay->next_sibling(), nDay++) {
        char achCopy[IPC_READ_COPY_LEN];
        SafeStrncpy(achCopy, ptDay->value(), sizeof(achCopy));
        for (char *p = achCopy; *p != '\0'; p++) {
            *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
        // The comparison is made on the lower-cased copy, so "TRUE" counts as well. If the third
        // entry is true, nDay is 2 and the mask gains the value 4.
        if (strcmp(achCopy, "true") == 0) {
            *pdwDays |= 1u << nDay;
        }
    }
    // An answer without a "hadrec" is still a success and means a month with no recordings.
    return TRUE;
}

BOOL Build_PrepareRecData(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetQueryRecCond &tCond,
                          const char *pszRecType)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//rec/1//preparegetrecdata",
                                     "preparerecdataparam", [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         // The nodes point at the texts of tCond, which must be
                                         // terminated and stay alive until the request is printed.
                                         // The caller passes its own terminated copy for this
                                         // reason.
                                         Build_XmlNodeStr(ptDoc, ptParam, "begintime", tCond.szStartTime);
                                         Build_XmlNodeStr(ptDoc, ptParam, "endtime", tCond.szEndTime);
                                         Build_XmlNodeStr(ptDoc, ptParam, "rectype", pszRecType);
                                         Build_XmlNodeU32(ptDoc, ptParam, "recstartnum", 0);
                                         Build_XmlNodeU32(ptDoc, ptParam, "reqlenmax", 40);
                                         return true;
                                     });
}

BOOL Build_GetRecData(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwTaskId, s32 nBegin, s32 nNum)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//rec//1//getrecdata", "recdataparam",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeU32(ptDoc, ptParam, "id", dwTaskId);
                                         // Callers count records from 1 and the camera from 0:
                                         // nBegin 1 asks for start 0, and 41 for start 40. nBegin
                                         // must be at least 1, because 0 would wrap to 4294967295.
                                         Build_XmlNodeU32(ptDoc, ptParam, "start", static_cast<u32>(nBegin - 1));
                                         Build_XmlNodeU32(ptDoc, ptParam, "reqlenmax", static_cast<u32>(nNum));
                                         return true;
                                     });
}

u32 RecType(const char *pszWord)
{
    for (const TRecTypeWord &t : kRecTypeWords) {
        if (strcmp(pszWord, t.pszWord) == 0) {
            return t.dwRecType;
        }
    }
    // Unknown words are reported as alarms, so the result is one of the three types and can be
    // used as an index without a further check.
    return kRecTypeAlarm;
}

// The items of a page answer (parsed in place) into avItems, as many as it claims and holds.
BOOL Analvze_GetRecData(char *pszAnswer, int nWanted, std::vector<TIpcRecItem> *pvItems, u32 *pbFinished)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "recdatainfo");
    // Guards against a missing "recdatainfo", so that one null test below covers both levels.
    const TXmlNode *ptList = ptInfo != nullptr ? ptInfo->first_node("recdatalist") : nullptr;
    if (ptList == nullptr) {
        return FALSE;
    }
    // The count is the list's first attribute, whatever its name. Without it the count is 0 and no
    // item is read, even if the list has some.
    const rapidxml::xml_attribute<char> *ptCount = ptList->first_attribute();
    int nCount = ptCount != nullptr ? atoi(ptCount->value()) : 0;
    // The smallest of the claim, the caller's wish and the SDK's maximum wins. The maximum keeps
    // IPC_GetRecTaskResult within its array. A negative claim survives this line but stops the
    // loop at once.
    nCount = std::min(nCount, std::min(nWanted, NET_MAX_REC_ITEM_NUM));
    Analvze_XmlBool(ptInfo, "isfinished", pbFinished);
    int n = 0;
    // The first item is found by name, but the siblings after it are taken whatever they are
    // called. The list may also end before nCount is reached.
    for (const TXmlNode *ptRec = ptList->first_node("recdata"); ptRec != nullptr && n < nCount;
         ptRec = ptRec->next_sibling(), n++) {
        TIpcRecItem tItem;
        memset(&tItem, 0, sizeof(tItem));
        Analvze_XmlU32(ptRec, "sn", &tItem.dwSn);
        Analvze_XmlStr(ptRec, "begintime", tItem.achBeginTime, sizeof(tItem.achBeginTime));
        Analvze_XmlStr(ptRec, "endtime", tItem.achEndTime, sizeof(tItem.achEndTime));
        char achWord[IPC_READ_COPY_LEN] = "";
        Analvze_XmlStr(ptRec, "rectype", achWord, sizeof(achWord));
        tItem.dwRecType = RecType(achWord);
        // The camera may write the id in hexadecimal or octal.
        char achId[IPC_READ_COPY_LEN] = "";
        // Base 0 lets the prefix choose the number system: "0x1F" gives 31, "017" gives 15 and
        // "31" gives 31. Without an id the item keeps the 0 set by the memset.
        if (Analvze_XmlStr(ptRec, "id", achId, sizeof(achId))) {
            tItem.dwId = static_cast<u32>(strtoul(achId, nullptr, 0));
        }
        pvItems->push_back(tItem);
    }
    return TRUE;
}

}  // namespace

// Reads a time by fixed columns, as in "2024-03-05 14:30:10". The separators are not checked, so a
// "T" in place of the space works too, and a time zone after the seconds is ignored.
u32 IpcTimeTextToTime(const char *pszText, u32 *pdwMsOfDay)
{
    // A copy of the field's width: a short text reads as zeros past its end, never beyond.
    char achCopy[32] = "";
    // A null text leaves the copy all zeros, so each number below reads as 0.
    if (pszText != nullptr) {
        SafeStrncpy(achCopy, pszText, sizeof(achCopy));
    }
    struct tm tTm;
    memset(&tTm, 0, sizeof(tTm));
    // struct tm counts years from 1900 and months from 0, so 2024 is stored as 124 and March as 2.
    tTm.tm_year = atoi(achCopy) - 1900;
    tTm.tm_mon = atoi(achCopy + 5) - 1;
    tTm.tm_mday = atoi(achCopy + 8);
    tTm.tm_hour = atoi(achCopy + 11);
    tTm.tm_min = atoi(achCopy + 14);
    tTm.tm_sec = atoi(achCopy + 17);
    tTm.tm_isdst = 0; // local standard time: summer time never applies
    // This has to come before mktime, which normalises the fields and may change the hour. For
    // 14:30:10 the sum is ((14 * 60 + 30) * 60 + 10) * 1000 = 52210000.
    if (pdwMsOfDay != nullptr) {
        const int64_t llMs = ((static_cast<int64_t>(tTm.tm_hour) * 60 + tTm.tm_min) * 60 + tTm.tm_sec) * 1000;
        *pdwMsOfDay = static_cast<u32>(static_cast<uint64_t>(llMs));  // wide: the fields are a device's digits
    }
    // The text is taken as local time of the machine running the SDK. mktime gives -1 for a time
    // it cannot represent, which the caller sees as 0xFFFFFFFF.
    return static_cast<u32>(mktime(&tTm));
}

s32 IPC_GetChnMonthRec(const TNetHandleInfo &tHandle, const TNetChnMonthRecCond &tCond, TNetChnMonthRec *ptMonth)
{
    if (ptMonth == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Cleared before the exchange, so after any failure past this point the caller holds zeros and
    // not an earlier month.
    memset(ptMonth, 0, sizeof(*ptMonth));
    // Set once the request has been built, not once it has reached the camera. It keeps the
    // closing log line out of calls that never got that far.
    bool bSent = false;
    const s32 nRet = IpcSessionOp(
        tHandle, MEMTYPE_8K, "Build_GetMonthView failed\n",
        [&](char *pszBuf, int nBufLen) {
            bSent = Build_GetMonthView(pszBuf, nBufLen, tHandle.szAuthInfo, tCond) == TRUE;
            return bSent;
        },
        [ptMonth](char *pszAnswer) -> s32 {
            u32 dwDays = 0;
            if (!Analvze_MonthView(pszAnswer, &dwDays)) {
                return ERR_NET_PARSE_FAILED;
            }
            // The request asks for one camera channel, so the result is always a single entry with
            // channel id 1, whatever channel the caller has in mind.
            ptMonth->nChnNum = 1;
            ptMonth->atChnMonthRec[0].nChnId = 1;
            ptMonth->atChnMonthRec[0].dwDayMask = dwDays;
            return NET_OK;
        });
    if (bSent) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[IPC_GetChnMonthRec] end, nRet=%d\n", nRet);
    }
    return nRet;
}

s32 IPC_CreatQueryRecTask(const TNetHandleInfo &tHandle, const TNetQueryRecCond &tCond, u32 *pdwTaskId)
{
    if (pdwTaskId == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    *pdwTaskId = 0xFFFFFFFF;
    // The condition's texts may lack their terminators: the request takes terminated copies.
    TNetQueryRecCond tCopy = tCond;
    // The last byte of each field is given up for the terminator, so a text that fills its field
    // loses its final character.
    tCopy.szStartTime[sizeof(tCopy.szStartTime) - 1] = '\0';
    tCopy.szEndTime[sizeof(tCopy.szEndTime) - 1] = '\0';
    const char *pszRecType = SearchWord(tCond.dwEventType);
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, "Build_PrepareRecData failed\n",
        [&](char *pszBuf, int nBufLen) {
            return Build_PrepareRecData(pszBuf, nBufLen, tHandle.szAuthInfo, tCopy, pszRecType) == TRUE;
        },
        [pdwTaskId](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "preparerecdatainfo");
            // On this path the task id keeps the 0xFFFFFFFF set at the start, the value the caller
            // also sees if the exchange itself fails.
            if (ptInfo == nullptr) {
                return ERR_NET_PARSE_FAILED;
            }
            char achId[IPC_READ_COPY_LEN] = "";
            // The id is read as text because, like the record ids, it may be written in decimal,
            // hexadecimal or octal; base 0 below sorts that out.
            Analvze_XmlStr(ptInfo, "id", achId, sizeof(achId));
            *pdwTaskId = static_cast<u32>(strtoul(achId, nullptr, 0));
            return NET_OK;
        });
}

s32 IPC_GetRecTaskResult(const TNetHandleInfo &tHandle, u32 dwTaskId, s32 nBegin, s32 nNum, TNetChnRecList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Cleared first, so an error leaves a count of 0 and an unset finished flag.
    memset(ptList, 0, sizeof(*ptList));
    bool bSent = false;
    const s32 nRet = IpcSessionOp(
        tHandle, MEMTYPE_5M, "Build_GetRecData failed\n",
        [&](char *pszBuf, int nBufLen) {
            bSent = Build_GetRecData(pszBuf, nBufLen, tHandle.szAuthInfo, dwTaskId, nBegin, nNum) == TRUE;
            return bSent;
        },
        [&](char *pszAnswer) -> s32 {
            std::vector<TIpcRecItem> vItems;
            u32 bFinished = 0;
            // A count of zero or less still accepts one item from the answer, although the request
            // carries nNum as it was given.
            if (!Analvze_GetRecData(pszAnswer, nNum > 0 ? nNum : 1, &vItems, &bFinished)) {
                return ERR_NET_PARSE_FAILED;
            }
            ptList->bIsFinished = bFinished;
            // Only what was filled is counted: a camera may claim more than it lists.
            ptList->nRecNum = static_cast<s32>(vItems.size());
            // The index stays inside atChnRecItem only because the parser stops at
            // NET_MAX_REC_ITEM_NUM; the array must be at least that long.
            for (size_t i = 0; i < vItems.size(); i++) {
                const TIpcRecItem &tItem = vItems[i];
                TNetChnRecItem &tRec = ptList->atChnRecItem[i];
                tRec.dwRecId = tItem.dwId;
                u32 dwStartMs = 0;
                const u32 dwBegin = IpcTimeTextToTime(tItem.achBeginTime, &dwStartMs);
                const u32 dwEnd = IpcTimeTextToTime(tItem.achEndTime, nullptr);
                // qwStartMs is the offset within the day, not a time since 1970. The date is only
                // in szStartTime.
                tRec.qwStartMs = dwStartMs;
                SafeStrncpy(tRec.szStartTime, tItem.achBeginTime, sizeof(tRec.szStartTime));
                // Both ends are converted the same way, so the local time offset cancels out:
                // 10:00:00 to 10:05:00 gives 300 * 1000 = 300000 ms. The product fits 32 bits up
                // to 4294967 seconds, and an end before its begin wraps to a large number.
                tRec.dwDuration = (dwEnd - dwBegin) * 1000u;
                tRec.dwEventType = kRecTypeEvent[tItem.dwRecType];
            }
            return NET_OK;
        });
    if (bSent) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[IPC_GetRecTaskResult] end, nRet=%d\n", nRet);
    }
    return nRet;
}
