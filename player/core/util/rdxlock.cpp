/*
 * Wraps a recursive pthread mutex: the thread that holds it may lock again, and each lock needs
 * its own unlock; the scoped guard pairs the two and does nothing for a null lock.
 */
#include "rdxlock.h"

CRdxLock::CRdxLock()
{
    pthread_mutexattr_t tAttr;
    pthread_mutexattr_init(&tAttr);
    pthread_mutexattr_settype(&tAttr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_tCs, &tAttr);
    pthread_mutexattr_destroy(&tAttr);
}

CRdxLock::~CRdxLock()
{
    pthread_mutex_destroy(&m_tCs);
}

void CRdxLock::Lock()
{
    pthread_mutex_lock(&m_tCs);
}

void CRdxLock::Unlock()
{
    pthread_mutex_unlock(&m_tCs);
}

CAutoLock::CAutoLock(CRdxLock *pLock) : m_pCs(pLock != nullptr ? &pLock->m_tCs : nullptr)
{
    if (m_pCs != nullptr) {
        pthread_mutex_lock(m_pCs);
    }
}

CAutoLock::~CAutoLock()
{
    if (m_pCs != nullptr) {
        pthread_mutex_unlock(m_pCs);
        m_pCs = nullptr;
    }
}
