/*
 * Fetches pictures page by page for one channel after another and emits each finished channel as a
 * single batch. SetQueryCond must come before start, since run works through the stored
 * conditions. The count runs across all channels, and reaching the limit emits SignalMaxNum before
 * SignalIsDone.
 */
#include "querypicthread.h"

#include <string.h>

#include <memory>

#include "clientlog.h"
#include "datamgr.h"
#include "netsdkerrno.h"

CQueryPicThread::CQueryPicThread(QObject *parent) : CQueryThreadBase(parent)
{
    RegisterRecordMetaTypes();
}

CQueryPicThread::~CQueryPicThread()
{
    // Done here, while the conditions and the counter that run() uses still exist.
    Stop();
}

void CQueryPicThread::SetQueryCond(QVector<TNetQuerySnapPicCond> vecCond)
{
    AfterLastRun();
    m_vecQueryCond = vecCond;
    // Clears the flag left by an earlier stop, which would otherwise end the next run at its first
    // channel.
    m_bStop = false;
}

void CQueryPicThread::run()
{
    const CRunEnd tRunEnd(this);
    m_nCount = 0;
    std::unique_ptr<TNetSnapPicList> ptList(new TNetSnapPicList);
    // Taken by non-const reference because FetchPages writes the start position and the reduced
    // picture number into the condition.
    for (TNetQuerySnapPicCond &tCond : m_vecQueryCond) {
        if (m_bStop) {
            return;
        }
        if (tCond.nChnId < 0) {
            continue;
        }
        QVector<TNetSnapPicInfo> vecItems;
        switch (FetchPages(&tCond, ptList.get(), &vecItems)) {
        // Ends the run without SignalIsDone and without handing over what this channel had
        // collected.
        case PAGES_STOPPED:
            return;
        case PAGES_DONE:
            emit SignalAddChnPic(tCond.nChnId, vecItems);
            break;
        case PAGES_DROPPED:
            break;
        }
        if (m_nCount >= ITEM_LIMIT) {
            emit SignalMaxNum();
        }
        if (m_bStop || m_nCount >= ITEM_LIMIT) {
            emit SignalIsDone();
            return;
        }
    }
    emit SignalIsDone();
}

CQueryPicThread::EPages CQueryPicThread::FetchPages(TNetQuerySnapPicCond *ptCond, TNetSnapPicList *ptList,
                                                    QVector<TNetSnapPicInfo> *pvecItems)
{
    memset(ptList, 0, sizeof(*ptList));
    // Positions count from 1. With 120 pictures in pages of 50, nBegin goes 1, 51, 101, 121, and
    // passing the total of 120 ends the loop.
    int nBegin = 1;
    BeginChannelPages();
    for (;;) {
        if (m_bStop) {
            return PAGES_STOPPED;
        }
        ptCond->nBegin = nBegin;
        const int nRet = NET_QuerySnapPic(CDataMgr::GetInstance()->GetLoginHandle(), *ptCond, ptList);
        if (nRet == ERR_NET_RECV_OUT_MEM) {
            SCENARA_LOG(2, "[CRecPicSearchResultDlg::DoQueryTask] NET_QuerySnapPic failed, errorcode=%d\n", nRet);
            // Asking for no pictures at all would never fit either: the channel is given up.
            if (ptCond->nNeedNum - NEED_NUM_STEP <= 0) {
                SCENARA_LOG(2, "channel %d: no answer fits, given up\n", ptCond->nChnId);
                return PAGES_DROPPED;
            }
            ptCond->nNeedNum -= NEED_NUM_STEP;
            continue;
        }
        if (nRet != 0) {
            SCENARA_LOG(2, "[CRecPicSearchResultDlg::DoQueryTask] NET_QuerySnapPic failed, errorcode=%d\n", nRet);
            return PAGES_DROPPED;
        }
        // Keeps the reported count within the array that the loop below reads.
        const int nNum = qBound(0, ptList->nNum, static_cast<int>(NET_MAX_SNAPPIC_NUM));
        if (nNum == 0) {
            if (ptList->bIsFinished != 0) {
                return PAGES_DROPPED;
            }
            // An empty page that is not the final one is asked for again, until the wait reports
            // false.
            if (!WaitAfterEmptyPage(ptCond->nChnId)) {
                return PAGES_DROPPED;
            }
            continue;
        }
        for (int i = 0; i < nNum && m_nCount < ITEM_LIMIT; i++) {
            m_nCount++;
            pvecItems->append(ptList->atSnapPicInfo[i]);
        }
        nBegin += nNum;
        if (ptList->bIsFinished != 0 || nBegin > ptList->nTotalNum || m_nCount >= ITEM_LIMIT) {
            return PAGES_DONE;
        }
        NotePageProgress();
    }
}
