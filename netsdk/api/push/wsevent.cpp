// Events of the channel's client stacks: connection state and pushed messages.
#include <stdlib.h>
#include <string.h>

#include "api/push/websocket.h"
#include "api/push/wsmsgparse.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "ulx/debuglog.h"

#define WSLOG(...) DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, __VA_ARGS__)

namespace {

// Parses one pushed document and hands it to the application's callback; its body is freed after.
void DeliverMsg(u32 dwHandle, int32_t nConnID, const void *pData, uint32_t dwLen)
{
    // A NUL-terminated, writable copy: the parser works in place.
    char *pszText = static_cast<char *>(ZeroMalloc(static_cast<size_t>(dwLen) + 1));
    if (pszText == nullptr) {
        return;
    }
    if (dwLen > 0) {
        memcpy(pszText, pData, dwLen);
    }
    TNetWsMsg tMsg;
    memset(&tMsg, 0, sizeof(tMsg));
    tMsg.dwHandle = dwHandle;
    if (ParseXmlWsMsg(pszText, &tMsg) == 0) {
        WSLOG("[CWebSocket::WsEventCallBack] LWS_HELPER_C_EVENT_RECEIVE_DATA, ignore, nConnID=%d\n", nConnID);
        // The parser worked in place; the log shows the text as it came.
        memcpy(pszText, pData, dwLen);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CWebSocket::WsEventCallBack] pszMsgData=%s\n", pszText);
    } else {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CWebSocket::WsEventCallBack]eMsgType:%d pFun start\n",
                      static_cast<int>(tMsg.eMsgType));
        PFMsgNty pfMsgNty = NetSdkGetMsgNty();
        if (pfMsgNty != nullptr) {
            pfMsgNty(tMsg);
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CWebSocket::WsEventCallBack]eMsgType:%d pFun end\n",
                      static_cast<int>(tMsg.eMsgType));
    }
    FreeWsMsgBody(&tMsg);
    free(pszText);
}

}  // namespace

int32_t CWebSocket::WsEventCallBack(HLwsHelperClient hInst, int32_t nConnID, int32_t eEvent, const void *pData,
                                    uint32_t dwLen, void *pvUser, int32_t bBinary)
{
    (void)pvUser;
    (void)bBinary;
    CWebSocket *pThis = GetInstance();
    u32 dwHandle = 0;
    if (!pThis->FindHandleByConnId(hInst, nConnID, &dwHandle)) {
        return 0;
    }
    switch (eEvent) {
    case LWS_HELPER_C_EVENT_CONN_ERR:
        WSLOG("[CWebSocket::WsEventCallBack] LWS_HELPER_C_EVENT_CONN_ERR, nConnID=%d\n", nConnID);
        pThis->SetConnectState(dwHandle, WS_CONN_STATE_DISCONNECTED);
        break;
    case LWS_HELPER_C_EVENT_CONN_OK:
        WSLOG("[CWebSocket::WsEventCallBack] LWS_HELPER_C_EVENT_CONN_OK, nConnID=%d\n", nConnID);
        pThis->SetConnectState(dwHandle, WS_CONN_STATE_CONNECTED);
        break;
    case LWS_HELPER_C_EVENT_CONN_CLOSED:
        WSLOG("[CWebSocket::WsEventCallBack] LWS_HELPER_C_EVENT_CONN_CLOSED, nConnID=%d\n", nConnID);
        pThis->SetConnectState(dwHandle, WS_CONN_STATE_DISCONNECTED);
        break;
    case LWS_HELPER_C_EVENT_RECEIVE_DATA:
        if (pData != nullptr || dwLen == 0) {
            DeliverMsg(dwHandle, nConnID, pData, dwLen);
        }
        break;
    default:
        WSLOG("[CWebSocket::WsEventCallBack] eEvent=%d\n", eEvent);
        break;
    }
    // Never ask the client layer to close the connection.
    return 0;
}
