// The video-memory stand-ins as the engine reaches them: through its binding's
// wrappers, on a real X server with two monitors, against ffmpeg's scaler.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <string.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxd3d9.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "threadcount.h"
#include "xmonitors.h"

namespace {

// The stand-ins live beside the engine, where the binding finds them by bare name.
__attribute__((constructor)) void StandinsOnSearchPath()
{
    // A constructor function runs before main, so this happens before any test can load a library.
    RestartWithLibraryDir(BinaryPath("player"));
}

std::string ReadFile(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The mean square error is dSum / n. Equal inputs would divide by zero and get 99 instead; bytes
// that are all off by one give 48.1 dB.
double Psnr(const uint8_t *a, const uint8_t *b, size_t n)
{
    double dSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    return dSum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / dSum);
}

// The kernel lists each mapped file by path here, so a part of the path is enough to find a
// library. The list is read anew on each call.
bool Mapped(const char *szLib)
{
    return ReadFile("/proc/self/maps").find(szLib) != std::string::npos;
}

PRdxStandinScriptFault FaultEntry(const char *szLib)
{
    // RTLD_NOLOAD gives a handle only if the library is loaded already, so this never brings in a
    // second copy or hides that the binding has not loaded it.
    void *h = dlopen(szLib, RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) {
        return nullptr;
    }
    auto pf = reinterpret_cast<PRdxStandinScriptFault>(dlsym(h, "RdxStandinScriptFault"));
    // Gives back the count that dlopen added; otherwise the library would stay mapped after the
    // binding lets it go. The entry stays valid only as long as the binding holds the library.
    dlclose(h);
    return pf;
}

// A 3-D object, a device on a window of the server, and the device manager.
class D3d9Standin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Waits up to 20 x 100 ms for a server that is still starting; poll without descriptors is
        // just a sleep.
        for (int i = 0; i < 20 && m_pDisplay == nullptr; ++i) {
            m_pDisplay = XOpenDisplay(nullptr);
            if (m_pDisplay == nullptr) {
                poll(nullptr, 0, 100);
            }
        }
        ASSERT_NE(nullptr, m_pDisplay);
        // x = 2000 lies right of a first monitor 1920 wide, so the window falls on the second one
        // once a test splits the screen.
        m_hWnd = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 2000, 100, 640, 360, 0, 0, 0);
        XMapWindow(m_pDisplay, m_hWnd);
        // Requests are buffered. After XSync the server has handled them, so the window exists for
        // any other connection that uses its id.
        XSync(m_pDisplay, False);
        auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(GetDirect3DCreate9Ex());
        ASSERT_NE(nullptr, pfCreate);
        ASSERT_EQ(0, pfCreate(32, &m_pD3D));
        // A back buffer size of 0 x 0 asks for the window's size, which is expected back in
        // tParams.
        TRdxPresentParams tParams = {0, 0, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0, 0};
        ASSERT_EQ(0, m_pD3D->CreateDeviceEx(0, 1, m_hWnd, 0x2 | 0x4, &tParams, nullptr, &m_pDevice));
        EXPECT_EQ(640u, tParams.dwBackBufferWidth);  // the window's client size
        EXPECT_EQ(360u, tParams.dwBackBufferHeight);
    }
    // This also runs when an ASSERT in SetUp has failed, so each member may still be null. The
    // device goes before the window it draws on.
    void TearDown() override
    {
        if (m_pDevice != nullptr) {
            m_pDevice->Release();
        }
        if (m_pD3D != nullptr) {
            m_pD3D->Release();
        }
        if (m_pDisplay != nullptr) {
            XDestroyWindow(m_pDisplay, m_hWnd);
            XCloseDisplay(m_pDisplay);
        }
    }

    // The caller owns the one reference and must release it. On failure the test is marked as
    // failed and null comes back.
    IRdxSurface9 *Surface(uint32_t w, uint32_t h, uint32_t dwFormat)
    {
        IRdxSurface9 *p = nullptr;
        EXPECT_EQ(0, m_pDevice->CreateOffscreenPlainSurface(w, h, dwFormat, RDX_POOL_DEFAULT, &p, nullptr));
        return p;
    }

    // The result passes through a void pointer, so the cast must name the very interface that the
    // identifier asks for.
    IRdxVideoProcessorService *ProcessorService()
    {
        void *p = nullptr;
        EXPECT_EQ(0, DXVA2_CreateVideoService(m_pDevice, &RDX_IID_VIDEO_PROCESSOR_SERVICE, &p));
        return static_cast<IRdxVideoProcessorService *>(p);
    }

    Display *m_pDisplay = nullptr;
    Window m_hWnd = 0;
    IRdxDirect3D9Ex *m_pD3D = nullptr;
    IRdxDevice9Ex *m_pDevice = nullptr;
};

