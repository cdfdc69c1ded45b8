/* The texture path of the GL renderer: the frame in a ring of textures,
 * drawn as a quad through the colour program onto the back buffer. */
#include <string.h>

#include <algorithm>

#include <libyuv.h>

#include "rdxlog.h"
#include "video/render/colorprograms.h"
#include "video/render/d3dshowrect.h"

namespace {

const char *const kMod = "VideoPlayer";
// Fills the vertex colour field of both quad layouts. DrawQuad feeds only position and texture
// coordinates to the program, so this value just takes up its four bytes between them.
const uint32_t kWhite = 0xffffffffu;

// Reads GL errors until none is left and folds them into one code, 0 meaning no error. Running out
// of memory wins over the other errors in whatever order they come: GL_INVALID_VALUE followed by
// GL_OUT_OF_MEMORY gives VX_GL_E_OUTOFVIDEOMEMORY, and so does the reverse. Callers drop an older
// error with glGetError() before a group of calls, so that the result speaks for that group.
int GlFailure()
{
    int nRet = 0;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (e == GL_OUT_OF_MEMORY) {
            nRet = VX_GL_E_OUTOFVIDEOMEMORY;
        } else if (nRet == 0) {
            nRet = VX_GL_E_FAIL;
        }
    }
    return nRet;
}

// A texture of one plane or of BGRA pixels, filtered like the device's
// sampler: linear, clamped at the edges.
GLuint MakeTexture(GLint nInternal, GLenum nFormat, int nWidth, int nHeight)
{
    GLuint n = 0;
    glGenTextures(1, &n);
    glBindTexture(GL_TEXTURE_2D, n);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer reserves the storage without filling it. The pixels come later through
    // Upload, which replaces contents but cannot change the size, so a new frame size needs new
    // textures.
    glTexImage2D(GL_TEXTURE_2D, 0, nInternal, nWidth, nHeight, 0, nFormat, GL_UNSIGNED_BYTE, nullptr);
    return n;
}

// Zeroes the id after deleting it, so a second call does nothing and the draw methods can take 0
// to mean that no texture exists.
void FreeTexture(GLuint *pn)
{
    if (*pn != 0) {
        glDeleteTextures(1, pn);
        *pn = 0;
    }
}

// nPitch counts pixels, not bytes: a BGRA buffer with rows of w * 4 bytes is passed as w, and a
// chroma plane as its own width.
void Upload(GLuint nTex, int nWidth, int nHeight, int nPitch, GLenum nFormat, const uint8_t *p)
{
    glBindTexture(GL_TEXTURE_2D, nTex);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, nPitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nWidth, nHeight, nFormat, GL_UNSIGNED_BYTE, p);
    // The row length is state of the context, not of the texture, so it goes back to 0 or it would
    // apply to later uploads elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace

// True only when all four colour settings stand at 64 and there is no rotation. 64 is also the
// contrast and brightness that BuildColorProgram loads into a fresh program, which is why
// ResetGeometryAndColor can leave the constants alone in this case.
bool CD3DShowRect::NeutralColour() const
{
    const TVPRegionParam *p = m_pRegion;
    return p->nBrightness == 64 && p->nContrast == 64 && p->nSaturation == 64 && p->nHue == 64 &&
           p->nRotateAngle == 0;
}

// Replaces the current program, so the old one is gone even if the new build fails. On success the
// uniform locations and sampler units are stored for LoadColorConstants and the draw methods. On
// failure m_nColorProgram is 0, which those methods test before they use it.
int CD3DShowRect::BuildColorProgram(int nKind)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_nColorProgram != 0) {
        pf->DeleteProgram(m_nColorProgram);
        m_nColorProgram = 0;
    }
    // The shading language version decides the program's form, as the pixel
    // shader model did; below the lower one there is no textured picture.
    const int nGlsl = m_nGlslSeam > 0 ? m_nGlslSeam : VxGlslVersion();
    // Versions are held as major * 100 + minor, so 130 is logged as 1.30. A positive m_nGlslSeam
    // takes the place of the version asked from the context.
    if (nGlsl < VX_GLSL_MIN) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> shading language %d.%02d below %d.%02d", Player(),
                    "BuildColorProgram", nGlsl / 100, nGlsl % 100, VX_GLSL_MIN / 100, VX_GLSL_MIN % 100);
        return VX_SR_BUILD_FAILED;
    }
    m_nColorProgram = VxBuildProgram(pf, nKind, nGlsl);
    if (m_nColorProgram == 0) {
        return VX_SR_BUILD_FAILED;
    }
    m_nProgramKind = nKind;
    m_nProgramForm = nGlsl >= VX_GLSL_FULL ? VX_GLSL_FULL : VX_GLSL_MIN;
    m_nLocMatrix = pf->GetUniformLocation(m_nColorProgram, "colorMatrix");
    m_nLocContrast = pf->GetUniformLocation(m_nColorProgram, "nContrast");
    m_nLocBright = pf->GetUniformLocation(m_nColorProgram, "nBright");
    static const char *const s_aszYuv[3] = {"YTextue", "UTextue", "VTextue"};
    const int nSamplers = nKind == VX_PROG_YUV ? 3 : 1;
    // GetUniformLocation gives -1 for a name that is not an active uniform of the program. One
    // missing name makes the whole build fail, because the later uniform calls would silently
    // ignore a location of -1.
    bool bOk = m_nLocMatrix >= 0 && m_nLocContrast >= 0 && m_nLocBright >= 0;
    // The Uniform calls below act on the program in use, so it has to be selected before the
    // samplers and constants are set.
    pf->UseProgram(m_nColorProgram);
    for (int i = 0; i < nSamplers && bOk; ++i) {
        const GLint nLoc = pf->GetUniformLocation(m_nColorProgram, nKind == VX_PROG_YUV ? s_aszYuv[i] : "Tex0S");
        bOk = nLoc >= 0;
        // Each sampler reads the texture unit of its own register.
        m_anSamplerUnit[i] = i;
        pf->Uniform1i(nLoc, i);
    }
    if (bOk) {
        // Neutral constants until the colour is set.
        TVxMatrix tIdentity;
        VxMatrixIdentity(&tIdentity);
        // GL_TRUE has GL transpose the matrix on loading, since m holds it row by row. The other
        // places that load colorMatrix pass the same flag and have to stay in step with this one.
        pf->UniformMatrix4fv(m_nLocMatrix, 1, GL_TRUE, &tIdentity.m[0][0]);
        pf->Uniform1i(m_nLocContrast, 64);
        pf->Uniform1i(m_nLocBright, 64);
    }
    pf->UseProgram(0);
    if (!bOk || GlFailure() != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> constants of program %d not found", Player(), "BuildColorProgram",
                    nKind);
        pf->DeleteProgram(m_nColorProgram);
        m_nColorProgram = 0;
        return VX_SR_BUILD_FAILED;
    }
    return VX_SR_OK;
}

