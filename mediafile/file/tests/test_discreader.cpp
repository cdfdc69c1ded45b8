// The encrypted-disc reader against an image file mapped to a mount directory.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "file/discreader.h"
#include "file/discvolume.h"
#include "file/zidefile.h"
#include "mediafile/mfcodes.h"
#include "ulx/ulxlogtap.h"

namespace {

// The recording starts at byte 20,480 of the image, so a reader that ignored the start sector
// would return other bytes.
const u32 START_SECTOR = 10;
// 6,292,233 bytes, which is 3072 whole sectors and 777 bytes.
const u64 REC_SIZE = 6 * 1024 * 1024 + 777; // more than one buffer, not whole sectors

// Gives each test its own mount directory, image and closed reader state. The image mapping and
// the list key live outside the state, so TearDown resets both. A test writes its list with List,
// opens a path made by Path, and compares what it reads through Holds.
class DiscReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strMount = m_tDir / "disc";
        ASSERT_EQ(0, RunShell("mkdir -p '" + m_strMount + "'"));
        m_strImage = m_tDir / "disc.img";
        // The 4000 sectors after the start hold 8,192,000 bytes, enough for the whole recording.
        WriteImage(m_strImage, (START_SECTOR + 4000) * 2048ull);
        ASSERT_TRUE(DiscMapImage(m_strMount.c_str(), m_strImage.c_str()));
    }
    void TearDown() override
    {
        DiscMapImage(m_strMount.c_str(), nullptr);
        // The key is a global setting and would carry over into the next test if one changed it.
        DiscSetListKey("3817265940581726");
    }

    void List(const std::vector<std::string> &astr, const char *szKey = "3817265940581726")
    {
        ASSERT_TRUE(WriteBurnlist(m_strMount + "/burnlist", astr, szKey));
    }
    std::string Path(const char *szName) const { return m_strMount + "/" + szName; }
    // A list record has the form name:sector:size: and needs the closing ':'.
    std::string Rec() const { return "rec/a.mp4:" + std::to_string(START_SECTOR) + ":" + std::to_string(REC_SIZE) + ":"; }

    // The byte of the recording at file offset q.
    static u8 RecByte(u64 q) { return ImageByte(START_SECTOR * 2048ull + q); }
    // qwFrom is the offset in the recording of the first byte of aby. The first difference is
    // reported by its offset, which shows where a read went wrong.
    static ::testing::AssertionResult Holds(const std::vector<u8> &aby, u64 qwFrom)
    {
        for (size_t i = 0; i < aby.size(); i++) {
            if (aby[i] != RecByte(qwFrom + i)) {
                return ::testing::AssertionFailure() << "byte " << (qwFrom + i) << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }

    CTempDir m_tDir;
    std::string m_strMount;
    std::string m_strImage;
    TDiscState m_tState;
};

TEST_F(DiscReaderTest, FindsTheRecordingInTheList)
{
    // The second record has the right name but no third ':', so it must not match. Of the two
    // complete ones the first wins, giving sector 10 and not 5.
    List({"other/b.mp4:3:100:", "rec/a.mp4:99:1", Rec(), "rec/a.mp4:5:5:"});
    CUlxScreenTap tTap;
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    EXPECT_EQ(START_SECTOR, m_tState.dwStartSector); // the record without its third ':' was skipped
    EXPECT_EQ(REC_SIZE, m_tState.qwFileSize);
    std::string strText = tTap.Text();
    // Records are shown as they are examined, including the malformed one.
    EXPECT_NE(std::string::npos, strText.find("ready to check:other/b.mp4:3:100:\n"));
    EXPECT_NE(std::string::npos, strText.find("ready to check:rec/a.mp4:99:1\n"));
    EXPECT_EQ(std::string::npos, strText.find("3817265940581726")); // the key is never shown
    DiscClose(&m_tState);
}

TEST_F(DiscReaderTest, ListRules)
{
    // Each case gives the list, the path asked for, and the sector expected if it is found. The
    // limits are exact: 4294967296 is one more than a u32 holds. Sector 9 starts at byte 18,432,
    // so a size of 18446744073709533183 ends at 18446744073709551615, the largest u64, and one
    // byte more would wrap to 0.
    struct {
        const char *szWhat;
        std::vector<std::string> astr;
        const char *szPath;
        bool bFound;
        u32 dwSector;
    } atCase[] = {
        {"name compared exactly", {"rec/A.mp4:1:10:"}, "rec/a.mp4", false, 0},
        {"'.mp4' at the start is no name", {".mp4:1:10:"}, ".mp4", false, 0},
        {"text after .mp4 before the first ':'", {"rec/a.mp4 x:7:10:"}, "rec/a.mp4", true, 7},
        {"Windows separators on the disc", {"rec\\a.mp4:8:10:"}, "rec/a.mp4", true, 8},
        {"a longer record runs across blocks",
         {"some/very/long/folder/name/that/spans/blocks/clip-0001.mp4:12:34:"},
         "some/very/long/folder/name/that/spans/blocks/clip-0001.mp4", true, 12},
        {"not in the list", {"rec/b.mp4:1:10:"}, "rec/a.mp4", false, 0},
        // Numbers that do not fit, or a recording that would end past the
        // last 64-bit offset, read elsewhere on the disc: no record.
        {"a size beyond 64 bits", {"rec/a.mp4:9:100000000000000000000000:"}, "rec/a.mp4", false, 0},
        {"a sector beyond 32 bits", {"rec/a.mp4:4294967296:10:"}, "rec/a.mp4", false, 0},
        {"an end past the last offset", {"rec/a.mp4:9:18446744073709533184:"}, "rec/a.mp4", false, 0},
        {"a negative size", {"rec/a.mp4:9:-5:"}, "rec/a.mp4", false, 0},
        {"the end at the last offset", {"rec/a.mp4:9:18446744073709533183:"}, "rec/a.mp4", true, 9},
        {"a later record after one out of range",
         {"rec/a.mp4:9:99999999999999999999999:", "rec/a.mp4:8:10:"}, "rec/a.mp4", true, 8},
    };
    for (const auto &t : atCase) {
        List(t.astr);
        // A fresh state for each case, so a sector left from an earlier open cannot hide a
        // failure.
        TDiscState tState;
        EXPECT_EQ(t.bFound, (bool)DiscOpen(&tState, Path(t.szPath).c_str())) << t.szWhat;
        // A failed open must leave the sector at 0 and the drive null.
        EXPECT_EQ(t.bFound ? t.dwSector : 0u, tState.dwStartSector) << t.szWhat;
        EXPECT_EQ(t.bFound, tState.m_hFile != nullptr) << t.szWhat;
        // Also called after a failed open, so DiscClose has to accept a state with nothing open.
        DiscClose(&tState);
    }
}

TEST_F(DiscReaderTest, AZeroRecordEndsTheList)
{
    // A record whose first byte is 0 ends the list: what follows is not read.
    List({"rec/b.mp4:1:10:", Rec()});
    // "r+b" overwrites one byte and keeps the rest, so the second record stays intact and would
    // match if the reader went on. The 0 is put in the encrypted data, which is why WriteBurnlist
    // refuses lists whose records begin with one by chance.
    FILE *pf = fopen((m_strMount + "/burnlist").c_str(), "r+b");
    ASSERT_NE(nullptr, pf);
    fputc(0, pf);
    fclose(pf);
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
}

TEST_F(DiscReaderTest, TheListKeyIsASetting)
{
    // The list is written with another key than the reader's, so the wanted name does not appear
    // when it is decrypted.
    List({Rec()}, "0000111122223333");
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    // Only 16 characters are accepted; a refused key changes nothing.
    EXPECT_FALSE(DiscSetListKey("short"));
    ASSERT_TRUE(DiscSetListKey("0000111122223333"));
    CUlxScreenTap tTap;
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    // The screen output must not contain a key that was set at run time either.
    EXPECT_EQ(std::string::npos, tTap.Text().find("0000111122223333"));
    DiscClose(&m_tState);
}

// Takes the stages of an open in turn: no drive, no disc, no access, no list, no matching record.
// Each step repairs what the one before broke, as far as needed to reach the next failure.
TEST_F(DiscReaderTest, DriveFailures)
{
    List({Rec()});
    CUlxScreenTap tTap;
    // A directory on an ordinary file system is no optical drive.
    CTempDir tOther;
    // This directory is not below the mapped one, so the image does not stand in for its drive.
    EXPECT_FALSE(DiscOpen(&m_tState, (tOther / "rec/a.mp4").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("cannot find cdroom\n"));
    // DiscDriveOpen refuses a path that does not start with '/' before it looks at any mapping or
    // mount.
    EXPECT_FALSE(DiscOpen(&m_tState, "relative/a.mp4"));
    EXPECT_NE(std::string::npos, tTap.Text().find("cannot find cdroom\n"));

    // An empty drive.
    FILE *pf = fopen(m_strImage.c_str(), "wb");
    // Opening with "wb" has already cut the image to 0 bytes, which DiscDriveOpen reports as a
    // missing medium.
    fclose(pf);
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("cdroom no disk\n"));

    // A drive that cannot be opened.
    unlink(m_strImage.c_str());
    // The mapping still exists although its image is gone, so the result is a failed open and not
    // a missing drive.
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("create file fail\n"));

    // A disc without a list.
    WriteImage(m_strImage, 1 << 20);
    // The image is back, so the drive opens and only the list is missing.
    unlink((m_strMount + "/burnlist").c_str());
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("read udf_file fail\n"));
    // The drive was opened before the list failed, so the state must not keep it.
    EXPECT_EQ(nullptr, m_tState.m_hFile);

    List({"rec/b.mp4:1:10:"});
    EXPECT_FALSE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("cannot find file:" + Path("rec/a.mp4") + "\n"));
    EXPECT_EQ(nullptr, m_tState.m_hFile);
}

