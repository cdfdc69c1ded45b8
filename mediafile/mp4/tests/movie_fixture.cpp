/*
 * Supplies input for the movie writer's tests: stream properties, tiny hand-made H.264 frames, and
 * real streams encoded by ffmpeg. The two Make functions run ffmpeg into the test's temporary
 * directory, cut the result into samples with the helpers of mp4_test_util, and append frames,
 * millisecond times and key flags to parallel vectors of a TInputStream. They return false when
 * the command fails or the result is not usable.
 */
#include "movie_fixture.h"

TStreamProperty H264Property(u8 byStream, u32 dwWidth, u32 dwHeight)
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = byStream;
    t.tVideoMediaInfo.dwCompressionID = FourCCLE("H264");
    t.tVideoMediaInfo.dwImageWidth = dwWidth;
    t.tVideoMediaInfo.dwImageHeight = dwHeight;
    return t;
}

TStreamProperty AudioStreamProperty(u8 byStream, u16 wTag, u32 dwRate, u16 wChannels, const TBytes &abyCodecData)
{
    // The property only points to the codec data, so the bytes need an owner that outlives this
    // call. The buffer is shared by all calls on a thread: the next call replaces its content, so
    // a property must be used before another one is made.
    static thread_local TBytes s_abyData;
    s_abyData = abyCodecData;
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = byStream;
    t.tAudioMediaInfo.wCodecID_FormatTag = wTag;
    t.tAudioMediaInfo.dwSamplesPerSecond = dwRate;
    t.tAudioMediaInfo.wNumberOfChannels = wChannels;
    t.tAudioMediaInfo.wBitsPerSample = 16;
    t.tAudioMediaInfo.wCodecSpecificDataSize = (u16)s_abyData.size();
    t.tAudioMediaInfo.pbyCodecSpecificData = s_abyData.empty() ? nullptr : s_abyData.data();
    return t;
}

TBytes H264KeyFrame()
{
    return {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xD9, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80, 0, 0, 0, 1, 0x65, 0x88, 0x84};
}

TBytes H264Frame(u8 bySeed)
{
    return {0, 0, 0, 1, 0x41, 0x9A, bySeed, 0x21};
}

bool MakeH264Input(const CTempDir &tDir, int nFrames, TInputStream *pt, const std::string &strName)
{
    std::string strPath = tDir / strName;
    // The inserted access unit delimiters are what SplitAccessUnits cuts at. Without B frames
    // decoding order is display order, so one time per frame is enough.
    if (RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v " + std::to_string(nFrames) +
                 " -pix_fmt yuv420p -c:v libx264 -g 12 -bf 0 -bsf:v h264_metadata=aud=insert -f h264 " + strPath) !=
        0) {
        return false;
    }
    std::vector<TBytes> aAus = SplitAccessUnits(ReadBytes(strPath), IsH264Aud);
    for (size_t i = 0; i < aAus.size(); i++) {
        pt->aFrames.push_back(aAus[i]);
        pt->anTimes.push_back((s32)(i * 40));
        bool bKey = false;
        for (const TBytes &tUnit : SplitNalUnits(aAus[i])) {
            // NAL unit type 5 is an IDR slice; one such unit makes the whole access unit a key
            // frame.
            bKey = bKey || (!tUnit.empty() && (tUnit[0] & 0x1F) == 5);
        }
        pt->abKeys.push_back(bKey);
    }
    // On a wrong count pt has already been filled, so callers must go by the result.
    return (int)aAus.size() == nFrames;
}

bool MakeAudioInput(const CTempDir &tDir, const char *szEncoder, int nRate, int nChannels, double dSeconds,
                    TInputStream *pt)
{
    std::string strPath = tDir / (std::string("audio-") + szEncoder + ".mp4");
    char szCmd[512];
    snprintf(szCmd, sizeof(szCmd),
             "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=%d:duration=%g -ac %d -c:a %s "
             "%s",
             nRate, dSeconds, nChannels, szEncoder, strPath.c_str());
    if (RunShell(szCmd) != 0) {
        return false;
    }
    TMp4Track t = ReadMp4Track(ReadBytes(strPath), 0);
    if (t.aPackets.empty() || t.dwTimeScale == 0) {
        return false;
    }
    for (const TMp4Packet &tPacket : t.aPackets) {
        pt->aFrames.push_back(tPacket.aby);
        // Each time is computed from the full tick count, so rounding does not add up. At 48000
        // with 1024 ticks per packet, packet 1 is at 21 ms and packet 3 at exactly 64.
        pt->anTimes.push_back((s32)(tPacket.qwDts * 1000 / t.dwTimeScale));
        pt->abKeys.push_back(true);
    }
    // Stays empty for a codec whose sample entry has no esds.
    pt->abyCodecData = t.abyDecoderInfo;
    pt->dwRate = (u32)nRate;
    pt->wChannels = (u16)nChannels;
    return true;
}
