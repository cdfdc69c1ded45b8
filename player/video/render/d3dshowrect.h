/* The default renderer on OpenGL through GLX. Its device is a GL context on
 * the region's window; the back buffer is a framebuffer of the monitor's
 * size. While colour and rotation are neutral, each frame's planes go into
 * textures and one conversion program turns them into an RGB target of the
 * frame's size (the ring of surfaces); framebuffer blits scale the crop onto
 * the back buffer, optionally through halving steps. Otherwise the frame goes
 * into a ring of YUV (or RGB) textures drawn as a quad through the colour
 * program. The OSD is blended over the back buffer, and the present
 * stretches the draw rectangle of the back buffer into the window and swaps. */
#ifndef RENDIX_VIDEO_RENDER_D3DSHOWRECT_H
#define RENDIX_VIDEO_RENDER_D3DSHOWRECT_H

#include <stdint.h>

#include <vector>

#include "video/codec/vxbasecodec.h"
#include "video/render/colormatrix.h"
#include "video/render/glbind.h"
#include "rdxd3d9.h"
#include "video/render/quadgeometry.h"
#include "video/render/showrect.h"

#define VX_SR_DEVICE_LOST 42
#define VX_SR_BUILD_FAILED 2004
#define VX_SR_SRC_MAX_WIDTH 6112
#define VX_SR_SRC_MAX_HEIGHT 4096

/* Save requests of the debug commands this renderer answers. */
#define VX_SR_SAVE_BACK 3
#define VX_SR_SAVE_IN_SURFACE 5
#define VX_SR_SAVE_TRANS 6
#define VX_SR_SAVE_OSD_TEXTURE 2

/* Texture modes of the texture path. */
#define VX_TEX_YUV 0
#define VX_TEX_SINGLE 1
#define VX_TEX_RGB 2
#define VX_TEX_NONE 3

#define VX_SR_NO_OBJECT 8
#define VX_OSD_BMP_MAX 6112

/* GL failures in the device's own terms before they are mapped. */
#define VX_GL_E_DEVICELOST (-2005530520)
#define VX_GL_E_OUTOFVIDEOMEMORY (-2005532292)
#define VX_GL_E_FAIL (-2147467259)

/* Surface kinds. */
#define VX_SURF_I420 3
#define VX_SURF_YV12 4
#define VX_SURF_NV12 8
#define VX_SURF_NONE 9

class CD3DShowRect : public CShowRect {
public:
    explicit CD3DShowRect(TVPRegionParam *pRegion);
    ~CD3DShowRect() override;

