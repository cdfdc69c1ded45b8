// Repair of interrupted recordings. The recordings are made by child
// processes that kill themselves mid-recording, as a crash or power loss
// stops a recorder: nothing is closed or flushed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <nlohmann/json.hpp>

#include "mediafile/mfcodes.h"
#include "movie_fixture.h"
#include "mp4/readermovie.h"
#include "mp4/vxmmp4reader.h"
#include "read_fixture.h"
#include "mp4/vxmmp4writer.h"
#include "ulx/ulxlogtap.h"

namespace {

struct TPlan {
    bool bPrefix = false;
    u32 dwMdatSize = 0; /* 0: growing */
    u32 dwFreq = 25;
    int nSamples = 100;
    u32 dwSampleSize = 1000;
    bool bEnd = false; /* EndWriting, but no Close */
    u32 dwBuffer = 0;  /* the media-data box's own buffer */
};

bool Exists(const std::string &str)
{
    struct stat st;
    return stat(str.c_str(), &st) == 0;
}

// Records audio samples in a child that is killed at the end of the plan.
void RecordAndDie(const std::string &strPath, const TPlan &t)
{
    pid_t nPid = fork();
    ASSERT_NE(-1, nPid);
    if (nPid == 0) {
        CVxmMp4FileWriter tWriter;
        u32 dwOption = t.bPrefix ? 1 : 0;
        tWriter.Open(strPath.c_str(), &dwOption, 1600000000);
        if (t.dwMdatSize) {
            tWriter.SetMp4MdatSize(t.dwMdatSize);
        }
        tWriter.SetMp4BufferSize(t.dwBuffer);
        tWriter.SetMoovFreq(t.dwFreq);
        TStreamProperty tProperty = AudioStreamProperty(2, 255, 8000);
        tWriter.AddStream(&tProperty);
        TBytes aby(t.dwSampleSize);
        for (int i = 0; i < t.nSamples; i++) {
            aby.assign(t.dwSampleSize, (u8)i);
            tWriter.WriteSample(2, aby.data(), (u32)aby.size(), 1, (u32)i * 20, 0, nullptr);
        }
        if (t.bEnd) {
            tWriter.EndWriting();
        }
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int nStatus = 0;
    ASSERT_EQ(nPid, waitpid(nPid, &nStatus, 0));
    ASSERT_TRUE(WIFSIGNALED(nStatus));
}

u16 Fix(const std::string &strPath, const std::string &strDat)
{
    CVxmMp4FileWriter tFixer;
    u16 w = tFixer.FixFile(strPath.c_str(), strDat.c_str());
    tFixer.Close();
    return w;
}

class FixFileTest : public ::testing::Test {
protected:
    std::string Path(const char *sz = "rec.mp4") { return m_tDir / sz; }
    CTempDir m_tDir;
};

TEST_F(FixFileTest, GrowingRecording)
{
    // Plain, with the prefix, and with a media-data buffer whose bytes the
    // side copies must not point past.
    for (int nCase : {0, 1, 2}) {
        SCOPED_TRACE(nCase);
        bool bPrefix = nCase == 1;
        TPlan tPlan;
        tPlan.bPrefix = bPrefix;
        tPlan.dwBuffer = nCase == 2 ? 65536 : 0;
        RecordAndDie(Path(), tPlan);
        TBytes abyBefore = ReadBytes(Path());
        const u64 qwBase = bPrefix ? 9 : 0;
        // The copies at 25, 50, 75 and 100 samples: the last went to ".dat".
        TBytes abyDat = ReadBytes(Path("rec.dat"));
        ASSERT_FALSE(abyDat.empty());
        EXPECT_EQ(8u, Mp4ReadU32(&abyBefore[qwBase + 24])); // never closed
        ASSERT_EQ(0, Fix(Path(), Path("rec.dat")));
        TBytes aby = ReadBytes(Path());
        EXPECT_EQ((std::vector<std::string>{"ftyp", "mdat", "moov"}), TopLevelTypes(aby, qwBase));
        EXPECT_EQ(abyBefore.size() - qwBase - 24, Mp4ReadU32(&aby[qwBase + 24]));
        EXPECT_EQ(abyBefore.size(), FindBox(aby, "moov", qwBase).qwOffset);
        TMp4Track t = ReadMp4Track(TBytes(aby.begin(), aby.end()), 0);
        // Our walker reads from offset 0; with the prefix the boxes start at 9.
        if (bPrefix) {
            TBytes abyShifted = aby;
            abyShifted.erase(abyShifted.begin(), abyShifted.begin() + 9);
            TFoundBox tStsz = FindBox(abyShifted, "moov/trak/mdia/minf/stbl/stsz");
            ASSERT_TRUE(tStsz.bFound);
            EXPECT_EQ(100u, Mp4ReadU32(&abyShifted[tStsz.qwPayload + 8]));
        } else {
            ASSERT_EQ(100u, t.aPackets.size());
            EXPECT_EQ(TBytes(1000, 99), t.aPackets[99].aby);
        }
        EXPECT_FALSE(Exists(Path("rec.dat")));
        EXPECT_FALSE(Exists(Path("rec.bak")));
    }
}

TEST_F(FixFileTest, FixedModeRecordingEndingInsideItsThirdBox)
{
    const u32 S = 0x300000;
    TPlan tPlan;
    tPlan.dwMdatSize = S;
    tPlan.dwSampleSize = 65536;
    tPlan.dwFreq = 10;
    // 47 samples fill a box; the third holds 16 (1 MB) when the child dies.
    tPlan.nSamples = 47 * 2 + 16;
    RecordAndDie(Path(), tPlan);
    TBytes abyBefore = ReadBytes(Path());
    // Everything the last copy indexes is on disk.
    EXPECT_EQ(24 + 2 * (u64)S + 8 + (1u << 20), abyBefore.size());
    ASSERT_EQ(0, Fix(Path(), Path("rec.dat")));
    TBytes aby = ReadBytes(Path());
    EXPECT_EQ(24 + 3 * (u64)S, FindBox(aby, "moov").qwOffset);
    // The boxes before it are untouched, zeros fill the rest of the third.
    EXPECT_EQ(TBytes(abyBefore.begin(), abyBefore.end()), TBytes(aby.begin(), aby.begin() + (long)abyBefore.size()));
    TMp4Track t = ReadMp4Track(aby, 0);
    ASSERT_EQ(110u, t.aPackets.size());
    EXPECT_EQ(TBytes(65536, 109), t.aPackets[109].aby);
}

TEST_F(FixFileTest, CompleteRecordingsAreLeftAlone)
{
    // Closed normally: no side files; ended but not closed: side files left.
    for (bool bClosed : {true, false}) {
        SCOPED_TRACE(bClosed);
        if (bClosed) {
            CVxmMp4FileWriter tWriter;
            ASSERT_EQ(0, tWriter.Open(Path().c_str(), nullptr, 0));
            TStreamProperty tProperty = AudioStreamProperty(2, 255, 8000);
            ASSERT_EQ(0, tWriter.AddStream(&tProperty));
            TBytes abyData(100, 1);
            ASSERT_EQ(0, tWriter.WriteSample(2, abyData.data(), 100, 1, 0, 0, nullptr));
            ASSERT_EQ(0, tWriter.EndWriting());
            tWriter.Close();
        } else {
            TPlan tPlan;
            tPlan.bEnd = true;
            RecordAndDie(Path(), tPlan);
            EXPECT_TRUE(Exists(Path("rec.bak")));
        }
        TBytes abyBefore = ReadBytes(Path());
        CUlxScreenTap tTap;
        EXPECT_EQ(0, Fix(Path(), Path("rec.dat")));
        EXPECT_NE(std::string::npos, tTap.Text().find("already has its moov"));
        EXPECT_EQ(abyBefore, ReadBytes(Path()));
        EXPECT_FALSE(Exists(Path("rec.dat")));
        EXPECT_FALSE(Exists(Path("rec.bak")));
    }
}

// The index goes on from the larger complete copy; the samples after it are
// found in the media data, so every sample on disk is kept whichever copy
// was taken. Without a complete copy an audio recording cannot be indexed:
// a failure code, and the file and its copies stay as they were.
TEST_F(FixFileTest, TakesTheLargerCompleteCopyAndFailsHonestlyWithout)
{
    struct {
        const char *szName;
        int nSamples;       // copies every 25: an odd count of copies ends in ".bak"
        const char *szTorn; // a copy whose end is cut off
        u16 wResult;
    } atCases[] = {
        {".bak larger", 75, nullptr, MF_OK},
        {".dat larger", 100, nullptr, MF_OK},
        {".dat larger but torn", 100, "rec.dat", MF_OK},
        {"both torn", 100, "both", MF_ERR_STREAM},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szName);
        TPlan tPlan;
        tPlan.nSamples = t.nSamples;
        RecordAndDie(Path(), tPlan);
        for (const char *sz : {"rec.dat", "rec.bak"}) {
            if (t.szTorn && (strcmp(t.szTorn, "both") == 0 || strcmp(t.szTorn, sz) == 0)) {
                TBytes aby = ReadBytes(Path(sz));
                aby.resize(aby.size() - 10);
                WriteBytes(Path(sz), aby);
            }
        }
        TBytes abyBefore = ReadBytes(Path());
        CUlxScreenTap tTap;
        EXPECT_EQ(t.wResult, Fix(Path(), Path("rec.dat")));
        TBytes aby = ReadBytes(Path());
        if (t.wResult == MF_OK) {
            TMp4Track tTrack = ReadMp4Track(aby, 0);
            ASSERT_EQ((size_t)t.nSamples, tTrack.aPackets.size());
            for (int i = 0; i < t.nSamples; i++) {
                EXPECT_EQ(TBytes(1000, (u8)i), tTrack.aPackets[(size_t)i].aby) << i;
                EXPECT_EQ((u64)i * 160, tTrack.aPackets[(size_t)i].qwDts) << i; // 20 ms at 8000 Hz
            }
            EXPECT_FALSE(Exists(Path("rec.dat")));
            EXPECT_FALSE(Exists(Path("rec.bak")));
        } else {
            EXPECT_NE(std::string::npos, tTap.Text().find("Open Two File Error.\n"));
            EXPECT_EQ(abyBefore, aby); // nothing half-done
            EXPECT_TRUE(Exists(Path("rec.dat")));
            EXPECT_TRUE(Exists(Path("rec.bak")));
        }
        unlink(Path("rec.dat").c_str());
        unlink(Path("rec.bak").c_str());
    }
}

// A repair that fails while writing keeps the side copies for another try.
TEST_F(FixFileTest, FailedRepairKeepsTheCopies)
{
    TPlan tPlan;
    tPlan.dwMdatSize = 0x300000;
    RecordAndDie(Path(), tPlan);
    TBytes abyBefore = ReadBytes(Path());
    pid_t nPid = fork();
    ASSERT_NE(-1, nPid);
    if (nPid == 0) {
        // The movie box goes at the end of the 3 MB box, past this limit.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit tLimit = {0x200000, 0x200000};
        setrlimit(RLIMIT_FSIZE, &tLimit);
        _exit(Fix(Path(), Path("rec.dat")));
    }
    int nStatus = 0;
    ASSERT_EQ(nPid, waitpid(nPid, &nStatus, 0));
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_NE(0, WEXITSTATUS(nStatus));
    EXPECT_EQ(abyBefore, ReadBytes(Path())); // as it was
    EXPECT_TRUE(Exists(Path("rec.dat")));
    EXPECT_TRUE(Exists(Path("rec.bak")));
    // Without the limit the same repair succeeds.
    EXPECT_EQ(0, Fix(Path(), Path("rec.dat")));
    EXPECT_EQ(24 + 0x300000u, FindBox(ReadBytes(Path()), "moov").qwOffset);
}

TEST_F(FixFileTest, ArgumentsAndMissingFiles)
{
    CVxmMp4FileWriter tFixer;
    EXPECT_EQ(MF_ERR_BAD_ARG, tFixer.FixFile(nullptr, "x.dat"));
    EXPECT_EQ(MF_ERR_BAD_ARG, tFixer.FixFile("x.mp4", nullptr));
    CUlxScreenTap tTap;
    EXPECT_EQ(MF_ERR_OPEN, tFixer.FixFile(Path("missing.mp4").c_str(), Path("missing.dat").c_str()));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]-FixFile(), Open(" + Path("missing.mp4") + ") error!\n"));
}

