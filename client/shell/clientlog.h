/*
 * The client's log lines: debug-log module 177, each line led by the calling
 * function's "Class::Method" and source line.
 */
#ifndef SCENARA_CLIENTLOG_H
#define SCENARA_CLIENTLOG_H

#include <stddef.h>

#include "ulx/debuglog.h"

// Writes into pBuf the "Class::Method" part of a __PRETTY_FUNCTION__ text
// (without return type, arguments and namespaces); returns pBuf.
const char *ScenaraLogFuncName(const char *szPretty, char *pBuf, size_t nSize);

#define SCENARA_LOG(nLevel, szFormat, ...)                                                            \
    do {                                                                                              \
        char achScenaraLogFn_[128];                                                                   \
        DebugLogPrint(DEBUGLOG_MOD_SCENARA, (nLevel), "[%s][L:%d] " szFormat,                        \
                      ScenaraLogFuncName(__PRETTY_FUNCTION__, achScenaraLogFn_, sizeof(achScenaraLogFn_)), \
                      __LINE__, ##__VA_ARGS__);                                                      \
    } while (0)

#endif
