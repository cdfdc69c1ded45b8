// The shared-mode capture device: the microphone at the layer's mix format
// and, as echo reference, the loopback of the render device, each through a
// ring so that every call hands out exactly 10 ms.
#ifndef RENDIX_AUDIO_CAPTURE_CAPCORE_H
#define RENDIX_AUDIO_CAPTURE_CAPCORE_H

#include <stdio.h>

#include <string>

#include "audio/capture/capdevice.h"
#include "rdxringbuf.h"

#define AC_CORE_RING_BYTES 32768

class CAudioCoreCap : public CBaseAudioCapture {
public:
    CAudioCoreCap();
    ~CAudioCoreCap() override;
    int Close() override;
    int Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels, uint16_t wBitWidth,
             uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId, const char *szRenDeviceId) override;
    int CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame) override;

private:
    int OpenCapture();
    int OpenRender();
    void ReleaseRender();
    int TakeCapture(TACapFrame *ptFrame);
    int TakeReference(TACapFrame *ptFrame);

    FILE *m_apfDump[4];
    TAudDevIn *m_pCapCaptureClient;
    bool m_bCapDevice;
    std::string m_strCapDevice;
    TAudDevFormat m_tCapFormat;
    TAudDevLoop *m_pRenCaptureClient;
    bool m_bRenDevice;
    std::string m_strRenDevice;
    TAudDevFormat m_tRenFormat;
    TRingBuffer *m_ptCapRing;
    TRingBuffer *m_ptRenRing;
    int m_nPlain;
    uint8_t m_abyPacket[AC_FRAME_BYTES];
};

#endif
