/*
 * Draws video frames into an X11 window with OpenGL through an off-screen back buffer that stores
 * the top row first. System-memory frames are uploaded as YUV planes, converted to RGB in a slot
 * of a surface ring, scaled into the back buffer and blitted to the window; decoder surfaces take
 * the same steps through one separate target. InputFrame builds or rebuilds the context, chooses
 * between plain and colour-adjusted drawing, and either shows the frame or leaves it for
 * RenderAFrame, while Refresh redraws what was shown last. GL work needs the context current, and
 * the three entry points release it when they return.
 */
#include "video/render/d3dshowrect.h"

#include <string.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <libyuv.h>

#include "rdxlog.h"
#include "rdxtime.h"
#include "x11window.h"

namespace {

const char *const kMod = "VideoPlayer";

int NowMs()
{
    return static_cast<int>(VDMilliseconds());
}

// Cuts the fraction off and clears the lowest bit, so crop edges land on even pixels, where a 2 x
// 2 chroma block begins: 101.7 becomes 101 and then 100.
int Even(double d)
{
    return static_cast<int>(d) & ~1;
}

// Builds a full-target quad from gl_VertexID alone, so the draw needs no vertex buffer. IDs 0 to 3
// give (0,0), (1,0), (0,1) and (1,1); ID 3 ends at clip position (1,1). The texture coordinate
// equals the corner without a flip, so the first uploaded row becomes row 0 of the target.
const char *const kVertex =
    "#version 130\n"
    "out vec2 vUv;\n"
    "void main() {\n"
    "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
    "  vUv = p;\n"
    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// Limited-range BT.601, as the decoders deliver it; NV12 keeps both chroma
// samples in one two-channel plane.
const char *const kFragment =
    "#version 130\n"
    "in vec2 vUv;\n"
    "uniform sampler2D tY;\n"
    "uniform sampler2D tU;\n"
    "uniform sampler2D tV;\n"
    "uniform int nNv12;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "  float y = 1.164383 * (texture(tY, vUv).r - 0.062745);\n"
    "  vec2 c = nNv12 != 0 ? texture(tU, vUv).rg : vec2(texture(tU, vUv).r, texture(tV, vUv).r);\n"
    "  c -= 0.501961;\n"
    "  vec3 rgb = vec3(y + 1.596027 * c.y, y - 0.391762 * c.x - 0.812968 * c.y, y + 2.017232 * c.x);\n"
    "  oColour = vec4(clamp(rgb, 0.0, 1.0), 1.0);\n"
    "}\n";

// GL failures in the device's terms: out of memory, and anything else.
int GlError(int nOther)
{
    int nRet = 0;
    // GL may hold several error flags, so the loop drains them all and leaves none to be blamed on
    // a later call. Out of memory wins in either order: it overwrites an earlier nOther, and a
    // later error finds nRet already set.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (e == GL_OUT_OF_MEMORY) {
            nRet = VX_GL_E_OUTOFVIDEOMEMORY;
        } else if (nRet == 0) {
            nRet = nOther;
        }
    }
    return nRet;
}

// Returns 0 when compilation fails, with the shader object already deleted. Otherwise the caller
// owns the shader and has to delete it after linking.
GLuint Compile(const TVPGlFuncs *pf, GLenum nType, const char *szSource)
{
    const GLuint n = pf->CreateShader(nType);
    pf->ShaderSource(n, 1, &szSource, nullptr);
    pf->CompileShader(n);
    GLint nOk = 0;
    pf->GetShaderiv(n, GL_COMPILE_STATUS, &nOk);
    if (!nOk) {
        pf->DeleteShader(n);
        return 0;
    }
    return n;
}

// Writes a 32-bit BMP into pFile, replacing its contents. The source has to be tightly packed BGRA
// with nWidth * 4 bytes per row; such rows are already multiples of four bytes, so the format asks
// for no padding.
void PutBmp(std::vector<uint8_t> *pFile, const uint8_t *pTopDown, int nWidth, int nHeight)
{
    const uint32_t dwImage = static_cast<uint32_t>(nWidth) * nHeight * 4;
    pFile->assign(VX_BMP_HEADER + dwImage, 0);
    uint8_t *p = pFile->data();
    // BMP fields are little-endian, so the value is stored byte by byte, lowest first, whatever
    // the host order: 40 becomes 28 00 00 00 in hex.
    auto put32 = [](uint8_t *q, uint32_t dw) {
        for (int i = 0; i < 4; ++i) {
            q[i] = static_cast<uint8_t>(dw >> (8 * i));
        }
    };
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, dwImage + VX_BMP_HEADER);
    put32(p + 10, VX_BMP_HEADER);
    put32(p + 14, 40);
    put32(p + 18, static_cast<uint32_t>(nWidth));
    put32(p + 22, static_cast<uint32_t>(nHeight));
    // The plane count and the bit depth are 16-bit fields. One byte each is enough, as the buffer
    // was filled with zeros.
    p[26] = 1;
    p[28] = 32;
    put32(p + 34, dwImage);
    // A positive BMP height means that the bottom row comes first, so the rows are written in
    // reverse. In a 2 x 2 picture, source row 0 goes 8 bytes past the header and row 1 directly
    // behind it.
    for (int y = 0; y < nHeight; ++y) {
        memcpy(p + VX_BMP_HEADER + static_cast<size_t>(nHeight - 1 - y) * nWidth * 4,
               pTopDown + static_cast<size_t>(y) * nWidth * 4, static_cast<size_t>(nWidth) * 4);
    }
}

}  // namespace

// Creates no GL objects; the context comes with the first frame. The Zoomsmooth and FourceLiner
// settings are read here and apply only when they equal 1; a null region leaves both off.
CD3DShowRect::CD3DShowRect(TVPRegionParam *pRegion)
    : CShowRect(pRegion, VX_RENDER_D3D),
      m_pContext(nullptr),
      m_pDirectDevice(nullptr),
      m_rcDirect{0, 0, 0, 0},
      m_tLastDirect{},
      m_tLastDesc{},
      m_bHaveDirect(false),
      m_anPlane{0, 0, 0},
      m_nPlaneWidth(0),
      m_nPlaneHeight(0),
      m_nPlaneKind(0),
      m_nProgram(0),
      m_bZoomSmooth(pRegion != nullptr && pRegion->Zoomsmooth == 1),
      m_bForceLinear(pRegion != nullptr && pRegion->FourceLiner == 1),
      m_nShaderPath(0),
      m_bColorDirty(0),
      m_bGeometryDirty(0),
      m_nSurKind(VX_SURF_NONE),
      m_nCreateVb(2),
      m_nSwapInterval(-1),
      m_nDeviceBuilds(0),
      m_bSimLost(false),
      m_nSeamWidth(0),
      m_nSeamHeight(0),
      m_nLastFilter(-1),
      m_nTexMode(VX_TEX_NONE),
      m_anYTex{},
      m_anUTex{},
      m_anVTex{},
      m_anRgbTex{},
      m_nTexWidth(0),
      m_nTexHeight(0),
      m_nColorProgram(0),
      m_nProgramKind(-1),
      m_nProgramForm(0),
      m_anSamplerUnit{0, 1, 2},
      m_nLocMatrix(-1),
      m_nLocContrast(-1),
      m_nLocBright(-1),
      m_tColorMatrix{},
      m_tHuePre{},
      m_tHuePost{},
      m_nVideoVb(0),
      m_nVideoStride(0),
      m_afGeoCrop{0, 0, 0, 0},
      m_nGlslSeam(0),
      m_bFailYuv(false),
      m_nTextureBuilds(0),
      m_nOsdVb(0),
      m_nOsdTex(0),
      m_nOsdProgram(0),
      m_nOsdTexWidth(0),
      m_nOsdTexHeight(0),
      m_rcOsd{0, 0, 0, 0},
      m_rcOsdQuad{0, 0, 0, 0},
      m_nOsdBmpSize(0)
{
    VxMatrixIdentity(&m_tColorMatrix);
    VxHueMatrices(&m_tHuePre, &m_tHuePost);
    m_nCurKind = VX_RENDER_D3D;
    m_nTargetFormat = VX_TARGET_NONE;
}

CD3DShowRect::~CD3DShowRect()
{
    // The GL side goes first, because taking it down still uses the X connection and the region's
    // window. The qualified names fix which Uninit runs, as virtual dispatch no longer reaches
    // further derived classes here.
    CD3DShowRect::Uninit();
    CShowRect::Uninit();
}

// Binds the context to the region's window for the calling thread. False means there is no context
// or region, or that X reported an error, for example because the window is gone; no GL call may
// follow then.
bool CD3DShowRect::MakeCurrent()
{
    if (m_pContext == nullptr || m_pRegion == nullptr) {
        return false;
    }
    CPortXErrorTrap trap(m_display.Connection());
    glXMakeCurrent(m_display.Connection(), m_pRegion->hWnd, m_pContext);
    return trap.Check();
}

// GLX lets a context be current in one thread at a time, so it has to be released here before
// another thread can bind it.
void CD3DShowRect::DoneCurrent()
{
    if (m_pContext != nullptr) {
        glXMakeCurrent(m_display.Connection(), None, nullptr);
    }
}

// Turns the two device-level failures into the codes that callers of this class receive. Other
// values, 0 included, pass through unchanged.
int CD3DShowRect::MapResult(int nRet)
{
    if (nRet == VX_GL_E_OUTOFVIDEOMEMORY) {
        return VX_SR_NO_VIDEO_MEMORY;
    }
    if (nRet == VX_GL_E_DEVICELOST) {
        return VX_SR_DEVICE_LOST;
    }
    return nRet;
}

