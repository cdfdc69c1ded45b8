// The one path of the session-bound device calls.
#include "api/frame/apicall.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <utility>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/xml/logmask.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

namespace {

// The pool's next size class above dwSize; 0 above the largest (or for a size that is no class).
u32 NextSizeClass(u32 dwSize)
{
    // Must stay in ascending order, since the neighbour to the right is taken as the next size: 8K
    // leads to 40K, 40K to 5M. The loop stops before the last entry, which has no neighbour, and
    // so falls through to 0.
    const u32 adwClasses[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K, MEMTYPE_5M};
    for (size_t i = 0; i + 1 < sizeof(adwClasses) / sizeof(adwClasses[0]); i++) {
        if (adwClasses[i] == dwSize) {
            return adwClasses[i + 1];
        }
    }
    return 0;
}

// An operation that only reads: the recorder names its reads "Get...".
bool OnlyReads(const TApiOp &tOp)
{
    // Looks at the last path segment only, case-sensitively: "/a/GetX" reads, "/a/SetX" does not,
    // and a path without a slash counts as not reading. Exchange relies on this before it sends a
    // request twice.
    const char *pszLast = tOp.pszPath != nullptr ? strrchr(tOp.pszPath, '/') : nullptr;
    return pszLast != nullptr && strncmp(pszLast + 1, "Get", 3) == 0;
}

}  // namespace

// Stores the handle without looking it up. The chained methods only note options or write the
// begin line; the lookup happens when a closing method such as Get, Set or Download runs.
CApiCall::CApiCall(const char *pszName, u32 dwHandle)
    : m_cLog(pszName), m_dwHandle(dwHandle), m_bArgsOk(true), m_bCameraOnly(false), m_bDump(false), m_bHeap(false),
      m_bWipe(false), m_bQuietParseFailure(false)
{
}

CApiCall &CApiCall::Logged()
{
    // Takes the formatting overload with an empty extra text, so the line still carries the
    // handle.
    return Logged("%s", "");
}

CApiCall &CApiCall::Logged(const char *pszExtraFmt, ...)
{
    char achExtra[API_LOG_LINE_LEN] = "";
    if (pszExtraFmt != nullptr) {
        va_list tArgs;
        va_start(tArgs, pszExtraFmt);
        vsnprintf(achExtra, sizeof(achExtra), pszExtraFmt, tArgs);
        va_end(tArgs);
    }
    // The 32 extra bytes hold ", dwHandle=" (11 characters) and up to 10 digits, so an extra text
    // of full length is not cut a second time.
    char achText[API_LOG_LINE_LEN + 32];
    snprintf(achText, sizeof(achText), ", dwHandle=%u%s", m_dwHandle, achExtra);
    m_cLog.Begin(achText);
    return *this;
}

CApiCall &CApiCall::LoggedAtLine(int nLine)
{
    m_cLog.BeginAtLine(nLine);
    return *this;
}

// The text is logged as formatted, without the handle that Logged adds; pszBeginFmt must be a real
// format, as it is used without a null test.
CApiCall &CApiCall::LoggedAtLine(int nLine, const char *pszBeginFmt, ...)
{
    char achText[API_LOG_LINE_LEN] = "";
    va_list tArgs;
    va_start(tArgs, pszBeginFmt);
    vsnprintf(achText, sizeof(achText), pszBeginFmt, tArgs);
    va_end(tArgs);
    m_cLog.BeginAtLine(nLine, achText);
    return *this;
}

CApiCall &CApiCall::LogLevel(u8 byLevel)
{
    m_cLog.SetLevel(byLevel);
    return *this;
}

CApiCall &CApiCall::LoggedAs(const char *pszEndFmt, const char *pszBeginFmt, ...)
{
    va_list tArgs;
    va_start(tArgs, pszBeginFmt);
    // BeginAs must be done with tArgs when it returns, because the list ends right after.
    m_cLog.BeginAs(pszEndFmt, pszBeginFmt, tArgs);
    va_end(tArgs);
    return *this;
}

// Affects only an answer that the read function refused; a failed post still gets its end line,
// and so does a Fetch.
CApiCall &CApiCall::NoEndOnParseFailure()
{
    m_bQuietParseFailure = true;
    return *this;
}

