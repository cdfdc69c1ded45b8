// The movie and track writer: the recording layout box by box.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "mediafile/mfcodes.h"
#include "movie_fixture.h"
#include "mp4/writermovie.h"
#include "ulx/ulxlogtap.h"

namespace {

// Each test gets its own temporary directory, and Path() without a name gives the same rec.mp4 in
// it, so the side files rec.dat and rec.bak land there too.
class WriterMovieTest : public ::testing::Test {
protected:
    std::string Path(const char *sz = "rec.mp4") { return m_tDir / sz; }
    // The property comes by value so that a test can pass a temporary; its address is valid just
    // for the duration of the AddTrack call.
    CWriterTrack *Add(CWriterMovie &t, TStreamProperty tProperty) { return t.AddTrack(&tProperty); }
    // The stream number goes in twice, as the argument and inside the sample. The data pointer
    // refers to the caller's bytes, and nTime is in milliseconds. Audio tests leave bKey at its
    // default.
    s32 Write(CWriterMovie &t, u8 byStream, const TBytes &aby, s32 nTime, bool bKey = true)
    {
        TMp4Sample tSample = {bKey ? 1u : 0u, nTime, (u32)aby.size(), aby.data(), byStream};
        return t.WriteTrack(byStream, tSample);
    }
    CTempDir m_tDir;
};

// The result ends in a slash so that a table name can be appended directly: Stbl(1) + "stco" is
// "moov/trak[1]/mdia/minf/stbl/stco". To name the stbl box itself the slash has to be cut off.
std::string Stbl(int nTrack)
{
    return "moov/trak[" + std::to_string(nTrack) + "]/mdia/minf/stbl/";
}

// Turns a payload into 32-bit numbers for comparison with a list. For a table box the first word
// is version and flags, the next usually a count. One to three bytes left over at the end are
// dropped silently, so box sizes need their own check.
std::vector<u32> Words(const TBytes &aby, size_t nFrom = 0)
{
    std::vector<u32> adw;
    for (size_t i = nFrom; i + 4 <= aby.size(); i += 4) {
        adw.push_back(Mp4ReadU32(&aby[i]));
    }
    return adw;
}

TEST_F(WriterMovieTest, FirstSampleWritesPrefixFtypAndMdat)
{
    // The second pass opens the same path over the finished recording of the first, so the size
    // check after Open also shows that old content is truncated.
    for (bool bPrefix : {false, true}) {
        SCOPED_TRACE(bPrefix);
        CWriterMovie tMovie;
        ASSERT_EQ(0, tMovie.Open(Path().c_str(), bPrefix));
        // Opened: the three files exist and are empty.
        EXPECT_EQ(0, (int)ReadBytes(Path()).size());
        EXPECT_EQ(Path("rec.dat"), tMovie.MoovName());
        EXPECT_EQ(Path("rec.bak"), tMovie.MoovBakName());
        ASSERT_TRUE(Add(tMovie, H264Property(1)));
        ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
        // The file is read back before Close, so EndWriting itself has to get every buffered byte
        // into it.
        ASSERT_EQ(0, tMovie.EndWriting());
        TBytes aby = ReadBytes(Path());
        // 9 is the length of the prefix text; all box searches below start behind it, as those
        // bytes are not a box.
        u64 qwBase = bPrefix ? 9 : 0;
        if (bPrefix) {
            EXPECT_EQ("VeXa_H264", std::string(aby.begin(), aby.begin() + 9));
        }
        // The box is 24 bytes long: 8 of header and four words of 4.
        EXPECT_EQ(Box("ftyp", Cat({Text("mp42"), U32(0), Text("mp42"), Text("isom")})),
                  TBytes(aby.begin() + (long)qwBase, aby.begin() + (long)qwBase + 24));
        EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov"}), TopLevelTypes(aby, qwBase));
        // Chunk offsets count from the start of the file, prefix included: 24 for ftyp + 8 for the
        // mdat header = 32, and 9 more makes 41. Reading from byte 4 skips version and flags, so
        // the list starts with the count.
        EXPECT_EQ((std::vector<u32>{1, bPrefix ? 41u : 32u}), Words(BoxPayload(aby, Stbl(0) + "stco", qwBase), 4));
        tMovie.Close();
    }
}

TEST_F(WriterMovieTest, RecordingWithoutSamplesIsAMovieBoxAlone)
{
    CWriterMovie tMovie;
    // The prefix is asked for, yet the file below starts with moov at offset 0: prefix, ftyp and
    // mdat header wait for the first sample.
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), true));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    EXPECT_EQ((std::vector<std::string>{"moov"}), TopLevelTypes(aby));
    EXPECT_EQ(aby.size(), FindBox(aby, "moov").qwSize);
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        // Cuts the trailing slash to address the stbl box itself.
        TBytes abyStbl = BoxPayload(aby, Stbl(n).substr(0, Stbl(n).size() - 1));
        std::vector<std::string> astr = TopLevelTypes(abyStbl);
        EXPECT_EQ((std::vector<std::string>{"stsd", "stsc", "stsz"}), astr);
        EXPECT_EQ((std::vector<u32>{0, 0}), Words(BoxPayload(aby, Stbl(n) + "stsc")));
        // The three words are version and flags, the common sample size, and the sample count.
        EXPECT_EQ((std::vector<u32>{0, 0, 0}), Words(BoxPayload(aby, Stbl(n) + "stsz")));
        EXPECT_FALSE(FindBox(aby, "moov/trak[" + std::to_string(n) + "]/edts").bFound);
    }
    // mvhd duration 0, next track ID 3.
    TBytes abyMvhd = BoxPayload(aby, "moov/mvhd");
    // 100 bytes is the version 0 layout, where the duration is at byte 16 and the next track ID is
    // the last word.
    ASSERT_EQ(100u, abyMvhd.size());
    EXPECT_EQ(0u, Mp4ReadU32(&abyMvhd[16]));
    EXPECT_EQ(3u, Mp4ReadU32(&abyMvhd[96]));
}

