// Posting messages to local applications and to nodes, and the global
// synchronous send with its answer area.
#include <string.h>

#include <atomic>

#include "app/ulxapp.h"
#include "app/ulxdispatch.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"

namespace {
// Carries a post from the public calls to a local mailbox or to the node dispatcher, and builds
// the blocking global send on top of it. The parameters travel in a TPostArgs to PostCore, which
// copies content and alias into a new block and branches on the destination node, 0 meaning local.
// SendAndWait numbers its message, posts it the same way and sleeps until SendAckStore keeps a
// matching answer in the shared g_tAns. The caller then fetches the answer bytes with
// UlxGetSendAck.
const u32 kPostSendWaitMs = 1000;

// Atomic because they are raised without any lock.
std::atomic<u32> g_dwGloFailDispNode{0};
std::atomic<u32> g_dwGloFailPostNode{0};
// Raised when the application or its mailbox is missing; messages dropped for the waiting limit or
// a failed mailbox write are not counted here.
std::atomic<u32> g_dwGloFailPostApp{0};

// The one answer area of the global send. Each send has a number; only the
// answer to the send that is waiting is kept, so a late answer never
// satisfies a later send.
struct TAnswerArea {
    u8 abyAck[ULX_MAX_MSG_LEN];
    u16 wLen;
    ULX_SEM_HANDLE hAckSem;   // released by a kept answer
    ULX_SEM_HANDLE hSendLock; // one global send at a time
    ULX_SEM_HANDLE hLock;     // guards the fields
    u32 dwWaitSeq;            // the send waiting now, 0 none
    u32 dwLastSeq;
    TAnswerArea()
    {
        wLen = 0;
        dwWaitSeq = 0;
        dwLastSeq = 0;
        // Starts empty with a maximum of one, so the first wait blocks until an answer is kept.
        hAckSem = UlxOsSemCreate(0, 1);
        UlxSemBCreate(&hSendLock);
        UlxSemBCreate(&hLock);
    }
};
TAnswerArea g_tAns;

// Borrows the caller's content and alias pointers; they must stay valid until PostCore has copied
// them into the block.
struct TPostArgs {
    u32 dwDstId;
    u16 wEvent;
    const void *pContent;
    u16 wLen;
    u32 dwDstNode;
    u32 dwSrcId;
    u32 dwSrcNode;
    BOOL bLimit;
    u16 wType;
    const void *pAlias;
    u8 byAliasLen;
    u32 dwSendSeq;
};

// Takes over pMsg: it is freed here if the node is not in use, otherwise passed to the dispatcher.
int PostToNode(CMessage *pMsg, const TPostArgs &a)
{
    if (!NodeInUse(a.dwDstNode)) {
        MsgFree(pMsg);
        UlxLog(255, "Ulx: postmsg failed due to dstNode %d (%u.%u.%u.%u) not exist.\n", a.dwDstNode,
               ULX_IPQUAD(NodeGetAddr(a.dwDstNode)));
        g_dwGloFailPostNode++;
        return 1;
    }
    // Echo messages and empty ones go out as they are.
    if (a.wEvent != ULX_NETBRAECHO && a.wEvent != ULX_NETBRAECHOACK && pMsg->length > 0) {
        if (NodeCompressOn(a.dwDstNode)) {
            u32 dwSize = MsgBlockSize(pMsg);
            // On success pMsg points to a new block and the old one is gone, so no copy of the
            // earlier pointer may be used afterwards. On failure the original is still valid and
            // is sent uncompressed.
            if (!MsgCompress(&pMsg, &dwSize)) {
                UlxLog(21, "Ulx: compress msg fail or the compressed msg size is even large. use origin msg\n");
            }
        } else {
            UlxLog(21, "Node %u compress not supported\n", a.dwDstNode);
        }
    }
    return DispatchNodeMsgPost(pMsg, a.dwDstNode);
}

// Owns pMsg until MailWrite succeeds; every failing path frees it and returns 1. szDropped must
// contain one integer conversion, which receives the application number.
int PostLocal(CMessage *pMsg, const TPostArgs &a, const char *szDropped)
{
    u16 wApp = ULX_GETAPP(a.dwDstId);
    // Stays in scope to the end of the function, so it spans the lookup, the counting and the
    // mailbox write.
    CAppMailHold tHold(wApp);
    CApp *pApp = tHold.App();
    if (pApp == nullptr || pApp->m_hMailWrite == nullptr) {
        MsgFree(pMsg);
        UlxLog(255, "Ulx: postmsg, app%d not exists\n", wApp);
        g_dwGloFailPostApp++;
        return 1;
    }
    // Counted before the limit test and the write. Each failing path below has to undo this with
    // MsgCountBack, or the count would keep a message that never reached the mailbox.
    pApp->MsgCountIn();
    // Only posts with bLimit set can be refused here; the others go on to the write however many
    // messages wait.
    if (a.bLimit && pApp->WaitingCount() > pApp->maxWaiting) {
        MsgFree(pMsg);
        pApp->MsgCountDropped();
        UlxPrintf(TRUE, FALSE, szDropped, wApp);
        pApp->MsgCountBack();
        return 1;
    }
    if (!MailWrite(pApp->m_hMailWrite, pMsg)) {
        pApp->MsgCountDropped();
        MsgFree(pMsg);
        UlxPrintf(TRUE, FALSE, "Ulx: postmsg, send message to app%d failed, discard it.\n", wApp);
        pApp->MsgCountBack();
        return 1;
    }
    return 0;
}

// Returns 0 once the message is handed on and 1 on failure. The content is copied, so the caller
// may reuse its buffer as soon as this returns.
int PostCore(const TPostArgs &a)
{
    if (a.wLen > ULX_MAX_MSG_LEN) {
        return 1;
    }
    // Null content turns the length into 0: null with wLen 20 posts an empty message. The size
    // test above has already judged the length as given.
    u16 wLen = a.pContent != nullptr ? a.wLen : 0;
    CApp *pSrcApp = UlxGetApp(ULX_GETAPP(a.dwSrcId));
    if (pSrcApp != nullptr) {
        pSrcApp->RecordLastPost(a.wEvent);
    }
    // Without an alias this event is only logged and reported as success; no block is built and
    // nothing reaches a mailbox.
    if (a.pAlias == nullptr && a.wEvent == ULX_APPCONN_ACK) {
        UlxLog(1, "Ulx: AppId %d received APP_CONNECT_ACK messaeg\n", ULX_GETAPP(a.dwDstId));
        return 0;
    }
    CMessage *pMsg = MsgAlloc(wLen, a.byAliasLen);
    if (pMsg == nullptr) {
#ifdef ULX_VARIANT_RENDIX
        UlxLog(1, "Ulx: postmsg failed due to UlxAllocMem return NULL.\n");
        UlxPrintf(TRUE, FALSE, "[ulx]UlxPostMsg failed UlxAllocMem return NULL\n");
#endif
        return 1;
    }
    pMsg->srcnode = a.dwSrcNode;
    pMsg->dstnode = a.dwDstNode;
    pMsg->dstid = a.dwDstId;
    pMsg->srcid = a.dwSrcId;
    pMsg->type = a.wType;
    pMsg->event = a.wEvent;
    pMsg->dwSendSeq = a.dwSendSeq;
    if (wLen > 0) {
        memcpy(pMsg->content, a.pContent, wLen);
    }
    if (a.byAliasLen > 0) {
        memcpy(pMsg->alias, a.pAlias, a.byAliasLen);
    }
    if (a.dwDstNode != 0) {
        return PostToNode(pMsg, a);
    }
    return PostLocal(pMsg, a,
                     a.pAlias != nullptr ? "Ulx: postmsg, App%d's message dropped\n"
                                         : "Ulx: postmsg, app %d's message dropped\n");
}

// Refuses a null or empty alias, which PostCore by itself would take as an ordinary post.
int PostAlias(const TPostArgs &a)
{
    if (a.wLen > ULX_MAX_MSG_LEN || a.pAlias == nullptr || a.byAliasLen == 0) {
        return 1;
    }
    // The wire header has no room for an alias: the peer could not find the instance.
    if (a.dwDstNode != 0) {
        return 1;
    }
    return PostCore(a);
}

// The trailing defaults mean no alias and send number 0, which marks a message that belongs to no
// numbered send.
TPostArgs Args(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId, u32 dwSrcNode,
               BOOL bLimit, u16 wType)
{
    return TPostArgs{dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, bLimit, wType, nullptr, 0, 0};
}

// Fills both switches even when it returns false, so callers may read them either way.
BOOL GlobalTrace(BOOL *pbScrn, BOOL *pbFile)
{
    *pbScrn = (g_tUlxLogSet.wGlbScrnTrcFlag & ULX_TRC_MSG) != 0;
    *pbFile = (g_tUlxLogSet.wGlbFileTrcFlag & ULX_TRC_MSG) != 0;
    return *pbScrn || *pbFile;
}

// The trace of the public post and send calls: source application name and number, then the dump.
void TracePublic(const char *szHead, const CMessage &tMsg, BOOL bNeedInit)
{
    BOOL bScrn = FALSE;
    BOOL bFile = FALSE;
    if (!GlobalTrace(&bScrn, &bFile) || (bNeedInit && !g_tUlx.bInitd)) {
        return;
    }
    CApp *pApp = UlxGetApp(ULX_GETAPP(tMsg.srcid));
    MsgTrace(bScrn, bFile, &tMsg, szHead, pApp != nullptr ? pApp->Name() : "", ULX_GETAPP(tMsg.srcid));
}

// Order matters: hSendLock covers the whole exchange, while hLock is held only for short accesses
// to the fields. Holding hLock during the wait would block SendAckStore, and the answer could
// never arrive.
int SendAndWait(const TPostArgs &aIn)
{
    UlxSemTakeByTime(g_tAns.hSendLock);
    TPostArgs a = aIn;
    UlxSemTakeByTime(g_tAns.hLock);
    // 0 is reserved for "no send", so the number after 0xFFFFFFFF is 1.
    if (++g_tAns.dwLastSeq == 0) {
        g_tAns.dwLastSeq = 1;
    }
    a.dwSendSeq = g_tAns.dwLastSeq;
    g_tAns.dwWaitSeq = a.dwSendSeq;
    // Drained under hLock, where SendAckStore cannot signal in between. A leftover signal would
    // otherwise end the new wait at once without an answer.
    while (UlxOsSemTake(g_tAns.hAckSem, 0)) {
        // an answer that came after its sender gave up
    }
    // Clears the previous result, so UlxGetSendAck reports length 0 if this send fails or times
    // out.
    g_tAns.wLen = 0;
    UlxSemGive(g_tAns.hLock);

    int nPost = a.pAlias != nullptr ? PostAlias(a) : PostCore(a);
    int nRet = ULX_SEND_FAILED;
    if (nPost == 0) {
        // The wait begins only after a successful post; an answer that came in meanwhile has left
        // the semaphore raised, so it is not lost.
        if (!UlxOsSemTake(g_tAns.hAckSem, kPostSendWaitMs)) {
            nRet = ULX_SEND_TIMEOUT;
        } else {
            UlxSemTakeByTime(g_tAns.hLock);
            nRet = g_tAns.wLen > 0 ? ULX_SEND_ACK_CONTENT : ULX_SEND_ACK_EMPTY;
            UlxSemGive(g_tAns.hLock);
        }
    }
    UlxSemTakeByTime(g_tAns.hLock);
    // From here on answers are discarded. One kept between the timeout and this point leaves a
    // signal behind, which the next send drains.
    g_tAns.dwWaitSeq = 0;
    UlxSemGive(g_tAns.hLock);
    UlxSemGive(g_tAns.hSendLock);
    return nRet;
}
}  // namespace

