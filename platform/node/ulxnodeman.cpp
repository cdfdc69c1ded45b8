// The node manager: answers echo, ping and the compression announcement of
// other nodes, drives the once-a-second keep-alive check and writes an
// hourly report.
#include <time.h>

#include <new>

#include "app/ulxdispatch.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "node/ulxnodeman.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"

BOOL g_bNodeManReportShows = FALSE;
BOOL g_bNodeManSelfTest = FALSE;

namespace {
const u16 kTimer = 1;
const u32 kTimerMs = 1000;
const u8 kNodeManPriority = 75;
const char kStars[] = "*********************************************************************";

void ReportShows()
{
    UlxInstShowAll();
    UlxTimerShow();
    UlxNodeShow();
    UlxAppShow();
    TDispatchPoolState t{};
    DispatchPoolGetState(&t);
    UlxPrintf(TRUE, TRUE, "print CDispatchPool state:\n");
    UlxPrintf(TRUE, TRUE, "----------------------------------------\n");
    UlxPrintf(TRUE, TRUE, "current dipatchtask id %d\n", 0);
    UlxPrintf(TRUE, TRUE, "current send message to node %d\n", t.dwCurNode);
    UlxPrintf(TRUE, TRUE, "maxMsgWaiting %d\n", t.maxMsgWaiting);
    UlxPrintf(TRUE, TRUE, "msgIncome %d\n", t.msgIncome);
    UlxPrintf(TRUE, TRUE, "msgProcessed %d\n", t.msgProcessed);
    UlxPrintf(TRUE, TRUE, "msgWaitingTop %d\n", t.msgWaitingTop);
}
}  // namespace

// A process may end without stopping the platform; the node manager's task
// then runs on, and takes its timer, while exit-time destructors run. Its
// object is therefore never destroyed: built once in storage of its own.
CNodeManApp &NodeManApp(void)
{
    alignas(CNodeManApp) static unsigned char s_abStore[sizeof(CNodeManApp)];
    static CNodeManApp *const s_pApp = new (s_abStore) CNodeManApp;
    return *s_pApp;
}

void NodeManReport(void)
{
    time_t tNow = UlxOsWallTime();
    char achTime[64] = {0};
    ctime_r(&tNow, achTime);
    UlxLog(1, "\n%s\n", kStars);
    UlxLog(1, "Ulx: current time and date:\t\t%s", achTime);
    UlxPrintf(TRUE, TRUE, "Ulx version: %s  compile time: %s %s\n", ULX_VERSION_TEXT, __DATE__, __TIME__);
    UlxLog(1, "\n%s\n", kStars);
    if (g_bNodeManReportShows) {
        ReportShows();
    }
    if (g_bNodeManSelfTest) {
        UlxNodeShow();
        UlxAgentStart();
        UlxMemShow();
    }
}

void CNodeManInstance::InstanceEntry(CMessage *pMsg)
{
    u32 dwNode = pMsg->srcnode;
    const u32 dwManId = ULX_MAKEID(ULX_NODEMAN_APP, 1);
    if (CurState() == 0) {
        if (pMsg->event == ULX_POWERON) {
            m_dwReportCount = 0;
            NodeResetDiscCounters();
            SetTimer(kTimer, kTimerMs);
            NextState(1);
        }
        return;
    }
    switch (pMsg->event) {
    case kTimer:
        if (++m_dwReportCount > ULX_NODEMAN_REPORT_SECS) {
            NodeManReport();
            m_dwReports++;
            m_dwReportCount = 0;
        }
        NodeKeepAliveCheck();
        SetTimer(kTimer, kTimerMs);
        break;
    case ULX_NETBRAECHO:
        if (NodeAnswerEchoOn(dwNode)) {
            post(dwManId, ULX_NETBRAECHOACK, nullptr, 0, dwNode);
        }
        break;
    case ULX_NETBRAECHOACK:
        NodeSetEchoAnswered(dwNode);
        break;
    case ULX_NETSTATEST:
        post(dwManId, ULX_NETSTATESTACK, nullptr, 0, dwNode);
        break;
    case ULX_NETSTATESTACK:
        UlxPrintf(TRUE, FALSE, "Ulx: received ping ack message from node %d (%u.%u.%u.%u)\n", dwNode,
                  ULX_IPQUAD(NodeGetAddr(dwNode)));
        break;
    case ULX_COMPRESS_SUPPORT:
        if (dwNode >= 1 && NodeCompressAnnounced(dwNode)) {
            post(dwManId, ULX_COMPRESS_SUPPORT, nullptr, 0, dwNode);
            UlxLog(21, "ULX_COMPRESS_SUPPORT set to node %d\n", dwNode);
        }
        break;
    default:
        break;
    }
}

void CNodeManInstance::InstanceExit()
{
    KillTimer(kTimer);
}

BOOL NodeManStart(void)
{
    NodeTableReset();
    u32 dwWaiting = 2 * g_tNodePool.dwMaxNode + 10;
    if (NodeManApp().CreateApp("UlxNodeMan", ULX_NODEMAN_APP, kNodeManPriority, dwWaiting) != 0) {
        UlxLog(1, "Ulx: create app UlxNodeMan fail\n");
        return FALSE;
    }
    if (UlxPost(ULX_MAKEID(ULX_NODEMAN_APP, 1), ULX_POWERON, nullptr, 0, 0, ULX_MAKEID(0, ULX_INS_ALIAS), 0) != 0) {
        UlxLog(1, "Ulx: invoke UlxNodeMan fail\n");
        return FALSE;
    }
    return TRUE;
}
