// The engine's clock against the system's date command: milliseconds since
// 1601, the local calendar text in more than one time zone; and rfind.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "rdxstring.h"
#include "rdxtime.h"

namespace {
// Checks the engine's clock and calendar text against the system's date command, run through a
// shell so that the expected values come from an independent source. The time zone belongs to the
// whole process, so the fixture saves TZ before each clock test and restores it afterwards. Tests
// switch the zone, let the engine fill a time record and compare its text and seconds. A separate
// table covers rfind.
std::string Shell(const std::string &sCmd)
{
    std::string s;
    FILE *p = popen(sCmd.c_str(), "r");
    if (p == nullptr) {
        return s;
    }
    char ach[256];
    while (fgets(ach, sizeof(ach), p) != nullptr) {
        s += ach;
    }
    pclose(p);
    // date ends its output with a newline, which would spoil the comparison of whole strings.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
        s.pop_back();
    }
    return s;
}

class VDTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char *szTz = getenv("TZ");
        // Unset and empty are different states of TZ and are restored differently.
        m_bHadTz = szTz != nullptr;
        m_sOldTz = m_bHadTz ? szTz : "";
    }
    void TearDown() override
    {
        if (m_bHadTz) {
            setenv("TZ", m_sOldTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void UseZone(const char *szZone)
    {
        setenv("TZ", szZone, 1);
        // Makes the C library read TZ again after the change.
        tzset();
    }
    bool m_bHadTz = false;
    std::string m_sOldTz;
};

TEST_F(VDTimeTest, MillisecondsSince1601MatchDate)
{
    const uint64_t qwBefore = VDMilliseconds();
    // Seconds followed by three digits of milliseconds read as one number of Unix milliseconds;
    // the constant moves it from 1970 to 1601.
    const uint64_t qwDate = std::stoull(Shell("date +%s%3N")) + 11644473600000ULL;
    const uint64_t qwAfter = VDMilliseconds();
    // The date call lies between the two readings; 50 ms of slack is allowed on either side.
    EXPECT_GE(qwDate + 50, qwBefore);
    EXPECT_LE(qwDate, qwAfter + 50);
}

TEST_F(VDTimeTest, NowTextIsTheLocalTimeOfDate)
{
    for (const char *szZone : {"Asia/Shanghai", "America/New_York", "UTC"}) {
        UseZone(szZone);
        const std::string sCmd = std::string("TZ=") + szZone + " date '+%Y-%m-%d %H:%M:%S %s'";
        const std::string sBefore = Shell(sCmd);
        TVDTime tNow;
        VDTimeNow(&tNow);
        const std::string sAfter = Shell(sCmd);
        const std::string sText = tNow.achText;
        ASSERT_EQ(sText.size(), 23u) << sText;
        // The second may turn between the calls: the text matches one side.
        const std::string sMine = sText.substr(0, 19) + " " + std::to_string(tNow.llSeconds);
        EXPECT_TRUE(sMine == sBefore || sMine == sAfter) << szZone << ": " << sMine << " / " << sBefore << " / "
                                                         << sAfter;
        // Position 20 is just after the dot. The 1601 offset is a whole number of seconds, so the
        // remainder is the same in both epochs.
        EXPECT_EQ(std::stoul(sText.substr(20)), (tNow.qwMilliseconds % 1000)) << sText;
    }
}

TEST_F(VDTimeTest, FormatOfAGivenInstant)
{
    struct TCase {
        const char *szZone;
        int64_t llUnixMs;
    };
    const TCase atCases[] = {
        {"Asia/Shanghai", 1664505998123},    // 2022-09-30 10:46:38.123 local
        {"America/New_York", 1664505998123}, // daylight saving time
        {"America/New_York", 1673000000007}, // standard time
        {"UTC", -1},                         // the last millisecond before 1970
        {"UTC", 0},
    };
    for (const TCase &t : atCases) {
        UseZone(t.szZone);
        TVDTime tTime = {};
        tTime.qwMilliseconds = static_cast<uint64_t>(t.llUnixMs + 11644473600000LL);
        VDFormatTime(&tTime);
        // Rounds down below zero, where plain division would round towards zero: -1 gives (-1 -
        // 999) / 1000 = -1, and 999 ms remain.
        int64_t llSec = t.llUnixMs >= 0 ? t.llUnixMs / 1000 : (t.llUnixMs - 999) / 1000;
        int nMs = static_cast<int>(t.llUnixMs - llSec * 1000);
        char achMs[8];
        snprintf(achMs, sizeof(achMs), ".%03d", nMs);
        const std::string sDate =
            Shell(std::string("TZ=") + t.szZone + " date -d @" + std::to_string(llSec) + " '+%Y-%m-%d %H:%M:%S'");
        EXPECT_EQ(std::string(tTime.achText), sDate + achMs) << t.szZone << " " << t.llUnixMs;
        EXPECT_EQ(tTime.llSeconds, llSec) << t.szZone << " " << t.llUnixMs;
    }
}

TEST(RfindTest, LastOccurrence)
{
    struct TCase {
        const char *szText;
        const char *szSub;
        int nIndex;
    };
    // Overlapping matches count, so "aa" is last found at 1 in "aaa"; an empty pattern is found at
    // the text's length.
    const TCase atCases[] = {
        {"a.b.c", ".", 3}, {"abc", "x", -1},   {"abc", "", 3},      {"", "", 0},        {"aaa", "aa", 1},
        {"abc", "abc", 0}, {"abc", "abcd", -1}, {"ab.cd.", ".", 5}, {nullptr, "a", -1}, {"a", nullptr, -1},
    };
    for (const TCase &t : atCases) {
        EXPECT_EQ(rfind(t.szText, t.szSub), t.nIndex)
            << (t.szText ? t.szText : "(null)") << " / " << (t.szSub ? t.szSub : "(null)");
    }
}
}  // namespace
