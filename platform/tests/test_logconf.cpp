// Log configuration: admission and output choice, the registry, the setters
// and the console commands with their answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ulxglobal.h"
#include "log/ulxlogcfg.h"
#include "logtap.h"
#include "ulx/ulxcmd.h"

namespace {
// Checks which log messages are admitted, which outputs they reach, and how the setters and
// console commands change that. The state under test is global: the per-module channel settings,
// the levels in g_tUlxLogSet, the number-to-name registry and the platform's started flag. The
// fixture resets the channel settings around each test, but the registry outlives that reset, so
// tests that register modules use numbers of their own. Tests that change other globals put back
// what later ones rely on.
class LogConfTest : public testing::Test {
protected:
    void SetUp() override
    {
        UlxLogConfReset();
        g_tUlxLogSet.byRunLogLevel = 8;
        g_tUlxLogSet.byErrLogLevel = 4;
    }
    void TearDown() override { UlxLogConfReset(); }
};

// Sets up one module on the file channel at level 6 and opens the master switch fully. The
// all-module entry stays cleared, so a module without an entry of its own is rejected even at
// level 1.
void StartLike()
{
    UlxSetLogModConf("ULX", ULX_INFO_LEV, ULX_LOG_CHN_FILE);
    UlxSetLogModConf(ULX_LOG_GLOBAL_SWITCH, ULX_ALL_LEV, ULX_LOG_CHN_ALL);
}

// Empty because the tests look only at whether a function pointer comes back.
void Callback(const char *) {}
}  // namespace

TEST_F(LogConfTest, AdmissionAndOutputs)
{
    // Admission and outputs are separate columns because a message can be admitted and still be
    // written nowhere.
    struct Row {
        const char *szWhat;
        std::function<void()> fnSetUp;
        const char *szModule;
        u8 byLevel;
        BOOL bFilesOpen;
        BOOL bAdmitted;
        u32 dwOutputs;
    };
    // For each channel, a module's own enabled setting decides and the all-module one fills in
    // where it is disabled; the master level caps both. With MOD's file channel at 2 and
    // all-module at 8 on every channel, level 4 misses the files, as 4 is above 2, but still
    // reaches the screen and standard output.
    const Row aRows[] = {
        {"start config, level 7 rejected", StartLike, "ULX", 7, TRUE, FALSE, 0},
        {"start config, level 6 to the run log only", StartLike, "ULX", 6, TRUE, TRUE, ULX_LOGOUT_RUNLOG},
        {"level 4 within the error-log level", StartLike, "ULX", 4, TRUE, TRUE, ULX_LOGOUT_ERRLOG | ULX_LOGOUT_RUNLOG},
        {"files closed: admitted, written nowhere", StartLike, "ULX", 6, FALSE, TRUE, 0},
        {"run-log level 5 holds level 6 back",
         [] { StartLike(); g_tUlxLogSet.byRunLogLevel = 5; }, "ULX", 6, TRUE, TRUE, 0},
        {"error-log level 0 writes no error log",
         [] { StartLike(); g_tUlxLogSet.byErrLogLevel = 0; }, "ULX", 2, TRUE, TRUE, ULX_LOGOUT_RUNLOG},
        {"unknown module, all-module cleared", StartLike, "OTHER", 1, TRUE, FALSE, 0},
        {"module screen at 3 hides level 4 although all-module takes it",
         [] { UlxSetLogModConf("MOD", 3, ULX_LOG_CHN_SCRN); UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_SCRN); },
         "MOD", 4, TRUE, TRUE, 0},
        {"module screen at 3 shows level 3",
         [] { UlxSetLogModConf("MOD", 3, ULX_LOG_CHN_SCRN); UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_SCRN); },
         "MOD", 3, TRUE, TRUE, ULX_LOGOUT_SCRN},
        {"module screen disabled: all-module decides",
         [] { UlxSetLogModConf("MOD", 2, ULX_LOG_CHN_FILE); UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_SCRN); },
         "MOD", 4, TRUE, TRUE, ULX_LOGOUT_SCRN},
        {"module file at 2 decides the file channel alone",
         [] { UlxSetLogModConf("MOD", 2, ULX_LOG_CHN_FILE); UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, 0xF); },
         "MOD", 4, TRUE, TRUE, ULX_LOGOUT_SCRN | ULX_LOGOUT_STDOUT},
        {"master screen level caps the channel",
         [] { UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_SCRN); UlxSetLogModConf(ULX_LOG_GLOBAL_SWITCH, 3, ULX_LOG_CHN_SCRN); },
         "ANY", 4, TRUE, TRUE, 0},
        {"level above every master level rejected",
         [] { UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, 0xF); UlxSetLogModConf(ULX_LOG_GLOBAL_SWITCH, 2, 0xFFFF); },
         "ANY", 3, TRUE, FALSE, 0},
        {"callback channel without a function takes nothing",
         [] { UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_CALLBACK); }, "ANY", 5, TRUE, TRUE, 0},
        {"callback channel with a function",
         [] { UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_CALLBACK); UlxSetLogModCallback(ULX_LOG_ALL_MODULE, Callback); },
         "ANY", 5, TRUE, TRUE, ULX_LOGOUT_CALLBACK},
        {"standard output channel", [] { UlxSetLogModConf(ULX_LOG_ALL_MODULE, 6, ULX_LOG_CHN_STDOUT); }, "ANY", 6, TRUE, TRUE,
         ULX_LOGOUT_STDOUT},
        {"level 0 threshold lets nothing through", [] { UlxSetLogModConf("MOD", 0, 0xF); }, "MOD", 1, TRUE, FALSE, 0},
    };
    for (const Row &r : aRows) {
        UlxLogConfReset();
        r.fnSetUp();
        // Starts null so that a pointer found afterwards can only come from the call.
        PFUlxLogCallback pf = nullptr;
        EXPECT_EQ(UlxLogModEnabled(r.byLevel, r.szModule), r.bAdmitted) << r.szWhat;
        EXPECT_EQ(UlxLogChooseOutputs(r.byLevel, r.szModule, r.bFilesOpen, &pf), r.dwOutputs) << r.szWhat;
        EXPECT_EQ(pf != nullptr, (r.dwOutputs & ULX_LOGOUT_CALLBACK) != 0) << r.szWhat;
        // Two rows lower one of these levels in their set-up, so both return to the fixture's
        // values before the next row.
        g_tUlxLogSet.byRunLogLevel = 8;
        g_tUlxLogSet.byErrLogLevel = 4;
    }
    EXPECT_FALSE(UlxLogModEnabled(1, nullptr));
    EXPECT_FALSE(UlxSetLogModConf(nullptr, 1, 1));
}

