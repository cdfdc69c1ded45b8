// The box writer: headers first, sizes patched at their absolute places,
// declared sizes, buffered boxes, failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "box_fixture.h"
#include "disc_fixture.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4log.h"
#include "mp4/readeratom.h"
#include "mp4/writeratom.h"
#include "ulx/ulxlogtap.h"

namespace {

// A parent that records the pieces it is given and answers a set result.
class CRecordingParent : public IWriterAtom {
public:
    u64 GetLength() override { return m_qwLength; }
    void SetLength(u64 q) override { m_qwLength = q > m_qwLength ? q : m_qwLength; }
    // A base other than 0 shows whether a child adds it: one at offset 24 must answer 1024.
    u64 GetBaseOffset() override { return 1000; }
    s32 Replace(u64 qwPos, const u8 *pby, u32 dw) override
    {
        // Patches are kept apart from the pieces, so m_aPieces still shows a header as it was
        // first written.
        m_atReplaced.push_back({qwPos, TBytes(pby, pby + dw)});
        return m_nResult;
    }
    s32 Write(const u8 *pby, u32 dw) override
    {
        m_aPieces.push_back(TBytes(pby, pby + dw));
        m_qwLength += dw;
        return m_nResult;
    }
    u64 m_qwLength = 0;
    s32 m_nResult = 0;
    std::vector<TBytes> m_aPieces;
    std::vector<std::pair<u64, TBytes>> m_atReplaced;
};

TEST(WriterAtomTest, TreeWithSizesPatchedInPlace)
{
    CTempDir tDir;
    std::string strPath = tDir / "w.mp4";
    std::unique_ptr<CWriterFile> pFile(new CWriterFile());
    ASSERT_EQ(0, pFile->Open(strPath.c_str()));
    {
        CRefPtr<CWriterAtom> pFtyp = CreateAtom(pFile.get(), Mp4Type("ftyp"));
        pFtyp->Write((const u8 *)"mp42", 4);
        pFtyp->WriteU32(0);
        EXPECT_EQ(0, pFtyp->Close());
    }
    CRefPtr<CWriterAtom> pMoov = CreateAtom(pFile.get(), Mp4Type("moov"));
    CRefPtr<CWriterAtom> pLate = CreateAtom(pMoov.Get(), Mp4Type("cprt"));
    pLate->Write((const u8 *)"late", 4);
    // A sibling after it, finished first; the earlier child closes afterwards.
    CRefPtr<CWriterAtom> pHnti = CreateAtom(pMoov.Get(), Mp4Type("hnti"));
    CRefPtr<CWriterAtom> pRtp = CreateAtom(pHnti.Get(), Mp4Type("rtp "));
    pRtp->WriteU64(0x0102030405060708ull);
    EXPECT_EQ(16u, pRtp->GetLength());
    EXPECT_EQ(0, pRtp->Close());
    EXPECT_EQ(0, pHnti->Close());
    CRefPtr<CWriterAtom> pEmpty = CreateAtom(pMoov.Get(), Mp4Type("free"));
    EXPECT_EQ(0, pEmpty->Close());
    // All four bytes of cprt were written before hnti began, so closing it now only patches its
    // size field, at a place that is no longer the end of the file.
    EXPECT_EQ(0, pLate->Close());
    // ftyp 16, the moov header 8, cprt 12, hnti 24 with the rtp box inside, free 8: 68 bytes.
    EXPECT_EQ(16u + 8u + 12u + 24u + 8u, pFile->GetLength());
    // An absolute position: ftyp, the moov header and cprt come before it, 16 + 8 + 12.
    EXPECT_EQ(36u, pHnti->GetBaseOffset());
    EXPECT_EQ(0, pMoov->Close());
    pFile->Close();

    TBytes abyWant = Cat({Box("ftyp", Cat({Text("mp42"), U32(0)})),
                          Box("moov", Cat({Box("cprt", Text("late")),
                                           Box("hnti", Box("rtp ", Cat({U32(0x01020304), U32(0x05060708)}))),
                                           Box("free", {})}))});
    EXPECT_EQ(abyWant, ReadBytes(strPath));

    // The box reader sees the same tree.
    CReaderFile tFile;
    ASSERT_EQ(MF_OK, tFile.Open(strPath.c_str()));
    CReaderAtom tRoot(&tFile, 0, tFile.GetSize(), 0, 0);
    CReaderAtom *pRtpRead = tRoot.FindChild(Mp4Type("moov"))->FindChild(Mp4Type("hnti"))->FindChild(Mp4Type("rtp "));
    ASSERT_NE(nullptr, pRtpRead);
    EXPECT_EQ(16u, pRtpRead->GetSize());
}

TEST(WriterAtomTest, DeclaredSizeStays)
{
    CRecordingParent tParent;
    tParent.m_qwLength = 24;
    // A size given up front goes into the header at once and Close leaves it alone, though only
    // 100 bytes follow. The parent already holds 24 bytes, which is the box's offset.
    CWriterAtom tMdat(&tParent, 24, 0x300000, Mp4Type("mdat"), 0);
    tMdat.Write(TBytes(100, 1).data(), 100);
    EXPECT_EQ(0, tMdat.Close());
    ASSERT_FALSE(tParent.m_aPieces.empty());
    EXPECT_EQ(Cat({U32(0x300000), Text("mdat")}), tParent.m_aPieces[0]);
    EXPECT_TRUE(tParent.m_atReplaced.empty()); // nothing patched
    EXPECT_EQ(1024u, tMdat.GetBaseOffset());
}

TEST(WriterAtomTest, BufferedBoxPassesWholePieces)
{
    CRecordingParent tParent;
    CWriterAtom tMdat(&tParent, 0, 0, Mp4Type("mdat"), 4096);
    EXPECT_TRUE(tParent.m_aPieces.empty()); // the header waits in the buffer
    TBytes aby(10000);
    for (size_t i = 0; i < aby.size(); i++) {
        aby[i] = (u8)i;
    }
    EXPECT_EQ(0, tMdat.Write(aby.data(), 6000));
    EXPECT_EQ(0, tMdat.Write(aby.data() + 6000, 4000));
    // 8 + 6000 + 4000. The first write fills the buffer once and leaves 1912 of its 6008 bytes;
    // the second brings that to 5912, so one more piece of 4096 goes out and 1816 wait for Close.
    EXPECT_EQ(10008u, tMdat.GetLength()); // exact before the bytes are out
    ASSERT_EQ(2u, tParent.m_aPieces.size());
    EXPECT_EQ(0, tMdat.Close());
    ASSERT_EQ(3u, tParent.m_aPieces.size());
    EXPECT_EQ(4096u, tParent.m_aPieces[0].size());
    EXPECT_EQ(4096u, tParent.m_aPieces[1].size());
    EXPECT_EQ(1816u, tParent.m_aPieces[2].size());
    // The header left with the size of an empty box, 8; Close puts in 10008 afterwards through
    // Replace.
    EXPECT_EQ(Cat({U32(8), Text("mdat")}), TBytes(tParent.m_aPieces[0].begin(), tParent.m_aPieces[0].begin() + 8));
    EXPECT_EQ(0, tParent.m_aPieces[0][8]);
    // The pattern wraps at 256, so byte 9999 is 15.
    EXPECT_EQ(aby.back(), tParent.m_aPieces[2].back());
    ASSERT_EQ(1u, tParent.m_atReplaced.size());
    EXPECT_EQ(U32(10008), tParent.m_atReplaced[0].second);
}

TEST(WriterAtomTest, BufferedBoxReportsItsParentsFailure)
{
    CRecordingParent tParent;
    CWriterAtom tMdat(&tParent, 0, 0, Mp4Type("mdat"), 4096);
    TBytes aby(5000, 1);
    tParent.m_nResult = MF_ERR_DISK_FULL;
    EXPECT_EQ(MF_ERR_DISK_FULL, tMdat.Write(aby.data(), 5000)); // the write that flushed
    tParent.m_nResult = 0;
    EXPECT_EQ(0, tMdat.Write(aby.data(), 10)); // stays in the buffer
    // The parent answers 0 again by now, so this code can only be the remembered failure; a caller
    // that checks nothing but Close still learns of it.
    EXPECT_EQ(MF_ERR_DISK_FULL, tMdat.Close());
}

TEST(WriterAtomTest, FourGigabyteBoxCannotClose)
{
    CRecordingParent tParent;
    CUlxScreenTap tTap;
    {
        // The box is destroyed before the parent is inspected: neither Close nor the destructor
        // may pass on the header and the 100 bytes still held in the buffer.
        CWriterAtom tBig(&tParent, 0, 0, Mp4Type("mdat"), 4096);
        tBig.Write(TBytes(100, 1).data(), 100);
        // 0xFFFFFFFF is the most a four-byte size can state. One more and Close refuses with -1,
        // yet the box counts as closed.
        tBig.SetLength(0xFFFFFFFFull);
        tBig.SetLength(10); // never lowered
        EXPECT_EQ(0xFFFFFFFFull, tBig.GetLength());
        tBig.SetLength(0x100000000ull);
        EXPECT_EQ(-1, tBig.Close());
        EXPECT_TRUE(tBig.IsClosed());
    }
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]writeatom close error byte is bigger than -1\n"));
    EXPECT_TRUE(tParent.m_aPieces.empty());
    EXPECT_TRUE(tParent.m_atReplaced.empty());
}