// The independent check: a real H.264 and AAC recording whose process is
// killed from outside while it writes; after the repair ffmpeg decodes it
// cleanly and reads exactly the samples of the side copy.
class FixFileToolsTest : public FixFileTest {
protected:
    void SetUp() override
    {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }
};

TEST_F(FixFileToolsTest, KilledRecorderIsRepaired)
{
    TInputStream tVideo, tAudio;
    ASSERT_TRUE(MakeH264Input(m_tDir, 50, &tVideo));
    ASSERT_TRUE(MakeAudioInput(m_tDir, "aac", 8000, 1, 2.0, &tAudio));
    for (bool bPrefix : {false, true}) {
        SCOPED_TRACE(bPrefix);
        int afd[2];
        ASSERT_EQ(0, pipe(afd));
        pid_t nPid = fork();
        ASSERT_NE(-1, nPid);
        if (nPid == 0) {
            close(afd[0]);
            CVxmMp4FileWriter tWriter;
            u32 dwOption = bPrefix ? 1 : 0;
            tWriter.Open(Path().c_str(), &dwOption, 1600000000);
            tWriter.SetMoovFreq(25);
            TStreamProperty tV = H264Property(1);
            TStreamProperty tA = AudioStreamProperty(2, 255, 8000, 1, tAudio.abyCodecData);
            tWriter.AddStream(&tV);
            tWriter.AddStream(&tA);
            // The inputs over and over, until killed; the parent is told
            // once a few side copies exist.
            u32 dwCount = 0;
            for (s32 nLoop = 0;; nLoop++) {
                size_t v = 0, a = 0;
                s32 nOffset = nLoop * 2000;
                while (v < tVideo.aFrames.size() || a < tAudio.aFrames.size()) {
                    bool bVideo = a >= tAudio.aFrames.size() ||
                                  (v < tVideo.aFrames.size() && tVideo.anTimes[v] <= tAudio.anTimes[a]);
                    const TBytes &aby = bVideo ? tVideo.aFrames[v] : tAudio.aFrames[a];
                    s32 nTime = nOffset + (bVideo ? tVideo.anTimes[v] : tAudio.anTimes[a]);
                    u32 bKey = bVideo ? (tVideo.abKeys[v] ? 1 : 0) : 1;
                    tWriter.WriteSample(bVideo ? 1 : 2, aby.data(), (u32)aby.size(), bKey, (u32)nTime, 0, nullptr);
                    (bVideo ? v : a)++;
                    if (++dwCount == 130) {
                        ssize_t n = write(afd[1], "r", 1);
                        (void)n;
                    }
                    if (dwCount % 8 == 0) {
                        usleep(1000);
                    }
                }
            }
        }
        close(afd[1]);
        char ch;
        ASSERT_EQ(1, read(afd[0], &ch, 1));
        close(afd[0]);
        kill(nPid, SIGKILL);
        int nStatus = 0;
        ASSERT_EQ(nPid, waitpid(nPid, &nStatus, 0));

        // The copy that the repair takes: the larger complete one.
        u64 qwBefore = ReadBytes(Path()).size();
        ASSERT_EQ(0, Fix(Path(), Path("rec.dat")));
        TBytes aby = ReadBytes(Path());
        ASSERT_GT(aby.size(), qwBefore);
        TBytes abyMoov(aby.begin() + (long)qwBefore, aby.end());
        u32 adwCopy[2];
        for (int n = 0; n < 2; n++) {
            TFoundBox tStsz = FindBox(abyMoov, "moov/trak[" + std::to_string(n) + "]/mdia/minf/stbl/stsz");
            ASSERT_TRUE(tStsz.bFound);
            adwCopy[n] = Mp4ReadU32(&abyMoov[tStsz.qwPayload + 8]);
        }
        EXPECT_GE(adwCopy[0] + adwCopy[1], 125u);

        // Outside tools do not know the private prefix: it becomes a 9-byte
        // 'free' box, so every offset stays where it is.
        std::string strCheck = Path("check.mp4");
        if (bPrefix) {
            ASSERT_EQ("VeXa_H264", std::string(aby.begin(), aby.begin() + 9));
            TBytes abyFree = {0, 0, 0, 9, 'f', 'r', 'e', 'e', 0};
            std::copy(abyFree.begin(), abyFree.end(), aby.begin());
        }
        WriteBytes(strCheck, aby);
        EXPECT_EQ("", ShellOutput("ffmpeg -v error -i " + strCheck + " -f null - 2>&1"));
        std::string strCounts = ShellOutput("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                            "-of csv=p=0 " +
                                            strCheck);
        EXPECT_EQ(std::to_string(adwCopy[0]) + "\n" + std::to_string(adwCopy[1]) + "\n", strCounts);
        unlink(Path().c_str());
    }
}