// Points at the caller's content instead of copying it, hence the cast. The result is for reading
// only and must not go to MsgFree.
void MsgFillTemp(CMessage *pMsg, u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode,
                 u32 dwSrcId, u32 dwSrcNode, u16 wType)
{
    memset(pMsg, 0, sizeof(*pMsg));
    pMsg->dstid = dwDstId;
    pMsg->event = wEvent;
    pMsg->content = pContent != nullptr && wLen > 0 ? static_cast<u8 *>(const_cast<void *>(pContent)) : nullptr;
    pMsg->length = pMsg->content != nullptr ? wLen : 0;
    pMsg->dstnode = dwDstNode;
    pMsg->srcid = dwSrcId;
    pMsg->srcnode = dwSrcNode;
    pMsg->type = wType;
}

void SendAckStore(u32 dwSendSeq, const void *pAck, u16 wLen)
{
    UlxSemTakeByTime(g_tAns.hLock);
    // Answers from other nodes carry no send number; they count for whichever send waits.
    BOOL bKeep = g_tAns.dwWaitSeq != 0 && (dwSendSeq == 0 || dwSendSeq == g_tAns.dwWaitSeq);
    if (bKeep) {
        u16 wCopy = wLen > ULX_MAX_MSG_LEN ? static_cast<u16>(ULX_MAX_MSG_LEN) : wLen;
        if (pAck != nullptr && wCopy > 0) {
            memcpy(g_tAns.abyAck, pAck, wCopy);
        } else {
            // An answer without content still wakes the sender, which then returns
            // ULX_SEND_ACK_EMPTY.
            wCopy = 0;
        }
        g_tAns.wLen = wCopy;
        // Signalled after the bytes and length are stored, and still under the lock, so the woken
        // sender finds a complete answer.
        UlxOsSemGive(g_tAns.hAckSem);
    }
    UlxSemGive(g_tAns.hLock);
}