// Prepares the base class and records the frame size, but makes no context. InputFrame sees the
// null m_pContext afterwards and calls CreateD3DObject.
int CD3DShowRect::Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow)
{
    const int nRet = CShowRect::Init(hWnd, prcCrop, nRegion, nWidth, nHeight, bShow);
    if (nRet != 0) {
        Uninit();
        CShowRect::Uninit();
        return nRet;
    }
    m_nFrameWidth = nWidth;
    m_nFrameHeight = nHeight;
    m_nSurFormat = 114;
    m_nCurKind = VX_RENDER_D3D;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,D3D,Init] ShowRect:%p,ID:%d,Init OK!", Player(),
                static_cast<void *>(this), m_nRegion);
    return VX_SR_OK;
}

// Sets up drawing from decoder surfaces. Unlike Init it creates the context at once, and on
// failure it undoes both this class and the base before it returns.
int CD3DShowRect::InitDirect(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight,
                             void *pDevice)
{
    int nRet = CShowRect::Init(hWnd, prcCrop, nRegion, nWidth, nHeight, 1);
    if (nRet == 0) {
        m_nFrameWidth = nWidth;
        m_nFrameHeight = nHeight;
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,D3D,Init] DIRECT ShowRectID:%d,Time:%d Init OK!", Player(),
                    m_nRegion, NowMs());
        m_nCurKind = VX_RENDER_D3D_DIRECT;
        // The decoder's device names the surfaces; the drawing is done by a
        // context of our own on the window.
        nRet = CreateD3DObject(hWnd, nWidth, nHeight);
        // Kept so that InputFrame can compare it with the device in later records and start again
        // when it differs. If creation failed, the Uninit below clears it.
        m_pDirectDevice = pDevice;
    }
    if (nRet == 0) {
        // CreateD3DObject has already run this once. With the program built, the second call sets
        // the fixed GL states again and returns.
        nRet = SetD3DState();
    }
    if (nRet != 0) {
        Uninit();
        CShowRect::Uninit();
        return nRet;
    }
    m_bColorDirty = m_bGeometryDirty = 1;
    return VX_SR_OK;
}

// Takes down this class's part and leaves the base alone, so InputFrame can call it to switch
// between the two frame kinds and then initialise again. Clearing m_bHaveDirect stops Refresh from
// replaying a record of the earlier setup.
int CD3DShowRect::Uninit()
{
    DestroyD3DObject();
    m_bHaveDirect = false;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,uninit ok,ShowRect:%p", Player(), static_cast<void *>(this));
    return VX_SR_OK;
}

// Checks the argument and stores nothing. A null pOsd is refused only when bOn is 1.
int CD3DShowRect::SetOsdParam(const void *pOsd, int bOn)
{
    return bOn == 1 && pOsd == nullptr ? VX_SR_NULL : VX_SR_OK;
}

int CD3DShowRect::SetOsdParamEx(const VX_OSD_MODECONFIG *pConfig)
{
    return pConfig == nullptr ? VX_SR_NULL : VX_SR_OK;
}

// Stores the four values in the region and leaves the matrix to InputFrame, which has the context
// current. Setting the same values again changes nothing and causes no rebuild.
int CD3DShowRect::SetColor(int nBrightness, int nContrast, int nSaturation, int nHue)
{
    if (m_nRegion < 0 || m_nRegion > 14 || m_pRegion == nullptr) {
        return VX_SR_BAD_REGION;
    }
    TVPRegionParam *p = m_pRegion;
    if (p->nBrightness == nBrightness && p->nContrast == nContrast && p->nSaturation == nSaturation &&
        p->nHue == nHue) {
        return VX_SR_OK;
    }
    p->nBrightness = nBrightness;
    p->nContrast = nContrast;
    p->nSaturation = nSaturation;
    p->nHue = nHue;
    // With all four at 64 and no rotation no matrix is asked for. With a rotation the flag is set
    // even for four times 64, so that a matrix computed for earlier values is replaced.
    if (!(nBrightness == 64 && nContrast == 64 && nSaturation == 64 && nHue == 64 && p->nRotateAngle == 0)) {
        m_bColorDirty = 1;
    }
    return VX_SR_OK;
}

// Only marks the geometry as stale. The flag stays set until InputFrame next takes the shader path
// and rebuilds the vertices.
int CD3DShowRect::SetRotateAngle(int nAngle)
{
    if (m_pRegion != nullptr && nAngle != m_pRegion->nRotateAngle) {
        m_pRegion->nRotateAngle = nAngle;
        m_bGeometryDirty = 1;
    }
    return VX_SR_OK;
}

// Tells how large the back buffer should be. A seam size counts only when both its sides are
// positive and then goes through CapBackBuf; otherwise the size is derived from the window.
int CD3DShowRect::BackSize(TPortWnd hWnd, int *pnWidth, int *pnHeight)
{
    if (m_nSeamWidth > 0 && m_nSeamHeight > 0) {
        *pnWidth = m_nSeamWidth;
        *pnHeight = m_nSeamHeight;
        CapBackBuf(pnWidth, pnHeight);
        return VX_SR_OK;
    }
    return iGetBackSize(hWnd, pnWidth, pnHeight);
}

// Makes a texture with a framebuffer around it, replacing what pTarget held. On failure pTarget is
// left empty, so a non-zero nFbo can serve elsewhere as the test for a usable target. Needs the
// context current and leaves framebuffer 0 bound.
int CD3DShowRect::MakeTarget(TTarget *pTarget, int nWidth, int nHeight)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    FreeTarget(pTarget);
    // Takes away an error flag left by earlier calls, which would otherwise be counted as a
    // failure of this allocation.
    glGetError();
    glGenTextures(1, &pTarget->nTex);
    glBindTexture(GL_TEXTURE_2D, pTarget->nTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nWidth, nHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps. This texture has a single level and would be
    // incomplete for sampling without the change.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    int nRet = GlError(VX_GL_E_FAIL);
    if (nRet == 0) {
        pf->GenFramebuffers(1, &pTarget->nFbo);
        pf->BindFramebuffer(GL_FRAMEBUFFER, pTarget->nFbo);
        pf->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTarget->nTex, 0);
        if (pf->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            nRet = VX_GL_E_FAIL;
        }
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (nRet == 0) {
            nRet = GlError(VX_GL_E_FAIL);
        }
    }
    if (nRet != 0) {
        FreeTarget(pTarget);
        return nRet;
    }
    // The size is recorded last, so a non-zero size belongs to a target that was completed.
    // DirectToTarget and DrawTransSurface compare it to decide on a rebuild.
    pTarget->nWidth = nWidth;
    pTarget->nHeight = nHeight;
    return VX_SR_OK;
}

// May be called on an empty target or twice in a row, since the ids are reset to zero at the end.
// The ids belong to the current context, so it has to be the one that made them.
void CD3DShowRect::FreeTarget(TTarget *pTarget)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (pTarget->nFbo != 0 && pf != nullptr) {
        pf->DeleteFramebuffers(1, &pTarget->nFbo);
    }
    if (pTarget->nTex != 0) {
        glDeleteTextures(1, &pTarget->nTex);
    }
    *pTarget = TTarget();
}

