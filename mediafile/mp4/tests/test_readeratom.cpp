// The box reader on files built byte by byte: size forms, the prefix,
// damaged sizes, loading and reads from memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "box_fixture.h"
#include "disc_fixture.h"
#include "mediafile/mfcodes.h"
#include "mp4/readeratom.h"

namespace {

struct TBox {
    std::string strType;
    u64 qwPos;
    u64 qwSize;
    u32 dwHeader;
};

class ReaderAtomTest : public ::testing::Test {
protected:
    // Opens the bytes as a file, with the root box after dwPrefix bytes.
    CReaderAtom *OpenBytes(const TBytes &aby, u32 dwPrefix = 0)
    {
        m_strPath = m_tDir / "f.mp4";
        WriteBytes(m_strPath, aby);
        m_pFile.reset(new CReaderFile());
        EXPECT_EQ(MF_OK, m_pFile->Open(m_strPath.c_str()));
        m_pRoot.reset(new CReaderAtom(m_pFile.get(), 0, m_pFile->GetSize(), 0, dwPrefix));
        return m_pRoot.get();
    }
    static std::vector<TBox> Children(CReaderAtom *p)
    {
        std::vector<TBox> at;
        for (s32 i = 0; i < p->GetChildCount(); i++) {
            CReaderAtom *pc = p->GetChild(i);
            u32 dw = pc->GetType();
            char ach[5] = {(char)(dw >> 24), (char)(dw >> 16), (char)(dw >> 8), (char)dw, 0};
            at.push_back({ach, pc->GetFilePosition(), pc->GetSize(), pc->GetHeaderSize()});
        }
        return at;
    }
    static std::string Describe(const std::vector<TBox> &at)
    {
        std::string str;
        for (const TBox &t : at) {
            str += t.strType + "@" + std::to_string(t.qwPos) + "+" + std::to_string(t.qwSize) + "/" +
                   std::to_string(t.dwHeader) + " ";
        }
        return str;
    }