void CountFailPostApp(void)
{
    g_dwGloFailPostApp++;
}

void CountFailDispNode(void)
{
    g_dwGloFailDispNode++;
}

// Leaves the waiting limit and the message type to the caller and writes no trace; UlxPost fixes
// both and traces first.
int UlxPostMsg(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId, u32 dwSrcNode,
               BOOL bLimit, u16 wType)
{
    return PostCore(Args(dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, bLimit, wType));
}

int UlxPost(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId, u32 dwSrcNode)
{
    CMessage tMsg;
    MsgFillTemp(&tMsg, dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, ULX_MSGTYPE_POST);
    TracePublic("message post app: %s = %d\n", tMsg, TRUE);
    return UlxPostMsg(dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, TRUE, ULX_MSGTYPE_POST);
}

int UlxPostMsgByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
                      const void *pContent, u16 wLen, u32 dwSrcId, u32 dwSrcNode, u16 wType)
{
    // The instance part is the ULX_INS_ALIAS marker; the real target is named by the alias carried
    // in the block.
    TPostArgs a = Args(ULX_MAKEID(wDstApp, ULX_INS_ALIAS), wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode,
                       TRUE, wType);
    a.pAlias = pAlias;
    a.byAliasLen = byAliasLen;
    return PostAlias(a);
}

int UlxPostByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent, const void *pContent,
                   u16 wLen, u32 dwSrcId, u32 dwSrcNode)
{
    CMessage tMsg;
    MsgFillTemp(&tMsg, ULX_MAKEID(wDstApp, ULX_INS_ALIAS), wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode,
                ULX_MSGTYPE_POST);
    tMsg.alias = static_cast<u8 *>(const_cast<void *>(pAlias));
    tMsg.aliaslen = pAlias != nullptr ? byAliasLen : 0;
    TracePublic("message post app: %s = %d\n", tMsg, TRUE);
    return UlxPostMsgByAlias(pAlias, byAliasLen, wDstApp, dwDstNode, wEvent, pContent, wLen, dwSrcId, dwSrcNode,
                             ULX_MSGTYPE_POST);
}

// Once the message is posted, the wait for its answer lasts at most 1000 ms. The result tells
// failure, timeout, empty answer and answer with content apart.
int UlxSend(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId, u32 dwSrcNode)
{
    TPostArgs a = Args(dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, TRUE, ULX_MSGTYPE_GLOSEND);
    CMessage tMsg;
    MsgFillTemp(&tMsg, dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, ULX_MSGTYPE_GLOSEND);
    TracePublic("\nmessage send app %s = %d\n", tMsg, FALSE);
    return SendAndWait(a);
}

int UlxSendByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent, const void *pContent,
                   u16 wLen, u32 dwSrcId, u32 dwSrcNode)
{
    TPostArgs a = Args(ULX_MAKEID(wDstApp, ULX_INS_ALIAS), wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode,
                       TRUE, ULX_MSGTYPE_GLOSEND);
    a.pAlias = pAlias;
    a.byAliasLen = byAliasLen;
    CMessage tMsg;
    MsgFillTemp(&tMsg, a.dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, dwSrcNode, ULX_MSGTYPE_GLOSEND);
    tMsg.alias = static_cast<u8 *>(const_cast<void *>(pAlias));
    tMsg.aliaslen = byAliasLen;
    TracePublic("\nmessage send app %s = %d\n", tMsg, FALSE);
    return SendAndWait(a);
}

// Returns the full answer length even if less was copied: a 100-byte answer with dwBufLen 40
// copies 40 and returns 100. A null pBuf just asks for the length. The answer stays only until the
// next global send clears it.
u32 UlxGetSendAck(void *pBuf, u32 dwBufLen)
{
    UlxSemTakeByTime(g_tAns.hLock);
    u32 dwLen = g_tAns.wLen;
    if (pBuf != nullptr) {
        memcpy(pBuf, g_tAns.abyAck, dwLen < dwBufLen ? dwLen : dwBufLen);
    }
    UlxSemGive(g_tAns.hLock);
    return dwLen;
}

u32 UlxGloFailDispNode(void)
{
    return g_dwGloFailDispNode.load();
}

u32 UlxGloFailPostNode(void)
{
    return g_dwGloFailPostNode.load();
}

u32 UlxGloFailPostApp(void)
{
    return g_dwGloFailPostApp.load();
}
