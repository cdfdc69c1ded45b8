// Recording files through ports of the started engine: an MP4 that ffmpeg
// made, and an MP4 and an ASF that the engine's own writers made from the
// same H.264 frames. Every picture the YUV callback gets equals ffmpeg's
// decoding, the times equal ffprobe's, a seek starts at the key frame before
// its time, and a paused file steps a picture forward and back.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "alsatestconf.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "mediafile/vxmfileif.h"
#include "proxystream.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {
const int kFrames = 250;   // 10 s at 25 fps
const int kFrameMs = 40;

// The count is atomic because the test thread polls it while the engine may report the file's end
// from a thread of its own.
struct TFileEnd {
    std::atomic<int> n{0};
    static void On(int, void *p) { static_cast<TFileEnd *>(p)->n++; }
};

// Polls every 10 ms, so nMs / 10 is the number of tries. The last call decides the result, so a
// condition that comes true during the final sleep still counts. fn runs once more after it first
// holds and must therefore change nothing.
bool WaitFor(const std::function<bool()> &fn, int nMs)
{
    for (int i = 0; i < nMs / 10 && !fn(); ++i) {
        usleep(10000);
    }
    return fn();
}

// The first character goes into the lowest byte: "VXH4" gives 0x34485856. sz needs at least four
// characters.
uint32_t FourCC(const char *sz)
{
    return static_cast<uint32_t>(sz[0]) | static_cast<uint32_t>(sz[1]) << 8 | static_cast<uint32_t>(sz[2]) << 16 |
           static_cast<uint32_t>(sz[3]) << 24;
}

// One bare value as text: csv=p=0 drops the section name, and the loop strips the line end and a
// trailing comma. The file name goes to the shell in single quotes, so it must not contain one.
std::string Probe(const std::string &sArgs, const std::string &sFile)
{
    std::string s = RunTool("ffprobe -v error " + sArgs + " -of csv=p=0 '" + sFile + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == ',')) {
        s.pop_back();
    }
    return s;
}

class FilePlay : public testing::Test {
protected:
    // Runs once for all the tests. f.mp4 has to come first, since both the raw H.264 stream and
    // the reference hashes are made from it.
    static void SetUpTestSuite()
    {
        // The codec libraries stay loaded to the end, so that the leak checker
        // still sees the memory the libraries under them keep in globals.
        for (const char *sz : {"player/libvxcodec.so", "player/libvxaudcodec.so", "player/libvxaudprocv2.so"}) {
            EXPECT_NE(nullptr, dlopen(BinaryPath(sz).c_str(), RTLD_NOW | RTLD_LOCAL)) << dlerror();
        }
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char ach[] = "/tmp/rdxfileplay.XXXXXX";
        s_sDir = mkdtemp(ach) != nullptr ? ach : "";
        const std::string sFf = "ffmpeg -v error -y ";
        // 25 fps for 10 s gives the 250 pictures of kFrames, and -g 25 puts a key frame at least
        // every second. The ultrafast preset uses no B-frames, so packet number and picture number
        // are the same, which the writer's times and the seek test rely on.
        RunTool(sFf + "-f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 "
                      "-t 10 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 25 -c:a aac '" +
                Path("f.mp4") + "' 2>&1");
        RunTool(sFf + "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 3 -c:a aac '" + Path("a.mp4") + "' 2>&1");
        // The coded frames are copied, only repacked with start codes, so files written from them
        // must decode to the same hashes as f.mp4.
        RunTool(sFf + "-i '" + Path("f.mp4") + "' -map 0:v -c:v copy -bsf:v h264_mp4toannexb -f h264 '" +
                Path("v.h264") + "' 2>&1");
        // Configuration and environment are in place before SetUp starts the engine. The default
        // output then goes into a file in the test folder, which the sound test reads.
        std::ofstream(Path("asound.conf")) << AlsaTestFilePcm(s_sDir, "!default", "the default sink");
        setenv("ALSA_CONFIG_PATH", Path("asound.conf").c_str(), 1);
        setenv("SCENARA_AUDIO", "alsa", 1);
        std::istringstream ss(RunTool("ffmpeg -v error -i '" + Path("f.mp4") + "' -map 0:v -f framemd5 -pix_fmt yuv420p -"));
        for (std::string sLine; std::getline(ss, sLine);) {
            // framemd5 starts its header lines with '#'. On the others the hash is the last field,
            // after the last space, so s_asMd5[n] is the hash of picture n.
            if (!sLine.empty() && sLine[0] != '#') {
                s_asMd5.push_back(sLine.substr(sLine.rfind(' ') + 1));
            }
        }
    }
    static void TearDownTestSuite()
    {
        unsetenv("ALSA_CONFIG_PATH");
        unsetenv("SCENARA_AUDIO");
        RunTool("rm -rf '" + s_sDir + "'");
    }
    static std::string Path(const char *sz) { return s_sDir + "/" + sz; }

