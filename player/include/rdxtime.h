/* Wall-clock time as the engine keeps it: milliseconds since 1601-01-01 UTC. */
#ifndef RENDIX_RDXTIME_H
#define RENDIX_RDXTIME_H

#include <stdint.h>

#include "rdxexport.h"

/* Milliseconds from 1601-01-01 to 1970-01-01. */
#define RDX_EPOCH_1601_MS 11644473600000ULL

typedef struct TVDTime {
    uint64_t qwMilliseconds; /* since 1601-01-01 UTC */
    int64_t llSeconds;       /* since 1970, from the local calendar fields */
    char achText[25];        /* local time "Y-MM-DD hh:mm:ss.mmm" */
} TVDTime;

/* Fills the record with the current time. */
RDX_API void VDTimeNow(TVDTime *ptTime);
/* Fills seconds and text from the record's milliseconds. */
RDX_API void VDFormatTime(TVDTime *ptTime);
RDX_API uint64_t VDMilliseconds(void);

#endif
