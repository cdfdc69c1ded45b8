/*
 * What the record, picture and tag query threads share: the stop flag the
 * GUI thread sets and the worker polls, and the patience with a device that
 * keeps answering pages with no items and without the finished flag.
 */
#ifndef SCENARA_QUERYTHREAD_H
#define SCENARA_QUERYTHREAD_H

#include <stdint.h>

#include <atomic>
#include <functional>

#include <QThread>

class CQueryThreadBase : public QThread {
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock.
    typedef std::function<uint32_t()> TTickSource;
    enum { ITEM_LIMIT = 4000, EMPTY_PAGE_WAIT_MS = 200, STALL_BOUND_MS = 60000 };

    explicit CQueryThreadBase(QObject *pParent);

    // Ends a search early: the run sees the flag before its next page or
    // channel; a blocking SDK call is not interrupted.
    void Stop();
    // How long a channel may go without an item before it is given up, and
    // the clock that measures it; set while the thread is not running.
    void SetStallBound(uint32_t dwBoundMs, TTickSource fnTick = TTickSource());

    std::atomic<bool> m_bStop{false};

protected:
    // Marks the end of a run on leaving the scope (every return of run).
    // Qt's wait() orders the owner after the run, but a race checker does
    // not see into Qt: the owner's next SetQueryCond pairs with this mark.
    class CRunEnd {
    public:
        explicit CRunEnd(CQueryThreadBase *pThread) : m_pThread(pThread) {}
        ~CRunEnd() { m_pThread->m_nRunsEnded.fetch_add(1, std::memory_order_release); }

    private:
        CQueryThreadBase *m_pThread;
    };
    // For SetQueryCond and Stop: after the last run's end.
    void AfterLastRun() { (void)m_nRunsEnded.load(std::memory_order_acquire); }

    // A channel begins: its patience starts now.
    void BeginChannelPages();
    // A page brought items.
    void NotePageProgress();
    // A page came back empty and unfinished: waits a little before it is
    // asked again; false (logged) when the channel has been without items
    // too long.
    bool WaitAfterEmptyPage(int nChnId);

private:
    std::atomic<int> m_nRunsEnded{0};
    TTickSource m_fnTick;
    uint32_t m_dwStallBoundMs = STALL_BOUND_MS;
    uint32_t m_dwLastProgress = 0;
};

#endif
