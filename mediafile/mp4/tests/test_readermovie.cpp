// The track and movie readers on recordings built box by box: which tracks
// are kept, edit lists, seeks, durations, times, the merge of tracks by
// time, the last-frame queries and the file-level fields of the movie.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <map>

#include "mediafile/mfcodes.h"
#include "mp4_test_util.h"
#include "movie_builder.h"
#include "mp4/readermovie.h"
#include "ulx/ulxlogtap.h"

namespace {

const u64 MS = 10000; // 100-ns units

TBytes ElstV0(const std::vector<std::pair<u32, s32>> &aEntries)
{
    TBytes aby = U32((u32)aEntries.size());
    for (const auto &e : aEntries) {
        aby = Cat({aby, U32(e.first), U32((u32)e.second), U32(0x10000)});
    }
    return FullBox("elst", 0, aby);
}

TBytes ElstV1(const std::vector<std::pair<u64, s64>> &aEntries)
{
    TBytes aby = U32((u32)aEntries.size());
    for (const auto &e : aEntries) {
        aby = Cat({aby, U64(e.first), U64((u64)e.second), U32(0x10000)});
    }
    return FullBox("elst", 1, aby);
}

TSynTrack Video(int nSamples, std::vector<u32> adwKeys = {1}, u32 dwTrackId = 1)
{
    TSynTrack t;
    t.strEntry = "jpeg";
    t.dwTrackId = dwTrackId;
    t.aSamples = SynSamples(nSamples, 16, (u8)dwTrackId);
    t.bStss = true;
    t.adwStss = adwKeys;
    return t;
}

TSynTrack Audio(int nSamples, u32 dwDelta = 40, u32 dwTrackId = 2)
{
    TSynTrack t;
    t.strEntry = "alaw";
    t.dwTrackId = dwTrackId;
    t.aSamples = SynSamples(nSamples, 8, (u8)(0x80 + dwTrackId));
    t.aStts = {{(u32)nSamples, dwDelta}};
    return t;
}

/* A movie opened from its bytes in a file of its own. */
class COpenMovie {
public:
    explicit COpenMovie(const TSynMovie &t, bool bEngineCopy = false) : COpenMovie(BuildMovie(t), bEngineCopy) {}
    COpenMovie(const TBytes &aby, bool bEngineCopy = false) : m_tMovie(bEngineCopy)
    {
        m_strPath = m_tDir / "rec.mp4";
        WriteBytes(m_strPath, aby);
        wOpen = m_tMovie.Open(m_strPath.c_str());
    }
    CReaderMovie *operator->() { return &m_tMovie; }
    CReaderMovie &Movie() { return m_tMovie; }
    const std::string &Path() const { return m_strPath; }

    /* Every frame from here on: (stream number, ms, frame id). */
    std::vector<std::array<u32, 3>> Drain()
    {
        std::vector<std::array<u32, 3>> a;
        TFrameData t;
        while (m_tMovie.GetNextFrameData(&t) == MF_OK && a.size() < 10000) {
            a.push_back({t.byStreamNumber, t.dwTimeStamp, t.dwFrameID});
        }
        return a;
    }

