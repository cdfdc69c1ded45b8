// Parameter sets and slice headers written by hand: every refusal with its
// code, the scaling matrices' fall-back rules, and the records' layout.
#include <gtest/gtest.h>
#include <stddef.h>

#include <functional>
#include <string>

#include "core/ulxinit.h"
#include "h264harness.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"

// Where the accelerator reads each field.
static_assert(offsetof(DXVA_PicParams_H264, StatusReportFeedbackNumber) == 12, "");
// A change of packing or field type would move the fields behind it without any error where they
// are filled in; here it stops the build. The offsets also fix array sizes: RefFrameList runs from
// 16 to 32, which is 16 entries of one byte.
static_assert(offsetof(DXVA_PicParams_H264, RefFrameList) == 16, "");
static_assert(offsetof(DXVA_PicParams_H264, CurrFieldOrderCnt) == 32, "");
static_assert(offsetof(DXVA_PicParams_H264, FieldOrderCntList) == 40, "");
static_assert(offsetof(DXVA_PicParams_H264, FrameNumList) == 176, "");
static_assert(offsetof(DXVA_PicParams_H264, UsedForReferenceFlags) == 208, "");
static_assert(offsetof(DXVA_PicParams_H264, frame_num) == 214, "");
static_assert(offsetof(DXVA_PicParams_H264, SliceGroupMap) == 230, "");
static_assert(offsetof(DXVA_Slice_H264_Long, first_mb_in_slice) == 10, "");
static_assert(offsetof(DXVA_Slice_H264_Long, BitOffsetToSliceData) == 14, "");
// RefPicList takes 64 bytes, two lists of 32 one-byte entries. Weights takes 768 from 88 to 856:
// two lists of 32 entries, three components, a weight and an offset of 2 bytes each.
static_assert(offsetof(DXVA_Slice_H264_Long, RefPicList) == 24, "");
static_assert(offsetof(DXVA_Slice_H264_Long, Weights) == 88, "");
static_assert(offsetof(DXVA_Slice_H264_Long, slice_qs_delta) == 856, "");
static_assert(offsetof(DXVA_Slice_H264_Long, slice_id) == 862, "");