// Keeps the pointer, not the value: fnParse may fill the variable during the call, and Exchange
// reads it once parsing has succeeded. It must outlive the closing method.
CApiCall &CApiCall::ResultFrom(const s32 *pnCode)
{
    m_pnResult = pnCode;
    return *this;
}

// Results are combined, so one false among several checks refuses the call before the handle is
// looked up.
CApiCall &CApiCall::Check(bool bArgsOk)
{
    m_bArgsOk = m_bArgsOk && bArgsOk;
    return *this;
}

// For a camera handle this function replaces the whole recorder exchange, and its result is the
// result of the call.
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

// A closing method of its own for calls that exist on cameras only. It uses neither the function
// set with Camera nor Prepare, and writes no end line. Arguments are judged first, so a bad
// argument with a bad handle gives ERR_NET_INVALID_PARAM.
s32 CApiCall::CameraDoor(std::function<s32(const TNetHandleInfo &)> fnCamera)
{
    if (!m_bArgsOk) {
        return ERR_NET_INVALID_PARAM;
    }
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (!CNetSdkData::GetInstance()->GetHandle(m_dwHandle, &tInfo)) {
        return ERR_NET_INVALID_HANDLE;
    }
    const s32 nRet = tInfo.eDevType == DEVTYPE_IPC ? fnCamera(tInfo) : ERR_NET_HANDLE_NOT_IPC;
    // The record carries the session's credential. Unlike a memset on a variable about to die,
    // explicit_bzero is not optimised away.
    explicit_bzero(&tInfo, sizeof(tInfo));
    return nRet;
}

// Drops the status check of Post only; a Fetch goes through PostData, which does not get this
// flag.
CApiCall &CApiCall::AnyStatus()
{
    m_bAnyStatus = true;
    return *this;
}

CApiCall &CApiCall::DumpFailedPost()
{
    m_bDump = true;
    return *this;
}

// Takes calloc memory in place of a pool buffer, which also switches GrowBuffer off. A caller's
// buffer takes precedence over it.
CApiCall &CApiCall::HeapBuffer()
{
    m_bHeap = true;
    return *this;
}

CApiCall &CApiCall::GrowBuffer()
{
    m_bGrow = true;
    return *this;
}

// The buffer stays the caller's and is used at its given size, so GrowBuffer has no effect on it.
// The size class of the operation is ignored.
CApiCall &CApiCall::InCallerBuffer(char *pszBuf, int nBufLen)
{
    m_pszCallerBuf = pszBuf;
    m_nCallerBufLen = nBufLen;
    return *this;
}

CApiCall &CApiCall::WipeBuffer()
{
    m_bWipe = true;
    return *this;
}

// Runs after the handle check and before the request is built. Any result but NET_OK ends the call
// with that result. Run and PostForm honour it; Download and Local do not.
CApiCall &CApiCall::Prepare(std::function<s32(const TNetHandleInfo &)> fnPrepare)
{
    m_fnPrepare = std::move(fnPrepare);
    return *this;
}

// fnBefore runs once the request is built, fnAfter once the answer is read. If the request cannot
// be built, neither runs. Setting either one also rules out asking again for an answer that was
// too large.
CApiCall &CApiCall::AroundPost(std::function<void(const TNetHandleInfo &)> fnBefore,
                               std::function<void(const TNetHandleInfo &, s32)> fnAfter)
{
    m_fnBefore = std::move(fnBefore);
    m_fnAfter = std::move(fnAfter);
    return *this;
}

CApiCall &CApiCall::EndTail(std::function<std::string()> fnTail)
{
    m_cLog.EndTail(std::move(fnTail));
    return *this;
}

s32 CApiCall::Get(const TApiOp &tOp, TApiParseFn fnParse)
{
    auto fnBare = [&tOp](const char *pszAuthInfo, char *pszBuf, int nBufLen) {
        return ApiBuildBare(tOp, pszAuthInfo, pszBuf, nBufLen);
    };
    return Run(tOp, fnBare, &fnParse);
}

// Without a read function the answer is judged by ApiRefusal alone.
s32 CApiCall::Set(const TApiOp &tOp)
{
    auto fnBare = [&tOp](const char *pszAuthInfo, char *pszBuf, int nBufLen) {
        return ApiBuildBare(tOp, pszAuthInfo, pszBuf, nBufLen);
    };
    return Run(tOp, fnBare, nullptr);
}

