// Encoding and post-processing through the binding: streams checked by
// ffprobe (profile, size, GOP, IDR pictures, bit rate), the bitstream-size
// rule, rate doubling and the picture filters.
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "mfxtestutil.h"
#include "rdxdllmanage.h"
#include "toolrun.h"

namespace {
// The nw=1 option drops ffprobe's section wrappers, so the result is bare key=value lines that can
// be compared as text. The path goes to the shell in single quotes, so a file name must not
// contain one. Error text is discarded, and a failed run shows up as text that does not match.
std::string Probe(const std::string &strFile, const std::string &strEntries)
{
    return RunTool("ffprobe -v error -select_streams v:0 -show_entries " + strEntries +
                   " -of default=nw=1 '" + strFile + "' 2>/dev/null");
}

class MfxEncoder : public testing::TestWithParam<TEncCase> {
protected:
    static void TearDownTestSuite() { Dll_CleanUp(); }
};

// Three accounts of each picture are held against each other: the type the encoder reported, the
// flag MfxEncode put into aIdr, and the key_frame value ffprobe reads from the file.
TEST_P(MfxEncoder, StreamPassesFfprobe)
{
    const TEncCase &c = GetParam();
    TEncoded r;
    std::vector<bool> aIdr;
    MfxEncode(c, 64, r, aIdr);
    ASSERT_EQ(static_cast<size_t>(c.nFrames), r.aType.size());
    EXPECT_GE(r.nGrows, 1); // 64 bytes never hold a picture
    // The headers carry the crop, not the surfaces' whole macroblocks.
    std::ostringstream tWant;
    // ffprobe prints the fields in its own order, not the order asked for, so this text must
    // follow that order. The comparison is exact down to the last newline.
    tWant << "profile=" << c.szProfile << "\nwidth=" << c.nWidth << "\nheight=" << c.nHeight << "\n";
    EXPECT_EQ(tWant.str(), Probe(r.strFile, "stream=profile,width,height"));
    const std::string sKeys = Probe(r.strFile, "frame=key_frame");
    std::vector<int> aKey;
    std::istringstream t(sKeys);
    std::string sLine;
    while (std::getline(t, sLine)) {
        // A line other than key_frame=1 counts as a picture that is no key frame, so a stray line
        // makes the count wrong and the size check below stops the test.
        aKey.push_back(sLine == "key_frame=1" ? 1 : 0);
    }
    ASSERT_EQ(static_cast<size_t>(c.nFrames), aKey.size());
    // -1 means that no IDR picture has been seen yet, so the first one has no distance to check.
    int nLast = -1;
    for (int i = 0; i < c.nFrames; ++i) {
        const bool bIdr = (r.aType[static_cast<size_t>(i)] & MFX_FRAMETYPE_IDR) != 0;
        EXPECT_EQ(aKey[static_cast<size_t>(i)] == 1, bIdr) << "picture " << i;
        EXPECT_EQ(aIdr[static_cast<size_t>(i)], bIdr) << "picture " << i;
        if (bIdr) {
            // A forced IDR picture may come early and restarts the count. With a GOP of 30 and a
            // forced picture at 45, the IDR pictures are 0, 30, 45 and 75: the step of 15 is
            // exempt, the step of 30 after it is checked again.
            if (i != c.nForceAt && nLast >= 0) {
                EXPECT_EQ(c.nGop, i - nLast) << "picture " << i; // the GOP length
            }
            nLast = i;
        }
        if (nLast >= 0) {
            // The check above runs only when an IDR picture arrives; this one catches one that is
            // missing. With a GOP of 25 the distance may reach 24 and no more.
            EXPECT_LE(i - nLast, c.nGop - 1);
        }
    }
    EXPECT_TRUE(r.aType[0] & MFX_FRAMETYPE_IDR);
    if (c.nForceAt >= 0) {
        EXPECT_TRUE(r.aType[static_cast<size_t>(c.nForceAt)] & MFX_FRAMETYPE_IDR);
    }
    // Constant bit rate: the whole stream within 15 % of the target.
    const double dKbps = r.nBytes * 8.0 / (c.nFrames / 25.0) / 1000.0;
    EXPECT_NEAR(c.nKbps, dKbps, c.nKbps * 0.15) << r.nBytes << " bytes";
}

// Neither 1080 nor 360 is a multiple of 16, so each case needs cropping in height; 632 needs it in
// width as well. Trailing flags that a case leaves out are false.
INSTANTIATE_TEST_SUITE_P(
    Streams, MfxEncoder,
    testing::Values(TEncCase{"avc_1080.264", MFX_CODEC_AVC, 1920, 1080, 50, 4000, 25, 40, "High", false, true},
                    TEncCase{"avc_360.264", MFX_CODEC_AVC, 640, 360, 100, 800, 25, -1, "High"},
                    TEncCase{"hevc_360.265", MFX_CODEC_HEVC, 640, 360, 100, 800, 30, 45, "Main"},
                    TEncCase{"hevc_632.265", MFX_CODEC_HEVC, 632, 360, 100, 800, 25, -1, "Main", true}),
    [](const testing::TestParamInfo<TEncCase> &t) {
        std::string s = t.param.szName;
        // gtest allows only letters, digits and underscores here, so the name is cut at the dot. A
        // case name without a dot would make erase throw.
        s.erase(s.find('.'));
        return s;
    });

// Post-processing, system memory in and out.
struct CVppRun {
    // There are two output surfaces because rate doubling writes two pictures for one input. Only
    // the session is opened here; Init is left to the test, which may query or add filters first.
    explicit CVppRun(const mfxVideoParam &t) : m_tIn(t.vpp.In, 1, false), m_tOut(t.vpp.Out, 2, false)
    {
        m_s = MfxOpen();
    }
    // The VPP is closed before its session, and the surfaces are members, so they are released
    // only after both.
    ~CVppRun()
    {
        if (m_s != nullptr) {
            MFXVideoVPP_Close(m_s);
            MFXClose(m_s);
        }
    }
    // Packed NV12 of a surface's crop rectangle.
    static std::vector<uint8_t> Packed(const mfxFrameSurface1 &t)
    {
        std::vector<uint8_t> a;
        for (int y = 0; y < t.Info.CropH; ++y) {
            const uint8_t *p = t.Data.Y + static_cast<size_t>(t.Info.CropY + y) * t.Data.Pitch + t.Info.CropX;
            a.insert(a.end(), p, p + t.Info.CropW);
        }
        // The chroma plane has half the rows but the same bytes per row, since each U and V pair
        // covers two pixels. 640x360 gives 230400 luma and 115200 chroma bytes, 345600 in all.
        for (int y = 0; y < t.Info.CropH / 2; ++y) {
            const uint8_t *p = t.Data.UV + static_cast<size_t>(t.Info.CropY / 2 + y) * t.Data.Pitch + t.Info.CropX;
            a.insert(a.end(), p, p + t.Info.CropW);
        }
        return a;
    }
    mfxSession m_s = nullptr;
    CMfxSurfaces m_tIn;
    CMfxSurfaces m_tOut;
};

// Size and format are equal on both sides, so 25 leaves the rate alone and 50 asks for doubling.
mfxVideoParam VppParam(mfxU32 nOutRate)
{
    mfxVideoParam t{};
    t.vpp.In = MfxInfo(640, 360, 25);
    t.vpp.Out = MfxInfo(640, 360, nOutRate);
    t.IOPattern = MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    t.AsyncDepth = 1;
    return t;
}

class MfxVpp : public testing::Test {
protected:
    static void TearDownTestSuite() { Dll_CleanUp(); }
};

// Doubling: every input gives two pictures; the first lies between the input
// and the one before (their average), the second is the input itself.
TEST_F(MfxVpp, DoublingAddsTheAverageOfNeighbours)
{
    mfxVideoParam tPar = VppParam(50);
    CVppRun tRun(tPar);
    ASSERT_NE(nullptr, tRun.m_s);
    // The first request describes the input surfaces, the second the output surfaces.
    mfxFrameAllocRequest atReq[2] = {};
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoVPP_QueryIOSurf(tRun.m_s, &tPar, atReq));
    EXPECT_EQ(50u, atReq[1].Info.FrameRateExtN);
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoVPP_Init(tRun.m_s, &tPar));
    CMfxRawSource tSrc(640, 360, 4);
    std::vector<uint8_t> aPrev;
    std::vector<uint8_t> aby;
    int nInputs = 0;
    while (tSrc.Next(aby)) {
        MfxFillSurface(tRun.m_tIn.m_aSurface[0], aby);
        std::vector<uint8_t> aOut[2];
        // The same input is submitted twice. MFX_ERR_MORE_SURFACE says that this output is valid
        // and that the input has another picture to give into a fresh surface; MFX_ERR_NONE ends
        // the input.
        for (int k = 0; k < 2; ++k) {
            mfxFrameSurface1 &tOut = tRun.m_tOut.m_aSurface[static_cast<size_t>(k)];
            mfxSyncPoint pSync = nullptr;
            ASSERT_EQ(k == 0 ? MFX_ERR_MORE_SURFACE : MFX_ERR_NONE,
                      MFXVideoVPP_RunFrameVPPAsync(tRun.m_s, &tRun.m_tIn.m_aSurface[0], &tOut, nullptr, &pSync));
            // The output may be read only after this wait succeeds. Locked at zero then shows that
            // the surface is free to be written again for the next input.
            ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(tRun.m_s, pSync, 1000));
            EXPECT_EQ(0, tOut.Data.Locked);
            aOut[k] = CVppRun::Packed(tOut);
        }
        EXPECT_EQ(aby, aOut[1]);
        // The first input has no predecessor and is averaged with itself, so its first output
        // should equal the input.
        const std::vector<uint8_t> &aBefore = aPrev.empty() ? aby : aPrev;
        ASSERT_EQ(aby.size(), aOut[0].size());
        int nWorst = 0;
        for (size_t i = 0; i < aby.size(); ++i) {
            // The division truncates, and a difference of 1 leaves room for rounding: 10 and 13
            // give 11 here, while 12 passes too. The loop covers chroma as well as luma.
            const int nMean = (aBefore[i] + aby[i]) / 2;
            nWorst = std::max(nWorst, std::abs(aOut[0][i] - nMean));
        }
        EXPECT_LE(nWorst, 1) << "input " << nInputs;
        aPrev = aby;
        ++nInputs;
    }
    // Without this count a source that delivers nothing would pass.
    EXPECT_EQ(4, nInputs);
}

