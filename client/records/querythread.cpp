/*
 * Carries the stop and stall handling of a search: pages with items restart a clock, and empty
 * ones are retried until it passes the bound.
 */
#include "querythread.h"

#include "clientlog.h"
#include "tickcount.h"

CQueryThreadBase::CQueryThreadBase(QObject *pParent) : QThread(pParent), m_fnTick(GetTickCount) {}

void CQueryThreadBase::Stop()
{
    m_bStop = true;
    quit();
    wait();
    AfterLastRun();
}

void CQueryThreadBase::SetStallBound(uint32_t dwBoundMs, TTickSource fnTick)
{
    m_dwStallBoundMs = dwBoundMs;
    m_fnTick = fnTick ? fnTick : TTickSource(GetTickCount);
}

void CQueryThreadBase::BeginChannelPages()
{
    m_dwLastProgress = m_fnTick();
}

void CQueryThreadBase::NotePageProgress()
{
    m_dwLastProgress = m_fnTick();
}

bool CQueryThreadBase::WaitAfterEmptyPage(int nChnId)
{
    // Short naps, so that a stop request is seen within one of them.
    for (int nSlept = 0; nSlept < EMPTY_PAGE_WAIT_MS && !m_bStop; nSlept += 20) {
        msleep(20);
    }
    // Unsigned subtraction stays right when the tick count wraps: 10 less 4294967290 gives 16.
    if (m_fnTick() - m_dwLastProgress < m_dwStallBoundMs) {
        return true;
    }
    SCENARA_LOG(2, "channel %d: no items for %u ms, given up\n", nChnId, m_dwStallBoundMs);
    return false;
}
