// Whole recordings from the movie writer, read by outside tools: ffprobe,
// ffmpeg, AtomicParsley and mediainfo.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "movie_fixture.h"
#include "mp4/writermovie.h"

namespace {

using nlohmann::json;

// The tests write out.mp4 through the movie writer and then ask other programs what they find in
// it. A skip in SetUp keeps the test body from running, so a machine without ffmpeg reports a skip
// and not a failure.
class WriterMovieToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }
    std::string Path(const char *sz = "out.mp4") { return m_tDir / sz; }
    CWriterTrack *Add(CWriterMovie &t, TStreamProperty tProperty) { return t.AddTrack(&tProperty); }
    s32 Write(CWriterMovie &t, u8 byStream, const TBytes &aby, s32 nTime, bool bKey)
    {
        TMp4Sample tSample = {bKey ? 1u : 0u, nTime, (u32)aby.size(), aby.data(), byStream};
        return t.WriteTrack(byStream, tSample);
    }
    // Error output is dropped so that nothing but JSON reaches the parser. With exceptions turned
    // off there, unreadable output gives a discarded value instead of a throw from parse.
    json Probe(const std::string &strArgs)
    {
        std::string str = ShellOutput("ffprobe -v error -of json " + strArgs + " " + Path() + " 2>/dev/null");
        return json::parse(str, nullptr, false);
    }
    // What ffmpeg says while decoding the whole file (nothing when clean).
    std::string DecodeErrors(const std::string &strPath)
    {
        // The null muxer makes ffmpeg decode everything without writing a file, and 2>&1 brings
        // its messages into the captured text.
        return ShellOutput("ffmpeg -v error -i " + strPath + " -f null - 2>&1");
    }
    CTempDir m_tDir;
};

// The hash column of framemd5 lines for the first stream.
std::vector<std::string> PacketHashes(const std::string &strOutput)
{
    std::vector<std::string> astr;
    std::istringstream tIn(strOutput);
    std::string strLine;
    while (std::getline(tIn, strLine)) {
        if (strLine.empty() || strLine[0] == '#') {
            continue;
        }
        size_t n = strLine.rfind(',');
        if (strLine.compare(0, 2, "0,") == 0 && n != std::string::npos) {
            astr.push_back(strLine.substr(n + 1));
        }
    }
    return astr;
}