    u16 wOpen = 0;

private:
    CTempDir m_tDir;
    std::string m_strPath;
    CReaderMovie m_tMovie;
};

/* How many of this process's descriptors refer to the path. */
int OpenCount(const std::string &strPath)
{
    char achReal[4096];
    if (!realpath(strPath.c_str(), achReal)) {
        return -1;
    }
    int n = 0;
    DIR *pDir = opendir("/proc/self/fd");
    while (dirent *p = readdir(pDir)) {
        char achLink[4096];
        std::string strFd = std::string("/proc/self/fd/") + p->d_name;
        ssize_t nLen = readlink(strFd.c_str(), achLink, sizeof(achLink) - 1);
        if (nLen > 0) {
            achLink[nLen] = 0;
            n += strcmp(achLink, achReal) == 0 ? 1 : 0;
        }
    }
    closedir(pDir);
    return n;
}

TEST(ReaderTrackTest, RejectedTracksStillCountInTheIndexes)
{
    TSynMovie t;
    t.aTracks = {Video(4), Video(4), Audio(4)};
    t.aTracks[0].dwTkhdFlags = 0; // not enabled
    t.aTracks[1].dwTkhdFlags = 0xF;
    t.aTracks[1].dwTrackId = 7;
    t.aTracks[2].aSamples.clear(); // no samples
    CUlxScreenTap tTap;
    COpenMovie tMovie(t);
    ASSERT_EQ(0, tMovie.wOpen);
    ASSERT_EQ(1u, tMovie->GetTrackCount());
    EXPECT_EQ(1, tMovie->GetTrack(0)->GetIndex());
    EXPECT_EQ(7u, tMovie->GetTrack(0)->GetTrackId());
    std::string strLog = tTap.Text();
    EXPECT_NE(std::string::npos, strLog.find("[mp4lib] unvalid track id 0\n"));
    EXPECT_NE(std::string::npos, strLog.find("[mp4lib] parse sample size error or no sample frame 0\n"));
    EXPECT_NE(std::string::npos, strLog.find("[mp4lib] unvalid track id 2\n"));
    EXPECT_EQ(std::string::npos, strLog.find("unvalid track id 1\n"));
}

TEST(ReaderTrackTest, HeaderVersionsIdsAndDurations)
{
    struct {
        const char *szName;
        u8 byVersion;
        s64 llDuration; /* movie units, -1 for the stts total */
        u32 dwTrackId;
        u64 qwExpected;
    } atCases[] = {
        {"version 0", 0, 1000, 3, 1000 * MS},
        {"version 1", 1, 0x100000000ll, 9, 0x100000000ull * MS},
        // The format's mark for "indefinite": the total of the stts runs (10 x 40 ms).
        {"indefinite", 0, 0xFFFFFFFFll, 4, 400 * MS},
        {"other version", 2, 1000, 0, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        TSynMovie t;
        t.aTracks = {Video(10)};
        t.aTracks[0].byTkhdVersion = c.byVersion;
        t.aTracks[0].llDuration = c.llDuration;
        t.aTracks[0].dwTrackId = c.dwTrackId;
        COpenMovie tMovie(t);
        ASSERT_EQ(1u, tMovie->GetTrackCount());
        EXPECT_EQ(c.dwTrackId, tMovie->GetTrack(0)->GetTrackId());
        EXPECT_EQ(c.qwExpected, tMovie->GetTrack(0)->GetDuration());
    }
}

TEST(ReaderTrackTest, OnlyTheTwoEntryEmptyEditDelaysTheTrack)
{
    struct {
        const char *szName;
        TBytes abyElst;
        u32 dwFirstMs;
    } atCases[] = {
        {"no edit list", {}, 0},
        {"one empty edit", ElstV0({{500, -1}}), 0},
        {"two edits, first not empty", ElstV0({{500, 0}, {400, 0}}), 0},
        {"empty edit, then media from 40", ElstV0({{500, -1}, {400, 40}}), 0},
        {"three edits", ElstV0({{500, -1}, {400, 0}, {100, 0}}), 0},
        {"empty edit, version 0", ElstV0({{500, -1}, {400, 0}}), 500},
        {"empty edit, version 1", ElstV1({{1500, -1}, {400, 0}}), 1500},
        {"truncated", Box("elst", Cat({U32(0), U32(2), U32(500)})), 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        TSynMovie t;
        t.aTracks = {Video(3)};
        t.aTracks[0].abyElst = c.abyElst;
        COpenMovie tMovie(t);
        ASSERT_EQ(1u, tMovie->GetTrackCount());
        auto aFrames = tMovie.Drain();
        ASSERT_EQ(3u, aFrames.size());
        EXPECT_EQ(c.dwFirstMs, aFrames[0][1]);
        EXPECT_EQ(c.dwFirstMs + 80, aFrames[2][1]);
    }
}

TEST(ReaderTrackTest, SeekLandsOnTheKeyFrameAtOrBefore)
{
    // Ten samples of 40 ms; key frames are samples 2 and 6 (0-based).
    TSynMovie t;
    t.aTracks = {Video(10, {3, 7})};
    COpenMovie tMovie(t);
    CReaderTrack *pTrack = tMovie->GetTrack(0);
    ASSERT_TRUE(pTrack);
    struct {
        u64 qwMs;
        u16 wRet;
        u32 dwNextFrame;
        u32 bKey;
    } atCases[] = {
        {0, 0, 2, 1},     // before the first key frame: the first key frame
        {79, 0, 2, 1},
        {200, 0, 2, 1},   // between: the earlier one
        {240, 0, 6, 1},   // at a key frame
        {399, 0, 6, 1},
        {400, 6, 9, 0},   // the duration: parked on the last sample
        {9000, 6, 9, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.qwMs);
        EXPECT_EQ(c.wRet, pTrack->SeekToTime(c.qwMs * MS));
        TFrameData tFrame;
        ASSERT_EQ(0, pTrack->ReadSample(&tFrame));
        EXPECT_EQ(c.dwNextFrame, tFrame.dwFrameID);
        EXPECT_EQ(c.bKey, tFrame.bKeyFrame);
        EXPECT_EQ(c.dwNextFrame * 40, tFrame.dwTimeStamp);
    }
    // The last sample read, the track is at its end until the next seek.
    TFrameData tFrame;
    EXPECT_EQ(MF_ERR_END_OF_FILE, pTrack->ReadSample(&tFrame));
    EXPECT_EQ(0, pTrack->SeekToTime(0));
    EXPECT_EQ(0, pTrack->ReadSample(&tFrame));
}

TEST(ReaderTrackTest, WithoutStssVideoHasNoKeyFramesAndAudioOnlyKeyFrames)
{
    TSynMovie t;
    t.aTracks = {Video(6), Audio(6)};
    t.aTracks[0].bStss = false;
    COpenMovie tMovie(t);
    ASSERT_EQ(2u, tMovie->GetTrackCount());
    // A seek lands on the video sample of the time itself.
    EXPECT_EQ(0, tMovie->GetTrack(0)->SeekToTime(130 * MS));
    EXPECT_EQ(3u, tMovie->GetTrack(0)->GetCurrentSample());
    tMovie->SeekToTime(0);
    TFrameData tFrame;
    int nVideo = 0, nAudio = 0;
    while (tMovie->GetNextFrameData(&tFrame) == 0) {
        if (tFrame.byStreamNumber == 2) {
            EXPECT_EQ(0u, tFrame.bKeyFrame) << tFrame.dwFrameID;
            nVideo++;
        } else {
            EXPECT_EQ(1u, tFrame.bKeyFrame) << tFrame.dwFrameID;
            nAudio++;
        }
    }
    EXPECT_EQ(6, nVideo);
    EXPECT_EQ(6, nAudio);
}

TEST(ReaderTrackTest, CompositionOffsetsGivePresentationTimes)
{
    TSynMovie t;
    t.aTracks = {Video(4, {1})};
    t.aTracks[0].aCtts = {{1, 80}, {1, 120}, {1, 0}, {1, 40}};
    COpenMovie tMovie(t);
    auto aFrames = tMovie.Drain();
    ASSERT_EQ(4u, aFrames.size());
    // Decoding order, each with its presentation time.
    const u32 adwExpected[] = {80, 160, 80, 160};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(i, aFrames[i][2]);
        EXPECT_EQ(adwExpected[i], aFrames[i][1]) << i;
    }
}

TEST(ReaderTrackTest, FrameDataAndTheHandlerFailures)
{
    // Sample 1 lies past the end of the file: its bytes cannot be read.
    TSynMovie t;
    t.aTracks = {Audio(3)};
    {
        TBytes aby = BuildMovie(t);
        // Where the samples really are: behind ftyp and the mdat header.
        u64 qwData = FindBox(aby, "mdat").qwOffset + 8;
        t.aTracks[0].aqwOffsets = {qwData, 1u << 30, qwData + 16};
    }
    for (bool bEngine : {false, true}) {
        SCOPED_TRACE(bEngine ? "engine copy" : "library");
        COpenMovie tMovie(t, bEngine);
        ASSERT_EQ(1u, tMovie->GetTrackCount());
        TFrameData tFrame;
        ASSERT_EQ(0, tMovie->GetNextFrameData(&tFrame));
        EXPECT_EQ(1, tFrame.byStreamNumber);
        EXPECT_EQ(8u, tFrame.dwFrameSize);
        EXPECT_EQ(0, memcmp(SynSamples(1, 8, 0x82)[0].data(), tFrame.pbyFrameData, 8));
        memset(&tFrame, 0xEE, sizeof(tFrame));
        TFrameData tUntouched = tFrame;
        if (!bEngine) {
            EXPECT_EQ(MF_ERR_READ, tMovie->GetNextFrameData(&tFrame));
            EXPECT_EQ(0, memcmp(&tUntouched, &tFrame, sizeof(tFrame)));
            // The position stays on the unreadable sample.
            EXPECT_EQ(MF_ERR_READ, tMovie->GetNextFrameData(&tFrame));
            EXPECT_EQ(1u, tMovie->GetTrack(0)->GetCurrentSample());
        } else {
            // The engine's copy hands the empty frame on and goes on.
            ASSERT_EQ(0, tMovie->GetNextFrameData(&tFrame));
            EXPECT_EQ(1u, tFrame.dwFrameID);
            EXPECT_EQ(0u, tFrame.dwFrameSize);
            ASSERT_EQ(0, tMovie->GetNextFrameData(&tFrame));
            EXPECT_EQ(2u, tFrame.dwFrameID);
            EXPECT_EQ(80u, tFrame.dwTimeStamp);
        }
    }

    // A handler that fails outright: parameter sets of a type that cannot be.
    TSynTrack tHevc = Video(2);
    tHevc.strEntry = "hev1";
    TBytes abyHvcc(23, 0);
    abyHvcc[21] = 3;
    abyHvcc[22] = 1;
    abyHvcc = Cat({abyHvcc, {0x01, 0, 1, 0, 2, 0xAB, 0xCD}});
    tHevc.abyEntryChildren = Box("hvcC", abyHvcc);
    tHevc.aSamples = {{0, 0, 0, 4, 0x26, 1, 0xAF, 0}, {0, 0, 0, 4, 0x02, 1, 0xAF, 0}};
    TSynMovie tBad;
    tBad.aTracks = {tHevc};
    COpenMovie tMovie(tBad);
    ASSERT_EQ(1u, tMovie->GetTrackCount());
    TFrameData tFrame;
    EXPECT_EQ(MF_ERR_STREAM, tMovie->GetNextFrameData(&tFrame));
    EXPECT_EQ(0u, tMovie->GetTrack(0)->GetCurrentSample());
}

TEST(ReaderMovieTest, PrivatePrefixOnAndOff)
{
    TSynMovie t;
    t.aTracks = {Video(5), Audio(5)};
    COpenMovie tPlain(t);
    t.bPrefix = true;
    COpenMovie tPrefixed(t);
    ASSERT_EQ(0, tPlain.wOpen);
    ASSERT_EQ(0, tPrefixed.wOpen);
    EXPECT_FALSE(tPlain->HasPrefix());
    EXPECT_TRUE(tPrefixed->HasPrefix());
    ASSERT_EQ(2u, tPrefixed->GetTrackCount());
    EXPECT_EQ(tPlain->GetFileLength() + 9, tPrefixed->GetFileLength());
    TFrameData a, b;
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(0, tPlain->GetNextFrameData(&a));
        TBytes abyPlain(a.pbyFrameData, a.pbyFrameData + a.dwFrameSize);
        ASSERT_EQ(0, tPrefixed->GetNextFrameData(&b));
        EXPECT_EQ(abyPlain, TBytes(b.pbyFrameData, b.pbyFrameData + b.dwFrameSize)) << i;
        EXPECT_EQ(a.dwTimeStamp, b.dwTimeStamp);
    }

    // Any other head is content: the tree starts at 0 and finds nothing.
    TBytes aby = BuildMovie(t);
    aby[0] = 'v';
    COpenMovie tOther(aby);
    EXPECT_EQ(2, tOther.wOpen);
}

TEST(ReaderMovieTest, OpenFailures)
{
    // No movie box (an interrupted recording): 2, and the file stays open until Close.
    TSynMovie t;
    t.aTracks = {Video(3)};
    t.bMoov = false;
    {
        CUlxScreenTap tTap;
        COpenMovie tMovie(t);
        EXPECT_EQ(2, tMovie.wOpen);
        EXPECT_FALSE(tMovie->IsOpen());
        EXPECT_NE(std::string::npos, tTap.Text().find("moov"));
        EXPECT_EQ(1, OpenCount(tMovie.Path()));
        u64 qw = 0;
        EXPECT_EQ(MF_ERR_END_OF_FILE, tMovie->GetNextFrameTime(&qw));
        tMovie->Close();
        EXPECT_EQ(0, OpenCount(tMovie.Path()));
    }
    t.bMoov = true;
    t.bMvhd = false;
    {
        CUlxScreenTap tTap;
        COpenMovie tMovie(t);
        EXPECT_EQ(2, tMovie.wOpen);
        EXPECT_NE(std::string::npos, tTap.Text().find("mvhd"));
        EXPECT_EQ(0u, tMovie->GetTrackCount());
    }
    // A file that cannot be opened: 10, or the file layer's own code in the engine's copy.
    for (bool bEngine : {false, true}) {
        CUlxScreenTap tTap;
        CReaderMovie tMovie(bEngine);
        u16 wExpected = bEngine ? MF_ERR_OPEN : MF_ERR_READ;
        EXPECT_EQ(wExpected, tMovie.Open("/nonexistent/rec.mp4"));
        EXPECT_NE(std::string::npos,
                  tTap.Text().find("[mp4lib]CReaderMovie::Open()error, wRet:" + std::to_string(wExpected) + "\n"));
    }
    // No valid track: opens, with nothing to deliver.
    t.bMvhd = true;
    t.aTracks[0].dwTkhdFlags = 0;
    COpenMovie tEmpty(t);
    EXPECT_EQ(0, tEmpty.wOpen);
    EXPECT_EQ(0u, tEmpty->GetTrackCount());
    u64 qw = 77;
    EXPECT_EQ(MF_ERR_END_OF_FILE, tEmpty->GetNextFrameTime(&qw));
    TFrameData tFrame;
    EXPECT_EQ(MF_ERR_END_OF_FILE, tEmpty->GetNextFrameData(&tFrame));
    EXPECT_EQ(0, tEmpty->SeekToTime(0));
}

/* The file with the box at strPath cut to dwKeep payload bytes; the boxes
 * that hold it shrink with it. */
TBytes CutBox(TBytes aby, const std::string &strPath, u32 dwKeep)
{
    TFoundBox tBox = FindBox(aby, strPath);
    if (!tBox.bFound) {
        return TBytes();
    }
    u64 qwPayload = tBox.qwOffset + tBox.qwSize - tBox.qwPayload;
    if (dwKeep >= qwPayload) {
        return TBytes();
    }
    u32 dwCut = (u32)(qwPayload - dwKeep);
    std::vector<u64> aqwHolders = {tBox.qwOffset};
    for (size_t n = strPath.find('/'); n != std::string::npos; n = strPath.find('/', n + 1)) {
        aqwHolders.push_back(FindBox(aby, strPath.substr(0, n)).qwOffset);
    }
    for (u64 qw : aqwHolders) {
        Mp4PutU32(aby.data() + qw, Mp4ReadU32(aby.data() + qw) - dwCut);
    }
    aby.erase(aby.begin() + (long)(tBox.qwPayload + dwKeep), aby.begin() + (long)(tBox.qwPayload + qwPayload));
    return aby;
}

TEST(ReaderMovieTest, BoxesTooShortForTheirFieldsAreNeverReadPast)
{
    // Every box the readers take fields from, cut to a payload too short for
    // them: the open and the frames fail or go on, but no read leaves the
    // box (the sanitizer build shows a read past a box's heap copy).
    TSynTrack tAvc = Video(3);
    tAvc.strEntry = "avc1";
    tAvc.abyEntryChildren = Box("avcC", {1, 0x42, 0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x42, 0, 0x1E, 1, 0, 2, 0x68, 0xCE});
    TSynTrack tHevc = Video(3);
    tHevc.strEntry = "hev1";
    TBytes abyHvcc(23, 0);
    abyHvcc[0] = 1;
    abyHvcc[21] = 3;
    abyHvcc[22] = 1;
    tHevc.abyEntryChildren = Box("hvcC", Cat({abyHvcc, {0x20, 0, 1, 0, 2, 0x40, 0x01}}));
    TSynTrack tAac = Audio(3);
    tAac.strEntry = "mp4a";
    tAac.abyEntryChildren = FullBox("esds", 0, {0x03, 0x19, 0, 1, 0, 0x04, 0x11, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0x05, 0x02, 0x14, 0x08, 0x06, 0x01, 0x02});
    TSynTrack tVideo = Video(4, {1, 3});
    tVideo.abyElst = ElstV0({{40, -1}, {160, 0}});
    tVideo.aCtts = {{4, 0}};
    const std::string strStbl = "moov/trak/mdia/minf/stbl/";
    struct {
        TSynTrack tTrack;
        std::string strBox;
    } atCases[] = {
        {tVideo, "moov/mvhd"},
        {tVideo, "moov/trak/tkhd"},
        {tVideo, "moov/trak/edts/elst"},
        {tVideo, "moov/trak/mdia/mdhd"},
        {tVideo, strStbl + "stsd"},
        {tVideo, strStbl + "stsd/jpeg"},
        {tVideo, strStbl + "stts"},
        {tVideo, strStbl + "ctts"},
        {tVideo, strStbl + "stss"},
        {tVideo, strStbl + "stsz"},
        {tVideo, strStbl + "stsc"},
        {tVideo, strStbl + "stco"},
        {tVideo, "moov/udta/cprt"},
        {tAvc, strStbl + "stsd/avc1/avcC"},
        {tHevc, strStbl + "stsd/hev1/hvcC"},
        {tAac, strStbl + "stsd/mp4a"},
        {tAac, strStbl + "stsd/mp4a/esds"},
    };
    for (const auto &c : atCases) {
        TSynMovie t;
        t.aTracks = {c.tTrack};
        t.szNotice = "vexanor";
        TBytes abyWhole = BuildMovie(t);
        for (u32 dwKeep : {0u, 1u, 3u, 5u, 11u, 13u, 22u}) {
            SCOPED_TRACE(c.strBox + " cut to " + std::to_string(dwKeep));
            TBytes aby = CutBox(abyWhole, c.strBox, dwKeep);
            if (aby.empty()) {
                continue; // the box is not longer than that
            }
            CUlxScreenTap tTap;
            COpenMovie tMovie(aby);
            if (tMovie.wOpen == MF_OK) {
                EXPECT_LE(tMovie.Drain().size(), 4u);
            }
        }
    }
}

TEST(ReaderMovieTest, MovieHeaderFields)
{
    struct {
        const char *szName;
        u8 byVersion;
        u64 qwCreation;
        bool bEngine;
        u64 qwExpected;
    } atCases[] = {
        {"1904 seconds", 0, 3000000000ull, false, 917155200ull},
        {"not above the epoch step", 0, 2082844800ull, false, 2082844800ull},
        {"engine copy keeps it", 0, 3000000000ull, true, 3000000000ull},
        {"version 1 as read", 1, 0x123456789ull, false, 0x123456789ull},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        TSynMovie t;
        t.byMvhdVersion = c.byVersion;
        t.qwCreation = c.qwCreation;
        t.dwTimeScale = 600;
        t.aTracks = {Video(15)}; // 600 ms
        COpenMovie tMovie(t, c.bEngine);
        ASSERT_EQ(0, tMovie.wOpen);
        EXPECT_EQ(c.qwExpected, tMovie->GetCreationTime());
        EXPECT_EQ(600u, tMovie->GetTimeScale());
        EXPECT_EQ(360u, tMovie->GetDuration());
        EXPECT_EQ(600 * MS, tMovie->GetDuration100ns());
    }
    // A movie timescale of 0 opens; its duration is the longest track's.
    TSynMovie t;
    t.dwTimeScale = 0;
    t.aTracks = {Video(5), Audio(9)};
    COpenMovie tMovie(t);
    ASSERT_EQ(0, tMovie.wOpen);
    ASSERT_EQ(2u, tMovie->GetTrackCount());
    EXPECT_EQ(360 * MS, tMovie->GetDuration100ns());
    EXPECT_EQ(9u + 5u, tMovie.Drain().size());
}

TEST(ReaderMovieTest, Notice)
{
    struct {
        const char *szNotice;
        u32 dwExpected;
    } atCases[] = {{"vexanor", 1}, {"vexanor 2016", 1}, {"Vexanor", 0}, {"vexano", 0}, {nullptr, 0}};
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szNotice ? c.szNotice : "no udta");
        TSynMovie t;
        t.aTracks = {Video(2)};
        t.szNotice = c.szNotice;
        COpenMovie tMovie(t);
        ASSERT_EQ(0, tMovie.wOpen);
        EXPECT_EQ(c.dwExpected, tMovie->GetNotice());
        tMovie->Close();
        EXPECT_EQ(0u, tMovie->GetNotice());
    }
}

