// Taking and giving an optional lock: containers made without one skip it.
#ifndef NETSDK_CORE_BASE_APPLOCKINT_H
#define NETSDK_CORE_BASE_APPLOCKINT_H

#include "appbase.h"

// Waits without limit; a null lock is nothing to take.
void AppLockEnter(HAppLock hLock);
void AppLockLeave(HAppLock hLock);

#endif
