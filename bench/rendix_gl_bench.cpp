// Render cost per frame on OpenGL: a 1080p I420 frame into a 960 x 540 X
// window through the GL renderer, beside a plain GL loop doing the same work
// (the three planes uploaded into textures, a YUV-to-RGB shader drawing the
// frame's size into a framebuffer, that framebuffer blitted into the window,
// swap, finish), in one run, taking turns at going first; the software
// renderer and a bare upload-and-blit loop (no colour conversion: a floor,
// not a reference) for scale. And the renderer's texture path (colour set,
// OSD on) beside its surface path. Needs an X server with GLX: run under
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

// The window is half the frame in each direction, so every present scales 2:1, and four such
// windows tile a 1920 x 1080 screen exactly.
const int kW = 1920;
const int kH = 1080;
const int kCx = 960;
const int kCy = 540;

// Planes up, optionally a YUV-to-RGB shader draw of the frame's size into
// a framebuffer, one blit down, one swap.
class CPlainGl {
public:
    // Creates the context on wnd and all the textures and the framebuffer in it, then lets the
    // context go again, because every renderer in a run takes its turn on the same thread. Frame
    // and Close make it current for themselves. False means that Frame must not be called.
    bool Open(Display *pDisplay, Window wnd, bool bShader)
    {
        m_pDisplay = pDisplay;
        m_wnd = wnd;
        m_bShader = bShader;
        // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, the sizes take one, and None
        // ends the list. glXSwapBuffers in Frame needs the double buffer.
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
        // Names 0 to 2 are the Y, U and V planes; name 3 is the RGBA picture behind the
        // framebuffer.
        glGenTextures(4, m_anTex);
        // I420 halves the chroma both ways: Y is 1920 x 1080, U and V are 960 x 540 each.
        const int anW[3] = {kW, kW / 2, kW / 2};
        const int anH[3] = {kH, kH / 2, kH / 2};
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, m_anTex[i]);
            // The default minifying filter expects mipmaps; with only level 0 present the texture
            // would be incomplete and the shader would read black.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // A null pointer reserves the storage only. Frame fills it with glTexSubImage2D, so no
            // frame pays for an allocation.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, anW[i], anH[i], 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
        // No filters here: this texture is only drawn into and blitted from, never sampled by the
        // shader.
        glBindTexture(GL_TEXTURE_2D, m_anTex[3]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        pf->GenFramebuffers(1, &m_nFbo);
        pf->BindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
        pf->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_anTex[3], 0);
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Plane rows are packed without padding, while GL assumes rows aligned to 4 bytes by
        // default. The setting belongs to the context, so once is enough.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Without the shader m_nProgram stays 0, which is how Close knows there is no program to
        // delete.
        bool bOk = !bShader || BuildProgram();
        glXMakeCurrent(pDisplay, None, nullptr);
        return bOk;
    }
    // Uploads the planes, converts them into texture 3 if there is a shader, then blits that
    // texture to the window and waits for the end of it. In the bare case nothing is drawn into
    // texture 3, so what reaches the window is not the frame; only the cost of the steps counts
    // there.
    void Frame(const uint8_t *pFrame)
    {
        const TVPGlFuncs *pf = VPGlFuncs();
        glXMakeCurrent(m_pDisplay, m_wnd, m_ctx);
        // U starts after 1920 * 1080 = 2073600 bytes of Y, and V a quarter of that later, at
        // 2592000. The whole frame is 3110400 bytes, and pFrame must hold them all.
        const uint8_t *apPlane[3] = {pFrame, pFrame + kW * kH, pFrame + kW * kH * 5 / 4};
        const int anW[3] = {kW, kW / 2, kW / 2};
        const int anH[3] = {kH, kH / 2, kH / 2};
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, m_anTex[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, anW[i], anH[i], GL_RED, GL_UNSIGNED_BYTE, apPlane[i]);
        }
        if (m_bShader) {
            pf->BindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
            glViewport(0, 0, kW, kH);
            pf->UseProgram(m_nProgram);
            for (int i = 0; i < 3; ++i) {
                // Unit i has to match the sampler numbers that BuildProgram stored: 0 for Y, 1 for
                // U, 2 for V.
                pf->ActiveTexture(GL_TEXTURE0 + i);
                glBindTexture(GL_TEXTURE_2D, m_anTex[i]);
            }
            // Back to unit 0, so that the binds of the next frame's upload loop do not disturb
            // units 1 and 2.
            pf->ActiveTexture(GL_TEXTURE0);
            // No vertex buffer is bound: the vertex shader works out the four corners from
            // gl_VertexID.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            pf->UseProgram(0);
        }
        pf->BindFramebuffer(GL_READ_FRAMEBUFFER, m_nFbo);
        pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, kCx, kCy);
        // The target's y runs from 540 down to 0, which turns the picture over. Row 0 of the frame
        // is its top but lands at GL's bottom, so without the swap the window would show it upside
        // down. GL_LINEAR smooths the 2:1 reduction.
        pf->BlitFramebuffer(0, 0, kW, kH, 0, kCy, kCx, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        glXSwapBuffers(m_pDisplay, m_wnd);
        // GL calls may return before the work is done; waiting here puts the whole cost of the
        // frame inside the time measured for it.
        glFinish();
        glXMakeCurrent(m_pDisplay, None, nullptr);
    }
    // The GL objects can be deleted only while their context is current, so this has to run before
    // the window is destroyed and the display closed. Without a context it does nothing, and
    // clearing m_ctx makes a second call do nothing too.
    void Close()
    {
        if (m_ctx != nullptr) {
            glXMakeCurrent(m_pDisplay, m_wnd, m_ctx);
            VPGlFuncs()->DeleteFramebuffers(1, &m_nFbo);
            glDeleteTextures(4, m_anTex);
            if (m_nProgram != 0) {
                VPGlFuncs()->DeleteProgram(m_nProgram);
            }
            glXMakeCurrent(m_pDisplay, None, nullptr);
            glXDestroyContext(m_pDisplay, m_ctx);
            m_ctx = nullptr;
        }
    }

