// Render cost per frame: a 1080p I420 frame into a 960 x 540 X window through
// the software renderer and through the shared-memory image renderer, beside
// libswscale's conversion and scale plus one XPutImage of the same frame. Needs an X server: run under
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_rendix_render
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "benchvs.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/drawdibshowrect.h"

namespace {

// Times how long one picture takes to reach an X window, with the same input picture and the same
// target size on each side. One benchmark function opens the display, makes the window and fills a
// single I420 buffer, which the renderers get through a frame record and libswscale through plane
// pointers. Failed frames are summed over the run and turned into an error at the end, so that
// figures from a failing renderer do not pass as results.
const int kW = 1920;
const int kH = 1080;
const int kCx = 960;
const int kCy = 540;

void BM_Renderer1080pInto960x540(benchmark::State &state)
{
    // xvfb-run may still be bringing its server up: two seconds of tries.
    Display *pDisplay = nullptr;
    for (int i = 0; i < 20 && pDisplay == nullptr; ++i) {
        pDisplay = XOpenDisplay(nullptr);
        if (pDisplay == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (pDisplay == nullptr) {
        state.SkipWithError("no X server: run under xvfb-run");
        return;
    }
    const int nScreen = DefaultScreen(pDisplay);
    const Window wnd =
        XCreateSimpleWindow(pDisplay, RootWindow(pDisplay, nScreen), 0, 0, kCx, kCy, 0, 0, 0);
    XMapWindow(pDisplay, wnd);
    // Init gets only the window id and not this connection, so the server must know the window by
    // then: XSync sends the requests above and waits until they are processed.
    XSync(pDisplay, False);

    // A moving gradient, so no step can skip work on a flat picture.
    std::vector<uint8_t> vFrame(static_cast<size_t>(kW) * kH * 3 / 2);
    // Each byte depends on its position plus its row number: row 0 starts at 0, row 1 at 1920 * 13
    // + 1 = 24961, which the mask cuts to 129.
    for (size_t i = 0; i < vFrame.size(); ++i) {
        vFrame[i] = static_cast<uint8_t>((i * 13 + i / kW) & 0xFF);
    }
    __tVXFrameInfo tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    // The record only points into vFrame, so the vector has to outlive the InputFrame calls. The
    // length is 1920 * 1080 * 3 / 2 = 3110400 bytes.
    tFrame.pData = vFrame.data();
    tFrame.dwDataLen = static_cast<uint32_t>(vFrame.size());
    tFrame.dwPicFormat = RDX_PIC_I420;
    tFrame.wWidth = kW;
    tFrame.wHeight = kH;

    TVPRegionParam region;
    memset(&region, 0, sizeof(region));
    region.ClrWndMode = 4;
    CDrawDibShowRect render(&region);
    if (render.Init(wnd, nullptr, 0, kW, kH, 1) != 0) {
        state.SkipWithError("renderer did not start");
        return;
    }

    SwsContext *pSws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kCx, kCy, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                      nullptr, nullptr);
    std::vector<uint8_t> vOut(static_cast<size_t>(kCx) * kCy * 4);
    GC gc = XCreateGC(pDisplay, wnd, 0, nullptr);
    // The image wraps vOut without a copy, so whatever sws_scale writes there is what XPutImage
    // sends. A row is 960 * 4 = 3840 bytes.
    XImage *pImage = XCreateImage(pDisplay, DefaultVisual(pDisplay, nScreen), DefaultDepth(pDisplay, nScreen),
                                  ZPixmap, 0, reinterpret_cast<char *>(vOut.data()), kCx, kCy, 32, kCx * 4);
    // The planes lie back to back: U starts at 2073600, and V a quarter of the luma size later, at
    // 2592000.
    const uint8_t *apSrc[3] = {vFrame.data(), vFrame.data() + kW * kH, vFrame.data() + kW * kH * 5 / 4};
    const int anSrcStride[3] = {kW, kW / 2, kW / 2};
    uint8_t *apDst[1] = {vOut.data()};
    const int anDstStride[1] = {kCx * 4};

    int nFailures = 0;
    // XPutImage may only queue the request; the XSync after it makes the measured time include the
    // server's handling of the picture.
    auto fReference = [&] {
        sws_scale(pSws, apSrc, anSrcStride, 0, kH, apDst, anDstStride);
        XPutImage(pDisplay, wnd, gc, pImage, 0, 0, 0, 0, kCx, kCy);
        XSync(pDisplay, False);
    };
    if (state.range(0) == 0) {
        benchvs::RunBeside(
            state, 1, "frames", "swscale_xputimage", 1, [&] { nFailures += render.InputFrame(&tFrame, 0) != 0; },
            fReference);
    } else {
        // The shared-memory image renderer, beside the software renderer and
        // the reference in the same loop.
        VPDDrawStartup();
        TVPRegionParam regionShm;
        memset(&regionShm, 0, sizeof(regionShm));
        regionShm.ClrWndMode = 4;
        CDDrawShowRect image(&regionShm);
        if (image.Init(wnd, nullptr, 0, kW, kH, 1) != 0) {
            state.SkipWithError("image renderer did not start");
            return;
        }
        double dImage = 0;
        double dSoft = 0;
        double dRef = 0;
        // The three sides share their clock readings, so each one ends where the next begins. Only
        // the image renderer's time goes to SetIterationTime; the others appear as counters.
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            nFailures += image.InputFrame(&tFrame, 0) != 0;
            const auto t1 = std::chrono::steady_clock::now();
            nFailures += render.InputFrame(&tFrame, 0) != 0;
            const auto t2 = std::chrono::steady_clock::now();
            fReference();
            const auto t3 = std::chrono::steady_clock::now();
            dImage += benchvs::Seconds(t0, t1);
            dSoft += benchvs::Seconds(t1, t2);
            dRef += benchvs::Seconds(t2, t3);
            state.SetIterationTime(benchvs::Seconds(t0, t1));
        }
        const double dFrames = static_cast<double>(state.iterations());
        state.counters["ours_frames"] = dFrames / dImage;
        state.counters["software_frames"] = dFrames / dSoft;
        state.counters["swscale_xputimage_frames"] = dFrames / dRef;
        // Above 1 means the image renderer is the faster: 4 ms for the reference against 2 ms
        // gives 2.
        state.counters["ratio"] = dRef / dImage;
        state.counters["shared"] = image.WindowSurfaceShared() ? 1 : 0;
    }
    if (nFailures != 0) {
        state.SkipWithError("the renderer failed frames");
    }
    // XDestroyImage frees the data pointer too, but that memory belongs to vOut, so it is detached
    // first.
    pImage->data = nullptr;
    XDestroyImage(pImage);
    XFreeGC(pDisplay, gc);
    sws_freeContext(pSws);
    render.Uninit();
    XDestroyWindow(pDisplay, wnd);
    XCloseDisplay(pDisplay);
}
// Argument 0: the software renderer; 1: the shared-memory image renderer.
BENCHMARK(BM_Renderer1080pInto960x540)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
