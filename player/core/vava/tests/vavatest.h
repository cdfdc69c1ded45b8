// Small program-stream and bitstream builders for the reader's unit tests,
// and a sink that keeps what the reader delivers.
#ifndef RENDIX_CORE_VAVA_TESTS_VAVATEST_H
#define RENDIX_CORE_VAVA_TESTS_VAVATEST_H

#include <stdint.h>

#include <string>
#include <vector>

#include "core/vava/vavaread.h"

typedef std::vector<uint8_t> TBytes;

class CBitWriter {
public:
    void Bits(uint32_t dwValue, unsigned nCount)
    {
        for (unsigned i = nCount; i-- > 0;) {
            Bit((dwValue >> i) & 1u);
        }
    }
    void Bit(uint32_t dwBit)
    {
        if (m_nBits % 8 == 0) {
            m_tBytes.push_back(0);
        }
        if (dwBit != 0) {
            m_tBytes.back() |= static_cast<uint8_t>(0x80u >> (m_nBits % 8));
        }
        ++m_nBits;
    }
    void Ue(uint32_t dwValue)
    {
        uint64_t qw = static_cast<uint64_t>(dwValue) + 1;
        unsigned n = 0;
        while ((qw >> (n + 1)) != 0) {
            ++n;
        }
        Bits(0, n);
        for (unsigned i = n + 1; i-- > 0;) {
            Bit(static_cast<uint32_t>((qw >> i) & 1u));
        }
    }
    // rbsp_stop_one_bit and alignment
    TBytes Rbsp()
    {
        Bit(1);
        while (m_nBits % 8 != 0) {
            Bit(0);
        }
        return m_tBytes;
    }

private:
    TBytes m_tBytes;
    size_t m_nBits = 0;
};

inline void Append(TBytes &t, const TBytes &tMore)
{
    t.insert(t.end(), tMore.begin(), tMore.end());
}

// A NAL unit with its start code; emulation prevention added.
inline TBytes Nal(const TBytes &tRbsp)
{
    TBytes t = {0, 0, 0, 1};
    unsigned nZeros = 0;
    for (uint8_t by : tRbsp) {
        if (nZeros >= 2 && by <= 3) {
            t.push_back(3);
            nZeros = 0;
        }
        t.push_back(by);
        nZeros = by == 0 ? nZeros + 1 : 0;
    }
    return t;
}

// H.264 SPS: profile, size in macroblocks, bottom crop in crop units.
inline TBytes H264Sps(uint32_t dwProfile, uint32_t dwWidthMbs, uint32_t dwHeightMbs, uint32_t dwCropBottom)
{
    CBitWriter w;
    w.Bits(0x67, 8);
    w.Bits(dwProfile, 8);
    w.Bits(0, 8);
    w.Bits(40, 8);
    w.Ue(0);  // sps id
    if (dwProfile == 100) {
        w.Ue(1);  // 4:2:0
        w.Ue(0);
        w.Ue(0);
        w.Bit(0);
        w.Bit(1);  // scaling matrix present: one 4x4 and one 8x8 list
        for (int i = 0; i < 8; ++i) {
            bool bList = i == 0 || i == 6;
            w.Bit(bList ? 1 : 0);
            if (bList) {
                for (int j = 0; j < (i < 6 ? 16 : 64); ++j) {
                    w.Ue(j == 0 ? 8 : 0);  // se(+4) first, then zero deltas
                }
            }
        }
    }
    w.Ue(0);  // log2_max_frame_num_minus4
    w.Ue(2);  // poc type
    w.Ue(1);  // refs
    w.Bit(0);
    w.Ue(dwWidthMbs - 1);
    w.Ue(dwHeightMbs - 1);
    w.Bit(1);  // frame_mbs_only
    w.Bit(1);
    w.Bit(dwCropBottom != 0 ? 1 : 0);
    if (dwCropBottom != 0) {
        w.Ue(0);
        w.Ue(0);
        w.Ue(0);
        w.Ue(dwCropBottom);
    }
    w.Bit(0);  // no VUI
    return Nal(w.Rbsp());
}

