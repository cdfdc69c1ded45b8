/*
 * Carries camera settings between the callers' structures and the XML the camera speaks, with
 * small fixed-size records in between. A read builds a GET that has no body, posts it and parses
 * the answer into such a record; the caller's structure is filled only once that has worked. A
 * write fills the record from the caller's structure and prints it as a parameter element with the
 * credentials. The interface write does a read first, because its element holds values the
 * caller's structure lacks. No state is kept between calls, so nothing needs to be set up
 * beforehand.
 */
#include "camera/ipcsyscfg.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "core/xml/nettimezone.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const char kTimePath[] = "//vxsapi//system//time//info";
const char kTcpIpPath[] = "//vxsapi//network//1//tcpip";
const char kRecSchedulePath[] = "//vxsapi//storage//recordschedule";
const char kSnapPicPath[] = "//vxsapi//storage//snappicconfigex";
// Has to stay an array: Analvze_SystemTime takes the tag's length from sizeof, which for a pointer
// would give the pointer's size.
const char kTimeEnd[] = "</systemtimeinfo>";

// The schedule as texts, just as the camera sends them; IPC_GetRecScheduleCfg turns them into
// numbers and enum values. Each size includes the terminator.
typedef struct TIpcRecSchedule {
    char achPrepareTime[9];
    char achDelayTime[9];
    // "assist", the longest word that is compared against this field, has 6 characters and fills
    // it exactly with its terminator.
    char achRecType[7];
    char achEsps[17];
} TIpcRecSchedule;

// Serves both directions: Analvze_SnapPicCfg fills it from an answer and Build_SnapPicCfg prints
// it, under the same three element names.
typedef struct TIpcSnapPicCfg {
    char achType[9];
    char achResolution[10];
    char achQuality[17];
} TIpcSnapPicCfg;

// A working copy of an answer: the parsers leave the caller's text as it came.
std::vector<char> Copy(const char *pszText, size_t nLen)
{
    // nLen does not count a terminator, so one is added below; the result can be handed to the
    // parser as a C string even when the copy ends in the middle of the answer.
    std::vector<char> v(pszText, pszText + nLen);
    v.push_back('\0');
    return v;
}

// Exact and case-sensitive: "Dynamic" does not match "dynamic" and would take the caller's
// fallback branch.
bool Word(const char *pszText, const char *pszWord)
{
    return strcmp(pszText, pszWord) == 0;
}

// "addresstype" acts as the gate: without it the function returns before any field is set, and the
// zeros from Analvze_TcpIp remain. achText is reused for one element after the other, so each
// value has to be converted before the next read.
void ReadV4(const TXmlNode *ptV4, TIpcTcpIpInfo *pt)
{
    char achText[IPC_READ_COPY_LEN];
    if (!Analvze_XmlStr(ptV4, "addresstype", achText, sizeof(achText))) {
        return;
    }
    pt->byV4AddrType = Word(achText, "dynamic") ? 1 : 0;
    Analvze_XmlBool(ptV4, "autodns", &pt->dwV4AutoDns);
    if (Analvze_XmlStr(ptV4, "subnetmask", achText, sizeof(achText))) {
        pt->dwV4SubnetMask = static_cast<u32>(inet_addr(achText));
    }
    if (Analvze_XmlStr(ptV4, "defaultgateway", achText, sizeof(achText))) {
        pt->dwV4Gateway = static_cast<u32>(inet_addr(achText));
    }
    if (Analvze_XmlStr(ptV4, "ipaddress", achText, sizeof(achText))) {
        pt->dwV4IpAddr = static_cast<u32>(inet_addr(achText));
    }
    // Not passed on to the caller of IPC_GetVirEthInfo; it is kept so that IPC_SetVirEthInfo can
    // send it back.
    Analvze_XmlStr(ptV4, "multicast", pt->achV4Multicast, sizeof(pt->achV4Multicast));
    // The camera names its servers when it takes them itself.
    if (pt->dwV4AutoDns != 0) {
        Analvze_XmlStr(ptV4, "dnsserver1", pt->achV4Dns1, sizeof(pt->achV4Dns1));
        Analvze_XmlStr(ptV4, "dnsserver2", pt->achV4Dns2, sizeof(pt->achV4Dns2));
    } else {
        pt->achV4Dns1[0] = '\0';
        pt->achV4Dns2[0] = '\0';
    }
}