TEST_F(WriterMovieTest, SampleTimes)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    // This track never gets a sample; the end of the test checks which tables it lacks.
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(3, 255, 16000)));
    CUlxScreenTap tTap;
    // Video: 0, 40, 40 (equal), 75 (5 ms older than 80 -> clamped below).
    EXPECT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
    EXPECT_EQ(0, Write(tMovie, 1, H264Frame(1), 40, false));
    EXPECT_EQ(0, Write(tMovie, 1, H264Frame(2), 40, false));
    EXPECT_EQ(0, Write(tMovie, 1, H264Frame(3), 80, false));
    // A time that runs backwards is no error for the caller: the write succeeds, the sample is
    // kept and the log gets a line.
    EXPECT_EQ(0, Write(tMovie, 1, H264Frame(4), 75, false));
    // Audio starting 2 s after the movie: one sample only.
    EXPECT_EQ(0, Write(tMovie, 2, TBytes(10, 0x21), 2000));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]Writertrack frametime 75 is less than the lasf frame 80\n"));
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());

    // Video at 90000: 3600; 1 for the equal time, after which the clock runs
    // one unit ahead; 3599; 1 for the clamped time; the last ends 1 ms later.
    EXPECT_EQ((std::vector<u32>{0, 5, 1, 3600, 1, 1, 1, 3599, 1, 1, 1, 89}), Words(BoxPayload(aby, Stbl(0) + "stts")));
    // The last video sample ends at 81 ms: 7290; the whole movie at 2001 ms.
    // The audio track: one entry of 1 ms = 8 units; an empty edit of 2 s.
    EXPECT_EQ((std::vector<u32>{0, 1, 1, 8}), Words(BoxPayload(aby, Stbl(1) + "stts")));
    TBytes abyElst = BoxPayload(aby, "moov/trak[1]/edts/elst");
    // After version and count come two entries of duration, media time and rate. The first lasts 2
    // s x 90000 = 180000 with media time -1, which marks it as empty; the second plays 1 ms = 90
    // units from media time 0. Durations here use the movie's time scale, not the track's 8000.
    EXPECT_EQ((std::vector<u32>{0, 2, 180000, 0xFFFFFFFF, 0x00010000, 90, 0, 0x00010000}), Words(abyElst));
    TBytes abyTkhd = BoxPayload(aby, "moov/trak[1]/tkhd");
    ASSERT_EQ(84u, abyTkhd.size());
    EXPECT_EQ(7u, Mp4ReadU32(&abyTkhd[0]));
    EXPECT_EQ(2u, Mp4ReadU32(&abyTkhd[12]));      // the stream number
    EXPECT_EQ(180090u, Mp4ReadU32(&abyTkhd[20])); // 2001 ms including the 2 s
    // Volume is 8.8 fixed point, so 0x0100 is full volume.
    EXPECT_EQ(0x0100, (abyTkhd[36] << 8) | abyTkhd[37]);
    TBytes abyMdhd = BoxPayload(aby, "moov/trak[1]/mdia/mdhd");
    // The media duration is in the track's own scale and includes the late start: 2001 ms x 8 =
    // 16008, although the stts entries add up to 8. 0x55C4 is the packed language code "und".
    EXPECT_EQ((std::vector<u32>{0, 0, 0, 8000, 16008, 0x55C40000}), Words(abyMdhd));
    // The movie lasts as long as its longest track, here the audio with 180090 against 7290 for
    // the video.
    EXPECT_EQ(180090u, Mp4ReadU32(&BoxPayload(aby, "moov/mvhd")[16]));
    // The video track: no edit, 176x144 in 16.16.
    EXPECT_FALSE(FindBox(aby, "moov/trak[0]/edts").bFound);
    TBytes abyVideoTkhd = BoxPayload(aby, "moov/trak[0]/tkhd");
    EXPECT_EQ(7290u, Mp4ReadU32(&abyVideoTkhd[20]));
    EXPECT_EQ((std::vector<u32>{176u << 16, 144u << 16}), Words(TBytes(abyVideoTkhd.begin() + 76, abyVideoTkhd.end())));
    // Key frames: only the first.
    EXPECT_EQ((std::vector<u32>{0, 1, 1}), Words(BoxPayload(aby, Stbl(0) + "stss")));
    // The third track got nothing: tables only.
    EXPECT_FALSE(FindBox(aby, Stbl(2) + "stts").bFound);
    EXPECT_FALSE(FindBox(aby, Stbl(2) + "stco").bFound);
}