TEST_F(D3d9Standin, DisplayModeFollowsTheWindowsMonitor)
{
    TRdxDisplayMode tMode = {};
    ASSERT_EQ(0, m_pDevice->GetDisplayMode(0, &tMode));
    // 4480 is 1920 + 2560, the two monitors side by side that the test sets up further down.
    EXPECT_EQ(4480u, tMode.dwWidth);  // one monitor spans the screen
    EXPECT_EQ(1440u, tMode.dwHeight);
    EXPECT_EQ(static_cast<uint32_t>(RDX_FMT_X8R8G8B8), tMode.dwFormat);

    // Two monitors, as `xrandr --setmonitor` makes them: the screen's output
    // on the left 1920 x 1080, a larger one on the right holding the window.
    ASSERT_TRUE(SetTestMonitors(m_pDisplay, {{1920, 1080}, {2560, 1440}}));

    // Neither the window nor the device has been touched since the last call, so the mode has to
    // be looked up each time and cannot be one remembered from creation.
    ASSERT_EQ(0, m_pDevice->GetDisplayMode(0, &tMode));
    EXPECT_EQ(2560u, tMode.dwWidth);
    EXPECT_EQ(1440u, tMode.dwHeight);
    // x = 100 is inside the left monitor, which ends at 1920. Without the XSync the query could
    // still see the old position.
    XMoveWindow(m_pDisplay, m_hWnd, 100, 100);
    XSync(m_pDisplay, False);
    ASSERT_EQ(0, m_pDevice->GetDisplayMode(0, &tMode));
    EXPECT_EQ(1920u, tMode.dwWidth);
    EXPECT_EQ(1080u, tMode.dwHeight);
    // The device has one swap chain, number 0; any other index has to be refused.
    EXPECT_NE(0, m_pDevice->GetDisplayMode(1, &tMode));
    // The monitors belong to the server and not to this test, so they would otherwise still be
    // there for the next one.
    ClearTestMonitors(m_pDisplay);
}

TEST_F(D3d9Standin, ResetExChangesTheBackBufferAndClearFillsIt)
{
    // 352 x 288 differs from the window's 640 x 360, so the sizes checked below can only come from
    // these parameters.
    TRdxPresentParams tParams = {352, 288, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0x11, 1};
    ASSERT_EQ(0, m_pDevice->ResetEx(&tParams, nullptr));
    ASSERT_EQ(0, m_pDevice->Clear(0, nullptr, RDX_CLEAR_TARGET, 0xFF102030, 1.0f, 0));
    IRdxSurface9 *pBack = nullptr;
    ASSERT_EQ(0, m_pDevice->GetBackBuffer(0, 0, 0, &pBack));
    TRdxSurfaceDesc tDesc;
    ASSERT_EQ(0, pBack->GetDesc(&tDesc));
    EXPECT_EQ(352u, tDesc.dwWidth);
    EXPECT_EQ(288u, tDesc.dwHeight);
    TRdxLockedRect tLock;
    ASSERT_EQ(0, pBack->LockRect(&tLock, nullptr, RDX_LOCK_READONLY));
    // The last pixel of the last row, 351 x 4 = 1404 bytes into row 287: a clear that stops short
    // of either edge would miss it.
    const uint8_t *p = static_cast<const uint8_t *>(tLock.pBits) + static_cast<size_t>(tLock.nPitch) * 287 + 351 * 4;
    EXPECT_EQ(0x30, p[0]);  // bytes blue, green, red
    EXPECT_EQ(0x20, p[1]);
    EXPECT_EQ(0x10, p[2]);
    pBack->UnlockRect();
    pBack->Release();
}