// Builds everything that lives as long as the context: the context itself, the back buffer, the
// swap interval and the conversion program. A failure after the context step takes everything down
// again. nWidth and nHeight are only logged, as the back buffer gets its size from BackSize. hWnd
// has to be the region's own window, because MakeCurrent binds to that one.
int CD3DShowRect::CreateD3DObject(TPortWnd hWnd, int nWidth, int nHeight)
{
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,CreateD3DObject start ShowRect:%p,HWND:%p, video size[%d,%d]!",
                Player(), static_cast<void *>(this), reinterpret_cast<void *>(hWnd), nWidth, nHeight);
    const TVPGlFuncs *pf = VPGlFuncs();
    if (pf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][Video Player,D3D,g_pfD3D9CreateEx] NULL!", Player());
        return VX_SR_NO_ENTRY;
    }
    TPortRect rc;
    // The rectangle is not used further. The call shows that the window still exists before any
    // GLX work starts.
    if (!m_display.GetClientRect(hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,CreateD3DObject] ShowRectID:%d,GetClientRect fail %d", Player(),
                    m_nRegion, -1);
        return VX_SR_NO_CLIENT_RECT;
    }
    // A memory surface or a server without GLX takes no context: the
    // player falls back to another renderer.
    Display *pDpy = PortIsMemSurface(hWnd) ? nullptr : m_display.Connection();
    int nErrBase = 0;
    int nEvBase = 0;
    GLXFBConfig cfg = nullptr;
    if (pDpy != nullptr && glXQueryExtension(pDpy, &nErrBase, &nEvBase)) {
        CPortXErrorTrap trap(pDpy);
        XWindowAttributes attr;
        if (XGetWindowAttributes(pDpy, hWnd, &attr)) {
            const int anAttr[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER,
                                  True, None};
            int nCount = 0;
            GLXFBConfig *pCfgs = glXChooseFBConfig(pDpy, XScreenNumberOfScreen(attr.screen), anAttr, &nCount);
            const VisualID nVisual = XVisualIDFromVisual(attr.visual);
            // The context has to fit the window's visual, or binding the two fails. The
            // configurations are searched for one with the same visual ID, and the first match
            // ends the loop.
            for (int i = 0; i < nCount && cfg == nullptr; ++i) {
                XVisualInfo *pVi = glXGetVisualFromFBConfig(pDpy, pCfgs[i]);
                if (pVi != nullptr && pVi->visualid == nVisual) {
                    cfg = pCfgs[i];
                }
                if (pVi != nullptr) {
                    XFree(pVi);
                }
            }
            // Frees only the array. The chosen GLXFBConfig is a handle that stays valid without
            // it.
            if (pCfgs != nullptr) {
                XFree(pCfgs);
            }
        }
        // An X error during the search, such as a window destroyed meanwhile, discards a match
        // that was already found.
        if (!trap.Check()) {
            cfg = nullptr;
        }
    }
    if (cfg != nullptr && pf->CreateContextAttribs != nullptr) {
        // A context that reports resets, so a lost device is seen as such.
        const int anCtx[] = {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_ROBUST_ACCESS_BIT_ARB,
                             GLX_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB, GLX_LOSE_CONTEXT_ON_RESET_ARB, None};
        CPortXErrorTrap trap(pDpy);
        m_pContext = pf->CreateContextAttribs(pDpy, cfg, nullptr, True, anCtx);
        // The client library can return a context that the server then refuses. Such a context is
        // destroyed and the pointer cleared, so the plain creation below gets its turn.
        if (!trap.Check() && m_pContext != nullptr) {
            glXDestroyContext(pDpy, m_pContext);
            m_pContext = nullptr;
        }
    }
    // Reached when the attribute call is absent or the reset-reporting context was refused. A
    // plain context still draws.
    if (cfg != nullptr && m_pContext == nullptr) {
        CPortXErrorTrap trap(pDpy);
        m_pContext = glXCreateNewContext(pDpy, cfg, GLX_RGBA_TYPE, nullptr, True);
        if (!trap.Check() && m_pContext != nullptr) {
            glXDestroyContext(pDpy, m_pContext);
            m_pContext = nullptr;
        }
    }
    if (m_pContext == nullptr || !MakeCurrent()) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,CreateD3DObject] ShowRectID:%d,CreateDeviceEx fail %d", Player(),
                    m_nRegion, -1);
        DestroyD3DObject();
        return VX_SR_NO_MEMORY;
    }
    int nBackW = 0;
    int nBackH = 0;
    BackSize(hWnd, &nBackW, &nBackH);
    // Remembers the vb setting this device was built with. InputFrame compares it with the
    // region's current value and rebuilds when they differ.
    m_nCreateVb = m_pRegion->vb;
    // A texture without width or height cannot back a framebuffer, so each side is at least 1.
    int nRet = MakeTarget(&m_tBack, std::max(nBackW, 1), std::max(nBackH, 1));
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,CreateD3DObject] ShowRectID:%d,CreateDeviceEx fail %d", Player(),
                    m_nRegion, nRet);
        DestroyD3DObject();
        return nRet == VX_GL_E_OUTOFVIDEOMEMORY ? VX_SR_NO_VIDEO_MEMORY : VX_SR_NO_MEMORY;
    }
    m_nBackWidth = m_tBack.nWidth;
    m_nBackHeight = m_tBack.nHeight;
    // On creation vb 1 and 2 wait for one vertical blank per swap, and other values do not wait.
    m_nSwapInterval = m_nCreateVb == 1 || m_nCreateVb == 2 ? 1 : 0;
    if (pf->SwapIntervalExt != nullptr) {
        // The EXT call names the window and can raise an X error, which the trap absorbs: a
        // refused interval does not stop the creation. The Mesa call names no window and relies on
        // the context being current.
        CPortXErrorTrap trap(pDpy);
        pf->SwapIntervalExt(pDpy, hWnd, m_nSwapInterval);
        trap.Check();
    } else if (pf->SwapIntervalMesa != nullptr) {
        pf->SwapIntervalMesa(static_cast<unsigned>(m_nSwapInterval));
    }
    nRet = SetD3DState();
    if (nRet != 0) {
        DestroyD3DObject();
        return nRet;
    }
    // The colour matrix and the vertices went with the previous context, so the next frame on the
    // shader path has to compute both.
    m_bColorDirty = m_bGeometryDirty = 1;
    ++m_nDeviceBuilds;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,CreateD3DObject ok ShowRect:%p,HWND:%p, video size[%d,%d]!",
                Player(), static_cast<void *>(this), reinterpret_cast<void *>(hWnd), nWidth, nHeight);
    return VX_SR_OK;
}

// Sets the GL states that the uploads and draws rely on and builds the conversion program if there
// is none yet. It can be called again at any time while the context is current.
int CD3DShowRect::SetD3DState()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_pContext == nullptr || pf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]CD3DShowRect::SetD3DState m_pD3DD9DeviceEx is NULL", Player());
        return VX_GL_E_DEVICELOST;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    // Plane rows may have any length. A 5-pixel-wide luma plane stores 5 bytes per row, while GL's
    // default alignment of 4 would step 8 bytes and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Readbacks use four bytes per pixel, so their rows are multiples of 4 and come out without
    // gaps.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (m_nProgram != 0) {
        return VX_SR_OK;
    }
    const GLuint nVs = Compile(pf, GL_VERTEX_SHADER, kVertex);
    const GLuint nFs = Compile(pf, GL_FRAGMENT_SHADER, kFragment);
    if (nVs != 0 && nFs != 0) {
        m_nProgram = pf->CreateProgram();
        pf->AttachShader(m_nProgram, nVs);
        pf->AttachShader(m_nProgram, nFs);
        pf->LinkProgram(m_nProgram);
        GLint nOk = 0;
        pf->GetProgramiv(m_nProgram, GL_LINK_STATUS, &nOk);
        if (!nOk) {
            pf->DeleteProgram(m_nProgram);
            m_nProgram = 0;
        }
    }
    // A linked program no longer needs the shader objects. They are deleted whether or not the
    // link succeeded, which also covers the case where just one of them compiled.
    if (nVs != 0) {
        pf->DeleteShader(nVs);
    }
    if (nFs != 0) {
        pf->DeleteShader(nFs);
    }
    if (m_nProgram == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]CD3DShowRect::SetD3DState conversion program failed", Player());
        return VX_SR_BUILD_FAILED;
    }
    // Uniform1i writes to the program in use, so it is bound first. The units 0, 1 and 2 stay
    // stored in the program and match the order in which ConvertPlanes binds the planes.
    pf->UseProgram(m_nProgram);
    pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "tY"), 0);
    pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "tU"), 1);
    pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "tV"), 2);
    pf->UseProgram(0);
    return VX_SR_OK;
}

// Frees the ring, the two scaling steps and the planes, but not the back buffer or the
// direct-video target. Needs the context current.
void CD3DShowRect::ReleaseSurfaces()
{
    for (TTarget &t : m_atSurface) {
        FreeTarget(&t);
    }
    for (TTarget &t : m_atTrans) {
        FreeTarget(&t);
    }
    // The three names are generated together, so the first stands for all of them.
    if (m_anPlane[0] != 0) {
        glDeleteTextures(3, m_anPlane);
    }
    m_anPlane[0] = m_anPlane[1] = m_anPlane[2] = 0;
    // A size of zero matches no frame, which makes DrawToSurface and DirectToTarget allocate
    // again.
    m_nPlaneWidth = m_nPlaneHeight = 0;
}

// Takes down the context and all that hangs on it, and may be called when there is none.
// m_nCurKind and the frame size survive, which lets ResetDevice build the same setup again.
void CD3DShowRect::DestroyD3DObject()
{
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,destroy object start,ShowRect:%p,ID:%d!", Player(),
                static_cast<void *>(this), m_nRegion);
    ResetSurIds();
    if (m_pContext != nullptr) {
        Display *pDpy = m_display.Connection();
        CPortXErrorTrap trap(pDpy);
        // Objects go with the context when the window is gone already.
        if (MakeCurrent()) {
            ReleaseOsd();
            ReleaseTextures();
            ReleaseSurfaces();
            FreeTarget(&m_tBack);
            FreeTarget(&m_tDirect);
            if (m_nProgram != 0) {
                VPGlFuncs()->DeleteProgram(m_nProgram);
            }
        }
        // The context is unbound before it is destroyed; GLX puts off destroying one that is still
        // current.
        glXMakeCurrent(pDpy, None, nullptr);
        glXDestroyContext(pDpy, m_pContext);
        trap.Check();
        m_pContext = nullptr;
    }
    // Runs even when the deletes above were skipped. Ids from the dead context could otherwise be
    // taken for objects of the next one and delete or overwrite them.
    for (TTarget &t : m_atSurface) {
        t = TTarget();
    }
    m_atTrans[0] = m_atTrans[1] = m_tBack = m_tDirect = TTarget();
    m_anPlane[0] = m_anPlane[1] = m_anPlane[2] = 0;
    m_nPlaneWidth = m_nPlaneHeight = 0;
    m_nProgram = 0;
    ForgetTexturePath();
    m_nSurKind = VX_SURF_NONE;
    m_pDirectDevice = nullptr;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,destroy object end,ShowRect:%p,ID:%d!", Player(),
                static_cast<void *>(this), m_nRegion);
}

// Reports a lost context. m_bSimLost stands in for one loss and clears itself, so the next call
// asks GL again. Without the status entry point the device counts as present.
int CD3DShowRect::CheckLost()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    GLenum nStatus = GL_NO_ERROR;
    if (m_bSimLost) {
        m_bSimLost = false;
        nStatus = GL_UNKNOWN_CONTEXT_RESET_ARB;
    } else if (pf != nullptr && pf->GetGraphicsResetStatus != nullptr) {
        nStatus = pf->GetGraphicsResetStatus();
    }
    // GL tells apart who caused the reset; here each of those states means the same, that the
    // context must be rebuilt.
    return nStatus == GL_NO_ERROR ? VX_SR_OK : VX_GL_E_DEVICELOST;
}

// True when the window and all its ancestors are mapped. A window merely covered by others still
// counts as viewable; a failed query, as for a destroyed window, counts as not viewable.
bool CD3DShowRect::Viewable()
{
    Display *pDpy = m_display.Connection();
    CPortXErrorTrap trap(pDpy);
    XWindowAttributes attr;
    const bool bOk = XGetWindowAttributes(pDpy, m_pRegion->hWnd, &attr) != 0;
    return trap.Check() && bOk && attr.map_state == IsViewable;
}

