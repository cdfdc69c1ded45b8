// Picture set-up on hand-made header sequences for what x264 does not make:
// order counts of kind 1, field pairs, unpaired fields, the memory
// management commands and a long-term list modification.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "h264harness.h"

namespace {

// The reference marks after a picture: "S<frame_num>" short-term,
// "L<long_term_frame_idx>:<frame_num>" long-term, sorted.
std::string RefSet(const CH264Dpb &tDpb)
{
    std::vector<std::string> as;
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = tDpb.Buffer(i);
        if (t.byShortRef != 0) {
            as.push_back("S" + std::to_string(t.dwFrameNum));
        }
        if (t.byLongRef != 0) {
            as.push_back("L" + std::to_string(t.dwLongTermFrameIdx) + ":" + std::to_string(t.dwFrameNum));
        }
    }
    std::sort(as.begin(), as.end());
    std::string s;
    for (const std::string &x : as) {
        s += (s.empty() ? "" : " ") + x;
    }
    return s;
}

// A list of the slice entry as frame_num and parity ("T0 B0 ..."; "F" for frames).
std::string RefListOf(const TTestPicture &p, int nList)
{
    std::string s;
    const DXVA_Slice_H264_Long &e = p.atSlices.at(0);
    for (int i = 0; i < 32 && e.RefPicList[nList][i] != DXVA_PIC_UNUSED; ++i) {
        const uint8_t by = e.RefPicList[nList][i];
        const char *szParity = (p.tPic.wBitFields & DXVA_PP_FIELD_PIC) == 0 ? "F" : (by & DXVA_PIC_FLAG) ? "B" : "T";
        s += (s.empty() ? "" : " ") + std::string(szParity) +
             std::to_string(p.tPic.FrameNumList[by & DXVA_PIC_INDEX_MASK]);
    }
    return s;
}

TTestSlice Mmco(unsigned nFrameNum, std::vector<TTestMmco> atMmco)
{
    TTestSlice t = TestFrame(5, nFrameNum, 2, (2 * nFrameNum) % 64);
    t.bAdaptive = !atMmco.empty();
    t.atMmco = std::move(atMmco);
    return t;
}

}  // namespace

// Each command of the standard, then the sliding window across a frame_num
// wrap: the oldest by FrameNumWrap goes, not the smallest frame_num.
TEST(H264Pictures, MarkingCommandsAndSlidingWindow)
{
    struct TStep {
        TTestSlice tSlice;
        const char *szRefs;
    };
    std::vector<TStep> atStep = {
        {TestFrame(7, 0, 3, 0, true), "S0"},
        {Mmco(1, {}), "S0 S1"},
        {Mmco(2, {}), "S0 S1 S2"},
        {Mmco(3, {{1, 2}}), "S1 S2 S3"},             // 1: picture 3 - 3 loses its mark
        {Mmco(4, {{4, 2}, {3, 2, 0}}), "L0:1 S2 S3 S4"}, // 4: two long-term indices; 3: picture 1 to index 0
        {Mmco(5, {{1, 0}, {6, 0, 1}}), "L0:1 L1:5 S2 S3"}, // 1 for picture 4; 6: the current one to index 1
        {Mmco(6, {{2, 0}}), "L1:5 S2 S3 S6"},        // 2: long-term picture 0 loses its mark
        {Mmco(7, {{4, 1}}), "S2 S3 S6 S7"},          // 4: index 1 is beyond the new maximum
        {Mmco(8, {}), "S3 S6 S7 S8"},                // the window: four references at most
        {Mmco(9, {{5}}), "S0"},                      // 5: all gone, the current becomes frame 0
    };
    // From frame 1 up to 15, then round to 0 and 1.
    for (unsigned n = 1; n <= 17; ++n) {
        atStep.push_back({Mmco(n % 16, {}), nullptr});
    }
    atStep[atStep.size() - 3].szRefs = "S12 S13 S14 S15";
    atStep[atStep.size() - 2].szRefs = "S0 S13 S14 S15";
    atStep[atStep.size() - 1].szRefs = "S0 S1 S14 S15";

    CH264Harness h;
    TTestStream s;
    for (size_t i = 0; i < atStep.size(); ++i) {
        const int nResult = h.Feed(s.Unit(atStep[i].tSlice, i == 0));
        ASSERT_TRUE(nResult == H264_OK || nResult == H264_NO_PICTURE) << i;
        if (atStep[i].szRefs != nullptr) {
            EXPECT_EQ(atStep[i].szRefs, RefSet(h.m_tParser.Dpb())) << "after picture " << i;
        }
    }
    // The picture after the long-term marks names them in its reference frames.
    const DXVA_PicParams_H264 &tPic = h.m_tSink.atPictures[6].tPic;
    int nLong = 0;
    for (int i = 0; i < 16; ++i) {
        if (tPic.RefFrameList[i] != DXVA_PIC_UNUSED && (tPic.RefFrameList[i] & DXVA_PIC_FLAG) != 0) {
            ++nLong;
            EXPECT_TRUE(tPic.FrameNumList[i] == 0 || tPic.FrameNumList[i] == 1) << "long-term frame index";
        }
    }
    EXPECT_EQ(2, nLong);
}

