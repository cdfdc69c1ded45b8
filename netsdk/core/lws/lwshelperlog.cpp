// Logging of the WebSocket client layer: module 116, the library's own lines,
// the debug commands and the names of the library's callback reasons.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/lws/lwshelperint.h"
#include "core/settings/netsdkglobal.h"
#include "ulx/ulxcmd.h"

namespace {
// Gives the WebSocket layer its place in the debug log and steers what reaches it. Initialisation
// registers the log module under a mutex, sets its levels and points the library's own output at
// one of two sink functions, which pass each line on to the module. The debug commands later
// change the module's levels or swap the library's mask and sink, and these settings hold for the
// whole process. A separate lookup turns the library's callback reasons into text for log lines.
std::mutex g_mtxLogInit;
bool g_bLogInit = false;
}  // namespace

// Also switches both outputs on, so a call can turn a disabled output back on. The record level is
// left alone; only LwsHelperLogInit sets it.
void LwsHelperSetModuleLevels(int32_t nForwardLevel, int32_t nStdoutLevel)
{
    TDebugLogModule *pt = DebugLogModule(LWSH_MOD);
    pt->dwForward = 1;
    pt->dwStdout = 1;
    pt->nForwardLevel = nForwardLevel;
    pt->nStdoutLevel = nStdoutLevel;
}

// Can be called repeatedly and from several threads, as the mutex covers the whole body. A failed
// registration leaves g_bLogInit false, so the next call tries again.
uint32_t LwsHelperLogInit(void)
{
    std::lock_guard<std::mutex> tGuard(g_mtxLogInit);
    if (g_bLogInit) {
        // A repeated call is not without effect: it puts both levels at 2, replacing the 7 of the
        // first call or whatever lwshelperlog had set.
        LwsHelperSetModuleLevels(2, 2);
        LWSH_INF("init again, do nothing\n");
        return APP_OK;
    }
    // A record left registered under our own name (by an earlier start in this process) is ours to reuse.
    const TDebugLogModule *ptOld = DebugLogModule(LWSH_MOD);
    // The name is compared only for a registered module; the order of the two tests matters.
    const bool bOurs = ptOld->dwRegistered != 0 && strcmp(ptOld->achName, "[LwsHelper]") == 0;
    if (!bOurs && DebugLogRegist(LWSH_MOD, "[LwsHelper]", "lwshelper") == 0) {
        // The layer's own module is not registered at this point, so the message goes to standard
        // output and to another module instead.
        printf("[LwsHelper] [ERR] DebugLogRegist fail\n");
        DebugLogPrint(DEBUGLOG_MOD_NVRLOG, 2, "LwsHelper init log failed\n");
        return APP_ERR_FAILED;
    }
    LwsHelperSetModuleLevels(7, 7);
    TDebugLogModule *pt = DebugLogModule(LWSH_MOD);
    pt->nRecordLevel = 1;
    pt->dwSize = 0x8000;
    // Until a debug command changes it, only the library's errors and warnings come through.
    lws_set_log_level(LLL_ERR | LLL_WARN, emit_ulxlog);
    // Set last, so that a call which failed earlier does not count as done.
    g_bLogInit = true;
    return APP_OK;
}

// Sink for the library's lines. They all go out at module level 3, whatever their own level, which
// appears only in the prefix: a warning (LLL_WARN is 2) starts with "[INF2]". No newline is added,
// because the library's lines bring their own.
void emit_ulxlog(int nLevel, const char *szLine)
{
    DebugLogPrint(LWSH_MOD, 3, "[INF%d]%s: %s", nLevel, "emit_ulxlog", szLine);
}

// The other sink, used by lwshelperlwslog. It logs at module level 4, so the module's levels must
// let that through for the lines to show.
void LwsHelperComPrintLog(int nLevel, const char *szLine)
{
    DebugLogPrint(LWSH_MOD, 4, "[DBG%d]%s: [S]level %d, {%s}\n", __LINE__, __func__, nLevel, szLine);
}

// Debug command. A negative level is refused with 1 and changes nothing. The new levels last until
// the next LwsHelperLogInit, which sets them again.
int32_t lwshelperlog(int32_t nForwardLevel, int32_t nStdoutLevel)
{
    if (nForwardLevel < 0 || nStdoutLevel < 0) {
        LWSH_ERR("invalid level %d %d\n", nForwardLevel, nStdoutLevel);
        return 1;
    }
    LwsHelperSetModuleLevels(nForwardLevel, nStdoutLevel);
    return 0;
}

