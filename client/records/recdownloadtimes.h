/*
 * Times and names of the record download run: device time texts as seconds
 * in the time bases the download services expect, and the folder and file
 * names that a download writes.
 */
#ifndef SCENARA_RECDOWNLOADTIMES_H
#define SCENARA_RECDOWNLOADTIMES_H

#include <stdint.h>
#include <stddef.h>

#include <QString>

struct TNetSystemTimeParamEx;

// Offset of a camera time-zone index from UTC in seconds; 0 for an unknown index.
int TimeZoneIndexToSec(uint32_t dwIndex);
// "yyyy-MM-ddThh:mm:ss[.fff][ DST]" as local standard time (summer time off);
// 0 for a text without "T".
uint32_t RecTimeToSec(const char *szTime);
// Hundredths of a percent that dwCur stands into dwStart..dwEnd (0 for an
// empty span); false, with the value held to 0..10000, for a time outside it.
bool SpanProgress(uint32_t dwCur, uint32_t dwStart, uint32_t dwEnd, uint32_t *pdwProgress);
// A camera's time text as the instant in the camera's zone, in the base its
// download service counts in (eight hours east of UTC, its summer offset
// taken off when both months lie in its summer).
void CameraTimesToSec(const TNetSystemTimeParamEx &tTime, const char *szStart, const char *szEnd,
                      uint32_t *pdwStart, uint32_t *pdwEnd);
// "D<chn>_<yyyyMMddhhmmss>_<yyyyMMddhhmmss>" of a record's start and end texts.
QString RecDownloadName(int nChnId, const char *szStart, const char *szEnd);
// The picture file's name, "D<chn>_<time>.jpeg"; empty unless the time is
// exactly fourteen digits, so that a device's text never shapes the path.
QString PicDownloadName(int nChnId, const char *szTime);
// The path in the local 8-bit form, false when it does not fit nFieldSize
// bytes with its terminator.
bool LocalPath(const QString &strPath, char *szOut, size_t nFieldSize);

#endif
