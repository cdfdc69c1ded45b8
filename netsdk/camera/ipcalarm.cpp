/*
 * Reads and writes a camera's alarm input and alarm output settings as XML and converts them to
 * and from the SDK's records. A read gives IpcReadRule one callback that adds the request
 * parameter and one that parses the answer into an intermediate record; the SDK's fields are
 * filled from it only after success. A write fills the intermediate record first and builds the
 * XML from it inside IpcWriteRule. The alarm input has an inner pair of functions that also
 * handles the link mode, which the SDK's list does not carry. Output delays are seconds in the SDK
 * and words on the wire.
 */
#include "camera/ipcalarm.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Describes the alarm input exchange for IpcReadRule and IpcWriteRule. The parser takes the
// expected root element from the same record, so request and answer handling cannot drift apart.
const TIpcRuleKind kAlarmIn = {"alarmininfo",
                               "//vxsapi//event//alarmin//1",
                               "//vxsapi//event//alarmin//1",
                               MEMTYPE_8K,
                               MEMTYPE_8K,
                               "alarminparam",
                               "GetChnAlarmInCfg::Build_HttpHeader failed\n",
                               "Analvze_AlarmIn",
                               "IPC_SetChnAlarmInCfg build failed\n"};

const TIpcRuleKind kAlarmOut = {"alarmoutinfo",
                                "//vxsapi//event//alarmout//1",
                                "//vxsapi//event//alarmout//1",
                                MEMTYPE_8K,
                                MEMTYPE_8K,
                                "alarmoutparam",
                                "GetAlarmOutCfg::Build_HttpHeader failed\n",
                                "Analvze_AlarmOut",
                                "IPC_SetAlarmOutCfg build failed\n"};

// Handed over without a count, so the closing nullptr marks the end and has to stay last.
const char *const kAlarmInLinkFlags[] = {"uploadcenter", "audioout", "snap", "showosd", "rec", nullptr};

struct TDelayWord {
    const char *pszWord;
    s32 nSeconds;
};

// Used for reading, by exact match. IpcAlarmOutDelayWord chooses from the same words with limits
// of its own, so a word added here needs a branch there too.
const TDelayWord kDelayWords[] = {{"none", 0}, {"5s", 5},    {"10s", 10},  {"30s", 30},
                                  {"1m", 60},  {"2m", 120}, {"5m", 300}, {"10m", 600}};

// The longest delay in the table, "10m"; it is reported to callers as the upper limit.
const s32 kDelayMax = 600;

}  // namespace

// Does not clear the record: a missing element leaves its field as it was, so the caller clears it
// first, as IpcReadAlarmIn does.
BOOL Analvze_AlarmIn(const char *pszAnswer, TIpcAlarmInInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    // Both must outlive ptRoot: the nodes belong to the document, and their text lies in the copy
    // that was parsed in place of the const answer. Neither may move into a narrower scope.
    TXmlDoc tDoc;
    std::vector<char> vCopy;
    const TXmlNode *ptRoot = IpcRuleRoot(&tDoc, &vCopy, pszAnswer, kAlarmIn.pszRoot);
    if (ptRoot == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptRoot, "enabled", &ptInfo->dwEnabled);
    Analvze_XmlU32(ptRoot, "alarmnum", &ptInfo->dwAlarmNum);
    const TXmlNode *ptNum = ptRoot->first_node("alarmnum");
    // The element carries two values: its text is the number of this input, its first attribute
    // the count of inputs. Without an attribute, nAlarmNumAttr keeps the zero of the caller's
    // clearing.
    if (ptNum != nullptr && ptNum->first_attribute() != nullptr) {
        ptInfo->nAlarmNumAttr = atoi(ptNum->first_attribute()->value());
    }
    Analvze_XmlStr(ptRoot, "alarmname", ptInfo->achAlarmName, sizeof(ptInfo->achAlarmName));
    Analvze_XmlStr(ptRoot, "alarmtype", ptInfo->achAlarmType, sizeof(ptInfo->achAlarmType));
    IpcReadLinkMode(ptRoot, IPC_LINK_ALARMIN, &ptInfo->tLinkMode);
    return TRUE;
}

// Like Analvze_AlarmIn, it expects a cleared record. The delay is kept as the camera's word;
// IPC_GetAlarmOutCfg turns it into seconds.
BOOL Analvze_AlarmOut(const char *pszAnswer, TIpcAlarmOutInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    TXmlDoc tDoc;
    std::vector<char> vCopy;
    const TXmlNode *ptRoot = IpcRuleRoot(&tDoc, &vCopy, pszAnswer, kAlarmOut.pszRoot);
    if (ptRoot == nullptr) {
        return FALSE;
    }
    Analvze_XmlStr(ptRoot, "type", ptInfo->achType, sizeof(ptInfo->achType));
    Analvze_XmlStr(ptRoot, "delay", ptInfo->achDelay, sizeof(ptInfo->achDelay));
    return TRUE;
}

