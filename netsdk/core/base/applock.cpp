// Locks of two kinds: a counting semaphore, or a critical section that its
// owner may enter again (as the critical sections the callers expect).
#include <pthread.h>

#include "appbase.h"
#include "appbaselog.h"
#include "applockint.h"
#include "appmemblock.h"
#include "ulx/ulxos.h"

// bCriticalSection is fixed at creation and tells which member is live: the mutex when it is 1,
// the semaphore when it is 0. The other must not be used; the mutex is not even initialised in a
// semaphore lock.
struct TAppLock {
    uint32_t bCriticalSection;
    ULX_SEM_HANDLE hSemaphore;
    pthread_mutex_t tCriticalSection;
};

namespace {
// The attribute object is needed only while the mutex is being made, so it is destroyed on success
// and failure alike.
bool InitCriticalSection(pthread_mutex_t *ptMutex)
{
    pthread_mutexattr_t tAttr;
    if (pthread_mutexattr_init(&tAttr) != 0) {
        return false;
    }
    bool bOk = pthread_mutexattr_settype(&tAttr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(ptMutex, &tAttr) == 0;
    pthread_mutexattr_destroy(&tAttr);
    return bOk;
}
}  // namespace

// A dwMaxCount of 0 is refused for both kinds, although a critical section uses neither count.
// dwInitCount is the number of places free at the start. On failure the handle is left null.
uint32_t AppLockCreate(HAppMemPool hMemPool, uint32_t dwMaxCount, uint32_t dwInitCount, int32_t bCriticalSection,
                       HAppLock *phLock)
{
    if (phLock == nullptr) {
        return APP_ERR_INVALID;
    }
    *phLock = nullptr;
    if (dwMaxCount == 0) {
        return APP_ERR_INVALID;
    }
    TAppLock *ptLock = static_cast<TAppLock *>(APP_MALLOC(hMemPool, sizeof(TAppLock)));
    if (ptLock == nullptr) {
        return APP_ERR_NO_MEMORY;
    }
    ptLock->bCriticalSection = bCriticalSection != 0 ? 1 : 0;
    ptLock->hSemaphore = nullptr;
    if (ptLock->bCriticalSection) {
        if (!InitCriticalSection(&ptLock->tCriticalSection)) {
            APP_FREE(ptLock);
            return APP_ERR_FAILED;
        }
    } else {
        ptLock->hSemaphore = UlxOsSemCreate(dwInitCount, dwMaxCount);
        if (ptLock->hSemaphore == nullptr) {
            APP_FREE(ptLock);
            return APP_ERR_FAILED;
        }
    }
    *phLock = ptLock;
    return APP_OK;
}

// A timeout of 0 means wait without limit, not a single try. A critical section ignores the
// timeout and waits until it gets the mutex, so APP_ERR_TIMEOUT comes only from a semaphore.
uint32_t AppLockTakeByTime(HAppLock hLock, uint32_t dwTimeoutMs)
{
    if (hLock == nullptr) {
        return APP_ERR_INVALID;
    }
    if (hLock->bCriticalSection) {
        return pthread_mutex_lock(&hLock->tCriticalSection) == 0 ? APP_OK : APP_ERR_FAILED;
    }
    if (dwTimeoutMs == 0) {
        // A wait without limit that returns has failed: never report it as taken.
        return UlxOsSemTake(hLock->hSemaphore, ULX_WAIT_FOREVER) ? APP_OK : APP_ERR_FAILED;
    }
    return UlxOsSemTake(hLock->hSemaphore, dwTimeoutMs) ? APP_OK : APP_ERR_TIMEOUT;
}

// A critical section must be given back by the thread that took it, once for each take; from
// another thread the unlock fails and gives APP_ERR_FAILED.
uint32_t AppLockGive(HAppLock hLock)
{
    if (hLock == nullptr) {
        return APP_ERR_INVALID;
    }
    if (hLock->bCriticalSection) {
        return pthread_mutex_unlock(&hLock->tCriticalSection) == 0 ? APP_OK : APP_ERR_FAILED;
    }
    return UlxOsSemGive(hLock->hSemaphore) ? APP_OK : APP_ERR_FAILED;
}

// The handle is invalid afterwards, as the record itself is freed last. Null is accepted, so a
// container without a lock can call this too.
void AppLockDestroy(HAppLock hLock)
{
    if (hLock == nullptr) {
        return;
    }
    if (hLock->bCriticalSection) {
        pthread_mutex_destroy(&hLock->tCriticalSection);
    } else {
        UlxOsSemDelete(hLock->hSemaphore);
    }
    APP_FREE(hLock);
}

// The 0 asks for the wait without limit. The result is not passed on; a caller that needs it uses
// AppLockTakeByTime.
void AppLockEnter(HAppLock hLock)
{
    if (hLock != nullptr) {
        AppLockTakeByTime(hLock, 0);
    }
}

void AppLockLeave(HAppLock hLock)
{
    if (hLock != nullptr) {
        AppLockGive(hLock);
    }
}
