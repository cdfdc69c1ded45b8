/* One decode stream: a state machine driven by its own codec thread, which
 * owns the codec and takes compressed frames from the stream's loop buffer.
 * Callers move the stream between statuses and wait for the thread to
 * confirm; every field is guarded by the stream lock. */
#ifndef RENDIX_VIDEO_DECODE_VDSTREAM_H
#define RENDIX_VIDEO_DECODE_VDSTREAM_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "rdxframe.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"
#include "video/codec/vxbasecodec.h"
#include "video/decode/vdloopbuf.h"
#include "video/decode/vdyuvlist.h"

/* Statuses; the lower-case ones are requests that the codec thread answers. */
enum EVDStatus {
    VD_STATUS_CLOSED = 0,
    VD_STATUS_CREATE = 1,
    VD_STATUS_CREATED = 2,
    VD_STATUS_OPENED = 3,
    VD_STATUS_START = 4,
    VD_STATUS_STARTED = 5,
    VD_STATUS_STOP = 6,
    VD_STATUS_EXIT = 7,
    VD_STATUS_PAUSE = 8,
    VD_STATUS_PAUSED = 9
};

/* Results of the decode module beside the shared codes (1, 2, 6, 8, 32, 34, 36). */
#define VD_ERR_PORT 1025
#define VD_ERR_WAIT 1031
#define VD_KEEP_BUFFERING 1101
#define VD_ERR_CPUS 16

#define VD_MAX_PORTS 256

/* A frame-type byte of a key frame (also the flagged ones, bits 6 and 7). */
inline bool VDIsKeyType(uint8_t by) { return (by & 0x7F) == 0 || by >= 64; }

/* The kinds that ask for hardware and fall back to software. */
inline bool VDIsHwKind(int nKind) { return nKind == VX_CODEC_HW || nKind == VX_CODEC_HW_INTEL; }

/* The image-processing settings, in the order callers pass them. */
enum EVDModuValue {
    VD_MODU_DENOISE = 0,
    VD_MODU_SHARPEN = 1,
    VD_MODU_FRC = 2,
    VD_MODU_STABILISE = 3,
    VD_MODU_ADJUST = 4 /* four values: brightness, contrast, saturation, hue */
};

typedef struct TVDModuConfig {
    int32_t anValue[VX_MODU_COUNT];
} TVDModuConfig;

#define VD_STATIS_SIZE 96u
#define VD_STATIS_CLEARED 84u

/* The decode statistics record as callers receive it; the module writes the
 * named fields, the device proxy the reserved ones (size, audio, display). */
typedef struct TVDDecStatis {
    uint32_t dwSize;
    uint8_t byDecFrameRate;
    uint8_t byReserved5;
    uint16_t wDecBitRate;
    uint16_t wAudBitRate;       /* kbit/s; the audio fields come from the audio decode port */
    uint16_t wReserved10;
    uint32_t dwVideoRecvFrame;
    uint32_t dwAudioRecvFrame;
    uint32_t dwVideoLoseFrame;
    uint32_t dwAudioLoseFrame;
    uint16_t wVideoLoseRatio;
    uint16_t wAudioLoseRatio;   /* percent */
    uint32_t dwBackJump;
    uint32_t dwIndexLose;
    uint32_t dwSizeLose;
    uint32_t dwFullLose;
    uint32_t dwAudioSizeLose;
    uint32_t dwAudioFullLose;
    uint32_t dwAvrVideoBitRate;
    uint32_t dwAvrAudioBitRate; /* kbit/s over the last minute */
    uint32_t dwWaitKeyFrame;
    uint32_t dwDecdWidth;
    uint32_t dwDecdHeight;
    uint32_t dwCodecKind;
    uint32_t adwReserved80[4];
} TVDDecStatis;
static_assert(sizeof(TVDDecStatis) == VD_STATIS_SIZE, "the statistics record is 96 bytes");
static_assert(offsetof(TVDDecStatis, dwSizeLose) == 40 && offsetof(TVDDecStatis, dwAvrVideoBitRate) == 56 &&
                  offsetof(TVDDecStatis, dwCodecKind) == 76,
              "fields at their offsets");