/* The shown part of the back buffer into the whole client area, then the swap. */
int CD3DShowRect::iMfxDrawPresent()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_pContext == nullptr) {
        return VX_GL_E_DEVICELOST;
    }
    int nRet = CheckLost();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>id:%d, Present failed %d,try to reset", Player(), "iMfxDrawPresent",
                    m_nRegion, nRet);
        // ResetDevice returns a non-zero value even when it succeeds, so the caller learns that
        // this picture was not shown.
        return ResetDevice();
    }
    nRet = OsdModeAlpha();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> OsdModeAlpha mode: %d fail %d", Player(), "iMfxDrawPresent",
                    m_pRegion->nOsdType, nRet);
        // A failed overlay stops the present only for nOsdType 2. For other types the video is
        // shown without it.
        if (m_pRegion->nOsdType == 2) {
            return nRet;
        }
    }
    TPortRect rcClient;
    if (!m_display.GetClientRect(m_pRegion->hWnd, &rcClient)) {
        return VX_SR_NO_CLIENT_RECT;
    }
    // In direct mode the picture fills m_rcDirect, which MfxGetBackSurfaceOut sets for each frame.
    // Otherwise it lies in m_rcDraw.
    const TPortRect &rcSrc = m_nCurKind == VX_RENDER_D3D_DIRECT ? m_rcDirect : m_rcDraw;
    // The region's save request works once: it is cleared after the attempt, whether or not the
    // file was written. It runs before the binds below because SaveTarget leaves framebuffer 0
    // bound.
    if (m_pRegion->nFecSaveReq == VX_SR_SAVE_BACK) {
        SaveTarget(m_tBack.nFbo, m_tBack.nWidth, m_tBack.nHeight, "c:\\yuv\\backsurface.bmp");
        m_pRegion->nFecSaveReq = 0;
    }
    pf->BindFramebuffer(GL_READ_FRAMEBUFFER, m_tBack.nFbo);
    pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, rcClient.nRight, rcClient.nBottom);
    // The back buffer holds rows top first, the window's origin is its bottom left.
    pf->BlitFramebuffer(rcSrc.nLeft, rcSrc.nTop, rcSrc.nRight, rcSrc.nBottom, 0, rcClient.nBottom, rcClient.nRight, 0,
                        GL_COLOR_BUFFER_BIT, GL_LINEAR);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    nRet = GlError(VX_GL_E_FAIL);
    // Any error besides the general failure, which leaves out of memory, leads to a new device. A
    // general failure is returned without a swap, so the window keeps its former picture.
    if (nRet != 0 && nRet != VX_GL_E_FAIL) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>id:%d, Present failed %d,try to reset", Player(), "iMfxDrawPresent",
                    m_nRegion, nRet);
        return ResetDevice();
    }
    if (nRet == 0) {
        glXSwapBuffers(m_display.Connection(), m_pRegion->hWnd);
        // Holds the caller until GL has finished the frame, so presents do not pile up in the
        // command queue.
        glFinish();
    }
    return nRet;
}

/* The device is made again: a lost context keeps nothing. */
int CD3DShowRect::ResetDevice()
{
    // The device pointer is saved first because DestroyD3DObject clears it. Putting it back keeps
    // InputFrame from seeing a changed decoder device and initialising once more.
    const TPortWnd hWnd = m_pRegion->hWnd;
    const int nKind = m_nCurKind;
    void *pDevice = m_pDirectDevice;
    DestroyD3DObject();
    int nRet = CreateD3DObject(hWnd, m_nFrameWidth, m_nFrameHeight);
    m_pDirectDevice = nKind == VX_RENDER_D3D_DIRECT ? pDevice : nullptr;
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][Video Player,D3D] reset device failed.Err %d.", Player(), nRet);
        return nRet;
    }
    // A reset takes the other reading of vb than creation does.
    const int nVb = m_pRegion->vb;
    // With vb 2 creation chose interval 1 and a reset chooses 0; a value such as 3 goes from 0 to
    // 1. The values 0 and 1 give the same interval both ways.
    m_nSwapInterval = nVb == 0 || nVb == 2 ? 0 : 1;
    const TVPGlFuncs *pf = VPGlFuncs();
    if (pf->SwapIntervalExt != nullptr) {
        CPortXErrorTrap trap(m_display.Connection());
        pf->SwapIntervalExt(m_display.Connection(), hWnd, m_nSwapInterval);
        trap.Check();
    } else if (pf->SwapIntervalMesa != nullptr) {
        pf->SwapIntervalMesa(static_cast<unsigned>(m_nSwapInterval));
    }
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,D3D] reset device success.", Player());
    // Nothing survives in the new back buffer: the caller reports the loss.
    return VX_GL_E_DEVICELOST;
}

// Allocates the planes and m_nRingSize surfaces for one frame size and kind, dropping the frames
// still queued in the ring. The caller has to set the ring size first. On failure the planes and
// surfaces are freed again.
int CD3DShowRect::CreateD3DRenderSurface(int nWidth, int nHeight, int nKind)
{
    ResetSurIds();
    ReleaseSurfaces();
    glGetError();
    glGenTextures(3, m_anPlane);
    // Chroma has half the size, rounded up so that an odd last column or row keeps its sample: a 5
    // x 3 frame has 3 x 2 chroma samples.
    const int nChromaW = (nWidth + 1) / 2;
    const int nChromaH = (nHeight + 1) / 2;
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_anPlane[i]);
        // The conversion reads each plane at the frame's own size: luma one
        // to one, chroma repeated over its 2 x 2 block; no filter needed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (i == 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, nWidth, nHeight, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        } else if (nKind == VX_SURF_NV12) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, nChromaW, nChromaH, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, nChromaW, nChromaH, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    int nRet = GlError(VX_GL_E_FAIL);
    for (int i = 0; i < m_nRingSize && nRet == 0; ++i) {
        nRet = MakeTarget(&m_atSurface[i], nWidth, nHeight);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,create surface:%di, format %d fail: %x; ShowRect:%p",
                        Player(), i, nKind, nRet, static_cast<void *>(this));
        }
    }
    if (nRet != 0) {
        ReleaseSurfaces();
        m_nSurKind = VX_SURF_NONE;
        return nRet;
    }
    // Recorded only after everything was made. A failed build keeps a size of zero, so the next
    // frame tries again.
    m_nPlaneWidth = nWidth;
    m_nPlaneHeight = nHeight;
    m_nPlaneKind = nKind;
    m_nSurKind = nKind;
    RdxPrintLog(RDX_LOG_WARN, kMod, nKind == VX_SURF_NV12 ? "[%d]Video Player,D3D,create nv12 surface success,ShowRect:%p"
                                                          : "[%d]Video Player,D3D,check i420 surface success,ShowRect:%p",
                Player(), static_cast<void *>(this));
    return VX_SR_OK;
}

// Copies a frame into the plane textures. Pitches are in bytes. For NV12, pU points at the
// interleaved chroma and pV is not read, so it may be null.
int CD3DShowRect::UploadPlanes(const uint8_t *pY, int nPitchY, const uint8_t *pU, const uint8_t *pV, int nPitchUV,
                               int nWidth, int nHeight, int nKind)
{
    const int nChromaW = (nWidth + 1) / 2;
    const int nChromaH = (nHeight + 1) / 2;
    glGetError();
    glBindTexture(GL_TEXTURE_2D, m_anPlane[0]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, nPitchY);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nWidth, nHeight, GL_RED, GL_UNSIGNED_BYTE, pY);
    glBindTexture(GL_TEXTURE_2D, m_anPlane[1]);
    if (nKind == VX_SURF_NV12) {
        // GL counts the row length in pixels, and a two-channel pixel has two bytes, so the pitch
        // is halved: 1920 bytes become 960 pixels. Single-channel planes use the pitch as it is.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, nPitchUV / 2);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nChromaW, nChromaH, GL_RG, GL_UNSIGNED_BYTE, pU);
    } else {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, nPitchUV);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nChromaW, nChromaH, GL_RED, GL_UNSIGNED_BYTE, pU);
        glBindTexture(GL_TEXTURE_2D, m_anPlane[2]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nChromaW, nChromaH, GL_RED, GL_UNSIGNED_BYTE, pV);
    }
    // Back to tightly packed rows, which the upload in CallDrawCallBack depends on.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return GlError(VX_GL_E_FAIL);
}

// Draws the uploaded planes as RGB over tDst. The shader stretches the limited range: luma 16 is
// 0.062745 and becomes 0, while 235 is 0.921569 and becomes 1.164383 * 0.858824, or 1. Chroma 128
// becomes 0 and adds no colour.
int CD3DShowRect::ConvertPlanes(const TTarget &tDst, int nWidth, int nHeight, int nKind)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    pf->BindFramebuffer(GL_FRAMEBUFFER, tDst.nFbo);
    glViewport(0, 0, nWidth, nHeight);
    pf->UseProgram(m_nProgram);
    pf->Uniform1i(pf->GetUniformLocation(m_nProgram, "nNv12"), nKind == VX_SURF_NV12 ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        pf->ActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_anPlane[i]);
    }
    // Other methods bind their textures without choosing a unit first, so unit 0 has to be the
    // active one when this returns.
    pf->ActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    pf->UseProgram(0);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    return GlError(VX_GL_E_FAIL);
}

// Smallest data length for a tightly packed frame. For 5 x 3, I420 and NV12 need 15 + 2 * 6 = 27
// bytes. YUY2 stores pixel pairs in four bytes and rounds the row up, giving 3 * 4 * 3 = 36; RGB24
// needs 45. Formats not named here are counted as 4:2:0.
size_t CD3DShowRect::FrameBytes(uint32_t dwFormat, int nWidth, int nHeight)
{
    const size_t nLuma = static_cast<size_t>(nWidth) * nHeight;
    const size_t nChromaW = static_cast<size_t>((nWidth + 1) / 2);
    const size_t nChroma = nChromaW * ((nHeight + 1) / 2);
    return dwFormat == RDX_PIC_RGB24   ? nLuma * 3
           : dwFormat == RDX_PIC_RGB32 ? nLuma * 4
           : dwFormat == RDX_PIC_YUY2  ? nChromaW * 4 * nHeight
                                       : nLuma + 2 * nChroma;
}

