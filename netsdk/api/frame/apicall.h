/*
 * The one path of every session-bound device call:
 *
 *   begin line (when the call logs) -> argument check (ERR_NET_INVALID_PARAM)
 *   -> copy of the session (ERR_NET_INVALID_HANDLE) -> camera operation on a
 *   camera session (its result is returned as it is) -> pooled buffer of the
 *   operation's size class (ERR_NET_ALLOC_MEM_FAILED) -> build
 *   (ERR_NET_SEND_OUT_MEM) -> CHttpApp::Post with the session's connection
 *   (a non-zero result is returned as it is) -> parse (ERR_NET_PARSE_FAILED),
 *   or, for a call that reads nothing, the refusal check below -> end line ->
 *   the buffer goes back on every path.
 *
 * A call that reads nothing from the answer (a setter or a command) fails
 * when the device answered HTTP 400 or above without a status document:
 * ERR_NET_URL_NO_SUPPORT for 404, 405 and 501, ERR_NET_UNKNOW for the others
 * (CHttpApp::Post reports such an answer as 0).
 *
 * An exported call is one expression:
 *
 *   int NET_GetX(uint32_t dwHandle, int nChnId, TNetX *ptX)
 *   {
 *       return CApiCall("NET_GetX", dwHandle)
 *           .Logged(", nChnId=%d", nChnId)       // only when the call logs
 *           .Check(ptX != nullptr && nChnId >= 1)
 *           .Camera([&](const TNetHandleInfo &t) { return IPC_GetX(t, nChnId, ptX); })  // with a camera path
 *           .Get(kOpGetX,
 *                [&](const char *pszAuth, char *pszBuf, int nLen) {
 *                    return BuildXmlGetX(pszAuth, pszBuf, nLen, nChnId);
 *                },
 *                [&](char *pszAnswer) { return ParseXmlGetX(pszAnswer, ptX); });
 *   }
 *
 * and a setter ends in .Set(kOpSetX, builder); an operation whose request is
 * the bare envelope passes no builder; a call whose answer is bytes, not a
 * document, ends in .Fetch(kOpX, builder, take) (CHttpApp::PostData; into the caller's own
 * buffer after .InCallerBuffer(buffer, size)); a file fetched by GET
 * into a callback ends in .Download(...) (CHttpApp::Get). The
 * builder gets the session's block and the buffer with its size (the
 * operation's class); builders and parsers return non-zero on success.
 */
#ifndef NETSDK_API_FRAME_APICALL_H
#define NETSDK_API_FRAME_APICALL_H

#include <functional>

#include "api/frame/apifn.h"
#include "api/frame/apilog.h"
#include "api/frame/apireq.h"
#include "core/session/netsdkdata.h"
#include "netsdktypes.h"
#include "ulx/debuglog.h"
#include "ulx/ulxtypes.h"

typedef TApiFn<int(const char *pszAuthInfo, char *pszBuf, int nBufLen)> TApiBuildFn;
typedef TApiFn<int(char *pszAnswer)> TApiParseFn;
/* What a call makes of a binary answer: the exchange's result and, when it is 0, the body and its length. */
typedef TApiFn<s32(s32 nRet, const char *pData, int nLen)> TApiTakeFn;
/* Writes a request head from the session record into the buffer; non-zero on success. */
typedef TApiFn<int(const TNetHandleInfo &tInfo, char *pszBuf, int nBufLen)> TApiHeadFn;

class CApiCall {
public:
    /* pszName: the exported call's name, for its log lines and dumps. */
    CApiCall(const char *pszName, u32 dwHandle);
    CApiCall(const CApiCall &) = delete;
    CApiCall &operator=(const CApiCall &) = delete;