TEST_F(WriterMovieTest, MovieBoxTreeAndItsClosingBytes)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    TFoundBox tMoov = FindBox(aby, "moov");
    TBytes abyMoov = BoxPayload(aby, "moov");
    EXPECT_EQ((std::vector<std::string>{"mvhd", "iods", "trak", "udta"}), TopLevelTypes(abyMoov));
    EXPECT_EQ(Cat({U32(0), TBytes{0x10, 0x80, 0x80, 0x80, 0x07, 0x00, 0x4F, 0xFF, 0xFF, 0xFF, 0x15, 0xFF}}),
              BoxPayload(aby, "moov/iods"));
    EXPECT_EQ(Cat({U32(0), TBytes{0x15, 0xC7}, Text("vexanor"), TBytes{0}}), BoxPayload(aby, "moov/udta/cprt"));
    EXPECT_EQ(49u, FindBox(aby, "moov/udta/hnti/rtp ").qwSize);
    // The SDP line has 27 characters, and the zero byte after it belongs to the box as well.
    // Together they are the last 28 bytes of moov, which in turn is the end of the file.
    std::string strTail((const char *)&aby[tMoov.qwOffset + tMoov.qwSize - 28], 28);
    EXPECT_EQ(std::string("a=isma-compliance:2,2.0,2\r\n", 27) + std::string(1, '\0'), strTail);
    EXPECT_EQ(aby.size(), tMoov.qwOffset + tMoov.qwSize);
    TBytes abyTrak = BoxPayload(aby, "moov/trak");
    // No edts appears because the first sample is at time 0; a track that starts later gets one.
    EXPECT_EQ((std::vector<std::string>{"tkhd", "mdia"}), TopLevelTypes(abyTrak));
    EXPECT_EQ((std::vector<std::string>{"mdhd", "hdlr", "minf"}), TopLevelTypes(BoxPayload(aby, "moov/trak/mdia")));
    // The handler name is empty, so its terminating zero byte is all that follows the reserved
    // words.
    EXPECT_EQ(Cat({U32(0), U32(0), Text("vide"), U32(0), U32(0), U32(0), TBytes{0}}),
              BoxPayload(aby, "moov/trak/mdia/hdlr"));
    EXPECT_EQ((std::vector<std::string>{"vmhd", "dinf", "stbl"}),
              TopLevelTypes(BoxPayload(aby, "moov/trak/mdia/minf")));
    EXPECT_EQ(Cat({U32(1), U32(0), U32(0)}), BoxPayload(aby, "moov/trak/mdia/minf/vmhd"));
    // Flag 1 in the url entry means that the media is in this same file, which is why no location
    // string follows.
    EXPECT_EQ(Cat({U32(0), U32(1), Box("url ", U32(1))}), BoxPayload(aby, "moov/trak/mdia/minf/dinf/dref"));
    EXPECT_EQ((std::vector<std::string>{"stsd", "stts", "stss", "stsc", "stsz", "stco"}),
              TopLevelTypes(BoxPayload(aby, "moov/trak/mdia/minf/stbl")));
}

