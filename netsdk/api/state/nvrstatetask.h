/*
 * Hooks of the state thread into subsystems that plug in beside it.
 * Each is a plain function pointer, set once at start-up; null leaves the
 * step out.
 */
#ifndef NETSDK_API_STATE_NVRSTATETASK_H
#define NETSDK_API_STATE_NVRSTATETASK_H

#include "netsdkstate.h"
#include "ulx/ulxtypes.h"

/* Closes the WebSocket connection of a session that the state thread dropped. */
typedef void (*PFNvrStateWsDisConnect)(u32 dwHandle);
void NvrStateSetWsDisConnectHook(PFNvrStateWsDisConnect pfDisConnect);

/*
 * The camera requests of camera sessions: the keep-alive and the alarm-state
 * request into a 4096-byte buffer (0 when the request stands there), and the
 * parser of the alarm-state answer (1 when understood). The camera layer's
 * own calls serve unless others are set here (null: back to those).
 */
typedef struct TNvrStateIpcCalls {
    int (*pfBuildKeepAlive)(char *pszBuf, const char *pszAuthInfo);
    int (*pfBuildAlarmState)(char *pszBuf, const char *pszAuthInfo);
    int (*pfParseAlarmState)(const char *pszText, TNetNvrState *ptState);
} TNvrStateIpcCalls;
void NvrStateSetIpcCallsHook(const TNvrStateIpcCalls *ptCalls);
/* The camera layer's keep-alive, alarm-state request and alarm-state parser: the calls that serve by default. */
const TNvrStateIpcCalls *IpcStateThreadCalls();

/* The thread's sleeps (the pause between passes and the one of a changed port); null: real time. */
typedef void (*PFNvrStateSleep)(u32 dwMs);
void NvrStateSetSleepForTest(PFNvrStateSleep pfSleep);

#endif
