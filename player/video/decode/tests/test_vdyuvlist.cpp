// The decoded-picture list of reverse play: the order pictures are shown in,
// the per-GOP bounds, and what happens when memory is refused.
#include <gtest/gtest.h>

#include <vector>

#include "video/codec/vxbasecodec.h"
#include "video/decode/vdyuvlist.h"

namespace {
// A picture whose every byte is its id, so a copy shows where it came from.
struct TYuvPic {
    std::vector<uint8_t> aby;
    __tVXFrameInfo t{};
};

TYuvPic YuvPic(int nID, bool bKey, uint16_t wWidth = 64, uint16_t wHeight = 48)
{
    TYuvPic p;
    p.aby.assign(static_cast<size_t>(wWidth) * wHeight * 3 / 2, static_cast<uint8_t>(nID));
    p.t.pData = p.aby.data();
    p.t.dwDataLen = static_cast<uint32_t>(p.aby.size());
    p.t.nFrameID = nID;
    p.t.qwRawTimeStamp = static_cast<uint64_t>(nID) * 3600;
    p.t.qwTimeStamp = static_cast<uint64_t>(nID) * 40;
    p.t.wWidth = wWidth;
    p.t.wHeight = wHeight;
    p.t.wFrameRate = 25;
    p.t.wFrameFlags = bKey ? 0 : 1;
    return p;
}

// Writes a GOP forwards: its key picture, then the others.
void WriteGop(CVDYuvList *pList, int nFirst, int nCount, CVxBaseCodec *pCodec = nullptr)
{
    for (int i = 0; i < nCount; ++i) {
        TYuvPic p = YuvPic(nFirst + i, i == 0);
        EXPECT_EQ(0, pList->Write(&p.t, pCodec, 1)) << nFirst + i;
    }
}

std::vector<int> ReadAll(CVDYuvList *pList, std::vector<uint8_t> *pRender, int bForce)
{
    std::vector<int> an;
    __tVXFrameInfo t{};
    while (pList->Read(&t, pRender, bForce) == 0) {
        an.push_back(t.nFrameID);
        EXPECT_EQ(static_cast<uint8_t>(t.nFrameID), t.pData[t.dwDataLen - 1]);
        EXPECT_EQ(static_cast<uint64_t>(t.nFrameID) * 3600, t.qwRawTimeStamp);
    }
    return an;
}

class CRefusingCodec : public CVxBaseCodec {
public:
    int TestMalloc(int nMB, int nErrorCode) override
    {
        m_anAsked.push_back(nMB);
        return m_bRefuse ? nErrorCode : 0;
    }
    bool m_bRefuse = true;
    std::vector<int> m_anAsked;
};
}  // namespace

TEST(VDYuvList, GopsAreShownBackwardsNewestFirst)
{
    CVDYuvList tList(0);
    std::vector<uint8_t> abyRender;
    __tVXFrameInfo t{};
    WriteGop(&tList, 11, 4);  // B, the newer GOP, arrives first
    EXPECT_EQ(1108, tList.Read(&t, &abyRender, 0));  // one GOP alone waits for an older one
    WriteGop(&tList, 1, 4);  // A
    EXPECT_EQ(2, tList.KeyPictures());
    ASSERT_EQ(0, tList.Read(&t, &abyRender, 0));
    EXPECT_EQ(14, t.nFrameID);
    ASSERT_EQ(0, tList.Read(&t, &abyRender, 0));
    EXPECT_EQ(13, t.nFrameID);
    WriteGop(&tList, 101, 3);  // an older GOP continues the sequence
    EXPECT_EQ((std::vector<int>{12, 11, 4, 3, 2, 1}), ReadAll(&tList, &abyRender, 0));
    EXPECT_EQ((std::vector<int>{103, 102, 101}), ReadAll(&tList, &abyRender, 1));  // the end forces the last GOP
    EXPECT_EQ(VD_ERR_LIST_EMPTY, tList.Read(&t, &abyRender, 1));
    EXPECT_EQ(0, tList.KeyPictures());
}

