// The Media SDK decoder's post-processing stage on the runtime stand-in:
// switching on and off through the open parameters, rate doubling, the
// stage's own numbering and timestamps, a device that stays busy, and the
// parameters the stage hands the runtime.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "codectestutil.h"
#include "core/dllmanage/dllmanage.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/codec/mfxprocessvpp.h"
#include "video/codec/vxx86codec.h"

namespace {
// Feeds a one-second clip to CVxX86Codec under different module flags and settings, and checks
// both the pictures that come out and the stage held in m_pVpp. The constructor function runs
// before main and restarts the program with the library directory set; the suite set-up then
// starts the library management and fills the packet vectors that the tests share. Run opens a
// codec, feeds it and gathers its pictures, and Stage reaches the stage for closer checks.
// CBusyStage replaces that stage to make the device busy at a chosen moment. The last test calls
// the value mappings directly, without a codec.
__attribute__((constructor)) void StandinsOnSearchPath() { RestartWithLibraryDir(BinaryPath("player")); }

// Filled once by SetUpTestSuite and only read afterwards. The packet and its key flag share an
// index with g_abKey.
std::vector<std::vector<uint8_t>> g_aPackets;
std::vector<bool> g_abKey;

class MfxProcessVpp : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static and never closed, so the library stays loaded for the rest of the process.
        static void *s_hAnchor = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        Dll_StartUp(s_hAnchor);
        if (getenv("RDX_TEST_LOG") != nullptr) {
            RdxConfigLog(RDX_LOG_STDOUT, 0xF, nullptr, 0, 0);
        }
        char ach[] = "/tmp/rdxvpp.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        const std::string sClip = std::string(ach) + "/clip.ts";
        // Without B-pictures the packets are already in display order, so ids given in feeding
        // order rise in the output too. One second at 25 a second gives the 25 packets that Run's
        // default count and the tests' totals rely on.
        ASSERT_EQ("", RunTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 "
                              "-pix_fmt yuv420p -c:v libx264 -bf 0 -g 25 -f mpegts '" + sClip + "' 2>&1"));
        for (const TClipPacket &t : ReadClipPackets(sClip)) {
            g_aPackets.push_back(t.aby);
            g_abKey.push_back(t.bKey);
        }
        ASSERT_EQ(0, system(("rm -rf '" + std::string(ach) + "'").c_str()));
        ASSERT_EQ(25u, g_aPackets.size());
    }
    static void TearDownTestSuite() { Dll_CleanUp(); }
    void TearDown() override
    {
        // The fault script lives in the library, not in the codec, so what is left of a thousand
        // busy runs would otherwise reach the next test. With no library handle there is nothing
        // to reset.
        void *h = DllManageHandle(RDX_LIB_MFX);
        if (auto pf = h != nullptr ? reinterpret_cast<PFRdxMfxTestScriptFault>(dlsym(h, RDX_MFX_FAULT_ENTRY)) : nullptr) {
            pf(RDX_MFX_FAULT_NONE, 0);
        }
    }

    struct TPicture {
        int nFrameID;
        int nFrameRate;
    };
    // Opens with the module flags and settings and feeds the clip; every
    // picture taken.
    static std::vector<TPicture> Run(CVxX86Codec &c, int nFlags, int32_t *pnSettings, size_t nFrames = 25,
                                     bool bFlush = true)
    {
        TVxCodecOpenParam tOpen{};
        tOpen.nOutputMode = 1;
        tOpen.pnModuSettings = pnSettings;
        tOpen.nModuFlags = nFlags;
        EXPECT_EQ(0, c.SetParam(0, &tOpen));
        std::vector<TPicture> a;
        // Takes pictures until the codec reports something other than 0. The record is cleared
        // after each one, so that no value of an earlier picture can pass for one of the next.
        auto Take = [&](int nKind) {
            __tVXFrameInfo t{};
            int n;
            while ((n = c.GetOutputFrame(nKind, &t)) == 0) {
                a.push_back({t.nFrameID, t.wFrameRate});
                t = __tVXFrameInfo();
            }
        };
        for (size_t i = 0; i < nFrames; ++i) {
            tagRawData t{};
            t.pData = g_aPackets[i].data();
            t.dwDataSize = static_cast<uint32_t>(g_aPackets[i].size());
            t.byMediaType = RDX_MEDIA_H264;
            t.byFrameType = g_abKey[i] ? 0 : 1;
            // Starting at 100 tells the frames' own ids apart from the stage's numbering, which
            // starts at 0.
            t.dwFrameID = static_cast<uint32_t>(100 + i);
            t.byFrameRate = 25;
            t.wWidth = 320;
            t.wHeight = 240;
            int n = c.VideoDecodeProcess(&t, 0);
            // While the codec asks for its pictures to be taken first, they are taken and the same
            // packet is offered again. The limit of eight tries turns a codec that never gets free
            // into a failed check instead of an endless loop.
            for (int nGuard = 0; n == VX_CODEC_PICTURE_WAITING && nGuard < 8; ++nGuard) {
                Take(VX_OUT_TAKE);
                n = c.VideoDecodeProcess(&t, 0);
            }
            EXPECT_EQ(0, n) << i;
        }
        // Without the flush, pictures still inside the codec are not returned, so such callers
        // cannot expect one for every packet.
        if (bFlush) {
            Take(VX_OUT_FLUSH);
        }
        return a;
    }
    // Gives null when the codec holds another kind of stage, or none.
    static CMfxProcessVpp *Stage(CVxX86Codec &c) { return dynamic_cast<CMfxProcessVpp *>(c.m_pVpp); }
};

