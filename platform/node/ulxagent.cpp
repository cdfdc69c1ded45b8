// The remote-controlled test agent: two applications whose instances run
// message, log and timer tests on command. Nothing starts it by itself, and
// its server node listens on 127.0.0.1 only: node connections carry no
// authentication.
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "app/ulxapp.h"
#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"

namespace {
const u16 kServerApp = 120;
const u16 kClientApp = 121;
const u16 kAgentPort = 20000;
const u8 kPriority = 100;
const u32 kMailbox = 100;
const u8 kAliasMax = 20;

// Instance states. The kinds below are what a start or results request carries in its first 32
// bits; Start() turns a kind into a state.
enum { kIdle = 0, kMsgTest = 1, kLogTest = 2, kTimerTest = 3 };
enum { kKindTimer = 7, kKindMsg = 8, kKindLog = 9 };
enum {
    kEvRoundTimer = 1,
    kEvTimer2 = 2,
    kEvStart = 16,
    kEvConfig = 18,
    kEvResults = 19,
    kEvEcho = 20,
    kEvEchoBack = 21,
    kEvEnd = 22,
    kEvRefer = 23,
    kEvTimerBase = 1000,
};

// Cut to 32 bits: the unsigned difference of two readings stays right across the wrap, for spans
// under 2^32 ms. From 0xFFFFFFF0 to 0x10 gives 32.
u32 NowMs()
{
    return static_cast<u32>(TickCount64());
}

// Shared by the instances of both applications, so a message test that connects drops the
// connection an earlier one made. 0 means none, and posts then stay in this process.
u32 g_dwServerNode = 0;  // the agent's current server connection
}  // namespace

// One instance runs one test at a time. A start request picks the state, a config request in that
// state sets the test going, and the counters stay readable after the instance is idle again,
// until the next start of the same kind clears them.
class CUlxAgtIns : public CInstance {
public:
    void InstanceEntry(CMessage *pMsg) override;

private:
    void Answer(CMessage *pMsg, const u8 *pData, u16 wLen);
    void Start(CMessage *pMsg);
    void Results(CMessage *pMsg);
    void MsgConfigure(CMessage *pMsg);
    void Round();
    void CountReceived(CMessage *pMsg);
    void LogConfigure(CMessage *pMsg);
    void TimerConfigure(CMessage *pMsg);
    void TimerExpiry(u16 wEvent);

    // message test
    u32 m_dwDstId = 0;
    u32 m_dwRounds = 0;
    u16 m_wPeriod = 0;
    u16 m_wPerRound = 0;
    u16 m_wMinLen = 0;
    u16 m_wMaxLen = 0;
    u32 m_bCheckLen = 0;
    u32 m_bCheckContent = 0;
    u16 m_wPayloadLen = 0;
    u8 m_abyPayload[ULX_MAX_MSG_LEN];
    u8 m_abyRefer[ULX_MAX_MSG_LEN];
    u16 m_wReferLen = 0;
    // Sender's and receiver's place in the same cycle of lengths: with 10 to 12 both go 10, 11,
    // 12, 10.
    u16 m_wNextLen = 0;
    u16 m_wExpectLen = 0;
    u32 m_adwMsg[11] = {};  // rounds, tried, sent, timed out, bytes sent, ms, received, len err, content err, bytes, ms
    u32 m_dwTestStart = 0;
    u32 m_dwRecvStart = 0;
    // log test
    u32 m_dwLogLines = 0;
    // timer test
    u32 m_dwTmCount = 0;
    u8 m_byTmMode = 0;
    u32 m_dwTmPeriod = 0;
    u32 m_dwTmFired = 0;
    u32 m_dwTmElapsed = 0;
    u32 m_dwTmStart = 0;
};

typedef zTemplate<CUlxAgtIns, 10, CAppNoData, kAliasMax> CUlxAgtApp;

