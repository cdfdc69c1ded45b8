/* The play API: the engine's life cycle and log configuration, play ports,
 * and the calls on a port. Start the engine with PLAYVX_Startup before
 * opening ports and end every start with one PLAYVX_Cleanup; the last
 * clean-up stops everything that was started.
 *
 * A port call takes the port number first. It returns 1 for success and 0
 * for failure unless said otherwise (value queries -1), and leaves the code
 * of a failure for PLAYVX_GetLastError. Calls on one port run one at a time;
 * calls on different ports run in parallel. Callbacks come later on the
 * engine's threads, never inside a call on the port, and a record handed to a
 * callback is valid only during that call. */
#ifndef RENDIX_RDXPLAY_H
#define RENDIX_RDXPLAY_H

#include <stdint.h>

#include "rdxdrawctx.h"
#include "rdxexport.h"
#include "rdxframe.h"
#include "rdxstatis.h"
#include "rdxwindow.h"
#include "vxosdconfig.h"

/* The number PLAYVX_GetVersion returns: version 1.2, build 4293. */
#define PLAYVX_VERSION 0x010210C5

/* 1, or 0 when the first start-up could not switch the debug console on (the
 * engine is started and counted all the same). */
RDX_API int PLAYVX_Startup(void);
RDX_API void PLAYVX_Cleanup(void);
/* Flags and level mask as RdxConfigLog takes them (flag 8 writes "rendix.log"
 * into szDir); nFileCount 0 or less means 32. Usable before PLAYVX_Startup,
 * which applies the configuration again. 1 when configured, else 0. */
RDX_API int PLAYVX_SetLogConfig(unsigned dwFlags, unsigned dwLevelMask, const char *szDir, int nFileCount);
/* Console mode 0 off, 1 and 2 on (the console accepts local clients only in
 * either mode), and its login (each at most 19 characters). 1 or 0. */
RDX_API int PLAYVX_SetUlxParameter(int nMode, const char *szUser, const char *szPassword);
/* PLAYVX_VERSION; writes the version texts of the engine's modules to the log. */
RDX_API int PLAYVX_GetVersion(void);

/* Opens a play port for a company key: null, "" or "vexanor" the engine's
 * own kind; "dh", "hk", "td" a vendor adapter; any other key (letters, digits,
 * '_' and '-', at most 31) a GA/T 669 port of that company. 1 and the port
 * number in *pPort, or 0 (*pPort -1 when the port table is full or the engine
 * is not started). */
RDX_API int PLAYVX_GetPortExt(const signed char *szCompany, int bHw, int *pPort);
/* PLAYVX_GetPortExt, then for the own kind hardware decoding on (bHw 1-3) or
 * off (0). */
RDX_API int PLAYVX_GetPort(const char *szCompany, int bHw, int *pPort);
/* Names the library of a GA/T 669 company (a path of at most 512 characters;
 * null: the company name itself). Only while no port is open, and not once a
 * port of the company has loaded its library. 1 or 0. */
RDX_API int PLAYVX_RegisterCompany(const char *szCompany, const char *szPath);
/* Closes the port and destroys its object; a free port number is ignored. */
RDX_API void PLAYVX_FreePort(int nPort);

/* ---- Calls on a port ---- */

/* Codes of PLAYVX_GetLastError shared by every kind of port. */
#define PLAYVX_ERR_BAD_VALUE 1
#define PLAYVX_ERR_STATE 2
#define PLAYVX_ERR_NO_STAGE 32
#define PLAYVX_ERR_NOT_SUPPORTED 34
#define PLAYVX_ERR_NULL 36
#define PLAYVX_ERR_NO_PORT 37 /* the port is out of range or not open */
#define PLAYVX_ERR_OSD_SIZE 54

/* The limit of each start delay of PLAYVX_SetDecodeDelay, in ms. */
#define PLAYVX_MAX_START_DELAY 1200

/* Callbacks; pUser is the value given with the callback. */
/* A decoded picture in memory (I420 unless its format says otherwise); also
 * the shown pictures, the decode information (a copy without data) and the
 * pictures the re-encoder takes. */
