/* Writing lines through the platform's log. */
#ifndef ULX_ULXLOG_H
#define ULX_ULXLOG_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A line for the console screen and/or the run log. */
ULX_API void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...) ULX_PRINTF(3, 4);
/* A line at a log level (1 most severe). */
ULX_API void UlxLog(u8 byLevel, const char *szFormat, ...) ULX_PRINTF(2, 3);

#ifdef __cplusplus
}
#endif

#endif
