// The MP4 file reader through the reader interface: its slots on small
// recordings, an open that failed, pulled and timer-driven playback, and on
// files from ffmpeg and from our writer every frame against ffprobe, video
// byte for byte against ffmpeg's own Annex B conversion. Damaged files are
// read to their end without a fault.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "mediafile/asfrecords.h"
#include "mediafile/mfcodes.h"
#include "movie_builder.h"
#include "movie_fixture.h"
#include "mp4/readermovie.h"
#include "mp4/vxmmp4reader.h"
#include "mp4/vxmmp4writer.h"
#include "mp4_test_util.h"
#include "timer/vxmtimermgr.h"
#include "ulx/ulxlogtap.h"

namespace {

/* One delivered frame. */
struct TFrame {
    u8 byStream;
    u32 dwId;
    u32 bKey;
    u32 dwMs;
    TBytes aby;
};

/* Start in pull mode and take every frame to the end of the file. */
std::vector<TFrame> PullAll(IVxmFileReader &tReader, u32 dwStartMs = 0, size_t nMax = 100000)
{
    std::vector<TFrame> a;
    if (tReader.Start(dwStartMs, FALSE, FALSE) != MF_OK) {
        return a;
    }
    for (;;) {
        u16 wState = 0;
        TFrameData *pt = nullptr;
        if (tReader.GetNextFrame(&wState, &pt) != MF_OK || a.size() >= nMax) {
            break;
        }
        a.push_back({pt->byStreamNumber, pt->dwFrameID, pt->bKeyFrame, pt->dwTimeStamp,
                     TBytes(pt->pbyFrameData, pt->pbyFrameData + pt->dwFrameSize)});
        if (wState == VXM_PLAY_END) {
            break;
        }
    }
    return a;
}

/* A recording built box by box, in a directory of its own. */
struct TSynFile {
    explicit TSynFile(const TSynMovie &t, const char *szName = "rec.mp4") : strPath(tDir / szName)
    {
        WriteBytes(strPath, BuildMovie(t));
    }
    CTempDir tDir;
    std::string strPath;
};

TSynTrack SynVideo(int n, std::vector<u32> adwKeys, u32 dwTrackId = 1)
{
    TSynTrack t;
    t.strEntry = "jpeg";
    t.dwTrackId = dwTrackId;
    t.aSamples = SynSamples(n, 24, 1);
    t.bStss = true;
    t.adwStss = adwKeys;
    return t;
}

TSynTrack SynAudio(int n, u32 dwDelta, u32 dwTrackId = 2)
{
    TSynTrack t;
    t.strEntry = "alaw";
    t.dwTrackId = dwTrackId;
    t.aSamples = SynSamples(n, 10, 0x40);
    t.aStts = {{(u32)n, dwDelta}};
    return t;
}

/* Ten seconds: 25 fps video with a key frame every 2 s, audio at 20 ms. */
TSynMovie TenSeconds()
{
    TSynMovie t;
    std::vector<u32> adwKeys;
    for (u32 i = 1; i <= 250; i += 50) {
        adwKeys.push_back(i);
    }
    t.aTracks = {SynVideo(250, adwKeys), SynAudio(500, 20)};
    t.szNotice = "vexanor";
    t.qwCreation = 3000000000ull;
    return t;
}

TEST(Mp4FileReaderTest, FileAndStreamQuestions)
{
    TSynFile tFile(TenSeconds());
    CVxmMp4FileReader tReader;
    ASSERT_EQ(0, tReader.Open(tFile.strPath.c_str(), nullptr, nullptr, nullptr));
    u16 wCount = 0;
    EXPECT_EQ(0, tReader.GetStreamTotal(&wCount));
    EXPECT_EQ(2, wCount);
    u32 dwNotice = 0;
    EXPECT_EQ(0, tReader.CopyRight(&dwNotice));
    EXPECT_EQ(1u, dwNotice);

    TASFFileProperty tProperty;
    memset(&tProperty, 0x5A, sizeof(tProperty));
    ASSERT_EQ(0, tReader.GetASFFileProPerty(&tProperty));
    struct stat st;
    ASSERT_EQ(0, stat(tFile.strPath.c_str(), &st));
    EXPECT_EQ((u64)st.st_size, tProperty.qwFileSize);
    EXPECT_EQ(917155200ull, tProperty.qwCreationDate);
    EXPECT_EQ(750u, tProperty.qwDataPacketsCount);
    EXPECT_EQ(100000000ull, tProperty.qwPlayDuration);
    EXPECT_EQ(100000000ull, tProperty.qwSendDuration);
    EXPECT_EQ(24u, tProperty.dwDataPacketSize);
    EXPECT_EQ(1, tProperty.wAudioStreamCount);
    EXPECT_EQ(1, tProperty.wVideoStreamCount);
    // What the movie does not know stays as the caller had it.
    EXPECT_EQ(0x5A5A5A5A5A5A5A5Aull, tProperty.qwPreroll);
    EXPECT_EQ(0x5A5A5A5Au, tProperty.dwBroadcastFlag);
    EXPECT_EQ(0x5A5A5A5Au, tProperty.dwMaximumBitrate);

    u16 wType = 9;
    u32 dwEcc = 9;
    u16 wCodec = 9;
    EXPECT_EQ(0, tReader.GetStreamPropertyRelativeFieldLenth(0, &wType, &dwEcc, &wCodec));
    EXPECT_EQ(VXM_STREAM_VIDEO, wType);
    EXPECT_EQ(0u, dwEcc);
    EXPECT_EQ(0, wCodec);
    EXPECT_EQ(MF_ERR_BAD_ARG, tReader.GetStreamPropertyRelativeFieldLenth(2, &wType, &dwEcc, &wCodec));
    EXPECT_EQ(19, tReader.GetStreamPropertyRelativeFieldLenth(0, &wType, nullptr, &wCodec));
    EXPECT_EQ(MF_ERR_BAD_ARG, tReader.GetStreamPropertyByIndex(0, nullptr));
    TStreamProperty tStream = {};
    CUlxScreenTap tTap;
    EXPECT_EQ(MF_ERR_BAD_ARG, tReader.GetStreamPropertyByIndex(2, &tStream));
    EXPECT_NE(std::string::npos, tTap.Text().find("GetStreamPropertyByIndex err\n"));
    ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(1, &tStream));
    EXPECT_EQ(VXM_STREAM_AUDIO, tStream.wStreamType);
    EXPECT_EQ(6, tStream.tAudioMediaInfo.wCodecID_FormatTag);
    EXPECT_EQ(500u, tStream.dwFrameCount);
    EXPECT_EQ(1, tStream.byStreamNumber);
}

