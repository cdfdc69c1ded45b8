// The Media SDK decoder in window mode on a real X server: its surfaces
// drawn by the OpenGL renderer look like ffmpeg's decoding of the same frame,
// a snapshot of the shown picture is ffmpeg's, and a window whose monitor
// grows gets a device with a larger back buffer.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "codectestutil.h"
#include "core/dllmanage/dllmanage.h"
#include "rdxrawdata.h"
#include "renderfixture.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/codec/vxx86codec.h"
#include "video/render/d3dshowrect.h"
#include "x11fixture.h"
#include "xmonitors.h"

using namespace rendertest;

namespace {
const int kClipW = 320;
const int kClipH = 240;

class GlMfx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        // The runtime and video-memory stand-ins are found beside the engine.
        static void *s_hAnchor = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        Dll_StartUp(s_hAnchor);
        // Blurred a little: scalers may differ on edges sharper than a pixel.
        s_strClip = ArtefactDir() + "/mfx_clip.ts";
        const std::string strCmd = "ffmpeg -nostdin -v error -y -f lavfi "
                                   "-i testsrc2=size=320x240:rate=25,gblur=sigma=1.5 -t 2 -pix_fmt yuv420p "
                                   "-c:v libx264 -bf 2 -g 25 -f mpegts '" + s_strClip + "'";
        ASSERT_EQ(0, system(strCmd.c_str()));
    }
    static void TearDownTestSuite() { Dll_CleanUp(); }
    void SetUp() override { ASSERT_TRUE(VPD3DStartup()); }
    void TearDown() override { VPD3DCleanup(); }

    static tagRawData Frame(const TClipPacket &p, uint32_t dwId)
    {
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(p.aby.data());
        t.dwDataSize = static_cast<uint32_t>(p.aby.size());
        t.byMediaType = RDX_MEDIA_H264;
        t.byFrameType = p.bKey ? RDX_FRAME_KEY : 1;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwId * 40;
        t.byFrameRate = 25;
        t.wWidth = kClipW;
        t.wHeight = kClipH;
        return t;
    }
    // Feeds frames [nFrom, nTo), taking each picture as the stream does; the
    // last one taken stays in *pLast.
    static int Feed(CVxX86Codec &c, const std::vector<TClipPacket> &a, size_t nFrom, size_t nTo, __tVXFrameInfo *pLast)
    {
        int nTaken = 0;
        for (size_t i = nFrom; i < nTo; ++i) {
            tagRawData t = Frame(a[i], static_cast<uint32_t>(i + 1));
            int n = c.VideoDecodeProcess(&t, 0);
            for (int nGuard = 0; n == VX_CODEC_PICTURE_WAITING && nGuard < 8; ++nGuard) {
                while (c.GetOutputFrame(VX_OUT_TAKE, pLast) == 0) {
                    ++nTaken;
                }
                n = c.VideoDecodeProcess(&t, 0);
            }
            EXPECT_EQ(0, n) << "frame " << i;
        }
        return nTaken;
    }
    static std::string s_strClip;
};
std::string GlMfx::s_strClip;

// Replaces the automatic monitor of the screen's output by one of the given
// size at the top left corner; Restore gives the output its own back.
class CSmallMonitor {
public:
    CSmallMonitor(int nWidth, int nHeight) : m_pDisplay(XOpenDisplay(nullptr))
    {
        m_bSet = m_pDisplay != nullptr && SetTestMonitors(m_pDisplay, {{nWidth, nHeight}});
    }
    ~CSmallMonitor()
    {
        Restore();
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
    }
    CSmallMonitor(const CSmallMonitor &) = delete;
    CSmallMonitor &operator=(const CSmallMonitor &) = delete;
    void Restore()
    {
        if (m_bSet) {
            ClearTestMonitors(m_pDisplay);
            m_bSet = false;
        }
    }
    bool Set() const { return m_bSet; }

private:
    Display *m_pDisplay;
    bool m_bSet = false;
};
}  // namespace

