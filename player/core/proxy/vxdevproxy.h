/* The engine's own play-port kind: one object per port, owning that port's
 * decode stream, video player, audio decode port and six audio play ports.
 * Every operation runs under the port's lock; a failing one leaves its code
 * in m_nLastError, which GetLastError hands out once. */
#ifndef RENDIX_CORE_PROXY_VXDEVPROXY_H
#define RENDIX_CORE_PROXY_VXDEVPROXY_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/proxy/proxycache.h"
#include "core/proxy/proxydump.h"
#include "core/proxy/vxfilerecord.h"
#include "core/proxy/vxfilestream.h"
#include "core/proxy/vxvideoreenc.h"
#include "core/proxy/vxproxyfilereader.h"
#include "rdxdevproxy.h"
#include "rdxframe.h"
#include "rdxlock.h"
#include "rdxloopbuf.h"
#include "rdxplay.h"
#include "rdxstatis.h"
#include "video/snap/snapfile.h"
#include "vxosdconfig.h"

/* ---- data input ---- */
#include "core/proxy/vxtsconv.h"
#include "core/vava/vavaread.h"
class IVXProxyInputStages;
/* ---- end of data input ---- */

class IVXProxyStages;
class IVxmFileReader;
class IVxmFileWriter;
class IVXProxyDisplayStages;
struct TVavaReader;

#define VXPROXY_VERSION 0x01020000
#define VXPROXY_AUDIO_PLAY_PORTS 6
#define VXPROXY_TABLE_SIZE 256

/* Compressed-frame buffer of the decode stream: the accepted range and the
 * size that replaces a value outside it. */
#define VXPROXY_BUF_MIN 52428
#define VXPROXY_BUF_MAX 104857600
#define VXPROXY_BUF_DEFAULT 3072000

/* Scratch of the audio mixer and output of the audio processing. */
#define VXPROXY_MIXER_SCRATCH (1024 * 1024)
#define VXPROXY_AUDPROC_OUT 20000

/* Codes of this kind */
#define VXPROXY_ERR_RANGE 1
#define VXPROXY_ERR_STATE 2
#define VXPROXY_ERR_FILE_MODE 15
#define VXPROXY_ERR_NO_STAGE 32
#define VXPROXY_ERR_ALREADY 39
#define VXPROXY_ERR_NO_STREAM 1025
#define VXPROXY_ERR_AD_NOT_STARTED 3012
#define VXPROXY_ERR_AP_NOT_STARTED 5003

/* Run-time report of a finished asynchronous snapshot */
#define VXPROXY_RUNTIME_SNAPSHOT 13

class CVXDevProxy : public IDevProxy {
public:
    /* pStages null: the engine's modules. */
    explicit CVXDevProxy(int nHwAcceleration, IVXProxyStages *pStages = nullptr);
    ~CVXDevProxy() override;
    CVXDevProxy(const CVXDevProxy &) = delete;
    CVXDevProxy &operator=(const CVXDevProxy &) = delete;

    /* Writes "derovizuv 1.2.0 4275 4293" (not terminated) and its length, each
     * when given, and logs the version texts of the engine's modules. Returns
     * the length. */
    static int GetVersionExW(char *pBuf, int *pnLen);

    /* Opens a live stream with a compressed-frame buffer of nBufferLen bytes. */
    int CreateStream(int nBufferLen);
    /* The decode stream's start threshold and the largest audio play delay. */
    int GetDecodeDelay(int *pVideoStartDecThreshold, int *pAudioStartDecThreshold);

    /* Read-only views for the status pages and the tests. */
    int DecodePort() const { return m_nVdPort; }
    int PlayerPort() const { return m_nVpPort; }
    int AudioDecodePort() const { return m_nAdPort; }
    int AudioPlayPort(int i) const;
    int IsOpen() const { return m_bOpen; }
    int IsStopped() const { return m_bStopped; }
    int PlayState() const { return m_nState; }
    int Speed() const { return m_nSpeed; }
    int BufferLen() const { return m_nBufferLen; }
    int StreamMode() const { return m_nStreamMode; }
    int HwAcceleration() const { return m_nHwAccel; }
    RDX_HWND Window() const { return m_hWnd; }

