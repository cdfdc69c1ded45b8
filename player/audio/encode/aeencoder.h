/* One encoder: the checks, the codec handle and its parameters, the queue
 * of PCM frames and the output buffer. The manager calls it under the
 * slot's lock, which is its only lock. */
#ifndef RENDIX_AUDIO_ENCODE_AEENCODER_H
#define RENDIX_AUDIO_ENCODE_AEENCODER_H

#include <stdint.h>

#include "audio/encode/vxaeapi.h"

#define AE_QUEUE_ENTRIES 64
#define AE_OUT_BYTES 2048

/* A queued PCM frame and what its encoding needs of the frame. */
typedef struct TAEFrame {
    uint8_t abyData[VXAE_PCM_BYTES];
    uint64_t qwRawTimeStamp;
    uint32_t dwLen;
    uint32_t dwFrameID;
    uint32_t dwTimeStamp;
    uint16_t wChannels;
    uint16_t wBitWidth;
    int32_t nCodecType;
    uint16_t wSampleRate;
    uint16_t wCapLevel;
    uint16_t wRefLevel;
} TAEFrame;

class CAEEncoder {
public:
    CAEEncoder();
    ~CAEEncoder();
    CAEEncoder(const CAEEncoder &) = delete;
    CAEEncoder &operator=(const CAEEncoder &) = delete;

    void Init(int nIndex, int nMode);
    void SetCallBack(PFAEAudioCallBack pf, void *pContext);
    /* Checks the frame, reopens the codec when its parameters changed, queues and encodes it. */
    int InputAFrame(const TAEPcmFrame *pFrame);
    /* VXAE_ERR_CLOSE when the library refuses; the handle is let go either way. */
    int Close();

private:
    int OpenCodec(const TAEPcmFrame *pFrame, int nType, int nG726Rate);
    bool Push(const TAEPcmFrame *pFrame, int nType);
    bool Pop(TAEFrame *pt);
    int EncodeFrame();

    int m_nIndex;
    PFAEAudioCallBack m_pfCallBack;
    void *m_pContext;
    int m_nMode;
    TAEFrame m_tWork;
    void *m_hCodec;
    int m_nCodecType;
    int m_nG726Rate;
    int m_nBitWidth;
    int m_nChannels;
    int m_nSampleRate;
    int m_nOpenBitRate;
    uint32_t m_dwEncoded;
    uint32_t m_dwEncodeFailed;
    TAEFrame m_atQueue[AE_QUEUE_ENTRIES];
    int m_nWrite;
    int m_nRead;
    uint8_t m_abyOut[AE_OUT_BYTES];
};

#endif
