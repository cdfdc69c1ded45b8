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

/* The media file library's form: the telnet window flag and the console port;
 * no module name, and the node and dispatch-message tables at the sizes the
 * other deliverables give (512 nodes, 1024 messages). */
#define ULX_DEFAULT_MAX_NODES 512
#define ULX_DEFAULT_MAX_DISPATCH 1024
BOOL UlxInit(BOOL bTelNetEnable, u16 wTelnetPort);
#endif

#endif
