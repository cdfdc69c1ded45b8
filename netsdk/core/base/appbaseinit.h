// Start-up internals that the tests reach.
#ifndef NETSDK_CORE_BASE_APPBASEINIT_H
#define NETSDK_CORE_BASE_APPBASEINIT_H

#include <stdint.h>

uint32_t AppBaseInitTimes(void);
// Forgets the count and the module registration (tests only).
void AppBaseResetForTest(void);
// Starts the platform library; 1 when this call started it.
int AppBaseStartUlx(int32_t bTelNetEnable, uint16_t wTelnetPort, const char *szModuleName, uint32_t dwMaxNodeNum,
                    uint32_t dwMaxDispatchMsg);

#endif
