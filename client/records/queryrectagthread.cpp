/*
 * Creates a search task on the device for each channel, reads its result page by page, destroys
 * the task and emits the channel's tags as one batch. SetQueryCond has to be called before start.
 * The tag count is shared by all channels of a run, so one busy channel can use up the limit and
 * end the search early.
 */
#include "queryrectagthread.h"

#include <string.h>

#include <memory>

#include "clientlog.h"
#include "datamgr.h"

namespace {
uint32_t TagLoginHandle()
{
    return CDataMgr::GetInstance()->GetLoginHandle();
}
}  // namespace

CQueryRecTagThread::CQueryRecTagThread(QObject *parent) : CQueryThreadBase(parent)
{
    RegisterRecordMetaTypes();
}

CQueryRecTagThread::~CQueryRecTagThread()
{
    // Stops the run before the conditions it reads are destroyed.
    Stop();
}

void CQueryRecTagThread::SetQueryCond(QVector<TNetQueryRecTagCond> vecCond)
{
    AfterLastRun();
    m_vecQueryCond = vecCond;
    m_bStop = false;
}

void CQueryRecTagThread::run()
{
    const CRunEnd tRunEnd(this);
    m_nCount = 0;
    std::unique_ptr<TNetRecTagList> ptList(new TNetRecTagList);
    for (const TNetQueryRecTagCond &tCond : qAsConst(m_vecQueryCond)) {
        // A stop before a channel ends the run without the end signal.
        if (m_bStop) {
            return;
        }
        if (tCond.nChnId < 0) {
            continue;
        }
        // If the call succeeds without filling in an id, this value reads as -1 below and no pages
        // are fetched.
        uint32_t dwTaskId = static_cast<uint32_t>(-1);
        int nRet = NET_CreateQueryRecTagTask(TagLoginHandle(), tCond, &dwTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_CreateQueryRecTagTask failed, errorcode=%d\n", nRet);
            continue;
        }
        const int nTaskId = static_cast<int>(dwTaskId);
        if (nTaskId > 0) {
            QVector<TNetRecTagInfo> vecItems;
            // A false result drops the channel's tags, including pages already read, so the owner
            // does not receive a partial list.
            if (FetchPages(dwTaskId, tCond.nChnId, ptList.get(), &vecItems)) {
                emit SignalAddChnRec(tCond.nChnId, vecItems);
            }
        }
        // Follows every successful create, whether or not the pages could be read, so that a
        // failed or stopped channel does not leave its task behind.
        nRet = NET_DestroyQueryRecTagTask(TagLoginHandle(), static_cast<uint32_t>(nTaskId));
        if (nRet != 0) {
            SCENARA_LOG(2, "[CRecRecSearchResultDlg::DoQueryTask] NET_DestroyQueryRecTagTask failed, errorcode=%d\n",
                        nRet);
        }
        if (m_nCount >= ITEM_LIMIT) {
            emit SignalMaxNum();
        }
        // Leaving by break still emits SignalIsDone, unlike the return at the top of the loop.
        if (m_bStop || m_nCount >= ITEM_LIMIT) {
            break;
        }
    }
    emit SignalIsDone();
}

bool CQueryRecTagThread::FetchPages(uint32_t dwTaskId, int nChnId, TNetRecTagList *ptList,
                                    QVector<TNetRecTagInfo> *pvecItems)
{
    memset(ptList, 0, sizeof(*ptList));
    // Offsets count from 0: after full pages of 200 the next requests start at 200 and 400.
    uint32_t dwBegin = 0;
    BeginChannelPages();
    while (!m_bStop) {
        const int nRet = NET_GetQueryRecTagResult(TagLoginHandle(), dwTaskId, dwBegin, PAGE_SIZE, ptList);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_GetQueryRecTagResult failed, errorcode=%d\n", nRet);
            return false;
        }
        // The bound keeps a wrong count from reading past the array, and a negative one from
        // moving the offset backwards.
        const int nNum = qBound(0, ptList->nRecTagNum, static_cast<int>(NET_MAX_RECTAG_NUM));
        for (int i = 0; i < nNum && m_nCount < ITEM_LIMIT; i++) {
            m_nCount++;
            pvecItems->append(ptList->atRecTagInfo[i]);
        }
        dwBegin += static_cast<uint32_t>(nNum);
        if (ptList->bFinished != 0 || m_nCount >= ITEM_LIMIT) {
            return true;
        }
        // An empty page leaves dwBegin unchanged, so after the wait the same position is asked for
        // again; the channel is given up once the wait returns false.
        if (nNum > 0) {
            NotePageProgress();
        } else if (!WaitAfterEmptyPage(nChnId)) {
            return false;
        }
    }
    return false;
}