// Puts a system-memory frame into the next free ring slot as RGB and draws nothing to the window.
// The planes and the ring are rebuilt when the size or the kind changes or more buffers are asked
// for; a smaller buffer count alone keeps the present ring.
int CD3DShowRect::DrawToSurface(__tVXFrameInfo *pFrame)
{
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    const uint32_t dwFormat = pFrame->dwPicFormat;
    int nKind = VX_SURF_I420;
    if (dwFormat == RDX_PIC_NV12) {
        nKind = VX_SURF_NV12;
    } else if (dwFormat != RDX_PIC_I420 && dwFormat != RDX_PIC_YUY2 && dwFormat != RDX_PIC_RGB24 &&
               dwFormat != RDX_PIC_RGB32) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,CreateD3DRenderSurface,wrong data format,ShowRect:%p",
                    Player(), static_cast<void *>(this));
        return VX_SR_BUILD_FAILED;
    }
    if (w != m_nPlaneWidth || h != m_nPlaneHeight || nKind != m_nPlaneKind || m_atSurface[0].nFbo == 0 ||
        m_pRegion->nDispBufCount > m_nRingSize) {
        SetRingSize(m_pRegion->nDispBufCount);
        const int nRet = CreateD3DRenderSurface(w, h, nKind);
        if (nRet != 0) {
            return nRet == VX_GL_E_OUTOFVIDEOMEMORY ? nRet : VX_SR_BUILD_FAILED;
        }
        // Draw multiplies the crop fractions by this size, so it has to change together with the
        // surfaces.
        m_nFrameWidth = w;
        m_nFrameHeight = h;
        m_nSurFormat = static_cast<int>(dwFormat);
    }
    const int nSlot = GetSurWriteId();
    // No slot is free, so the frame is refused and a queued picture is not overwritten.
    if (nSlot == VX_SR_RING_FULL) {
        return VX_SR_RING_FULL;
    }
    const size_t nLuma = static_cast<size_t>(w) * h;
    const int nChromaW = (w + 1) / 2;
    const size_t nChroma = static_cast<size_t>(nChromaW) * ((h + 1) / 2);
    // Checked before any pointer into the frame is formed, because the plane offsets below assume
    // that all the bytes are there.
    if (pFrame->dwDataLen < FrameBytes(dwFormat, w, h)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,DrawToSurface] ptCFInfo->pbyRawBuf is NULL", Player());
        return VX_GL_E_FAIL;
    }
    const uint8_t *pSrc = pFrame->pData;
    int nRet = 0;
    if (dwFormat == RDX_PIC_I420) {
        // The planes follow each other without gaps. For 5 x 3, Y takes bytes 0 to 14, U starts at
        // 15 and V at 21.
        nRet = UploadPlanes(pSrc, w, pSrc + nLuma, pSrc + nLuma + nChroma, nChromaW, w, h, nKind);
    } else if (dwFormat == RDX_PIC_NV12) {
        // The interleaved chroma row holds two bytes per sample pair, hence the doubled pitch,
        // which UploadPlanes halves again for GL.
        nRet = UploadPlanes(pSrc, w, pSrc + nLuma, nullptr, nChromaW * 2, w, h, nKind);
    } else {
        // Packed frames become I420 on the way up; RGB frames run bottom-up.
        m_vUpload.resize(nLuma + 2 * nChroma);
        uint8_t *pY = m_vUpload.data();
        uint8_t *pU = pY + nLuma;
        uint8_t *pV = pU + nChroma;
        if (dwFormat == RDX_PIC_YUY2) {
            libyuv::YUY2ToI420(pSrc, nChromaW * 4, pY, w, pU, nChromaW, pV, nChromaW, w, h);
        } else if (dwFormat == RDX_PIC_RGB24) {
            // A negative height makes libyuv read the source from its last row upwards, which
            // turns the bottom-up picture the right way round.
            libyuv::RGB24ToI420(pSrc, w * 3, pY, w, pU, nChromaW, pV, nChromaW, w, -h);
        } else {
            libyuv::ARGBToI420(pSrc, w * 4, pY, w, pU, nChromaW, pV, nChromaW, w, -h);
        }
        nRet = UploadPlanes(pY, w, pU, pV, nChromaW, w, h, nKind);
    }
    if (nRet == 0) {
        nRet = ConvertPlanes(m_atSurface[nSlot], w, h, nKind);
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] ShowRect:%p,lock D3D render surface failed %d", Player(),
                    static_cast<void *>(this), nRet);
        return nRet;
    }
    // Reached only when the surface holds a finished picture. After a failure the write position
    // stays where it was and the reader is not handed a half-made slot.
    AddSurWriteId();
    return VX_SR_OK;
}

// Scales rcSrc of tSrc into rcDst of the back buffer and answers the save requests for the picture
// before and after scaling. Only a Zoomsmooth reduction to less than half in either direction
// takes the intermediate steps; everything else is a single blit.
int CD3DShowRect::DrawTransSurface(const TTarget &tSrc, const TPortRect &rcSrc, const TPortRect &rcDst, bool bLinear)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    const GLenum nFilter = bLinear ? GL_LINEAR : GL_NEAREST;
    m_nLastFilter = bLinear ? 1 : 0;
    m_vLastSteps.clear();
    const int nSrcW = rcSrc.nRight - rcSrc.nLeft;
    const int nSrcH = rcSrc.nBottom - rcSrc.nTop;
    const int nDstW = rcDst.nRight - rcDst.nLeft;
    const int nDstH = rcDst.nBottom - rcDst.nTop;
    if (rcSrc.nLeft < 0 || rcSrc.nTop < 0 || rcSrc.nLeft >= rcSrc.nRight || rcSrc.nTop > rcSrc.nBottom ||
        nSrcW > VX_SR_SRC_MAX_WIDTH || nSrcH > VX_SR_SRC_MAX_HEIGHT) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> stretch rect failed: %d-%d-%d-%d/%d-%d-%d-%d from %f-%f-%f-%f %d*%d",
                    Player(), "DrawTransSurface", rcSrc.nLeft, rcSrc.nTop, rcSrc.nRight, rcSrc.nBottom, rcDst.nLeft,
                    rcDst.nTop, rcDst.nRight, rcDst.nBottom, m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom,
                    tSrc.nWidth, tSrc.nHeight);
        return VX_SR_EMPTY_RECT;
    }
    if (m_pRegion->nFecSaveReq == VX_SR_SAVE_IN_SURFACE) {
        SaveTarget(tSrc.nFbo, tSrc.nWidth, tSrc.nHeight, "c:\\yuv\\inSurface.bmp");
        m_pRegion->nFecSaveReq = 0;
    }
    GLuint nCurFbo = tSrc.nFbo;
    TPortRect rcCur = rcSrc;
    // The first step is half the source, though never below the target. From 1920 x 1080 to 300 x
    // 200 the steps are 960 x 540 and 480 x 270; the next would be 300 x 200 itself, so the loop
    // stops and the blit after it finishes the job.
    int nStepW = std::max(nDstW, nSrcW / 2);
    int nStepH = std::max(nDstH, nSrcH / 2);
    // Large downscales go through halves so that no source line is skipped.
    if (m_bZoomSmooth && (nDstW < nStepW || nDstH < nStepH)) {
        for (int i = 0; i < 5; ++i) {
            // Two targets take turns, since a blit must not read the surface it writes. Both are
            // kept for later frames.
            TTarget &tStep = m_atTrans[i % 2];
            // A target that is large enough is reused even if it is bigger than the step; a
            // smaller one is freed here and made anew below.
            if (tStep.nFbo != 0 && (tStep.nWidth < nStepW || tStep.nHeight < nStepH)) {
                RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s> transsurface release %dx%d to %dx%d", Player(),
                            "DrawTransSurface", tStep.nWidth, tStep.nHeight, nStepW, nStepH);
                FreeTarget(&tStep);
            }
            if (nDstW >= nStepW && nDstH >= nStepH) {
                break;
            }
            if (tStep.nFbo == 0) {
                const int nRet = MakeTarget(&tStep, nStepW, nStepH);
                if (nRet != 0) {
                    RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> CreateRenderTarget failed %x", Player(),
                                "DrawTransSurface", nRet);
                    return nRet;
                }
            }
            pf->BindFramebuffer(GL_READ_FRAMEBUFFER, nCurFbo);
            pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, tStep.nFbo);
            pf->BlitFramebuffer(rcCur.nLeft, rcCur.nTop, rcCur.nRight, rcCur.nBottom, 0, 0, nStepW, nStepH,
                                GL_COLOR_BUFFER_BIT, nFilter);
            if (GlError(VX_GL_E_FAIL) != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> stretch rect failed", Player(), "DrawTransSurface");
                // nCurFbo and rcCur still describe the last good picture, so the final blit can go
                // on from there in one larger reduction.
                break;
            }
            m_vLastSteps.push_back(nStepW);
            nCurFbo = tStep.nFbo;
            // The target may be larger than the step, so the next read is limited to the part just
            // written.
            rcCur = TPortRect{0, 0, nStepW, nStepH};
            nStepW = std::max(nDstW, nStepW / 2);
            nStepH = std::max(nDstH, nStepH / 2);
        }
    }
    pf->BindFramebuffer(GL_READ_FRAMEBUFFER, nCurFbo);
    pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_tBack.nFbo);
    pf->BlitFramebuffer(rcCur.nLeft, rcCur.nTop, rcCur.nRight, rcCur.nBottom, rcDst.nLeft, rcDst.nTop, rcDst.nRight,
                        rcDst.nBottom, GL_COLOR_BUFFER_BIT, nFilter);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    const int nRet = GlError(VX_GL_E_FAIL);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> stretch dst rect failed: %x %d-%d-%d-%d to %d-%d-%d-%d", Player(),
                    "DrawTransSurface", nRet, rcCur.nLeft, rcCur.nTop, rcCur.nRight, rcCur.nBottom, rcDst.nLeft,
                    rcDst.nTop, rcDst.nRight, rcDst.nBottom);
    }
    if (m_pRegion->nFecSaveReq == VX_SR_SAVE_TRANS) {
        SaveTarget(m_tBack.nFbo, m_tBack.nWidth, m_tBack.nHeight, "c:\\yuv\\TransSurface.bmp");
        m_pRegion->nFecSaveReq = 0;
    }
    return nRet;
}

