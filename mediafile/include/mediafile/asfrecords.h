/*
 * Records of the ASF format that cross the reader and writer interfaces: the
 * file properties, the content description and the private "qmz" header that
 * the system's own recordings carry in front of the ASF data.
 */
#ifndef MEDIAFILE_ASFRECORDS_H
#define MEDIAFILE_ASFRECORDS_H

#include "ulx/ulxtypes.h"

struct TASFFileProperty {
    u64 qwFileSize;
    u64 qwCreationDate;     /* 100 ns since 1601, local time */
    u64 qwDataPacketsCount;
    u64 qwPlayDuration;     /* 100 ns */
    u64 qwSendDuration;     /* 100 ns */
    u64 qwPreroll;          /* ms */
    u32 dwBroadcastFlag;    /* Flags AND 1 */
    u32 dwDataPacketSize;   /* maximum data packet size */
    u32 dwMaximumBitrate;
    u16 wAudioStreamCount;  /* set by the writer only */
    u16 wVideoStreamCount;  /* set by the writer only */
};

/* Lengths are bytes of UTF-16LE text, as the Content Description Object keeps them. */
struct TContentDescription {
    u16 wTitleLength;
    u16 wAuthorLength;
    u16 wCopyrightLength;
    u16 wDescriptionLength;
    u16 *pwTitle;
    u16 *pwAuthor;
    u16 *pwCopyright;
    u16 *pwDescription;
};

#define QMZ_MAGIC 0x465A4D51u /* "QMZF" in file order */
#define QMZ_VERSION 1
#define QMZ_DECODER_ID 3
#define QMZ_FIXED_LENGTH 12
#define QMZ_MAX_EXTRA 1024

struct TQmzFileHeader {
    u32 dwMagic;
    u16 wVersion;
    u16 wHeaderLength; /* in the file: 12 + extra data length */
    u16 wReserved;
    u16 wDecoderId;
    u16 wExtraLength;
    u8 abyExtra[QMZ_MAX_EXTRA];
};

#endif
