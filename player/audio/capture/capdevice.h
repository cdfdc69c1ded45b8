/* Capture devices: 16-bit PCM from the microphone and, as echo reference, the
 * output of the render device, for a capture stream. Called only by the
 * stream's capture thread. */
#ifndef RENDIX_AUDIO_CAPTURE_CAPDEVICE_H
#define RENDIX_AUDIO_CAPTURE_CAPDEVICE_H

#include <stdint.h>

#include "audiodev.h"

#define AC_FRAME_BYTES 32768

/* Results of the capture devices. */
#define AC_ERR_NO_MEMORY 6
#define AC_ERR_NULL_ARG 36         /* also a frame without room for what the call hands out */
#define AC_ERR_NOT_SUPPORT 4001     /* also a silent capture packet, a waveIn-role buffer error */
#define AC_ERR_SAMPLERATE 4002      /* a shared-mode rate above 48000 Hz */
#define AC_ERR_NOT_OPEN 4007
#define AC_ERR_PART_BUFFER 4010     /* a buffer came back partly filled */
#define AC_ERR_WAVEIN_OPEN 4011
#define AC_ERR_NO_DATA 4015         /* an empty buffer, or the device has gone */
#define AC_ERR_REF_SILENT 4100      /* nothing was rendered in these 10 ms */
#define AC_ERR_NO_CLIENT 4101
#define AC_ERR_NOT_ENOUGH 4102      /* less than 10 ms held: ask again */

/* The capture stream's frame: a device appends to it and sets its format. */
typedef struct TACapFrame {
    uint32_t dwSampleRate;
    uint16_t wChannels;
    uint16_t wBitWidth;
    uint32_t dwLength;
    uint8_t abyBuffer[AC_FRAME_BYTES];
} TACapFrame;

class CBaseAudioCapture {
public:
    virtual ~CBaseAudioCapture();
    virtual int Close();
    /* Device ids are the audio-device layer's names. */
    virtual int Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels,
                     uint16_t wBitWidth, uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId,
                     const char *szRenDeviceId);
    virtual int CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame);
    virtual int Reserved1();
    virtual int Reserved2();
};

/* The shared-mode device, else the plain capture; *ppDevice gets the plain
 * one even when its open fails (its result is returned), for the stream to
 * delete. */
int ACStreamCreateDevice(uint32_t dwThreadId, uint16_t wChannels, uint16_t wBitWidth, int nPlain,
                         const char *szCapDeviceId, const char *szRenDeviceId, CBaseAudioCapture **ppDevice);

/* Whether dwBytes more fit into the frame. */
bool ACapFrameHasRoom(const TACapFrame *ptFrame, uint32_t dwBytes);
void ACapFrameSetFormat(TACapFrame *ptFrame, const TAudDevFormat &tFormat);

#define AC_LOG_MODULE "AudioCapture"

#endif
