// The recording, dump and stream replay commands through the console's table:
// records ffprobe reads, dumps read back from their files alone, and the
// stream replay's passes over hand-made files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "core/debug/rdxdbgreplay.h"
#include "core/util/rdxrecform.h"
#include "cmdrun.h"
#include "logcapture.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "rdxplay.h"
#include "testproxy.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlogtap.h"

namespace {
// A port kind that keeps the stream blocks it is given.
class CStreamPort : public CTestProxy {
public:
    // Replays call this from their own threads while the test polls, hence the lock. The bytes are
    // copied, so a kept block doesn't depend on the caller's buffer after the call returns.
    int InputStreamData(const unsigned char *pby, int nSize, int) override
    {
        std::lock_guard<std::mutex> g(tLock);
        asBlocks.emplace_back(reinterpret_cast<const char *>(pby), static_cast<size_t>(nSize));
        return 1;
    }
    // Video and audio share one list, so the order in which frames of both kinds arrive can be
    // checked, as the raw replay test does with an aac file and an h264 file.
    int InputVideoData(tagRawData *p) override { return Keep(p); }
    int InputAudioData(tagRawData *p) override { return Keep(p); }
    std::vector<std::string> Blocks()
    {
        std::lock_guard<std::mutex> g(tLock);
        return asBlocks;
    }
    // The frames given one by one, their payloads in place of the pointer.
    std::vector<std::pair<tagRawData, std::string>> Frames()
    {
        // Returns a copy taken under the lock, so a test can poll its size while a replay thread
        // is still appending.
        std::lock_guard<std::mutex> g(tLock);
        return atFrames;
    }

private:
    // Copies the payload out and then clears pData in the kept header. The pointer means nothing
    // once the caller is done with its buffer, and two headers with equal fields could not be
    // compared with memcmp if they held different addresses.
    int Keep(tagRawData *p)
    {
        std::lock_guard<std::mutex> g(tLock);
        atFrames.emplace_back(*p, std::string(reinterpret_cast<const char *>(p->pData), p->dwDataSize));
        atFrames.back().first.pData = nullptr;
        return 1;
    }
    std::mutex tLock;
    std::vector<std::string> asBlocks;
    std::vector<std::pair<tagRawData, std::string>> atFrames;
};

void WriteFile(const std::string &sPath, const std::string &s)
{
    // The temporary stream is closed at the end of the statement, so the bytes can be read back by
    // the time the function returns.
    std::ofstream(sPath, std::ios::binary) << s;
}

bool Exists(const std::string &s)
{
    struct stat t;
    return stat(s.c_str(), &t) == 0;
}

// Gives a test its own temporary directory as the debug directory and a started engine. Relative
// dump names such as "ps" land in that directory, and In() builds the matching full path.
class DumpCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char achDir[] = "/tmp/rdxdbgdump_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDir = achDir;
        RdxSetDebugDir(m_sDir.c_str());
        ASSERT_EQ(1, PLAYVX_Startup());
        m_pRun = std::make_unique<CCmdRun>();
    }
    void TearDown() override
    {
        // Replays end first, because their threads feed ports that are freed below. The directory
        // goes last, after records and streams that may hold files in it are closed.
        RdxDbgStopReplays();
        m_pRun.reset();
        for (int n : m_anPort) {
            PLAYVX_StopLocalRecord(n);
            PLAYVX_CloseStream(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
        RdxSetDebugDir(nullptr);
        RunTool("rm -rf '" + m_sDir + "'");
    }
    // Arguments are taken by value, so literals decay to const char pointers; strings are handed
    // over with c_str(). Tests may give fewer arguments than a command knows.
    template <typename... A>
    std::string Run(const char *szName, A... a)
    {
        return m_pRun->Run(szName, a...);
    }
    // A port of the engine's own kind with its stream open.
    int OwnPort()
    {
        // The codec library is opened once per test process and kept open; later calls reuse the
        // handle.
        static void *s_h = nullptr;
        if (s_h == nullptr) {
            s_h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            EXPECT_NE(nullptr, s_h) << dlerror();
        }
        // Records the handle from which the directory of the other libraries is worked out. This
        // is repeated per port, as it just stores the value.
        Dll_StartUp(s_h);
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        // Noted before the stream is opened, so TearDown frees the port even when the opening
        // below fails.
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 8 * 1024 * 1024));
        return nPort;
    }
    static void Feed(int nPort, const std::vector<uint8_t> &aby)
    {
        uint32_t dwSeq = 0;
        // Cuts the clip into blocks of 4096 bytes, the last one shorter: 10000 bytes go in as
        // 4096, 4096 and 1808 with ids 1, 2 and 3. An empty clip feeds nothing.
        for (size_t nPos = 0; nPos < aby.size(); nPos += 4096) {
            tagRawData t{};
            t.pData = const_cast<uint8_t *>(aby.data() + nPos);
            t.dwDataSize = static_cast<uint32_t>(std::min<size_t>(4096, aby.size() - nPos));
            t.byMediaType = 96;
            t.dwFrameID = ++dwSeq;
            ASSERT_EQ(1, PLAYVX_InputStreamData(nPort, &t)) << nPos;
        }
    }
    std::string In(const char *sz) const { return m_sDir + "/" + sz; }

    std::string m_sDir;
    std::vector<int> m_anPort;
    std::unique_ptr<CCmdRun> m_pRun;
};

