// The server node and outgoing node connections.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "node/passivetcp.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"

u32 g_dwNodeConnectWaitMs = 10000;

u32 UlxCreateTcpNode(u16 wPort)
{
    if (NodeServerSock(nullptr) != ULX_INVALID_SOCKET) {
        UlxLog(1, "Ulx: UlxCreateTcpNode() failed: create server node twice NOT allowed.\n");
        return ULX_NODE_INVALID_SOCK;
    }
#ifdef ULX_VARIANT_RENDIX
    UlxPrintf(TRUE, FALSE, "Ulx: UlxCreateTcpNode() port :%hu\n", wPort);
#endif
    ULX_SOCKET s = PassiveTcp(wPort);
    if (s == ULX_INVALID_SOCKET) {
        return ULX_NODE_INVALID_SOCK;
    }
    NodeSetServerSock(s, wPort);
    NodeWakeDaemon();
    return static_cast<u32>(s);
}

u32 UlxConnectTcpNode(u32 dwIp, u16 wPort)
{
    ULX_SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        UlxLog(1, "Ulx: UlxConnectTcpNode() create socket failed!\n");
        return 0;
    }
    char achAddr[INET_ADDRSTRLEN] = {0};
    in_addr tIn{};
    tIn.s_addr = dwIp;
    inet_ntop(AF_INET, &tIn, achAddr, sizeof(achAddr));
    UlxLog(1, "Ulx: connecting to %s@%d, please wait...\n", achAddr, wPort);
    auto fail = [s]() {
        close(s);
        return 0u;
    };
    if (!UlxOsSockSetNonBlocking(s, TRUE)) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() Set Socket NonBlock Failed!\n");
        return fail();
    }
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_port = htons(wPort);
    tAddr.sin_addr.s_addr = dwIp;
    if (connect(s, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0 && errno != EINPROGRESS) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() Connecting Failed!\n");
        return fail();
    }
    // A peer that never answers must not hold the caller for ever.
    pollfd tPoll{s, POLLIN | POLLOUT, 0};
    if (poll(&tPoll, 1, static_cast<int>(g_dwNodeConnectWaitMs)) <= 0) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() Connect TimeOut!\n");
        return fail();
    }
    int nErr = 0;
    socklen_t nLen = sizeof(nErr);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &nErr, &nLen) != 0) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() Get Socket Error !\n");
        return fail();
    }
    if (nErr != 0) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() Socket Error %d !\n", UlxOsSockErrFromErrno(nErr));
        return fail();
    }
    UlxOsSockSetNonBlocking(s, FALSE);
    NodeSetSockOptions(s, "\nUlx: UlxConnectTcpNode() set sock option fail  %d\n",
                       "\nUlx: UlxConnectTcpNode() set sock option fail, errno %d\n");
    u32 dwNode = 0;
    if (!NodeRegister(dwIp, s, 0, 3, &dwNode)) {
        UlxLog(1, "\nUlx: UlxConnectTcpNode() regist socket failed, close it.\n");
        return fail();
    }
    UlxLog(1, "Ulx: connect to %s@%d OK, the nodeid = %d!\n", achAddr, wPort, dwNode);
    UlxPost(ULX_MAKEID(ULX_NODEMAN_APP, 1), ULX_COMPRESS_SUPPORT, nullptr, 0, dwNode, ULX_MAKEID(0, ULX_INS_ALIAS), 0);
    NodeWakeDaemon();
    return dwNode;
}

BOOL UlxDisconnectTcpNode(u32 dwNode)
{
    return NodeDelete(dwNode, ULX_NODE_DISC_APP);
}
