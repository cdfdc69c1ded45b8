// The one path of the session-bound device calls.
#include "api/frame/apicall.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/xml/logmask.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

namespace {
const char kNamedEnd[] = "[%s] end, nRet=%d\n";
const int kLogLineLen = 1024;
}  // namespace

CApiCall::CApiCall(const char *pszName, u32 dwHandle)
    : m_pszName(pszName != nullptr ? pszName : ""),
      m_dwHandle(dwHandle),
      m_pszEndFmt(nullptr),
      m_bArgsOk(true),
      m_bCameraOnly(false),
      m_bDump(false)
{
}

CApiCall &CApiCall::Logged()
{
    return Logged("%s", "");
}

CApiCall &CApiCall::Logged(const char *pszExtraFmt, ...)
{
    char achExtra[kLogLineLen] = "";
    if (pszExtraFmt != nullptr) {
        va_list tArgs;
        va_start(tArgs, pszExtraFmt);
        vsnprintf(achExtra, sizeof(achExtra), pszExtraFmt, tArgs);
        va_end(tArgs);
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] begin, dwHandle=%u%s\n", m_pszName, m_dwHandle, achExtra);
    m_pszEndFmt = kNamedEnd;
    return *this;
}

CApiCall &CApiCall::LoggedAs(const char *pszEndFmt, const char *pszBeginFmt, ...)
{
    char achLine[kLogLineLen] = "";
    if (pszBeginFmt != nullptr) {
        va_list tArgs;
        va_start(tArgs, pszBeginFmt);
        vsnprintf(achLine, sizeof(achLine), pszBeginFmt, tArgs);
        va_end(tArgs);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", achLine);
    }
    m_pszEndFmt = pszEndFmt;
    return *this;
}

CApiCall &CApiCall::Check(bool bArgsOk)
{
    m_bArgsOk = m_bArgsOk && bArgsOk;
    return *this;
}

CApiCall &CApiCall::Camera(std::function<s32(const TNetHandleInfo &)> fnCamera)
{
    m_fnCamera = std::move(fnCamera);
    return *this;
}

CApiCall &CApiCall::CameraOnly()
{
    m_bCameraOnly = true;
    return *this;
}

CApiCall &CApiCall::DumpFailedPost()
{
    m_bDump = true;
    return *this;
}

s32 CApiCall::Get(const TApiOp &tOp, TApiParseFn fnParse)
{
    auto fnBare = [&tOp](const char *pszAuthInfo, char *pszBuf, int nBufLen) {
        return ApiBuildBare(tOp, pszAuthInfo, pszBuf, nBufLen);
    };
    return Run(tOp, fnBare, &fnParse);
}

s32 CApiCall::Set(const TApiOp &tOp)
{
    auto fnBare = [&tOp](const char *pszAuthInfo, char *pszBuf, int nBufLen) {
        return ApiBuildBare(tOp, pszAuthInfo, pszBuf, nBufLen);
    };
    return Run(tOp, fnBare, nullptr);
}

s32 CApiCall::End(s32 nRet)
{
    if (m_pszEndFmt == kNamedEnd) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, kNamedEnd, m_pszName, nRet);
    } else if (m_pszEndFmt != nullptr) {
        char achLine[kLogLineLen];
        snprintf(achLine, sizeof(achLine), m_pszEndFmt, nRet);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", achLine);
    }
    return nRet;
}

s32 CApiCall::Run(const TApiOp &tOp, TApiBuildFn fnBuild, const TApiParseFn *pfnParse)
{
    if (!m_bArgsOk) {
        return ERR_NET_INVALID_PARAM;
    }
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (!CNetSdkData::GetInstance()->GetHandle(m_dwHandle, &tInfo)) {
        return ERR_NET_INVALID_HANDLE;
    }
    const bool bCamera = tInfo.eDevType == DEVTYPE_IPC;
    if (bCamera && m_fnCamera) {
        return m_fnCamera(tInfo);
    }
    if (m_bCameraOnly && !bCamera) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    CAutoMem tMem(tOp.dwBufSize);
    char *pszBuf = tMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    const int nBufLen = static_cast<int>(tOp.dwBufSize);
    int bBuilt = 0;
    try {
        bBuilt = fnBuild(tInfo.szAuthInfo, pszBuf, nBufLen);
    } catch (...) {
        bBuilt = 0;
    }
    if (!bBuilt) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp tHttp;
    s32 nRet = tHttp.Post(tInfo.tConnectParm, pszBuf, nBufLen, nullptr, TRUE);
    if (nRet != NET_OK) {
        if (m_bDump) {
            ApiDumpPacket(pszBuf, nBufLen, m_pszName);
        }
        return End(nRet);
    }
    if (pfnParse == nullptr) {
        return End(ApiRefusal(tHttp.m_nHttpStatus, pszBuf));
    }
    int bParsed = 0;
    try {
        bParsed = (*pfnParse)(pszBuf);
    } catch (...) {
        bParsed = 0;
    }
    return End(bParsed ? NET_OK : ERR_NET_PARSE_FAILED);
}

s32 ApiRefusal(int nHttpStatus, const char *pszBody)
{
    if (nHttpStatus < 400 || (pszBody != nullptr && strstr(pszBody, "responsestatus") != nullptr)) {
        return NET_OK;
    }
    return (nHttpStatus == 404 || nHttpStatus == 405 || nHttpStatus == 501) ? ERR_NET_URL_NO_SUPPORT : ERR_NET_UNKNOW;
}

void ApiDumpPacket(const char *pszBuf, int nBufLen, const char *pszTag)
{
    enum { kDumpLen = 200 };
    if (pszBuf == nullptr || nBufLen < 1) {
        return;
    }
    // A post that failed before sending still holds the request with the session's credential.
    char achRaw[kDumpLen + 1] = {0};
    memcpy(achRaw, pszBuf, static_cast<size_t>(nBufLen < kDumpLen ? nBufLen : kDumpLen));
    char achMasked[kDumpLen + 1] = {0};
    LogMaskSecrets(achRaw, achMasked, sizeof(achMasked));
    PrintRecvPacket(achMasked, pszTag);
}