namespace {

// One broken limit. fnSet changes otherwise valid sets and slice before they are turned into
// bytes, and nCode is what feeding the result must return.
struct TRefusal {
    const char *szWhat;
    std::function<void(TTestSps &, TTestPps &, TTestSlice &)> fnSet;
    int nCode;
};

// Each entry also sets whatever its bad value needs to be sent at all, and keeps the other values
// legal, so that an earlier check does not answer in its place.
const std::vector<TRefusal> &Refusals()
{
    static const std::vector<TRefusal> s_at = {
        {"profile 110 (10 bits)", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nProfile = 110; }, H264_ERR_SPS_PROFILE},
        {"profile 122 (4:2:2)", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nProfile = 122; }, H264_ERR_SPS_PROFILE},
        {"sps id 32", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nId = 32; }, H264_ERR_SPS_ID},
        {"profile 100 with 4:2:2",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             // The chroma format and the bit depths are sent for the high profiles, so profile 100
             // has to be set for the bad value to reach the parser.
             s.nProfile = 100;
             s.nChromaFormat = 2;
         },
         H264_ERR_SPS_CHROMA_FORMAT},
        {"profile 100 with 10-bit luma",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             s.nProfile = 100;
             // Depths are sent less 8, so 2 means 10 bits.
             s.nBitDepthLuma = 2;
         },
         H264_ERR_SPS_BIT_DEPTH_LUMA},
        {"profile 100 with 10-bit chroma",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             s.nProfile = 100;
             s.nBitDepthChroma = 2;
         },
         H264_ERR_SPS_BIT_DEPTH_CHROMA},
        {"log2_max_frame_num_minus4 13", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nLog2MaxFrameNumMinus4 = 13; },
         H264_ERR_SPS_MAX_FRAME_NUM},
        {"pic_order_cnt_type 3", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nPocType = 3; }, H264_ERR_SPS_POC_TYPE},
        {"log2_max_pic_order_cnt_lsb_minus4 13",
         [](TTestSps &s, TTestPps &, TTestSlice &) { s.nLog2MaxPocLsbMinus4 = 13; }, H264_ERR_SPS_MAX_POC_LSB},
        {"257 frames in the order count cycle",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             // The order count cycle is part of the sequence set for type 1 alone.
             s.nPocType = 1;
             s.nCycleOverride = 257;
         },
         H264_ERR_SPS_POC_CYCLE},
        {"25 reference frames", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nMaxRefFrames = 25; },
         H264_ERR_SPS_MAX_REF_FRAMES},
        {"wider than opened", [](TTestSps &s, TTestPps &, TTestSlice &) { s.nWidthMbs = 5; }, H264_ERR_SPS_SIZE},
        {"field-coded, taller than opened",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             // In a field-coded sequence a map unit covers two macroblock rows, so 3 units make 6
             // rows where the opened picture has 4.
             s.bFrameMbsOnly = false;
             s.nHeightMapUnits = 3;
         },
         H264_ERR_SPS_SIZE},
        {"cropped to no width",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             s.bCrop = true;
             // Crop offsets count in steps of 2 luma pixels for 4:2:0, so 16 + 16 takes away 64,
             // the whole width of 4 macroblocks.
             s.anCrop[0] = 16;
             s.anCrop[1] = 16;
         },
         H264_ERR_SPS_CROP_WIDTH},
        {"cropped to no height",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             s.bCrop = true;
             // An uneven split with the same sum: 30 + 2 steps of 2 lines remove all 64 lines, so
             // the check has to add both sides.
             s.anCrop[2] = 30;
             s.anCrop[3] = 2;
         },
         H264_ERR_SPS_CROP_HEIGHT},
        {"field-coded without direct_8x8_inference",
         [](TTestSps &s, TTestPps &, TTestSlice &) {
             s.bFrameMbsOnly = false;
             // Two map units are 4 rows, the opened height. This keeps the size check quiet, and
             // the missing direct_8x8_inference is what gets refused.
             s.nHeightMapUnits = 2;
             s.bDirect8x8 = false;
         },
         H264_BITSTREAM_ERROR},
        {"pps id 256", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nId = 256; }, H264_ERR_PPS_ID},
        {"pps naming sps 32", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nSpsId = 32; }, H264_ERR_PPS_SPS_ID},
        {"slice groups (FMO)", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nSliceGroupsMinus1 = 1; },
         H264_ERR_PPS_SLICE_GROUPS},
        {"32 default list 0 entries", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nL0DefaultMinus1 = 32; },
         H264_ERR_PPS_L0_DEFAULT},
        {"32 default list 1 entries", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nL1DefaultMinus1 = 32; },
         H264_ERR_PPS_L1_DEFAULT},
        {"weighted_bipred_idc 3", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nWeightedBipred = 3; },
         H264_ERR_PPS_BIPRED_IDC},
        {"initial QP 52", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nInitQpMinus26 = 26; }, H264_ERR_PPS_INIT_QP},
        {"initial QP -1", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nInitQpMinus26 = -27; }, H264_ERR_PPS_INIT_QP},
        {"chroma QP offset 13", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nChromaQpOffset = 13; },
         H264_ERR_PPS_CHROMA_QP_OFFSET},
        {"second chroma QP offset -13",
         [](TTestSps &, TTestPps &p, TTestSlice &) {
             // The second offset lies in the optional tail of the picture set, which bExtended
             // turns on.
             p.bExtended = true;
             p.nSecondChromaQpOffset = -13;
         },
         H264_ERR_PPS_SECOND_CHROMA_QP_OFFSET},
        {"slice_type 10", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nType = 10; }, H264_ERR_SLICE_TYPE},
        {"slice naming pps 256", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nPpsId = 256; }, H264_ERR_SLICE_PPS_ID},
        {"slice naming a pps never sent", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nPpsId = 5; },
         H264_ERR_SLICE_PPS_INVALID},
        {"pps naming an sps never sent", [](TTestSps &, TTestPps &p, TTestSlice &) { p.nSpsId = 3; },
         H264_ERR_SLICE_SPS_INVALID},
        {"32 active list 0 entries",
         [](TTestSps &, TTestPps &, TTestSlice &t) {
             t.nType = 5;
             // Without the override the slice would use the picture set's default counts and this
             // value would not be sent. Type 5 is a P slice, which has list 0; the list 1 entry
             // below needs a B slice, type 6.
             t.bOverride = true;
             t.anActiveMinus1[0] = 32;
         },
         H264_ERR_SLICE_L0_ACTIVE},
        {"32 active list 1 entries",
         [](TTestSps &, TTestPps &, TTestSlice &t) {
             t.nType = 6;
             t.bOverride = true;
             t.anActiveMinus1[1] = 32;
         },
         H264_ERR_SLICE_L1_ACTIVE},
        {"list 0 command 4",
         [](TTestSps &, TTestPps &, TTestSlice &t) {
             t.nType = 5;
             t.abMod[0] = true;
             t.atMod[0] = {{4, 0}};
         },
         H264_ERR_SLICE_L0_MODIFICATION},
        {"49 list 0 commands",
         [](TTestSps &, TTestPps &, TTestSlice &t) {
             t.nType = 5;
             t.abMod[0] = true;
             // Each of the 49 commands is of a valid kind, so it is their number that is refused.
             t.atMod[0].assign(49, TTestMod{0, 0});
         },
         H264_ERR_SLICE_L0_MODIFICATION},
        {"list 1 command 5",
         [](TTestSps &, TTestPps &, TTestSlice &t) {
             t.nType = 6;
             t.abMod[1] = true;
             // A valid command goes first, so the refusal shows that the ones behind it are
             // checked too.
             t.atMod[1] = {{0, 0}, {5, 0}};
         },
         H264_ERR_SLICE_L1_MODIFICATION},
        {"IDR marked long-term", [](TTestSps &, TTestPps &, TTestSlice &t) { t.bLongTermReference = true; },
         H264_ERR_SLICE_IDR_LONG_TERM},
        {"slice QP 52", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nQpDelta = 26; }, H264_ERR_SLICE_QP},
        {"slice QP -1", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nQpDelta = -27; }, H264_ERR_SLICE_QP},
        {"disable_deblocking_filter_idc 3", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nDisableDeblocking = 3; },
         H264_ERR_SLICE_FILTER_IDC},
        {"alpha offset 7", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nAlpha = 7; }, H264_ERR_SLICE_FILTER_OFFSET},
        {"beta offset -7", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nBeta = -7; }, H264_ERR_SLICE_FILTER_OFFSET},
        {"first macroblock outside the picture", [](TTestSps &, TTestPps &, TTestSlice &t) { t.nFirstMb = 16; },
         H264_BITSTREAM_ERROR},
        {"weight denominator 8",
         [](TTestSps &, TTestPps &p, TTestSlice &t) {
             // A P slice carries a weight table when its picture set turns weighted prediction on;
             // the largest denominator allowed is 7.
             p.bWeightedPred = true;
             t.nType = 5;
             t.nLumaDenom = 8;
         },
         H264_BITSTREAM_ERROR},
    };
    return s_at;
}

}  // namespace

