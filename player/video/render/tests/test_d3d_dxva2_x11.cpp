// The DXVA2 codec's surfaces on the OpenGL renderer: a picture decoded by
// the accelerator stand-in and drawn in a window looks like ffmpeg's own
// decoding of the same frame.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "rdxrawdata.h"
#include "renderfixture.h"
#include "video/codec/vxbasecodec.h"
#include "video/render/d3dshowrect.h"
#include "x11fixture.h"

using namespace rendertest;

namespace {
// Brackets the test with the renderer library's start-up and clean-up, and gives the engine an
// adapter list of the test's own through an environment variable. GoogleTest calls TearDown even
// after the assertion in SetUp has failed, so TearDown may meet a variable that was never set,
// which unsetenv accepts.
class GlDxva2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        ASSERT_TRUE(VPD3DStartup());
        m_strDevices = ArtefactDir() + "/dxva2_adapters.txt";
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before the variable names it.
        std::ofstream(m_strDevices) << "PCI\\VEN_10DE&DEV_1C82|card0|NVIDIA GeForce GTX 1050 Ti|5\n";
        setenv("RDX_DISPLAY_DEVICES_FILE", m_strDevices.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        VPD3DCleanup();
    }
    std::string m_strDevices;
};

// Access units of an Annex B stream: one per slice that starts a picture
// (first_mb_in_slice 0), with the parameter sets in front of it.
std::vector<std::string> PictureUnits(const std::string &str)
{
    // Walks the 00 00 01 start codes and cuts only once the current unit holds a slice. For SPS,
    // PPS, IDR, P the first cut comes at the P slice, so the IDR keeps its parameter sets; a
    // further slice of the same picture does not cut. Empty input gives one empty unit.
    std::vector<std::string> v;
    size_t nStart = 0;
    bool bSlice = false;
    for (size_t i = 0; i + 4 < str.size(); ++i) {
        if (str[i] != 0 || str[i + 1] != 0 || str[i + 2] != 1) {
            continue;
        }
        const unsigned nType = static_cast<uint8_t>(str[i + 3]) & 0x1F;
        // A first macroblock number of 0 is coded as a single 1 bit, so the top bit after the NAL
        // header tells whether the slice starts a picture.
        const bool bFirst = (nType == 1 || nType == 5) && (static_cast<uint8_t>(str[i + 4]) & 0x80) != 0;
        // A four-byte start code has one more zero in front; it goes with the new unit, not with
        // the end of the old one.
        const size_t nAt = i > 0 && str[i - 1] == 0 ? i - 1 : i;
        if (bSlice && (bFirst || nType == 7 || nType == 9)) {
            v.push_back(str.substr(nStart, nAt - nStart));
            nStart = nAt;
            bSlice = false;
        }
        bSlice = bSlice || nType == 1 || nType == 5;
        i += 2;
    }
    v.push_back(str.substr(nStart));
    return v;
}
}  // namespace

TEST_F(GlDxva2, DecodedSurfaceDrawsAsFfmpegDecodesIt)
{
    const std::string strDir = ArtefactDir();
    const std::string strClip = strDir + "/dxva2_clip.h264";
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 8 -pix_fmt yuv420p "
                         "-c:v libx264 -bf 0 -g 8 -f h264 '" + strClip + "'").c_str()));
    const std::vector<std::string> vUnits = PictureUnits(ReadFile(strClip));
    ASSERT_EQ(8u, vUnits.size());

    CTestWindow window(0, 0, 320, 240);
    ASSERT_TRUE(window.Ok());
    CVxBaseCodec *p = nullptr;
    ASSERT_EQ(0, CreateVideoCodec(1, VX_CODEC_HW, &p));
    std::unique_ptr<CVxBaseCodec> pCodec(p);
    // The accelerator's device is made for the window the pictures are shown in.
    int32_t anModu[VX_MODU_COUNT] = {};
    TVxCodecOpenParam tOpen = {0, reinterpret_cast<void *>(window.Wnd()), 0, anModu, 0};
    ASSERT_EQ(0, pCodec->SetParam(0, &tOpen));
    __tVXFrameInfo tPicture = {};
    int nShown = -1;
    for (size_t i = 0; i < vUnits.size() && nShown < 0; ++i) {
        tagRawData t = {};
        t.pData = reinterpret_cast<uint8_t *>(const_cast<char *>(vUnits[i].data()));
        t.dwDataSize = static_cast<uint32_t>(vUnits[i].size());
        t.byMediaType = RDX_MEDIA_H264;
        t.dwFrameID = static_cast<uint32_t>(i + 1);
        t.byFrameRate = 25;
        t.wWidth = 320;
        t.wHeight = 240;
        ASSERT_EQ(0, pCodec->VideoDecodeProcess(&t, 0));
        if (pCodec->GetOutputFrame(VX_OUT_PEEK, &tPicture) == 0) {
            nShown = 0;  // pictures come out in order, the first one first
        }
    }
    ASSERT_EQ(0, nShown);
    // Without this check the test could go on with a picture in system memory and never reach the
    // direct path.
    ASSERT_EQ(uint32_t{RDX_DATA_SURFACE}, tPicture.dwDataKind);

    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 240, 1));
    ASSERT_EQ(0, render.InputFrame(&tPicture, 0));
    EXPECT_EQ(VX_RENDER_D3D_DIRECT, render.CurrentKind());
    const TShot shot = Screenshot(window.Wnd(), "gl_dxva2_decoded", 320, 240);
    ASSERT_FALSE(shot.vRgb.empty());
    const std::string strRef = strDir + "/dxva2_ref.rgb";
    ASSERT_EQ(0, system(("ffmpeg -v error -y -i '" + strClip + "' -frames:v 1 -pix_fmt rgb24 -f rawvideo '" + strRef +
                         "'").c_str()));
    const std::string strRgb = ReadFile(strRef);
    // The window has the clip's size, so neither side is scaled and both hold 320 x 240 x 3 =
    // 230400 bytes.
    ASSERT_EQ(shot.vRgb.size(), strRgb.size());
    const double dPsnr = Psnr(shot.vRgb, std::vector<uint8_t>(strRgb.begin(), strRgb.end()));
    std::cout << "decoded surface PSNR " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 35.0);
}