TEST(Mp4FileReaderTest, CodecDataIsCopiedOnlyIntoACallersBuffer)
{
    CTempDir tDir;
    std::string strPath = tDir / "rec.mp4";
    const TBytes abyAsc = {0x14, 0x08};
    {
        CVxmMp4FileWriter tWriter;
        ASSERT_EQ(0, tWriter.Open(strPath.c_str(), nullptr, 0));
        TStreamProperty tVideo = H264Property(1);
        TStreamProperty tAudio = AudioStreamProperty(2, 0xA106, 16000, 1, abyAsc);
        ASSERT_EQ(0, tWriter.AddStream(&tVideo));
        ASSERT_EQ(0, tWriter.AddStream(&tAudio));
        ASSERT_EQ(0, tWriter.BeginWriting());
        TBytes abyKey = H264KeyFrame();
        TBytes abyAudio(30, 7);
        for (u32 i = 0; i < 5; i++) {
            TBytes aby = i == 0 ? abyKey : H264Frame((u8)i);
            ASSERT_EQ(0, tWriter.WriteSample(1, aby.data(), (u32)aby.size(), i == 0, i * 40, 0, nullptr));
            ASSERT_EQ(0, tWriter.WriteSample(2, abyAudio.data(), (u32)abyAudio.size(), 1, i * 40, 0, nullptr));
        }
        ASSERT_EQ(0, tWriter.EndWriting());
        ASSERT_EQ(0, tWriter.Close());
    }
    CVxmMp4FileReader tReader;
    ASSERT_EQ(0, tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
    for (u8 n = 0; n < 2; n++) {
        SCOPED_TRACE((int)n);
        u16 wType = 0;
        u32 dwEcc = 0;
        u16 wLength = 0;
        ASSERT_EQ(0, tReader.GetStreamPropertyRelativeFieldLenth(n, &wType, &dwEcc, &wLength));
        ASSERT_GT(wLength, 0);

        // Without a buffer: the reader's own bytes.
        TStreamProperty tOwn = {};
        ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(n, &tOwn));
        const u8 *pbyOwn = wType == VXM_STREAM_VIDEO ? tOwn.tVideoMediaInfo.pbyCodecSpecificData
                                                     : tOwn.tAudioMediaInfo.pbyCodecSpecificData;
        ASSERT_TRUE(pbyOwn);
        TBytes abyOwn(pbyOwn, pbyOwn + wLength);
        if (wType == VXM_STREAM_AUDIO) {
            EXPECT_EQ(abyAsc, abyOwn);
        } else {
            EXPECT_EQ(0x01, abyOwn[0]); // the avcC record
        }

        // With one: a copy there, and the caller's error-correction pointer kept.
        TBytes abyBuffer(wLength, 0xCC);
        u8 byEcc = 0;
        TStreamProperty tCopy = {};
        tCopy.pbyErrorCorrectionData = &byEcc;
        if (wType == VXM_STREAM_VIDEO) {
            tCopy.wStreamType = VXM_STREAM_VIDEO;
            tCopy.tVideoMediaInfo.pbyCodecSpecificData = abyBuffer.data();
        } else {
            tCopy.tAudioMediaInfo.pbyCodecSpecificData = abyBuffer.data();
        }
        ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(n, &tCopy));
        EXPECT_EQ(&byEcc, tCopy.pbyErrorCorrectionData);
        const u8 *pbyCopy = wType == VXM_STREAM_VIDEO ? tCopy.tVideoMediaInfo.pbyCodecSpecificData
                                                      : tCopy.tAudioMediaInfo.pbyCodecSpecificData;
        EXPECT_EQ(abyBuffer.data(), pbyCopy);
        EXPECT_EQ(abyOwn, abyBuffer);
    }
}

// The property gives the codec data's length in 16 bits (with the bitmap
// header for video), and a caller sizes its buffer by it: a configuration
// longer than that refuses its track, the other tracks still play.
TEST(Mp4FileReaderTest, ACodecConfigurationBeyondTheLengthFieldRefusesItsTrack)
{
    const TBytes abyAvcc = {1, 0x42, 0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x42, 0, 0x1E, 1, 0, 2, 0x68, 0xCE};
    const struct {
        u32 dwConfig;
        u16 wStreams;
    } at[] = {{0xFFFF - 40, 2}, {0xFFFF - 40 + 1, 1}, {70000, 1}};
    for (const auto &t : at) {
        SCOPED_TRACE(t.dwConfig);
        TSynMovie tMovie;
        TSynTrack tAvc = SynVideo(3, {1});
        tAvc.strEntry = "avc1";
        for (size_t i = 0; i < tAvc.aSamples.size(); i++) {
            // One length-prefixed slice each.
            tAvc.aSamples[i] = Cat({{0, 0, 0, 20, (u8)(i == 0 ? 0x65 : 0x41)}, TBytes(19, (u8)i)});
        }
        TBytes abyConfig = abyAvcc;
        abyConfig.resize(t.dwConfig, 0);
        tAvc.abyEntryChildren = Box("avcC", abyConfig);
        tMovie.aTracks = {tAvc, SynAudio(5, 20)};
        TSynFile tFile(tMovie);
        CVxmMp4FileReader tReader;
        ASSERT_EQ(0, tReader.Open(tFile.strPath.c_str(), nullptr, nullptr, nullptr));
        u16 wCount = 0;
        ASSERT_EQ(0, tReader.GetStreamTotal(&wCount));
        EXPECT_EQ(t.wStreams, wCount);
        for (u8 n = 0; n < wCount; n++) {
            u16 wType = 0;
            u32 dwEcc = 0;
            u16 wLength = 0;
            ASSERT_EQ(0, tReader.GetStreamPropertyRelativeFieldLenth(n, &wType, &dwEcc, &wLength));
            // Guard bytes behind the length the reader gave.
            TBytes abyBuffer(wLength + 16u, 0xCC);
            TStreamProperty tCopy = {};
            tCopy.wStreamType = wType;
            if (wType == VXM_STREAM_VIDEO) {
                tCopy.tVideoMediaInfo.pbyCodecSpecificData = abyBuffer.data();
            } else {
                tCopy.tAudioMediaInfo.pbyCodecSpecificData = abyBuffer.data();
            }
            ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(n, &tCopy));
            EXPECT_EQ(TBytes(16, 0xCC), TBytes(abyBuffer.end() - 16, abyBuffer.end()));
            if (wType == VXM_STREAM_VIDEO) {
                EXPECT_EQ(abyConfig, TBytes(abyBuffer.begin(), abyBuffer.end() - 16));
            }
        }
        EXPECT_EQ(t.wStreams == 2 ? 8u : 5u, PullAll(tReader).size());
    }
}

