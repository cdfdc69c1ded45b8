// A real disc image made by xorriso, with its list encrypted by the openssl
// command: the recording read in disc mode equals the file xorriso extracts.
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "file/discvolume.h"
#include "file/zidefile.h"
#include "mediafile/mfcodes.h"

namespace {

// A file that cannot be opened gives an empty vector, which the caller's size check then catches.
std::vector<u8> ReadAll(const std::string &strPath)
{
    std::vector<u8> aby;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        return aby;
    }
    u8 ach[65536];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        aby.insert(aby.end(), ach, ach + n);
    }
    fclose(pf);
    return aby;
}

// Two independent paths to the same bytes are compared: xorriso's own extraction, and the disc
// reader given only the start sector and size that xorriso reports.
TEST(DiscImageTest, ReadsWhatXorrisoExtracts)
{
    if (!HaveTool("xorriso")) {
        GTEST_SKIP() << "xorriso is not installed (scripts/install-deps)";
    }
    CTempDir tDir;
    std::string strTree = tDir / "tree";
    ASSERT_EQ(0, RunShell("mkdir -p '" + strTree + "/rec' '" + strTree + "/other'"));
    // A file in front, so the recording does not start at the first data sector.
    std::mt19937 tRand(7);
    for (const char *szName : {"other/first.bin", "rec/clip.mp4"}) {
        FILE *pf = fopen((strTree + "/" + szName).c_str(), "wb");
        // 9,437,517 bytes are 4608 whole sectors and 333 bytes, so the recording spans several 4
        // MB buffers and ends inside a sector.
        size_t nSize = std::string(szName) == "rec/clip.mp4" ? 9 * 1024 * 1024 + 333 : 100000;
        for (size_t i = 0; i < nSize; i++) {
            fputc((int)(tRand() & 0xff), pf);
        }
        fclose(pf);
    }
    std::string strIso = tDir / "disc.iso";
    ASSERT_EQ(0, RunShell("xorriso -as mkisofs -quiet -o '" + strIso + "' '" + strTree + "' 2>/dev/null"));

    // "File data lba:  0 ,  <lba> , <blocks> , <bytes> , '/rec/clip.mp4'"
    std::string strReport = tDir / "lba.txt";
    ASSERT_EQ(0, RunShell("xorriso -indev '" + strIso + "' -find /rec/clip.mp4 -exec report_lba -- > '" + strReport +
                          "' 2>/dev/null"));
    FILE *pf = fopen(strReport.c_str(), "r");
    ASSERT_NE(nullptr, pf);
    char achLine[512];
    unsigned long ulLba = 0, ulBlocks = 0;
    unsigned long long ullBytes = 0;
    bool bFound = false;
    while (fgets(achLine, sizeof(achLine), pf)) {
        int nExtent = 0;
        // All four numbers must match, so other report lines are passed over. The first extent's
        // sector and byte count go into the list below.
        if (sscanf(achLine, "File data lba: %d , %lu , %lu , %llu ,", &nExtent, &ulLba, &ulBlocks, &ullBytes) == 4) {
            bFound = true;
            break;
        }
    }
    fclose(pf);
    ASSERT_TRUE(bFound) << "no extent reported";
    ASSERT_GT(ulLba, 0u);

    std::string strExtracted = tDir / "extracted.mp4";
    ASSERT_EQ(0, RunShell("xorriso -osirrox on -indev '" + strIso + "' -extract /rec/clip.mp4 '" + strExtracted +
                          "' >/dev/null 2>&1"));
    std::vector<u8> abyWant = ReadAll(strExtracted);
    // Confirms the reported size before it is used as the recording's length in the list.
    ASSERT_EQ(ullBytes, abyWant.size());

    std::string strMount = tDir / "mnt";
    ASSERT_EQ(0, RunShell("mkdir -p '" + strMount + "'"));
    // The mount directory holds only the list; the recording itself can come only from the image.
    // The first record is a decoy that must be passed over.
    ASSERT_TRUE(WriteBurnlist(strMount + "/burnlist",
                              {"other/first.mp4:1:2:", "rec/clip.mp4:" + std::to_string(ulLba) + ":" +
                                                           std::to_string(ullBytes) + ":"}));
    // From here the ISO stands for the drive mounted at strMount, so no real mount or root rights
    // are needed.
    ASSERT_TRUE(DiscMapImage(strMount.c_str(), strIso.c_str()));

    std::unique_ptr<CZideFile> pFile(new CZideFile());
    ASSERT_EQ(MF_OK, pFile->Open(1, (strMount + "/rec/clip.mp4?mode=dvdencrypt").c_str()));
    u64 qwSize = 0;
    ASSERT_TRUE(pFile->GetFileSize(&qwSize));
    ASSERT_EQ(abyWant.size(), qwSize);

    // Box-sized reads and large ones, as the MP4 reader makes them.
    std::vector<u8> abyGot(abyWant.size());
    // One round of the eight sizes adds up to 4,069,657 bytes. Two rounds reach 8,139,314, and the
    // file ends in the third, where the 3,000,000 piece is cut to 294,090.
    const u32 adwPieces[] = {8, 8, 4096, 1, 1000000, 3000000, 8, 65536};
    u64 qwPos = 0;
    for (size_t i = 0; qwPos < qwSize; i++) {
        // The last piece is cut to what is left, because CZideFile::Read reports a short read as
        // an error.
        u32 dwSize = (u32)std::min<u64>(adwPieces[i % 8], qwSize - qwPos);
        ASSERT_EQ(MF_OK, pFile->Read(abyGot.data() + qwPos, dwSize)) << qwPos;
        qwPos += dwSize;
    }
    EXPECT_TRUE(abyGot == abyWant);

    // A seek back into the middle reads the same bytes again.
    ASSERT_TRUE(pFile->SeekToBegin(qwSize / 2));
    // Half the size is offset 4,718,758, which lies 166 bytes into a sector, so the seek is also
    // tested off a sector boundary.
    std::vector<u8> abyMid(70000);
    ASSERT_EQ(MF_OK, pFile->Read(abyMid.data(), (u32)abyMid.size()));
    EXPECT_TRUE(std::equal(abyMid.begin(), abyMid.end(), abyWant.begin() + (long)(qwSize / 2)));
    pFile->Close();
    // The image table outlives the test, so the entry is removed here.
    DiscMapImage(strMount.c_str(), nullptr);
}

} // namespace
