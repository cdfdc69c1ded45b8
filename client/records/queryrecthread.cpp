/*
 * Runs a recording search on a worker thread, one device task per channel condition. SetQueryCond
 * stores the conditions before the thread starts. run() then prepares the summer-time years, opens
 * a task, lets FetchPages read it page by page and AppendItem clip and split each recording, and
 * emits the channel's vector once its pages are complete. The item count runs over all channels,
 * so the limit can end the search in the middle of one. The stop flag is polled between channels,
 * pages and naps, and SignalIsDone closes the run in either case.
 */
#include "queryrecthread.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "clientlog.h"
#include "datamgr.h"
#include "localtimetext.h"
#include "summertimemgr.h"

namespace {
const char kDstMark[] = ".000 DST";

uint32_t RecLoginHandle()
{
    return CDataMgr::GetInstance()->GetLoginHandle();
}

// Appends szTail when the whole text still fits the field.
void AppendToText(char *szText, size_t nSize, const char *szTail)
{
    // strnlen keeps the read inside the field even without a terminator; the length is then nSize
    // and nothing is appended. The strict comparison leaves room for the terminator: 19 characters
    // plus the 8 of kDstMark need a field of at least 28.
    const size_t nLen = strnlen(szText, nSize);
    if (nLen + strlen(szTail) < nSize) {
        memcpy(szText + nLen, szTail, strlen(szTail) + 1);
    }
}

void CopyText(char *szTo, size_t nSize, const char *szFrom)
{
    snprintf(szTo, nSize, "%s", szFrom);
}

// Milliseconds less the seconds, never below 0.
uint32_t Shorten(uint32_t dwMs, uint32_t dwSec)
{
    // Widened first, because seconds times 1000 pass 32 bits above 4294967 s. With 90000 ms and 30
    // s the result is 60000.
    const uint64_t qwCut = static_cast<uint64_t>(dwSec) * 1000;
    return qwCut < dwMs ? static_cast<uint32_t>(dwMs - qwCut) : 0;
}
}  // namespace

CQueryRecThread::CQueryRecThread(QObject *parent, bool bLimitNum) : CQueryThreadBase(parent), m_bLimitNum(bLimitNum)
{
    RegisterRecordMetaTypes();
}

CQueryRecThread::~CQueryRecThread()
{
    // Must happen here and not only in the base: run() uses members of this class, which are gone
    // before the base destructor starts.
    Stop();
}

void CQueryRecThread::SetQueryCond(QVector<TNetQueryRecCond> vecCond, bool bClipToRange)
{
    AfterLastRun();
    m_vecQueryCond = vecCond;
    m_bClipToRange = bClipToRange;
    // A flag left set by an earlier Stop() would end the next run before its first channel.
    m_bStop = false;
}

void CQueryRecThread::PrepareSummerTime()
{
    if (m_vecQueryCond.isEmpty()) {
        return;
    }
    CSummerTimeMgr *pSummer = CSummerTimeMgr::GetInstance();
    // The first condition's times stand for all channels, so the conditions of one search are
    // expected to share one range.
    const TNetQueryRecCond &tFirst = m_vecQueryCond.first();
    const int nStartYear = atoi(tFirst.szStartTime);
    // The calendar's years bound the loop whatever the texts say.
    const int nEndYear = qMin(atoi(tFirst.szEndTime), 2037);
    pSummer->UpdateSummerInfo(nStartYear);
    if (pSummer->IsSummerEnabled(nStartYear)) {
        for (int nYear = nStartYear + 1; nYear <= nEndYear; nYear++) {
            pSummer->UpdateSummerInfo(nYear);
        }
    }
    if (pSummer->IsInRepeatHour(tFirst.szStartTime)) {
        // The mark goes into the stored conditions, so both the device request and the range start
        // in FetchPages see it.
        for (TNetQueryRecCond &tCond : m_vecQueryCond) {
            if (strstr(tCond.szStartTime, "DST") == nullptr) {
                AppendToText(tCond.szStartTime, sizeof(tCond.szStartTime), kDstMark);
            }
        }
    }
}

