// The exported security calls.
#include <stdio.h>
#include <string.h>

#include "api/frame/apicall.h"
#include "api/security/securityxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "netsdksecurity.h"

namespace {

// A getter here writes only its end line, under its own name.
#define SEC_END_LINE(pszName) "[" pszName "] end, nRet=%d\n"

// A record read with the envelope alone; the call is a temporary or the end of a chain on one.
template <class TRecord>
s32 GetEnvelopeOnly(CApiCall &cCall, const TApiOp &tOp, int (*pfParse)(char *, TRecord *), TRecord *ptRecord)
{
    // The parser writes straight into the caller's record through the captured pointer, so there
    // is no local copy to hand over afterwards. The pointer test goes into Check ahead of Get,
    // which keeps it in one place for the getters that use this helper.
    return cCall.Check(ptRecord != nullptr).Get(tOp, [&](char *pszAnswer) { return pfParse(pszAnswer, ptRecord); });
}

// Takes a call object passed as a temporary. Inside, cCall has a name and is therefore an lvalue,
// so the line below picks the overload above; passing it on with std::move would make this
// function call itself without end.
template <class TRecord>
s32 GetEnvelopeOnly(CApiCall &&cCall, const TApiOp &tOp, int (*pfParse)(char *, TRecord *), TRecord *ptRecord)
{
    return GetEnvelopeOnly(cCall, tOp, pfParse, ptRecord);
}

// TRecord is deduced from both the builder and the record, so pairing a builder with another
// call's record does not compile.
template <class TRecord>
s32 SetRecord(CApiCall &cCall, const TApiOp &tOp, int (*pfBuild)(const char *, char *, int, const TRecord *),
              const TRecord &tRecord)
{
    // The lambda adapts the builder to the three arguments that Set supplies and adds the record.
    // It captures by reference, which holds because the setter's by-value parameter lives until
    // Set has returned.
    return cCall.Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return pfBuild(pszAuth, pszBuf, nLen, &tRecord);
    });
}

// The same forwarding for a temporary call object as in GetEnvelopeOnly: the named parameter
// selects the lvalue overload.
template <class TRecord>
s32 SetRecord(CApiCall &&cCall, const TApiOp &tOp, int (*pfBuild)(const char *, char *, int, const TRecord *),
              const TRecord &tRecord)
{
    return SetRecord(cCall, tOp, pfBuild, tRecord);
}

// A security-module write: the module's verdict comes back in *ptResult, the call reports the exchange.
template <class TRecord>
s32 SetOvtr(const char *pszName, u32 dwHandle, const TApiOp &tOp,
            int (*pfBuild)(const char *, char *, int, const TRecord *), const TRecord &tRecord,
            TNetOvtrSetResult *ptResult)
{
    // This write goes through Get with both a builder and a parser, because the answer carries a
    // result to read. The Set form used by SetRecord takes a builder only.
    return CApiCall(pszName, dwHandle)
        .Check(ptResult != nullptr)
        .Get(
            tOp, [&](const char *pszAuth, char *pszBuf, int nLen) { return pfBuild(pszAuth, pszBuf, nLen, &tRecord); },
            [&](char *pszAnswer) { return ParseXmlOvtrSetResult(pszAnswer, ptResult); });
}

bool FilterCountsOk(u32 dwBlack, u32 dwWhite)
{
    // The limit itself is allowed, so a full list passes and one entry more in either list fails.
    // The counts are unsigned, so a negative number stored in one turns into a huge value and
    // fails as well.
    return dwBlack <= NET_MAX_ADDR_FILTER_NUM && dwWhite <= NET_MAX_ADDR_FILTER_NUM;
}

}  // namespace

int NET_GetRtspAuthInfo(uint32_t dwHandle, TNetRtspAuthInfo *ptInfo)
{
    // The macro joins string literals, here into "[NET_GetRtspAuthInfo] end, nRet=%d\n", so its
    // argument must be a literal and not a variable.
    return GetEnvelopeOnly(CApiCall("NET_GetRtspAuthInfo", dwHandle).LoggedAs(SEC_END_LINE("NET_GetRtspAuthInfo"),
                                                                              nullptr),
                           kOpGetRtspAuth, ParseXmlGetRtspAuthInfo, ptInfo);
}

int NET_SetRtspAuthInfo(uint32_t dwHandle, TNetRtspAuthInfo tInfo)
{
    return SetRecord(CApiCall("NET_SetRtspAuthInfo", dwHandle), kOpSetRtspAuth, BuildXmlSetRtspAuthInfo, tInfo);
}

int NET_GetSecurityServiceInfo(uint32_t dwHandle, TNetSecurityServiceInfo *ptInfo)
{
    return GetEnvelopeOnly(
        CApiCall("NET_GetSecurityServiceInfo", dwHandle).LoggedAs(SEC_END_LINE("NET_GetSecurityServiceInfo"), nullptr),
        kOpGetSecurityCfg, ParseXmlGetSecurityServiceInfo, ptInfo);
}

int NET_SetSecurityServiceInfo(uint32_t dwHandle, TNetSecurityServiceInfo tInfo)
{
    return SetRecord(CApiCall("NET_SetSecurityServiceInfo", dwHandle), kOpSetSecurityCfg,
                     BuildXmlSetSecurityServiceInfo, tInfo);
}

int NET_GetIpAddrFilterCfg(uint32_t dwHandle, TNetIpAddrFilterCfg *ptCfg)
{
    return GetEnvelopeOnly(
        CApiCall("NET_GetIpAddrFilterCfg", dwHandle).LoggedAs(SEC_END_LINE("NET_GetIpAddrFilterCfg"), nullptr),
        kOpGetIpFilter, ParseXmlGetIpAddrFilterCfg, ptCfg);
}