static_assert(offsetof(TVDDecStatis, wAudBitRate) == 8 && offsetof(TVDDecStatis, dwAudioRecvFrame) == 16 &&
                  offsetof(TVDDecStatis, dwAudioLoseFrame) == 24 && offsetof(TVDDecStatis, wAudioLoseRatio) == 30 &&
                  offsetof(TVDDecStatis, dwAudioSizeLose) == 48 && offsetof(TVDDecStatis, dwAudioFullLose) == 52 &&
                  offsetof(TVDDecStatis, dwAvrAudioBitRate) == 60,
              "fields at their offsets");

/* The receiver state of the real-time transport: stream bitrate (bit/s),
 * expected delay (ms), and four words kept as received. */
typedef struct TVDMrtcRecvState {
    uint32_t dwStrmBitrate;
    uint32_t dwExpectedDelay;
    uint32_t adwOther[4];
} TVDMrtcRecvState;

/* The run-time report of a decode error. */
typedef struct TVDRunTimeInfo {
    int32_t nMode;
    int32_t nCount;
    int32_t nFrameID;
    uint32_t dwTimeStamp;
    int32_t nErrorCode;
} TVDRunTimeInfo;

#define VD_MAX_FRAME_SIZE 2097076u
#define VD_JITTER_RING 200
#define VD_ERR_FRAME_DROPPED 1108
#define VD_ERR_RESEND_KEY 1112
/* The decode mode that decodes a frame for reference only (fast play). */
#define VD_DECODE_FAST 0x10

/* The run-time report mode of reverse-play errors. */
#define VD_RUNTIME_REVERSE 11
/* The reverse switch's answer while the play buffer is still empty. */
#define VD_ERR_RETRY 40

/* Reverse pacing: the interval between two pictures shown by frame rate,
 * and how long after the first picture one is due by its timestamp (a clock
 * rate below 1000 counts as 1000). Both scaled by the applied speed factor
 * and tripled for decimated high-resolution pictures. */
int64_t VDReverseInterval(int nFrameRate, int bTriple, int nSpeed);
int64_t VDReverseTsDue(uint64_t qwFirstNet, uint64_t qwNet, uint32_t dwRate, int bTriple, int nSpeed);

/* The proxy's YUV-data callback: port, picture, 0, context, 0. */
typedef void (*PFVdYuvCallBack)(int nPort, __tVXFrameInfo *pFrame, int nValue, void *pContext, int nExtra);
/* The proxy's run-time information callback: port, record, context. */
typedef void (*PFVdRunTimeCallBack)(int nPort, void *pRecord, void *pContext);
/* Callbacks the module keeps for the caller without calling them. */
typedef void (*PFVdOpaqueCallBack)(void);

class CVDStream {
public:
    explicit CVDStream(int nPort);
    virtual ~CVDStream();
    CVDStream(const CVDStream &) = delete;
    CVDStream &operator=(const CVDStream &) = delete;

    int StartCodecThread(int nKindSetting);
    int WaitStatus(int nStatus);
    int GetStatus();

    int Open(uint32_t dwBufSize);
    int StartVideoDec();
    int StopVideoDec();
    int PauseVideoDec();
    int ResumeVideoDec();
    int Close();
    int Delete();

    int SetOutputMode(int nMode, void *hWnd);
    int SetModuConfig(const TVDModuConfig *pt, int nFlags, int nEnable);
    int GetModuConfig(TVDModuConfig *pt, int *pnFlags);
    int SetDecodeState(const int32_t *pnValue, int nType);
    int ResetBuffer(int nType);

    /* Input and buffering. InputAFrame runs on the proxy's input thread. */
    int InputAFrame(tagRawData *pFrame);
    int SetDecodeDelay(int nMs);
    int CheckStartDecode();
    int SetMrtcRecvState(const TVDMrtcRecvState *pt);
    int GetBufferState(int nType, uint32_t *pdwValue);
    int QueryStatis(TVDDecStatis *pt);