    int InputFrame(__tVXFrameInfo *pFrame, int nFlag) override;
    int RenderAFrame(int bTakeNext, int bPresent) override;
    int Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow) override;
    int InitDirect(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, void *pDevice);
    int Uninit() override;
    int Refresh() override;
    int SetOsdParam(const void *pOsd, int bOn) override;
    int SetOsdParamEx(const VX_OSD_MODECONFIG *pConfig) override;
    int SetColor(int nBrightness, int nContrast, int nSaturation, int nHue) override;
    int SetRotateAngle(int nAngle) override;
    int DestroyVertexBuffer() override;

    /* The texture path and the GPU OSD; they run with the device current
     * (inside InputFrame, RenderAFrame or Refresh). */
    int InitTextureAndColorMatrix(TPortWnd hWnd, int nWidth, int nHeight, int bYuv);
    int CreateD3DYUVTexture(int nWidth, int nHeight);
    int CreateD3DRGBTexture(int nWidth, int nHeight, int bSingle);
    void ReleaseTextures();
    int SetColorMatrix(int nBrightness, int nContrast, int nSaturation, int nHue);
    int InitHueMatrix();
    int InitGeometry(int nWidth, int nHeight);
    int ResetGeometryAndColor();
    int OsdModeAlpha();
    int MfxDrawGpuSetOsd(int nLeft, int nTop, int nRight, int nBottom, const uint8_t *pBmp, int nSize, int nReset);
    int iMfxDrawGpuTextureTest(const TPortRect &rc, const uint8_t *pBmp, int nSize, int nReset);
    /* Checks the bitmap's size fields before anything else (1100). */
    int iMfxDrawGpuCreateOSDFromTextEx(const uint8_t *pBmp, int nSize);
    int SetOsdQuad(uint32_t dwColour, const TPortRect &rc);

    /* For the tests and the benchmark. */
    bool HasDevice() const { return m_pContext != nullptr; }
    int BackWidth() const { return m_nBackWidth; }
    int BackHeight() const { return m_nBackHeight; }
    int DeviceBuilds() const { return m_nDeviceBuilds; }
    int SwapInterval() const { return m_nSwapInterval; }
    int SurfaceKind() const { return m_nSurKind; }
    bool ZoomSmooth() const { return m_bZoomSmooth; }
    bool ForceLinear() const { return m_bForceLinear; }
    /* Step sizes of the last DrawTransSurface's halving steps, and its final filter. */
    const std::vector<int> &LastSteps() const { return m_vLastSteps; }
    int LastFilter() const { return m_nLastFilter; }
    const void *Device() const { return m_pDirectDevice; }
    /* The next reset-status check reports a lost context. */
    void SimulateContextLoss() { m_bSimLost = true; }
    /* The monitor the back buffer is sized for, in place of the window's own. */
    void SetMonitorSeam(int nWidth, int nHeight) { m_nSeamWidth = nWidth, m_nSeamHeight = nHeight; }
    /* The shading language version the context reports, in place of its own. */
    void SetGlslSeam(int nVersion) { m_nGlslSeam = nVersion; }
    /* YUV textures cannot be made: the ring of RGB textures stands in. */
    void FailYuvTextures() { m_bFailYuv = true; }
    int ShaderPath() const { return m_nShaderPath; }
    int TextureMode() const { return m_nTexMode; }
    bool HasColorProgram() const { return m_nColorProgram != 0; }
    /* VX_GLSL_FULL or VX_GLSL_MIN: the form of the colour program made last. */
    int ProgramForm() const { return m_nProgramForm; }
    int TextureBuilds() const { return m_nTextureBuilds; }
    const TVxMatrix &ColorMatrix() const { return m_tColorMatrix; }
    /* The video quad as its vertex buffer holds it (stride 44 YUV, 28 RGB). */
    const std::vector<uint8_t> &VideoVertices() const { return m_vVideoVerts; }
    int VideoVertexStride() const { return m_nVideoStride; }
    bool HasOsdTexture() const { return m_nOsdTex != 0; }
    /* The OSD quad's rectangle on the back buffer. */
    const TPortRect &OsdQuadRect() const { return m_rcOsdQuad; }

