/* The engine's bindings of its outside libraries. Each wrapper loads its
 * library when needed (the Open calls; the others expect it loaded), looks
 * its entry point up on every call and passes the arguments unchanged. Besides
 * the library's own results a wrapper answers: 0 a null handle for the audio
 * Process/Close calls and VideoUnitEncoderClose (nothing called); 18 the
 * hardware runtime refused; 37 a null encoder handle; 44 library not loaded
 * (or a null image handle); 49 a null session; 63 entry point missing; 1024
 * the library could not be loaded. */
#ifndef RENDIX_RDXDLLMANAGE_H
#define RENDIX_RDXDLLMANAGE_H

#include <stdint.h>

#include "rdxexport.h"

#define RDX_DLL_NULL_HANDLE 0
#define RDX_DLL_MFX_REFUSED 18
#define RDX_DLL_NULL_ENCODER 37
#define RDX_DLL_NOT_LOADED 44
#define RDX_DLL_NULL_SESSION 49
#define RDX_DLL_NO_ENTRY 63
#define RDX_DLL_LOAD_FAILED 1024

/* The MD5 library's context: the caller points pData at the bytes to digest;
 * the digest comes back as 32 lowercase hex characters and a zero. */
typedef struct TRdxMD5Buffer {
    const uint8_t *pData;
    char achDigest[40];
    void *pPriv; /* the library's own state */
} TRdxMD5Buffer;

/* The hardware codec runtime's handles and start record. */
typedef struct TRdxMfxSession *mfxSession;
typedef int32_t mfxStatus;
typedef int32_t mfxIMPL;
typedef struct TRdxMfxInitParam {
    mfxIMPL Implementation;
    uint16_t wVersionMinor;
    uint16_t wVersionMajor;
    uint16_t wExternalThreads;
    uint16_t wGPUCopy;
    uint32_t adwReserved[4];
} TRdxMfxInitParam;

/* Support */
RDX_API int Dll_StartUp(void *hModule);
RDX_API int Dll_CleanUp(void);
RDX_API int IsWindows7OrLater(void);
RDX_API int LoadFisheyedll(void);
/* A 32-bit BMP of width x |height| pixels (negative height: rows top-down).
 * 1 written, 36 no path or pixels, 13 the file cannot be opened, 35 a write failed. */
RDX_API int SaveBmpFile(unsigned char *pPixels, const char *szPath, int nIgnored, int nWidth, int nHeight);

/* Audio codec and audio processing */
RDX_API int AudEncOpen(void **ppHandle, void *pParam, void *pArg);
RDX_API int AudDecOpen(void **ppHandle, void *pParam, void *pArg);
RDX_API int AudEncProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int AudEncClose(void *hHandle);
RDX_API int AudDecProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int AudDecClose(void *hHandle);
RDX_API int AudProcOpen(void **ppHandle, void *pParam, void *pArg);
RDX_API int AudProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int AudProcClose(void *hHandle);

/* Video codec */
RDX_API int VideoUnitDecoderOpen(void **ppHandle, void *pParam, void *pArg);
RDX_API int VideoUnitDecoderProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int VideoUnitDecoderAnalyzeErrorCode(void *hHandle, int nError, int nTextCap, char *szText);
RDX_API int VideoUnitDecoderClose(void *hHandle);
RDX_API int VideoUnitEncoderOpen(void **ppHandle, void *pParam, void *pArg);
RDX_API int VideoUnitEncoderSetParam(void *hHandle, void *pParam);
RDX_API int VideoUnitEncoderProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int VideoUnitEncoderAnalyzeErrorCode(void *hHandle, int nError, int nTextCap, char *szText);
RDX_API int VideoUnitEncoderClose(void *hHandle);

/* Image unit */
RDX_API int ImageUnitOpen(void **ppHandle, void *pParam, void *pArg1, void *pArg2);
RDX_API int ImageUnitProcess(void *hHandle, void *pIn, void *pOut);
RDX_API int ImageUnitClose(void *hHandle);

/* MD5 */
RDX_API int H264MD5Create(TRdxMD5Buffer *pt);
RDX_API int H264EncoderMD5(TRdxMD5Buffer *pt, int nSize);
RDX_API void H264MD5Delete(TRdxMD5Buffer *pt);

/* Fisheye correction (outside/fisheye/include/fisheyealg.h holds the records) */
RDX_API int fisheye_alg_create(void **ppHandle);
RDX_API int fisheye_alg_callback_init(void *hHandle, int nView, void *pfCallback, void *pUser);
RDX_API int fisheye_alg_init(void *hHandle, int nInstall, int nDisplay, int nWidth, int nHeight);
RDX_API int fisheye_alg_process(void *hHandle, void *pPicture, int nWidth, int nHeight, void *pView0, void *pView1,
                                void *pView2, void *pView3, void *pView4, void *pView5, void *pView6, void *pView7,
                                void *pView8);
