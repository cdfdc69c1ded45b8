/*
 * What a track of an MP4 recording is, from its one sample entry: the
 * elementary type, the stream property the recording API hands out, the
 * codec configuration and the reader handler that turns samples into frames.
 */
#ifndef MEDIAFILE_ELEMENTTYPE_H
#define MEDIAFILE_ELEMENTTYPE_H

#include <string.h>

#include "mp4/readeratom.h"
#include "mp4/readhandler.h"

/* Elementary types; 1 to 7 are video. */
enum EMp4ElementaryType {
    MP4_ES_MPEG4 = 1,
    MP4_ES_H264 = 2,
    MP4_ES_H265 = 4,
    MP4_ES_SVAC = 5,
    MP4_ES_MJPG = 6,
    MP4_ES_AAC = 8,
    MP4_ES_AMR = 9,
    MP4_ES_OPUS = 10,
    MP4_ES_WAVE = 11
};

inline bool IsVideoElementaryType(s32 nType)
{
    return nType >= 1 && nType <= 7;
}

/* One per track; releasing it releases the handler and the configuration. */
struct TTrackMediaInfo {
    TTrackMediaInfo() : nElementaryType(0), dwConfigLength(0), qwAvgFrameDuration(0)
    {
        memset(&tProperty, 0, sizeof(tProperty));
    }
    s32 nElementaryType;
    CRefArray<u8> pbyConfig;
    u32 dwConfigLength;
    u64 qwAvgFrameDuration; /* 100-ns units */
    CRefPtr<IReaderHandler> pHandler;
    /* Its codec-data pointers point into pbyConfig. */
    TStreamProperty tProperty;
};

/* Fills the record from the sample entry and creates its handler (the
 * record holds none when that cannot be allocated); false with a log line
 * for an entry of another type or a descriptor that cannot be read. */
bool ParseElementType(TTrackMediaInfo *ptInfo, u64 qwAvgFrameDuration, CReaderAtom *pEntry);

/* The decoder-specific information of an 'esds' becomes the configuration. */
bool ParseDescriptor(TTrackMediaInfo *ptInfo, CReaderAtom *pEsds);

/* One MPEG-4 descriptor header within dwAvailable bytes; false when the
 * descriptor does not fit (size and header length 0 then). */
bool ParseDescriptorHeader(const u8 *pbyData, u32 dwAvailable, u8 *pbyTag, u32 *pdwHeaderLength, u32 *pdwSize,
                           const u8 **ppbyPayload);

#endif
