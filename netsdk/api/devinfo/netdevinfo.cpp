// The queries that need no session: capabilities and languages.
#include <string.h>

#include "api/devinfo/devinfoxml.h"
#include "api/frame/apibare.h"
#include "camera/ipccap.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkdevinfo.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Both language entry points send this path, so a change here reaches both of them.
const char kPathGetCurLang[] = "//nvrcgi//system//GetCurLang";

// Fetches the answer, parses it in place in the same buffer and then decides by redirect and
// channel count whether it stands. A failed query returns before the parse, so *ptCap is still as
// the caller left it.
s32 GetNvrCap(const TConnectParm &tConnectParm, TNetNvrCap *ptCap)
{
    if (ptCap == nullptr || !ApiAddressIsGiven(tConnectParm)) {
        return ERR_NET_INVALID_PARAM;
    }
    CAutoMem cMem(MEMTYPE_8K);
    char *pszBuf = cMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    bool bRedirected = false;
    const s32 nRet = ApiBareQuery(tConnectParm, NvrCapQueryPath().c_str(), pszBuf, MEMTYPE_8K, &bRedirected);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The result is kept instead of returned at once, because a failed parse is final only after a
    // redirect; otherwise it leads to the camera query.
    const bool bParsed = ParseXmlGetNvrCap(pszBuf, ptCap);
    // After a redirect the camera query is not tried: a parsed answer counts even with no
    // channels, and eConnDevType stays 0 from the parser's clearing.
    if (bRedirected) {
        return bParsed ? NET_OK : ERR_NET_PARSE_FAILED;
    }
    // ChnNum 16 ends here as a recorder; ChnNum 0, a missing ChnNum or an answer without capinfo
    // goes on to the camera query.
    if (bParsed && ptCap->nChnNum > 0) {
        ptCap->eConnDevType = DEVTYPE_NVR;
        return NET_OK;
    }
    // No recorder channels: the device may be a camera, which has its own query.
    const s32 nIpcRet = IPC_GetNvrCapEx(nullptr, ptCap, &tConnectParm);
    // Set after the camera query, so it replaces whatever that left in bRec, and it is set even
    // when nIpcRet is an error.
    ptCap->bRec = 1;
    return nIpcRet;
}

// The language query into a 1024-byte buffer: fnPost sends the bare head and receives the answer.
template <typename F>
s32 GetGuiLangInfo(TNetGuiLangInfo *ptLang, F fnPost)
{
    CAutoMem cMem(MEMTYPE_1K);
    char *pszBuf = cMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    // The same buffer carries the request out and the answer back, so both are bound by its size.
    const s32 nRet = fnPost(pszBuf);
    if (nRet != NET_OK) {
        return nRet;
    }
    return ParseXmlGetCurLang(pszBuf, ptLang) ? NET_OK : ERR_NET_PARSE_FAILED;
}

}  // namespace

int NET_GetNvrCapEx(TConnectParm tConnectParm, TNetNvrCap *ptCap)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetNvrCapEx] begin, bEnableHttps=%u\n", tConnectParm.bEnableHttps);
    const s32 nRet = GetNvrCap(tConnectParm, ptCap);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetNvrCapEx] end, nRet=%d\n", nRet);
    return nRet;
}

int NET_GetNvrCap(uint32_t dwIPv4, uint16_t wPort, TNetNvrCap *ptCap)
{
    if (dwIPv4 == 0 || ptCap == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return NET_GetNvrCapEx(NetIpv4Target(dwIPv4, wPort), ptCap);
}

int NET_GetGuiLangInfoEx(TConnectParm tConnectParm, TNetGuiLangInfo *ptLang)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetGuiLangInfoEx] begin, bEnableHttps=%u\n",
                  tConnectParm.bEnableHttps);
    // Preset so that a refused call still reaches the closing log line with its error.
    s32 nRet = ERR_NET_INVALID_PARAM;
    if (ptLang != nullptr && ApiAddressIsGiven(tConnectParm)) {
        nRet = GetGuiLangInfo(ptLang, [&tConnectParm](char *pszBuf) {
            // The query wants a place for this flag, but here nothing depends on it: languages
            // have no second query to fall back on.
            bool bRedirected = false;
            return ApiBareQuery(tConnectParm, kPathGetCurLang, pszBuf, MEMTYPE_1K, &bRedirected);
        });
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetGuiLangInfoEx] end, nRet=%d\n", nRet);
    return nRet;
}

int NET_GetGuiLangInfo(uint32_t dwIPv4, uint16_t wPort, TNetGuiLangInfo *ptLang)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetGuiLangInfo] begin\n");
    s32 nRet = ERR_NET_INVALID_PARAM;
    if (dwIPv4 != 0 && ptLang != nullptr) {
        // Plain HTTP only; a redirect goes back to the caller as 302.
        nRet = GetGuiLangInfo(ptLang, [dwIPv4, wPort](char *pszBuf) {
            // The cast gives both returns of the lambda the one type that return type deduction
            // demands.
            if (!BuildHttpHead(pszBuf, MEMTYPE_1K, "POST", kPathGetCurLang, 0)) {
                return static_cast<s32>(ERR_NET_SEND_OUT_MEM);
            }
            CHttpApp cHttp;
            return cHttp.PostIpv4(dwIPv4, wPort, pszBuf);
        });
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetGuiLangInfo] end, nRet=%d\n", nRet);
    return nRet;
}
