// Scoped semaphore lock.
#include "core/task/semlock.h"

// Holds a semaphore for a scope: m_bLocked records a successful take, so Release and the
// destructor give back only what was taken, and a null pointer or handle leaves it unlocked.
CSemLock::CSemLock(ULX_SEM_HANDLE *phSem) : m_phSem(phSem), m_bLocked(FALSE)
{
    if (m_phSem != nullptr && *m_phSem != nullptr && UlxOsSemTake(*m_phSem, ULX_WAIT_FOREVER)) {
        m_bLocked = TRUE;
    }
}

CSemLock::~CSemLock()
{
    Release();
}

void CSemLock::Release()
{
    if (m_bLocked && UlxOsSemGive(*m_phSem)) {
        m_bLocked = FALSE;
    }
}

void CSemLock::CloseSem(ULX_SEM_HANDLE *phSem)
{
    if (phSem != nullptr && *phSem != nullptr) {
        UlxOsSemDelete(*phSem);
        *phSem = nullptr;
    }
}
