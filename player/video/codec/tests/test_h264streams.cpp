// Streams made by ffmpeg's libx264 at test time against ffmpeg's own reading
// of them: every slice header field that ffmpeg's header trace prints equals
// ours (in the accelerator's slice entry where it has the field), the slice
// data begins where ffmpeg's header ends, and pictures come out in the
// display order ffprobe reports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "h264harness.h"
#include "h264streamtools.h"

namespace {

// Each row of kStreams drives the three tests of the H264Streams suite. Made encodes the row's
// stream with ffmpeg, splits it into access units and keeps ffmpeg's trace and display order
// beside them. FeedStream sends the units through a CH264Harness, whose sink collects slice
// headers, slice entries and pictures. OurFields then lays a header and its entry out under the
// trace's field names so that the two readings can be compared value by value. The made streams
// are shared by the tests through a static map and are only read after they are filled.
struct TStreamCase {
    const char *szName;
    const char *szFilter; // after the test picture source
    const char *szArgs;
    // Fields that the stream must show at least once, so that it tests them.
    std::vector<std::string> asMustSee;
    // Compared with pic_order_cnt_type of every picture. The rows whose encoder settings rule out
    // B-pictures expect 2, where display order is decoding order; the others expect 0.
    int nPocType;
    unsigned nSlicesPerPicture; // 0: any
    bool bDefaultMatrices; // the standard's default lists instead of flat 16
};

// 96 by 64 is 6 by 4 macroblocks, so the picture parameters must read 5 and 3. Both sizes divide
// by 16, and the height by 32 as interlaced coding needs, so no case has cropped edges that would
// upset these checks. Four macroblock rows are also enough for four slices.
const unsigned kWidth = 96;
const unsigned kHeight = 64;

// asMustSee keeps a row honest: if an encoder stopped using a feature, the comparison alone would
// still pass. In the weightp row the fade lasts 0.6 s, 15 of the 20 frames at 25 a second, and
// gives the encoder brightness changes to code as weights.
const TStreamCase kStreams[] = {
    {"baseline", "", "-profile:v baseline -g 12", {"frame_num"}, 2, 1, false},
    {"main_bpyramid",
     "",
     "-profile:v main -bf 3 -g 9 -x264-params b-pyramid=normal",
     {"direct_spatial_mv_pred_flag", "num_ref_idx_l1_active_minus1", "modification_of_pic_nums_idc",
      "abs_diff_pic_num_minus1", "memory_management_control_operation", "difference_of_pic_nums_minus1",
      "cabac_init_idc"},
     0,
     1,
     false},
    {"high_8x8_jvt", "", "-profile:v high -x264-params cqm=jvt:8x8dct=1", {"slice_qp_delta"}, 0, 1, true},
    {"weightp",
     ",fade=t=in:st=0:d=0.6",
     "-profile:v main -bf 0 -x264-params weightp=2",
     {"luma_weight_l0[0]", "luma_offset_l0[0]", "chroma_weight_l0[0][0]", "chroma_offset_l0[0][1]"},
     2,
     1,
     false},
    {"slices4", "", "-profile:v main -x264-params slices=4", {"first_mb_in_slice"}, 0, 4, false},
    {"interlaced_tff",
     "",
     "-profile:v main -x264-params tff=1",
     {"field_pic_flag", "delta_pic_order_cnt_bottom"},
     0,
     1,
     false},
    {"bf0_poc2", "", "-profile:v main -bf 0 -g 10", {"frame_num"}, 2, 1, false},
};

// googletest finds this by its name and argument types and prints the case name in messages, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TStreamCase &t, std::ostream *pos) { *pos << t.szName; }

// What Made keeps of one stream. aTrace has one entry per slice in stream order, while adwDisplay
// holds picture numbers in the order of output. The vectors stay empty when the stream could not
// be made, so tests check aAu before they use it.
struct TMadeStream {
    std::vector<std::vector<uint8_t>> aAu;
    std::vector<std::vector<uint8_t>> aAuNoSei;
    std::vector<TTraceSlice> aTrace;
    std::vector<uint32_t> adwDisplay;
};

// Each stream is made once per run.
const TMadeStream &Made(const TStreamCase &t)
{
    // Keyed by szName, so two rows must not share a name. Adding to a std::map leaves references
    // to its other elements valid, which is why callers may hold the returned reference while
    // further streams are made.
    static std::map<std::string, TMadeStream> s_map;
    auto it = s_map.find(t.szName);
    if (it != s_map.end()) {
        return it->second;
    }
    // The entry exists from here on, before anything is made. After a failed mkdtemp, later tests
    // of the same case get the empty entry back and fail on it without another try.
    TMadeStream &m = s_map[t.szName];
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char achDir[] = "/tmp/rdxh264.XXXXXX";
    if (mkdtemp(achDir) == nullptr) {
        ADD_FAILURE() << "mkdtemp";
        return m;
    }
    const std::string sDir = achDir;
    const std::string sPath = sDir + "/x.264";
    const std::string sNoSei = sDir + "/nosei.264";
    // With -v error a successful run prints nothing, and 2>&1 brings error text into the output,
    // so an empty string means success. The single quotes keep the shell from interpreting the
    // filter text.
    const std::string sMake = "ffmpeg -v error -y -f lavfi -i 'testsrc2=size=" + std::to_string(kWidth) + "x" +
                              std::to_string(kHeight) + ":rate=25" + t.szFilter +
                              "' -frames:v 20 -pix_fmt yuv420p -c:v libx264 " + t.szArgs + " '" + sPath +
                              "' 2>&1";
    EXPECT_EQ("", RunTool(sMake)) << sMake;
    // NAL unit type 6 is SEI. Stream copy avoids a second encoding, so the slices of both files
    // stay the same and can be compared byte for byte later.
    EXPECT_EQ("", RunTool("ffmpeg -v error -y -i '" + sPath + "' -c copy -bsf:v filter_units=remove_types=6 '" +
                          sNoSei + "' 2>&1"));
    m.aAu = SplitAccessUnits(ReadWholeFile(sPath));
    m.aAuNoSei = SplitAccessUnits(ReadWholeFile(sNoSei));
    m.aTrace = TraceSlices(sPath);
    m.adwDisplay = DisplayOrder(sPath);
    // The readers above need the files, so they go last. rmdir removes only an empty directory,
    // hence both unlink calls before it.
    unlink(sPath.c_str());
    unlink(sNoSei.c_str());
    rmdir(sDir.c_str());
    return m;
}

// Our value of every field the trace may print, by the trace's names; lists
// of values for the fields a header can hold many times.
std::map<std::string, std::vector<int64_t>> OurFields(const TH264SliceHeader &h, const DXVA_Slice_H264_Long &e)
{
    // The n-th value in a vector belongs to the n-th time the name occurs in the header, so the
    // pushes below must follow header order. Fields the header does not code get an entry too;
    // that does no harm, because the test looks up only names that the trace printed.
    std::map<std::string, std::vector<int64_t>> m;
    m["nal_ref_idc"] = {h.byNalRefIdc};
    m["nal_unit_type"] = {h.byNalType};
    m["first_mb_in_slice"] = {e.first_mb_in_slice};
    m["slice_type"] = {e.slice_type};
    m["pic_parameter_set_id"] = {h.dwPpsId};
    m["frame_num"] = {h.dwFrameNum};
    m["field_pic_flag"] = {h.bFieldPic};
    m["bottom_field_flag"] = {h.bBottomField};
    m["idr_pic_id"] = {h.dwIdrPicId};
    m["pic_order_cnt_lsb"] = {h.dwPocLsb};
    m["delta_pic_order_cnt_bottom"] = {h.nDeltaPocBottom};
    m["delta_pic_order_cnt[0]"] = {h.anDeltaPoc[0]};
    m["delta_pic_order_cnt[1]"] = {h.anDeltaPoc[1]};
    m["redundant_pic_cnt"] = {e.redundant_pic_cnt};
    m["direct_spatial_mv_pred_flag"] = {e.direct_spatial_mv_pred_flag};
    m["num_ref_idx_active_override_flag"] = {h.bNumRefIdxOverride};
    m["num_ref_idx_l0_active_minus1"] = {e.num_ref_idx_l0_active_minus1};
    m["num_ref_idx_l1_active_minus1"] = {e.num_ref_idx_l1_active_minus1};
    for (int l = 0; l < 2; ++l) {
        const std::string sL = "l" + std::to_string(l);
        m["ref_pic_list_modification_flag_" + sL] = {h.abModification[l]};
        if (h.abModification[l]) {
            // Both lists push into the same names, list 0 first as in the header. For example,
            // commands {0, 2} and {1, 1} give modification_of_pic_nums_idc 0, 1, 3 and
            // abs_diff_pic_num_minus1 2, 1.
            for (uint32_t k = 0; k < h.adwModCount[l]; ++k) {
                const TH264Modification &t = h.aatMod[l][k];
                m["modification_of_pic_nums_idc"].push_back(t.dwIdc);
                m[t.dwIdc == 2 ? "long_term_pic_num" : "abs_diff_pic_num_minus1"].push_back(t.dwValue);
            }
            // The closing 3 is coded in the stream and printed by the trace, but it is not among
            // the counted commands, so it is added by hand.
            m["modification_of_pic_nums_idc"].push_back(3);
        }
        // A list has at most 32 entries, reached with field pictures. In Weights the third index
        // is 0 for luma and 1 or 2 for the chroma planes, and the last one picks weight or offset.
        for (int i = 0; i < 32; ++i) {
            const std::string sI = "[" + std::to_string(i) + "]";
            const TH264Weights &w = h.aatWeights[l][i];
            m["luma_weight_" + sL + "_flag" + sI] = {w.bLuma};
            m["luma_weight_" + sL + sI] = {e.Weights[l][i][0][0]};
            m["luma_offset_" + sL + sI] = {e.Weights[l][i][0][1]};
            m["chroma_weight_" + sL + "_flag" + sI] = {w.bChroma};
            for (int c = 0; c < 2; ++c) {
                const std::string sC = "[" + std::to_string(c) + "]";
                m["chroma_weight_" + sL + sI + sC] = {e.Weights[l][i][1 + c][0]};
                m["chroma_offset_" + sL + sI + sC] = {e.Weights[l][i][1 + c][1]};
            }
        }
    }
    m["luma_log2_weight_denom"] = {e.luma_log2_weight_denom};
    m["chroma_log2_weight_denom"] = {e.chroma_log2_weight_denom};
    m["no_output_of_prior_pics_flag"] = {h.bNoOutputOfPriorPics};
    m["long_term_reference_flag"] = {h.bLongTermReference};
    m["adaptive_ref_pic_marking_mode_flag"] = {h.bAdaptiveMarking};
    for (uint32_t k = 0; k < h.dwMmcoCount; ++k) {
        const TH264Mmco &t = h.atMmco[k];
        m["memory_management_control_operation"].push_back(t.dwOp);
        // Operation 3 carries two operands, a picture number difference and a long-term index, so
        // it appears in this test and in the one for long_term_frame_idx. Operation 5 has none and
        // adds only its own number.
        if (t.dwOp == 1 || t.dwOp == 3) {
            m["difference_of_pic_nums_minus1"].push_back(t.dwDifferenceOfPicNumsMinus1);
        }
        if (t.dwOp == 2) {
            // List modification may already have pushed to this name. Its values come first here
            // because it also precedes the marking commands in the header.
            m["long_term_pic_num"].push_back(t.dwLongTermPicNum);
        }
        if (t.dwOp == 3 || t.dwOp == 6) {
            m["long_term_frame_idx"].push_back(t.dwLongTermFrameIdx);
        }
        if (t.dwOp == 4) {
            m["max_long_term_frame_idx_plus1"].push_back(t.dwMaxLongTermFrameIdxPlus1);
        }
    }
    // The command loop ends with a coded 0 that the count leaves out. Without adaptive marking
    // there is no loop, and so no 0 to expect.
    if (h.bAdaptiveMarking) {
        m["memory_management_control_operation"].push_back(0);
    }
    m["cabac_init_idc"] = {e.cabac_init_idc};
    m["slice_qp_delta"] = {e.slice_qp_delta};
    m["disable_deblocking_filter_idc"] = {e.disable_deblocking_filter_idc};
    m["slice_alpha_c0_offset_div2"] = {e.slice_alpha_c0_offset_div2};
    m["slice_beta_offset_div2"] = {e.slice_beta_offset_div2};
    return m;
}

// Feeds a stream's access units; the picture numbers that came out, in
// order, the drain's included.
std::vector<uint32_t> FeedStream(CH264Harness &h, const std::vector<std::vector<uint8_t>> &aAu)
{
    std::vector<uint32_t> adw;
    for (uint32_t dw : h.FeedAll(aAu)) {
        // A 0 stands for a unit after which no picture came out, which is normal while pictures
        // wait for reordering.
        if (dw != 0) {
            adw.push_back(dw);
            EXPECT_EQ(kWidth, h.m_tOut.dwWidth);
            EXPECT_EQ(kHeight, h.m_tOut.dwHeight);
        }
    }
    // Pictures still held at the end of the stream come out only here; without this the order
    // would be shorter than ffprobe's.
    for (uint32_t dw : h.DrainAll()) {
        adw.push_back(dw);
    }
    return adw;
}

// The structures are compared as raw bytes, reserved fields included, so a field left unset in one
// run shows up as a difference too.
void ExpectSamePictures(const std::vector<TTestPicture> &a, const std::vector<TTestPicture> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(0, memcmp(&a[i].tPic, &b[i].tPic, sizeof(a[i].tPic))) << "picture " << i;
        EXPECT_EQ(0, memcmp(&a[i].tQm, &b[i].tQm, sizeof(a[i].tQm))) << "picture " << i;
        // This must stop the function, because the memcmp below takes its length from a and would
        // read past the end of a shorter b.
        ASSERT_EQ(a[i].atSlices.size(), b[i].atSlices.size()) << "picture " << i;
        EXPECT_EQ(0, memcmp(a[i].atSlices.data(), b[i].atSlices.data(),
                            a[i].atSlices.size() * sizeof(DXVA_Slice_H264_Long)))
            << "picture " << i;
        EXPECT_EQ(a[i].abyBitstream, b[i].abyBitstream) << "picture " << i;
    }
}

}  // namespace