    /* The codec thread's steps and the show timing. */
    int InputAFrame2Codec(tagRawData *pFrame);
    int DecAFrame();
    int CheckShowTime(const __tVXFrameInfo *pFrame, int64_t *pllWait);
    int64_t CalcFrameDelay(const __tVXFrameInfo *pFrame);
    int64_t CalcMRtcFrameDelay(const __tVXFrameInfo *pFrame);
    int DecCallBack(__tVXFrameInfo *pFrame);
    int GetOutputFrameFromCodecAndShowFrame();
    int SetClock(int nType, uint64_t qwTime);
    int SetRtpNtpDiff(int64_t llDiff, int bVideo);
    int SetPlaySpeed(int nCode);
    int GetYUV(__tVXFrameInfo *pFrame);

    /* Reverse play: switched from STARTED only; on the way in *pdwTs gets
     * the oldest timestamp the play buffer holds, on the way out the point
     * forward play resumes from (left alone when there is none). */
    int SetReversePlay(int bReverse, uint32_t *pdwTs, int nStreamMode);

    /* Called under the stream lock before a frame is decoded. */
    int CreateCodec();

    /* Module entries that only store or read a field under the stream lock. */
    int EnableHwAcceleration(int nSetting);
    int SetRenderMode(int nMode);
    /* The proxy's stream mode; while not 0, jitter and frame-time adjustment are off. */
    int SetStreamMode(int nMode);
    int GetDecodeFrameType(int *pnType);
    int SetDecodeFrameType(int nType);
    int GetDecodeDelay(int *pnMs);
    int SetTSSampleRate(uint32_t dwRate);
    int SetModuRegion();
    int SetDecCallBack(PFVxDecCallBack pf, void *pContext);
    int SetYUVDataCallback(PFVdYuvCallBack pf, void *pContext);
    int SetAllocateMMCallback(PFVdOpaqueCallBack pf, void *pUser);
    int SetRunTimeInfoCallBack(PFVdRunTimeCallBack pf, void *pContext);
    int SetSourceCallback(PFVdOpaqueCallBack pf, void *pUser, int nFlag);
    /* Vertical sync: 2 after a close; the codec gets it through SetVSync. */
    void SetVSyncAfterClose();
    /* The codec's vertical sync, and the one kept for the next codec. */
    int VerticalSyncEnable(int nValue);
    int GetVerticalSync(int *pnValue);
    /* The codec's back-buffer setting, 0..2. */
    int SetBackBufferLimit(int nValue);
    /* Pictures held for reverse play, 0 while it is off. */
    int GetReverseBuffered(uint32_t *pdwValue);
    int ShowSurfaceStatis();

    /* For tests: fields read under the lock. */
    int GetRequestedKind();
    int GetRenderMode();
    int GetStreamMode();
    int GetModuFlags();
    int GetCodecKind(); /* -1 without a codec */
    bool HasCodecThread();
    uint32_t GetCodecThreadId();
    CVxBaseCodec *CodecForTests();
    /* CreateCodec under the stream lock, as the decode step will call it. */
    int MakeCodecNow();
    int GetDecThreadNum();
    /* The timing anchors, for tests of the show decision. */
    void SetTimingForTests(uint64_t qwStartClock, uint64_t qwFirstMedia, int nSpeed, uint32_t dwLastRenderedID,
                           uint64_t qwLastRenderedMedia);
    void SetExpectedDelayForTests(uint32_t dwMs, int bRecvState);
    CVDVideoLoopBuf *LoopBufForTests() { return &m_tLoopBuf; }
    /* Stands a codec in place of the one the stream made (the stream owns it). */
    void SetCodecForTests(CVxBaseCodec *pCodec);
    /* The statistics step, as the decode step runs it. */
    void UpdateStatisForTests(const tagRawData *pFrame);
    int64_t GetPlayTimeAdjust();
    void GetHolds(int *pnHold1, int *pnHold2);
    void GetHoldDrops(uint32_t *pdwHold1, uint32_t *pdwHold2);
    uint32_t GetBufSizes(uint32_t *pdwRequired);
    int GetClockType();
    void ApplyClockForTests();
    /* Reverse play, for tests: the measured key-frame interval, what the
     * list holds, and the network timestamp of the picture last shown backwards. */
    int GetKeyInterval();
    size_t ReverseHeldForTests();
    uint64_t LastShownReverseForTests();

private:
    static void *CodecThreadProc(void *pParam);
    void CodecThreadLoop();
    /* The codec thread's idle and buffering sleeps end early when a caller
     * asks for a new status, so that requests and joins do not wait them out. */
    void CodecThreadNap(uint32_t dwMs);
    void WakeCodecThread();
    bool IsCreatedOrOpened() const { return m_nStatus == VD_STATUS_CREATED || m_nStatus == VD_STATUS_OPENED; }
    void DestroyCodec();
    void ForgetDecodeFormat();

