// Instances: posts, synchronous sends and their answers, state and log lines.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/ulxapp.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "ulx/ulxlog.h"

namespace {
// Gives an instance its means to talk to others and to keep its state. Both post overloads trace
// the message and hand it to the posting functions; the send overloads do the same with another
// message type and then wait in SendWait for the answer. SetSyncAck works on the receiving side,
// attaching an answer to the message the application is currently handling. Prepare must run
// before an instance is used and Release gives back its timers and semaphore. NextState records
// changes in a ring that PrintStateHistory prints.
const u32 kSendWaitMs = 1000;

CApp *AppOf(u16 wAppId)
{
    CApp *pApp = UlxGetApp(wAppId);
    if (pApp == nullptr) {
        UlxLog(1, "Ulx: instance's appId=%d error.\n", wAppId);
    }
    return pApp;
}

// Screen and file are separate switches, and one set flag is enough to trace. The format in szHead
// must take the application name and then its number, in that order.
void TraceIfOn(CApp *pApp, const CMessage &tMsg, const char *szHead)
{
    BOOL bScrn = (pApp->scrnTraceFlag & ULX_TRC_MSG) != 0;
    BOOL bFile = (pApp->fileTraceFlag & ULX_TRC_MSG) != 0;
    if (bScrn || bFile) {
        MsgTrace(bScrn, bFile, &tMsg, szHead, pApp->Name(), pApp->AppId());
    }
}
}  // namespace

CInstance::CInstance()
    : m_wAppId(0), m_wInsId(0), m_byAliasLen(0), m_byMaxAliasLen(0), m_dwState(0), m_dwPrevState(0), m_byHisIdx(0),
      m_dwStateChanges(0), m_hTimerSem(nullptr), m_pTimerList(nullptr)
#ifdef ULX_VARIANT_RENDIX
      ,
      m_dwPendingTimers(0)
#endif
{
    memset(m_abyAlias, 0, sizeof(m_abyAlias));
    memset(m_atStateHis, 0, sizeof(m_atStateHis));
}

// Brings an instance to its starting condition, also when the object has been used before. An
// existing timer semaphore is kept, as creating another over it would lose the first. The timer
// list is simply forgotten here, so timers have to be dropped by Release beforehand.
void CInstance::Prepare(u16 wAppId, u16 wInsId, u8 byMaxAliasLen)
{
    m_wAppId = wAppId;
    m_wInsId = wInsId;
    m_dwState = 0;
    m_dwPrevState = 0;
    m_byMaxAliasLen = byMaxAliasLen;
    m_byAliasLen = 0;
    if (byMaxAliasLen > 0) {
        memset(m_abyAlias, 0, sizeof(m_abyAlias));
    }
    if (m_hTimerSem == nullptr) {
        UlxSemBCreate(&m_hTimerSem);
    }
    m_pTimerList = nullptr;
#ifdef ULX_VARIANT_RENDIX
    m_dwPendingTimers = 0;
#endif
    m_byHisIdx = 0;
    m_dwStateChanges = 0;
    memset(m_atStateHis, 0, sizeof(m_atStateHis));
}

void CInstance::Release()
{
    // The timers go first because dropping a record takes m_hTimerSem; deleting the semaphore
    // earlier would leave nothing to lock.
    if (m_hTimerSem != nullptr) {
        ReleaseTimers();
    }
    m_pTimerList = nullptr;
    if (m_hTimerSem != nullptr) {
        UlxSemDelete(m_hTimerSem);
        m_hTimerSem = nullptr;
    }
}

// Default handler that only logs the arrival. It uses level 0, the lowest a u8 can hold, so that
// the line passes thresholds which stop other messages.
void CInstance::DaemonInstanceEntry(CMessage *pMsg, CApp *pApp)
{
    (void)pMsg;
    (void)pApp;
    log(0, "Ulx: message received in default daemon instance of app %d.\nCheck your daemon implementation, please!\n",
        m_wAppId);
}

void CInstance::DaemonInstanceDump(u32 dwParam)
{
    (void)dwParam;
}