TEST_F(DumpCommands, RecordExMakesAFileFfprobeReadsAndStopsWithoutOne)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    // A fatal assertion inside a helper leaves just the helper, so the test has to check for it
    // before it uses the clip.
    if (HasFatalFailure()) {
        return;
    }
    const int nPort = OwnPort();
    const std::string p = "[RdxDec]-[" + std::to_string(nPort) + "]<rdxrecordex> ";
    const std::string sFile = In("rec.mp4");
    EXPECT_EQ(p + "return:1 file: " + sFile + ", type: 0 0; len: 2, fisrtvid: 0\n",
              Run("rdxrecordex", nPort, sFile.c_str(), 0, 0, 2, 0));
    Feed(nPort, tClip.abyPs);
    // A null file name ends the record, and the arguments left out are expected to print as 0.
    // ffprobe runs after this, since an MP4 file's index is normally written when the file is
    // finished.
    EXPECT_EQ(p + "return:1 file: (null), type: 0 0; len: 0, fisrtvid: 0\n", Run("rdxrecordex", nPort, nullptr));
    EXPECT_EQ("h264,320,240\n", RunTool("ffprobe -v error -select_streams v -show_entries "
                                        "stream=codec_name,width,height -of csv=p=0 '" + sFile + "'"));
    // With -count_frames ffprobe decodes the stream and counts what it got, so 50 shows that the
    // clip's pictures are in the file and readable, not merely declared in its header.
    EXPECT_EQ("50\n", RunTool("ffprobe -v error -count_frames -select_streams v -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" + sFile + "'"));

    // A stream type other than 0 is refused, with the last error on its own line.
    const std::string s = Run("rdxrecordex", nPort, In("bad.mp4").c_str(), 0, 1, 2, 0);
    // The failure line must come first and the return line after it. The first is matched by its
    // start alone, because the error that follows is not fixed here.
    EXPECT_EQ(0u, s.find(p + "fail:")) << s;
    EXPECT_NE(std::string::npos, s.find(p + "return:0 file: " + In("bad.mp4") + ", type: 0 1; len: 2")) << s;
    EXPECT_FALSE(Exists(In("bad.mp4")));

    const std::string r = "[" + std::to_string(nPort) + "]<rdxrecord> ";
    EXPECT_EQ(r + "return:1 file: " + In("plain.mp4") + "\n", Run("rdxrecord", nPort, In("plain.mp4").c_str(), 3));
    Feed(nPort, tClip.abyPs);
    EXPECT_EQ(r + "return:1 file: (null)\n", Run("rdxrecord", nPort, nullptr, 0));
    EXPECT_EQ("2\n", RunTool("ffprobe -v error -show_entries format=nb_streams -of csv=p=0 '" + In("plain.mp4") + "'"));
}