typedef void (*PFPLAYVXYuvCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pUser);
typedef void (*PFPLAYVXDecInfoCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pUser);
typedef void (*PFPLAYVXReEncodeCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pUser);
/* Every picture of the decode stream: its integer and extra value as the stream gives them. */
typedef void (*PFPLAYVXYuvExtCallBack)(int nPort, __tVXFrameInfo *pFrame, int nValue, void *pUser, void *pExtra);
/* Decoded sound: PCM samples in pFrame->pData. */
typedef void (*PFPLAYVXPcmCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pUser);
/* The picture size changed (also the first picture). */
typedef void (*PFPLAYVXEncTypeCallBack)(void *pUser);
/* A run-time report; pRecord points to a PLAYVX_RUNTIME_INFO. */
typedef void (*PFPLAYVXRunTimeCallBack)(int nPort, void *pRecord, void *pUser);
/* The end of the stream or file was shown. */
typedef void (*PFPLAYVXFileEndCallBack)(int nPort, void *pUser);
/* Each compressed frame as it comes in. */
typedef void (*PFPLAYVXRawDataCallBack)(tagRawData *pFrame, void *pUser);
/* A captured (and encoded) frame, or a status frame whose only non-zero
 * field is wAudCapStatus; called on the capture thread. */
typedef void (*PFPLAYVXCapCallBack)(__tVXFrameInfo *pFrame, void *pUser);
/* Drawn over each picture before it goes to the window (rdxdrawctx.h). */
typedef PFVXDrawCallBack PFPLAYVXDrawCallBack;
/* Kept with the decode stream for hardware decoders that allocate through
 * the caller; this engine never calls them. */
typedef void (*PFPLAYVXAllocateMMCallBack)(void);
typedef void (*PFPLAYVXSourceCallBack)(void);

typedef struct PLAYVX_RUNTIME_INFO {
    int32_t nMode;      /* 2 decode error, 3 display error, 4 re-encode error, 11 reverse play */
    int32_t nCount;
    int32_t nFrameID;
    uint32_t dwTimeStamp;
    int32_t nErrorCode; /* 6: the decoder cannot go on and stops at the next frame */
    int32_t anReserved[3];
} PLAYVX_RUNTIME_INFO;

/* A bitmap OSD: where it goes and a BMP file image (40-byte info header, 32 bits a pixel). */
typedef struct PLAYVX_OSD_PARAM {
    int32_t anPos[4]; /* left, top, right, bottom */
    int32_t nBmpLen;
    uint8_t *pBmp;
} PLAYVX_OSD_PARAM;

/* Image processing modules (PLAYVX_SetModuConfig). */
#define PLAYVX_MODU_DENOISE 0x1
#define PLAYVX_MODU_FRC 0x2
#define PLAYVX_MODU_STABILISE 0x4
#define PLAYVX_MODU_SHARPEN 0x8
#define PLAYVX_MODU_ADJUST 0x10
typedef struct PLAYVX_MODU_CONFIG {
    int32_t nDenoise;   /* 0..255 */
    int32_t nSharpen;   /* 0..255 */
    int32_t nFrc;       /* 1 processor, 2 graphics processor */
    int32_t nStabilise; /* 1 upscale, 2 boxing */
    int32_t anAdjust[4];
} PLAYVX_MODU_CONFIG;

/* The receiver state of the real-time transport. */
typedef struct PLAYVX_MRTC_RECV_STATE {
    uint32_t dwStrmBitrate;   /* bit/s */
    uint32_t dwExpectedDelay; /* ms */
    uint32_t adwOther[4];
} PLAYVX_MRTC_RECV_STATE;

/* Without a port. VXVP draw mode (0 GL, 1 shared memory, 2 software) for
 * players opened later. */
RDX_API int PLAYVX_SetDrawMode(int nMode);
/* Does nothing; 1. */
RDX_API int PLAYVX_EnableCapAEC(int nPort, int bEnable);

/* The port's kind and state. */
RDX_API int PLAYVX_GetLastError(int nPort); /* the code, once; 37 for a free port */
RDX_API int PLAYVX_GetFileHeadLen(int nPort); /* -1 when the kind has none */

/* Live streams: open with a compressed-frame buffer of nBufferLen bytes
 * (52428..104857600, else 3072000), play into a window (0: none), stop,
 * close. The stream mode (0 or 1) is set while stopped. */
RDX_API int PLAYVX_OpenStream(int nPort, void *pHead, int nHeadLen, int nBufferLen);
RDX_API int PLAYVX_SetStreamMode(int nPort, int nMode);
RDX_API int PLAYVX_CloseStream(int nPort);
RDX_API int PLAYVX_Play(int nPort, RDX_HWND hWnd);
RDX_API int PLAYVX_Stop(int nPort);
/* Recording files (".mp4", ".m4a", ".aac", ".asf"; ".wav" opens no reader),
 * played with PLAYVX_Play and the play controls. Times in ms; a position is
 * 0.0..1.0 of the total. Key-frame positions are not supported (0, 34). */