// Luma comes first in packed NV12, so n set to width times height leaves the chroma out. It must
// not be zero.
double MeanLuma(const std::vector<uint8_t> &a, size_t n)
{
    double d = 0;
    for (size_t i = 0; i < n; ++i) {
        d += a[i];
    }
    return d / n;
}

// How much a luma plane changes from sample to sample: noise and detail.
double Roughness(const std::vector<uint8_t> &a, int w, int h)
{
    double d = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 1; x < w; ++x) {
            d += std::abs(a[static_cast<size_t>(y) * w + x] - a[static_cast<size_t>(y) * w + x - 1]);
        }
    }
    return d / (static_cast<double>(w) * h);
}

TEST_F(MfxVpp, FiltersChangeThePictureAsAsked)
{
    mfxExtVPPDenoise tDenoise{{MFX_EXTBUFF_VPP_DENOISE, sizeof(mfxExtVPPDenoise)}, 100};
    mfxExtVPPDetail tDetail{{MFX_EXTBUFF_VPP_DETAIL, sizeof(mfxExtVPPDetail)}, 100};
    // Brightness is raised by 20 while contrast, hue and saturation stay neutral, so the luma mean
    // should move by just that amount.
    mfxExtVPPProcAmp tAmp{{MFX_EXTBUFF_VPP_PROCAMP, sizeof(mfxExtVPPProcAmp)}, 20.0, 1.0, 0.0, 1.0};
    struct TCase {
        mfxExtBuffer *pExt;
        double dMeanShift; // of the luma
        int nRough;        // -1 smoother, +1 rougher, 0 about the same
    };
    const TCase kCases[] = {
        {&tDenoise.Header, 0.0, -1},
        {&tDetail.Header, 0.0, 1},
        {&tAmp.Header, 20.0, 0},
    };
    CMfxRawSource tSrc(640, 360, 1);
    std::vector<uint8_t> aby;
    ASSERT_TRUE(tSrc.Next(aby));
    const size_t nY = 640u * 360u;
    for (const TCase &c : kCases) {
        // Each case gets its own session, so no filter state carries over. The parameters only
        // point to apExt, which must therefore outlive Init.
        mfxVideoParam tPar = VppParam(25);
        mfxExtBuffer *apExt[1] = {c.pExt};
        tPar.ExtParam = apExt;
        tPar.NumExtParam = 1;
        CVppRun tRun(tPar);
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoVPP_Init(tRun.m_s, &tPar));
        MfxFillSurface(tRun.m_tIn.m_aSurface[0], aby);
        mfxSyncPoint pSync = nullptr;
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoVPP_RunFrameVPPAsync(tRun.m_s, &tRun.m_tIn.m_aSurface[0],
                                                             &tRun.m_tOut.m_aSurface[0], nullptr, &pSync));
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(tRun.m_s, pSync, 1000));
        const std::vector<uint8_t> a = CVppRun::Packed(tRun.m_tOut.m_aSurface[0]);
        EXPECT_NEAR(MeanLuma(aby, nY) + c.dMeanShift, MeanLuma(a, nY), 1.0) << c.pExt->BufferId;
        const double dBefore = Roughness(aby, 640, 360);
        const double dAfter = Roughness(a, 640, 360);
        // For a roughness of 8.0 before, denoising must end below 7.2, detail above 8.8, and
        // brightness between 7.6 and 8.4. Adding the same amount to neighbours leaves their
        // difference as it was.
        if (c.nRough < 0) {
            EXPECT_LT(dAfter, dBefore * 0.9);
        } else if (c.nRough > 0) {
            EXPECT_GT(dAfter, dBefore * 1.1);
        } else {
            EXPECT_NEAR(dBefore, dAfter, dBefore * 0.05);
        }
    }
}
}  // namespace
