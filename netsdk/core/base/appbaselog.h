// How the base library logs: module 14 of the debug-log module, each text
// starting with the tag of its level and the name of the function.
#ifndef NETSDK_CORE_BASE_APPBASELOG_H
#define NETSDK_CORE_BASE_APPBASELOG_H

#include "ulx/debuglog.h"

#define APP_LOG_BASIC 0 /* "[AB BASIC] " */
#define APP_LOG_ALERT 1 /* "[AB] " */
#define APP_LOG_ERR 2   /* "[AB ERR] " */
#define APP_LOG_INF 3   /* "[AB INF] " */
#define APP_LOG_DBG 4   /* "[AB DBG] " */
#define APP_LOG_MEM 5   /* "[MEMDBG-2] ", "[TMP] " */

#define APP_LOG(nLevel, ...) DebugLogPrint(DEBUGLOG_MOD_APPBASE, (nLevel), __VA_ARGS__)

#endif