// "ipmode" is the gate here, as "addresstype" is for IPv4. Unlike in ReadV4, the two DNS texts are
// read whatever "autodns" says.
void ReadV6(const TXmlNode *ptV6, TIpcTcpIpInfo *pt)
{
    char achMode[IPC_READ_COPY_LEN];
    if (!Analvze_XmlStr(ptV6, "ipmode", achMode, sizeof(achMode))) {
        return;
    }
    // Any text other than "manual" and "route" counts as 0, automatic. IPC_GetVirEthInfo maps
    // these same three numbers to its enum, so the two places must change together.
    pt->byV6Mode = Word(achMode, "manual") ? 1 : Word(achMode, "route") ? 2 : 0;
    Analvze_XmlBool(ptV6, "autodns", &pt->dwV6AutoDns);
    Analvze_XmlU32(ptV6, "subnetmask", &pt->dwV6Prefix);
    Analvze_XmlU32(ptV6, "defaultgateway", &pt->dwV6Gateway);
    Analvze_XmlStr(ptV6, "ipaddress", pt->achV6IpAddr, sizeof(pt->achV6IpAddr));
    Analvze_XmlStr(ptV6, "multicast", pt->achV6Multicast, sizeof(pt->achV6Multicast));
    Analvze_XmlStr(ptV6, "dnsserver1", pt->achV6Dns1, sizeof(pt->achV6Dns1));
    Analvze_XmlStr(ptV6, "dnsserver2", pt->achV6Dns2, sizeof(pt->achV6Dns2));
}

// Prints only the IPv4 part and the two values that sit beside "v4", not inside it: "mtu" and
// "mac". The IPv6 fields of the record are not sent.
BOOL Build_SetIp(const TIpcTcpIpInfo &t, char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    // The texts live until the request is printed.
    const std::string strIp = Ipv4ToStr(t.dwV4IpAddr);
    const std::string strMask = Ipv4ToStr(t.dwV4SubnetMask);
    const std::string strGateway = Ipv4ToStr(t.dwV4Gateway);
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kTcpIpPath, "tcpipinfo",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         TXmlNode *ptV4 = XmlAddNode(ptDoc, ptParam, "v4");
                                         Build_XmlNodeStr(ptDoc, ptV4, "ipaddress", strIp.c_str());
                                         Build_XmlNodeStr(ptDoc, ptV4, "subnetmask", strMask.c_str());
                                         Build_XmlNodeStr(ptDoc, ptV4, "defaultgateway", strGateway.c_str());
                                         Build_XmlNodeBool(ptDoc, ptV4, "autodns", t.dwV4AutoDns);
                                         // The reverse of the mapping in ReadV4: 0 is written as
                                         // "static", any other value as "dynamic".
                                         Build_XmlNodeStr(ptDoc, ptV4, "addresstype",
                                                          t.byV4AddrType == 0 ? "static" : "dynamic");
                                         Build_XmlNodeStr(ptDoc, ptV4, "dnsserver1", t.achV4Dns1);
                                         Build_XmlNodeStr(ptDoc, ptV4, "dnsserver2", t.achV4Dns2);
                                         Build_XmlNodeStr(ptDoc, ptV4, "multicast", t.achV4Multicast);
                                         Build_XmlNodeU32(ptDoc, ptParam, "mtu", t.dwMtu);
                                         Build_XmlNodeStr(ptDoc, ptParam, "mac", t.achMac);
                                         return ptV4 != nullptr;
                                     });
}

