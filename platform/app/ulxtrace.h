/* Message trace switches and the trace line with a message dump (internal). */
#ifndef ULX_APP_ULXTRACE_H
#define ULX_APP_ULXTRACE_H

#include "app/ulxmessage.h"

/* Trace-flag bits of the platform and of each application. */
#define ULX_TRC_STATE 0x1u
#define ULX_TRC_MSG 0x2u
#define ULX_TRC_TIMER 0x4u

typedef struct TUlxMsgTrace {
    u16 wScrnTraceFlag; /* the platform's global screen trace flag */
    u16 wFileTraceFlag; /* and its file trace flag */
    BOOL bSendTrc;      /* node send trace */
    BOOL bRcvTrc;       /* node receive trace */
    BOOL bLongMsgTrc;   /* dump up to 1136 content bytes instead of 160 */
} TUlxMsgTrace;

extern TUlxMsgTrace g_tUlxTrace;

/* Formats the head line, appends the message dump and queues both as one log text. */
void MsgTrace(BOOL bScrn, BOOL bFile, const CMessage *pMsg, const char *szFormat, ...) ULX_PRINTF(4, 5);

#endif