    /* The pre-record cache and the debug dumps, for the debug commands. */
    CProxyCache &Cache() { return m_tCache; }
    CProxyDump &Dumps() { return m_tDump; }
    /* Audio frames kept for the capture path while the mixer is on. */
    CLoopBuf &MixerBuf() { return m_tMixerBuf; }

    /* The port plays the file that pReader reads; null: no file. */
    void AttachFile(IVXProxyFileReader *pReader);
    /* The speed code the file reader last got. */
    int FileSpeed() const { return m_nFileSpeed; }

    int GetVersion() override;
    int GetFileHeadLen() override;
    int GetLastError() override;
    int OpenStream(void *pHead, int nHeadLen, int nBufferLen) override;
    int SetStreamMode(int nMode) override;
    int CachedDataTime(int nTimeLen, int nBufLen) override;
    int StopStream() override;
    int PlaySound() override;
    int PlaySoundEx(const char **ppszDevices, int nCount) override;
    int StopSound() override;
    int StartFile(const char *szPath) override;
    int StopFile() override;
    int PlayWndStart(RDX_HWND hWnd) override;
    int PlayWndStop() override;
    int SetPlayTime(int nMs) override;
    int SetPlayPos(float fPos) override;
    int GetTotalFrameNum() override;
    int GetTotalTime() override;
    int SetRunTimeInfoCallBack(RDX_CALLBACK pfCallback, void *pUser) override;
    int GetKeyFramePos(int nValue, int nType, void *pOut) override;
    int GetNextKeyFramePos(int nValue, int nType, void *pOut) override;
    int GetCurrentFrameRate() override;
    float GetPlayPos() override;
    int GetPlayTime() override;
    int GetPlayedFrames() override;
    int StartLocalRecord(const char *szPath) override;
    int StopLocalRecord() override;
    int SetAudioVolume(int nVolume) override;
    int GetAudioVolume() override;
    int SetAudioMutex(int nMute) override;
    int AdjustWaveAudio(int nCoefficient) override;
    int Snapshot(void *pArg) override;
    int SaveSnapshot(const char *szPath, int nType) override;
    int GetBmp(void *pBuffer, int nSize, int *pnOutSize) override;
    int CatchResizePic(const char *szPath, int nWidth, int nHeight, int nType) override;
    int SetDrawCallBack(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetPlaySpeed(int nSpeed) override;
    int Fast() override;
    int Slow() override;
    int SetPlayPause(int nPause) override;
    int OneByOne() override;
    int PlayOneBack() override;
    int RevertPlay() override;
    int SetYUVDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) override;
    int SetDecInfoCallback(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetPCMDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) override;
    int SetRawDataCallback(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetEncTypeChangeCallBack(RDX_CALLBACK pfCallback, void *pUser) override;
    int InputStreamData(const unsigned char *pData, int nLength, int nFrameId) override;
    int InputVideoData(tagRawData *pFrame) override;
    int InputAudioData(tagRawData *pFrame) override;
    int GetColor(int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue) override;
    int SetColor(int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue) override;
    int SetDisplayRegion(int nRegion, RDX_RECT *pSource, RDX_HWND hWnd, int nEnable) override;
    int RefreshPlay(int nRegion) override;
    int VerticalSyncEnable(int nEnable) override;
    int GetPictureSize(int *pnWidth, int *pnHeight) override;
    int SetRotateAngle(int nAngle) override;
    int GetDecoderStatis(void *pStatis) override;
    int DenoiseFilter(int nEnable, int nLevel) override;
    int ResetBuffer(int nType) override;
    int SetDecoderMode(int nMode) override;
    int EnableHwAcceleration(int nSetting) override;
    int FEC_Open(void *pParam, void *pPtz) override;
    int FEC_CallBack(RDX_CALLBACK pf, void *pUser) override;
    int FEC_SetParam(void *pParam, void *pPtz) override;
    int FEC_GetParam(void *pParam, void *pPtz) override;
    /* The view number comes in the first pointer's place. */
    int FEC_Snap(void *pView, void *szPath) override;
    int FEC_Close() override;
    int SetDecodeDelay(int nVideoStart, int nVideoFast, int nAudioStart, int nAudioLimit) override;
    int EnableMixerAudio(int nEnable) override;

private:
    /* The decode stream's callbacks, with the proxy as the context. */
    static void pPDECCallBack(int nPort, __tVXFrameInfo *pFrame, void *pContext);
    static void pDecCallBackExt(int nPort, __tVXFrameInfo *pFrame, int nValue, void *pContext, int nExtra);
    static void pVXRunTimeInfo(int nPort, void *pRecord, void *pContext);

    void ResetPerStream();
    /* The decoder start sequence after a stop: 0 or the failing call's code. */
    int RestartDecoder();
    void CloseDemux();
    void ResetAudioPlayBuffers();
    void ResetInputBookkeeping();
    void WaitForPendingSnapshot();
    void StopReEncodeRecord();
    void CloseFisheye();
    void PauseAudioPlay(bool bPause);
    void DestroyFileReader();
    int StartFileReader();
    int StopFileReader();
    int FilePlayTime();
    /* Stores nCode and logs the failing method with its place; returns 0. */
    int Fail(const char *szMethod, int nCode, const char *szFile, int nLine);

    IVXProxyStages *m_pStages;

    /* Stages; -1 when absent. */
    int m_nVdPort;
    int m_nVpPort;
    int m_bVpOpened;
    int m_nAdPort;
    int m_bAdOpened;
    int m_anApPort[VXPROXY_AUDIO_PLAY_PORTS];
    int m_nApInUse;

    /* Hardware acceleration: as requested and as the next decoder start uses it. */
    int m_nHwAccelRequested;
    int m_nHwAccel;

    /* States */
    int m_bOpen;
    /* Read by the decode and file-reading threads. */
    std::atomic<int> m_bFile;
    int m_bStopped;
    int m_bDecoderOpened;
    std::atomic<int> m_nState;
    RDX_HWND m_hWnd;
    int m_bWndTaken;
    int m_nStreamMode;
    int m_nDecodeMode;
    int m_nSpeed;
    int m_nAngle;
    int m_anColor[4];
    int m_nBufferLen;
    uint32_t m_dwInputSeq;
    /* The decode callback and the file-reading thread both end the stream. */
    std::atomic<int> m_bEos;
    std::atomic<int> m_nEosFrameId;
    int m_nLastVideoType;
    int m_bUnrecoverable;
    int m_bRestarted;
    int m_nReverse;
    int m_nAudioStream;
    int m_bMixer;
    /* Written by other ports' SetAudioMutex without this port's lock. */
    std::atomic<int> m_bMute;
    int m_nWaveAdjust;
    int m_bSyncToAudio;
    int m_nSyncArg;
    uint64_t m_qwStartTick;

    /* The user's callbacks and their user data. */
    struct TCallback {
        RDX_CALLBACK pf;
        void *pUser;
    };
    TCallback m_tAllocMM;
    TCallback m_tYuvData;
    TCallback m_tDecInfo;
    TCallback m_tReEncode;
    TCallback m_tYuvDataExt;
    TCallback m_tPcmData;
    TCallback m_tRawData;
    TCallback m_tEncTypeChange;
    TCallback m_tRunTimeInfo;
    TCallback m_tDraw;
    TCallback m_tFileEnd;

    /* The cache and the dumps take their own locks. */
    CRdxLock m_tMixerLock;
    CRdxLock m_tFileLock;
    CRdxLock m_tRecordLock;
    /* Fisheye correction: open flag and owning port, under their lock. */
    CRdxLock m_tFecLock;
    int m_bFecOpen = 0;
    int m_nFecPort = -1;

    CLoopBuf m_tMixerBuf;
    uint8_t *m_pbyMixerScratch;
    /* The open file's side; the idle one while no file is open. */
    CVXIdleFileReader m_tIdleFile;
    IVXProxyFileReader *m_pFile = &m_tIdleFile;
    int m_nFileSpeed = 4;
    CProxyCache m_tCache;
    CProxyDump m_tDump;
    TVavaReader *m_hDemux;
    void *m_hAudProc;
    uint8_t *m_pAudProc;
    uint32_t m_dwAudProcSize = VXPROXY_AUDPROC_OUT;
    int m_bSoundOn = 0;
    char m_aszDevice[VXPROXY_AUDIO_PLAY_PORTS][256] = {};

    /* ---- audio capture (vxproxycapture.cpp) ---- */
public:
    int OpenCatureAudio(PFPLAYVXCapCallBack pfCallBack, __tVXFrameInfo *pParam, void *pUser, const char *szCapDevice,
                        const char *szRenDevice);
    int CloseCatureAudio();
    int SetAudioCapMute(int bMute);
    int SetAudioCapVolume(int nVolume);
    /* The debug command's six values. */
    int SetAudioCapProcess(int bAgcOn, int nAgcLevel, int bSpeOn, int nSpeLevel, int bAec, int bSavePcm);
    int CaptureId() const { return m_nCapId; }

private:
    static void pCapCallBack(__tVXFrameInfo *pFrame, void *pContext);
    int SetCaptureValue(const char *szMethod, int (*pfSet)(int), int nValue);
    /* Closes the capture stream when its frames come to this proxy. */
    void CloseOwnCapture();
    int m_nCapId = -1;
    PFPLAYVXCapCallBack m_pfCapture = nullptr;
    void *m_pCapUser = nullptr;

    /* ---- audio output (vxproxyaudio.cpp) ---- */
public:
    int SyncToAudio(int nSync, int nArg) override;
    int SyncedToAudio() const { return m_bSyncToAudio; }
    int Muted() const { return m_bMute.load(); }

private:
    static void pAudPlayEndCallBack(void *pContext);
    static void AudioClockCB(uint32_t dwLow, uint32_t dwHigh, void *pContext);
    void AudioProc(__tVXFrameInfo *pFrame);
    int StartSound(const char *const *ppszDevices, int nCount);

    /* ---- data input (vxproxyinput.cpp) ---- */
public:
    int SetTSSampleRate(int nMediaType, int nRate) override;
    /* llNtp: the NTP seconds in the high 32 bits, the fraction in the low. */
    int NotifyRtpNTP(int nStreamId, int nRtp, int64_t llNtp) override;
    int ResetTimeStamp(int nKind) override;
    int SetAudioStream(int nStreamId) override;
    int SetSourceCallback(int nFlag, RDX_CALLBACK pfCallback, void *pUser) override;
    int SetMrtcRecvState(void *pRecord) override;
    int SetDemuxAdpcm(int nValue) override;
    int GetDemuxAdpcm(int *pnValue) override;
    /* The last step of audio input: the mixer and the audio decode port. */
    int InputAudioDataAfterReEncode(tagRawData *pFrame);

    /* null: the engine's modules. */
    void SetInputStages(IVXProxyInputStages *pStages);
    /* Read-only views for the tests: VXPROXY_TS_* converters, the demultiplexer. */
    const TVXTsConv &TsConverter(int nIndex) const { return m_atTsConv[nIndex]; }
    const TVXTsConv &ReEncodeTsConverter() const { return m_tReEncTsConv; }
    bool HasDemux() const { return m_hDemux != nullptr; }
    int AudioStreamId() const { return m_nAudioStream; }

private:
    struct TRtpNtp {
        int bPending;
        uint32_t dwRtp;
        uint64_t qwNtpMs;
        int64_t llDiff;
    };
    static void StreamDataCallback(const TVavaFrame *ptFrame, void *pContext);
    static void pPCMCallBack(int nPort, __tVXFrameInfo *pFrame, void *pContext);
    IVXProxyInputStages *InStages() const;
    /* Sets a converter's rate unless it has converted a frame; false then. */
    bool SetTsRate(TVXTsConv &tConv, int nRate);
    void ApplyRtpNtp(TRtpNtp &tPair, const TVXTsConv &tConv, bool bVideo);
    int OpenDecoderForInput();
    int ConvertTs(TVXTsConv *ptConv, const tagRawData *ptIn, bool bVideo, int64_t llDetect, tagRawData *ptOut);
    /* A frame for the capture path's mixer, while it is on. */
    void MixerInput(const tagRawData *pFrame);
    int QueueVideo(tagRawData *pFrame);
    void CallRawData(tagRawData *pFrame);

    IVXProxyInputStages *m_pInStages = nullptr;
    TVXTsConv m_atTsConv[3];
    /* The video re-encoder's converter, until the re-encoder keeps its own. */
    TVXTsConv m_tReEncTsConv;
    TRtpNtp m_tRtpNtpVideo = {};
    TRtpNtp m_tRtpNtpAudio = {};
    uint16_t m_wMaxWidth = 0;
    uint16_t m_wMaxHeight = 0;
    uint32_t m_dwLastInputFrameId = 0;
    /* Source line of the input operation running, for the status line. */
    int m_nInputLine = 0;
    /* ---- end of data input ---- */

    /* ---- file playback (vxproxyfile.cpp) ---- */
public:
    /* Read-only views for the status page and the tests. */
    int FileStreamCount() const { return m_nFileStreams; }
    bool FileAudioOnlyFlag() const { return m_bAudioOnly; }
    uint32_t FileFirstVideoTs() const { return m_dwFirstVideoTs; }
    uint32_t FileLastVideoTs() const { return m_dwLastVideoTs; }
    uint32_t FileLastAudioTs() const { return m_dwLastAudioTs; }
    bool FileReading() const { return m_tFileThread.joinable(); }

private:
    /* The open file as play control sees it. */
    class CFileSide : public IVXProxyFileReader {
    public:
        explicit CFileSide(CVXDevProxy *p) : m_p(p) {}
        bool HasReader() override;
        bool IsAudioOnly() override;
        int64_t Position() override;
        bool AtEnd() override;
        void SetPlayRate(int nDirection, int nFactor) override;
        int ReadNextFrame() override;
        int ReadBackTo(int64_t llMs) override;

    private:
        CVXDevProxy *m_p;
    };

    void FileReadThreadProc();
    /* Whether the decode pipeline holds enough to let the reader rest. */
    bool FileLeadReached();
    /* Reads the next frame into *ptRaw: 0, or the reader's code; *pnType the
     * reader's frame type; *pnStream the stream's index, -1 unknown. */
    int ReadFileFrame(tagRawData *ptRaw, int *pnType, int *pnStream);
    void ASFFrameProcess(tagRawData *ptRaw, int nFrameType);
    int FileEos(const tagRawData *ptMarker, bool bFromReading);
    /* bHeld: the decoder is paused and runs only to confirm the seek. */
    int AsfReadFrames(int nMs, bool bBackwards, bool bHeld = false);
    int GetVideoFileTimeInfo();
    /* The decode stream emptied for a new position, running again unless held. */
    int ResetFileDecode(bool bHeld);
    /* Lets the decoder show one more picture of a paused file. */
    int StepPausedDecoder();
    void ClearFileStreams();
    int FileFail(const char *szMethod, int nCode);

    CFileSide m_tFileSide{this};
    IVxmFileReader *m_pReader = nullptr;
    char m_szFilePath[512] = {};
    int m_nFileKind = 0;
    TVxFileStream m_atFileStream[3] = {};
    int m_nFileStreams = 0;
    int m_nFileAudioStreams = 0;
    bool m_bAudioOnly = false;
    int m_nVideoStream = -1;
    uint32_t m_dwTotalMs = 0;
    uint32_t m_dwSendMs = 0;
    int m_nTotalFrames = 0;
    uint32_t m_dwFirstVideoTs = 0;
    uint32_t m_dwLastVideoTs = 0;
    uint32_t m_dwLastAudioTs = 0;
    uint32_t m_dwVideoFrameId = 0;
    uint32_t m_dwAudioFrameId = 0;
    /* Frames read per second, for the status page. */
    uint32_t m_dwVideoReadCount = 0;
    uint32_t m_dwAudioReadCount = 0;
    uint32_t m_dwVideoReadFps = 0;
    uint32_t m_dwAudioReadFps = 0;
    uint64_t m_qwFpsTick = 0;
    /* The last video frame routed, as the marker at the file's end copies it. */
    tagRawData m_tLastVideo = {};
    std::atomic<uint32_t> m_dwLastRoutedTs{0};
    /* Kept by the decode callback. */
    std::atomic<int64_t> m_llLastDecVideoTs{0};
    /* Set by a seek, cleared by the decode callback with the seek's last picture. */
    std::atomic<int> m_bSeeking{0};
    std::atomic<int> m_nSeekEndId{-1};
    uint32_t m_dwSeekStopTs = 0;
    int m_nLastFrameType = 0;
    int m_nHwAccelKept = 0;
    std::thread m_tFileThread;
    /* ---- end of file playback ---- */

    /* ---- local recording (vxproxyrecord.cpp) ---- */
public:
    int StartLocalRecordExt(const char *szName, int nType, int nStreamType, int nLimitKB, int bFirstVideo) override;
    bool Recording() const { return m_bRecord.load() != 0; }
    /* pRecord: the 64-byte re-encode record (video from byte 40); the low 4
     * bits of nType: 1 video, 0 and 2 the first and second audio. */
    int ConfigReEncode(void *pRecord, int nType) override;
    CVideoReEncode &VideoReEncoder() { return m_tVideoReEnc; }

private:
    /* The pre-record cache into the file, oldest frame first: 0 or a code. */
    int DumpCacheToFile(const char *szName, int nLimitKB, int bFirstVideo);
    /* The input path's offer of a converted frame to the record. */
    void RecordFrame(const tagRawData *ptFrame);

    TFileRecord m_tFileRecord;
    std::atomic<int> m_bRecord{0};
    CVideoReEncode m_tVideoReEnc;
    int m_bRecFirstVideo = 0;
    /* The older start's writer: it gets no frames and closes with the proxy. */
    IVxmFileWriter *m_pOldWriter = nullptr;
    /* ---- end of local recording ---- */

    /* ---- decode callbacks and play control (vxproxydecode.cpp) ---- */
public:
    int SetYUVDataCallbackEx(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetAllocateMMCallback(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetReEncodeCallback(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetFileEndCB(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetReversePlay(int nSet, int nSecond, int nAllFrames, int nStreamMode) override;
    int SetDecodeFrameType(int nType) override;
    int GetDecodeFrameType(int *pnType) override;
    int SetDecodeState(int nType, const int32_t *pnValue) override;
    int DecodeFrameType() const { return m_nDecodeFrameType; }
    int SnapDecodeState() const { return m_nSnapDecodeState; }
    int PlayerOpened() const { return m_bVpOpened; }

private:
    /* The run-time callback path with a record of the proxy's own. */
    void ReportRunTime(int nMode, int nFrameId, uint32_t dwTimeStamp, int nError);
    /* The decode stream hands pictures to the caller (1) or the window (0). */
    int SetOutputModeFor(RDX_CALLBACK pf);
    int StepSpeed(int nStep);
    /* Pauses or resumes an opened decoder and sets the play state. */
    int PauseDecoding(const char *szMethod, bool bPause);
    int StepFileForward();
    bool FileAudioOnly();

    /* Set by OneByOne, cleared by the decode callback with the stepped picture. */
    std::atomic<int> m_bOneFrame{0};
    /* Written by the decode callback, read by the port's calls. */
    std::atomic<int> m_nLastPicWidth{0};
    std::atomic<int> m_nLastPicHeight{0};
    int m_nLastPicType = 0;
    int m_nPrevFrameId = -1;
    std::atomic<int> m_nLastShownId{-1};
    uint64_t m_qwLastShownTs = 0;
    uint64_t m_qwPrevShownTs = 0;
    /* File stepping back: only the picture at the target is shown. The
     * decode thread clears the flag when it has shown it. */
    std::atomic<int> m_bStepBack{0};
    std::atomic<int64_t> m_llStepBackTs{-1};
    int m_nDecodeFrameType = 0;
    int m_nSnapDecodeState = 0;
    /* ---- end of decode callbacks and play control ---- */

    /* ---- display controls (vxproxydisplay.cpp) ---- */
public:
    int SetOsdParam(void *pParam, int bOsdOn) override;
    int SetOsdParamEx(void *pConfig) override;
    /* (unused, path, RDX_HWND* window, int* on, unused) */
    int GetOsdParam(void *, void *szPath, void *phWnd, void *pnOn, void *) override;
    /* pConfig: a TVDModuConfig; nEnable 0 switches the selected modules off. */
    int SetModuConfig(int nModules, void *pConfig, int nEnable) override;
    int SetModuRegion(int nRegion, void *pRegion) override;
    /* (int* modules, TVDModuConfig*) */
    int GetModuConfig(void *pnModules, void *pConfig) override;
    /* (int* count, int* surfaces) */
    int GetDisplayBuf(void *pnCount, void *pnSurfaces) override;
    int SetDisplayBuf(int nCount) override;
    int ConfigRenderState(int nType, int nValue) override;
    int GetSourceBufferRemain(int nType, int *pnValue) override;
    /* Region 0's clear-window mode. */
    int ClearWindow(int nMode);
    /* The kind of region 0's renderer. */
    int GetDrawMode(int *pnMode);
    /* The statistics' vertical sync: the decoder's for codec kind 1 (its 2
     * read as 0), else the player's (its 2 read as 1). */
    int GetVerticalSync(int nCodecKind, int *pnValue);

    /* null: the engine's modules. */
    void SetDisplayStages(IVXProxyDisplayStages *pStages);
    int OsdState() const { return m_nOsdState; }
    int RotateAngle() const { return m_nAngle; }
    int DecoderMode() const { return m_nDecodeMode; }
    void Color(int anColor[4]) const;

private:
    IVXProxyDisplayStages *DispStages() const;
    /* Not opened: the level-2 line (szText, or the common one), code 2, 0. */
    int NotOpened(const char *szMethod, const char *szText);
    int FecFail(const char *szMethod, int nCode);
    int SetRotateAngleInter(int nAngle);
    int SetOsdParamInter(void *pParam, int bOsdOn);
    /* Renders a text OSD once: its checks, font scale and the layer-2 size. 0
     * or a code; *pbMeasured when the record only asked for the size. */
    int CheckOsdText(VX_OSD_MODECONFIG *pConfig, bool *pbMeasured);
    /* The OSD burned into snapshots and re-encoded video: 0 or a code. */
    int SetSnapshotOsd(const VX_OSD_MODECONFIG *pConfig);
    int SetReEncodeOsd(const VX_OSD_MODECONFIG *pConfig);

    IVXProxyDisplayStages *m_pDispStages = nullptr;
    /* 0 none, 1 bitmap OSD, 2 text OSD */
    int m_nOsdState = 0;
    /* ---- end of display controls ---- */

    /* ---- snapshots (vxproxysnap.cpp) ---- */
public:
    /* The step both file snapshots share: a target of 0 or less takes the
     * largest picture and scales nothing. 1, or 0 with the last error. */
    int SnapshotInter(int nWidth, int nHeight, const char *szPath, int nKind);
    /* Grows the snapshot buffers for a target and a source size: 0 or 6. */
    int ResizeBuf(int nDstWidth, int nDstHeight, int nSrcWidth, int nSrcHeight);
    /* The snapshot worker's report of this port's request (nError 0: done). */
    void ReportSnapshotDone(int nError);

private:
    /* The largest picture the port has had, from its input and its decoder. */
    void LargestPicture(int *pnWidth, int *pnHeight) const;
    /* Copies the decoder's current picture into the source buffer: 0 or a code. */
    int CopyPicture(TSnapPicture *ptPic);
    /* Queues the request with the worker: 1, or 0 with the last error. */
    int QueueSnapshot(const char *szMethod, const char *szPath, int nKind, int nWidth, int nHeight);

    /* The worker and the API thread share the buffers and the writer. */
    mutable std::mutex m_tSnapLock;
    CSnapFile m_tSnapFile;
    std::vector<uint8_t> m_vSnapScaled;
    std::vector<uint8_t> m_vSnapConv;
    std::vector<uint8_t> m_vSnapSource;
    /* ---- end of snapshots ---- */

    /* ---- status and dumps (vxproxystatis.cpp) ---- */
public:
    int GetDecoderStatisEx(void *pStatis) override;
    /* One dump's switch (CProxyDump::Switch); the PCM dump also switches the
     * play ports' own dumps and needs an audio player (else -1, code 2). */
    int SwitchDump(ERdxDump eDump, const char *szPath, int bOn, int nResetType, int nLimit);
    /* The console's page of the port's ports and states; nCapturePort is the engine's. */
    void PrintStatusPage(int nCapturePort);
    /* Logs the four status lines when 10 s passed since the last ones. */
    void StatusLine();

private:
    /* The extended record's content: 0, or the failing module's code and its call's name. */
    int FillStatisEx(PLAYVX_DEC_STATIS_EX *pt, const char **pszFailed);
    /* Read without touching the last error. */
    int QuietDrawMode();
    int QuietVerticalSync(int nCodecKind);

    int64_t m_llStatusLineMs = -1;
    /* ---- end of status and dumps ---- */
};

/* The process-wide table of live proxies, walked by the mute rule and the
 * snapshot worker: entry i or null, and the number of live proxies. */
CVXDevProxy *VXProxyAt(int i);
int VXProxyCount(void);
/* Calls fn on each live proxy with the table held, so none is freed under it;
 * fn returns false to stop the walk. */
void VXProxyForEach(const std::function<bool(CVXDevProxy *)> &fn);

#endif
