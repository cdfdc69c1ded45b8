// The node show of the console.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"
#include "ulx/ulxtelnet.h"

namespace {
// Prints the pool's settings and timing figures, then a block for each node in use, then the
// disconnect totals. Each table slot is copied under the table lock and printed after the lock is
// given back, so neither console output nor the pauses keep other users of the lock waiting. The
// addresses come from the socket itself by way of AddrOf, not from the table. Slots are read one
// after another, so the listing shows no single moment.
const u32 kLinesPerPause = 20;
const u32 kPauseMs = 20;
#ifdef ULX_VARIANT_RENDIX
// Only printed by the show; nothing here is sized by it.
const int kFdSetSize = 512;
#else
const int kFdSetSize = 64;
#endif

// On false both outputs are left as they were; an unconnected socket, for one, has no peer to
// give. The port comes back in host byte order.
bool AddrOf(ULX_SOCKET s, bool bPeer, char *pszAddr, size_t nLen, int *pnPort)
{
    sockaddr_in tAddr{};
    socklen_t nAddr = sizeof(tAddr);
    int nRet = bPeer ? getpeername(s, reinterpret_cast<sockaddr *>(&tAddr), &nAddr)
                     : getsockname(s, reinterpret_cast<sockaddr *>(&tAddr), &nAddr);
    // An address of another family cannot be read through the IPv4 layout used below.
    if (nRet != 0 || tAddr.sin_family != AF_INET) {
        return false;
    }
    inet_ntop(AF_INET, &tAddr.sin_addr, pszAddr, static_cast<socklen_t>(nLen));
    *pnPort = ntohs(tAddr.sin_port);
    return true;
}
}  // namespace

