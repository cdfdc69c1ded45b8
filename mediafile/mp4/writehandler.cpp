/*
 * Chooses the codec handler for a new track and supplies the box-writing helpers that handlers
 * share. The stream type picks the video or audio chooser, which then goes by compression ID or
 * format tag. The helpers build the fixed part of a sample entry in a zeroed buffer and write it
 * in one go, so the handler must already have created the entry's box and adds child boxes
 * afterwards.
 */
#include "mp4/writehandler.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/bytestream.h"
#include "mp4/mp4bytes.h"
#include "mp4/writehandler_audio.h"
#include "mp4/writehandler_video.h"

namespace {

// IDs are compared with the first character in the low byte, so "H264" is 0x34363248. Only the
// all-upper and all-lower spellings match; a mixed one such as "Xvid" ends in the error below. The
// caller owns the returned handler; null means an unknown codec or no memory.
IWriteTypeHandler *CreateVideoHandler(const TStreamProperty &tProperty)
{
    u32 dwId = tProperty.tVideoMediaInfo.dwCompressionID;
    if (dwId == FourCCLE("xvid") || dwId == FourCCLE("XVID") || dwId == FourCCLE("VXM4") || dwId == FourCCLE("vxm4")) {
        return new (std::nothrow) CWriteHandlerDivx(tProperty);
    }
    if (dwId == FourCCLE("H264") || dwId == FourCCLE("h264") || dwId == FourCCLE("VXH4") || dwId == FourCCLE("vxh4")) {
        return new (std::nothrow) CWriteHandlerH264ByteStream(tProperty);
    }
    if (dwId == FourCCLE("SVAC") || dwId == FourCCLE("svac")) {
        if (g_bVxmFileDebug) {
            MfPrint("StreamType %d dwCompressionID  %d\n", 1, (int)dwId);
        }
        return new (std::nothrow) CWriteHandlerSVACByteStream(tProperty);
    }
    if (dwId == FourCCLE("H265") || dwId == FourCCLE("h265") || dwId == FourCCLE("VXH5") || dwId == FourCCLE("vxh5")) {
        return new (std::nothrow) CWriteHandlerH265ByteStream(tProperty);
    }
    if (dwId == FourCCLE("MJPG") || dwId == FourCCLE("mjpg")) {
        return new (std::nothrow) CWriteHandlerMJPGByteStream(tProperty);
    }
    MfPrint("[mp4lib] make TStreamProperty error !\n");
    return nullptr;
}

// Has no unknown case: a tag not listed goes to the wave handler, which stores the tag in the
// file. Null therefore means only that memory ran out.
IWriteTypeHandler *CreateAudioHandler(const TStreamProperty &tProperty)
{
    switch (tProperty.tAudioMediaInfo.wCodecID_FormatTag) {
    case 255:
    case 0xA106:
        return new (std::nothrow) CWriteHandlerAAC(tProperty);
    case 0x7A22:
        return new (std::nothrow) CWriteHandlerAMR(tProperty);
    case 240:
        return new (std::nothrow) CWriteHandlerOPUS(tProperty);
    default:
        return new (std::nothrow) CWriteHandlerWave(tProperty);
    }
}

} // namespace

IWriteTypeHandler *CreateWriteTypeHandler(const TStreamProperty *ptProperty)
{
    if (!ptProperty) {
        return nullptr;
    }
    switch (ptProperty->wStreamType) {
    case VXM_STREAM_VIDEO:
        return CreateVideoHandler(*ptProperty);
    case VXM_STREAM_AUDIO:
        return CreateAudioHandler(*ptProperty);
    default:
        MfPrint("[mp4lib] make TStreamProperty error !\n");
        return nullptr;
    }
}

