/* The GL renderer's OSD: the region's bitmap or text canvas as a texture,
 * blended by its alpha over the picture on the back buffer before the
 * present. */
#include <errno.h>
#include <string.h>

#include "rdxlog.h"
#include "video/render/colorprograms.h"
#include "video/render/d3dshowrect.h"

namespace {

const char *const kMod = "VideoPlayer";

// Puts the value together byte by byte, low byte first, so neither the alignment of p nor the
// machine's byte order matters. The bytes 80 07 00 00 (hex) give 1920.
uint32_t Read32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int GlFailure()
{
    int nRet = 0;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        // Drains all pending errors into one code. Out of memory wins wherever it comes in the
        // sequence, while any other error gives VX_GL_E_FAIL only if nothing was recorded before
        // it.
        nRet = e == GL_OUT_OF_MEMORY ? VX_GL_E_OUTOFVIDEOMEMORY : nRet == 0 ? VX_GL_E_FAIL : nRet;
    }
    return nRet;
}

bool SameRect(const TPortRect &a, const TPortRect &b)
{
    return a.nLeft == b.nLeft && a.nTop == b.nTop && a.nRight == b.nRight && a.nBottom == b.nBottom;
}

}  // namespace

// Deletes the OSD's GL objects and zeroes their names and sizes, which makes the next draw create
// them again. The text canvas and its size are not touched. The context that owns the objects must
// be current.
void CD3DShowRect::ReleaseOsd()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (pf != nullptr) {
        if (m_nOsdVb != 0) {
            pf->DeleteBuffers(1, &m_nOsdVb);
        }
        if (m_nOsdProgram != 0) {
            pf->DeleteProgram(m_nOsdProgram);
        }
    }
    if (m_nOsdTex != 0) {
        glDeleteTextures(1, &m_nOsdTex);
    }
    m_nOsdVb = m_nOsdTex = m_nOsdProgram = 0;
    m_nOsdTexWidth = m_nOsdTexHeight = 0;
    m_nOsdBmpSize = 0;
}

