/*
 * Answers three questions about a camera: what device it is, which multi-video mode it uses and
 * what a user may do. Each one is an IpcRunOp exchange with a callback that builds the request and
 * one that parses the XML answer. IPC_GetDeviceInfo combines several: it presents the camera as a
 * recorder with one channel, then adds counts from the capability query and IPC_GetMultiVideoMode.
 * The permission query maps the camera's level names and power words to SDK permission bits
 * through SetPerms.
 */
#include "camera/ipcdevice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "camera/ipccap.h"
#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// An array and not a pointer, so that sizeof yields the length: 14 with the terminator, 13
// without.
const char kDeviceInfoEnd[] = "</deviceinfo>";

// Permission masks of the camera's user levels.
const u32 kAdminSysPerm = 0xF6BF;
const u32 kAdminChnPerm = 0xEF;

// One word of the camera's "powertype" text with the system and channel bits it grants; 0 means
// that it grants none of that kind.
struct TPowerWord {
    const char *pszWord;
    u32 dwSysPerm;
    u32 dwChnPerm;
};

// Consulted for the "operator" level only. Several words can add the same bit, as "ptz" and "view"
// both do with NET_SYSPERM_CAMERA.
const TPowerWord kPowerWords[] = {
    {"admin", NET_SYSPERM_ADMIN, 0},
    {"system", NET_SYSPERM_SYS, 0},
    {"reboot", NET_SYSPERM_SHUTDOWN, 0},
    {"memory", NET_SYSPERM_DISK, 0},
    {"paramset", NET_SYSPERM_NET, 0},
    {"ptz", NET_SYSPERM_CAMERA, CHNPERMTYPE_PTZ},
    {"recandpic", NET_SYSPERM_RECSNAP, CHNPERMTYPE_PB},
    {"view", NET_SYSPERM_CAMERA, CHNPERMTYPE_VIEW},
};

// Both masks start at zero, so a level other than the three compared here grants nothing. The
// comparison is exact, including case, and the power words are ignored for administrators and
// viewers.
void SetPerms(const char *pszLevel, const char *pszPowerType, u32 *pdwSysPerm, u32 *pdwChnPerm)
{
    *pdwSysPerm = 0;
    *pdwChnPerm = 0;
    if (strcmp(pszLevel, "administrator") == 0) {
        *pdwSysPerm = kAdminSysPerm;
        *pdwChnPerm = kAdminChnPerm;
    } else if (strcmp(pszLevel, "viewer") == 0) {
        *pdwSysPerm = NET_SYSPERM_CAMERA;
        *pdwChnPerm = CHNPERMTYPE_VIEW;
    } else if (strcmp(pszLevel, "operator") == 0) {
        *pdwChnPerm = CHNPERMTYPE_LT;
        // Bits accumulate over every word found anywhere in the text. For "ptz,view" the system
        // mask is NET_SYSPERM_CAMERA and the channel mask combines CHNPERMTYPE_LT, CHNPERMTYPE_PTZ
        // and CHNPERMTYPE_VIEW.
        for (const TPowerWord &t : kPowerWords) {
            if (strstr(pszPowerType, t.pszWord) != nullptr) {
                *pdwSysPerm |= t.dwSysPerm;
                *pdwChnPerm |= t.dwChnPerm;
            }
        }
    }
}

// Describes the camera as channel 1, marked online. It clears the whole entry, so it has to run
// before IPC_GetDeviceInfo stores the encoder and decoder counts.
void FillChannel(const TIpcDeviceInfo &tInfo, TNetNvrChnInfo *ptChn)
{
    memset(ptChn, 0, sizeof(*ptChn));
    ptChn->nChnId = 1;
    SafeStrncpy(ptChn->szChnAlias, tInfo.achDeviceName, sizeof(ptChn->szChnAlias));
    ptChn->bOnline = 1;
    SafeStrncpy(ptChn->szDevModel, tInfo.achDeviceType, sizeof(ptChn->szDevModel));
    ptChn->wMaxVirSrcNum = tInfo.byVideoSourceNum;
    ptChn->eDevType = NET_CHNDEVTYPE_IPC;
    SafeStrncpy(ptChn->szDevVer, tInfo.achSoftVersion, sizeof(ptChn->szDevVer));
}

}  // namespace