// Walks all VX_SR_RING_MAX slots instead of m_nRingSize, because the ring size may have been
// changed since the textures were made. Empty slots hold 0 and are skipped by FreeTexture.
void CD3DShowRect::ReleaseYuvTextures()
{
    for (int i = 0; i < VX_SR_RING_MAX; ++i) {
        FreeTexture(&m_anYTex[i]);
        FreeTexture(&m_anUTex[i]);
        FreeTexture(&m_anVTex[i]);
    }
}

// Frees both forms of the RGB path, the ring and the single target, whichever of them is in use.
void CD3DShowRect::ReleaseRgbTextures()
{
    for (GLuint &n : m_anRgbTex) {
        FreeTexture(&n);
    }
    FreeTarget(&m_tSingle);
}

// Needs a current context when a buffer exists, as it deletes a GL object. DestroyVertexBuffer is
// the variant that makes the context current itself.
void CD3DShowRect::ReleaseVideoVb()
{
    if (m_nVideoVb != 0) {
        VPGlFuncs()->DeleteBuffers(1, &m_nVideoVb);
        m_nVideoVb = 0;
    }
    m_vVideoVerts.clear();
    m_nVideoStride = 0;
}

/* The ids only: the objects went with the context. */
void CD3DShowRect::ForgetTexturePath()
{
    // No GL call is made here: deleting these ids in a new context could hit unrelated objects
    // that were given the same numbers. With the texture sizes at 0 and the mode at VX_TEX_NONE,
    // DrawFrameToTexture rebuilds everything for the next frame that has a size.
    memset(m_anYTex, 0, sizeof(m_anYTex));
    memset(m_anUTex, 0, sizeof(m_anUTex));
    memset(m_anVTex, 0, sizeof(m_anVTex));
    memset(m_anRgbTex, 0, sizeof(m_anRgbTex));
    m_tSingle = TTarget();
    m_nColorProgram = 0;
    m_nVideoVb = 0;
    m_vVideoVerts.clear();
    m_nVideoStride = 0;
    m_nTexMode = VX_TEX_NONE;
    m_nTexWidth = m_nTexHeight = 0;
    m_nOsdVb = m_nOsdTex = m_nOsdProgram = 0;
    m_nOsdTexWidth = m_nOsdTexHeight = 0;
    m_nOsdBmpSize = 0;
}

void CD3DShowRect::ReleaseTextures()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_nColorProgram != 0 && pf != nullptr) {
        pf->DeleteProgram(m_nColorProgram);
    }
    m_nColorProgram = 0;
    ReleaseYuvTextures();
    ReleaseRgbTextures();
    ReleaseVideoVb();
    // The zero size no longer matches a real frame, so DrawFrameToTexture has to build new
    // textures before it uploads again.
    m_nTexWidth = m_nTexHeight = 0;
    m_nTexMode = VX_TEX_NONE;
}

// Builds the YUV program first and then three textures for each ring slot. It is all or nothing:
// an error at any point deletes the program and every plane made so far, so
// InitTextureAndColorMatrix can go on to the RGB textures from an empty state.
int CD3DShowRect::CreateD3DYUVTexture(int nWidth, int nHeight)
{
    ResetSurIds();
    m_nTexMode = VX_TEX_NONE;
    // m_bFailYuv makes the build fail without trying, which sends InitTextureAndColorMatrix to the
    // RGB textures.
    int nRet = m_bFailYuv ? VX_SR_BUILD_FAILED : BuildColorProgram(VX_PROG_YUV);
    // Chroma has half the size in both directions, rounded up so that an odd last column or row
    // keeps its samples: a 5x3 frame gets 3x2 chroma planes. DrawFrameToYUVTexture computes the
    // same sizes and must go on agreeing with these.
    const int nChromaW = (nWidth + 1) / 2;
    const int nChromaH = (nHeight + 1) / 2;
    if (nRet == 0) {
        ReleaseYuvTextures();
        glGetError();
        for (int i = 0; i < m_nRingSize; ++i) {
            m_anYTex[i] = MakeTexture(GL_R8, GL_RED, nWidth, nHeight);
            m_anUTex[i] = MakeTexture(GL_R8, GL_RED, nChromaW, nChromaH);
            m_anVTex[i] = MakeTexture(GL_R8, GL_RED, nChromaW, nChromaH);
        }
        nRet = GlFailure();
    }
    if (nRet != 0) {
        if (m_nColorProgram != 0) {
            VPGlFuncs()->DeleteProgram(m_nColorProgram);
            m_nColorProgram = 0;
        }
        ReleaseYuvTextures();
        m_nTexMode = VX_TEX_NONE;
        return nRet;
    }
    // The size and mode are set only once all textures exist; DrawFrameToYUVTexture compares each
    // frame with this size.
    m_nTexWidth = nWidth;
    m_nTexHeight = nHeight;
    m_nTexMode = VX_TEX_YUV;
    ++m_nTextureBuilds;
    return VX_SR_OK;
}