TEST_F(DumpCommands, VideoDumpReadsBackFromItsFilesAlone)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    if (HasFatalFailure()) {
        return;
    }
    const int nPort = OwnPort();
    const std::string p = "[" + std::to_string(nPort) + "]<rdxsavebit> ";
    // This command answers 0 when the dump opens, unlike the record commands above, whose success
    // is 1.
    EXPECT_EQ(p + "return:0 path:ps\n", Run("rdxsavebit", nPort, "ps", 0, 0));
    Feed(nPort, tClip.abyPs);
    EXPECT_EQ(p + "return:0 path:(null)\n", Run("rdxsavebit", nPort, nullptr, 0, 0));
    const std::string s = RunTool("/usr/bin/python3 '" + SourcePath("player/core/proxy/tests/readdump.py") +
                                  "' frames '" + In("ps.dat") + "' '" + In("ps.txt") + "' '" + In("ps.info") + "'");
    size_t nFrames = 0;
    // Counts the frames listed with media type 106, the type h264 frames carry in the raw replay
    // test too. The search restarts one past the last hit, so a hit is not counted twice.
    for (size_t n = s.find("\"media\": 106"); n != std::string::npos; n = s.find("\"media\": 106", n + 1)) {
        nFrames++;
    }
    EXPECT_EQ(50u, nFrames) << s.substr(0, 400);

    // A prefix longer than the dump takes opens nothing.
    const std::string sLong(600, 'y');
    // The refusal is -1, and the path is still echoed in full.
    EXPECT_EQ("[" + std::to_string(nPort) + "]<rdxsaveyuv> return:-1 path:" + sLong + "\n",
              Run("rdxsaveyuv", nPort, sLong.c_str(), 5, 0));
    EXPECT_FALSE(Exists(In((sLong + ".yuv").c_str())));
}

TEST_F(DumpCommands, DumpsOnAnotherKindSayNoDecodeAndOpenNothing)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    // The commands return no text on a port that is not of the engine's own kind; the notice goes
    // to the log. Log lines and returned text are therefore captured separately.
    COutputOrder tLog;
    StdoutOf([] { RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1); });
    std::string s;
    StdoutOf([&] {
        // The order in which the operands of + are evaluated is not fixed, so the check below
        // counts notices and does not compare their sequence.
        s = Run("rdxsavebit", nPort, "v", 0, 0) + Run("rdxsaveaudbit", nPort, "a", 0, 0) +
            Run("rdxsaveyuv", nPort, "y", 5, 0) + Run("rdxsavepcm", nPort, "p", 0, 0) +
            Run("rdxsavecap", nPort, "c") + Run("rdxsavevidencbit", nPort, "e", 0, 0, 0);
    });
    RdxUnConfigLog();
    PlayPortUnregister(&tPort);
    EXPECT_EQ("", s);
    int nNoDecode = 0;
    for (const std::string &sLine : tLog.m_tLines) {
        // The comparison adds 0 or 1. Port, command prefix and notice have to be in the same line
        // for it to count, which gives one hit for each of the six commands.
        nNoDecode += sLine.find("[" + std::to_string(nPort) + "]<rdxsave") != std::string::npos &&
                     sLine.find(">no decode") != std::string::npos;
    }
    EXPECT_EQ(6, nNoDecode);
    EXPECT_EQ("", RunTool("ls -A '" + m_sDir + "'"));
}

// Waits (bounded) for the stream replays to end.
bool ReplaysEnd()
{
    // Up to 1000 naps of 10 ms, about 10 seconds. The count is read again for the result, so a
    // replay that ends during the last nap still passes.
    for (int i = 0; i < 1000 && RdxDbgStreamReplays() != 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return RdxDbgStreamReplays() == 0;
}

TEST_F(DumpCommands, StreamReplayMakesThreePassesAndPassesOverOversizedFrames)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    // 524289 is 512 * 1024 + 1. The replay must leave this frame out yet still move past its bytes
    // in ps.dat; otherwise the third entry would read "BBBBB" in place of "three".
    const std::string sBig(524289, 'B');
    WriteFile(In("ps.txt"), "3\n524289\n5\n");
    WriteFile(In("ps.dat"), "one" + sBig + "three");
    Run("rdxopenps", nPort);
    // The replay has to be over before the port is unregistered, since its thread calls tPort,
    // which lives on this test's stack.
    ASSERT_TRUE(ReplaysEnd());
    PlayPortUnregister(&tPort);
    EXPECT_EQ((std::vector<std::string>{"one", "three", "one", "three", "one", "three"}), tPort.Blocks());
}

TEST_F(DumpCommands, StreamReplayNamesTheFileItCannotOpen)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    const std::string p = "[" + std::to_string(nPort) + "]<rdxopenps> 2 file open error ";
    // Neither file exists yet, and the message names ps.txt: the index is opened before the data.
    // Once the index is there, the second run names ps.dat.
    Run("rdxopenps", nPort);
    ASSERT_TRUE(ReplaysEnd());
    // The text is fetched separately, because the replay prints it from its own thread and not as
    // part of what Run returns.
    std::string s = m_pRun->Printed();
    EXPECT_EQ("No such file or directory\n" + p + In("ps.txt") + "\n", s);

    WriteFile(In("ps.txt"), "3\n");
    Run("rdxopenps", nPort);
    ASSERT_TRUE(ReplaysEnd());
    s = m_pRun->Printed();
    PlayPortUnregister(&tPort);
    EXPECT_EQ("No such file or directory\n" + p + In("ps.dat") + "\n", s);
    EXPECT_TRUE(tPort.Blocks().empty());
}

