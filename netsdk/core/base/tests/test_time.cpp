// Times and xsd:dateTime, checked against Python's calendar.timegm and datetime.
#include <gtest/gtest.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "appbase.h"
#include "apptesthelp.h"

// Checks conversions between seconds since 1970, broken-down times and xsd:dateTime text, along
// with tick arithmetic. Two tests generate a short Python script from their table and read its
// output back in the same order, so the expected values do not come from the code being tested.
// The others compare with fixed texts and return codes, with some buffers sized exactly at the
// limit.
TEST(AppTime, BrokenDownRoundTripMatchesOracle)
{
    // Covers the start of the range, the leap day of 2000, the largest signed 32-bit value, the
    // first second of 2100 and the last second that 32 bits can hold.
    const std::vector<uint32_t> adw = {0u, 951782400u, 1714558830u, 2147483647u, 4102444800u, 4294967295u};
    std::string strScript = "import datetime\nfor t in [";
    for (uint32_t dw : adw) {
        strScript += std::to_string(dw) + ",";
    }
    // Adding a timedelta to a start without a zone keeps the machine's local time zone out of the
    // result.
    strScript +=
        "]:\n  d=datetime.datetime(1970,1,1)+datetime.timedelta(seconds=t)\n"
        "  print(d.year, d.month, d.day, d.hour, d.minute, d.second)\n";
    std::istringstream is(PyRun(strScript));
    for (uint32_t dw : adw) {
        SCOPED_TRACE(dw);
        unsigned y, mo, d, h, mi, s;
        ASSERT_TRUE(is >> y >> mo >> d >> h >> mi >> s);
        TAppTime t;
        // Filled with a pattern so that a field the conversion forgets to write does not pass as
        // 0.
        memset(&t, 0xEE, sizeof(t));
        ASSERT_EQ(AppConvertU32ToTime(dw, &t), 0u);
        EXPECT_EQ(t.wYear, y);
        EXPECT_EQ(t.byMonth, mo);
        EXPECT_EQ(t.byDay, d);
        EXPECT_EQ(t.byHour, h);
        EXPECT_EQ(t.byMinute, mi);
        EXPECT_EQ(t.bySecond, s);
        EXPECT_EQ(t.dwMilliSecond, 0u);
        t.dwMilliSecond = 999;  // ignored
        EXPECT_EQ(AppConvertTimeToU32(&t), dw);
    }
    EXPECT_EQ(AppConvertU32ToTime(0, nullptr), 103u);
    EXPECT_EQ(AppConvertTimeToU32(nullptr), 0u);
    // One second before 1970 and one second past the 32-bit range both give 4294967295. That is
    // also the valid result for 2106-02-07 06:28:15, so the value alone does not tell them apart.
    TAppTime tEarly = {1969, 12, 31, 23, 59, 59, 0};
    EXPECT_EQ(AppConvertTimeToU32(&tEarly), 4294967295u);
    TAppTime tLate = {2106, 2, 7, 6, 28, 16, 0};
    EXPECT_EQ(AppConvertTimeToU32(&tLate), 4294967295u);
}

TEST(AppTime, TimeToText)
{
    TAppTime t = {2024, 5, 1, 8, 9, 3, 45};
    char ach[40];
    uint32_t dwLen = sizeof(ach);
    EXPECT_EQ(AppConvertTAppTimeToStr(0, &t, ach, &dwLen), 0u);
    EXPECT_STREQ(ach, "2024-05-01 08:09:03");
    EXPECT_EQ(dwLen, 19u);
    dwLen = sizeof(ach);
    EXPECT_EQ(AppConvertTAppTimeToStr(1, &t, ach, &dwLen), 0u);
    EXPECT_STREQ(ach, "2024-05-01 08:09:03.45");
    EXPECT_EQ(dwLen, 22u);
    // The length goes in as the buffer size and comes out as the text length without the
    // terminator. Size 11 holds ten characters, so the text is cut after the date and the call
    // still succeeds.
    dwLen = 11;
    EXPECT_EQ(AppConvertTAppTimeToStr(1, &t, ach, &dwLen), 0u);
    EXPECT_STREQ(ach, "2024-05-01");
    EXPECT_EQ(dwLen, 10u);
    EXPECT_EQ(AppConvertTAppTimeToStr(1, nullptr, ach, &dwLen), 103u);
    EXPECT_EQ(AppConvertTAppTimeToStr(1, &t, nullptr, &dwLen), 103u);
    EXPECT_EQ(AppConvertTAppTimeToStr(1, &t, ach, nullptr), 103u);
}

