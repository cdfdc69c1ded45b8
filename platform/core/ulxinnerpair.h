/* The internal loop-back socket pair that wakes the post daemon (internal). */
#ifndef ULX_CORE_ULXINNERPAIR_H
#define ULX_CORE_ULXINNERPAIR_H

#include "ulx/ulxbase.h"

#define ULX_INNER_FIRST_PORT 20010
#define ULX_INNER_LAST_PORT 20199

/* Opens the pair on 127.0.0.1; FALSE after the failure texts. */
BOOL UlxInnerPairOpen(ULX_SOCKET *psConn, ULX_SOCKET *psAcc);
void UlxInnerPairClose(ULX_SOCKET *psConn, ULX_SOCKET *psAcc);

/* For tests: another port range (0, 0 restores the one above), so that a test
 * that fills the range leaves other processes' start-ups alone. */
void UlxInnerPairSetRange(u16 wFirst, u16 wLast);
/* For tests: called with the port while the listener is open. */
typedef void (*PFUlxInnerProbe)(u16 wPort);
void UlxInnerPairSetProbe(PFUlxInnerProbe pfProbe);

#endif
