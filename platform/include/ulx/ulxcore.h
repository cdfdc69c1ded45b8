/* Start-up state of one copy of the platform library. */
#ifndef ULX_ULXCORE_H
#define ULX_ULXCORE_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

ULX_API BOOL IsUlxInitd(void);

#ifdef __cplusplus
}
#endif

#endif
