// The path of the calls that need no session.
#include "api/frame/apibare.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// One attempt: the request written anew into the cleared buffer (the last answer is still in it), then posted.
s32 PostOnce(CHttpApp *pcHttp, const TConnectParm &tTarget, char *pszBuf, int nBufLen, TApiBareBuildFn fnBuild,
             bool bCameraProbe)
{
    memset(pszBuf, 0, static_cast<size_t>(nBufLen));
    int bBuilt = 0;
    // A builder that throws counts as one that returned 0: nothing is posted.
    try {
        bBuilt = fnBuild(pszBuf, nBufLen);
    } catch (...) {
        bBuilt = 0;
    }
    if (!bBuilt) {
        return ERR_NET_SEND_OUT_MEM;
    }
    return bCameraProbe ? pcHttp->PostIpc(tTarget, pszBuf) : pcHttp->Post(tTarget, pszBuf, nBufLen, nullptr, TRUE);
}

// The exchange with its one redirect; *pnHttpStatus gets the status line of the answer that stands.
s32 Exchange(const TConnectParm &tTarget, char *pszBuf, int nBufLen, TApiBareBuildFn fnBuild, bool bCameraProbe,
             const char *pszDumpTag, bool *pbRedirected, int *pnHttpStatus)
{
    // Must stay alive through the second post, whose target is this object's m_tRedirectParm.
    CHttpApp cHttp;
    const s32 nRet = PostOnce(&cHttp, tTarget, pszBuf, nBufLen, fnBuild, bCameraProbe);
    *pnHttpStatus = cHttp.m_nHttpStatus;
    *pbRedirected = false;
    // A camera probe leaves here even with a 302, which then is its result.
    if (nRet != 302 || bCameraProbe) {
        // Also reached when the request could not be built; the dump then shows what the builder
        // had written so far.
        if (nRet != NET_OK && nRet != 302 && pszDumpTag != nullptr) {
            ApiDumpPacket(pszBuf, nBufLen, pszDumpTag);
        }
        return nRet;
    }
    // The HTTP client names no target for a redirect received over TLS: nothing to follow.
    if (!ApiAddressIsGiven(cHttp.m_tRedirectParm)) {
        // The caller gets the bare 302 as the result, with *pbRedirected still false.
        return nRet;
    }
    *pbRedirected = true;
    CHttpApp cRedirected;
    // The result is returned as it is, so a device that keeps redirecting costs two posts at most.
    const s32 nAgain = PostOnce(&cRedirected, cHttp.m_tRedirectParm, pszBuf, nBufLen, fnBuild, false);
    *pnHttpStatus = cRedirected.m_nHttpStatus;
    return nAgain;
}

}  // namespace

CApiBareCall::CApiBareCall(const char *pszName, const TConnectParm &tConnectParm)
    : m_cLog(pszName), m_tConnectParm(tConnectParm), m_bArgsOk(true), m_bDump(false), m_bCameraProbe(false)
{
}

CApiBareCall &CApiBareCall::Logged()
{
    m_cLog.Begin("");
    return *this;
}

// The arguments are formatted here and now, cut to API_LOG_LINE_LEN - 1 characters; a null format
// logs an empty extra text.
CApiBareCall &CApiBareCall::Logged(const char *pszExtraFmt, ...)
{
    char achExtra[API_LOG_LINE_LEN] = "";
    if (pszExtraFmt != nullptr) {
        va_list tArgs;
        va_start(tArgs, pszExtraFmt);
        vsnprintf(achExtra, sizeof(achExtra), pszExtraFmt, tArgs);
        va_end(tArgs);
    }
    m_cLog.Begin(achExtra);
    return *this;
}

// One false sticks: Check(false).Check(true) still refuses the call, so conditions may be spread
// over several checks.
CApiBareCall &CApiBareCall::Check(bool bArgsOk)
{
    m_bArgsOk = m_bArgsOk && bArgsOk;
    return *this;
}

CApiBareCall &CApiBareCall::DumpFailedPost()
{
    m_bDump = true;
    return *this;
}

CApiBareCall &CApiBareCall::CameraProbe()
{
    m_bCameraProbe = true;
    return *this;
}