// With bSingle it makes one render target, which MfxGetPixerSurfaceOut blits into; otherwise it
// makes a ring of BGRA textures that frames are uploaded to. Either way the program is rebuilt, so
// its constants are back at neutral and the caller has to load the region's colour again.
int CD3DShowRect::CreateD3DRGBTexture(int nWidth, int nHeight, int bSingle)
{
    ResetSurIds();
    if (m_pContext == nullptr) {
        return VX_SR_NO_OBJECT;
    }
    int nRet = BuildColorProgram(VX_PROG_RGB);
    if (nRet == 0 && bSingle) {
        FreeTarget(&m_tSingle);
        m_nTexMode = VX_TEX_NONE;
        nRet = MakeTarget(&m_tSingle, nWidth, nHeight);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]D3DXCreateTexture D3DFMT_X8R8G8B8 failed!Error %d,Line %d.",
                        Player(), nRet, __LINE__);
        } else {
            // Drawn scaled through the quad.
            glBindTexture(GL_TEXTURE_2D, m_tSingle.nTex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_nTexMode = VX_TEX_SINGLE;
        }
    } else if (nRet == 0) {
        // The mode stays at VX_TEX_NONE while the ring is being replaced, and becomes VX_TEX_RGB
        // only after all its textures were made without an error.
        m_nTexMode = VX_TEX_NONE;
        for (GLuint &n : m_anRgbTex) {
            FreeTexture(&n);
        }
        glGetError();
        for (GLuint &n : m_anRgbTex) {
            n = MakeTexture(GL_RGBA8, GL_BGRA, nWidth, nHeight);
        }
        nRet = GlFailure();
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,CreateD3DRGBTexture] ShowRectID:%d,CreateTexture fail %d",
                        Player(), m_nRegion, nRet);
            if (nRet == VX_GL_E_OUTOFVIDEOMEMORY) {
                nRet = VX_SR_NO_MEMORY;
            }
        } else {
            m_nTexMode = VX_TEX_RGB;
            // Only the ring records its size here. The single target carries its own size in
            // m_tSingle, and that is what MfxGetPixerSurfaceOut compares.
            m_nTexWidth = nWidth;
            m_nTexHeight = nHeight;
        }
    }
    if (nRet != 0) {
        if (m_nColorProgram != 0) {
            VPGlFuncs()->DeleteProgram(m_nColorProgram);
            m_nColorProgram = 0;
        }
        ReleaseRgbTextures();
        m_nTexMode = VX_TEX_NONE;
        return nRet;
    }
    ++m_nTextureBuilds;
    return VX_SR_OK;
}

int CD3DShowRect::InitHueMatrix()
{
    // SetColorMatrix combines these two matrices with saturation and hue, so they must be filled
    // before its first call.
    VxHueMatrices(&m_tHuePre, &m_tHuePost);
    return VX_SR_OK;
}

// Sets up the textures, the program, the quad and the starting matrix, in that order, because the
// quad's vertex layout follows the texture mode. With bYuv the textures take the frame size nWidth
// x nHeight, and a failed YUV build falls back to the RGB ring. Without it the size arguments are
// not used and a single target of the window's client size is made. The region's colour is not
// applied here; DrawFrameToTexture does that next through SetColorMatrix.
int CD3DShowRect::InitTextureAndColorMatrix(TPortWnd hWnd, int nWidth, int nHeight, int bYuv)
{
    if (m_pContext == nullptr) {
        return VX_SR_NO_OBJECT;
    }
    TPortRect rc;
    if (!m_display.GetClientRect(hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,InitTextureAndColorMatrix get client size failed.Line %d.",
                    Player(), __LINE__);
        return VX_SR_NO_CLIENT_RECT;
    }
    const int nClientW = rc.nRight - rc.nLeft;
    const int nClientH = rc.nBottom - rc.nTop;
    // Has to come before the textures, since CreateD3DYUVTexture fills exactly m_nRingSize slots.
    SetRingSize(m_pRegion->nDispBufCount);
    int nRet = 0;
    if (bYuv) {
        nRet = CreateD3DYUVTexture(nWidth, nHeight);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,Create YUV Texture failed.Line %d.", Player(),
                        __LINE__);
            nRet = CreateD3DRGBTexture(nWidth, nHeight, 0);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Video Player,D3D,Create RGB Texture failed.Line %d.", Player(),
                            __LINE__);
                return nRet;
            }
        }
    } else {
        // An empty client area, as a window without visible content can have, gives no size for
        // the target.
        if (nClientW <= 0 || nClientH <= 0) {
            return VX_GL_E_FAIL;
        }
        nRet = CreateD3DRGBTexture(nClientW, nClientH, 1);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,Create XRGB Texture failed.Line %d.", Player(),
                        __LINE__);
            return nRet;
        }
    }
    nRet = InitGeometry(nClientW, nClientH);
    if (nRet < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,InitGeometry failed.Line %d.", Player(), __LINE__);
        return nRet;
    }
    m_bGeometryDirty = 0;
    // Identity only until SetColorMatrix computes the real matrix from the region's saturation and
    // hue.
    VxMatrixIdentity(&m_tColorMatrix);
    InitHueMatrix();
    const TVPGlFuncs *pf = VPGlFuncs();
    pf->UseProgram(m_nColorProgram);
    pf->UniformMatrix4fv(m_nLocMatrix, 1, GL_TRUE, &m_tColorMatrix.m[0][0]);
    pf->UseProgram(0);
    nRet = GlFailure();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]Set colorMatrix Failed", Player());
        return nRet;
    }
    return VX_SR_OK;
}

