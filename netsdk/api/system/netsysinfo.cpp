// The recorder's system calls: reboot, shutdown, user check, summer time and the basic settings.
#include <string.h>

#include "api/devinfo/devinfoxml.h"
#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/login/netlogin.h"
#include "api/system/sysxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "netsdksystem.h"

// Carries the recorder's system calls: restart and shutdown, checking a user, summer time and the
// basic settings. Calls with a handle go through CApiCall, which supplies the session's address
// and credential; the basic settings can also be read with just an address through CApiBareCall.
// The three ways of reading them end in the same parser, ParseXmlGetSysBasicInfo, so a change
// there reaches them all.
const TApiOp kOpReboot = {"/nvrcgi/system/Reboot", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpShutdown = {"/nvrcgi/system/Shutdown", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpCheckUserInfo = {"/nvrcgi/system/Login", "LoginReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetSummerInfo = {"/nvrcgi/system/GetSummerInfo", "GetSummerInfoReq", MEMTYPE_1K, nullptr};

int NET_Reboot(uint32_t dwHandle)
{
    return CApiCall("NET_Reboot", dwHandle).Set(kOpReboot);
}

int NET_Shutdown(uint32_t dwHandle)
{
    return CApiCall("NET_Shutdown", dwHandle).Set(kOpShutdown);
}

// Checks a name and password by sending a login request to the session's recorder. The credential
// is made from the given user's data, not from the session's, and the outcome is the return code
// alone.
int NET_CheckUserInfo(uint32_t dwHandle, TNetUserCheckInfo tUserInfo)
{
    // Texts that fill their fields without a terminator end at the fields.
    char achUser[sizeof(tUserInfo.szUserName) + 1] = {0};
    char achPwd[sizeof(tUserInfo.szPassword) + 1] = {0};
    // The whole field is copied; the array's extra byte stays zero and ends the text.
    memcpy(achUser, tUserInfo.szUserName, sizeof(tUserInfo.szUserName));
    memcpy(achPwd, tUserInfo.szPassword, sizeof(tUserInfo.szPassword));
    // The structure came by value, so this clears the function's own copy; the caller's password
    // is not touched.
    explicit_bzero(tUserInfo.szPassword, sizeof(tUserInfo.szPassword));
    char achAuthInfo[NETLOGIN_AUTHINFO_LEN] = "";
    const s32 nRet = CApiCall("NET_CheckUserInfo", dwHandle)
                         .Check(achUser[0] != '\0' && achPwd[0] != '\0')
                         .Prepare([&](const TNetHandleInfo &tInfo) {
                             // The user's own credential, made from a fresh id at the session's address.
                             TConnectParm tParm = tInfo.tConnectParm;
                             // GetAuthInfo needs places for the id, device type and method flag,
                             // but just achAuthInfo is used afterwards. It also works on a copy of
                             // the connection data, which leaves the session's own unchanged.
                             char achAuthId[NETLOGIN_AUTHID_LEN] = "";
                             u32 eDevType = DEVTYPE_NVR;
                             u32 bByGet = 0;
                             return GetAuthInfo(achPwd, &tParm, achUser, 0, achAuthInfo, achAuthId, &eDevType,
                                                &bByGet);
                         })
                         .Set(kOpCheckUserInfo, [&](const char *, char *pszBuf, int) {
                             // The session's credential, the unnamed first argument, is passed
                             // over in favour of the one that Prepare has put in achAuthInfo, so
                             // Prepare has to run before this builder.
                             return BuildXmlCheckUserInfo(pszBuf, achAuthInfo);
                         });
    // The lambdas above read both arrays, so they are cleared after the call has returned. nRet is
    // kept aside for that, and failed calls pass here too.
    explicit_bzero(achPwd, sizeof(achPwd));
    explicit_bzero(achAuthInfo, sizeof(achAuthInfo));
    return nRet;
}

int NET_GetSummerInfo(uint32_t dwHandle, int nYear, TNetSummerInfo *ptSummerInfo)
{
    return CApiCall("NET_GetSummerInfo", dwHandle)
        .Logged(", nYear=%d", nYear)
        .Check(ptSummerInfo != nullptr)
        .Get(
            kOpGetSummerInfo,
            [&](const char *pszAuth, char *pszBuf, int) {
                return BuildXmlGetSummerInfo(pszBuf, pszAuth, nYear);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetSummerInfo(pszAnswer, ptSummerInfo);
            });
}

// Needs no login: the request goes to the given address.
int NET_GetSysBaseParamEx(TConnectParm tConnectParm, TNetSysBaseParam *ptParam)
{
    return CApiBareCall("NET_GetSysBaseParamEx", tConnectParm)
        .Logged(" ")
        .Check(ptParam != nullptr)
        .Get(kOpGetSysBasicInfo, [&](char *pszAnswer) {
            return ParseXmlGetSysBasicInfo(pszAnswer, ptParam);
        });
}

int NET_GetSysBaseParam(uint32_t dwNvrIp, uint16_t wPort, TNetSysBaseParam *ptParam)
{
    // The IPv4 address and port are put into a TConnectParm, and the Ex call does the rest.
    // Whether ptParam is set is handed over as a check of its own.
    return ApiIpv4Call("NET_GetSysBaseParam", dwNvrIp, wPort, ptParam != nullptr, [&](const TConnectParm &t) {
        return NET_GetSysBaseParamEx(t, ptParam);
    });
}

int NET_GetSysBaseParamEx2(uint32_t dwHandle, TNetSysBaseParam *ptParam)
{
    // The session lends its address only: the head goes without a credential.
    return CApiCall("NET_GetSysBaseParamEx2", dwHandle)
        .LoggedAs("[NET_GetSysBaseParamEx2] end, nRet=%d\n", "[NET_GetSysBaseParamEx2] begin\n")
        .Check(ptParam != nullptr)
        .Get(
            kOpGetSysBasicInfoEx2,
            [&](const char *, char *pszBuf, int nLen) {
                // The credential that CApiCall offers is dropped here.
                return ApiBuildHeadOnly(kOpGetSysBasicInfoEx2, pszBuf, nLen);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetSysBasicInfo(pszAnswer, ptParam);
            });
}

int NET_SetSysBaseParam(uint32_t dwHandle, TNetSysBaseParam tParam)
{
    return CApiCall("NET_SetSysBaseParam", dwHandle)
        .Set(kOpSetSysBasicInfo, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // tParam is this function's own copy, so its address stays valid while the request is
            // built.
            return BuildXmlSetSysBasicInfo(pszAuth, pszBuf, nLen, &tParam);
        });
}