s32 CApiBareCall::Get(const TApiOp &tOp, TApiParseFn fnParse)
{
    // Capturing tOp by reference and passing the address of fnParse are fine because Run uses both
    // before it returns.
    auto fnHead = [&tOp](char *pszBuf, int nBufLen) {
        return ApiBuildHeadOnly(tOp, pszBuf, nBufLen);
    };
    return Run(tOp, fnHead, &fnParse);
}

s32 CApiBareCall::Run(const TApiOp &tOp, TApiBareBuildFn fnBuild, const TApiParseFn *pfnParse)
{
    // This return and the one for a missing buffer bypass End, so a logged call that is refused
    // here has its begin line only.
    if (!m_bArgsOk || !ApiAddressIsGiven(m_tConnectParm)) {
        return ERR_NET_INVALID_PARAM;
    }
    // Owns the pool buffer for the whole call; request, answer and parsing share it, so fnParse
    // must copy what it keeps.
    CAutoMem tMem(tOp.dwBufSize);
    char *pszBuf = tMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    const int nBufLen = static_cast<int>(tOp.dwBufSize);
    bool bRedirected = false;
    int nHttpStatus = -1;
    // A null tag in place of the call's name turns the dump off.
    s32 nRet = Exchange(m_tConnectParm, pszBuf, nBufLen, fnBuild, m_bCameraProbe, m_bDump ? m_cLog.Name() : nullptr,
                        &bRedirected, &nHttpStatus);
    if (nRet == NET_OK && m_bCameraProbe && nHttpStatus >= 400) {
        // A refusal page that names the path it refused is no camera's answer.
        nRet = ERR_NET_PARSE_FAILED;
    } else if (nRet == NET_OK && !m_bCameraProbe) {
        // Reached only by a post that succeeded; a failure code, a remaining 302 included, goes to
        // the end line unread.
        nRet = ApiTakeAnswer(pszBuf, nHttpStatus, pfnParse);
    }
    return m_cLog.End(nRet);
}

bool ApiAddressIsGiven(const TConnectParm &tConnectParm)
{
    // The size of this array is also the number of address bytes compared.
    static const u8 s_abyNoIPv6[16] = {0};
    switch (tConnectParm.tIpAddr.eIpVersion) {
    case NET_IP_VERSION_V4:
        return tConnectParm.tIpAddr.dwIPv4 != 0;
    case NET_IP_VERSION_V6:
        return memcmp(tConnectParm.tIpAddr.abyIPv6, s_abyNoIPv6, sizeof(s_abyNoIPv6)) != 0;
    default:
        return false;
    }
}

// Exchange alone, on the caller's buffer: no address check, no log line and no look at the answer,
// so a result of NET_OK says nothing about a refusal page. The caller does those steps itself.
s32 ApiBareQuery(const TConnectParm &tConnectParm, const char *pszPath, char *pszBuf, int nBufLen,
                 bool *pbRedirected)
{
    auto fnHead = [pszPath](char *pszOut, int nOutLen) {
        return BuildHttpHead(pszOut, nOutLen, "POST", pszPath, 0);
    };
    // Exchange writes through its pointer unconditionally, so a local stands in for the optional
    // pbRedirected.
    bool bRedirected = false;
    int nHttpStatus = -1;
    const s32 nRet = Exchange(tConnectParm, pszBuf, nBufLen, fnHead, false, nullptr, &bRedirected, &nHttpStatus);
    if (pbRedirected != nullptr) {
        *pbRedirected = bRedirected;
    }
    return nRet;
}

int ApiIpv4Call(const char *pszName, u32 dwIPv4, u16 wPort, bool bArgsOk, TApiFn<int(const TConnectParm &)> fnEx,
                const char *pszTail)
{
    // Logged before the checks, so a refused call shows up too. The address is printed as one
    // number in the byte order it came in.
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] begin, dwNvrIp=%u, wPort=%u%s\n", pszName != nullptr ? pszName : "",
                  dwIPv4, static_cast<unsigned>(wPort), pszTail != nullptr ? pszTail : "");
    if (dwIPv4 == 0 || !bArgsOk) {
        return ERR_NET_INVALID_PARAM;
    }
    // The result of fnEx is returned unchanged, and no end line is written here.
    return fnEx(NetIpv4Target(dwIPv4, wPort));
}
