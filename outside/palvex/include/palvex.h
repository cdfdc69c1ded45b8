/*
 * Decoding SDK: plays RTSP and RTP streams into windows, with the records and
 * calls of both of its callers (live view and playback). Every call returns
 * an int, 0 on success (the DEC_Is... calls: nonzero means yes). A start call
 * writes a 32-bit handle through its last argument; handles are never 0 and
 * never come back within a process.
 *
 * Records are 1-byte packed in the callers' field order. Pointers and
 * callbacks are 8 bytes on x86_64, so a record holding one is that much
 * longer than on a 32-bit system; code that fills records does it by field
 * name and uses sizeof.
 *
 * Text is 8-bit (UTF-8 on Linux). Window handles are X11 window ids.
 */
#ifndef PALVEX_H
#define PALVEX_H

#include <stddef.h>
#include <stdint.h>

#define PALVEX_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define PALVEX_STATIC_ASSERT(cond, what) static_assert(cond, what)
extern "C" {
#else
#define PALVEX_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* Result codes. */
#define DEC_OK 0
#define DEC_ERR_NO_MICROPHONE 4001   /* no capture device */
#define DEC_ERR_INVALID_PARAM 4002   /* a null pointer, an unterminated text, a bad address or value */
#define DEC_ERR_INVALID_HANDLE 4003  /* 0, never given, or already stopped */
#define DEC_ERR_NOT_SUPPORTED 4004   /* the call or the asked form is not offered */
#define DEC_ERR_NOT_INIT 4005        /* DEC_Init has not been called */
#define DEC_ERR_NO_WINDOW 4006       /* the window does not exist (or no X server answers) */
#define DEC_ERR_IN_CALLBACK 4007     /* would wait for a callback that is waiting for this caller */
#define DEC_ERR_NO_RESOURCE 4008     /* no memory, no thread, or no handle left */
#define DEC_ERR_PORT_IN_USE 4009     /* a local port of the record is taken */
#define DEC_ERR_FILE_WRITE 4010      /* a local file could not be written (no such folder, no right, disk full) */
#define DEC_ERR_BUSY 4011            /* the handle does that already (a second local recording) */
#define DEC_ERR_NO_SPEAKER 4012      /* no playback device */

/* Events of the play callback (nEvent). */
#define DEC_EVENT_READY 1     /* the stream plays: the server answered PLAY */
#define DEC_EVENT_TEARDOWN 2  /* the stream ended, was refused or was lost; nothing comes after it */
#define DEC_EVENT_SHOWN 3     /* pictures were shown: at the first one, then a few times a second */

/* Why a stream was torn down (dwParam of DEC_EVENT_TEARDOWN). */
#define DEC_TEARDOWN_ENDED 1      /* the server ended the stream */
#define DEC_TEARDOWN_REFUSED 2    /* the server refused it (credentials, address, state) or could not be reached */
#define DEC_TEARDOWN_TIMEOUT 3    /* no answer to the set-up, or no data, within the time-out */
#define DEC_TEARDOWN_LOST 4       /* the connection broke */
#define DEC_TEARDOWN_NO_WINDOW 5  /* the window went away */
#define DEC_TEARDOWN_NO_CODEC 6   /* the stream's coding cannot be decoded */

#pragma pack(push, 1)

/* Handed to the play callback by value. pUser is the value given with the
 * callback; dwParam depends on the event (the teardown reason for event 2,
 * the pictures shown so far for event 3, else 0). */
typedef struct {
    uint32_t dwHandle;
    int32_t nEvent;
    void *pUser;
    uint32_t dwParam;
} TDecCallBackInfo;

/* The one play callback, in the play records and for DEC_SetPlayCallBack.
 * It runs on the handle's own thread. */
typedef void (*PFDecPlayCallBack)(TDecCallBackInfo tInfo);

/* One shape of an analysis rule. nType: 1 rectangle, 2 ellipse, 4 line,
 * 5 text, 7 polygon; the union's member follows the type. */
typedef struct {
    uint16_t wX;
    uint16_t wY;
} TDecIntellPoint;

typedef struct {
    uint16_t wX1;
    uint16_t wY1;
    uint16_t wX2;
    uint16_t wY2;
    uint8_t abyRes1[4];
    uint8_t byLineR;
    uint8_t byLineG;
    uint8_t byLineB;
    uint8_t byRes2;
    uint32_t dwLineWidth;
    int32_t bNoFill;
    uint8_t byFillR;
    uint8_t byFillG;
    uint8_t byFillB;
    uint8_t abyRes3[253];
} TDecIntellFigure;

typedef struct {
    char szText[72]; /* Latin-1, NUL-terminated */
    uint8_t byR;
    uint8_t byG;
    uint8_t byB;
    uint8_t byRes1;
    uint16_t wX;
    uint16_t wY;
    uint16_t wPointSize;
    uint8_t abyRes2[2];
    int32_t nWeight; /* the font weight is nWeight x 100 */
    uint8_t abyRes3[192];
} TDecIntellText;

typedef struct {
    uint16_t wPointNum;
    TDecIntellPoint atPoint[16];
    uint8_t abyRes1[198];
    uint8_t byLineR;
    uint8_t byLineG;
    uint8_t byLineB;
    uint8_t byRes2;
    uint32_t dwLineWidth;
    int32_t bNoFill;
    uint8_t byFillR;
    uint8_t byFillG;
    uint8_t byFillB;
    uint8_t byRes3;
} TDecIntellPolygon;

typedef struct {
    int32_t nType;
    union {
        TDecIntellFigure tFigure; /* rectangle, ellipse, line */
        TDecIntellText tText;
        TDecIntellPolygon tPolygon;
    };
} TDecIntellShape;

typedef struct {
    uint8_t abyRes[12];
    int32_t nWidth;  /* the coordinate space of the shapes */
    int32_t nHeight;
    uint32_t dwShapeNum; /* at most 8 */
    TDecIntellShape atShape[8];
} TDecIntellRuleItem;

/* The analysis rules of the picture shown, delivered by value. */
typedef struct {
    uint32_t dwHandle;
    int32_t nRuleNum; /* at most 16 */
    TDecIntellRuleItem atRule[16];
} TDecIntellRuleInfo;

typedef void (*PFDecIntellRuleInfoCallBack)(TDecIntellRuleInfo tInfo, void *pUser);

/* RTSP over TCP. nVideoNum 1; nDecodeMode 0 balanced, 2 lowest delay,
 * 4 smooth (shows pictures nStartDelay ms late to even out the network);
 * nDecodeThreads 0 lets the library choose; nTransport 2 (TCP); bLive 1 for
 * a live stream, 0 for a recorded one; bMp4Stream 1 when the recorded
 * stream is packed as MP4. */
typedef struct {
    int32_t nChnId;
    int32_t nAudioNum;
    char szUserName[65];
    char szPassword[65];
    char szUrl[514];
    uint32_t dwWnd;
    int32_t nVideoNum;
    int32_t nDecodeMode;
    int32_t nDecodeThreads;
    int32_t nTransport;
    int32_t nStartDelay;
    uint8_t abyRes1[8];
    PFDecPlayCallBack pfCallBack;
    void *pUser;
    int32_t bLive;
    uint32_t bMp4Stream;
} TDecRtspTcpPlayParam;

/* RTSP with RTP over UDP to fixed local ports (nTransport 1). Addresses in
 * network byte order; ports in host order. */
typedef struct {
    int32_t nChnId;
    int32_t nAudioNum;
    char szUserName[65];
    char szPassword[65];
    char szUrl[514];
    uint32_t dwLocalIp;
    uint8_t abyRes1[20];
    uint16_t wVideoRtpPort;
    uint16_t wVideoRtcpPort;
    uint16_t wAudioRtpPort;
    uint16_t wAudioRtcpPort;
    uint16_t wAudio2RtpPort;
    uint16_t wAudio2RtcpPort;
    uint32_t dwRemoteIp;
    uint8_t abyRes2[32];
    uint32_t dwWnd;
    int32_t nVideoNum;
    int32_t nDecodeMode;
    int32_t nDecodeThreads;
    int32_t nTransport;
    int32_t nStartDelay;
    uint8_t abyRes3[8];
    PFDecPlayCallBack pfCallBack;
    void *pUser;
    int32_t bLive;
    uint32_t bMp4Stream;
} TDecRtspUdpPlayParam;

/* The addresses of RTP that a device sends without RTSP: where it arrives
 * and where it comes from. Addresses in network byte order. */
typedef struct {
    uint32_t dwLocalIp;
    uint8_t abyRes1[20];
    uint16_t wLocalVideoRtpPort;
    uint16_t wLocalVideoRtcpPort;
    uint16_t wLocalAudioRtpPort;
    uint16_t wLocalAudioRtcpPort;
    uint8_t abyRes2[4];
    uint32_t dwDeviceIp;
    uint8_t abyRes3[20];
    uint16_t wDeviceVideoRtpPort;
    uint16_t wDeviceVideoRtcpPort;
    uint16_t wDeviceAudioRtpPort;
    uint16_t wDeviceAudioRtcpPort;
    uint8_t abyRes4[4];
} TDecRtpAddr;

/* RTP play (no RTSP); the play callback comes with DEC_SetPlayCallBack. */
typedef struct {
    int32_t nChnId;
    int32_t nAudioNum;
    TDecRtpAddr tAddr;
    uint32_t dwWnd;
    int32_t nVideoNum;
    int32_t nDecodeMode;
    int32_t nDecodeThreads;
    int32_t nTransport;
    int32_t nStartDelay;
    uint8_t abyRes1[8];
    uint32_t bMp4Stream;
} TDecRtpPlayParam;

/* States of a recording download (dwState). */
#define DEC_DOWNLOAD_READY 1    /* the stream is set up: the device may start sending */
#define DEC_DOWNLOAD_WRITING 2  /* the first media is in the file */

/* Handed to the download callback by value, with the callback's pUser. */
typedef struct {
    uint32_t dwHandle;
    uint32_t dwState;
    uint32_t dwRes1;
    uint32_t dwRes2;
} TDecRecDownloadInfo;

/* A recording played over RTSP/TCP into an MP4 file (szFilePath). Each state
 * comes once, on the download's own thread. The stream's end finishes the
 * file; a download that received no picture leaves none. */
typedef void (*PFDecRecDownloadCallBack)(TDecRecDownloadInfo tInfo, void *pUser);

typedef struct {
    int32_t nChnId;
    int32_t nAudioNum;
    char szFilePath[256];
    char szUserName[65];
    char szPassword[65];
    char szUrl[514];
    PFDecRecDownloadCallBack pfCallBack;
    void *pUser;
    uint8_t abyRes1[4];
} TDecRecDownloadTcpParam;

/* The same from RTP that the device sends to the given ports. */
typedef struct {
    int32_t nChnId;
    int32_t nAudioNum;
    char szFilePath[256];
    uint8_t abyRes1[644];
    PFDecRecDownloadCallBack pfCallBack;
    void *pUser;
    uint8_t abyRes2[4];
    TDecRtpAddr tAddr;
} TDecRecDownloadRtpParam;

/* One end of a file transfer; IPv4 in network byte order, port in host order. */
typedef struct {
    uint32_t dwIPv4;
    uint32_t bEnableIPv6;
    uint16_t awIPv6[8];
    uint16_t wPort;
    uint8_t abyRes[2];
} TDecIpAddr;

/* Status of a file transfer: dwStatusCode and the stream time reached. */
typedef void (*PFDecRecDownloadFtpCallBack)(uint32_t dwStatusCode, uint32_t dwCurTime, void *pUser);

/* A recording fetched from the recorder's download service into a folder. */
typedef struct {
    TDecIpAddr tDecLocalIpAddr;
    TDecIpAddr tDecRemoteIpAddr;
    int32_t nChnId;
    uint32_t dwStartTime;
    uint32_t dwEndTime;
    uint32_t dwPackSize;
    char szSavePath[256];
    PFDecRecDownloadFtpCallBack pfCallBack;
    void *pUser;
    uint32_t dwRecId;
} TDecRecDownloadFtpParam;

/* A BMP file image of nOsdBuf bytes laid over the picture at (nX, nY), nWidth x nHeight window pixels. */
typedef struct {
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nOsdBuf;
    const uint8_t *pOsdBuf;
} TDecOsdParam;

/* The part of the picture shown, in picture pixels; all four 0 for the whole. */
typedef struct {
    int32_t nLeft;
    int32_t nRight;
    int32_t nTop;
    int32_t nBottom;
    uint32_t dwWnd;
    int32_t bEnable;
} TDecDisplayRegion;

typedef struct {
    uint8_t byVideoFrameRate;
    uint8_t byRes1;
    uint16_t wVideoBitRate;
    uint16_t wAudioBitRate;
    uint8_t abyRes2[2];
    uint32_t dwVideoRecvFrame;
    uint32_t dwAudioRecvFrame;
    uint32_t dwVideoLoseFrame;
    uint32_t dwAudioLoseFrame;
    uint16_t wVideoLoseRatio; /* percent */
    uint16_t wAudioLoseRatio;
    /* The library's own counts since the start: pictures decoded, drawn,
     * and not drawn (no window size, no memory). */
    uint32_t dwDecodedFrames;
    uint32_t dwDrawnFrames;
    uint32_t dwSkippedFrames;
    uint32_t dwWidth;
    uint32_t dwHeight;
    char szVideoFormat[32];
    char szAudioFormat[32];
} TDecStatistics;

/* Microphone capture sent as RTP, 8 kHz mono. nAudioEncType 5 IMA ADPCM as
 * DVI4 (payload type 5), 8 G.711 A-law (payload type 8).
 * Addresses in network byte order, ports in host order. */
typedef struct {
    int32_t nCapDevice; /* 0: the default microphone */
    int32_t nAudioEncType;
    int32_t nSampleRate;
    uint32_t dwLocalIp;
    uint16_t wLocalRtpPort;
    uint16_t wLocalRtcpPort;
    uint32_t dwRemoteIp;
    uint16_t wRemoteRtpPort;
    uint16_t wRemoteRtcpPort;
    uint8_t abyRes[36];
} TDecAudioCaptureParam;

#pragma pack(pop)

PALVEX_STATIC_ASSERT(sizeof(TDecIntellShape) == 284, "TDecIntellShape");
PALVEX_STATIC_ASSERT(sizeof(TDecIntellRuleItem) == 2296, "TDecIntellRuleItem");
PALVEX_STATIC_ASSERT(sizeof(TDecIntellRuleInfo) == 36744, "TDecIntellRuleInfo");
PALVEX_STATIC_ASSERT(sizeof(TDecRtpAddr) == 72, "TDecRtpAddr");
PALVEX_STATIC_ASSERT(sizeof(TDecRtpPlayParam) == 116, "TDecRtpPlayParam");
PALVEX_STATIC_ASSERT(sizeof(TDecIpAddr) == 28, "TDecIpAddr");
PALVEX_STATIC_ASSERT(sizeof(TDecDisplayRegion) == 24, "TDecDisplayRegion");
PALVEX_STATIC_ASSERT(sizeof(TDecStatistics) == 112, "TDecStatistics");
PALVEX_STATIC_ASSERT(sizeof(TDecRecDownloadInfo) == 16, "TDecRecDownloadInfo");
PALVEX_STATIC_ASSERT(offsetof(TDecStatistics, dwWidth) == 40 && offsetof(TDecStatistics, dwHeight) == 44 &&
                         offsetof(TDecStatistics, szVideoFormat) == 48 && offsetof(TDecStatistics, szAudioFormat) == 80,
                     "TDecStatistics offsets");
PALVEX_STATIC_ASSERT(sizeof(TDecAudioCaptureParam) == 64, "TDecAudioCaptureParam");

/* Start-up and shut-down. Calls are counted: the last DEC_Cleanup stops
 * every handle. Harmless when repeated. */
PALVEX_API int DEC_Init(void);
PALVEX_API int DEC_Cleanup(void);

/* Play. The start calls check the record and return at once; the stream is
 * set up on the handle's own thread and reported through the play callback.
 * DEC_StopPlay returns when no callback of the handle runs or will run; it
 * is refused (DEC_ERR_IN_CALLBACK) inside that handle's own callbacks. */
PALVEX_API int DEC_StartPlayRtspTcp(TDecRtspTcpPlayParam tParam, uint32_t *pdwHandle);
PALVEX_API int DEC_StartPlayRtspUdp(TDecRtspUdpPlayParam tParam, uint32_t *pdwHandle);
PALVEX_API int DEC_StartPlayRtp(TDecRtpPlayParam tParam, uint32_t *pdwHandle);
PALVEX_API int DEC_StopPlay(uint32_t dwHandle);
PALVEX_API int DEC_SetPlayCallBack(uint32_t dwHandle, PFDecPlayCallBack pfCallBack, void *pUser);
PALVEX_API int DEC_SetIntellRuleInfoCallBack(uint32_t dwHandle, PFDecIntellRuleInfoCallBack pfCallBack, void *pUser);

/* Play control. nType of DEC_ResetDecBuffer: 1 the decoded pictures, 3 the
 * received data. */
PALVEX_API int DEC_PausePlay(uint32_t dwHandle);
PALVEX_API int DEC_ResumePlay(uint32_t dwHandle);
PALVEX_API int DEC_ResetDecBuffer(uint32_t dwHandle, int nType);
PALVEX_API int DEC_RedrawLastFrame(uint32_t dwHandle);
PALVEX_API int DEC_VerticalSyncEnable(uint32_t dwHandle, int bEnable);

/* Sound. eAudioType: 1 off, 2 audio channel 1, 3 audio channel 2, 4 both
 * mixed (a channel the stream lacks: DEC_ERR_NOT_SUPPORTED; no playback
 * device: DEC_ERR_NO_SPEAKER); volume 0 to 65535, a linear gain. */
PALVEX_API int DEC_PlayAudio(uint32_t dwHandle, int eAudioType);
PALVEX_API int DEC_SetAudioVolume(uint32_t dwHandle, uint32_t dwVol);

/* Local files: a JPEG of the last picture decoded; an MP4 of the stream
 * (video as received, the first audio source as AAC), a new file
 * "<name>_1.mp4", "<name>_2.mp4", ... once one holds nSize KB (0: no limit). */
PALVEX_API int DEC_LocalSnapshot(uint32_t dwHandle, const char *pszPath);
PALVEX_API int DEC_StartLocalRecord(uint32_t dwHandle, const char *pszPath, int nSize);
PALVEX_API int DEC_StopLocalRecord(uint32_t dwHandle);
PALVEX_API int DEC_IsLocalRecording(uint32_t dwHandle);

/* Picture. The overlay is a BMP file image ("BM", 40-byte header, 32 bits,
 * no compression) blended by its alpha at (nX, nY, nWidth, nHeight) window
 * pixels; bDraw 0 or an all-zero record removes it. The region is of the
 * handle's own window and within the picture; all zero shows the whole. */
PALVEX_API int DEC_SetOsdParam(uint32_t dwHandle, TDecOsdParam tParam, int bDraw);
PALVEX_API int DEC_SetDisplayRegion(uint32_t dwHandle, TDecDisplayRegion tRegion);
PALVEX_API int DEC_GetDecStatistics(uint32_t dwHandle, TDecStatistics *ptStatistics);
/* The same record (pStatistics points to a TDecStatistics); nAudioType names
 * the audio channel whose figures it holds, as in DEC_PlayAudio. */
PALVEX_API int DEC_GetDecStatisticsEx(uint32_t dwHandle, int nAudioType, void *pStatistics);

/* Microphone capture sent to the device (DEC_ERR_NO_MICROPHONE without a
 * capture device); the stop returns when nothing more is sent. */
PALVEX_API int DEC_StartAudioCaptureAndSend(TDecAudioCaptureParam tParam, uint32_t *pdwCapHandle);
PALVEX_API int DEC_IsAudioCapture(uint32_t dwCapHandle);
PALVEX_API int DEC_StopAudioCaptureAndSend(uint32_t dwCapHandle);

/* Recording downloads. One file transfer runs at a time. */
PALVEX_API int DEC_StartRecDownloadTcp(TDecRecDownloadTcpParam tParam, uint32_t *pdwHandle);
PALVEX_API int DEC_StartRecDownloadRtp(TDecRecDownloadRtpParam tParam, uint32_t *pdwHandle);
PALVEX_API int DEC_StopRecDownload(uint32_t dwHandle);
PALVEX_API int DEC_StartRecDownloadFtp(TDecRecDownloadFtpParam tParam);
PALVEX_API int DEC_GetRecDownloadFtpState(uint32_t *pdwState);
PALVEX_API int DEC_StopRecDownloadFtp(void);

#ifdef __cplusplus
}
#endif

#endif
