// The player engine's copy of the library: its start-up leaves the platform to
// the engine, and its file layer takes no path for an encrypted disc.
#include <gtest/gtest.h>

#include "api/vxmstartup.h"
#include "asf/asflib.h"
#include "disc_fixture.h"
#include "file/zidefile.h"
#include "mp4/vxmmp4writer.h"
#include "ulx/ulxcore.h"
#include "mediafile/mfcodes.h"

#include <functional>

namespace {

// The library's state is global to the process, so the first assertion makes sure that no earlier
// code has started the platform; otherwise the later checks would prove nothing. The clean-up
// brings the count from 1 back to 0 for the tests that follow.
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

// Checks the path test and the open separately; any nonzero code counts as a refusal.
TEST(EngineCopy, NoDiscPaths)
{
    EXPECT_FALSE(CZideFile::IsDiscPath("/mnt/cd/rec.mp4?mode=dvdencrypt"));
    CZideFile tFile;
    EXPECT_NE(0, tFile.Open(1, "/mnt/cd/rec.mp4?mode=dvdencrypt"));
}

// The file layer on a bare descriptor: each failure has its own code.
TEST(EngineCopy, FileLayerCodes)
{
    CTempDir tDir;
    const std::string sFile = (tDir / "z.bin").c_str();
    {
        // The scope ends this object before the cases open the file. The sizes below rest on these
        // four bytes.
        CZideFile t;
        ASSERT_EQ(0, t.Open(ZIDE_OPEN_CREATE, sFile.c_str()));
        ASSERT_EQ(0, t.Write("abcd", 4));
    }
    u8 aby[8] = {};
    // Each action uses the GNU ?: operator, which yields the open's code if it is nonzero and
    // otherwise runs the next call. A failed open therefore shows up as a wrong code. For the
    // positioned read, offset 2 plus 4 bytes reaches 6 in a file of 4, hence MF_ERR_END_OF_DATA.
    struct {
        const char *szWhat;
        std::function<u16(CZideFile &)> fn;
        u16 wCode;
    } atCase[] = {
        {"a whole read", [&](CZideFile &t) { return t.Open(ZIDE_OPEN_READ, sFile.c_str()) ?: t.Read(aby, 4); }, MF_OK},
        {"a read past the end", [&](CZideFile &t) { return t.Open(ZIDE_OPEN_READ, sFile.c_str()) ?: t.Read(aby, 8); },
         MF_ERR_END_OF_DATA},
        {"a positioned read past the end",
         [&](CZideFile &t) { return t.Open(ZIDE_OPEN_READ, sFile.c_str()) ?: t.ReadAt(2, aby, 4); }, MF_ERR_END_OF_DATA},
        {"a write to a full disk", [&](CZideFile &t) { return t.Open(ZIDE_OPEN_CREATE, "/dev/full") ?: t.Write("x", 1); },
         MF_ERR_DISK_FULL},
        {"a write to a file opened for reading",
         [&](CZideFile &t) { return t.Open(ZIDE_OPEN_READ, sFile.c_str()) ?: t.Write("x", 1); }, MF_ERR_WRITE},
        {"a missing file", [&](CZideFile &t) { return t.Open(ZIDE_OPEN_READ, (tDir / "none").c_str()); }, MF_ERR_OPEN},
        {"a read when not open", [&](CZideFile &t) { return t.Read(aby, 1); }, MF_ERR_BAD_ARG},
        {"a write when not open", [&](CZideFile &t) { return t.Write("x", 1); }, MF_ERR_BAD_ARG},
    };
    for (const auto &c : atCase) {
        // A fresh object for each case, since the "not open" cases need one that was never opened.
        CZideFile t;
        EXPECT_EQ(c.wCode, c.fn(t)) << c.szWhat;
    }
    CZideFile tClosed;
    // Starts at 7, so the 4 expected at the end can only come from the successful call.
    u64 qwSize = 7;
    EXPECT_FALSE(tClosed.GetFileSize(&qwSize));
    EXPECT_FALSE(tClosed.SeekToBegin(0));
    EXPECT_FALSE(tClosed.IsOpen());
    CZideFile tOpen;
    ASSERT_EQ(0, tOpen.Open(ZIDE_OPEN_READ, sFile.c_str()));
    EXPECT_TRUE(tOpen.IsOpen());
    EXPECT_TRUE(tOpen.GetFileSize(&qwSize));
    EXPECT_EQ(4u, qwSize);
}

// A recording onto a full disk says so.
TEST(EngineCopy, Mp4WriterOnAFullDiskGivesDiskFull)
{
    CVxmMp4FileWriter tWriter;
    // On Linux /dev/full opens normally and fails writes with "no space", so the error can only
    // appear later.
    ASSERT_EQ(0, tWriter.Open("/dev/full", nullptr, 0));
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = 1;
    // The first letter goes into the lowest byte, which gives 0x34485856.
    t.tVideoMediaInfo.dwCompressionID = 'V' | 'X' << 8 | 'H' << 16 | '4' << 24;
    t.tVideoMediaInfo.dwImageWidth = 352;
    t.tVideoMediaInfo.dwImageHeight = 288;
    ASSERT_EQ(0, tWriter.AddStream(&t));
    u16 wCode = tWriter.BeginWriting();
    static const u8 s_abyIdr[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1e, 0, 0, 0, 1, 0x68, 0xce, 0x38, 0x80,
                                  0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    // The disk error may surface at any stage, depending on when data reaches the file. The loop
    // stops at the first nonzero code, and EndWriting is called only if all 50 samples, at times 0
    // to 1960, were accepted. The first failure is thus the one compared.
    for (u32 i = 0; wCode == 0 && i < 50; ++i) {
        wCode = tWriter.WriteSample(1, s_abyIdr, sizeof(s_abyIdr), 1, i * 40, 0, nullptr);
    }
    if (wCode == 0) {
        wCode = tWriter.EndWriting();
    }
    EXPECT_EQ(MF_ERR_DISK_FULL, wCode);
    tWriter.Close();
}

}  // namespace