TEST(RawReplay, TypeNamesAndDurations)
{
    const struct {
        const char *szName;
        bool bKnown;
        TRdxReplayCodec t;
    } atCases[] = {
        {"aac-48-2", true, {102, 2, 48000, 0, 1}}, {"AAC", false, {}},   {"g726-40", true, {115, 1, 8000, 0, 1}},
        {"opus-12-1", true, {117, 1, 12000, 0, 1}}, {"h265", true, {111, 0, 0, 0, 0}},
        {"nv12", true, {111, 0, 0, 1, 0}},          {"i420", true, {112, 0, 0, 1, 0}}, {"h264 ", false, {}},
        {nullptr, false, {}},
    };
    for (const auto &c : atCases) {
        // Filled with -1 beforehand, so a field the function leaves unset shows up even where the
        // expected value is 0.
        TRdxReplayCodec t = {-1, -1, -1, -1, -1};
        EXPECT_EQ(c.bKnown, RdxReplayCodecOf(c.szName, &t)) << (c.szName != nullptr ? c.szName : "null");
        if (c.bKnown) {
            EXPECT_EQ(0, memcmp(&c.t, &t, sizeof(t))) << c.szName;
        }
    }
    // Durations from 1 to 1000 stay as they are and others become 40: 1000 is kept, 1001 is not,
    // and neither 0 nor -5 is. The first pair gives the list its element type.
    for (const auto &c : {std::make_pair(0, 40), {2000, 40}, {1001, 40}, {1000, 1000}, {-5, 40}, {25, 25}}) {
        EXPECT_EQ(c.second, RdxReplayDuration(c.first)) << c.first;
    }
}

// Waits (bounded) until fn holds.
template <typename F>
bool Eventually(F fn)
{
    // fn runs repeatedly and once more for the result, so it must be cheap to repeat and stay true
    // once it holds.
    for (int i = 0; i < 1000 && !fn(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fn();
}

TEST_F(DumpCommands, RawReplayFeedsIndexedFramesAndPassesOverOversizedOnes)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    // The middle frame is too large to be fed, but its 3000000 bytes must still be passed over for
    // "bbbb" to be read correctly.
    WriteFile(In("a.txt"), "5\n3000000\n4\n");
    WriteFile(In("a.dat"), "aaaaa" + std::string(3000000, 'x') + "bbbb");
    WriteFile(In("v.txt"), "3\n");
    WriteFile(In("v.dat"), "vvv");
    RdxSetDecPrintLevel(1);
    // File names are cut at their first "."; a duration of 2000 becomes 40.
    const std::string s = Run("rdxplaydecfile", nPort, In("a.x.y").c_str(), "aac-48-2", 0, 0, 0, In("v.dat").c_str(),
                              "h264", 640, 480);
    EXPECT_EQ("", s);
    // Waits for at least six frames, because the replay goes round its files again and may deliver
    // more before it is stopped.
    ASSERT_TRUE(Eventually([&] { return tPort.Frames().size() >= 6; }));
    // The command with a port alone ends the replay. That comes before the frames are read and
    // before tPort is unregistered.
    Run("rdxplaydecfile", nPort);
    RdxSetDecPrintLevel(0);
    const auto at = tPort.Frames();
    PlayPortUnregister(&tPort);
    // File 0, file 1, file 0 ...; frame ids run on across the files.
    const char *aszPayload[] = {"aaaaa", "bbbb", "vvv", "aaaaa", "bbbb", "vvv"};
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        const tagRawData &r = at[i].first;
        EXPECT_EQ(aszPayload[i], at[i].second);
        EXPECT_EQ(i + 1, r.dwFrameID);
        // With no duration given the step is 40, so frame 1 is stamped 40 and frame 6 is stamped
        // 240. The frame rate of 25 checked below is 1000 / 40.
        EXPECT_EQ((i + 1) * 40, r.dwTimeStamp);
        EXPECT_EQ(r.dwTimeStamp, r.qwRawTimeStamp);
        if (i % 3 == 2) {
            EXPECT_EQ(106, r.byMediaType);
            EXPECT_EQ(0, r.byFrameType);
            EXPECT_EQ(25, r.byFrameRate);
            EXPECT_EQ(640, r.wWidth);
            EXPECT_EQ(480, r.wHeight);
        } else {
            // Audio frames carry the numbers of "aac-48-2" in the picture fields: 48000 in wWidth
            // and 2 in byFrameType.
            EXPECT_EQ(102, r.byMediaType);
            EXPECT_EQ(2, r.byFrameType);
            EXPECT_EQ(48000, r.wWidth);
            EXPECT_EQ(16, r.wHeight);
        }
    }
}

