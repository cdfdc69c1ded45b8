// What the slice parser hands to its device, kept for the tests.
#ifndef RENDIX_VIDEO_CODEC_TESTS_H264TESTSINK_H
#define RENDIX_VIDEO_CODEC_TESTS_H264TESTSINK_H

#include <vector>

#include "video/codec/h264parser.h"

// Records what the parser submits so that a test can inspect it after parsing. For a submitted
// picture the sink copies the parameter structures and slice entries and has H264BuildBitstream
// lay out the data. For a parsed slice it can keep the header beside its entry, at the same index.
// The sink itself never clears its lists.
struct TTestPicture {
    DXVA_PicParams_H264 tPic;
    DXVA_Qmatrix_H264 tQm;
    std::vector<DXVA_Slice_H264_Long> atSlices;
    // The bitstream buffer as the device would receive it.
    std::vector<uint8_t> abyBitstream;
};

class CTestSink : public IH264DxvaSink {
public:
    int SubmitPicture(TH264DxvaPicture &t) override
    {
        TTestPicture tPicture;
        tPicture.tPic = *t.ptPicParams;
        tPicture.tQm = *t.ptQmatrix;
        tPicture.abyBitstream.resize(2 * 1024 * 1024);
        uint32_t dwUsed = 0;
        // A failed build ends here and leaves atPictures as it was.
        if (H264BuildBitstream(t.pbySliceData, t.ptNals, t.ptSlices, t.dwSliceCount, t.dwPicMbs,
                               tPicture.abyBitstream.data(), static_cast<uint32_t>(tPicture.abyBitstream.size()),
                               &dwUsed) != 0) {
            return -1;
        }
        tPicture.abyBitstream.resize(dwUsed);
        tPicture.atSlices.assign(t.ptSlices, t.ptSlices + t.dwSliceCount);
        atPictures.push_back(tPicture);
        return nSubmitResult;
    }
    void OnSlice(const TH264SliceHeader &tSlice, const DXVA_Slice_H264_Long &tEntry) override
    {
        if (bKeepSlices) {
            atSlices.push_back(tSlice);
            atEntries.push_back(tEntry);
        }
    }

    std::vector<TTestPicture> atPictures;
    std::vector<TH264SliceHeader> atSlices;
    std::vector<DXVA_Slice_H264_Long> atEntries;
    bool bKeepSlices = true;
    // Returned after the picture is stored, so a scripted failure still leaves it in atPictures.
    int nSubmitResult = 0;
};

#endif