// Changes pszAnswer in place, so the buffer must be writable and zero-terminated. On failure after
// the null check *ptInfo is left cleared.
BOOL Analvze_DeviceInfo(char *pszAnswer, TIpcDeviceInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    char *pszLast = nullptr;
    // Finds the last closing tag by searching again from one character behind each hit; pszLast
    // stays null if there is none.
    for (char *p = strstr(pszAnswer, kDeviceInfoEnd); p != nullptr; p = strstr(p + 1, kDeviceInfoEnd)) {
        pszLast = p;
    }
    if (pszLast == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "deviceinfo fail = %s\n", pszAnswer);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "strstr deviceinfo fail\n");
        return FALSE;
    }
    // Ends the text right behind the closing tag, 13 characters from its start, so that the parser
    // does not see anything that follows. If nothing follows, this overwrites the existing
    // terminator.
    pszLast[sizeof(kDeviceInfoEnd) - 1] = '\0';
    TXmlDoc tDoc;
    const TXmlNode *ptNode = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("deviceinfo") : nullptr;
    if (ptNode == nullptr) {
        return FALSE;
    }
    Analvze_XmlStr(ptNode, "devicename", ptInfo->achDeviceName, sizeof(ptInfo->achDeviceName));
    Analvze_XmlStr(ptNode, "devicetype", ptInfo->achDeviceType, sizeof(ptInfo->achDeviceType));
    Analvze_XmlStr(ptNode, "deviceserial", ptInfo->achDeviceSerial, sizeof(ptInfo->achDeviceSerial));
    Analvze_XmlStr(ptNode, "firmwareversion", ptInfo->achFirmwareVersion, sizeof(ptInfo->achFirmwareVersion));
    Analvze_XmlStr(ptNode, "softversion", ptInfo->achSoftVersion, sizeof(ptInfo->achSoftVersion));
    Analvze_XmlStr(ptNode, "seriesname", ptInfo->achSeriesName, sizeof(ptInfo->achSeriesName));
    Analvze_XmlU8(ptNode, "videosourcenum", &ptInfo->byVideoSourceNum);
    Analvze_XmlU8(ptNode, "cardnum", &ptInfo->byCardNum);
    Analvze_XmlU8(ptNode, "slotnum", &ptInfo->bySlotNum);
    Analvze_XmlU8(ptNode, "casenum", &ptInfo->byCaseNum);
    return TRUE;
}

s32 IPC_GetDeviceInfo(const TNetHandleInfo &tHandle, TNetNvrChnList *ptList)
{
    // wChnNum is read here as the size of the caller's array and later set to the number of
    // entries filled. Zero means there is no room for the one channel.
    if (ptList == nullptr || ptList->ptChnInfo == nullptr || ptList->wChnNum == 0) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcDeviceInfo tInfo;
    const TIpcOpSpec tSpec = {MEMTYPE_40K, 0, "GetDeviceInfo::Build_HttpHeader failed\n"};
    // The answer goes into a local record first, which is why a failed exchange or parse leaves
    // the list as it was.
    const s32 nRet = IpcRunOp(
        tHandle.tConnectParm, tSpec,
        [](char *pszBuf, int nBufLen, char *, int) {
            memset(pszBuf, 0, static_cast<size_t>(nBufLen));
            return IpcBuildHeadOnly(pszBuf, nBufLen, "POST", "//vxsapi//system//deviceinfo") == TRUE;
        },
        [&tInfo](char *pszAnswer) {
            if (!Analvze_DeviceInfo(pszAnswer, &tInfo)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Analvze_DeviceInfo failed,recv buf = %s\n", pszAnswer);
                return static_cast<s32>(ERR_NET_PARSE_FAILED);
            }
            return static_cast<s32>(NET_OK);
        });
    if (nRet != NET_OK) {
        return nRet;
    }
    TNetNvrChnInfo *ptChn = ptList->ptChnInfo;
    ptList->wChnNum = 1;
    // From here on the call succeeds. The two queries below may fail without changing the result;
    // their counts then stay at the zero set by FillChannel.
    FillChannel(tInfo, ptChn);
    TIpcCapEx tCapEx;
    TConnectParm tConnectParm = tHandle.tConnectParm;
    // Passing nullptr for the second record skips the recorder-style part, since only the audio
    // values are needed.
    if (IPC_GetNvrCapEx(&tCapEx, nullptr, &tConnectParm) == NET_OK) {
        ptChn->wAudEncNum = static_cast<u16>(tCapEx.dwAudEncNum);
        // The camera reports decoding as a flag, so a flag of 1 is stored as a count of 1.
        ptChn->wAudDecNum = static_cast<u16>(tCapEx.bAudDec);
    }
    u32 dwMode = 0;
    if (IPC_GetMultiVideoMode(tHandle, &dwMode) == NET_OK) {
        // The mode number itself serves as the encoder count: mode 2 gives wEncNum 2.
        ptChn->wEncNum = static_cast<u16>(dwMode);
    }
    return NET_OK;
}

// The source number is fixed at 1, which makes the path "//vxsapi//video//1//multivideo", 30
// characters in a buffer of 64.
BOOL Build_GetMulitVideoMode(char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    char achPath[64];
    snprintf(achPath, sizeof(achPath), "//vxsapi//video//%d//multivideo", 1);
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, achPath, nullptr);
}

