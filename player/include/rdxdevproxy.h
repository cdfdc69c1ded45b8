/* The play-port interface: every port of the engine is an object of this
 * class, the engine's own kind or one that an adapter library creates. An
 * adapter derives from IDevProxy, overrides what its kind supports and hands
 * the object back from its creation call; the engine calls one operation per
 * port call, with the port's lock held.
 *
 * The operations keep their order; the destructor comes first. Results are
 * 1 for success and 0 for failure unless said otherwise; a failing operation
 * leaves a code for GetLastError. The defaults below are what a kind gets
 * when it does not override an operation; the pure ones every kind provides.
 *
 * A vendor adapter is <engine folder>/<key>/libplayadapter<key>.so and exports
 * "createDecoder" (no arguments, a new object or null) and "deleteDecode"
 * (the object back). The engine opens it by full path and never changes the
 * working directory, so an adapter finds its own dependencies through its
 * RUNPATH: link it with -Wl,-rpath,'$ORIGIN'. */
#ifndef RENDIX_RDXDEVPROXY_H
#define RENDIX_RDXDEVPROXY_H

#ifdef __cplusplus

#include <stdint.h>

#include "rdxrawdata.h"
#include "rdxwindow.h"
/* Callbacks cross this interface untyped; the exported call that registers one names its type. */
typedef void (*RDX_CALLBACK)(void);

/* Owner markers */
#define RDX_OWNER_OWN 0u
#define RDX_OWNER_GAT669 0x10000u
/* Last error of an operation that a kind does not support. */
#define RDX_ERR_NOT_SUPPORTED 34

class IDevProxy {
public:
    IDevProxy() : m_dwOwner(RDX_OWNER_OWN), m_nLastError(0), m_nPort(-1) {}
    virtual ~IDevProxy() {}

