// Number conversions and their refusal flags.
#include <gtest/gtest.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "appbase.h"
#include "apptesthelp.h"

// Checks the conversions from text to numbers together with the flag that tells a refusal from a
// real 0. Each conversion returns the value and writes 0 or 1 to the flag, if a pointer to it is
// given. Text after the digits is ignored, and the integer conversions take text without digits as
// an accepted 0.
TEST(AppNumber, SignedAndUnsigned32Table)
{
    // Some refusals do not follow from the value: "+2147483647" is refused as signed, "
    // 4294967295" with its blank is refused as unsigned, and a minus sign refuses the unsigned
    // conversion even after the digits, as in "1-".
    struct Case {
        const char *sz;
        int32_t nS32;
        uint32_t bS32Refused;
        uint32_t dwU32;
        uint32_t bU32Refused;
    } at[] = {
        {"2147483647", 2147483647, 0, 2147483647u, 0},
        {"2147483648", 0, 1, 2147483648u, 0},
        {"+2147483647", 0, 1, 2147483647u, 0},
        {"-2147483648", INT32_MIN, 0, 0, 1},
        {"-2147483649", 0, 1, 0, 1},
        {"abc", 0, 0, 0, 0},
        {"  42xyz", 42, 0, 42, 0},
        {"4294967295", 0, 1, 4294967295u, 0},
        {"4294967296", 0, 1, 0, 1},
        {" 4294967295", 0, 1, 0, 1},
        {"-1", -1, 0, 0, 1},
        {" -1", -1, 0, 0, 1},
        {"1-", 1, 0, 0, 1},
        {"99999999999999999999999", 0, 1, 0, 1},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(c.sz);
        // Neither 0 nor 1, so a flag that was not written shows up.
        uint32_t bRefused = 7;
        EXPECT_EQ(AppConvertStrtoS32(c.sz, &bRefused), c.nS32);
        EXPECT_EQ(bRefused, c.bS32Refused);
        bRefused = 7;
        EXPECT_EQ(AppConvertStrtoU32(c.sz, &bRefused), c.dwU32);
        EXPECT_EQ(bRefused, c.bU32Refused);
    }
    uint32_t bRefused = 7;
    EXPECT_EQ(AppConvertStrtoS32(nullptr, &bRefused), 0);
    EXPECT_EQ(bRefused, 0u);
    EXPECT_EQ(AppConvertStrtoU32("12", nullptr), 12u);
}

TEST(AppNumber, Unsigned64)
{
    uint32_t bRefused = 7;
    EXPECT_EQ(AppConvertStrtoU64("99999999999999999999999", &bRefused), 0u);
    EXPECT_EQ(bRefused, 1u);
    // An overflow before does not spoil the next conversion.
    EXPECT_EQ(AppConvertStrtoU64("18446744073709551615", &bRefused), UINT64_MAX);
    EXPECT_EQ(bRefused, 0u);
    EXPECT_EQ(AppConvertStrtoU64("-5", &bRefused), 0u);
    EXPECT_EQ(bRefused, 1u);
    // A range error left over from earlier code must not count against this conversion.
    errno = ERANGE;
    EXPECT_EQ(AppConvertStrtoU64(" 12345678901", &bRefused), 12345678901u);
    EXPECT_EQ(bRefused, 0u);
    EXPECT_EQ(AppConvertStrtoU64("x", &bRefused), 0u);
    EXPECT_EQ(bRefused, 0u);
}

TEST(AppNumber, FloatingPoint)
{
    uint32_t bRefused = 7;
    EXPECT_FLOAT_EQ(AppConvertStrtoFloat(" 1.5e2", &bRefused), 150.0f);
    EXPECT_EQ(bRefused, 0u);
    EXPECT_DOUBLE_EQ(AppConvertStrtoDouble("-0.25x", &bRefused), -0.25);
    EXPECT_EQ(bRefused, 0u);
    {
        CAppLogCapture tLog;
        double d = AppConvertStrtoDouble("1e999", &bRefused);
        EXPECT_EQ(bRefused, 1u);
        EXPECT_EQ(d, HUGE_VAL);  // the value is still handed back
        EXPECT_NE(tLog.Text().find(", errno 34, ERANGE 34\n"), std::string::npos);
    }
    {
        CAppLogCapture tLog;
        // The double conversion refuses text without a number, while the float conversion at the
        // end of this test accepts it as 0.
        EXPECT_EQ(AppConvertStrtoDouble("abc", &bRefused), 0.0);
        EXPECT_EQ(bRefused, 1u);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppConvertStrtoDouble: szStr "), std::string::npos);
    }
    {
        CAppLogCapture tLog;
        AppConvertStrtoFloat("1e999", &bRefused);
        EXPECT_EQ(bRefused, 1u);
        EXPECT_NE(tLog.Text().find("{1e999}, errno 34\n"), std::string::npos);
    }
    EXPECT_EQ(AppConvertStrtoFloat("abc", &bRefused), 0.0f);
    EXPECT_EQ(bRefused, 0u);
}