TEST_F(GlMfx, DecodedSurfacesDrawAsFfmpegDecodesThem)
{
    const std::string strDir = ArtefactDir();
    const std::vector<TClipPacket> a = ReadClipPackets(s_strClip);
    ASSERT_EQ(50u, a.size());
    CTestWindow window(0, 0, 640, 480);
    ASSERT_TRUE(window.Ok());
    CVxX86Codec codec;
    codec.m_nPort = 2;
    codec.m_nOutputMode = 0;
    codec.m_hWnd = reinterpret_cast<void *>(window.Wnd());
    __tVXFrameInfo tPicture{};
    const int nTaken = Feed(codec, a, 0, 12, &tPicture);
    ASSERT_GT(nTaken, 0);
    ASSERT_TRUE(codec.VideoMemory());
    ASSERT_EQ(uint32_t{RDX_DATA_SURFACE}, tPicture.dwDataKind);
    const int nShown = tPicture.nFrameID - 1; // frame ids count from 1; pictures come out in order
    ASSERT_EQ(nTaken - 1, nShown);

    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, kClipW, kClipH, 1));
    ASSERT_EQ(0, render.InputFrame(&tPicture, 0));
    EXPECT_EQ(VX_RENDER_D3D_DIRECT, render.CurrentKind());
    const TShot shot = Screenshot(window.Wnd(), "gl_mfx_decoded", 640, 480);
    ASSERT_FALSE(shot.vRgb.empty());
    const std::string strRef = strDir + "/mfx_ref.rgb";
    const std::string strCmd = "ffmpeg -nostdin -v error -y -i '" + s_strClip + "' -vf 'select=eq(n\\," +
                               std::to_string(nShown) +
                               "),scale=640:480:flags=bilinear' -frames:v 1 -pix_fmt rgb24 -f rawvideo '" + strRef + "'";
    ASSERT_EQ(0, system(strCmd.c_str())) << strCmd;
    const std::string strRgb = ReadFile(strRef);
    ASSERT_EQ(shot.vRgb.size(), strRgb.size());
    const double dPsnr = Psnr(shot.vRgb, std::vector<uint8_t>(strRgb.begin(), strRgb.end()));
    std::cout << "decoded surface PSNR " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 35.0);

    // The snapshot of the shown picture is ffmpeg's decoding of that frame.
    __tVXFrameInfo tSnap{};
    ASSERT_EQ(0, codec.GetOutputFrame(VX_OUT_SNAPSHOT, &tSnap));
    EXPECT_EQ(tPicture.nFrameID, tSnap.nFrameID);
    EXPECT_EQ(uint32_t{RDX_PIC_I420}, tSnap.dwPicFormat);
    const std::vector<std::string> vWant = ToolLines(
        RunTool("ffmpeg -nostdin -v error -i '" + s_strClip + "' -f framemd5 -pix_fmt yuv420p -"));
    ASSERT_GT(vWant.size(), static_cast<size_t>(nShown));
    const std::string &strLine = vWant[static_cast<size_t>(nShown)];
    EXPECT_EQ(strLine.substr(strLine.rfind(' ') + 1), Md5Hex(tSnap.pData, tSnap.dwDataLen));
}

// The window's monitor grows (a user-defined monitor of 960 x 540 on the
// output goes away, leaving the screen's 1920 x 1080): the decoder's device
// and decoder are made anew with the larger back buffer at the next frame.
TEST_F(GlMfx, ALargerMonitorRemakesTheDevice)
{
    const std::vector<TClipPacket> a = ReadClipPackets(s_strClip);
    ASSERT_EQ(50u, a.size());
    CTestWindow window(0, 0, kClipW, kClipH);
    ASSERT_TRUE(window.Ok());
    CSmallMonitor monitor(960, 540);
    ASSERT_TRUE(monitor.Set());
    CVxX86Codec codec;
    codec.m_nOutputMode = 0;
    codec.m_hWnd = reinterpret_cast<void *>(window.Wnd());
    __tVXFrameInfo tPicture{};
    Feed(codec, a, 0, 10, &tPicture);
    ASSERT_NE(nullptr, codec.Device());
    EXPECT_EQ(960u, codec.PresentParams().dwBackBufferWidth);
    EXPECT_EQ(540u, codec.PresentParams().dwBackBufferHeight);

    monitor.Restore();
    Feed(codec, a, 10, 11, &tPicture);
    EXPECT_FALSE(codec.Opened()); // made anew, it waits for the next key frame
    const int nAfter = Feed(codec, a, 11, a.size(), &tPicture);
    ASSERT_NE(nullptr, codec.Device());
    EXPECT_EQ(1920u, codec.PresentParams().dwBackBufferWidth);
    EXPECT_EQ(1080u, codec.PresentParams().dwBackBufferHeight);
    EXPECT_GE(nAfter, 20);
    EXPECT_EQ(uint32_t{RDX_DATA_SURFACE}, tPicture.dwDataKind);
}