// Parses the answer in the caller's own buffer, without the copy that Analvze_TcpIp makes. FALSE
// means only that "recscheduleinfo" was not found; the results of the single field reads are not
// checked, so the caller clears the record and the flag beforehand.
BOOL Analvze_RecSchedule(char *pszAnswer, u32 *pbEnabled, TIpcRecSchedule *pt)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "recscheduleinfo");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptInfo, "enabled", pbEnabled);
    Analvze_XmlStr(ptInfo, "preparetime", pt->achPrepareTime, sizeof(pt->achPrepareTime));
    Analvze_XmlStr(ptInfo, "delaytime", pt->achDelayTime, sizeof(pt->achDelayTime));
    Analvze_XmlStr(ptInfo, "rectype", pt->achRecType, sizeof(pt->achRecType));
    Analvze_XmlStr(ptInfo, "esps", pt->achEsps, sizeof(pt->achEsps));
    return TRUE;
}

// Follows the same contract as Analvze_RecSchedule: it works in the caller's buffer, needs a
// record cleared beforehand, and fails only when "snappiccfginfo" is not found.
BOOL Analvze_SnapPicCfg(char *pszAnswer, TIpcSnapPicCfg *pt)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "snappiccfginfo");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlStr(ptInfo, "type", pt->achType, sizeof(pt->achType));
    Analvze_XmlStr(ptInfo, "resolution", pt->achResolution, sizeof(pt->achResolution));
    Analvze_XmlStr(ptInfo, "quality", pt->achQuality, sizeof(pt->achQuality));
    return TRUE;
}

BOOL Build_SnapPicCfg(const TIpcSnapPicCfg &t, char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kSnapPicPath, "snappiccfginfo",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeStr(ptDoc, ptParam, "type", t.achType);
                                         Build_XmlNodeStr(ptDoc, ptParam, "resolution", t.achResolution);
                                         Build_XmlNodeStr(ptDoc, ptParam, "quality", t.achQuality);
                                         return true;
                                     });
}

// A caller's text of a fixed field, which may fill the field without its terminator.
void CopyField(char *pszDst, size_t nDstSize, const char *pszSrc, size_t nSrcSize)
{
    const size_t nLen = strnlen(pszSrc, nSrcSize);
    const size_t nCopy = nLen < nDstSize ? nLen : nDstSize - 1;
    memcpy(pszDst, pszSrc, nCopy);
    pszDst[nCopy] = '\0';
}

// The read shared by IPC_GetVirEthInfo and IPC_SetVirEthInfo. pszBuf must hold MEMTYPE_4K bytes;
// it carries the request out and the answer back. ptInfo is filled only when the post succeeds, so
// callers must check the result before using it.
s32 ReadTcpIp(const TConnectParm &tConn, char *pszBuf, TIpcTcpIpInfo *ptInfo)
{
    if (!IpcBuildHeadOnly(pszBuf, MEMTYPE_4K, "GET", kTcpIpPath)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_Network_TCPIP failed\n");
        return ERR_NET_SEND_OUT_MEM;
    }
    const s32 nRet = IpcPost(tConn, pszBuf, MEMTYPE_4K);
    if (nRet != NET_OK) {
        return nRet;
    }
    return Analvze_TcpIp(pszBuf, ptInfo) ? NET_OK : ERR_NET_PARSE_FAILED;
}

}  // namespace

