// The MP4 file writer behind the writer interface: settings, periodic side
// copies, creation time, argument checks and its semaphore.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <thread>

#include "mediafile/mfcodes.h"
#include "movie_fixture.h"
#include "mp4/vxmmp4writer.h"
#include "ulx/ulxlogtap.h"

namespace {

// Drives CVxmMp4FileWriter through open, settings, added streams, samples, EndWriting and Close,
// then reads the finished file back and checks its boxes at byte level. Add, Write and Path
// shorten those calls, and CUlxScreenTap captures the printed log text that several tests match.
// gtest builds a new fixture object for each test, so m_tDir and its files are not shared between
// tests. The finished file is read after EndWriting and Close, while the side copies are also
// looked at during recording because they are gone afterwards.
class Mp4WriterTest : public ::testing::Test {
protected:
    std::string Path(const char *sz = "rec.mp4") { return m_tDir / sz; }
    u16 Add(IVxmFileWriter &t, TStreamProperty tProperty) { return t.AddStream(&tProperty); }
    u16 Write(IVxmFileWriter &t, u8 byStream, const TBytes &aby, u32 dwTime, u32 bKey = 1)
    {
        return t.WriteSample(byStream, aby.data(), (u32)aby.size(), bKey, dwTime, 0, nullptr);
    }
    bool Empty(const char *sz)
    {
        // True needs a file that exists and holds zero bytes; a missing file gives false, just as
        // a filled one does.
        struct stat st;
        return stat(Path(sz).c_str(), &st) == 0 && st.st_size == 0;
    }
    CTempDir m_tDir;
};

TEST_F(Mp4WriterTest, MdatSizeSettingHasAFloor)
{
    // Settings 0 and 1000 lie below the floor and are raised to 0x300000; a value at or above the
    // floor is declared unchanged.
    struct {
        u32 dwSetting;
        u32 dwDeclared;
    } atCases[] = {{0, 0x300000}, {1000, 0x300000}, {0x300000, 0x300000}, {0x500000, 0x500000}};
    for (const auto &t : atCases) {
        CVxmMp4FileWriter tWriter;
        ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
        ASSERT_EQ(0, tWriter.SetMp4MdatSize(t.dwSetting));
        ASSERT_EQ(0, tWriter.SetMp4BufferSize(4096));
        ASSERT_EQ(0, Add(tWriter, AudioStreamProperty(2, 255, 8000)));
        ASSERT_EQ(0, tWriter.BeginWriting());
        ASSERT_EQ(0, Write(tWriter, 2, TBytes(100, 1), 0));
        ASSERT_EQ(0, tWriter.EndWriting());
        ASSERT_EQ(0, tWriter.Close());
        TBytes aby = ReadBytes(Path());
        // The mdat box starts at byte 24, and its first four bytes are the declared size. That
        // size counts from the box's own start, so with 0x300000 the moov box must begin at 24 +
        // 3145728 = 3145752, although only 100 sample bytes were written.
        EXPECT_EQ(t.dwDeclared, Mp4ReadU32(&aby[24])) << t.dwSetting;
        EXPECT_EQ(24 + t.dwDeclared, FindBox(aby, "moov").qwOffset);
    }
    // Without the call: one growing box with its real size.
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
    ASSERT_EQ(0, Add(tWriter, AudioStreamProperty(2, 255, 8000)));
    ASSERT_EQ(0, Write(tWriter, 2, TBytes(100, 1), 0));
    ASSERT_EQ(0, tWriter.EndWriting());
    tWriter.Close();
    // 108 is the 8-byte box header plus the 100 sample bytes.
    EXPECT_EQ(108u, Mp4ReadU32(&ReadBytes(Path())[24]));
}

TEST_F(Mp4WriterTest, SideCopiesAtThePeriod)
{
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
    {
        CUlxScreenTap tTap;
        EXPECT_EQ(0, tWriter.SetMoovFreq(25));
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]-SetMoovFreq() OK, m_dwSetMoovFreq=25!\n"));
    }
    ASSERT_EQ(0, Add(tWriter, H264Property(1)));
    ASSERT_EQ(0, Add(tWriter, AudioStreamProperty(2, 255, 8000)));
    EXPECT_TRUE(Empty("rec.bak"));
    EXPECT_TRUE(Empty("rec.dat"));
    // Samples of all tracks count together.
    for (u32 i = 0; i < 24; i++) {
        // Even i goes to the video track and odd i to the audio track, 12 samples each. That is
        // one short of the period of 25, so neither copy may have been filled yet.
        ASSERT_EQ(0, Write(tWriter, i % 2 ? 2 : 1, i % 2 ? TBytes(20, 1) : H264KeyFrame(), i * 20));
    }
    EXPECT_TRUE(Empty("rec.bak"));
    ASSERT_EQ(0, Write(tWriter, 1, H264KeyFrame(), 480));
    EXPECT_FALSE(Empty("rec.bak"));
    EXPECT_TRUE(Empty("rec.dat"));
    // In an stsz payload the sample count follows four bytes of version and flags and the
    // four-byte common size, hence offset 8. The copy must hold 13 video and 12 audio samples, the
    // triggering one included.
    EXPECT_EQ(25u, Mp4ReadU32(&BoxPayload(ReadBytes(Path("rec.bak")), "moov/trak[0]/mdia/minf/stbl/stsz")[8]) +
                       Mp4ReadU32(&BoxPayload(ReadBytes(Path("rec.bak")), "moov/trak[1]/mdia/minf/stbl/stsz")[8]));
    {
        CUlxScreenTap tTap;
        EXPECT_EQ(0, tWriter.SetMoovFreq(0)); // changes nothing
        EXPECT_NE(std::string::npos, tTap.Text().find("m_dwSetMoovFreq=25!"));
    }
    // These are samples 26 to 50, all on one track. The second copy goes to rec.dat, so the two
    // files take turns and the previous copy stays whole while the next is written.
    for (u32 i = 25; i < 50; i++) {
        ASSERT_EQ(0, Write(tWriter, 2, TBytes(20, 1), i * 20));
    }
    EXPECT_FALSE(Empty("rec.dat"));
    TBytes abyBak = ReadBytes(Path("rec.bak"));
    // Sample 75 ends the third period, and the turn comes back to rec.bak, whose bytes must now
    // differ from those saved above.
    for (u32 i = 50; i < 75; i++) {
        ASSERT_EQ(0, Write(tWriter, 2, TBytes(20, 1), i * 20));
    }
    EXPECT_NE(abyBak, ReadBytes(Path("rec.bak")));
    // UpdateIndex makes a copy now and leaves the count alone.
    TBytes abyDat = ReadBytes(Path("rec.dat"));
    // The turn is at rec.dat again after the third copy, so an immediate copy has to change that
    // file.
    ASSERT_EQ(0, tWriter.UpdateIndex());
    EXPECT_NE(abyDat, ReadBytes(Path("rec.dat")));
    ASSERT_EQ(0, tWriter.EndWriting());
    ASSERT_EQ(0, tWriter.Close());
    struct stat st;
    // Both side copies must be gone once the recording has ended properly.
    EXPECT_NE(0, stat(Path("rec.bak").c_str(), &st));
    EXPECT_NE(0, stat(Path("rec.dat").c_str(), &st));
}

