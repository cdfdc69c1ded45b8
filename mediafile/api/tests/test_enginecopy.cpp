// The player engine's copy of the library: its start-up leaves the platform to
// the engine, and its file layer takes no path for an encrypted disc.
#include <gtest/gtest.h>

#include "api/vxmstartup.h"
#include "asf/asflib.h"
#include "file/zidefile.h"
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

TEST(EngineCopy, NoDiscPaths)
{
    EXPECT_FALSE(CZideFile::IsDiscPath("/mnt/cd/rec.mp4?mode=dvdencrypt"));
    CZideFile tFile;
    EXPECT_NE(0, tFile.Open(1, "/mnt/cd/rec.mp4?mode=dvdencrypt"));
}

}  // namespace