/* The draw rectangle of the back buffer goes to the callback and comes back. */
int CD3DShowRect::CallDrawCallBack()
{
    if (m_pRegion->pfDrawCallBack == nullptr) {
        return VX_SR_OK;
    }
    const TVPGlFuncs *pf = VPGlFuncs();
    const TPortRect &rc = m_nCurKind == VX_RENDER_D3D_DIRECT ? m_rcDirect : m_rcDraw;
    const int w = rc.nRight - rc.nLeft;
    const int h = rc.nBottom - rc.nTop;
    // An empty rectangle leaves nothing to hand out, so the callback is not called.
    if (w <= 0 || h <= 0) {
        return VX_SR_OK;
    }
    m_vCanvas.resize(static_cast<size_t>(w) * h * 4);
    pf->BindFramebuffer(GL_FRAMEBUFFER, m_tBack.nFbo);
    glReadPixels(rc.nLeft, rc.nTop, w, h, GL_BGRA, GL_UNSIGNED_BYTE, m_vCanvas.data());
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    int nRet = GlError(VX_GL_E_FAIL);
    // If the picture cannot be read back, the callback is left out and the frame is still shown.
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>GetDC failed 0x%x", Player(), "Draw", nRet);
        return VX_SR_OK;
    }
    // The callback gets a BGRA copy with the top row first and a pitch of w * 4, and may draw
    // straight into it. The buffer is resized for later frames, so the pointer must not be kept
    // after the call.
    TVXDrawContext tCtx = {m_vCanvas.data(), w, h, w * 4, m_pRegion->hWnd, m_nCurKind};
    m_pRegion->pfDrawCallBack(&tCtx, m_pRegion->pDrawUser);
    glBindTexture(GL_TEXTURE_2D, m_tBack.nTex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rc.nLeft, rc.nTop, w, h, GL_BGRA, GL_UNSIGNED_BYTE, m_vCanvas.data());
    nRet = GlError(VX_GL_E_FAIL);
    // Only exhausted video memory is passed on; with any other error the frame goes ahead to the
    // present.
    return nRet == VX_GL_E_OUTOFVIDEOMEMORY ? nRet : VX_SR_OK;
}

// Shows one ring slot in two separate steps. bDraw scales it into the back buffer and runs the
// callback; bPresent puts the back buffer in the window. Either step may be left out by passing
// something other than 1.
int CD3DShowRect::Draw(int nSurface, int bDraw, int bPresent)
{
    if (m_atSurface[0].nFbo == 0 || nSurface < 0 || nSurface >= VX_SR_RING_MAX || m_atSurface[nSurface].nFbo == 0) {
        return VX_SR_NULL;
    }
    if (bDraw == 1) {
        int nRet = CheckLost();
        if (nRet != 0) {
            // The rebuild frees the ring, and with it the surface to be drawn, so this frame ends
            // here with a non-zero result.
            return ResetDevice();
        }
        const int w = m_nFrameWidth;
        const int h = m_nFrameHeight;
        // Turns the crop fractions into even pixels. The extra 0.2 on the right and bottom keeps a
        // product just below a whole number from losing two pixels: 1919.99 would give 1918, with
        // the addition it gives 1920.
        const TPortRect rcSrc = {Even(m_fSrcLeft * w), Even(m_fSrcTop * h), Even(m_fSrcRight * w + 0.2),
                                 Even(m_fSrcBottom * h + 0.2)};
        nRet = DrawTransSurface(m_atSurface[nSurface], rcSrc, m_rcDraw, true);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] ShowRect:%p,stretch rect failed", Player(),
                        static_cast<void *>(this));
            return nRet;
        }
        nRet = CallDrawCallBack();
        if (nRet != 0) {
            return nRet;
        }
    }
    if (bPresent != 1) {
        return VX_SR_OK;
    }
    if (!Viewable()) {
        return VX_SR_OK;  // nothing to show into: as an occluded present
    }
    const int nRet = iMfxDrawPresent();
    // With MutliRender set, the present happens in RenderAFrame; the next InputFrame reads this
    // value and reports the failure to the supplier of frames.
    m_nLastPresent = nRet;
    if (nRet < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]ShowRectID:%d,Draw Present failed %d,try to reset", Player(), m_nRegion,
                    nRet);
        return nRet;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d][Video Player,D3D,Draw] ShowRectID:%d,present,src rect[%d,%d,%d,%d],hwnd:%p,hr:%x",
                Player(), m_nRegion, m_rcDraw.nLeft, m_rcDraw.nTop, m_rcDraw.nRight, m_rcDraw.nBottom,
                reinterpret_cast<void *>(m_pRegion->hWnd), nRet);
    // Set after a present, so Refresh and ClearModes redraw a slot that was put in the window and
    // not one that is merely queued.
    SetShownSurId(nSurface);
    return nRet;
}

/* The decoder's NV12 surface as RGB in the direct-video target. The surface
 * is locked for reading while its planes are uploaded. */
int CD3DShowRect::DirectToTarget(IRdxSurface9 *pSurf)
{
    TRdxSurfaceDesc tSurf;
    if (pSurf->GetDesc(&tSurf) != 0 || tSurf.dwFormat != RDX_FMT_NV12) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> format not support: %d", Player(), "DirectToTarget",
                    static_cast<int>(tSurf.dwFormat));
        return VX_GL_E_FAIL;
    }
    const int nWidth = static_cast<int>(tSurf.dwWidth);
    const int nHeight = static_cast<int>(tSurf.dwHeight);
    int nRet = VX_SR_OK;
    // Compares the planes as well as the target, because ReleaseSurfaces drops the planes while
    // m_tDirect stays.
    if (m_nPlaneWidth != nWidth || m_nPlaneHeight != nHeight || m_nPlaneKind != VX_SURF_NV12 ||
        m_tDirect.nWidth != nWidth || m_tDirect.nHeight != nHeight) {
        // Direct frames are converted into m_tDirect and do not queue, so the ring is kept at one
        // surface.
        SetRingSize(1);
        nRet = CreateD3DRenderSurface(nWidth, nHeight, VX_SURF_NV12);
        if (nRet == 0) {
            nRet = MakeTarget(&m_tDirect, nWidth, nHeight);
        }
    }
    if (nRet == 0) {
        TRdxLockedRect tLock;
        nRet = pSurf->LockRect(&tLock, nullptr, RDX_LOCK_READONLY);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> LockRect fail:%d", Player(), "DirectToTarget", nRet);
            return VX_GL_E_FAIL;
        }
        const uint8_t *pY = static_cast<const uint8_t *>(tLock.pBits);
        // The chroma rows follow the full height of the surface, padding lines included. With a
        // pitch of 2048 and 1088 lines they start at byte 2228224.
        nRet = UploadPlanes(pY, tLock.nPitch, pY + static_cast<size_t>(tLock.nPitch) * nHeight, nullptr,
                            tLock.nPitch, nWidth, nHeight, VX_SURF_NV12);
        // GL has taken its copy when the upload returns, so the decoder gets the surface back
        // before the conversion, even if the upload failed.
        pSurf->UnlockRect();
    }
    if (nRet == 0) {
        nRet = ConvertPlanes(m_tDirect, nWidth, nHeight, VX_SURF_NV12);
    }
    return nRet;
}

// Converts a decoder surface and scales it into the top left part of the back buffer, in the size
// of the client area. Presenting is left to DirectDraw.
int CD3DShowRect::MfxGetBackSurfaceOut(const TVxSurfaceRecord *pRecord)
{
    if (pRecord->pSurface == nullptr || pRecord->pDesc == nullptr || pRecord->pDesc->pSurface == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] Input ptDisplay is Error.", Player(), "MfxGetBackSurfaceOut",
                    __LINE__);
        // A record without a surface is logged and skipped. Because the result is VX_SR_OK,
        // DirectDraw goes on to present what the back buffer already holds.
        return VX_SR_OK;
    }
    const TVxDisplayDesc tDesc = *pRecord->pDesc;
    IRdxSurface9 *pSurf = static_cast<IRdxSurface9 *>(tDesc.pSurface);
    TPortRect rc;
    if (!m_display.GetClientRect(m_pRegion->hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,MfxGetBackSurfaceOut get client size failed.Line %d.",
                    Player(), __LINE__);
        return VX_SR_NO_CLIENT_RECT;
    }
    // Applies the same cap that BackSize uses for a seam size. An empty client area is refused
    // just below.
    CapBackBuf(&rc.nRight, &rc.nBottom);
    if (rc.nLeft < 0 || rc.nTop < 0 || rc.nRight <= rc.nLeft || rc.nBottom <= rc.nTop) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d] id: %d wnd rect err %d-%d-%d-%d", Player(), m_nRegion, rc.nLeft,
                    rc.nTop, rc.nRight, rc.nBottom);
        return VX_SR_EMPTY_RECT;
    }
    // iMfxDrawPresent reads this rectangle back, so the area it blits is the one filled here.
    m_rcDirect = rc;
    const int nRectW = tDesc.nRight - tDesc.nLeft;
    const int nRectH = tDesc.nBottom - tDesc.nTop;
    const TPortRect rcSrc = {Even(m_fSrcLeft * nRectW + 0.2), Even(m_fSrcTop * nRectH + 0.2),
                             Even(m_fSrcRight * nRectW + 0.2), Even(m_fSrcBottom * nRectH + 0.2)};
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "MfxGetBackSurfaceOut Rect[%d %d %d %d]", rcSrc.nLeft, rcSrc.nTop, rcSrc.nRight,
                rcSrc.nBottom);
    // A padded 1080-line surface shown at more than half its size keeps its
    // lines sharp; a stronger reduction needs the linear filter.
    const bool bPoint = tDesc.nSurfaceHeight == 1088 && (rcSrc.nBottom - rcSrc.nTop) / 2 < rc.nBottom - rc.nTop &&
                        !m_bForceLinear;
    RdxPrintLog(RDX_LOG_INFO, kMod,
                "[%d]MfxGetBackSurfaceOut before StretchRect device %p srcRect[%d %d %d %d] target rect [%d %d %d %d] "
                "Filter: %d",
                Player(), pRecord->pDevice, rcSrc.nLeft, rcSrc.nTop, rcSrc.nRight, rcSrc.nBottom, rc.nLeft, rc.nTop,
                rc.nRight, rc.nBottom, bPoint ? 1 : 2);
    int nRet = DirectToTarget(pSurf);
    if (nRet == 0) {
        nRet = DrawTransSurface(m_tDirect, rcSrc, rc, !bPoint);
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]MfxGetBackSurfaceOut StretchRect failed.Err %d", Player(), nRet);
        return VX_SR_OK;
    }
    return CallDrawCallBack();
}