private:
    // A strip over the whole target from the vertex number alone; BT.601
    // limited-range YUV to RGB.
    bool BuildProgram()
    {
        const TVPGlFuncs *pf = VPGlFuncs();
        // Vertices 0, 1, 2, 3 give p = (0,0), (1,0), (0,1), (1,1). Scaled by 2 and moved by -1
        // they become the corners from (-1,-1) to (1,1), which a four-vertex strip joins into the
        // full target.
        const char *szVs =
            "#version 130\n"
            "out vec2 vUv;\n"
            "void main() {\n"
            "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
            "  vUv = p;\n"
            "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        // 0.0625 takes off the black level of 16 and 1.164 stretches what is left. White, Y = 235,
        // reads as 0.9216, and (0.9216 - 0.0625) * 1.164 is about 1.0. Chroma is centred on 0 by
        // taking off 0.5, and the clamp catches combinations that fall outside RGB.
        const char *szFs =
            "#version 130\n"
            "in vec2 vUv;\n"
            "uniform sampler2D Y;\n"
            "uniform sampler2D U;\n"
            "uniform sampler2D V;\n"
            "out vec4 oColour;\n"
            "void main() {\n"
            "  float y = 1.164 * (texture(Y, vUv).r - 0.0625);\n"
            "  float u = texture(U, vUv).r - 0.5;\n"
            "  float v = texture(V, vUv).r - 0.5;\n"
            "  oColour = vec4(clamp(vec3(y + 1.596 * v, y - 0.392 * u - 0.813 * v, y + 2.017 * u), 0.0, 1.0), 1.0);\n"
            "}\n";
        GLuint anShader[2] = {pf->CreateShader(GL_VERTEX_SHADER), pf->CreateShader(GL_FRAGMENT_SHADER)};
        const char *aszSource[2] = {szVs, szFs};
        m_nProgram = pf->CreateProgram();
        for (int i = 0; i < 2; ++i) {
            pf->ShaderSource(anShader[i], 1, &aszSource[i], nullptr);
            pf->CompileShader(anShader[i]);
            pf->AttachShader(m_nProgram, anShader[i]);
        }
        pf->LinkProgram(m_nProgram);
        // A shader that is still attached is only marked here; it goes when the program is
        // deleted.
        pf->DeleteShader(anShader[0]);
        pf->DeleteShader(anShader[1]);
        // One check covers both steps, as a shader that did not compile also makes the link fail.
        GLint nOk = 0;
        pf->GetProgramiv(m_nProgram, GL_LINK_STATUS, &nOk);
        if (!nOk) {
            return false;
        }
        // Uniform1i writes to the program in use, hence the bind around it. The values stay with
        // the program, so Frame does not set them again.
        pf->UseProgram(m_nProgram);
        pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "Y"), 0);
        pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "U"), 1);
        pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "V"), 2);
        pf->UseProgram(0);
        return true;
    }

    Display *m_pDisplay = nullptr;
    Window m_wnd = 0;
    GLXContext m_ctx = nullptr;
    // Planes Y, U, V, then the RGBA target. These names mean something only in m_ctx.
    GLuint m_anTex[4] = {};
    GLuint m_nFbo = 0;
    GLuint m_nProgram = 0;
    bool m_bShader = false;
};

