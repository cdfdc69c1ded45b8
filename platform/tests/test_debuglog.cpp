// The debug-log module: registration, filters, stamp, cut and file limit.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fakewall.h"
#include "ulx/debuglog.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxos.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Checks how a debug-log print is filtered, stamped and sent to standard output, the console
// screen, a file and a queue. Each test starts from a reset module table and a hand-set wall
// clock, adjusts a module's fields directly, prints, and compares the captured output. In these
// tests the queue push fails, so a print that passes the filters also leaves a failure line on
// standard output, which the expected texts include.
class DebugLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        DebugLogResetForTest();
        UlxOsSetWallSource(FakeWall, nullptr);
        g_tWall = 1689321903;  // 2023-07-14 08:05:03 UTC = 16:05:03 UTC+8
    }
    // The wall source is process-wide, so the fake one is taken out again before other tests run.
    void TearDown() override { UlxOsSetWallSource(nullptr, nullptr); }
};

// Month and day are unpadded, while hour, minute and second are padded with a blank to two places:
// 08:05:03 UTC becomes 16: 5: 3.
const char *kStamp = "2023-7-14 16: 5: 3 ";
const char *kPushFail = "push loginfo failed,eRet:3\n";
}  // namespace

// Module 1 gets registered by the first print even though that print names module 40 and is
// filtered out.
TEST_F(DebugLogTest, FirstPrintRegistersModuleOne)
{
    EXPECT_FALSE(DebugLogModule(1)->dwRegistered);
    CaptureStdout();
    DebugLogPrint(40, 9, "dropped\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(DebugLogModule(1)->dwRegistered);
    EXPECT_STREQ(DebugLogModule(1)->achName, "[NVRLOG]");
    EXPECT_STREQ(DebugLogModule(1)->achFileTag, "nvrlog");
}

TEST_F(DebugLogTest, RegistrationRules)
{
    // These straddle the length limit: 31 characters are accepted, 32 are refused, for the name as
    // well as for the file tag.
    const std::string s31(31, 'n'), s32(32, 'n');
    EXPECT_EQ(DebugLogRegist(32, "netsdk", "corvalinklog"), 1);
    // A number can be registered once; the second attempt returns 0 and leaves the first name in
    // place.
    EXPECT_EQ(DebugLogRegist(32, "other", "othertag"), 0);
    EXPECT_STREQ(DebugLogModule(32)->achName, "netsdk");
    EXPECT_EQ(DebugLogRegist(40, s31.c_str(), nullptr), 1);
    EXPECT_STREQ(DebugLogModule(40)->achFileTag, "log");
    EXPECT_EQ(DebugLogRegist(41, s32.c_str(), nullptr), 0);
    EXPECT_EQ(DebugLogRegist(42, nullptr, s32.c_str()), 0);
    EXPECT_EQ(DebugLogRegist(43, nullptr, nullptr), 1);
    EXPECT_STREQ(DebugLogModule(43)->achName, "debuglog");
    // 256 is the highest module number, so 257 is refused, as is a negative one.
    EXPECT_EQ(DebugLogRegist(256, "last", nullptr), 1);
    EXPECT_EQ(DebugLogRegist(257, "x", nullptr), 0);
    EXPECT_EQ(DebugLogRegist(-1, "x", nullptr), 0);
    const TDebugLogModule *p = DebugLogModule(32);
    EXPECT_EQ(p->nForwardLevel, 2);
    EXPECT_EQ(p->nRecordLevel, 2);
    EXPECT_EQ(p->nStdoutLevel, 2);
    EXPECT_EQ(p->dwForward, 1u);
    EXPECT_EQ(p->dwStdout, 0u);
    EXPECT_EQ(p->dwSize, 0x20000u);
    EXPECT_STREQ(p->achDir, "./");
}

// Each row: the module set-up, one print, and what reaches standard output,
// the console screen and the failed-queue count.
TEST_F(DebugLogTest, OutputTable)
{
    struct Row {
        const char *szWhat;
        int nModule;
        int nLevel;
        bool bForward;
        s32 nForwardLevel;
        bool bStdout;
        s32 nStdoutLevel;
        std::string sStdout;
        std::string sScreen;
        u32 dwQueueFails;
    };
    const std::string sLine = std::string(kStamp) + "netsdk: text\n";
    // A level passes when it is not above the threshold. In the fourth row level 4 is within the
    // stdout level 5 but above both the forward level 0 and the default record level 2, so nothing
    // is written or queued.
    const Row aRows[] = {
        {"forward off: stamped and queued only", 32, 2, false, 0, false, 2, kPushFail, "", 1},
        {"forward on at 2", 32, 2, true, 2, false, 2, kPushFail, sLine, 1},
        {"stdout on", 32, 2, false, 0, true, 2, sLine + kPushFail, "", 1},
        {"passes only stdout level: dropped", 32, 4, false, 0, true, 5, "", "", 0},
        {"level 6 of an unregistered module", 50, 6, false, 0, false, 0, kPushFail,
         std::string(kStamp) + ": text\n", 1},
        {"module 1 is never forwarded", 1, 2, true, 2, false, 2, kPushFail, "", 1},
    };
    for (const Row &r : aRows) {
        SCOPED_TRACE(r.szWhat);
        DebugLogResetForTest();
        // Registered before its fields are set below, so the registration that a first print makes
        // is already done when the row prints.
        DebugLogRegist(1, "[NVRLOG]", "nvrlog");
        if (r.nModule == 32) {
            DebugLogRegist(32, "netsdk", "corvalinklog");
        }
        TDebugLogModule *p = DebugLogModule(r.nModule);
        // Module 50 stays as the reset left it, so the forward and stdout columns of its row are
        // not applied.
        if (r.nModule != 50) {
            p->dwForward = r.bForward;
            p->nForwardLevel = r.nForwardLevel;
            p->dwStdout = r.bStdout;
            p->nStdoutLevel = r.nStdoutLevel;
        }
        // A new tap and a new capture for each row keep the text of earlier rows out of the
        // comparison.
        CUlxScreenTap tTap;
        CaptureStdout();
        DebugLogPrint(r.nModule, r.nLevel, "text\n");
        std::string sOut = GetCapturedStdout();
        EXPECT_EQ(sOut, r.sStdout);
        EXPECT_EQ(tTap.Text(), r.sScreen);
        EXPECT_EQ(DebugLogQueueFailCount(), r.dwQueueFails);
    }
}

TEST_F(DebugLogTest, BadModuleNumbers)
{
    CUlxScreenTap tTap;
    DebugLogPrint(257, 2, "x\n");
    DebugLogPrint(-1, 2, "x\n");
    DebugLogPrint(256, 9, "x\n");  // valid number, filtered out
    EXPECT_EQ(tTap.Text(), "modid(257) is err\nmodid(-1) is err\n");
}

// The limit covers the whole line, not just the caller's text: 19 characters of stamp and 8 of
// "netsdk: " leave room for 996 of the 2000 x's. The cut line has no newline, so the failure
// message follows it directly.
TEST_F(DebugLogTest, LongTextIsCutTo1023Characters)
{
    DebugLogRegist(32, "netsdk", "corvalinklog");
    TDebugLogModule *p = DebugLogModule(32);
    p->dwForward = 0;
    p->dwStdout = 1;
    CaptureStdout();
    DebugLogPrint(32, 2, "%s", std::string(2000, 'x').c_str());
    std::string sOut = GetCapturedStdout();
    ASSERT_EQ(sOut.size(), 1023u + strlen(kPushFail));
    EXPECT_EQ(sOut.substr(0, strlen(kStamp)), kStamp);
}

TEST_F(DebugLogTest, StampIsUtcPlusEightWhateverTheZone)
{
    // A zone far from UTC+8 would shift the stamp if it were built from the process's local time.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // The real clock is needed here, because the date command cannot see the fake one.
    UlxOsSetWallSource(nullptr, nullptr);
    DebugLogRegist(32, "netsdk", "corvalinklog");
    DebugLogModule(32)->dwStdout = 1;
    CaptureStdout();
    DebugLogPrint(32, 2, "x\n");
    std::string sOut = GetCapturedStdout();
    // The oracle: the system's own date command in the UTC+8 zone.
    FILE *pCmd = popen("TZ=Asia/Shanghai date '+%Y-%-m-%-d %k:%_M:%_S '", "r");
    ASSERT_NE(pCmd, nullptr);
    char achOracle[64] = {};
    ASSERT_NE(fgets(achOracle, sizeof(achOracle), pCmd), nullptr);
    pclose(pCmd);
    std::string sOracle(achOracle);
    sOracle.pop_back();  // its newline
    unsetenv("TZ");
    tzset();
    // A second may pass between the two readings; compare up to the minutes.
    ASSERT_GE(sOut.size(), sOracle.size());
    // The last four characters are the colon, two places of seconds and the closing blank, so
    // dropping them leaves the text up to the minutes.
    EXPECT_EQ(sOut.substr(0, sOracle.size() - 4), sOracle.substr(0, sOracle.size() - 4));
}

TEST_F(DebugLogTest, FileLimit)
{
    char achDir[] = "/tmp/debuglogXXXXXX";
    ASSERT_NE(mkdtemp(achDir), nullptr);
    std::string sPath = std::string(achDir) + "/mod.log";
    DebugLogRegist(32, "netsdk", "corvalinklog");
    TDebugLogModule *p = DebugLogModule(32);
    p->dwForward = 0;
    p->dwFileFlag = 1;
    p->nFileLevel = 2;
    p->dwFileSizeMB = 1;
    snprintf(p->achFilePath, sizeof(p->achFilePath), "%s", sPath.c_str());
    {
        std::ofstream f(sPath, std::ios::binary);
        // The limit of 1 MB is 1048576 bytes. A file of exactly that size still takes one more
        // line, and only a larger one refuses, so the file may end up past the limit by a line.
        f << std::string(1048576, 'a');  // exactly at the limit
    }
    CaptureStdout();
    DebugLogPrint(32, 2, "one\n");
    DebugLogPrint(32, 3, "filtered\n");
    // Opening at the end makes tellg return the file's size.
    auto Size = [&] {
        std::ifstream f(sPath, std::ios::binary | std::ios::ate);
        return static_cast<long>(f.tellg());
    };
    long lAfterFirst = Size();
    EXPECT_GT(lAfterFirst, 1048576);
    DebugLogPrint(32, 2, "two\n");  // now over the limit: dropped
    // Ends the capture and discards the failure lines, which this test does not check.
    GetCapturedStdout();
    EXPECT_EQ(Size(), lAfterFirst);
    // The file goes first, since rmdir removes only an empty directory.
    unlink(sPath.c_str());
    rmdir(achDir);
}
