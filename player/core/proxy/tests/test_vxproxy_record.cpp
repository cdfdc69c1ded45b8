// Local recording: a port fed with an H.264 and A-law program stream records
// MP4 and ASF files that ffprobe and ffmpeg read as the input; the record
// writer's rules on frames (key frame first, audio waiting for video, size
// limits, property changes), the stream property rows read back through the
// engine's own reader, and the pre-record cache written out in one go.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctype.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxfilerecord.h"
#include "core/proxy/vxfilerelease.h"
#include "core/ulxinit.h"
#include "logcapture.h"
#include "mediafile/vxmfileif.h"
#include "proxystream.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {
// Substring search, so a test can name just the part of a message it cares about. Only lines
// captured by t count, so t has to exist before the call that is expected to log.
bool Logged(const COutputOrder &t, const std::string &s)
{
    for (const std::string &sLine : t.m_tLines) {
        if (sLine.find(s) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Null comes back both when CheckDecoder refuses the port and when its proxy is of another class,
// so a caller checks the result before using it.
CVXDevProxy *OwnProxy(int nPort)
{
    IDevProxy *p = nullptr;
    return CheckDecoder(&p, nPort) ? dynamic_cast<CVXDevProxy *>(p) : nullptr;
}

bool Exists(const std::string &s)
{
    struct stat t;
    return stat(s.c_str(), &t) == 0;
}

// Trailing newlines and commas are stripped so that a single value compares as a plain string such
// as "2". An empty result means ffprobe printed nothing. The path goes into the shell command in
// single quotes and so must not contain one itself.
std::string Probe(const std::string &sArgs, const std::string &sFile)
{
    std::string s = RunTool("ffprobe -v error " + sArgs + " -of csv=p=0 '" + sFile + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == ',')) {
        s.pop_back();
    }
    return s;
}

// One hash per decoded picture, in order. Only the hashes are kept, so two files with the same
// pictures compare equal even if their timestamps differ.
std::vector<std::string> DecodedMd5(const std::string &sFile)
{
    std::vector<std::string> v;
    // Audio is left out by the map, and the fixed pixel format gives both sides of a comparison
    // the same byte layout.
    std::istringstream ss(RunTool("ffmpeg -v error -i '" + sFile + "' -map 0:v -f framemd5 -pix_fmt yuv420p -"));
    for (std::string sLine; std::getline(ss, sLine);) {
        // framemd5 starts with header lines marked by '#'; in the lines after them the hash is the
        // last field, behind the last space.
        if (!sLine.empty() && sLine[0] != '#') {
            v.push_back(sLine.substr(sLine.rfind(' ') + 1));
        }
    }
    return v;
}

// The clip's H.264 frames as a port's input frames, repeated for as long as asked.
struct TEsFrames {
    std::vector<uint8_t> aby;
    std::vector<TEsPacket> atPkt;
    // The index wraps round the packets while the frame ID keeps counting: with 50 packets, i = 50
    // gives packet 0 again with ID 51. The result points into aby without copying, so aby must
    // stay unchanged while a frame is in use.
    tagRawData Frame(size_t i, uint32_t dwTs) const
    {
        // atPkt must not be empty, or the modulus divides by zero; SetUp insists on 50 packets
        // before a test body runs.
        const TEsPacket &t = atPkt[i % atPkt.size()];
        tagRawData r{};
        r.pData = const_cast<uint8_t *>(aby.data() + t.nPos);
        r.dwDataSize = static_cast<uint32_t>(t.nSize);
        r.byMediaType = 106;
        r.byFrameType = t.bKey ? 0 : 1;
        r.dwFrameID = static_cast<uint32_t>(i + 1);
        r.dwTimeStamp = dwTs;
        r.qwRawTimeStamp = dwTs;
        r.byFrameRate = 25;
        r.wWidth = 320;
        r.wHeight = 240;
        return r;
    }
};

// The audio format travels in fields that have other uses for video: channels in byFrameType,
// sample rate in wWidth and bits per sample in wHeight. Each frame shares one static 160-byte
// payload, which is 20 ms of A-law at 8 kHz mono, whatever type and rate the caller names.
tagRawData AudioFrame(uint8_t byType, uint32_t dwTs, uint16_t wChannels = 1, uint16_t wRate = 8000)
{
    static uint8_t s_aby[160] = {0xd5};
    tagRawData r{};
    r.pData = s_aby;
    r.dwDataSize = sizeof(s_aby);
    r.byMediaType = byType;
    r.dwTimeStamp = dwTs;
    r.qwRawTimeStamp = dwTs;
    r.byFrameType = static_cast<uint8_t>(wChannels);
    r.wWidth = wRate;
    r.wHeight = 16;
    return r;
}

// The clip and its frames are made once for the suite, while the engine is started and cleaned up
// around each test. Output files go into the clip's directory and stay there between tests, so a
// later test can read what an earlier one recorded.
class Record : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves every symbol at once, so an incomplete library fails here with a
        // readable dlerror text. The handle is not kept, which leaves the library loaded until the
        // process ends.
        EXPECT_NE(nullptr, dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL)) << dlerror();
        s_pClip = new TStreamClip;
        MakeStreamClip(kH264Stream, s_pClip);
        std::ifstream tIn(s_pClip->sEs, std::ios::binary);
        s_tEs.aby.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
        // The packet positions are offsets into the same file that was just read into aby, so both
        // must come from sEs.
        s_tEs.atPkt = ProbePackets(s_pClip->sEs);
    }
    static void TearDownTestSuite()
    {
        delete s_pClip;
        s_pClip = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an empty
        // packet list.
        ASSERT_EQ(50u, s_tEs.atPkt.size()) << "ffmpeg is needed";
        g_dwUlxQuitPauseMs = 0;
        PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        // The list mixes stream ports and file ports, so both close calls are made on each one and
        // their results are ignored. A running record is stopped before its port is closed and
        // freed.
        for (int n : m_anPort) {
            PLAYVX_StopLocalRecord(n);
            PLAYVX_CloseStream(n);
            PLAYVX_CloseFile(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
    }
    int OpenPort()
    {
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        // Noted before the stream is opened, so TearDown frees the port even if opening fails. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 1 << 20));
        return nPort;
    }
    static std::string Path(const char *sz) { return s_pClip->sDir + "/" + sz; }

    static TStreamClip *s_pClip;
    static TEsFrames s_tEs;
    std::vector<int> m_anPort;
};
TStreamClip *Record::s_pClip = nullptr;
TEsFrames Record::s_tEs;

TEST_F(Record, AProgramStreamRecordsAsItCameToMp4AndAsf)
{
    // The upper-case extension has to be accepted just like a lower-case one.
    for (const char *szName : {"rec.mp4", "rec.ASF"}) {
        SCOPED_TRACE(szName);
        const std::string sFile = Path(szName);
        const int nPort = OpenPort();
        // After the path come record type, stream type, size limit in KB (-1 for none) and
        // first-video flag, in the order the StartChecks table uses. The record starts before any
        // data is fed, so the whole stream passes through it.
        ASSERT_EQ(1, PLAYVX_StartLocalRecordExt(nPort, sFile.c_str(), 0, 0, -1, 0)) << PLAYVX_GetLastError(nPort);
        FeedPortStream(nPort, s_pClip->abyPs);
        ASSERT_EQ(1, PLAYVX_StopLocalRecord(nPort));
        EXPECT_EQ(0, PLAYVX_StopLocalRecord(nPort)) << "nothing runs any more";

        EXPECT_EQ("2", Probe("-show_entries format=nb_streams", sFile));
        const std::string sVideo = "-select_streams v -show_entries stream=codec_name,profile,width,height";
        // The expected values are probed from the source stream itself, so this check holds no
        // fixed profile or size.
        EXPECT_EQ(Probe(sVideo, s_pClip->sEs), Probe(sVideo, sFile))
            << RunTool("ffprobe -v error -show_streams '" + sFile + "'");
        EXPECT_EQ("pcm_alaw,8000,1", Probe("-select_streams a -show_entries stream=codec_name,sample_rate,channels", sFile));
        // 50 frames at 25 per second make 2.0 s; the tolerance is one 40 ms frame plus 1 ms for
        // rounding.
        EXPECT_NEAR(2.0, atof(Probe("-show_entries format=duration", sFile).c_str()), 0.041) << "within a frame";
        // The read interval stops after one packet, so the single value printed belongs to the
        // file's first video frame.
        EXPECT_EQ("1", Probe("-select_streams v -read_intervals %+#1 -show_entries frame=key_frame", sFile));
        // Comparing whole lists catches a lost, repeated or reordered picture as well as a damaged
        // one.
        EXPECT_EQ(s_pClip->asMd5, DecodedMd5(sFile));
        PLAYVX_CloseStream(nPort);
        PLAYVX_FreePort(nPort);
        // The port is already freed, so TearDown must not see its number again. After a failed
        // ASSERT above, the number is still listed and TearDown does the release.
        m_anPort.clear();
    }
    // The engine's own reader reads the ASF file back.
    IVxmFileReader *pr = nullptr;
    ASSERT_EQ(0, IVxmFileReader::CreateNew(Path("rec.ASF").c_str(), &pr));
    ASSERT_EQ(0, pr->Open(Path("rec.ASF").c_str(), nullptr, nullptr, nullptr));
    u16 wCount = 0;
    ASSERT_EQ(0, pr->GetStreamTotal(&wCount));
    EXPECT_EQ(2, wCount);
    ASSERT_EQ(0, pr->Start(0, 0, 1));
    int nVideo = 0;
    // The bound ends the loop even if the reader never reports the end of the file.
    for (int i = 0; i < 1000; ++i) {
        u16 wState = 0;
        TFrameData *pt = nullptr;
        if (pr->GetNextFrame(&wState, &pt) != 0 || pt == nullptr) {
            break;
        }
        // Video is stream number 2 in this file; the audio frames that arrive in between add 0.
        nVideo += pt->byStreamNumber == 2;
    }
    EXPECT_EQ(50, nVideo);
    ReleaseFileReader(pr);
}

TEST_F(Record, StartChecks)
{
    const int nPort = OpenPort();
    COutputOrder tLog;
    // A row departs from an acceptable call in one argument, so a failure points at one check.
    // Error 1 stands for a refused argument, error 2 for a request that the port's present state
    // does not allow.
    struct {
        const char *szWhat;
        std::string sPath;
        int nType, nStream, nLimit, nFirst;
        int nError;
    } atCase[] = {
        {"a 4-character path", "a.mp", 0, 0, -1, 0, 1},
        {"a text file", Path("x.txt"), 0, 0, -1, 0, 1},
        {"a limit below 1024 KB", Path("x.mp4"), 0, 0, 1000, 0, 1},
        {"stream type 1", Path("x.mp4"), 0, 1, -1, 0, 1},
        {"a first-video flag of 2", Path("x.mp4"), 0, 0, -1, 2, 1},
        {"record type 2", Path("x.mp4"), 2, 0, -1, 0, 1},
        {"a cache dump without a cache", Path("x.mp4"), 1, 0, -1, 0, 2},
    };
    for (const auto &c : atCase) {
        EXPECT_EQ(0, PLAYVX_StartLocalRecordExt(nPort, c.sPath.c_str(), c.nType, c.nStream, c.nLimit, c.nFirst))
            << c.szWhat;
        EXPECT_EQ(c.nError, PLAYVX_GetLastError(nPort)) << c.szWhat;
    }
    // The log message quotes the whole path in lower case, directory included, not just the
    // extension.
    std::string sLower = Path("x.txt");
    for (char &c : sLower) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(Logged(tLog, "record filename type invaild: [" + Path("x.txt") + "] to [" + sLower + "]"));
    // A record that got no frame leaves no file.
    ASSERT_EQ(1, PLAYVX_StartLocalRecord(nPort, Path("empty.mp4").c_str(), 0));
    // The file is there as soon as the record starts, so its absence further down shows that
    // stopping removed it.
    EXPECT_TRUE(Exists(Path("empty.mp4")));
    EXPECT_EQ(0, PLAYVX_StartLocalRecord(nPort, Path("again.mp4").c_str(), 0));
    EXPECT_EQ(2, PLAYVX_GetLastError(nPort));
    ASSERT_EQ(1, PLAYVX_StopLocalRecord(nPort));
    EXPECT_FALSE(Exists(Path("empty.mp4")));
    // A limit while a file plays.
    int nFilePort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nFilePort));
    m_anPort.push_back(nFilePort);
    // rec.mp4 was left in the shared directory by AProgramStreamRecordsAsItCameToMp4AndAsf, so
    // that test has to run before this one in the same process.
    ASSERT_EQ(1, PLAYVX_OpenFile(nFilePort, Path("rec.mp4").c_str()));
    // 2048 KB is above the 1024 KB minimum, so the refusal comes from the port playing a file and
    // not from the number.
    EXPECT_EQ(0, PLAYVX_StartLocalRecordExt(nFilePort, Path("y.mp4").c_str(), 0, 0, 2048, 0));
    EXPECT_EQ(1, PLAYVX_GetLastError(nFilePort));
}