// Picks the OSD source by nOsdType: 0 draws nothing, 1 passes on the region's own bitmap and
// rectangle, 2 keeps a text canvas matched to the window and passes that. Both sources end in
// MfxDrawGpuSetOsd. m_pRegion must be set before the call.
int CD3DShowRect::OsdModeAlpha()
{
    TVPRegionParam *p = m_pRegion;
    if (p->nOsdType == 0) {
        return VX_SR_OK;
    }
    if (p->nOsdType == 1) {
        if (p->nOsdOn == 0) {
            return VX_SR_OK;
        }
        const int nRet = MfxDrawGpuSetOsd(p->nOsdPos[0], p->nOsdPos[1], p->nOsdPos[2], p->nOsdPos[3], p->pOsdBmp,
                                          p->nOsdBufCap, p->nOsdReset);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> MfxDrawGpuSetOsd fail %d", Player(), "OsdModeAlpha", nRet);
        }
        return nRet;
    }
    // An unknown type is logged but counts as success, so it does not stop the picture.
    if (p->nOsdType != 2) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s> no osdrender ", Player(), "OsdModeAlpha");
        return VX_SR_OK;
    }
    TPortRect rc;
    if (!m_display.GetClientRect(p->hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> ShowRectID:%d,get client rect failed", Player(), "OsdModeAlpha",
                    m_nRegion);
        return VX_SR_NO_CLIENT_RECT;
    }
    if (p->stOsdConfig.nEnable == 0) {
        return VX_SR_OK;
    }
    const int nWndW = rc.nRight - rc.nLeft;
    const int nWndH = rc.nBottom - rc.nTop;
    // A reset of 1 always rebuilds the canvas. Without a reset, nAutoSize 1 rebuilds on any change
    // of window size, and nAutoSize 0 only when the window outgrows the canvas: a 1280 x 720
    // canvas is rebuilt for a 1920 x 1080 window but kept for an 800 x 600 one.
    bool bRebuild = p->nOsdReset == 1;
    if (p->nOsdReset == 0) {
        if (p->stOsdConfig.nAutoSize == 1) {
            bRebuild = nWndW != m_nOsdWndWidth || nWndH != m_nOsdWndHeight;
        } else if (p->stOsdConfig.nAutoSize == 0) {
            bRebuild = m_nOsdWidth < nWndW || m_nOsdHeight < nWndH;
        }
    }
    if (bRebuild) {
        CreateOsd(&p->stOsdConfig, nWndW, nWndH);
        // A canvas of another size needs another texture.
        if (m_nOsdWidth != m_nOsdBuildWidth || m_nOsdHeight != m_nOsdBuildHeight) {
            p->nOsdReset = 1;
        }
        // Remembered so that the next rebuild can tell whether the canvas changed size and the
        // next frame whether the window did.
        m_nOsdBuildWidth = m_nOsdWidth;
        m_nOsdBuildHeight = m_nOsdHeight;
        m_nOsdWndWidth = nWndW;
        m_nOsdWndHeight = nWndH;
    }
    // There is nothing to draw, and the reset request is dropped so that it does not force another
    // rebuild on the next frame.
    if (m_nOsdWidth == 0 || m_nOsdHeight == 0 || m_pOsdBuf == nullptr) {
        p->nOsdReset = 0;
        return VX_SR_OSD_EMPTY;
    }
    if (p->nFecSaveReq == VX_SR_SAVE_OSD_BLEND) {
        // The size_t cast comes first so that the whole product is computed in that type.
        const size_t nBytes = VX_BMP_HEADER + static_cast<size_t>(m_nOsdWidth) * m_nOsdHeight * 4;
        if (!SaveDebugBmp("c:\\yuv\\osdexblandd3d.bmp", m_pOsdBuf, nBytes)) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> open osdbland d3d fail: %d", Player(), "OsdModeAlpha", errno);
        }
        // The request is for one picture, so it is cleared whether or not the save worked.
        p->nFecSaveReq = 0;
    }
    // The rectangle has the canvas's size, not the window's, so the text starts at the client
    // area's top left corner and is not stretched to fit.
    const int nRet = MfxDrawGpuSetOsd(rc.nLeft, rc.nTop, rc.nLeft + m_nOsdWidth, rc.nTop + m_nOsdHeight, m_pOsdBuf,
                                      static_cast<int>(m_nOsdBufSize), p->nOsdReset);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> MfxDrawGpuSetOsd Ex fail %d", Player(), "OsdModeAlpha", nRet);
    }
    return nRet;
}

int CD3DShowRect::MfxDrawGpuSetOsd(int nLeft, int nTop, int nRight, int nBottom, const uint8_t *pBmp, int nSize,
                                   int nReset)
{
    // nOsdReset is left alone here, so a pending reset still applies once there is a context.
    if (m_pContext == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s> no d3ddevide ", Player(), "MfxDrawGpuSetOsd");
        return VX_SR_OK;
    }
    if (pBmp == nullptr) {
        m_pRegion->nOsdReset = 0;
        return VX_SR_OK;
    }
    const TPortRect rc = {nLeft, nTop, nRight, nBottom};
    const int nRet = iMfxDrawGpuTextureTest(rc, pBmp, nSize, nReset);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> iMfxDrawGpuTextureTest fail %d", Player(), "MfxDrawGpuSetOsd",
                    nRet);
    }
    // Cleared after a failure as well. A missing texture is still tried again on the next call,
    // because iMfxDrawGpuTextureTest tests m_nOsdTex itself.
    m_pRegion->nOsdReset = 0;
    // A failed OSD is reported in the log; the picture is still shown.
    return VX_SR_OK;
}

