/*
 * Searches recordings channel by channel on a worker thread (one search task
 * per channel) and hands each channel's findings to the owner through a
 * queued signal. Times are the recorder's local time texts: the summer-time
 * keeper turns them into seconds, and a recording across a summer-time change
 * is split there, so that each piece has one offset.
 */
#ifndef SCENARA_QUERYRECTHREAD_H
#define SCENARA_QUERYRECTHREAD_H

#include <QVector>

#include "netsdkrecord.h"
#include "querythread.h"
#include "recordmetatypes.h"

class CQueryRecThread : public CQueryThreadBase {
    Q_OBJECT
public:
    enum { PAGE_SIZE = 150 };

    // bLimitNum: keep at most ITEM_LIMIT items over all channels of a run.
    CQueryRecThread(QObject *parent, bool bLimitNum);
    ~CQueryRecThread() override;

    // Only while the thread is not running. bClipToRange cuts each recording
    // to the searched range.
    void SetQueryCond(QVector<TNetQueryRecCond> vecCond, bool bClipToRange);

signals:
    void SignalIsDone();
    void SignalMaxNum();
    void SignalAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem);

protected:
    void run() override;

private:
    // Fetches the summer-time years of the search; a search that starts in
    // the repeated hour means its first pass.
    void PrepareSummerTime();
    // The task's pages into vecItems; false when a page failed or the run
    // was stopped before the last one.
    bool FetchPages(uint32_t dwTaskId, const TNetQueryRecCond &tCond, TNetChnRecList *ptList,
                    QVector<TNetChnRecItem> *pvecItems);
    // One found recording, clipped and split as the search asks.
    void AppendItem(const TNetQueryRecCond &tCond, uint32_t dwRangeStart, uint32_t dwRangeEnd, TNetChnRecItem tItem,
                    QVector<TNetChnRecItem> *pvecItems);
    bool LimitReached() const { return m_bLimitNum && m_nCount >= ITEM_LIMIT; }

    QVector<TNetQueryRecCond> m_vecQueryCond;
    bool m_bClipToRange = false;
    const bool m_bLimitNum;
    // Items kept so far in this run, all channels together.
    int m_nCount = 0;
    bool m_bCameraSession = false;
};

#endif