// Draws and presents one decoder record, through the colour shader or by a plain blit. Both ways
// end in the same present.
int CD3DShowRect::DirectDraw(const TVxSurfaceRecord *pRecord)
{
    int nRet = 0;
    if (m_nShaderPath == 1) {
        // The shader path needs its vertices before the first draw; they are made here if
        // InputFrame has not done so.
        if (m_nVideoVb == 0) {
            nRet = InitGeometry(m_rcDraw.nRight - m_rcDraw.nLeft, m_rcDraw.nBottom - m_rcDraw.nTop);
            if (nRet < 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> LINE %d,InitGeometry failed", Player(), "DirectDraw",
                            __LINE__);
                return nRet;
            }
        }
        nRet = MfxGetPixerSurfaceOut(pRecord);
    } else {
        nRet = MfxGetBackSurfaceOut(pRecord);
    }
    if (nRet != 0) {
        return nRet;
    }
    if (!Viewable()) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,D3D] CheckDeviceState return %d %s", Player(), 1,
                    "S_PRESENT_OCCLUDED");
        return VX_SR_OK;
    }
    nRet = iMfxDrawPresent();
    if (nRet == 0 || nRet == VX_GL_E_OUTOFVIDEOMEMORY) {
        // Keeps the record so that Refresh can draw it again. The description is copied and the
        // pointer turned to that copy, because the caller's own may be gone by then.
        m_tLastDirect = *pRecord;
        if (pRecord->pDesc != nullptr) {
            m_tLastDesc = *pRecord->pDesc;
            m_tLastDirect.pDesc = &m_tLastDesc;
        }
        m_bHaveDirect = true;
    } else {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][Video Player,D3D] present failed err:%d,%s, try to reset", Player(), nRet,
                    "lost");
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod,
                "[%d][Video Player,D3D,DirectDraw] ShowRectID:%d,device %p present,src rect[%d,%d,%d,%d],hwnd:%p,hr:%x",
                Player(), m_nRegion, pRecord->pDevice, m_rcDirect.nLeft, m_rcDirect.nTop, m_rcDirect.nRight,
                m_rcDirect.nBottom, reinterpret_cast<void *>(m_pRegion->hWnd), nRet);
    return nRet;
}

// Fills the whole back buffer with one colour and shows it if the window is viewable. The colour
// is 0xAARRGGBB with alpha ignored: 0xff0000ff is blue.
int CD3DShowRect::ClearPresent(uint32_t dwColour)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_pContext == nullptr) {
        return VX_SR_NULL;
    }
    pf->BindFramebuffer(GL_FRAMEBUFFER, m_tBack.nFbo);
    glClearColor(((dwColour >> 16) & 0xFF) / 255.0f, ((dwColour >> 8) & 0xFF) / 255.0f, (dwColour & 0xFF) / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    // In direct mode the present reads m_rcDirect, which is empty before the first decoder frame,
    // so it is given the normal drawing area.
    m_rcDirect = m_rcDraw;
    const int nRet = Viewable() ? iMfxDrawPresent() : 0;
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[Video Player,D3D] ShowRectID:%d,present,src rect[%d,%d,%d,%d],hwnd:%p,hr:%x",
                m_nRegion, m_rcDraw.nLeft, m_rcDraw.nTop, m_rcDraw.nRight, m_rcDraw.nBottom,
                reinterpret_cast<void *>(m_pRegion->hWnd), nRet);
    return nRet;
}

int CD3DShowRect::DrawColorBar()
{
    static const uint32_t s_adwBars[7] = {0xffffffffu, 0xffffff00u, 0xffff0000u, 0xff0000ffu,
                                          0xff00ffffu, 0xff00ff00u, 0xffff00ffu};
    const TVPGlFuncs *pf = VPGlFuncs();
    TPortRect rc;
    // The rectangle is not used afterwards; the query only makes sure that the window still
    // exists.
    if (m_pContext == nullptr || !m_display.GetClientRect(m_pRegion->hWnd, &rc)) {
        return VX_SR_OK;
    }
    // Bars over the part of the back buffer that the window shows, so that
    // they fill the window whatever the monitor's size.
    const int w = m_rcDraw.nRight - m_rcDraw.nLeft;
    const int h = m_rcDraw.nBottom - m_rcDraw.nTop;
    pf->BindFramebuffer(GL_FRAMEBUFFER, m_tBack.nFbo);
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < 7; ++k) {
        const int x0 = m_rcDraw.nLeft + k * (w / 7);
        // The last bar takes the remainder of the division. At a width of 1920 six bars have 274
        // pixels, and the seventh runs from 1644 to 1920 with 276.
        const int x1 = k == 6 ? m_rcDraw.nRight : x0 + w / 7;
        glScissor(x0, m_rcDraw.nTop, x1 - x0, h);
        const uint32_t dw = s_adwBars[k];
        glClearColor(((dw >> 16) & 0xFF) / 255.0f, ((dw >> 8) & 0xFF) / 255.0f, (dw & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Has to be off before the present, since the scissor also limits what a blit may write to the
    // window.
    glDisable(GL_SCISSOR_TEST);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_rcDirect = m_rcDraw;
    if (Viewable()) {
        iMfxDrawPresent();
    }
    return VX_SR_OK;
}

// Decides what the window shows while ClrWndMode is not 4: 1 gives bars, 3 gives black, and 0
// keeps the last picture, or gives black if no frame was counted yet. Remaining values give blue.
// bInput tells a call from InputFrame from one by RenderAFrame.
int CD3DShowRect::ClearModes(int bInput)
{
    const int nMode = m_pRegion->ClrWndMode;
    if (nMode == 1) {
        return DrawColorBar();
    }
    if (nMode == 3 || (nMode == 0 && m_nFramesShown == 0)) {
        ClearPresent(0xff000000u);
        return VX_SR_OK;
    }
    if (nMode != 0) {
        ClearPresent(0xff0000ffu);
        return VX_SR_OK;
    }
    if (m_nCurKind == VX_RENDER_D3D_DIRECT) {
        // The back buffer still holds the last direct picture, so it is presented again without a
        // new conversion.
        return Viewable() && iMfxDrawPresent() != 0 ? VX_SR_FILL_FAILED : VX_SR_OK;
    }
    // With MutliRender set the drawing belongs to RenderAFrame, so the input side leaves the
    // window alone.
    if (bInput && m_pRegion->MutliRender == 1) {
        return VX_SR_OK;
    }
    const int nShown = GetShownSurId();
    if (nShown < 0) {
        return VX_SR_OK;
    }
    // The texture path keeps its last picture in its textures, not in surfaces.
    const int nRet = m_nShaderPath == 1 ? PixerDraw(nShown, 1, 1) : Draw(nShown, 1, 1);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return MapResult(nRet);
}

// Entry point for new frames. It checks the context, builds the setup that the frame kind needs,
// brings the colour path up to date and then shows or queues the frame. The order matters: each
// stage uses GL objects that the one before may have replaced.
int CD3DShowRect::InputFrame(__tVXFrameInfo *pFrame, int nFlag)
{
    // Releases the context on every way out of the method, so that RenderAFrame or Refresh can
    // bind it from another thread.
    struct CRelease {
        CD3DShowRect *p;
        ~CRelease() { p->DoneCurrent(); }
    } tRelease{this};
    int nRet = CShowRect::InputFrame(pFrame, nFlag);
    if (nRet != 0) {
        return nRet;
    }
    if (m_pContext != nullptr && !MakeCurrent()) {
        DestroyD3DObject();  // the window changed under the context
    }
    const TPortWnd hWnd = m_pRegion->hWnd;
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    const TPortRect rcCrop = {static_cast<int>(m_fSrcLeft * w), static_cast<int>(m_fSrcTop * h),
                              static_cast<int>(m_fSrcRight * w), static_cast<int>(m_fSrcBottom * h)};
    const bool bDirect = pFrame->dwDataKind == RDX_DATA_SURFACE;
    // The data pointer leads to a surface record only for RDX_DATA_SURFACE. For other kinds it
    // points at pixels, so pRecord is used only where bDirect is set.
    const TVxSurfaceRecord *pRecord = reinterpret_cast<const TVxSurfaceRecord *>(pFrame->pData);
    if (bDirect) {
        if (pRecord->pSurface == nullptr || pRecord->pDevice == nullptr) {
            return VX_SR_NULL;
        }
        // A new frame size or decoder device, or a change from memory frames, starts the direct
        // setup from the beginning.
        if (m_nCurKind != VX_RENDER_D3D_DIRECT || w != m_nFrameWidth || h != m_nFrameHeight ||
            pRecord->pDevice != m_pDirectDevice) {
            Uninit();
            nRet = InitDirect(hWnd, &rcCrop, m_nRegion, w, h, pRecord->pDevice);
            if (nRet != 0) {
                return nRet;
            }
        }
    } else {
        int nBackW = 0;
        int nBackH = 0;
        BackSize(hWnd, &nBackW, &nBackH);
        if (m_nCurKind != VX_RENDER_D3D) {
            Uninit();
            nRet = Init(hWnd, &rcCrop, m_nRegion, w, h, m_bShow);
            if (nRet != 0) {
                return nRet;
            }
        }
        // The back buffer grows but is not rebuilt for a smaller size. A null context, as after
        // Init or a failed MakeCurrent, and a changed vb also lead here.
        if (m_tBack.nWidth < nBackW || m_tBack.nHeight < nBackH || m_pContext == nullptr ||
            m_pRegion->vb != m_nCreateVb) {
            RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][D3D,DrawFrameToTexture][%d] GetSystemMetrics change from %d*%d to %d*%d, moniter:%d*%d",
                        Player(), m_nRegion, m_tBack.nWidth, m_tBack.nHeight, nBackW, nBackH, nBackW, nBackH);
            DestroyD3DObject();
            nRet = CreateD3DObject(hWnd, w, h);
            if (nRet != 0) {
                return nRet;
            }
        }
    }
    // Colour settings that are not neutral need the shader path. Its program comes first, then the
    // matrix, then the vertices; the last two are computed only when marked as stale, and a mark
    // is cleared only after success, so a failed step is tried again.
    if (!NeutralColour()) {
        m_nShaderPath = 1;
        if (m_nColorProgram == 0) {
            nRet = InitTextureAndColorMatrix(hWnd, w, h, m_nCurKind != VX_RENDER_D3D_DIRECT);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Call InitTextureAndColorMatrix failed:%x.", Player(), nRet);
                return VX_SR_BUILD_FAILED;
            }
        }
        if (m_nColorProgram != 0 && m_bColorDirty) {
            nRet = SetColorMatrix(m_pRegion->nBrightness, m_pRegion->nContrast, m_pRegion->nSaturation,
                                  m_pRegion->nHue);
            if (nRet != 0) {
                return nRet;
            }
            m_bColorDirty = 0;
        }
        if (m_pContext != nullptr && m_bGeometryDirty) {
            TPortRect rcClient;
            if (!m_display.GetClientRect(hWnd, &rcClient)) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,InputAFrame get client size failed.Line %d.",
                            Player(), __LINE__);
                return VX_SR_NO_CLIENT_RECT;
            }
            nRet = InitGeometry(rcClient.nRight - rcClient.nLeft, rcClient.nBottom - rcClient.nTop);
            if (nRet < 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] InitGeometry failed %x,Line %d", Player(), nRet,
                            __LINE__);
                return VX_SR_BUILD_FAILED;
            }
            m_bGeometryDirty = 0;
        }
    } else {
        // Back to plain drawing. The textures of the shader path and any surfaces are freed, and
        // DrawToSurface then makes a new ring for this frame.
        m_nShaderPath = 0;
        if (m_nColorProgram != 0) {
            ReleaseTextures();
            ReleaseSurfaces();
        }
    }
    // In the other modes the frame is not uploaded; the window gets the fill or the last picture
    // instead.
    if (m_pRegion->ClrWndMode != 4) {
        return ClearModes(1);
    }
    if (bDirect) {
        RdxPrintLog(RDX_LOG_DEBUG, kMod, "[D3D,InputAFrame] ShowRectID:%d,hwnd:%p call DirectDraw", m_nRegion,
                    reinterpret_cast<void *>(hWnd));
        nRet = DirectDraw(pRecord);
        if (nRet >= 0) {
            ++m_nFramesShown;
            return VX_SR_OK;
        }
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
        return MapResult(nRet);
    }
    // Hands a failed present from RenderAFrame to the supplier of frames. It is reported once,
    // then cleared, and the frame that came with this call is not queued.
    if (m_nLastPresent != 0 && m_pRegion->MutliRender == 1) {
        nRet = m_nLastPresent;
        m_nLastPresent = 0;
        return MapResult(nRet);
    }
    m_nLastPresent = 0;
    const bool bTexture = m_nShaderPath == 1;
    nRet = bTexture ? DrawFrameToTexture(pFrame) : DrawToSurface(pFrame);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    bTexture ? "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame To Texture Failed %d!"
                             : "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame To surface Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
        return MapResult(nRet);
    }
    // The frame now waits in the ring for RenderAFrame, and it is already counted here.
    if (m_pRegion->MutliRender == 1) {
        ++m_nFramesShown;
        return VX_SR_OK;
    }
    const int nSlot = GetSurReadId();
    nRet = bTexture ? PixerDraw(nSlot, 1, 1) : Draw(nSlot, 1, 1);
    // The read position advances before the result is checked, so a frame that could not be drawn
    // is not tried again.
    AddSurReadId();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod,
                    bTexture ? "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:PixerDraw Frame Failed [%d]!"
                             : "[%d][Video Player,D3D,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed [%d]!",
                    Player(), m_nRegion, NowMs(), nRet);
        return MapResult(nRet);
    }
    ++m_nFramesShown;
    return VX_SR_OK;
}

