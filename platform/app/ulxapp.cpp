// Applications: creation, counters, histories and the application task that
// hands each message of the mailbox to its instances.
#include <sched.h>
#include <string.h>

#include "app/ulxapp.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "ulx/ulxlog.h"

namespace {
// This code runs each application as one task that takes message pointers from a mailbox, picks
// the target instances, calls them, answers synchronous sends and frees the message. Creation
// prepares instances, mailboxes, semaphore and task first and enters the application in the global
// table last, since the table is where others find it. Quitting goes the other way: it leaves the
// table, waits for posts that still hold the application, then empties and closes the mailboxes.
// Posts and the task share the message counters through atomic operations, while the state history
// is guarded by the application's semaphore.
const u32 kAppStack = 0x32000;
// A mailbox holds as many pointers as a pipe of 28 bytes per waiting message held 4-byte pointers.
const u32 kMailSlotsPerWaiting = 7;
const u32 kHisPauseLines = 257;
const u32 kPauseMs = 256;

// The task body: take a message, handle it, repeat. HandleMessage returns FALSE only once Quit has
// run, and the task then signs off and returns.
void *AppTask(void *pParam)
{
    CApp *pApp = static_cast<CApp *>(pParam);
    for (;;) {
        BOOL bMailFailed = FALSE;
        CMessage *pMsg = pApp->NextMessage(&bMailFailed);
        if (bMailFailed) {
            UlxPrintf(TRUE, FALSE, "ulxrcvmsg fail, quit app[%d]\n", pApp->AppId());
            return nullptr;
        }
        if (!pApp->HandleMessage(pMsg)) {
            // Both numbers are copied now because the object must not be read once m_bEnded is
            // set; the end counter below still needs the application number.
            u32 dwTaskId = pApp->m_dwTaskId;
            u16 wAppId = pApp->AppId();
            TaskListRemove(&g_tUlx.tTaskList, dwTaskId);
            // The last touch: the creator may free the object once it sees this.
            __atomic_store_n(&pApp->m_bEnded, TRUE, __ATOMIC_RELEASE);
            __atomic_add_fetch(&g_tUlx.adwAppEnds[wAppId], 1u, __ATOMIC_RELEASE);
            return nullptr;
        }
    }
}

// Keeps the low 32 bits of the tick count. Differences stay right across a wrap because the
// subtraction is unsigned: from 0xFFFFFFF0 to 0x10 gives 32.
u32 TickNow()
{
    return static_cast<u32>(TickCount64());
}

// The log's level and trace commands reach each application's fields through this.
BOOL AppLogFields(u16 wAppId, TUlxAppLogFields *pt)
{
    CApp *pApp = UlxGetApp(wAppId);
    if (pApp == nullptr || pt == nullptr) {
        return FALSE;
    }
    // The addresses of the fields are handed out, not their values, so a log command changes the
    // application directly.
    pt->pbyScrnLevel = &pApp->scrnLogLevel;
    pt->pbyFileLevel = &pApp->fileLogLevel;
    pt->pwScrnTrcFlag = &pApp->scrnTraceFlag;
    pt->pwFileTrcFlag = &pApp->fileTraceFlag;
    return TRUE;
}

// The constructor registers the access function during static initialization, without any call
// from the application code.
struct CAppLogAccessLoader {
    CAppLogAccessLoader() { UlxSetAppLogAccess(AppLogFields); }
};
CAppLogAccessLoader g_tAppLogAccessLoader;
}  // namespace

CApp *UlxGetApp(u32 dwAppId)
{
    if (dwAppId == 0 || dwAppId > ULX_MAX_APP_NUM) {
        return nullptr;
    }
    // Pairs with the release store at the end of CreateApp: whoever finds the pointer also sees
    // the fields written before it.
    return __atomic_load_n(&g_tUlx.apApp[dwAppId], __ATOMIC_ACQUIRE);
}