RDX_API int fisheye_alg_set_preset(void *hHandle, int nView, int nCommand, void *pInfo);
RDX_API int fisheye_alg_screenshot(void *hHandle, int nView, const char *szPath);
RDX_API int fisheye_alg_close(void *hHandle, int nArg);
RDX_API int fisheye_alg_destroy(void *hHandle);

/* Video acceleration and sound device system layers */
RDX_API int DXVA2_CreateVideoService(void *pDevice, const void *pGuid, void **ppService);
RDX_API int DXVA2_CreateDirect3DDeviceManager9(unsigned *pResetToken, void **ppManager);
RDX_API int DirectSound_Create(const void *pGuid, void **ppSound, void *pOuter);
RDX_API int DirectSound_Enumerate(void *pfCallback, void *pContext);

/* Addresses of system graphics entries; null when there is none. */
RDX_API void *GetDirect3DCreate9Ex(void);
RDX_API void *GetD3DXGetShaderConstantTable(void);
RDX_API void *GetD3DXCreateTexture(void);
RDX_API void *GetD3DXMatrixIdentity(void);
RDX_API void *GetD3DXMatrixMultiply(void);
RDX_API void *GetD3DXVec3TransformCoord(void);
RDX_API void *GetD3DXMatrixRotationX(void);
RDX_API void *GetD3DXMatrixRotationY(void);
RDX_API void *GetD3DXMatrixRotationZ(void);
RDX_API void *GetD3DXSaveSurfaceToFileA(void);
RDX_API void *GetD3DXSaveTextureToFileA(void);

/* Hardware codec runtime: the entries of the same names; pointers to its
 * records pass through untyped. */
RDX_API mfxStatus MFXInit(mfxIMPL nImpl, void *pVersion, mfxSession *pSession);
RDX_API mfxStatus MFXInitEx(TRdxMfxInitParam tParam, mfxSession *pSession);
RDX_API mfxStatus MFXClose(mfxSession hSession);
RDX_API mfxStatus MFXQueryVersion(mfxSession hSession, void *pVersion);
RDX_API mfxStatus MFXQueryIMPL(mfxSession hSession, mfxIMPL *pImpl);
RDX_API mfxStatus MFXCloneSession(mfxSession hSession, mfxSession *pClone);
RDX_API mfxStatus MFXVideoCORE_SetFrameAllocator(mfxSession hSession, void *pAllocator);
RDX_API mfxStatus MFXVideoCORE_SetHandle(mfxSession hSession, int32_t nType, void *hHandle);
RDX_API mfxStatus MFXVideoCORE_SyncOperation(mfxSession hSession, void *pSync, uint32_t dwWaitMs);
RDX_API mfxStatus MFXVideoVPP_Query(mfxSession hSession, void *pIn, void *pOut);
RDX_API mfxStatus MFXVideoVPP_QueryIOSurf(mfxSession hSession, void *pParam, void *pRequest);
RDX_API mfxStatus MFXVideoVPP_Init(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoVPP_Reset(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoVPP_Close(mfxSession hSession);
RDX_API mfxStatus MFXVideoVPP_GetVideoParam(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoVPP_RunFrameVPPAsync(mfxSession hSession, void *pIn, void *pOut, void *pAux, void *pSync);
RDX_API mfxStatus MFXVideoVPP_RunFrameVPPAsyncEx(mfxSession hSession, void *pIn, void *pWork, void *ppOut,
                                                 void *pSync);
RDX_API mfxStatus MFXVideoENCODE_Query(mfxSession hSession, void *pIn, void *pOut);
RDX_API mfxStatus MFXVideoENCODE_QueryIOSurf(mfxSession hSession, void *pParam, void *pRequest);
RDX_API mfxStatus MFXVideoENCODE_Init(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoENCODE_Reset(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoENCODE_Close(mfxSession hSession);
RDX_API mfxStatus MFXVideoENCODE_GetVideoParam(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoENCODE_GetEncodeStat(mfxSession hSession, void *pStat);
RDX_API mfxStatus MFXVideoENCODE_EncodeFrameAsync(mfxSession hSession, void *pCtrl, void *pSurface, void *pBits,
                                                  void *pSync);
RDX_API mfxStatus MFXVideoDECODE_Query(mfxSession hSession, void *pIn, void *pOut);
RDX_API mfxStatus MFXVideoDECODE_QueryIOSurf(mfxSession hSession, void *pParam, void *pRequest);
RDX_API mfxStatus MFXVideoDECODE_DecodeHeader(mfxSession hSession, void *pBits, void *pParam);
RDX_API mfxStatus MFXVideoDECODE_Init(mfxSession hSession, void *pParam);
RDX_API mfxStatus MFXVideoDECODE_DecodeFrameAsync(mfxSession hSession, void *pBits, void *pWork, void *ppOut,
                                                  void *pSync);
RDX_API mfxStatus MFXVideoDECODE_Close(mfxSession hSession);
/* The runtime's plug-in for the session's decoder or encoder; null when none. */
RDX_API void *MFXLoad_LoadPlugin(mfxSession hSession, void *pParam);
RDX_API void *MFXLoad_EncPlugin(mfxSession hSession, void *pParam);

#endif
