// The reader against an outside demultiplexer: streams encoded by ffmpeg,
// multiplexed by pswrite.py, fed in random chunks of 1 B to 64 KB; the frames
// delivered must be the packets ffprobe reads from the same file (libavformat
// reads the map), and the elementary-stream bytes the writer put in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "testpaths.h"
#include "vavatest.h"

namespace {
using nlohmann::json;

struct TProbeFixture {
    const char *szName;
    const char *szEncode;  // ffmpeg output options of the video
    const char *szFormat;  // raw elementary format
    const char *szStreamType;
    const char *szWriter;  // further pswrite.py options
    bool bProbe;           // ffprobe can read it (it takes no PES of length 0)
    // libavcodec's HEVC parser gives the first zero of a four-byte start code
    // to the frame before; the bytes are the same, the cut differs by one.
    bool bZeroShift;
};

const TProbeFixture kFixtures[] = {
    {"h264_gop25", "-c:v libx264 -g 25 -bf 0 -sc_threshold 0 -threads 1", "h264", "0x1b", "--split 700", true, false},
    {"h264_bframes", "-c:v libx264 -g 25 -bf 3 -sc_threshold 0 -threads 1", "h264", "0x1b", "--split 1500", true, false},
    {"h265", "-c:v libx265 -x265-params keyint=25:min-keyint=25:repeat-headers=1:info=0:open-gop=0:log-level=error",
     "hevc", "0x24", "--split 1000", true, true},
    {"mpeg4", "-c:v mpeg4 -g 25 -bf 0", "m4v", "0x10", "", true, false},
    {"h264_zero_length", "-c:v libx264 -g 25 -bf 0 -sc_threshold 0 -threads 1", "h264", "0x1b",
     "--split 900 --zero-every 3", false, false},
};

std::string s_sDir;

// Zeros in front of a frame's start code beyond the two a start code needs.
uint32_t ExtraZeros(const TBytes &t)
{
    uint32_t n = 0;
    while (n < t.size() && t[n] == 0) {
        ++n;
    }
    return n > 2 ? n - 2 : 0;
}

int Shell(const std::string &sCmd)
{
    return system(sCmd.c_str());
}

std::string ReadFile(const std::string &sPath)
{
    std::ifstream tIn(sPath, std::ios::binary);
    std::stringstream ss;
    ss << tIn.rdbuf();
    return ss.str();
}

std::string Path(const std::string &sName)
{
    return s_sDir + "/" + sName;
}

// Feeds the file in chunks of 1 B to 64 KB, sizes spread evenly over their magnitudes.
void FeedInChunks(CFrameSink &tSink, const std::string &sData, unsigned nSeed)
{
    std::mt19937 tRandom(nSeed);
    size_t nPos = 0;
    while (nPos < sData.size()) {
        unsigned nShift = std::uniform_int_distribution<unsigned>(0, 16)(tRandom);
        size_t nChunk = std::uniform_int_distribution<size_t>(1, size_t(1) << nShift)(tRandom);
        nChunk = std::min(nChunk, sData.size() - nPos);
        TBytes t(sData.begin() + static_cast<long>(nPos), sData.begin() + static_cast<long>(nPos + nChunk));
        ASSERT_EQ(VAVA_OK, tSink.Feed(t)) << "at " << nPos;
        nPos += nChunk;
    }
}

// Encodes the video, multiplexes it with the audio and lets ffprobe read it.
void MakeFixture(const TProbeFixture &f)
{
    const std::string sFf = "ffmpeg -hide_banner -loglevel error -y ";
    const std::string sSource = "-f lavfi -i testsrc=size=320x180:rate=25 -frames:v 150 -pix_fmt yuv420p ";
    const std::string sWriter = "/usr/bin/python3 " + SourcePath("player/core/vava/tests/pswrite.py");
    const std::string sEs = Path(std::string(f.szName) + ".es");
    const std::string sCrc = Path(std::string(f.szName) + ".crc");
    const std::string sPs = Path(std::string(f.szName) + ".ps");
    ASSERT_EQ(0, Shell(sFf + sSource + f.szEncode + " -map 0:v -f tee '[f=" + f.szFormat + "]" + sEs +
                       "|[f=framecrc]" + sCrc + "'"))
        << f.szName;
    // A base just under 2^32 so that the low 32 bits wrap inside the stream.
    ASSERT_EQ(0, Shell(sWriter + " " + sPs + " --video " + sEs + " " + sCrc + " " + f.szStreamType + " --audio " +
                       Path("a.alaw") + " " + Path("a.crc") + " 0x90 --base 4294922296 " + f.szWriter +
                       " --sidecar " + Path(std::string(f.szName) + ".json")))
        << f.szName;
    if (f.bProbe) {
        ASSERT_EQ(0, Shell("ffprobe -v quiet -select_streams v -show_packets -show_streams -of json " + sPs + " > " +
                           Path(std::string(f.szName) + ".probe.json")))
            << f.szName;
    }
}

class CVavaProbe : public testing::TestWithParam<TProbeFixture> {
public:
    static void SetUpTestSuite()
    {
        char ach[] = "/tmp/vavaprobeXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
        ASSERT_EQ(0, Shell("ffmpeg -hide_banner -loglevel error -y -f lavfi "
                           "-i sine=frequency=700:sample_rate=8000:samples_per_frame=320 -t 6 "
                           "-c:a pcm_alaw -map 0:a -f tee '[f=alaw]" +
                           Path("a.alaw") + "|[f=framecrc]" + Path("a.crc") + "'"));
    }
    static void TearDownTestSuite()
    {
        if (!s_sDir.empty()) {
            Shell("rm -rf '" + s_sDir + "'");
        }
    }
};
}  // namespace

