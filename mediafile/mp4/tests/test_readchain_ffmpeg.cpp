// The reader's tables and handlers on files that ffmpeg wrote: every
// sample's size, file position, key flag and time equal what ffprobe reports
// for its packet, and audio samples come out byte for byte.
#include <gtest/gtest.h>

#include "mp4/elementtype.h"
#include "mp4/mp4bytes.h"
#include "mp4/sampletable.h"
#include "mp4_test_util.h"
#include "read_fixture.h"

namespace {

/* Sample bytes through the box tree's root, as the movie reads them. */
class CRootSource : public IMp4SampleSource {
public:
    // The root is borrowed, not owned, so the box tree has to outlive this source.
    explicit CRootSource(CReaderAtom *pRoot) : m_pRoot(pRoot) {}
    // The root's Read takes the length before the destination, the reverse of this interface.
    u16 ReadAt(u64 qwOffset, void *pDest, u32 dwLength) override { return m_pRoot->Read(qwOffset, dwLength, pDest); }

private:
    CReaderAtom *m_pRoot;
};

/* One track's tables and handler, built the way the track reader builds them. */
struct TTrackChain {
    // Fills the members in the order they depend on each other: the time scale before the time
    // table that converts with it, and the sample entry before the track is marked as video or
    // not. On false, some members may already be filled, so the chain must not be used.
    bool Open(CBoxTree &tTree, int nTrak)
    {
        std::string strTrak = "moov/trak[" + std::to_string(nTrak) + "]/mdia";
        CReaderAtom *pMdhd = tTree.Find(strTrak + "/mdhd");
        CReaderAtom *pStbl = tTree.Find(strTrak + "/minf/stbl");
        if (!pMdhd || !pStbl) {
            return false;
        }
        {
            CAtomPayload tMdhd(pMdhd);
            // After four bytes of version and flags come the creation and modification times, 8
            // bytes each in version 1 and 4 bytes otherwise. The time scale therefore sits at 4 +
            // 16 = 20 or 4 + 8 = 12.
            dwTimeScale = Mp4ReadU32(tMdhd.Data() + (tMdhd.Data()[0] == 1 ? 20 : 12));
        }
        CReaderAtom *pStsd = pStbl->FindChild(Mp4Type("stsd"));
        if (!tSizes.Read(pStbl) || !tSync.Read(pStbl->FindChild(Mp4Type("stss"))) ||
            !tTimes.Read(pStbl, dwTimeScale, 0) || !pStsd) {
            return false;
        }
        // The entries of stsd start after its version and flags and its entry count, 8 bytes that
        // would otherwise be scanned as a box header.
        pStsd->ParseChildren(8);
        if (!ParseElementType(&tInfo, 0, pStsd->GetChild(0))) {
            return false;
        }
        // The sync table is read before the kind of track is known, so it is told here. This has
        // to come before KeyFrameAtOrBefore is asked.
        tSync.SetVideo(IsVideoElementaryType(tInfo.nElementaryType) ? 1 : 0);
        return true;
    }
    u32 dwTimeScale = 0;
    CSampleTable tSizes;
    CSyncSampleTable tSync;
    CTimeTable tTimes;
    TTrackMediaInfo tInfo;
};

/* An AMR-NB file of frames in modes 7 and 0 (payload bits made up): the
 * encoder is not at hand, the decoder and the muxer are. */
void WriteAmrFile(const std::string &strPath, int nFrames)
{
    // Payload bytes for each mode, without the one-byte frame header: a mode 7 frame takes 1 + 31
    // = 32 bytes in the file, a mode 0 frame 1 + 12 = 13.
    static const u32 s_adwBytes[8] = {12, 13, 15, 17, 19, 20, 26, 31};
    TBytes aby = Text("#!AMR\n");
    u32 dwSeed = 1;
    for (int i = 0; i < nFrames; i++) {
        // Every fifth frame is the short one, so the sample sizes vary along the track.
        u32 dwMode = i % 5 == 4 ? 0 : 7;
        // The mode sits in bits 3 to 6 and 0x04 is the bit that marks a good frame: mode 7 gives
        // 0x3C, mode 0 gives 0x04.
        aby.push_back((u8)((dwMode << 3) | 0x04));
        for (u32 k = 0; k < s_adwBytes[dwMode]; k++) {
            // The fixed seed and the wrapping 32-bit arithmetic give the same file on each run.
            dwSeed = dwSeed * 1103515245u + 12345u;
            aby.push_back((u8)(dwSeed >> 16));
        }
    }
    WriteBytes(strPath, aby);
}

// The files are made once for the whole suite and shared through the static members; each test
// only reads them.
class ReadChainFfmpegTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without the tools s_pDir stays null, which SetUp takes as the sign to skip.
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
            return;
        }
        s_pDir = new CTempDir();
        const std::string strVideo = "-f lavfi -i testsrc=size=176x144:rate=25 ";
        const std::string strSine = "-f lavfi -i sine=frequency=440:duration=2:sample_rate=";
        // This must be on disk before the loop runs, since the amr.3gp command copies its frames.
        WriteAmrFile(*s_pDir / "in.amr", 120);
        const std::pair<const char *, std::string> atFiles[] = {
            {"bframes.mp4", strVideo + "-pix_fmt yuv420p -frames:v 60 -c:v libx264 -bf 2 -g 25"},
            {"faststart.mp4", strVideo + strSine + "44100 -pix_fmt yuv420p -frames:v 50 -c:v libx264 -bf 2 -g 12 -c:a aac "
                                                   "-movflags +faststart -shortest"},
            {"aac.m4a", strSine + "44100 -c:a aac"},
            {"opus.mp4", strSine + "48000 -c:a libopus"},
            {"amr.3gp", "-i " + (*s_pDir / "in.amr") + " -c:a copy -f 3gp"},
            {"hevc.mp4", strVideo + "-pix_fmt yuv420p -frames:v 30 -c:v libx265 -x265-params log-level=error:bframes=2"},
        };
        for (const auto &t : atFiles) {
            // A failed command does not stop the loop; the names are gathered, and SetUp then
            // fails each test with the complete list.
            if (RunShell("ffmpeg -v error -y " + t.second + " " + (*s_pDir / t.first)) != 0) {
                s_strFailed += std::string(t.first) + " ";
            }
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
        ASSERT_EQ("", s_strFailed) << "ffmpeg could not make these";
    }

    /* Compares every track of the file with ffprobe's packets; the sample
     * entry types in track order. */
    void CheckFile(const char *szName, const std::vector<std::string> &astrEntries)
    {
        std::string strPath = *s_pDir / szName;
        // Without the edit lists, ffprobe's times are the tables' own.
        std::vector<TProbeStream> aStreams = ProbePackets(strPath, "-ignore_editlist 1", true);
        // A fatal assertion leaves only this function, so the calling test still runs its
        // remaining lines.
        ASSERT_EQ(astrEntries.size(), aStreams.size()) << szName;
        CBoxTree tTree(ReadBytes(strPath));
        CRootSource tSource(tTree.Root());
        for (size_t n = 0; n < aStreams.size(); n++) {
            SCOPED_TRACE(std::string(szName) + " track " + std::to_string(n));
            TTrackChain tChain;
            ASSERT_TRUE(tChain.Open(tTree, (int)n));
            const TProbeStream &tStream = aStreams[n];
            ASSERT_EQ(tStream.dwTimeScale, tChain.dwTimeScale);
            ASSERT_EQ(tStream.aPackets.size(), (size_t)tChain.tSizes.GetSampleCount());
            bool bVideo = IsVideoElementaryType(tChain.tInfo.nElementaryType);
            // One buffer serves the whole track, so it is sized from the largest sample, with room
            // for two copies of the decoder configuration on top.
            std::vector<u8> abyFrame(tChain.tSizes.GetMaxSampleSize() + 2 * tChain.tInfo.dwConfigLength);
            u32 dwKeys = 0;
            for (u32 i = 0; i < tStream.aPackets.size(); i++) {
                const TProbePacket &p = tStream.aPackets[i];
                ASSERT_EQ(p.dwSize, tChain.tSizes.GetSampleSize(i)) << i;
                ASSERT_EQ((u64)p.llPos, tChain.tSizes.GetSampleOffset(i)) << i;
                // A sample is a key frame exactly when the search backwards stops at the sample
                // itself. With keys at 0 and 25, index 26 yields 25 and so is not one.
                bool bKey = tChain.tSync.KeyFrameAtOrBefore(i) == (s32)i;
                ASSERT_EQ(p.bKey, bKey) << i;
                dwKeys += bKey ? 1 : 0;
                // Each run's duration is cut to 100 ns once, so a sample may
                // lie up to one unit per sample before the exact time.
                double dExact = (double)p.llPts * 1e7 / tChain.dwTimeScale;
                double dOurs = (double)tChain.tTimes.TimeForIndex(i);
                ASSERT_LE(dOurs, dExact + 0.5) << i;
                // For example, 1024 ticks at 44100 per second are 232199.55 units. If sample 1 is
                // cut to 232199, it lies within the allowed 232197.55 to 232200.05.
                ASSERT_GE(dOurs, dExact - 1.0 - i) << i;
                if (!bVideo) {
                    TFrameData tFrame = {};
                    tFrame.bKeyFrame = bKey;
                    tFrame.pbyFrameData = abyFrame.data();
                    // The handler fetches the sample through tSource and returns the number of
                    // bytes it produced. For these tracks that must be the stored size, with
                    // nothing added or removed.
                    s32 nBytes = tChain.tInfo.pHandler->PrepareOutput(&tFrame, &tSource, tChain.tSizes.GetSampleOffset(i),
                                                                      p.dwSize, (u32)abyFrame.size());
                    ASSERT_EQ((s32)p.dwSize, nBytes) << i;
                    ASSERT_EQ(p.strMd5, Md5Hex(abyFrame.data(), p.dwSize)) << i;
                }
            }
            // The comparisons above would also pass if both sides saw no key frame at all, or if
            // the track had no packets.
            EXPECT_GT(dwKeys, 0u);
            // Times map back to their samples where no composition offset intervenes.
            if (!bVideo) {
                // Every seventh sample is enough to try the reverse lookup: the start time of a
                // sample must lead back to that same sample, not to its neighbour.
                for (u32 i = 0; i < tStream.aPackets.size(); i += 7) {
                    ASSERT_EQ(i, tChain.tTimes.IndexForTime(tChain.tTimes.TimeForIndex(i))) << i;
                }
            }
            // The four characters are read as a big-endian number, the form in which GetType
            // returns a box type.
            u32 dwEntry = Mp4ReadU32((const u8 *)astrEntries[n].c_str());
            CReaderAtom *pStsd = tTree.Find("moov/trak[" + std::to_string(n) + "]/mdia/minf/stbl/stsd");
            EXPECT_EQ(dwEntry, pStsd->GetChild(0)->GetType());
        }
    }

    // Null means that the tools are missing or the suite has ended.
    static CTempDir *s_pDir;
    static std::string s_strFailed;
};

