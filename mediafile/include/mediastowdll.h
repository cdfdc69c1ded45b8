/*
 * libmediastowdll.so: recordings (MP4 and ASF) written, repaired and read
 * through a flat C API. Every function returns 0 for success or a result
 * code; 11 answers a null or unknown handle or a missing argument. Handles
 * are 32-bit numbers that stay valid until the call that releases them.
 *
 * Call File_VxmFileStartUp once before the first reader or writer and
 * File_VxmFileCleanUp once for each start-up.
 */
#ifndef MEDIASTOWDLL_H
#define MEDIASTOWDLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEDIASTOW_API __attribute__((visibility("default")))

/* ---- records exchanged with readers and writers ---- */

typedef struct TVxmAudioMediaInfo {
    uint16_t wCodecID_FormatTag; /* wave format tag */
    uint16_t wNumberOfChannels;
    uint32_t dwSamplesPerSecond;
    uint32_t dwAverageNumberOfBytesPerSecond;
    uint16_t wBlockAlignment;
    uint16_t wBitsPerSample;
    uint16_t wCodecSpecificDataSize;
    uint8_t *pbyCodecSpecificData;
} TVxmAudioMediaInfo;

typedef struct TVxmVideoMediaInfo {
    uint32_t dwEncodedImageWidth;
    uint32_t dwEncodedImageHeight;
    uint16_t wFormatDataSize;
    /* bitmap information header */
    uint32_t dwFormatDataSize;
    uint32_t dwImageWidth;
    uint32_t dwImageHeight;
    uint16_t wReserved;
    uint16_t wBitsPerPixelCount;
    uint32_t dwCompressionID; /* four-character code, first character in the lowest byte */
    uint32_t dwImageSize;
    uint32_t dwHorizontalPixelsPerMeter;
    uint32_t dwVerticalPixelsPerMeter;
    uint32_t dwColorsUsedCount;
    uint32_t dwImportantColorsCount;
    uint8_t *pbyCodecSpecificData; /* dwFormatDataSize - 40 bytes */
} TVxmVideoMediaInfo;

typedef struct TVxmOtherMediaInfo {
    uint32_t dwDataLength;
    uint8_t *pbyData;
} TVxmOtherMediaInfo;

/* wStreamType: 0 audio, 1 video, 7 other. */
typedef struct TStreamProperty {
    uint16_t wStreamType;
    uint8_t byStreamNumber; /* 1 to 127 */
    uint32_t dwErrorCorrectionType; /* 0 none, 1 audio spread, 2 other */
    uint32_t dwErrorCorrectionDataLength;
    uint8_t *pbyErrorCorrectionData;
    uint32_t dwEncryptedContentFlag;
    uint32_t dwBitrate;
    uint32_t dwFrameRate;
    uint32_t dwFrameCount;
    union {
        TVxmAudioMediaInfo tAudioMediaInfo;
        TVxmVideoMediaInfo tVideoMediaInfo;
        TVxmOtherMediaInfo tOtherMediaInfo;
    };
} TStreamProperty;

/* The frame a reader hands out; its fields follow each other without gaps. */
#pragma pack(push, 1)
typedef struct TFrameData {
    uint8_t byStreamNumber;
    uint32_t dwFrameID;
    uint32_t bKeyFrame;
    uint32_t dwTimeStamp; /* ms */
    uint32_t dwFrameSize;
    uint8_t *pbyFrameData; /* owned by the reader, valid until its next frame */
} TFrameData;
#pragma pack(pop)

/* (user value, play state, time of the frame in ms, frame), on the timer
 * thread that paces the reader. */
typedef void (*TFrameCallback)(void *pUser, uint32_t dwPlayState, uint32_t dwFrameTime, TFrameData *ptFrame);

typedef struct TASFFileProperty {
    uint64_t qwFileSize;
    uint64_t qwCreationDate;     /* 100 ns since 1601, local time */
    uint64_t qwDataPacketsCount;
    uint64_t qwPlayDuration;     /* 100 ns */
    uint64_t qwSendDuration;     /* 100 ns */
    uint64_t qwPreroll;          /* ms */
    uint32_t dwBroadcastFlag;    /* Flags AND 1 */
    uint32_t dwDataPacketSize;   /* maximum data packet size */
    uint32_t dwMaximumBitrate;
    uint16_t wAudioStreamCount;  /* set by the writer only */
    uint16_t wVideoStreamCount;  /* set by the writer only */
} TASFFileProperty;

/* Lengths are bytes of UTF-16LE text, as the Content Description Object keeps them. */
typedef struct TContentDescription {
    uint16_t wTitleLength;
    uint16_t wAuthorLength;
    uint16_t wCopyrightLength;
    uint16_t wDescriptionLength;
    uint16_t *pwTitle;
    uint16_t *pwAuthor;
    uint16_t *pwCopyright;
    uint16_t *pwDescription;
} TContentDescription;