TEST(ReaderMovieTest, TrackPropertiesAndStreamNumbers)
{
    TSynMovie t;
    t.aTracks = {Video(3, {1}, 1), Audio(4, 40, 2), Audio(5, 40, 5)};
    COpenMovie tMovie(t);
    ASSERT_EQ(3u, tMovie->GetTrackCount());
    const u8 abyNumbers[] = {2, 1, 5};
    const u32 adwCounts[] = {3, 4, 5};
    for (u8 n = 0; n < 3; n++) {
        TStreamProperty *pt = nullptr;
        ASSERT_EQ(0, tMovie->GetTrackProperty(n, &pt));
        EXPECT_EQ(abyNumbers[n], pt->byStreamNumber) << (int)n;
        EXPECT_EQ(adwCounts[n], pt->dwFrameCount) << (int)n;
    }
    TStreamProperty *pt = nullptr;
    EXPECT_EQ(MF_ERR_BAD_ARG, tMovie->GetTrackProperty(3, &pt));
    // Frames carry the same numbers.
    std::map<u32, int> aFrames;
    for (const auto &f : tMovie.Drain()) {
        aFrames[f[0]]++;
    }
    EXPECT_EQ((std::map<u32, int>{{1, 4}, {2, 3}, {5, 5}}), aFrames);
}