/* The stored matrix and the region's contrast and brightness into the program. */
int CD3DShowRect::LoadColorConstants()
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_nColorProgram == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Set colorMatrix Failed %d", Player(), VX_GL_E_FAIL);
        return VX_GL_E_FAIL;
    }
    glGetError();
    pf->UseProgram(m_nColorProgram);
    pf->UniformMatrix4fv(m_nLocMatrix, 1, GL_TRUE, &m_tColorMatrix.m[0][0]);
    int nRet = GlFailure();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Set colorMatrix Failed %d", Player(), nRet);
    }
    if (nRet == 0) {
        pf->Uniform1i(m_nLocContrast, m_pRegion->nContrast);
        nRet = GlFailure();
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Set nContrast Failed %d", Player(), nRet);
        }
    }
    if (nRet == 0) {
        pf->Uniform1i(m_nLocBright, m_pRegion->nBrightness);
        nRet = GlFailure();
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Set nBright Failed %d", Player(), nRet);
        }
    }
    pf->UseProgram(0);
    return nRet;
}

// The first two arguments, brightness and contrast, are ignored: LoadColorConstants reads those
// from m_pRegion. A caller must therefore store new values in the region first, or the old ones
// are loaded again.
int CD3DShowRect::SetColorMatrix(int, int, int nSaturation, int nHue)
{
    VxColorMatrix(&m_tColorMatrix, nSaturation, nHue, m_tHuePre, m_tHuePost);
    return LoadColorConstants();
}

// The corners come clockwise from the top left, with the region's rotation and source crop already
// worked in. InitYUVGeometry uses them in this order as a fan, while InitRGBGeometry has to
// reorder the same four for a strip.
bool CD3DShowRect::GetVerPoint(int nWidth, int nHeight, TVxQuadCorner *pCorner)
{
    if (!VxQuadGeometry(nWidth, nHeight, m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom, m_pRegion->nRotateAngle,
                        pCorner)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        RdxPrintLog(RDX_LOG_INFO, kMod, "[%d]<%s>  %d %d %d %d %f %f; %d: %f %f %f %f", Player(), "GetVerPoint",
                    nWidth, nHeight, m_pRegion->nRotateAngle, i, pCorner[i].x, pCorner[i].y, i, pCorner[i].u,
                    pCorner[i].v, m_fSrcLeft, m_fSrcTop);
    }
    return true;
}

bool CD3DShowRect::GetGRBvertices(int nWidth, int nHeight, TVxQuadCorner *pCorner)
{
    if (!VxQuadGeometry(nWidth, nHeight, m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom, m_pRegion->nRotateAngle,
                        pCorner)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        RdxPrintLog(RDX_LOG_INFO, kMod, "[%d]<%s>  %d %d %d %d %f %f; %d: %f %f %f %f", Player(), "GetGRBvertices",
                    nWidth, nHeight, m_pRegion->nRotateAngle, i, pCorner[i].x, pCorner[i].y, i, pCorner[i].u,
                    pCorner[i].v, m_fSrcLeft, m_fSrcTop);
    }
    return true;
}

// Makes a new vertex buffer for the YUV layout. The previous one is released only after the
// corners could be computed; when this method fails with a negative code, InitGeometry clears away
// what is left.
int CD3DShowRect::InitYUVGeometry(int nWidth, int nHeight)
{
    TVxQuadCorner a[4];
    if (!GetVerPoint(nWidth, nHeight, a)) {
        return VX_GL_E_FAIL;
    }
    ReleaseVideoVb();
    // A fan: top-left, top-right, bottom-right, bottom-left.
    TVxYuvVertex av[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner carries its texture coordinates three times, once per plane. They are equal
        // because coordinates are relative to the texture's size, so the half-size chroma planes
        // need no values of their own.
        av[i] = TVxYuvVertex{a[i].x, a[i].y, 0.0f, 1.0f, kWhite, {a[i].u, a[i].v, a[i].u, a[i].v, a[i].u, a[i].v}};
    }
    const TVPGlFuncs *pf = VPGlFuncs();
    glGetError();
    pf->GenBuffers(1, &m_nVideoVb);
    pf->BindBuffer(GL_ARRAY_BUFFER, m_nVideoVb);
    pf->BufferData(GL_ARRAY_BUFFER, sizeof(av), av, GL_DYNAMIC_DRAW);
    pf->BindBuffer(GL_ARRAY_BUFFER, 0);
    const int nRet = GlFailure();
    if (nRet != 0) {
        return nRet;
    }
    // Keeps a byte copy of what was sent to GL, so the vertices can be read without asking the
    // buffer back. ReleaseVideoVb clears it together with the buffer.
    m_vVideoVerts.assign(reinterpret_cast<const uint8_t *>(av), reinterpret_cast<const uint8_t *>(av) + sizeof(av));
    m_nVideoStride = sizeof(TVxYuvVertex);
    RdxPrintLog(RDX_LOG_WARN, kMod,
                "[%d]<%s>  %f %f %f %f; %d %d %d %d; %f %f %f %f; %f %f %f %f; %f %f %f %f; %f %f %f %f\n", Player(),
                "InitYUVGeometry", m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom, nWidth, nHeight,
                m_pRegion->nRotateAngle, m_nTexMode, a[0].x, a[0].y, a[0].u, a[0].v, a[1].x, a[1].y, a[1].u, a[1].v,
                a[2].x, a[2].y, a[2].u, a[2].v, a[3].x, a[3].y, a[3].u, a[3].v);
    return VX_SR_OK;
}

