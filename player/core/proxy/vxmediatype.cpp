/*
 * Sorts media type codes into audio and video, and works out the sample format behind an audio
 * type and its mode. Both functions are plain lookups without shared state.
 */
#include "core/proxy/vxmediatype.h"

#include "core/api/rdxengine.h"
#include "rdxlog.h"

EVxMediaClass VxvMediaClass(int nMediaType)
{
    switch (nMediaType) {
    case 0: case 1: case 4: case 5: case 8: case 9: case 15: case 18: case 98: case 99: case 102: case 105:
    case 112: case 113: case 114: case 115: case 117:
        return VX_MEDIA_AUDIO;
    case 26: case 31: case 33: case 34: case 95: case 97: case 101: case 106: case 107: case 111:
        return VX_MEDIA_VIDEO;
    default:
        return VX_MEDIA_NONE;
    }
}

bool VxvAudiomodeToContext(int nMediaType, int nAudioMode, uint32_t *pdwSampleRate, uint32_t *pdwChannels,
                           uint32_t *pdwBitWidth)
{
    uint32_t dwRate = 0;
    uint32_t dwChannels = 0;
    uint32_t dwBits = 0;
    bool bKnown = true;
    switch (nMediaType) {
    case 0: case 5: case 8: case 15: case 18: case 105:
        dwRate = 8000, dwChannels = 1, dwBits = 16;
        break;
    case 4:
        dwRate = 8000, dwChannels = 1, dwBits = 0;
        break;
    case 9:
        dwRate = 16000, dwChannels = 1, dwBits = 16;
        break;
    case 13: case 98:
        dwRate = 32000, dwChannels = 1, dwBits = 16;
        break;
    case 99: {
        static const uint32_t s_adwRate[5] = {11025, 11025, 22050, 32000, 32000};
        static const uint32_t s_adwChannels[5] = {1, 2, 2, 1, 2};
        dwBits = 16;
        // A mode outside 0 to 4 leaves the rate and channels at 0, yet the type counts as known
        // and the result is true.
        if (nAudioMode >= 0 && nAudioMode < 5) {
            dwRate = s_adwRate[nAudioMode];
            dwChannels = s_adwChannels[nAudioMode];
        }
        break;
    }
    case 102: case 117: {
        static const uint32_t s_adwRate[16] = {64000, 48000, 44100, 32000, 16000, 8000};
        dwBits = 16;
        if (nAudioMode == 0) {
            dwRate = 16000, dwChannels = 1;
        } else {
            // The low four bits pick the rate and the next two hold the channels: mode 0x23 gives
            // 32000 Hz and 2 channels. Indexes 6 to 15 fall on the zero-filled rest of the table
            // and give rate 0, so the lookup stays within bounds.
            dwRate = s_adwRate[nAudioMode & 0x0F];
            dwChannels = (static_cast<uint32_t>(nAudioMode) >> 4) & 0x03;
        }
        break;
    }
    default:
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[VxvAudiomodeToContext] unkonw audio type %d \n", nMediaType);
        bKnown = false;
        break;
    }
    // The outputs are written for an unknown type too, and a caller may pass null for the ones it
    // doesn't need.
    if (pdwSampleRate != nullptr) {
        *pdwSampleRate = dwRate;
    }
    if (pdwChannels != nullptr) {
        *pdwChannels = dwChannels;
    }
    if (pdwBitWidth != nullptr) {
        *pdwBitWidth = dwBits;
    }
    return bKnown;
}
