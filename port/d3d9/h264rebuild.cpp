/*
 * Turns the picture parameters and scaling matrices of an H.264 accelerator back into a sequence
 * and a picture parameter set, and reads from a slice which picture set it names. A caller can
 * pass the id from RdxSlicePpsId to RdxRebuildParameterSets, so that the rebuilt set answers to
 * the number the slice uses. One bit writer collects the fields of each set and then emits them as
 * a NAL unit; the bit reader undoes the same escaping and Exp-Golomb coding.
 */
#include "h264rebuild.h"

namespace {
class CBitWriter {
public:
    void U(uint32_t dwBits, uint32_t dwValue)
    {
        for (uint32_t i = dwBits; i-- > 0;) {
            Bit((dwValue >> i) & 1);
        }
    }
    // Exp-Golomb: value + 1 in binary after one zero fewer than it has digits. For 4, q is 101 and
    // n is 2, giving 00101. The sum is 64-bit so that the largest value does not wrap to 0.
    void Ue(uint32_t dwValue)
    {
        const uint64_t q = static_cast<uint64_t>(dwValue) + 1;
        uint32_t n = 0;
        while ((q >> (n + 1)) != 0) {
            ++n;
        }
        U(n, 0);
        for (uint32_t i = n + 1; i-- > 0;) {
            Bit(static_cast<uint32_t>((q >> i) & 1));
        }
    }
    // Positive values take the odd codes and the rest the even ones: 2 becomes 3, -3 becomes 6.
    void Se(int32_t nValue) { Ue(nValue > 0 ? static_cast<uint32_t>(2 * nValue - 1) : static_cast<uint32_t>(-2 * static_cast<int64_t>(nValue))); }
    // rbsp_trailing_bits, then the NAL unit with its start code and
    // emulation prevention.
    void EmitNal(uint8_t byHeader, std::vector<uint8_t> *paby)
    {
        // The stop bit makes the last byte nonzero: leftover bits 101 end as 10110000.
        Bit(1);
        while (m_nBits != 0) {
            Bit(0);
        }
        paby->insert(paby->end(), {0, 0, 0, 1, byHeader});
        int nZeros = 0;
        for (uint8_t b : m_aby) {
            // Keeps start codes out of the payload: 00 00 01 goes out as 00 00 03 01. The count
            // restarts after the inserted byte, so a long run of zeros is broken up repeatedly.
            if (nZeros >= 2 && b <= 3) {
                paby->push_back(3);
                nZeros = 0;
            }
            paby->push_back(b);
            nZeros = b == 0 ? nZeros + 1 : 0;
        }
    }

private:
    void Bit(uint32_t b)
    {
        m_byCur = static_cast<uint8_t>((m_byCur << 1) | b);
        if (++m_nBits == 8) {
            m_aby.push_back(m_byCur);
            m_byCur = 0;
            m_nBits = 0;
        }
    }
    std::vector<uint8_t> m_aby;
    uint8_t m_byCur = 0;
    int m_nBits = 0;
};

class CBitReader {
public:
    CBitReader(const uint8_t *pby, uint32_t dwLen) : m_pby(pby), m_dwLen(dwLen) {}
    bool Bit(uint32_t *pb)
    {
        if (m_nBit == 0) {
            if (m_dwPos >= m_dwLen) {
                return false;
            }
            // A 3 after two zero bytes is the writer's inserted byte, not data, and is skipped.
            if (m_nZeros >= 2 && m_pby[m_dwPos] == 3) {
                ++m_dwPos;
                m_nZeros = 0;
                if (m_dwPos >= m_dwLen) {
                    return false;
                }
            }
            m_byCur = m_pby[m_dwPos++];
            m_nZeros = m_byCur == 0 ? m_nZeros + 1 : 0;
            m_nBit = 8;
        }
        *pb = (m_byCur >> --m_nBit) & 1;
        return true;
    }
    bool Ue(uint32_t *pdw)
    {
        uint32_t n = 0;
        uint32_t b = 0;
        while (Bit(&b) && b == 0) {
            // More than 31 leading zeros would not fit the 32-bit result.
            if (++n > 31) {
                return false;
            }
        }
        // If the data ran out, b still holds 0, so this also catches a truncated code.
        if (b != 1) {
            return false;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (!Bit(&b)) {
                return false;
            }
            v = (v << 1) | b;
        }
        *pdw = (1u << n) - 1 + v;
        return true;
    }

private:
    const uint8_t *m_pby;
    uint32_t m_dwLen;
    uint32_t m_dwPos = 0;
    uint8_t m_byCur = 0;
    int m_nBit = 0;
    int m_nZeros = 0;
};

void ScalingList(CBitWriter *pw, const uint8_t *pbyList, int nSize)
{
    int nLast = 8;
    pw->U(1, 1);
    for (int i = 0; i < nSize; ++i) {
        int nDelta = pbyList[i] - nLast;
        // A decoder adds the deltas modulo 256, so each is wrapped into -128..127: from 255 to 1
        // is -254, written as 2.
        if (nDelta > 127) {
            nDelta -= 256;
        } else if (nDelta < -128) {
            nDelta += 256;
        }
        pw->Se(nDelta);
        nLast = pbyList[i];
    }
}
}  // namespace