TEST(Mp4FileReaderTest, OpenVariants)
{
    TSynMovie tMovie = TenSeconds();
    TSynFile tFile(tMovie);
    // A directory named "cloud:" makes a real local path that contains "cloud://".
    ASSERT_EQ(0, mkdir((tFile.tDir / "cloud:").c_str(), 0755));
    std::string strCloud = tFile.tDir / "cloud://rec.mp4";
    WriteBytes(tFile.tDir / "cloud:/rec.mp4", BuildMovie(tMovie));

    CVxmMp4FileReader tReader;
    CUlxScreenTap tTap;
    EXPECT_EQ(2, tReader.CloudOpen(nullptr, strCloud.c_str(), nullptr, nullptr, nullptr));
    EXPECT_NE(std::string::npos, tTap.Text().find("[CVxmMp4FileReader::CloudOpen] not support open file in cloud!\n"));
    EXPECT_EQ(nullptr, tReader.Movie());
    EXPECT_EQ(0, tReader.Open(strCloud.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(0, tReader.CloudOpen(nullptr, tFile.strPath.c_str(), nullptr, nullptr, nullptr));

    // Open on an open reader closes the old file first.
    TSynMovie tShort;
    tShort.aTracks = {SynAudio(3, 20)};
    TSynFile tOther(tShort);
    EXPECT_EQ(0, tReader.Open(tOther.strPath.c_str(), nullptr, nullptr, nullptr));
    u16 wCount = 0;
    EXPECT_EQ(0, tReader.GetStreamTotal(&wCount));
    EXPECT_EQ(1, wCount);
    EXPECT_EQ(3u, PullAll(tReader).size());
    EXPECT_EQ(0, tReader.Close());
    EXPECT_EQ(19, tReader.GetStreamTotal(&wCount));
}

TEST(Mp4FileReaderTest, AFailedOpenAnswersAsAnEmptyFile)
{
    TSynMovie tNoMoov = TenSeconds();
    tNoMoov.bMoov = false;
    TSynFile tFile(tNoMoov);
    for (const std::string &strPath : {tFile.strPath, tFile.tDir / "missing.mp4"}) {
        SCOPED_TRACE(strPath);
        CVxmMp4FileReader tReader;
        EXPECT_EQ(strPath == tFile.strPath ? 2 : MF_ERR_READ,
                  tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
        u16 wCount = 9;
        EXPECT_EQ(0, tReader.GetStreamTotal(&wCount));
        EXPECT_EQ(0, wCount);
        u32 dw = 9;
        EXPECT_EQ(0, tReader.CopyRight(&dw));
        EXPECT_EQ(0u, dw);
        TASFFileProperty tProperty = {};
        EXPECT_EQ(0, tReader.GetASFFileProPerty(&tProperty));
        EXPECT_EQ(0u, tProperty.qwDataPacketsCount);
        TStreamProperty tStream = {};
        EXPECT_EQ(MF_ERR_BAD_ARG, tReader.GetStreamPropertyByIndex(0, &tStream));
        u16 wType;
        u32 dwEcc;
        u16 wCodec;
        EXPECT_EQ(MF_ERR_BAD_ARG, tReader.GetStreamPropertyRelativeFieldLenth(0, &wType, &dwEcc, &wCodec));
        dw = 9;
        EXPECT_EQ(0, tReader.GetLastKeyFrameTime(&dw));
        EXPECT_EQ(0u, dw);
        EXPECT_EQ(0, tReader.GetLastVideoFrameTime(&dw));
        EXPECT_EQ(0u, dw);
        EXPECT_EQ(MF_ERR_END_OF_FILE, tReader.GetNextFrameTime(&dw));
        EXPECT_EQ(MF_ERR_END_OF_FILE, tReader.Start(0, FALSE, FALSE));
        u16 wState = 0;
        TFrameData *pt = nullptr;
        EXPECT_EQ(MF_ERR_END_OF_FILE, tReader.GetNextFrame(&wState, &pt));
        EXPECT_EQ(VXM_PLAY_END, wState);
        EXPECT_EQ(nullptr, pt);
        EXPECT_EQ(0, tReader.Close());
    }
    // Without any open: the not-open codes.
    CVxmMp4FileReader tReader;
    u16 w;
    u32 dw;
    TASFFileProperty tProperty;
    EXPECT_EQ(19, tReader.GetStreamTotal(&w));
    EXPECT_EQ(19, tReader.CopyRight(&dw));
    EXPECT_EQ(19, tReader.GetASFFileProPerty(&tProperty));
    EXPECT_EQ(MF_ERR_READ, tReader.Start(0, FALSE, FALSE));
    EXPECT_EQ(MF_ERR_READ, tReader.GetLastKeyFrameTime(&dw));
    EXPECT_EQ(MF_ERR_READ, tReader.GetLastVideoFrameTime(&dw));
    EXPECT_EQ(19, tReader.GetNextFrameTime(&dw));
    EXPECT_EQ(19, tReader.GetNextFrameData());
}

/* A video frame of the codec that the writer takes as one sample. */
TBytes RoundTripVideoFrame(const char *szFourCC, int i)
{
    const u8 bySeed = (u8)(i + 1);
    const std::string str = szFourCC;
    if (str == "H264") {
        return i % 10 == 0 ? H264KeyFrame() : H264Frame(bySeed);
    }
    if (str == "H265") {
        return {0, 0, 0, 1, (u8)(i % 10 == 0 ? 0x26 : 0x02), 0x01, 0xAF, bySeed};
    }
    if (str == "SVAC") {
        return {0, 0, 0, 1, (u8)(i % 10 == 0 ? 5 << 2 : 1 << 2), 0x22, bySeed};
    }
    if (str == "xvid") {
        return {0, 0, 1, 0xB6, (u8)(i % 10 == 0 ? 0x00 : 0x40), bySeed, 0x30};
    }
    return {0xFF, 0xD8, bySeed, 0x01, 0xFF, 0xD9};  // MJPG
}

// Every frame the writer takes comes back from the reader, whatever the codecs, also the audio frames that
// start before the first video frame (a recording's audio often does).
TEST(Mp4FileReaderTest, EveryFrameWrittenIsReadBack)
{
    const u16 awAudio[] = {255, 0xA106, 0x7A22, 240, 1, 6, 7, 0x1014};
    std::vector<std::pair<const char *, u16>> aCases;
    for (const char *sz : {"H264", "H265", "SVAC", "MJPG", "xvid"}) {
        aCases.push_back({sz, 255});
    }
    for (u16 w : awAudio) {
        aCases.push_back({"H264", w});
    }
    for (const auto &c : aCases) {
        SCOPED_TRACE(std::string(c.first) + " with audio tag " + std::to_string(c.second));
        CTempDir tDir;
        const std::string strPath = tDir / "rec.mp4";
        std::vector<TBytes> aAudio;
        {
            CVxmMp4FileWriter tWriter;
            ASSERT_EQ(0, tWriter.Open(strPath.c_str(), nullptr, 1600000000));
            const u8 *pby = (const u8 *)c.first;
            TStreamProperty tVideo = VideoProperty(pby[0] | (u32)pby[1] << 8 | (u32)pby[2] << 16 | (u32)pby[3] << 24, 320, 240);
            tVideo.byStreamNumber = 2;
            TStreamProperty tAudio = AudioStreamProperty(1, c.second, 8000, 1, c.second == 255 ? TBytes{0x15, 0x88} : TBytes{});
            ASSERT_EQ(0, tWriter.AddStream(&tVideo));
            ASSERT_EQ(0, tWriter.AddStream(&tAudio));
            ASSERT_EQ(0, tWriter.BeginWriting());
            // Audio every 20 ms from 0; video every 40 ms from 100 ms, a key frame every tenth.
            int nVideo = 0;
            for (u32 dwMs = 0; dwMs < 1300; dwMs += 20) {
                if (dwMs >= 100 && (dwMs - 100) % 40 == 0) {
                    TBytes aby = RoundTripVideoFrame(c.first, nVideo);
                    ASSERT_EQ(0, tWriter.WriteSample(2, aby.data(), (u32)aby.size(), nVideo % 10 == 0, dwMs, 0, nullptr));
                    nVideo++;
                }
                TBytes aby = SynSamples(1, 12, (u8)aAudio.size())[0];
                ASSERT_EQ(0, tWriter.WriteSample(1, aby.data(), (u32)aby.size(), 1, dwMs, 0, nullptr));
                aAudio.push_back(aby);
            }
            ASSERT_EQ(0, tWriter.EndWriting());
            ASSERT_EQ(0, tWriter.Close());
        }
        CVxmMp4FileReader tReader;
        ASSERT_EQ(0, tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
        std::vector<TBytes> aAudioBack;
        int nVideoBack = 0;
        for (TFrame &f : PullAll(tReader)) {
            if (f.byStream == 1) {
                aAudioBack.push_back(f.aby);
            } else {
                nVideoBack++;
            }
        }
        EXPECT_EQ(30, nVideoBack);
        EXPECT_EQ(aAudio, aAudioBack);
    }
}

TEST(Mp4FileReaderTest, StartPositionsAndTheEnd)
{
    TSynFile tFile(TenSeconds());
    CVxmMp4FileReader tReader;
    ASSERT_EQ(0, tReader.Open(tFile.strPath.c_str(), nullptr, nullptr, nullptr));
    // 5,000 ms is 50,000,000 in 100 ns: the key frame at 4 s, audio from 4 s.
    std::vector<TFrame> a = PullAll(tReader, 5000);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ((std::vector<u32>{2, 100, 1, 4000}), (std::vector<u32>{a[0].byStream, a[0].dwId, a[0].bKey, a[0].dwMs}));
    EXPECT_EQ((std::vector<u32>{1, 200, 4000}), (std::vector<u32>{a[1].byStream, a[1].dwId, a[1].dwMs}));
    EXPECT_EQ(150u + 300u, a.size());
    for (size_t i = 1; i < a.size(); i++) {
        ASSERT_LE(a[i - 1].dwMs, a[i].dwMs) << i;
    }
    // At the end: 5 and a time of 0.
    u32 dwMs = 77;
    EXPECT_EQ(MF_ERR_END_OF_FILE, tReader.GetNextFrameTime(&dwMs));
    EXPECT_EQ(0u, dwMs);
    // Beyond the duration: from the start.
    a = PullAll(tReader, 10001);
    ASSERT_EQ(750u, a.size());
    EXPECT_EQ(0u, a[0].dwMs);

    // The last frames, also during playback: the next video frame is the last one.
    ASSERT_EQ(0, tReader.Start(3000, FALSE, FALSE));
    ASSERT_EQ(0, tReader.GetLastKeyFrameTime(&dwMs));
    EXPECT_EQ(8000u, dwMs);
    ASSERT_EQ(0, tReader.GetLastVideoFrameTime(&dwMs));
    EXPECT_EQ(9960u, dwMs);
    u16 wState;
    TFrameData *pt;
    bool bVideo = false;
    while (!bVideo && tReader.GetNextFrame(&wState, &pt) == 0 && wState != VXM_PLAY_END) {
        bVideo = pt->byStreamNumber == 2;
        if (bVideo) {
            EXPECT_EQ(249u, pt->dwFrameID);
        }
    }
    EXPECT_TRUE(bVideo);

    // Without video: 0 ms.
    TSynMovie tAudio;
    tAudio.aTracks = {SynAudio(5, 20)};
    TSynFile tAudioFile(tAudio);
    ASSERT_EQ(0, tReader.Open(tAudioFile.strPath.c_str(), nullptr, nullptr, nullptr));
    dwMs = 9;
    EXPECT_EQ(0, tReader.GetLastVideoFrameTime(&dwMs));
    EXPECT_EQ(0u, dwMs);
}

/* Three seconds of 25 fps video whose samples, from 1 byte to 200 KB, lie
 * across every edge of the reader's buffer (small samples are read through
 * it, large ones past it), with a key frame every tenth, and 20 ms audio. */
TSynMovie AcrossTheBuffer(bool bInterleave, bool bMoovFirst)
{
    std::mt19937 tRandom(140);
    TSynTrack tVideo = SynVideo(75, {});
    for (size_t i = 0; i < tVideo.aSamples.size(); i++) {
        const u32 adwEdges[] = {1, 65535, 65536, 65537, 200000};
        u32 dwSize = i % 4 == 0 ? adwEdges[i / 4 % 5] : 1 + tRandom() % 90000;
        tVideo.aSamples[i].resize(dwSize);
        for (u8 &by : tVideo.aSamples[i]) {
            by = (u8)tRandom();
        }
    }
    for (u32 i = 1; i <= tVideo.aSamples.size(); i += 10) {
        tVideo.adwStss.push_back(i);
    }
    TSynTrack tAudio = SynAudio(150, 20);
    for (size_t i = 0; i < tAudio.aSamples.size(); i++) {
        tAudio.aSamples[i].resize(1 + tRandom() % 700, (u8)i);
    }
    TSynMovie t;
    t.aTracks = {tVideo, tAudio};
    t.bInterleave = bInterleave;
    t.bMoovFirst = bMoovFirst;
    return t;
}

/* Every frame's bytes, time and key flag are those stored for its sample
 * (video is stream 2, audio 1). */
void ExpectStored(const TSynMovie &t, const std::vector<TFrame> &a)
{
    for (size_t i = 0; i < a.size(); i++) {
        const TFrame &f = a[i];
        const TSynTrack &tTrack = t.aTracks[f.byStream == 2 ? 0 : 1];
        ASSERT_LT(f.dwId, tTrack.aSamples.size()) << i;
        ASSERT_TRUE(tTrack.aSamples[f.dwId] == f.aby)
            << "frame " << i << " stream " << (int)f.byStream << " id " << f.dwId << ": " << f.aby.size() << " bytes";
        ASSERT_EQ(f.dwId * (f.byStream == 2 ? 40u : 20u), f.dwMs) << i;
        ASSERT_EQ(f.byStream == 1 || f.dwId % 10 == 0 ? 1u : 0u, f.bKey) << i;
    }
}

// Reads through the reader's own buffer hand out exactly the stored bytes:
// samples straddling its edges, larger than it, at the very end of the file,
// with seeks backwards and forwards, and in a file that a writer is still
// filling (the samples not yet there fail, then read once they are).
TEST(Mp4FileReaderTest, FramesAcrossTheReadBufferAreTheStoredSamples)
{
    for (bool bInterleave : {true, false}) {
        for (bool bMoovFirst : {false, true}) {
            SCOPED_TRACE(std::string(bInterleave ? "interleaved" : "track after track") +
                         (bMoovFirst ? ", movie box first" : ", movie box last"));
            const TSynMovie tMovie = AcrossTheBuffer(bInterleave, bMoovFirst);
            TSynFile tFile(tMovie);
            CVxmMp4FileReader tReader;
            ASSERT_EQ(0, tReader.Open(tFile.strPath.c_str(), nullptr, nullptr, nullptr));
            std::vector<TFrame> a = PullAll(tReader);
            ASSERT_EQ(225u, a.size());
            ExpectStored(tMovie, a);
            // In time order, video first at equal times: the stored order when interleaved.
            for (size_t i = 0, v = 0, n = 0; i < a.size(); i++) {
                bool bVideo = v < 75 && (n >= 150 || v * 40 <= n * 20);
                ASSERT_EQ(bVideo ? 2 : 1, a[i].byStream) << i;
                ASSERT_EQ(bVideo ? v++ : n++, a[i].dwId) << i;
            }
            for (u32 dwMs : {2000u, 300u, 2990u, 0u, 1239u, 2600u, 40u}) {
                SCOPED_TRACE("from " + std::to_string(dwMs) + " ms");
                // The key frame at or before, audio from its time on.
                const u32 dwKey = dwMs / 40 / 10 * 10;
                a = PullAll(tReader, dwMs, 30);
                ASSERT_EQ(std::min<size_t>(30, (75 - dwKey) + (150 - 2 * dwKey)), a.size());
                EXPECT_EQ(2, a[0].byStream);
                EXPECT_EQ(dwKey, a[0].dwId);
                ExpectStored(tMovie, a);
            }
        }
    }

    // A file whose movie box is in front and whose media data is still
    // being written: the reader opens what is there.
    const TSynMovie tMovie = AcrossTheBuffer(true, true);
    const TBytes abyWhole = BuildMovie(tMovie);
    CTempDir tDir;
    const std::string strPath = tDir / "growing.mp4";
    const size_t nCut = abyWhole.size() * 3 / 5;
    WriteBytes(strPath, TBytes(abyWhole.begin(), abyWhole.begin() + (long)nCut));
    CVxmMp4FileReader tReader;
    ASSERT_EQ(0, tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
    ASSERT_EQ(0, tReader.Start(0, FALSE, FALSE));
    std::vector<TFrame> a;
    u16 wState = 0;
    TFrameData *pt = nullptr;
    u16 wRet;
    while ((wRet = tReader.GetNextFrame(&wState, &pt)) == MF_OK) {
        a.push_back({pt->byStreamNumber, pt->dwFrameID, pt->bKeyFrame, pt->dwTimeStamp,
                     TBytes(pt->pbyFrameData, pt->pbyFrameData + pt->dwFrameSize)});
    }
    EXPECT_EQ(MF_ERR_READ, wRet); // a plain read that failed: no bytes
    ASSERT_FALSE(a.empty());
    ASSERT_LT(a.size(), 225u);
    ExpectStored(tMovie, a);
    // The sample that stopped it reaches past what is on disk; the same read fails again.
    EXPECT_EQ(MF_ERR_READ, tReader.GetNextFrame(&wState, &pt));
    FILE *pf = fopen(strPath.c_str(), "ab");
    ASSERT_NE(nullptr, pf);
    ASSERT_EQ(abyWhole.size() - nCut, fwrite(abyWhole.data() + nCut, 1, abyWhole.size() - nCut, pf));
    fclose(pf);
    do {
        ASSERT_EQ(MF_OK, tReader.GetNextFrame(&wState, &pt)) << a.size();
        a.push_back({pt->byStreamNumber, pt->dwFrameID, pt->bKeyFrame, pt->dwTimeStamp,
                     TBytes(pt->pbyFrameData, pt->pbyFrameData + pt->dwFrameSize)});
    } while (wState != VXM_PLAY_END && a.size() < 1000);
    ASSERT_EQ(225u, a.size());
    ExpectStored(tMovie, a);
}

/* Frames as the callback sees them, and the end. */
struct TCallbackLog {
    static void OnFrame(void *pUser, u32 dwState, u32 dwFrameTime, TFrameData *pt)
    {
        (void)dwFrameTime;
        TCallbackLog *p = (TCallbackLog *)pUser;
        std::lock_guard<std::mutex> tLock(p->tMutex);
        if (dwState == VXM_PLAY_RUNNING) {
            p->aFrames.push_back({pt->byStreamNumber, pt->dwFrameID, pt->bKeyFrame, pt->dwTimeStamp, {}});
            return;
        }
        // The end comes with the last frame's record once more.
        p->wEndState = (u16)dwState;
        p->tCond.notify_all();
    }
    std::mutex tMutex;
    std::condition_variable tCond;
    std::vector<TFrame> aFrames;
    u16 wEndState = VXM_PLAY_RUNNING;
};

TEST(Mp4FileReaderTest, TimerDrivenPlaybackDeliversWhatPullingDoes)
{
    TSynFile tFile(TenSeconds());
    CVxmTimerMgr tMgr;
    ASSERT_TRUE(tMgr.Create());
    ASSERT_TRUE(tMgr.StartThread());
    TCallbackLog tLog;
    std::vector<TFrame> aPulled;
    {
        CVxmMp4FileReader tReader(false, &tMgr);
        ASSERT_EQ(0, tReader.Open(tFile.strPath.c_str(), TCallbackLog::OnFrame, &tLog, nullptr));
        aPulled = PullAll(tReader, 2500);
        tReader.SetPlayRate(VXM_RATE_UNPACED, 2);
        ASSERT_EQ(0, tReader.Start(2500, TRUE, FALSE));
        std::unique_lock<std::mutex> tLock(tLog.tMutex);
        ASSERT_TRUE(
            tLog.tCond.wait_for(tLock, std::chrono::seconds(60), [&] { return tLog.wEndState != VXM_PLAY_RUNNING; }));
        EXPECT_EQ(VXM_PLAY_END, tLog.wEndState);
    }
    tMgr.StopThread(5000);
    ASSERT_EQ(aPulled.size(), tLog.aFrames.size());
    for (size_t i = 0; i < aPulled.size(); i++) {
        ASSERT_EQ(aPulled[i].byStream, tLog.aFrames[i].byStream) << i;
        ASSERT_EQ(aPulled[i].dwId, tLog.aFrames[i].dwId) << i;
        ASSERT_EQ(aPulled[i].dwMs, tLog.aFrames[i].dwMs) << i;
    }
}

/* ffmpeg's files and ours, read through the reader and checked against ffprobe. */
class Mp4ReaderFfmpegTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
            return;
        }
        s_pDir = new CTempDir();
        const std::string strVideo = "-f lavfi -i testsrc=size=176x144:rate=25 ";
        const std::string strSine = "-f lavfi -i sine=frequency=440:duration=3:sample_rate=";
        const std::pair<const char *, std::string> atFiles[] = {
            // Without the encoder's SEI: ffmpeg puts the parameter sets after a
            // leading SEI, we put them first; both are valid.
            {"bframes.mp4", strVideo + "-pix_fmt yuv420p -frames:v 60 -c:v libx264 -bf 2 -g 25 "
                                       "-bsf:v filter_units=remove_types=6"},
            {"faststart.mp4", strVideo + strSine + "44100 -pix_fmt yuv420p -frames:v 75 -c:v libx264 -bf 2 -g 12 "
                                                   "-c:a aac -movflags +faststart -shortest"},
            {"aac.m4a", strSine + "44100 -c:a aac"},
            {"opus.mp4", strSine + "48000 -c:a libopus"},
            {"hevc.mp4", strVideo + "-pix_fmt yuv420p -frames:v 30 -c:v libx265 -x265-params log-level=error:bframes=2"},
        };
        for (const auto &t : atFiles) {
            if (RunShell("ffmpeg -v error -y " + t.second + " " + (*s_pDir / t.first)) != 0) {
                s_strFailed += std::string(t.first) + " ";
            }
        }
        if (!WriteOurRecording(*s_pDir / "ours.mp4")) {
            s_strFailed += "ours.mp4 ";
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }
    void SetUp() override
    {
        if (!s_pDir) {
            GTEST_SKIP() << "ffmpeg or ffprobe missing";
        }
        ASSERT_EQ("", s_strFailed) << "could not make these";
    }

    /* H.264 from ffmpeg (parameter sets in band) and AAC, through our writer. */
    static bool WriteOurRecording(const std::string &strPath)
    {
        TInputStream tVideo;
        TInputStream tAudio;
        if (!MakeH264Input(*s_pDir, 75, &tVideo) || !MakeAudioInput(*s_pDir, "aac", 16000, 1, 3.0, &tAudio)) {
            return false;
        }
        CVxmMp4FileWriter tWriter;
        TStreamProperty tVideoProperty = H264Property(1);
        TStreamProperty tAudioProperty = AudioStreamProperty(2, 0xA106, 16000, 1, tAudio.abyCodecData);
        if (tWriter.Open(strPath.c_str(), nullptr, 0) != 0 || tWriter.AddStream(&tVideoProperty) != 0 ||
            tWriter.AddStream(&tAudioProperty) != 0 || tWriter.BeginWriting() != 0) {
            return false;
        }
        size_t v = 0, a = 0;
        while (v < tVideo.aFrames.size() || a < tAudio.aFrames.size()) {
            bool bVideo = a >= tAudio.aFrames.size() ||
                          (v < tVideo.aFrames.size() && tVideo.anTimes[v] <= tAudio.anTimes[a]);
            const TInputStream &t = bVideo ? tVideo : tAudio;
            size_t &n = bVideo ? v : a;
            if (tWriter.WriteSample(bVideo ? 1 : 2, t.aFrames[n].data(), (u32)t.aFrames[n].size(), t.abKeys[n],
                                    (u32)t.anTimes[n], 0, nullptr) != 0) {
                return false;
            }
            n++;
        }
        return tWriter.EndWriting() == 0 && tWriter.Close() == 0;
    }

    /* Every frame, in the order the reader delivers it, against ffprobe's
     * packets taken in the same order: per stream in file order, the
     * stream whose next packet has the smallest time first, the earlier
     * stream at equal times. Audio must come out byte for byte. */
    void CheckAgainstProbe(const char *szName)
    {
        std::string strPath = *s_pDir / szName;
        std::vector<TProbeStream> aStreams = ProbePackets(strPath, "-ignore_editlist 1", true);
        ASSERT_FALSE(aStreams.empty());
        CVxmMp4FileReader tReader;
        ASSERT_EQ(0, tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
        u16 wCount = 0;
        ASSERT_EQ(0, tReader.GetStreamTotal(&wCount));
        ASSERT_EQ(aStreams.size(), wCount);
        std::map<u8, size_t> aIndexOf;
        std::vector<bool> abVideo;
        for (u8 n = 0; n < wCount; n++) {
            TStreamProperty t = {};
            ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(n, &t));
            aIndexOf[t.byStreamNumber] = n;
            abVideo.push_back(t.wStreamType == VXM_STREAM_VIDEO);
            EXPECT_EQ(aStreams[n].aPackets.size(), t.dwFrameCount);
        }
        ASSERT_EQ(aStreams.size(), aIndexOf.size()) << "stream numbers must differ";

        std::vector<TFrame> aFrames = PullAll(tReader);
        std::vector<size_t> anNext(aStreams.size(), 0);
        // A start from 0 delivers every packet, also audio before the first video frame's time.
        size_t nTotal = 0;
        for (const auto &s : aStreams) {
            nTotal += s.aPackets.size();
        }
        ASSERT_EQ(nTotal, aFrames.size());
        for (size_t i = 0; i < aFrames.size(); i++) {
            // The reference's next packet.
            size_t nBest = aStreams.size();
            for (size_t n = 0; n < aStreams.size(); n++) {
                if (anNext[n] >= aStreams[n].aPackets.size()) {
                    continue;
                }
                if (nBest == aStreams.size()) {
                    nBest = n;
                    continue;
                }
                const TProbePacket &p = aStreams[n].aPackets[anNext[n]];
                const TProbePacket &b = aStreams[nBest].aPackets[anNext[nBest]];
                if ((__int128)p.llPts * aStreams[nBest].dwTimeScale < (__int128)b.llPts * aStreams[n].dwTimeScale) {
                    nBest = n;
                }
            }
            const TFrame &f = aFrames[i];
            ASSERT_EQ(nBest, aIndexOf[f.byStream]) << szName << " frame " << i;
            const TProbePacket &p = aStreams[nBest].aPackets[anNext[nBest]];
            ASSERT_EQ(anNext[nBest], f.dwId) << i;
            anNext[nBest]++;
            ASSERT_EQ(p.bKey ? 1u : 0u, f.bKey) << i;
            // Each run's duration is cut to 100 ns once: up to a ms early.
            s64 llMs = p.llPts * 1000 / aStreams[nBest].dwTimeScale;
            ASSERT_LE((s64)f.dwMs, llMs) << i;
            ASSERT_GE((s64)f.dwMs, llMs - 1) << i;
            if (!abVideo[nBest]) {
                ASSERT_EQ(p.dwSize, f.aby.size()) << i;
                ASSERT_EQ(p.strMd5, Md5Hex(f.aby.data(), f.aby.size())) << i;
            }
        }
    }

    /* The video frames against ffmpeg's Annex B conversion of the same
     * file. ffmpeg starts some units with three-byte start codes where we
     * always write four: both sides are compared with four-byte codes. */
    void CheckAnnexB(const char *szName, const char *szCodec)
    {
        std::string strPath = *s_pDir / szName;
        std::string strOut = *s_pDir / (std::string(szName) + ".annexb");
        std::string strFilter = std::string(szCodec) + "_mp4toannexb";
        std::istringstream tLines(ShellOutput("ffmpeg -v error -i " + strPath + " -map 0:v -c:v copy -bsf:v " +
                                              strFilter + " -f framemd5 - 2>/dev/null"));
        ASSERT_EQ(0, RunShell("ffmpeg -v error -y -i " + strPath + " -map 0:v -c:v copy -bsf:v " + strFilter + " -f " +
                              szCodec + " " + strOut));
        TBytes abyStream = ReadBytes(strOut);
        std::vector<TBytes> aExpected;
        size_t nAt = 0;
        std::string strLine;
        while (std::getline(tLines, strLine)) {
            if (strLine.empty() || strLine[0] == '#') {
                continue;
            }
            std::vector<std::string> astr;
            std::istringstream tFields(strLine);
            std::string strField;
            while (std::getline(tFields, strField, ',')) {
                astr.push_back(strField.substr(strField.find_first_not_of(' ')));
            }
            ASSERT_EQ(6u, astr.size()) << strLine;
            size_t nSize = (size_t)atoi(astr[4].c_str());
            ASSERT_LE(nAt + nSize, abyStream.size());
            TBytes aby(abyStream.begin() + nAt, abyStream.begin() + nAt + nSize);
            nAt += nSize;
            // The raw stream cut at the packet sizes is what framemd5 hashed.
            ASSERT_EQ(astr[5], Md5Hex(aby.data(), aby.size())) << aExpected.size();
            aExpected.push_back(FourByteStartCodes(aby));
        }
        ASSERT_EQ(abyStream.size(), nAt);
        CVxmMp4FileReader tReader;
        ASSERT_EQ(0, tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr));
        std::vector<TBytes> aVideo;
        for (TFrame &f : PullAll(tReader)) {
            if (f.byStream == 2) {
                aVideo.push_back(std::move(f.aby));
            }
        }
        ASSERT_EQ(aExpected.size(), aVideo.size());
        for (size_t i = 0; i < aVideo.size(); i++) {
            ASSERT_EQ(Md5Hex(aExpected[i].data(), aExpected[i].size()), Md5Hex(aVideo[i].data(), aVideo[i].size()))
                << i;
        }
    }

    static TBytes FourByteStartCodes(const TBytes &aby)
    {
        TBytes abyOut;
        for (const TBytes &tUnit : SplitNalUnits(aby)) {
            abyOut.insert(abyOut.end(), {0, 0, 0, 1});
            abyOut.insert(abyOut.end(), tUnit.begin(), tUnit.end());
        }
        return abyOut;
    }

    static CTempDir *s_pDir;
    static std::string s_strFailed;
};

CTempDir *Mp4ReaderFfmpegTest::s_pDir = nullptr;
std::string Mp4ReaderFfmpegTest::s_strFailed;

TEST_F(Mp4ReaderFfmpegTest, FramesInTimeOrderEqualTheProbedPackets)
{
    for (const char *sz : {"bframes.mp4", "faststart.mp4", "aac.m4a", "opus.mp4", "hevc.mp4", "ours.mp4"}) {
        SCOPED_TRACE(sz);
        CheckAgainstProbe(sz);
    }
}

TEST_F(Mp4ReaderFfmpegTest, H264AndHevcComeOutAsFfmpegsAnnexB)
{
    CheckAnnexB("bframes.mp4", "h264");
    CheckAnnexB("hevc.mp4", "hevc");
}

// Truncated files and files with damaged movie boxes: every slot answers,
// playback ends, and nothing is read or written out of bounds (the
// sanitizer build runs this too). The damage is seeded: failures repeat.
TEST_F(Mp4ReaderFfmpegTest, DamagedFilesNeverFault)
{
    std::mt19937 tRandom(104);
    std::string strDamaged = *s_pDir / "damaged.mp4";
    int nOpened = 0;
    for (const char *szName : {"faststart.mp4", "bframes.mp4", "ours.mp4", "hevc.mp4"}) {
        const TBytes abyGood = ReadBytes(*s_pDir / szName);
        TFoundBox tMoov = FindBox(abyGood, "moov");
        ASSERT_TRUE(tMoov.bFound) << szName;
        for (int nCase = 0; nCase < 150; nCase++) {
            TBytes aby = abyGood;
            if (nCase < 20) {
                aby.resize(tRandom() % aby.size());
            } else {
                // Inside the movie box, where the reader's bounds matter.
                int nEdits = 1 + (int)(tRandom() % 4);
                for (int e = 0; e < nEdits; e++) {
                    size_t nAt = tMoov.qwOffset + tRandom() % (tMoov.qwSize - 4);
                    switch (tRandom() % 4) {
                    case 0:
                        aby[nAt] ^= (u8)(1u << (tRandom() % 8));
                        break;
                    case 1:
                        Mp4PutU32(&aby[nAt], 0xFFFFFFFFu);
                        break;
                    case 2:
                        Mp4PutU32(&aby[nAt], 0x7FFFFFFFu + (tRandom() % 3));
                        break;
                    default:
                        Mp4PutU32(&aby[nAt], (u32)tRandom());
                        break;
                    }
                }
            }
            WriteBytes(strDamaged, aby);
            SCOPED_TRACE(std::string(szName) + " case " + std::to_string(nCase));
            CVxmMp4FileReader tReader;
            u16 wOpen = tReader.Open(strDamaged.c_str(), nullptr, nullptr, nullptr);
            ASSERT_TRUE(wOpen == 0 || wOpen == 2) << wOpen;
            nOpened += wOpen == 0 ? 1 : 0;
            u16 wCount = 0;
            ASSERT_EQ(0, tReader.GetStreamTotal(&wCount));
            for (u8 n = 0; n < wCount; n++) {
                TStreamProperty t = {};
                tReader.GetStreamPropertyByIndex(n, &t);
                u16 wType, wCodec;
                u32 dwEcc;
                tReader.GetStreamPropertyRelativeFieldLenth(n, &wType, &dwEcc, &wCodec);
            }
            TASFFileProperty tProperty = {};
            tReader.GetASFFileProPerty(&tProperty);
            std::vector<TFrame> a = PullAll(tReader, tRandom() % 4000, 20000);
            EXPECT_LT(a.size(), 20000u);
            u32 dwMs = 0;
            tReader.GetLastKeyFrameTime(&dwMs);
            tReader.GetLastVideoFrameTime(&dwMs);
            PullAll(tReader, 0, 50);
            tReader.Close();
        }
    }
    // Most damage leaves a file that still opens: the reading paths ran.
    EXPECT_GT(nOpened, 200);
}

} // namespace