TEST_F(WriterMovieTest, GrowingMdatRollsOverAtItsLimit)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    // Small enough for five samples to reach it. In this mode a box declares just the bytes it
    // holds, so no gap separates it from the next.
    tMovie.SetGrowLimit(1000);
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    // 8 + 4 x 248 = exactly 1000 bytes: the fifth sample opens the next box.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(0, Write(tMovie, 2, TBytes(248, (u8)i), i * 20));
    }
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "mdat", "moov"}), TopLevelTypes(aby));
    // The first mdat sits at 24, behind ftyp, and the next at 24 + 1000 = 1024. The second holds
    // one sample: 8 + 248 = 256.
    EXPECT_EQ(1000u, Mp4ReadU32(&aby[24]));
    EXPECT_EQ(256u, Mp4ReadU32(&aby[1024]));
    // The offsets step by 248 inside a box; between 776 and 1032 the step is 256, as the second
    // box's header lies between the samples.
    EXPECT_EQ((std::vector<u32>{0, 5, 32, 280, 528, 776, 1032}), Words(BoxPayload(aby, Stbl(0) + "stco")));
}

// A fixed box declares its full size from the start, whatever it ends up holding, so box positions
// are multiples of S and unused room stays in the file. Unlike a growing box, which may be filled
// to exactly its limit, it has to stay below S.
TEST_F(WriterMovieTest, FixedMdatPlacement)
{
    const u32 S = 0x300000;
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), true));
    tMovie.SetMdatSize(S);
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    // With the 8 byte header this fills the box to S - 1498, so that the next two samples of 499
    // and 999 bytes hit the limit exactly.
    TBytes abyBig(S - 8 - 499 - 999, 0x11);
    ASSERT_EQ(0, Write(tMovie, 2, abyBig, 0));
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(499, 0x22), 20)); // the box holds S - 999
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(999, 0x33), 40)); // reaches S exactly: next box
    // A sample larger than a whole box claims two sizes; a small one follows it there.
    TBytes abyHuge(S + 100, 0x44);
    ASSERT_EQ(0, Write(tMovie, 2, abyHuge, 60));
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(10, 0x55), 80));
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    // Position of the first mdat: 9 bytes of prefix and 24 of ftyp.
    const u64 P = 9 + 24;
    EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "mdat", "mdat", "moov"}), TopLevelTypes(aby, 9));
    EXPECT_EQ(S, Mp4ReadU32(&aby[P]));
    EXPECT_EQ(S, Mp4ReadU32(&aby[P + S]));
    EXPECT_EQ(2 * S, Mp4ReadU32(&aby[P + 2 * S]));
    // The movie box after the last box's declared bytes.
    EXPECT_EQ(P + 4 * S, FindBox(aby, "moov", 9).qwOffset);
    EXPECT_EQ((std::vector<u32>{0, 5, (u32)P + 8, (u32)(P + 8 + abyBig.size()), (u32)(P + S + 8),
                                (u32)(P + 2 * S + 8), (u32)(P + 2 * S + 8 + abyHuge.size())}),
              Words(BoxPayload(aby, Stbl(0) + "stco", 9)));
    EXPECT_EQ(0x33, aby[P + S + 8 + 998]);
    // The second box holds one sample of 999 bytes; the byte behind it is part of the gap and
    // reads as zero.
    EXPECT_EQ(0, aby[P + S + 8 + 999]); // never written
    EXPECT_EQ(0x55, aby[P + 2 * S + 8 + abyHuge.size()]);
}