class H264Streams : public testing::TestWithParam<TStreamCase> {};

TEST_P(H264Streams, HeadersAndOrderEqualFfmpegs)
{
    const TStreamCase &tCase = GetParam();
    const TMadeStream &m = Made(tCase);
    ASSERT_FALSE(m.aAu.empty());
    // As many as -frames:v asks for; a shorter list would mean that the encoder or ffprobe failed
    // part of the way.
    ASSERT_EQ(20u, m.adwDisplay.size());

    CH264Harness h(kWidth, kHeight);
    ASSERT_EQ(H264_OK, h.m_nOpen);
    EXPECT_EQ(m.adwDisplay, FeedStream(h, m.aAu));

    const std::vector<TH264SliceHeader> &atSlices = h.m_tSink.atSlices;
    const std::vector<DXVA_Slice_H264_Long> &atEntries = h.m_tSink.atEntries;
    ASSERT_EQ(m.aTrace.size(), atSlices.size());
    std::map<std::string, int> mapSeen;
    for (size_t i = 0; i < atSlices.size(); ++i) {
        std::map<std::string, std::vector<int64_t>> mapOurs = OurFields(atSlices[i], atEntries[i]);
        // Counts how often each name has come in this slice, to pick the matching value. It starts
        // afresh for every slice, unlike mapSeen, which runs over the whole stream.
        std::map<std::string, size_t> mapNext;
        uint32_t dwHeaderEnd = 0;
        for (const TTraceField &f : m.aTrace[i]) {
            // The skip comes before dwHeaderEnd is set: CABAC alignment bits belong to the slice
            // data, and counting them would put the expected end of the header too far on.
            if (f.sName == "forbidden_zero_bit" || f.sName == "cabac_alignment_one_bit") {
                continue;
            }
            // Overwritten by each field, so after the loop it holds the end of the last header
            // field.
            dwHeaderEnd = f.dwEnd;
            ++mapSeen[f.sName];
            auto it = mapOurs.find(f.sName);
            if (it == mapOurs.end()) {
                ADD_FAILURE() << "slice " << i << ": a field we do not keep: " << f.sName;
                continue;
            }
            const size_t n = mapNext[f.sName]++;
            // Stops the test here, as the next line would index past the end of the vector.
            ASSERT_LT(n, it->second.size()) << "slice " << i << ": " << f.sName << " once more than ours";
            EXPECT_EQ(f.nValue, it->second[n]) << "slice " << i << ": " << f.sName;
        }
        EXPECT_EQ(dwHeaderEnd, atEntries[i].BitOffsetToSliceData) << "slice " << i;
    }
    for (const std::string &s : tCase.asMustSee) {
        // A name that never came is created with count 0 by the lookup, and so fails.
        EXPECT_GT(mapSeen[s], 0) << s << " never came in this stream";
    }

    ASSERT_FALSE(h.m_tSink.atPictures.empty());
    const DXVA_Qmatrix_H264 &tQm = h.m_tSink.atPictures[0].tQm;
    for (const TTestPicture &p : h.m_tSink.atPictures) {
        EXPECT_EQ(tCase.nPocType, p.tPic.pic_order_cnt_type);
        if (tCase.nSlicesPerPicture != 0) {
            EXPECT_EQ(tCase.nSlicesPerPicture, p.atSlices.size());
        }
        EXPECT_EQ(kWidth / 16 - 1, p.tPic.wFrameWidthInMbsMinus1);
        EXPECT_EQ(kHeight / 16 - 1, p.tPic.wFrameHeightInMbsMinus1);
    }
    if (tCase.bDefaultMatrices) {
        // The chosen 4x4 list is compared whole, the 8x8 list by its first five values and its
        // last one, at index 63.
        const uint8_t abyIntra4x4[16] = {6, 13, 13, 20, 20, 20, 28, 28, 28, 28, 32, 32, 32, 37, 37, 42};
        const uint8_t abyInter8x8Head[5] = {9, 13, 13, 15, 13};
        EXPECT_EQ(0, memcmp(abyIntra4x4, tQm.bScalingLists4x4[2], 16));
        EXPECT_EQ(0, memcmp(abyInter8x8Head, tQm.bScalingLists8x8[1], 5));
        EXPECT_EQ(35, tQm.bScalingLists8x8[1][63]);
        EXPECT_NE(0, h.m_tSink.atPictures[0].tPic.wBitFields & DXVA_PP_TRANSFORM_8X8);
    } else {
        // The structure holds nothing but byte lists, six of 16 and two of 64, so this walks all
        // 224 values. The assertion stops at the first wrong one to avoid a flood of messages.
        for (size_t i = 0; i < sizeof(tQm); ++i) {
            ASSERT_EQ(16, reinterpret_cast<const uint8_t *>(&tQm)[i]) << "byte " << i;
        }
    }
}