    CTempDir m_tDir;
    std::string m_strPath;
    std::unique_ptr<CReaderFile> m_pFile;
    std::unique_ptr<CReaderAtom> m_pRoot;
};

TEST_F(ReaderAtomTest, SizeForms)
{
    TBytes aby = Cat({Box("ftyp", Cat({Text("mp42"), U32(0)})),
                      // 64-bit size: header 16
                      U32(1), Text("free"), U32(0), U32(16 + 5), Text("12345"),
                      // uuid: header 8 + 16
                      U32(8 + 16 + 2), Text("uuid"), TBytes(16, 0xAB), Text("xy"),
                      // 64-bit uuid: 32
                      U32(1), Text("uuid"), U32(0), U32(32 + 1), TBytes(16, 0xCD), Text("z"),
                      // size 0 runs to the end of the file
                      U32(0), Text("mdat"), TBytes(1000, 7)});
    CReaderAtom *pRoot = OpenBytes(aby);
    EXPECT_EQ("ftyp@0+16/8 free@16+21/16 uuid@37+26/24 uuid@63+33/32 mdat@96+1008/8 ", Describe(Children(pRoot)));
    // The payload of the 64-bit box starts 16 bytes in.
    CAtomPayload tFree(pRoot->FindChild(Mp4Type("free")));
    ASSERT_NE(nullptr, tFree.Data());
    EXPECT_EQ(5u, tFree.Size());
    EXPECT_EQ(0, memcmp(tFree.Data(), "12345", 5));
}

TEST_F(ReaderAtomTest, PrefixedFileKeepsAbsoluteOffsets)
{
    TBytes abyMoov = Box("moov", Box("mvhd", TBytes(100, 1)));
    TBytes aby = Cat({Text("VeXa_H264"), Box("ftyp", Cat({Text("mp42"), U32(0)})), Box("mdat", Text("SAMPLE")), abyMoov});
    CReaderAtom *pRoot = OpenBytes(aby, MP4_PREFIX_LEN);
    EXPECT_EQ("ftyp@9+16/8 mdat@25+14/8 moov@39+116/8 ", Describe(Children(pRoot)));
    // A sample read through the root at its absolute position.
    char ach[7] = {0};
    ASSERT_EQ(MF_OK, pRoot->Read(33, 6, ach));
    EXPECT_STREQ("SAMPLE", ach);
    CReaderAtom *pMvhd = pRoot->FindChild(Mp4Type("moov"))->FindChild(Mp4Type("mvhd"));
    ASSERT_NE(nullptr, pMvhd);
    EXPECT_EQ(47u, pMvhd->GetFilePosition());
    // A leaf is scanned and yields nothing that is asked for.
    EXPECT_EQ(nullptr, pMvhd->FindChild(Mp4Type("trak")));
}

TEST_F(ReaderAtomTest, DamagedSizesEndTheScan)
{
    struct {
        const char *szWhat;
        TBytes abyBad;
    } atCase[] = {
        {"past the parent", Cat({U32(5000), Text("bad!"), TBytes(8, 0)})},
        {"smaller than its header", Cat({U32(4), Text("bad!"), TBytes(8, 0)})},
        {"64-bit size 0", Cat({U32(1), Text("bad!"), U32(0), U32(0), TBytes(8, 0)})},
        {"64-bit size below its header", Cat({U32(1), Text("bad!"), U32(0), U32(12), TBytes(8, 0)})},
        {"negative 64-bit size", Cat({U32(1), Text("bad!"), U32(0x80000000u), U32(0), TBytes(8, 0)})},
        {"uuid too short for its extended type", Cat({U32(16), Text("uuid"), TBytes(8, 0)})},
        {"header cut off", Cat({U32(8), Text("ab")})},
    };
    for (const auto &t : atCase) {
        TBytes abyMoov = Box("moov", Cat({Box("mvhd", TBytes(20, 0)), t.abyBad}));
        CReaderAtom *pRoot = OpenBytes(Cat({abyMoov, Box("tail", TBytes(4, 0))}));
        CReaderAtom *pMoov = pRoot->FindChild(Mp4Type("moov"));
        ASSERT_NE(nullptr, pMoov) << t.szWhat;
        // The earlier sibling stays; the damaged box and what follows it in the parent do not.
        EXPECT_EQ("mvhd@8+28/8 ", Describe(Children(pMoov))) << t.szWhat;
        EXPECT_NE(nullptr, pRoot->FindChild(Mp4Type("tail"))) << t.szWhat;
    }
}

TEST_F(ReaderAtomTest, BoxesInsideALoadedBoxComeFromMemory)
{
    TBytes abyMoov = Box("moov", Cat({Box("mvhd", Text("HEADER")), Box("trak", Box("tkhd", Text("TRACK")))}));
    CReaderAtom *pRoot = OpenBytes(Cat({Box("ftyp", Text("isom")), abyMoov}));
    CReaderAtom *pMoov = pRoot->FindChild(Mp4Type("moov"));
    CReaderAtom *pTrak = pMoov->FindChild(Mp4Type("trak"));
    CReaderAtom *pTkhd = pTrak->FindChild(Mp4Type("tkhd"));
    ASSERT_NE(nullptr, pTkhd);
    EXPECT_FALSE(pTkhd->IsLoaded());
    u8 *pbyMoov = pMoov->Load();
    ASSERT_NE(nullptr, pbyMoov);
    EXPECT_TRUE(pTkhd->IsLoaded());
    // A view into the loaded ancestor, not a copy.
    EXPECT_EQ(pbyMoov + 8 + 14 + 8, pTkhd->Load());

    ASSERT_TRUE(m_pFile->File().SeekToBegin(3));
    char ach[6] = {0};
    ASSERT_EQ(MF_OK, pTkhd->Read(8, 5, ach));
    EXPECT_STREQ("TRACK", ach);
    EXPECT_EQ(3, m_pFile->File().Seek(0, SEEK_CUR)); // the file did not move
    // Even with the file gone, the loaded part still reads.
    m_pFile->File().Close();
    ASSERT_EQ(MF_OK, pMoov->FindChild(Mp4Type("mvhd"))->Read(8, 5, ach));
    EXPECT_STREQ("HEADE", ach);
    EXPECT_NE(MF_OK, pRoot->FindChild(Mp4Type("ftyp"))->Read(8, 4, ach));
    // Past the loaded box's end is refused, not read from beyond its bytes.
    EXPECT_EQ(MF_ERR_END_OF_DATA, pMoov->Read(pMoov->GetSize() - 2, 4, ach));

    // A view's unload changes nothing, and the ancestor that served a view
    // keeps its bytes from then on.
    pTkhd->Unload();
    pMoov->Unload();
    EXPECT_TRUE(pMoov->IsLoaded());
}

TEST_F(ReaderAtomTest, EmptyBoxAndRepeatedScans)
{
    CReaderAtom *pRoot = OpenBytes(Cat({Box("free", {}), Box("moov", {})}));
    CReaderAtom *pMoov = pRoot->FindChild(Mp4Type("moov"));
    ASSERT_NE(nullptr, pMoov);
    EXPECT_EQ(0, pMoov->GetChildCount());
    EXPECT_EQ(0, pMoov->GetChildCount());
    EXPECT_EQ(nullptr, pMoov->GetChild(0));
    EXPECT_EQ(nullptr, pRoot->GetChild(-1));
    EXPECT_EQ(nullptr, pRoot->GetChild(2));
    CAtomPayload tEmpty(pMoov);
    ASSERT_NE(nullptr, tEmpty.Data());
    EXPECT_EQ(0u, tEmpty.Size());
}

TEST_F(ReaderAtomTest, SampleDescriptionChildrenStartAfterTheirCounts)
{
    TBytes abyStsd = Box("stsd", Cat({U32(0), U32(1), Box("avc1", TBytes(78, 0))}));
    CReaderAtom *pRoot = OpenBytes(abyStsd);
    CReaderAtom *pStsd = pRoot->GetChild(0);
    pStsd->ParseChildren(8);
    EXPECT_EQ("avc1@16+86/8 ", Describe(Children(pStsd)));
}

TEST_F(ReaderAtomTest, AFailedReadFailsTheLoad)
{
    TBytes abyMoov = Box("moov", Box("mvhd", TBytes(2000, 3)));
    OpenBytes(Cat({Box("ftyp", Text("isom")), abyMoov}));
    // The file ends inside a box its parent lists (a recording cut short).
    ASSERT_EQ(0, truncate(m_strPath.c_str(), 100));
    CReaderFile tFile;
    ASSERT_EQ(MF_OK, tFile.Open(m_strPath.c_str()));
    CReaderAtom tMoov(&tFile, 12, abyMoov.size(), Mp4Type("moov"), 8);
    EXPECT_EQ(nullptr, tMoov.Load());
    EXPECT_FALSE(tMoov.IsLoaded());
    CAtomPayload tView(&tMoov);
    EXPECT_EQ(nullptr, tView.Data());
    // Its scan ends at the cut without a child.
    u8 aby[8];
    EXPECT_EQ(MF_ERR_END_OF_DATA, tMoov.Read(100, 8, aby));
}

// A box of exactly the limit is loaded; one byte more is never held in
// memory. The file is sparse, so it takes no disk.
TEST_F(ReaderAtomTest, LoadLimit)
{
    std::string strPath = m_tDir / "sparse.mp4";
    for (u64 qwBox : {MP4_LOAD_LIMIT + 1, MP4_LOAD_LIMIT}) {
        FILE *pf = fopen(strPath.c_str(), "wb");
        TBytes abyHead = Cat({U32((u32)qwBox), Text("mdat"), Text("DATA")});
        fwrite(abyHead.data(), 1, abyHead.size(), pf);
        fclose(pf);
        ASSERT_EQ(0, truncate(strPath.c_str(), (off_t)qwBox));
        CReaderFile tFile;
        ASSERT_EQ(MF_OK, tFile.Open(strPath.c_str()));
        CReaderAtom tRoot(&tFile, 0, tFile.GetSize(), 0, 0);
        CReaderAtom *pMdat = tRoot.FindChild(Mp4Type("mdat"));
        ASSERT_NE(nullptr, pMdat);
        u8 *pby = pMdat->Load();
        if (qwBox > MP4_LOAD_LIMIT) {
            EXPECT_EQ(nullptr, pby);
        } else {
            ASSERT_NE(nullptr, pby);
            EXPECT_EQ(0, memcmp(pby + 8, "DATA", 4));
            EXPECT_EQ(0, pby[qwBox - 1]);
            pMdat->Unload();
        }
    }
}

} // namespace