TEST_F(MfxProcessVpp, FlagsWithoutAModuleLeaveTheStageAlone)
{
    CVxX86Codec tCodec;
    int32_t an[VX_MODU_COUNT] = {128, 128, 0, 0, 0, 0, 0, 0};
    const std::vector<TPicture> a = Run(tCodec, 0x20, an);
    EXPECT_EQ(0, tCodec.m_bVppActive);
    // The flag word is kept as given even though the stage stays inactive.
    EXPECT_EQ(0x20, tCodec.m_nVppFlags);
    ASSERT_NE(nullptr, Stage(tCodec));
    EXPECT_EQ(0, Stage(tCodec)->OutputCount());
    // With the stage off, pictures are handed out straight from the decoder's own surfaces.
    EXPECT_EQ(tCodec.Surfaces(), tCodec.OutputList());
    ASSERT_EQ(25u, a.size());
    EXPECT_EQ(100, a.front().nFrameID); // the frames' own ids
}

TEST_F(MfxProcessVpp, RateConversionDoublesSurfacesPicturesAndRate)
{
    struct TCase {
        int nFlags;
        int nPicturesPerFrame;
        int nRate;
    };
    const TCase kCases[] = {{VX_MODU_DENOISE, 1, 25}, {VX_MODU_FRC, 2, 50}, {VX_MODU_FRC | VX_MODU_ADJUST, 2, 50}};
    // Set by the denoise case and read by the two after it, so the case without rate doubling must
    // stay first in kCases.
    int nPlainSurfaces = 0;
    for (const TCase &k : kCases) {
        SCOPED_TRACE(k.nFlags);
        CVxX86Codec tCodec;
        int32_t an[VX_MODU_COUNT] = {100, 0, 0, 0, 10, 20, 30, 40};
        const std::vector<TPicture> a = Run(tCodec, k.nFlags, an);
        CMfxProcessVpp *p = Stage(tCodec);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(1, tCodec.m_bVppActive);
        EXPECT_EQ(p->OutputCount(), tCodec.OutputListCount());
        if (k.nPicturesPerFrame == 1) {
            nPlainSurfaces = p->OutputCount();
        } else {
            EXPECT_EQ(2 * nPlainSurfaces, p->OutputCount());
        }
        const mfxFrameInfo &tIn = p->Param().vpp.In;
        const mfxFrameInfo &tOut = p->Param().vpp.Out;
        // Compares the ratio of output to input rate with nRate / 25, multiplied out so that no
        // division rounds. For 25/1 in and 50/1 out, both sides are 1250. The arithmetic is in 64
        // bits because the products may not fit in 32.
        EXPECT_EQ(static_cast<uint64_t>(k.nRate) * tIn.FrameRateExtN * tOut.FrameRateExtD,
                  25ull * tOut.FrameRateExtN * tIn.FrameRateExtD);
        // Every frame gives its pictures, numbered by the stage from 0.
        EXPECT_EQ(static_cast<size_t>(25 * k.nPicturesPerFrame), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(static_cast<int>(i), a[i].nFrameID);
            EXPECT_EQ(k.nRate, a[i].nFrameRate);
        }
        // 25 pictures a second in 90 kHz units.
        EXPECT_EQ(25u * 3600u, p->RunningTimeStamp());
    }
}