// Neither the SEI units nor the input form change a byte of what the
// accelerator gets.
TEST_P(H264Streams, SeiUnitsAndTheInputFormChangeNoRecord)
{
    const TMadeStream &m = Made(GetParam());
    ASSERT_FALSE(m.aAu.empty());
    // Parsing state carries over from unit to unit, so each form of the stream needs a harness of
    // its own.
    CH264Harness hWith(kWidth, kHeight);
    CH264Harness hWithout(kWidth, kHeight);
    CH264Harness hPrefixed(kWidth, kHeight);
    const std::vector<uint32_t> adwOrder = FeedStream(hWith, m.aAu);
    EXPECT_EQ(adwOrder, FeedStream(hWithout, m.aAuNoSei));
    std::vector<std::vector<uint8_t>> aPrefixed;
    for (const std::vector<uint8_t> &au : m.aAu) {
        aPrefixed.push_back(LengthPrefixedForm(au));
    }
    EXPECT_EQ(adwOrder, FeedStream(hPrefixed, aPrefixed));
    // Both comparisons use hWith as the reference, which makes the other two equal to each other
    // as well.
    ExpectSamePictures(hWith.m_tSink.atPictures, hWithout.m_tSink.atPictures);
    ExpectSamePictures(hWith.m_tSink.atPictures, hPrefixed.m_tSink.atPictures);
}