TEST_F(D3d9Standin, ManagerTokenAndHandles)
{
    unsigned nToken = 0;
    IRdxDeviceManager9 *pManager = nullptr;
    ASSERT_EQ(0, DXVA2_CreateDirect3DDeviceManager9(&nToken, reinterpret_cast<void **>(&pManager)));
    TRdxHandle h = 0;
    EXPECT_EQ(RDX_DXVA2_E_NOT_INITIALIZED, pManager->OpenDeviceHandle(&h));  // no device yet
    // The token ties ResetDevice to whoever made the manager; a wrong one must be refused and
    // leave the manager without a device.
    EXPECT_NE(0, pManager->ResetDevice(m_pDevice, nToken + 1));
    ASSERT_EQ(0, pManager->ResetDevice(m_pDevice, nToken));
    ASSERT_EQ(0, pManager->OpenDeviceHandle(&h));
    IRdxDevice9Ex *pLocked = nullptr;
    ASSERT_EQ(0, pManager->LockDevice(h, &pLocked, 1));
    EXPECT_EQ(m_pDevice, pLocked);
    // LockDevice hands out a reference of its own. UnlockDevice ends the lock but does not release
    // it.
    pLocked->Release();
    EXPECT_EQ(0, pManager->UnlockDevice(h, 0));
    void *pService = nullptr;
    ASSERT_EQ(0, pManager->GetVideoService(h, RDX_IID_VIDEO_PROCESSOR_SERVICE, &pService));
    static_cast<IRdxVideoProcessorService *>(pService)->Release();
    ASSERT_EQ(0, pManager->GetVideoService(h, RDX_IID_VIDEO_DECODER_SERVICE, &pService));
    static_cast<IRdxVideoAccelService *>(pService)->Release();
    const TRdxGuid tUnknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(RDX_E_NOINTERFACE, pManager->GetVideoService(h, tUnknown, &pService));
    // Another reset behind the handle's back: it names an old device now.
    ASSERT_EQ(0, pManager->ResetDevice(m_pDevice, nToken));
    // Device and token are the same as before, yet the handle counts as old: it is the reset that
    // ages handles, not a change of pointer.
    EXPECT_EQ(RDX_DXVA2_E_NEW_VIDEO_DEVICE, pManager->TestDevice(h));
    EXPECT_EQ(RDX_DXVA2_E_NEW_VIDEO_DEVICE, pManager->GetVideoService(h, RDX_IID_VIDEO_PROCESSOR_SERVICE, &pService));
    // An outdated handle still has to be closed. Only after that does it become unknown, which
    // gives a different code.
    EXPECT_EQ(0, pManager->CloseDeviceHandle(h));
    EXPECT_EQ(RDX_E_HANDLE, pManager->CloseDeviceHandle(h));
    EXPECT_EQ(RDX_E_HANDLE, pManager->TestDevice(h));
    TRdxHandle h2 = 0;
    ASSERT_EQ(0, pManager->OpenDeviceHandle(&h2));
    // The number of a closed handle is not given out again at once, so a leftover copy of h cannot
    // pass for h2.
    EXPECT_NE(h, h2);
    EXPECT_EQ(0, pManager->TestDevice(h2));
    EXPECT_EQ(0, pManager->CloseDeviceHandle(h2));
    pManager->Release();
}

// The number of times the chroma pitch goes into the luma pitch. NV12 has 1, as its rows of UV
// pairs are as long as the luma rows.
struct TPlaneCase {
    uint32_t dwFormat;
    int nChromaPitchDivisor;  // 0: no chroma planes
};