CTempDir *ReadChainFfmpegTest::s_pDir = nullptr;
std::string ReadChainFfmpegTest::s_strFailed;

TEST_F(ReadChainFfmpegTest, H264WithBFrames)
{
    CheckFile("bframes.mp4", {"avc1"});
    // The composition offsets make presentation times differ from decoding order.
    CBoxTree tTree(ReadBytes(*s_pDir / "bframes.mp4"));
    EXPECT_TRUE(tTree.Find("moov/trak/mdia/minf/stbl/ctts"));
}

TEST_F(ReadChainFfmpegTest, FastStartWithInterleavedAudio)
{
    // The expected entries are in track order, video first and then audio.
    CheckFile("faststart.mp4", {"avc1", "mp4a"});
    std::vector<std::string> astrTop = TopLevelTypes(ReadBytes(*s_pDir / "faststart.mp4"));
    // Guards the index below, as an assertion failure ends the test here.
    ASSERT_GE(astrTop.size(), 3u);
    // With the index moved to the front, moov comes directly after the first box and ahead of the
    // sample data.
    EXPECT_EQ("moov", astrTop[1]);
}

TEST_F(ReadChainFfmpegTest, AacWithPriming)
{
    CheckFile("aac.m4a", {"mp4a"});
    // The priming samples sit behind an edit list, which leaves the tables alone.
    CBoxTree tTree(ReadBytes(*s_pDir / "aac.m4a"));
    EXPECT_TRUE(tTree.Find("moov/trak/edts/elst"));
    TTrackChain tChain;
    ASSERT_TRUE(tChain.Open(tTree, 0));
    EXPECT_EQ(0xA106, tChain.tInfo.tProperty.tAudioMediaInfo.wCodecID_FormatTag);
    EXPECT_EQ(44100u, tChain.tInfo.tProperty.tAudioMediaInfo.dwSamplesPerSecond);
    const TVxmAudioMediaInfo &a = tChain.tInfo.tProperty.tAudioMediaInfo;
    // The decoder configuration is taken from the same file a second time by the test's own track
    // reader, then compared with what ParseElementType stored.
    TBytes abyInfo = ReadMp4Track(ReadBytes(*s_pDir / "aac.m4a"), 0).abyDecoderInfo;
    ASSERT_EQ(abyInfo.size(), a.wCodecSpecificDataSize);
    EXPECT_EQ(abyInfo, TBytes(a.pbyCodecSpecificData, a.pbyCodecSpecificData + a.wCodecSpecificDataSize));
}

TEST_F(ReadChainFfmpegTest, Opus)
{
    CheckFile("opus.mp4", {"Opus"});
}

TEST_F(ReadChainFfmpegTest, AmrNarrowBand)
{
    // The frames are copied rather than encoded, so this track carries the alternating sizes of
    // the generated file.
    CheckFile("amr.3gp", {"samr"});
}

TEST_F(ReadChainFfmpegTest, HevcWithBFrames)
{
    CheckFile("hevc.mp4", {"hev1"});
    CBoxTree tTree(ReadBytes(*s_pDir / "hevc.mp4"));
    TTrackChain tChain;
    ASSERT_TRUE(tChain.Open(tTree, 0));
    EXPECT_EQ(4, tChain.tInfo.nElementaryType);
    // The width comes from the 176x144 test picture.
    EXPECT_EQ(176u, tChain.tInfo.tProperty.tVideoMediaInfo.dwImageWidth);
}

} // namespace
