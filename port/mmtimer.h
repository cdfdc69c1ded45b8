/* The multimedia timer: each timer runs its callback on a thread of its own,
 * woken at absolute deadlines of the monotonic clock so that late wake-ups
 * do not add up. A periodic timer that falls far behind (a stopped process)
 * starts afresh from the present instead of firing the missed ticks in a
 * burst. The resolution is taken as given: the clock is always as fine as
 * the machine allows. */
#ifndef SCENARA_PORT_MMTIMER_H
#define SCENARA_PORT_MMTIMER_H

#include <stdint.h>

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u

#define TIMERR_NOERROR 0
#define MMSYSERR_INVALPARAM 11

typedef void (*PORT_TIMER_PROC)(uint32_t uTimerId, uint32_t uMsg, uintptr_t dwUser, uintptr_t dw1, uintptr_t dw2);

/* The timer's id, or 0 for a zero delay, a null callback or a thread that
 * could not start. */
uint32_t timeSetEvent(uint32_t uDelay, uint32_t uResolution, PORT_TIMER_PROC pfProc, uintptr_t dwUser,
                      uint32_t fuEvent);

/* Stops the timer; once it returns the callback no longer runs (unless the
 * callback itself is the caller). MMSYSERR_INVALPARAM for an unknown id. */
int timeKillEvent(uint32_t uTimerId);

#endif