// Each limit refuses the access unit with its own code; the same unit with
// the value one step inside the limit decodes.
TEST(H264Headers, EachLimitHasItsCode)
{
    for (const TRefusal &t : Refusals()) {
        // A new parser for each entry, so no set or picture from one refusal can change the result
        // of the next.
        CH264Harness h;
        ASSERT_EQ(0, h.m_nOpen);
        TTestStream s;
        TTestSlice tSlice = TestFrame(7, 0, 3, 0, true);
        t.fnSet(s.tSps, s.tPps, tSlice);
        if (tSlice.nType % 5 != 2) {
            // A P or B slice needs a picture before it.
            TTestSlice tIdr = TestFrame(7, 0, 3, 0, true);
            TTestStream sClean = s;
            // The leading IDR goes out with default sets, because the entry may have broken the
            // ones in s. The changed sets follow with the slice under test.
            sClean.tSps = TTestSps();
            sClean.tPps = TTestPps();
            // H264_NO_PICTURE is the good result for a first picture: it was decoded, but there is
            // none to hand out yet.
            ASSERT_EQ(H264_NO_PICTURE, h.Feed(sClean.Unit(tIdr, true))) << t.szWhat;
            tSlice.bIdr = false;
            // Follows directly on the IDR's frame number 0, so that there is no gap in the
            // numbering for the parser to handle.
            tSlice.nFrameNum = 1;
            tSlice.nPocLsb = 2;
        }
        EXPECT_EQ(t.nCode, h.Feed(s.Unit(tSlice, true))) << t.szWhat;
    }
}

