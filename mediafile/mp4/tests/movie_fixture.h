/* Recordings written through the movie writer for its tests. */
#ifndef MEDIAFILE_MOVIE_FIXTURE_H
#define MEDIAFILE_MOVIE_FIXTURE_H

#include <string>
#include <vector>

#include "disc_fixture.h"
#include "mp4/writehandler.h"
#include "mp4_test_util.h"

TStreamProperty H264Property(u8 byStream, u32 dwWidth = 176, u32 dwHeight = 144);
TStreamProperty AudioStreamProperty(u8 byStream, u16 wTag, u32 dwRate, u16 wChannels = 1,
                                    const TBytes &abyCodecData = {});

/* Small H.264 access units: a key frame with SPS and PPS, and a P frame. */
TBytes H264KeyFrame();
TBytes H264Frame(u8 bySeed);

/* An elementary stream made by ffmpeg (and cut into samples). */
struct TInputStream {
    std::vector<TBytes> aFrames;
    std::vector<s32> anTimes; /* ms */
    std::vector<bool> abKeys;
    TBytes abyCodecData;
    u32 dwRate = 0;
    u16 wChannels = 0;
};
/* 25 fps H.264 with AUDs from ffmpeg's libx264; also the Annex B file. */
bool MakeH264Input(const CTempDir &tDir, int nFrames, TInputStream *pt, const std::string &strName = "in.264");
/* Audio frames of a codec taken out of ffmpeg's own MP4 (szEncoder "aac" or
 * "libopus"), with their times and the decoder-specific information. */
bool MakeAudioInput(const CTempDir &tDir, const char *szEncoder, int nRate, int nChannels, double dSeconds,
                    TInputStream *pt);

#endif