TEST_F(D3d9Standin, LockGivesPitchAndPlanes)
{
    const TPlaneCase aCases[] = {{RDX_FMT_NV12, 1}, {RDX_FMT_YV12, 2}, {RDX_FMT_I420, 2}, {RDX_FMT_A8R8G8B8, 0}};
    for (const TPlaneCase &t : aCases) {
        IRdxSurface9 *p = Surface(1920, 1088, t.dwFormat);
        ASSERT_NE(nullptr, p);
        TRdxLockedRect tLock;
        ASSERT_EQ(0, p->LockRect(&tLock, nullptr, 0));
        const int nRow = t.nChromaPitchDivisor == 0 ? 1920 * 4 : 1920;
        EXPECT_GE(tLock.nPitch, nRow);
        EXPECT_EQ(0, tLock.nPitch % 64);
        // tLock is used again right after this, so the failed call must not have changed it.
        EXPECT_NE(0, p->LockRect(&tLock, nullptr, 0)) << "locked twice";
        // The last byte of the last plane is writable (ASan watches the bounds).
        uint8_t *pBits = static_cast<uint8_t *>(tLock.pBits);
        size_t nLast = static_cast<size_t>(tLock.nPitch) * 1088 - 1;
        if (t.nChromaPitchDivisor != 0) {
            // Chroma adds half of the luma: 1920 x 1088 x 3 / 2 - 1 = 3133439 is the last index.
            nLast = static_cast<size_t>(tLock.nPitch) * 1088 * 3 / 2 - 1;
        }
        pBits[nLast] = 7;
        EXPECT_EQ(0, p->UnlockRect());
        EXPECT_NE(0, p->UnlockRect());
        const TRdxRect rc = {64, 2, 128, 4};
        ASSERT_EQ(0, p->LockRect(&tLock, &rc, RDX_LOCK_READONLY));
        // pBits comes from the first lock, so this also requires that the memory does not move
        // between locks. At a pitch of 1920 the offset is 2 x 1920 + 64 = 3904.
        EXPECT_EQ(pBits + static_cast<size_t>(tLock.nPitch) * 2 + 64 * (t.nChromaPitchDivisor == 0 ? 4 : 1),
                  tLock.pBits);
        p->UnlockRect();
        IRdxDevice9Ex *pOwner = nullptr;
        ASSERT_EQ(0, p->GetDevice(&pOwner));
        EXPECT_EQ(m_pDevice, pOwner);
        pOwner->Release();
        p->Release();
    }
    IRdxSurface9 *p = nullptr;
    EXPECT_NE(0, m_pDevice->CreateOffscreenPlainSurface(1919, 1080, RDX_FMT_NV12, 0, &p, nullptr));  // odd 4:2:0
    EXPECT_NE(0, m_pDevice->CreateOffscreenPlainSurface(64, 64, RDX_FOURCC('Y', 'U', 'Y', '2'), 0, &p, nullptr));
    EXPECT_EQ(nullptr, p);
}

// Fills an NV12 surface from a raw picture of its size.
void FillNv12(IRdxSurface9 *p, const std::string &strPic, int w, int h)
{
    TRdxLockedRect tLock;
    ASSERT_EQ(0, p->LockRect(&tLock, nullptr, 0));
    uint8_t *pY = static_cast<uint8_t *>(tLock.pBits);
    // Chroma follows the luma at the same pitch, and a row of w / 2 pairs is w bytes long, so both
    // can be copied as one picture of h x 3 / 2 rows: 1080 for a height of 720.
    for (int y = 0; y < h * 3 / 2; ++y) {
        memcpy(pY + static_cast<size_t>(y) * tLock.nPitch, &strPic[static_cast<size_t>(y) * w], w);
    }
    p->UnlockRect();
}

// The reverse of FillNv12. Leaving out the padding at the end of each row gives the same layout as
// ffmpeg's raw output, so the two can be compared byte by byte.
std::string PlanesOf(IRdxSurface9 *p, int w, int h)
{
    std::string s;
    TRdxLockedRect tLock;
    EXPECT_EQ(0, p->LockRect(&tLock, nullptr, RDX_LOCK_READONLY));
    const char *pY = static_cast<const char *>(tLock.pBits);
    for (int y = 0; y < h * 3 / 2; ++y) {
        s.append(pY + static_cast<size_t>(y) * tLock.nPitch, w);
    }
    p->UnlockRect();
    return s;
}