void CInstance::InstanceDump(u32 dwParam)
{
    (void)dwParam;
}

// Returns 1 when the instance's own application does not exist, otherwise the result of
// UlxPostMsg.
int CInstance::post(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode)
{
    CApp *pApp = AppOf(m_wAppId);
    if (pApp == nullptr) {
        return 1;
    }
    u32 dwSrcId = ULX_MAKEID(m_wAppId, m_wInsId);
    // This temporary message serves the trace only; the real one is made from the same arguments
    // by UlxPostMsg.
    CMessage tMsg;
    MsgFillTemp(&tMsg, dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, 0, ULX_MSGTYPE_POST);
    TraceIfOn(pApp, tMsg, "message post app: %s = %d\n");
    return UlxPostMsg(dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, 0, TRUE, ULX_MSGTYPE_POST);
}

int CInstance::post(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent, const void *pContent,
                    u16 wLen)
{
    CApp *pApp = AppOf(m_wAppId);
    if (pApp == nullptr) {
        return 1;
    }
    u32 dwSrcId = ULX_MAKEID(m_wAppId, m_wInsId);
    CMessage tMsg;
    // The receiver is known by alias, so ULX_INS_ALIAS stands in place of an instance number, and
    // the alias itself is added to the trace copy below.
    MsgFillTemp(&tMsg, ULX_MAKEID(wDstApp, ULX_INS_ALIAS), wEvent, pContent, wLen, dwDstNode, dwSrcId, 0,
                ULX_MSGTYPE_POST);
    tMsg.alias = static_cast<u8 *>(const_cast<void *>(pAlias));
    // A null alias gets length 0, so that the trace does not read through the null pointer.
    tMsg.aliaslen = pAlias != nullptr ? byAliasLen : 0;
    TraceIfOn(pApp, tMsg, "message post app: %s = %d\n");
    return UlxPostMsgByAlias(pAlias, byAliasLen, wDstApp, dwDstNode, wEvent, pContent, wLen, dwSrcId, 0,
                             ULX_MSGTYPE_POST);
}

// Blocks the calling task for up to about kSendWaitMs. The answer arrives in the application's own
// mailbox, so this has to run in the task that normally reads that mailbox; otherwise two readers
// would compete for the messages.
int CInstance::send(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode)
{
    CApp *pApp = UlxGetApp(m_wAppId);
    if (pApp == nullptr) {
        UlxPrintf(TRUE, FALSE, "Ulx: fatal error in CInstance::send(): pcApp is NULL.\n");
        return ULX_SEND_FAILED;
    }
    u32 dwSrcId = ULX_MAKEID(m_wAppId, m_wInsId);
    CMessage tMsg;
    MsgFillTemp(&tMsg, dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, 0, ULX_MSGTYPE_INSSEND);
    TraceIfOn(pApp, tMsg, "message send app %s = %d\n");
    // If the message could not be posted no answer will come, so the wait is skipped.
    if (UlxPostMsg(dwDstId, wEvent, pContent, wLen, dwDstNode, dwSrcId, 0, TRUE, ULX_MSGTYPE_INSSEND) != 0) {
        return ULX_SEND_FAILED;
    }
    return SendWait(pApp);
}

int CInstance::send(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent, const void *pContent,
                    u16 wLen)
{
    CApp *pApp = UlxGetApp(m_wAppId);
    if (pApp == nullptr) {
        UlxPrintf(TRUE, FALSE, "Ulx: fatal error in CInstance::send(): pcApp is NULL.\n");
        return ULX_SEND_FAILED;
    }
    u32 dwSrcId = ULX_MAKEID(m_wAppId, m_wInsId);
    CMessage tMsg;
    MsgFillTemp(&tMsg, ULX_MAKEID(wDstApp, ULX_INS_ALIAS), wEvent, pContent, wLen, dwDstNode, dwSrcId, 0,
                ULX_MSGTYPE_INSSEND);
    tMsg.alias = static_cast<u8 *>(const_cast<void *>(pAlias));
    tMsg.aliaslen = pAlias != nullptr ? byAliasLen : 0;
    TraceIfOn(pApp, tMsg, "message send app %s = %d\n");
    if (UlxPostMsgByAlias(pAlias, byAliasLen, wDstApp, dwDstNode, wEvent, pContent, wLen, dwSrcId, 0,
                          ULX_MSGTYPE_INSSEND) != 0) {
        return ULX_SEND_FAILED;
    }
    return SendWait(pApp);
}

