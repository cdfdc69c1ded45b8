// The capture stream: a capture device, its thread, the five resamplers, the
// echo canceller, noise suppressor and gain control, and an encoder whose
// frames go to the user's callback. The API calls share the stream with the
// capture thread through the stream lock (device, quit flag) and through
// single atomic values (switches, levels, mute, scale).
#ifndef RENDIX_AUDIO_CAPTURE_ACSTREAM_H
#define RENDIX_AUDIO_CAPTURE_ACSTREAM_H

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <string>

#include "audio/capture/capdevice.h"
#include "audio/processing/agc.h"
#include "audio/processing/aecm.h"
#include "audio/processing/spe.h"
#include "rdxframe.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"

#define AC_ERR_THREAD 4012
#define AC_MEDIA_PCM 255
#define AC_KIND_PLAIN 4
#define AC_FULL_SCALE 255 /* the volume scale that leaves samples as they are */

/* The encoder parameters, read by field name: frame length dwDataLen,
 * capture kind dwDataKind, media type dwPicFormat, channels wFrameRate, bit
 * width wWidth, rate wHeight, bitrate wAudBitrate (units of 10 bit/s). */
typedef __tVXFrameInfo TACEncParam;

/* An encoded frame, a PCM frame (media type 255) or a status frame. */
typedef void (*PFACCapCallBack)(__tVXFrameInfo *pFrame, void *pContext);
/* The capture thread's waits; tests put their own in its place. */
typedef void (*PFACSleep)(uint32_t dwMs, void *pContext);

/* The folder of the dump files: the engine's folder until set. */
void ACSetDumpDir(const char *szDir);
std::string ACDumpDir(void);

/* A dump file: opened on its first write while dumping, closed when not. */
class CACDumpFile {
public:
    explicit CACDumpFile(const char *szName) : m_szName(szName), m_pf(nullptr) {}
    ~CACDumpFile() { Close(); }
    CACDumpFile(const CACDumpFile &) = delete;
    CACDumpFile &operator=(const CACDumpFile &) = delete;
    void Write(int bDump, const void *pData, uint32_t dwBytes);
    void Close();

private:
    const char *m_szName;
    FILE *m_pf;
};

class CResample {
public:
    CResample();
    ~CResample();
    CResample(const CResample &) = delete;
    CResample &operator=(const CResample &) = delete;
    /* Converts the frame and appends it to what is held: 0, -1 for a frame
     * of 32769 bytes or more (or an output that would not fit at all), or
     * the processing library's code. */
    int ProceAFrame(const TACapFrame *ptIn, uint32_t dwRate, uint16_t wBits, uint16_t wChannels);
    /* dwBytes held bytes into the frame, in the held format; 4010 (nothing
     * taken) when fewer are held. */
    int ReadAFrame(TACapFrame *ptOut, uint32_t dwBytes);
    uint32_t HeldBytes() const { return m_dwBytes; }
    uint32_t HeldMs() const;
    void Empty();
    void Close();

private:
    bool MakeRoom(uint32_t dwBytes);

    void *m_hProc;
    TAudDevFormat m_tIn;
    TAudDevFormat m_tOut;
    TAudDevFormat m_tHeld;
    uint8_t m_abyOut[AC_FRAME_BYTES];
    uint32_t m_dwBytes;
    uint32_t m_dwRead;
    uint32_t m_dwWrite;
};

/* What a step's instance was opened for: the input's format and length and
 * the level. */
struct TACStepMemo {
    TAudDevFormat tFormat;
    uint32_t dwBytes;
    int nLevel;
    bool Differs(const TACapFrame *ptIn, int nNewLevel) const;
    /* The output takes the input's format and length, which are remembered
     * with the level; the output goes to the dump file while dumping. */
    void Done(const TACapFrame *ptIn, int nNewLevel, TACapFrame *ptOut, CACDumpFile *pDump, int bDump);
};

/* The noise suppressor and the gain control: a switch, a level (the
 * suppressor's mode, the gain control's preset) and an output frame. */
class CSPE {
public:
    CSPE();
    ~CSPE() { Reset(); }
    int Process(const TACapFrame *ptIn, int nSwitch, int nLevel);
    /* Closes the dump file and the instance, dumping off. */
    void Reset();
    bool IsOpen() const { return m_pSpeHandle != nullptr; }
    TACapFrame m_tOut;
    std::atomic<int> m_bDump;

private:
    TSpe *m_pSpeHandle;
    TACStepMemo m_tLast;
    CACDumpFile m_tDump;
};