// Short-term commands around a long-term one apply; the long-term one is
// skipped and the list keeps its length.
TEST(H264Pictures, LongTermModificationIsSkipped)
{
    CH264Harness h;
    TTestStream s;
    s.tPps.nL0DefaultMinus1 = 3;
    std::vector<std::vector<uint8_t>> aau = {s.Unit(TestFrame(7, 0, 3, 0, true), true)};
    for (unsigned n = 1; n <= 3; ++n) {
        aau.push_back(s.Unit(TestFrame(5, n, 2, 2 * n)));
    }
    TTestSlice t = TestFrame(5, 4, 2, 8);
    t.abMod[0] = true;
    t.atMod[0] = {{0, 2}, {2, 0}, {1, 1}}; // picture 1 first, (long-term 0), then picture 3
    aau.push_back(s.Unit(t));
    h.FeedAll(aau);
    ASSERT_EQ(5u, h.m_tSink.atPictures.size());
    EXPECT_EQ("F2 F1 F0", RefListOf(h.m_tSink.atPictures[3], 0)) << "by PicNum, newest first";
    EXPECT_EQ("F1 F3 F2 F0", RefListOf(h.m_tSink.atPictures[4], 0));
}

// Kind 1: the expected count from the cycle of offsets, the offset of
// non-reference pictures, the per-picture delta and the frame_num wrap.
TEST(H264Pictures, OrderCountKindOne)
{
    CH264Harness h;
    TTestStream s;
    s.tSps.nPocType = 1;
    s.tSps.nOffsetNonRef = -2;
    s.tSps.nOffsetTopToBottom = 1;
    s.tSps.anOffsetRefFrame = {6, 2};
    struct TStep {
        TTestSlice tSlice;
        int nTop; // -1000: not checked
        int nBottom;
    };
    auto Pic = [](unsigned nType, unsigned nFrameNum, unsigned nRefIdc, int nDelta0) {
        TTestSlice t = TestFrame(nType, nFrameNum, nRefIdc, 0, false);
        t.anDeltaPoc[0] = nDelta0;
        return t;
    };
    std::vector<TStep> atStep = {
        {TestFrame(7, 0, 3, 0, true), 0, 1},
        {Pic(5, 1, 2, 0), 6, 7},
        {Pic(5, 2, 0, 0), 4, 5}, // not a reference: one frame back, and the offset
        {Pic(5, 2, 2, 0), 8, 9},
        {Pic(5, 3, 2, 3), 17, 18},
    };
    for (unsigned n = 4; n <= 15; ++n) {
        atStep.push_back({Pic(5, n, 2, 0), -1000, -1000});
    }
    // frame_num round to 0: 16 frames on, seven whole cycles and one more.
    atStep.push_back({Pic(5, 0, 2, 0), 64, 65});
    std::vector<std::vector<uint8_t>> aau;
    for (size_t i = 0; i < atStep.size(); ++i) {
        aau.push_back(s.Unit(atStep[i].tSlice, i == 0));
    }
    std::vector<uint32_t> adwOut;
    for (uint32_t dw : h.FeedAll(aau)) {
        if (dw != 0) {
            adwOut.push_back(dw);
        }
    }
    ASSERT_EQ(atStep.size(), h.m_tSink.atPictures.size());
    for (size_t i = 0; i < atStep.size(); ++i) {
        if (atStep[i].nTop != -1000) {
            EXPECT_EQ(atStep[i].nTop, h.m_tSink.atPictures[i].tPic.CurrFieldOrderCnt[0]) << i;
            EXPECT_EQ(atStep[i].nBottom, h.m_tSink.atPictures[i].tPic.CurrFieldOrderCnt[1]) << i;
        }
    }
    // Display order follows the counts: the non-reference picture before the one decoded ahead of it.
    for (uint32_t dw : h.DrainAll()) {
        adwOut.push_back(dw);
    }
    // Picture 5's delta puts it after picture 6 (17 against 16).
    std::vector<uint32_t> adwWant = {1, 3, 2, 4, 6, 5};
    for (uint32_t n = 7; n <= atStep.size(); ++n) {
        adwWant.push_back(n);
    }
    EXPECT_EQ(adwWant, adwOut);
}

