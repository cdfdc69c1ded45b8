/*
 * The index of an interrupted recording, rebuilt: the tracks and samples of
 * its last side copy, the samples its media data holds beyond that copy (or
 * all of them, found in the stream, where no copy exists), and the final
 * movie box made of them by the writer's own track code.
 */
#ifndef MEDIAFILE_MP4REPAIR_H
#define MEDIAFILE_MP4REPAIR_H

#include <string>
#include <vector>

#include "file/zidefile.h"

struct TRepairSample {
    u64 qwOffset;
    u32 dwSize;
    s32 nTime; /* ms from the movie's start */
    bool bKey;
};

/* How the samples of a track are told apart in the media data. */
enum ERepairKind {
    REPAIR_OPAQUE,     /* not at all: the scan stops before such a sample */
    REPAIR_NAL_H264,   /* length-prefixed units, access units by their headers */
    REPAIR_NAL_H265,
    REPAIR_NAL_SVAC,
    REPAIR_FIXED_SIZE, /* every sample dwFixedSize bytes */
    REPAIR_GAP         /* one sample fills the gap between two others */
};

struct TRepairTrack {
    u8 byStreamNumber = 0;
    u32 dwHandlerType = 0;
    u32 dwTimeScale = 0;
    u32 dwWidth = 0;
    u32 dwHeight = 0;
    std::vector<u8> abyEntry; /* the whole sample entry box of 'stsd' */
    std::vector<u8> abyParamSets; /* without an entry: the stream's, Annex B */
    ERepairKind eKind = REPAIR_OPAQUE;
    u32 dwFixedSize = 0;
    u32 dwMaxSize = 0;        /* the largest sample of the copy */
    s32 nFrameMs = 0;         /* the time between the copy's last two samples; 0: unknown */
    u32 dwEntryType = 0;      /* the sample entry's type */
    u16 wChannels = 0;        /* audio, from the sample entry */
    u16 wBits = 0;
    std::vector<TRepairSample> aSamples;
};

struct TRepairMovie {
    u64 qwCreationTime = 0; /* seconds since 1904 */
    std::vector<TRepairTrack> aTracks;
};

/* The tracks and samples of the side copy (a movie box at offset 0 of
 * szCopy), each track's samples up to the first whose bytes do not lie
 * before qwDataEnd; false when it cannot be read as one. */
bool ReadRepairCopy(const char *szCopy, u64 qwDataEnd, TRepairMovie *ptMovie);

/* A media-data box's payload: where its samples may lie. */
struct TDataRange {
    u64 qwStart;
    u64 qwEnd;
    bool bFixed; /* a box of declared size, whose unwritten tail reads as zeros */
};

/* Adds the samples that lie in the ranges after the copy's last one, in
 * file order, until the first that is cut off or cannot be told apart. A
 * movie without tracks gets its video track from the stream, when the data
 * starts with one. */
void ScanRepairData(CZideFile &tFile, u64 qwFileSize, const std::vector<TDataRange> &atRanges,
                    TRepairMovie *ptMovie);

/* The final movie box of the rebuilt index; false without memory or when no
 * track has a sample. */
bool BuildRepairMoov(const TRepairMovie &tMovie, std::vector<u8> *pabyMoov);

#endif