TEST_F(D3d9Standin, StretchRectScalesAsFfmpegDoes)
{
    char szDir[] = "/tmp/d3d9standin_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(szDir));
    const std::string strSrc = std::string(szDir) + "/src.nv12";
    const std::string strRef = std::string(szDir) + "/ref.nv12";
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=1,gblur=sigma=1.5 -frames:v 1 "
                         "-pix_fmt nv12 -f rawvideo '" + strSrc + "'").c_str()));
    // The reference is scaled from the same raw file that fills the source surface, so any
    // difference comes from the scaling alone.
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f rawvideo -pix_fmt nv12 -s 1280x720 -i '" + strSrc +
                         "' -vf scale=640:360:flags=bilinear -pix_fmt nv12 -f rawvideo '" + strRef + "'").c_str()));
    const std::string strPic = ReadFile(strSrc);
    const std::string strWant = ReadFile(strRef);
    // A short file would make FillNv12 or Psnr read past the end of the string.
    ASSERT_EQ(1280u * 720 * 3 / 2, strPic.size());
    ASSERT_EQ(640u * 360 * 3 / 2, strWant.size());
    IRdxSurface9 *pSrc = Surface(1280, 720, RDX_FMT_NV12);
    IRdxSurface9 *pDst = Surface(640, 360, RDX_FMT_NV12);
    ASSERT_TRUE(pSrc != nullptr && pDst != nullptr);
    FillNv12(pSrc, strPic, 1280, 720);
    ASSERT_EQ(0, m_pDevice->StretchRect(pSrc, nullptr, pDst, nullptr, RDX_FILTER_LINEAR));
    const std::string strGot = PlanesOf(pDst, 640, 360);
    const double dPsnr = Psnr(reinterpret_cast<const uint8_t *>(strGot.data()),
                              reinterpret_cast<const uint8_t *>(strWant.data()), strWant.size());
    std::cout << "StretchRect PSNR against ffmpeg " << dPsnr << " dB\n";
    // Two bilinear scalers need not round alike, so the bytes are not compared for equality. 35 dB
    // allows a mean square error of about 20.6, or some 4.5 levels per byte.
    EXPECT_GE(dPsnr, 35.0);
    // Source and target are one surface here, and a surface cannot be locked twice.
    EXPECT_NE(0, m_pDevice->StretchRect(pSrc, nullptr, pSrc, nullptr, RDX_FILTER_LINEAR));
    // One pixel too wide: the call has to fail and not clip the rectangle.
    const TRdxRect rcOut = {0, 0, 1281, 720};
    EXPECT_NE(0, m_pDevice->StretchRect(pSrc, &rcOut, pDst, nullptr, RDX_FILTER_LINEAR));
    pSrc->Release();
    pDst->Release();
    system(("rm -rf '" + std::string(szDir) + "'").c_str());
}

struct TBltCase {
    uint32_t dwTarget;
};

