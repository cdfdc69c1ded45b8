/*
 * Translates what a file's reader reports into a port's terms: codec identifiers become media type
 * codes, and file frames become input frames. VxFileStreamDescribe comes first for a stream,
 * picking the type through VideoMediaType or AudioMediaType; the TVxFileStream it fills is then
 * handed to VxFileFrameToRaw with that stream's frames. Between the two, the caller numbers the
 * audio streams. Nothing is kept here between calls.
 */
#include "core/proxy/vxfilestream.h"

#include <string.h>

// The uint8_t casts keep a character above 0x7F from sign-extending over the higher bytes. MJPG
// gives 0x47504A4D. Four characters are read without a length check, so shorter strings must not
// be passed.
uint32_t VxFourCC(const char *sz)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(sz[0])) | static_cast<uint32_t>(static_cast<uint8_t>(sz[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(sz[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(sz[3])) << 24;
}

namespace {

// The H.263 form's sub-type is the first byte of its codec data.
int VideoSubType(const TVxmVideoMediaInfo &t)
{
    if (t.dwFormatDataSize > 40 && t.pbyCodecSpecificData != nullptr) {
        return t.pbyCodecSpecificData[0];
    }
    return 0;
}

uint8_t VideoMediaType(const TVxmVideoMediaInfo &t)
{
    static const struct {
        const char *szFourCC;
        uint8_t byType;
    } s_atVideo[] = {{"VXH1", 31}, {"MPG2", 95}, {"VXM2", 33}, {"VXH4", 106}, {"VXM4", 97},
                     {"VXH5", 111}, {"SVAC", 107}, {"MJPG", 26}};
    // VXH3 stands outside the table because it has two media types: sub-type 2 gives 101, and
    // another value, or codec data that is absent or too short, gives 34.
    if (t.dwCompressionID == VxFourCC("VXH3")) {
        return VideoSubType(t) == 2 ? 101 : 34;
    }
    for (const auto &r : s_atVideo) {
        if (t.dwCompressionID == VxFourCC(r.szFourCC)) {
            return r.byType;
        }
    }
    return VX_MEDIA_UNKNOWN;
}

uint8_t AudioMediaType(const TVxmAudioMediaInfo &t, uint32_t dwBitrate, uint32_t *pdwDuration)
{
    static const struct {
        uint16_t wTag;
        uint8_t byType;
        uint8_t byDuration;
    } s_atAudio[] = {{6, 8, 30},    {7, 0, 30},     {17, 5, 32},  {0xA110, 5, 32}, {65, 15, 30},   {68, 18, 10},
                     {85, 99, 36},  {101, 9, 36},   {112, 98, 20}, {240, 117, 0},  {4116, 4, 30}, {31266, 105, 20}};
    *pdwDuration = 0;
    if (t.wCodecID_FormatTag == 69) {
        *pdwDuration = 30;
        // The bitrate must match exactly: 4000 gives type 114, while 4100 is unknown even though
        // the duration is already 30; VxFileStreamDescribe clears it then.
        switch (dwBitrate) {
        case 2000: return 112;
        case 3000: return 113;
        case 4000: return 114;
        case 5000: return 115;
        default: return VX_MEDIA_UNKNOWN;
        }
    }
    if (t.wCodecID_FormatTag == 0xA106) {
        switch (t.dwSamplesPerSecond) {
        case 16000: *pdwDuration = 64; break;
        case 32000: *pdwDuration = 32; break;
        case 44100: *pdwDuration = 23; break;
        case 48000: *pdwDuration = 16; break;
        default: break;
        }
        return 102;
    }
    for (const auto &r : s_atAudio) {
        if (t.wCodecID_FormatTag == r.wTag) {
            *pdwDuration = r.byDuration;
            return r.byType;
        }
    }
    return VX_MEDIA_UNKNOWN;
}

// Payload bounds of the framed video types, whose frames start with FF FF FF FF.
bool FramedVideo(uint8_t byType, uint32_t *pdwMin, uint32_t *pdwMax)
{
    // The bounds apply to the whole file frame, marker included; types 34 and 101 allow 3080 to
    // 527368 bytes.
    if (byType == 31) {
        *pdwMin = 392, *pdwMax = 524680;
        return true;
    }
    if (byType == 34 || byType == 101) {
        *pdwMin = 392 + 2688, *pdwMax = 524680 + 2688;
        return true;
    }
    return false;
}
}  // namespace

bool VxFileStreamDescribe(const TStreamProperty *ptProperty, TVxFileStream *ptStream)
{
    if (ptProperty == nullptr || ptStream == nullptr) {
        return false;
    }
    memset(ptStream, 0, sizeof(*ptStream));
    ptStream->byStreamNumber = ptProperty->byStreamNumber;
    if (ptProperty->wStreamType == 1) {
        const TVxmVideoMediaInfo &t = ptProperty->tVideoMediaInfo;
        ptStream->bVideo = true;
        ptStream->byMediaType = VideoMediaType(t);
        ptStream->dwFrameRate = ptProperty->dwFrameRate;
        ptStream->wWidth = static_cast<uint16_t>(t.dwEncodedImageWidth);
        ptStream->wHeight = static_cast<uint16_t>(t.dwEncodedImageHeight);
    } else if (ptProperty->wStreamType == 0) {
        const TVxmAudioMediaInfo &t = ptProperty->tAudioMediaInfo;
        ptStream->byMediaType = AudioMediaType(t, ptProperty->dwBitrate, &ptStream->dwFrameDuration);
        ptStream->wWidth = static_cast<uint16_t>(t.dwSamplesPerSecond);
        ptStream->wHeight = t.wBitsPerSample;
        ptStream->wChannels = t.wNumberOfChannels;
    } else {
        ptStream->byMediaType = VX_MEDIA_UNKNOWN;
    }
    // The stream number stays filled in on failure, so a caller can still tell which stream was
    // refused.
    if (ptStream->byMediaType == VX_MEDIA_UNKNOWN) {
        ptStream->dwFrameDuration = 0;
        return false;
    }
    return true;
}

bool VxFileFrameToRaw(const TVxFileStream *ptStream, const TFrameData *ptFrame, tagRawData *ptRaw)
{
    if (ptStream == nullptr || ptFrame == nullptr || ptRaw == nullptr) {
        return false;
    }
    memset(ptRaw, 0, sizeof(*ptRaw));
    uint8_t *pbyData = ptFrame->pbyFrameData;
    uint32_t dwSize = ptFrame->dwFrameSize;
    uint32_t dwMin = 0;
    uint32_t dwMax = 0;
    if (FramedVideo(ptStream->byMediaType, &dwMin, &dwMax)) {
        static const uint8_t s_abyMarker[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        // The size check comes before memcmp, since the lower bound ensures four bytes to compare.
        // A type 31 frame of 392 bytes passes and becomes a 388-byte payload once the marker is
        // dropped.
        if (pbyData == nullptr || dwSize < dwMin || dwSize > dwMax || memcmp(pbyData, s_abyMarker, 4) != 0) {
            return false;
        }
        pbyData += 4;
        dwSize -= 4;
    }
    // For the unframed types, a null or empty payload passes through unchanged.
    ptRaw->pData = pbyData;
    ptRaw->dwDataSize = dwSize;
    ptRaw->dwTimeStamp = ptFrame->dwTimeStamp;
    ptRaw->byMediaType = ptStream->byMediaType;
    if (ptStream->bVideo) {
        ptRaw->byFrameType = ptFrame->bKeyFrame != 0 ? 0 : 1;
        ptRaw->wWidth = ptStream->wWidth;
        ptRaw->wHeight = ptStream->wHeight;
    } else {
        // For audio these fields carry the channel count, low byte in byFrameType and high byte in
        // byFrameRate: 2 channels give 2 and 0.
        ptRaw->byFrameType = static_cast<uint8_t>(ptStream->wChannels & 0xFF);
        ptRaw->byFrameRate = static_cast<uint8_t>(ptStream->wChannels >> 8);
        ptRaw->wWidth = ptStream->wWidth;
        ptRaw->wHeight = ptStream->wHeight;
        ptRaw->wReserved0 = 240;
        // An audio number the caller left at 0 is treated like 2.
        ptRaw->wReserved1 = ptStream->wAudioNumber == 1 ? 1 : 2;
    }
    return true;
}