    /* Reverse play: one step of the codec thread, the drain at stop and end
     * of stream, the reverse decoder's input, and the list of decoded pictures. */
    int DecAFrameReverse();
    int ReversePlayAllRemainFrame();
    int InputAFrame2CodecReverse(tagRawData *pFrame, int bTake, int *pnCodec = nullptr);
    /* Under the stream lock. */
    int WriteListBuffer(const __tVXFrameInfo *pPicture);
    int ReadListBuffer(__tVXFrameInfo *pOut, int bForce);
    void FreeReversePlayResource(int bSearch);
    /* Under the stream lock: the software decoder's next picture goes into the
     * list's next free buffer (bOn) or into its own buffer again. */
    void AimCodecAtList(bool bOn);
    /* Under the stream lock: takes decoded pictures of this output kind into the list. */
    int TakeIntoList(int nKind, int nMax, const char *szWho);
    /* Shows the next picture of the list backwards; 0 when one was handed over. */
    int ShowReversePicture(int bFirst);
    int DecodePlayBuffer();

    void UpdateStatis(const tagRawData *pFrame);
    void ReportError(int nCount, const tagRawData *pFrame, int nResult);
    /* Run-time reports are queued under the stream lock and sent outside it. */
    void QueueRunTime(int nMode, int nCount, int32_t nFrameID, uint32_t dwTs, int nCode);
    void SendRunTime();
    /* Under the stream lock: drains the codec's pictures and marks a discontinuity,
     * or leaves that to the codec thread while a callback reads a codec picture. */
    int FlushCodec();
    /* Under the stream lock, once the callback given a codec picture returned:
     * runs the flush a reset left for then. */
    void CodecPictureBack();
    /* Under the stream lock: whether a taken frame is decoded, and with which decode mode. */
    bool SelectForDecode(tagRawData *pFrame, bool bKey, int *pnMode);

    int m_nPort;
    CRdxLock m_tLock;
    ULX_TASK_HANDLE m_hThread;
    std::mutex m_tWakeLock;
    std::condition_variable m_tWakeCond;
    bool m_bWakeThread;
    uint32_t m_dwThreadId;
    int m_nStatus;
    CVxBaseCodec *m_pCodec;

    int m_nRequestedKind;
    int m_bHwFailed;
    int m_nCodecOutputMode;

    int m_nRenderMode;
    int m_nDecodeFrameType;
    int m_nDecodeDelay;
    int m_nStartDecodeMs;
    int m_nHold1;
    int m_nHold2;
    int m_nOutputMode;
    void *m_hWnd;
    uint32_t m_dwTsRate;

    int32_t m_anModuSettings[VX_MODU_COUNT];
    int m_nModuFlags;

    int m_bFastDecodeSkip;
    int m_bCheckContinuity;
    int m_bEndofStream;
    int m_nDecThreadSetting;
    int m_nDecThreadNum;
    int m_bThreadSet;
    int m_bHighResDecimate;

    int m_nStreamMode;
    int m_nVSync;
    int m_nBackBufferLimit;

    PFVxDecCallBack m_pfDecCallBack;
    void *m_pDecContext;
    PFVdYuvCallBack m_pfYuvCallBack;
    PFVdOpaqueCallBack m_pfAllocCallBack;
    void *m_pAllocUser;
    PFVdRunTimeCallBack m_pfRunTimeCallBack;
    void *m_pRunTimeContext;
    PFVdOpaqueCallBack m_pfSourceCallBack;
    void *m_pSourceUser;
    int m_nSourceFlag;

