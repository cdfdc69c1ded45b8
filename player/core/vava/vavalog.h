/* The stream library's log: each message carries a level, printed when the
 * debug level (tspspd) selects it; warnings of the reader also go to the
 * rotating files in the engine's debug folder once tspslog switched them on. */
#ifndef RENDIX_CORE_VAVA_VAVALOG_H
#define RENDIX_CORE_VAVA_VAVALOG_H

#include "rdxexport.h"

/* Message levels: 0 always; otherwise printed when the level has the bit of
 * the debug level set, or at debug level 255. */
#define VAVA_LOG_ALWAYS 0
#define VAVA_LOG_PSREAD 16
#define VAVA_LOG_PES 20

/* Debug levels of tspspd. */
#define VAVA_DEBUG_NONE 0
#define VAVA_DEBUG_TSWRITE 1
#define VAVA_DEBUG_TSREAD 2
#define VAVA_DEBUG_PSWRITE 3
#define VAVA_DEBUG_PSREAD 4
#define VAVA_DEBUG_ALL 255

void VavaLog(int nLevel, const char *szFormat, ...) RDX_PRINTF(2, 3);
/* VavaLog, and the line into the log file when that is on. */
void VavaWarn(int nLevel, const char *szFormat, ...) RDX_PRINTF(2, 3);

int VavaDebugLevel(void);
bool VavaLogFileOn(void);
/* Forgets which file the log wrote last, as at process start (tests). */
void VavaLogFileRestart(void);

/* Debug commands, exported and in the console's command table. */
RDX_API void tspsver(void);
RDX_API void tspshelp(void);
RDX_API void tspspd(int nLevel);
RDX_API void tspslog(int nOn);
RDX_API void tswopen(void);
/* Registers them under the engine's module name (repeatable). */
void VavaRegistDebugCmds(const char *szModule);

#endif
