/* The timer module (internal): blocks, the wheel, the absolute list and the operations on them. */
#ifndef ULX_TIMER_ULXTIMER_H
#define ULX_TIMER_ULXTIMER_H

#include "ulx/ulxbase.h"
#include "ulx/ulxtimer.h"

struct TmBlk;
typedef void (*PFTimerRoutine)(TmBlk *pBlk, uintptr_t dwUser);

enum ETmBlkState { TMBLK_IDLE = 0, TMBLK_FIRING = 1, TMBLK_QUEUED = 2 };
enum ETimerState { TIMERMODULE_RUNNING = 0, TIMERMODULE_STOPPING = 1, TIMERMODULE_STOPPED = 2 };

struct TmBlk {
    u16 wAppId;
    u16 wInsId;
    u16 wTimer;
    u16 wRetry;
    u32 dwState;
    TmBlk *pNext;
    TmBlk *pPrev;
    /* While on the wheel: its chain in the index by application, instance and number. */
    TmBlk *pKeyNext;
    TmBlk **ppKeyPrev;
    s32 nIdx; /* place in the index of queued blocks, -1 when none */
    PFTimerRoutine pfRoutine;
    uintptr_t dwUser;
    u64 qwInterval;
    s64 qwDueTime;   /* absolute timers: calendar seconds */
    u64 qwExpiry;    /* relative timers: milliseconds of the 64-bit tick */
};

#define ULX_TIMER_L1_SLOTS 256u
#define ULX_TIMER_LN_SLOTS 64u
#define ULX_TIMER_LEVELS 5u
#define ULX_TIMER_LOOP_MS 20u
#define ULX_TIMER_ABS_EVERY 300u
#define ULX_TIMER_MAX_RETRY 100u
#define ULX_TIMER_INDEX_MAX 255u

/* Starts the module; with bTask FALSE no timer task runs and TimerTaskPass drives it. */
u16 TimerModuleStart(BOOL bTask);
/* One loop of the timer task without its sleep: relative timers, and every 300th loop the absolute ones. */
void TimerTaskPass(void);
void TimerRunRelative(void);
void TimerRunAbsolute(void);
/* Frees everything when the module is stopping and no task does it; TRUE when stopped. */
BOOL TimerModuleShutdown(void);
u32 TimerModuleState(void);

/* Instance timers: the block, or null when the module is not running or no block is free. */
TmBlk *SetQueTimer(u16 wAppId, u16 wInsId, u16 wTimer, u32 dwMs);
TmBlk *SetAbsQueTimer(u16 wAppId, u16 wInsId, u16 wTimer, s64 qwDueTime);
void KillQueTimer(u16 wAppId, u16 wInsId, u16 wTimer);
BOOL KillAbsQueTimer(u16 wAppId, u16 wInsId, u16 wTimer);

/* The console's own timer, with a block it allocated (not in rendix's copy). */
u16 TimerAllocBlk(TmBlk **ppBlk);
void TimerFreeBlk(TmBlk *pBlk);
#ifndef ULX_VARIANT_RENDIX
u16 SetConsoleTimer(TmBlk *pBlk, u32 dwMs, PFTimerRoutine pfRoutine, uintptr_t dwUser);
#else
/* rendix's copy: UlxInit makes the block pool before anything else and UlxQuit
 * destroys it once the module stopped; FALSE when that failed. */
BOOL TimerPoolCreate(void);
BOOL TimerPoolDestroy(void);
/* Blocks tracked in the index of queued blocks (at most 255). */
u32 TimerIndexCount(void);
#endif
/* Free blocks of the pool. */
u32 TimerFreeBlocks(void);
/* Loops the timer task has made since the module started. */
u32 TimerLoopCount(void);

u64 GetCurrentTickNoSema(void);

/* Counters and placement, for the shows and the tests. */
struct TTimerCounters {
    u32 dwActive;
    u32 dwReorder;
    u32 dwDropped;
    u32 dwKilled;
    u32 dwNoCallback;
};
void TimerGetCounters(TTimerCounters *pt);
/* Level (1..5) and slot of the first queued relative timer with these numbers; FALSE when none. */
BOOL TimerFindQueued(u16 wAppId, u16 wInsId, u16 wTimer, u32 *pdwLevel, u32 *pdwSlot);

#endif