TEST_F(Mp4WriterTest, CallsWithoutARecording)
{
    CVxmMp4FileWriter tWriter;
    u8 by = 0;
    EXPECT_EQ(MF_ERR_WRITE, tWriter.WriteSample(1, &by, 1, 1, 0, 0, nullptr));
    {
        CUlxScreenTap tTap;
        // Arguments are judged before the state of the writer: an empty or null sample gives
        // MF_ERR_BAD_ARG even with nothing open, while the valid sample above gave MF_ERR_WRITE.
        EXPECT_EQ(MF_ERR_BAD_ARG, tWriter.WriteSample(1, &by, 0, 1, 0, 0, nullptr));
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]Data size is 0!\n"));
    }
    EXPECT_EQ(MF_ERR_BAD_ARG, tWriter.WriteSample(1, nullptr, 5, 1, 0, 0, nullptr));
    EXPECT_EQ(MF_ERR_WRITE, Add(tWriter, H264Property(1)));
    EXPECT_EQ(MF_ERR_BAD_ARG, tWriter.AddStream(nullptr));
    EXPECT_EQ(MF_ERR_WRITE, tWriter.SetMp4MdatSize(0x400000));
    EXPECT_EQ(MF_ERR_WRITE, tWriter.SetMp4BufferSize(4096));
    // Before any Open this is MF_ERR_BAD_ARG. After the failed Open below, the same call gives 3,
    // because a movie object then exists.
    EXPECT_EQ(MF_ERR_BAD_ARG, tWriter.EndWriting());
    EXPECT_EQ(3, tWriter.UpdateIndex());
    EXPECT_EQ(0, tWriter.AddDropFrameTime(5));
    EXPECT_EQ(0, tWriter.Close());

    // A failed open keeps the movie without files.
    EXPECT_EQ(MF_ERR_OPEN, tWriter.Open(Path("no/such/dir/rec.mp4").c_str(), nullptr, 0));
    EXPECT_EQ(MF_ERR_WRITE, tWriter.WriteSample(1, &by, 1, 1, 0, 0, nullptr));
    EXPECT_EQ(3, tWriter.EndWriting());
    EXPECT_EQ(MF_ERR_BAD_ARG, tWriter.Open(nullptr, nullptr, 0));
}