// Two sets of names exist: short ones for display and ULX_..._LEV symbols for lookup. An unknown
// level gives the text "null" rather than a null pointer, and an unknown symbol gives 0.
TEST_F(LogConfTest, LevelNames)
{
    EXPECT_STREQ(UlxLogLevelName(1), "NOlOG");
    EXPECT_STREQ(UlxLogLevelName(4), "WARN");
    EXPECT_STREQ(UlxLogLevelName(8), "ALL");
    EXPECT_STREQ(UlxLogLevelName(0), "null");
    EXPECT_STREQ(UlxLogLevelName(9), "null");
    EXPECT_EQ(UlxLogLevelByName("ULX_INFO_LEV"), 6);
    EXPECT_EQ(UlxLogLevelByName("ULX_NOLOG_LEV"), 1);
    EXPECT_EQ(UlxLogLevelByName("INFO"), 0);  // display names are not symbols
    EXPECT_EQ(UlxLogLevelByName("ULX_TRACE_LEV"), 0);
    EXPECT_EQ(UlxLogLevelByName(nullptr), 0);
}

TEST_F(LogConfTest, ModuleRegistration)
{
    EXPECT_STREQ(UlxLogModNameByNum(100), "null");
    EXPECT_EQ(ulxsetmodloglev(100, 5, "NEWMOD"), TRUE);
    EXPECT_STREQ(UlxLogModNameByNum(100), "NEWMOD");
    // The entry is looked up once and read again after the refused calls, to show that they left
    // it alone.
    const TUlxLogModConf *p = UlxLogConf().tModMap.Peek(TUlxLogModName("NEWMOD"));
    ASSERT_NE(p, nullptr);
    // Registration switches on the file channel at the given level and leaves the screen off.
    EXPECT_EQ(p->tChn.bFileEnable, 1u);
    EXPECT_EQ(p->tChn.dwFileLevel, 5u);
    EXPECT_EQ(p->tChn.bScrnEnable, 0u);

    // The number decides: once 100 is taken, a repeat is refused whatever level or name comes with
    // it, and no entry appears for the refused name.
    EXPECT_EQ(ulxsetmodloglev(100, 5, "NEWMOD"), FALSE);
    EXPECT_EQ(ulxsetmodloglev(100, 7, "RENAMED"), FALSE);
    EXPECT_STREQ(UlxLogModNameByNum(100), "NEWMOD");
    EXPECT_EQ(p->tChn.dwFileLevel, 5u);
    EXPECT_EQ(UlxLogConf().tModMap.Peek(TUlxLogModName("RENAMED")), nullptr);

    // The all-module name registers the number and sets the default file channel.
    EXPECT_EQ(ulxsetmodloglev(101, 6, ULX_LOG_ALL_MODULE), TRUE);
    EXPECT_STREQ(UlxLogModNameByNum(101), ULX_LOG_ALL_MODULE);
    EXPECT_EQ(UlxLogConf().tAllMod.bFileEnable, 1u);
    EXPECT_EQ(UlxLogConf().tAllMod.dwFileLevel, 6u);

    const std::string s40(40, 'x');
    EXPECT_EQ(ulxsetmodloglev(102, 5, s40.c_str()), TRUE);
    // A name is cut to 31 characters, and the configuration entry is keyed by the cut name too.
    EXPECT_EQ(std::string(UlxLogModNameByNum(102)), s40.substr(0, 31));
    EXPECT_NE(UlxLogConf().tModMap.Peek(TUlxLogModName(s40.substr(0, 31).c_str())), nullptr);

    // Without a name nothing is registered, so the number still reads as "null".
    EXPECT_EQ(ulxsetmodloglev(103, 5, nullptr), FALSE);
    EXPECT_STREQ(UlxLogModNameByNum(103), "null");

    // The registry survives a reset of the configuration.
    UlxLogConfReset();
    EXPECT_STREQ(UlxLogModNameByNum(100), "NEWMOD");
    EXPECT_EQ(ulxsetmodloglev(100, 5, "NEWMOD"), FALSE);
}