// The record writer on its own, frame by frame.
TEST_F(Record, FrameRules)
{
    COutputOrder tLog;
    {
        TFileRecord t;
        ASSERT_EQ(0, t.Init(Path("k.mp4").c_str(), -1));
        tagRawData r = s_tEs.Frame(1, 40);
        EXPECT_EQ(VXREC_ERR_NOT_KEY, t.WriteFrame(&r, 0)) << "no stream before a key frame";
        tagRawData a = AudioFrame(8, 40);
        // The second argument of 1 makes audio wait; with 0, as in AudioPropertyRows, audio is
        // written with no video at all.
        EXPECT_EQ(VXREC_ERR_NOT_KEY, t.WriteFrame(&a, 1)) << "audio waits for the video";
        tagRawData k = s_tEs.Frame(0, 80);
        EXPECT_EQ(0, t.WriteFrame(&k, 1));
        // The audio frame refused above is now accepted, although its stamp of 40 lies before the
        // key frame's 80.
        EXPECT_EQ(0, t.WriteFrame(&a, 1));
        tagRawData b = s_tEs.Frame(1, 120);
        // Only the width differs from the stream already begun, so the refusal can only come from
        // the property change.
        b.wWidth = 640;
        EXPECT_EQ(VXREC_ERR_ARG, t.WriteFrame(&b, 0)) << "a new size without a limit";
        EXPECT_TRUE(Logged(tLog, "video/audio stream prop changed."));
        tagRawData e = AudioFrame(8, 160);
        e.dwDataSize = 0;
        EXPECT_EQ(VXREC_ERR_EMPTY, t.WriteFrame(&e, 0));
        EXPECT_EQ(0, t.Uninit());
        // Uninit succeeds once per Init; a second call reports the wrong state.
        EXPECT_EQ(VXREC_ERR_STATE, t.Uninit());
    }
    EXPECT_EQ("1", Probe("-select_streams v -read_intervals %+#1 -show_entries frame=key_frame", Path("k.mp4")));

    // With a 1024 KB limit each video key frame after a full file starts the next one.
    {
        TFileRecord t;
        ASSERT_EQ(0, t.Init(Path("name.mp4").c_str(), 1024));
        size_t nBytes = 0;
        // 2400 KB of frames fill two files of 1024 KB and leave roughly 350 KB for a third, hence
        // the three names below. The cap on i ends the loop if the packets are very small.
        for (size_t i = 0; nBytes < 2400 * 1024 && i < 20000; ++i) {
            tagRawData r = s_tEs.Frame(i, static_cast<uint32_t>(i) * 40);
            ASSERT_EQ(0, t.WriteFrame(&r, 0)) << i;
            nBytes += r.dwDataSize;
        }
        EXPECT_EQ(0, t.Uninit());
    }
    // The first file keeps the name it was given; later ones get a counter before the extension.
    for (const char *sz : {"name.mp4", "name-1.mp4", "name-2.mp4"}) {
        ASSERT_TRUE(Exists(Path(sz))) << sz;
        EXPECT_EQ("1", Probe("-select_streams v -read_intervals %+#1 -show_entries frame=key_frame", Path(sz))) << sz;
        struct stat tStat;
        stat(Path(sz).c_str(), &tStat);
        // The last one holds what was left.
        if (strcmp(sz, "name-2.mp4") != 0) {
            // A file is left only at a key frame after it has reached 1024 KB, so a full one is
            // never smaller than 1048576 bytes and exceeds that by the frames still due before
            // that key frame.
            EXPECT_GE(tStat.st_size, 1024 * 1024) << sz;
            EXPECT_LT(tStat.st_size, 1024 * 1024 + 64 * 1024) << sz << ": no more than a group of pictures over";
        }
    }
    EXPECT_FALSE(Exists(Path("name-3.mp4")));
}

