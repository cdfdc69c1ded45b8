// Typed command adapters and the platform's own commands in the command table.
#include <gtest/gtest.h>

#include <string>

#include "ulx/ulxcmd.h"

namespace {
// Checks that ULX_CMD turns functions with typed parameters into commands that take ten intptr_t
// arguments, and that registering the platform's commands again adds nothing. The sample functions
// leave what they received in these globals, where the tests compare it.
intptr_t g_anSeen[10];
std::string g_strSeen;
int g_nVoidCalls = 0;

int TakeTen(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
{
    const int an[] = {a, b, c, d, e, f, g, h, i, j};
    for (int k = 0; k < 10; ++k) {
        g_anSeen[k] = an[k];
    }
    return a + j;
}
u32 TakeText(const char *sz, u8 by)
{
    // Assigning a null pointer to a std::string is undefined, so null gets a text of its own.
    g_strSeen = sz != nullptr ? sz : "(null)";
    return by;
}
void TakeNothing(void)
{
    ++g_nVoidCalls;
}

int CallCmd(PFUlxCmd pf, intptr_t n0 = 0, intptr_t n1 = 0)
{
    return pf(n0, n1, 0, 0, 0, 0, 0, 0, 0, 0);
}
}  // namespace

TEST(UlxCmdAdapter, PassesNumbersAndTextInTheCommandsOwnTypes)
{
    PFUlxCmd pf = ULX_CMD(TakeTen);
    // The first and tenth arguments give 1 + 10 = 11, which shows that the result comes back
    // through the adapter.
    EXPECT_EQ(11, pf(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(k + 1, g_anSeen[k]);
    }
    char achWord[] = "hello";
    // a u8 parameter sees only the low byte of what the console passes
    EXPECT_EQ(0x34, CallCmd(ULX_CMD(TakeText), reinterpret_cast<intptr_t>(achWord), 0x1234));
    EXPECT_EQ("hello", g_strSeen);
    g_nVoidCalls = 0;
    // A void function has no result, so the adapter returns 0; the counter proves that the call
    // took place.
    EXPECT_EQ(0, CallCmd(ULX_CMD(TakeNothing)));
    EXPECT_EQ(1, g_nVoidCalls);
}

TEST(UlxCmdAdapter, PlatformCommandsAreRegisteredOnce)
{
    UlxCmdRegisterPlatform();
    u32 dwCount = UlxCmdCount();
    UlxCmdRegisterPlatform();
    EXPECT_EQ(dwCount, UlxCmdCount());
    for (const char *sz : {"UlxMemShow", "UlxTimerShow", "TimerShowAll", "UlxTimerDebug", "UlxStopScrnLog", "UlxNodeShow",
                           "UlxAppShow", "UlxInstShow", "UlxInstShowAll"}) {
        EXPECT_NE(nullptr, UlxCmdFind(ULX_CMD_MODULE_PLATFORM, sz)) << sz;
    }
}