// fnTake is called after a failed post too, then with a null answer and length 0, so it must look
// at the result code first.
s32 CApiCall::Fetch(const TApiOp &tOp, TApiBuildFn fnBuild, TApiTakeFn fnTake)
{
    return Run(tOp, fnBuild, nullptr, &fnTake);
}

// Shared entry of the closing methods. *pbEnded tells whether the returned code is final; the code
// alone cannot, because a camera function that did the whole job returns NET_OK as well.
s32 CApiCall::Open(TNetHandleInfo *ptInfo, bool *pbEnded)
{
    *pbEnded = true;
    if (!m_bArgsOk) {
        return ERR_NET_INVALID_PARAM;
    }
    if (!CNetSdkData::GetInstance()->GetHandle(m_dwHandle, ptInfo)) {
        return ERR_NET_INVALID_HANDLE;
    }
    const bool bCamera = ptInfo->eDevType == DEVTYPE_IPC;
    // Comes before the CameraOnly test: a camera with its own function ends here, while a camera
    // without one goes on to the normal exchange.
    if (bCamera && m_fnCamera) {
        return m_fnCamera(*ptInfo);
    }
    if (m_bCameraOnly && !bCamera) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    *pbEnded = false;
    return NET_OK;
}

s32 CApiCall::Run(const TApiOp &tOp, TApiBuildFn fnBuild, const TApiParseFn *pfnParse, const TApiTakeFn *pfnTake)
{
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    bool bEnded = false;
    s32 nRet = Open(&tInfo, &bEnded);
    // A failed preparation becomes the result of the call, and nothing is built or posted.
    if (!bEnded && m_fnPrepare) {
        nRet = m_fnPrepare(tInfo);
        bEnded = nRet != NET_OK;
    }
    if (!bEnded) {
        nRet = Exchange(tOp, fnBuild, pfnParse, pfnTake, tInfo);
    }
    explicit_bzero(&tInfo, sizeof(tInfo));
    return nRet;
}

// Follows the order of Run, but the builder gets the whole handle record and the data is sent from
// the caller's memory, so pData need not fit the buffer. The end line is written only when a post
// was made.
s32 CApiCall::PostForm(const TApiOp &tOp, TApiHeadFn fnHead, const char *pszBoundary, const char *pData,
                       int nDataLen)
{
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    bool bEnded = false;
    s32 nRet = Open(&tInfo, &bEnded);
    if (!bEnded && m_fnPrepare) {
        nRet = m_fnPrepare(tInfo);
        bEnded = nRet != NET_OK;
    }
    if (!bEnded) {
        CAutoMem tMem(tOp.dwBufSize);
        char *pszBuf = tMem.Get();
        int bBuilt = 0;
        if (pszBuf == nullptr) {
            nRet = ERR_NET_ALLOC_MEM_FAILED;
        } else {
            try {
                bBuilt = fnHead(tInfo, pszBuf, static_cast<int>(tOp.dwBufSize));
            } catch (...) {
                bBuilt = 0;
            }
            // Holds for a head that could not be built; a successful build replaces it with the
            // result of the post below.
            nRet = ERR_NET_SEND_OUT_MEM;
        }
        if (bBuilt) {
            CHttpApp tHttp;
            nRet = m_cLog.End(tHttp.PutFormPostData(tInfo.tConnectParm, pszBuf, pszBoundary, pData, nDataLen));
        }
        if (pszBuf != nullptr) {
            explicit_bzero(pszBuf, tOp.dwBufSize);  // the head holds the session cookie
        }
    }
    explicit_bzero(&tInfo, sizeof(tInfo));
    return nRet;
}

