// The encoder's picture conversion against ffmpeg: each source layout to I420
// and NV12 at the same size (ffmpeg's -pix_fmt conversion of the same file)
// and at another size (ffmpeg's nearest-pixel scale).
#include "vencfixture.h"
#include "video/encode/vxbaseenc.h"

namespace {
// Converts one 160x96 picture of each source layout to I420 and NV12 at several sizes and measures
// the result against ffmpeg's conversion of the same file. Source supplies the raw picture,
// SrcPlanes splits it into planes, and Reference builds the ffmpeg command that gives the picture
// to compare with. A second test asks for pairs the converter does not take and checks that the
// target stays untouched.
const int kCvW = 160;
const int kCvH = 96;

struct TCvSource {
    int nType;
    const char *szFmt;
    // Doubled because the 4:2:0 layouts need one and a half bytes a pixel, which is 3 here: 160 *
    // 96 * 3 / 2 = 23040 bytes.
    int nBytesPerPixel2; /* bytes per pixel x 2 */
};
const TCvSource kCvSources[] = {
    {VX_PIX_RGB24, "bgr24", 6}, {VX_PIX_RGB32, "bgra", 8}, {VX_PIX_YUY2, "yuyv422", 4},
    {VX_PIX_NV12, "nv12", 3},   {VX_PIX_I420, "yuv420p", 3},
};

class VencConvert : public VencLibs {
protected:
    // ffmpeg's picture of the source file in the target layout and size.
    std::vector<uint8_t> Reference(const std::string &sSrc, const TCvSource &s, int nDstType, int nW, int nH)
    {
        // The converter turns RGB pictures upside down, as their rows are taken from the bottom
        // up, so the reference is flipped too. YUV sources keep their row order. For bgra at 80x48
        // the filter reads vflip,scale=80:48:flags=neighbor.
        std::string sFilter;
        if (s.nType == VX_PIX_RGB24 || s.nType == VX_PIX_RGB32) {
            sFilter = "vflip";
        }
        if (nW != kCvW || nH != kCvH) {
            sFilter += (sFilter.empty() ? "" : ",") + std::string("scale=") + std::to_string(nW) + ":" +
                       std::to_string(nH) + ":flags=neighbor";
        }
        // One name per source: each call overwrites the reference before it, which has been read
        // into memory by then.
        const std::string sOut = sSrc + ".ref";
        RunTool(std::string("ffmpeg -v error -y -f rawvideo -pix_fmt ") + s.szFmt + " -s " + std::to_string(kCvW) +
                "x" + std::to_string(kCvH) + " -i " + sSrc + (sFilter.empty() ? "" : " -vf " + sFilter) +
                " -f rawvideo -pix_fmt " + (nDstType == VX_PIX_NV12 ? "nv12" : "yuv420p") + " " + sOut);
        return VeRead(sOut);
    }
    static TVEncPlanes SrcPlanes(std::vector<uint8_t> &v, int nType)
    {
        // Packed layouts have a single plane. For the planar ones chroma starts at 15360, and the
        // V plane of I420 at 19200.
        TVEncPlanes t = {{v.data(), nullptr, nullptr}};
        if (nType == VX_PIX_NV12 || nType == VX_PIX_I420) {
            t.apby[1] = v.data() + kCvW * kCvH;
            t.apby[2] = t.apby[1] + kCvW * kCvH / 4;
        }
        return t;
    }
};

TEST_F(VencConvert, EverySupportedPairMatchesFfmpeg)
{
    CVxBaseEnc tEnc;
    struct TSize {
        int nW, nH;
        double dfMin;
    };
    // Same size, half, three quarters and double. Without scaling the match must reach 40 dB, with
    // scaling 30.
    const TSize atSizes[] = {{kCvW, kCvH, 40}, {80, 48, 30}, {120, 72, 30}, {320, 192, 30}};
    for (const TCvSource &s : kCvSources) {
        const std::string sSrc = Source(kCvW, kCvH, 1, s.szFmt);
        std::vector<uint8_t> vSrc = VeRead(sSrc);
        ASSERT_EQ(size_t(kCvW * kCvH * s.nBytesPerPixel2 / 2), vSrc.size()) << s.szFmt;
        // Bytes in a row of the first plane: 480 for RGB24, 640 for RGB32, 320 for YUY2, 160 for
        // the planar layouts.
        const int nStride = s.nType == VX_PIX_RGB24 ? kCvW * 3 : s.nType == VX_PIX_RGB32 ? kCvW * 4
                            : s.nType == VX_PIX_YUY2 ? kCvW * 2 : kCvW;
        for (int nDst : {VX_PIX_I420, VX_PIX_NV12}) {
            for (const TSize &z : atSizes) {
                SCOPED_TRACE(std::string(s.szFmt) + (nDst == VX_PIX_NV12 ? " to nv12 " : " to i420 ") +
                             std::to_string(z.nW) + "x" + std::to_string(z.nH));
                // A guard past the target shows any write beyond it.
                const size_t uLen = size_t(z.nW * z.nH * 3 / 2);
                std::vector<uint8_t> vDst(uLen + 64, 0xA5);
                // At 80x48 chroma starts at 3840 and V at 4800, and the picture ends at 5760,
                // where the guard begins.
                const TVEncPlanes tDst = {{vDst.data(), vDst.data() + z.nW * z.nH,
                                           vDst.data() + z.nW * z.nH + z.nW * z.nH / 4}};
                ASSERT_EQ(0, tEnc.VideoTypeConvert(nStride, kCvH, s.nType, SrcPlanes(vSrc, s.nType), kCvW, nDst,
                                                   tDst, z.nW, z.nW, z.nH));
                const std::vector<uint8_t> vRef = Reference(sSrc, s, nDst, z.nW, z.nH);
                ASSERT_EQ(uLen, vRef.size());
                EXPECT_GE(VePsnr(vDst.data(), vRef.data(), uLen), z.dfMin);
                EXPECT_EQ(std::vector<uint8_t>(64, 0xA5), std::vector<uint8_t>(vDst.begin() + long(uLen), vDst.end()));
            }
        }
    }
}

TEST_F(VencConvert, OtherPairsAreRefused)
{
    CVxBaseEnc tEnc;
    // Four bytes a pixel on both sides, enough for the largest layout named in the table.
    std::vector<uint8_t> vSrc(kCvW * kCvH * 4, 1), vDst(kCvW * kCvH * 4, 0);
    const TVEncPlanes tSrc = SrcPlanes(vSrc, VX_PIX_I420), tDst = SrcPlanes(vDst, VX_PIX_I420);
    // Unknown source types, a surface given as if it were plain pixels, and targets other than
    // I420 and NV12.
    const int aan[][2] = {{109, VX_PIX_I420}, {VX_PIX_NV12_SURFACE, VX_PIX_NV12}, {VX_PIX_I420, VX_PIX_RGB32},
                          {VX_PIX_I420, VX_PIX_YUY2}, {VX_PIX_NV12, 113}, {0, 0}};
    for (const auto &an : aan) {
        EXPECT_EQ(VX_ENC_UNSUPPORTED, tEnc.VideoTypeConvert(kCvW, kCvH, an[0], tSrc, kCvW, an[1], tDst, kCvW, 80, 48))
            << an[0] << " to " << an[1];
    }
    // Checked once after all the pairs: a refusal must come before the first byte is written.
    EXPECT_EQ(std::vector<uint8_t>(vDst.size(), 0), vDst);
}
}  // namespace