// Reads this application's own mailbox until the answer comes or the wait is
// over; everything else that arrives meanwhile is parked, in order, for the
// application task.
int CInstance::SendWait(CApp *pApp)
{
    // A fixed end time keeps the total wait bounded however many other messages arrive. If one is
    // parked after 300 ms, the next pop waits at most 700 ms.
    u64 qwDeadline = TickCount64() + kSendWaitMs;
    for (;;) {
        u64 qwNow = TickCount64();
        if (qwNow >= qwDeadline) {
            return ULX_SEND_TIMEOUT;
        }
        void *p = nullptr;
        if (!UlxOsFifoPop(pApp->m_hMailRead, &p, static_cast<u32>(qwDeadline - qwNow))) {
            // A failed pop is not yet a timeout; the deadline test at the top of the loop decides.
            continue;
        }
        // The message has left the mailbox here rather than in the application task, so it is
        // counted here, including one that is parked afterwards.
        pApp->MsgCountProcessed();
        CMessage *pMsg = static_cast<CMessage *>(p);
        if (pMsg == nullptr) {
            UlxLog(1, "Ulx: CInstance::send UlxRcvMsg fail, addr=%d.\n", 0);
            continue;
        }
        if (pMsg->event == ULX_QUIT) {
            MsgFree(pMsg);
            // The quit message has been consumed, so the application task will not see it; Quit is
            // called to pass the request on before the send gives up.
            pApp->Quit();
            return ULX_SEND_FAILED;
        }
        switch (pMsg->type) {
        case ULX_MSGTYPE_INSACK: {
            // The caller learns only whether the answer had content. The content itself is freed
            // with the message.
            int nRet = pMsg->length > 0 ? ULX_SEND_ACK_CONTENT : ULX_SEND_ACK_EMPTY;
            MsgFree(pMsg);
            return nRet;
        }
        case ULX_MSGTYPE_POST:
        case ULX_MSGTYPE_INSSEND:
        case ULX_MSGTYPE_GLOSEND:
        case ULX_MSGTYPE_TIMER:
            // A successful write hands the message to the backup mailbox, so it is freed only when
            // the write fails.
            if (!MailWrite(pApp->m_hBakWrite, pMsg)) {
                MsgFree(pMsg);
                UlxLog(1, "Ulx: send message to mailbox failed in CInstance::send().\n");
                return ULX_SEND_FAILED;
            }
            pApp->bakmsg++;
            break;
        default:
            MsgFree(pMsg);
            UlxLog(1, "Ulx: unknown message type encountered in CInstance::send.\n");
            return ULX_SEND_FAILED;
        }
    }
}

// Stores a private copy of the answer in the current message, so pAck may be reused after the
// call. It works only while the application has a current message. A length of 0 with a non-null
// pAck is accepted and sets an empty answer.
int CInstance::SetSyncAck(const void *pAck, u16 wLen)
{
    if (pAck == nullptr || wLen > ULX_MAX_MSG_LEN) {
        return 1;
    }
    CApp *pApp = UlxGetApp(m_wAppId);
    if (pApp == nullptr || pApp->CurMsg() == nullptr) {
        return 1;
    }
    CMessage *pMsg = pApp->CurMsg();
    u8 *pCopy = nullptr;
    if (wLen > 0) {
        pCopy = static_cast<u8 *>(UlxAllocMem(wLen));
        // The old answer is still untouched at this point, so running out of memory does not lose
        // it.
        if (pCopy == nullptr) {
            return 1;
        }
        memcpy(pCopy, pAck, wLen);
    }
    // A second call for the same message replaces the first answer, which must be freed or it
    // would leak.
    if (pMsg->output != nullptr) {
        UlxFreeMem(pMsg->output);
    }
    pMsg->output = pCopy;
    pMsg->outlen = wLen;
    return 0;
}

