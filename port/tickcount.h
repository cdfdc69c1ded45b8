/* The tick count: milliseconds of the machine's monotonic clock, as 32 bits
 * (wrapping after about 49 days). The same for every process on the machine. */
#ifndef SCENARA_PORT_TICKCOUNT_H
#define SCENARA_PORT_TICKCOUNT_H

#include <stdint.h>

uint32_t GetTickCount(void);

#endif