    virtual int GetVersion() = 0;
    virtual int GetFileHeadLen() = 0;                 /* -1 on failure */
    virtual int GetLastError() = 0;                   /* read and clear */
    virtual int OpenStream(void *pHead, int nHeadLen, int nBufferLen) = 0;
    virtual int SetStreamMode(int nMode) = 0;
    virtual int CachedDataTime(int, int) { return 0; }
    virtual int StopStream() = 0;
    virtual int PlaySound() = 0;
    virtual int PlaySoundEx(const char **ppszDevices, int nCount) = 0;
    virtual int StopSound() = 0;
    virtual int SetTSSampleRate(int, int) { return 0; }
    virtual int StartFile(const char *szPath) = 0;
    virtual int StopFile() = 0;
    virtual int PlayWndStart(RDX_HWND hWnd) = 0;
    virtual int PlayWndStop() = 0;
    virtual int SetPlayTime(int nMs) = 0;
    virtual int SetPlayPos(float fPos) = 0;
    virtual int GetTotalFrameNum() = 0;               /* -1 on failure */
    virtual int GetTotalTime() = 0;                   /* ms, -1 on failure */
    virtual int SetFileEndCB(RDX_CALLBACK, void *) { return 0; }
    virtual int SetRunTimeInfoCallBack(RDX_CALLBACK pfCallback, void *pUser) = 0;
    virtual int GetKeyFramePos(int nValue, int nType, void *pOut) = 0;
    virtual int GetNextKeyFramePos(int nValue, int nType, void *pOut) = 0;
    virtual int GetCurrentFrameRate() = 0;            /* -1 on failure */
    virtual float GetPlayPos() = 0;                   /* -1 on failure */
    virtual int GetPlayTime() = 0;                    /* ms, -1 on failure */
    virtual int GetPlayedFrames() = 0;                /* -1 on failure */
    virtual int GetSourceBufferRemain(int, int *) { return 0; }
    virtual int StartLocalRecord(const char *szPath) = 0;
    virtual int StartLocalRecordExt(const char *, int, int, int, int) { return 0; }
    virtual int StopLocalRecord() = 0;
    virtual int SetAudioVolume(int nVolume) = 0;
    virtual int GetAudioVolume() = 0;                 /* -1 on failure */
    virtual int SetAudioMutex(int nMute) = 0;
    virtual int AdjustWaveAudio(int nCoefficient) = 0;
    virtual int EnableMixerAudio(int) { return 0; }
    virtual int SetAudioStream(int) { return 0; }
    virtual int SyncToAudio(int, int) { return 0; }
    virtual int NotifyRtpNTP(int, int, int64_t) { return 0; }
    virtual int SetMrtcRecvState(void *) { return 0; }
    virtual int Snapshot(void *pArg) = 0;
    virtual int SaveSnapshot(const char *szPath, int nType) = 0;
    virtual int GetBmp(void *pBuffer, int nSize, int *pnOutSize) = 0;
    virtual int CatchResizePic(const char *szPath, int nWidth, int nHeight, int nType) = 0;
    virtual int SetDrawCallBack(RDX_CALLBACK pfCallback, void *pUser) = 0;
    virtual int SetPlaySpeed(int nSpeed) = 0;
    virtual int SetDecodeFrameType(int) { return Unsupported(); }
    virtual int GetDecodeFrameType(int *) { return Unsupported(); }
    /* pnValue: the setting's values (two for the decoder threads) */
    virtual int SetDecodeState(int, const int32_t *) { return Unsupported(); }
    virtual int Fast() = 0;
    virtual int Slow() = 0;
    virtual int SetPlayPause(int nPause) = 0;
    virtual int OneByOne() = 0;
    virtual int PlayOneBack() = 0;
    virtual int RevertPlay() = 0;
    virtual int SetReversePlay(int, int, int, int) { return 0; }
    virtual int SetAllocateMMCallback(RDX_CALLBACK, void *) { return 0; }
    /* nKind 0: decoded pictures, 1: shown pictures */
    virtual int SetYUVDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) = 0;
    virtual int SetYUVDataCallbackEx(RDX_CALLBACK, void *) { return 0; }
    virtual int SetDecInfoCallback(RDX_CALLBACK pfCallback, void *pUser) = 0;
    virtual int SetReEncodeCallback(RDX_CALLBACK, void *) { return 0; }
    virtual int SetPCMDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) = 0;
    virtual int SetRawDataCallback(RDX_CALLBACK pfCallback, void *pUser) = 0;
    virtual int SetEncTypeChangeCallBack(RDX_CALLBACK pfCallback, void *pUser) = 0;
    virtual int InputStreamData(const unsigned char *pData, int nLength, int nFrameId) = 0;
    virtual int InputVideoData(tagRawData *pFrame) = 0;
    virtual int SetSourceCallback(int, RDX_CALLBACK, void *) { return 0; }
    virtual int InputVideoDataExt(void *, void *) { return 0; }
    virtual int InputAudioData(tagRawData *pFrame) = 0;
    virtual int GetColor(int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue) = 0;
    virtual int SetColor(int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue) = 0;
    virtual int SetDisplayRegion(int nRegion, RDX_RECT *pSource, RDX_HWND hWnd, int nEnable) = 0;
    virtual int RefreshPlay(int nRegion) = 0;
    virtual int VerticalSyncEnable(int nEnable) = 0;
    virtual int GetPictureSize(int *pnWidth, int *pnHeight) = 0;
    virtual int SetRotateAngle(int nAngle) = 0;
    virtual int GetDecoderStatis(void *pStatis) = 0;
    virtual int GetDecoderStatisEx(void *) { return Unsupported(); }
    virtual int DenoiseFilter(int nEnable, int nLevel) = 0;
    virtual int ResetBuffer(int nType) = 0;
    virtual int SetDecoderMode(int nMode) = 0;
    virtual int EnableHwAcceleration(int) { return 1; }
    virtual int SetDecodeDelay(int, int, int, int) { return 1; }
    virtual int ConfigReEncode(void *, int) { return 0; }
    virtual int SetOsdParam(void *, int) { return 0; }
    virtual int SetOsdParamEx(void *) { return 0; }
    virtual int SetModuConfig(int, void *, int) { return 0; }
    virtual int SetModuRegion(int, void *) { return 0; }
    virtual int GetModuConfig(void *, void *) { return 0; }
    virtual int GetOsdParam(void *, void *, void *, void *, void *) { return 0; }
    virtual int GetDisplayBuf(void *, void *) { return 0; }
    virtual int SetDisplayBuf(int) { return 0; }
    virtual int SetDemuxAdpcm(int) { return 0; }
    virtual int GetDemuxAdpcm(int *) { return 0; }
    virtual int ConfigRenderState(int, int) { return 0; }
    /* nKind 0 video, 1 audio */
    virtual int ResetTimeStamp(int) { return 0; }
    virtual int SetPort(int nPort)
    {
        m_nPort = nPort;
        return 0;
    }
    virtual int FEC_Open(void *, void *) { return 0; }
    virtual int FEC_CallBack(RDX_CALLBACK, void *) { return 0; }
    virtual int FEC_SetParam(void *, void *) { return 0; }
    virtual int FEC_GetParam(void *, void *) { return 0; }
    virtual int FEC_Snap(void *, void *) { return 0; }
    virtual int FEC_Close() { return 0; }

    /* RDX_OWNER_OWN, RDX_OWNER_GAT669, or the adapter library's module handle. */
    uintptr_t m_dwOwner;
    int32_t m_nLastError;
    int32_t m_nPort; /* -1 until registered */

protected:
    int Unsupported()
    {
        m_nLastError = RDX_ERR_NOT_SUPPORTED;
        return 0;
    }
};

#endif /* __cplusplus */

#endif
