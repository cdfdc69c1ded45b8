/* The engine's debug commands, called by name from the platform console with
 * integers and strings; they report by printing. Ports outside 0..255 are
 * passed over. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGCMD_H
#define RENDIX_CORE_DEBUG_RDXDBGCMD_H

#include "rdxexport.h"

RDX_API int rdxhelp(void);

/* Status and errors */
RDX_API int rdxshowall(void);
RDX_API int rdxshow(int nPort);
RDX_API int rdxgeterror(int nPort);
RDX_API int rdxgettimer(int nPort);
RDX_API int rdxgetremain(int nPort);
RDX_API int rdxfilestatis(int nPort);
RDX_API int rdxgetdrawmode(int nPort);
RDX_API int rdxgetdrawnum(int nPort);
RDX_API int rdxgetdectype(int nPort);
RDX_API int rdxgetmodu(int nPort);
RDX_API int rdxgetosd(int nPort, const char *szPath);
RDX_API int rdxgetosdall(const char *szPathPrefix);
RDX_API int rdxgetcolor(int nPort, int nRegion);
RDX_API int rdxgetvolume(int nPort);
RDX_API int rdxgetcapmute(int nPort);
RDX_API int rdxgetcapvolume(int nPort);
RDX_API int rdxgetadpcm(int nPort);

/* Logging and switches */
RDX_API int rdxpl(int nLevel);
RDX_API int rdxtimer(int nLevel);
RDX_API int rdxlog(int nLevel, int bFile, int bTelnet, int bPrint, int bLogcat, const char *szDir, int nFiles);
RDX_API int rdxcallback(int nPort, int nNumber, int bEnable);
RDX_API int rdxreencmode(int nPort, int nMode);
/* Holds nBlocks (at most RDX_DBG_MALLOC_MAX) blocks of RDX_DBG_MALLOC_BLOCK
 * bytes until the next call, which frees them first; the number held. */
RDX_API int rdxmalloc(int nBlocks);
#define RDX_DBG_MALLOC_MAX 2048
#define RDX_DBG_MALLOC_BLOCK 524288

/* Registers every command above (and the other modules' help sections'
 * commands stay with their modules) under szModule. */
void RdxRegistDebugCmds(const char *szModule);

#endif