TEST(WriterAtomTest, WritesOnAFileThatFailedToOpen)
{
    CTempDir tDir;
    std::unique_ptr<CWriterFile> pFile(new CWriterFile());
    EXPECT_EQ(MF_ERR_OPEN, pFile->Open((tDir / "no/such/dir/x.mp4").c_str()));
    CUlxScreenTap tTap;
    EXPECT_EQ(MF_ERR_WRITE, pFile->Write((const u8 *)"abcd", 4));
    EXPECT_EQ(MF_ERR_WRITE, pFile->Write((const u8 *)"abcd", 4));
    EXPECT_EQ(8u, pFile->GetLength()); // positions stay where a good write would leave them
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]CWriterFile::Replace(), SeekToBegin() error!\n"));
    EXPECT_EQ(MF_ERR_SEEK, pFile->SeekToMoovBegin(0));
    EXPECT_EQ(0, pFile->ResetLength());
    EXPECT_EQ(0u, pFile->GetLength());
}

TEST(WriterAtomTest, WritesBeyondTheEndLeaveZeros)
{
    CTempDir tDir;
    std::string strPath = tDir / "gap.mp4";
    std::unique_ptr<CWriterFile> pFile(new CWriterFile());
    ASSERT_EQ(0, pFile->Open(strPath.c_str()));
    pFile->Write((const u8 *)"AB", 2);
    // SetLength moves the place of the next write to 10. Bytes 2 to 9 were never written and read
    // back as eight zeros.
    pFile->SetLength(10);
    pFile->Write((const u8 *)"CD", 2);
    EXPECT_EQ(0, pFile->Flush());
    pFile->Close();
    EXPECT_EQ(Cat({Text("AB"), TBytes(8, 0), Text("CD")}), ReadBytes(strPath));
}