// The answer goes to pfCallBack instead of a read function. fnDone is called only when the request
// was built, and may turn the HTTP result into another code; that code is both logged and
// returned.
s32 CApiCall::Download(const TApiOp &tOp, TApiBuildFn fnBuild, PFAsyncResultNty pfCallBack, u32 eType,
                       uintptr_t dwUser, TApiFn<s32(s32 nRet)> fnDone)
{
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    bool bEnded = false;
    s32 nRet = Open(&tInfo, &bEnded);
    if (!bEnded) {
        CAutoMem tMem(tOp.dwBufSize);
        char *pszBuf = tMem.Get();
        int bBuilt = 0;
        if (pszBuf == nullptr) {
            nRet = ERR_NET_ALLOC_MEM_FAILED;
        } else {
            try {
                bBuilt = fnBuild(tInfo.szAuthInfo, pszBuf, static_cast<int>(tOp.dwBufSize));
            } catch (...) {
                bBuilt = 0;
            }
            nRet = ERR_NET_SEND_OUT_MEM;
        }
        if (bBuilt) {
            CHttpApp tHttp;
            nRet = tHttp.Get(tInfo.tConnectParm, pszBuf, static_cast<int>(tOp.dwBufSize), pfCallBack, m_dwHandle,
                             eType, dwUser);
            if (nRet != NET_OK && m_bDump) {
                ApiDumpPacket(pszBuf, static_cast<int>(tOp.dwBufSize), m_cLog.Name());
            }
            nRet = m_cLog.End(fnDone(nRet));
        }
        // Cleared on request only, whereas PostForm clears its buffer without being asked.
        if (pszBuf != nullptr && m_bWipe) {
            explicit_bzero(pszBuf, tOp.dwBufSize);
        }
    }
    explicit_bzero(&tInfo, sizeof(tInfo));
    return nRet;
}

// For calls that ask a recorder nothing. A refused argument, a bad handle or a camera function
// decides the result; otherwise nRecorderRet comes back. As it is passed by value, the caller has
// worked it out before these checks run.
s32 CApiCall::Local(s32 nRecorderRet)
{
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    bool bEnded = false;
    const s32 nRet = Open(&tInfo, &bEnded);
    explicit_bzero(&tInfo, sizeof(tInfo));
    return bEnded ? nRet : nRecorderRet;
}

