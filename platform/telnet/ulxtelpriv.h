/* Console internals shared by its sources and tests. */
#ifndef ULX_TELNET_ULXTELPRIV_H
#define ULX_TELNET_ULXTELPRIV_H

#include <sys/types.h>

#include "ulx/ulxcmd.h"
#include "ulx/ulxtelnet.h"

/* The telnet negotiation filter: consumes option bytes from the client. */
typedef struct TUlxTelFilter {
    BOOL bIac;     /* IAC seen, command byte expected */
    u32 dwMode;    /* 0 data, 1 option byte expected, 2 inside a subnegotiation */
    u32 dwSubNum;  /* subnegotiation bytes skipped */
} TUlxTelFilter;

void UlxTelFilterReset(TUlxTelFilter *ptFilter);
/* TRUE when the byte is input, FALSE when the filter consumed it. */
BOOL UlxTelFilterByte(TUlxTelFilter *ptFilter, u8 byData);

#define ULX_TEL_MAX_ARGS 10

/* A parsed command line; pointers point into the line that was parsed. */
enum EUlxTelArgKind { ULX_TEL_ARG_NONE = 0, ULX_TEL_ARG_NUMBER, ULX_TEL_ARG_TEXT, ULX_TEL_ARG_CHAR };

typedef struct TUlxTelCmdLine {
    const char *szCmd;
    u32 dwArgNum;
    intptr_t anArg[ULX_TEL_MAX_ARGS];
    u32 aeKind[ULX_TEL_MAX_ARGS];
} TUlxTelCmdLine;

/* Splits szLine in place; FALSE for unbalanced quotes or a bad character literal. */
BOOL UlxTelParseLine(char *szLine, TUlxTelCmdLine *ptCmd);

/* Runs a logged-in command line (built-ins or registered commands); its output
 * goes to the screen. Returns FALSE when the line was "bye". */
BOOL UlxTelRunLine(char *szLine);

/* The user owning the other end of a connection made on this machine; FALSE
 * when the kernel's socket tables do not list it (a peer on another host). */
BOOL UlxTelPeerUid(int s, uid_t *puid);

/* The console task's own services for the built-ins. */
void UlxTelSend(const char *szText);
void UlxTelBye(void);

#endif