// A stage whose device turns busy for a thousand runs once armed, right
// when the decoder hands it a surface.
class CBusyStage : public CMfxProcessVpp {
public:
    // Calls without a surface pass through and leave the stage armed. The flag is cleared before
    // the fault is set, so the fault is scripted once, and the result of just that call is kept
    // for the test.
    int VppProcess(void *pSurface, __tVXFrameInfo *pFrame, int nDiscard) override
    {
        if (m_bArmed && pSurface != nullptr) {
            m_bArmed = false;
            m_pf(RDX_MFX_FAULT_DEVICE_BUSY, 1000);
            m_nResult = CMfxProcessVpp::VppProcess(pSurface, pFrame, nDiscard);
            return m_nResult;
        }
        return CMfxProcessVpp::VppProcess(pSurface, pFrame, nDiscard);
    }
    bool m_bArmed = false;
    // A value the test does not expect, so a stage that was never reached while armed fails the
    // check.
    int m_nResult = -100;
    PFRdxMfxTestScriptFault m_pf = nullptr;
};

TEST_F(MfxProcessVpp, ADeviceBusyForAThousandRunsIsGivenUpAndSetUpAgain)
{
    CVxX86Codec tCodec;
    CBusyStage *pStage = new CBusyStage();
    // The codec's own stage is freed before its pointer is overwritten, and the exchange comes
    // before the first open so that the codec sets up the new one.
    delete tCodec.m_pVpp;
    tCodec.m_pVpp = pStage;
    void *h = DllManageHandle(RDX_LIB_MFX);
    pStage->m_pf = reinterpret_cast<PFRdxMfxTestScriptFault>(dlsym(h, RDX_MFX_FAULT_ENTRY));
    ASSERT_NE(nullptr, pStage->m_pf);
    int32_t an[VX_MODU_COUNT] = {100, 0, 0, 0, 0, 0, 0, 0};
    // A first run without the fault shows that the replaced stage works, so a failure later on can
    // be put down to the busy device.
    Run(tCodec, VX_MODU_DENOISE, an, 6, false);
    ASSERT_EQ(VX_MODU_DENOISE, tCodec.m_nVppFlags);
    ASSERT_EQ(1, tCodec.m_bVppActive);
    pStage->m_bArmed = true;
    std::vector<TPicture> a = Run(tCodec, VX_MODU_DENOISE, an, 8, false);
    EXPECT_EQ(MFX_WRN_DEVICE_BUSY, pStage->m_nResult);
    // The frame after the busy one set the stage up again, and pictures go on.
    EXPECT_EQ(VX_MODU_DENOISE, tCodec.m_nVppFlags);
    EXPECT_EQ(1, tCodec.m_bVppActive);
    // The output list differs from the decoder's surfaces again, so pictures pass through the
    // stage and not around it.
    EXPECT_NE(tCodec.Surfaces(), tCodec.OutputList());
    // A lower bound for eight packets: the busy frame may cost pictures, and without a flush some
    // may remain inside.
    EXPECT_GE(a.size(), 5u);
}