namespace {
CUlxAgtApp *g_pServer = nullptr;
CUlxAgtApp *g_pClient = nullptr;

// The object is made once and kept in *ppApp even when CreateApp() fails, so a later call tries
// again with the same one. On failure no alias is set.
BOOL CreateAgentApp(CUlxAgtApp **ppApp, const char *szName, u16 wAppId, const char *szDaemon, const char *szFormat)
{
    if (*ppApp == nullptr) {
        *ppApp = new CUlxAgtApp;
    }
    if ((*ppApp)->CreateApp(szName, wAppId, kPriority, kMailbox) != 0) {
        return FALSE;
    }
    // Aliases are registered with their terminating zero.
    (*ppApp)->SetInstAlias(ULX_INS_DAEMON, szDaemon, static_cast<u8>(strlen(szDaemon) + 1));
    for (u16 i = 1; i <= 10; i++) {
        char achAlias[kAliasMax];
        snprintf(achAlias, sizeof(achAlias), szFormat, i);
        (*ppApp)->SetInstAlias(i, achAlias, static_cast<u8>(strlen(achAlias) + 1));
    }
    if (g_tUlx.bInitd) {
        CApp *pApp = *ppApp;
        pApp->scrnLogLevel = pApp->fileLogLevel = 0;
        pApp->scrnTraceFlag = pApp->fileTraceFlag = 0;
    }
    return TRUE;
}
}  // namespace

// Returns the port of the server node in use, which need not be kAgentPort.
u16 UlxAgentStart(void)
{
    if (!IsUlxInitd()) {
        UlxInit(FALSE, 0, nullptr, 512, 1024);
    }
    u16 wPort = 0;
    // A second server node is refused, so one the process already has is kept.
    if (NodeServerSock(nullptr) == ULX_INVALID_SOCKET) {
        UlxCreateTcpNode(kAgentPort);
    }
    NodeServerSock(&wPort);
    CreateAgentApp(&g_pServer, "UlxTestServer", kServerApp, "UlxServerDaemon", "svrInst%d");
    CreateAgentApp(&g_pClient, "UlxTestClient", kClientApp, "UlxClientDaemon", "cltInst%d");
    return wPort;
}

// A synchronous sender waits for its acknowledgement, so the answer travels in it. Other senders
// get a post with the request's own event number, back to the node it came from.
void CUlxAgtIns::Answer(CMessage *pMsg, const u8 *pData, u16 wLen)
{
    if (pMsg->type == ULX_MSGTYPE_INSSEND || pMsg->type == ULX_MSGTYPE_GLOSEND) {
        SetSyncAck(pData, wLen);
    } else {
        post(pMsg->srcid, pMsg->event, pData, wLen, pMsg->srcnode);
    }
}

void CUlxAgtIns::InstanceEntry(CMessage *pMsg)
{
    // These three count in every state; in particular results can be fetched once a test has ended
    // and the instance is idle.
    switch (pMsg->event) {
    case ULX_DISCONNECT: NextState(kIdle); return;
    case kEvStart: Start(pMsg); return;
    case kEvResults: Results(pMsg); return;
    default: break;
    }
    switch (CurState()) {
    case kMsgTest:
        switch (pMsg->event) {
        case kEvConfig: MsgConfigure(pMsg); break;
        case kEvRoundTimer: Round(); break;
        case kEvEcho:
            post(pMsg->srcid, kEvEchoBack, pMsg->content, pMsg->length, pMsg->srcnode);
            CountReceived(pMsg);
            break;
        case kEvEchoBack: CountReceived(pMsg); break;
        // The sending side posts this after its last round; the receiving side then drops the
        // connection.
        case kEvEnd:
            UlxDisconnectTcpNode(pMsg->srcnode);
            NextState(kIdle);
            break;
        case kEvRefer:
            m_wReferLen = pMsg->length;
            if (pMsg->content != nullptr) {
                memcpy(m_abyRefer, pMsg->content, pMsg->length);
            }
            break;
        default: break;
        }
        break;
    case kLogTest:
        if (pMsg->event == kEvConfig) {
            LogConfigure(pMsg);
        }
        break;
    case kTimerTest:
        if (pMsg->event == kEvConfig) {
            TimerConfigure(pMsg);
        } else {
            TimerExpiry(pMsg->event);
        }
        break;
    default: break;
    }
}