TEST_F(LogConfTest, CommandAnswers)
{
    struct Row {
        std::function<void()> fn;
        const char *szAnswer;
    };
    // Level arguments are narrowed to a byte before use: 256 becomes 0 and switches the run log
    // off, and 0x102 becomes 2, FATAL. A level of 9 is accepted although it has no name.
    const Row aRows[] = {
        {[] { ulxsetwrlog(0); }, "\n--set ok, won't write run log\n"},
        {[] { ulxsetwrlog(256); }, "\n--set ok, won't write run log\n"},
        {[] { ulxsetwrlog(5); }, "\n--set ok, write run log level 5-NOTICE\n"},
        {[] { ulxsetwelog(4); }, "\n--set ok, write error log level 4-WARN\n"},
        {[] { ulxsetwelog(0); }, "\n--set ok, won't write error log\n"},
        {[] { ulxsetglblogprintlev(9); }, "\n--set global log print level as 9-null\n"},
        {[] { ulxsetglblogprintlev(0x102); }, "\n--set global log print level as 2-FATAL\n"},
        {[] { ulxsetlogtimelev(255); }, "\n--set log print level as 255 ok\n"},
        {[] { ulxsetlogcompileinfo(1); }, "\n--set ok, will print compile info\n"},
        {[] { ulxsetlogcompileinfo(0); }, "\n--set ok, won't print compile info\n"},
        {[] { ulxsetlogprefix(0); }, "\n--set ok, won't include log prefix info\n"},
        {[] { ulxsetlogprefix(7); }, "\n--set ok, will include log prefix info\n"},
        {[] { UlxStopScrnLog(); }, ""},
    };
    // The rows run in order on the same globals, so the checks below see the last value each
    // command set: the run log went 0, 256, 5 and ends at 5.
    for (const Row &r : aRows) {
        EXPECT_EQ(ScreenOf(r.fn), r.szAnswer);
    }
    EXPECT_EQ(g_tUlxLogSet.byTimeLevel, 255);
    EXPECT_EQ(g_tUlxLogSet.byGlbPrintLevel, 2);
    EXPECT_EQ(g_tUlxLogSet.byErrLogLevel, 0);
    EXPECT_EQ(g_tUlxLogSet.byRunLogLevel, 5);
    EXPECT_EQ(g_tUlxLogSet.bScrnLogEnable, 0u);
    // Switched on again here, as the last row left screen logging off for the whole process.
    UlxResumeScrnLog();
    EXPECT_EQ(g_tUlxLogSet.bScrnLogEnable, 1u);
    g_tUlxLogSet.byTimeLevel = 1;
    g_tUlxLogSet.byPrefix = 1;
}

