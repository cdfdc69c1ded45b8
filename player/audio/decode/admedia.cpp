/*
 * Maps an engine media type to the codec library's type and the bitrate to open it with, by a
 * linear search of one constant table.
 */
#include "audio/decode/admedia.h"

#include <stddef.h>

#include "vxaudcodec.h"

namespace {
struct TAdMediaCodec {
    int nMediaType;
    int nCodecType;
    int nBitRate;
};

// The type alone does not pick a G726 variant: its four rows differ only in bitrate, so 114 gives
// VXAUD_G726 at 32000.
const TAdMediaCodec kAdMediaCodecs[] = {
    {AUD_MEDIA_PCMA, VXAUD_ALAW, 64000},      {AUD_MEDIA_PCMU, VXAUD_MULAW, 64000},
    {AUD_MEDIA_G722, VXAUD_G722, 64000},      {AUD_MEDIA_G723, VXAUD_G7231, 0},
    {AUD_MEDIA_G728, VXAUD_G728, 24000},      {AUD_MEDIA_G729, VXAUD_G729, 0},
    {AUD_MEDIA_ADPCM, VXAUD_ADPCM, 32000},    {AUD_MEDIA_G7221C, VXAUD_G7221C, 24000},
    {AUD_MEDIA_PASS, VXAUD_PASS, 0},          {AUD_MEDIA_AACLC, VXAUD_AAC, 48000},
    {AUD_MEDIA_AMR, VXAUD_AMR, 0},            {AUD_MEDIA_G726_16, VXAUD_G726, 16000},
    {AUD_MEDIA_G726_24, VXAUD_G726, 24000},   {AUD_MEDIA_G726_32, VXAUD_G726, 32000},
    {AUD_MEDIA_G726_40, VXAUD_G726, 40000},   {AUD_MEDIA_OPUS, VXAUD_OPUS, 0},
};
}  // namespace

int AudMediaTypeToCodec(int nMediaType, int *pnBitRate)
{
    for (const TAdMediaCodec &t : kAdMediaCodecs) {
        if (t.nMediaType == nMediaType) {
            if (pnBitRate != nullptr) {
                *pnBitRate = t.nBitRate;
            }
            return t.nCodecType;
        }
    }
    // Supported rows such as AUD_MEDIA_OPUS also give 0, so only the returned type tells an
    // unsupported one.
    if (pnBitRate != nullptr) {
        *pnBitRate = 0;
    }
    return AUD_CODEC_NONE;
}