TEST(WriterAtomTest, FlushReportsAFullDisk)
{
    std::unique_ptr<CWriterFile> pFile(new CWriterFile());
    // /dev/full opens normally but fails writes for lack of space, so the error comes up only when
    // the buffer is flushed.
    ASSERT_EQ(0, pFile->Open("/dev/full"));
    EXPECT_EQ(0, pFile->Write((const u8 *)"abcd", 4)); // buffered
    EXPECT_EQ(MF_ERR_DISK_FULL, pFile->Flush());
}

TEST(Mp4TimedLogTest, LineIsPrintedAsData)
{
    CUlxScreenTap tTap;
    // The name is an argument, not a format: its %s and %n must come out as they are, with no
    // second pass of formatting.
    Mp4TimedLog(1, "[mp4lib] Open file %s\n", "/rec/%s%n%x.mp4");
    std::string strText = tTap.Text();
    EXPECT_NE(std::string::npos, strText.find("[mp4lib] Open file /rec/%s%n%x.mp4\n")) << strText;
    // "Y-M-D hh:mm:ss " without leading zeros in the date.
    int nY, nMo, nD, nH, nMi, nS;
    ASSERT_EQ(6, sscanf(strText.c_str(), "%d-%d-%d %d:%d:%d ", &nY, &nMo, &nD, &nH, &nMi, &nS));
    EXPECT_GE(nY, 2020);
    // With a four-digit year the month starts at index 5: March gives a 3 there, while 03 would
    // give a 0.
    EXPECT_NE('0', strText[5]);

    Mp4TimedLog(0, "not printed\n");
    Mp4TimedLog(1, "%s", "");
    Mp4TimedLog(1, "%s", std::string(8200, 'x').c_str());
    // Three calls print nothing: a first argument of 0, an empty line and one of 8200 characters.
    // The earlier Text call must have emptied the tap, or the first line would still be here.
    EXPECT_EQ("", tTap.Text());
}

} // namespace

