// The player engine's copy of the library: its start-up leaves the platform to
// the engine, and its file layer takes no path for an encrypted disc.
#include <gtest/gtest.h>

#include "api/vxmstartup.h"
#include "asf/asflib.h"
#include "disc_fixture.h"
#include "file/zidefile.h"
#include "mp4/vxmmp4writer.h"
#include "ulx/ulxcore.h"

namespace {

TEST(EngineCopy, StartUpLeavesThePlatformAlone)
{
    ASSERT_FALSE(IsUlxInitd());
    VxmFileStartUp();
    EXPECT_EQ(1u, VxmFileStartCount());
    EXPECT_TRUE(AsfLibStarted());
    EXPECT_FALSE(IsUlxInitd());
    VxmFileCleanUp();
    EXPECT_EQ(0u, VxmFileStartCount());
    EXPECT_FALSE(AsfLibStarted());
    EXPECT_FALSE(IsUlxInitd());
}

// Whatever its caller asks, a writer of this copy keeps the creation time it is given.
TEST(EngineCopy, Mp4WriterKeepsTheCreationTime)
{
    CTempDir tDir;
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open((tDir / "e.mp4").c_str(), nullptr, 1000));
    EXPECT_EQ(1000u, tWriter.CreationTime());
    tWriter.Close();
}

TEST(EngineCopy, NoDiscPaths)
{
    EXPECT_FALSE(CZideFile::IsDiscPath("/mnt/cd/rec.mp4?mode=dvdencrypt"));
    CZideFile tFile;
    EXPECT_NE(0, tFile.Open(1, "/mnt/cd/rec.mp4?mode=dvdencrypt"));
}

}  // namespace
