/*
 * Chooses the settings an encoder opens its codec with, and maps a codec library type back to a
 * media type. AEEncCodecChoice takes fixed values from one table and then works out AAC and Opus
 * from the format, while AudCodecToMediaType searches a second table after settling G.726 by its
 * bitrate. Both answer VXAUD_NONE for what they do not know, and they share no changing state.
 */
#include "audio/encode/aecodec.h"

#include "audio/decode/admedia.h"
#include "vxaudcodec.h"

namespace {
struct TAECodecRow {
    int nMediaType;
    int nLibType;
    int nBitRate;
    int nFrameBytes;
};

// AAC-LC and Opus depend on the format and are worked out apart.
const TAECodecRow kAeCodecs[] = {
    {AUD_MEDIA_PCMA, VXAUD_ALAW, 64000, 480},       {AUD_MEDIA_PCMU, VXAUD_MULAW, 64000, 480},
    {AUD_MEDIA_G722, VXAUD_G722, 64000, 1152},      {AUD_MEDIA_G728, VXAUD_G728, 16000, 160},
    {AUD_MEDIA_ADPCM, VXAUD_ADPCM, 40000, 512},     {AUD_MEDIA_G7221C, VXAUD_G7221C, 32000, 1280},
    {AUD_MEDIA_AACLC, VXAUD_AAC, 0, 0},             {AUD_MEDIA_AMR, VXAUD_AMR, 6700, 320},
    {AUD_MEDIA_G726_16, VXAUD_G726, 16000, 480},    {AUD_MEDIA_G726_24, VXAUD_G726, 24000, 480},
    {AUD_MEDIA_G726_32, VXAUD_G726, 32000, 480},    {AUD_MEDIA_G726_40, VXAUD_G726, 40000, 480},
    {AUD_MEDIA_OPUS, VXAUD_OPUS, VXAUD_OPUS_AUTO, 0},
};

// G.726 has no row, since one library type stands for four media types.
const struct {
    int nLibType;
    int nMediaType;
} kAeMediaOf[] = {
    {VXAUD_ALAW, AUD_MEDIA_PCMA},   {VXAUD_MULAW, AUD_MEDIA_PCMU},    {VXAUD_G722, AUD_MEDIA_G722},
    {VXAUD_G728, AUD_MEDIA_G728},   {VXAUD_G729, AUD_MEDIA_G729},     {VXAUD_ADPCM, AUD_MEDIA_ADPCM},
    {VXAUD_G7221C, AUD_MEDIA_G7221C}, {VXAUD_AAC, AUD_MEDIA_AACLC},   {VXAUD_AMR, AUD_MEDIA_AMR},
    {VXAUD_OPUS, AUD_MEDIA_OPUS},
};
}  // namespace

TAECodecChoice AEEncCodecChoice(int nMediaType, int nChannels, int nBitWidth, int nSampleRate)
{
    // Without a matching row this stays as it is: no codec and zero sizes.
    TAECodecChoice t = {VXAUD_NONE, 0, 0, 0};
    for (const TAECodecRow &r : kAeCodecs) {
        if (r.nMediaType == nMediaType) {
            t.nLibType = r.nLibType;
            t.nBitRate = r.nBitRate;
            t.nFrameBytes = r.nFrameBytes;
        }
    }
    if (t.nLibType == VXAUD_AAC) {
        t.nBitRate = nSampleRate == 16000 ? 48000 : (nSampleRate == 32000 ? 72000 : 128000);
        // 1024 samples of 2 bytes per channel: stereo gives 4096 bytes, and below 4096 x 8 / 16 =
        // 2048 samples over both channels.
        t.nFrameBytes = nBitWidth == 16 ? 2048 * nChannels : 0;
    } else if (t.nLibType == VXAUD_OPUS) {
        // 320 bytes per channel at 8000 Hz, scaled by the rate: 48000 Hz stereo gives 48000 x 2 x
        // 320 / 8000 = 3840 bytes.
        t.nFrameBytes = nSampleRate * nChannels * 320 / 8000;
    }
    t.nFrameLength = nBitWidth > 0 ? t.nFrameBytes * 8 / nBitWidth : 0;
    return t;
}

int AudCodecToMediaType(int nLibType, int nBitRate)
{
    // Only the four exact rates have a media type; 32000 matches, 32010 gives VXAUD_NONE.
    if (nLibType == VXAUD_G726) {
        switch (nBitRate) {
        case 16000:
            return AUD_MEDIA_G726_16;
        case 24000:
            return AUD_MEDIA_G726_24;
        case 32000:
            return AUD_MEDIA_G726_32;
        case 40000:
            return AUD_MEDIA_G726_40;
        default:
            return VXAUD_NONE;
        }
    }
    for (const auto &r : kAeMediaOf) {
        if (r.nLibType == nLibType) {
            return r.nMediaType;
        }
    }
    return VXAUD_NONE;
}
