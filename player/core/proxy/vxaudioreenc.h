/* A port's incoming compressed audio converted into another audio format:
 * decoded on a private audio decode port, resampled when the target's format
 * differs, cut into the target codec's frames and encoded. Without a target
 * every frame passes through unchanged. With the engine's audio decode in
 * direct mode all of it happens inside Input, whose frames Take hands out. */
#ifndef RENDIX_CORE_PROXY_VXAUDIOREENC_H
#define RENDIX_CORE_PROXY_VXAUDIOREENC_H

#include <stdint.h>

#include <mutex>

#include "rdxframe.h"
#include "rdxrawdata.h"

#define VXAREENC_SLOTS 10
#define VXAREENC_SLOT_BYTES 1024
#define VXAREENC_PCM_BYTES 10240
#define VXAREENC_NONE 255

class AudioReEncode {
public:
    AudioReEncode();
    ~AudioReEncode();
    AudioReEncode(const AudioReEncode &) = delete;
    AudioReEncode &operator=(const AudioReEncode &) = delete;

    /* nTarget VXAREENC_NONE: pass-through again. 0, 1 a target not
     * encodable, 6 no memory, 3012 audio decode not started, or the audio
     * modules' codes. */
    int Configure(int nTarget);
    /* 0 accepted, 1 null frame, 2 not configured completely, or a code. */
    int Input(const tagRawData *ptFrame);
    /* 0 and one frame (its payload valid until the next Input), 1 nothing ready. */
    int Take(tagRawData *ptOut);
    void Destroy();

    int Target() const { return m_nTarget; }
    /* For the tests: resampler opened, PCM bytes waiting, frames dropped for room. */
    bool ResamplerOpen() const { return m_hProc != nullptr; }
    uint32_t PcmFill() const { return m_dwFill; }
    uint32_t Overflows() const { return m_dwOverflows; }
    uint32_t FrameBytes() const { return m_dwFrameBytes; }
    /* The decoded PCM as the decode port hands it, for the tests. */
    void OnPcm(const __tVXFrameInfo *ptPcm);

private:
    static void PcmCallback(int nPort, __tVXFrameInfo *ptFrame, void *pContext);
    static void EncodedCallback(int nIndex, __tVXFrameInfo *ptFrame, void *pContext);
    void EncodeBuffered();

    std::mutex m_tLock;
    tagRawData m_tPass;
    bool m_bPassFull;
    tagRawData m_atSlot[VXAREENC_SLOTS];
    uint8_t *m_apbySlot[VXAREENC_SLOTS];
    uint8_t *m_pbyPcm;
    uint32_t m_dwFill;
    int m_nAdPort;
    int m_nEncoder;
    void *m_hProc;
    int m_nTarget;
    uint16_t m_wChannels;
    uint16_t m_wBits;
    uint32_t m_dwRate;
    uint32_t m_dwRateParam;
    uint32_t m_dwFrameBytes;
    uint32_t m_dwFrameMs;
    uint32_t m_dwFrameId;
    uint64_t m_qwTimeStamp;
    uint32_t m_dwOverflows;
};

#endif