TEST_F(Mp4WriterTest, StreamsThatAreRefused)
{
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
    CUlxScreenTap tTap;
    EXPECT_EQ(MF_ERR_BAD_ARG, Add(tWriter, AudioStreamProperty(2, 255, 0)));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] dwSamplesPerSecond is 0!\n"));
    TStreamProperty tVideo = H264Property(1);
    // No handler is found for this compression code, so the stream is refused and the log names
    // the null handler.
    tVideo.tVideoMediaInfo.dwCompressionID = FourCCLE("DIV3");
    EXPECT_EQ(MF_ERR_BAD_ARG, Add(tWriter, tVideo));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] ph == NULL\n"));
    // The two refusals must leave the writer usable: a valid stream is still accepted afterwards.
    EXPECT_EQ(0, Add(tWriter, AudioStreamProperty(3, 6, 8000)));
    // A sample of a stream that was not added.
    EXPECT_EQ(4, Write(tWriter, 1, H264KeyFrame(), 0));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] WriteSample() error.\n"));
}

TEST_F(Mp4WriterTest, CreationTime)
{
    {
        CUlxScreenTap tTap;
        CVxmMp4FileWriter tWriter;
        ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 1600000000));
        // MP4 counts seconds from 1904 and the caller from 1970, which is 2082844800 seconds
        // later: 1600000000 + 2082844800 = 3682844800. The log shows the converted value, then the
        // given one.
        EXPECT_NE(std::string::npos, tTap.Text().find("Set Mp4File CreateTime 3682844800,1600000000\n"));
        EXPECT_EQ(0, tWriter.AddDropFrameTime(5));
        EXPECT_NE(std::string::npos, tTap.Text().find("Set Mp4File CreateTime 3682844805,3682844805\n"));
        ASSERT_EQ(0, tWriter.EndWriting());
        tWriter.Close();
        // In a version-0 mvhd payload the creation time follows the four bytes of version and
        // flags. It must include the 5 seconds added after Open.
        EXPECT_EQ(3682844805u, Mp4ReadU32(&BoxPayload(ReadBytes(Path()), "moov/mvhd")[4]));
    }
    {
        // After 2040 the sum needs more than 32 bits; the version-0 box keeps the low half.
        CVxmMp4FileWriter tWriter;
        ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0xF0000000u));
        EXPECT_EQ(0xF0000000ull + 2082844800ull, tWriter.CreationTime());
        // The addition has to be done in 64 bits; the largest 32-bit argument would expose a sum
        // that wraps.
        EXPECT_EQ(0, tWriter.AddDropFrameTime(0xFFFFFFFFu));
        EXPECT_EQ(0xF0000000ull + 2082844800ull + 0xFFFFFFFFull, tWriter.CreationTime());
        ASSERT_EQ(0, tWriter.EndWriting());
        tWriter.Close();
        // The full sum is 10404343935; less two times 2^32, the box holds 1814409343.
        EXPECT_EQ((u32)(0xF0000000ull + 2082844800ull + 0xFFFFFFFFull),
                  Mp4ReadU32(&BoxPayload(ReadBytes(Path()), "moov/mvhd")[4]));
    }
    {
        // The player engine's copy keeps the value it is given, quietly.
        CUlxScreenTap tTap;
        CVxmMp4FileWriter tWriter(true);
        ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 1600000000));
        // With the constructor flag set, the 1904 offset is not added, so the getter returns the
        // plain input and later the input plus 5.
        EXPECT_EQ(1600000000u, tWriter.CreationTime());
        EXPECT_EQ(0, tWriter.AddDropFrameTime(5));
        EXPECT_EQ(1600000005u, tWriter.CreationTime());
        EXPECT_EQ(std::string::npos, tTap.Text().find("Set Mp4File CreateTime"));
    }
}

