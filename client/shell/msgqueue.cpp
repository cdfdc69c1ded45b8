/*
 * Carries notices from the threads that call Push to a worker thread that turns them into Qt
 * signals. Push appends a heap item under the list lock; run takes items oldest first, passes each
 * to Handle and then frees it. Handle consults the virtual hooks, which in this class do nothing
 * or agree.
 */
#include "msgqueue.h"

#include <stdlib.h>
#include <string.h>

#include "clientlog.h"

void *SLOTALLOC(int nSize)
{
    if (nSize <= 0) {
        return nullptr;
    }
    void *p = malloc(static_cast<size_t>(nSize));
    if (p != nullptr) {
        memset(p, 0, static_cast<size_t>(nSize));
    }
    return p;
}

CMsgQueue::CMsgQueue() : QThread(nullptr) {}

CMsgQueue::~CMsgQueue()
{
    // The worker has to be gone before the items it left unhandled are freed here.
    StopThread();
    std::lock_guard<std::mutex> tGuard(m_tListLock);
    for (TMsgItem *pt : m_listMsg) {
        free(pt->pBuf);
        delete pt;
    }
    m_listMsg.clear();
}

bool CMsgQueue::Push(uint32_t dwHandle, uint16_t wMsgType)
{
    TMsgItem *pt = new TMsgItem{dwHandle, wMsgType, nullptr, 0};
    std::lock_guard<std::mutex> tGuard(m_tListLock);
    m_listMsg.append(pt);
    return true;
}

bool CMsgQueue::Push(uint32_t dwHandle, uint16_t wMsgType, const char *szText)
{
    if (szText == nullptr) {
        return false;
    }
    // The terminating zero is counted, so "abc" takes 4 bytes and an empty text still gets a
    // buffer of 1.
    const size_t nLen = strlen(szText) + 1;
    char *pBuf = static_cast<char *>(SLOTALLOC(static_cast<int>(nLen)));
    if (pBuf == nullptr) {
        SCENARA_LOG(2, "[CMsgQueue::PushBuf] tMsgItem.pBuf SLOTALLOC failed.\n");
        return false;
    }
    memcpy(pBuf, szText, nLen);
    TMsgItem *pt = new TMsgItem{dwHandle, wMsgType, pBuf, static_cast<uint32_t>(nLen)};
    std::lock_guard<std::mutex> tGuard(m_tListLock);
    m_listMsg.append(pt);
    return true;
}

void CMsgQueue::StopThread()
{
    requestInterruption();
    wait();
}

int CMsgQueue::PendingCount()
{
    std::lock_guard<std::mutex> tGuard(m_tListLock);
    return m_listMsg.size();
}

void CMsgQueue::run()
{
    while (!isInterruptionRequested()) {
        TMsgItem *pt = nullptr;
        {
            // Only the removal happens under the lock. Handle runs without it, so a hook may call
            // Push without deadlocking.
            std::lock_guard<std::mutex> tGuard(m_tListLock);
            if (!m_listMsg.isEmpty()) {
                pt = m_listMsg.takeFirst();
            }
        }
        if (pt == nullptr) {
            // Sleeps only when the list is empty, so a backlog is worked off without pauses.
            QThread::sleep(1);
            continue;
        }
        Handle(*pt);
        free(pt->pBuf);
        delete pt;
    }
}

void CMsgQueue::Handle(const TMsgItem &tItem)
{
    switch (tItem.wMsgType) {
    case MSGTYPE_NVR_DISCONNECTED:
        if (OnDisconnect(tItem.dwHandle)) {
            emit SignalDisconnected();
        }
        break;
    case MSGTYPE_CHNLIST_CHANGE:
        // The hook runs first, so its work is done before receivers are told. fromUtf8 makes its
        // own copy, which matters because run frees pBuf once Handle returns.
        UpdateNvrChnList(tItem.pBuf);
        emit SignalChnListChange(QString::fromUtf8(tItem.pBuf != nullptr ? tItem.pBuf : ""));
        break;
    case MSGTYPE_CHNLIST_REFRESH:
        emit SignalChnListChange(QString());
        break;
    default:
        break;
    }
}

void CMsgQueue::UpdateNvrChnList(const char *szChnId)
{
    (void)szChnId;
}

bool CMsgQueue::OnDisconnect(uint32_t dwHandle)
{
    (void)dwHandle;
    return true;
}