// Small reads come from a window read ahead; every read, across the window's
// edges, past the end of the file, large or after the file grew, answers the
// same code and bytes as a plain seek and read of the file.
TEST_F(ReaderAtomTest, WindowedReadsMatchPlainReads)
{
    const u32 dwSize = 700000;
    TBytes aby(dwSize);
    for (u32 i = 0; i < dwSize; i++) {
        aby[i] = (u8)(i * 2654435761u >> 13);
    }
    m_strPath = m_tDir / "w.bin";
    WriteBytes(m_strPath, aby);
    CReaderFile tFile;
    ASSERT_EQ(MF_OK, tFile.Open(m_strPath.c_str()));
    CZideFile tPlain;
    ASSERT_EQ(MF_OK, tPlain.Open(ZIDE_OPEN_READ, m_strPath.c_str()));
    auto Check = [&](u64 qwOffset, u32 dwLength) {
        SCOPED_TRACE(std::to_string(qwOffset) + "+" + std::to_string(dwLength));
        std::vector<u8> abyOurs(dwLength + 1, 0xEE), abyPlain(dwLength + 1, 0xEE);
        u16 wPlain = tPlain.SeekToBegin(qwOffset) ? tPlain.Read(abyPlain.data(), dwLength) : (u16)MF_ERR_READ;
        u16 wOurs = tFile.Read(qwOffset, dwLength, abyOurs.data());
        EXPECT_EQ(wPlain, wOurs);
        if (wPlain == MF_OK) {
            EXPECT_EQ(abyPlain, abyOurs);
        }
    };
    const u32 W = 256 * 1024;
    const struct {
        u64 qwOffset;
        u32 dwLength;
    } atCase[] = {
        {0, 8},           {8, 100},         {W - 4, 4},       {W - 4, 8},       {W, 16},
        {10, 8},          {W + 10, 65536},  {W + 10, 65537},  {2 * W + 5, 3},   {300000, 200000},
        {dwSize - 10, 10}, {dwSize - 5, 10}, {dwSize, 1},      {dwSize + 50, 4}, {dwSize - 1, 1},
        {123457, 1},      {5, 70000},       {W * 2 - 1, 2},   {0, 1},
    };
    for (const auto &t : atCase) {
        Check(t.qwOffset, t.dwLength);
    }
    // Bytes added after the window saw the end are read too.
    TBytes abyMore(5000, 0x5A);
    FILE *pf = fopen(m_strPath.c_str(), "ab");
    ASSERT_NE(nullptr, pf);
    ASSERT_EQ(abyMore.size(), fwrite(abyMore.data(), 1, abyMore.size(), pf));
    fclose(pf);
    Check(dwSize - 8, 16);
    Check(dwSize + 4000, 1000);
    Check(dwSize + 4000, 1001);
}