inline TBytes H264Pps()
{
    CBitWriter w;
    w.Bits(0x68, 8);
    w.Ue(0);
    w.Ue(0);
    w.Bit(0);
    return Nal(w.Rbsp());
}

// A slice NAL of nal type dwType with slice_type dwSliceType and some payload.
inline TBytes H264Slice(uint32_t dwType, uint32_t dwSliceType)
{
    CBitWriter w;
    w.Bits(0x60 | dwType, 8);
    w.Ue(0);
    w.Ue(dwSliceType);
    w.Ue(0);
    w.Bits(0xABCDEF, 24);
    return Nal(w.Rbsp());
}

// Program stream pieces.
inline TBytes PsPack()
{
    return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
}

struct TMapEntry {
    uint8_t byType;
    uint8_t byId;
};

inline TBytes PsMap(const std::vector<TMapEntry> &tEntries)
{
    TBytes tMap;
    for (const TMapEntry &e : tEntries) {
        Append(tMap, {e.byType, e.byId, 0, 0});
    }
    const size_t nLen = 6 + tMap.size() + 4;
    TBytes t = {0, 0, 1, 0xBC, static_cast<uint8_t>(nLen >> 8), static_cast<uint8_t>(nLen), 0x80, 0x01, 0, 0,
                static_cast<uint8_t>(tMap.size() >> 8), static_cast<uint8_t>(tMap.size())};
    Append(t, tMap);
    Append(t, {0, 0, 0, 0});  // CRC, not checked
    return t;
}

inline void PutStamp(TBytes &t, uint8_t byPrefix, uint64_t qw)
{
    t.push_back(static_cast<uint8_t>((byPrefix << 4) | (((qw >> 30) & 7) << 1) | 1));
    t.push_back(static_cast<uint8_t>(qw >> 22));
    t.push_back(static_cast<uint8_t>(((qw >> 15) & 0x7F) << 1 | 1));
    t.push_back(static_cast<uint8_t>(qw >> 7));
    t.push_back(static_cast<uint8_t>((qw & 0x7F) << 1 | 1));
}

// A PES; qwPts < 0 for none. bZeroLength writes a length of 0.
inline TBytes PsPes(uint8_t byId, int64_t nPts, const TBytes &tPayload, bool bZeroLength = false)
{
    TBytes tHead;
    if (nPts >= 0) {
        PutStamp(tHead, 2, static_cast<uint64_t>(nPts));
    }
    const size_t nLen = bZeroLength ? 0 : 3 + tHead.size() + tPayload.size();
    TBytes t = {0, 0, 1, byId, static_cast<uint8_t>(nLen >> 8), static_cast<uint8_t>(nLen), 0x80,
                static_cast<uint8_t>(nPts >= 0 ? 0x80 : 0), static_cast<uint8_t>(tHead.size())};
    Append(t, tHead);
    Append(t, tPayload);
    return t;
}

inline TBytes PsEnd()
{
    return {0, 0, 1, 0xB9};
}

struct TGotFrame {
    TVavaFrame tFrame;
    TBytes tData;
};

// Keeps each delivered frame with a copy of its bytes.
class CFrameSink {
public:
    CFrameSink() : m_hRead(VavaReadOpen(OnFrame, this)) {}
    ~CFrameSink()
    {
        if (m_hRead != nullptr) {
            VavaReadClose(m_hRead);
        }
    }
    int Feed(const TBytes &t) { return VavaReadInputStream(t.data(), static_cast<uint32_t>(t.size()), m_hRead); }
    HVavaRead m_hRead;
    std::vector<TGotFrame> m_tFrames;

private:
    static void OnFrame(const TVavaFrame *pt, void *pContext)
    {
        CFrameSink *p = static_cast<CFrameSink *>(pContext);
        p->m_tFrames.push_back({*pt, TBytes(pt->pbyData, pt->pbyData + pt->dwSize)});
    }
};

#endif