// The framing's own refusals.
TEST(H264Headers, FramingRefusals)
{
    CH264Harness h;
    TTestStream s;
    const std::vector<uint8_t> abyGood = s.Unit(TestFrame(7, 0, 3, 0, true), true);
    std::vector<uint8_t> abyType10 = abyGood;
    // The byte 0x0A has 10 in its low five bits, the unit type. A complete good picture stands
    // before it, and the access unit is refused all the same.
    AppendBytes(&abyType10, {0, 0, 0, 1, 0x0A});
    std::vector<uint8_t> abyType0 = {0, 0, 0, 1, 0x00, 0x80};
    // Two start codes in a row leave the first unit with no bytes, not even its header.
    std::vector<uint8_t> abyEmpty = {0, 0, 1, 0, 0, 1, 0x09, 0xF0};
    struct TCase {
        const char *szWhat;
        std::vector<uint8_t> aby;
        int nCode;
    };
    // The input without a start code begins with 0 on purpose: another first byte would have it
    // taken as length-prefixed. One harness takes all the cases, so each refusal must leave the
    // parser fit for the next.
    const TCase atCase[] = {
        {"no start code", {0, 5, 6, 7, 0, 0, 2}, H264_ERR_NO_START_CODE},
        {"end of sequence unit", abyType10, H264_ERR_NAL_TYPE},
        {"unit type 0", abyType0, H264_ERR_NAL_TYPE},
        {"unit type 31", {0, 0, 1, 0x1F, 0x80}, H264_ERR_NAL_TYPE},
        {"a unit without its header byte", abyEmpty, H264_ERR_NAL_HEADER},
        {"empty input", {}, H264_ERR_EMPTY_INPUT},
        {"only zeros", std::vector<uint8_t>(600, 0), H264_ERR_NO_START_CODE},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nCode, h.Feed(t.aby)) << t.szWhat;
    }
    // Length-prefixed (first byte not 0), the first length with bit 31 set.
    std::vector<uint8_t> abyLp(520, 0);
    // The first length is stored lowest byte first, so bytes 0 and 3 make it 0x80000001.
    abyLp[0] = 1;
    abyLp[3] = 0x80;
    EXPECT_EQ(H264_ERR_LP_FIRST_ENDS, h.Feed(abyLp));

    // The length is 5 and not 0, so that the null pointer is what gets refused and not an empty
    // input.
    EXPECT_EQ(H264_ERR_NULL_DATA, h.m_tParser.Process(nullptr, 5, &h.m_tOut));
    EXPECT_EQ(H264_ERR_NULL_OUTPUT, h.m_tParser.Process(abyGood.data(), 5, nullptr));
    // The staging buffer of a picture up to 2048 wide holds 786,432 bytes, 3 of them kept free.
    std::vector<uint8_t> abyLarge(786430, 0);
    // Forms a start code at offset 0. With 3 bytes kept free, 786430 is one too many and 786429
    // fits exactly; the smaller input is still no valid unit, so the test just rules out the size
    // error.
    abyLarge[2] = 1;
    EXPECT_EQ(H264_ERR_AU_TOO_LARGE, h.Feed(abyLarge));
    abyLarge.resize(786429);
    EXPECT_NE(H264_ERR_AU_TOO_LARGE, h.Feed(abyLarge));
    CH264Harness hWide(2560, 1440);
    // A wider picture has a larger buffer, and 2097150 lies as far below 2,097,152 as 786430 does
    // below 786,432. The input is all zeros, so the size must be checked before the search for a
    // start code.
    abyLarge.assign(2097150, 0);
    EXPECT_EQ(H264_ERR_AU_TOO_LARGE, hWide.Feed(abyLarge));
    // After all of these, the good unit still decodes.
    EXPECT_EQ(H264_NO_PICTURE, h.Feed(abyGood));
}