// Each window in a quarter of its own: a window under another would have its
// presents clipped away by the server.
Window MakeWindow(Display *pDisplay, int x, int y)
{
    const Window wnd = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), x, y, kCx, kCy, 0, 0, 0);
    XMapWindow(pDisplay, wnd);
    // Waits until the server has handled the requests. The renderers are given only the window's
    // id, so the window must exist on the server before another connection names it.
    XSync(pDisplay, False);
    return wnd;
}

// Four renderers share one loop as two pairs: the GL renderer with the shader reference, and the
// software renderer with the bare loop. Each side adds up its own wall time, and the counters come
// from those sums after the loop.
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
    const Window wndGl = MakeWindow(pDisplay, 0, 0);
    const Window wndSoft = MakeWindow(pDisplay, kCx, 0);
    const Window wndRef = MakeWindow(pDisplay, 0, kCy);
    const Window wndBare = MakeWindow(pDisplay, kCx, kCy);

    // A moving gradient, so no step can skip work on a flat picture.
    std::vector<uint8_t> vFrame(static_cast<size_t>(kW) * kH * 3 / 2);
    // Neighbouring bytes differ by 13 and each row of 1920 adds 1 more: byte 0 is 0, byte 1 is 13,
    // byte 1920 is 129. The fill runs through the chroma planes as well, and the same buffer
    // serves every iteration.
    for (size_t i = 0; i < vFrame.size(); ++i) {
        vFrame[i] = static_cast<uint8_t>((i * 13 + i / kW) & 0xFF);
    }
    __tVXFrameInfo tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    // The frame only points into vFrame, which has to stay alive and unresized through the loop.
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
    // A copy, so both renderers start from equal settings while each gets a region of its own.
    TVPRegionParam regionSoft = regionGl;
    CD3DShowRect gl(&regionGl);
    CDrawDibShowRect soft(&regionSoft);
    CPlainGl ref;
    CPlainGl bare;
    // The tests stop at the first failure, so a later renderer is not started once an earlier one
    // has failed.
    if (gl.Init(wndGl, nullptr, 0, kW, kH, 1) != 0 || soft.Init(wndSoft, nullptr, 0, kW, kH, 1) != 0 ||
        !ref.Open(pDisplay, wndRef, true) || !bare.Open(pDisplay, wndBare, false)) {
        state.SkipWithError("a renderer did not start");
        return;
    }
    // Failures are only counted inside the timed calls and reported once after the loop.
    int nFailures = 0;
    double dGl = 0;
    double dRef = 0;
    double dSoft = 0;
    double dBare = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        // Only this pair sets the iteration time. The second pair passes the same nTurn and then
        // advances it, so both pairs use the same turn number within an iteration.
        state.SetIterationTime(benchvs::InTurn(
            nTurn, benchvs::WallNow, [&] { nFailures += gl.InputFrame(&tFrame, 0) != 0; },
            [&] { ref.Frame(vFrame.data()); }, &dGl, &dRef));
        // The two for scale, in turn too.
        benchvs::InTurn(
            nTurn++, benchvs::WallNow, [&] { nFailures += soft.InputFrame(&tFrame, 0) != 0; },
            [&] { bare.Frame(vFrame.data()); }, &dSoft, &dBare);
    }
    // Each counter divides the frames by that side's own total. The ratio compares times, so above
    // 1 the GL renderer is faster: 6 s for the reference against 5 s for ours gives 1.2.
    const double dFrames = static_cast<double>(state.iterations());
    state.counters["ours_frames"] = dFrames / dGl;
    state.counters["shader_ref_frames"] = dFrames / dRef;
    state.counters["ratio"] = dRef / dGl;
    state.counters["software_frames"] = dFrames / dSoft;
    state.counters["bare_upload_blit_frames"] = dFrames / dBare;
    if (nFailures != 0) {
        state.SkipWithError("a renderer failed frames");
    }
    // All four let go of their windows before these are destroyed, and the display closes last
    // because ref and bare still use it in Close.
    ref.Close();
    bare.Close();
    gl.Uninit();
    soft.Uninit();
    XDestroyWindow(pDisplay, wndGl);
    XDestroyWindow(pDisplay, wndSoft);
    XDestroyWindow(pDisplay, wndRef);
    XDestroyWindow(pDisplay, wndBare);
    XCloseDisplay(pDisplay);
}
// With manual time the two-second minimum counts only what SetIterationTime is given, so the
// software and bare frames lengthen the real run.
BENCHMARK(BM_GlRenderer1080pInto960x540)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->MinTime(2.0);

