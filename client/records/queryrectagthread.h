/*
 * Searches record tags channel by channel on a worker thread (one tag search
 * task per channel), at most ITEM_LIMIT tags a run, and hands each channel's
 * tags to the owner through a queued signal.
 */
#ifndef SCENARA_QUERYRECTAGTHREAD_H
#define SCENARA_QUERYRECTAGTHREAD_H

#include <QVector>

#include "netsdkrectag.h"
#include "querythread.h"
#include "recordmetatypes.h"

class CQueryRecTagThread : public CQueryThreadBase {
    Q_OBJECT
public:
    enum { PAGE_SIZE = 200 };

    explicit CQueryRecTagThread(QObject *parent);
    ~CQueryRecTagThread() override;

    // Only while the thread is not running.
    void SetQueryCond(QVector<TNetQueryRecTagCond> vecCond);

signals:
    void SignalIsDone();
    void SignalMaxNum();
    void SignalAddChnRec(int nChnId, QVector<TNetRecTagInfo> vecChnRecItem);

protected:
    void run() override;

private:
    // The task's pages into pvecItems; false when a page failed or the run
    // was stopped before the last one.
    bool FetchPages(uint32_t dwTaskId, int nChnId, TNetRecTagList *ptList, QVector<TNetRecTagInfo> *pvecItems);

    QVector<TNetQueryRecTagCond> m_vecQueryCond;
    int m_nCount = 0;
};

#endif
