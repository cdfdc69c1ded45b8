/*
 * The recorder's summer-time periods, fetched per year, and the one
 * conversion between its marked local time texts and seconds. The record
 * query threads fill years while the GUI thread converts, so every access to
 * the years goes through one lock, and no fetch runs under it.
 */
#ifndef SCENARA_SUMMERTIMEMGR_H
#define SCENARA_SUMMERTIMEMGR_H

#include <stddef.h>
#include <stdint.h>

#include <mutex>

#include <QMap>

#include "netsdkdevinfo.h"

class CSummerTimeMgr {
public:
    // The process-wide instance, made on the first call; it forgets every
    // year on each login (the next recorder may keep other rules).
    static CSummerTimeMgr *GetInstance();

    // Asks the logged-in recorder for the year unless it is known; a failed
    // answer stores nothing, so the next call asks again.
    void UpdateSummerInfo(int nYear);
    // Begin and end of the year's summer time (seconds), 0 for an unknown year.
    uint32_t GetSummerStartTime(int nYear);
    uint32_t GetSummerEndTime(int nYear);
    // Summer time is in force in a known year.
    bool IsSummerEnabled(int nYear);
    // dwTime lies in the last offset's worth of seconds before summer time ends.
    bool IsInLastSummerHour(int nYear, uint32_t dwTime);
    // The local time text lies in the hour that repeats after summer time ends.
    bool IsInRepeatHour(const char *szTime);
    // A local time text to seconds: a time of the repeated hour means its
    // second pass unless the text carries "DST", which picks the first.
    uint32_t TimeStrToSec(const char *szTime);
    // Whether the span of dwLen seconds from dwStart (its text szTime) crosses
    // the start (*pnFlag 1) or, with bCheckEnd, the end (*pnFlag 0) of summer time.
    bool CheckSummerSpan(const char *szTime, uint32_t dwStart, uint32_t dwLen, bool bCheckEnd, int *pnFlag);
    // Splits the span at the start (bStart) or end of summer time: the first
    // part's length, the switch as a local time text (32 bytes) and the
    // second part's length. False for a year that is not known.
    bool SplitAtSummerSwitch(const char *szTime, uint32_t dwStart, uint32_t dwLen, bool bStart, int *pnLen1,
                             char *szSwitchTime, int *pnLen2);

    // Forgets every year; a fetch still under way then stores nothing.
    void Clear();

private:
    CSummerTimeMgr() = default;
    // A copy of the year's record; false when the year is not known.
    bool Find(int nYear, TNetSummerInfo *ptInfo);
    // The year's record when summer time is in force that year.
    bool FindEnabled(int nYear, TNetSummerInfo *ptInfo);

    QMap<int, TNetSummerInfo> m_mapSummerInfo;
    // Counts the clears, so a fetch begun before one is not stored after it.
    uint64_t m_qwGeneration = 0;
    std::mutex m_tLock;
    // One fetch at a time, so that two threads never ask for one year twice.
    std::mutex m_tFetchLock;
};

// dwTime as the device's local time text; with bMark, " DST" is appended on
// the first pass of the hour that repeats when summer time ends.
void SecToMarkedTimeText(uint32_t dwTime, bool bMark, char *szOut, size_t nSize);

#endif
