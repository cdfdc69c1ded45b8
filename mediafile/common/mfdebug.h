/*
 * Switches of the media file library, set by its console commands, and the
 * print helper every module uses. Each copy of the library (mediastowdll and
 * the player engine's) has its own set.
 */
#ifndef MEDIAFILE_MFDEBUG_H
#define MEDIAFILE_MFDEBUG_H

#include "ulx/ulxlog.h"
#include "ulx/ulxtypes.h"

/* vxmfiledebugon / vxmfiledebugoff */
extern BOOL g_bVxmFileDebug;
/* vxmfiletimeron / vxmfiletimeroff */
extern BOOL g_bVxmFileTimerTrace;
/* vxmfiledebug <level>: timing prints of the file layer and the MP4 library */
extern u32 g_dwVxmFileDebugLevel;
/* asfmem <n>: memory prints of the ASF library */
extern BOOL g_bAsfMemPrint;
/* setasfprint: print level of the ASF library */
extern u32 g_dwAsfPrintLevel;
/* asferrdebug: error traces of the ASF library, on at load */
extern BOOL g_bAsfErrDebug;

/* True in the player engine's copy of the library, whose readers and writers
 * then keep the engine's variant behaviours whatever their callers ask. */
#ifdef MEDIAFILE_ENGINE_COPY
constexpr bool kMfEngineCopyBuild = true;
#else
constexpr bool kMfEngineCopyBuild = false;
#endif

/* The library prints to the console only. */
#define MfPrint(...) UlxPrintf(1, 0, __VA_ARGS__)

#endif