// Shows the next queued frame when bTakeNext is 1; otherwise it can present the back buffer again
// as it stands. It does not rebuild a context that fails to bind, as InputFrame does that with the
// next frame.
int CD3DShowRect::RenderAFrame(int bTakeNext, int bPresent)
{
    struct CRelease {
        CD3DShowRect *p;
        ~CRelease() { p->DoneCurrent(); }
    } tRelease{this};
    int nRet = CShowRect::RenderAFrame(bTakeNext, bPresent);
    if (nRet != 0) {
        return nRet;
    }
    if (m_pContext != nullptr && !MakeCurrent()) {
        return VX_SR_NULL;
    }
    if (m_pRegion->ClrWndMode != 4) {
        return ClearModes(0);
    }
    // Direct frames are presented within InputFrame and do not enter the ring, so there is nothing
    // to take here.
    if (m_nCurKind == VX_RENDER_D3D_DIRECT) {
        RdxPrintLog(RDX_LOG_DEBUG, kMod, "[D3D,RenderAFrame] ShowRectID:%d,hwnd:%p not support", m_nRegion,
                    reinterpret_cast<void *>(m_pRegion->hWnd));
        ++m_nFramesShown;
        return VX_SR_OK;
    }
    if (bTakeNext != 1) {
        if (bPresent == 1 && Viewable()) {
            nRet = iMfxDrawPresent();
            return MapResult(nRet);
        }
        return VX_SR_OK;
    }
    const int nSlot = GetSurReadId();
    if (nSlot == VX_SR_RING_EMPTY) {
        return nSlot;
    }
    const bool bTexture = m_nShaderPath == 1;
    nRet = bTexture ? PixerDraw(nSlot, bTakeNext, bPresent) : Draw(nSlot, bTakeNext, bPresent);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod,
                    bTexture ? "[%d][Video Player,D3D,RenderAFrame] ShowRectID:%x,Time:%d,Info:PixerDraw Frame Failed [%d]!"
                             : "[%d][Video Player,D3D,RenderAFrame] ShowRectID:%x,Time:%d,Info:Draw Frame Failed [%d]!",
                    Player(), m_nRegion, NowMs(), nRet);
        return MapResult(nRet);
    }
    // Unlike in InputFrame, the position moves only after a successful draw, so a failed frame
    // stays in the ring for the next call.
    AddSurReadId();
    ++m_nFramesShown;
    return VX_SR_OK;
}

// Draws the last shown picture again from its source and not from the back buffer, so it follows
// the current crop and drawing rectangle, and the draw callback runs again.
int CD3DShowRect::Refresh()
{
    struct CRelease {
        CD3DShowRect *p;
        ~CRelease() { p->DoneCurrent(); }
    } tRelease{this};
    int nRet = CShowRect::Refresh();
    if (nRet != 0) {
        return nRet;
    }
    if (m_pContext == nullptr || !MakeCurrent()) {
        return VX_SR_NULL;
    }
    if (m_nCurKind == VX_RENDER_D3D_DIRECT) {
        if (!m_bHaveDirect) {
            return VX_SR_NULL;
        }
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][D3D,Refresh] ShowRectID:%d,hwnd:%p call DirectDraw", Player(), m_nRegion,
                    reinterpret_cast<void *>(m_pRegion->hWnd));
        // DirectDraw writes m_tLastDirect from the record it is given, so it works on a copy and
        // not on the member itself.
        const TVxSurfaceRecord tRecord = m_tLastDirect;
        nRet = DirectDraw(&tRecord);
        if (nRet < 0) {
            RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][D3D,Refresh] ShowRectID:%d", Player(), m_nRegion);
            return nRet;
        }
        return VX_SR_OK;
    }
    const int nShown = GetShownSurId();
    // No slot has been shown yet, which is not an error.
    if (nShown < 0) {
        return VX_SR_OK;
    }
    nRet = m_nShaderPath == 1 ? PixerDraw(nShown, 1, 1) : Draw(nShown, 1, 1);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,D3D,Refresh] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame Failed [%d]!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return nRet;
}

// Writes a whole target to a debug BMP. Failures are logged and do not affect the drawing. It
// leaves framebuffer 0 bound, so callers have to make their own binds afterwards.
void CD3DShowRect::SaveTarget(GLuint nFbo, int nWidth, int nHeight, const char *szName)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    std::vector<uint8_t> vPixels(static_cast<size_t>(nWidth) * nHeight * 4);
    pf->BindFramebuffer(GL_FRAMEBUFFER, nFbo);
    glReadPixels(0, 0, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, vPixels.data());
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GlError(VX_GL_E_FAIL) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> get back surface fail: %x, %s", Player(), "SaveTarget", -1,
                    "read failed");
        return;
    }
    std::vector<uint8_t> vFile;
    // The pixels were read with the picture's top row first, which is the order PutBmp expects.
    PutBmp(&vFile, vPixels.data(), nWidth, nHeight);
    if (!SaveDebugBmp(szName, vFile.data(), vFile.size())) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> save trans surface fail: %x, %s", Player(), "SaveTarget", -1,
                    szName);
    }
}