TEST_F(DiscReaderTest, SeekAndReadLimits)
{
    List({Rec()});
    CUlxScreenTap tTap;
    // With nothing open, both calls must fail before they use the buffer or the null output
    // pointer.
    EXPECT_FALSE(DiscSeek(&m_tState, 0));
    EXPECT_EQ(-1, DiscRead(&m_tState, 1, nullptr));
    EXPECT_NE(std::string::npos, tTap.Text().find("m_hFile is null\n"));
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));

    // One byte over the limit: a single read may ask for at most DISC_BUFFER_SIZE bytes.
    std::vector<u8> aby(DISC_BUFFER_SIZE + 1);
    EXPECT_EQ(-1, DiscRead(&m_tState, DISC_BUFFER_SIZE + 1, aby.data()));
    EXPECT_NE(std::string::npos, tTap.Text().find("read size is to large\n"));

    // A read without a seek starts at 0.
    aby.resize(100);
    EXPECT_EQ(100, DiscRead(&m_tState, 100, aby.data()));
    EXPECT_TRUE(Holds(aby, 0));
    EXPECT_NE(std::string::npos, tTap.Text().find("has not seek do seek 0\n"));

    // The end itself is a valid seek target, one byte further is not. A read at the end gives -1,
    // not 0.
    EXPECT_FALSE(DiscSeek(&m_tState, REC_SIZE + 1));
    EXPECT_NE(std::string::npos, tTap.Text().find("seek pos is too large\n"));
    ASSERT_TRUE(DiscSeek(&m_tState, REC_SIZE));
    EXPECT_EQ(-1, DiscRead(&m_tState, 1, aby.data()));
    EXPECT_NE(std::string::npos, tTap.Text().find("current read is at file end\n"));

    // A read across the end is cut at the end.
    ASSERT_TRUE(DiscSeek(&m_tState, REC_SIZE - 10));
    EXPECT_EQ(10, DiscRead(&m_tState, 100, aby.data()));
    // Only the ten bytes just read are compared; the rest of the vector still holds data from the
    // earlier read.
    aby.resize(10);
    EXPECT_TRUE(Holds(aby, REC_SIZE - 10));
    DiscClose(&m_tState);
}