TEST_F(Mp4WriterTest, PrefixOption)
{
    for (u32 dwOption : {0u, 1u, 2u}) {
        CVxmMp4FileWriter tWriter;
        ASSERT_EQ(0, tWriter.Open(Path().c_str(), &dwOption, 0));
        ASSERT_EQ(0, Add(tWriter, AudioStreamProperty(2, 255, 8000)));
        ASSERT_EQ(0, Write(tWriter, 2, TBytes(10, 1), 0));
        ASSERT_EQ(0, tWriter.EndWriting());
        tWriter.Close();
        TBytes aby = ReadBytes(Path());
        // Only option 1 puts the nine prefix characters at the start of the file; 0 and 2 must
        // leave them out.
        EXPECT_EQ(dwOption == 1, std::string(aby.begin(), aby.begin() + 9) == "VeXa_H264") << dwOption;
    }
}

// Callers on several threads are serialised: every sample of every thread
// is in the recording and its tables.
TEST_F(Mp4WriterTest, ConcurrentCallersAreSerialised)
{
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
    // A short period makes side copies fall among the concurrent writes: 1200 samples give 171
    // periodic copies, besides the 24 UpdateIndex calls.
    ASSERT_EQ(0, tWriter.SetMoovFreq(7));
    for (u8 by = 1; by <= 4; by++) {
        ASSERT_EQ(0, Add(tWriter, AudioStreamProperty(by, 255, 8000)));
    }
    std::vector<std::thread> aThreads;
    std::atomic<int> nFailures{0};
    for (u8 by = 1; by <= 4; by++) {
        // The stream number is captured by value because the loop goes on changing it. The writer
        // and the counter are captured by reference, which holds because the threads are joined
        // before either goes out of scope.
        aThreads.emplace_back([&, by] {
            for (u32 i = 0; i < 300; i++) {
                // Length and content both depend on the stream, for example 30 bytes of value 3,
                // so a sample that lands in the wrong track or mixes with another is noticed.
                TBytes aby(by * 10, by);
                if (Write(tWriter, by, aby, i * 20) != 0) {
                    nFailures++;
                }
                if (i % 50 == 0 && tWriter.UpdateIndex() != 0) {
                    nFailures++;
                }
            }
        });
    }
    for (std::thread &t : aThreads) {
        t.join();
    }
    EXPECT_EQ(0, nFailures.load());
    ASSERT_EQ(0, tWriter.EndWriting());
    tWriter.Close();
    TBytes aby = ReadBytes(Path());
    // Streams were added in the order 1 to 4, so track n holds stream n + 1.
    for (int n = 0; n < 4; n++) {
        TMp4Track t = ReadMp4Track(aby, n);
        ASSERT_EQ(300u, t.aPackets.size()) << n;
        for (const TMp4Packet &tPacket : t.aPackets) {
            ASSERT_EQ(TBytes((n + 1) * 10, (u8)(n + 1)), tPacket.aby);
        }
    }
}

TEST_F(Mp4WriterTest, VersionCommand)
{
    CUlxScreenTap tTap;
    mp4libversion();
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("MP4 LIB Version: mp4lib 50.10.00.00.131231 \n"));
    EXPECT_NE(std::string::npos, str.find(" Version AA5555AA COMMIT_TIME no_date VXM_BUILD NVR\n"));
}

} // namespace