// A grey picture under a red sub-stream shown at half strength.
TEST_F(D3d9Standin, VideoProcessBltBlendsTheSubStream)
{
    IRdxVideoProcessorService *pService = ProcessorService();
    ASSERT_NE(nullptr, pService);
    IRdxSurface9 *apPic[2] = {};
    // The third argument counts back buffers, so 1 yields two surfaces and fills both entries of
    // apPic; the 0 used for pOsd yields one.
    ASSERT_EQ(0, pService->CreateSurface(320, 180, 1, RDX_FMT_NV12, 0, 0, 0, apPic, nullptr));
    IRdxSurface9 *pOsd = nullptr;
    ASSERT_EQ(0, pService->CreateSurface(160, 90, 0, RDX_FMT_A8R8G8B8, 0, 0, 0, &pOsd, nullptr));
    ASSERT_EQ(0, m_pDevice->ColorFill(apPic[0], nullptr, 0xFF808080));
    ASSERT_EQ(0, m_pDevice->ColorFill(pOsd, nullptr, 0xFFFF0000));
    const TRdxVideoDesc tDesc = {320, 180, RDX_FMT_NV12};
    uint32_t nGuids = 0;
    TRdxGuid aGuids[4];
    ASSERT_EQ(0, pService->GetVideoProcessorDeviceGuids(&tDesc, &nGuids, aGuids, 4));
    ASSERT_EQ(1u, nGuids);
    EXPECT_TRUE(RdxGuidEqual(RDX_GUID_PROGRESSIVE_DEVICE, aGuids[0]));
    // Grey (128 in every channel) is Y 126, U 128, V 128; red is Y 82, U 90, V 240.
    const int nGreyY = ((66 + 129 + 25) * 128 + 128) / 256 + 16;
    const int nRedY = (66 * 255 + 128) / 256 + 16;
    const int nRedV = (112 * 255 + 128) / 256 + 128;
    // The two targets take different ways through the blend: NV12 mixes luma and chroma
    // separately, X8R8G8B8 mixes the colour bytes directly.
    for (const uint32_t dwTarget : {static_cast<uint32_t>(RDX_FMT_NV12), static_cast<uint32_t>(RDX_FMT_X8R8G8B8)}) {
        IRdxVideoProcessor *pProc = nullptr;
        ASSERT_EQ(0, pService->CreateVideoProcessor(RDX_GUID_PROGRESSIVE_DEVICE, &tDesc, dwTarget, 1, &pProc));
        IRdxSurface9 *pTarget = Surface(320, 180, dwTarget);
        ASSERT_NE(nullptr, pTarget);
        const TRdxBltParams tParams = {{0, 0, 320, 180}, 0xFF000000};
        // The first sample is the picture and the next its sub-stream. The alpha 0.5 of an opaque
        // pixel is 127.5, rounded to 128, which is where the weights 128 and 127 below come from.
        const TRdxVideoSample aSamples[2] = {{apPic[0], {0, 0, 320, 180}, {0, 0, 320, 180}, 1.0f},
                                             {pOsd, {0, 0, 160, 90}, {0, 0, 160, 90}, 0.5f}};
        ASSERT_EQ(0, pProc->VideoProcessBlt(pTarget, &tParams, aSamples, 2));
        TRdxLockedRect tLock;
        ASSERT_EQ(0, pTarget->LockRect(&tLock, nullptr, RDX_LOCK_READONLY));
        const uint8_t *p = static_cast<const uint8_t *>(tLock.pBits);
        if (dwTarget == RDX_FMT_NV12) {
            const uint8_t *pUV = p + static_cast<size_t>(tLock.nPitch) * 180;
            // (82 x 128 + 126 x 127 + 127) / 255 = 104 for Y, and in the same way (240 x 128 + 128
            // x 127 + 127) / 255 = 184 for V.
            const int nMixY = (nRedY * 128 + nGreyY * 127 + 127) / 255;
            const int nMixV = (nRedV * 128 + 128 * 127 + 127) / 255;
            EXPECT_NEAR(nMixY, p[static_cast<size_t>(tLock.nPitch) * 40 + 40], 2);
            // Pixel (40, 40) has its chroma in row 20, pair 20; U is byte 40 and V byte 41.
            EXPECT_NEAR(nMixV, pUV[static_cast<size_t>(tLock.nPitch) * 20 + 41], 2);
            EXPECT_NEAR(nGreyY, p[static_cast<size_t>(tLock.nPitch) * 150 + 300], 2);  // outside the sub-stream
        } else {
            const uint8_t *px = p + static_cast<size_t>(tLock.nPitch) * 40 + 40 * 4;
            // The picture's grey comes back through the studio-range conversion.
            const uint8_t *pg = p + static_cast<size_t>(tLock.nPitch) * 150 + 300 * 4;
            EXPECT_NEAR(128, pg[2], 3);
            // Mixes with the grey read back at pg and not with 128, so the error of the conversion
            // is not counted again. With 128 the result would be 192 for red and 64 for green.
            EXPECT_NEAR((255 * 128 + pg[2] * 127 + 127) / 255, px[2], 2);
            EXPECT_NEAR((0 * 128 + pg[1] * 127 + 127) / 255, px[1], 2);
        }
        // The target must be free again before the refusals below, or they could fail for the lock
        // and prove nothing.
        pTarget->UnlockRect();
        const TRdxVideoSample aYuvSub[2] = {aSamples[0], {apPic[1], {0, 0, 16, 16}, {0, 0, 16, 16}, 1.0f}};
        EXPECT_NE(0, pProc->VideoProcessBlt(pTarget, &tParams, aYuvSub, 2));  // a sub-stream carries alpha
        // The array holds two samples, so the count has to be refused before a third is read.
        EXPECT_NE(0, pProc->VideoProcessBlt(pTarget, &tParams, aSamples, 3)) << "more sub-streams than made for";
        pTarget->Release();
        pProc->Release();
    }
    IRdxVideoProcessor *pProc = nullptr;
    // The identifier is a valid one but names a service and not a processor, so no processor may
    // be made.
    EXPECT_NE(0, pService->CreateVideoProcessor(RDX_IID_VIDEO_DECODER_SERVICE, &tDesc, RDX_FMT_NV12, 1, &pProc));
    apPic[0]->Release();
    apPic[1]->Release();
    pOsd->Release();
    pService->Release();
}

