// The plain capture device: the default input in three buffers of the
// stream's buffer size, handed out whole, one per call.
#ifndef RENDIX_AUDIO_CAPTURE_CAPWINMM_H
#define RENDIX_AUDIO_CAPTURE_CAPWINMM_H

#include <deque>

#include "audio/capture/capdevice.h"

#define AC_WAVEIN_BUFFERS 3

class CAudioCapWinmm : public CBaseAudioCapture {
public:
    CAudioCapWinmm();
    ~CAudioCapWinmm() override;
    int Close() override;
    int Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels, uint16_t wBitWidth,
             uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId, const char *szRenDeviceId) override;
    int CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame) override;

private:
    struct TWaveHdr {
        uint8_t *pbyData;
        uint32_t dwRecorded;
    };
    bool Record();
    void Release();

    TAudDevIn *m_pWaveIn;
    TWaveHdr m_atHdr[AC_WAVEIN_BUFFERS];
    std::deque<int> m_queInFlight; // in the order the device fills them
    std::deque<int> m_queReturned;
    uint8_t *m_pbyRead;
    int m_nEnded; // the layer's code that ended recording, 0 while it runs
    uint32_t m_dwSampleRate;
    uint16_t m_wChannels;
    uint16_t m_wBitWidth;
    uint32_t m_dwBufferBytes;
};

#endif
