/*
 * The ASF library's start-up state: its timer thread and block pools are
 * started by the first start-up and stopped by the matching clean-up; every
 * operation of the ASF reader and writer classes asks whether it is started.
 */
#ifndef MEDIAFILE_ASFLIB_H
#define MEDIAFILE_ASFLIB_H

#include "ulx/ulxtypes.h"

void AsfStartUp();
void AsfCleanUp();
BOOL AsfLibStarted();
u32 AsfStartCount();

/* Texts of the library's result codes; null above 25. */
const char *AsfErrorText(u16 wCode);
/* The player engine's payload type of a codec id (the ASF readers' map). */
u16 AsfMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut);

#endif