int CD3DShowRect::InitRGBGeometry(int nWidth, int nHeight)
{
    TVxQuadCorner a[4];
    if (!GetGRBvertices(nWidth, nHeight, a)) {
        return VX_GL_E_FAIL;
    }
    ReleaseVideoVb();
    // A strip: top-left, top-right, bottom-left, bottom-right.
    static const int s_anOrder[4] = {0, 1, 3, 2};
    TVxRgbVertex av[4];
    for (int i = 0; i < 4; ++i) {
        const TVxQuadCorner &c = a[s_anOrder[i]];
        av[i] = TVxRgbVertex{c.x, c.y, 0.0f, 1.0f, kWhite, c.u, c.v};
    }
    const TVPGlFuncs *pf = VPGlFuncs();
    glGetError();
    pf->GenBuffers(1, &m_nVideoVb);
    pf->BindBuffer(GL_ARRAY_BUFFER, m_nVideoVb);
    pf->BufferData(GL_ARRAY_BUFFER, sizeof(av), av, GL_STATIC_DRAW);
    pf->BindBuffer(GL_ARRAY_BUFFER, 0);
    const int nRet = GlFailure();
    if (nRet != 0) {
        return nRet;
    }
    m_vVideoVerts.assign(reinterpret_cast<const uint8_t *>(av), reinterpret_cast<const uint8_t *>(av) + sizeof(av));
    m_nVideoStride = sizeof(TVxRgbVertex);
    RdxPrintLog(RDX_LOG_WARN, kMod,
                "[%d]<%s> rc: %f %f %f %f; %d %d %d %d; 0:%f %f %f %f; 1:%f %f %f %f; 2:%f %f %f %f; 3:%f %f %f %f\n",
                Player(), "InitRGBGeometry", m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom, nWidth, nHeight,
                m_pRegion->nRotateAngle, m_nTexMode, av[0].x, av[0].y, av[0].u, av[0].v, av[1].x, av[1].y, av[1].u,
                av[1].v, av[2].x, av[2].y, av[2].u, av[2].v, av[3].x, av[3].y, av[3].u, av[3].v);
    return VX_SR_OK;
}

// Picks the vertex layout from m_nTexMode, so it must run after the textures are made and again
// when the mode changes between YUV and RGB: YUVDraw and RGBDraw each assume their own stride and
// primitive type.
int CD3DShowRect::InitGeometry(int nWidth, int nHeight)
{
    const int nRet = m_nTexMode != VX_TEX_YUV ? InitRGBGeometry(nWidth, nHeight) : InitYUVGeometry(nWidth, nHeight);
    if (nRet < 0) {
        ReleaseVideoVb();
        return nRet;
    }
    // Remembers the crop this quad was built for. PixerDraw compares it with the current crop to
    // see whether the quad is out of date.
    m_afGeoCrop[0] = m_fSrcLeft;
    m_afGeoCrop[1] = m_fSrcTop;
    m_afGeoCrop[2] = m_fSrcRight;
    m_afGeoCrop[3] = m_fSrcBottom;
    return nRet;
}

// Takes the context itself, and only when there is a buffer to delete. If the context cannot be
// made current, the id is just dropped, so that nothing draws with it afterwards.
int CD3DShowRect::DestroyVertexBuffer()
{
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d]<%s> ID:%d!", Player(), "DestroyVertexBuffer", m_nRegion);
    if (m_nVideoVb != 0 && MakeCurrent()) {
        ReleaseVideoVb();
        DoneCurrent();
    }
    m_nVideoVb = 0;
    m_vVideoVerts.clear();
    return VX_SR_OK;
}

/* One quad from its vertex buffer onto the back buffer; the texture units
 * are bound by the caller. */
int CD3DShowRect::DrawQuad(GLuint nProgram, GLuint nVb, int nStride, GLenum nMode)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    glGetError();
    pf->BindFramebuffer(GL_FRAMEBUFFER, m_tBack.nFbo);
    glViewport(0, 0, m_tBack.nWidth, m_tBack.nHeight);
    pf->UseProgram(nProgram);
    // Sets the program's vTarget to the size of the back buffer. This must follow UseProgram, as
    // Uniform2f writes to the program in use.
    pf->Uniform2f(pf->GetUniformLocation(nProgram, "vTarget"), static_cast<float>(m_tBack.nWidth),
                  static_cast<float>(m_tBack.nHeight));
    pf->BindBuffer(GL_ARRAY_BUFFER, nVb);
    pf->VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, nStride, nullptr);
    // The coordinates start at byte 20: four position floats take 16 bytes and the colour 4 more.
    // For YUV vertices this is the first of the three equal pairs; the other two are stepped over
    // by the stride.
    pf->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, nStride, reinterpret_cast<const void *>(20));
    pf->EnableVertexAttribArray(0);
    pf->EnableVertexAttribArray(1);
    glDrawArrays(nMode, 0, 4);
    // Nothing stays bound: the surface path draws without attributes.
    pf->DisableVertexAttribArray(0);
    pf->DisableVertexAttribArray(1);
    pf->BindBuffer(GL_ARRAY_BUFFER, 0);
    pf->UseProgram(0);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    return GlFailure();
}