// szLib names the library whose counter is set, and nWant is the code expected from the one call
// that runs into the fault.
struct TFaultCase {
    const char *szLib;
    int nFault;
    int32_t nWant;
};

TEST_F(D3d9Standin, ScriptedFaultsGiveTheirCodeOnce)
{
    IRdxVideoProcessorService *pService = ProcessorService();
    ASSERT_NE(nullptr, pService);
    const TRdxVideoDesc tDesc = {64, 64, RDX_FMT_NV12};
    IRdxVideoProcessor *pProc = nullptr;
    ASSERT_EQ(0, pService->CreateVideoProcessor(RDX_GUID_PROGRESSIVE_DEVICE, &tDesc, RDX_FMT_NV12, 0, &pProc));
    IRdxSurface9 *pA = Surface(64, 64, RDX_FMT_NV12);
    IRdxSurface9 *pB = Surface(64, 64, RDX_FMT_NV12);
    ASSERT_TRUE(pA != nullptr && pB != nullptr);
    const TRdxBltParams tBlt = {{0, 0, 64, 64}, 0};
    const TRdxVideoSample tSample = {pA, {0, 0, 64, 64}, {0, 0, 64, 64}, 1.0f};
    TRdxPresentParams tParams = {64, 64, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0, 0};
    // Turns a fault into the one call that should use it up, with arguments that succeed
    // otherwise. Whatever a successful call creates is released here, so the call can be repeated
    // freely.
    auto Call = [&](int nFault) -> int32_t {
        switch (nFault) {
        case RDX_FAULT_CREATE_DEVICE: {
            IRdxDevice9Ex *p = nullptr;
            const int32_t hr = m_pD3D->CreateDeviceEx(0, 1, m_hWnd, 0, &tParams, nullptr, &p);
            if (p != nullptr) {
                p->Release();
            }
            return hr;
        }
        case RDX_FAULT_RESET:
            return m_pDevice->ResetEx(&tParams, nullptr);
        case RDX_FAULT_CREATE_SURFACE: {
            IRdxSurface9 *p = nullptr;
            const int32_t hr = m_pDevice->CreateOffscreenPlainSurface(64, 64, RDX_FMT_NV12, 0, &p, nullptr);
            if (p != nullptr) {
                p->Release();
            }
            return hr;
        }
        case RDX_FAULT_STRETCH:
            return m_pDevice->StretchRect(pA, nullptr, pB, nullptr, RDX_FILTER_POINT);
        case RDX_FAULT_BLIT:
            return pProc->VideoProcessBlt(pB, &tBlt, &tSample, 1);
        default:
            return m_pDevice->TestCooperativeLevel();
        }
    };
    // Each library compiles in counters of its own, so the blit fault has to be set in
    // librdxdxva2.so and the others in librdxd3d9.so.
    const TFaultCase aCases[] = {
        {"librdxd3d9.so", RDX_FAULT_CREATE_DEVICE, RDX_D3DERR_NOTAVAILABLE},
        {"librdxd3d9.so", RDX_FAULT_RESET, RDX_D3DERR_DEVICELOST},
        {"librdxd3d9.so", RDX_FAULT_CREATE_SURFACE, RDX_D3DERR_OUTOFVIDEOMEMORY},
        {"librdxd3d9.so", RDX_FAULT_STRETCH, RDX_D3DERR_DRIVERINTERNAL},
        {"librdxdxva2.so", RDX_FAULT_BLIT, RDX_DXVA2_E_BLIT},
    };
    for (const TFaultCase &t : aCases) {
        PRdxStandinScriptFault pfFault = FaultEntry(t.szLib);
        ASSERT_NE(nullptr, pfFault) << t.szLib;
        ASSERT_EQ(0, pfFault(t.nFault, 1));
        EXPECT_EQ(t.nWant, Call(t.nFault)) << t.nFault;
        // The count was 1, so the same call must now work. For the reset this shows that the
        // scripted DEVICELOST is only an answer and leaves no lasting loss.
        EXPECT_EQ(0, Call(t.nFault)) << t.nFault << " again";
    }
    // A lost device stays lost, and refuses work, until it is reset.
    PRdxStandinScriptFault pfFault = FaultEntry("librdxd3d9.so");
    ASSERT_EQ(0, pfFault(RDX_FAULT_DEVICE_LOST, 1));
    EXPECT_EQ(RDX_D3DERR_DEVICELOST, m_pDevice->TestCooperativeLevel());
    EXPECT_EQ(RDX_D3DERR_DEVICELOST, m_pDevice->TestCooperativeLevel());
    EXPECT_EQ(RDX_D3DERR_DEVICELOST, m_pDevice->StretchRect(pA, nullptr, pB, nullptr, RDX_FILTER_POINT));
    // The loss was set in librdxd3d9.so only, yet the processor from librdxdxva2.so has to refuse
    // too, so it must learn of it through the device.
    EXPECT_EQ(RDX_D3DERR_DEVICELOST, pProc->VideoProcessBlt(pB, &tBlt, &tSample, 1));
    // A reset brings the device level with the losses scripted so far, which ends the refusals.
    ASSERT_EQ(0, m_pDevice->ResetEx(&tParams, nullptr));
    EXPECT_EQ(0, m_pDevice->TestCooperativeLevel());
    // RDX_FAULT_COUNT is one past the last valid fault.
    EXPECT_EQ(-1, pfFault(RDX_FAULT_COUNT, 1));
    pA->Release();
    pB->Release();
    pProc->Release();
    pService->Release();
}