    void SetUp() override
    {
        // If ffmpeg failed, the list is short or empty, and the test stops here before the engine
        // is started.
        ASSERT_EQ(static_cast<size_t>(kFrames), s_asMd5.size()) << "ffmpeg with libx264 is needed";
        g_dwUlxQuitPauseMs = 0;
        PLAYVX_SetLogConfig(RDX_LOG_STDOUT, getenv("FP_LOG") ? 15 : RDX_LOG_ERROR, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
        // SetUp runs for each test, but the two files are written only by the first one and serve
        // the rest.
        if (!s_bWritten) {
            WriteEngineFile("e.mp4");
            WriteEngineFile("e.asf");
            s_bWritten = true;
        }
    }
    void TearDown() override
    {
        // Also releases ports of tests that an ASSERT ended early. The results are not checked, as
        // a test may already have stopped or closed its file.
        for (int n : m_anPort) {
            PLAYVX_Stop(n);
            PLAYVX_CloseFile(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
    }

    // The ffmpeg file's H.264 frames through the engine's own writer.
    static void WriteEngineFile(const char *szName)
    {
        std::ifstream tIn(Path("v.h264"), std::ios::binary);
        const std::vector<uint8_t> aby((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
        // Gives the place, size and key flag of each coded frame, so that WriteSample can be
        // handed slices of aby.
        const std::vector<TEsPacket> atPkt = ProbePackets(Path("v.h264"));
        ASSERT_EQ(static_cast<size_t>(kFrames), atPkt.size());
        IVxmFileWriter *pw = nullptr;
        ASSERT_EQ(0, IVxmFileWriter::CreateNew(Path(szName).c_str(), &pw));
        ASSERT_EQ(0, pw->Open(Path(szName).c_str(), nullptr, 0));
        TStreamProperty t = {};
        t.wStreamType = VXM_STREAM_VIDEO;
        t.byStreamNumber = 1;
        t.dwBitrate = 1000000;
        t.dwFrameRate = 25;
        TVxmVideoMediaInfo &v = t.tVideoMediaInfo;
        v.dwEncodedImageWidth = v.dwImageWidth = 640;
        v.dwEncodedImageHeight = v.dwImageHeight = 360;
        v.wFormatDataSize = 40;
        v.dwFormatDataSize = 40;
        v.wReserved = 1;
        v.wBitsPerPixelCount = 24;
        v.dwCompressionID = FourCC("VXH4");
        v.dwImageSize = 640 * 360 * 3;
        ASSERT_EQ(0, pw->AddStream(&t));
        ASSERT_EQ(0, pw->BeginWriting());
        for (size_t i = 0; i < atPkt.size(); ++i) {
            // Times are 40 ms apart, so the last sample, 249, is stamped 9960 ms. The key flag is
            // passed on from the probed packet.
            ASSERT_EQ(0, pw->WriteSample(1, aby.data() + atPkt[i].nPos, static_cast<u32>(atPkt[i].nSize),
                                         atPkt[i].bKey ? 1 : 0, static_cast<u32>(i) * kFrameMs, 0, nullptr))
                << i;
        }
        ASSERT_EQ(0, pw->EndWriting());
        ASSERT_EQ(0, pw->Close());
        delete pw;
    }

    // A port with the YUV callback and the file-end callback, the file open.
    int OpenPort(const std::string &sFile)
    {
        // EXPECT is used since ASSERT cannot return from a function with a result. The port is
        // listed at once, so TearDown frees it even if a later call fails, and both callbacks are
        // set before the file opens.
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TYuvPictures::OnPicture, &m_tGot));
        EXPECT_EQ(1, PLAYVX_SetFileEndCB(nPort, TFileEnd::On, &m_tEnd));
        EXPECT_EQ(1, PLAYVX_OpenFile(nPort, sFile.c_str())) << PLAYVX_GetLastError(nPort);
        return nPort;
    }
    // Index in ffmpeg's pictures of the one received at nAt, -1 for none.
    int RefIndex(size_t nAt)
    {
        // The callback adds to this list while the test reads it. The mutex is not recursive, so
        // callers must not hold it already.
        std::lock_guard<std::mutex> g(m_tGot.tLock);
        if (nAt >= m_tGot.asMd5.size()) {
            return -1;
        }
        // With equal reference pictures the lowest index would win, so stepping and seeking can be
        // told apart only because the test pattern changes from picture to picture.
        for (size_t i = 0; i < s_asMd5.size(); ++i) {
            if (s_asMd5[i] == m_tGot.asMd5[nAt]) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The static members are shared by all tests. The others are new for each test, and the engine
    // holds plain pointers to m_tGot and m_tEnd, so the ports must be freed in TearDown, before
    // the fixture goes.
    static std::string s_sDir;
    static std::vector<std::string> s_asMd5;
    static bool s_bWritten;
    std::vector<int> m_anPort;
    TYuvPictures m_tGot;
    TFileEnd m_tEnd;
};
std::string FilePlay::s_sDir;
std::vector<std::string> FilePlay::s_asMd5;
bool FilePlay::s_bWritten = false;

TEST_F(FilePlay, EveryPictureOfEachFileAsFfmpegDecodesItWithTheFilesTimes)
{
    for (const char *szName : {"f.mp4", "e.mp4", "e.asf"}) {
        SCOPED_TRACE(szName);
        const std::string sFile = Path(szName);
        {
            // One fixture serves all three files, so the pictures and the end count of the file
            // before must go first.
            std::lock_guard<std::mutex> g(m_tGot.tLock);
            m_tGot.asMd5.clear();
        }
        m_tEnd.n = 0;
        const int nPort = OpenPort(sFile);
        const double dDuration = atof(Probe("-show_entries format=duration", sFile).c_str());
        EXPECT_NEAR(dDuration * 1000.0, PLAYVX_GetTotalTime(nPort), kFrameMs);
        const int nPackets = atoi(
            Probe("-select_streams v:0 -count_packets -show_entries stream=nb_read_packets", sFile).c_str());
        EXPECT_EQ(nPackets, PLAYVX_GetTotalFrameNum(nPort));
        ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
        EXPECT_TRUE(WaitFor([&] { return m_tEnd.n.load() > 0; }, 40000));
        // Leaves time for a second end callback or surplus pictures, which the exact counts below
        // would then show.
        usleep(300000);
        EXPECT_EQ(1, m_tEnd.n.load());
        EXPECT_NEAR(1.0, PLAYVX_GetPlayPos(nPort), 0.01);
        {
            std::lock_guard<std::mutex> g(m_tGot.tLock);
            // Equal counts and equal hashes at each index together rule out lost, repeated and
            // reordered pictures.
            ASSERT_EQ(s_asMd5.size(), m_tGot.asMd5.size());
            for (size_t i = 0; i < s_asMd5.size(); ++i) {
                EXPECT_EQ(s_asMd5[i], m_tGot.asMd5[i]) << "picture " << i;
            }
        }
        EXPECT_EQ(1, PLAYVX_Stop(nPort));
        EXPECT_EQ(1, PLAYVX_CloseFile(nPort));
        PLAYVX_FreePort(nPort);
        // The port is already freed; left in the list, TearDown would stop and free it again.
        m_anPort.clear();
    }
}

// After a seek the pictures run from the key frame at or before the time
// (key frames every second, as ffprobe lists them).
TEST_F(FilePlay, ASeekShowsThePicturesFromTheKeyFrameBeforeItsTime)
{
    std::vector<int> anKey;
    std::istringstream ss(RunTool("ffprobe -v error -select_streams v:0 -show_packets -show_entries packet=flags "
                                  "-of csv=p=0 '" + Path("f.mp4") + "'"));
    int i = 0;
    for (std::string sLine; std::getline(ss, sLine); ++i) {
        if (sLine.find('K') != std::string::npos) {
            anKey.push_back(i);
        }
    }
    // The key frame for 6100 ms is the seventh, at 6000 ms, with one every 25 pictures.
    ASSERT_GT(anKey.size(), 6u);
    const int nPort = OpenPort(Path("f.mp4"));
    ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
    ASSERT_TRUE(WaitFor([&] { return m_tGot.Count() >= 20; }, 20000));
    const int nTime = 6100;
    int nKey = 0;
    // Keeps the last key frame not after the time: picture 150 is at 6000 ms, while 175 at 7000 ms
    // is too late.
    for (int n : anKey) {
        if (n * kFrameMs <= nTime) {
            nKey = n;
        }
    }
    // The counts before and after the call enclose the pictures of the seek, so the key frame's
    // picture must have arrived by the time SetPlayTime returns.
    const size_t nMark = m_tGot.Count();
    ASSERT_EQ(1, PLAYVX_SetPlayTime(nPort, nTime)) << PLAYVX_GetLastError(nPort);
    const size_t nEnd = m_tGot.Count();
    size_t nAt = nMark;
    // Normal play may still deliver pictures between the first count and the seek; these are
    // skipped.
    while (nAt < nEnd && RefIndex(nAt) != nKey) {
        ++nAt;
    }
    ASSERT_LT(nAt, nEnd) << "the key frame's picture after the seek";
    // 6100 / 40 is 152, so pictures 150, 151 and 152 must follow one another. The position
    // expected is 6080 / 10000 = 0.608.
    const int nTarget = nTime / kFrameMs;
    for (int n = nKey; n <= nTarget; ++n, ++nAt) {
        EXPECT_EQ(n, RefIndex(nAt));
    }
    EXPECT_NEAR(static_cast<float>(nTarget * kFrameMs) / 10000.0f, PLAYVX_GetPlayPos(nPort), 0.01f);
    EXPECT_NEAR(nTarget * kFrameMs, PLAYVX_GetPlayTime(nPort), 200) << "play goes on from the time";
}

// The YUV callback gets every picture decoded: a step back decodes again
// from the key frame, and its last picture is the one before.
TEST_F(FilePlay, APausedFileStepsOnePictureForwardAndBack)
{
    const int nPort = OpenPort(Path("e.mp4"));
    ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
    ASSERT_TRUE(WaitFor([&] { return m_tGot.Count() >= 40; }, 20000));
    ASSERT_EQ(1, PLAYVX_Pause(nPort, 1));
    // Lets pictures already on their way arrive, so that nPaused is a settled count.
    usleep(300000);
    const size_t nPaused = m_tGot.Count();
    const int nShown = RefIndex(nPaused - 1);
    ASSERT_GE(nShown, 1);
    ASSERT_EQ(1, PLAYVX_OneByOne(nPort)) << PLAYVX_GetLastError(nPort);
    // Exactly one new picture, and it is there when the call returns.
    ASSERT_EQ(nPaused + 1, m_tGot.Count());
    EXPECT_EQ(nShown + 1, RefIndex(nPaused));
    ASSERT_EQ(1, PLAYVX_PlayOneBack(nPort)) << PLAYVX_GetLastError(nPort);
    const size_t nBack = m_tGot.Count();
    // The number of new pictures depends on the distance to the key frame: going back from 41 to
    // 40 decodes 25 to 40 again. So only the last one is compared.
    ASSERT_GT(nBack, nPaused + 1);
    EXPECT_EQ(nShown, RefIndex(nBack - 1));
    usleep(200000);
    EXPECT_EQ(nBack, m_tGot.Count()) << "the file stays paused";
    ASSERT_EQ(1, PLAYVX_Pause(nPort, 0));
    ASSERT_TRUE(WaitFor([&] { return m_tGot.Count() > nBack; }, 5000));
}

TEST_F(FilePlay, EdgeCases)
{
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    m_anPort.push_back(nPort);
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TYuvPictures::OnPicture, &m_tGot));
    // 5 + 503 + 4 characters make 512, a length that is refused with error 1.
    const std::string sLong = "/tmp/" + std::string(503, 'a') + ".mp4";
    ASSERT_EQ(512u, sLong.size());
    EXPECT_EQ(0, PLAYVX_OpenFile(nPort, sLong.c_str()));
    EXPECT_EQ(1, PLAYVX_GetLastError(nPort));
    // Neither this file nor the next exists, yet the codes differ: the .mkv name gives 8, the .mp4
    // name 13.
    EXPECT_EQ(0, PLAYVX_OpenFile(nPort, (s_sDir + "/none.mkv").c_str()));
    EXPECT_EQ(8, PLAYVX_GetLastError(nPort));
    EXPECT_EQ(0, PLAYVX_OpenFile(nPort, (s_sDir + "/none.mp4").c_str()));
    EXPECT_EQ(13, PLAYVX_GetLastError(nPort));
    // The failed opens leave no file behind, so a query and a close both report 14.
    EXPECT_EQ(-1, PLAYVX_GetTotalTime(nPort));
    EXPECT_EQ(14, PLAYVX_GetLastError(nPort));
    EXPECT_EQ(0, PLAYVX_CloseFile(nPort));
    EXPECT_EQ(14, PLAYVX_GetLastError(nPort));

    ASSERT_EQ(1, PLAYVX_OpenFile(nPort, Path("f.mp4").c_str()));
    // The second open is refused and the first file stays open; the cases below use it.
    EXPECT_EQ(0, PLAYVX_OpenFile(nPort, Path("f.mp4").c_str()));
    EXPECT_EQ(39, PLAYVX_GetLastError(nPort));
    const int nTotal = PLAYVX_GetTotalTime(nPort);
    // All run with the file open but not playing. A time or position out of range gives 1 and not
    // the 2 of the stopped state, so the range counts first.
    struct {
        const char *szWhat;
        std::function<int()> fn;
        int nResult;
        int nError;
    } atCase[] = {
        {"a time while stopped", [&] { return PLAYVX_SetPlayTime(nPort, 1000); }, 0, 2},
        {"a time beyond the total", [&] { return PLAYVX_SetPlayTime(nPort, nTotal + 1); }, 0, 1},
        {"a position above 1", [&] { return PLAYVX_SetPlayPos(nPort, 1.5f); }, 0, 1},
        {"key-frame positions", [&] { return PLAYVX_GetKeyFramePos(nPort, 0, 0, nullptr); }, 0, 34},
        {"the next key-frame position", [&] { return PLAYVX_GetNextKeyFramePos(nPort, 0, 0, nullptr); }, 0, 34},
    };
    for (const auto &c : atCase) {
        EXPECT_EQ(c.nResult, c.fn()) << c.szWhat;
        EXPECT_EQ(c.nError, PLAYVX_GetLastError(nPort)) << c.szWhat;
    }
    ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
    ASSERT_TRUE(WaitFor([&] { return m_tGot.Count() >= 5; }, 20000));
    EXPECT_EQ(1, PLAYVX_SetPlayPos(nPort, 0.5f)) << PLAYVX_GetLastError(nPort);
    EXPECT_NEAR(0.5f, PLAYVX_GetPlayPos(nPort), 0.01f);
    EXPECT_EQ(1, PLAYVX_Stop(nPort));
    EXPECT_EQ(1, PLAYVX_CloseFile(nPort));
    EXPECT_EQ(0, PLAYVX_CloseFile(nPort));

    // A WAV file opens no reader, whatever its case, and nothing is read.
    {
        // Drops the pictures of f.mp4, so that the count of zero below speaks for the WAV names
        // alone.
        std::lock_guard<std::mutex> g(m_tGot.tLock);
        m_tGot.asMd5.clear();
    }
    // No such file was ever made, and still open, play, stop and close succeed.
    for (const char *szName : {"x.wav", "x.WAV", "x.WaV"}) {
        ASSERT_EQ(1, PLAYVX_OpenFile(nPort, Path(szName).c_str())) << szName;
        EXPECT_EQ(-1, PLAYVX_GetTotalFrameNum(nPort)) << szName;
        ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
        usleep(100000);
        EXPECT_EQ(0u, m_tGot.Count());
        EXPECT_EQ(1, PLAYVX_Stop(nPort));
        EXPECT_EQ(1, PLAYVX_CloseFile(nPort));
    }
}

// The file's AAC track plays on the default output while its pictures are decoded.
TEST_F(FilePlay, TheSoundOfAFileReachesTheOutput)
{
    const int nPort = OpenPort(Path("f.mp4"));
    ASSERT_EQ(1, PLAYVX_PlaySound(nPort)) << PLAYVX_GetLastError(nPort);
    ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
    EXPECT_TRUE(WaitFor([&] { return m_tEnd.n.load() > 0; }, 40000));
    // Gives the output time to write out sound still queued at the file's end.
    usleep(500000);
    EXPECT_EQ(static_cast<size_t>(kFrames), m_tGot.Count()) << "with sound every picture still comes";
    ASSERT_EQ(1, PLAYVX_StopSound(nPort));
    // The output plays silence while it is starved: runs of zero frames are cut out.
    std::ifstream tIn(Path("!default.out"), std::ios::binary);
    const std::vector<uint8_t> aby((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> abyCut;
    size_t nZeros = 0;
    // Four bytes are one frame, two channels of 16 bits, as the sox call below reads them.
    for (size_t i = 0; i + 4 <= aby.size(); i += 4) {
        if (aby[i] == 0 && aby[i + 1] == 0 && aby[i + 2] == 0 && aby[i + 3] == 0) {
            nZeros++;
            continue;
        }
        // Up to 7 zero frames are taken as part of the sound and put back, so 5 of them return as
        // 20 bytes; 8 or more are dropped. Zeros at the very end are dropped too, as no sounding
        // frame follows.
        if (nZeros > 0 && nZeros < 8) {
            abyCut.insert(abyCut.end(), 4 * nZeros, 0);
        }
        nZeros = 0;
        abyCut.insert(abyCut.end(), aby.begin() + static_cast<long>(i), aby.begin() + static_cast<long>(i) + 4);
    }
    // The temporary stream closes at the end of this statement, so the file is complete when sox
    // reads it.
    std::ofstream(Path("cut.raw"), std::ios::binary).write(reinterpret_cast<const char *>(abyCut.data()),
                                                           static_cast<std::streamsize>(abyCut.size()));
    // sox writes its statistics to stderr, hence the redirection. Only the first channel is
    // measured.
    const std::string sStat = RunTool("sox -t raw -r 48000 -c 2 -b 16 -e signed-integer '" + Path("cut.raw") +
                                      "' -n remix 1 stat 2>&1");
    const size_t n = sStat.find("Rough   frequency:");
    ASSERT_NE(std::string::npos, n) << sStat;
    // 18 is the length of the label searched for, and 17 that of the length label below; atof
    // skips the blanks before the number.
    EXPECT_NEAR(1000.0, atof(sStat.c_str() + n + 18), 30.0) << sStat;
    const size_t nLen = sStat.find("Length (seconds):");
    ASSERT_NE(std::string::npos, nLen);
    // Less than the full 10 s is allowed, since the cut may also take silence that belongs to the
    // track.
    EXPECT_GT(atof(sStat.c_str() + nLen + 17), 9.0) << "the whole track";
}

// Without video the position comes from the last audio frame routed; at the
// file's end it is the whole.
TEST_F(FilePlay, AnAudioOnlyFileTakesItsPositionFromItsAudio)
{
    const int nPort = OpenPort(Path("a.mp4"));
    IDevProxy *p = nullptr;
    ASSERT_EQ(1, CheckDecoder(&p, nPort));
    // The calls for the audio-only flag and the last audio time are made on the engine's own
    // class, not on the interface.
    CVXDevProxy *pOwn = dynamic_cast<CVXDevProxy *>(p);
    ASSERT_NE(nullptr, pOwn);
    EXPECT_TRUE(pOwn->FileAudioOnlyFlag());
    // The track is 3 s long, so its last frame must start after 2900 ms.
    EXPECT_GT(pOwn->FileLastAudioTs(), 2900u);
    EXPECT_EQ(0.0f, PLAYVX_GetPlayPos(nPort));
    EXPECT_EQ(0, PLAYVX_SetPlaySpeed(nPort, 5));
    EXPECT_EQ(25, PLAYVX_GetLastError(nPort));
    ASSERT_EQ(1, PLAYVX_Play(nPort, 0));
    EXPECT_TRUE(WaitFor([&] { return PLAYVX_GetPlayPos(nPort) >= 1.0f; }, 20000));
    // The file has already played to its end and is not stopped, so the seek is accepted. 1500 of
    // about 3000 ms is position 0.5.
    EXPECT_EQ(1, PLAYVX_SetPlayTime(nPort, 1500)) << PLAYVX_GetLastError(nPort);
    EXPECT_NEAR(0.5f, PLAYVX_GetPlayPos(nPort), 0.05f);
}
}  // namespace