// The extended buffers go to the runtime in their fixed order, with the
// settings scaled into the runtime's ranges.
TEST_F(MfxProcessVpp, ExtendedBuffersInOrderWithScaledSettings)
{
    CVxX86Codec tCodec;
    // Mostly end values. The first two scale from 0..255 to 0..100, so 255 gives 100 and 51 gives
    // 51 * 100 / 255 = 20. The last four are brightness, saturation, contrast and hue, as checked
    // below.
    int32_t an[VX_MODU_COUNT] = {255, 51, 9, 2, 255, 0, -1, -256};
    Run(tCodec, VX_MODU_ALL, an, 3, false);
    const mfxVideoParam &t = Stage(tCodec)->Param();
    const mfxU32 kIds[] = {MFX_EXTBUFF_VPP_DOUSE,  MFX_EXTBUFF_VPP_DENOISE, MFX_EXTBUFF_VPP_FRAME_RATE_CONVERSION,
                           MFX_EXTBUFF_VPP_IMAGE_STABILIZATION, MFX_EXTBUFF_VPP_DETAIL, MFX_EXTBUFF_VPP_PROCAMP};
    // mfxExtVPPDoUse holds a pointer, so its size depends on the platform and comes from sizeof.
    // The plain numbers hold the other structures to a fixed layout.
    const mfxU32 kSizes[] = {sizeof(mfxExtVPPDoUse), 12, 72, 32, 12, 40};
    // Stops here on a wrong count, since the loop and the casts below index ExtParam up to 5.
    ASSERT_EQ(6, t.NumExtParam);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kIds[i], t.ExtParam[i]->BufferId) << i;
        EXPECT_EQ(kSizes[i], t.ExtParam[i]->BufferSz) << i;
    }
    const auto *pUse = reinterpret_cast<const mfxExtVPPDoUse *>(t.ExtParam[0]);
    ASSERT_EQ(5u, pUse->NumAlg);
    for (int i = 0; i < 5; ++i) {
        // The list names the five buffers that follow, in the same order; the shift by one leaves
        // out the list's own buffer.
        EXPECT_EQ(kIds[i + 1], pUse->AlgList[i]) << i;
    }
    EXPECT_EQ(100, reinterpret_cast<const mfxExtVPPDenoise *>(t.ExtParam[1])->DenoiseFactor);
    EXPECT_EQ(MFX_FRCALGM_FRAME_INTERPOLATION,
              reinterpret_cast<const mfxExtVPPFrameRateConversion *>(t.ExtParam[2])->Algorithm);
    EXPECT_EQ(MFX_IMAGESTAB_MODE_BOXING, reinterpret_cast<const mfxExtVPPImageStab *>(t.ExtParam[3])->Mode);
    EXPECT_EQ(20, reinterpret_cast<const mfxExtVPPDetail *>(t.ExtParam[4])->DetailFactor);
    const auto *pAmp = reinterpret_cast<const mfxExtVPPProcAmp *>(t.ExtParam[5]);
    EXPECT_DOUBLE_EQ(100.0, pAmp->Brightness);
    EXPECT_DOUBLE_EQ(1.0, pAmp->Saturation); // 0 leaves it
    EXPECT_DOUBLE_EQ(0.0, pAmp->Contrast);   // -1
    EXPECT_DOUBLE_EQ(-180.0, pAmp->Hue);     // -256
    EXPECT_EQ(MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY, t.IOPattern);
}

TEST(MfxVppValues, SettingsMapIntoTheRuntimesRanges)
{
    struct TCase {
        int32_t n;
        double dBrightness, dContrast, dHue;
    };
    // Brightness and hue come out whole: 128 * 100 / 255 is 50.2 and gives 50, 128 * 180 / 255 is
    // 90.4 and gives 90. Contrast keeps its fraction and runs from 1 at setting 0 to 10 at 255, so
    // 128 gives about 5.52, while the negative settings here give 0.
    const TCase kCases[] = {
        {0, 0, 1, 0},       {255, 100, 10, 180},  {1, 0, 1.0 + 9.0 / 255, 0},
        {-1, -1, 0, -1},    {-256, -100, 0, -180}, {128, 50, 1.0 + 128 * 9.0 / 255, 90},
    };
    for (const TCase &k : kCases) {
        EXPECT_DOUBLE_EQ(k.dBrightness, MfxVppBrightness(k.n)) << k.n;
        EXPECT_DOUBLE_EQ(k.dContrast, MfxVppContrast(k.n)) << k.n;
        EXPECT_DOUBLE_EQ(k.dHue, MfxVppHue(k.n)) << k.n;
    }
}
}  // namespace