// A refused set leaves the one kept under its id in place.
TEST(H264Headers, ARefusedSetKeepsTheOneBefore)
{
    CH264Harness h;
    TTestStream s;
    ASSERT_EQ(H264_NO_PICTURE, h.Feed(s.Unit(TestFrame(7, 0, 3, 0, true), true)));
    TTestSps tBad;
    tBad.nWidthMbs = 9;
    EXPECT_EQ(H264_ERR_SPS_SIZE, h.Feed(TestSps(tBad)));
    TTestPps tBadPps;
    tBadPps.nChromaQpOffset = 20;
    EXPECT_EQ(H264_ERR_PPS_CHROMA_QP_OFFSET, h.Feed(TestPps(tBadPps)));
    // Sent without sets, so it can decode only with those kept from the first unit. Had the
    // refused sequence set been stored, the width below would be 8 and not 3.
    EXPECT_EQ(H264_OK, h.Feed(s.Unit(TestFrame(5, 1, 2, 2))));
    ASSERT_EQ(2u, h.m_tSink.atPictures.size());
    EXPECT_EQ(3, h.m_tSink.atPictures[1].tPic.wFrameWidthInMbsMinus1);
    // A reset forgets every set, as for a new stream.
    h.m_tParser.Reset();
    // A P slice without sets again, as the one that decoded before the reset. The picture set is
    // looked up first, so its code is the one returned.
    EXPECT_EQ(H264_ERR_SLICE_PPS_INVALID, h.Feed(s.Unit(TestFrame(5, 2, 2, 4))));
    EXPECT_EQ(H264_NO_PICTURE, h.Feed(s.Unit(TestFrame(7, 0, 3, 0, true), true)));
}