// Draws ring slot nSlot. Testing the Y texture is enough for the slot, since the three planes are
// created and freed together.
int CD3DShowRect::YUVDraw(int nSlot)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (nSlot < 0 || nSlot >= VX_SR_RING_MAX || m_anYTex[nSlot] == 0 || m_nVideoVb == 0 || m_nColorProgram == 0) {
        return VX_GL_E_FAIL;
    }
    const GLuint anTex[3] = {m_anYTex[nSlot], m_anUTex[nSlot], m_anVTex[nSlot]};
    for (int i = 0; i < 3; ++i) {
        // The units are those BuildColorProgram gave the samplers, so Y, U and V reach the sampler
        // of the same plane.
        pf->ActiveTexture(GL_TEXTURE0 + m_anSamplerUnit[i]);
        glBindTexture(GL_TEXTURE_2D, anTex[i]);
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[Video Player,D3D] ShowRectID:%d,yuv,DrawPrimitive", m_nRegion);
    const int nRet = DrawQuad(m_nColorProgram, m_nVideoVb, sizeof(TVxYuvVertex), GL_TRIANGLE_FAN);
    // Runs backwards so that unit 0 is the active one at the end, which code that binds a texture
    // without choosing a unit relies on.
    for (int i = 2; i >= 0; --i) {
        pf->ActiveTexture(GL_TEXTURE0 + m_anSamplerUnit[i]);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return nRet;
}

int CD3DShowRect::RGBDraw(int nSlot)
{
    const TVPGlFuncs *pf = VPGlFuncs();
    if (m_pContext == nullptr || m_nVideoVb == 0 || m_nColorProgram == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,RGBDraw,Pointer is NULL,line %d", Player(), __LINE__);
        return VX_GL_E_FAIL;
    }
    GLuint nTex = 0;
    // In single mode there is one texture for all frames, so nSlot is not looked at and
    // MfxGetPixerSurfaceOut can simply pass 0.
    if (m_nTexMode == VX_TEX_SINGLE) {
        nTex = m_tSingle.nTex;
    } else if (nSlot >= 0 && nSlot < VX_SR_RING_MAX) {
        nTex = m_anRgbTex[nSlot];
    }
    if (nTex == 0) {
        return VX_GL_E_FAIL;
    }
    pf->ActiveTexture(GL_TEXTURE0 + m_anSamplerUnit[0]);
    glBindTexture(GL_TEXTURE_2D, nTex);
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[Video Player,D3D] ShowRectID:%d,rgb,DrawPrimitive", m_nRegion);
    const int nRet = DrawQuad(m_nColorProgram, m_nVideoVb, sizeof(TVxRgbVertex), GL_TRIANGLE_STRIP);
    glBindTexture(GL_TEXTURE_2D, 0);
    pf->ActiveTexture(GL_TEXTURE0);
    return nRet;
}

// Uploads a frame into the next free slot as three planes. I420 goes straight from the frame's
// memory; the other formats are first converted into m_vUpload. The slot is claimed by
// AddSurWriteId only after the upload succeeded, so a failed frame leaves it free for the next
// one.
int CD3DShowRect::DrawFrameToYUVTexture(__tVXFrameInfo *pFrame)
{
    const int nSlot = GetSurWriteId();
    if (nSlot == VX_SR_RING_FULL) {
        return nSlot;
    }
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    const uint32_t dwFormat = pFrame->dwPicFormat;
    // The length test comes before any plane pointer is read, as the offsets below are computed
    // from the frame's stated size alone. The size must also equal that of the textures, which
    // DrawFrameToTexture sees to beforehand.
    if (pFrame->dwDataLen < FrameBytes(dwFormat, w, h) || w != m_nTexWidth || h != m_nTexHeight) {
        return VX_GL_E_FAIL;
    }
    const int nChromaW = (w + 1) / 2;
    const int nChromaH = (h + 1) / 2;
    // The planes follow each other without gaps. A 5x3 frame has 15 bytes of Y, then 6 of U from
    // offset 15 and 6 of V from offset 21, 27 bytes in total.
    const size_t nLuma = static_cast<size_t>(w) * h;
    const size_t nChroma = static_cast<size_t>(nChromaW) * nChromaH;
    const uint8_t *pSrc = pFrame->pData;
    const uint8_t *pY = pSrc;
    const uint8_t *pU = pSrc + nLuma;
    const uint8_t *pV = pU + nChroma;
    if (dwFormat != RDX_PIC_I420) {
        m_vUpload.resize(nLuma + 2 * nChroma);
        uint8_t *pDstY = m_vUpload.data();
        uint8_t *pDstU = pDstY + nLuma;
        uint8_t *pDstV = pDstU + nChroma;
        int nConv = 0;
        if (dwFormat == RDX_PIC_NV12) {
            // NV12 interleaves U and V, so a chroma row is two bytes per chroma sample: 6 bytes
            // for a width of 5.
            nConv = libyuv::NV12ToI420(pSrc, w, pSrc + nLuma, nChromaW * 2, pDstY, w, pDstU, nChromaW, pDstV, nChromaW,
                                       w, h);
        } else if (dwFormat == RDX_PIC_YUY2) {
            // YUY2 stores two pixels in four bytes, so an odd width is rounded up to a whole pair:
            // a width of 5 makes 3 pairs and a row of 12 bytes.
            nConv = libyuv::YUY2ToI420(pSrc, nChromaW * 4, pDstY, w, pDstU, nChromaW, pDstV, nChromaW, w, h);
        } else if (dwFormat == RDX_PIC_RGB24) {
            // Rows of RGB frames run bottom-up.
            nConv = libyuv::RGB24ToI420(pSrc, w * 3, pDstY, w, pDstU, nChromaW, pDstV, nChromaW, w, -h);
        } else if (dwFormat == RDX_PIC_RGB32) {
            nConv = libyuv::ARGBToI420(pSrc, w * 4, pDstY, w, pDstU, nChromaW, pDstV, nChromaW, w, -h);
        } else {
            nConv = -1;
        }
        if (nConv != 0) {
            return VX_GL_E_FAIL;
        }
        pY = pDstY;
        pU = pDstU;
        pV = pDstV;
    }
    glGetError();
    Upload(m_anYTex[nSlot], w, h, w, GL_RED, pY);
    Upload(m_anUTex[nSlot], nChromaW, nChromaH, nChromaW, GL_RED, pU);
    Upload(m_anVTex[nSlot], nChromaW, nChromaH, nChromaW, GL_RED, pV);
    const int nRet = GlFailure();
    if (nRet != 0) {
        return nRet;
    }
    AddSurWriteId();
    return VX_SR_OK;
}

// The counterpart of DrawFrameToYUVTexture for the RGB ring: ConvertFrame turns the frame into
// four-byte pixels in m_vUpload, and one texture is filled from it. Here too the slot is claimed
// only after a good upload.
int CD3DShowRect::DrawFrameToRGBTexture(__tVXFrameInfo *pFrame)
{
    const int nSlot = GetSurWriteId();
    if (nSlot == VX_SR_RING_FULL) {
        return nSlot;
    }
    if (m_anRgbTex[nSlot] == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,DrawFrameToRGBTexture m_pD3DTexturesRGB is NULL",
                    Player());
        return VX_GL_E_FAIL;
    }
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    if (pFrame->dwDataLen < FrameBytes(pFrame->dwPicFormat, w, h) || w != m_nTexWidth || h != m_nTexHeight) {
        return VX_GL_E_FAIL;
    }
    m_nTargetFormat = VX_TARGET_ARGB;
    m_vUpload.resize(static_cast<size_t>(w) * h * 4);
    // The two RGB formats are stored bottom-up and need flipping; the YUV formats are already
    // top-down.
    const int bFlip = pFrame->dwPicFormat == RDX_PIC_RGB24 || pFrame->dwPicFormat == RDX_PIC_RGB32 ? 1 : 0;
    if (ConvertFrame(pFrame, m_vUpload.data(), w * 4, bFlip) != 0) {
        return VX_GL_E_FAIL;
    }
    glGetError();
    Upload(m_anRgbTex[nSlot], w, h, w, GL_BGRA, m_vUpload.data());
    const int nRet = GlFailure();
    if (nRet != 0) {
        return nRet;
    }
    AddSurWriteId();
    return VX_SR_OK;
}