// Each audio media type's row as the engine's reader reads it back from an ASF file.
TEST_F(Record, AudioPropertyRows)
{
    // The first three columns are fed in, the rest is expected back. Types 102 and 117 have
    // several rows because their values depend on rate and channels as well as on the type. The
    // 8000 Hz row of type 102 is the only one whose file rate, 16000, differs from its input.
    struct {
        uint8_t byType;
        uint16_t wChannels;
        uint16_t wRate;
        uint16_t wTag;
        uint16_t wFileChannels;
        uint32_t dwFileRate;
        uint32_t dwBytes;
        uint16_t wAlign;
        std::vector<uint8_t> abyExtra;
    } atRow[] = {
        {0, 1, 8000, 0x07, 1, 8000, 8000, 1, {}},
        {4, 1, 8000, 0x1014, 1, 8000, 800, 24, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, 1, 8000, 0xA110, 1, 8000, 5000, 2, {}},
        {8, 1, 8000, 0x06, 1, 8000, 8000, 1, {}},
        {9, 1, 16000, 0x65, 1, 16000, 8000, 2, {}},
        {15, 1, 8000, 0x41, 1, 8000, 2000, 5, {}},
        {18, 1, 8000, 0x44, 1, 8000, 1000, 10, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {98, 1, 32000, 0x70, 1, 32000, 3000, 2, {}},
        {99, 2, 32000, 0x55, 2, 32000, 12000, 1, {1, 0, 2, 0, 0, 0, 0xB0, 1, 1, 0, 0x71, 5}},
        {102, 1, 8000, 0xA106, 1, 16000, 48000, 2, {0x14, 0x08}},
        {102, 2, 16000, 0xA106, 2, 16000, 48000, 2, {0x14, 0x10}},
        {102, 1, 32000, 0xA106, 1, 32000, 72000, 2, {0x12, 0x88}},
        {102, 2, 32000, 0xA106, 2, 32000, 72000, 2, {0x12, 0x90}},
        {102, 1, 48000, 0xA106, 1, 48000, 128000, 2, {0x11, 0x88}},
        {102, 2, 48000, 0xA106, 2, 48000, 128000, 2, {0x11, 0x90}},
        {105, 1, 8000, 0x7A22, 1, 8000, 1600, 1, {}},
        {112, 1, 8000, 0x45, 1, 8000, 2000, 2, {}},
        {115, 1, 8000, 0x45, 1, 8000, 5000, 2, {}},
        {117, 1, 8000, 0xF0, 1, 8000, 192000, 4, {}},
        {117, 1, 48000, 0xF0, 1, 48000, 128000, 2, {}},
        {117, 2, 24000, 0xF0, 2, 24000, 128000, 2, {}},
    };
    int i = 0;
    for (const auto &c : atRow) {
        const std::string sFile = Path(("row" + std::to_string(i++) + ".asf").c_str());
        SCOPED_TRACE(std::to_string(c.byType) + " " + std::to_string(c.wChannels) + "x" + std::to_string(c.wRate));
        {
            TFileRecord t;
            ASSERT_EQ(0, t.Init(sFile.c_str(), -1));
            for (uint32_t n = 0; n < 5; ++n) {
                tagRawData a = AudioFrame(c.byType, n * 20, c.wChannels, c.wRate);
                ASSERT_EQ(0, t.WriteFrame(&a, 0));
            }
            ASSERT_EQ(0, t.Uninit());
        }
        IVxmFileReader *pr = nullptr;
        ASSERT_EQ(0, IVxmFileReader::CreateNew(sFile.c_str(), &pr));
        ASSERT_EQ(0, pr->Open(sFile.c_str(), nullptr, nullptr, nullptr));
        u16 wType = 0;
        u32 dwEcc = 0;
        u16 wCodec = 0;
        // The length of the codec-specific data is asked for first, because the next call fills a
        // buffer that the caller provides.
        ASSERT_EQ(0, pr->GetStreamPropertyRelativeFieldLenth(0, &wType, &dwEcc, &wCodec));
        std::vector<uint8_t> abyExtra(wCodec + 16u);
        TStreamProperty tProp = {};
        // With no extra data the reader is given a null pointer and size 0, and the comparison
        // below then builds an empty vector from it.
        tProp.tAudioMediaInfo.pbyCodecSpecificData = wCodec != 0 ? abyExtra.data() : nullptr;
        tProp.tAudioMediaInfo.wCodecSpecificDataSize = wCodec;
        ASSERT_EQ(0, pr->GetStreamPropertyByIndex(0, &tProp));
        const TVxmAudioMediaInfo &a = tProp.tAudioMediaInfo;
        // Streams are indexed from 0 but numbered from 1, so the only stream here has index 0 and
        // number 1.
        EXPECT_EQ(1, tProp.byStreamNumber);
        EXPECT_EQ(c.wTag, a.wCodecID_FormatTag);
        EXPECT_EQ(c.wFileChannels, a.wNumberOfChannels);
        EXPECT_EQ(c.dwFileRate, a.dwSamplesPerSecond);
        EXPECT_EQ(c.dwBytes, a.dwAverageNumberOfBytesPerSecond);
        EXPECT_EQ(c.wAlign, a.wBlockAlignment);
        ASSERT_EQ(c.abyExtra.size(), a.wCodecSpecificDataSize);
        EXPECT_EQ(c.abyExtra, std::vector<uint8_t>(a.pbyCodecSpecificData, a.pbyCodecSpecificData + a.wCodecSpecificDataSize));
        ReleaseFileReader(pr);
    }
}

// Records start and stop on the API thread while another thread feeds the port.
TEST_F(Record, StartAndStopWhileFramesArrive)
{
    const int nPort = OpenPort();
    std::atomic<bool> bStop{false};
    std::thread tFeed([&] {
        for (uint32_t i = 0; !bStop; ++i) {
            tagRawData v = s_tEs.Frame(i, i * 40);
            PLAYVX_InputVideoData(nPort, &v);
            tagRawData a = AudioFrame(8, i * 40);
            PLAYVX_InputAudioData(nPort, &a);
            // 40 ms of stream every 2 ms or so, about twenty times real time, which puts many
            // frames around each start and stop.
            usleep(2000);
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Four names in turn: live0.mp4, live1.mp4, live0.asf, live1.asf. Over 20 rounds each is
        // recorded five times, the live1 files with the first-video flag set.
        const std::string sFile = Path(("live" + std::to_string(i % 2) + (i % 4 < 2 ? ".mp4" : ".asf")).c_str());
        // EXPECT and not ASSERT: returning early would destroy tFeed while it is still joinable,
        // which terminates the process.
        EXPECT_EQ(1, PLAYVX_StartLocalRecordExt(nPort, sFile.c_str(), 0, 0, -1, i % 2)) << i;
        usleep(20000);
        EXPECT_EQ(1, PLAYVX_StopLocalRecord(nPort)) << i;
    }
    // Set before the join, which would otherwise wait forever. TearDown closes the port only after
    // the feeding thread has ended.
    bStop = true;
    tFeed.join();
}

// The cache keeps the last five seconds of ten; record type 1 writes them
// into a file in one go, which ffprobe reads.
TEST_F(Record, TheCacheDumpHoldsTheLastSeconds)
{
    const int nPort = OpenPort();
    ASSERT_EQ(1, PLAYVX_CachedDataTime(nPort, 5000, 1 << 20));
    // 250 frames of 40 ms make ten seconds, twice what the cache is asked to hold.
    for (uint32_t i = 0; i < 250; ++i) {
        tagRawData v = s_tEs.Frame(i, i * 40);
        ASSERT_EQ(1, PLAYVX_InputVideoData(nPort, &v));
        // Two 20 ms audio frames cover one 40 ms picture: for i = 3 they are stamped 120 and 140.
        for (uint32_t k = 0; k < 2; ++k) {
            tagRawData a = AudioFrame(8, i * 40 + k * 20);
            ASSERT_EQ(1, PLAYVX_InputAudioData(nPort, &a));
        }
        // Feeding at the stream's own pace keeps arrival times and timestamps in step.
        usleep(40000);
    }
    const std::string sFile = Path("cache.mp4");
    // Record type 1 needs no stop call: the file is probed straight after this returns.
    ASSERT_EQ(1, PLAYVX_StartLocalRecordExt(nPort, sFile.c_str(), 1, 0, -1, 0)) << PLAYVX_GetLastError(nPort);
    ASSERT_NE(nullptr, OwnProxy(nPort));
    EXPECT_FALSE(OwnProxy(nPort)->Recording()) << "a dump is no running record";
    EXPECT_EQ("2", Probe("-show_entries format=nb_streams", sFile));
    const double dDuration = atof(Probe("-show_entries format=duration", sFile).c_str());
    // Ten seconds were fed, so the upper bound shows that old frames were dropped, and the lower
    // one that the file holds more than a short tail.
    EXPECT_GT(dDuration, 3.9);
    EXPECT_LT(dDuration, 5.6);
    EXPECT_EQ("1", Probe("-select_streams v -read_intervals %+#1 -show_entries frame=key_frame", sFile));
}
}  // namespace
