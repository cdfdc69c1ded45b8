/* A scoped timer for one step of work: logs when the step took at least the
 * upper bound or less than the lower bound, and can report a call rate. */
#ifndef RENDIX_RDXFREQ_H
#define RENDIX_RDXFREQ_H

#ifndef __cplusplus
#error "rdxfreq.h declares C++ classes"
#endif

#include <stdint.h>

#include "rdxexport.h"

class RDX_CLASS CMfxDecFrequency {
public:
    /* Active only when nLevel <= dwPrintLevel at construction; an inactive
     * object measures and logs nothing. Bounds are in milliseconds. */
    CMfxDecFrequency(const char *szName, int nPort, int nLine, int nLevel, int nUpperMs, int nLowerMs);
    virtual ~CMfxDecFrequency();
    CMfxDecFrequency(const CMfxDecFrequency &) = delete;
    CMfxDecFrequency &operator=(const CMfxDecFrequency &) = delete;
    /* A lap: logs an interval above the upper bound (strictly) or below the
     * lower one; every 5000 ms step computes the call rate, logged when
     * nPrintRate is 1. Returns milliseconds since construction. */
    double GetInsertInter(int nPrintRate);

    /* Objects whose level is above it are inactive. The library binds its own
     * references to itself: callers read and write it through RdxConfigTimer
     * or from position-independent code. */
    static int dwPrintLevel;

private:
    int GetInsertTime();

    int m_nCalls;
    int64_t m_llStart;
    double m_dfCurrent;
    double m_dfPrevious;
    char m_achName[128];
    int m_nPort;
    int m_nLine;
    int m_nPrintLevelSeen;
    int m_nLevel;
    int m_nRate;
    int m_nRateWindow;
    int m_nCallsAtRate;
    double m_dfRateTime;
    int m_nUpperMs;
    int m_nLowerMs;

    static int bFreq;
    static double dfFreq;
};

/* Sets CMfxDecFrequency::dwPrintLevel; returns 0. */
RDX_API int RdxConfigTimer(int nLevel);

#endif