TEST_F(WriterMovieTest, LongMovieUsesVersionOneHeaders)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    tMovie.SetCreationTime(0x123456789ull);
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
    // The end at 24000001 ms x 90 = 2160000090 units would still fit an unsigned 32-bit field but
    // is past 2^31, and the headers already change to version 1.
    ASSERT_EQ(0, Write(tMovie, 1, H264Frame(1), 24000000, false)); // 6 h 40 min
    // An earlier time than the video's last one: times need to rise within a track, not across
    // tracks.
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(4, 1), 10));
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    TBytes abyMvhd = BoxPayload(aby, "moov/mvhd");
    // Version 1 widens creation time, modification time and duration from 4 to 8 bytes each, 12
    // bytes more than version 0. The duration moves to byte 24 here and to byte 28 in tkhd.
    ASSERT_EQ(112u, abyMvhd.size());
    EXPECT_EQ(1, abyMvhd[0]);
    EXPECT_EQ(0x123456789ull, Mp4ReadU64(&abyMvhd[4]));
    const u64 qwDuration = 24000001ull * 90;
    EXPECT_EQ(qwDuration, Mp4ReadU64(&abyMvhd[24]));
    TBytes abyTkhd = BoxPayload(aby, "moov/trak[0]/tkhd");
    ASSERT_EQ(96u, abyTkhd.size());
    EXPECT_EQ(0x01000007u, Mp4ReadU32(&abyTkhd[0]));
    EXPECT_EQ(qwDuration, Mp4ReadU64(&abyTkhd[28]));
    EXPECT_EQ(36u, BoxPayload(aby, "moov/trak[0]/mdia/mdhd").size());
    // The short audio track keeps version 0 and a version-0 edit list.
    EXPECT_EQ(84u, BoxPayload(aby, "moov/trak[1]/tkhd").size());
    EXPECT_EQ(32u, BoxPayload(aby, "moov/trak[1]/edts/elst").size());
    // A short movie keeps the low 32 bits of the creation time.
    CWriterMovie tShort;
    ASSERT_EQ(0, tShort.Open(Path("short.mp4").c_str(), false));
    // The same creation time does not fit 32 bits, but it does not bring in version 1 by itself:
    // the empty movie's duration of 0 decides.
    tShort.SetCreationTime(0x123456789ull);
    ASSERT_EQ(0, tShort.EndWriting());
    tShort.Close();
    EXPECT_EQ(0x23456789u, Mp4ReadU32(&BoxPayload(ReadBytes(Path("short.mp4")), "moov/mvhd")[4]));
}

// UpdateIndex writes a complete moov to the side files in turn, starting with ".bak", so that the
// previous copy stays whole while the other is rewritten. The recording goes on afterwards, which
// means that a copy must not change the tracks' state.
TEST_F(WriterMovieTest, SideCopiesAlternateAndLeaveTheTracksUnshifted)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 1000));
    ASSERT_EQ(0, Write(tMovie, 1, H264Frame(1), 1040, false));
    ASSERT_EQ(0, tMovie.UpdateIndex());
    TBytes abyBak = ReadBytes(Path("rec.bak"));
    EXPECT_TRUE(ReadBytes(Path("rec.dat")).empty());
    ASSERT_FALSE(abyBak.empty());
    EXPECT_EQ(abyBak.size(), FindBox(abyBak, "moov").qwSize); // from offset 0
    // The copy: one stts entry fewer than samples; offsets into the recording.
    EXPECT_EQ((std::vector<u32>{0, 1, 1, 3600}), Words(BoxPayload(abyBak, Stbl(0) + "stts")));
    EXPECT_EQ((std::vector<u32>{0, 2, 32, 32 + (u32)H264KeyFrame().size()}), Words(BoxPayload(abyBak, Stbl(0) + "stco")));

    ASSERT_EQ(0, Write(tMovie, 1, H264Frame(2), 1080, false));
    ASSERT_EQ(0, tMovie.UpdateIndex());
    TBytes abyDat = ReadBytes(Path("rec.dat"));
    EXPECT_EQ(abyBak, ReadBytes(Path("rec.bak")));
    // Equal neighbouring deltas are not merged: each keeps an entry of its own with count 1.
    EXPECT_EQ((std::vector<u32>{0, 2, 1, 3600, 1, 3600}), Words(BoxPayload(abyDat, Stbl(0) + "stts")));
    ASSERT_EQ(0, Write(tMovie, 1, H264Frame(3), 1120, false));
    ASSERT_EQ(0, tMovie.UpdateIndex()); // the third copy goes to ".bak" again
    EXPECT_NE(abyBak, ReadBytes(Path("rec.bak")));
    ASSERT_EQ(0, tMovie.EndWriting());
    // Ended: side files still there; the closing deletes them.
    EXPECT_FALSE(ReadBytes(Path("rec.bak")).empty());
    TBytes aby = ReadBytes(Path());
    // The deltas after the copies are the ordinary ones (the 1 s start is not in them).
    EXPECT_EQ((std::vector<u32>{0, 4, 1, 3600, 1, 3600, 1, 3600, 1, 90}), Words(BoxPayload(aby, Stbl(0) + "stts")));
    tMovie.Close();
    struct stat st;
    EXPECT_NE(0, stat(Path("rec.bak").c_str(), &st));
    EXPECT_NE(0, stat(Path("rec.dat").c_str(), &st));
}