TEST_F(DumpCommands, RawReplayReportsWhatItCannotUse)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    RdxSetDecPrintLevel(1);
    // The expected texts are fragments, because some messages hold a source line number right
    // after "[L". A missing file is reported differently for an indexed type and for raw pictures.
    const struct {
        int nPort;
        const char *szFile;
        const char *szType;
        const char *szLine;
    } atCases[] = {
        {72, "x", "h264", "[RdxDec]-[72]<rdxplaydecfile> max decode is :72\n"},
        {nPort, "x", "AAC", "]-Unknown codec AAC\n"},
        {nPort, "x", nullptr, "]-null codec\n"},
        {nPort, "/no/such/file.dat", "h264", "[RdxDec]-<OpenInputFile>[L"},
        {nPort, "/no/such/raw.yuv", "i420", "]file do not exit!"},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szLine);
        const std::string s = Run("rdxplaydecfile", c.nPort, c.szFile, c.szType, 16, 16, 40);
        EXPECT_NE(std::string::npos, s.find(c.szLine)) << s;
    }
    RdxSetDecPrintLevel(0);
    Run("rdxplaydecfile", nPort);
    PlayPortUnregister(&tPort);
    EXPECT_TRUE(tPort.Frames().empty());
}

TEST_F(DumpCommands, RawPictureFileReachesTheYuvCallbackPictureByPicture)
{
    // An i420 picture is a full brightness plane plus two colour planes of a quarter its size:
    // 921600 + 2 * 230400 = 1382400 bytes.
    const size_t nPicture = 1280 * 720 * 3 / 2;
    ASSERT_EQ(1382400u, nPicture);
    std::string sFile;
    // Three flat pictures with different byte values, so a swapped, repeated or shifted picture
    // changes a checksum.
    for (char c : {'\x10', '\x80', '\xe0'}) {
        sFile += std::string(nPicture, c);
    }
    WriteFile(In("raw.yuv"), sFile);
    std::vector<std::string> asWant;
    for (size_t i = 0; i < 3; i++) {
        uint8_t aby[16];
        av_md5_sum(aby, reinterpret_cast<const uint8_t *>(sFile.data()) + i * nPicture, static_cast<int>(nPicture));
        char ach[33];
        for (int j = 0; j < 16; j++) {
            // Writes two digits and a terminator, which the next round overwrites; the last one
            // lands at ach[32], hence 33 bytes.
            snprintf(ach + 2 * j, 3, "%02x", aby[j]);
        }
        asWant.push_back(ach);
    }
    const int nPort = OwnPort();
    TYuvPictures tGot;
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TYuvPictures::OnPicture, &tGot));
    Run("rdxplaydecfile", nPort, In("raw.yuv").c_str(), "i420", 1280, 720, 20);
    ASSERT_TRUE(Eventually([&] { return tGot.Count() >= 3; }));
    Run("rdxplaydecfile", nPort);
    std::lock_guard<std::mutex> g(tGot.tLock);
    // Drops pictures beyond the first three, which may have come in before the stop.
    tGot.asMd5.resize(3);
    EXPECT_EQ(asWant, tGot.asMd5);
}

