// Render cost per frame on OpenGL: a 1080p I420 frame into a 960 x 540 X
// window through the GL renderer, beside the software renderer and a bare
// loop that only uploads the three planes into textures and blits a
// framebuffer of the frame's size into the window. Needs an X server with
// GLX: run under
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_rendix_gl
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "benchvs.h"
#include "video/render/d3dshowrect.h"
#include "video/render/drawdibshowrect.h"

namespace {

const int kW = 1920;
const int kH = 1080;
const int kCx = 960;
const int kCy = 540;

// Planes up, one blit down, one swap: the floor of what a GL renderer does.
class CBareGl {
public:
    bool Open(Display *pDisplay, Window wnd)
    {
        m_pDisplay = pDisplay;
        m_wnd = wnd;
        int anAttr[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
        XVisualInfo *pVi = glXChooseVisual(pDisplay, DefaultScreen(pDisplay), anAttr);
        if (pVi == nullptr) {
            return false;
        }
        m_ctx = glXCreateContext(pDisplay, pVi, nullptr, True);
        XFree(pVi);
        if (m_ctx == nullptr || !glXMakeCurrent(pDisplay, wnd, m_ctx)) {
            return false;
        }
        const TVPGlFuncs *pf = VPGlFuncs();
        glGenTextures(4, m_anTex);
        const int anW[3] = {kW, kW / 2, kW / 2};
        const int anH[3] = {kH, kH / 2, kH / 2};
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, m_anTex[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, anW[i], anH[i], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, m_anTex[3]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        pf->GenFramebuffers(1, &m_nFbo);
        pf->BindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
        pf->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_anTex[3], 0);
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glXMakeCurrent(pDisplay, None, nullptr);
        return true;
    }
    void Frame(const uint8_t *pFrame)
    {
        const TVPGlFuncs *pf = VPGlFuncs();
        glXMakeCurrent(m_pDisplay, m_wnd, m_ctx);
        const uint8_t *apPlane[3] = {pFrame, pFrame + kW * kH, pFrame + kW * kH * 5 / 4};
        const int anW[3] = {kW, kW / 2, kW / 2};
        const int anH[3] = {kH, kH / 2, kH / 2};
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, m_anTex[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, anW[i], anH[i], GL_RED, GL_UNSIGNED_BYTE, apPlane[i]);
        }
        pf->BindFramebuffer(GL_READ_FRAMEBUFFER, m_nFbo);
        pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        pf->BlitFramebuffer(0, 0, kW, kH, 0, kCy, kCx, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        glXSwapBuffers(m_pDisplay, m_wnd);
        glFinish();
        glXMakeCurrent(m_pDisplay, None, nullptr);
    }
    void Close()
    {
        if (m_ctx != nullptr) {
            glXMakeCurrent(m_pDisplay, m_wnd, m_ctx);
            VPGlFuncs()->DeleteFramebuffers(1, &m_nFbo);
            glDeleteTextures(4, m_anTex);
            glXMakeCurrent(m_pDisplay, None, nullptr);
            glXDestroyContext(m_pDisplay, m_ctx);
            m_ctx = nullptr;
        }
    }

private:
    Display *m_pDisplay = nullptr;
    Window m_wnd = 0;
    GLXContext m_ctx = nullptr;
    GLuint m_anTex[4] = {};
    GLuint m_nFbo = 0;
};

Window MakeWindow(Display *pDisplay, int x)
{
    const Window wnd = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), x, 0, kCx, kCy, 0, 0, 0);
    XMapWindow(pDisplay, wnd);
    XSync(pDisplay, False);
    return wnd;
}

void BM_GlRenderer1080pInto960x540(benchmark::State &state)
{
    // xvfb-run may still be bringing its server up: two seconds of tries.
    Display *pDisplay = nullptr;
    for (int i = 0; i < 20 && pDisplay == nullptr; ++i) {
        pDisplay = XOpenDisplay(nullptr);
        if (pDisplay == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (pDisplay == nullptr || !VPD3DStartup()) {
        state.SkipWithError("no X server with GLX: run under xvfb-run");
        return;
    }
    const Window wndGl = MakeWindow(pDisplay, 0);
    const Window wndSoft = MakeWindow(pDisplay, kCx);
    const Window wndBare = MakeWindow(pDisplay, 0);

    // A moving gradient, so no step can skip work on a flat picture.
    std::vector<uint8_t> vFrame(static_cast<size_t>(kW) * kH * 3 / 2);
    for (size_t i = 0; i < vFrame.size(); ++i) {
        vFrame[i] = static_cast<uint8_t>((i * 13 + i / kW) & 0xFF);
    }
    __tVXFrameInfo tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    tFrame.pData = vFrame.data();
    tFrame.dwDataLen = static_cast<uint32_t>(vFrame.size());
    tFrame.dwPicFormat = RDX_PIC_I420;
    tFrame.wWidth = kW;
    tFrame.wHeight = kH;

    TVPRegionParam regionGl;
    memset(&regionGl, 0, sizeof(regionGl));
    regionGl.ClrWndMode = 4;
    regionGl.nDispBufCount = 1;
    regionGl.Zoomsmooth = 1;
    TVPRegionParam regionSoft = regionGl;
    CD3DShowRect gl(&regionGl);
    CDrawDibShowRect soft(&regionSoft);
    CBareGl bare;
    if (gl.Init(wndGl, nullptr, 0, kW, kH, 1) != 0 || soft.Init(wndSoft, nullptr, 0, kW, kH, 1) != 0 ||
        !bare.Open(pDisplay, wndBare)) {
        state.SkipWithError("a renderer did not start");
        return;
    }
    int nFailures = 0;
    double dGl = 0;
    double dSoft = 0;
    double dBare = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        nFailures += gl.InputFrame(&tFrame, 0) != 0;
        const auto t1 = std::chrono::steady_clock::now();
        nFailures += soft.InputFrame(&tFrame, 0) != 0;
        const auto t2 = std::chrono::steady_clock::now();
        bare.Frame(vFrame.data());
        const auto t3 = std::chrono::steady_clock::now();
        dGl += benchvs::Seconds(t0, t1);
        dSoft += benchvs::Seconds(t1, t2);
        dBare += benchvs::Seconds(t2, t3);
        state.SetIterationTime(benchvs::Seconds(t0, t1));
    }
    const double dFrames = static_cast<double>(state.iterations());
    state.counters["ours_frames"] = dFrames / dGl;
    state.counters["software_frames"] = dFrames / dSoft;
    state.counters["bare_upload_blit_frames"] = dFrames / dBare;
    state.counters["ratio"] = dBare / dGl;
    if (nFailures != 0) {
        state.SkipWithError("a renderer failed frames");
    }
    bare.Close();
    gl.Uninit();
    soft.Uninit();
    XDestroyWindow(pDisplay, wndGl);
    XDestroyWindow(pDisplay, wndSoft);
    XDestroyWindow(pDisplay, wndBare);
    XCloseDisplay(pDisplay);
}
BENCHMARK(BM_GlRenderer1080pInto960x540)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