TEST_F(WriterMovieTest, StreamNumbersAndFailures)
{
    CWriterMovie tMovie;
    EXPECT_EQ(MF_ERR_BAD_ARG, tMovie.Open(nullptr, false));
    // Without an open recording both calls return 3. UpdateIndex returns it again further down,
    // once the recording has ended.
    EXPECT_EQ(3, tMovie.UpdateIndex());
    EXPECT_EQ(3, tMovie.EndWriting());
    // A failed Open leaves the object usable: the next line opens it with a good path.
    EXPECT_EQ(MF_ERR_OPEN, tMovie.Open((m_tDir / "missing/rec.mp4").c_str(), false));
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    // A second track with the same number is accepted; samples are then matched to the first one
    // found, as the sizes at the end show.
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    {
        CUlxScreenTap tTap;
        EXPECT_FALSE(Add(tMovie, H264Property(3, 0, 0)) == nullptr);
        TStreamProperty tBad = H264Property(4);
        tBad.tVideoMediaInfo.dwCompressionID = FourCCLE("WMV3");
        // An unknown codec yields no track and a log line, and the movie goes on with the tracks
        // it has.
        EXPECT_EQ(nullptr, tMovie.AddTrack(&tBad));
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] ph == NULL\n"));
    }
    // A first sample for no track: 4, with ftyp and the box header written.
    {
        CUlxScreenTap tTap;
        EXPECT_EQ(4, Write(tMovie, 9, H264KeyFrame(), 0));
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] error streamnumber 9\n"));
    }
    EXPECT_EQ(22, Write(tMovie, 1, TBytes(8, 0), 0)); // no NAL unit
    // The two failures did not use up time 0 or close the box: this sample goes into the mdat that
    // the rejected one opened.
    ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
    ASSERT_EQ(0, Write(tMovie, 1, H264Frame(1), 40, false));
    ASSERT_EQ(0, tMovie.EndWriting());
    EXPECT_EQ(0, tMovie.EndWriting()); // once is enough
    EXPECT_EQ(MF_ERR_WRITE, Write(tMovie, 1, H264Frame(2), 80, false));
    EXPECT_EQ(3, tMovie.UpdateIndex());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    // All samples went to the first of the two tracks with number 1.
    EXPECT_EQ(2u, Words(BoxPayload(aby, Stbl(0) + "stsz"))[2]);
    EXPECT_EQ(0u, Words(BoxPayload(aby, Stbl(1) + "stsz"))[2]);
    // The failed frames left no sample but the empty box header stayed.
    EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov"}), TopLevelTypes(aby));
}

// The side suffix takes the place of a three-letter extension. It is appended instead when the
// name is too short for one, or when replacing would give back the recording's own name, as with
// "/x/rec.dat" and ".dat".
TEST_F(WriterMovieTest, SideFileNames)
{
    struct {
        const char *szPath;
        const char *szDat;
        const char *szBak;
    } atCases[] = {
        {"/x/rec.mp4", "/x/rec.dat", "/x/rec.bak"},
        {"a.b", "a.b.dat", "a.b.bak"},
        {"ab", "ab.dat", "ab.bak"},
        {"", ".dat", ".bak"},
        {"/x/rec.dat", "/x/rec.dat.dat", "/x/rec.bak"},
        {"/x/rec.bak", "/x/rec.dat", "/x/rec.bak.bak"},
    };
    for (const auto &t : atCases) {
        EXPECT_EQ(t.szDat, MakeSideFileName(t.szPath, ".dat")) << t.szPath;
        EXPECT_EQ(t.szBak, MakeSideFileName(t.szPath, ".bak")) << t.szPath;
    }
    // A recording named like a side file keeps its samples.
    CWriterMovie tMovie;
    // Open empties the side files and Close deletes them, so a side file with the recording's name
    // would destroy it.
    ASSERT_EQ(0, tMovie.Open(Path("rec.dat").c_str(), false));
    ASSERT_TRUE(Add(tMovie, H264Property(1)));
    ASSERT_EQ(0, Write(tMovie, 1, H264KeyFrame(), 0));
    ASSERT_EQ(0, tMovie.UpdateIndex());
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov"}), TopLevelTypes(ReadBytes(Path("rec.dat"))));
}