RDX_API int PLAYVX_OpenFile(int nPort, const char *szPath);
RDX_API int PLAYVX_CloseFile(int nPort);
RDX_API int PLAYVX_SetPlayTime(int nPort, int nMs);
RDX_API int PLAYVX_SetPlayPos(int nPort, float fPos);
RDX_API int PLAYVX_GetTotalFrameNum(int nPort);
RDX_API int PLAYVX_GetTotalTime(int nPort);
RDX_API int PLAYVX_GetKeyFramePos(int nPort, int nValue, int nType, void *pOut);
RDX_API int PLAYVX_GetNextKeyFramePos(int nPort, int nValue, int nType, void *pOut);
RDX_API float PLAYVX_GetPlayPos(int nPort);
/* Local recording into ".mp4", ".m4a" or ".asf" (any case). nType 0 starts
 * recording what the port receives, 1 writes the pre-record cache into the
 * file at once; nStreamType 0; nLimitKB -1 unlimited or at least 1024 (not
 * while a file plays): past it each video key frame starts name-1, name-2...;
 * bFirstVideo 1 keeps audio out until the first video key frame. */
RDX_API int PLAYVX_StartLocalRecordExt(int nPort, const char *szName, int nType, int nStreamType, int nLimitKB,
                                       int bFirstVideo);
/* As StartLocalRecordExt(szName, 0, 0, -1, 0); nType is only logged. */
RDX_API int PLAYVX_StartLocalRecord(int nPort, const char *szName, int nType);
RDX_API int PLAYVX_StopLocalRecord(int nPort);
/* Re-encoding of the decoded pictures for a transcoded local record and the
 * re-encode callback. nType's low 4 bits: 1 video (its bits 4..7 equal to 1
 * ask for hardware encoding), 0 and 2 the first and second audio (not
 * supported: 0, 34). pRecord: 64 bytes, the video part from byte 40 (type
 * int32, fps, width, height, key, profile, level 16-bit each, bit rate int32
 * at 56 in kbit/s, qp and b-frames 16-bit at 60 and 62), little-endian;
 * null: the parameters follow the pictures. */
RDX_API int PLAYVX_ConfigReEncode(int nPort, void *pRecord, int nType);
/* The pre-record cache: the last nTimeLen ms (1000..3600000; 0 frees it). */
RDX_API int PLAYVX_CachedDataTime(int nPort, int nTimeLen, int nBufferLen);

/* Input: a block of program stream (pFrame->byMediaType 96, dwFrameID a
 * sequence number), single video or audio frames. InputVideoData and
 * InputAudioData log nothing; InputVideoDataExt takes no lock and must not
 * run while the port is freed. */
RDX_API int PLAYVX_InputStreamData(int nPort, tagRawData *pFrame);
RDX_API int PLAYVX_InputVideoData(int nPort, tagRawData *pFrame);
RDX_API int PLAYVX_InputVideoDataExt(int nPort, void *pFrame, void *pExtra);
RDX_API int PLAYVX_InputAudioData(int nPort, tagRawData *pFrame);
/* nMediaType 0 first audio, 1 video, 2 second audio; before the first frame of that kind. */
RDX_API int PLAYVX_SetTSSampleRate(int nPort, int nMediaType, int nSampleRate);
/* nStreamId 1 video, 0 audio; llNtp: NTP seconds in the high 32 bits, the fraction in the low. */
RDX_API int PLAYVX_NotifyRtpNTP(int nPort, int nStreamId, int nRtp, int64_t llNtp);
RDX_API int PLAYVX_SetMrtcRecvState(int nPort, const PLAYVX_MRTC_RECV_STATE *pState);
/* 0 or 1 the first audio stream, 2 the second. */
RDX_API int PLAYVX_SetAudioStream(int nPort, int nStreamId);
/* Sound on up to six outputs: ALSA PCM names, "" for the default output. */
RDX_API int PLAYVX_PlaySound(int nPort);
RDX_API int PLAYVX_PlaySoundEx(int nPort, const char **ppszDevices, int nCount);
RDX_API int PLAYVX_StopSound(int nPort);
/* 0..0xFFFF */
RDX_API int PLAYVX_SetAudioVolume(int nPort, int nVolume);
RDX_API int PLAYVX_GetAudioVolume(int nPort);
/* Exclusive audio: non-zero mutes every other port. */
RDX_API int PLAYVX_SetAudioMutex(int nPort, int bMutex);
/* -100..100, 0 leaves the sound as decoded. */
RDX_API int PLAYVX_AdjustWaveAudio(int nPort, int nCoefficient);
RDX_API int PLAYVX_EnableMixerAudio(int nPort, int bEnable);