TEST(AppTime, XsdTextToSecondsTable)
{
    // The offset is reported in minutes, -05:30 as -330, and is not applied to the seconds, so the
    // expected value uses the fields as written. Fractions count by decimal place: .5 is 500 ms,
    // .07 is 70, and .12345 is cut to 123.
    struct Case {
        const char *sz;
        const char *szOracleFields;  // y,m,d,h,mi,s for calendar.timegm
        int32_t bHasZone;
        uint32_t dwMs;
        int32_t nZone;  // 12345: left as it was
    } at[] = {
        {"2024-05-01T10:20:30.5+08:00", "2024,5,1,10,20,30", 1, 500, 480},
        {"2024-05-01T10:20:30.5-05:30", "2024,5,1,10,20,30", 1, 500, -330},
        {"2024-05-01T10:20:30Z", "2024,5,1,10,20,30", 1, 0, 12345},
        {"2024-05-01T10:20:30.123Z", "2024,5,1,10,20,30", 1, 123, 12345},
        {"2000-02-29T23:59:59.12345", "2000,2,29,23,59,59", 0, 123, 12345},
        {"1970-01-01T00:00:00.", "1970,1,1,0,0,0", 0, 0, 12345},
        {"2038-01-19T03:14:08.07", "2038,1,19,3,14,8", 0, 70, 12345},
        {"2106-02-07T06:28:15+00:00", "2106,2,7,6,28,15", 1, 0, 0},
    };
    std::string strScript = "import calendar\nfor f in [";
    for (const Case &c : at) {
        // The three zeros fill the tuple up to the nine fields of a struct_time; timegm reads only
        // the first six.
        strScript += std::string("(") + c.szOracleFields + ",0,0,0),";
    }
    strScript += "]:\n  print(calendar.timegm(f))\n";
    std::istringstream is(PyRun(strScript));
    for (const Case &c : at) {
        SCOPED_TRACE(c.sz);
        uint32_t dwExpected = 0;
        ASSERT_TRUE(is >> dwExpected);
        // The starting values 99 and 7 are not expected results, so outputs that must be written
        // cannot pass by accident.
        uint32_t dwTime = 0, dwMs = 99;
        int32_t bHasZone = 7, nZone = 12345;
        ASSERT_EQ(AppConvertXsdDatetime2U32(c.sz, &dwTime, &bHasZone, &dwMs, &nZone), 0u);
        EXPECT_EQ(dwTime, dwExpected);
        EXPECT_EQ(bHasZone, c.bHasZone);
        EXPECT_EQ(dwMs, c.dwMs);
        EXPECT_EQ(nZone, c.nZone);
    }
    // Each output may be null; only the text is required.
    EXPECT_EQ(AppConvertXsdDatetime2U32("2024-05-01T10:20:30", nullptr, nullptr, nullptr, nullptr), 0u);
    for (const char *sz : {"2024-05-01 10:20:30", "2024-05-01T10:20", "", "2024-05-01T10:20:30+8", "garbage"}) {
        uint32_t dwTime = 0;
        EXPECT_EQ(AppConvertXsdDatetime2U32(sz, &dwTime, nullptr, nullptr, nullptr), 103u) << sz;
    }
    EXPECT_EQ(AppConvertXsdDatetime2U32(nullptr, nullptr, nullptr, nullptr, nullptr), 103u);
}