CApp::CApp()
    : msgInCome(0), msgProcessed(0), msgWaitingTop(0), maxWaiting(0), msgdropped(0), m_pszName(nullptr),
      m_hMailRead(nullptr), m_hMailWrite(nullptr), bakmsg(0), m_hBakRead(nullptr), m_hBakWrite(nullptr),
      m_dwTaskId(0), scrnTraceFlag(0), fileTraceFlag(0), scrnLogLevel(0), fileLogLevel(0), m_wAppId(0),
      m_byPriority(100), m_wLastIdleIns(0), m_hTask(nullptr), m_hSem(nullptr), m_pCurMsg(nullptr),
      m_wLastPostEvent(0), m_dwTimerExpiries(0), m_byStateHisRead(0), m_byStateHisWrite(0), m_dwCbHisEnable(1),
      m_byCbHisWrite(0), m_dwCbHisSeq(0), m_bQuit(FALSE), m_bEnded(FALSE), m_dwMailHolds(0)
{
    memset(m_atStateHis, 0, sizeof(m_atStateHis));
    memset(m_atCbHis, 0, sizeof(m_atCbHis));
}

// Returns 0 when the task runs and the application can be found, 1 otherwise. A failure after the
// instances are prepared goes through the local cleanup, and mailboxes and semaphore are given
// back by the step that fails.
int CApp::CreateApp(const char *szName, u16 wAppId, u8 byPriority, u32 dwMaxWaiting)
{
    if (UlxGetApp(wAppId) != nullptr) {
        UlxLog(1, "Ulx: app%d create twice, maybe cause to unexpected issue.\n", wAppId);
        return 1;
    }
    // The lookup above returns null for numbers out of range as well, so the range needs its own
    // test.
    if (wAppId == 0 || wAppId > ULX_MAX_APP_NUM) {
        return 1;
    }
    // A priority below the minimum of 80 is raised to it: 50 becomes 80, while 100 stays.
    m_byPriority = byPriority < ULX_APP_MIN_PRIORITY ? ULX_APP_MIN_PRIORITY : byPriority;
    m_pszName = nullptr;
    if (szName != nullptr) {
        u32 dwLen = static_cast<u32>(strlen(szName)) + 1;
        m_pszName = static_cast<char *>(UlxAllocMem(dwLen));
        if (m_pszName == nullptr) {
            return 1;
        }
        memcpy(m_pszName, szName, dwLen);
    }
    InitAliasArray();
    maxWaiting = dwMaxWaiting;
    scrnTraceFlag = fileTraceFlag = 0;
    scrnLogLevel = fileLogLevel = 0;
    msgInCome = msgProcessed = msgWaitingTop = msgdropped = 0;
    bakmsg = 0;
    m_byStateHisRead = m_byStateHisWrite = 0;
    m_byCbHisWrite = 0;
    m_wLastIdleIns = 0;
    m_pCurMsg = nullptr;
    m_wAppId = wAppId;
    m_bQuit = FALSE;
    __atomic_store_n(&m_bEnded, FALSE, __ATOMIC_RELAXED);  // published with the table entry

    CInstance *pDaemon = GetInstance(ULX_INS_DAEMON);
    if (pDaemon == nullptr) {
        UlxLog(1, "Ulx: CInstance::DAEMON is NULL\n");
    } else {
        pDaemon->Prepare(wAppId, ULX_INS_DAEMON, GetMaxAliasLen());
    }
    for (u32 i = 1; i <= GetInstanceNumber(); i++) {
        CInstance *pIns = GetInstance(static_cast<u16>(i));
        if (pIns == nullptr) {
            UlxLog(1, "Ulx: Instance%d is NULL\n", i);
            continue;
        }
        pIns->Prepare(wAppId, static_cast<u16>(i), GetMaxAliasLen());
    }

    // A failed create leaves nothing behind, not even the name block.
    auto fail = [this]() {
        // Index 0 stands for the daemon, since ordinary instances are numbered from 1; Quit uses
        // the same loop.
        for (u32 i = 0; i <= GetInstanceNumber(); i++) {
            CInstance *pIns = GetInstance(i == 0 ? static_cast<u16>(ULX_INS_DAEMON) : static_cast<u16>(i));
            if (pIns != nullptr) {
                pIns->Release();  // the semaphores its preparation made
            }
        }
        if (m_pszName != nullptr) {
            UlxFreeMem(m_pszName);
            m_pszName = nullptr;
        }
        return 1;
    };
    // The factor is 28 / 4 = 7, so a limit of 100 waiting messages gives 700 slots in each of the
    // two mailboxes.
    u32 dwSlots = dwMaxWaiting * kMailSlotsPerWaiting;
    if (!MailCreate(dwSlots, &m_hMailRead, &m_hMailWrite)) {
        UlxLog(1, "Ulx: create %s task mailbox fail\n", Name());
        return fail();
    }
    if (!MailCreate(dwSlots, &m_hBakRead, &m_hBakWrite)) {
        MailClose(m_hMailRead, m_hMailWrite);
        UlxLog(1, "Ulx: create %s task's backup mailbox fail\n", Name());
        return fail();
    }
    // The semaphore exists before anyone can find the application.
    if (!UlxSemBCreate(&m_hSem)) {
        MailClose(m_hMailRead, m_hMailWrite);
        MailClose(m_hBakRead, m_hBakWrite);
        return fail();
    }
    // The new task finds an empty mailbox and waits there, because no post can find the
    // application before it is in the table.
    m_hTask = UlxTaskCreate(AppTask, kAppStack, m_byPriority, this, &m_dwTaskId);
    if (m_hTask == nullptr) {
        MailClose(m_hMailRead, m_hMailWrite);
        MailClose(m_hBakRead, m_hBakWrite);
        UlxSemDelete(m_hSem);
        m_hSem = nullptr;
        UlxLog(1, "Ulx: create %s task fail\n", Name());
        return fail();
    }
    // If the list does not accept the task, the handle is closed here. The creation still
    // succeeds, as the task runs without being listed.
    if (!TaskListAdd(&g_tUlx.tTaskList, m_hTask, m_dwTaskId, Name())) {
        UlxOsThreadClose(m_hTask);
    }
    // This store must stay last: from here on other threads can find the application and post to
    // it.
    __atomic_store_n(&g_tUlx.apApp[wAppId], this, __ATOMIC_RELEASE);
    return 0;
}

