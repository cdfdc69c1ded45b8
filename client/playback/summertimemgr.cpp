/*
 * Keeps each year's summer time rules for the current login and uses them to convert, mark and
 * split times around the two switches. UpdateSummerInfo alone asks the device. The other methods
 * read the cache, so a year must be fetched first; until then they answer no, 0 or the plain
 * conversion. A new login empties the cache and raises a generation count, which makes a reply
 * still under way from the old session be dropped. m_tLock guards both the map and the count.
 */
#include "summertimemgr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <QDateTime>

#include "clientlog.h"
#include "datamgr.h"
#include "localtimetext.h"
#include "netsdksystem.h"

namespace {
// The shift of a year, in seconds (a negative offset shifts nothing).
int64_t OffsetSec(const TNetSummerInfo &tInfo)
{
    // The offset is in minutes: 60 gives 3600. The 64-bit result lets callers add it to a
    // timestamp without wrapping.
    return tInfo.nOffSet > 0 ? static_cast<int64_t>(tInfo.nOffSet) * 60 : 0;
}

int YearOf(const char *szTime)
{
    // atoi stops at the first character that is no digit, so the text must begin with the year and
    // a separator. Null gives year 0.
    return szTime != nullptr ? atoi(szTime) : 0;
}
}  // namespace

CSummerTimeMgr *CSummerTimeMgr::GetInstance()
{
    // The language runs this initialiser once even if several threads arrive together. The object
    // is held by a plain pointer and not destroyed at exit, so the lambda's pointer stays valid.
    static CSummerTimeMgr *s_pInstance = [] {
        auto *pMgr = new CSummerTimeMgr;
        // Runs on the emitting thread, before any later request of the new session.
        QObject::connect(CDataMgr::GetInstance(), &CDataMgr::SignalLoginFinish, [pMgr] { pMgr->Clear(); });
        return pMgr;
    }();
    return s_pInstance;
}

void CSummerTimeMgr::Clear()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_mapSummerInfo.clear();
    m_qwGeneration++;
}

bool CSummerTimeMgr::Find(int nYear, TNetSummerInfo *ptInfo)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    auto it = m_mapSummerInfo.constFind(nYear);
    if (it == m_mapSummerInfo.constEnd()) {
        return false;
    }
    *ptInfo = it.value();
    return true;
}

bool CSummerTimeMgr::FindEnabled(int nYear, TNetSummerInfo *ptInfo)
{
    return Find(nYear, ptInfo) && ptInfo->bEnable != 0;
}

// m_tFetchLock is held throughout, so a second caller for the same year waits and then finds it
// cached. m_tLock is released during the request, so readers are not held up by the network. The
// fetch lock is taken first; the opposite order elsewhere could deadlock.
void CSummerTimeMgr::UpdateSummerInfo(int nYear)
{
    std::lock_guard<std::mutex> tFetch(m_tFetchLock);
    uint64_t qwGeneration = 0;
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        if (m_mapSummerInfo.contains(nYear)) {
            return;
        }
        qwGeneration = m_qwGeneration;
    }
    TNetSummerInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    const int nRet = NET_GetSummerInfo(CDataMgr::GetInstance()->GetLoginHandle(), nYear, &tInfo);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetSummerInfo failed, nYear=%d, nRet=%d\n", nYear, nRet);
        // A failure is not cached, so the next call asks again.
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // If a login raised the count from 4 to 5 during the request, the reply belongs to the old
    // session and is not stored.
    if (qwGeneration == m_qwGeneration) {
        m_mapSummerInfo.insert(nYear, tInfo);
    }
}

// Does not look at bEnable, so a time may come back for a year whose summer time is off; 0 means
// the year is not cached.
uint32_t CSummerTimeMgr::GetSummerStartTime(int nYear)
{
    TNetSummerInfo tInfo;
    return Find(nYear, &tInfo) ? tInfo.tBegin.dwTimeStamp : 0;
}

uint32_t CSummerTimeMgr::GetSummerEndTime(int nYear)
{
    TNetSummerInfo tInfo;
    return Find(nYear, &tInfo) ? tInfo.tEnd.dwTimeStamp : 0;
}

bool CSummerTimeMgr::IsSummerEnabled(int nYear)
{
    TNetSummerInfo tInfo;
    return FindEnabled(nYear, &tInfo);
}

bool CSummerTimeMgr::IsInLastSummerHour(int nYear, uint32_t dwTime)
{
    TNetSummerInfo tInfo;
    if (!FindEnabled(nYear, &tInfo)) {
        return false;
    }
    const uint32_t dwEnd = tInfo.tEnd.dwTimeStamp;
    // The first test keeps the unsigned subtraction from wrapping. With an end of 10000 and a
    // shift of 3600, times 6400 to 9999 match.
    return dwTime < dwEnd && dwEnd - dwTime <= OffsetSec(tInfo);
}