// The texture path with a colour set and a bitmap OSD on, beside the
// surface path of the same renderer kind: what adjusting the picture costs.
void BM_GlTexturePathColourAndOsd(benchmark::State &state)
{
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
    const Window wndTex = MakeWindow(pDisplay, 0, 0);
    const Window wndSurf = MakeWindow(pDisplay, kCx, 0);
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
    // A 400 x 60 OSD bitmap, half of it transparent.
    const int nOsdW = 400;
    const int nOsdH = 60;
    // A BMP has a 14-byte file header and a 40-byte info header, 54 in all, then 4 bytes a pixel:
    // 54 + 400 * 60 * 4 = 96054 bytes.
    std::vector<uint8_t> vBmp(54 + nOsdW * nOsdH * 4, 0);
    // These six words fill bytes 2 to 25: file size, reserved, pixel offset, info header size,
    // width, height. They go in by memcpy because offset 2 is not aligned for 32-bit words. Bytes
    // 26 and 28 then hold one plane and 32 bits a pixel; the other header fields stay 0.
    const uint32_t adwHead[] = {static_cast<uint32_t>(vBmp.size()), 0, 54, 40, nOsdW, nOsdH};
    memcpy(&vBmp[2], adwHead, sizeof(adwHead));
    vBmp[0] = 'B';
    vBmp[1] = 'M';
    vBmp[26] = 1;
    vBmp[28] = 32;
    for (int i = 0; i < nOsdW * nOsdH; ++i) {
        // Columns 0 to 199 are green with a top (alpha) byte of 0xff, columns 200 to 399 are all
        // zero.
        const uint32_t dw = (i % nOsdW) < nOsdW / 2 ? 0xff20c020u : 0;
        memcpy(&vBmp[54 + i * 4], &dw, 4);
    }
    TVPRegionParam regionSurf;
    memset(&regionSurf, 0, sizeof(regionSurf));
    regionSurf.ClrWndMode = 4;
    regionSurf.nDispBufCount = 1;
    regionSurf.Zoomsmooth = 1;
    regionSurf.nBrightness = regionSurf.nContrast = regionSurf.nSaturation = regionSurf.nHue = 64;
    // Taken after the shared settings, so the two regions differ only in the OSD fields set below.
    TVPRegionParam regionTex = regionSurf;
    regionTex.nOsdType = 1;
    regionTex.nOsdOn = 1;
    // The region refers to vBmp's own bytes, so vBmp must neither go away nor be resized while tex
    // is in use.
    regionTex.pOsdBmp = vBmp.data();
    regionTex.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    // Left, top, right, bottom: 20, 20, 420, 80, which is exactly the bitmap's 400 x 60.
    regionTex.nOsdPos[0] = 20;
    regionTex.nOsdPos[1] = 20;
    regionTex.nOsdPos[2] = 20 + nOsdW;
    regionTex.nOsdPos[3] = 20 + nOsdH;
    CD3DShowRect tex(&regionTex);
    CD3DShowRect surf(&regionSurf);
    // SetColor comes after Init and only on tex; its four values all differ from the 64 that surf
    // keeps.
    if (tex.Init(wndTex, nullptr, 0, kW, kH, 1) != 0 || surf.Init(wndSurf, nullptr, 0, kW, kH, 1) != 0 ||
        tex.SetColor(80, 72, 90, 50) != 0) {
        state.SkipWithError("a renderer did not start");
        return;
    }
    int nFailures = 0;
    double dTex = 0;
    double dSurf = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        state.SetIterationTime(benchvs::InTurn(
            nTurn++, benchvs::WallNow, [&] { nFailures += tex.InputFrame(&tFrame, 0) != 0; },
            [&] { nFailures += surf.InputFrame(&tFrame, 0) != 0; }, &dTex, &dSurf));
    }
    const double dFrames = static_cast<double>(state.iterations());
    state.counters["texture_path_frames"] = dFrames / dTex;
    state.counters["surface_path_frames"] = dFrames / dSurf;
    // Below 1 the texture path is the slower one: 4 s for surf against 5 s for tex gives 0.8.
    state.counters["ratio"] = dSurf / dTex;
    // The comparison means something only if tex really went through the shader with its OSD
    // texture and surf did not, so a run on the wrong path is reported as an error even when no
    // frame failed.
    if (nFailures != 0 || tex.ShaderPath() != 1 || surf.ShaderPath() != 0 || !tex.HasOsdTexture()) {
        state.SkipWithError("a renderer failed frames or took the other path");
    }
    tex.Uninit();
    surf.Uninit();
    XDestroyWindow(pDisplay, wndTex);
    XDestroyWindow(pDisplay, wndSurf);
    XCloseDisplay(pDisplay);
}
BENCHMARK(BM_GlTexturePathColourAndOsd)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
