// The scoped timer. Whether an object measures is settled when it is built,
// so changing the print level affects only objects built afterwards.
#include "rdxfreq.h"

#include <limits.h>
#include <stdio.h>

#include <mutex>

#include "core/util/rdxclock.h"
#include "rdxlog.h"

int CMfxDecFrequency::dwPrintLevel = 0;
int CMfxDecFrequency::bFreq = 0;
double CMfxDecFrequency::dfFreq = 0.0;

namespace {
const int kRateWindowMs = 5000;
std::once_flag g_tFreqOnce;

// The console thread sets the level while engine threads build timers.
int PrintLevel()
{
    return __atomic_load_n(&CMfxDecFrequency::dwPrintLevel, __ATOMIC_RELAXED);
}
}  // namespace

CMfxDecFrequency::CMfxDecFrequency(const char *szName, int nPort, int nLine, int nLevel, int nUpperMs, int nLowerMs)
    : m_nCalls(0),
      m_llStart(0),
      m_dfCurrent(0.0),
      m_dfPrevious(0.0),
      m_achName(),
      m_nPort(0),
      m_nLine(0),
      m_nPrintLevelSeen(PrintLevel()),
      m_nLevel(nLevel),
      m_nRate(0),
      m_nRateWindow(0),
      m_nCallsAtRate(0),
      m_dfRateTime(0.0),
      m_nUpperMs(nUpperMs),
      m_nLowerMs(nLowerMs)
{
    if (m_nLevel > m_nPrintLevelSeen) {
        return;  // inactive
    }
    std::call_once(g_tFreqOnce, [] {
        dfFreq = RdxPerfFrequency();
        bFreq = 1;
    });
    m_llStart = RdxPerfCounter();
    snprintf(m_achName, sizeof(m_achName), "%s", szName != nullptr ? szName : "");
    m_nPort = nPort;
    m_nLine = nLine;
}

CMfxDecFrequency::~CMfxDecFrequency()
{
    if (GetInsertTime() != 1) {
        return;
    }
    const double dfInterval = m_dfCurrent - m_dfPrevious;
    if ((dfInterval >= m_nUpperMs || dfInterval < m_nLowerMs) && dfInterval > 0) {
        RdxPrintLog(RDX_LOG_WARN, m_achName, "[%d]<outtime>line:%d num: %d; time: %lf; interval: %f", m_nPort,
                    m_nLine, m_nCalls, m_dfCurrent, dfInterval);
    }
}

// An inactive object has no start time, so it takes no measurement at all
// (its counter value would be time since boot, not since construction).
int CMfxDecFrequency::GetInsertTime()
{
    if (m_nLevel > m_nPrintLevelSeen) {
        return 0;
    }
    const int64_t llNow = RdxPerfCounter();
    if (dfFreq > 0) {
        m_dfPrevious = m_dfCurrent;
        m_dfCurrent = static_cast<double>(llNow - m_llStart) * 1000.0 / dfFreq;
    }
    m_nCalls++;
    return 1;
}

double CMfxDecFrequency::GetInsertInter(int nPrintRate)
{
    if (GetInsertTime() == 1) {
        const double dfInterval = m_dfCurrent - m_dfPrevious;
        if ((dfInterval > m_nUpperMs || dfInterval < m_nLowerMs) && dfInterval > 0) {
            RdxPrintLog(RDX_LOG_WARN, m_achName, "[%d]<intertime>line:%d num: %d; time: %lf; interval: %f", m_nPort,
                        m_nLine, m_nCalls, m_dfCurrent, dfInterval);
        }
    }
    const double dfElapsed = m_dfCurrent - m_dfRateTime;
    const int nElapsed = dfElapsed >= INT_MAX ? INT_MAX : static_cast<int>(dfElapsed);
    // The window advances by whole steps, not to the current time.
    if (static_cast<double>(m_nRateWindow) + kRateWindowMs < m_dfCurrent && nElapsed > 0) {
        m_nRateWindow += kRateWindowMs;
        m_dfRateTime = m_dfCurrent;
        m_nRate = static_cast<int>(static_cast<int64_t>(m_nCalls - m_nCallsAtRate) * 1000 / nElapsed);
        m_nCallsAtRate = m_nCalls;
        if (nPrintRate == 1) {
            RdxPrintLog(RDX_LOG_ERROR, m_achName, "[%d]<framerate>%d line:%d num: %d; time: %lf", m_nPort, m_nRate,
                        m_nLine, m_nCalls, m_dfCurrent);
        }
    }
    return m_dfCurrent;
}

int RdxConfigTimer(int nLevel)
{
    __atomic_store_n(&CMfxDecFrequency::dwPrintLevel, nLevel, __ATOMIC_RELAXED);
    return 0;
}