TEST_F(WriterMovieToolsTest, H264AndAacRecording)
{
    TInputStream tVideo;
    TInputStream tAudio;
    ASSERT_TRUE(MakeH264Input(m_tDir, 50, &tVideo));
    ASSERT_TRUE(MakeAudioInput(m_tDir, "aac", 44100, 2, 2.0, &tAudio));
    // The AAC configuration has at least two bytes; without it the track could not describe its
    // stream.
    ASSERT_GE(tAudio.abyCodecData.size(), 2u);
    {
        CWriterMovie tMovie;
        ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
        // MP4 times count seconds from 1904, so this is the Unix time 1600000000 plus 2082844800.
        // It fits the 32-bit field of a version 0 header.
        tMovie.SetCreationTime(3682844800ull);
        ASSERT_TRUE(Add(tMovie, H264Property(1)));
        ASSERT_TRUE(Add(tMovie, AudioStreamProperty(2, 255, 44100, 2, tAudio.abyCodecData)));
        // Interleaved by time as a recorder hands them over, with side copies on the way.
        size_t v = 0, a = 0;
        while (v < tVideo.aFrames.size() || a < tAudio.aFrames.size()) {
            // A merge of two lists ordered by time. Video goes first on equal times, and the size
            // checks come before the time comparison so that neither list is read past its end.
            bool bVideo = a >= tAudio.aFrames.size() ||
                          (v < tVideo.aFrames.size() && tVideo.anTimes[v] <= tAudio.anTimes[a]);
            if (bVideo) {
                ASSERT_EQ(0, Write(tMovie, 1, tVideo.aFrames[v], tVideo.anTimes[v], tVideo.abKeys[v]));
                v++;
            } else {
                ASSERT_EQ(0, Write(tMovie, 2, tAudio.aFrames[a], tAudio.anTimes[a], true));
                a++;
            }
            // An index copy after every 25 samples of both kinds together; the checks below would
            // show it if a copy disturbed the recording.
            if ((v + a) % 25 == 0) {
                ASSERT_EQ(0, tMovie.UpdateIndex());
            }
        }
        ASSERT_EQ(0, tMovie.EndWriting());
    }

    json tStreams = Probe("-show_streams");
    ASSERT_EQ(2u, tStreams["streams"].size());
    EXPECT_EQ("h264", tStreams["streams"][0]["codec_name"]);
    EXPECT_EQ(176, tStreams["streams"][0]["width"]);
    // ffprobe gives some numbers as JSON strings, such as this count and the sample rate, and
    // others such as the width as numbers.
    EXPECT_EQ("50", tStreams["streams"][0]["nb_frames"]);
    EXPECT_EQ("aac", tStreams["streams"][1]["codec_name"]);
    EXPECT_EQ(2, tStreams["streams"][1]["channels"]);
    EXPECT_EQ("44100", tStreams["streams"][1]["sample_rate"]);

    // Every packet where it was given, in time and key flag.
    json tPackets = Probe("-show_packets");
    std::vector<json> atVideo, atAudio;
    // Packets of both streams come in one list; splitting them by stream index keeps the order
    // within each stream, so index i matches the input frame i.
    for (const json &t : tPackets["packets"]) {
        (t["stream_index"] == 0 ? atVideo : atAudio).push_back(t);
    }
    ASSERT_EQ(tVideo.aFrames.size(), atVideo.size());
    ASSERT_EQ(tAudio.aFrames.size(), atAudio.size());
    for (size_t i = 0; i < atVideo.size(); i++) {
        // The video scale is 90000, so a millisecond is exactly 90 units and times can be compared
        // without tolerance: frame 1 at 40 ms has pts 3600.
        EXPECT_EQ(tVideo.anTimes[i] * 90, (s64)atVideo[i]["pts"]) << i;
        EXPECT_EQ(tVideo.abKeys[i], atVideo[i]["flags"].get<std::string>()[0] == 'K') << i;
        // The last sample lasts the 1 ms a track ends after its last time.
        EXPECT_EQ(i + 1 < atVideo.size() ? 3600 : 90, (s64)atVideo[i]["duration"]) << i;
    }
    for (size_t i = 0; i < atAudio.size(); i++) {
        double dMs = std::stod(atAudio[i]["pts_time"].get<std::string>()) * 1000;
        // At 44100 a millisecond is 44.1 units, so times get rounded to whole units and a
        // tolerance is needed.
        EXPECT_NEAR(tAudio.anTimes[i], dMs, 1.0) << i;
        EXPECT_EQ(tAudio.aFrames[i].size(), std::stoul(atAudio[i]["size"].get<std::string>())) << i;
    }
    json tFormat = Probe("-show_format");
    double dDuration = std::stod(tFormat["format"]["duration"].get<std::string>());
    // The audio ends last here, and a track ends 1 ms after its last sample's time.
    EXPECT_NEAR((tAudio.anTimes.back() + 1) / 1000.0, dDuration, 0.002);

    EXPECT_EQ("", DecodeErrors(Path()));

    // The video packets are the bytes ffmpeg's own remux of the stream holds.
    ASSERT_EQ(0, RunShell("ffmpeg -v error -y -r 25 -i " + (m_tDir / "in.264") + " -c copy " + Path("ref.mp4")));
    // With -c copy the hashes cover the stored packets rather than decoded pictures, so a wrong
    // byte shows even where a decoder would tolerate it.
    std::vector<std::string> astrOurs =
        PacketHashes(ShellOutput("ffmpeg -v error -i " + Path() + " -map 0:0 -c copy -f framemd5 - 2>/dev/null"));
    std::vector<std::string> astrRef =
        PacketHashes(ShellOutput("ffmpeg -v error -i " + Path("ref.mp4") + " -map 0:0 -c copy -f framemd5 - 2>/dev/null"));
    EXPECT_EQ(50u, astrOurs.size());
    EXPECT_EQ(astrRef, astrOurs);

    if (HaveTool("AtomicParsley")) {
        std::string strTree = ShellOutput("AtomicParsley " + Path() + " -T 2>/dev/null");
        std::vector<std::string> astrAtoms;
        std::istringstream tIn(strTree);
        std::string strLine;
        while (std::getline(tIn, strLine)) {
            size_t n = strLine.find("Atom ");
            if (n != std::string::npos) {
                // The four characters after "Atom " are the box type, and the order of the lines
                // is the order in the file, parents before children.
                astrAtoms.push_back(strLine.substr(n + 5, 4));
            }
        }
        // A pattern for both tracks: "Xmhd" is replaced by the media header of the track's kind
        // and "ENTRY" by the sample entry and its configuration box. No edts is listed, as both
        // tracks start at 0.
        std::vector<std::string> astrTrak = {"trak", "tkhd", "mdia", "mdhd", "hdlr", "minf", "Xmhd", "dinf",
                                             "dref", "url ", "stbl", "stsd", "ENTRY", "stts", "stss", "stsc",
                                             "stsz", "stco"};
        std::vector<std::string> astrWant = {"ftyp", "mdat", "moov", "mvhd", "iods"};
        for (const char *szHeader : {"vmhd", "smhd"}) {
            for (const std::string &str : astrTrak) {
                if (str == "Xmhd") {
                    astrWant.push_back(szHeader);
                } else if (str == "ENTRY") {
                    astrWant.push_back(szHeader[0] == 'v' ? "avc1" : "mp4a");
                    astrWant.push_back(szHeader[0] == 'v' ? "avcC" : "esds");
                } else if (!(str == "stss" && szHeader[0] == 's')) {
                    astrWant.push_back(str);
                }
            }
        }
        for (const char *sz : {"udta", "cprt", "hnti", "rtp "}) {
            astrWant.push_back(sz);
        }
        EXPECT_EQ(astrWant, astrAtoms) << strTree;
    }
    if (HaveTool("mediainfo")) {
        // Taking two characters drops the line end that the tool prints.
        EXPECT_EQ("50", ShellOutput("mediainfo --Inform='Video;%FrameCount%' " + Path()).substr(0, 2));
        std::string strMs = ShellOutput("mediainfo --Inform='General;%Duration%' " + Path());
        EXPECT_NEAR(tAudio.anTimes.back() + 1, std::stod(strMs), 2.0);
    }
}

