/* The platform's timer module: start and stop, and its console commands. */
#ifndef ULX_ULXTIMER_H
#define ULX_ULXTIMER_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ULX_TIMER_ERR_NOT_RUNNING 25001u
#define ULX_TIMER_ERR_NULL_BLOCK 25002u
#define ULX_TIMER_ERR_NO_MEMORY 25004u
#define ULX_TIMER_ERR_STOPPING 25009u

/* 0, or one of the codes above. A running module only counts one more start. */
ULX_API u16 UlxTimerInit(void);
/* The last of as many stops as starts makes the timer task shut the module down. */
ULX_API u16 UlxTimerQuit(void);
ULX_API void UlxTimerShow(void);
#ifndef ULX_VARIANT_RENDIX
ULX_API void TimerShowAll(void);
ULX_API void UlxTimerDebug(u32 dwFlag);
#endif

#ifdef __cplusplus
}
#endif

#endif
