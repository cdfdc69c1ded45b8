/*
 * The codec handler of one track of an MP4 recording being written: what
 * the track writer does not know of its codec. It turns a frame handed to
 * WriteSample into the bytes of one sample, and writes the track's sample
 * entry into 'stsd' from what it has seen of the stream so far.
 */
#ifndef MEDIAFILE_WRITEHANDLER_H
#define MEDIAFILE_WRITEHANDLER_H

#include "mediafile/vxmfileif.h"
#include "mp4/writeratom.h"

/* What a handler reports of one sample. */
struct TSampleWriteInfo {
    u32 dwBytesWritten;
    u8 byKeyFrame; /* set by the track writer; handlers leave it alone */
};

/* Four characters as a stream property stores them: the first in the low byte. */
constexpr u32 FourCCLE(const char (&sz)[5])
{
    return (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
}

/* A frame that holds no NAL unit. */
#define MP4_ERR_BAD_FRAME 22

class IWriteTypeHandler {
public:
    virtual ~IWriteTypeHandler() {}
    /* 'vide' or 'soun'. */
    virtual u32 GetHandlerType() = 0;
    virtual void WriteTrackBoxes(CWriterAtom *pTrak) = 0;
    virtual bool IsVideo() = 0;
    virtual bool IsAudio() = 0;
    /* One sample entry box into pStsd, from what the handler has stored so far. */
    virtual void WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale) = 0;
    virtual u32 GetDefaultRate() = 0;
    virtual u32 GetTimeScale() = 0;
    virtual u32 GetWidth() = 0;
    virtual u32 GetHeight() = 0;
    /* 100-ns units. */
    virtual u64 GetDefaultDuration() { return 10000000ull / GetDefaultRate(); }
    /* Writes one frame into the open media-data box; 0 on success. */
    virtual u32 WriteSampleData(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize, TSampleWriteInfo *ptInfo)
    {
        ptInfo->dwBytesWritten = dwSize;
        return (u32)pOut->Write(pbyData, dwSize);
    }
    /* Holds the place of a hint-track operation; nothing calls it. */
    virtual u32 WriteHintSample(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize, TSampleWriteInfo *ptInfo,
                                u32 dwArg1, u32 dwArg2)
    {
        (void)dwArg1;
        (void)dwArg2;
        return IWriteTypeHandler::WriteSampleData(pOut, pbyData, dwSize, ptInfo);
    }
};

/* The handler for a stream, or null when its codec has none (logged). The
 * handler keeps its own copy of the property. */
IWriteTypeHandler *CreateWriteTypeHandler(const TStreamProperty *ptProperty);

/* The 78 bytes of a visual sample entry after its box header. */
struct TVisualEntry {
    u16 wDataRefIndex;
    u16 wWidth;
    u16 wHeight;
    const char *szCompressor; /* null: all zero; else a length-prefixed text */
    u16 wDepth;
};
s32 WriteVisualEntry(CWriterAtom *pEntry, const TVisualEntry &tEntry);

/* The 28 bytes of an audio sample entry after its box header. */
s32 WriteAudioEntry(CWriterAtom *pEntry, const TStreamProperty &tProperty, u32 dwDataRefIndex, u32 dwTimeScale,
                    bool bWave);

/* 'esds': version and flags, then ES_Descriptor holding a decoder
 * configuration of byObjectType / byStreamByte with the decoder-specific
 * bytes, and the MP4-file SL configuration. */
s32 WriteEsds(CWriterAtom *pParent, u32 dwEsId, u8 byObjectType, u8 byStreamByte, const u8 *pbyDecoderInfo,
              u32 dwDecoderInfoLen);

#endif
