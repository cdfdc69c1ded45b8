// What every capture device answers for what it does not do.
#include "audio/capture/capdevice.h"

// Answers every device operation with AC_ERR_NOT_SUPPORT, so that a device overrides just what it
// can do, and gives devices two shared helpers, one to test a frame's remaining room and one to
// stamp its format.
CBaseAudioCapture::~CBaseAudioCapture() = default;

int CBaseAudioCapture::Close()
{
    return AC_ERR_NOT_SUPPORT;
}

int CBaseAudioCapture::Open(uint32_t dwThreadId, uint32_t dwVolume, uint32_t dwSampleRate, uint16_t wChannels,
                            uint16_t wBitWidth, uint32_t dwBufferBytes, int nPlain, const char *szCapDeviceId,
                            const char *szRenDeviceId)
{
    (void)dwThreadId;
    (void)dwVolume;
    (void)dwSampleRate;
    (void)wChannels;
    (void)wBitWidth;
    (void)dwBufferBytes;
    (void)nPlain;
    (void)szCapDeviceId;
    (void)szRenDeviceId;
    return AC_ERR_NOT_SUPPORT;
}

int CBaseAudioCapture::CaptureAFrame(TACapFrame *ptCapFrame, TACapFrame *ptRefFrame)
{
    (void)ptCapFrame;
    (void)ptRefFrame;
    return AC_ERR_NOT_SUPPORT;
}

int CBaseAudioCapture::Reserved1()
{
    return AC_ERR_NOT_SUPPORT;
}

int CBaseAudioCapture::Reserved2()
{
    return AC_ERR_NOT_SUPPORT;
}

bool ACapFrameHasRoom(const TACapFrame *ptFrame, uint32_t dwBytes)
{
    // The first test guards the subtraction: a dwLength above AC_FRAME_BYTES would make the
    // unsigned difference wrap to a huge value. A frame holding 30000 bytes takes 2768 more, but
    // not 2769.
    return ptFrame->dwLength <= AC_FRAME_BYTES && dwBytes <= AC_FRAME_BYTES - ptFrame->dwLength;
}

void ACapFrameSetFormat(TACapFrame *ptFrame, const TAudDevFormat &tFormat)
{
    ptFrame->dwSampleRate = tFormat.dwRate;
    ptFrame->wChannels = tFormat.wChannels;
    ptFrame->wBitWidth = tFormat.wBits;
}