// The answer goes out before the content is checked, so a request without a valid kind still
// learns the id and alias but leaves the state alone. Instance 3 of application 120 answers with
// its id in bytes 0 to 3, alias length 9 in byte 4, then "svrInst3" and its zero.
void CUlxAgtIns::Start(CMessage *pMsg)
{
    u8 abyAns[28] = {0};
    WirePut32(abyAns, ULX_MAKEID(GetAppId(), GetInsId()));
    abyAns[4] = m_byAliasLen;
    memcpy(abyAns + 5, m_abyAlias, m_byAliasLen < kAliasMax ? m_byAliasLen : kAliasMax);
    Answer(pMsg, abyAns, sizeof(abyAns));
    // Losing the requester's node then brings ULX_DISCONNECT, which ends the test. A local request
    // has node 0, which is refused; the result is not needed.
    UlxNodeDiscCBReg(pMsg->srcnode, GetAppId(), GetInsId());
    if (pMsg->length < 4 || pMsg->content == nullptr) {
        return;
    }
    switch (WireGet32(pMsg->content)) {
    case kKindTimer:
        m_dwTmFired = m_dwTmElapsed = 0;
        NextState(kTimerTest);
        break;
    case kKindMsg:
        memset(m_adwMsg, 0, sizeof(m_adwMsg));
        NextState(kMsgTest);
        break;
    case kKindLog:
        m_dwLogLines = 0;
        NextState(kLogTest);
        break;
    default: break;
    }
}

// The kind comes from the request and not from the current state. A short request or an unknown
// kind gets no answer.
void CUlxAgtIns::Results(CMessage *pMsg)
{
    if (pMsg->length < 4 || pMsg->content == nullptr) {
        return;
    }
    u8 abyAns[44] = {0};
    switch (WireGet32(pMsg->content)) {
    case kKindTimer:
        WirePut32(abyAns, m_dwTmFired);
        WirePut32(abyAns + 4, m_dwTmElapsed);
        Answer(pMsg, abyAns, 8);
        break;
    case kKindMsg:
        for (u32 i = 0; i < 11; i++) {
            WirePut32(abyAns + 4 * i, m_adwMsg[i]);
        }
        Answer(pMsg, abyAns, 44);
        break;
    case kKindLog:
        // Tells only whether a line was written, not how many.
        WirePut32(abyAns, m_dwLogLines > 0 ? 1 : 0);
        WirePut32(abyAns + 4, 1);
        Answer(pMsg, abyAns, 8);
        break;
    default: break;
    }
}

void CUlxAgtIns::MsgConfigure(CMessage *pMsg)
{
    if (pMsg->length != 68 || pMsg->content == nullptr) {
        return;
    }
    const u8 *p = pMsg->content;
    m_dwDstId = WireGet32(p + 4);
    u32 bConnect = WireGet32(p + 32);
    // UlxConnectTcpNode() takes the address in network order, while WireGet32() gives host order.
    u32 dwIp = htonl(WireGet32(p + 36));
    u16 wPort = WireGet16(p + 40);
    m_dwRounds = WireGet32(p + 44);
    m_wPeriod = WireGet16(p + 48);
    m_wPerRound = WireGet16(p + 50);
    m_wMinLen = WireGet16(p + 52);
    m_wMaxLen = WireGet16(p + 54);
    m_bCheckLen = WireGet32(p + 56);
    m_bCheckContent = WireGet32(p + 60);
    m_wPayloadLen = WireGet16(p + 64);
    // The order of these three limits matters: each relies on the one before, so that no length
    // sent exceeds the payload. Payload 100, maximum 200 and minimum 150 become 100, 100 and 100.
    if (m_wPayloadLen > ULX_MAX_MSG_LEN) {
        m_wPayloadLen = ULX_MAX_MSG_LEN;
    }
    if (m_wMaxLen > m_wPayloadLen) {
        m_wMaxLen = m_wPayloadLen;
    }
    if (m_wMinLen > m_wMaxLen) {
        m_wMinLen = m_wMaxLen;
    }
    m_wExpectLen = m_wMinLen;
    // The receiving side stops here: its limits and checks are set, and it waits for the echoes.
    if (bConnect == 0) {
        return;
    }
    if (g_dwServerNode != 0) {
        UlxDisconnectTcpNode(g_dwServerNode);
        g_dwServerNode = 0;
    }
    if (wPort != 0) {
        g_dwServerNode = UlxConnectTcpNode(dwIp, wPort);
        if (g_dwServerNode == 0) {
            log(1, "UlxAgent: connect to server failed.\n");
        }
    }
    std::mt19937 tRand(static_cast<u32>(UlxOsWallTime()));
    // Adding 1 on the left, not subtracting on the right, keeps a payload length of 0 from
    // wrapping.
    for (u32 i = 0; i + 1 < m_wPayloadLen; i += 2) {
        u16 w = static_cast<u16>(tRand());
        memcpy(m_abyPayload + i, &w, sizeof(w));
    }
    // The reference goes ahead of the first echo, since the receiver compares each echo with it.
    // Echoes are leading parts of this payload, so one copy serves all lengths. If it can't be
    // posted, no round starts.
    if (post(m_dwDstId, kEvRefer, m_abyPayload, m_wPayloadLen, g_dwServerNode) != 0) {
        return;
    }
    m_dwTestStart = NowMs();
    m_wNextLen = m_wMinLen;
    Round();
}