/* Capture from the microphone through the audio capture module, once in the
 * process at a time. pParam is the capture module's parameter record (frame
 * length dwDataLen, kind dwDataKind, media type dwPicFormat, channels
 * wFrameRate, bit width wWidth, rate wHeight, bitrate wAudBitrate); the Ex
 * form names the capture and the render device (ALSA names; null: the
 * default). 1, or 0 with the last error. */
RDX_API int PLAYVX_OpenCaptureAudio(int nPort, PFPLAYVXCapCallBack pfCallBack, __tVXFrameInfo *pParam, void *pUser);
RDX_API int PLAYVX_OpenCaptureAudioEx(int nPort, PFPLAYVXCapCallBack pfCallBack, __tVXFrameInfo *pParam, void *pUser,
                                      const char *szCapDevice, const char *szRenDevice);
RDX_API int PLAYVX_CloseCaptureAudio(int nPort);
/* 34 when no port has opened capture yet; 1; 0 with 4013 when the capture module is not started. */
RDX_API int PLAYVX_SetAudCapMute(int nPort, int bMute);
RDX_API int PLAYVX_SetAudCapVolume(int nPort, int nVolume);
/* 34 without a capture open in the process, 4013 when the capture module is
 * not started, else the value in *pnValue and 1. */
RDX_API int PLAYVX_GetAudCapMute(int nPort, int *pnValue);
RDX_API int PLAYVX_GetAudCapVolume(int nPort, int *pnValue);
/* 34 without a capture open, 0 when the capture module is not started or refuses, else 1. */
RDX_API int PLAYVX_SetAudCapProcess(int nPort, int bNoise, int nNoiseLevel, int bGain, int nGainLevel, int bEcho);
/* The decode stream follows the first audio play port's clock. */
RDX_API int PLAYVX_SyncToAudio(int nPort, int bSync, int nArg);
RDX_API int PLAYVX_SetDemuxAdpcm(int nPort, int nValue);
RDX_API int PLAYVX_GetDemuxAdpcm(int nPort, int *pnValue);

/* Decoding and its pace. Decode delays while stopped: video and audio start
 * thresholds in ms, each at most PLAYVX_MAX_START_DELAY. */
RDX_API int PLAYVX_SetDecodeDelay(int nPort, unsigned dwVideoStart, int nVideoFast, unsigned dwAudioStart);
/* While stopped: 0 shows each picture as soon as it is decoded, 1 and 2
 * pace a live stream by its timestamps (2 after OpenStream), 3 by the
 * timestamps alone, 4 by the frame rate. */
RDX_API int PLAYVX_SetDecoderMode(int nPort, int nMode);
/* Hardware decoding for the port's next decoder start. 1, or 0 for a free port. */
RDX_API int PLAYVX_EnableHwAcceleration(int nPort, int bEnable);
RDX_API int PLAYVX_SetDecodeFrameType(int nPort, int nType);
RDX_API int PLAYVX_GetDecodeFrameType(int nPort, int *pnType);
/* pnValue: the setting's values (two for type 4, the decoder threads). */
RDX_API int PLAYVX_SetDecodeState(int nPort, int nType, const int32_t *pnValue);
/* Type 1 the compressed video, 2 the sound (the audio timestamps restart), 3 the decoder. */
RDX_API int PLAYVX_ResetBuffer(int nPort, int nType);
/* Speed code 0..8, 4 normal. */
RDX_API int PLAYVX_SetPlaySpeed(int nPort, int nSpeed);
RDX_API int PLAYVX_Fast(int nPort);
RDX_API int PLAYVX_Slow(int nPort);
RDX_API int PLAYVX_Pause(int nPort, int bPause);
RDX_API int PLAYVX_OneByOne(int nPort);
RDX_API int PLAYVX_PlayOneBack(int nPort);
RDX_API int PLAYVX_ReversePlay(int nPort, int bSet, int nTimeStamp, int bAllFrames, int nStreamMode);
RDX_API int PLAYVX_RevertPlay(int nPort);
RDX_API int PLAYVX_Snapshot(int nPort, void *pArg);
/* Snapshot kinds: 0 32-bit BMP, 6 24-bit BMP, 1..5 JPEG of quality 100, 70,
 * 50, 30, 10; other kinds write nothing. With decode state 5 set, the file is
 * written later and run-time report 13 tells the outcome. */