// Brings the texture, the vertex buffer and the program up to date in that order, each only when
// needed, then draws the blended quad. The context must be current, and the target to draw on is
// the caller's concern.
int CD3DShowRect::iMfxDrawGpuTextureTest(const TPortRect &rc, const uint8_t *pBmp, int nSize, int nReset)
{
    if (m_pContext == nullptr || pBmp == nullptr) {
        return VX_SR_OK;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> osd rect %d %d %d %d", Player(), "iMfxDrawGpuTextureTest", rc.nLeft,
                rc.nTop, rc.nRight, rc.nBottom);
    const TVPGlFuncs *pf = VPGlFuncs();
    int nRet = VX_SR_OK;
    // Pixels are not compared, so a bitmap changed in place with the same byte size shows up only
    // when the caller sets the reset to 1.
    if (nReset == 1 || nSize != m_nOsdBmpSize || m_nOsdTex == 0) {
        nRet = iMfxDrawGpuCreateOSDFromTextEx(pBmp, nSize);
        m_nOsdBmpSize = nSize;
    }
    if (m_pRegion->nFecSaveReq == VX_SR_SAVE_OSD_TEXTURE) {
        if (m_nOsdTex != 0) {
            // SaveTarget takes a framebuffer, so the texture is attached to a temporary one for
            // the save.
            GLuint nFbo = 0;
            pf->GenFramebuffers(1, &nFbo);
            pf->BindFramebuffer(GL_FRAMEBUFFER, nFbo);
            pf->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_nOsdTex, 0);
            pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
            SaveTarget(nFbo, m_nOsdTexWidth, m_nOsdTexHeight, "c:\\yuv\\texture.bmp");
            pf->DeleteFramebuffers(1, &nFbo);
        } else {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> save texture fail: %x, %s", Player(), "iMfxDrawGpuTextureTest",
                        -1, "no texture");
        }
        m_pRegion->nFecSaveReq = 0;
    }
    if (m_nOsdVb == 0) {
        // Takes off an error flag left by earlier GL calls, so that GlFailure below reports on the
        // buffer creation.
        glGetError();
        pf->GenBuffers(1, &m_nOsdVb);
        RdxPrintLog(RDX_LOG_INFO, kMod, "<%s>[L%d] CreateVertexBuffer %d ", "iMfxDrawGpuTextureTest", __LINE__,
                    static_cast<int>(4 * sizeof(TVxRgbVertex)));
        const int nVb = GlFailure();
        if (nVb != 0 || m_nOsdVb == 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] CreateVertexBuffer fail %d ", Player(),
                        "iMfxDrawGpuTextureTest", __LINE__, nVb);
            return nVb != 0 ? nVb : VX_GL_E_FAIL;
        }
        // The first quad is written whatever nReset says, since the new buffer has no contents
        // yet. The OSD program reads no vertex colour, so the white has no effect on the result.
        nRet = SetOsdQuad(0xffffffffu, rc);
        m_rcOsd = rc;
    } else if (nReset == 1 && !SameRect(rc, m_rcOsd)) {
        m_rcOsd = rc;
        nRet = SetOsdQuad(0xffffffffu, rc);
    }
    if (m_nOsdTex == 0) {
        return nRet;
    }
    if (m_nOsdProgram == 0) {
        // A positive m_nGlslSeam takes the place of the version read from the context.
        const int nGlsl = m_nGlslSeam > 0 ? m_nGlslSeam : VxGlslVersion();
        m_nOsdProgram = VxBuildProgram(pf, VX_PROG_OSD, nGlsl);
        // The name stays 0 after a failure, so the next draw tries to build the program again.
        if (m_nOsdProgram == 0) {
            return VX_SR_BUILD_FAILED;
        }
        // Uniform1i acts on the program in use, so it is made current first. The value stays with
        // the program and needs setting only once; unit 0 matches GL_TEXTURE0 below.
        pf->UseProgram(m_nOsdProgram);
        pf->Uniform1i(pf->GetUniformLocation(m_nOsdProgram, "OsdTex"), 0);
        pf->UseProgram(0);
    }
    glEnable(GL_BLEND);
    // The bitmap's colour is not premultiplied: an alpha of 0.25 shows a quarter of the OSD colour
    // and three quarters of the picture.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pf->ActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_nOsdTex);
    nRet = DrawQuad(m_nOsdProgram, m_nOsdVb, sizeof(TVxRgbVertex), GL_TRIANGLE_FAN);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    return nRet;
}

