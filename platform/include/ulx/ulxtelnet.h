/*
 * The telnet debug console of one copy of the platform library: one local
 * client at a time logs in and runs the registered debug commands (ulxcmd.h).
 * The console is also the screen of the platform log.
 */
#ifndef ULX_ULXTELNET_H
#define ULX_ULXTELNET_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ULX_TEL_MODULE_NUM 20
#define ULX_TEL_MODULE_NAME_LEN 32 /* at most 31 characters */
#define ULX_TEL_PROMPT_LEN 22      /* at most 21 characters */
#define ULX_TEL_USER_LEN 20        /* user name and password: at most 19 characters */
#define ULX_TEL_LINE_LEN 100

/* Start-up: opens the listening socket on 127.0.0.1 at wPort, or at the first
 * free port from 2500 to 7999 when wPort is 0 or taken. FALSE when no port works. */
ULX_API BOOL UlxTelInit(u16 wPort);
/* The console task; start-up runs it on its own thread ("UlxTeleDeamon") with
 * the port as its parameter. It ends once the platform's quitting flag is set. */
void *UlxTeleDeamon(void *pParam);
/* The port the console listens on (0 before UlxTelInit succeeded). */
u16 UlxTelPort(void);
/* Opens a terminal with the telnet client on the console (start-up with bTelNetEnable). */
void UlxTelOpenWindow(void);
/* Shut-down: closes the client and listening sockets and the window opened above. */
void UlxTelClose(void);

/* Console output: sends dwLen bytes to the connected client, each line feed
 * as line feed and carriage return. 0 when the text is null or no client is
 * connected and logged in, else 1. The log delivers every screen line
 * through it. */
ULX_API BOOL UlxTelWrite(const char *szText, u32 dwLen);
/* TRUE while a client is connected and logged in. */
BOOL UlxTelClientConnected(void);

/* Adds a module whose registered commands the console may call; it is known
 * when commands are registered under its name, or it is a loaded shared object
 * or the program itself. FALSE when unknown or when all 20 entries are used. */
ULX_API BOOL UlxRegistModule(const char *szModule);
/* The name in the prompt "name->"; FALSE when longer than 21 characters. */
ULX_API BOOL UlxSetPrompt(const char *szName);
/* The console's login settings (each at most 19 characters; empty by default,
 * when two empty lines log in). A deployment sets them from its configuration,
 * or through the environment variables ULX_TELNET_USER and ULX_TELNET_PASSWORD,
 * which UlxTelInit reads. */
ULX_API BOOL UlxSetTeleUserPwd(const char *szUser, const char *szPassword);

#ifdef ULX_VARIANT_RENDIX
/* 0 closes the console, 1 accepts local clients only, 2 lifts that check;
 * 1 and 2 reopen a closed console. Only while the platform is started. */
ULX_API BOOL UlxSetTeleMode(u32 dwMode);
ULX_API BOOL UlxUnregistModule(const char *szModule);
#endif

#ifdef __cplusplus
}
#endif

#endif