s32 CApiCall::Exchange(const TApiOp &tOp, TApiBuildFn fnBuild, const TApiParseFn *pfnParse,
                       const TApiTakeFn *pfnTake, const TNetHandleInfo &tInfo)
{
    // Either value marks a caller's buffer, so a null pointer with a length, or a pointer with
    // length 0, is refused instead of falling back to the pool. Null with 0 counts as not set.
    const bool bCallerBuf = m_pszCallerBuf != nullptr || m_nCallerBufLen != 0;
    if (bCallerBuf && (m_pszCallerBuf == nullptr || m_nCallerBufLen < 1)) {
        return ERR_NET_SEND_OUT_MEM;
    }
    const bool bHeap = m_bHeap && !bCallerBuf;
    CAutoMem tMem(bHeap || bCallerBuf ? 0 : tOp.dwBufSize);
    // Freed on each return by the deleter; a null pointer does not call it.
    std::unique_ptr<char, void (*)(void *)> pHeap(bHeap ? static_cast<char *>(calloc(1, tOp.dwBufSize)) : nullptr,
                                                  &free);
    char *pszBuf = bCallerBuf ? m_pszCallerBuf : bHeap ? pHeap.get() : tMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    const int nBufLen = bCallerBuf ? m_nCallerBufLen : static_cast<int>(tOp.dwBufSize);
    // Declared after the buffer's owners, so it runs before the buffer goes back.
    struct TWipe {
        // Clearing in a destructor covers the early returns, the repeated exchange included. With
        // a caller's buffer it clears that one as well, so its answer must be used inside the read
        // function.
        char *pszBuf;
        size_t nLen;
        ~TWipe()
        {
            if (pszBuf != nullptr) {
                explicit_bzero(pszBuf, nLen);
            }
        }
    } tWipe{m_bWipe ? pszBuf : nullptr, static_cast<size_t>(nBufLen)};
    // The operation with the next size class, for a second try; size 0 means no second try. Since
    // each repeat moves up one class, the recursion ends at the largest: 8K, 40K, 5M, then 0.
    TApiOp tBigger = tOp;
    tBigger.dwBufSize = m_bGrow && !bCallerBuf && !bHeap ? NextSizeClass(tOp.dwBufSize) : 0;
    int bBuilt = 0;
    // The result is dropped on purpose: it discards a mark left by an earlier message, so the test
    // after a failed build speaks of this build only.
    NetSdkMsgTakeOutOfRoom();
    try {
        bBuilt = fnBuild(tInfo.szAuthInfo, pszBuf, nBufLen);
    } catch (...) {
        bBuilt = 0;
    }
    if (!bBuilt) {
        // Only a lack of room is worth a larger buffer; other build failures would repeat. Nothing
        // has been sent yet, so this retry suits writing operations too.
        return NetSdkMsgTakeOutOfRoom() && tBigger.dwBufSize != 0
                   ? Exchange(tBigger, fnBuild, pfnParse, pfnTake, tInfo)
                   : ERR_NET_SEND_OUT_MEM;
    }
    if (m_fnBefore) {
        m_fnBefore(tInfo);
    }
    CHttpApp tHttp;
    int nBodyLen = 0;
    const BOOL bCheckStatus = m_bAnyStatus ? FALSE : TRUE;
    // A Fetch needs the length of the body for its fnTake; the other calls read the answer as
    // text.
    s32 nRet = pfnTake != nullptr ? tHttp.PostData(tInfo.tConnectParm, pszBuf, nBufLen, &nBodyLen)
                                  : tHttp.Post(tInfo.tConnectParm, pszBuf, nBufLen, nullptr, bCheckStatus);
    // An answer too large for the buffer is asked for again with the next class, by a call that only reads:
    // asking twice changes nothing on the device or the session.
    if (nRet == ERR_NET_RECV_OUT_MEM && tBigger.dwBufSize != 0 && pfnParse != nullptr && !m_fnBefore &&
        !m_fnAfter && OnlyReads(tOp)) {
        // A null pfnParse has ruled out Set and Fetch, and calls with hooks stay out because
        // fnBefore would run a second time.
        return Exchange(tBigger, fnBuild, pfnParse, pfnTake, tInfo);
    }
    bool bParseFailed = false;
    if (nRet != NET_OK && m_bDump) {
        ApiDumpPacket(pszBuf, nBufLen, m_cLog.Name());
    }
    if (pfnTake != nullptr) {
        // A refusal found here changes the code before fnTake runs, so fnTake gets no error page
        // as its data.
        if (nRet == NET_OK) {
            nRet = ApiRefusal(tHttp.m_nHttpStatus, pszBuf);
        }
        try {
            // What fnTake returns is the result of the call, even after a failed post.
            nRet = (*pfnTake)(nRet, nRet == NET_OK ? pszBuf : nullptr, nRet == NET_OK ? nBodyLen : 0);
        } catch (...) {
            nRet = ERR_NET_PARSE_FAILED;
        }
    } else if (nRet == NET_OK) {
        nRet = ApiTakeAnswer(pszBuf, tHttp.m_nHttpStatus, pfnParse);
        // Tells a refused answer from a failed post, for NoEndOnParseFailure.
        bParseFailed = pfnParse != nullptr && nRet == ERR_NET_PARSE_FAILED;
        if (nRet == NET_OK && pfnParse != nullptr && m_pnResult != nullptr) {
            nRet = *m_pnResult;
        }
    }
    // Runs before the end line and gets the final code, after reading and ResultFrom.
    if (m_fnAfter) {
        m_fnAfter(tInfo, nRet);
    }
    return bParseFailed && m_bQuietParseFailure ? nRet : m_cLog.End(nRet);
}

// The status is looked at only without a read function. With one, an error page fails as
// ERR_NET_PARSE_FAILED when the function refuses it, whatever its status.
s32 ApiTakeAnswer(char *pszAnswer, int nHttpStatus, const TApiParseFn *pfnParse)
{
    if (pfnParse == nullptr) {
        return ApiRefusal(nHttpStatus, pszAnswer);
    }
    int bParsed = 0;
    try {
        bParsed = (*pfnParse)(pszAnswer);
    } catch (...) {
        bParsed = 0;
    }
    return bParsed ? NET_OK : ERR_NET_PARSE_FAILED;
}

s32 ApiRefusal(int nHttpStatus, const char *pszBody)
{
    // A body with "responsestatus" in it passes even at status 400 or above. Without it, 404 gives
    // ERR_NET_URL_NO_SUPPORT and 500 gives ERR_NET_UNKNOW.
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
    // Copies at most 200 bytes: a 4096-byte buffer gives 200, a 50-byte one gives 50. The zeroed
    // extra byte keeps the text terminated, and masking a copy leaves the caller's buffer as it
    // was.
    memcpy(achRaw, pszBuf, static_cast<size_t>(nBufLen < kDumpLen ? nBufLen : kDumpLen));
    char achMasked[kDumpLen + 1] = {0};
    LogMaskSecrets(achRaw, achMasked, sizeof(achMasked));
    PrintRecvPacket(achMasked, pszTag);
}