// Two fields share one buffer; the lists of field pictures alternate parity
// from the current one's; only whole frames come out; a lone field stays
// unpaired and the next field takes a buffer of its own.
TEST(H264Pictures, FieldPairs)
{
    CH264Harness h;
    TTestStream s;
    s.tSps.bFrameMbsOnly = false;
    s.tSps.nHeightMapUnits = 2;
    auto Field = [](unsigned nType, unsigned nFrameNum, bool bBottom, unsigned nLsb, unsigned nActive) {
        TTestSlice t = TestFrame(nType, nFrameNum, 2, nLsb, false);
        t.bField = true;
        t.bBottom = bBottom;
        if (nActive != 0) {
            t.bOverride = true;
            t.anActiveMinus1[0] = nActive - 1;
        }
        return t;
    };
    TTestSlice tIdr = TestFrame(7, 0, 3, 0, true);
    tIdr.bField = true;
    const std::vector<std::vector<uint8_t>> aau = {
        s.Unit(tIdr, true),
        s.Unit(Field(5, 0, true, 1, 1)),
        s.Unit(Field(5, 1, false, 4, 2)),
        s.Unit(Field(5, 1, true, 5, 3)),
        s.Unit(Field(5, 2, false, 8, 0)),
        s.Unit(Field(5, 3, false, 12, 0)),
    };
    const std::vector<uint32_t> adwOut = h.FeedAll(aau);
    const std::vector<TTestPicture> &ap = h.m_tSink.atPictures;
    ASSERT_EQ(6u, ap.size());
    EXPECT_NE(0, ap[0].tPic.wBitFields & DXVA_PP_FIELD_PIC);
    EXPECT_EQ(ap[0].tPic.CurrPic | DXVA_PIC_FLAG, ap[1].tPic.CurrPic) << "the pair's bottom field";
    EXPECT_EQ(ap[2].tPic.CurrPic | DXVA_PIC_FLAG, ap[3].tPic.CurrPic);
    EXPECT_NE(ap[0].tPic.CurrPic, ap[2].tPic.CurrPic);
    EXPECT_EQ("T0", RefListOf(ap[1], 0)) << "the first field of its own frame";
    EXPECT_EQ("T0 B0", RefListOf(ap[2], 0));
    EXPECT_EQ("B0 T1 T0", RefListOf(ap[3], 0)) << "same parity first, then turn about";
    EXPECT_EQ(0, ap[1].tPic.CurrFieldOrderCnt[0]);
    EXPECT_EQ(1, ap[1].tPic.CurrFieldOrderCnt[1]);
    EXPECT_EQ(ap[4].tPic.CurrPic & DXVA_PIC_INDEX_MASK, ap[4].tPic.CurrPic) << "a top field";
    EXPECT_NE(ap[4].tPic.CurrPic, ap[5].tPic.CurrPic) << "a lone field is no pair for the next top field";
    // Outputs are whole frames only: the pairs, never a lone field.
    std::vector<uint32_t> adw;
    for (uint32_t dw : adwOut) {
        if (dw != 0) {
            adw.push_back(dw);
        }
    }
    for (uint32_t dw : h.DrainAll()) {
        adw.push_back(dw);
    }
    EXPECT_EQ((std::vector<uint32_t>{2, 4}), adw);
}

// The 301st slice of one picture is refused with a code of its own.
TEST(H264Pictures, TooManySlicesInOnePicture)
{
    CH264Harness h(2048, 1088);
    TTestStream s;
    s.tSps.nWidthMbs = 128;
    s.tSps.nHeightMapUnits = 68;
    std::vector<uint8_t> aby = s.Head();
    size_t n300 = 0;
    for (unsigned n = 0; n < 301; ++n) {
        TTestSlice t = TestFrame(7, 0, 3, 0, true);
        t.nFirstMb = n;
        n300 = aby.size();
        AppendBytes(&aby, s.Slice(t));
    }
    EXPECT_EQ(H264_ERR_TOO_MANY_SLICES, h.Feed(aby));
    EXPECT_TRUE(h.m_tSink.atPictures.empty());
    aby.resize(n300);
    CH264Harness h2(2048, 1088);
    EXPECT_EQ(H264_NO_PICTURE, h2.Feed(aby));
    ASSERT_EQ(1u, h2.m_tSink.atPictures.size());
    EXPECT_EQ(300u, h2.m_tSink.atPictures[0].atSlices.size());
}
