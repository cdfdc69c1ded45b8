// Hand-made H.264 header sequences for the slice parser's tests: a bit
// writer, and the parameter sets and slice headers written from plain field
// records, each into a NAL unit behind a start code (emulation prevention
// applied). Slices carry a header only: the parser never reads further.
#ifndef RENDIX_VIDEO_CODEC_TESTS_H264WRITER_H
#define RENDIX_VIDEO_CODEC_TESTS_H264WRITER_H

#include <stdint.h>

#include <vector>

// Builds H.264 parameter sets and slice headers bit by bit from records whose fields a test
// changes one at a time. TestSps, TestPps and TestSlice each fill a bit writer, close it with the
// trailing bits and pass the bytes to TestNal, which adds the start code, the header byte and the
// escapes. A slice header can only be written with its SPS and PPS records at hand, because they
// decide which fields exist and how wide some are. Field values go out unchecked, so a test can
// also write headers that break the standard. AppendBytes joins the units into a stream.
class CTestBitWriter {
public:
    // Writes the low nCount bits, highest first; higher bits of the value are dropped and a count
    // of 0 writes nothing.
    void U(unsigned nCount, uint64_t qwValue)
    {
        for (unsigned i = nCount; i-- > 0;) {
            Bit(static_cast<int>((qwValue >> i) & 1));
        }
    }
    void Flag(bool b) { Bit(b ? 1 : 0); }
    // Exp-Golomb code: value + 1 in binary, led by as many zeros as there are bits after its top
    // one. For 3 the code is 4, nBits becomes 2, and the output is 00 then 100.
    void Ue(uint64_t qwValue)
    {
        const uint64_t qwCode = qwValue + 1;
        unsigned nBits = 0;
        while ((qwCode >> nBits) > 1) {
            ++nBits;
        }
        U(nBits, 0);
        U(nBits + 1, qwCode);
    }
    // Maps signed values onto unsigned codes by alternating signs: 0 gives 0, 1 gives 1, -1 gives
    // 2, 2 gives 3.
    void Se(int64_t nValue) { Ue(nValue > 0 ? static_cast<uint64_t>(2 * nValue - 1) : static_cast<uint64_t>(-2 * nValue)); }
    // rbsp_trailing_bits: the stop bit and zeros to the byte's end.
    void Trailing()
    {
        // The stop bit is written even on a byte boundary, where it adds a whole byte 0x80. The
        // last payload byte is therefore never zero.
        Bit(1);
        while (m_nBits % 8 != 0) {
            Bit(0);
        }
    }
    size_t Bits() const { return m_nBits; }
    const std::vector<uint8_t> &Bytes() const { return m_aby; }

private:
    void Bit(int n)
    {
        // A byte is added only when its first bit arrives, already zeroed, so zero bits need
        // nothing more than the count.
        if (m_nBits % 8 == 0) {
            m_aby.push_back(0);
        }
        if (n != 0) {
            m_aby.back() = static_cast<uint8_t>(m_aby.back() | (0x80 >> (m_nBits % 8)));
        }
        ++m_nBits;
    }
    std::vector<uint8_t> m_aby;
    size_t m_nBits = 0;
};

// 00 00 00 01, the header byte, the payload with emulation prevention.
inline std::vector<uint8_t> TestNal(unsigned nRefIdc, unsigned nType, const std::vector<uint8_t> &abyPayload)
{
    // The header byte holds nRefIdc above the five type bits: 3 and 7 give 0x67. An nRefIdc above
    // 3 would spill into the top bit, which must be zero.
    std::vector<uint8_t> aby = {0, 0, 0, 1, static_cast<uint8_t>((nRefIdc << 5) | nType)};
    int nZeros = 0;
    for (uint8_t by : abyPayload) {
        // After two zeros a byte of 0 to 3 would look like a start code or an escape, so a 3 goes
        // in first: 00 00 01 becomes 00 00 03 01. The zero count restarts after the 3, so four
        // zeros become 00 00 03 00 00.
        if (nZeros >= 2 && by <= 3) {
            aby.push_back(3);
            nZeros = 0;
        }
        aby.push_back(by);
        nZeros = by == 0 ? nZeros + 1 : 0;
    }
    return aby;
}