TEST(ReaderMovieTest, EqualTimesGoInTrackOrder)
{
    for (bool bAudioFirst : {false, true}) {
        TSynMovie t;
        t.aTracks = {Video(3), Audio(3)};
        if (bAudioFirst) {
            std::swap(t.aTracks[0], t.aTracks[1]);
        }
        COpenMovie tMovie(t);
        auto aFrames = tMovie.Drain();
        ASSERT_EQ(6u, aFrames.size());
        for (size_t i = 0; i < 6; i++) {
            u32 dwFirst = bAudioFirst ? 1 : 2;
            EXPECT_EQ(i % 2 ? 3 - dwFirst : dwFirst, aFrames[i][0]) << i;
            EXPECT_EQ(i / 2 * 40, aFrames[i][1]) << i;
        }
    }
}

TEST(ReaderMovieTest, SeekAlignsTheFirstAudioTrackToTheVideo)
{
    // Video at 40 ms with key frames at 0 and 200 ms; audio at 30 ms.
    TSynMovie t;
    t.aTracks = {Video(10, {1, 6}), Audio(14, 30, 2), Audio(14, 30, 3)};
    COpenMovie tMovie(t);
    ASSERT_EQ(3u, tMovie->GetTrackCount());
    EXPECT_EQ(0, tMovie->SeekToTime(250 * MS));
    EXPECT_EQ(5u, tMovie->GetTrack(0)->GetCurrentSample());
    // The first audio track: its sample at 180 ms starts before 200, the next one is taken.
    EXPECT_EQ(7u, tMovie->GetTrack(1)->GetCurrentSample());
    // Others keep their own seek (to 250 ms: the sample at 240).
    EXPECT_EQ(8u, tMovie->GetTrack(2)->GetCurrentSample());
    u64 qw = 0;
    ASSERT_EQ(0, tMovie->GetNextFrameTime(&qw));
    EXPECT_EQ(200 * MS, qw);

    // Audio that starts exactly at the video time stays there.
    EXPECT_EQ(0, tMovie->SeekToTime(0));
    EXPECT_EQ(0u, tMovie->GetTrack(1)->GetCurrentSample());

    // Above the duration: from the start.
    CUlxScreenTap tTap;
    EXPECT_EQ(0, tMovie->SeekToTime(421 * MS));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] Start time is too biger so cut to 0\n"));
    EXPECT_EQ(0u, tMovie->GetTrack(0)->GetCurrentSample());
    EXPECT_EQ(0u, tMovie->GetTrack(2)->GetCurrentSample());

    // Exactly the duration (420 ms, the audio's): tracks not longer than it park on their last sample.
    EXPECT_EQ(0, tMovie->SeekToTime(420 * MS));
    EXPECT_EQ(9u, tMovie->GetTrack(0)->GetCurrentSample());
    EXPECT_EQ(13u, tMovie->GetTrack(2)->GetCurrentSample());
    // The first audio track is aligned to the video's last frame at 360 ms.
    EXPECT_EQ(12u, tMovie->GetTrack(1)->GetCurrentSample());
    auto aFrames = tMovie.Drain();
    ASSERT_EQ(4u, aFrames.size());
    EXPECT_EQ((std::array<u32, 3>{2, 360, 9}), aFrames[0]);
    EXPECT_EQ((std::array<u32, 3>{1, 360, 12}), aFrames[1]);
    EXPECT_EQ((std::array<u32, 3>{3, 390, 13}), aFrames[3]);
}

