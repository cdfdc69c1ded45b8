/* What the state thread's loop and its query share. */
#ifndef NETSDK_API_STATE_NVRSTATETASK_INT_H
#define NETSDK_API_STATE_NVRSTATETASK_INT_H

#include "api/state/nvrstatetask.h"

void NvrStateSleep(u32 dwMs);
/* The camera calls in use. */
const TNvrStateIpcCalls *NvrStateIpcCalls();
void NvrStateWsDisConnect(u32 dwHandle);

#endif
