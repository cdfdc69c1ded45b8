/*
 * Device time texts ("yyyy-MM-ddThh:mm:ss", optionally with a fraction and a
 * " DST" mark) read as the computer's local time, and seconds written back as
 * such texts.
 */
#ifndef SCENARA_LOCALTIMETEXT_H
#define SCENARA_LOCALTIMETEXT_H

#include <stddef.h>
#include <stdint.h>

// The text's instant in milliseconds since 1970; false when the text is not
// such a time. A local time that occurs twice (the hour repeated when summer
// time ends) gives its later, standard-time instant; one that never occurs
// (the hour skipped when it begins) is read with the offset in force before
// the change. A " DST" mark after the seconds is allowed and ignored here.
bool LocalTimeTextToMSecs(const char *szTime, int64_t *pllMSecs);

// The same in whole seconds; 0 for a text that is no such time.
uint32_t LocalTimeTextToSec(const char *szTime);

// dwSec as local time "yyyy-MM-ddThh:mm:ss" into szOut (at most nSize bytes).
void SecToLocalTimeText(uint32_t dwSec, char *szOut, size_t nSize);

#endif
