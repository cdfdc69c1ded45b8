/*
 * The log's screen: the console's client, reached through a hook that the
 * console installs, plus a tap that tests use to read what is shown.
 */
#ifndef ULX_LOG_ULXSCREEN_H
#define ULX_LOG_ULXSCREEN_H

#include "ulx/ulxlogtap.h"
#include "ulx/ulxtypes.h"

typedef BOOL (*PFUlxScreenWrite)(const char *szText, u32 dwLen);
typedef BOOL (*PFUlxScreenConnected)(void);

// The console's output and its "client connected" query; null for none.
void UlxLogSetScreenOut(PFUlxScreenWrite pfWrite, PFUlxScreenConnected pfConnected);

void UlxScreenWrite(const char *szText, u32 dwLen);
BOOL UlxScreenClientConnected(void);

#endif
