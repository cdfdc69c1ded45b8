/*
 * Converts four ASF header objects between their byte form and member fields, and prints them for
 * debugging. A caller binds a buffer through the base class and calls a Read method, or fills the
 * fields with a Set method and then calls Write; the error correction object has no Set or Write
 * here. Reads and writes are chains of field calls joined by &&, so their order is the file layout
 * and the first failure ends the chain with earlier fields already handled. Objects with variable
 * data own heap blocks, which ResetObject frees before clearing the fields.
 */
#include "asf/asfpropobjects.h"

#include <string.h>

#include "asf/asfclock.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"

namespace {

// Class names that DumpLine and DumpGuidField put in front of each printed line.
const char *const CLS_FP = "CVxvASFFilePropertiesObject";
const char *const CLS_SP = "CVxvASFStreamPropertiesObject";
const char *const CLS_SB = "CVxvASFStreamBitratePropertiesObject";
const char *const CLS_EC = "CVxvASFErrorCorrectionObject";

// Compares the GUID's table index with eIndex; the null argument says that the separate index
// output is not wanted.
bool IsGuid(const TAsfGuid &tGuid, EAsfGuidIndex eIndex)
{
    return LookupGUID(&tGuid, nullptr) == eIndex;
}

} // namespace

/* ---- File Properties ---- */

CVxvASFFilePropertiesObject::CVxvASFFilePropertiesObject()
{
    ResetObject();
}

CVxvASFFilePropertiesObject::~CVxvASFFilePropertiesObject()
{
    ResetObject();
}

// Also drops the file and buffer bindings through ResetUnit, so a buffer has to be set again
// before the next read or write.
void CVxvASFFilePropertiesObject::ResetObject()
{
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    memset(&FileID, 0, sizeof(FileID));
    FileSize = CreateDate = DataPacketsCount = PlayDuration = SendDuration = Preroll = 0;
    Flags = MinimumDataPacketSize = MaximumDataPacketSize = MaximumBitrate = 0;
    // Makes the next SetASFFilePropertiesObject generate a new file ID.
    m_dwNewFileId = 1;
}

u16 CVxvASFFilePropertiesObject::ReadASFFilePropertiesObject()
{
    // ReadObjectHead has to come first, because it confines the later reads to this object. An
    // offset of 0 makes ReadGUID read at the cursor.
    return ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadGUID(&FileID, 0) && ReadU64(&FileSize) &&
           ReadU64(&CreateDate) && ReadU64(&DataPacketsCount) && ReadU64(&PlayDuration) && ReadU64(&SendDuration) &&
           ReadU64(&Preroll) && ReadU32(&Flags) && ReadU32(&MinimumDataPacketSize) &&
           ReadU32(&MaximumDataPacketSize) && ReadU32(&MaximumBitrate);
}

u16 CVxvASFFilePropertiesObject::WriteASFFilePropertiesObject()
{
    // Writes the fields as they stand, so they must have been set or read before. They take 24 +
    // 16 + 6 * 8 + 4 * 4 = 104 bytes of the buffer.
    return WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteGUID(&FileID) && WriteU64(&FileSize) &&
           WriteU64(&CreateDate) && WriteU64(&DataPacketsCount) && WriteU64(&PlayDuration) &&
           WriteU64(&SendDuration) && WriteU64(&Preroll) && WriteU32(&Flags) && WriteU32(&MinimumDataPacketSize) &&
           WriteU32(&MaximumDataPacketSize) && WriteU32(&MaximumBitrate);
}

// Can be called twice for one file: with wProvisional set while the totals are still unknown, and
// again with the real totals. Only the creation date and the bitrate are taken from the record in
// both cases. Returns 0 for a null record and changes nothing then.
u16 CVxvASFFilePropertiesObject::SetASFFilePropertiesObject(const TASFFileProperty *ptRecord, u16 wProvisional)
{
    if (!ptRecord) {
        return 0;
    }
    m_tObjectID = AsfGuid(ASF_GUID_FILE_PROPERTIES);
    m_qwObjectSize = ASF_FILE_PROPERTIES_SIZE;
    // The ID is made once after a reset and then kept, so a provisional and a final header of the
    // same file carry the same one.
    if (m_dwNewFileId) {
        AsfNewFileId(&FileID);
        m_dwNewFileId = 0;
    }
    // A creation date of 0 means none was given, and the clock supplies it.
    CreateDate = ptRecord->qwCreationDate ? ptRecord->qwCreationDate : AsfLocalFileTimeNow();
    MaximumBitrate = ptRecord->dwMaximumBitrate;
    if (wProvisional) {
        // Totals that are not known yet are written as 0, which also clears values left by an
        // earlier call.
        FileSize = DataPacketsCount = PlayDuration = SendDuration = Preroll = 0;
        Flags = ASF_PROVISIONAL_FLAGS;
        MinimumDataPacketSize = MaximumDataPacketSize = ASF_PROVISIONAL_PACKET_SIZE;
    } else {
        FileSize = ptRecord->qwFileSize;
        DataPacketsCount = ptRecord->qwDataPacketsCount;
        PlayDuration = ptRecord->qwPlayDuration;
        SendDuration = ptRecord->qwSendDuration;
        Preroll = ptRecord->qwPreroll;
        Flags = ASF_FINAL_FLAGS;
        // Minimum and maximum are set to the same value, as the packets of the file have one fixed
        // size.
        MinimumDataPacketSize = MaximumDataPacketSize = ptRecord->dwDataPacketSize;
    }
    return 1;
}