struct TCodecCase {
    const char *szName;
    const char *szCodec;
};

TEST_F(WriterMovieToolsTest, EveryCodecIsReadBack)
{
    // Video streams cut into frames by the tests' own scanners; without
    // B-frames, as the recording has no composition offsets.
    ASSERT_EQ(0, RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 20 -pix_fmt yuv420p "
                          "-c:v libx265 -x265-params aud=1:bframes=0:log-level=error -f hevc " +
                          Path("in.265") + " 2>/dev/null"));
    ASSERT_EQ(0, RunShell("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 20 -c:v mjpeg "
                          "-f image2pipe " +
                          Path("in.mjpg")));
    TInputStream tOpus;
    ASSERT_TRUE(MakeAudioInput(m_tDir, "libopus", 48000, 2, 1.0, &tOpus));

    // nStep is the time between frames in milliseconds. The cases with an empty frame list are
    // filled further down, before the loop checks that none is empty.
    struct {
        const char *szCodec;
        TStreamProperty tProperty;
        std::vector<TBytes> aFrames;
        s32 nStep;
    } atCases[] = {
        {"hevc", H264Property(1), SplitAccessUnits(ReadBytes(Path("in.265")), IsH265Aud), 40},
        {"mjpeg", H264Property(1), {}, 40},
        {"opus", AudioStreamProperty(2, 240, 48000, 2), tOpus.aFrames, 20},
        {"amr_nb", AudioStreamProperty(2, 0x7A22, 8000, 1), {}, 20},
        {"pcm_alaw", AudioStreamProperty(2, 6, 8000, 1), {}, 20},
        {"pcm_mulaw", AudioStreamProperty(2, 7, 8000, 1), {}, 20},
    };
    // The H.264 property serves for all video cases; the compression ID is what selects the codec.
    atCases[0].tProperty.tVideoMediaInfo.dwCompressionID = FourCCLE("H265");
    atCases[1].tProperty.tVideoMediaInfo.dwCompressionID = FourCCLE("MJPG");
    TBytes abyJpegs = ReadBytes(Path("in.mjpg"));
    // The images lie end to end without lengths. The search starts behind the two bytes of the
    // start marker and runs to FF D9, the end marker, which cannot turn up inside the compressed
    // data because a 0xFF there is followed by a stuffed zero.
    for (size_t i = 0; i + 1 < abyJpegs.size();) {
        size_t nEnd = i + 2;
        while (nEnd + 1 < abyJpegs.size() && !(abyJpegs[nEnd] == 0xFF && abyJpegs[nEnd + 1] == 0xD9)) {
            nEnd++;
        }
        // The two end marker bytes belong to the frame, and the next image starts right behind
        // them.
        atCases[1].aFrames.push_back(TBytes(abyJpegs.begin() + (long)i, abyJpegs.begin() + (long)nEnd + 2));
        i = nEnd + 2;
    }
    for (int i = 0; i < 50; i++) {
        // AMR-NB at 12.2 kbit/s: a frame header and 31 bytes; G.711: 20 ms of bytes.
        TBytes abyAmr(32, (u8)(i * 37));
        // The header byte holds frame type 7, the 12.2 kbit/s mode, and the bit that marks the
        // frame as good. The mode fixes the length, so it has to agree with the 31 bytes that
        // follow.
        abyAmr[0] = 0x3C;
        atCases[3].aFrames.push_back(abyAmr);
        // G.711 has one byte per sample: 8000 a second x 20 ms = 160.
        atCases[4].aFrames.push_back(TBytes(160, (u8)(0xD5 + i)));
        atCases[5].aFrames.push_back(TBytes(160, (u8)(0xFF - i)));
    }
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szCodec);
        ASSERT_FALSE(t.aFrames.empty());
        {
            CWriterMovie tMovie;
            // Every case writes the same path, so Open has to replace the recording of the one
            // before.
            ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
            ASSERT_TRUE(Add(tMovie, t.tProperty));
            for (size_t i = 0; i < t.aFrames.size(); i++) {
                ASSERT_EQ(0, Write(tMovie, t.tProperty.byStreamNumber, t.aFrames[i], (s32)i * t.nStep, i == 0));
            }
            ASSERT_EQ(0, tMovie.EndWriting());
        }
        // -count_packets makes ffprobe read through the file, so the number compared below comes
        // from packets it reached and not from a header field.
        json tStreams = Probe("-show_streams -count_packets");
        ASSERT_EQ(1u, tStreams["streams"].size());
        EXPECT_EQ(t.szCodec, tStreams["streams"][0]["codec_name"]);
        EXPECT_EQ(std::to_string(t.aFrames.size()), tStreams["streams"][0]["nb_read_packets"]);
        EXPECT_EQ("", DecodeErrors(Path()));
    }
}