// Entry point for a new frame. It rebuilds the textures, quad and colour when the frame size
// changed or the region asks for more buffers than the ring has, then uploads by the texture mode.
// Frames already uploaded are lost in a rebuild.
int CD3DShowRect::DrawFrameToTexture(__tVXFrameInfo *pFrame)
{
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    if (w != m_nFrameWidth || h != m_nFrameHeight || w != m_nTexWidth || h != m_nTexHeight ||
        m_nRingSize < m_pRegion->nDispBufCount) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][D3D,DrawFrameToTexture][%d] Wid*Hig change from %d*%d to %d*%d", Player(),
                    m_nRegion, m_nFrameWidth, m_nFrameHeight, w, h);
        ReleaseTextures();
        int nRet = InitTextureAndColorMatrix(m_pRegion->hWnd, w, h, m_nCurKind != VX_RENDER_D3D_DIRECT);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> InitTextureAndColorMatrix failed.%x", Player(),
                        "DrawFrameToTexture", nRet);
            return VX_SR_BUILD_FAILED;
        }
        // Needed after each rebuild, because the new program holds only neutral constants and the
        // stored matrix was set back to identity.
        nRet = SetColorMatrix(m_pRegion->nBrightness, m_pRegion->nContrast, m_pRegion->nSaturation, m_pRegion->nHue);
        if (nRet != 0) {
            return nRet;
        }
        // Recorded only after the whole rebuild succeeded, so after a failed change of size the
        // next frame still differs and the rebuild is tried again.
        m_nFrameWidth = w;
        m_nFrameHeight = h;
        m_nSurFormat = static_cast<int>(pFrame->dwPicFormat);
    }
    int nRet = 0;
    // The texture mode decides here, not the frame's format: a YUV frame goes to the RGB ring when
    // the YUV textures could not be made.
    if (m_nTexMode == VX_TEX_YUV) {
        nRet = DrawFrameToYUVTexture(pFrame);
    } else if (m_nTexMode == VX_TEX_RGB) {
        nRet = DrawFrameToRGBTexture(pFrame);
    } else {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,DrawFrameToTexture][%d] texture null", Player(), m_nRegion);
        return VX_SR_BUILD_FAILED;
    }
    // A full ring drops the frame without a report.
    return nRet < 0 ? nRet : VX_SR_OK;
}

// Draws ring slot nSurface onto the back buffer when bDraw is 1 and presents when bPresent is 1.
// The two are independent, so a drawn picture can be presented later by a separate call with bDraw
// other than 1.
int CD3DShowRect::PixerDraw(int nSurface, int bDraw, int bPresent)
{
    int nRet = 0;
    if (bDraw == 1) {
        // A lost device is reset instead of drawn to. The call ends there with the reset's result,
        // and nothing is presented this time.
        nRet = CheckLost();
        if (nRet != 0) {
            return ResetDevice();
        }
        const int nDrawW = m_rcDraw.nRight - m_rcDraw.nLeft;
        const int nDrawH = m_rcDraw.nBottom - m_rcDraw.nTop;
        // A new crop moves the quad as a new window size does.
        const bool bCropMoved = m_afGeoCrop[0] != m_fSrcLeft || m_afGeoCrop[1] != m_fSrcTop ||
                                m_afGeoCrop[2] != m_fSrcRight || m_afGeoCrop[3] != m_fSrcBottom;
        // The quad is rebuilt when the draw area or crop differs from the one it was made for, or
        // when there is no buffer, as after DestroyVertexBuffer or ForgetTexturePath. Otherwise
        // the existing buffer is used again.
        if (m_nClientWidth != nDrawW || m_nClientHeight != nDrawH || m_nVideoVb == 0 || bCropMoved) {
            nRet = InitGeometry(nDrawW, nDrawH);
            if (nRet < 0) {
                RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] PixerDraw LINE %d,InitGeometry failed", Player(),
                            __LINE__);
                return nRet;
            }
            m_nClientWidth = nDrawW;
            m_nClientHeight = nDrawH;
        }
        nRet = m_nTexMode == VX_TEX_YUV ? YUVDraw(nSurface) : RGBDraw(nSurface);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] ShowRectID:%d,surface format:%d,draw failed", Player(),
                        m_nRegion, m_nSurFormat);
        }
        nRet = CallDrawCallBack();
        // A nonzero result from the callback ends the call before the present.
        if (nRet != 0) {
            return nRet;
        }
    }
    if (bPresent != 1) {
        return nRet;
    }
    if (!Viewable()) {
        SetShownSurId(nSurface);
        return VX_SR_OK;  // nothing to show into: as an occluded present
    }
    nRet = iMfxDrawPresent();
    m_nLastPresent = nRet;
    if (nRet < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>ShowRectID:%d,PixerDraw Present failed %d,try to reset", Player(),
                    "PixerDraw", m_nRegion, nRet);
    }
    // The slot is marked as shown even when the present failed, just as in the branch for a window
    // that cannot be seen.
    SetShownSurId(nSurface);
    RdxPrintLog(RDX_LOG_DEBUG, kMod,
                "[Video Player,D3D,PixelDraw] ShowRectID:%d,present,src rect[%d,%d,%d,%d],hwnd:%p,hr:%x", m_nRegion,
                m_rcDraw.nLeft, m_rcDraw.nTop, m_rcDraw.nRight, m_rcDraw.nBottom,
                reinterpret_cast<void *>(m_pRegion->hWnd), nRet);
    return nRet;
}