// Finds the last closing tag, copies the text up to and including it, and parses that copy, so
// that whatever follows the element in the buffer does not reach the parser. An answer without the
// tag fails before any parsing.
BOOL Analvze_SystemTime(const char *pszAnswer, TIpcSystemTime *ptTime)
{
    if (ptTime == nullptr) {
        return FALSE;
    }
    memset(ptTime, 0, sizeof(*ptTime));
    const char *pszEnd = nullptr;
    // Each search restarts one character after the previous hit; without the + 1 strstr would find
    // the same tag again and the loop would not end.
    for (const char *p = pszAnswer != nullptr ? strstr(pszAnswer, kTimeEnd) : nullptr; p != nullptr;
         p = strstr(p + 1, kTimeEnd)) {
        pszEnd = p;
    }
    if (pszEnd == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "systemtimeinfo =%s\n", pszAnswer != nullptr ? pszAnswer : "");
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "strstr systemtimeinfo fail\n");
        return FALSE;
    }
    // sizeof counts the terminator, hence the - 1: the tag has 17 characters, so one that starts
    // at offset 100 gives a copy of 117 characters.
    std::vector<char> vText = Copy(pszAnswer, static_cast<size_t>(pszEnd - pszAnswer) + sizeof(kTimeEnd) - 1);
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, vText.data(), "systemtimeinfo");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlStr(ptInfo, "timezone", ptTime->achTimeZone, sizeof(ptTime->achTimeZone));
    char achTime[IPC_READ_COPY_LEN];
    if (Analvze_XmlStr(ptInfo, "time", achTime, sizeof(achTime))) {
        // The result is not checked: fields sscanf does not reach keep the 0 from memset, so a
        // text ending in "T08:30" leaves nSecond at 0. Text after the seconds is ignored.
        sscanf(achTime, "%d-%d-%dT%d:%d:%d", &ptTime->nYear, &ptTime->nMonth, &ptTime->nDay, &ptTime->nHour,
               &ptTime->nMinute, &ptTime->nSecond);
    }
    return TRUE;
}

// Only a missing "tcpipinfo" is an error. "v4" and "v6" are each optional, and an absent one
// leaves its fields at zero and its texts empty while the result is still TRUE.
BOOL Analvze_TcpIp(const char *pszAnswer, TIpcTcpIpInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    if (pszAnswer == nullptr) {
        return FALSE;
    }
    std::vector<char> vText = Copy(pszAnswer, strlen(pszAnswer));
    TXmlDoc tDoc;
    const TXmlNode *ptInfoNode = IpcAnswerNode(&tDoc, vText.data(), "tcpipinfo");
    if (ptInfoNode == nullptr) {
        return FALSE;
    }
    Analvze_XmlStr(ptInfoNode, "mac", ptInfo->achMac, sizeof(ptInfo->achMac));
    Analvze_XmlU32(ptInfoNode, "mtu", &ptInfo->dwMtu);
    const TXmlNode *ptV4 = ptInfoNode->first_node("v4");
    if (ptV4 != nullptr) {
        ReadV4(ptV4, ptInfo);
    }
    const TXmlNode *ptV6 = ptInfoNode->first_node("v6");
    if (ptV6 != nullptr) {
        ReadV6(ptV6, ptInfo);
    }
    return TRUE;
}

// The first lambda builds the request and the second takes the answer; both run through
// IpcSessionOp. Of the parsed time only the zone text is used.
s32 IPC_GetSystemTimeParamEx(const TNetHandleInfo &tHandle, TNetSystemTimeParamEx *ptParam)
{
    if (ptParam == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_8K, "Build_SystemTimeParamEx failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", kTimePath) == TRUE; },
        [ptParam](char *pszAnswer) -> s32 {
            // Needs no clearing here, since Analvze_SystemTime does that before it looks at the
            // answer.
            TIpcSystemTime tTime;
            if (!Analvze_SystemTime(pszAnswer, &tTime)) {
                return ERR_NET_PARSE_FAILED;
            }
            // The camera never names "+05:45"; a zone it names otherwise leaves the field.
            NetTimeZoneIndex(tTime.achTimeZone, false, &ptParam->eTimeZone);
            return NET_OK;
        });
}