    /* Writes "[NAME] begin, dwHandle=%u" and the formatted extra text now, and "[NAME] end, nRet=%d" once
     * the exchange is done (not when the call stops before it, nor on the camera path). */
    CApiCall &Logged();
    CApiCall &Logged(const char *pszExtraFmt, ...) ULX_PRINTF(2, 3);
    /* "[NAME][L:nLine] start" now and "[NAME][L:nLine] nRet=%d" once the exchange is done. */
    CApiCall &LoggedAtLine(int nLine);
    /* The same with the call's own begin text in place of "start" (pszBeginFmt formatted now, "\n" its own). */
    CApiCall &LoggedAtLine(int nLine, const char *pszBeginFmt, ...) ULX_PRINTF(3, 4);
    /* The level of the call's begin and end lines (2 unless named); before Logged, LoggedAs or LoggedAtLine. */
    CApiCall &LogLevel(u8 byLevel);
    /* The same with the call's own texts: pszBeginFmt formatted with the arguments now, pszEndFmt with nRet. */
    CApiCall &LoggedAs(const char *pszEndFmt, const char *pszBeginFmt, ...) ULX_PRINTF(3, 4);
    /* The named or line-style end line goes on with fnTail's text, made once the answer was read (the record's values). */
    CApiCall &EndTail(std::function<std::string()> fnTail);
    /* No end line when the answer does not parse (the call reports a result only for answers it read). */
    CApiCall &NoEndOnParseFailure();
    /* Once the answer parsed, the call's result is *pnCode (an answer that names its own error code). */
    CApiCall &ResultFrom(const s32 *pnCode);
    /* False: the call returns ERR_NET_INVALID_PARAM before it looks at the session. */
    CApiCall &Check(bool bArgsOk);
    /* On a camera session the call returns what fnCamera returns; it gets the copy of the session record. */
    CApiCall &Camera(std::function<s32(const TNetHandleInfo &)> fnCamera);
    /* The call serves camera sessions only: ERR_NET_HANDLE_NOT_IPC on a recorder. */
    CApiCall &CameraOnly();
    /* The answer is taken whatever its status document says (a pass-through that hands the device's answer
     * back as it came). */
    CApiCall &AnyStatus();
    /* A failed exchange logs the first bytes of the buffer (secrets masked) under the call's name. */
    CApiCall &DumpFailedPost();
    /* The buffer of tOp.dwBufSize bytes comes zero-filled from the heap, not from a pool (messages larger
     * than every size class); none to be had: ERR_NET_ALLOC_MEM_FAILED. */
    CApiCall &HeapBuffer();
    /* The exchange uses the caller's buffer of nBufLen bytes in place of one of tOp's class: the request is
     * built in it and a Fetch's answer body arrives at its start, NUL-terminated (no copy); a null buffer
     * or a size below 1: ERR_NET_SEND_OUT_MEM. */
    CApiCall &InCallerBuffer(char *pszBuf, int nBufLen);
    /* The operation's size class is a minimum (a call whose valid content can outgrow it): a request whose
     * complete message does not fit is built in the next class, and an answer too large for it to a call that
     * only reads (a "Get..." operation, asked again) is taken in the next, up to the largest (5 MB); only
     * what does not fit that fails (ERR_NET_SEND_OUT_MEM, ERR_NET_RECV_OUT_MEM). */
    CApiCall &GrowBuffer();
    /* The buffer is cleared before it goes back (a request or answer that holds a secret of its own). */
    CApiCall &WipeBuffer();
    /* Runs once the session is found (not on the camera path), before the buffer is taken; a non-zero
     * result ends the call with that result (a credential of the call's own, say). */
    CApiCall &Prepare(std::function<s32(const TNetHandleInfo &)> fnPrepare);
    /* fnBefore runs right before the post, fnAfter right after the exchange with the call's result
     * (a call that changes its session around the exchange). */
    CApiCall &AroundPost(std::function<void(const TNetHandleInfo &)> fnBefore,
                         std::function<void(const TNetHandleInfo &, s32)> fnAfter);