RDX_API int PLAYVX_SaveSnapshot(int nPort, const char *szPath, int nType);
/* The current picture as a 32-bit BMP image (width x height x 4 + 54 bytes). */
RDX_API int PLAYVX_GetBmp(int nPort, void *pBuffer, int nSize, int *pnOutSize);
/* Scaled to an even size of at most 4096 x 2160. */
RDX_API int PLAYVX_CatchResizePic(int nPort, const char *szPath, int nWidth, int nHeight, int nType);

/* Figures: -1 for a free port or a failure. */
RDX_API int PLAYVX_GetCurrentFrameRate(int nPort);
RDX_API int PLAYVX_GetPlayTime(int nPort); /* ms */
RDX_API int PLAYVX_GetPlayedFrames(int nPort);
/* Bytes of compressed video the decode stream holds, 0 when the kind keeps none. */
RDX_API int PLAYVX_GetSourceBufferRemain(int nPort);
/* Type 0 frames and 2 bytes of the decode stream, 1 frames and 3 bytes of the
 * port's video cache, 4 pictures held for reverse play, 5 ms of video held,
 * 6 what the sound players hold. */
RDX_API int PLAYVX_GetSourceBufferRemainEx(int nPort, int nType);

/* Callbacks (null clears one). The YUV callbacks also decide where pictures
 * go: with one set, the decode stream hands them to the caller. */
RDX_API int PLAYVX_SetYUVDataCallback(int nPort, PFPLAYVXYuvCallBack pf, void *pUser);
RDX_API int PLAYVX_SetVisableCallback(int nPort, PFPLAYVXYuvCallBack pf, void *pUser);
RDX_API int PLAYVX_SetYUVDataCallbackExt(int nPort, PFPLAYVXYuvExtCallBack pf, void *pUser);
RDX_API int PLAYVX_SetDecInfoCallback(int nPort, PFPLAYVXDecInfoCallBack pf, void *pUser);
RDX_API int PLAYVX_SetPCMDataCallback(int nPort, PFPLAYVXPcmCallBack pf, void *pUser);
RDX_API int PLAYVX_SetAllocateMMCallback(int nPort, PFPLAYVXAllocateMMCallBack pf, void *pUser);
RDX_API int PLAYVX_SetRawDataCallback(int nPort, PFPLAYVXRawDataCallBack pf, void *pUser);
RDX_API int PLAYVX_SetReEncodeCallback(int nPort, PFPLAYVXReEncodeCallBack pf, void *pUser);
RDX_API int PLAYVX_SetEncTypeChangeCallBack(int nPort, PFPLAYVXEncTypeCallBack pf, void *pUser);
RDX_API int PLAYVX_SetSourceCallback(int nPort, int nFlag, PFPLAYVXSourceCallBack pf, void *pUser);
RDX_API int PLAYVX_SetFileEndCB(int nPort, PFPLAYVXFileEndCallBack pf, void *pUser);
RDX_API int PLAYVX_SetRunTimeInfoCallBack(int nPort, PFPLAYVXRunTimeCallBack pf, void *pUser);
RDX_API int PLAYVX_SetDrawCallBack(int nPort, PFPLAYVXDrawCallBack pf, void *pUser);

/* Display. Regions 0..5: 0 the window given to PLAYVX_Play, 1..5 further
 * windows or parts of the picture. Colour values 0..128, 64 neutral; a
 * value out of range sets all four to 64. */
RDX_API int PLAYVX_SetColor(int nPort, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue);
RDX_API int PLAYVX_GetColor(int nPort, int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation,
                            int *pnHue);