// ptInfo is written only after ReadTcpIp has succeeded, so a failed call leaves the caller's
// structure as it was.
s32 IPC_GetVirEthInfo(const TNetHandleInfo &tHandle, TNetEthIfInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcWithBuffers(tHandle.tConnectParm, {MEMTYPE_4K}, [&](char *const *apszBuf) -> s32 {
        TIpcTcpIpInfo t;
        const s32 nRet = ReadTcpIp(tHandle.tConnectParm, apszBuf[0], &t);
        if (nRet != NET_OK) {
            return nRet;
        }
        SafeStrncpy(ptInfo->szMac, t.achMac, sizeof(ptInfo->szMac));
        ptInfo->bDhcp = t.byV4AddrType;
        ptInfo->bAutoDns = t.dwV4AutoDns;
        ptInfo->dwIpAddr = t.dwV4IpAddr;
        ptInfo->dwSubnetMask = t.dwV4SubnetMask;
        ptInfo->dwGateway = t.dwV4Gateway;
        // An empty text means no server to report, and the caller's value stays. ReadV4 empties
        // both texts when "autodns" is 0, so this is also the case then.
        if (t.achV4Dns1[0] != '\0') {
            ptInfo->dwFirstDns = static_cast<u32>(inet_addr(t.achV4Dns1));
        }
        if (t.achV4Dns2[0] != '\0') {
            ptInfo->dwSecondDns = static_cast<u32>(inet_addr(t.achV4Dns2));
        }
        ptInfo->bV6AutoDns = t.dwV6AutoDns;
        ptInfo->eV6AddrMode = t.byV6Mode == 0 ? V6ADDRMODE_AUTO : t.byV6Mode == 1 ? V6ADDRMODE_MANUAL : V6ADDRMODE_ROUTE;
        SafeStrncpy(ptInfo->szV6IpAddr, t.achV6IpAddr, sizeof(ptInfo->szV6IpAddr));
        SafeStrncpy(ptInfo->szV6FirstDns, t.achV6Dns1, sizeof(ptInfo->szV6FirstDns));
        SafeStrncpy(ptInfo->szV6SecondDns, t.achV6Dns2, sizeof(ptInfo->szV6SecondDns));
        return NET_OK;
    });
}

// Reads, merges and writes in one 4K buffer. The order matters: Build_SetIp overwrites the answer,
// so everything needed from it must already be in tNow. A failed read ends the call before
// anything is written to the camera. The IPv6 fields of tInfo are not used.
s32 IPC_SetVirEthInfo(const TNetHandleInfo &tHandle, TNetEthIfInfo tInfo)
{
    const TConnectParm &tConn = tHandle.tConnectParm;
    return IpcWithBuffers(tConn, {MEMTYPE_4K}, [&](char *const *apszBuf) -> s32 {
        // The record carries neither the MTU nor the multicast address: the camera's own go back to it.
        TIpcTcpIpInfo tNow;
        s32 nRet = ReadTcpIp(tConn, apszBuf[0], &tNow);
        if (nRet != NET_OK) {
            return nRet;
        }
        TIpcTcpIpInfo t;
        memset(&t, 0, sizeof(t));
        CopyField(t.achMac, sizeof(t.achMac), tInfo.szMac, sizeof(tInfo.szMac));
        t.byV4AddrType = static_cast<u8>(tInfo.bDhcp & 0xFF);
        t.dwV4AutoDns = tInfo.bAutoDns;
        t.dwV4IpAddr = tInfo.dwIpAddr;
        t.dwV4SubnetMask = tInfo.dwSubnetMask;
        t.dwV4Gateway = tInfo.dwGateway;
        SafeStrncpy(t.achV4Dns1, Ipv4ToStr(tInfo.dwFirstDns).c_str(), sizeof(t.achV4Dns1));
        SafeStrncpy(t.achV4Dns2, Ipv4ToStr(tInfo.dwSecondDns).c_str(), sizeof(t.achV4Dns2));
        // Without these two lines the cleared record would send an MTU of 0 and an empty multicast
        // address.
        t.dwMtu = tNow.dwMtu;
        memcpy(t.achV4Multicast, tNow.achV4Multicast, sizeof(t.achV4Multicast));
        if (!Build_SetIp(t, apszBuf[0], MEMTYPE_4K, tHandle.szAuthInfo)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_SetIp failed\n");
            return ERR_NET_SEND_OUT_MEM;
        }
        return IpcPost(tConn, apszBuf[0], MEMTYPE_4K);
    });
}