// For use after CreateD3DRGBTexture, which leaves neutral constants in its new program. With
// neutral settings those are already right and only the quad is rebuilt; otherwise the stored
// matrix, contrast and brightness are loaded again.
int CD3DShowRect::ResetGeometryAndColor()
{
    const int nRet = InitGeometry(m_rcDraw.nRight - m_rcDraw.nLeft, m_rcDraw.nBottom - m_rcDraw.nTop);
    if (nRet < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,Draw] PixerDraw LINE %d,InitGeometry failed", Player(), __LINE__);
        return VX_GL_E_FAIL;
    }
    if (NeutralColour()) {
        return VX_SR_OK;
    }
    if (m_nColorProgram == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] m_pConstantTable is NULL.", Player(), "ResetGeometryAndColor",
                    __LINE__);
        return VX_GL_E_DEVICELOST;
    }
    return LoadColorConstants();
}

// Shows a decoded surface without the ring: the surface is brought into m_tDirect, scaled into the
// single target, and drawn from there as a quad with the colour program. The picture is left on
// the back buffer, and presenting it is up to the caller.
int CD3DShowRect::MfxGetPixerSurfaceOut(const TVxSurfaceRecord *pRecord)
{
    if (pRecord->pSurface == nullptr || pRecord->pDesc == nullptr || pRecord->pDesc->pSurface == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] Input ptDisplay is Error.", Player(), "MfxGetPixerSurfaceOut",
                    __LINE__);
        return VX_SR_OK;
    }
    const TVxDisplayDesc tDesc = *pRecord->pDesc;
    IRdxSurface9 *pSurf = static_cast<IRdxSurface9 *>(tDesc.pSurface);
    m_rcDirect = m_rcDraw;
    const int nDrawW = m_rcDraw.nRight - m_rcDraw.nLeft;
    const int nDrawH = m_rcDraw.nBottom - m_rcDraw.nTop;
    int nRet = 0;
    // The single target has exactly the size of the draw area, so a resized area needs a new one.
    // The new target brings a new program, which is why quad and colour follow at once.
    if (m_tSingle.nWidth != nDrawW || m_tSingle.nHeight != nDrawH) {
        nRet = CreateD3DRGBTexture(nDrawW, nDrawH, 1);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]Video Player,D3D,Create XRGB Texture failed.Line %d.", Player(),
                        __LINE__);
            return VX_GL_E_FAIL;
        }
        nRet = ResetGeometryAndColor();
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]D3D <%s>[L%d] ResetGeometryAndColor failed.", Player(),
                        "MfxGetPixerSurfaceOut", __LINE__);
            return nRet;
        }
    }
    const TVPGlFuncs *pf = VPGlFuncs();
    // Clears to opaque black first, so no earlier picture remains where the quad does not reach.
    pf->BindFramebuffer(GL_FRAMEBUFFER, m_tBack.nFbo);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
    RdxPrintLog(RDX_LOG_INFO, kMod,
                "MfxGetPixerSurfaceOut before StretchRect device %p srcRect[%d %d %d %d] target rect [%d %d %d %d]",
                pRecord->pDevice, tDesc.nLeft, tDesc.nTop, tDesc.nRight, tDesc.nBottom, 0, 0, nDrawW, nDrawH);
    nRet = DirectToTarget(pSurf);
    if (nRet == 0) {
        pf->BindFramebuffer(GL_READ_FRAMEBUFFER, m_tDirect.nFbo);
        pf->BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_tSingle.nFbo);
        // Copies the descriptor's source rectangle onto the whole target and does the scaling on
        // the way, with linear filtering. A 1920x1080 source for a 960x540 draw area is halved
        // here, and the quad then draws from the smaller picture.
        pf->BlitFramebuffer(tDesc.nLeft, tDesc.nTop, tDesc.nRight, tDesc.nBottom, 0, 0, nDrawW, nDrawH,
                            GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // GL_FRAMEBUFFER stands for both the read and the draw binding, so this one call undoes
        // the two above.
        pf->BindFramebuffer(GL_FRAMEBUFFER, 0);
        nRet = GlFailure();
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]D3D [L%d] StretchRect failed. Error %d Showrect id %d", Player(),
                    __LINE__, nRet, m_nRegion);
        return nRet;
    }
    nRet = RGBDraw(0);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s>[L%d] RGBDraw failed.", Player(), "MfxGetPixerSurfaceOut", __LINE__);
        return nRet;
    }
    return CallDrawCallBack();
}
