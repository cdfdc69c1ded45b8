#ifndef MEDIAFILE_MP4LOG_H
#define MEDIAFILE_MP4LOG_H

#include "ulx/ulxtypes.h"

/* The writer's log line: the local date and time, then the message; printed
 * when bPrint is set and the message fits the 8192-character line. */
void Mp4TimedLog(BOOL bPrint, const char *szFormat, ...) ULX_PRINTF(2, 3);

#endif
