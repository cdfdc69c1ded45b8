/* The engine log: one line per call, to the platform console, standard output
 * and the platform log file as configured. */
#ifndef RENDIX_RDXLOG_H
#define RENDIX_RDXLOG_H

#include "rdxexport.h"

/* Output flags of RdxConfigLog. */
#define RDX_LOG_OFF 1u
#define RDX_LOG_STDOUT 2u
#define RDX_LOG_CONSOLE 4u
#define RDX_LOG_FILE 8u

/* Levels: single bits, tested against the level mask. */
#define RDX_LOG_ERROR 1
#define RDX_LOG_WARN 2
#define RDX_LOG_INFO 4
#define RDX_LOG_DEBUG 8

/* Writes "\n<time> Rendix-><module><prefix>[tid:<id>] <text>", at most 2047
 * characters; safe from any thread, also before the engine is started. */
RDX_API void RdxPrintLog(int nLevel, const char *szModule, const char *szFormat, ...) RDX_PRINTF(3, 4);
/* 0 when applied, 1 when refused (the previous configuration stays). File
 * output goes to "rendix.log" in szDir and needs the platform started. */
RDX_API int RdxConfigLog(unsigned dwFlags, unsigned dwLevelMask, const char *szDir, unsigned dwMaxSizeKB,
                         unsigned dwMaxFiles);
/* Switches the log off (mask back to errors and warnings). */
RDX_API void RdxUnConfigLog(void);

#endif