// Debug command that picks a ready mask by number. The entries are masks, not thresholds: level 1
// gives LLL_INFO alone, so errors are no longer printed.
int32_t lwslog(int32_t nLevel)
{
    static const int s_anMask[] = {4096, LLL_INFO, LLL_DEBUG, LLL_ERR | LLL_WARN | LLL_NOTICE | LLL_USER, 4095};
    int nMask = 0;
    // A number outside 0 to 4 leaves the mask at 0, which switches the library's lines off.
    if (nLevel >= 0 && nLevel < static_cast<int32_t>(sizeof(s_anMask) / sizeof(s_anMask[0]))) {
        nMask = s_anMask[nLevel];
    }
    // This replaces both mask and sink, so of lwslog and lwshelperlwslog the one called last
    // decides.
    lws_set_log_level(nMask, emit_ulxlog);
    return 0;
}

int32_t lwshelperlwslog(int32_t nFlag)
{
    // 7 is LLL_ERR, LLL_WARN and LLL_NOTICE together (1 + 2 + 4), and 4095 sets the twelve lowest
    // bits. A flag other than 1 or 2 gives 0 and silences the library.
    int nMask = nFlag == 1 ? 7 : (nFlag == 2 ? 4095 : 0);
    LWSH_INF("nFlag %d, nLevel %x\n", nFlag, nMask);
    lws_set_log_level(nMask, LwsHelperComPrintLog);
    return 0;
}

void LwsHelperRegistDebugCmds(void)
{
    UlxCmdRegister(NETSDK_MODULE_NAME, "lwshelperclientshow", ULX_CMD(lwshelperclientshow),
                   "WebSocket client stacks and their connections");
    UlxCmdRegister(NETSDK_MODULE_NAME, "lwshelperlog", ULX_CMD(lwshelperlog),
                   "levels of the WebSocket layer's lines: forward, standard output");
    // The numbers in this help text are the indexes of s_anMask in lwslog; change the two
    // together.
    UlxCmdRegister(NETSDK_MODULE_NAME, "lwslog", ULX_CMD(lwslog),
                   "the WebSocket library's lines: 0 none, 1 info, 2 debug, 3 notices, 4 all");
    UlxCmdRegister(NETSDK_MODULE_NAME, "lwshelperlwslog", ULX_CMD(lwshelperlwslog),
                   "the WebSocket library's lines at debug level: 1 errors, 2 all");
}

// The text is made from the constant's own name, so the two cannot drift apart. Two constants of
// equal value would be a duplicate case and fail to compile.
#define LWSH_REASON(x) \
    case x:            \
        return #x;