// A tree assembled in memory and written at once gives the bytes the same
// tree gives written straight to a file, sizes patched after later siblings
// and a buffered box included; the image is reused for a second, shorter tree.
TEST(WriterAtomTest, ImageGivesTheFileBytes)
{
    auto Build = [](IWriterAtom *pRoot, int nEntries) {
        CRefPtr<CWriterAtom> pMoov = CreateAtom(pRoot, Mp4Type("moov"));
        CRefPtr<CWriterAtom> pFirst = CreateAtom(pMoov.Get(), Mp4Type("mvhd"));
        pFirst->WriteU32(0x11223344);
        // Starts where moov ends so far, 8 + 12 = 20, and collects its bytes in a 64-byte buffer.
        CRefPtr<CWriterAtom> pStbl(new CWriterAtom(pMoov.Get(), pMoov->GetLength(), 0, Mp4Type("stbl"), 64));
        pStbl->Write(TBytes(8, 0).data(), 8);
        for (int i = 0; i < nEntries; i++) {
            pStbl->WriteU32((u32)i * 77u);
        }
        // stbl may still hold bytes in its buffer, so it closes before moov does. mvhd is patched
        // when stbl already lies behind it.
        EXPECT_EQ(0, pStbl->Close());
        EXPECT_EQ(0, pFirst->Close());
        EXPECT_EQ(0, pMoov->Close());
    };
    CTempDir tDir;
    CWriterImage tImage;
    // The long tree goes first: bytes of it left in the reused image would show behind the 76
    // bytes of the second.
    for (int nEntries : {1000, 10}) {
        SCOPED_TRACE(nEntries);
        std::string strDirect = tDir / "direct.bin", strImage = tDir / "image.bin";
        {
            CWriterFile tDirect;
            ASSERT_EQ(0, tDirect.Open(strDirect.c_str()));
            Build(&tDirect, nEntries);
            ASSERT_EQ(0, tDirect.Flush());
        }
        tImage.ResetLength();
        Build(&tImage, nEntries);
        {
            CWriterFile tOut;
            ASSERT_EQ(0, tOut.Open(strImage.c_str()));
            ASSERT_EQ(0, tImage.WriteTo(&tOut));
            ASSERT_EQ(0, tOut.Flush());
        }
        TBytes aby = ReadBytes(strDirect);
        // moov header 8, mvhd 12, stbl header 8 and its eight zeros, then the entries: 4036 bytes
        // for 1000, 76 for 10.
        EXPECT_EQ(8u + 12u + 8u + 8u + 4u * nEntries, aby.size());
        EXPECT_EQ(aby, ReadBytes(strImage));
    }
}
