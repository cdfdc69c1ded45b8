/* Trace-flag bits and the trace line with a message dump (internal); the switches are the log settings. */
#ifndef ULX_APP_ULXTRACE_H
#define ULX_APP_ULXTRACE_H

#include "app/ulxmessage.h"
#include "log/ulxlogcfg.h"

/* Trace-flag bits of the platform and of each application. */
#define ULX_TRC_STATE 0x1u
#define ULX_TRC_MSG 0x2u
#define ULX_TRC_TIMER 0x4u

/* Formats the head line, appends the message dump and queues both as one log text. */
void MsgTrace(BOOL bScrn, BOOL bFile, const CMessage *pMsg, const char *szFormat, ...) ULX_PRINTF(4, 5);

#endif