void CQueryRecThread::run()
{
    // Declared first and so destroyed last: the mark is set after ptList is freed and the last
    // member is read.
    const CRunEnd tRunEnd(this);
    m_nCount = 0;
    m_bCameraSession = CDataMgr::GetInstance()->IsCameraSession();
    if (!m_bCameraSession) {
        PrepareSummerTime();
    }
    // One answer record for every page of the run (about 130 KB).
    std::unique_ptr<TNetChnRecList> ptList(new TNetChnRecList);
    for (const TNetQueryRecCond &tCond : qAsConst(m_vecQueryCond)) {
        if (m_bStop) {
            break;
        }
        if (tCond.nChnId < 0) {
            continue;
        }
        // Preset to a value that reads as -1 below, so an id that was not filled in fetches no
        // pages.
        uint32_t dwTaskId = static_cast<uint32_t>(-1);
        int nRet = NET_CreatQueryRecTask(RecLoginHandle(), tCond, &dwTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_CreatQueryRecTask failed, errorcode=%d\n", nRet);
            continue;
        }
        const int nTaskId = static_cast<int>(dwTaskId);
        if (nTaskId > 0) {
            QVector<TNetChnRecItem> vecItems;
            // A channel whose pages failed, stalled or were stopped hands over nothing, not a
            // partial list.
            if (FetchPages(dwTaskId, tCond, ptList.get(), &vecItems)) {
                emit SignalAddChnRec(tCond.nChnId, vecItems);
            }
        }
        nRet = NET_DestroyQueryRecTask(RecLoginHandle(), static_cast<uint32_t>(nTaskId));
        if (nRet != 0) {
            SCENARA_LOG(2, "[CRecRecSearchResultDlg::DoQueryTask] NET_DestroyQueryRecTask failed, errorcode=%d\n",
                        nRet);
        }
        // Sent before SignalIsDone and at most once per run, since the same condition leaves the
        // loop just below.
        if (LimitReached()) {
            emit SignalMaxNum();
        }
        if (m_bStop || LimitReached()) {
            break;
        }
    }
    emit SignalIsDone();
}

bool CQueryRecThread::FetchPages(uint32_t dwTaskId, const TNetQueryRecCond &tCond, TNetChnRecList *ptList,
                                 QVector<TNetChnRecItem> *pvecItems)
{
    memset(ptList, 0, sizeof(*ptList));
    // Item positions count from 1: after a full page of 150 the next request begins at 151.
    uint32_t dwBegin = 1;
    const uint32_t dwRangeStart = CSummerTimeMgr::GetInstance()->TimeStrToSec(tCond.szStartTime);
    const uint32_t dwRangeEnd = LocalTimeTextToSec(tCond.szEndTime);
    BeginChannelPages();
    while (!m_bStop) {
        const int nRet = NET_GetRecTaskResult(RecLoginHandle(), dwTaskId, dwBegin, PAGE_SIZE, ptList);
        if (nRet != 0) {
            SCENARA_LOG(2, "[CRecRecSearchResultDlg::DoQueryTask] NET_GetRecTaskResult failed, errorcode=%d\n", nRet);
            return false;
        }
        // The count comes from the device; bounding it keeps the loop inside atChnRecItem.
        const int nNum = qBound(0, ptList->nRecNum, static_cast<int>(NET_MAX_REC_ITEM_NUM));
        // The limit is tested before each item: with 3990 counted, a page of 150 adds ten more.
        for (int i = 0; i < nNum && !LimitReached(); i++) {
            m_nCount++;
            AppendItem(tCond, dwRangeStart, dwRangeEnd, ptList->atChnRecItem[i], pvecItems);
        }
        dwBegin += static_cast<uint32_t>(nNum);
        // Reaching the limit counts as success, so the items of the channel read so far are still
        // delivered.
        if (ptList->bIsFinished != 0 || LimitReached()) {
            return true;
        }
        if (nNum > 0) {
            NotePageProgress();
        } else if (!WaitAfterEmptyPage(tCond.nChnId)) {
            return false;
        }
    }
    return false;
}