// Sends one batch and sets the timer that brings the next. MsgConfigure() calls it for the first
// round, kEvRoundTimer for the others.
void CUlxAgtIns::Round()
{
    u32 dwStart = NowMs();
    for (u32 i = 0; i < m_wPerRound; i++) {
        m_adwMsg[1]++;
        int nRet = UlxPost(m_dwDstId, kEvEcho, m_abyPayload, m_wNextLen, g_dwServerNode,
                           ULX_MAKEID(GetAppId(), GetInsId()), 0);
        if (nRet == 0) {
            m_adwMsg[2]++;
            m_adwMsg[4] += m_wNextLen;
            // The length moves on only after a successful post, so a failed one leaves no gap in
            // the sequence the receiver expects.
            m_wNextLen = m_wNextLen >= m_wMaxLen ? m_wMinLen : static_cast<u16>(m_wNextLen + 1);
        } else if (nRet == 3) {
            m_adwMsg[3]++;
        }
    }
    m_adwMsg[5] = NowMs() - m_dwTestStart;
    m_adwMsg[0]++;
    // Checked after the batch, so even 0 rounds sends one.
    if (m_adwMsg[0] >= m_dwRounds) {
        post(m_dwDstId, kEvEnd, nullptr, 0, g_dwServerNode);
        return;
    }
    u32 dwTook = NowMs() - dwStart;
    // The period runs from start to start: with 1000 ms, a round that took 300 waits 700. One that
    // took 1200 waits 10, as the subtraction would wrap.
    SetTimer(kEvRoundTimer, dwTook >= m_wPeriod ? 10 : m_wPeriod - dwTook);
}

// Serves both directions: echoes at the receiver, echoes sent back at the sender.
void CUlxAgtIns::CountReceived(CMessage *pMsg)
{
    u32 dwNow = NowMs();
    if (m_adwMsg[6] == 0) {
        m_dwRecvStart = dwNow;
    }
    m_adwMsg[6]++;
    m_adwMsg[9] += pMsg->length;
    if (m_bCheckLen && pMsg->length != m_wExpectLen) {
        m_adwMsg[7]++;
    }
    if (m_bCheckContent && pMsg->content != nullptr) {
        // Only the common leading part is compared; before a reference has come that is 0 bytes,
        // which always match.
        u16 wCmp = pMsg->length < m_wReferLen ? pMsg->length : m_wReferLen;
        if (memcmp(pMsg->content, m_abyRefer, wCmp) != 0) {
            m_adwMsg[8]++;
        }
    }
    // Follows the length that came, not the one expected, so a lost message costs one error. With
    // 10 to 12, getting 12 instead of 11 counts once and 10 is expected next.
    m_wExpectLen = pMsg->length >= m_wMaxLen ? m_wMinLen : static_cast<u16>(pMsg->length + 1);
    m_adwMsg[10] = dwNow - m_dwRecvStart;
}