// Offsets past 2 GiB without writing 2 GiB: fixed boxes of 1 GiB, filled
// by a sample that says it is a gigabyte long and belongs to no track, so
// that only the next box's header is written.
TEST_F(WriterMovieToolsTest, SparseRecordingSwitchesToCo64)
{
    const u32 S = 0x40000000;
    // The sample built from this says it has S bytes but points to a single one. That works
    // because the stream number 9 has no track, so the writer gives up before it reads the data; a
    // number in use would read far past this byte.
    const u8 byNothing = 0;
    TInputStream tVideo;
    ASSERT_TRUE(MakeH264Input(m_tDir, 6, &tVideo));
    {
        CWriterMovie tMovie;
        ASSERT_EQ(0, tMovie.Open(Path().c_str(), false));
        tMovie.SetMdatSize(S);
        ASSERT_TRUE(Add(tMovie, H264Property(1)));
        for (size_t i = 0; i < tVideo.aFrames.size(); i++) {
            if (i == 2 || i == 4) {
                // The box fills: the next starts 1 GiB on.
                TMp4Sample tSample = {0, (s32)(i * 40), S, &byNothing, 9};
                // The call fails with 4, yet the size it announced has already moved the writer on
                // to a new box. Frames 0 and 1 end up in the first box, 2 and 3 in the second, 4
                // and 5 in the third.
                EXPECT_EQ(4, tMovie.WriteTrack(9, tSample));
            }
            ASSERT_EQ(0, Write(tMovie, 1, tVideo.aFrames[i], tVideo.anTimes[i], tVideo.abKeys[i]));
        }
        ASSERT_EQ(0, tMovie.EndWriting());
    }
    TBytes abyMoov;
    {
        // Only the movie box: the file is more than 3 GiB long but sparse.
        FILE *pf = fopen(Path().c_str(), "rb");
        ASSERT_TRUE(pf);
        // Three boxes of S follow the 24 bytes of ftyp, so moov starts there. The cast comes
        // before the multiplication because 3 x S needs more than 31 bits.
        fseeko(pf, 24 + 3 * (off_t)S, SEEK_SET);
        u8 ach[65536];
        size_t n;
        while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
            abyMoov.insert(abyMoov.end(), ach, ach + n);
        }
        fclose(pf);
    }
    TBytes abyCo64 = BoxPayload(abyMoov, "moov/trak/mdia/minf/stbl/co64");
    // Version and count take 8 bytes, then each of the six samples has an 8 byte offset. The whole
    // table is widened, including the first offset of 32.
    ASSERT_EQ(8u + 6 * 8u, abyCo64.size());
    EXPECT_EQ(32u, Mp4ReadU64(&abyCo64[8]));
    // Entry 4 is the first frame in the third box: 24 + 2 x 1073741824 + 8 = 2147483680, just past
    // 2^31. It directly follows the box header, so the rejected sample took no room.
    EXPECT_EQ(24 + 2ull * S + 8, Mp4ReadU64(&abyCo64[8 + 8 * 4]));
    json tPackets = Probe("-show_packets -show_entries packet=pos,size");
    ASSERT_EQ(6u, tPackets["packets"].size());
    // ffprobe prints the position as a string. It should match the table entry, which shows that
    // an outside reader takes the 64-bit offsets the same way.
    EXPECT_EQ(std::to_string(24 + 2ull * S + 8), tPackets["packets"][4]["pos"]);
    EXPECT_EQ("", DecodeErrors(Path()));
}

} // namespace