// Clears the text record, lets Analvze_RecSchedule fill it, then converts field by field. ptCfg is
// untouched when the parse fails.
s32 IPC_GetRecScheduleCfg(const TNetHandleInfo &tHandle, TNetRecScheduleCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_4K, "Build RecordSchedule failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", kRecSchedulePath) == TRUE; },
        [ptCfg](char *pszAnswer) -> s32 {
            u32 bEnabled = 0;
            TIpcRecSchedule t;
            memset(&t, 0, sizeof(t));
            if (!Analvze_RecSchedule(pszAnswer, &bEnabled, &t)) {
                return ERR_NET_PARSE_FAILED;
            }
            ptCfg->bEnabled = bEnabled;
            // atoi yields 0 for an empty text, so a missing time reads as 0.
            ptCfg->nPrepareTime = atoi(t.achPrepareTime);
            ptCfg->nDelayTime = atoi(t.achDelayTime);
            // Only "es" selects ES; any other text, an empty one included, gives PS.
            ptCfg->eStreamPackType = Word(t.achEsps, "es") ? NET_STREAMPACK_ES : NET_STREAMPACK_PS;
            // There is no fallback here: a word other than these three leaves eRecStream as the
            // caller had it.
            if (Word(t.achRecType, "main")) {
                ptCfg->eRecStream = NET_RECSTREAM_MAIN;
            } else if (Word(t.achRecType, "assist")) {
                ptCfg->eRecStream = NET_RECSTREAM_ASSIST;
            } else if (Word(t.achRecType, "three")) {
                ptCfg->eRecStream = NET_RECSTREAM_THIRD;
            }
            return NET_OK;
        });
}

// Runs its own build, post and parse steps, so that the line at the end logs the outcome of both
// the post and the parse. A failed build returns earlier, without that line.
s32 IPC_GetSnapPicCfg(const TNetHandleInfo &tHandle, _TNetSnapPicCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TConnectParm &tConn = tHandle.tConnectParm;
    return IpcWithBuffers(tConn, {MEMTYPE_8K}, [&](char *const *apszBuf) -> s32 {
        if (!IpcBuildHeadOnly(apszBuf[0], MEMTYPE_8K, "GET", kSnapPicPath)) {
            return ERR_NET_SEND_OUT_MEM;
        }
        s32 nRet = IpcPost(tConn, apszBuf[0], MEMTYPE_8K);
        if (nRet == NET_OK) {
            TIpcSnapPicCfg t;
            memset(&t, 0, sizeof(t));
            if (Analvze_SnapPicCfg(apszBuf[0], &t)) {
                SafeStrncpy(ptCfg->achQuality, t.achQuality, sizeof(ptCfg->achQuality));
                SafeStrncpy(ptCfg->achResolution, t.achResolution, sizeof(ptCfg->achResolution));
                SafeStrncpy(ptCfg->achType, t.achType, sizeof(ptCfg->achType));
            } else {
                nRet = ERR_NET_PARSE_FAILED;
            }
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[IPC_GetSnapPicCfg] end, nRet=%d\n", nRet);
        return nRet;
    });
}

// The three texts pass through CopyField first, so Build_SnapPicCfg gets terminated strings even
// from full fields. The lambda holds t by reference, so it must not be run after this function has
// returned.
s32 IPC_SetSnapPicCfg(const TNetHandleInfo &tHandle, _TNetSnapPicCfg tCfg)
{
    TIpcSnapPicCfg t;
    memset(&t, 0, sizeof(t));
    CopyField(t.achType, sizeof(t.achType), tCfg.achType, sizeof(tCfg.achType));
    CopyField(t.achResolution, sizeof(t.achResolution), tCfg.achResolution, sizeof(tCfg.achResolution));
    CopyField(t.achQuality, sizeof(t.achQuality), tCfg.achQuality, sizeof(tCfg.achQuality));
    return IpcSessionOp(tHandle, MEMTYPE_1K, nullptr, [&](char *pszBuf, int nBufLen) {
        return Build_SnapPicCfg(t, pszBuf, nBufLen, tHandle.szAuthInfo) == TRUE;
    });
}
