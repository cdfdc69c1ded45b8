/*
 * Translates codec codes in a stream property between the system's names and those stored in
 * recordings. One table serves both directions for video, and a pair of constants does so for AAC
 * audio. Codes without a match, and streams of other types, are left unchanged.
 */
#include "asf/asfcodecname.h"

namespace {

struct TVideoName {
    u32 dwSystem;
    u32 dwStoredUpper;
    u32 dwStoredLower;
    u32 dwSystemLower;
};

const TVideoName VIDEO_NAMES[] = {
    {AsfFourCC("VXH4"), AsfFourCC("H264"), AsfFourCC("h264"), AsfFourCC("vxh4")},
    {AsfFourCC("VXH5"), AsfFourCC("H265"), AsfFourCC("h265"), AsfFourCC("vxh5")},
    {AsfFourCC("VXM4"), AsfFourCC("XVID"), AsfFourCC("xvid"), AsfFourCC("vxm4")},
    {AsfFourCC("SVAC"), AsfFourCC("SVAC"), AsfFourCC("svac"), AsfFourCC("svac")},
};

const u16 AUDIO_SYSTEM_AAC = 0xA106;
const u16 AUDIO_STORED_AAC = 0x00FF;

} // namespace

void AsfCodecToStored(TStreamProperty *pt)
{
    if (pt->wStreamType == VXM_STREAM_VIDEO) {
        u32 &dw = pt->tVideoMediaInfo.dwCompressionID;
        for (const TVideoName &n : VIDEO_NAMES) {
            // Either case is accepted but upper case is stored, so "vxh4" is written as "H264" and
            // comes back as "VXH4".
            if (dw == n.dwSystem || dw == n.dwSystemLower) {
                dw = n.dwStoredUpper;
                return;
            }
        }
    } else if (pt->wStreamType == VXM_STREAM_AUDIO && pt->tAudioMediaInfo.wCodecID_FormatTag == AUDIO_SYSTEM_AAC) {
        pt->tAudioMediaInfo.wCodecID_FormatTag = AUDIO_STORED_AAC;
    }
}

void AsfCodecToSystem(TStreamProperty *pt)
{
    if (pt->wStreamType == VXM_STREAM_VIDEO) {
        u32 &dw = pt->tVideoMediaInfo.dwCompressionID;
        for (const TVideoName &n : VIDEO_NAMES) {
            // The stored names of the rows differ from each other, so at most one row can match
            // and their order does not matter.
            if (dw == n.dwStoredUpper || dw == n.dwStoredLower) {
                dw = n.dwSystem;
                return;
            }
        }
    } else if (pt->wStreamType == VXM_STREAM_AUDIO && pt->tAudioMediaInfo.wCodecID_FormatTag == AUDIO_STORED_AAC) {
        pt->tAudioMediaInfo.wCodecID_FormatTag = AUDIO_SYSTEM_AAC;
    }
}
