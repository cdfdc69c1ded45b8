/*
 * Gives each library switch its storage and its load-time value.
 */
#include "common/mfdebug.h"

BOOL g_bVxmFileDebug = FALSE;
BOOL g_bVxmFileTimerTrace = FALSE;
u32 g_dwVxmFileDebugLevel = 0;
BOOL g_bAsfMemPrint = FALSE;
u32 g_dwAsfPrintLevel = 0;
BOOL g_bAsfErrDebug = TRUE;
