/* Local time as the ASF creation date holds it, and the File ID generator. */
#ifndef MEDIAFILE_ASFCLOCK_H
#define MEDIAFILE_ASFCLOCK_H

#include "asf/asfguid.h"

/* 100-ns units between 1601-01-01 and 1970-01-01. */
#define ASF_FILETIME_1970 116444736000000000ull

/* Now as a FILETIME count in local standard time: the UTC count minus the
 * zone's bias (daylight saving not applied), as the file format's readers of
 * this system expect. */
u64 AsfLocalFileTimeNow();
/* Minutes to add to local standard time to get UTC (the time-zone database's
 * standard offset, negated). */
s32 AsfTimeZoneBias();

/* 16 fresh pseudo-random bytes, each the generator's next value modulo 255. */
void AsfNewFileId(TAsfGuid *ptGuid);

#endif