    /* Run state that a start resets. */
    int m_bWaitKeyFrame;
    int m_bInputWaitKey;
    int m_nSetSpeed;
    int m_nSpeed;
    int m_bReversePlay;
    int m_nRenderModeReverse;
    int m_nInWidth, m_nInHeight, m_nInMediaType;
    uint32_t m_dwInSsrc;
    int m_nDecWidth, m_nDecHeight, m_nDecMediaType;
    uint32_t m_dwDecSsrc;
    int m_bDecodeCache;
    uint64_t m_qwStartClock;
    uint64_t m_qwPauseTime;
    uint64_t m_qwReversePauseTime;
    int64_t m_llPlayTimeAdjust;
    uint32_t m_dwCurBufSize;
    TVDDecStatis m_tStatis;

    /* The clock fields that a stop clears. */
    int64_t m_llRtpNtpDiffVideo;
    int64_t m_llRtpNtpDiffAudio;
    int m_nClockType;
    uint64_t m_qwClockTime;
    uint64_t m_qwFirstClockTime;

    /* Input side, written by the input thread. */
    uint32_t m_dwLastInputID;
    uint64_t m_qwLastArrival;
    uint32_t m_dwArrivalCount;
    uint32_t m_adwJitter[VD_JITTER_RING];
    uint32_t m_dwExpectedDelay;
    TVDMrtcRecvState m_tRecvState;
    uint32_t m_u32StrmBitrate;
    int m_bRecvState;
    uint32_t m_dwReqBufSize;

    /* Decode side. */
    uint32_t m_dwLastDecID;
    uint32_t m_dwRecvAtLastDec;
    int m_nFramesSinceKey;
    int m_nKeyInterval;
    int m_nFastDecCount;
    int m_bKeyToggle;
    uint32_t m_dwHold1Drops;
    uint32_t m_dwHold2Drops;
    uint64_t m_qwBrStart;
    uint32_t m_dwBrFrames;
    uint64_t m_qwBrBytes;
    uint64_t m_qwFpsStart;
    uint32_t m_dwFpsFrames;
    uint32_t m_dwFpsLost;
    struct TFrameInfo {
        uint32_t dwSize;
        uint64_t qwTime;
    };
    std::deque<TFrameInfo> m_tFrameInfo;

    /* Show timing. */
    int m_nClockTypeReq;
    uint64_t m_qwFirstMediaTime;
    uint64_t m_qwVideoStartTime;
    int m_bVideoStartFlag;
    uint64_t m_qwLastRenderedMedia;
    uint32_t m_dwLastRenderedID;
    uint64_t m_qwLastRenderedNet;
    uint64_t m_qwLatestRenderedNet;
    int m_bSpeedChanged;
    uint32_t m_dwHandedOver;

    /* Reverse play. */
    int m_bWaitKeyFrameReverse;
    uint32_t m_dwLastReverseID;
    CVDYuvList m_tYuvList;
    int m_bReverseStarted;
    uint64_t m_qwStartTimeReverse;
    int64_t m_llPlayTimeReverse;
    uint32_t m_dwLastFrameIDYuvReverse;
    uint64_t m_qwFirstNetReverse;
    /* Forwards the callback reads the codec's own picture: a flush meanwhile
     * is only marked, and the codec thread runs it when the callback returned. */
    int m_bCodecPictureOut;
    int m_bCodecFlushDue;
    /* The picture last shown backwards; its data is the list's picture on
     * show, which a reset during the callback leaves mapped until it returns. */
    __tVXFrameInfo m_tReverseFrame;
    uint64_t m_qwLastShownNetReverse;
    int m_bLastShownKey;
    int m_bReverseEos;
    int m_bReverseToNormal;
    int m_bFoundKey;
    uint64_t m_qwResumeNet;
    std::vector<TVDRunTimeInfo> m_atRunTime;

    CVDVideoLoopBuf m_tLoopBuf;
};

/* For tests: how long a caller waits for the codec thread (60000 ms; 0
 * restores it), and the thread maker (null restores the platform's). */
typedef ULX_TASK_HANDLE (*PFVdThreadCreate)(ULX_TASK_ENTRY pfEntry, void *pParam, u32 dwStackSize, u32 *pdwThreadId);
void VDSetWaitLimitMs(uint32_t dwMs);
void VDSetThreadCreate(PFVdThreadCreate pf);
/* The module's wall clock in ms (VDMilliseconds); tests put their own in its place (null restores it). */
typedef uint64_t (*PFVdNow)(void);
uint64_t VDNow(void);
void VDSetNow(PFVdNow pf);

#endif
