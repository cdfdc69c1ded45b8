/* The engine's life cycle and log configuration. Start the engine with
 * PLAYVX_Startup before opening ports and end every start with one
 * PLAYVX_Cleanup; the last clean-up stops everything that was started. */
#ifndef RENDIX_RDXPLAY_H
#define RENDIX_RDXPLAY_H

#include "rdxexport.h"

/* The number PLAYVX_GetVersion returns: version 1.2, build 4293. */
#define PLAYVX_VERSION 0x010210C5

/* 1, or 0 when the first start-up could not switch the debug console on (the
 * engine is started and counted all the same). */
RDX_API int PLAYVX_Startup(void);
RDX_API void PLAYVX_Cleanup(void);
/* Flags and level mask as RdxConfigLog takes them (flag 8 writes "rendix.log"
 * into szDir); nFileCount 0 or less means 32. Usable before PLAYVX_Startup,
 * which applies the configuration again. 1 when configured, else 0. */
RDX_API int PLAYVX_SetLogConfig(unsigned dwFlags, unsigned dwLevelMask, const char *szDir, int nFileCount);
/* Console mode 0 off, 1 and 2 on (the console accepts local clients only in
 * either mode), and its login (each at most 19 characters). 1 or 0. */
RDX_API int PLAYVX_SetUlxParameter(int nMode, const char *szUser, const char *szPassword);
/* PLAYVX_VERSION; writes the version texts of the engine's modules to the log. */
RDX_API int PLAYVX_GetVersion(void);

/* Opens a play port for a company key: null, "" or "vexanor" the engine's
 * own kind; "dh", "hk", "td" a vendor adapter; any other key (letters, digits,
 * '_' and '-', at most 31) a GA/T 669 port of that company. 1 and the port
 * number in *pPort, or 0 (*pPort -1 when the port table is full or the engine
 * is not started). */
RDX_API int PLAYVX_GetPortExt(const signed char *szCompany, int bHw, int *pPort);
/* PLAYVX_GetPortExt, then for the own kind hardware decoding on (bHw 1-3) or
 * off (0). */
RDX_API int PLAYVX_GetPort(const char *szCompany, int bHw, int *pPort);
/* Names the library of a GA/T 669 company (a path of at most 512 characters;
 * null: the company name itself). Only while no port is open, and not once a
 * port of the company has loaded its library. 1 or 0. */
RDX_API int PLAYVX_RegisterCompany(const char *szCompany, const char *szPath);
/* Closes the port and destroys its object; a free port number is ignored. */
RDX_API void PLAYVX_FreePort(int nPort);
/* Hardware decoding for the port's next decoder start. 1, or 0 for a free port. */
RDX_API int PLAYVX_EnableHwAcceleration(int nPort, int bEnable);

#endif