// When clocks go back, one hour of local time occurs twice. An unmarked text converts to the
// second pass, so with an end of 10000 and a shift of 3600 it matches from 10000 to 13599.
bool CSummerTimeMgr::IsInRepeatHour(const char *szTime)
{
    TNetSummerInfo tInfo;
    int64_t llMSecs = 0;
    if (!FindEnabled(YearOf(szTime), &tInfo) || !LocalTimeTextToMSecs(szTime, &llMSecs)) {
        return false;
    }
    const int64_t llTime = llMSecs / 1000;
    const int64_t llEnd = tInfo.tEnd.dwTimeStamp;
    return llEnd <= llTime && llTime < llEnd + OffsetSec(tInfo);
}

// Reverses SecToMarkedTimeText. A text marked "DST" means the first pass of the repeated hour, so
// a plain result of 10600 becomes 7000 with an end of 10000 and a shift of 3600. Outside that hour
// the mark changes nothing.
uint32_t CSummerTimeMgr::TimeStrToSec(const char *szTime)
{
    const uint32_t dwTime = LocalTimeTextToSec(szTime);
    TNetSummerInfo tInfo;
    if (dwTime == 0 || strstr(szTime, "DST") == nullptr || !FindEnabled(YearOf(szTime), &tInfo)) {
        return dwTime;
    }
    const int64_t llEnd = tInfo.tEnd.dwTimeStamp;
    const int64_t llOffset = OffsetSec(tInfo);
    if (llEnd <= dwTime && dwTime < llEnd + llOffset) {
        return static_cast<uint32_t>(dwTime - llOffset);
    }
    return dwTime;
}

// Tells whether a span crosses a switch: flag 1 for the start of summer time, 0 for its end. The
// flag is left untouched when the result is false. Texts are compared as strings, which follows
// time order only for a fixed-width, year-first format.
bool CSummerTimeMgr::CheckSummerSpan(const char *szTime, uint32_t dwStart, uint32_t dwLen, bool bCheckEnd,
                                     int *pnFlag)
{
    TNetSummerInfo tInfo;
    if (szTime == nullptr || pnFlag == nullptr || !FindEnabled(YearOf(szTime), &tInfo)) {
        return false;
    }
    // Added in 64 bits, so a span near the top of the 32-bit range does not wrap.
    const uint64_t qwSpanEnd = static_cast<uint64_t>(dwStart) + dwLen;
    if (strncmp(szTime, tInfo.tBegin.szLocalTime, sizeof(tInfo.tBegin.szLocalTime)) < 0) {
        if (tInfo.tBegin.dwTimeStamp < qwSpanEnd) {
            *pnFlag = 1;
            return true;
        }
        return false;
    }
    // A span that begins exactly at the end switch has nothing before it to split off, hence the
    // last condition.
    if (bCheckEnd && strncmp(szTime, tInfo.tEnd.szLocalTime, sizeof(tInfo.tEnd.szLocalTime)) < 0 &&
        tInfo.tEnd.dwTimeStamp < qwSpanEnd && tInfo.tEnd.dwTimeStamp != dwStart) {
        *pnFlag = 0;
        return true;
    }
    return false;
}

// Call it once CheckSummerSpan has found a switch, with bStart matching its flag, since nothing
// here checks that the switch lies inside the span. Start 1000, length 600 and switch 1300 give
// lengths 299 and 300, one second being left out between the pieces. szSwitchTime needs room for
// 32 bytes.
bool CSummerTimeMgr::SplitAtSummerSwitch(const char *szTime, uint32_t dwStart, uint32_t dwLen, bool bStart,
                                         int *pnLen1, char *szSwitchTime, int *pnLen2)
{
    TNetSummerInfo tInfo;
    if (pnLen1 == nullptr || szSwitchTime == nullptr || pnLen2 == nullptr || !Find(YearOf(szTime), &tInfo)) {
        return false;
    }
    const uint32_t dwSwitch = bStart ? tInfo.tBegin.dwTimeStamp : tInfo.tEnd.dwTimeStamp;
    *pnLen1 = static_cast<int>(dwSwitch - dwStart - 1);
    SecToLocalTimeText(dwSwitch, szSwitchTime, 32);
    *pnLen2 = static_cast<int>(dwLen - static_cast<uint32_t>(*pnLen1) - 1);
    return true;
}

void SecToMarkedTimeText(uint32_t dwTime, bool bMark, char *szOut, size_t nSize)
{
    SecToLocalTimeText(dwTime, szOut, nSize);
    const int nYear = QDateTime::fromSecsSinceEpoch(dwTime).date().year();
    if (bMark && CSummerTimeMgr::GetInstance()->IsInLastSummerHour(nYear, dwTime)) {
        const size_t nLen = strlen(szOut);
        // Appends within the space that is left, so a short buffer cuts the mark instead of
        // overflowing.
        snprintf(szOut + nLen, nSize - nLen, " DST");
    }
}