TEST_F(DiscReaderTest, ReadsAcrossBufferBoundaries)
{
    List({Rec()});
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    ASSERT_TRUE(DiscSeek(&m_tState, 5000));
    // The first read takes one sector; the second crosses into a 4 MB refill,
    // the third crosses that buffer's end.
    u64 qwPos = 5000;
    // The first read loads the sector 4096..6143 and stops at 5100. The second runs to 8100 and
    // causes the refill from 6144 to 4,200,448. The third ends at 4,201,404, so its last 956 bytes
    // need another refill, which also serves the last two reads.
    for (u32 dwSize : {100u, 3000u, DISC_BUFFER_SIZE - 1000u, 4000u, 1u}) {
        std::vector<u8> aby(dwSize);
        ASSERT_EQ((s64)dwSize, DiscRead(&m_tState, dwSize, aby.data())) << qwPos;
        EXPECT_TRUE(Holds(aby, qwPos));
        qwPos += dwSize;
    }
    // One sector and two refills; more would mean that buffered bytes were read again.
    EXPECT_EQ(3u, m_tState.dwVolumeReads);
    DiscClose(&m_tState);
}

TEST_F(DiscReaderTest, SeekInsideTheBufferReadsNoVolume)
{
    List({Rec()});
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    std::vector<u8> aby(4096);
    ASSERT_TRUE(DiscSeek(&m_tState, 0));
    ASSERT_EQ(4096, DiscRead(&m_tState, 4096, aby.data())); // a sector, then a 4 MB refill
    u32 dwReads = m_tState.dwVolumeReads;
    // The buffer now covers 2048 up to 4,196,352. Offset 3000 lies inside it, the second offset
    // takes exactly its last 16 bytes, and 100 lies in front of it.
    for (u64 q : {3000ull, 2048ull + DISC_BUFFER_SIZE - 16, 100ull}) {
        ASSERT_TRUE(DiscSeek(&m_tState, q));
        ASSERT_EQ(16, DiscRead(&m_tState, 16, aby.data()));
        // Shortened so that Holds compares just the 16 bytes read.
        aby.resize(16);
        EXPECT_TRUE(Holds(aby, q)) << q;
        aby.resize(4096);
    }
    // 100 lies before the buffer (one sector read); the others were served from memory.
    EXPECT_EQ(dwReads + 1, m_tState.dwVolumeReads);
    DiscClose(&m_tState);
}