// Video that starts after the audio (its first frame at 80 ms): a seek to a time before it keeps the audio
// from that time on; a seek past it still aligns the audio to the video's key frame.
TEST(ReaderMovieTest, AudioBeforeTheFirstVideoFrameIsNotPassedOver)
{
    TSynMovie t;
    TSynTrack tVideo = Video(10, {1, 6});
    tVideo.aCtts = {{10, 80}};
    t.aTracks = {tVideo, Audio(20, 30, 2)};
    COpenMovie tMovie(t);
    ASSERT_EQ(2u, tMovie->GetTrackCount());
    EXPECT_EQ(0, tMovie->SeekToTime(0));
    EXPECT_EQ(0u, tMovie->GetTrack(1)->GetCurrentSample());
    EXPECT_EQ(30u, tMovie.Drain().size());
    EXPECT_EQ(0, tMovie->SeekToTime(50 * MS));
    EXPECT_EQ(2u, tMovie->GetTrack(1)->GetCurrentSample());  // from 60 ms, the first audio at or after 50 ms
    // 290 ms: the key frame at 200 + 80 ms, and the audio from 300 ms (the first at or after it)
    EXPECT_EQ(0, tMovie->SeekToTime(290 * MS));
    EXPECT_EQ(5u, tMovie->GetTrack(0)->GetCurrentSample());
    EXPECT_EQ(10u, tMovie->GetTrack(1)->GetCurrentSample());
}