// Checks the bitmap's header, makes a texture of its size if the present one does not fit, and
// uploads the rows turned over. Returns 0 or the reason for failure.
int CD3DShowRect::iMfxDrawGpuCreateOSDFromTextEx(const uint8_t *pBmp, int nSize)
{
    // The caller's sizes decide how much is read: all checked before use.
    const int64_t nW = nSize >= VX_BMP_HEADER ? static_cast<int32_t>(Read32(pBmp + 18)) : 0;
    // Width and height sit at bytes 18 and 22 of a BMP file. A buffer shorter than the header
    // gives 0 for both and is refused below.
    const int64_t nH = nSize >= VX_BMP_HEADER ? static_cast<int32_t>(Read32(pBmp + 22)) : 0;
    // The 64-bit product cannot wrap within these bounds. Four bytes per pixel are assumed, so 100
    // x 50 needs 20000 bytes plus the header. A negative height, which marks a top-down bitmap, is
    // refused.
    if (nW < 1 || nW > VX_OSD_BMP_MAX || nH < 1 || nH > VX_OSD_BMP_MAX || nSize < nW * nH * 4 + VX_BMP_HEADER) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] HOOKBITMAPFILEHEADER %d*%d = dwbuf %d", Player(),
                    "iMfxDrawGpuCreateOSDFromTextEx", __LINE__, static_cast<int>(nW), static_cast<int>(nH), nSize);
        return VX_SR_OSD_BMP_INVALID;
    }
    const int w = static_cast<int>(nW);
    const int h = static_cast<int>(nH);
    // A texture of the same size is kept and only its pixels are replaced.
    if (m_nOsdTex != 0 && (m_nOsdTexWidth != w || m_nOsdTexHeight != h)) {
        glDeleteTextures(1, &m_nOsdTex);
        m_nOsdTex = 0;
        m_nOsdTexWidth = m_nOsdTexHeight = 0;
    }
    glGetError();
    if (m_nOsdTex == 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s><%d> TextureCreate w:%d,h:%d", Player(),
                    "iMfxDrawGpuCreateOSDFromTextEx", __LINE__, w, h);
        glGenTextures(1, &m_nOsdTex);
        glBindTexture(GL_TEXTURE_2D, m_nOsdTex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only reserves storage; the pixels follow through glTexSubImage2D, which serves new and
        // reused textures alike.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        const int nRet = GlFailure();
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] D3DXCreateTextureFromFileEx ERR %d ", Player(),
                        "iMfxDrawGpuCreateOSDFromTextEx", __LINE__, nRet);
            glDeleteTextures(1, &m_nOsdTex);
            // With the name back at 0 the next draw tries again instead of using a texture without
            // storage.
            m_nOsdTex = 0;
            return nRet;
        }
        m_nOsdTexWidth = w;
        m_nOsdTexHeight = h;
    }
    // The bitmap's rows run bottom-up; the texture's top row comes first.
    const size_t nRow = static_cast<size_t>(w) * 4;
    m_vUpload.resize(nRow * h);
    for (int i = 0; i < h; ++i) {
        // With h = 3, the rows 2, 1 and 0 of the file become 0, 1 and 2. Rows of four-byte pixels
        // need no padding in a BMP, so nRow is also the distance between them.
        memcpy(&m_vUpload[nRow * i], pBmp + VX_BMP_HEADER + nRow * (h - 1 - i), nRow);
    }
    glBindTexture(GL_TEXTURE_2D, m_nOsdTex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, m_vUpload.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const int nRet = GlFailure();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] LockRect ERR %d ", Player(), "iMfxDrawGpuCreateOSDFromTextEx",
                    __LINE__, nRet);
    }
    return nRet;
}

