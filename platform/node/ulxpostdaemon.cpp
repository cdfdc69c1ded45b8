// The post daemon: accepts connections on the server node and reads every
// node's socket; the only reader of node sockets.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"

namespace {
// Runs one thread that polls the listening socket, the wake-up socket and the node sockets,
// registers new connections and calls NodeMsgRcv for each node that is ready. The poll list is
// rebuilt every round, so sockets added or removed by other threads are picked up at the next one.
// NodeDaemonStart and NodeDaemonStop talk to the thread through bDaemonStop and g_bRunning, and
// both wait only for a limited time.
const u32 kMaxWatched = 64;
const u16 kAcceptedEchoSecs = 10;
const u8 kAcceptedEchoCount = 3;
// The daemon looks at the quitting flag this often even when nothing arrives.
const int kPollMs = 500;
const char kTaskName[] = "UlxPostDaemon";
const u32 kDaemonStack = 0x40000;

// Written only by the daemon thread: the start waits for it to turn true, the stop for it to turn
// false.
std::atomic<bool> g_bRunning{false};
ULX_SOCKET g_atOwnPair[2] = {ULX_INVALID_SOCKET, ULX_INVALID_SOCKET};

// Starting clears bDaemonStop but not bQuitting, so a daemon started while quitting goes straight
// to its clean-up.
bool Stopping()
{
    return g_tUlx.bQuitting || g_tNodePool.bDaemonStop;
}

// Takes one connection per call; others still queued keep the socket readable, so the next poll
// returns at once for them.
void Accept(ULX_SOCKET tServer, u16 wPort)
{
    sockaddr_in tPeer{};
    socklen_t nLen = sizeof(tPeer);
    ULX_SOCKET s = accept(tServer, reinterpret_cast<sockaddr *>(&tPeer), &nLen);
    if (s < 0) {
        UlxPrintf(TRUE, FALSE, "Ulx : PostDaemon accept sock connect fail\n");
        return;
    }
    NodeSetSockOptions(s, "\nUlx: ConnectTcp: set sock option fail  %d\n", "\nUlx: ConnectTcp: set sock option fail  %d\n");
    char achAddr[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &tPeer.sin_addr, achAddr, sizeof(achAddr));
    u32 dwNode = 0;
    if (!NodeRegister(tPeer.sin_addr.s_addr, s, kAcceptedEchoSecs, kAcceptedEchoCount, &dwNode)) {
        UlxPrintf(TRUE, FALSE, "Ulx: client %s accepted but regist to node pool failed, will be closed.\n", achAddr);
        // The pool did not take the socket, so it is still ours to close.
        close(s);
        return;
    }
    UlxPrintf(TRUE, FALSE, "Ulx: client %s accepted on port %d, the nodeid = %d\n", achAddr, wPort,
              dwNode);
}

// The bytes carry no meaning, so several wake-ups may be read as one. Anything beyond 512 bytes
// leaves the socket readable for another round.
void DrainWake()
{
    u8 abyBuf[512];
    ssize_t n = recv(g_tNodePool.tLocalInSock, abyBuf, sizeof(abyBuf), MSG_DONTWAIT);
    // At end of stream or on a lasting error poll would report the socket ready every time and the
    // loop would spin. With the field invalid, the next NodeDaemonStart makes a new pair.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The pair belongs to start-up, which closes it; the daemon only stops watching it.
        g_tNodePool.tLocalInSock = ULX_INVALID_SOCKET;
    }
}
}  // namespace

// Failures are logged and the socket is used as it is. The first three options stop at the first
// failure, so without TCP_NODELAY the buffer sizes are not tried; keep-alive is tried regardless.
// Both texts need one %d for the error number.
void NodeSetSockOptions(ULX_SOCKET s, const char *szFail, const char *szKeepFail)
{
    int nOn = 1;
    int nBuf = 262144;
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn)) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &nBuf, sizeof(nBuf)) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &nBuf, sizeof(nBuf)) != 0) {
        UlxLog(1, szFail, UlxOsSockLastError());
    }
    if (setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof(nOn)) != 0) {
        UlxLog(1, szKeepFail, UlxOsSockLastError());
    }
}

