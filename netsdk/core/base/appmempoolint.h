// Pool internals that the tests reach.
#ifndef NETSDK_CORE_BASE_APPMEMPOOLINT_H
#define NETSDK_CORE_BASE_APPMEMPOOLINT_H

#include "appmempool.h"

// The pool's own lock (null for a pool made without one).
HAppLock AppMemPoolLockOf(HAppMemPool hMemPool);

#endif
