/* The engine's mutual exclusion: a recursive lock (the engine re-enters its
 * own locks on one thread) and a scoped guard. */
#ifndef RENDIX_RDXLOCK_H
#define RENDIX_RDXLOCK_H

#ifndef __cplusplus
#error "rdxlock.h declares C++ classes"
#endif

#include <pthread.h>

#include "rdxexport.h"

class RDX_CLASS CRdxLock {
public:
    CRdxLock();
    ~CRdxLock();
    CRdxLock(const CRdxLock &) = delete;
    CRdxLock &operator=(const CRdxLock &) = delete;
    void Lock();
    void Unlock();

private:
    friend class CAutoLock;
    pthread_mutex_t m_tCs;
};

/* Enters the lock for its lifetime; a null lock guards nothing. A guard is not
 * copied: a copy would leave the lock once more than it was entered. */
class RDX_CLASS CAutoLock {
public:
    explicit CAutoLock(CRdxLock *pLock);
    virtual ~CAutoLock();
    CAutoLock(const CAutoLock &) = delete;
    CAutoLock &operator=(const CAutoLock &) = delete;

private:
    pthread_mutex_t *m_pCs;
};

#endif