TEST_F(DumpCommands, DumpReplayRefusesSlotsAndNamesMissingFiles)
{
    RdxSetDecPrintLevel(1);
    // 80 and 72 are refused as port numbers, while 0 is a good port with a file number of 2 that
    // is too high.
    for (const auto &c : {std::make_pair(80, 0), {0, 2}, {72, 1}}) {
        EXPECT_EQ("[RdxDec]-[" + std::to_string(c.first) + "]<rdxplayinfo> max decode is :72; set nid:" +
                      std::to_string(c.first) + ", filenum:" + std::to_string(c.second) + "\n",
                  Run("rdxplayinfo", c.first, c.second, 1, In("x").c_str(), 0));
    }
    // The name is cut at its first ".", so none.dump.x leads to none.info. The temporary
    // directory's own path holds no dot that would cut it earlier.
    const std::string s = Run("rdxplayinfo", 3, 0, 1, In("none.dump.x").c_str(), 0);
    EXPECT_EQ(0u, s.find("[RdxDec]-<rdxplayinfo>[L")) << s;
    EXPECT_NE(std::string::npos, s.find("] file: " + In("none") + ".info do not exit!\n")) << s;
    // An empty index file is enough to get past the first check, and the missing .dat file is then
    // the one named.
    WriteFile(In("v.info"), "");
    const std::string t = Run("rdxplayinfo", 3, 0, 1, In("v").c_str(), 0);
    EXPECT_NE(std::string::npos, t.find("] file: " + In("v") + ".dat  do not exit!\n")) << t;
    RdxSetDecPrintLevel(0);
}

// Two video frames as the dump writes them, and as the older layout held them.
void WriteVideoDump(const std::string &sBase, bool bOlder)
{
    std::string sInfo, sData;
    // The two frames differ in size, id, times and type, so records read in the wrong order or
    // from the wrong place show up.
    for (uint32_t i = 0; i < 2; i++) {
        tagRawData r = {};
        r.byMediaType = 106;
        r.dwDataSize = 3 + i;
        r.dwFrameID = 7 + i;
        r.dwTimeStamp = 1000 + 40 * i;
        r.qwRawTimeStamp = 90000 + i;
        r.byFrameType = static_cast<uint8_t>(i);
        r.byFrameRate = 50;
        r.wWidth = 352;
        r.wHeight = 288;
        uint8_t aby[RDX_RAWDATA_FILE_SIZE];
        RdxRawDataToFile(&r, aby);
        if (bOlder) {
            uint8_t abyOld[RDX_RAWDATA_FILE_SIZE] = {};
            // Shifts six 4-byte words from offsets 4 to 27 up to 8 to 31. Then bytes 32 to 39 keep
            // their place and the six at 40 move to 44. A second buffer is needed because source
            // and target ranges overlap; the gaps stay zero.
            for (int j = 0; j < 6; j++) {
                memcpy(abyOld + 8 + 4 * j, aby + 4 + 4 * j, 4);
            }
            memcpy(abyOld + 32, aby + 32, 8);
            memcpy(abyOld + 44, aby + 40, 6);
            memcpy(aby, abyOld, sizeof(aby));
        }
        sInfo.append(reinterpret_cast<const char *>(aby), sizeof(aby));
        // Payloads follow each other without separators, so the sizes in the index records alone
        // split "pppqqqq" into 3 and 4 bytes.
        sData += std::string(3 + i, static_cast<char>('p' + i));
    }
    WriteFile(sBase + ".info", sInfo);
    WriteFile(sBase + ".dat", sData);
}

TEST_F(DumpCommands, OlderDumpLayoutReplaysLikeTheCurrentOne)
{
    std::vector<std::pair<tagRawData, std::string>> aat[2];
    for (int i = 0; i < 2; i++) {
        CStreamPort tPort;
        const int nPort = PlayPortRegister(&tPort);
        ASSERT_GE(nPort, 0);
        const std::string sBase = In(i == 0 ? "now" : "old");
        WriteVideoDump(sBase, i == 1);
        Run("rdxplayinfo", nPort, 0, 1, sBase.c_str(), 0);
        ASSERT_TRUE(Eventually([&] { return tPort.Frames().size() >= 2; }));
        // Stops the replay before tPort is unregistered and leaves scope.
        RdxDbgStopReplays();
        PlayPortUnregister(&tPort);
        aat[i] = tPort.Frames();
        aat[i].resize(2);
    }
    for (size_t n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        // The whole headers can be compared because the port cleared pData in both.
        EXPECT_EQ(0, memcmp(&aat[0][n].first, &aat[1][n].first, sizeof(tagRawData)));
        EXPECT_EQ(aat[0][n].second, aat[1][n].second);
        // Fixed values are checked as well, since two replays that misread the records in the same
        // way would still agree with each other.
        EXPECT_EQ(7 + n, aat[1][n].first.dwFrameID);
        EXPECT_EQ(50, aat[1][n].first.byFrameRate);
        EXPECT_EQ(288, aat[1][n].first.wHeight);
    }
    EXPECT_EQ("ppp", aat[1][0].second);
    EXPECT_EQ("qqqq", aat[1][1].second);
}

}  // namespace