int RdxSlicePpsId(const uint8_t *pbyNal, uint32_t dwLen)
{
    if (dwLen < 2) {
        return -1;
    }
    // Skips the NAL header; the id is the third Exp-Golomb value of a slice header, after the
    // first macroblock and the slice type.
    CBitReader r(pbyNal + 1, dwLen - 1);
    uint32_t dwFirstMb = 0;
    uint32_t dwType = 0;
    uint32_t dwPps = 0;
    if (!r.Ue(&dwFirstMb) || !r.Ue(&dwType) || !r.Ue(&dwPps) || dwPps > 255) {
        return -1;
    }
    return static_cast<int>(dwPps);
}

bool RdxRebuildParameterSets(const DXVA_PicParams_H264 &p, const DXVA_Qmatrix_H264 &tQm, int nPpsId,
                             std::vector<uint8_t> *pabyOut)
{
    const uint32_t dwChroma = (p.wBitFields >> DXVA_PP_CHROMA_FORMAT_SHIFT) & 3;
    // Refuses before anything is appended, so on false *pabyOut is unchanged.
    if (p.pic_order_cnt_type > 2 || p.pic_order_cnt_type == 1 || p.num_slice_groups_minus1 != 0 || dwChroma != 1 ||
        p.bit_depth_luma_minus8 != 0 || p.bit_depth_chroma_minus8 != 0 || nPpsId < 0 || nPpsId > 255) {
        return false;
    }
    const bool bFrameMbsOnly = (p.wBitFields & DXVA_PP_FRAME_MBS_ONLY) != 0;
    CBitWriter s;
    s.U(8, 100);  // High: every tool the records can describe
    s.U(8, 0);
    s.U(8, 51);
    s.Ue(0);
    s.Ue(dwChroma);
    s.Ue(p.bit_depth_luma_minus8);
    s.Ue(p.bit_depth_chroma_minus8);
    s.U(1, 0);
    s.U(1, 1);  // the matrices travel in the sequence set
    for (int i = 0; i < 6; ++i) {
        ScalingList(&s, tQm.bScalingLists4x4[i], 16);
    }
    for (int i = 0; i < 2; ++i) {
        ScalingList(&s, tQm.bScalingLists8x8[i], 64);
    }
    s.Ue(p.log2_max_frame_num_minus4);
    s.Ue(p.pic_order_cnt_type);
    if (p.pic_order_cnt_type == 0) {
        s.Ue(p.log2_max_pic_order_cnt_lsb_minus4);
    }
    s.Ue(p.num_ref_frames);
    s.U(1, 0);
    s.Ue(p.wFrameWidthInMbsMinus1);
    // Counted in pairs of macroblock rows when field coding is possible: 67 (68 rows) becomes 33.
    s.Ue(bFrameMbsOnly ? p.wFrameHeightInMbsMinus1 : (p.wFrameHeightInMbsMinus1 + 1u) / 2 - 1);
    s.U(1, bFrameMbsOnly ? 1 : 0);
    if (!bFrameMbsOnly) {
        s.U(1, (p.wBitFields & DXVA_PP_MBAFF) != 0 ? 1 : 0);
    }
    s.U(1, p.direct_8x8_inference_flag != 0 ? 1 : 0);
    // No cropping, so the decoder puts out whole macroblocks.
    s.U(1, 0);
    s.U(1, 1);  // VUI: only the bitstream restriction, for a reorder depth of 0
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 0);
    s.U(1, 1);
    s.U(1, 1);
    s.Ue(0);
    s.Ue(0);
    s.Ue(16);
    s.Ue(16);
    // The reorder depth of 0, followed by the decoded picture buffer size, which must hold at
    // least the reference frames.
    s.Ue(0);
    s.Ue(p.num_ref_frames > 0 ? p.num_ref_frames : 1);
    s.EmitNal(0x67, pabyOut);

    CBitWriter q;
    q.Ue(static_cast<uint32_t>(nPpsId));
    // Refers to the sequence set written above with id 0.
    q.Ue(0);
    q.U(1, p.entropy_coding_mode_flag != 0 ? 1 : 0);
    q.U(1, p.pic_order_present_flag != 0 ? 1 : 0);
    q.Ue(0);
    q.Ue(p.num_ref_idx_l0_active_minus1);
    q.Ue(p.num_ref_idx_l1_active_minus1);
    q.U(1, (p.wBitFields & DXVA_PP_WEIGHTED_PRED) != 0 ? 1 : 0);
    q.U(2, (p.wBitFields >> DXVA_PP_WEIGHTED_BIPRED_SHIFT) & 3);
    q.Se(p.pic_init_qp_minus26);
    q.Se(p.pic_init_qs_minus26);
    q.Se(p.chroma_qp_index_offset);
    q.U(1, p.deblocking_filter_control_present_flag != 0 ? 1 : 0);
    q.U(1, (p.wBitFields & DXVA_PP_CONSTRAINED_INTRA) != 0 ? 1 : 0);
    q.U(1, p.redundant_pic_cnt_present_flag != 0 ? 1 : 0);
    q.U(1, (p.wBitFields & DXVA_PP_TRANSFORM_8X8) != 0 ? 1 : 0);
    // No matrices here, so those of the sequence set apply.
    q.U(1, 0);
    q.Se(p.second_chroma_qp_index_offset);
    q.EmitNal(0x68, pabyOut);
    return true;
}
