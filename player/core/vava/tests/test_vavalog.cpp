// The stream library's log: levels against the debug level, the rotating
// files in the debug folder, and the commands in the console's table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/vava/vavalog.h"
#include "rdxplay.h"
#include "ulx/ulxcmd.h"
#include "vavatest.h"

namespace {
std::string ReadAll(const std::string &sPath)
{
    std::ifstream tIn(sPath, std::ios::binary);
    std::stringstream ss;
    ss << tIn.rdbuf();
    return ss.str();
}

bool Exists(const std::string &sPath)
{
    struct stat tStat;
    return stat(sPath.c_str(), &tStat) == 0;
}

void MakeFile(const std::string &sPath, off_t nSize, const std::string &sText)
{
    std::ofstream(sPath, std::ios::binary) << sText;
    ASSERT_EQ(0, truncate(sPath.c_str(), nSize));
}

class CVavaLogFiles : public testing::Test {
protected:
    void SetUp() override
    {
        char ach[] = "/tmp/vavalogXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        m_sBase = ach;
        RdxSetDebugDir(m_sBase.c_str());
        m_sDir = m_sBase + "/tspslog";
        ASSERT_EQ(0, mkdir(m_sDir.c_str(), 0700));
        VavaLogFileRestart();
        tspslog(1);
    }
    void TearDown() override
    {
        tspslog(0);
        std::string sCmd = "rm -rf '" + m_sBase + "'";
        ASSERT_EQ(0, system(sCmd.c_str()));
    }
    std::string File(int n) const { return m_sDir + "/tspslog" + std::to_string(n) + ".log"; }
    std::string m_sBase;
    std::string m_sDir;
};
}  // namespace

TEST(VavaLogLevels, DebugLevelSelectsMessages)
{
    // A PES with broken fixed bits: a reader line and a PES line; a null
    // input: a line printed at every level.
    TBytes t = PsPack();
    Append(t, PsMap({{0x1B, 0xE0}}));
    Append(t, {0, 0, 1, 0xE0, 0, 3, 0x40, 0, 0});
    struct {
        int nLevel;
        bool bPs;
        bool bPes;
    } at[] = {{VAVA_DEBUG_NONE, false, false}, {VAVA_DEBUG_PSREAD, true, true}, {VAVA_DEBUG_TSREAD, false, true},
              {VAVA_DEBUG_PSWRITE, false, false}, {VAVA_DEBUG_ALL, true, true}};
    for (const auto &c : at) {
        tspspd(c.nLevel);
        CFrameSink tSink;
        testing::internal::CaptureStdout();
        tSink.Feed(t);
        VavaReadInputStream(nullptr, 1, tSink.m_hRead);
        std::string sOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.bPs, sOut.find("[VaVa] PsRead read a ps map.\n") != std::string::npos) << c.nLevel;
        EXPECT_EQ(c.bPes, sOut.find("[VaVa] PesRead fail: fix flag 0x02 wrong.\n") != std::string::npos) << c.nLevel;
        EXPECT_NE(std::string::npos, sOut.find("[VaVa] VavaReadInputStream fail. ErrCode[18401]\n")) << c.nLevel;
    }
    tspspd(VAVA_DEBUG_NONE);
}

TEST_F(CVavaLogFiles, LinesGoToTheFileOnlyWhenSwitchedOn)
{
    tspslog(0);
    VavaWarn(VAVA_LOG_PSREAD, "not written");
    EXPECT_FALSE(Exists(File(0)));
    tspslog(1);
    VavaWarn(VAVA_LOG_PSREAD, "PsRead parse pes error.");
    const std::string s = ReadAll(File(0));
    EXPECT_TRUE(std::regex_match(s, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:[ \d]\d:\d\d\] : PsRead parse pes error\.)")))
        << s;
}

TEST_F(CVavaLogFiles, FirstWriteGoesOnWithALiveFile)
{
    // A small file 0 is the live one: it is appended to, never removed.
    MakeFile(File(0), 100, "older lines\n");
    MakeFile(File(1), 10, "");
    VavaWarn(VAVA_LOG_ALWAYS, "line one\n");
    const std::string s = ReadAll(File(0));
    EXPECT_EQ(0u, s.find("older lines\n"));
    EXPECT_NE(std::string::npos, s.find("line one"));
    EXPECT_FALSE(Exists(File(1)));  // the next in turn is cleared
}

TEST_F(CVavaLogFiles, FullFilesRotate)
{
    // Files 0 and 1 are past the reuse size: the first write picks 2 and clears 0.
    MakeFile(File(0), 0x400000, "");
    MakeFile(File(1), 0x400000, "");
    VavaWarn(VAVA_LOG_ALWAYS, "to two\n");
    EXPECT_FALSE(Exists(File(0)));
    EXPECT_TRUE(Exists(File(1)));
    EXPECT_NE(std::string::npos, ReadAll(File(2)).find("to two"));

    // File 2 fills up: the next write starts file 0 afresh and clears file 1.
    ASSERT_EQ(0, truncate(File(2).c_str(), 0x400001));
    VavaWarn(VAVA_LOG_ALWAYS, "to zero\n");
    EXPECT_FALSE(Exists(File(1)));
    const std::string s = ReadAll(File(0));
    EXPECT_EQ(0u, s.find("["));
    EXPECT_NE(std::string::npos, s.find("to zero"));

    // All three full at the start of a process: file 0 is started again.
    VavaLogFileRestart();
    MakeFile(File(0), 0x400000, "");
    MakeFile(File(1), 0x400000, "");
    MakeFile(File(2), 0x400000, "");
    VavaWarn(VAVA_LOG_ALWAYS, "fresh\n");
    EXPECT_LT(ReadAll(File(0)).size(), 100u);
    EXPECT_FALSE(Exists(File(1)));
    EXPECT_TRUE(Exists(File(2)));
}

TEST(VavaLogCommands, EngineStartRegistersThemInTheConsoleTable)
{
    PLAYVX_Startup();
    PFUlxCmd pf = UlxCmdFind(RDX_MODULE_NAME, "tspspd");
    ASSERT_NE(nullptr, pf);
    pf(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(VAVA_DEBUG_PSREAD, VavaDebugLevel());
    for (const char *sz : {"tspsver", "tspshelp", "tspslog", "tswopen"}) {
        EXPECT_NE(nullptr, UlxCmdFind(RDX_MODULE_NAME, sz)) << sz;
    }
    testing::internal::CaptureStdout();
    UlxCmdFind(RDX_MODULE_NAME, "tspshelp")(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("[VaVa] >>> Vava help:"));
    EXPECT_NE(std::string::npos, sOut.find("tspspd"));
    PLAYVX_Cleanup();
    tspspd(0);
}
