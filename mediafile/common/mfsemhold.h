/* Holds a binary semaphore of the library for one scope. */
#ifndef MEDIAFILE_MFSEMHOLD_H
#define MEDIAFILE_MFSEMHOLD_H

#include "ulx/ulxbase.h"

class CSemHold {
public:
    explicit CSemHold(ULX_SEM_HANDLE hSem) : m_hSem(hSem) { UlxSemTake(m_hSem); }
    ~CSemHold() { UlxSemGive(m_hSem); }
    CSemHold(const CSemHold &) = delete;
    CSemHold &operator=(const CSemHold &) = delete;

private:
    ULX_SEM_HANDLE m_hSem;
};

#endif
