/* Scoped lock over a count-1 semaphore, taken without time-out. */
#ifndef NETSDK_CORE_TASK_SEMLOCK_H
#define NETSDK_CORE_TASK_SEMLOCK_H

#include "ulx/ulxos.h"

class CSemLock {
public:
    /* Takes *phSem when phSem and *phSem are set; Locked() says whether it holds it. */
    explicit CSemLock(ULX_SEM_HANDLE *phSem);
    ~CSemLock();
    CSemLock(const CSemLock &) = delete;
    CSemLock &operator=(const CSemLock &) = delete;

    BOOL Locked() const { return m_bLocked; }
    /* Gives the semaphore back once. */
    void Release();
    /* Deletes the semaphore that phSem names and clears the handle. */
    static void CloseSem(ULX_SEM_HANDLE *phSem);

private:
    ULX_SEM_HANDLE *m_phSem;
    BOOL m_bLocked;
};

#endif