// A recorder of H.264 (frames of some 35 KB, so that the file layer's
// buffer reaches the disk now and then) and A-law audio (320-byte frames),
// 40 ms apart, killed after nStop samples; or closed cleanly.
struct TKillPlan {
    u32 dwFreq;
    u32 dwMdatSize;
    int nStop;
};

void RecordAvThenStop(const std::string &strPath, const TInputStream &tVideo, const TKillPlan &t, bool bClean)
{
    pid_t nPid = fork();
    ASSERT_NE(-1, nPid);
    if (nPid == 0) {
        CVxmMp4FileWriter tWriter;
        tWriter.Open(strPath.c_str(), nullptr, 1600000000);
        if (t.dwMdatSize) {
            tWriter.SetMp4MdatSize(t.dwMdatSize);
        }
        tWriter.SetMoovFreq(t.dwFreq);
        TStreamProperty tV = H264Property(1, 320, 240);
        TStreamProperty tA = AudioStreamProperty(2, 6, 8000);
        tWriter.AddStream(&tV);
        tWriter.AddStream(&tA);
        int nWritten = 0;
        for (size_t i = 0; nWritten < t.nStop && i < tVideo.aFrames.size(); i++) {
            const TBytes &abyV = tVideo.aFrames[i];
            tWriter.WriteSample(1, abyV.data(), (u32)abyV.size(), tVideo.abKeys[i] ? 1 : 0, (u32)i * 40, 0, nullptr);
            if (++nWritten == t.nStop) {
                break;
            }
            TBytes abyA(320);
            for (size_t k = 0; k < abyA.size(); k++) {
                abyA[k] = (u8)(0xD5 ^ (i * 7 + k));
            }
            tWriter.WriteSample(2, abyA.data(), (u32)abyA.size(), 1, (u32)i * 40, 0, nullptr);
            ++nWritten;
        }
        if (bClean) {
            tWriter.EndWriting();
            tWriter.Close();
            _exit(0);
        }
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int nStatus = 0;
    ASSERT_EQ(nPid, waitpid(nPid, &nStatus, 0));
}

/* Frames per stream number as our reader delivers them: (time, size). */
std::map<u32, std::vector<std::pair<u32, u32>>> ReaderFrames(const std::string &strPath)
{
    std::map<u32, std::vector<std::pair<u32, u32>>> m;
    CReaderMovie tMovie(false);
    if (tMovie.Open(strPath.c_str()) != MF_OK) {
        return m;
    }
    TFrameData t;
    for (int n = 0; n < 100000 && tMovie.GetNextFrameData(&t) == MF_OK; n++) {
        m[t.byStreamNumber].push_back({t.dwTimeStamp, t.dwFrameSize});
    }
    return m;
}

// Killed at many points, the repair keeps exactly the frames whose bytes
// were complete on disk, equal to the cleanly closed recording's, as ffprobe
// and our reader see them. Without any copy only the pictures can be found
// in the stream. A file with nothing to index fails and stays as it was.
TEST_F(FixFileToolsTest, KilledAtManyPointsKeepsEveryCompleteFrame)
{
    const std::string strIn = Path("big.264");
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i 'testsrc=size=320x240:rate=25,noise=alls=40:allf=t' "
                         "-frames:v 150 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 20 -g 25 -bf 0 "
                         "-bsf:v h264_metadata=aud=insert -f h264 " +
                         strIn)
                            .c_str()));
    TInputStream tVideo;
    for (const TBytes &aby : SplitAccessUnits(ReadBytes(strIn), IsH264Aud)) {
        bool bKey = false;
        for (const TBytes &tUnit : SplitNalUnits(aby)) {
            bKey = bKey || (!tUnit.empty() && (tUnit[0] & 0x1F) == 5);
        }
        tVideo.aFrames.push_back(aby);
        tVideo.abKeys.push_back(bKey);
    }
    ASSERT_EQ(150u, tVideo.aFrames.size());

    struct {
        const char *szName;
        TKillPlan tPlan;
        bool bCopy;  // a complete side copy exists at the kill
    } atCases[] = {
        {"before the first copy", {250, 0, 230}, false},
        {"between copies", {25, 0, 190}, true},
        {"copies off", {0, 0, 240}, false},
        {"fixed-size boxes, between copies", {25, 0x300000, 215}, true},
        {"right after a copy", {25, 0, 200}, true},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        RecordAvThenStop(Path("clean.mp4"), tVideo, c.tPlan, true);
        RecordAvThenStop(Path(), tVideo, c.tPlan, false);
        const u64 qwOnDisk = ReadBytes(Path()).size();
        ASSERT_GT(qwOnDisk, 0u);
        EXPECT_EQ(c.bCopy, !ReadBytes(Path("rec.bak")).empty());

        // What the clean file holds whose bytes the killed one has too.
        std::vector<TProbeStream> atClean = ProbePackets(Path("clean.mp4"), "", true);
        ASSERT_EQ(2u, atClean.size());
        std::vector<std::vector<TProbePacket>> aWant(2);
        for (size_t n = 0; n < 2; n++) {
            for (const TProbePacket &p : atClean[n].aPackets) {
                if ((u64)p.llPos + p.dwSize <= qwOnDisk && (c.bCopy || n == 0)) {
                    aWant[n].push_back(p);
                }
            }
        }
        ASSERT_GT(aWant[0].size(), 0u);

        ASSERT_EQ(0, Fix(Path(), Path("rec.dat")));
        std::vector<TProbeStream> atGot = ProbePackets(Path(), "", true);
        ASSERT_EQ(c.bCopy ? 2u : 1u, atGot.size());
        for (size_t n = 0; n < atGot.size(); n++) {
            SCOPED_TRACE(n);
            ASSERT_EQ(aWant[n].size(), atGot[n].aPackets.size());
            for (size_t k = 0; k < aWant[n].size(); k++) {
                EXPECT_EQ(aWant[n][k].strMd5, atGot[n].aPackets[k].strMd5) << k;
                EXPECT_EQ(aWant[n][k].llDts, atGot[n].aPackets[k].llDts) << k;
                EXPECT_EQ(aWant[n][k].bKey, atGot[n].aPackets[k].bKey) << k;
            }
        }
        EXPECT_EQ("", ShellOutput("ffmpeg -v error -i " + Path() + " -f null - 2>&1"));
        // Our reader numbers a video track 2 and an audio track 1.
        std::map<u32, std::vector<std::pair<u32, u32>>> mGot = ReaderFrames(Path());
        EXPECT_EQ(aWant[0].size(), mGot[2].size());
        EXPECT_EQ(aWant[1].size(), mGot[1].size());
        for (size_t k = 0; k < mGot[2].size(); k++) {
            EXPECT_EQ(k * 40, mGot[2][k].first) << k;
        }
        // The picture size, from the copy or else from the stream's parameter sets.
        CVxmMp4FileReader tReader;
        ASSERT_EQ(0, tReader.Open(Path().c_str(), nullptr, nullptr, nullptr));
        TStreamProperty tVideoProperty = {};
        ASSERT_EQ(0, tReader.GetStreamPropertyByIndex(0, &tVideoProperty));
        EXPECT_EQ(320u, tVideoProperty.tVideoMediaInfo.dwImageWidth);
        EXPECT_EQ(240u, tVideoProperty.tVideoMediaInfo.dwImageHeight);
        tReader.Close();
        EXPECT_FALSE(Exists(Path("rec.dat")));
        EXPECT_FALSE(Exists(Path("rec.bak")));
        unlink(Path().c_str());
    }

    // Killed before anything reached the disk but the file's head: nothing
    // to index, a failure code, and the file as it was.
    RecordAvThenStop(Path(), tVideo, TKillPlan{0, 0, 3}, false);
    TBytes abyBefore = ReadBytes(Path());
    EXPECT_NE(0, Fix(Path(), Path("rec.dat")));
    EXPECT_EQ(abyBefore, ReadBytes(Path()));
}

} // namespace