void *UlxPostDaemon(void *)
{
    g_bRunning = true;
    std::vector<pollfd> vPoll;
    // Entries must be pushed in step with vPoll, since both are read with the same index.
    std::vector<u32> vNode;  // node number per entry, 0 for the server and the wake-up socket
    while (!Stopping()) {
        vPoll.clear();
        vNode.clear();
        // The server node is created on other threads: one look per round.
        u16 wServerPort = 0;
        ULX_SOCKET tServer = NodeServerSock(&wServerPort);
        if (tServer != ULX_INVALID_SOCKET) {
            vPoll.push_back(pollfd{tServer, POLLIN, 0});
            vNode.push_back(0);
        }
        if (g_tNodePool.tLocalInSock != ULX_INVALID_SOCKET) {
            vPoll.push_back(pollfd{g_tNodePool.tLocalInSock, POLLIN, 0});
            vNode.push_back(0);
        }
        // The limit counts the sockets above too: with both present, 62 of the 64 places are left
        // for nodes, filled from number 1 up.
        for (u32 dwNode = 1; dwNode <= g_tNodePool.dwMaxNode && vPoll.size() < kMaxWatched; dwNode++) {
            ULX_SOCKET s = ULX_INVALID_SOCKET;
            if (NodeGetSock(dwNode, &s) && s != ULX_INVALID_SOCKET) {
                vPoll.push_back(pollfd{s, POLLIN, 0});
                vNode.push_back(dwNode);
            }
        }
        int n = poll(vPoll.data(), vPoll.size(), kPollMs);
        if (n < 0) {
            // The revents fields mean nothing after a failed poll; the sleep keeps a lasting
            // failure from spinning.
            UlxOsSleep(100);
            continue;
        }
        for (size_t i = 0; i < vPoll.size() && n > 0 && !Stopping(); i++) {
            // Errors and hang-ups are reported here even though only POLLIN was asked for; for a
            // node, the recv in NodeMsgRcv then finds out and deletes it.
            if (vPoll[i].revents == 0) {
                continue;
            }
            if (vNode[i] != 0) {
                NodeMsgRcv(vNode[i]);
            } else if (vPoll[i].fd == tServer) {
                Accept(tServer, wServerPort);
            } else {
                DrainWake();
            }
        }
    }
    ULX_SOCKET tServer = NodeSetServerSock(ULX_INVALID_SOCKET, 0);
    if (tServer != ULX_INVALID_SOCKET) {
        close(tServer);
    }
    for (u32 dwNode = 1; dwNode <= g_tNodePool.dwMaxNode; dwNode++) {
        ULX_SOCKET s = ULX_INVALID_SOCKET;
        if (NodeGetSock(dwNode, &s) && s != ULX_INVALID_SOCKET) {
            // Only shut down, not closed: the descriptor remains the pool's, while the peer sees
            // the end of the stream.
            shutdown(s, SHUT_RDWR);
        }
    }
    u32 dwTid = UlxOsCurrentThreadId();
    TaskListRemove(&g_tUlx.tTaskList, dwTid);
    UlxPrintf(TRUE, FALSE, "[PostDaemon] del task[%x]\n", dwTid);
    // Comes last, so whoever sees it false knows that the sockets and the task list are done with.
    g_bRunning = false;
    return nullptr;
}

BOOL NodeDaemonStart(void)
{
    if (g_tNodePool.tLocalInSock == ULX_INVALID_SOCKET) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_atOwnPair) != 0) {
            return FALSE;
        }
        NodeSetWakePair(g_atOwnPair[0], g_atOwnPair[1]);
    }
    // Must be cleared before the thread exists, or a flag left by an earlier stop would end it at
    // once.
    g_tNodePool.bDaemonStop = FALSE;
    u32 dwTid = 0;
    ULX_TASK_HANDLE hTask = UlxTaskCreate(UlxPostDaemon, kDaemonStack, 0, nullptr, &dwTid);
    if (hTask == nullptr) {
        return FALSE;
    }
    if (!TaskListAdd(&g_tUlx.tTaskList, hTask, dwTid, kTaskName)) {
        UlxOsThreadClose(hTask);
    }
    // Waits up to about one second (200 times 5 ms); TRUE is returned even if the thread has not
    // reported by then.
    for (int i = 0; i < 200 && !g_bRunning; i++) {
        UlxOsSleep(5);
    }
    return TRUE;
}

void NodeDaemonStop(void)
{
    // Set before the wake-up, so the woken thread finds it. If no wake-up arrives, the poll
    // timeout still brings the thread to the flag; the wait ends after about three seconds either
    // way.
    g_tNodePool.bDaemonStop = TRUE;
    NodeWakeDaemon();
    for (int i = 0; i < 300 && g_bRunning; i++) {
        UlxOsSleep(10);
    }
}
