/* Holds a platform semaphore for one scope (internal). */
#ifndef ULX_LOG_ULXSEMHOLD_H
#define ULX_LOG_ULXSEMHOLD_H

#include "ulx/ulxbase.h"

class CUlxSemHold {
public:
    explicit CUlxSemHold(ULX_SEM_HANDLE h) : m_h(h) { UlxSemTakeByTime(m_h); }
    ~CUlxSemHold() { UlxSemGive(m_h); }
    CUlxSemHold(const CUlxSemHold &) = delete;
    CUlxSemHold &operator=(const CUlxSemHold &) = delete;

private:
    ULX_SEM_HANDLE m_h;
};

#endif
