// The file layer in stream mode: open modes, codes, 64-bit positions.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/mfdebug.h"
#include "disc_fixture.h"
#include "file/zidefile.h"
#include "mediafile/mfcodes.h"
#include "ulx/ulxlogtap.h"

namespace {

void WriteFile(const std::string &strPath, const std::string &strData)
{
    FILE *pf = fopen(strPath.c_str(), "wb");
    fwrite(strData.data(), 1, strData.size(), pf);
    fclose(pf);
}

std::string ReadFile(const std::string &strPath)
{
    std::string str;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        return "<missing>";
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        str.append(ach, n);
    }
    fclose(pf);
    return str;
}

std::unique_ptr<CZideFile> NewFile()
{
    return std::unique_ptr<CZideFile>(new CZideFile());
}

} // namespace

TEST(ZideFileTest, DiscPathTestReadsTheModeWord)
{
    struct {
        const char *szPath;
        BOOL bDisc;
    } atCase[] = {
        {"/media/cd/rec/a.mp4?mode=dvdencrypt", TRUE},
        {"/media/cd/a.mp4?mode=xdvdencrypty&z=1", TRUE},
        {"/media/cd/a.mp4?mode=plain", FALSE},
        {"/media/cd/a.mp4?kind=dvdencrypt", FALSE},
        {"/media/cd/a.mp4? mode=dvdencrypt", FALSE},
        {"/media/cd/a.mp4?mode=abc dvdencrypt", FALSE}, // white space ends the word
        {"/media/cd/a.mp4", FALSE},
        {"/media/cd/a?b.mp4?mode=dvdencrypt", FALSE},   // the first '?' decides
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.bDisc, CZideFile::IsDiscPath(t.szPath)) << t.szPath;
    }
    // Only the first 127 characters of the word are looked at.
    std::string strLong = "/x.mp4?mode=" + std::string(120, 'a') + "dvdencrypt";
    EXPECT_FALSE(CZideFile::IsDiscPath(strLong.c_str()));
    std::string strFits = "/x.mp4?mode=" + std::string(117, 'a') + "dvdencrypt";
    EXPECT_TRUE(CZideFile::IsDiscPath(strFits.c_str()));
}

TEST(ZideFileTest, OpenModes)
{
    CTempDir tDir;
    std::string strFile = tDir / "a.bin";
    auto pFile = NewFile();

    // Read and read-write need the file; any other mode creates or truncates.
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open(1, strFile.c_str()));
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open(3, strFile.c_str()));
    WriteFile(strFile, "old contents");
    for (u32 dwMode : {0u, 2u, 7u}) {
        WriteFile(strFile, "old contents");
        ASSERT_EQ(MF_OK, pFile->Open(dwMode, strFile.c_str())) << dwMode;
        EXPECT_EQ(MF_OK, pFile->Write("new", 3));
        pFile->Close();
        EXPECT_EQ("new", ReadFile(strFile)) << dwMode;
    }

    // Read-write keeps the contents and writes in place.
    WriteFile(strFile, "0123456789");
    ASSERT_EQ(MF_OK, pFile->Open(3, strFile.c_str()));
    ASSERT_TRUE(pFile->SeekToBegin(4));
    EXPECT_EQ(MF_OK, pFile->Write("xy", 2));
    char ach[3] = {0};
    ASSERT_TRUE(pFile->SeekToBegin(0));
    EXPECT_EQ(MF_OK, pFile->Read(ach, 2));
    EXPECT_STREQ("01", ach);
    pFile->Close();
    EXPECT_EQ("0123xy6789", ReadFile(strFile));

    // Read-only refuses writes through the stream.
    ASSERT_EQ(MF_OK, pFile->Open(1, strFile.c_str()));
    EXPECT_EQ(MF_ERR_WRITE, pFile->Write("zz", 2));
    pFile->Close();
    EXPECT_EQ("0123xy6789", ReadFile(strFile));

    // The object opens again after Close, and Close of a closed file is fine.
    EXPECT_TRUE(pFile->Close());
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open(1, (tDir / "no/such/dir").c_str()));
}

