// The deployment settings: the console login has no built-in password, and
// debug files land only in this user's own folder, never through a link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"

// The settings load once per process, so the defaults are read in a fresh
// copy of this program: other suites may have set a login already.
TEST(EngineSettings, ConsoleLoginDefaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("RENDIX_CONSOLE_USER");
            unsetenv("RENDIX_CONSOLE_PASSWORD");
            TRdxConsoleLogin t = RdxConsoleLogin();
            if (t.sUser != "admin" || !t.sPassword.empty()) {
                fprintf(stderr, "defaults: user '%s', password of %zu bytes\n", t.sUser.c_str(), t.sPassword.size());
                _exit(1);
            }
            RdxSetConsoleLogin("ops", "pw");
            t = RdxConsoleLogin();
            if (t.sUser != "ops" || t.sPassword != "pw") {
                fprintf(stderr, "set: user '%s'\n", t.sUser.c_str());
                _exit(2);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineSettings, DebugFilesStayInThePrivateFolder)
{
    char achTmp[] = "/tmp/rdxdbg.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achTmp));
    const std::string sDir = std::string(achTmp) + "/rendix";
    RdxSetDebugDir(sDir.c_str());
    ASSERT_EQ(sDir, RdxDebugDir());
    struct stat st;
    ASSERT_EQ(0, stat(sDir.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    struct TCase {
        const char *szName;
        std::string sPath;
    } const atCase[] = {
        {"c:\\yuv\\ve-osdexbland.bmp", sDir + "/ve-osdexbland.bmp"},
        {"getbmp.bmp", sDir + "/getbmp.bmp"},
        {"../../etc/x", sDir + "/x"},
        {"c:\\yuv\\", ""},
        {"..", ""},
        {nullptr, ""},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.sPath, RdxDebugPath(t.szName)) << (t.szName != nullptr ? t.szName : "null");
    }

    int fd = RdxDebugOpen("c:\\yuv\\dump.yuv");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, fstat(fd, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    close(fd);
    // A link planted under a debug name is not followed.
    ASSERT_EQ(0, symlink((std::string(achTmp) + "/victim").c_str(), (sDir + "/planted.bmp").c_str()));
    EXPECT_EQ(-1, RdxDebugOpen("planted.bmp"));
    EXPECT_NE(0, access((std::string(achTmp) + "/victim").c_str(), F_OK));

    // A folder others can write into is not used.
    ASSERT_EQ(0, chmod(sDir.c_str(), 0777));
    EXPECT_EQ("", RdxDebugDir());
    EXPECT_EQ(-1, RdxDebugOpen("x.bmp"));
    EXPECT_EQ(0, system(("rm -rf '" + std::string(achTmp) + "'").c_str()));
}

TEST(EngineModule, DirectoryOfTheEngine)
{
    char achExe[4096];
    ssize_t n = readlink("/proc/self/exe", achExe, sizeof(achExe) - 1);
    ASSERT_GT(n, 0);
    std::string sExe(achExe, static_cast<size_t>(n));
    std::string sDir = sExe.substr(0, sExe.rfind('/'));
    // Statically linked here: the engine's directory is the program's.
    EXPECT_EQ(sDir, RdxModuleDir());
    char ach[8];
    memset(ach, 'x', sizeof(ach));
    EXPECT_EQ(static_cast<int>(sDir.size()), GetModuleDirectory(RdxModuleHandle(), ach, 4));
    EXPECT_EQ(0, memcmp(ach, sDir.data(), 4));
    EXPECT_EQ('x', ach[4]);  // no room, no terminator
    std::string sBig(sDir.size() + 1, 'y');
    EXPECT_EQ(static_cast<int>(sDir.size()), GetModuleDirectory(RdxModuleHandle(), &sBig[0], static_cast<int>(sBig.size())));
    EXPECT_EQ(sDir, std::string(sBig.c_str()));
    EXPECT_EQ(0, GetModuleDirectory(nullptr, ach, 8));
}
