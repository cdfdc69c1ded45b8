/*
 * Messages travel from a posting thread to a receiving one through a registry that maps thread ids
 * to shared queues. The receiver registers its queue on first use and keeps its own pointer to it
 * in thread-local storage, so taking messages needs no registry lock after that. Each queue has a
 * mutex of its own for its messages, and the registry's mutex and a queue's mutex are never held
 * together.
 */
#include "threadmsg.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {
struct CMsgQueue {
    std::mutex mtx;
    std::condition_variable cv;
    std::deque<TThreadMsg> dqMsgs;
};

struct CMsgRegistry {
    std::mutex mtx;
    std::unordered_map<uint32_t, std::shared_ptr<CMsgQueue>> mapQueues;
};

// Never freed: threads may still post or end while static objects go away.
CMsgRegistry &Registry()
{
    static CMsgRegistry *s_pRegistry = new CMsgRegistry;
    return *s_pRegistry;
}

// Removes the thread's queue when the thread ends, so that a later thread
// given the same id by the kernel starts with no stale messages.
struct CQueueOwner {
    uint32_t dwThreadId = 0;
    std::shared_ptr<CMsgQueue> pQueue;
    ~CQueueOwner()
    {
        if (pQueue) {
            CMsgRegistry &r = Registry();
            std::lock_guard<std::mutex> lk(r.mtx);
            auto it = r.mapQueues.find(dwThreadId);
            // The pointer test leaves the entry alone if another queue has since been registered
            // under this id.
            if (it != r.mapQueues.end() && it->second == pQueue) {
                r.mapQueues.erase(it);
            }
        }
    }
};

thread_local CQueueOwner t_cOwner;

CMsgQueue &OwnQueue()
{
    if (!t_cOwner.pQueue) {
        t_cOwner.dwThreadId = PortCurrentThreadId();
        t_cOwner.pQueue = std::make_shared<CMsgQueue>();
        CMsgRegistry &r = Registry();
        std::lock_guard<std::mutex> lk(r.mtx);
        r.mapQueues[t_cOwner.dwThreadId] = t_cOwner.pQueue;
    }
    return *t_cOwner.pQueue;
}
} // namespace

uint32_t PortCurrentThreadId(void)
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void PortMsgQueueCreate(void)
{
    OwnQueue();
}

int PostThreadMessage(uint32_t dwThreadId, uint32_t uMsg, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<CMsgQueue> pQueue;
    {
        CMsgRegistry &r = Registry();
        std::lock_guard<std::mutex> lk(r.mtx);
        auto it = r.mapQueues.find(dwThreadId);
        if (it == r.mapQueues.end()) {
            return 0;
        }
        // This shared pointer keeps the queue alive once the registry lock is dropped, even if the
        // receiving thread ends before the push.
        pQueue = it->second;
    }
    {
        std::lock_guard<std::mutex> lk(pQueue->mtx);
        if (pQueue->dqMsgs.size() >= PORT_MSG_QUEUE_LIMIT) {
            return 0;
        }
        pQueue->dqMsgs.push_back(TThreadMsg{dwThreadId, uMsg, wParam, lParam});
    }
    pQueue->cv.notify_one();
    return 1;
}

int GetMessage(TThreadMsg *pMsg)
{
    if (pMsg == nullptr) {
        return -1;
    }
    CMsgQueue &q = OwnQueue();
    std::unique_lock<std::mutex> lk(q.mtx);
    // The condition is tested before sleeping and after each wake-up, so a message posted earlier
    // returns at once and a spurious wake-up waits on.
    q.cv.wait(lk, [&q] { return !q.dqMsgs.empty(); });
    *pMsg = q.dqMsgs.front();
    q.dqMsgs.pop_front();
    return pMsg->message == WM_QUIT ? 0 : 1;
}

// WM_QUIT also gives 1 here, unlike in GetMessage, so a polling caller has to look at the message
// itself.
int PeekMessage(TThreadMsg *pMsg)
{
    if (pMsg == nullptr) {
        return 0;
    }
    CMsgQueue &q = OwnQueue();
    std::lock_guard<std::mutex> lk(q.mtx);
    if (q.dqMsgs.empty()) {
        return 0;
    }
    *pMsg = q.dqMsgs.front();
    q.dqMsgs.pop_front();
    return 1;
}