class CAGC {
public:
    CAGC();
    ~CAGC() { Reset(); }
    int Process(const TACapFrame *ptIn, int nSwitch, int nLevel);
    void Reset();
    bool IsOpen() const { return m_pAgcHandle != nullptr; }
    TACapFrame m_tOut;
    std::atomic<int> m_bDump;

private:
    TAgc *m_pAgcHandle;
    TACStepMemo m_tLast;
    CACDumpFile m_tDump;
};

/* The echo canceller at 16 kHz mono 16-bit. */
class CAEC {
public:
    CAEC();
    ~CAEC() { Reset(); }
    int Process(const TACapFrame *ptRef, const TACapFrame *ptCap);
    void Reset();
    bool IsOpen() const { return m_pAecHandle != nullptr; }
    TACapFrame m_tOut;
    std::atomic<int> m_bDump;

private:
    int Open(int16_t sCapMs, int16_t sRefMs);
    void CloseInstance();

    TAecm *m_pAecHandle;
    TAecmStatus m_tStatus;
    int m_nLastCapMs;
    CACDumpFile m_tCapDump;
    CACDumpFile m_tRefDump;
    CACDumpFile m_tOutDump;
};

struct TACStream {
    TACStream();
    ~TACStream();
    TACStream(const TACStream &) = delete;
    TACStream &operator=(const TACStream &) = delete;

    std::atomic<int> bDeviceReady;
    std::atomic<int> bSavePcm;
    CBaseAudioCapture *pDevice;
    uint32_t dwFrameId;
    PFACCapCallBack pfCallBack;
    void *pContext;
    ULX_TASK_HANDLE hThread;
    uint32_t dwThreadId;
    int bQuit;
    CRdxLock tLock;
    CAGC tAgc;
    std::atomic<int> bAgcOn;
    std::atomic<int> nAgcLevel;
    CSPE tSpe;
    std::atomic<int> nSpeLevel;
    std::atomic<int> bSpeOn;
    TACapFrame tCapFrame;
    TACapFrame tRefFrame;
    CAEC tAec;
    CResample tEncResample;
    CResample tCapResample;
    CResample tRenderResample;
    CResample tCapLevelResample;
    CResample tRenLevelResample;
    std::atomic<int> bAecOn;
    int nEncIndex;
    uint32_t dwEncRate;
    uint16_t wEncChannels;
    uint16_t wEncBits;
    uint16_t wEncBitrate;
    uint32_t dwEncFrameLen;
    uint32_t dwMediaType;
    std::atomic<int> bMute;
    std::atomic<int> nVolume;
    int bPlain;
    CACDumpFile tCapDump;
    CACDumpFile tRenDump;
    CACDumpFile tEncDump;
    // The thread's work: samples per channel handed out, the frame being
    // built, the 16 kHz capture and reference.
    uint64_t qwTimeStamp;
    TACapFrame tEncFrame;
    TACapFrame tCap16k;
    TACapFrame tRef16k;
    TACapFrame tLevelFrame;
    PFACSleep pfSleep;
    void *pSleepContext;
    // Tests: the next open takes this device in place of creating one.
    CBaseAudioCapture *pGivenDevice;
};

/* ptParam has been checked and completed by the capture API. */
int ACStreamOpen(const TACEncParam *ptParam, TACStream *ptStream, PFACCapCallBack pfCallBack, void *pContext,
                 const char *szCapDeviceId, const char *szRenDeviceId);
int ACStreamClose(TACStream *ptStream);
void ACStreamEncCallBack(int nIndex, __tVXFrameInfo *pFrame, void *pContext);
/* The processing switches (1 on, 0 off) and levels; the dump switch goes
 * to the stream and its three steps. */
void ACStreamSetProcess(TACStream *ptStream, int bSavePcm, int bAgcOn, int nAgcLevel, int bSpeOn, int nSpeLevel,
                        int bAecOn);
void ACStreamSetSleep(TACStream *ptStream, PFACSleep pfSleep, void *pContext);

/* Bytes of one sample of every channel; 1 for a format without any. */
uint32_t ACSampleBytes(uint32_t dwBits, uint32_t dwChannels);

/* The capture thread and what it measures. */
void *AudCapTask(void *pParam);
/* PCM bytes per encoded frame; 0 for a media type without encoder. */
uint32_t ACEncFrameBytes(uint32_t dwMediaType, uint32_t dwBits, uint32_t dwChannels, uint32_t dwRate);
/* The level in dB of 320 16-bit samples; minus infinity when silent. */
double AudLevelDb(const int16_t *psBlock);

#endif
