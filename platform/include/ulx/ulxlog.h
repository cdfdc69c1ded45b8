/* Writing lines through the platform's log. */
#ifndef ULX_ULXLOG_H
#define ULX_ULXLOG_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ULX_MAX_LOG_MSG_LEN 6000

/* Where a module line was written from; empty (line -1) unless compile information is on. */
typedef struct TUlxLogLocation {
    const char *szFile;
    s32 nLine;
    const char *szFunc;
} TUlxLogLocation;

/* A line for the console screen and/or the run log. */
ULX_API void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...) ULX_PRINTF(3, 4);
/* A line at a log level (1 most severe). */
ULX_API void UlxLog(u8 byLevel, const char *szFormat, ...) ULX_PRINTF(2, 3);
/* A trace line (message and node traces). */
ULX_API void UlxTrcPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...) ULX_PRINTF(3, 4);
/* A finished text, queued as it is. */
ULX_API void UlxLogText(const char *szText, u32 dwLen, BOOL bScreen, BOOL bFile);
/* A module line with its location. */
ULX_API void UlxLogModule(const char *szModule, const char *szFunc, const char *szFile, s32 nLine, u8 byLevel,
                          const char *szFormat, ...) ULX_PRINTF(6, 7);
ULX_API void UlxLogModuleByNum(const TUlxLogLocation *ptLoc, u32 dwModule, u8 byLevel, const char *szFormat, ...)
    ULX_PRINTF(4, 5);

/* Sets up the error-log and run-log families in szDir and starts writing them. */
ULX_API BOOL UlxOpenLogFile(const char *szDir, const char *szFileName, u32 dwMaxSizeKB, u32 dwMaxFiles);
#ifdef ULX_VARIANT_RENDIX
/* Stops writing the log files and closes both families. */
ULX_API void UlxCloseLogFile(void);
#endif
/* Console command: the log's counters and settings. */
ULX_API void UlxLogShow(void);

#ifdef __cplusplus
}
#endif

#endif