// tItem is a copy, so clipping and splitting change it freely and leave the page as it was
// received.
void CQueryRecThread::AppendItem(const TNetQueryRecCond &tCond, uint32_t dwRangeStart, uint32_t dwRangeEnd,
                                 TNetChnRecItem tItem, QVector<TNetChnRecItem> *pvecItems)
{
    CSummerTimeMgr *pSummer = CSummerTimeMgr::GetInstance();
    uint32_t dwStart = pSummer->TimeStrToSec(tItem.szStartTime);
    // Taken from the unclipped start and kept in 64 bits, so it stays the true end after the front
    // is cut and cannot wrap.
    const uint64_t qwEnd = static_cast<uint64_t>(dwStart) + tItem.dwDuration / 1000;
    if (m_bClipToRange) {
        if (dwStart < dwRangeStart) {
            CopyText(tItem.szStartTime, sizeof(tItem.szStartTime), tCond.szStartTime);
            // A recording from 09:59:30 lasting 90000 ms, searched from 10:00:00, loses 30 s and
            // becomes 60000 ms from 10:00:00.
            tItem.dwDuration = Shorten(tItem.dwDuration, dwRangeStart - dwStart);
            dwStart = dwRangeStart;
            const int nYear = atoi(tItem.szStartTime);
            // The range start was typed without a mark; when it lies in the summer period, whose
            // end is exclusive, the clipped item gets mark and flag to match.
            if (pSummer->IsSummerEnabled(nYear) && strstr(tItem.szStartTime, "DST") == nullptr &&
                pSummer->GetSummerStartTime(nYear) <= dwRangeStart && dwRangeStart < pSummer->GetSummerEndTime(nYear)) {
                AppendToText(tItem.szStartTime, sizeof(tItem.szStartTime), kDstMark);
                tItem.bDst = 1;
            }
        }
        if (qwEnd > dwRangeEnd) {
            tItem.dwDuration = Shorten(tItem.dwDuration, static_cast<uint32_t>(qwEnd - dwRangeEnd));
        }
    }
    int nInSummer = 0;
    if (!m_bCameraSession &&
        pSummer->CheckSummerSpan(tItem.szStartTime, dwStart, tItem.dwDuration / 1000, tItem.bDst != 0, &nInSummer)) {
        int nLen1 = 0;
        int nLen2 = 0;
        char szSwitch[32] = {0};
        // A negative length would be a switch outside the recording: it stays whole.
        if (pSummer->SplitAtSummerSwitch(tItem.szStartTime, dwStart, tItem.dwDuration / 1000, nInSummer != 0, &nLen1,
                                         szSwitch, &nLen2) &&
            nLen1 >= 0 && nLen2 >= 0) {
            SCENARA_LOG(3, "bInSummer=%d, dwRecDur=%u, dwSplit1RecDur=%u, dwSplit2RecDur=%u\n", nInSummer,
                        tItem.dwDuration, static_cast<unsigned>(nLen1), static_cast<unsigned>(nLen2));
            // With 3600 s and a switch after 1200 s, the pieces are 1200000 ms and 2400000 ms. The
            // first keeps the original start and flag; a length of 0 means the recording begins at
            // the switch, so only the second piece is added.
            if (nLen1 != 0) {
                TNetChnRecItem tFirst = tItem;
                tFirst.dwDuration = static_cast<uint32_t>(nLen1) * 1000;
                pvecItems->append(tFirst);
            }
            snprintf(tItem.szStartTime, sizeof(tItem.szStartTime), nInSummer != 0 ? "%s DST" : "%s", szSwitch);
            tItem.bDst = nInSummer != 0 ? 1 : 0;
            tItem.dwDuration = static_cast<uint32_t>(nLen2) * 1000;
        }
    }
    pvecItems->append(tItem);
}