void CVxvASFFilePropertiesObject::DumpObject()
{
    // There is no early return here: each line tests the flag itself, and only the closing
    // DumpPrint, which takes no flag, needs its own test.
    u16 w = m_wDumpFlag;
    DumpLine(w, CLS_FP, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_FP, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_FP, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpGuidField(w, CLS_FP, "FileID: ", FileID, false);
    DumpLine(w, CLS_FP, "FileSize: %llu\n", (unsigned long long)FileSize);
    DumpLine(w, CLS_FP, "CreateDate: %llu\n", (unsigned long long)CreateDate);
    DumpLine(w, CLS_FP, "DataPacketsCount: %llu\n", (unsigned long long)DataPacketsCount);
    DumpLine(w, CLS_FP, "PlayDuration: %llu\n", (unsigned long long)PlayDuration);
    DumpLine(w, CLS_FP, "SendDuration: %llu\n", (unsigned long long)SendDuration);
    DumpLine(w, CLS_FP, "Preroll: %llu\n", (unsigned long long)Preroll);
    DumpLine(w, CLS_FP, "Flags: %d\n", (int)Flags);
    DumpLine(w, CLS_FP, "MinimumDataPacketSize: %d\n", (int)MinimumDataPacketSize);
    DumpLine(w, CLS_FP, "MaximumDataPacketSize: %d\n", (int)MaximumDataPacketSize);
    DumpLine(w, CLS_FP, "MaximumBitrate: %d\n", (int)MaximumBitrate);
    if (w) {
        DumpPrint("\n");
    }
}

/* ---- Stream Properties ---- */

CVxvASFStreamPropertiesObject::CVxvASFStreamPropertiesObject()
    : m_pbyTypeSpecificData(nullptr), m_pbyErrorCorrectionData(nullptr)
{
    // ResetObject begins by freeing the pointers inside these structures, so they must be null
    // before its first call.
    memset(&m_AudioMediaType, 0, sizeof(m_AudioMediaType));
    memset(&m_VideoMediaType, 0, sizeof(m_VideoMediaType));
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
    ResetObject();
}

CVxvASFStreamPropertiesObject::~CVxvASFStreamPropertiesObject()
{
    ResetObject();
}

// Releases the five blocks this object owns and nulls their pointers. The lengths and sizes beside
// them are left alone, so callers clear the structures afterwards; clearing them first would lose
// the pointers and leak the blocks.
void CVxvASFStreamPropertiesObject::FreeTypeSpecificData()
{
    AsfFree(&m_pbyTypeSpecificData);
    AsfFree(&m_pbyErrorCorrectionData);
    AsfFree(&m_AudioMediaType.pbyCodecSpecificData);
    AsfFree(&m_VideoMediaType.pbyCodecSpecificData);
    AsfFree(&m_SpreadAudio.pbySilenceData);
}

void CVxvASFStreamPropertiesObject::ResetObject()
{
    // Has to precede the memset calls below, which overwrite the pointers held in the media
    // structures.
    FreeTypeSpecificData();
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    memset(&StreamType, 0, sizeof(StreamType));
    memset(&ErrorCorrectionType, 0, sizeof(ErrorCorrectionType));
    TimeOffset = 0;
    TypeSpecificDataLength = ErrorCorrectionDataLength = 0;
    Flags = 0;
    Reserved = 0;
    memset(&m_AudioMediaType, 0, sizeof(m_AudioMediaType));
    memset(&m_VideoMediaType, 0, sizeof(m_VideoMediaType));
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
}

// Reads the audio form of the type-specific data: seven fixed fields of 18 bytes together, then
// the codec data. Expects the cursor at the start of that data and TypeSpecificDataLength already
// read.
u16 CVxvASFStreamPropertiesObject::ReadAudio()
{
    TAsfAudioMediaType &t = m_AudioMediaType;
    if (!(ReadU16(&t.CodecID_FormatTag) && ReadU16(&t.NumberOfChannels) && ReadU32(&t.SamplesPerSecond) &&
          ReadU32(&t.AverageNumberOfBytesPerSecond) && ReadU16(&t.BlockAlignment) && ReadU16(&t.BitsPerSample) &&
          ReadU16(&t.CodecSpecificDataSize))) {
        return 0;
    }
    /* Writers may pad the structure to an even length (ffmpeg does): bytes
     * behind the codec data are skipped, fewer are refused. */
    if (TypeSpecificDataLength < (u32)ASF_AUDIO_TYPE_SPECIFIC + t.CodecSpecificDataSize) {
        if (m_wDumpFlag) {
            MfPrint("CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject - "
                    "m_AudioMediaType.CodecSpecificDataSize: %d\n",
                    t.CodecSpecificDataSize);
        }
        return 0;
    }
    // The block gets two zero bytes behind the codec data; CodecSpecificDataSize does not count
    // them. With no codec data the pointer stays null.
    if (t.CodecSpecificDataSize &&
        !ReadIntoNew(&t.pbyCodecSpecificData, t.CodecSpecificDataSize, 2,
                     "[asflib 34 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n")) {
        return 0;
    }
    // Moves to the declared end. A length of 28 with 9 codec bytes leaves 28 - 18 - 9 = 1 padding
    // byte to skip.
    return Skip(TypeSpecificDataLength - ASF_AUDIO_TYPE_SPECIFIC - t.CodecSpecificDataSize);
}

// Reads the video form: 11 bytes of image size, flags and format size, then a bitmap header of 40
// bytes, then any codec data. Like ReadAudio, it relies on the caller to compare the cursor with
// the declared end.
u16 CVxvASFStreamPropertiesObject::ReadVideo()
{
    TAsfVideoMediaType &t = m_VideoMediaType;
    TAsfBitmapHeader &b = t.FormatData;
    if (!(ReadU32(&t.EncodedImageWidth) && ReadU32(&t.EncodedImageHeight) && ReadU8(&t.ReservedFlags) &&
          ReadU16(&t.FormatDataSize) && ReadU32(&b.FormatDataSize) && ReadU32(&b.ImageWidth) &&
          ReadU32(&b.ImageHeight) && ReadU16(&b.Reserved) && ReadU16(&b.BitsPerPixelCount) &&
          ReadU32(&b.CompressionID) && ReadU32(&b.ImageSize) && ReadU32(&b.HorizontalPixelsPerMeter) &&
          ReadU32(&b.VerticalPixelsPerMeter) && ReadU32(&b.ColorsUsedCount) && ReadU32(&b.ImportantColorsCount))) {
        return 0;
    }
    // The 11 bytes are two widths of 4, one of 1 and one of 2. The 32-bit size inside the bitmap
    // header is the one tested, not the 16-bit FormatDataSize before it. The sum is formed in 64
    // bits, so a size close to the 32-bit limit cannot wrap and match. A plain header of 40 needs
    // a length of 51.
    if ((u64)TypeSpecificDataLength != (u64)b.FormatDataSize + 11 || b.FormatDataSize < ASF_BITMAP_HEADER_SIZE) {
        if (m_wDumpFlag) {
            MfPrint("CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject - "
                    "m_VideoMediaType.FormatDataSize: %d\n",
                    (int)b.FormatDataSize);
        }
        return 0;
    }
    // The bitmap size counts the codec bytes behind the fixed header: 44 means 4 of them. The test
    // above makes the subtraction non-negative.
    if (b.FormatDataSize > ASF_BITMAP_HEADER_SIZE) {
        return ReadIntoNew(&t.pbyCodecSpecificData, b.FormatDataSize - ASF_BITMAP_HEADER_SIZE, 2,
                           "[asflib 35 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
    }
    return 1;
}

// Called only for a non-zero ErrorCorrectionDataLength. Audio spread is split into fields in
// m_SpreadAudio; other types are kept as raw bytes in m_pbyErrorCorrectionData.
u16 CVxvASFStreamPropertiesObject::ReadErrorCorrection()
{
    s32 nType = LookupGUID(&ErrorCorrectionType, nullptr);
    if (nType == ASF_GUID_AUDIO_SPREAD) {
        TAsfSpreadAudio &t = m_SpreadAudio;
        if (!(ReadU8(&t.Span) && ReadU16(&t.VirtualPacketLength) && ReadU16(&t.VirtualChunkLength) &&
              ReadU16(&t.SilenceDataLength))) {
            return 0;
        }
        // The head takes 1 + 2 + 2 + 2 = 7 bytes, so one silence byte needs a length of exactly 8.
        // Unlike the audio data, this part may have no padding.
        if (ErrorCorrectionDataLength != (u32)ASF_SPREAD_HEAD + t.SilenceDataLength) {
            if (m_wDumpFlag) {
                MfPrint("CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject - "
                        "m_SpreadAudio.SilenceDataLength: %d\n",
                        t.SilenceDataLength);
            }
            return 0;
        }
        if (t.SilenceDataLength) {
            return ReadIntoNew(&t.pbySilenceData, t.SilenceDataLength, 2,
                               "[asflib 37 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        }
        return 1;
    }
    if (nType == ASF_GUID_NO_ERROR_CORRECTION) {
        if (m_wDumpFlag) {
            MfPrint("CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject - ErrorCorrectionType: %s\n",
                    "ASF_No_Error_Correction");
        }
        return ReadIntoNew(&m_pbyErrorCorrectionData, ErrorCorrectionDataLength, 2,
                           "[asflib 38 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
    }
    // An unknown type is no failure here: it is reported when dumping is on and its bytes are kept
    // raw.
    if (m_wDumpFlag) {
        MfPrint("CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject - ErrorCorrectionType Cannot be "
                "recognised\n");
    }
    return ReadIntoNew(&m_pbyErrorCorrectionData, ErrorCorrectionDataLength, 2,
                       "[asflib 39 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
}

u16 CVxvASFStreamPropertiesObject::ReadASFStreamPropertiesObject()
{
    /* Nothing of the previous stream stays behind. */
    FreeTypeSpecificData();
    // The blocks were freed just above; clearing also removes the old sizes, so a stream of
    // another type shows no values of the last one.
    memset(&m_AudioMediaType, 0, sizeof(m_AudioMediaType));
    memset(&m_VideoMediaType, 0, sizeof(m_VideoMediaType));
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
    // These fields take 78 bytes and are followed by the type-specific data and then the error
    // correction data, whose two lengths are read here.
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadGUID(&StreamType, 0) &&
          ReadGUID(&ErrorCorrectionType, 0) && ReadU64(&TimeOffset) && ReadU32(&TypeSpecificDataLength) &&
          ReadU32(&ErrorCorrectionDataLength) && ReadU16(&Flags) && ReadU32(&Reserved))) {
        return 0;
    }
    if (TypeSpecificDataLength) {
        // Taken before the branch moves the cursor, so that the result can be checked against the
        // declared length.
        u64 qwEnd = GetCursorOffset() + TypeSpecificDataLength;
        s32 nType = LookupGUID(&StreamType, nullptr);
        u16 wOk;
        if (nType == ASF_GUID_AUDIO_MEDIA) {
            wOk = ReadAudio();
        } else if (nType == ASF_GUID_VIDEO_MEDIA) {
            wOk = ReadVideo();
        } else {
            // A stream type other than audio or video is kept as raw bytes and is not refused.
            wOk = ReadIntoNew(&m_pbyTypeSpecificData, TypeSpecificDataLength, 2,
                              "[asflib 36 ]ReadASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        }
        // A branch may succeed and still have used more or fewer bytes than declared; the error
        // correction data would then be read from the wrong place.
        if (!wOk || GetCursorOffset() != qwEnd) {
            return 0;
        }
    }
    if (ErrorCorrectionDataLength) {
        // The same check of the end position as for the type-specific data.
        u64 qwEnd = GetCursorOffset() + ErrorCorrectionDataLength;
        if (!ReadErrorCorrection() || GetCursorOffset() != qwEnd) {
            return 0;
        }
    }
    return 1;
}

// Fills the object from a stream description and returns MF_ codes, where the Read and Write
// methods return 1 or 0. Variable data is copied into blocks of this object, so the caller keeps
// its own buffers. The object size is worked out here, and nothing reaches the buffer until the
// Write method runs.
u16 CVxvASFStreamPropertiesObject::SetASFStreamPropertiesObject(const TStreamProperty *ptStream)
{
    if (!ptStream) {
        return MF_ERR_BAD_ARG;
    }
    // Done before the new values go in, so the blocks of an earlier stream are not leaked.
    FreeTypeSpecificData();
    memset(&m_AudioMediaType, 0, sizeof(m_AudioMediaType));
    memset(&m_VideoMediaType, 0, sizeof(m_VideoMediaType));
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
    // The stream number fills the low bits and 0x8000 marks encrypted content: stream 2 with
    // encryption gives 0x8002.
    Flags = ptStream->byStreamNumber;
    if (ptStream->dwEncryptedContentFlag & 1) {
        Flags |= 0x8000;
    }
    if (ptStream->wStreamType == VXM_STREAM_AUDIO) {
        const TVxmAudioMediaInfo &a = ptStream->tAudioMediaInfo;
        TAsfAudioMediaType &t = m_AudioMediaType;
        StreamType = AsfGuid(ASF_GUID_AUDIO_MEDIA);
        t.CodecID_FormatTag = a.wCodecID_FormatTag;
        t.NumberOfChannels = a.wNumberOfChannels;
        t.SamplesPerSecond = a.dwSamplesPerSecond;
        t.AverageNumberOfBytesPerSecond = a.dwAverageNumberOfBytesPerSecond;
        t.BlockAlignment = a.wBlockAlignment;
        t.BitsPerSample = a.wBitsPerSample;
        t.CodecSpecificDataSize = a.wCodecSpecificDataSize;
        if (t.CodecSpecificDataSize) {
            t.pbyCodecSpecificData = CopyToNew(a.pbyCodecSpecificData, t.CodecSpecificDataSize, 2,
                                               "[asflib 40 ]SetASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        }
        // Must agree with what the Write method expects: 18 fixed bytes and 10 codec bytes make
        // 28.
        TypeSpecificDataLength = ASF_AUDIO_TYPE_SPECIFIC + t.CodecSpecificDataSize;
    } else if (ptStream->wStreamType == VXM_STREAM_VIDEO) {
        const TVxmVideoMediaInfo &v = ptStream->tVideoMediaInfo;
        TAsfVideoMediaType &t = m_VideoMediaType;
        StreamType = AsfGuid(ASF_GUID_VIDEO_MEDIA);
        t.EncodedImageWidth = v.dwEncodedImageWidth;
        t.EncodedImageHeight = v.dwEncodedImageHeight;
        t.ReservedFlags = 2;
        t.FormatDataSize = v.wFormatDataSize;
        t.FormatData.FormatDataSize = v.dwFormatDataSize;
        t.FormatData.ImageWidth = v.dwImageWidth;
        t.FormatData.ImageHeight = v.dwImageHeight;
        t.FormatData.Reserved = v.wReserved;
        t.FormatData.BitsPerPixelCount = v.wBitsPerPixelCount;
        t.FormatData.CompressionID = v.dwCompressionID;
        t.FormatData.ImageSize = v.dwImageSize;
        t.FormatData.HorizontalPixelsPerMeter = v.dwHorizontalPixelsPerMeter;
        t.FormatData.VerticalPixelsPerMeter = v.dwVerticalPixelsPerMeter;
        t.FormatData.ColorsUsedCount = v.dwColorsUsedCount;
        t.FormatData.ImportantColorsCount = v.dwImportantColorsCount;
        // dwFormatDataSize covers the bitmap header too, so only the part beyond it is copied. The
        // size test comes first and keeps the subtraction from wrapping.
        if (v.dwFormatDataSize > ASF_BITMAP_HEADER_SIZE && v.pbyCodecSpecificData) {
            t.pbyCodecSpecificData = CopyToNew(v.pbyCodecSpecificData, v.dwFormatDataSize - ASF_BITMAP_HEADER_SIZE, 2,
                                               "[asflib 41 ]SetASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        }
        // The 11 bytes ahead of the bitmap header are added, the same relation that ReadVideo
        // checks: 40 gives 51.
        TypeSpecificDataLength = v.dwFormatDataSize + 11;
    } else {
        // Any other stream type is stored as raw bytes under a cleared StreamType. The message is
        // printed whatever the dump flag, and the method still goes on to return MF_OK.
        memset(&StreamType, 0, sizeof(StreamType));
        TypeSpecificDataLength = ptStream->tOtherMediaInfo.dwDataLength;
        m_pbyTypeSpecificData = CopyToNew(ptStream->tOtherMediaInfo.pbyData, TypeSpecificDataLength, 2,
                                          "[asflib 42 ]SetASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        MfPrint("add not supported stream type in CVxvASFStreamPropertiesObject\n");
    }
    // 1 selects audio spread and 0 no error correction; other values leave the type cleared.
    if (ptStream->dwErrorCorrectionType == 1) {
        ErrorCorrectionType = AsfGuid(ASF_GUID_AUDIO_SPREAD);
    } else if (ptStream->dwErrorCorrectionType == 0) {
        ErrorCorrectionType = AsfGuid(ASF_GUID_NO_ERROR_CORRECTION);
    } else {
        memset(&ErrorCorrectionType, 0, sizeof(ErrorCorrectionType));
    }
    ErrorCorrectionDataLength = ptStream->dwErrorCorrectionDataLength;
    if (ErrorCorrectionDataLength) {
        // The bytes stay raw even for audio spread, which is the form the Write method takes them
        // in. m_SpreadAudio remains zeroed after this method.
        m_pbyErrorCorrectionData = CopyToNew(ptStream->pbyErrorCorrectionData, ErrorCorrectionDataLength, 2,
                                             "[asflib 43 ]SetASFStreamPropertiesObject UlxAllocMem mem: %d at tick:%d\n");
    }
    TimeOffset = 0;
    Reserved = 0;
    m_tObjectID = AsfGuid(ASF_GUID_STREAM_PROPERTIES);
    // Computed last, because it needs both data lengths. A head of 78 bytes with 28 type-specific
    // and 8 error correction bytes gives 114. The cast makes the addition 64-bit.
    m_qwObjectSize = (u64)ASF_STREAM_PROPERTIES_HEAD + TypeSpecificDataLength + ErrorCorrectionDataLength;
    return MF_OK;
}

// Writes in the order in which the Read method reads. The consistency tests come after the fixed
// fields have gone out, so a return of 0 can leave part of the object in the buffer; the buffer
// contents must not be used then.
u16 CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject()
{
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteGUID(&StreamType) &&
          WriteGUID(&ErrorCorrectionType) && WriteU64(&TimeOffset) && WriteU32(&TypeSpecificDataLength) &&
          WriteU32(&ErrorCorrectionDataLength) && WriteU16(&Flags) && WriteU32(&Reserved))) {
        return 0;
    }
    if (TypeSpecificDataLength) {
        // Decides which member holds the type-specific data: the audio structure, the video
        // structure or the raw block.
        s32 nType = LookupGUID(&StreamType, nullptr);
        if (nType == ASF_GUID_AUDIO_MEDIA) {
            TAsfAudioMediaType &t = m_AudioMediaType;
            if (!(WriteU16(&t.CodecID_FormatTag) && WriteU16(&t.NumberOfChannels) && WriteU32(&t.SamplesPerSecond) &&
                  WriteU32(&t.AverageNumberOfBytesPerSecond) && WriteU16(&t.BlockAlignment) &&
                  WriteU16(&t.BitsPerSample) && WriteU16(&t.CodecSpecificDataSize))) {
                return 0;
            }
            // The match must be exact, where ReadAudio lets padding pass: 18 fixed and 9 codec
            // bytes need a length of 27.
            if (TypeSpecificDataLength != (u32)ASF_AUDIO_TYPE_SPECIFIC + t.CodecSpecificDataSize) {
                if (m_wDumpFlag) {
                    MfPrint("CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject - "
                            "m_AudioMediaType.CodecSpecificDataSize: %d\n",
                            t.CodecSpecificDataSize);
                }
                return 0;
            }
            /* Declared bytes that were never given would leave the object short. */
            if (t.CodecSpecificDataSize && !WriteBytes(t.pbyCodecSpecificData, t.CodecSpecificDataSize)) {
                return 0;
            }
        } else if (nType == ASF_GUID_VIDEO_MEDIA) {
            TAsfVideoMediaType &t = m_VideoMediaType;
            TAsfBitmapHeader &b = t.FormatData;
            if (!(WriteU32(&t.EncodedImageWidth) && WriteU32(&t.EncodedImageHeight) && WriteU8(&t.ReservedFlags) &&
                  WriteU16(&t.FormatDataSize) && WriteU32(&b.FormatDataSize) && WriteU32(&b.ImageWidth) &&
                  WriteU32(&b.ImageHeight) && WriteU16(&b.Reserved) && WriteU16(&b.BitsPerPixelCount) &&
                  WriteU32(&b.CompressionID) && WriteU32(&b.ImageSize) && WriteU32(&b.HorizontalPixelsPerMeter) &&
                  WriteU32(&b.VerticalPixelsPerMeter) && WriteU32(&b.ColorsUsedCount) &&
                  WriteU32(&b.ImportantColorsCount))) {
                return 0;
            }
            // The same relation as in ReadVideo. It also guarantees that the codec length computed
            // below is not negative.
            if ((u64)TypeSpecificDataLength != (u64)b.FormatDataSize + 11 ||
                b.FormatDataSize < ASF_BITMAP_HEADER_SIZE) {
                if (m_wDumpFlag) {
                    MfPrint("CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject - "
                            "m_VideoMediaType.FormatDataSize: %d\n",
                            (int)b.FormatDataSize);
                }
                return 0;
            }
            // A size equal to the bitmap header means no codec data, and nothing more is written.
            if (b.FormatDataSize > ASF_BITMAP_HEADER_SIZE &&
                !WriteBytes(t.pbyCodecSpecificData, b.FormatDataSize - ASF_BITMAP_HEADER_SIZE)) {
                return 0;
            }
        } else if (!WriteBytes(m_pbyTypeSpecificData, TypeSpecificDataLength)) {
            return 0;
        }
    }
    if (ErrorCorrectionDataLength) {
        // The type matters only for this message; the bytes are written from the raw block
        // whatever the type is.
        if (m_wDumpFlag && LookupGUID(&ErrorCorrectionType, nullptr) == ASF_GUID_NO_ERROR_CORRECTION) {
            MfPrint("CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject - ErrorCorrectionType: %s\n",
                    "ASF_No_Error_Correction");
        }
        if (!WriteBytes(m_pbyErrorCorrectionData, ErrorCorrectionDataLength)) {
            return 0;
        }
    }
    return 1;
}

void CVxvASFStreamPropertiesObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    // Returns early because the closing DumpPrint does not look at the flag. It also saves the
    // GUID lookups when dumping is off.
    if (!w) {
        return;
    }
    DumpLine(w, CLS_SP, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_SP, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_SP, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpGuidField(w, CLS_SP, "StreamType: ", StreamType, true);
    DumpGuidField(w, CLS_SP, "ErrorCorrectionType: ", ErrorCorrectionType, true);
    DumpLine(w, CLS_SP, "TimeOffset: %llu\n", (unsigned long long)TimeOffset);
    DumpLine(w, CLS_SP, "TypeSpecificDataLength: %d\n", (int)TypeSpecificDataLength);
    DumpLine(w, CLS_SP, "ErrorCorrectionDataLength: %d\n", (int)ErrorCorrectionDataLength);
    DumpLine(w, CLS_SP, "Flags: %d\n", Flags);
    DumpLine(w, CLS_SP, "Reserved: %d\n", (int)Reserved);
    // Prints the one structure that belongs to the stream type. Raw data of other types is not
    // printed, only its length above.
    if (IsGuid(StreamType, ASF_GUID_AUDIO_MEDIA)) {
        const TAsfAudioMediaType &t = m_AudioMediaType;
        DumpLine(w, CLS_SP, "StreamType Name: %s\n", "ASF_Audio_Media");
        DumpLine(w, CLS_SP, "CodecID_FormatTag: %d\n", t.CodecID_FormatTag);
        DumpLine(w, CLS_SP, "NumberOfChannels: %d\n", t.NumberOfChannels);
        DumpLine(w, CLS_SP, "SamplesPerSecond: %d\n", (int)t.SamplesPerSecond);
        DumpLine(w, CLS_SP, "AverageNumberOfBytesPerSecond: %d\n", (int)t.AverageNumberOfBytesPerSecond);
        DumpLine(w, CLS_SP, "BlockAlignment: %d\n", t.BlockAlignment);
        DumpLine(w, CLS_SP, "BitsPerSample: %d\n", t.BitsPerSample);
        DumpLine(w, CLS_SP, "CodecSpecificDataSize: %d\n", t.CodecSpecificDataSize);
    } else if (IsGuid(StreamType, ASF_GUID_VIDEO_MEDIA)) {
        const TAsfVideoMediaType &t = m_VideoMediaType;
        const TAsfBitmapHeader &b = t.FormatData;
        DumpLine(w, CLS_SP, "StreamType Name: %s\n", "ASF_Video_Media");
        DumpLine(w, CLS_SP, "EncodedImageWidth: %d\n", (int)t.EncodedImageWidth);
        DumpLine(w, CLS_SP, "EncodedImageHeight: %d\n", (int)t.EncodedImageHeight);
        DumpLine(w, CLS_SP, "ReservedFlags: %d\n", t.ReservedFlags);
        DumpLine(w, CLS_SP, "FormatDataSize: %d\n", t.FormatDataSize);
        DumpLine(w, CLS_SP, "FormatData.FormatDataSize: %d\n", (int)b.FormatDataSize);
        DumpLine(w, CLS_SP, "FormatData.ImageWidth: %d\n", (int)b.ImageWidth);
        DumpLine(w, CLS_SP, "FormatData.ImageHeight: %d\n", (int)b.ImageHeight);
        DumpLine(w, CLS_SP, "FormatData.Reserved: %d\n", b.Reserved);
        DumpLine(w, CLS_SP, "FormatData.BitsPerPixelCount: %d\n", b.BitsPerPixelCount);
        DumpLine(w, CLS_SP, "FormatData.CompressionID: %d\n", (int)b.CompressionID);
        DumpLine(w, CLS_SP, "FormatData.ImageSize: %d\n", (int)b.ImageSize);
        DumpLine(w, CLS_SP, "FormatData.HorizontalPixelsPerMeter: %d\n", (int)b.HorizontalPixelsPerMeter);
        DumpLine(w, CLS_SP, "FormatData.VerticalPixelsPerMeter: %d\n", (int)b.VerticalPixelsPerMeter);
        DumpLine(w, CLS_SP, "FormatData.ColorsUsedCount: %d\n", (int)b.ColorsUsedCount);
        DumpLine(w, CLS_SP, "FormatData.ImportantColorsCount: %d\n", (int)b.ImportantColorsCount);
    } else {
        DumpLine(w, CLS_SP, "StreamType Name: %s\n", "Other StreamType!");
    }
    // These values come from parsing, so they are filled after a read and zero after
    // SetASFStreamPropertiesObject.
    if (IsGuid(ErrorCorrectionType, ASF_GUID_AUDIO_SPREAD)) {
        DumpLine(w, CLS_SP, "ErrorCorrectionType Name: %s\n", "ASF_Audio_Spread");
        DumpLine(w, CLS_SP, "Span: %d\n", m_SpreadAudio.Span);
        DumpLine(w, CLS_SP, "VirtualPacketLength: %d\n", m_SpreadAudio.VirtualPacketLength);
        DumpLine(w, CLS_SP, "VirtualChunkLength: %d\n", m_SpreadAudio.VirtualChunkLength);
        DumpLine(w, CLS_SP, "SilenceDataLength: %d\n", m_SpreadAudio.SilenceDataLength);
    } else if (IsGuid(ErrorCorrectionType, ASF_GUID_NO_ERROR_CORRECTION)) {
        DumpLine(w, CLS_SP, "ErrorCorrectionType Name: %s\n", "ASF_No_Error_Correction");
    } else {
        DumpLine(w, CLS_SP, "ErrorCorrectionType Name: %s\n", "ErrorCorrectionType Cannot be recognised");
    }
    DumpPrint("\n");
}

/* ---- Stream Bitrate Properties ---- */

CVxvASFStreamBitratePropertiesObject::CVxvASFStreamBitratePropertiesObject() : m_pbyRecords(nullptr)
{
    // The pointer is nulled in the initialiser list because ResetObject hands it to AsfFree first.
    ResetObject();
}

CVxvASFStreamBitratePropertiesObject::~CVxvASFStreamBitratePropertiesObject()
{
    ResetObject();
}

// Releases the records and returns to an empty object with no buffer bound. The count is cleared
// along with the block, as GetRecord relies on both.
void CVxvASFStreamBitratePropertiesObject::ResetObject()
{
    AsfFree(&m_pbyRecords);
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    BitrateRecordsCount = 0;
}

// Keeps the records in their packed file form, and GetRecord decodes them on demand. A record has
// 6 bytes, 2 of flags and 4 of bitrate.
u16 CVxvASFStreamBitratePropertiesObject::ReadASFStreamBitratePropertiesObject()
{
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadU16(&BitrateRecordsCount))) {
        return 0;
    }
    if (BitrateRecordsCount == 0) {
        // Without this, records of an earlier read would remain; in the other case ReadIntoNew
        // replaces the old block itself.
        AsfFree(&m_pbyRecords);
        return 1;
    }
    // The largest count, 65535, gives 393210 bytes, which fits a u32. No spare bytes are asked
    // for.
    return ReadIntoNew(&m_pbyRecords, (u32)BitrateRecordsCount * 6, 0,
                       "[asflib 32 ]ReadASFStreamBitratePropertiesObject UlxAllocMem mem: %d at tick:%d\n");
}

u16 CVxvASFStreamBitratePropertiesObject::WriteASFStreamBitratePropertiesObject()
{
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteU16(&BitrateRecordsCount))) {
        return 0;
    }
    // With no records the object ends after the count, and the possibly null pointer is not used.
    return BitrateRecordsCount == 0 || WriteBytes(m_pbyRecords, (u32)BitrateRecordsCount * 6);
}

// pbyRecords must already hold wCount packed 6-byte little-endian records, since they are copied
// without conversion. The old records are released first, even when a null pointer then makes the
// call return 0. A null pointer is refused for a count of 0 as well.
u16 CVxvASFStreamBitratePropertiesObject::SetASFStreamBitratePropertiesObject(const u8 *pbyRecords, u16 wCount)
{
    AsfFree(&m_pbyRecords);
    if (!pbyRecords) {
        return 0;
    }
    m_tObjectID = AsfGuid(ASF_GUID_STREAM_BITRATE);
    BitrateRecordsCount = wCount;
    if (wCount) {
        m_pbyRecords = CopyToNew(pbyRecords, (u32)wCount * 6, 0,
                                 "[asflib 33 ]SetASFStreamBitratePropertiesObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyRecords) {
            // Keeps the count in step with the missing block, so that later calls see an empty
            // list.
            BitrateRecordsCount = 0;
            return 0;
        }
    }
    // 24 bytes of object head and 2 of count, then 6 for each record: two records give 38.
    m_qwObjectSize = 26 + 6 * (u64)wCount;
    return 1;
}

// Decodes one record by its zero-based index. Either output may be null when it is not wanted, and
// on a return of 0 neither is touched.
u16 CVxvASFStreamBitratePropertiesObject::GetRecord(u16 wIndex, u16 *pwFlags, u32 *pdwBitrate) const
{
    if (!m_pbyRecords || wIndex >= BitrateRecordsCount) {
        return 0;
    }
    // Record 2 starts at byte 12. The values are put together byte by byte, so alignment and the
    // byte order of the machine do not matter: 01 00 00 FA 00 00 gives flags 1 and bitrate 64000.
    const u8 *p = m_pbyRecords + 6 * (u32)wIndex;
    if (pwFlags) {
        *pwFlags = (u16)(p[0] | (p[1] << 8));
    }
    if (pdwBitrate) {
        *pdwBitrate = (u32)p[2] | ((u32)p[3] << 8) | ((u32)p[4] << 16) | ((u32)p[5] << 24);
    }
    return 1;
}

void CVxvASFStreamBitratePropertiesObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_SB, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_SB, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_SB, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpLine(w, CLS_SB, "BitrateRecordsCount: %d\n", BitrateRecordsCount);
    for (u16 i = 0; i < BitrateRecordsCount; i++) {
        // Given values beforehand, so the lines below print zeros if GetRecord refuses the index.
        u16 wFlags = 0;
        u32 dwRate = 0;
        GetRecord(i, &wFlags, &dwRate);
        DumpLine(w, CLS_SB, "BitrateRecordsCount No. [ %d ]\n", i);
        DumpLine(w, CLS_SB, "BitrateRecord Flags [ %d ]\n", wFlags);
        DumpLine(w, CLS_SB, "BitrateRecord AverageBitrate [ %d ]\n", (int)dwRate);
    }
    DumpPrint("\n");
}

/* ---- Error Correction ---- */

CVxvASFErrorCorrectionObject::CVxvASFErrorCorrectionObject() : m_pbyErrorCorrectionData(nullptr)
{
    // Clears the silence pointer, which ResetObject frees before it clears this structure itself.
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
    ResetObject();
}

CVxvASFErrorCorrectionObject::~CVxvASFErrorCorrectionObject()
{
    ResetObject();
}

void CVxvASFErrorCorrectionObject::ResetObject()
{
    AsfFree(&m_pbyErrorCorrectionData);
    // Must come before the memset of m_SpreadAudio below, which would lose the pointer.
    AsfFree(&m_SpreadAudio.pbySilenceData);
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    memset(&ErrorCorrectionType, 0, sizeof(ErrorCorrectionType));
    ErrorCorrectionDataLength = 0;
    memset(&m_SpreadAudio, 0, sizeof(m_SpreadAudio));
}

// Reads the head, the type and the data length, 24 + 16 + 4 = 44 bytes, then the data by type.
// Audio spread goes into m_SpreadAudio and the rest into a raw block. Unlike in the stream
// properties, a type that is not recognised makes the read return 0.
u16 CVxvASFErrorCorrectionObject::ReadASFErrorCorrectionObject()
{
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadGUID(&ErrorCorrectionType, 0) &&
          ReadU32(&ErrorCorrectionDataLength))) {
        return 0;
    }
    // An object without data is complete at this point, whatever its type.
    if (ErrorCorrectionDataLength == 0) {
        return 1;
    }
    s32 nType = LookupGUID(&ErrorCorrectionType, nullptr);
    if (nType == ASF_GUID_AUDIO_SPREAD) {
        TAsfSpreadAudio &t = m_SpreadAudio;
        if (!(ReadU8(&t.Span) && ReadU16(&t.VirtualPacketLength) && ReadU16(&t.VirtualChunkLength) &&
              ReadU16(&t.SilenceDataLength))) {
            return 0;
        }
        // Head and silence data must fill the declared length exactly: 7 + 1 = 8 for one silence
        // byte.
        if (ErrorCorrectionDataLength != (u32)ASF_SPREAD_HEAD + t.SilenceDataLength) {
            if (m_wDumpFlag) {
                MfPrint("CVxvASFErrorCorrectionObject::ReadASFErrorCorrectionObject - m_SpreadAudio.SilenceDataLength: "
                        "%d\n",
                        t.SilenceDataLength);
            }
            return 0;
        }
        // Succeeds without a block when there is no silence data; otherwise the result is that of
        // the read.
        return t.SilenceDataLength == 0 ||
               ReadIntoNew(&t.pbySilenceData, t.SilenceDataLength, 2, "[asflib 58 ] UlxAllocMem *** mem: %d at tick:%d\n");
    }
    if (nType == ASF_GUID_NO_ERROR_CORRECTION) {
        if (m_wDumpFlag) {
            MfPrint("CVxvASFErrorCorrectionObject::ReadASFErrorCorrectionObject - ErrorCorrectionType: %s\n",
                    "ASF_No_Error_Correction");
        }
        return ReadIntoNew(&m_pbyErrorCorrectionData, ErrorCorrectionDataLength, 2,
                           "[asflib 59 ] UlxAllocMem *** mem: %d at tick:%d\n");
    }
    // The result is not looked at, because this path returns 0 either way. Bytes that could be
    // read stay in m_pbyErrorCorrectionData until they are replaced or the object is reset.
    ReadIntoNew(&m_pbyErrorCorrectionData, ErrorCorrectionDataLength, 2,
                "[asflib 60 ] UlxAllocMem *** mem: %d at tick:%d\n");
    if (m_wDumpFlag) {
        MfPrint("CVxvASFErrorCorrectionObject::ReadASFErrorCorrectionObject - ErrorCorrectionType Cannot be "
                "recognised\n");
    }
    return 0;
}

void CVxvASFErrorCorrectionObject::DumpObject()
{
    // The flag is tested once here, since the last DumpPrint would print regardless of it.
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_EC, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_EC, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_EC, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpGuidField(w, CLS_EC, "ErrorCorrectionType: ", ErrorCorrectionType, true);
    // The number printed under this label is ErrorCorrectionDataLength.
    DumpLine(w, CLS_EC, "CommamdsCount: %d\n", (int)ErrorCorrectionDataLength);
    // Printed for every type; the four values are zero if no audio spread has been read since the
    // last reset.
    DumpLine(w, CLS_EC, "Span: %d\n", m_SpreadAudio.Span);
    DumpLine(w, CLS_EC, "VirtualPacketLength: %d\n", m_SpreadAudio.VirtualPacketLength);
    DumpLine(w, CLS_EC, "VirtualChunkLength: %d\n", m_SpreadAudio.VirtualChunkLength);
    DumpLine(w, CLS_EC, "SilenceDataLength: %d\n", m_SpreadAudio.SilenceDataLength);
    DumpPrint("\n");
}
