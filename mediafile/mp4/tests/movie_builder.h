/* Small MP4 recordings built box by box for the track, movie and file
 * readers' tests: every field the readers look at can be set. */
#ifndef MEDIAFILE_MOVIE_BUILDER_H
#define MEDIAFILE_MOVIE_BUILDER_H

#include <string>
#include <utility>
#include <vector>

#include "read_fixture.h"

struct TSynTrack {
    /* "jpeg" is video delivered as stored, "alaw" audio delivered as stored. */
    std::string strEntry = "jpeg";
    TBytes abyEntryChildren;
    u8 byTkhdVersion = 0;
    u32 dwTkhdFlags = 1;
    u32 dwTrackId = 1;
    /* In movie units; by default the stts total in movie units. */
    s64 llDuration = -1;
    TBytes abyElst; /* the whole box; none when empty */
    u32 dwTimeScale = 1000;
    /* (count, delta) runs; by default one run of 40 per sample. */
    std::vector<std::pair<u32, u32>> aStts;
    std::vector<std::pair<u32, u32>> aCtts;
    bool bStss = false;
    std::vector<u32> adwStss; /* 1-based */
    std::vector<TBytes> aSamples;
    /* Sample offsets to use in place of where the samples are written. */
    std::vector<u64> aqwOffsets;
};

struct TSynMovie {
    bool bPrefix = false;
    bool bMoov = true;
    bool bMvhd = true;
    u8 byMvhdVersion = 0;
    u64 qwCreation = 0;
    u32 dwTimeScale = 1000;
    s64 llDuration = -1; /* by default the longest track's */
    const char *szNotice = nullptr; /* the cprt text; no udta when null */
    /* Sample data of all tracks in time order (the earlier track first at
     * equal times), as recordings hold it; else track after track. */
    bool bInterleave = false;
    /* The movie box in front of the media data, so the last sample ends the file. */
    bool bMoovFirst = false;
    std::vector<TSynTrack> aTracks;
};

/* Samples of n bytes each, every one distinct. */
std::vector<TBytes> SynSamples(int nCount, u32 dwSize = 16, u8 bySeed = 0);

TBytes BuildMovie(const TSynMovie &t);

#endif