// The log test writes its lines through the platform log at the requested level.
void CUlxAgtIns::LogConfigure(CMessage *pMsg)
{
    CApp *pApp = UlxGetApp(GetAppId());
    if (pApp != nullptr) {
        pApp->scrnTraceFlag = pApp->fileTraceFlag = 0;
    }
    if (pMsg->length < 4 + 24 || pMsg->content == nullptr) {
        return;
    }
    const u8 *p = pMsg->content + 4;
    u8 byTarget = p[0];
    u8 byScope = p[8];
    u32 dwLines = WireGet32(p + 12);
    u8 bySetLevel = p[16];
    u8 byLineLevel = p[17];
    if (byScope == 1 && pApp != nullptr) {
        (byTarget == 1 ? pApp->scrnLogLevel : pApp->fileLogLevel) = bySetLevel;
    }
    // All lines are written within this one message, so the instance takes no other until they are
    // done. The count is of calls, whatever the log level lets through.
    for (u32 i = 0; i < dwLines; i++) {
        if (byScope == 0) {
            UlxLog(byLineLevel, "Hello, world\n");
        } else {
            log(byLineLevel, "Hello, world\n");
        }
        m_dwLogLines++;
    }
}

void CUlxAgtIns::TimerConfigure(CMessage *pMsg)
{
    CApp *pApp = UlxGetApp(GetAppId());
    if (pApp != nullptr) {
        pApp->scrnTraceFlag = 0;
        pApp->fileTraceFlag = 4;
    }
    // 28 bytes reach to the end of the last field that mode 0 reads, at offset 26.
    if (pMsg->length < 28 || pMsg->content == nullptr) {
        return;
    }
    const u8 *p = pMsg->content;
    m_dwTmCount = WireGet32(p + 4);
    m_byTmMode = p[8];
    m_dwTmPeriod = WireGet32(p + 12);
    m_dwTmStart = NowMs();
    m_dwTmFired = 0;
    switch (m_byTmMode) {
    // One timer at a time; TimerExpiry() sets it again until the count is reached.
    case 1: SetTimer(kEvTimer2, m_dwTmPeriod); break;
    case 2:
        // Each timer is killed at half its time, so none should fire and the fired count shows any
        // that did. The instance is held meanwhile: 10 timers of 100 ms take about 500 ms.
        for (u32 i = 0; i < m_dwTmCount; i++) {
            SetTimer(kEvTimer2, m_dwTmPeriod);
            UlxOsSleep(m_dwTmPeriod / 2);
            KillTimer(kEvTimer2);
        }
        break;
    case 3:
        // Timers set later are due sooner: period 100 and count 3 sets 115, 110, then 105 ms, each
        // with its own event, 1003 down to 1001.
        for (u32 i = m_dwTmCount; i >= 1; i--) {
            SetTimer(static_cast<u16>(kEvTimerBase + i), m_dwTmPeriod + 5 * i);
            UlxOsSleep(1);
        }
        break;
    case 0:
        SetAbsTimer(kEvTimer2, WireGet16(p + 16), static_cast<u8>(WireGet16(p + 18)), static_cast<u8>(WireGet16(p + 20)),
                    static_cast<u8>(WireGet16(p + 22)), static_cast<u8>(WireGet16(p + 24)), static_cast<u8>(WireGet16(p + 26)));
        break;
    default: break;
    }
}

// Gets every event but config, start, results and disconnect while the timer test is on, so it
// must pick out its own. In mode 3 with count 3 those are 1001 to 1003.
void CUlxAgtIns::TimerExpiry(u16 wEvent)
{
    bool bTimer2 = wEvent == kEvTimer2;
    bool bMode3 = m_byTmMode == 3 && wEvent > kEvTimerBase && wEvent <= kEvTimerBase + m_dwTmCount;
    if (!bTimer2 && !bMode3) {
        return;
    }
    m_dwTmFired++;
    // The last expected expiry fixes the elapsed time and sets no further timer. Mode 3 needs none
    // before that either, as all its timers were set at the start.
    if (m_dwTmFired >= m_dwTmCount) {
        m_dwTmElapsed = NowMs() - m_dwTmStart;
    } else if (bTimer2) {
        SetTimer(kEvTimer2, m_dwTmPeriod);
    }
}