// The binding lets both libraries go and takes them again.
TEST(D3d9StandinLibraries, UnloadAndLoadAgain)
{
    ASSERT_NE(nullptr, GetDirect3DCreate9Ex());
    unsigned nToken = 0;
    void *pManager = nullptr;
    // Making a manager is what needs the second library, so that both are loaded for the checks
    // that follow.
    ASSERT_EQ(0, DXVA2_CreateDirect3DDeviceManager9(&nToken, &pManager));
    // Has to come before Dll_CleanUp: the code of Release lies in the library and is gone once it
    // is unmapped.
    static_cast<IRdxDeviceManager9 *>(pManager)->Release();
    ASSERT_TRUE(Mapped("librdxd3d9.so"));
    ASSERT_TRUE(Mapped("librdxdxva2.so"));
    // Counted while both libraries are loaded. An equal count after the unload means they had no
    // thread of their own running.
    const int nThreads = CountThreads();
    EXPECT_EQ(0, Dll_CleanUp());
    EXPECT_FALSE(Mapped("librdxd3d9.so"));
    EXPECT_FALSE(Mapped("librdxdxva2.so"));
    EXPECT_EQ(nThreads, CountThreads());
    // The entry has to be fetched again, because an address taken before the unload points into
    // memory that is no longer mapped.
    auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(GetDirect3DCreate9Ex());
    ASSERT_NE(nullptr, pfCreate);
    IRdxDirect3D9Ex *pD3D = nullptr;
    ASSERT_EQ(0, pfCreate(32, &pD3D));
    EXPECT_EQ(1u, pD3D->GetAdapterCount());
    // As above, the object goes before the library that holds its code.
    pD3D->Release();
    EXPECT_EQ(0, Dll_CleanUp());
}

}  // namespace