// Cut and bit-flipped access units, each before the good one: a result of
// the parser's own, never a crash or a read past the input (the sanitizers
// watch; every input is an exact-size heap copy).
TEST_P(H264Streams, DamagedUnitsFailCleanly)
{
    const TMadeStream &m = Made(GetParam());
    CH264Harness h(kWidth, kHeight);
    h.m_tSink.bKeepSlices = false;
    // The fixed seed gives the same flips in every run, so a failure can be repeated.
    std::mt19937 tRand(11);
    size_t nFailed = 0;
    for (const std::vector<uint8_t> &au : m.aAu) {
        std::vector<std::vector<uint8_t>> aDamaged;
        // A unit of 300 bytes is cut to 1, 5, 100, 150 and 299 bytes. The std::min below covers
        // units shorter than 5 bytes.
        for (size_t n : {size_t{1}, size_t{5}, au.size() / 3, au.size() / 2, au.size() - 1}) {
            aDamaged.emplace_back(au.begin(), au.begin() + static_cast<std::ptrdiff_t>(std::min(n, au.size())));
        }
        for (int k = 0; k < 8; ++k) {
            std::vector<uint8_t> aby = au;
            // Flips one bit of one byte. The remainder needs a unit that is not empty.
            aby[tRand() % aby.size()] ^= static_cast<uint8_t>(1u << (tRand() % 8));
            aDamaged.push_back(aby);
        }
        for (const std::vector<uint8_t> &aby : aDamaged) {
            const int nResult = h.Feed(aby);
            // Besides the three named results, codes from 0xA4000000 to 0xA40000FF count as the
            // parser's own. The cast makes the mask work on the bit pattern of a signed result.
            const bool bOwn = nResult == H264_OK || nResult == H264_NO_PICTURE || nResult == H264_BITSTREAM_ERROR ||
                              (static_cast<uint32_t>(nResult) & 0xFFFFFF00u) == 0xA4000000u;
            EXPECT_TRUE(bOwn) << std::hex << nResult;
            nFailed += nResult == H264_OK || nResult == H264_NO_PICTURE ? 0 : 1;
        }
        // The whole unit follows its damaged copies, so that the next round again starts from a
        // parser that has been given good data.
        h.Feed(au);
    }
    // Shows that the damage reached the parser; if every input were accepted, the loop above would
    // prove little.
    EXPECT_GT(nFailed, 0u);
}

// The case name becomes the end of the test name, so names in kStreams must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(X264, H264Streams, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<TStreamCase> &t) { return std::string(t.param.szName); });