void CInstance::NextState(u32 dwState)
{
    m_dwPrevState = m_dwState;
    // Raised before it is stored, so the first change gets number 1 and 0 can mark a history slot
    // not yet used.
    m_dwStateChanges++;
    m_dwState = dwState;
    m_atStateHis[m_byHisIdx].dwChange = m_dwStateChanges;
    m_atStateHis[m_byHisIdx].dwState = dwState;
    // After slot ULX_INST_STATE_HIS - 1 the index returns to 0 and the oldest entry is
    // overwritten.
    m_byHisIdx = static_cast<u8>((m_byHisIdx + 1) % ULX_INST_STATE_HIS);
    CApp *pApp = UlxGetApp(m_wAppId);
    if (pApp != nullptr && ((pApp->scrnTraceFlag | pApp->fileTraceFlag) & ULX_TRC_STATE) != 0) {
        UlxTrcPrintf((pApp->scrnTraceFlag & ULX_TRC_STATE) != 0, (pApp->fileTraceFlag & ULX_TRC_STATE) != 0,
                     "Ulx: app %d, ins %d, goto state %d\n", m_wAppId, m_wInsId, dwState);
    }
}

void CInstance::log(u8 byLevel, const char *szFormat, ...)
{
    CApp *pApp = UlxGetApp(m_wAppId);
    if (pApp == nullptr || szFormat == nullptr) {
        return;
    }
    // Lower levels are more urgent: with a threshold of 3, level 3 is written and level 5 is not.
    // Both tests come before formatting, so a suppressed line costs little.
    BOOL bScrn = byLevel <= pApp->scrnLogLevel;
    BOOL bFile = byLevel <= pApp->fileLogLevel;
    if (!bScrn && !bFile) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(achBuf, sizeof(achBuf), szFormat, ap);
    va_end(ap);
    if (n < 0) {
        printf("Ulx: _vsnprintf() failed in CInstance::log().\n");
        return;
    }
    // vsnprintf returns the length the full text needs, so a result equal to the buffer size
    // already means that it was cut. Such a line is dropped whole, not written in part.
    if (n >= ULX_MAX_LOG_MSG_LEN) {
        printf("Ulx: msg's length is over MAX_LOG_MSG_LEN in CInstance::log().\n");
        return;
    }
    UlxLogText(achBuf, static_cast<u32>(n), bScrn, bFile);
}

// Copies the alias without adding a zero, so the caller needs pbyLen to know where it ends;
// passing null for pbyLen is allowed. An instance without an alias gives FALSE, even when the
// buffer is large enough.
BOOL CInstance::GetAlias(u8 *pBuf, u8 byBufLen, u8 *pbyLen)
{
    if (pBuf == nullptr || byBufLen < m_byAliasLen) {
        printf("GetAlias return false,buflen:%d,m_aliaslen:%d\n", byBufLen, m_byAliasLen);
        return FALSE;
    }
    if (m_byAliasLen == 0) {
        printf("GetAlias return false,m_alias:%s,m_aliaslen:%d\n", "", m_byAliasLen);
        return FALSE;
    }
    memcpy(pBuf, m_abyAlias, m_byAliasLen);
    if (pbyLen != nullptr) {
        *pbyLen = m_byAliasLen;
    }
    return TRUE;
}

void CInstance::PrintStateHistory()
{
    UlxPrintf(TRUE, FALSE, "print instance[%d] state history:\n", m_wInsId);
    UlxPrintf(TRUE, FALSE, "----------------------------------------\n");
    // Slots are printed by position, not by age. Once the ring has wrapped, the change number
    // printed as index tells the true order.
    for (u32 i = 0; i < ULX_INST_STATE_HIS; i++) {
        if (m_atStateHis[i].dwChange != 0) {
            UlxPrintf(TRUE, FALSE, "index=%d, state=%d\n", m_atStateHis[i].dwChange, m_atStateHis[i].dwState);
        }
    }
}