// A child process whose files may not grow past 64 KiB: the samples fit in
// the stream's buffer and below the limit, the movie box does not.
TEST_F(WriterMovieTest, EndWritingReportsAFailedWrite)
{
    // The file size limit holds for a whole process, and a lowered hard limit cannot normally be
    // raised again, so it is set in a child.
    pid_t nPid = fork();
    ASSERT_NE(-1, nPid);
    if (nPid == 0) {
        // With the signal ignored, a write beyond the limit fails with an error instead of killing
        // the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit tLimit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &tLimit);
        CWriterMovie tMovie;
        if (tMovie.Open(Path().c_str(), false) != 0 || !Add(tMovie, AudioStreamProperty(2, 255, 8000))) {
            // _exit skips destructors and exit handlers, so the child does not clean up the
            // directory or the test state it shares with the parent. 100 and 101 tell a failed
            // preparation from the result under test.
            _exit(100);
        }
        for (int i = 0; i < 4000; i++) {
            // The 4000 samples average 10.5 bytes, 42000 in all. The alternating sizes force a
            // size entry per sample, and with 4 bytes each for size and offset the tables add
            // 32000 more, which passes 65536.
            if (Write(tMovie, 2, TBytes(10 + i % 2, 1), i * 20) != 0) {
                _exit(101);
            }
        }
        _exit(tMovie.EndWriting());
    }
    int nStatus = 0;
    ASSERT_EQ(nPid, waitpid(nPid, &nStatus, 0));
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(MF_ERR_WRITE, WEXITSTATUS(nStatus));
}

TEST_F(WriterMovieTest, IndexMemoryFailureRecordsNothing)
{
    CWriterMovie tMovie;
    ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
    ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 8000)));
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(10, 1), 0));
    ASSERT_EQ(0, Write(tMovie, 2, TBytes(10, 2), 20));
    // From here no new index block can be had, while blocks already allocated keep taking entries.
    // The return type is spelled out because the lambda has to convert to a function pointer
    // returning u8 *.
    SetIndexBlockAllocator([](size_t) -> u8 * { return nullptr; });
    // A new size needs the whole run in the list; the first block exists, so
    // fill it past its end.
    s32 nRet = 0;
    // The count is an upper bound; the loop ends at the first write that fails.
    for (int i = 0; i < 262200 && nRet == 0; i++) {
        nRet = Write(tMovie, 2, TBytes(i % 2 ? 11 : 12, 3), 40 + i);
    }
    // The default comes back before any check that could leave the test, or later tests would run
    // without index memory.
    SetIndexBlockAllocator(nullptr);
    EXPECT_EQ(MF_ERR_NO_MEMORY, nRet);
    ASSERT_EQ(0, tMovie.EndWriting());
    tMovie.Close();
    TBytes aby = ReadBytes(Path());
    // The failed sample is in no table: all agree on the count.
    u32 dwSizes = Words(BoxPayload(aby, Stbl(0) + "stsz"))[2];
    u32 dwOffsets = Words(BoxPayload(aby, Stbl(0) + "stco"))[1];
    std::vector<u32> adwStts = Words(BoxPayload(aby, Stbl(0) + "stts"));
    u32 dwTimes = 0;
    // Pairs of count and delta follow the two leading words, so adding up every first number gives
    // the samples covered.
    for (size_t i = 2; i < adwStts.size(); i += 2) {
        dwTimes += adwStts[i];
    }
    EXPECT_EQ(dwSizes, dwOffsets);
    EXPECT_EQ(dwSizes, dwTimes);
    // Two samples came before the loop, so a smaller total shows that the failing one was not
    // counted.
    EXPECT_LT(dwSizes, 262200u + 2u);
}

} // namespace