void UlxNodeShow(void)
{
    UlxPrintf(TRUE, TRUE, "print CNodePool info:\n");
    UlxPrintf(TRUE, TRUE, "----------------------------------------\n");
    UlxPrintf(TRUE, TRUE, "Ulx MSG compression supported\n");
    // Relaxed loads are enough for these maxima: each is shown on its own, and no other data
    // depends on when it is read.
    UlxPrintf(TRUE, TRUE, "current max message waiting %d\n", __atomic_load_n(&g_tUlx.dwMaxMsgWaiting, __ATOMIC_RELAXED));
    UlxPrintf(TRUE, TRUE, "current max send interval %d\n",
              __atomic_load_n(&g_tNodePool.dwMaxSendTime, __ATOMIC_RELAXED));
    UlxPrintf(TRUE, TRUE, "current max recv interval %d\n",
              __atomic_load_n(&g_tNodePool.dwMaxRecvTime, __ATOMIC_RELAXED));
    UlxPrintf(TRUE, TRUE, "current max instance interval %d\n", __atomic_load_n(&g_tUlx.dwMaxInstTime, __ATOMIC_RELAXED));
#ifdef ULX_VARIANT_RENDIX
    // No node registration is ever cleaned here: nothing registers one.
    UlxPrintf(TRUE, TRUE, "Node reg clean %lu\n", 0UL);
#endif
    UlxPrintf(TRUE, TRUE, "current max node num = %d\n", g_tNodePool.dwMaxNode);
    UlxPrintf(TRUE, TRUE, "current max fdset size = %d\n", kFdSetSize);
    u16 wServerPort = 0;
    ULX_SOCKET tServer = NodeServerSock(&wServerPort);
    UlxPrintf(TRUE, TRUE, "node server listen Sock = %d\n", tServer);
    UlxPrintf(TRUE, TRUE, "node server listen Port = %d\n", wServerPort);
    UlxPrintf(TRUE, TRUE, "node server localInSock = %d\n", g_tNodePool.tLocalInSock);
    UlxPrintf(TRUE, TRUE, "node server localOutSock = %d\n", g_tNodePool.tLocalOutSock);
    // The console keeps its sockets to itself; its port is what it offers.
    UlxPrintf(TRUE, TRUE, "telnetserver sock = %d\n", -1);
    UlxPrintf(TRUE, TRUE, "telnetserver Port = %d\n", UlxTelPort());
    UlxPrintf(TRUE, TRUE, "telnetserver client sock = %d\n", -1);
    u32 dwListed = 0;
    u32 dwLines = 0;
    // Node numbers index the table directly and run from 1 to dwMaxNode inclusive, so the table
    // needs dwMaxNode + 1 entries. Without a table the loop is skipped and the totals still print.
    for (u32 dwNode = 1; g_tNodePool.patNode != nullptr && dwNode <= g_tNodePool.dwMaxNode; dwNode++) {
        // The fields shown, under the table lock (the receive state belongs to the post daemon alone).
        TUlxNode tNode{};
        UlxSemTakeByTime(g_tNodePool.hSem);
        const TUlxNode &tLive = g_tNodePool.patNode[dwNode];
        // Copied field by field: a field added to the output below must be added here too, or it
        // shows as zero.
        tNode.dwInUse = tLive.dwInUse;
        tNode.tSock = tLive.tSock;
        tNode.dwCompress = tLive.dwCompress;
        tNode.msgSend = tLive.msgSend;
        tNode.msgRecv = tLive.msgRecv;
        tNode.discCBNum = tLive.discCBNum;
        tNode.discTime = tLive.discTime;
        tNode.discHBs = tLive.discHBs;
        tNode.MaxSendTime = tLive.MaxSendTime;
        tNode.MaxSendEvent = tLive.MaxSendEvent;
        tNode.MaxSendMsgLength = tLive.MaxSendMsgLength;
        // Taken under the same hold as discCBNum, so the list printed later fits its count.
        memcpy(tNode.awDiscApp, tLive.awDiscApp, sizeof(tNode.awDiscApp));
        memcpy(tNode.awDiscIns, tLive.awDiscIns, sizeof(tNode.awDiscIns));
        UlxSemGive(g_tNodePool.hSem);
        if (tNode.dwInUse == 0) {
            continue;
        }
        dwListed++;
        UlxPrintf(TRUE, TRUE, "node=%d,sock=%d,", dwNode, tNode.tSock);
        UlxPrintf(TRUE, TRUE, "msg compression=%s,", tNode.dwCompress ? "TRUE" : "FALSE");
        char achLocal[INET_ADDRSTRLEN] = {0};
        char achPeer[INET_ADDRSTRLEN] = {0};
        int nLocal = 0;
        int nPeer = 0;
        // The address part is printed only when both ends can be read.
        if (AddrOf(tNode.tSock, false, achLocal, sizeof(achLocal), &nLocal) &&
            AddrOf(tNode.tSock, true, achPeer, sizeof(achPeer), &nPeer)) {
            UlxPrintf(TRUE, TRUE, "localAddr(%s@%d),", achLocal, nLocal);
            UlxPrintf(TRUE, TRUE, "peerAddr(%s@%d)\n", achPeer, nPeer);
        }
        UlxPrintf(TRUE, TRUE, "\tmsgSend=%d,msgRecv=%d,discCBNum=%d,discTime=%d,discHBs=%d\n", tNode.msgSend,
                  tNode.msgRecv, tNode.discCBNum, tNode.discTime, tNode.discHBs);
        // An event without a name comes back as null, which must not reach %s.
        const char *szEvent = UlxEventName(tNode.MaxSendEvent);
        UlxPrintf(TRUE, TRUE, "\tMaxSendTime=%dms(%luticks), MaxSendEvent=%d(%s), MaxSendMsgLength=%d\n",
                  tNode.MaxSendTime, static_cast<unsigned long>(tNode.MaxSendTime), tNode.MaxSendEvent,
                  szEvent != nullptr ? szEvent : "null", tNode.MaxSendMsgLength);
        // A flat charge per node, plus one for a disconnect list. The test below is for more than
        // 20, so without such lists the pause comes after the sixth node (24), and with one on
        // every node after the fifth (25).
        dwLines += 4;
        if (tNode.discCBNum > 0) {
            UlxPrintf(TRUE, TRUE, "Disconnect inform apps: ");
            // The second bound keeps the index below ULX_NODE_DISC_RCV even if the count is
            // larger.
            for (u32 i = 0; i < tNode.discCBNum && i < ULX_NODE_DISC_RCV; i++) {
                UlxPrintf(TRUE, TRUE, "%d,%d ", tNode.awDiscApp[i], tNode.awDiscIns[i]);
            }
            UlxPrintf(TRUE, TRUE, "\n");
            dwLines++;
        }
        if (dwLines > kLinesPerPause) {
            UlxOsSleep(kPauseMs);
            dwLines = 0;
        }
    }
    UlxPrintf(TRUE, TRUE,
              "Total node num listed is %d\nTotal node disconnect times is %d\nnode disconnect by ConnEcho is %d\nnode "
              "disconnect by app is %d\nnode disconnect by send fail is %d\nnode disconnect by recv fail is %d\n",
              dwListed, g_tNodePool.wDiscAll, g_tNodePool.ConnEcho, g_tNodePool.wDiscApp, g_tNodePool.wDiscSend,
              g_tNodePool.wDiscRecv);
}