TEST_F(LogConfTest, CommandsAreInTheTable)
{
    UlxLogCmdRegister();
    UlxLogCmdRegister();  // once only
    for (const char *sz : {"ulxsetloglev", "ulxsetmodloglev", "ulxsetglblogprintlev", "ulxsetlogtimelev",
                           "ulxsetlogcompileinfo", "ulxsetlogprefix", "ulxsetwrlog", "ulxsetwelog", "UlxStopScrnLog",
                           "UlxResumeScrnLog", "UlxTrcAllOn", "UlxTrcAllOff", "UlxSendTrcOn", "UlxSendTrcOff",
                           "UlxRcvTrcOn", "UlxRcvTrcOff"}) {
        EXPECT_NE(UlxCmdFind("ulx", sz), nullptr) << sz;
    }
    // Arguments arrive as console words: numbers and text pointers.
    PFUlxCmd pf = UlxCmdFind("ulx", "ulxsetmodloglev");
    ASSERT_NE(pf, nullptr);
    // The name travels as an integer-sized word holding its address. Number 110 must be unused,
    // since registering a taken number would not return 1.
    EXPECT_EQ(pf(110, 4, reinterpret_cast<intptr_t>("CONSOLEMOD"), 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_STREQ(UlxLogModNameByNum(110), "CONSOLEMOD");
    EXPECT_EQ(ScreenOf([] { UlxCmdFind("ulx", "ulxsetwelog")(4, 0, 0, 0, 0, 0, 0, 0, 0, 0); }),
              "\n--set ok, write error log level 4-WARN\n");
}

namespace {
// Stands in for the log fields of an application, so the setters can be tested without creating
// one.
struct TFakeApp {
    u8 byScrn = 0, byFile = 0;
    u16 wScrnTrc = 0, wFileTrc = 0;
};
TFakeApp g_atApp[3];  // applications 1 and 2 exist

// Hands out pointers into g_atApp, so what a setter writes shows up there directly; a false return
// stands for an application that does not exist.
BOOL FakeAccess(u16 wAppId, TUlxAppLogFields *pt)
{
    if (wAppId > 2) {
        return FALSE;
    }
    TFakeApp &t = g_atApp[wAppId];
    *pt = {&t.byScrn, &t.byFile, &t.wScrnTrc, &t.wFileTrc};
    return TRUE;
}
}  // namespace

TEST_F(LogConfTest, PlainThresholdsAndTraceNeedAStartedPlatform)
{
    UlxSetAppLogAccess(FakeAccess);
    // The first half depends on a platform that is not started; there the setters must change
    // nothing, so the levels keep their 11 and the trace flags their 0.
    ASSERT_FALSE(g_tUlx.bInitd);
    ulxsetloglev(0, 3, 4);
    UlxTrcAllOn();
    UlxSendTrcOn();
    EXPECT_EQ(g_tUlxLogSet.byGlobalFileLevel, 11);
    EXPECT_EQ(g_tUlxLogSet.byGlobalScrnLevel, 11);
    EXPECT_EQ(g_tUlxLogSet.wGlbScrnTrcFlag, 0);
    EXPECT_EQ(g_atApp[1].wScrnTrc, 0);
    EXPECT_EQ(g_tUlxLogSet.bySendTrc, 0);

    // Only the flag is raised, which opens the setters without starting any tasks or sockets.
    g_tUlx.bInitd = TRUE;
    // The order is application, file level, screen level, and application 0 means the global
    // thresholds.
    ulxsetloglev(0, 3, 4);
    EXPECT_EQ(g_tUlxLogSet.byGlobalFileLevel, 3);
    EXPECT_EQ(g_tUlxLogSet.byGlobalScrnLevel, 4);
    // The level is narrowed to a byte here as well: 0x105 is stored as 5.
    ulxsetloglev(2, 0x105, 6);
    EXPECT_EQ(g_atApp[2].byFile, 5);
    EXPECT_EQ(g_atApp[2].byScrn, 6);
    UlxSetFileLogLevel(1, 9);
    UlxSetScrnLogLevel(1, 10);
    EXPECT_EQ(g_atApp[1].byFile, 9);
    EXPECT_EQ(g_atApp[1].byScrn, 10);
    UlxSetLogLevel(513, 1, 1);  // beyond the table: ignored
    UlxSetLogLevel(7, 1, 1);    // no such application: ignored
    UlxTrcAllOn();
    // Switching all traces on sets 7 in the global flags and in each existing application, for
    // screen and file alike.
    EXPECT_EQ(g_tUlxLogSet.wGlbScrnTrcFlag, 7);
    EXPECT_EQ(g_tUlxLogSet.wGlbFileTrcFlag, 7);
    EXPECT_EQ(g_atApp[1].wScrnTrc, 7);
    EXPECT_EQ(g_atApp[2].wFileTrc, 7);
    // The file flag comes before the screen flag, as with the levels.
    UlxSetTrcFlag(2, 4, 1);
    EXPECT_EQ(g_atApp[2].wFileTrc, 4);
    EXPECT_EQ(g_atApp[2].wScrnTrc, 1);
    UlxTrcAllOff();
    EXPECT_EQ(g_atApp[1].wScrnTrc, 0);
    EXPECT_EQ(g_tUlxLogSet.wGlbFileTrcFlag, 0);
    UlxSendTrcOn();
    UlxRcvTrcOn();
    EXPECT_EQ(g_tUlxLogSet.bySendTrc, 1);
    EXPECT_EQ(g_tUlxLogSet.byRcvTrc, 1);
    UlxSendTrcOff();
    UlxRcvTrcOff();
    EXPECT_EQ(g_tUlxLogSet.bySendTrc, 0);
    EXPECT_EQ(g_tUlxLogSet.byRcvTrc, 0);

    // Undone by hand, because no start took place that a quit could reverse; later tests expect an
    // unstarted platform with both thresholds at 11.
    g_tUlx.bInitd = FALSE;
    g_tUlxLogSet.byGlobalFileLevel = 11;
    g_tUlxLogSet.byGlobalScrnLevel = 11;
    UlxSetAppLogAccess(nullptr);
}

TEST(LogEventNames, FilledFromThePool)
{
    // Static storage starts out all null. That matters because a fill first gives back the names
    // already in the table, so stray pointers there would be returned to the pool.
    static char *apszTable[ULX_EVENT_NAME_NUM];
    UlxFillEventNames(apszTable);  // no pool yet: stays empty
    EXPECT_EQ(apszTable[288], nullptr);

    // The names need only the memory pool, so the rest of the platform stays down.
    ASSERT_TRUE(MemPoolInit(&g_tUlx.tMemPool, nullptr));
    UlxFillEventNames(apszTable);
    UlxFillEventNames(apszTable);  // the old names go back first
    int nNames = 0;
    for (u32 i = 0; i < ULX_EVENT_NAME_NUM; i++) {
        nNames += apszTable[i] != nullptr;
    }
    // The table is sparse: it is indexed by event number, and 18 slots hold a name even after the
    // second fill.
    EXPECT_EQ(nNames, 18);
    EXPECT_STREQ(apszTable[255], "ULX_CONFIRM");
    EXPECT_STREQ(apszTable[265], "ULX_NETBRAECHO");
    EXPECT_STREQ(apszTable[272], "ULX_NETBRAECHOACK");
    EXPECT_STREQ(apszTable[288], "ULX_QUIT");
    EXPECT_STREQ(apszTable[547], "ULX_COMPRESS_MSG");
    // The names live in the pool, so they are given back before the pool is destroyed.
    UlxClearEventNames(apszTable);
    EXPECT_EQ(apszTable[547], nullptr);
    MemPoolDestroy(&g_tUlx.tMemPool);
}
