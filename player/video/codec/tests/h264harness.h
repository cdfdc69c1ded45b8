// A slice parser opened for small hand-made pictures, fed from exact-size
// heap copies so that the address checker sees any read past the input.
#ifndef RENDIX_VIDEO_CODEC_TESTS_H264HARNESS_H
#define RENDIX_VIDEO_CODEC_TESTS_H264HARNESS_H

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <vector>

#include "h264testsink.h"
#include "h264writer.h"
#include "video/codec/h264codes.h"

class CH264Harness {
public:
    explicit CH264Harness(uint32_t dwWidth = 64, uint32_t dwHeight = 64) { m_nOpen = m_tParser.Open(dwWidth, dwHeight, &m_tSink); }

    int Feed(const std::vector<uint8_t> &aby)
    {
        std::unique_ptr<uint8_t[]> pby(new uint8_t[aby.size() + (aby.empty() ? 1 : 0)]);
        if (!aby.empty()) {
            memcpy(pby.get(), aby.data(), aby.size());
        }
        return m_tParser.Process(pby.get(), static_cast<uint32_t>(aby.size()), &m_tOut);
    }

    // Feeds each access unit; the picture numbers that came out, in order
    // (0 where none did), and any error fails the test.
    std::vector<uint32_t> FeedAll(const std::vector<std::vector<uint8_t>> &aaby)
    {
        std::vector<uint32_t> adw;
        for (size_t i = 0; i < aaby.size(); ++i) {
            const int nResult = Feed(aaby[i]);
            EXPECT_TRUE(nResult == H264_OK || nResult == H264_NO_PICTURE) << "unit " << i << ": " << std::hex
                                                                           << nResult;
            adw.push_back(nResult == H264_OK ? m_tOut.dwPictureNo : 0);
        }
        return adw;
    }

    std::vector<uint32_t> DrainAll()
    {
        std::vector<uint32_t> adw;
        TH264DxvaOutput t;
        while (m_tParser.Drain(&t) == H264_OK) {
            adw.push_back(t.dwPictureNo);
        }
        return adw;
    }

    int m_nOpen;
    CTestSink m_tSink;
    CH264DxvaParser m_tParser;
    TH264DxvaOutput m_tOut = {};
};

// Parameter sets and slices written against one SPS and PPS.
struct TTestStream {
    TTestSps tSps;
    TTestPps tPps;

    std::vector<uint8_t> Head() const
    {
        std::vector<uint8_t> aby = TestSps(tSps);
        AppendBytes(&aby, TestPps(tPps));
        return aby;
    }
    std::vector<uint8_t> Slice(const TTestSlice &t) const { return TestSlice(t, tSps, tPps); }
    // An access unit: the sets first when asked, then the slice.
    std::vector<uint8_t> Unit(const TTestSlice &t, bool bWithHead = false) const
    {
        std::vector<uint8_t> aby = bWithHead ? Head() : std::vector<uint8_t>();
        AppendBytes(&aby, Slice(t));
        return aby;
    }
};

// A frame slice: type as written, frame_num, nal_ref_idc, order count lsb.
inline TTestSlice TestFrame(unsigned nType, unsigned nFrameNum, unsigned nRefIdc, unsigned nPocLsb, bool bIdr = false)
{
    TTestSlice t;
    t.nType = nType;
    t.nFrameNum = nFrameNum;
    t.nRefIdc = nRefIdc;
    t.nPocLsb = nPocLsb;
    t.bIdr = bIdr;
    return t;
}

#endif