TEST(ReaderMovieTest, LastFrameQueries)
{
    TSynMovie t;
    t.aTracks = {Audio(20, 30), Video(10, {1, 6}), Video(12, {1}, 3)};
    COpenMovie tMovie(t);
    ASSERT_EQ(3u, tMovie->GetTrackCount());
    u64 qw = 100 * MS;
    EXPECT_EQ(0, tMovie->GetLastVideoFrameTime(&qw));
    EXPECT_EQ(440 * MS, qw); // the later of 360 and 440 ms
    EXPECT_EQ(9u, tMovie->GetTrack(1)->GetCurrentSample());
    EXPECT_EQ(11u, tMovie->GetTrack(2)->GetCurrentSample());
    EXPECT_EQ(0u, tMovie->GetTrack(0)->GetCurrentSample());
    qw = 999 * MS;
    EXPECT_EQ(0, tMovie->GetLastVideoFrameTime(&qw));
    EXPECT_EQ(999 * MS, qw);

    // The first video track goes to its last key frame.
    qw = 0;
    EXPECT_EQ(0, tMovie->GetLastKeyFrameTime(&qw));
    EXPECT_EQ(200 * MS, qw);
    EXPECT_EQ(5u, tMovie->GetTrack(1)->GetCurrentSample());

    struct {
        const char *szName;
        bool bStss;
        std::vector<u32> adwKeys;
        u64 qwExpected;
    } atCases[] = {
        {"no stss", false, {}, 7},
        {"stss without entries", true, {}, 40 * MS},
        {"entry beyond the samples", true, {11}, 7},
        {"entry 0", true, {0}, 7},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        TSynMovie tCase;
        tCase.aTracks = {Video(10)};
        tCase.aTracks[0].bStss = c.bStss;
        tCase.aTracks[0].adwStss = c.adwKeys;
        COpenMovie tCaseMovie(tCase);
        ASSERT_EQ(1u, tCaseMovie->GetTrackCount());
        tCaseMovie->GetTrack(0)->SetCurrentSample(1);
        u64 qwOut = 7;
        EXPECT_EQ(0, tCaseMovie->GetLastKeyFrameTime(&qwOut));
        EXPECT_EQ(c.qwExpected, qwOut);
    }

    // Without video nothing moves and nothing is written.
    TSynMovie tAudio;
    tAudio.aTracks = {Audio(5)};
    COpenMovie tAudioMovie(tAudio);
    qw = 5;
    EXPECT_EQ(0, tAudioMovie->GetLastKeyFrameTime(&qw));
    EXPECT_EQ(0, tAudioMovie->GetLastVideoFrameTime(&qw));
    EXPECT_EQ(5u, qw);
}

} // namespace