TEST_F(DiscReaderTest, AShortDriveGivesNoStaleBytes)
{
    // The list promises more than the drive holds.
    List({"rec/a.mp4:" + std::to_string(START_SECTOR) + ":" + std::to_string(REC_SIZE) + ":"});
    // The drive now ends 3 MB into a recording that is listed with more than 6 MB.
    ASSERT_EQ(0, truncate(m_strImage.c_str(), (START_SECTOR * 2048ull) + 3 * 1024 * 1024));
    ASSERT_TRUE(DiscOpen(&m_tState, Path("rec/a.mp4").c_str()));
    std::vector<u8> aby(2 * 1024 * 1024);
    // Bytes 0 to 2 MB are all on the drive, even if the refill behind them comes back short.
    ASSERT_EQ((s64)aby.size(), DiscRead(&m_tState, (u32)aby.size(), aby.data()));
    EXPECT_TRUE(Holds(aby, 0));
    // The next read needs bytes behind the drive's end.
    EXPECT_EQ(-1, DiscRead(&m_tState, (u32)aby.size(), aby.data()));
    // The position stays: what the drive has can still be read.
    aby.resize(1024 * 1024);
    // The failed read wanted 2 MB to 4 MB. This one takes 2 MB to 3 MB, which ends exactly where
    // the drive does, and succeeds only if the failure did not move the position.
    ASSERT_EQ((s64)aby.size(), DiscRead(&m_tState, (u32)aby.size(), aby.data()));
    EXPECT_TRUE(Holds(aby, 2 * 1024 * 1024));
    DiscClose(&m_tState);
}

TEST_F(DiscReaderTest, ThroughTheFileLayer)
{
    List({Rec()});
    std::unique_ptr<CZideFile> pFile(new CZideFile());
    // The suffix selects disc mode and is no part of the name: the message checked below shows the
    // path without it.
    std::string strPath = Path("rec/a.mp4") + "?mode=dvdencrypt";
    CUlxScreenTap tTap;
    ASSERT_EQ(MF_OK, pFile->Open(1, strPath.c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("ready to find file:" + Path("rec/a.mp4") + "\n"));
    EXPECT_TRUE(pFile->IsDiscMode());
    // A second open without a Close is refused, and the reads below show that the first one stays
    // usable.
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open(1, strPath.c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("file handle is open\n"));

    u64 qwSize = 0;
    ASSERT_TRUE(pFile->GetFileSize(&qwSize));
    EXPECT_EQ(REC_SIZE, qwSize);
    ASSERT_TRUE(pFile->SeekToBegin(1234));
    std::vector<u8> aby(5000);
    ASSERT_EQ(MF_OK, pFile->Read(aby.data(), (u32)aby.size()));
    EXPECT_TRUE(Holds(aby, 1234));
    EXPECT_EQ(MF_ERR_WRITE, pFile->Write("x", 1)); // disc files are read-only
    ASSERT_TRUE(pFile->SeekToBegin(REC_SIZE - 10));
    // DiscRead returns the 10 bytes that are left, but the file layer succeeds only when it gets
    // the full count, so callers must cut their last read to the file size.
    EXPECT_EQ(MF_ERR_READ, pFile->Read(aby.data(), 20)); // short
    EXPECT_EQ(MF_ERR_READ, pFile->Read(aby.data(), 1));  // at the end

    pFile->Close();
    // Close must drop both the drive and the buffer, so that the same object can be opened again.
    EXPECT_EQ(nullptr, pFile->DiscState().m_hFile);
    EXPECT_EQ(nullptr, pFile->DiscState().pbyBuffer);
    ASSERT_EQ(MF_OK, pFile->Open(1, strPath.c_str())); // again after Close
}

} // namespace
