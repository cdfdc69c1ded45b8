/*
 * What a recording's header says about the file and its streams: the File
 * Properties, Stream Properties, Stream Bitrate Properties and (read only)
 * Error Correction objects.
 */
#ifndef MEDIAFILE_ASFPROPOBJECTS_H
#define MEDIAFILE_ASFPROPOBJECTS_H

#include "asf/asfobjectunit.h"
#include "mediafile/asfrecords.h"
#include "mediafile/vxmfileif.h"

#define ASF_FILE_PROPERTIES_SIZE 104
#define ASF_STREAM_PROPERTIES_HEAD 78
#define ASF_AUDIO_TYPE_SPECIFIC 18
#define ASF_VIDEO_TYPE_SPECIFIC 51
#define ASF_BITMAP_HEADER_SIZE 40
#define ASF_SPREAD_HEAD 7
/* Packet size and flags of the header written while a recording is open. */
#define ASF_PROVISIONAL_PACKET_SIZE 8000
#define ASF_PROVISIONAL_FLAGS 9
#define ASF_FINAL_FLAGS 2

class CVxvASFFilePropertiesObject : public CVxvASFObjectUnit {
public:
    CVxvASFFilePropertiesObject();
    ~CVxvASFFilePropertiesObject() override;

    u16 ReadObject() override { return ReadASFFilePropertiesObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    u16 ReadASFFilePropertiesObject();
    u16 WriteASFFilePropertiesObject();
    /* wProvisional: writing has not ended yet. */
    u16 SetASFFilePropertiesObject(const TASFFileProperty *ptRecord, u16 wProvisional);
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    TAsfGuid FileID;
    u64 FileSize;
    u64 CreateDate;
    u64 DataPacketsCount;
    u64 PlayDuration;
    u64 SendDuration;
    u64 Preroll;
    u32 Flags;
    u32 MinimumDataPacketSize;
    u32 MaximumDataPacketSize;
    u32 MaximumBitrate;
    u32 m_dwNewFileId; /* 1 until the file's File ID is made */
};

struct TAsfAudioMediaType {
    u16 CodecID_FormatTag;
    u16 NumberOfChannels;
    u32 SamplesPerSecond;
    u32 AverageNumberOfBytesPerSecond;
    u16 BlockAlignment;
    u16 BitsPerSample;
    u16 CodecSpecificDataSize;
    u8 *pbyCodecSpecificData;
};

struct TAsfBitmapHeader {
    u32 FormatDataSize;
    u32 ImageWidth;
    u32 ImageHeight;
    u16 Reserved;
    u16 BitsPerPixelCount;
    u32 CompressionID;
    u32 ImageSize;
    u32 HorizontalPixelsPerMeter;
    u32 VerticalPixelsPerMeter;
    u32 ColorsUsedCount;
    u32 ImportantColorsCount;
};

struct TAsfVideoMediaType {
    u32 EncodedImageWidth;
    u32 EncodedImageHeight;
    u8 ReservedFlags;
    u16 FormatDataSize;
    TAsfBitmapHeader FormatData;
    u8 *pbyCodecSpecificData; /* FormatData.FormatDataSize - 40 bytes */
};

struct TAsfSpreadAudio {
    u8 Span;
    u16 VirtualPacketLength;
    u16 VirtualChunkLength;
    u16 SilenceDataLength;
    u8 *pbySilenceData;
};

class CVxvASFStreamPropertiesObject : public CVxvASFObjectUnit {
public:
    CVxvASFStreamPropertiesObject();
    ~CVxvASFStreamPropertiesObject() override;

    u16 ReadObject() override { return ReadASFStreamPropertiesObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* Each read leaves exactly this stream's data; the previous stream's
     * buffers are released. */
    u16 ReadASFStreamPropertiesObject();
    u16 WriteASFStreamPropertiesObject();
    /* 0 on success, 6 for a null record. */
    u16 SetASFStreamPropertiesObject(const TStreamProperty *ptStream);
    void FreeTypeSpecificData();
    void ResetObject();

    u8 GetStreamNumber() const { return (u8)(Flags & 0x7F); }

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    TAsfGuid StreamType;
    TAsfGuid ErrorCorrectionType;
    u64 TimeOffset;
    u32 TypeSpecificDataLength;
    u32 ErrorCorrectionDataLength;
    u16 Flags;
    u32 Reserved;
    u8 *m_pbyTypeSpecificData;    /* streams other than audio and video */
    u8 *m_pbyErrorCorrectionData; /* raw error-correction data */
    TAsfAudioMediaType m_AudioMediaType;
    TAsfVideoMediaType m_VideoMediaType;
    TAsfSpreadAudio m_SpreadAudio;

private:
    u16 ReadAudio();
    u16 ReadVideo();
    u16 ReadErrorCorrection();
};

class CVxvASFStreamBitratePropertiesObject : public CVxvASFObjectUnit {
public:
    CVxvASFStreamBitratePropertiesObject();
    ~CVxvASFStreamBitratePropertiesObject() override;

    u16 ReadObject() override { return ReadASFStreamBitratePropertiesObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    u16 ReadASFStreamBitratePropertiesObject();
    u16 WriteASFStreamBitratePropertiesObject();
    /* pbyRecords: wCount records of 6 bytes in file order (Flags u16 with
     * the stream number, AverageBitrate u32). */
    u16 SetASFStreamBitratePropertiesObject(const u8 *pbyRecords, u16 wCount);
    void ResetObject();

    /* Record i: its flags and average bitrate. */
    u16 GetRecord(u16 wIndex, u16 *pwFlags, u32 *pdwBitrate) const;

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u16 BitrateRecordsCount;
    u8 *m_pbyRecords;
};

class CVxvASFErrorCorrectionObject : public CVxvASFObjectUnit {
public:
    CVxvASFErrorCorrectionObject();
    ~CVxvASFErrorCorrectionObject() override;

    u16 ReadObject() override { return ReadASFErrorCorrectionObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* An unknown error-correction type fails the read. */
    u16 ReadASFErrorCorrectionObject();
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    TAsfGuid ErrorCorrectionType;
    u32 ErrorCorrectionDataLength;
    u8 *m_pbyErrorCorrectionData;
    TAsfSpreadAudio m_SpreadAudio;
};

#endif
