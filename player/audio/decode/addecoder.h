/* One decode port's decoder: the checks and the queue of compressed frames,
 * the codec handles, the two-source ADPCM mix and the statistics. In thread
 * mode its own thread decodes; its lock guards what the caller and the
 * thread share, and a second lock keeps a codec from being closed or
 * reopened while the thread decodes with it. In direct mode the port's lock
 * is the only one. */
#ifndef RENDIX_AUDIO_DECODE_ADDECODER_H
#define RENDIX_AUDIO_DECODE_ADDECODER_H

#include <stdint.h>

#include "audio/decode/vxadapi.h"
#include "audio/processing/mixer.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"

#define AD_QUEUE_ENTRIES 20
#define AD_FRAME_BYTES 2048
#define AD_PCM_BYTES 32768
#define AD_MIX_SECOND 16384

/* A queued frame: its payload and what the decode needs of the frame. */
typedef struct TADFrame {
    uint8_t abyData[AD_FRAME_BYTES];
    uint64_t qwRawTimeStamp;
    uint32_t dwLen;
    uint32_t dwFrameID;
    uint32_t dwTimeStamp;
    uint16_t wChannels;
    uint16_t wBitWidth;
    int32_t nCodecType;
    uint32_t dwSampleRate;
} TADFrame;

class CADDecoder {
public:
    CADDecoder();
    ~CADDecoder();
    CADDecoder(const CADDecoder &) = delete;
    CADDecoder &operator=(const CADDecoder &) = delete;

    /* Thread mode starts the decode thread (VXAD_ERR_THREAD when it cannot). */
    int Init(int nPort, int nMode);
    /* Stops the thread and closes the codecs and the mixer. */
    void Uninit();

    void SetOpen(bool bOpen);
    void SetCallBack(PFADAudioCallBack pf, void *pContext);
    void QueryStatis(TVDDecStatis *pt);
    void SetDemuxAdpcm(int nFlag);
    int GetDemuxAdpcm();

    /* Checks and queues a frame; direct mode decodes it at once. */
    int InputAFrame(const tagRawData *pFrame);
    /* Closes the codec, the second codec and the mixer, stopping at the first failure. */
    int Close();

private:
    static void *AudDecTask(void *pParam);
    void TaskLoop();
    CRdxLock *ObjLock() { return m_nMode == VXAD_MODE_THREAD ? &m_tLock : nullptr; }
    CRdxLock *CodecLock() { return m_nMode == VXAD_MODE_THREAD ? &m_tCodecLock : nullptr; }

    int OpenCodec(const tagRawData *pFrame, int nType, int nBitRate);
    bool Push(const tagRawData *pFrame, int nType);
    bool Pop(TADFrame *pt);
    int DecodeFrame(PFADAudioCallBack pf, void *pContext, int nDemux);
    int MixSecondSource(uint32_t dwSamples);
    void UpdateStatis(const tagRawData *pFrame);

    int m_nPort;
    PFADAudioCallBack m_pfCallBack;
    void *m_pContext;
    int m_bOpen;
    ULX_TASK_HANDLE m_hThread;
    int m_nMode;
    int m_bQuit;
    CRdxLock m_tLock;
    CRdxLock m_tCodecLock;
    TADFrame m_tWork;
    void *m_hCodec;
    void *m_hCodec2;
    TAudMix *m_pMix;
    uint8_t m_abyMix[AD_PCM_BYTES];
    int m_nCodecType;
    int m_nBitRate;
    int m_nBitWidth;
    int m_nChannels;
    int m_nSampleRate;
    uint32_t m_dwDecoded;
    uint32_t m_dwDecodeFailed;
    TADFrame m_atQueue[AD_QUEUE_ENTRIES];
    int m_nWrite;
    int m_nRead;
    uint8_t m_abyPcm[AD_PCM_BYTES];
    uint32_t m_dwPcmLen;
    uint64_t m_qwMinuteBytes;
    uint64_t m_qwWindowStart;
    uint64_t m_qwMinuteStart;
    uint32_t m_dwWindowLost;
    uint32_t m_dwWindowRecv;
    bool m_bStatisStarted;
    TVDDecStatis m_tStatis;
    int m_nDemuxAdpcm;
};

/* The statistics clock in ms (VDMilliseconds); tests put their own in its place (null restores it). */
typedef uint64_t (*PFADNow)(void);
void ADSetNow(PFADNow pf);
/* For tests: the thread maker (null restores the platform's). */
typedef ULX_TASK_HANDLE (*PFADThreadCreate)(ULX_TASK_ENTRY pfEntry, void *pParam, u32 dwStackSize, u32 *pdwThreadId);
void ADSetThreadCreate(PFADThreadCreate pf);

#endif