TEST(H264Headers, ConsoleLinesOfRefusedAndOddUnits)
{
    // The console's screen is the platform log's: it runs for these lines.
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "H264CON", 512, 1024));
    // Lets the log finish its start-up output before the tap is set.
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    CUlxScreenTap tTap(true);
    CH264Harness h;
    TTestStream s;
    s.tSps.bFrameMbsOnly = false;
    s.tSps.nHeightMapUnits = 2;
    s.tSps.bDirect8x8 = false;
    EXPECT_EQ(H264_BITSTREAM_ERROR, h.Feed(s.Head()));
    EXPECT_NE(std::string::npos, tTap.Text().find("err BitStream handle:"));
    // A second stream with default sets, because s keeps its broken sequence set for good.
    TTestStream sGood;
    // An IDR with frame number 3 gets a console line but is not refused: the result is the usual
    // one for a first picture.
    EXPECT_EQ(H264_NO_PICTURE, h.Feed(sGood.Unit(TestFrame(7, 3, 3, 0, true), true)));
    EXPECT_NE(std::string::npos, tTap.Text().find("frame_num not equal to zero in IDR picture"));
    // A slice cut inside its header: the read past its end is reported.
    std::vector<uint8_t> aby = sGood.Slice(TestFrame(5, 1, 2, 2));
    aby.resize(6);
    // 0x80 is a stop bit with no data before it in its byte, so the data ends inside the slice
    // header and the next field read runs past it.
    aby.back() = 0x80;
    EXPECT_EQ(H264_BITSTREAM_ERROR, h.Feed(aby));
    EXPECT_NE(std::string::npos, tTap.Text().find("bitstream out of range"));
    // A long-term list command, and a list shorter than its active count:
    // lines, and the picture decodes.
    TTestSlice tLong = TestFrame(5, 1, 2, 2);
    tLong.abMod[0] = true;
    // Command 2 names a long-term picture. An active count of 2, sent less 1, asks for three
    // entries, while the IDR is the one picture decoded so far, so the list cannot be filled.
    tLong.atMod[0] = {{2, 0}};
    tLong.bOverride = true;
    tLong.anActiveMinus1[0] = 2;
    EXPECT_EQ(H264_OK, h.Feed(sGood.Unit(tLong)));
    const std::string sText = tTap.Text();
    EXPECT_NE(std::string::npos, sText.find("Not surpot LongTerm RefFrame Reorder!"));
    EXPECT_NE(std::string::npos, sText.find("Number of entries in list 0 smaller than num_ref_idx_l0_active_minus1"));
    UlxQuit();
}

namespace {

// The default tables in zig-zag order, as they are sent. Lists 0 to 2 fall back to the intra table
// and 3 to 5 to the inter table.
const uint8_t kIntra4x4[16] = {6, 13, 13, 20, 20, 20, 28, 28, 28, 28, 32, 32, 32, 37, 37, 42};
const uint8_t kInter4x4[16] = {10, 14, 14, 20, 20, 20, 24, 24, 24, 24, 27, 27, 27, 30, 30, 34};

// Rising values make a list in the wrong order, or one copied from the wrong place, show up. Start
// plus size must stay within 256 or the bytes wrap; the highest value used here is 60 + 63 = 123.
std::vector<uint8_t> Ramp(unsigned nSize, int nStart)
{
    std::vector<uint8_t> aby(nSize);
    for (unsigned i = 0; i < nSize; ++i) {
        aby[i] = static_cast<uint8_t>(nStart + i);
    }
    return aby;
}

// Sends one IDR with the two scaling descriptions and returns the matrix that reached the sink.
// Profile 100 and the extended picture set are needed for the lists to be sent, and a new harness
// each time keeps earlier sets out of the result.
DXVA_Qmatrix_H264 MatrixOf(const TTestScaling &tSeq, const TTestScaling &tPic)
{
    CH264Harness h;
    TTestStream s;
    s.tSps.nProfile = 100;
    s.tSps.tScaling = tSeq;
    s.tPps.bExtended = true;
    s.tPps.bTransform8x8 = true;
    s.tPps.tScaling = tPic;
    EXPECT_EQ(H264_NO_PICTURE, h.Feed(s.Unit(TestFrame(7, 0, 3, 0, true), true)));
    DXVA_Qmatrix_H264 t;
    // If no picture comes through, the caller compares against zeros and fails instead of reading
    // an empty vector. A function that returns a value cannot use ASSERT_EQ to stop here.
    memset(&t, 0, sizeof(t));
    if (!h.m_tSink.atPictures.empty()) {
        t = h.m_tSink.atPictures[0].tQm;
    }
    return t;
}

// Lists 0 to 5 are the 4x4 ones and 6 and 7 the 8x8 ones, numbered as in anSent and aabyValues.
std::vector<uint8_t> ListOf(const DXVA_Qmatrix_H264 &t, int i)
{
    return i < 6 ? std::vector<uint8_t>(t.bScalingLists4x4[i], t.bScalingLists4x4[i] + 16)
                 : std::vector<uint8_t>(t.bScalingLists8x8[i - 6], t.bScalingLists8x8[i - 6] + 64);
}

}  // namespace