// Fits a number of seconds to one of the camera's delay words. Up to 30 s it rounds up, so 7 gives
// "10s" and 11 gives "30s"; from 31 to 59 it stays at "30s". From 60 on, whole minutes decide.
void IpcAlarmOutDelayWord(s32 nSeconds, char *pszOut, int nSize)
{
    if (pszOut == nullptr || nSize < 1) {
        return;
    }
    const char *pszWord = nullptr;
    // A negative value matches no word and is written out as a number, so -3 becomes "-3s".
    if (nSeconds < 0) {
        snprintf(pszOut, static_cast<size_t>(nSize), "%ds", nSeconds);
        return;
    }
    if (nSeconds == 0) {
        pszWord = "none";
    } else if (nSeconds <= 5) {
        pszWord = "5s";
    } else if (nSeconds <= 10) {
        pszWord = "10s";
    } else if (nSeconds < 60) {
        pszWord = "30s";
    } else {
        // The division drops the remainder before the minutes are compared: 119 s is 1 and gives
        // "1m", 150 s is 2 and gives "2m". 200 s is 3 and gives "5m", 359 s is 5 and still "5m",
        // and 360 s is 6 and gives "10m", as does anything longer.
        const s32 nMinutes = nSeconds / 60;
        if (nMinutes <= 2) {
            snprintf(pszOut, static_cast<size_t>(nSize), "%dm", nMinutes);
            return;
        }
        pszWord = nMinutes <= 5 ? "5m" : "10m";
    }
    SafeStrncpy(pszOut, pszWord, nSize);
}