TEST(VDYuvList, GopBoundsAndDecimation)
{
    {
        CVDYuvList tList(0);
        WriteGop(&tList, 1, 90);
        for (int nID = 91; nID <= 100; ++nID) {
            TYuvPic p = YuvPic(nID, false);
            EXPECT_EQ(1108, tList.Write(&p.t, nullptr, 1));
        }
        EXPECT_EQ(90u, tList.Held());
        EXPECT_EQ(90u, tList.FreeCount());
        TYuvPic tStray = YuvPic(500, false);  // no key picture opened a GOP
        CVDYuvList tFresh(0);
        EXPECT_EQ(1108, tFresh.Write(&tStray.t, nullptr, 1));
    }
    {
        // Above 1920 x 1088 a GOP keeps 30 pictures, and with decimation every third non-key one.
        CVDYuvList tList(0);
        std::vector<int> anKept;
        for (int nID = 1; nID <= 13; ++nID) {
            TYuvPic p = YuvPic(nID, nID == 1, 1936, 1096);
            if (tList.Write(&p.t, nullptr, 1) == 0) {
                anKept.push_back(nID);
            }
        }
        EXPECT_EQ(1, tList.HighRes());
        EXPECT_EQ((std::vector<int>{1, 2, 5, 8, 11}), anKept);
        EXPECT_EQ(60u, tList.FreeCount() + tList.Held());
        tList.FreeAll();
        int nKept = 0;
        for (int nID = 1; nID <= 35; ++nID) {
            TYuvPic p = YuvPic(nID, nID == 1, 1936, 1096);
            nKept += tList.Write(&p.t, nullptr, 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(30, nKept);
    }
}

TEST(VDYuvList, RefusedMemoryDropsThePictureAndAllocatesNothing)
{
    CRefusingCodec tCodec;
    CVDYuvList tList(0);
    TYuvPic p = YuvPic(1, true, 1280, 720);
    EXPECT_EQ(6, tList.Write(&p.t, &tCodec, 1));
    EXPECT_EQ(0u, tList.FreeCount());
    EXPECT_EQ(0u, tList.Held());
    // 90 pictures of 1280 x 720 with their headers, in units of 0x680000 bytes, plus one.
    EXPECT_EQ((std::vector<int>{static_cast<int>(90ull * (1280 * 720 * 3 / 2 + 40) / 0x680000 + 1)}), tCodec.m_anAsked);
    tCodec.m_bRefuse = false;
    TYuvPic tSmall = YuvPic(2, true);
    EXPECT_EQ(0, tList.Write(&tSmall.t, &tCodec, 1));
    EXPECT_EQ(180u, tList.FreeCount() + tList.Held());
    TYuvPic tLarger = YuvPic(3, false, 128, 96);  // does not fit the buffers made for the first picture
    EXPECT_EQ(1108, tList.Write(&tLarger.t, &tCodec, 1));
}

TEST(VDYuvList, FreeingFindsTheFirstKeyPictureStillToBeShown)
{
    CVDYuvList tList(0);
    uint64_t qwTs = 7;
    EXPECT_EQ(1, tList.FreeAll(1, &qwTs));  // nothing left: found, timestamp untouched
    EXPECT_EQ(7u, qwTs);
    WriteGop(&tList, 11, 3);
    WriteGop(&tList, 1, 3);
    std::vector<uint8_t> abyRender;
    __tVXFrameInfo t{};
    ASSERT_EQ(0, tList.Read(&t, &abyRender, 0));  // 13 shown; 12, 11 (key), 3, 2, 1 (key) left
    EXPECT_EQ(1, tList.FreeAll(1, &qwTs));
    EXPECT_EQ(11u * 3600, qwTs);
    EXPECT_EQ(0u, tList.Held() + tList.FreeCount());
    WriteGop(&tList, 1, 3);
    qwTs = 7;
    EXPECT_EQ(0, tList.FreeAll(0, &qwTs));  // no search: pictures left, nothing found
    EXPECT_EQ(7u, qwTs);
}

// A key picture lost for want of free buffers takes its GOP's other pictures
// with it; they must not be filed into the GOP held before it.
TEST(VDYuvList, PicturesAfterALostKeyPictureAreDropped)
{
    CVDYuvList tList(0);
    WriteGop(&tList, 1, 90);
    WriteGop(&tList, 101, 86);
    ASSERT_EQ(4u, tList.FreeCount());
    TYuvPic tKey = YuvPic(201, true);
    EXPECT_EQ(1108, tList.Write(&tKey.t, nullptr, 1));
    std::vector<uint8_t> abyRender;
    __tVXFrameInfo t{};
    ASSERT_EQ(0, tList.Read(&t, &abyRender, 0));
    ASSERT_EQ(5u, tList.FreeCount());
    TYuvPic tNext = YuvPic(202, false);
    EXPECT_EQ(1108, tList.Write(&tNext.t, nullptr, 1));
    EXPECT_EQ(175u, tList.Held());
    TYuvPic tOlder = YuvPic(301, true);  // the next GOP is held again
    EXPECT_EQ(0, tList.Write(&tOlder.t, nullptr, 1));
}

TEST(VDYuvList, A720pGopKeepsItsFirstNinetyPictures)
{
    CVDYuvList tList(0);
    std::vector<int> anKept;
    for (int nID = 1; nID <= 100; ++nID) {
        TYuvPic p = YuvPic(nID, nID == 1, 1280, 720);
        if (tList.Write(&p.t, nullptr, 1) == 0) {
            anKept.push_back(nID);
        }
    }
    EXPECT_EQ(0, tList.HighRes());
    ASSERT_EQ(90u, anKept.size());
    EXPECT_EQ(90, anKept.back());
    std::vector<uint8_t> abyRender;
    const std::vector<int> anShown = ReadAll(&tList, &abyRender, 1);
    ASSERT_EQ(90u, anShown.size());
    EXPECT_EQ(90, anShown.front());
    EXPECT_EQ(1, anShown.back());
}