s32 IPC_GetMultiVideoMode(const TNetHandleInfo &tHandle, u32 *pdwMode)
{
    if (pdwMode == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TIpcOpSpec tSpec = {MEMTYPE_1K, 0, "Build_GetMulitVideoMode failed\n"};
    const char *pszAuthInfo = tHandle.szAuthInfo;
    return IpcRunOp(
        tHandle.tConnectParm, tSpec,
        [pszAuthInfo](char *pszBuf, int nBufLen, char *, int) {
            return Build_GetMulitVideoMode(pszBuf, nBufLen, pszAuthInfo) == TRUE;
        },
        [pdwMode](char *pszAnswer) {
            TXmlDoc tDoc;
            const TXmlNode *ptInfo = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("multivideoinfo") : nullptr;
            if (ptInfo == nullptr) {
                return static_cast<s32>(ERR_NET_PARSE_FAILED);
            }
            // An answer without "multivideo" still succeeds and reports mode 0. Only a missing
            // "multivideoinfo" is a parse error, and then *pdwMode is not written.
            const TXmlNode *ptMode = ptInfo->first_node("multivideo");
            *pdwMode = ptMode != nullptr ? static_cast<u32>(atoi(ptMode->value())) : 0;
            return static_cast<s32>(NET_OK);
        });
}

// ptPerm is both input and output: it names the user on entry and receives the answer.
s32 IPC_GetUserPermInfo(const TNetHandleInfo &tHandle, TNetUserPermInfo *ptPerm)
{
    if (ptPerm == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Copied so that the request does not depend on ptPerm, which the answer callback clears.
    char achUser[sizeof(ptPerm->szUserName)];
    SafeStrncpy(achUser, ptPerm->szUserName, sizeof(achUser));
    const char *pszAuthInfo = tHandle.szAuthInfo;
    const TIpcOpSpec tSpec = {MEMTYPE_40K, MEMTYPE_1K, "IPC_GetUserPermInfo build failed\n"};
    return IpcRunOp(
        tHandle.tConnectParm, tSpec,
        [&achUser, pszAuthInfo](char *pszBuf, int nBufLen, char *pszPath, int nPathLen) {
            const char kPrefix[] = "//vxsapi//security//userinfo//";
            const int nPrefix = static_cast<int>(sizeof(kPrefix) - 1);
            // The prefix has 30 characters and is copied with its terminator, so the buffer must
            // hold at least 31 bytes.
            if (nPathLen <= nPrefix) {
                return false;
            }
            memcpy(pszPath, kPrefix, sizeof(kPrefix));
            // The encoded name is written over the prefix's terminator, within the space that
            // remains. Encoding it keeps the name to one path segment; a negative result stops the
            // request from being built.
            return IpcPathSegmentEncode(achUser, pszPath + nPrefix, nPathLen - nPrefix) >= 0 &&
                   IpcBuildStoredCredential(pszBuf, nBufLen, pszAuthInfo, pszPath) == TRUE;
        },
        [ptPerm](char *pszAnswer) {
            // Cleared before parsing, so a failure below leaves an empty record without the user
            // name. A caller that retries has to set szUserName again.
            memset(ptPerm, 0, sizeof(*ptPerm));
            TXmlDoc tDoc;
            const TXmlNode *ptInfo = XmlSafeParse(&tDoc, pszAnswer) ? tDoc.first_node("userinfo") : nullptr;
            if (ptInfo == nullptr) {
                return static_cast<s32>(ERR_NET_PARSE_FAILED);
            }
            char achLevel[IPC_READ_COPY_LEN] = "";
            char achPowerType[IPC_READ_COPY_LEN] = "";
            Analvze_XmlStr(ptInfo, "username", ptPerm->szUserName, sizeof(ptPerm->szUserName));
            Analvze_XmlStr(ptInfo, "userlevel", achLevel, sizeof(achLevel));
            Analvze_XmlStr(ptInfo, "powertype", achPowerType, sizeof(achPowerType));
            u32 dwSysPerm = 0;
            u32 dwChnPerm = 0;
            // Needs both texts, because the power words refine the level only for an operator. The
            // system mask then goes to the record and the channel mask to its single entry,
            // channel 1.
            SetPerms(achLevel, achPowerType, &dwSysPerm, &dwChnPerm);
            ptPerm->dwSysPerm = dwSysPerm;
            ptPerm->wChnNum = 1;
            ptPerm->atChnPermInfo[0].nId = 1;
            ptPerm->atChnPermInfo[0].dwPerm = dwChnPerm;
            return static_cast<s32>(NET_OK);
        });
}