TEST(ZideFileTest, OpenAndFailureLines)
{
    CTempDir tDir;
    std::string strFile = tDir / "b.bin";
    auto pFile = NewFile();
    CUlxScreenTap tTap;
    ASSERT_EQ(MF_OK, pFile->Open(2, strFile.c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("[FILE]open file " + strFile + " suc\n"));
    pFile->Close();
    ASSERT_EQ(MF_ERR_OPEN, pFile->Open(1, (tDir / "none").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("[FILE]open file " + (tDir / "none") + " error 2 "));
}

TEST(ZideFileTest, ModeWordWithoutDvdencryptIsAPlainFileName)
{
    CTempDir tDir;
    std::string strOdd = tDir / "rec.mp4?mode=plain";
    WriteFile(strOdd, "plain file");
    auto pFile = NewFile();
    ASSERT_EQ(MF_OK, pFile->Open(1, strOdd.c_str()));
    EXPECT_FALSE(pFile->IsDiscMode());
    char ach[6] = {0};
    EXPECT_EQ(MF_OK, pFile->Read(ach, 5));
    EXPECT_STREQ("plain", ach);
}

TEST(ZideFileTest, LongDiscFilePartIsRefused)
{
    auto pFile = NewFile();
    std::string str600 = "/" + std::string(599, 'a') + "?mode=dvdencrypt";
    std::string str512 = "/" + std::string(511, 'a') + "?mode=dvdencrypt";
    EXPECT_EQ(MF_ERR_BAD_ARG, pFile->Open(1, str600.c_str()));
    EXPECT_EQ(MF_ERR_BAD_ARG, pFile->Open(1, str512.c_str()));
    // Below the limit the path goes to the disc reader (which finds no drive).
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open(1, ("/" + std::string(510, 'a') + "?mode=dvdencrypt").c_str()));
}

TEST(ZideFileTest, WriteOfZeroBytesWritesNothing)
{
    CTempDir tDir;
    auto pFile = NewFile();
    CUlxScreenTap tTap;
    ASSERT_EQ(MF_OK, pFile->Open(2, (tDir / "z").c_str()));
    EXPECT_EQ(MF_OK, pFile->Write("abc", 0));
    EXPECT_NE(std::string::npos, tTap.Text().find("[CZideFile::Write][mp4lib][FILE] cBytes is 0, return \n"));
    pFile->Close();
    EXPECT_EQ("", ReadFile(tDir / "z"));
    // Zero bytes succeed even on a closed object; any other size is refused.
    EXPECT_EQ(MF_OK, pFile->Write("abc", 0));
    EXPECT_EQ(MF_ERR_BAD_ARG, pFile->Write("abc", 3));
}

TEST(ZideFileTest, FullDiskIsToldApart)
{
    auto pFile = NewFile();
    ASSERT_EQ(MF_OK, pFile->Open(2, "/dev/full"));
    // Larger than the stream's buffer: the bytes go to the device at once.
    std::vector<char> ach(ZIDE_FILE_BUFFER_SIZE + 1000, 'x');
    EXPECT_EQ(MF_ERR_DISK_FULL, pFile->Write(ach.data(), (u32)ach.size()));
    // A small write sits in the buffer; flushing it reports the full disk.
    EXPECT_EQ(MF_OK, pFile->Write("abc", 3));
    EXPECT_EQ(MF_ERR_DISK_FULL, pFile->Flush());
    pFile->Close();
}

TEST(ZideFileTest, SizeAndPositions)
{
    CTempDir tDir;
    std::string strFile = tDir / "s.bin";
    WriteFile(strFile, "abcdefghij");
    auto pFile = NewFile();
    ASSERT_EQ(MF_OK, pFile->Open(1, strFile.c_str()));
    ASSERT_TRUE(pFile->SeekToBegin(3));
    u64 qwSize = 0;
    ASSERT_TRUE(pFile->GetFileSize(&qwSize));
    EXPECT_EQ(10u, qwSize);
    char ach[3] = {0};
    EXPECT_EQ(MF_OK, pFile->Read(ach, 2)); // where it was before the size was asked
    EXPECT_STREQ("de", ach);
    EXPECT_EQ(5, pFile->Seek(0, SEEK_CUR));
    EXPECT_EQ(10, pFile->Seek(0, SEEK_END));
    EXPECT_EQ(-1, pFile->Seek(-20, SEEK_SET));

    // More than remains: end of data; the file can still be read afterwards.
    ASSERT_TRUE(pFile->SeekToBegin(8));
    char achBig[10];
    EXPECT_EQ(MF_ERR_END_OF_DATA, pFile->Read(achBig, 3));
    ASSERT_TRUE(pFile->SeekToBegin(8));
    EXPECT_EQ(MF_OK, pFile->Read(achBig, 2));
    pFile->Close();

    // A closed object touches no stream.
    EXPECT_EQ(MF_ERR_BAD_ARG, pFile->Read(achBig, 1));
    EXPECT_FALSE(pFile->GetFileSize(&qwSize));
    EXPECT_FALSE(pFile->SeekToBegin(0));
}

TEST(ZideFileTest, PositionsBeyondFourGigabytes)
{
    CTempDir tDir;
    std::string strFile = tDir / "sparse.bin";
    auto pFile = NewFile();
    ASSERT_EQ(MF_OK, pFile->Open(2, strFile.c_str()));
    const u64 qwFar = 5ull << 30;
    ASSERT_TRUE(pFile->SeekToBegin(qwFar));
    ASSERT_EQ(MF_OK, pFile->Write("Z", 1));
    u64 qwSize = 0;
    ASSERT_TRUE(pFile->GetFileSize(&qwSize));
    EXPECT_EQ(qwFar + 1, qwSize);
    pFile->Close();

    ASSERT_EQ(MF_OK, pFile->Open(1, strFile.c_str()));
    ASSERT_TRUE(pFile->SeekToBegin(qwFar - 1));
    char ach[2];
    ASSERT_EQ(MF_OK, pFile->Read(ach, 2));
    EXPECT_EQ(0, ach[0]);
    EXPECT_EQ('Z', ach[1]);
}

TEST(ZideFileTest, TimingLinesFollowTheDebugLevel)
{
    CTempDir tDir;
    auto pFile = NewFile();
    ASSERT_EQ(MF_OK, pFile->Open(2, (tDir / "t").c_str()));
    CUlxScreenTap tTap;
    g_dwVxmFileDebugLevel = 2;
    g_bVxmFileDebug = TRUE;
    EXPECT_EQ(MF_OK, pFile->Write("abcd", 4));
    g_dwVxmFileDebugLevel = 0;
    g_bVxmFileDebug = FALSE;
    EXPECT_EQ(MF_OK, pFile->Write("efgh", 4));
    std::string strText = tTap.Text();
    EXPECT_NE(std::string::npos, strText.find("[FILE] cBytes 4 ++++"));
    EXPECT_NE(std::string::npos, strText.find("[FILE]fwrite 4 bytes 1, time cost "));
    EXPECT_EQ(strText.find("[FILE]fwrite"), strText.rfind("[FILE]fwrite"));
}

// A file that exists is buffered by its size, not by the stream's full
// buffer: reads and writes that go past that size, and reads of what another
// writer appended after the open, still give every byte in order.
TEST(ZideFileTest, FilesSmallerThanTheBufferReadAndGrowWhole)
{
    CTempDir tDir;
    for (size_t nStart : {(size_t)0, (size_t)100, (size_t)70000, (size_t)600000}) {
        for (u32 dwMode : {(u32)ZIDE_OPEN_READ, (u32)ZIDE_OPEN_READ_WRITE}) {
            SCOPED_TRACE(std::to_string(nStart) + " bytes, mode " + std::to_string(dwMode));
            std::string strFile = tDir / "grow.bin";
            std::string strWant;
            for (size_t i = 0; i < nStart; i++) {
                strWant += (char)(i * 7 + i / 251);
            }
            WriteFile(strFile, strWant);
            auto pFile = NewFile();
            ASSERT_EQ(MF_OK, pFile->Open(dwMode, strFile.c_str()));
            std::string strMore(200000, '\0');
            for (size_t i = 0; i < strMore.size(); i++) {
                strMore[i] = (char)(i * 13 + 5);
            }
            if (dwMode == ZIDE_OPEN_READ_WRITE) {
                ASSERT_EQ((s64)nStart, pFile->Seek(0, SEEK_END));
                for (size_t i = 0; i < strMore.size(); i += 1000) {
                    ASSERT_EQ(MF_OK, pFile->Write(strMore.data() + i, 1000));
                }
            } else {
                FILE *pf = fopen(strFile.c_str(), "ab");
                ASSERT_NE(nullptr, pf);
                fwrite(strMore.data(), 1, strMore.size(), pf);
                fclose(pf);
            }
            strWant += strMore;
            ASSERT_TRUE(pFile->SeekToBegin(0));
            std::string strGot(strWant.size(), '\0');
            for (size_t i = 0; i < strGot.size(); i += 1000) {
                size_t n = std::min<size_t>(1000, strGot.size() - i);
                ASSERT_EQ(MF_OK, pFile->Read(&strGot[i], (u32)n)) << "at " << i;
            }
            EXPECT_TRUE(strGot == strWant);
            pFile->Close();
            EXPECT_TRUE(ReadFile(strFile) == strWant);
        }
    }
}

// A read at a position answers the code and bytes of a move and a read
// (short reads, a size of 0, positions past the end or beyond a signed
// offset, a closed file) and leaves the stream where it stood.
TEST(ZideFileTest, ReadAtIsAMoveAndAReadThatKeepsThePosition)
{
    CTempDir tDir;
    std::string strFile = tDir / "r.bin";
    std::string strData(300000, '\0');
    for (size_t i = 0; i < strData.size(); i++) {
        strData[i] = (char)(i * 31 + i / 509);
    }
    WriteFile(strFile, strData);
    auto pPlain = NewFile();
    auto pAt = NewFile();
    ASSERT_EQ(MF_OK, pPlain->Open(ZIDE_OPEN_READ, strFile.c_str()));
    ASSERT_EQ(MF_OK, pAt->Open(ZIDE_OPEN_READ, strFile.c_str()));
    const u64 qwSize = strData.size();
    const struct {
        u64 qwOffset;
        u32 dwLength;
    } atCase[] = {
        {0, 1},           {0, 300000},       {1, 300000},        {123, 70000},   {qwSize - 3, 3},
        {qwSize - 3, 4},  {qwSize, 1},       {qwSize + 1000, 8}, {500, 0},       {qwSize + 5, 0},
        {1ull << 40, 16}, {1ull << 63, 4},   {~0ull, 1},
    };
    ASSERT_TRUE(pAt->SeekToBegin(77));
    for (const auto &t : atCase) {
        SCOPED_TRACE(std::to_string(t.qwOffset) + "+" + std::to_string(t.dwLength));
        std::string strPlain(t.dwLength + 1, '\x11'), strAt(t.dwLength + 1, '\x11');
        u16 wPlain = pPlain->SeekToBegin(t.qwOffset) ? pPlain->Read(&strPlain[0], t.dwLength) : (u16)MF_ERR_READ;
        EXPECT_EQ(wPlain, pAt->ReadAt(t.qwOffset, &strAt[0], t.dwLength));
        if (wPlain == MF_OK) {
            EXPECT_TRUE(strPlain == strAt);
        }
    }
    char ach[4] = {0};
    ASSERT_EQ(MF_OK, pAt->Read(ach, 3));
    EXPECT_EQ(strData.substr(77, 3), std::string(ach, 3));
    EXPECT_EQ(80, pAt->Seek(0, SEEK_CUR));
    pAt->Close();
    EXPECT_EQ(MF_ERR_BAD_ARG, pAt->ReadAt(0, ach, 1));
}
