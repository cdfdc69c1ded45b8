/* Start-up state of one copy of the platform library. */
#ifndef ULX_ULXCORE_H
#define ULX_ULXCORE_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts this copy of the platform: 1 when this call started it; 0 when it
 * was already started or a step failed (a failed start undoes its steps). */
ULX_API BOOL UlxInit(BOOL bTelNetEnable, u16 wTelnetPort, const char *szModuleName, u32 dwMaxNodeNum,
                     u32 dwMaxDispatchMsg);
/* Stops the copy; nothing happens when it is not started. */
ULX_API void UlxQuit(void);
ULX_API BOOL IsUlxInitd(void);

#ifdef __cplusplus
}
#endif

#endif