/* The private header in front of the ASF data of the system's recordings. */
typedef struct TQmzFileHeader {
    uint32_t dwMagic;       /* "QMZF" in file order */
    uint16_t wVersion;      /* 1 */
    uint16_t wHeaderLength; /* in the file: 12 + extra data length */
    uint16_t wReserved;
    uint16_t wDecoderId;    /* 3 */
    uint16_t wExtraLength;
    uint8_t abyExtra[1024];
} TQmzFileHeader;

/* ---- writing ---- */

/* pOptions: MP4, a block whose first 32-bit word 1 writes the private prefix;
 * ASF, a TQmzFileHeader or null. dwCreateTime: seconds since 1970. The writer
 * is chosen by the path's extension (".asf"; ".mp4", ".m4a", ".aac"). */
MEDIASTOW_API uint32_t VxmFile_Open(const char *szPath, void *pOptions, uint32_t dwCreateTime, uint32_t *pdwHandle);
/* dwType: 0 ASF, 1 MP4. */
MEDIASTOW_API uint32_t VxmFile_OpenByType(const char *szPath, void *pOptions, uint32_t dwCreateTime,
                                          uint32_t *pdwHandle, uint32_t dwType);
MEDIASTOW_API uint32_t File_Open(const char *szPath, void *pOptions, uint32_t *pdwHandle);
MEDIASTOW_API uint32_t File_SetASFFileProperty(TASFFileProperty *ptProperty, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_SetContentProperty(TContentDescription *ptContent, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_AddStream(TStreamProperty *ptProperty, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_SetMp4MdatSize(uint32_t dwSize, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_SetMp4BufferSize(uint32_t dwSize, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_BeginWriting(uint32_t dwHandle);
/* pqwFilePos receives the file position of the sample (may be null). */
MEDIASTOW_API uint32_t File_WriteSample(uint8_t byStreamNumber, const uint8_t *pbyData, uint32_t dwSize,
                                        uint32_t bKeyFrame, uint32_t dwTimeStamp, uint32_t dwDuration,
                                        uint64_t *pqwFilePos, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_EndWriting(uint32_t dwHandle);
/* Closes and releases the writer. */
MEDIASTOW_API uint32_t File_Close(uint32_t dwHandle);
MEDIASTOW_API uint32_t File_AddDropFrameTime(uint32_t dwHandle, uint32_t dwValue);
MEDIASTOW_API uint32_t File_SetMoovFreq(uint32_t dwHandle, uint32_t dwValue);
MEDIASTOW_API uint32_t File_UpdateIndex(uint32_t dwHandle);

/* ---- repair of an interrupted MP4 recording ---- */
MEDIASTOW_API uint32_t File_Create_FixFile(uint32_t *pdwHandle);
MEDIASTOW_API uint32_t File_FixFile(uint32_t dwHandle, const char *szFileName, const char *szMoovName);
MEDIASTOW_API uint32_t File_Release_FixFile(uint32_t dwHandle);

/* ---- reading ---- */
MEDIASTOW_API uint32_t File_Create_Read(const char *szPath, uint32_t *pdwHandle);
MEDIASTOW_API uint32_t File_Create_ReadByType(uint32_t dwType, uint32_t *pdwHandle);
MEDIASTOW_API uint32_t File_Open_Read(const char *szPath, TFrameCallback pfCallback, void *pUser,
                                      TQmzFileHeader *ptHeader, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetASFFileProPerty(TASFFileProperty *ptProperty, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_CopyRight(uint32_t *pdwFlag, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetStreamTotal(uint16_t *pwCount, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetStreamPropertyRelativeFieldLenth(uint8_t byIndex, uint16_t *pwStreamType,
                                                                uint32_t *pdwErrorCorrectionLen,
                                                                uint16_t *pwCodecDataLen, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetStreamPropertyByIndex(uint8_t byIndex, TStreamProperty *ptProperty,
                                                     uint32_t dwHandle);
/* The result is the play-rate mode in force. */
MEDIASTOW_API uint32_t File_SetPlayRate(uint32_t dwMode, uint32_t dwFactor, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_Start(uint32_t dwStartMs, uint32_t dwHandle, uint32_t bCallback, uint32_t bKeyFrame);
MEDIASTOW_API uint32_t File_GetNextFrame(uint16_t *pwPlayState, TFrameData **pptFrame, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetLastKeyFrameTime(uint32_t *pdwMs, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_GetLastVideoFrameTime(uint32_t *pdwMs, uint32_t dwHandle);
MEDIASTOW_API uint32_t File_Pause(uint32_t dwHandle);
MEDIASTOW_API uint32_t File_Resume(uint32_t dwHandle);
MEDIASTOW_API uint32_t File_Stop(uint32_t dwHandle);
MEDIASTOW_API uint32_t File_Close_Read(uint32_t dwHandle);
/* Closes and releases the reader. */
MEDIASTOW_API uint32_t File_Release_Read(uint32_t dwHandle);

/* ---- start-up ---- */
MEDIASTOW_API void File_VxmFileStartUp(void);
MEDIASTOW_API void File_VxmFileCleanUp(void);

#ifdef __cplusplus
}
#endif

#endif