// The hold and the quit each write their side before they read the other's
// (sequentially consistent): a post either sees the application gone or is
// seen by the quit, which then waits for it.
CAppMailHold::CAppMailHold(u16 wAppId) : m_pApp(UlxGetApp(wAppId))
{
    if (m_pApp == nullptr) {
        return;
    }
    __atomic_add_fetch(&m_pApp->m_dwMailHolds, 1u, __ATOMIC_SEQ_CST);
    // The table is read again after the count went up. If the application has left in the
    // meantime, the hold is given back and App() returns null, so callers must test it.
    if (__atomic_load_n(&g_tUlx.apApp[wAppId], __ATOMIC_SEQ_CST) != m_pApp) {
        __atomic_sub_fetch(&m_pApp->m_dwMailHolds, 1u, __ATOMIC_RELEASE);
        m_pApp = nullptr;
    }
}

CAppMailHold::~CAppMailHold()
{
    if (m_pApp != nullptr) {
        // Release order makes the post's writes visible to Quit when it reads zero, before it
        // empties the mailboxes.
        __atomic_sub_fetch(&m_pApp->m_dwMailHolds, 1u, __ATOMIC_RELEASE);
    }
}

// The message counters change with single atomic steps, so that a post and
// the application task never wait for each other over a count.
namespace {
// Raises a maximum without a lock. A failed exchange reloads dwSeen, and the loop ends when the
// stored value is already as high: with 5 stored and 8 to set, another thread's 9 stays.
void RaiseTo(u32 *pdwTop, u32 dw)
{
    u32 dwSeen = __atomic_load_n(pdwTop, __ATOMIC_RELAXED);
    while (dw > dwSeen && !__atomic_compare_exchange_n(pdwTop, &dwSeen, dw, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}
}  // namespace

u32 CApp::WaitingCount()
{
    // The processed count first: it never passes the incoming count read after it.
    const u32 dwOut = __atomic_load_n(&msgProcessed, __ATOMIC_SEQ_CST);
    const u32 dwIn = __atomic_load_n(&msgInCome, __ATOMIC_SEQ_CST);
    // The result is held at zero, because an unsigned difference below zero would look like a huge
    // backlog.
    return dwIn > dwOut ? dwIn - dwOut : 0;
}

// Uses the value returned by its own increment, so two posts at the same moment see different
// counts and the higher one reaches the maximum. The waiting number raises both this application's
// top and the one for all applications.
void CApp::MsgCountIn()
{
    const u32 dwIn = __atomic_add_fetch(&msgInCome, 1u, __ATOMIC_SEQ_CST);
    const u32 dwOut = __atomic_load_n(&msgProcessed, __ATOMIC_SEQ_CST);
    const u32 dwWaiting = dwIn > dwOut ? dwIn - dwOut : 0;
    RaiseTo(&msgWaitingTop, dwWaiting);
    RaiseTo(&g_tUlx.dwMaxMsgWaiting, dwWaiting);
}

// Takes back one MsgCountIn. It stops at zero, where a plain decrement would wrap to 0xFFFFFFFF.
// The maxima raised by MsgCountIn are not lowered.
void CApp::MsgCountBack()
{
    u32 dwSeen = __atomic_load_n(&msgInCome, __ATOMIC_RELAXED);
    while (dwSeen > 0 &&
           !__atomic_compare_exchange_n(&msgInCome, &dwSeen, dwSeen - 1, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) {
    }
}

void CApp::MsgCountDropped()
{
    __atomic_add_fetch(&msgdropped, 1u, __ATOMIC_RELAXED);
}

void CApp::MsgCountProcessed()
{
    __atomic_add_fetch(&msgProcessed, 1u, __ATOMIC_SEQ_CST);
}

void CApp::RecordLastPost(u16 wEvent)
{
    m_wLastPostEvent = wEvent;
}

void CApp::CountTimerExpiry()
{
    __atomic_add_fetch(&m_dwTimerExpiries, 1u, __ATOMIC_RELAXED);
}

CMessage *CApp::NextMessage(BOOL *pbMailFailed)
{
    void *p = nullptr;
    // Messages parked in the backup mailbox go before new ones. They are not counted as processed
    // here; only a message from the main mailbox is.
    if (bakmsg > 0) {
        bakmsg--;
        UlxOsFifoPop(m_hBakRead, &p, 0);
        return static_cast<CMessage *>(p);
    }
    // Blocks until a message arrives. Failure is reported through the flag, so that the caller can
    // tell it from a null pointer that was read from the mailbox.
    if (!UlxOsFifoPop(m_hMailRead, &p, ULX_WAIT_FOREVER)) {
        *pbMailFailed = TRUE;
        return nullptr;
    }
    MsgCountProcessed();
    return static_cast<CMessage *>(p);
}

// Owns the message from here on: each path out frees it, and a null message is only logged. FALSE
// tells the task to end.
BOOL CApp::HandleMessage(CMessage *pMsg)
{
    if (pMsg == nullptr) {
        UlxLog(1, "Ulx: UlxAppEntry UlxRcvMsg fail, addr=%d.\n", 0);
        return TRUE;
    }
    // Unpacking comes first, because event and length describe the packed form until then, and the
    // checks below need the original ones. The pointer is passed by address, so the unpacked
    // message may be another block.
    if (pMsg->event == ULX_COMPRESS_MSG) {
        u32 dwSize = MsgBlockSize(pMsg);
        if (!MsgUncompress(&pMsg, &dwSize)) {
            UlxLog(1,
                   "Ulx: Message uncompress failed.\n \tsrcnode(%lu) dstnode(%lu) dstid(%lu) srcid(%lu) type(%lu) "
                   "event(%lu) length(%lu)\n",
                   static_cast<unsigned long>(pMsg->srcnode), static_cast<unsigned long>(pMsg->dstnode),
                   static_cast<unsigned long>(pMsg->dstid), static_cast<unsigned long>(pMsg->srcid),
                   static_cast<unsigned long>(pMsg->type), static_cast<unsigned long>(pMsg->event),
                   static_cast<unsigned long>(pMsg->length));
            MsgFree(pMsg);
            return TRUE;
        }
    }
    m_pCurMsg = pMsg;
    // A message with a content pointer but length 0 is freed without being delivered.
    if (pMsg->length == 0 && pMsg->content != nullptr) {
        MsgFree(pMsg);
        m_pCurMsg = nullptr;
        return TRUE;
    }
    if (pMsg->event == ULX_QUIT) {
        // The message is freed before Quit, which tears down the application and leaves nothing to
        // answer with.
        MsgFree(pMsg);
        m_pCurMsg = nullptr;
        Quit();
        return FALSE;
    }
    BOOL bScrn = (scrnTraceFlag & ULX_TRC_MSG) != 0;
    BOOL bFile = (fileTraceFlag & ULX_TRC_MSG) != 0;
    if (ULX_GETINS(pMsg->dstid) == ULX_INS_ALIAS) {
        CInstance *pIns = FindInstByAlias(pMsg->alias, pMsg->aliaslen);
        if (pIns == nullptr) {
            if (bScrn || bFile) {
                MsgTrace(bScrn, bFile, pMsg, "alias message recved but instance not found, app: %s = %d\n", Name(),
                         m_wAppId);
            }
            MsgFree(pMsg);
            m_pCurMsg = nullptr;
            return TRUE;
        }
        // The alias is replaced by the real instance id, so the switch below and an answer's
        // source id use the number of the instance.
        pMsg->dstid = ULX_MAKEID(pIns->GetAppId(), pIns->GetInsId());
    }
    // An answer to a synchronous send is not delivered to an instance here; it is traced if
    // tracing is on and then dropped.
    if (pMsg->type == ULX_MSGTYPE_INSACK || pMsg->type == ULX_MSGTYPE_GLOACK) {
        if (bScrn || bFile) {
            MsgTrace(bScrn, bFile, pMsg, "Ulx: unexpected syncack message recved in app: %s = %d\n", Name(),
                     m_wAppId);
        }
        MsgFree(pMsg);
        m_pCurMsg = nullptr;
        return TRUE;
    }
    if (bScrn || bFile) {
        MsgTrace(bScrn, bFile, pMsg, "message recved app: %s = %d\n", Name(), m_wAppId);
    }
    u32 dwStart = TickNow();
    u16 wIns = ULX_GETINS(pMsg->dstid);
    u32 dwNum = GetInstanceNumber();
    switch (wIns) {
    case ULX_INS_DAEMON:
        Deliver(GetInstance(ULX_INS_DAEMON), pMsg, TRUE);
        break;
    case ULX_INS_IDLE: {
        BOOL bDone = FALSE;
        for (u32 i = 0; i < dwNum && !bDone; i++) {
            // The search starts behind the instance chosen last, so work goes round. With 4
            // instances and 3 chosen last, the order is 4, 1, 2, 3.
            u16 wTry = static_cast<u16>((m_wLastIdleIns + i) % dwNum + 1);
            CInstance *pIns = GetInstance(wTry);
            // State 0 is what counts as idle. An instance that stays in state 0 after its message
            // can be chosen again.
            if (pIns != nullptr && pIns->CurState() == 0) {
                m_wLastIdleIns = wTry;
                Deliver(pIns, pMsg, FALSE);
                bDone = TRUE;
            }
        }
        if (!bDone) {
            // With no idle instance the content goes back to the sender as ULX_OVERFLOW, so the
            // sender can tell that nobody took it.
            UlxPost(pMsg->srcid, ULX_OVERFLOW, pMsg->content, pMsg->length, pMsg->srcnode, pMsg->dstid, 0);
        }
        break;
    }
    case ULX_INS_CONNACK:
        UlxPost(ULX_MAKEID(m_wAppId, 0), ULX_APPCONN_ACK, nullptr, 0, 0, pMsg->dstid, 0);
        break;
    case ULX_INS_BROADACK:
    case ULX_INS_BROAD:
        for (u32 i = 1; i <= dwNum; i++) {
            CInstance *pIns = GetInstance(static_cast<u16>(i));
            // A broadcast reaches the instances that are not idle. They all get the same message
            // object in turn, so what one changes in it the next one sees.
            if (pIns != nullptr && pIns->CurState() != 0) {
                Deliver(pIns, pMsg, FALSE);
            }
        }
        if (wIns == ULX_INS_BROADACK) {
            // One acknowledgement is posted after the whole loop, not one per instance.
            UlxPost(pMsg->srcid, ULX_BROADCASTACK, pMsg->content, pMsg->length, pMsg->srcnode, pMsg->dstid, 0);
        }
        break;
    default:
        if (wIns >= 1 && wIns <= dwNum) {
            Deliver(GetInstance(wIns), pMsg, FALSE);
        } else {
            UlxLog(1, "Ulx: illegal instance appid %d instid %d instmax %d\n", m_wAppId, wIns, dwNum);
            UlxLog(1, "pMsg srcnode(%d) dstnode(%d) dstid(%d) srcid(%d) type(%d) event(%d) length(%d)\n",
                   pMsg->srcnode, pMsg->dstnode, pMsg->dstid, pMsg->srcid, pMsg->type, pMsg->event,
                   pMsg->length);
        }
        break;
    }
    // Quit has already closed the mailboxes and deleted the semaphore, so there is no answer; the
    // message in hand is all that is left to free.
    if (m_bQuit) {
        // An instance's synchronous send met ULX_QUIT and ended the application.
        MsgFree(pMsg);
        return FALSE;
    }
    // Must come before MsgFree, because the answer and the sender's address are read from the
    // message.
    Answer(pMsg);
    u32 dwTook = TickNow() - dwStart;
    RaiseTo(&g_tUlx.dwMaxInstTime, dwTook);  // every application task keeps this one figure
    MsgFree(pMsg);
    m_pCurMsg = nullptr;
    return TRUE;
}

// Records the call in both histories, then runs the instance on this task. A null instance is
// skipped.
void CApp::Deliver(CInstance *pIns, CMessage *pMsg, BOOL bDaemon)
{
    if (pIns == nullptr) {
        return;
    }
    // The semaphore covers only the history entry. It is given back before the callback, which may
    // run for long.
    UlxSemTakeByTime(m_hSem);
    TAppStateHis &tHis = m_atStateHis[m_byStateHisWrite];
    tHis.wInsId = pIns->GetInsId();
    // The state is taken before the callback runs, and the event sent is the last one recorded
    // until now, not one this callback will post.
    tHis.dwState = pIns->CurState();
    tHis.wEventRecv = pMsg->event;
    tHis.wEventSend = m_wLastPostEvent;
    m_byStateHisWrite = static_cast<u8>((m_byStateHisWrite + 1) % ULX_APP_STATE_HIS);
    // When the write index catches up with the read index, the oldest entry is given up. One slot
    // always stays empty, so the 60 slots show at most 59 entries.
    if (m_byStateHisWrite == m_byStateHisRead) {
        m_byStateHisRead = static_cast<u8>((m_byStateHisRead + 1) % ULX_APP_STATE_HIS);
    }
    UlxSemGive(m_hSem);
    TAppCbHis *pCb = nullptr;
    if (m_dwCbHisEnable) {
        pCb = &m_atCbHis[m_byCbHisWrite];
        m_byCbHisWrite = static_cast<u8>((m_byCbHisWrite + 1) % ULX_APP_CB_HIS);
        pCb->dwSeq = ++m_dwCbHisSeq;
        pCb->wInsId = pIns->GetInsId();
        pCb->wEvent = pMsg->event;
        pCb->wType = pMsg->type;
        pCb->dwStartTick = TickNow();
        // Zero marks a callback that has not returned yet, so the history can show one that hangs.
        pCb->dwEndTick = 0;
        // strncpy fills the rest with zeros, which removes a longer name left from the slot's
        // previous use. The last byte stays zero from the constructor.
        strncpy(pCb->achEntry, bDaemon ? "DaemonInstanceEntry" : "InstanceEntry", sizeof(pCb->achEntry) - 1);
    }
    if (bDaemon) {
        pIns->DaemonInstanceEntry(pMsg, this);
    } else {
        pIns->InstanceEntry(pMsg);
    }
    // Tests the entry and not the enable flag, which may have changed during the callback.
    if (pCb != nullptr) {
        pCb->dwEndTick = TickNow();
    }
}

// Answers a synchronous send with the output left in the message. An instance send is answered by
// a post; a global send is stored under its sequence number when the sender is on this node
// (srcnode 0), and posted back otherwise. Other message types get no answer.
void CApp::Answer(CMessage *pMsg)
{
    if (pMsg->type == ULX_MSGTYPE_INSSEND) {
        UlxPostMsg(pMsg->srcid, ULX_SYNCACK_EVENT, pMsg->output, pMsg->outlen, pMsg->srcnode, pMsg->dstid, 0, FALSE,
                   ULX_MSGTYPE_INSACK);
    } else if (pMsg->type == ULX_MSGTYPE_GLOSEND) {
        if (pMsg->srcnode == 0) {
            SendAckStore(pMsg->dwSendSeq, pMsg->output, pMsg->outlen);
        } else {
            UlxPostMsg(pMsg->srcid, ULX_SYNCACK_EVENT, pMsg->output, pMsg->outlen, pMsg->srcnode, pMsg->dstid, 0,
                       FALSE, ULX_MSGTYPE_GLOACK);
        }
    }
    // Freed for each message type, so output set on an ordinary message does not leak. The cleared
    // pointer leaves nothing for a later user of the message.
    if (pMsg->output != nullptr) {
        UlxFreeMem(pMsg->output);
        pMsg->output = nullptr;
        pMsg->outlen = 0;
    }
}

void CApp::Quit()
{
    for (u32 i = 0; i <= GetInstanceNumber(); i++) {
        CInstance *pIns = GetInstance(i == 0 ? static_cast<u16>(ULX_INS_DAEMON) : static_cast<u16>(i));
        if (pIns != nullptr) {
            // InstanceExit runs while the application is still in the table and its mailboxes are
            // open. Release comes after it, so timers that the exit code sets are removed too.
            pIns->InstanceExit();
            pIns->m_byAliasLen = 0;
            pIns->Release();
        }
    }
    // Nobody finds the application any more before its mailboxes go away.
    m_bQuit = TRUE;
    __atomic_store_n(&g_tUlx.apApp[m_wAppId], static_cast<CApp *>(nullptr), __ATOMIC_SEQ_CST);
    // A post that found the application before that is let finish: what it
    // put in is freed below, and it never writes to a closed mailbox.
    while (__atomic_load_n(&m_dwMailHolds, __ATOMIC_SEQ_CST) != 0) {
        sched_yield();
    }
    if (m_pszName != nullptr) {
        UlxFreeMem(m_pszName);
        m_pszName = nullptr;
    }
    void *p = nullptr;
    // Both mailboxes are emptied without waiting. The messages are freed here because closing a
    // mailbox would only lose the pointers in it.
    while (UlxOsFifoPop(m_hBakRead, &p, 0)) {
        MsgFree(static_cast<CMessage *>(p));
    }
    while (UlxOsFifoPop(m_hMailRead, &p, 0)) {
        MsgFree(static_cast<CMessage *>(p));
    }
    MailClose(m_hMailRead, m_hMailWrite);
    MailClose(m_hBakRead, m_hBakWrite);
    m_hMailRead = m_hMailWrite = m_hBakRead = m_hBakWrite = nullptr;
    bakmsg = 0;
    UlxSemDelete(m_hSem);
    m_hSem = nullptr;
    m_hTask = nullptr;
}

void CApp::PrintCallbackHistory()
{
    if (!m_dwCbHisEnable) {
        return;
    }
    UlxPrintf(TRUE, FALSE, "\nprint callback history of this app:\n");
    UlxPrintf(TRUE, FALSE, "----------------------------------------\n");
    // Slots are printed by index, not by age, and unused ones appear as zeros. Compare the start
    // ticks to find the newest.
    for (u32 i = 0; i < ULX_APP_CB_HIS; i++) {
        const TAppCbHis &t = m_atCbHis[i];
        UlxPrintf(TRUE, FALSE, "index=%d,instid=%d, start=%d,end=%d,event=%d,msgtype=%d,function=%s\n", i, t.wInsId,
                  t.dwStartTick, t.dwEndTick, t.wEvent, t.wType, t.achEntry);
    }
}

void CApp::PrintStateHistory()
{
    UlxPrintf(TRUE, FALSE, "\nNow print the latest history of this app:\n");
    UlxPrintf(TRUE, FALSE, "----------------------------------------\n");
    // Held for the whole listing, so the application task waits in Deliver until the printing is
    // done.
    UlxSemTakeByTime(m_hSem);
    u32 dwLines = 0;
    // Goes from the oldest entry to the newest; equal indexes mean that there is no history.
    for (u8 i = m_byStateHisRead; i != m_byStateHisWrite; i = static_cast<u8>((i + 1) % ULX_APP_STATE_HIS)) {
        const TAppStateHis &t = m_atStateHis[i];
        UlxPrintf(TRUE, FALSE, "ins = %d , state = %d , event recv = %d event send = %d\n", t.wInsId, t.dwState,
                  t.wEventRecv, t.wEventSend);
        if (++dwLines % kHisPauseLines == 0) {
            UlxOsSleep(kPauseMs);
        }
    }
    UlxSemGive(m_hSem);
}
