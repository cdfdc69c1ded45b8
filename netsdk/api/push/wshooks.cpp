// Where logins, logouts, clean-up and the debug console reach the push channel.
#include <stdlib.h>
#include <string.h>

#include "api/push/websocket.h"
#include "api/push/wsaccess.h"
#include "api/push/wsrequest.h"
#include "api/system/netinithooks.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

#define WSLOG(...) DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, __VA_ARGS__)

namespace {

// The number behind the last ':' after the first "//" of the Url; 0 when there is none.
u16 WsPortOfUrl(const char *pszUrl)
{
    const char *pszHost = strstr(pszUrl, "//");
    if (pszHost == nullptr) {
        return 0;
    }
    const char *pszColon = strrchr(pszHost + 2, ':');
    if (pszColon == nullptr) {
        return 0;
    }
    return static_cast<u16>(strtoul(pszColon + 1, nullptr, 10));
}

// Asks the device for the channel's address, then registers the handle with it. An error of the
// first step is returned unchanged and no handle is created.
int WebsoketConnect(u32 dwHandle, const TConnectParm *ptConnectParm, const char *pszAuthInfo)
{
    WSLOG("[WebsoketConnect] begin.\n");
    if (pszAuthInfo == nullptr || ptConnectParm == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    char achUrl[WSACCESS_URL_LEN] = {0};
    // GetWebsocketAccess refuses a null buffer, so the name needs a place even though just the Url
    // is used below.
    char achProtoName[WSACCESS_PROTO_LEN] = {0};
    int nRet = GetWebsocketAccess(*ptConnectParm, pszAuthInfo, achUrl, achProtoName);
    if (nRet != NET_OK) {
        return nRet;
    }
    const u16 wWsPort = WsPortOfUrl(achUrl);
    WSLOG("[WebsoketConnect] wWsPort=%u\n", static_cast<u32>(wWsPort));
    nRet = CWebSocket::GetInstance()->CreateHandle(dwHandle, *ptConnectParm, wWsPort, pszAuthInfo, achUrl)
               ? NET_OK
               : ERR_NET_CREATE_HANDLE_FAILED;
    WSLOG("[WebsoketConnect] end, nRet=%d\n", nRet);
    return nRet;
}

}  // namespace

// The channel is initialised on the first login that gets here; later ones find IsInit true and go
// straight to connecting.
int NetLoginWebSocketStart(u32 dwHandle, const TConnectParm *ptConnectParm, const char *pszAuthInfo)
{
    WSLOG("[WebsocketStart] dwHandle=%u\n", dwHandle);
    if (pszAuthInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    CWebSocket *pWs = CWebSocket::GetInstance();
    if (!pWs->IsInit() && !pWs->Init()) {
        WSLOG("[WebsocketStart] websocket init failed.\n");
        return ERR_NET_INIT_FAILED;
    }
    return WebsoketConnect(dwHandle, ptConnectParm, pszAuthInfo);
}

void NetLogoutWebSocket(u32 dwHandle)
{
    CWebSocket::GetInstance()->DisConnect(dwHandle);
}

// The order matters: both tasks are told to quit before the channel is released, and the client
// layer beneath its stacks is cleaned up last. That last call is also made when the channel was
// never initialised.
void NetCleanupWebSocket()
{
    CWebSocket *pWs = CWebSocket::GetInstance();
    if (pWs->IsInit()) {
        pWs->QuitWsHeartBeatThread();
        pWs->QuitWsConnectThread();
        pWs->Release();
    }
    LwsHelperClientCleanup();
}

void NetDumpWebSocket()
{
    CWebSocket::GetInstance()->HandleDump();
}

int NET_SubscribeMsg(uint32_t dwHandle, TNetSubscribeMsg tSubscribe)
{
    // The builder reads as many entries and ids as the counts say.
    if (!WsSubscribeMsgIsValid(&tSubscribe)) {
        WSLOG("[NET_SubscribeMsg] param error, dwHandle=%u, nNum=%d\n", dwHandle, tSubscribe.nNum);
        return ERR_NET_INVALID_PARAM;
    }
    // The pointer leads to this call's own by-value copy, which ends with the return, so whoever
    // keeps the subscription must copy it.
    return CWebSocket::GetInstance()->SubscribeMsg(dwHandle, &tSubscribe);
}