private:
    struct TTarget {
        GLuint nTex = 0;
        GLuint nFbo = 0;
        int nWidth = 0;
        int nHeight = 0;
    };

    int CreateD3DObject(TPortWnd hWnd, int nWidth, int nHeight);
    void DestroyD3DObject();
    int SetD3DState();
    int ResetDevice();
    int BackSize(TPortWnd hWnd, int *pnWidth, int *pnHeight);
    int MakeTarget(TTarget *pTarget, int nWidth, int nHeight);
    void FreeTarget(TTarget *pTarget);
    int CreateD3DRenderSurface(int nWidth, int nHeight, int nKind);
    void ReleaseSurfaces();
    int UploadPlanes(const uint8_t *pY, int nPitchY, const uint8_t *pU, const uint8_t *pV, int nPitchUV, int nWidth,
                     int nHeight, int nKind);
    int ConvertPlanes(const TTarget &tDst, int nWidth, int nHeight, int nKind);
    int DrawToSurface(__tVXFrameInfo *pFrame);
    int Draw(int nSurface, int bDraw, int bPresent);
    int DrawTransSurface(const TTarget &tSrc, const TPortRect &rcSrc, const TPortRect &rcDst, bool bLinear);
    int DirectDraw(const TVxSurfaceRecord *pRecord);
    int MfxGetBackSurfaceOut(const TVxSurfaceRecord *pRecord);
    int DrawColorBar();
    int ClearPresent(uint32_t dwColour);
    int ClearModes(int bInput);
    int iMfxDrawPresent();
    int CallDrawCallBack();
    int CheckLost();
    bool MakeCurrent();
    void DoneCurrent();
    bool Viewable();
    void SaveTarget(GLuint nFbo, int nWidth, int nHeight, const char *szName);
    static int MapResult(int nRet);
    static size_t FrameBytes(uint32_t dwFormat, int nWidth, int nHeight);

    /* Texture path. */
    int BuildColorProgram(int nKind);
    void ReleaseYuvTextures();
    void ReleaseRgbTextures();
    void ForgetTexturePath();
    bool GetVerPoint(int nWidth, int nHeight, TVxQuadCorner *pCorner);
    bool GetGRBvertices(int nWidth, int nHeight, TVxQuadCorner *pCorner);
    int InitYUVGeometry(int nWidth, int nHeight);
    int InitRGBGeometry(int nWidth, int nHeight);
    void ReleaseVideoVb();
    int LoadColorConstants();
    int DrawQuad(GLuint nProgram, GLuint nVb, int nStride, GLenum nMode);
    int YUVDraw(int nSlot);
    int RGBDraw(int nSlot);
    int DrawFrameToTexture(__tVXFrameInfo *pFrame);
    int DrawFrameToYUVTexture(__tVXFrameInfo *pFrame);
    int DrawFrameToRGBTexture(__tVXFrameInfo *pFrame);
    int PixerDraw(int nSurface, int bDraw, int bPresent);
    int MfxGetPixerSurfaceOut(const TVxSurfaceRecord *pRecord);
    int DirectToTarget(IRdxSurface9 *pSurf);
    bool NeutralColour() const;
    /* GPU OSD. */
    void ReleaseOsd();

    GLXContext m_pContext;
    void *m_pDirectDevice;
    TPortRect m_rcDirect;
    TVxSurfaceRecord m_tLastDirect;
    TVxDisplayDesc m_tLastDesc;
    bool m_bHaveDirect;
    TTarget m_tBack;
    TTarget m_atSurface[VX_SR_RING_MAX];
    TTarget m_atTrans[2];
    TTarget m_tDirect;
    GLuint m_anPlane[3];
    int m_nPlaneWidth, m_nPlaneHeight, m_nPlaneKind;
    GLuint m_nProgram;
    bool m_bZoomSmooth;
    bool m_bForceLinear;
    int m_nShaderPath;
    int m_bColorDirty;
    int m_bGeometryDirty;
    int m_nSurKind;
    int m_nCreateVb;
    int m_nSwapInterval;
    int m_nDeviceBuilds;
    bool m_bSimLost;
    int m_nSeamWidth, m_nSeamHeight;
    std::vector<int> m_vLastSteps;
    int m_nLastFilter;
    std::vector<uint8_t> m_vUpload;
    std::vector<uint8_t> m_vCanvas;

    /* Texture path: a ring of Y, U, V or RGB textures, the single RGB
     * texture of direct video, the colour program (shader and constants). */
    int m_nTexMode;
    GLuint m_anYTex[VX_SR_RING_MAX], m_anUTex[VX_SR_RING_MAX], m_anVTex[VX_SR_RING_MAX];
    GLuint m_anRgbTex[VX_SR_RING_MAX];
    TTarget m_tSingle;
    int m_nTexWidth, m_nTexHeight;
    GLuint m_nColorProgram;
    int m_nProgramKind;
    int m_nProgramForm;
    int m_anSamplerUnit[3];
    GLint m_nLocMatrix, m_nLocContrast, m_nLocBright;
    TVxMatrix m_tColorMatrix, m_tHuePre, m_tHuePost;
    GLuint m_nVideoVb;
    std::vector<uint8_t> m_vVideoVerts;
    int m_nVideoStride;
    float m_afGeoCrop[4];
    int m_nGlslSeam;
    bool m_bFailYuv;
    int m_nTextureBuilds;
    /* GPU OSD. */
    GLuint m_nOsdVb;
    GLuint m_nOsdTex;
    GLuint m_nOsdProgram;
    int m_nOsdTexWidth, m_nOsdTexHeight;
    TPortRect m_rcOsd;
    TPortRect m_rcOsdQuad;
    int m_nOsdBmpSize;
};

#endif