    /* A call that serves camera sessions only and has no request of its own: the argument check, the session
     * (ERR_NET_INVALID_HANDLE), ERR_NET_HANDLE_NOT_IPC on a recorder, else what fnCamera returns. No end
     * line. */
    s32 CameraDoor(std::function<s32(const TNetHandleInfo &)> fnCamera);
    /* A call that reads the answer into the caller's record. */
    s32 Get(const TApiOp &tOp, TApiBuildFn fnBuild, TApiParseFn fnParse) { return Run(tOp, fnBuild, &fnParse); }
    /* A call that reads nothing from the answer. */
    s32 Set(const TApiOp &tOp, TApiBuildFn fnBuild) { return Run(tOp, fnBuild, nullptr); }
    /* A call whose answer is bytes (a picture): CHttpApp::PostData, an HTTP status of 400 or above without a
     * status document refused as for a call that reads nothing; fnTake then gets the exchange's result (and
     * the body when it is 0) and returns the call's. */
    s32 Fetch(const TApiOp &tOp, TApiBuildFn fnBuild, TApiTakeFn fnTake);
    /* The same for an operation whose request is the envelope with the session's block alone. */
    s32 Get(const TApiOp &tOp, TApiParseFn fnParse);
    s32 Set(const TApiOp &tOp);
    /* A multipart upload: fnHead writes the head into a buffer of tOp.dwBufSize bytes (ERR_NET_SEND_OUT_MEM
     * when it cannot), then CHttpApp::PutFormPostData sends it, the nDataLen bytes at pData and the closing
     * delimiter of pszBoundary; its result is the call's. */
    s32 PostForm(const TApiOp &tOp, TApiHeadFn fnHead, const char *pszBoundary, const char *pData, int nDataLen);
    /* A download by GET: fnBuild writes the request into a pool buffer of tOp's class (ERR_NET_SEND_OUT_MEM
     * when it cannot), CHttpApp::Get sends it and hands the body to pfCallBack (when given) in
     * DOWNLOADSTATE_DATA pieces with eType and dwUser; fnDone then gets the exchange's result, before the end
     * line, and returns the call's. fnDone does not run when the call stops before the request is sent. */
    s32 Download(const TApiOp &tOp, TApiBuildFn fnBuild, PFAsyncResultNty pfCallBack, u32 eType, uintptr_t dwUser,
                 TApiFn<s32(s32 nRet)> fnDone);
    /* A call that has nothing to ask a recorder: the checks, the session and the camera path as above, then
     * nRecorderRet without any request. */
    s32 Local(s32 nRecorderRet);

private:
    /* The checks, the session copy and the camera path; *pbEnded when the call's result is already known. */
    s32 Open(TNetHandleInfo *ptInfo, bool *pbEnded);
    s32 Run(const TApiOp &tOp, TApiBuildFn fnBuild, const TApiParseFn *pfnParse, const TApiTakeFn *pfnTake = nullptr);
    s32 Exchange(const TApiOp &tOp, TApiBuildFn fnBuild, const TApiParseFn *pfnParse, const TApiTakeFn *pfnTake,
                 const TNetHandleInfo &tInfo);

    CApiLog m_cLog;
    u32 m_dwHandle;
    bool m_bArgsOk;
    bool m_bCameraOnly;
    bool m_bDump;
    bool m_bHeap;
    bool m_bWipe;
    bool m_bQuietParseFailure;
    bool m_bAnyStatus = false;
    bool m_bGrow = false;
    char *m_pszCallerBuf = nullptr;
    int m_nCallerBufLen = 0;
    const s32 *m_pnResult = nullptr;
    std::function<s32(const TNetHandleInfo &)> m_fnCamera;
    std::function<s32(const TNetHandleInfo &)> m_fnPrepare;
    std::function<void(const TNetHandleInfo &)> m_fnBefore;
    std::function<void(const TNetHandleInfo &, s32)> m_fnAfter;
};

/* What every call does with the answer of an exchange that reported 0: the parse (ERR_NET_PARSE_FAILED when
 * it fails or throws), or for a call that reads nothing the refusal rule below. */
s32 ApiTakeAnswer(char *pszAnswer, int nHttpStatus, const TApiParseFn *pfnParse);

/* The result of an exchange that reported 0: what a call that reads nothing makes of the answer's HTTP
 * status and body (0, ERR_NET_URL_NO_SUPPORT or ERR_NET_UNKNOW). */
s32 ApiRefusal(int nHttpStatus, const char *pszBody);

/* Logs the first 200 bytes of a buffer as text and hex under pszTag, password-like element texts masked. */
void ApiDumpPacket(const char *pszBuf, int nBufLen, const char *pszTag);

#endif
