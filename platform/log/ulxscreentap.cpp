// The screen tap that tests read.
#include "ulx/ulxlogtap.h"

#include "core/ulxglobal.h"

// Collects the text shown on the screen for as long as the object lives, marking the platform as
// started meanwhile if it was not, and hands it out through Text().
CUlxScreenTap::CUlxScreenTap(bool bAsClient) : m_bMarkedStarted(!g_tUlx.bInitd)
{
    if (m_bMarkedStarted) {
        g_tUlx.bInitd = TRUE;
    }
    UlxLogSetScreenTap(OnText, this, bAsClient ? TRUE : FALSE);
}

CUlxScreenTap::~CUlxScreenTap()
{
    // Removed first: this waits for an OnText call in progress, which still uses the members.
    UlxLogSetScreenTap(nullptr, nullptr, FALSE);
    if (m_bMarkedStarted) {
        g_tUlx.bInitd = FALSE;
    }
}

std::string CUlxScreenTap::Text()
{
    // Waits before taking the lock, because OnText needs that lock to deliver the lines still
    // queued.
    UlxLogWaitIdle(5000);
    std::lock_guard<std::mutex> g(m_tLock);
    std::string s;
    // The swap also empties the store, so each call returns only what came since the last one.
    s.swap(m_sText);
    return s;
}

void CUlxScreenTap::OnText(const char *szText, u32 dwLen, void *pCtx)
{
    CUlxScreenTap *p = static_cast<CUlxScreenTap *>(pCtx);
    std::lock_guard<std::mutex> g(p->m_tLock);
    p->m_sText.append(szText, dwLen);
}
