/*
 * The path of the calls that need no session: they take the device's
 * connection record by value (or an IPv4 address and port) in place of a
 * handle, and send no credential.
 *
 *   begin line (when the call logs) -> address check and argument check
 *   (ERR_NET_INVALID_PARAM) -> pooled buffer of the operation's size class
 *   (ERR_NET_ALLOC_MEM_FAILED) -> the request written into the cleared buffer
 *   (ERR_NET_SEND_OUT_MEM): the head alone, or the call's own message ->
 *   CHttpApp::Post with the check flag -> on 302 the request written anew and
 *   posted once more with a second request object to the target that the
 *   answer named (that result stands, a second 302 included) -> parse
 *   (ERR_NET_PARSE_FAILED), or the refusal check of a call that reads nothing
 *   -> end line -> the buffer goes back on every path.
 *
 * An address is given when it is IPv4 and not 0, or IPv6 and not all zero;
 * any other IP version is refused. (0.0.0.0 reaches the local host on Linux.)
 *
 * An exported call is one expression:
 *
 *   int NET_GetXEx(TConnectParm tConnectParm, TNetX *ptX)
 *   {
 *       return CApiBareCall("NET_GetXEx", tConnectParm)
 *           .Logged()
 *           .Check(ptX != nullptr)
 *           .Get(kOpGetX, [&](char *pszAnswer) { return ParseXmlGetX(pszAnswer, ptX); });
 *   }
 *
 * and its IPv4 shortcut
 *
 *   int NET_GetX(uint32_t dwNvrIp, uint16_t wPort, TNetX *ptX)
 *   {
 *       return ApiIpv4Call("NET_GetX", dwNvrIp, wPort, ptX != nullptr,
 *                          [&](const TConnectParm &t) { return NET_GetXEx(t, ptX); });
 *   }
 */
#ifndef NETSDK_API_FRAME_APIBARE_H
#define NETSDK_API_FRAME_APIBARE_H

#include "api/frame/apicall.h"
#include "api/frame/apifn.h"
#include "api/frame/apilog.h"
#include "api/frame/apireq.h"
#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

/* Writes one attempt's whole request into the cleared buffer; non-zero on success. */
typedef TApiFn<int(char *pszBuf, int nBufLen)> TApiBareBuildFn;

class CApiBareCall {
public:
    CApiBareCall(const char *pszName, const TConnectParm &tConnectParm);
    CApiBareCall(const CApiBareCall &) = delete;
    CApiBareCall &operator=(const CApiBareCall &) = delete;

    /* "[NAME] begin" and the formatted extra text now, "[NAME] end, nRet=%d" after the exchange. */
    CApiBareCall &Logged();
    CApiBareCall &Logged(const char *pszExtraFmt, ...) ULX_PRINTF(2, 3);
    /* False: ERR_NET_INVALID_PARAM, nothing sent. */
    CApiBareCall &Check(bool bArgsOk);
    /* A first exchange that fails (a redirect aside) logs the answer's first bytes (secrets masked) under
     * the call's name. */
    CApiBareCall &DumpFailedPost();
    /* The request goes to a camera with its own head (CHttpApp::PostIpc): the answer must hold
     * "deviceinfo" and come with a status below 400 (else ERR_NET_PARSE_FAILED); a redirect is not
     * followed. */
    CApiBareCall &CameraProbe();

    /* A head-only query whose answer is read into the caller's record. */
    s32 Get(const TApiOp &tOp, TApiParseFn fnParse);
    s32 Get(const TApiOp &tOp, TApiBareBuildFn fnBuild, TApiParseFn fnParse) { return Run(tOp, fnBuild, &fnParse); }
    /* A request whose answer is read for its status only. */
    s32 Set(const TApiOp &tOp, TApiBareBuildFn fnBuild) { return Run(tOp, fnBuild, nullptr); }

private:
    s32 Run(const TApiOp &tOp, TApiBareBuildFn fnBuild, const TApiParseFn *pfnParse);

    CApiLog m_cLog;
    TConnectParm m_tConnectParm;
    bool m_bArgsOk;
    bool m_bDump;
    bool m_bCameraProbe;
};

/* Whether the record names a device: IPv4 other than 0, or IPv6 other than all zero. */
bool ApiAddressIsGiven(const TConnectParm &tConnectParm);

/* The head of pszPath alone, posted with the check flag, and on 302 once more to the target that the answer
 * named; the answer comes back into pszBuf. *pbRedirected says whether the second exchange ran. */
s32 ApiBareQuery(const TConnectParm &tConnectParm, const char *pszPath, char *pszBuf, int nBufLen,
                 bool *pbRedirected);

/*
 * The IPv4 form of a call without a session: logs "[NAME] begin, dwNvrIp=%u, wPort=%u" and pszTail (the
 * call's further arguments, formatted), refuses an address 0 or a false bArgsOk (ERR_NET_INVALID_PARAM),
 * and hands a plain-HTTP IPv4 record of the address and port (both in network byte order) to the
 * connection-record form.
 */
int ApiIpv4Call(const char *pszName, u32 dwIPv4, u16 wPort, bool bArgsOk, TApiFn<int(const TConnectParm &)> fnEx,
                const char *pszTail = "");

#endif