int NET_SetIpAddrFilterCfg(uint32_t dwHandle, TNetIpAddrFilterCfg tCfg)
{
    // A list longer than the record's would be read past its end.
    return SetRecord(CApiCall("NET_SetIpAddrFilterCfg", dwHandle)
                         .Check(FilterCountsOk(tCfg.tBlack.dwNum, tCfg.tWhite.dwNum)),
                     kOpSetIpFilter, BuildXmlSetIpAddrFilterCfg, tCfg);
}

int NET_GetAddrFilterCfg(uint32_t dwHandle, TNetAddrFilterCfg *ptCfg)
{
    return GetEnvelopeOnly(
        CApiCall("NET_GetAddrFilterCfg", dwHandle).LoggedAs(SEC_END_LINE("NET_GetAddrFilterCfg"), nullptr),
        kOpGetAddrFilter, ParseXmlGetAddrFilterCfg, ptCfg);
}

int NET_SetAddrFilterCfg(uint32_t dwHandle, TNetAddrFilterCfg tCfg)
{
    // One test covers both lists, so a single count that is too large fails it even when the other
    // list is empty.
    return SetRecord(CApiCall("NET_SetAddrFilterCfg", dwHandle)
                         .Check(FilterCountsOk(tCfg.tBlackList.dwNum, tCfg.tWhiteList.dwNum)),
                     kOpSetAddrFilter, BuildXmlSetAddrFilterCfg, tCfg);
}

int NET_GetDeviceCapability(uint32_t dwHandle, TNetDeviceCapability *ptCap)
{
    return GetEnvelopeOnly(CApiCall("NET_GetDeviceCapability", dwHandle), kOpGetDeviceCapability,
                           ParseXmlGetDeviceCapability, ptCap);
}

int NET_GetSerialPortInfo(uint32_t dwHandle, int32_t nSerialId, TNetSerialPortInfo *ptInfo)
{
    char achPath[64];
    // The fixed part of the path is 30 characters and a 32-bit number prints as at most 11, so 42
    // bytes with the terminator fit the 64. Port 2 gives /nvrcgi/device/GetSerialParam/2.
    snprintf(achPath, sizeof(achPath), kSerialGetPathFmt, nSerialId);
    // The operation is built on the stack because its path depends on the port. It refers to
    // achPath, so it must not be kept beyond this call.
    const TApiOp tOp = {achPath, nullptr, MEMTYPE_4K, nullptr};
    // Port numbers start at 1; zero and negative ones fail this check. GetEnvelopeOnly then adds
    // its own check of ptInfo to the same call object.
    return GetEnvelopeOnly(CApiCall("NET_GetSerialPortInfo", dwHandle).Check(nSerialId >= 1), tOp,
                           ParseXmlGetSerialPortInfo, ptInfo);
}

int NET_SetSerialPortInfo(uint32_t dwHandle, int32_t nSerialId, TNetSerialPortInfo tInfo)
{
    char achPath[64];
    snprintf(achPath, sizeof(achPath), kSerialSetPathFmt, nSerialId);
    const TApiOp tOp = {achPath, kSerialSetRoot, MEMTYPE_4K, nullptr};
    // SetRecord does not fit here: this builder also takes the operation, which is made per port
    // and not a constant the builder could name itself.
    return CApiCall("NET_SetSerialPortInfo", dwHandle).Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetSerialPortInfo(tOp, pszAuth, pszBuf, nLen, &tInfo);
    });
}

int NET_GetOvtrStatus(uint32_t dwHandle, TNetOvtrStatus *ptStatus)
{
    return GetEnvelopeOnly(CApiCall("NET_GetOvtrStatus", dwHandle), kOpGetOvtrStatus, ParseXmlGetOvtrStatus,
                           ptStatus);
}

int NET_GetOvtrPwdMgrSrvInfo(uint32_t dwHandle, TNetOvtrPwdMgrSrvInfo *ptInfo)
{
    return GetEnvelopeOnly(CApiCall("NET_GetOvtrPwdMgrSrvInfo", dwHandle), kOpGetOvtrPwdMgrSrv,
                           ParseXmlGetOvtrPwdMgrSrvInfo, ptInfo);
}

int NET_SetOvtrPwdMgrSrvInfo(uint32_t dwHandle, TNetOvtrPwdMgrSrvInfo tInfo, TNetOvtrSetResult *ptResult)
{
    return SetOvtr("NET_SetOvtrPwdMgrSrvInfo", dwHandle, kOpSetOvtrPwdMgrSrv, BuildXmlSetOvtrPwdMgrSrvInfo, tInfo,
                   ptResult);
}

int NET_GetOvtrUserInfo(uint32_t dwHandle, TNetOvtrUserInfo *ptInfo)
{
    // On success the password is in ptInfo in decoded form and stays there until the caller clears
    // it.
    return GetEnvelopeOnly(CApiCall("NET_GetOvtrUserInfo", dwHandle), kOpGetOvtrLogin, ParseXmlGetOvtrUserInfo,
                           ptInfo);
}

int NET_SetOvtrUserInfo(uint32_t dwHandle, TNetOvtrUserInfo tInfo, TNetOvtrSetResult *ptResult)
{
    // The result is held in a variable so that the wipe below comes after the builder has read the
    // password. SetOvtr takes the record by reference and so makes no further copy of it.
    const s32 nRet =
        SetOvtr("NET_SetOvtrUserInfo", dwHandle, kOpSetOvtrLogin, BuildXmlSetOvtrUserInfo, tInfo, ptResult);
    // A plain memset on a parameter about to go out of scope may be optimised away; explicit_bzero
    // is not. This clears only the by-value copy, not the record the caller holds.
    explicit_bzero(tInfo.achPassword, sizeof(tInfo.achPassword));
    return nRet;
}