/* prcSource null: the whole picture; bEnable 1 shows, 0 hides. */
RDX_API int PLAYVX_SetDisplayRegion(int nPort, int nRegion, RDX_RECT *prcSource, RDX_HWND hWnd, int bEnable);
RDX_API int PLAYVX_RefreshPlay(int nPort, int nRegion);
RDX_API int PLAYVX_VerticalSyncEnable(int nPort, int bEnable);
/* 0..4; ports of other kinds answer 1 and do nothing. */
RDX_API int PLAYVX_ClearWindow(int nPort, int nMode);
/* The size of the last decoded picture (0 before the first). */
RDX_API int PLAYVX_GetPictureSize(int nPort, int *pnWidth, int *pnHeight);
/* 0, 90, 180 or 270 degrees, while stopped. */
RDX_API int PLAYVX_SetRotateAngle(int nPort, int nAngle);
/* The kind of renderer of region 0 (as PLAYVX_SetDrawMode); the engine's own ports only. */
RDX_API int PLAYVX_GetDrawMode(int nPort, int *pnMode);
/* Pictures queued for display, 1..15, while stopped. */
RDX_API int PLAYVX_SetDisplayBuf(int nPort, int nCount);
RDX_API int PLAYVX_GetDisplayBuf(int nPort, int *pnCount, int *pnSurfaces);
/* Item 0 back-buffer size (0 window, 1 up to 1920x1080, 2 up to 1280x720),
 * 1 smooth zoom, 2 forced linear filtering; the engine's own ports only. */
RDX_API int PLAYVX_ConfigRenderState(int nPort, int nItem, int nState);
RDX_API int rdxrndstate(int nPort, int nItem, int nState);
/* Fisheye correction of the port's picture (software decoding only): the
 * open parameter, the preset parameter, and a view callback
 * (view, frame record, outline points, user). */
RDX_API int PLAYVX_FEC_Open(int nPort, void *pParam, void *pPtz);
RDX_API int PLAYVX_FEC_CallBack(int nPort, void (*pfCallBack)(int, void *, void *, void *), void *pUser);
RDX_API int PLAYVX_FEC_SetParam(int nPort, void *pParam, void *pPtz);
RDX_API int PLAYVX_FEC_GetParam(int nPort, void *pParam, void *pPtz);
/* The view's latest picture as a BMP file. */
RDX_API int PLAYVX_FEC_Snap(int nPort, int nView, const char *szPath);
RDX_API int PLAYVX_FEC_Close(int nPort);
/* A bitmap OSD on (bOsdOn 1) or off. */
RDX_API int PLAYVX_SetOsdParam(int nPort, PLAYVX_OSD_PARAM *pParam, int bOsdOn);
/* A text OSD. dwSize must be VX_OSD_MODECONFIG_SIZE. Layer 2 only measures:
 * the text's width comes back in dwColor and its height in nFontSize. */
RDX_API int PLAYVX_SetOsdParamEx(int nPort, VX_OSD_MODECONFIG *pConfig);
/* Image processing: PLAYVX_MODU_* bits select the parts of pConfig used;
 * bEnable 0 switches the selected modules off. */
RDX_API int PLAYVX_SetModuConfig(int nPort, int nModules, PLAYVX_MODU_CONFIG *pConfig, int bEnable);
RDX_API int PLAYVX_SetModuRegion(int nPort, int nRegion, void *pRegion);
RDX_API int PLAYVX_GetModuConfig(int nPort, int *pnModules, PLAYVX_MODU_CONFIG *pConfig);
/* Not supported by the engine's own ports: 34. */
RDX_API int PLAYVX_DenoiseFilter(int nPort, int bEnable, int nType);
/* Takes the port's turn and does nothing: 0. */
RDX_API int PLAYVX_EnableAec(int nPort, int bSet);
/* A raw picture (112 I420, 111 NV12, 100 YV12) of even sides up to 16384 as a
 * 32-bit BMP or a JPEG file: 1, or 0 when refused or not written. */
RDX_API int PLAYVX_ConvertToBmpFile(const unsigned char *pbyData, int nSize, int nWidth, int nHeight, int nType,
                                    const char *szFileName);
RDX_API int PLAYVX_ConvertToJpegFile(const unsigned char *pbyData, int nSize, int nWidth, int nHeight, int nType,
                                     const char *szFileName);

/* Statistics of the port's decode stream, audio decode port and player. The
 * extended record's dwSize must be PLAYVX_STATIS_EX_SIZE (else code 1). */
RDX_API int PLAYVX_GetDecoderStatis(int nPort, PLAYVX_DEC_STATIS *pStatis);
RDX_API int PLAYVX_GetDecoderStatisEx(int nPort, PLAYVX_DEC_STATIS_EX *pStatis);

#endif
