/* Start-up and shut-down of a platform copy (internal). */
#ifndef ULX_CORE_ULXINIT_H
#define ULX_CORE_ULXINIT_H

#include "ulx/ulxbase.h"

/* Fixed pauses of shut-down; tests shorten them. */
extern u32 g_dwUlxQuitPauseMs;  /* after the timer module stops: 1000 */
extern u32 g_dwUlxTaskWaitMs;   /* for each task to end: 2000 */

/* Waits for every task in the task list to end (a task that does not end in
 * time is left running on its own and reported) and empties the list. */
void UlxWaitTasks(void);

#endif
