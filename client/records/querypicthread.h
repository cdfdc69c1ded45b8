/*
 * Searches stored snapshot pictures channel by channel on a worker thread,
 * at most ITEM_LIMIT pictures a run, and hands each channel's pictures to the
 * owner through a queued signal. An answer too long for the SDK's buffer is
 * asked again for fewer pictures.
 */
#ifndef SCENARA_QUERYPICTHREAD_H
#define SCENARA_QUERYPICTHREAD_H

#include <QVector>

#include "netsdkrecord.h"
#include "querythread.h"
#include "recordmetatypes.h"

class CQueryPicThread : public CQueryThreadBase {
    Q_OBJECT
public:
    // Pictures fewer per call after an answer that did not fit.
    enum { NEED_NUM_STEP = 50 };

    explicit CQueryPicThread(QObject *parent);
    ~CQueryPicThread() override;

    // Only while the thread is not running.
    void SetQueryCond(QVector<TNetQuerySnapPicCond> vecCond);

signals:
    void SignalIsDone();
    void SignalMaxNum();
    void SignalAddChnPic(int nChnId, QVector<TNetSnapPicInfo> vecChnPicItem);

protected:
    void run() override;

private:
    enum EPages { PAGES_DONE, PAGES_DROPPED, PAGES_STOPPED };
    // The channel's pictures into pvecItems.
    EPages FetchPages(TNetQuerySnapPicCond *ptCond, TNetSnapPicList *ptList, QVector<TNetSnapPicInfo> *pvecItems);

    QVector<TNetQuerySnapPicCond> m_vecQueryCond;
    int m_nCount = 0;
};

#endif