struct TTestScaling {
    bool bPresent = false;
    // Per list: -1 not sent, 0 sent as "use the default", 1 sent with aValues.
    int anSent[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Values in the order they are sent. A list marked 1 needs 16 of them for lists 0 to 5 and 64
    // for lists 6 and 7, as they are read without a size check. They should be 1 to 255, because a
    // reader takes a 0 as the end of the list.
    std::vector<uint8_t> aabyValues[8];
};

// Sends each value as the difference from the one before, starting from 8.
inline void WriteTestScalingList(CTestBitWriter &w, const std::vector<uint8_t> &aby, bool bUseDefault, unsigned nSize)
{
    int nLast = 8;
    for (unsigned j = 0; j < nSize; ++j) {
        const int nNext = bUseDefault ? 0 : aby[j];
        // Differences wrap modulo 256 into -128 to 127. From 8 to 0 this gives 248, sent as -8;
        // from 250 to 5 it gives 11.
        int nDelta = (nNext - nLast + 256) % 256;
        if (nDelta > 127) {
            nDelta -= 256;
        }
        w.Se(nDelta);
        // A first value of 0, sent as -8, already tells the reader to use the default list, so no
        // further difference may follow.
        if (bUseDefault) {
            return;
        }
        nLast = nNext;
    }
}

// Each list has a presence flag even when it is not sent, so nLists must match the number the
// reader expects.
inline void WriteTestScaling(CTestBitWriter &w, const TTestScaling &t, unsigned nLists)
{
    for (unsigned i = 0; i < nLists; ++i) {
        w.Flag(t.anSent[i] >= 0);
        if (t.anSent[i] >= 0) {
            WriteTestScalingList(w, t.aabyValues[i], t.anSent[i] == 0, i < 6 ? 16 : 64);
        }
    }
}

// The defaults describe a Baseline stream of 64 by 64 pixels: 4 by 4 macroblocks, frames only.
// Fields for optional parts are ignored unless the flag or type that brings them in is set.
struct TTestSps {
    unsigned nProfile = 66;
    unsigned nLevel = 30;
    unsigned nId = 0;
    unsigned nChromaFormat = 1;
    // Bits above 8, so 0 means 8-bit samples.
    unsigned nBitDepthLuma = 0;
    unsigned nBitDepthChroma = 0;
    TTestScaling tScaling;
    unsigned nLog2MaxFrameNumMinus4 = 0;
    unsigned nPocType = 0;
    unsigned nLog2MaxPocLsbMinus4 = 2;
    bool bDeltaAlwaysZero = false;
    int nOffsetNonRef = 0;
    int nOffsetTopToBottom = 0;
    std::vector<int> anOffsetRefFrame;
    unsigned nCycleOverride = 0; // when not 0, the count written instead of the offsets' number
    unsigned nMaxRefFrames = 4;
    unsigned nWidthMbs = 4;
    // Counts macroblock rows when bFrameMbsOnly is set; otherwise each unit covers two rows of the
    // frame.
    unsigned nHeightMapUnits = 4;
    bool bFrameMbsOnly = true;
    bool bMbaff = false;
    bool bDirect8x8 = true;
    bool bCrop = false;
    // Left, right, top and bottom, in cropping units rather than always in pixels.
    unsigned anCrop[4] = {0, 0, 0, 0};
    bool bVui = false;
    bool bRestriction = false;
    unsigned nReorder = 0;
};

inline std::vector<uint8_t> TestSps(const TTestSps &t)
{
    CTestBitWriter w;
    w.U(8, t.nProfile);
    w.U(8, 0);
    w.U(8, t.nLevel);
    w.Ue(t.nId);
    // Only these profiles carry the chroma, bit depth and scaling fields here; with another
    // nProfile, such as 66, those record fields have no effect.
    if (t.nProfile == 100 || t.nProfile == 110 || t.nProfile == 122) {
        w.Ue(t.nChromaFormat);
        w.Ue(t.nBitDepthLuma);
        w.Ue(t.nBitDepthChroma);
        w.Flag(false);
        w.Flag(t.tScaling.bPresent);
        if (t.tScaling.bPresent) {
            WriteTestScaling(w, t.tScaling, 8);
        }
    }
    w.Ue(t.nLog2MaxFrameNumMinus4);
    w.Ue(t.nPocType);
    // Type 2 has no fields of its own, so nothing is written for it.
    if (t.nPocType == 0) {
        w.Ue(t.nLog2MaxPocLsbMinus4);
    } else if (t.nPocType == 1) {
        w.Flag(t.bDeltaAlwaysZero);
        w.Se(t.nOffsetNonRef);
        w.Se(t.nOffsetTopToBottom);
        // The override changes only the count, not the offsets that follow, so a test can announce
        // more entries than it sends.
        w.Ue(t.nCycleOverride != 0 ? t.nCycleOverride : t.anOffsetRefFrame.size());
        for (int n : t.anOffsetRefFrame) {
            w.Se(n);
        }
    }
    w.Ue(t.nMaxRefFrames);
    w.Flag(false);
    // Sizes are sent minus one: 4 macroblocks go out as 3. A size of 0 would wrap to a huge
    // number, so both must be at least 1.
    w.Ue(t.nWidthMbs - 1);
    w.Ue(t.nHeightMapUnits - 1);
    w.Flag(t.bFrameMbsOnly);
    if (!t.bFrameMbsOnly) {
        w.Flag(t.bMbaff);
    }
    w.Flag(t.bDirect8x8);
    w.Flag(t.bCrop);
    if (t.bCrop) {
        for (unsigned n : t.anCrop) {
            w.Ue(n);
        }
    }
    w.Flag(t.bVui);
    if (t.bVui) {
        w.U(5, 0); // aspect ratio, overscan, video signal, chroma location, timing: absent
        w.U(2, 0); // no HRD
        w.Flag(false); // pic_struct_present_flag
        w.Flag(t.bRestriction);
        // nReorder reaches the stream only when both bVui and bRestriction are set. The decoded
        // picture buffer size sent after it is nMaxRefFrames.
        if (t.bRestriction) {
            w.Flag(true);
            w.Ue(0);
            w.Ue(0);
            w.Ue(16);
            w.Ue(16);
            w.Ue(t.nReorder);
            w.Ue(t.nMaxRefFrames);
        }
    }
    w.Trailing();
    return TestNal(3, 7, w.Bytes());
}

// The defaults give a CAVLC picture set with one slice group, one active reference per list and no
// weighting. The same record has to be given to TestSlice for slices that refer to it.
struct TTestPps {
    unsigned nId = 0;
    unsigned nSpsId = 0;
    bool bCabac = false;
    bool bBottomFieldPicOrder = false;
    unsigned nSliceGroupsMinus1 = 0;
    unsigned nL0DefaultMinus1 = 0;
    unsigned nL1DefaultMinus1 = 0;
    bool bWeightedPred = false;
    unsigned nWeightedBipred = 0;
    int nInitQpMinus26 = 0;
    int nInitQsMinus26 = 0;
    int nChromaQpOffset = 0;
    bool bDeblockingControl = true;
    bool bConstrainedIntra = false;
    bool bRedundantPicCnt = false;
    bool bExtended = false; // the transform_8x8 part follows
    bool bTransform8x8 = false;
    TTestScaling tScaling;
    int nSecondChromaQpOffset = 0;
};

inline std::vector<uint8_t> TestPps(const TTestPps &t)
{
    CTestBitWriter w;
    w.Ue(t.nId);
    w.Ue(t.nSpsId);
    w.Flag(t.bCabac);
    w.Flag(t.bBottomFieldPicOrder);
    w.Ue(t.nSliceGroupsMinus1);
    if (t.nSliceGroupsMinus1 > 0) {
        w.Ue(0); // slice_group_map_type: interleaved
        // Interleaved groups need one run length each, minus one: 0 makes every run one macroblock
        // long. This map type adds no field to the slice header.
        for (unsigned i = 0; i <= t.nSliceGroupsMinus1; ++i) {
            w.Ue(0);
        }
    }
    w.Ue(t.nL0DefaultMinus1);
    w.Ue(t.nL1DefaultMinus1);
    w.Flag(t.bWeightedPred);
    w.U(2, t.nWeightedBipred);
    w.Se(t.nInitQpMinus26);
    w.Se(t.nInitQsMinus26);
    w.Se(t.nChromaQpOffset);
    w.Flag(t.bDeblockingControl);
    w.Flag(t.bConstrainedIntra);
    w.Flag(t.bRedundantPicCnt);
    // When this part is left out, the trailing bits follow at once and the reader has to notice
    // that there is no more data.
    if (t.bExtended) {
        w.Flag(t.bTransform8x8);
        w.Flag(t.tScaling.bPresent);
        if (t.tScaling.bPresent) {
            // The two 8x8 lists are sent only when the 8x8 transform is on.
            WriteTestScaling(w, t.tScaling, t.bTransform8x8 ? 8 : 6);
        }
        w.Se(t.nSecondChromaQpOffset);
    }
    w.Trailing();
    return TestNal(3, 8, w.Bytes());
}

// One reordering command. Codes 0 to 2 carry a value; the closing 3 is added by WriteTestMods and
// does not belong in the record.
struct TTestMod {
    unsigned nIdc;
    unsigned nValue;
};

// One reference marking command. Operations 1, 2 and 4 use nA, 6 uses nB, 3 uses both and 5 uses
// neither.
struct TTestMmco {
    unsigned nOp;
    unsigned nA = 0; // difference_of_pic_nums_minus1, long_term_pic_num or max_long_term_frame_idx_plus1
    unsigned nB = 0; // long_term_frame_idx
};

// Each pair is a weight and its offset; the chroma pairs are for Cb, then Cr.
struct TTestWeight {
    bool bLuma = false;
    int anLuma[2] = {0, 0};
    bool bChroma = false;
    int aanChroma[2][2] = {{0, 0}, {0, 0}};
};

// The defaults give a P slice of a reference frame that is not IDR. Several fields are written
// only if the SPS, the PPS, the slice type or another flag calls for them.
struct TTestSlice {
    unsigned nRefIdc = 2;
    bool bIdr = false;
    unsigned nFirstMb = 0;
    unsigned nType = 0; // as written (0..9)
    unsigned nPpsId = 0;
    unsigned nFrameNum = 0;
    bool bField = false;
    bool bBottom = false;
    unsigned nIdrPicId = 0;
    unsigned nPocLsb = 0;
    int nDeltaPocBottom = 0;
    int anDeltaPoc[2] = {0, 0};
    unsigned nRedundantPicCnt = 0;
    bool bDirectSpatial = true;
    bool bOverride = false;
    unsigned anActiveMinus1[2] = {0, 0};
    bool abMod[2] = {false, false};
    std::vector<TTestMod> atMod[2];
    unsigned nLumaDenom = 0;
    unsigned nChromaDenom = 0;
    // One record per active reference. The header does not send this number, so it has to equal
    // the active count from the override or the PPS, or the reader loses its place.
    std::vector<TTestWeight> atWeights[2];
    bool bNoOutputOfPriorPics = false;
    bool bLongTermReference = false;
    bool bAdaptive = false;
    std::vector<TTestMmco> atMmco;
    unsigned nCabacInitIdc = 0;
    int nQpDelta = 0;
    unsigned nDisableDeblocking = 0;
    int nAlpha = 0;
    int nBeta = 0;
};

// The closing 3 is written even for an empty command list; without the flag nothing follows.
inline void WriteTestMods(CTestBitWriter &w, const TTestSlice &t, int l)
{
    w.Flag(t.abMod[l]);
    if (t.abMod[l]) {
        for (const TTestMod &m : t.atMod[l]) {
            w.Ue(m.nIdc);
            if (m.nIdc < 3) {
                w.Ue(m.nValue);
            }
        }
        w.Ue(3);
    }
}

// Nothing checks that nPpsId and the PPS's nSpsId name the records passed in, so the caller must
// keep them in step.
inline std::vector<uint8_t> TestSlice(const TTestSlice &t, const TTestSps &s, const TTestPps &p)
{
    CTestBitWriter w;
    // Types 5 to 9 mean the same as 0 to 4 but promise that the whole picture uses that type. The
    // written value stays as given; only the choices below use the reduced one.
    const unsigned nType = t.nType % 5;
    w.Ue(t.nFirstMb);
    w.Ue(t.nType);
    w.Ue(t.nPpsId);
    // With the default of 0 the field is 4 bits wide, so frame number 17 goes out as 1.
    w.U(s.nLog2MaxFrameNumMinus4 + 4, t.nFrameNum);
    if (!s.bFrameMbsOnly) {
        w.Flag(t.bField);
        if (t.bField) {
            w.Flag(t.bBottom);
        }
    }
    if (t.bIdr) {
        w.Ue(t.nIdrPicId);
    }
    if (s.nPocType == 0) {
        w.U(s.nLog2MaxPocLsbMinus4 + 4, t.nPocLsb);
        // A single field has only its own order count, so the bottom difference is sent for frames
        // alone.
        if (p.bBottomFieldPicOrder && !t.bField) {
            w.Se(t.nDeltaPocBottom);
        }
    } else if (s.nPocType == 1 && !s.bDeltaAlwaysZero) {
        w.Se(t.anDeltaPoc[0]);
        if (p.bBottomFieldPicOrder && !t.bField) {
            w.Se(t.anDeltaPoc[1]);
        }
    }
    if (p.bRedundantPicCnt) {
        w.Ue(t.nRedundantPicCnt);
    }
    if (nType == 1) {
        w.Flag(t.bDirectSpatial);
    }
    if (nType == 0 || nType == 1 || nType == 3) {
        w.Flag(t.bOverride);
        if (t.bOverride) {
            w.Ue(t.anActiveMinus1[0]);
            if (nType == 1) {
                w.Ue(t.anActiveMinus1[1]);
            }
        }
    }
    if (nType != 2 && nType != 4) {
        WriteTestMods(w, t, 0);
        if (nType == 1) {
            WriteTestMods(w, t, 1);
        }
    }
    // The table is sent only for explicit weighting. Bipred mode 2 derives its weights from
    // picture distances and sends none.
    if ((p.bWeightedPred && (nType == 0 || nType == 3)) || (p.nWeightedBipred == 1 && nType == 1)) {
        w.Ue(t.nLumaDenom);
        w.Ue(t.nChromaDenom);
        for (int l = 0; l < (nType == 1 ? 2 : 1); ++l) {
            for (const TTestWeight &tw : t.atWeights[l]) {
                w.Flag(tw.bLuma);
                if (tw.bLuma) {
                    w.Se(tw.anLuma[0]);
                    w.Se(tw.anLuma[1]);
                }
                w.Flag(tw.bChroma);
                if (tw.bChroma) {
                    for (int c = 0; c < 2; ++c) {
                        w.Se(tw.aanChroma[c][0]);
                        w.Se(tw.aanChroma[c][1]);
                    }
                }
            }
        }
    }
    // Pictures that are not used for reference carry no marking part. IDR pictures have two flags
    // in place of the command list.
    if (t.nRefIdc != 0) {
        if (t.bIdr) {
            w.Flag(t.bNoOutputOfPriorPics);
            w.Flag(t.bLongTermReference);
        } else {
            w.Flag(t.bAdaptive);
            if (t.bAdaptive) {
                for (const TTestMmco &m : t.atMmco) {
                    w.Ue(m.nOp);
                    if (m.nOp == 1 || m.nOp == 2 || m.nOp == 3 || m.nOp == 4) {
                        w.Ue(m.nA);
                    }
                    if (m.nOp == 3 || m.nOp == 6) {
                        w.Ue(m.nB);
                    }
                }
                // Operation 0 ends the list, so a test's records leave it out.
                w.Ue(0);
            }
        }
    }
    if (p.bCabac && nType != 2 && nType != 4) {
        w.Ue(t.nCabacInitIdc);
    }
    w.Se(t.nQpDelta);
    if (p.bDeblockingControl) {
        w.Ue(t.nDisableDeblocking);
        // A value of 1 turns the filter off, and then the two offsets are absent.
        if (t.nDisableDeblocking != 1) {
            w.Se(t.nAlpha);
            w.Se(t.nBeta);
        }
    }
    w.Trailing();
    return TestNal(t.nRefIdc, t.bIdr ? 5 : 1, w.Bytes());
}

// The source must not be the destination itself, since inserting a vector's own range into it is
// undefined.
inline void AppendBytes(std::vector<uint8_t> *pDst, const std::vector<uint8_t> &aby)
{
    pDst->insert(pDst->end(), aby.begin(), aby.end());
}

#endif