s32 WriteVisualEntry(CWriterAtom *pEntry, const TVisualEntry &tEntry)
{
    // Zeroed up front, so the reserved fields need no code; only the non-zero fields are set
    // below, most significant byte first.
    u8 aby[78] = {};
    aby[6] = (u8)(tEntry.wDataRefIndex >> 8);
    aby[7] = (u8)tEntry.wDataRefIndex;
    aby[24] = (u8)(tEntry.wWidth >> 8);
    aby[25] = (u8)tEntry.wWidth;
    aby[26] = (u8)(tEntry.wHeight >> 8);
    aby[27] = (u8)tEntry.wHeight;
    // Horizontal and vertical resolution in 16.16 fixed point: 0x0048 is 72, so 72 dots per inch.
    Mp4PutU32(aby + 28, 0x00480000);
    Mp4PutU32(aby + 32, 0x00480000);
    // The low byte of the frame count: one frame per sample.
    aby[41] = 1;
    if (tEntry.szCompressor) {
        size_t n = strlen(tEntry.szCompressor);
        // The name field is 32 bytes, one for the length and 31 for text. A name of 40 characters
        // is cut to 31 and fills bytes 43 to 73; one more would run into the depth at 74.
        n = n > 31 ? 31 : n;
        aby[42] = (u8)n;
        memcpy(aby + 43, tEntry.szCompressor, n);
    }
    aby[74] = (u8)(tEntry.wDepth >> 8);
    aby[75] = (u8)tEntry.wDepth;
    // The closing field is the 16-bit value -1, which the format prescribes.
    aby[76] = 0xFF;
    aby[77] = 0xFF;
    return pEntry->Write(aby, sizeof(aby));
}

s32 WriteAudioEntry(CWriterAtom *pEntry, const TStreamProperty &tProperty, u32 dwDataRefIndex, u32 dwTimeScale,
                    bool bWave)
{
    const TVxmAudioMediaInfo &tAudio = tProperty.tAudioMediaInfo;
    u8 aby[28] = {};
    aby[6] = (u8)(dwDataRefIndex >> 8);
    aby[7] = (u8)dwDataRefIndex;
    aby[16] = (u8)(tAudio.wNumberOfChannels >> 8);
    aby[17] = (u8)tAudio.wNumberOfChannels;
    aby[18] = (u8)(tAudio.wBitsPerSample >> 8);
    aby[19] = (u8)tAudio.wBitsPerSample;
    // Wave entries carry the signed 16-bit value -2 here; for the others the field stays 0.
    if (bWave) {
        aby[20] = 0xFF;
        aby[21] = 0xFE;
    }
    // The rate is 16.16 fixed point and only its whole part is set, taken from the time scale:
    // 8000 is 0x1F40 and gives 1F 40 00 00. The whole part has 16 bits, so 65535 is the highest
    // value it can express.
    aby[24] = (u8)(dwTimeScale >> 8);
    aby[25] = (u8)dwTimeScale;
    return pEntry->Write(aby, sizeof(aby));
}

// Builds the descriptors from the inside out, since each must be complete before its parent takes
// it in: decoder bytes into the configuration, then configuration and SL into the ES descriptor,
// which is written last. The numbers given to the builders are the MPEG-4 descriptor tags.
s32 WriteEsds(CWriterAtom *pParent, u32 dwEsId, u8 byObjectType, u8 byStreamByte, const u8 *pbyDecoderInfo,
              u32 dwDecoderInfoLen)
{
    CRefPtr<CWriterAtom> pEsds = CreateAtom(pParent, Mp4Type("esds"));
    if (!pEsds) {
        return MF_ERR_NO_MEMORY;
    }
    s32 nRet = pEsds->WriteU32(0);

    /* A descriptor that cannot be built is left out. */
    TDescriptorBuilder tInfo(5);
    bool bInfo = tInfo.Append(pbyDecoderInfo, dwDecoderInfoLen);
    TDescriptorBuilder tConfig(4);
    // These bytes are the same for every stream; only the object type and stream byte before them
    // vary.
    static const u8 abyRest[11] = {0x00, 0x3A, 0x98, 0x00, 0x16, 0xE3, 0x60, 0x00, 0x00, 0x00, 0x00};
    bool bConfig = tConfig.AppendU8(byObjectType) && tConfig.AppendU8(byStreamByte) && tConfig.Append(abyRest, 11);
    if (bConfig && bInfo) {
        tConfig.AppendChild(tInfo);
    }
    TDescriptorBuilder tSl(6);
    bool bSl = tSl.AppendU8(0x02);
    TDescriptorBuilder tEs(3);
    if (tEs.AppendU16((u16)dwEsId) && tEs.AppendU8(0)) {
        if (bConfig) {
            tEs.AppendChild(tConfig);
        }
        if (bSl) {
            tEs.AppendChild(tSl);
        }
        s32 n = tEs.WriteTo(pEsds.Get());
        // The first error is kept while the work goes on, so the box is still closed after a
        // failed write. If the write gives 5 and the close 7, the caller sees 5.
        nRet = nRet ? nRet : n;
    }
    s32 n = pEsds->Close();
    return nRet ? nRet : n;
}