TEST_P(CVavaProbe, FramesInRandomChunksMatchTheOutsideReading)
{
    const TProbeFixture &f = GetParam();
    MakeFixture(f);
    if (HasFatalFailure()) {
        return;
    }
    const std::string sPs = ReadFile(Path(std::string(f.szName) + ".ps"));
    const std::string sEs = ReadFile(Path(std::string(f.szName) + ".es"));
    const std::string sAudio = ReadFile(Path("a.alaw"));
    const json tWritten = json::parse(ReadFile(Path(std::string(f.szName) + ".json")));
    ASSERT_FALSE(sPs.empty());

    for (unsigned nSeed : {1u, 2u}) {
        CFrameSink tSink;
        FeedInChunks(tSink, sPs, nSeed);
        if (HasFatalFailure()) {
            return;
        }
        std::vector<const TGotFrame *> tVideo;
        std::vector<const TGotFrame *> tAudio;
        for (const TGotFrame &t : tSink.m_tFrames) {
            (t.tFrame.byMediaType == 8 ? tAudio : tVideo).push_back(&t);
        }

        // Every frame the writer put in, with its bytes, its timestamp and its key flag.
        size_t nVideo = 0;
        size_t nAudio = 0;
        for (const json &w : tWritten) {
            const bool bVideo = w["stream"] == "video";
            const std::vector<const TGotFrame *> &tGot = bVideo ? tVideo : tAudio;
            size_t &n = bVideo ? nVideo : nAudio;
            ASSERT_LT(n, tGot.size()) << f.szName << " seed " << nSeed;
            const TGotFrame &g = *tGot[n++];
            const std::string &sSource = bVideo ? sEs : sAudio;
            const size_t nOffset = w["offset"].get<size_t>();
            const size_t nSize = w["size"].get<size_t>();
            ASSERT_EQ(nSize, g.tData.size()) << f.szName << " frame " << n;
            EXPECT_EQ(0, memcmp(sSource.data() + nOffset, g.tData.data(), nSize)) << f.szName << " frame " << n;
            EXPECT_EQ(static_cast<uint32_t>(w["pts"].get<uint64_t>()), g.tFrame.dwTimeStamp) << f.szName;
            if (bVideo && std::string(f.szStreamType) != "0x10") {
                EXPECT_EQ(w["key"].get<bool>() ? 1u : 0u, g.tFrame.dwKeyFrame) << f.szName << " frame " << n;
            }
        }
        EXPECT_EQ(nVideo, tVideo.size()) << f.szName;
        EXPECT_EQ(nAudio, tAudio.size()) << f.szName;

        if (!f.bProbe) {
            continue;
        }
        const json tProbe = json::parse(ReadFile(Path(std::string(f.szName) + ".probe.json")));
        const json &tPackets = tProbe["packets"];
        const json &tStream = tProbe["streams"][0];
        ASSERT_EQ(tPackets.size(), tVideo.size()) << f.szName;
        for (size_t i = 0; i < tVideo.size(); ++i) {
            const json &p = tPackets[i];
            const TVavaFrame &v = tVideo[i]->tFrame;
            uint32_t dwSize = v.dwSize;
            if (f.bZeroShift) {
                dwSize -= i > 0 ? ExtraZeros(tVideo[i]->tData) : 0;
                dwSize += i + 1 < tVideo.size() ? ExtraZeros(tVideo[i + 1]->tData) : 0;
            }
            EXPECT_EQ(std::stoul(p["size"].get<std::string>()), dwSize) << f.szName << " packet " << i;
            EXPECT_EQ(static_cast<uint32_t>(p["pts"].get<int64_t>()), v.dwTimeStamp) << f.szName << " packet " << i;
            EXPECT_EQ(p["flags"].get<std::string>()[0] == 'K' ? 1u : 0u, v.dwKeyFrame) << f.szName << " packet " << i;
            EXPECT_EQ(tStream["width"].get<int>(), v.wWidth) << f.szName << " packet " << i;
            EXPECT_EQ(tStream["height"].get<int>(), v.wHeight) << f.szName << " packet " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CVavaProbe, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<TProbeFixture> &t) { return std::string(t.param.szName); });

TEST(VavaProbeVob, StreamWithoutAMapGivesNoFrames)
{
    char ach[] = "/tmp/vavavobXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(ach));
    const std::string sDir = ach;
    ASSERT_EQ(0, Shell("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=25 -frames:v 50 "
                     "-c:v mpeg2video -f vob " +
                     sDir + "/x.vob"));
    const std::string sData = ReadFile(sDir + "/x.vob");
    Shell("rm -rf '" + sDir + "'");
    ASSERT_GT(sData.size(), 10000u);
    CFrameSink tSink;
    FeedInChunks(tSink, sData, 3);
    EXPECT_TRUE(tSink.m_tFrames.empty());
}