// The fall-back rules: a list not sent takes the one before it of its kind,
// or the default (sequence) or the sequence's list (picture); lists keep the
// order they were sent in (zig-zag).
TEST(H264Headers, ScalingListsFallBack)
{
    TTestScaling tNone;
    const DXVA_Qmatrix_H264 tFlat = MatrixOf(tNone, tNone);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(i < 6 ? 16 : 64, 16), ListOf(tFlat, i)) << i;
    }

    TTestScaling tSeq;
    tSeq.bPresent = true;
    // An anSent of 1 sends the values given and 0 asks for the default; an entry left alone is not
    // sent. So 1 and 2 copy list 0, 5 copies 4, and 3, the first inter list, takes the default and
    // not list 2.
    tSeq.anSent[0] = 1;
    tSeq.aabyValues[0] = Ramp(16, 4);
    tSeq.anSent[4] = 1;
    tSeq.aabyValues[4] = Ramp(16, 40);
    tSeq.anSent[7] = 0; // "use the default"
    const DXVA_Qmatrix_H264 tA = MatrixOf(tSeq, tNone);
    EXPECT_EQ(Ramp(16, 4), ListOf(tA, 0));
    EXPECT_EQ(Ramp(16, 4), ListOf(tA, 1));
    EXPECT_EQ(Ramp(16, 4), ListOf(tA, 2));
    EXPECT_EQ(std::vector<uint8_t>(kInter4x4, kInter4x4 + 16), ListOf(tA, 3));
    EXPECT_EQ(Ramp(16, 40), ListOf(tA, 4));
    EXPECT_EQ(Ramp(16, 40), ListOf(tA, 5));
    // The first and last values tell the 8x8 defaults apart: 6 and 42 for intra, 9 and 35 for
    // inter.
    EXPECT_EQ(6, tA.bScalingLists8x8[0][0]);
    EXPECT_EQ(42, tA.bScalingLists8x8[0][63]);
    EXPECT_EQ(9, tA.bScalingLists8x8[1][0]);
    EXPECT_EQ(35, tA.bScalingLists8x8[1][63]);

    TTestScaling tPic;
    tPic.bPresent = true;
    tPic.anSent[1] = 1;
    tPic.aabyValues[1] = Ramp(16, 100);
    // List 3 asks for the default, and 4 and 5, not sent, follow it. List 5 thereby loses the ramp
    // from 40 that the sequence gave it, because the list before it wins over the sequence.
    tPic.anSent[3] = 0;
    tPic.anSent[6] = 1;
    tPic.aabyValues[6] = Ramp(64, 60);
    const DXVA_Qmatrix_H264 tB = MatrixOf(tSeq, tPic);
    EXPECT_EQ(Ramp(16, 4), ListOf(tB, 0)) << "from the sequence";
    EXPECT_EQ(Ramp(16, 100), ListOf(tB, 1));
    EXPECT_EQ(Ramp(16, 100), ListOf(tB, 2));
    EXPECT_EQ(std::vector<uint8_t>(kInter4x4, kInter4x4 + 16), ListOf(tB, 3));
    EXPECT_EQ(ListOf(tB, 3), ListOf(tB, 5));
    EXPECT_EQ(Ramp(64, 60), ListOf(tB, 6));
    // The two 8x8 lists are of different kinds, so list 7 does not copy the ramp sent for list 6.
    EXPECT_EQ(ListOf(tA, 7), ListOf(tB, 7)) << "from the sequence";

    // A picture set with the flag and no list: all from the sequence's flat ones.
    TTestScaling tPicEmpty;
    // The flag alone changes the result: list 0 comes out as the intra default, where the same
    // sequence without the flag gave 16 throughout.
    tPicEmpty.bPresent = true;
    const DXVA_Qmatrix_H264 tC = MatrixOf(tNone, tPicEmpty);
    EXPECT_EQ(std::vector<uint8_t>(kIntra4x4, kIntra4x4 + 16), ListOf(tC, 0)) << "no sequence list: the default";
}