s32 IpcReadAlarmIn(const TNetHandleInfo &tHandle, const char *pszAlarmIn, TIpcAlarmInInfo *ptInfo, u32 dwBufSize)
{
    if (pszAlarmIn == nullptr || ptInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // The kind is the shared kAlarmIn adapted to the caller's buffer size; the constant itself
    // stays unchanged.
    const s32 nRet = IpcReadRule(
        tHandle, IpcRuleKindFor(kAlarmIn, nullptr, nullptr, dwBufSize),
        [ptInfo](char *pszAnswer) {
            // Cleared only once there is an answer to parse. If the exchange fails before that,
            // the record is left as the caller passed it.
            memset(ptInfo, 0, sizeof(*ptInfo));
            return Analvze_AlarmIn(pszAnswer, ptInfo) == TRUE;
        },
        [pszAlarmIn](TXmlDoc *ptDoc, TXmlNode *ptParam) {
            return Build_XmlNodeStr(ptDoc, ptParam, "alarmnum", pszAlarmIn) != nullptr;
        });
    // Only after a good read, since otherwise tLinkMode may never have been filled.
    if (nRet == NET_OK) {
        IpcRememberA1Num(tHandle.tConnectParm, ptInfo->tLinkMode.dwA1Num);
    }
    return nRet;
}

s32 IpcWriteAlarmIn(const TNetHandleInfo &tHandle, const TIpcAlarmInInfo &tInfo, BOOL bLinkMode)
{
    return IpcWriteRule(tHandle, kAlarmIn, [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        Build_XmlNodeBool(ptDoc, ptRoot, "enabled", tInfo.dwEnabled != 0);
        Build_XmlNodeU32(ptDoc, ptRoot, "alarmnum", tInfo.dwAlarmNum);
        // The element is written only when a target is given, so an ordinary write applies to the
        // one input named by alarmnum.
        if (tInfo.achCopyTo[0] != '\0') {
            Build_XmlNodeStr(ptDoc, ptRoot, "copyto", tInfo.achCopyTo);
        }
        Build_XmlNodeStr(ptDoc, ptRoot, "alarmname", tInfo.achAlarmName);
        Build_XmlNodeStr(ptDoc, ptRoot, "alarmtype", tInfo.achAlarmType);
        // Callers whose data holds no link mode pass FALSE. Writing the part from a cleared record
        // would send empty links as if they had been chosen.
        if (bLinkMode) {
            IpcWriteLinkMode(ptDoc, ptRoot, tInfo.tLinkMode, kAlarmInLinkFlags);
        }
        return true;
    });
}

// Fills the count and the first entry. The list is not cleared here, so whatever is not written
// keeps the caller's values, and the caller should pass a cleared list.
s32 IPC_GetChnAlarmInCfg(const TNetHandleInfo &tHandle, const char *pszAlarmIn, TNetAlarmInList *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Left unset on purpose: the parse callback clears it, and nothing reads it unless the result
    // is NET_OK.
    TIpcAlarmInInfo tInfo;
    const s32 nRet = IpcReadAlarmIn(tHandle, pszAlarmIn, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The camera's count of inputs, while only the first entry is filled: kept to the list.
    ptCfg->nNum = tInfo.nAlarmNumAttr < 0 ? 0 : tInfo.nAlarmNumAttr > NET_MAX_ALARMIN_NUM ? NET_MAX_ALARMIN_NUM
                                                                                          : tInfo.nAlarmNumAttr;
    TNetAlarmInItem &tEntry = ptCfg->atItems[0];
    tEntry.nId = static_cast<s32>(tInfo.dwAlarmNum);
    if (strcmp(tInfo.achAlarmType, "open") == 0) {
        tEntry.eType = NET_ALARMIN_OPEN;
    } else if (strcmp(tInfo.achAlarmType, "close") == 0) {
        tEntry.eType = NET_ALARMIN_CLOSE;
    }
    SafeStrncpy(tEntry.szName, tInfo.achAlarmName, sizeof(tEntry.szName));
    tEntry.bEnable = tInfo.dwEnabled;
    return NET_OK;
}

// Sends the first entry only; nNum and the other entries are not looked at.
s32 IPC_SetChnAlarmInCfg(const TNetHandleInfo &tHandle, const TNetAlarmInList &tCfg)
{
    const TNetAlarmInItem &tEntry = tCfg.atItems[0];
    TIpcAlarmInInfo tInfo;
    // Clearing also leaves achCopyTo empty, which makes IpcWriteAlarmIn omit the copyto element.
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnabled = tEntry.bEnable;
    // A type that is neither open nor close is sent as an empty alarmtype.
    SafeStrncpy(tInfo.achAlarmType, tEntry.eType == NET_ALARMIN_OPEN ? "open" : tEntry.eType == NET_ALARMIN_CLOSE ? "close" : "",
                sizeof(tInfo.achAlarmType));
    tInfo.dwAlarmNum = static_cast<u32>(tEntry.nId);
    // The caller's name may fill its field without a terminator.
    char achName[sizeof(tEntry.szName) + 1];
    memcpy(achName, tEntry.szName, sizeof(tEntry.szName));
    achName[sizeof(tEntry.szName)] = '\0';
    SafeStrncpy(tInfo.achAlarmName, achName, sizeof(tInfo.achAlarmName));
    // TNetAlarmInList has no link mode, hence FALSE: the message then leaves that part out
    // altogether.
    return IpcWriteAlarmIn(tHandle, tInfo, FALSE);
}

s32 IPC_GetAlarmOutCfg(const TNetHandleInfo &tHandle, TNetAlarmOutCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcAlarmOutInfo tInfo;
    // The request asks for type "all", the same value IPC_SetAlarmOutCfg writes, so both calls
    // address the outputs together.
    const s32 nRet = IpcReadRule(
        tHandle, kAlarmOut,
        [&tInfo](char *pszAnswer) {
            memset(&tInfo, 0, sizeof(tInfo));
            return Analvze_AlarmOut(pszAnswer, &tInfo) == TRUE;
        },
        [](TXmlDoc *ptDoc, TXmlNode *ptParam) { return Build_XmlNodeStr(ptDoc, ptParam, "type", "all") != nullptr; });
    if (nRet != NET_OK) {
        return nRet;
    }
    // The support flag and the limits below are fixed values and do not come from the camera's
    // answer.
    ptCfg->bDelayTimeSup = 1;
    for (const TDelayWord &t : kDelayWords) {
        // The camera's word must match exactly: "2m" gives 120. With a word outside the table,
        // nDelayTime keeps the value the caller passed in.
        if (strcmp(tInfo.achDelay, t.pszWord) == 0) {
            ptCfg->nDelayTime = t.nSeconds;
        }
    }
    ptCfg->nDelayTimeMin = 0;
    ptCfg->nDelayTimeMax = kDelayMax;
    return NET_OK;
}

s32 IPC_SetAlarmOutCfg(const TNetHandleInfo &tHandle, const TNetAlarmOutCfg &tCfg)
{
    TIpcAlarmOutInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    SafeStrncpy(tInfo.achType, "all", sizeof(tInfo.achType));
    // The delay is fitted to a word, so a later read may return another number: 45 is sent as
    // "30s" and comes back as 30.
    IpcAlarmOutDelayWord(tCfg.nDelayTime, tInfo.achDelay, sizeof(tInfo.achDelay));
    return IpcWriteRule(tHandle, kAlarmOut, [&tInfo](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        Build_XmlNodeStr(ptDoc, ptRoot, "type", tInfo.achType);
        Build_XmlNodeStr(ptDoc, ptRoot, "delay", tInfo.achDelay);
        return true;
    });
}