TEST(AppTime, SecondsToXsdText)
{
    // An offset of 0 and a missing one both print as Z. Other offsets are split into hours and
    // minutes, -330 into -5:30, and are appended without shifting the time.
    struct Case {
        uint32_t dwTime;
        int32_t bWithZone;
        int64_t llMs;    // -1: no milliseconds
        int64_t llZone;  // INT64_MIN: no offset given
        const char *szExpected;
    } at[] = {
        {0, 1, -1, 480, "1970-01-01T00:00:00+8:00"},
        {0, 1, -1, 0, "1970-01-01T00:00:00Z"},
        {0, 1, 7, INT64_MIN, "1970-01-01T00:00:00.007Z"},
        {0, 1, 999, -330, "1970-01-01T00:00:00.999-5:30"},
        {0, 0, 7, 480, "1970-01-01T00:00:00.007"},
        {1714558830, 1, -1, 45, "2024-05-01T10:20:30+0:45"},
        {1714558830, 1, -1, -600, "2024-05-01T10:20:30-10:00"},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(c.szExpected);
        // For the marker values these casts give meaningless numbers, but a null pointer is passed
        // in their place.
        uint32_t dwMs = static_cast<uint32_t>(c.llMs);
        int32_t nZone = static_cast<int32_t>(c.llZone);
        char ach[64];
        EXPECT_EQ(AppConvertU322XsdDatetime(c.dwTime, c.bWithZone, c.llMs < 0 ? nullptr : &dwMs,
                                            c.llZone == INT64_MIN ? nullptr : &nZone, ach, sizeof(ach)),
                  0u);
        EXPECT_STREQ(ach, c.szExpected);
        // What we write reads back as the same instant.
        uint32_t dwBack = 0, dwMsBack = 0;
        ASSERT_EQ(AppConvertXsdDatetime2U32(ach, &dwBack, nullptr, &dwMsBack, nullptr), 0u);
        EXPECT_EQ(dwBack, c.dwTime);
        // Text without a fraction must read back as 0 ms.
        EXPECT_EQ(dwMsBack, c.llMs < 0 ? 0u : dwMs);
    }
}

TEST(AppTime, SecondsToXsdRefusals)
{
    char ach[64];
    uint32_t dwMs = 1000;
    {
        // 1000 ms would print as ".1000", which reads back as a tenth of a second.
        CAppLogCapture tLog;
        EXPECT_EQ(AppConvertU322XsdDatetime(0, 1, &dwMs, nullptr, ach, sizeof(ach)), 103u);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppConvertU322XsdDatetime: dwMs 1000 is over 10000\n"),
                  std::string::npos);
    }
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 1, nullptr, nullptr, nullptr, 10), 103u);
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 1, nullptr, nullptr, ach, 0), 103u);
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 0, nullptr, nullptr, ach, 19), 107u);  // no room for the terminator
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 0, nullptr, nullptr, ach, 20), 0u);
    dwMs = 5;
    // The fraction .005 adds four characters to 19, so 24 bytes are needed with the terminator.
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 0, &dwMs, nullptr, ach, 23), 107u);
    // The Z makes 20 characters and so needs 21 bytes; a short buffer is refused here, not filled
    // with cut text.
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 1, nullptr, nullptr, ach, 20), 107u);
    EXPECT_EQ(AppConvertU322XsdDatetime(0, 1, nullptr, nullptr, ach, 21), 0u);
}

TEST(AppTime, Ticks)
{
    // The tick counter wraps at 32 bits: 0x10 ticks up to zero and 0x10 after it make 0x20.
    EXPECT_EQ(AppTickDiff(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(AppConvertTickToMS(1234), 1234u);
    uint32_t dwStart = AppGetTick();
    AppDelay(20);
    // Only a lower bound, as a sleep may last longer than asked.
    EXPECT_GE(AppTickDiff(dwStart, AppGetTick()), 20u);
    AppDelay(0);
}