// Returns string literals, which the caller must not free. Taking a plain int lets it accept
// numbers outside the library's enum.
const char *LwsHelperReasonName(int nReason)
{
    switch (nReason) {
        LWSH_REASON(LWS_CALLBACK_ESTABLISHED)
        LWSH_REASON(LWS_CALLBACK_CLIENT_CONNECTION_ERROR)
        LWSH_REASON(LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH)
        LWSH_REASON(LWS_CALLBACK_CLIENT_ESTABLISHED)
        LWSH_REASON(LWS_CALLBACK_CLOSED)
        LWSH_REASON(LWS_CALLBACK_CLOSED_HTTP)
        LWSH_REASON(LWS_CALLBACK_RECEIVE)
        LWSH_REASON(LWS_CALLBACK_RECEIVE_PONG)
        LWSH_REASON(LWS_CALLBACK_CLIENT_RECEIVE)
        LWSH_REASON(LWS_CALLBACK_CLIENT_RECEIVE_PONG)
        LWSH_REASON(LWS_CALLBACK_CLIENT_WRITEABLE)
        LWSH_REASON(LWS_CALLBACK_SERVER_WRITEABLE)
        LWSH_REASON(LWS_CALLBACK_HTTP)
        LWSH_REASON(LWS_CALLBACK_HTTP_BODY)
        LWSH_REASON(LWS_CALLBACK_HTTP_BODY_COMPLETION)
        LWSH_REASON(LWS_CALLBACK_HTTP_FILE_COMPLETION)
        LWSH_REASON(LWS_CALLBACK_HTTP_WRITEABLE)
        LWSH_REASON(LWS_CALLBACK_FILTER_NETWORK_CONNECTION)
        LWSH_REASON(LWS_CALLBACK_FILTER_HTTP_CONNECTION)
        LWSH_REASON(LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED)
        LWSH_REASON(LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION)
        LWSH_REASON(LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS)
        LWSH_REASON(LWS_CALLBACK_OPENSSL_LOAD_EXTRA_SERVER_VERIFY_CERTS)
        LWSH_REASON(LWS_CALLBACK_OPENSSL_PERFORM_CLIENT_CERT_VERIFICATION)
        LWSH_REASON(LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER)
        LWSH_REASON(LWS_CALLBACK_CONFIRM_EXTENSION_OKAY)
        LWSH_REASON(LWS_CALLBACK_CLIENT_CONFIRM_EXTENSION_SUPPORTED)
        LWSH_REASON(LWS_CALLBACK_PROTOCOL_INIT)
        LWSH_REASON(LWS_CALLBACK_PROTOCOL_DESTROY)
        LWSH_REASON(LWS_CALLBACK_WSI_CREATE)
        LWSH_REASON(LWS_CALLBACK_WSI_DESTROY)
        LWSH_REASON(LWS_CALLBACK_GET_THREAD_ID)
        LWSH_REASON(LWS_CALLBACK_ADD_POLL_FD)
        LWSH_REASON(LWS_CALLBACK_DEL_POLL_FD)
        LWSH_REASON(LWS_CALLBACK_CHANGE_MODE_POLL_FD)
        LWSH_REASON(LWS_CALLBACK_LOCK_POLL)
        LWSH_REASON(LWS_CALLBACK_UNLOCK_POLL)
        LWSH_REASON(LWS_CALLBACK_OPENSSL_CONTEXT_REQUIRES_PRIVATE_KEY)
        LWSH_REASON(LWS_CALLBACK_WS_PEER_INITIATED_CLOSE)
        LWSH_REASON(LWS_CALLBACK_WS_EXT_DEFAULTS)
        LWSH_REASON(LWS_CALLBACK_CGI)
        LWSH_REASON(LWS_CALLBACK_CGI_TERMINATED)
        LWSH_REASON(LWS_CALLBACK_CGI_STDIN_DATA)
        LWSH_REASON(LWS_CALLBACK_CGI_STDIN_COMPLETED)
        LWSH_REASON(LWS_CALLBACK_ESTABLISHED_CLIENT_HTTP)
        LWSH_REASON(LWS_CALLBACK_CLOSED_CLIENT_HTTP)
        LWSH_REASON(LWS_CALLBACK_RECEIVE_CLIENT_HTTP)
        LWSH_REASON(LWS_CALLBACK_COMPLETED_CLIENT_HTTP)
        LWSH_REASON(LWS_CALLBACK_RECEIVE_CLIENT_HTTP_READ)
        LWSH_REASON(LWS_CALLBACK_HTTP_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_HTTP_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_CHECK_ACCESS_RIGHTS)
        LWSH_REASON(LWS_CALLBACK_PROCESS_HTML)
        LWSH_REASON(LWS_CALLBACK_ADD_HEADERS)
        LWSH_REASON(LWS_CALLBACK_SESSION_INFO)
        LWSH_REASON(LWS_CALLBACK_GS_EVENT)
        LWSH_REASON(LWS_CALLBACK_HTTP_PMO)
        LWSH_REASON(LWS_CALLBACK_CLIENT_HTTP_WRITEABLE)
        LWSH_REASON(LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION)
        LWSH_REASON(LWS_CALLBACK_RAW_RX)
        LWSH_REASON(LWS_CALLBACK_RAW_CLOSE)
        LWSH_REASON(LWS_CALLBACK_RAW_WRITEABLE)
        LWSH_REASON(LWS_CALLBACK_RAW_ADOPT)
        LWSH_REASON(LWS_CALLBACK_RAW_ADOPT_FILE)
        LWSH_REASON(LWS_CALLBACK_RAW_RX_FILE)
        LWSH_REASON(LWS_CALLBACK_RAW_WRITEABLE_FILE)
        LWSH_REASON(LWS_CALLBACK_RAW_CLOSE_FILE)
        LWSH_REASON(LWS_CALLBACK_SSL_INFO)
        LWSH_REASON(LWS_CALLBACK_CHILD_CLOSING)
        LWSH_REASON(LWS_CALLBACK_CGI_PROCESS_ATTACH)
        LWSH_REASON(LWS_CALLBACK_EVENT_WAIT_CANCELLED)
        LWSH_REASON(LWS_CALLBACK_VHOST_CERT_AGING)
        LWSH_REASON(LWS_CALLBACK_TIMER)
        LWSH_REASON(LWS_CALLBACK_VHOST_CERT_UPDATE)
        LWSH_REASON(LWS_CALLBACK_CLIENT_CLOSED)
        LWSH_REASON(LWS_CALLBACK_CLIENT_HTTP_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_WS_SERVER_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_WS_SERVER_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_WS_CLIENT_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_WS_CLIENT_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_RAW_SKT_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_RAW_SKT_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_RAW_FILE_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_RAW_FILE_DROP_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_CLIENT_HTTP_BIND_PROTOCOL)
        LWSH_REASON(LWS_CALLBACK_HTTP_CONFIRM_UPGRADE)
        LWSH_REASON(LWS_CALLBACK_USER)
    default:
        // Not null, so the result can go straight into a "%s". Reasons added by a newer library
        // also end here until they are listed above.
        return "unknown_reason";
    }
}
