/* The public header of pushed messages builds as C, for C callers of the SDK. */
#include <stddef.h>

#include "netsdkwsmsg.h"

_Static_assert(sizeof(TNetWsMsg) == 24, "message record on x86_64");

size_t WsMsgCSizeOfCmpAlarm(void);
size_t WsMsgCSizeOfCmpAlarm(void) { return sizeof(TNetCmpAlarmItem); }