// Fills the vertex buffer with one rectangle, scaled first when the back buffer has a limited
// size. The buffer must already exist.
int CD3DShowRect::SetOsdQuad(uint32_t dwColour, const TPortRect &rcIn)
{
    if (m_nOsdVb == 0 || m_pRegion == nullptr) {
        return VX_GL_E_FAIL;
    }
    TPortRect rc = rcIn;
    if (m_pRegion->BackBufSize == 1 || m_pRegion->BackBufSize == 2) {
        // Window coordinates onto the smaller back buffer.
        TPortRect rcClient;
        if (!m_display.GetClientRect(m_pRegion->hWnd, &rcClient)) {
            return VX_SR_NO_CLIENT_RECT;
        }
        const int64_t nClientW = rcClient.nRight - rcClient.nLeft;
        const int64_t nClientH = rcClient.nBottom - rcClient.nTop;
        const int64_t nDrawW = m_rcDraw.nRight - m_rcDraw.nLeft;
        const int64_t nDrawH = m_rcDraw.nBottom - m_rcDraw.nTop;
        // An empty client area, as a minimised window may have, would divide by zero, so the
        // rectangle is then used unscaled.
        if (nClientW > 0 && nClientH > 0) {
            // With a draw area 1280 wide and a client area 1920 wide, a left edge of 300 becomes
            // 200. The 64-bit factors keep the product from overflowing before the division.
            rc.nLeft = static_cast<int32_t>(rcIn.nLeft * nDrawW / nClientW);
            rc.nRight = static_cast<int32_t>(rcIn.nRight * nDrawW / nClientW);
            rc.nTop = static_cast<int32_t>(rcIn.nTop * nDrawH / nClientH);
            rc.nBottom = static_cast<int32_t>(rcIn.nBottom * nDrawH / nClientH);
        }
    }
    // The vertex shader adds 0.5 to each position, so this shift puts the edges on pixel borders:
    // a left edge of 0 lands on the target's border, and texels meet pixels one to one when
    // nothing is scaled.
    const float l = static_cast<float>(rc.nLeft) - 0.5f;
    const float t = static_cast<float>(rc.nTop) - 0.5f;
    const float r = static_cast<float>(rc.nRight) - 0.5f;
    const float b = static_cast<float>(rc.nBottom) - 0.5f;
    // The corners run round the rectangle, as the triangle fan needs. Texture row 0 is the top one
    // after the upload, so v is 0 along the top edge.
    const TVxRgbVertex av[4] = {{l, t, 0.0f, 1.0f, dwColour, 0.0f, 0.0f},
                                {r, t, 0.0f, 1.0f, dwColour, 1.0f, 0.0f},
                                {r, b, 0.0f, 1.0f, dwColour, 1.0f, 1.0f},
                                {l, b, 0.0f, 1.0f, dwColour, 0.0f, 1.0f}};
    const TVPGlFuncs *pf = VPGlFuncs();
    glGetError();
    pf->BindBuffer(GL_ARRAY_BUFFER, m_nOsdVb);
    pf->BufferData(GL_ARRAY_BUFFER, sizeof(av), av, GL_DYNAMIC_DRAW);
    pf->BindBuffer(GL_ARRAY_BUFFER, 0);
    const int nRet = GlFailure();
    if (nRet == 0) {
        // Records the scaled rectangle only when the upload worked, so it matches what the buffer
        // holds; m_rcOsd keeps the caller's unscaled one.
        m_rcOsdQuad = rc;
    }
    return nRet;
}
