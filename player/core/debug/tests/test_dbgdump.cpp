// The recording, dump and stream replay commands through the console's table:
// records ffprobe reads, dumps read back from their files alone, and the
// stream replay's passes over hand-made files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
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
    int InputStreamData(const unsigned char *pby, int nSize, int) override
    {
        std::lock_guard<std::mutex> g(tLock);
        asBlocks.emplace_back(reinterpret_cast<const char *>(pby), static_cast<size_t>(nSize));
        return 1;
    }
    std::vector<std::string> Blocks()
    {
        std::lock_guard<std::mutex> g(tLock);
        return asBlocks;
    }

private:
    std::mutex tLock;
    std::vector<std::string> asBlocks;
};

void WriteFile(const std::string &sPath, const std::string &s)
{
    std::ofstream(sPath, std::ios::binary) << s;
}

bool Exists(const std::string &s)
{
    struct stat t;
    return stat(s.c_str(), &t) == 0;
}

class DumpCommands : public testing::Test {
protected:
    void SetUp() override
    {
        char achDir[] = "/tmp/rdxdbgdump.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDir = achDir;
        RdxSetDebugDir(m_sDir.c_str());
        ASSERT_EQ(1, PLAYVX_Startup());
        RdxDbgSetTap(OnText, this);
    }
    void TearDown() override
    {
        RdxDbgSetTap(nullptr, nullptr);
        for (int n : m_anPort) {
            PLAYVX_StopLocalRecord(n);
            PLAYVX_CloseStream(n);
            PLAYVX_FreePort(n);
        }
        PLAYVX_Cleanup();
        RdxSetDebugDir(nullptr);
        RunTool("rm -rf '" + m_sDir + "'");
    }
    template <typename... A>
    std::string Run(const char *szName, A... a)
    {
        PFUlxCmd pf = UlxCmdFind(RDX_MODULE_NAME, szName);
        EXPECT_NE(nullptr, pf) << szName;
        if (pf == nullptr) {
            return "";
        }
        intptr_t an[10] = {(intptr_t)(a)...};
        {
            std::lock_guard<std::mutex> g(m_tLock);
            m_sOut.clear();
        }
        pf(an[0], an[1], an[2], an[3], an[4], an[5], an[6], an[7], an[8], an[9]);
        std::lock_guard<std::mutex> g(m_tLock);
        return m_sOut;
    }
    static void OnText(const char *sz, void *pv)
    {
        auto *p = static_cast<DumpCommands *>(pv);
        std::lock_guard<std::mutex> g(p->m_tLock);
        p->m_sOut += sz;
    }
    // A port of the engine's own kind with its stream open.
    int OwnPort()
    {
        static void *s_h = nullptr;
        if (s_h == nullptr) {
            s_h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            EXPECT_NE(nullptr, s_h) << dlerror();
        }
        Dll_StartUp(s_h);
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        m_anPort.push_back(nPort);
        EXPECT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 8 * 1024 * 1024));
        return nPort;
    }
    static void Feed(int nPort, const std::vector<uint8_t> &aby)
    {
        uint32_t dwSeq = 0;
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
    std::mutex m_tLock;
    std::string m_sOut;
};

TEST_F(DumpCommands, RecordExMakesAFileFfprobeReadsAndStopsWithoutOne)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    if (HasFatalFailure()) {
        return;
    }
    const int nPort = OwnPort();
    const std::string p = "[RdxDec]-[" + std::to_string(nPort) + "]<rdxrecordex> ";
    const std::string sFile = In("rec.mp4");
    EXPECT_EQ(p + "return:1 file: " + sFile + ", type: 0 0; len: 2, fisrtvid: 0\n",
              Run("rdxrecordex", nPort, sFile.c_str(), 0, 0, 2, 0));
    Feed(nPort, tClip.abyPs);
    EXPECT_EQ(p + "return:1 file: (null), type: 0 0; len: 0, fisrtvid: 0\n", Run("rdxrecordex", nPort, nullptr));
    EXPECT_EQ("h264,320,240\n", RunTool("ffprobe -v error -select_streams v -show_entries "
                                        "stream=codec_name,width,height -of csv=p=0 '" + sFile + "'"));
    EXPECT_EQ("50\n", RunTool("ffprobe -v error -count_frames -select_streams v -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" + sFile + "'"));

    // A stream type other than 0 is refused, with the last error on its own line.
    const std::string s = Run("rdxrecordex", nPort, In("bad.mp4").c_str(), 0, 1, 2, 0);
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
    EXPECT_EQ(p + "return:0 path:ps\n", Run("rdxsavebit", nPort, "ps", 0, 0));
    Feed(nPort, tClip.abyPs);
    EXPECT_EQ(p + "return:0 path:(null)\n", Run("rdxsavebit", nPort, nullptr, 0, 0));
    const std::string s = RunTool("/usr/bin/python3 '" + SourcePath("player/core/proxy/tests/readdump.py") +
                                  "' frames '" + In("ps.dat") + "' '" + In("ps.txt") + "' '" + In("ps.info") + "'");
    size_t nFrames = 0;
    for (size_t n = s.find("\"media\": 106"); n != std::string::npos; n = s.find("\"media\": 106", n + 1)) {
        nFrames++;
    }
    EXPECT_EQ(50u, nFrames) << s.substr(0, 400);

    // A prefix longer than the dump takes opens nothing.
    const std::string sLong(600, 'y');
    EXPECT_EQ("[" + std::to_string(nPort) + "]<rdxsaveyuv> return:-1 path:" + sLong + "\n",
              Run("rdxsaveyuv", nPort, sLong.c_str(), 5, 0));
    EXPECT_FALSE(Exists(In((sLong + ".yuv").c_str())));
}

TEST_F(DumpCommands, DumpsOnAnotherKindSayNoDecodeAndOpenNothing)
{
    CStreamPort tPort;
    const int nPort = PlayPortRegister(&tPort);
    ASSERT_GE(nPort, 0);
    COutputOrder tLog;
    StdoutOf([] { RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1); });
    std::string s;
    StdoutOf([&] {
        s = Run("rdxsavebit", nPort, "v", 0, 0) + Run("rdxsaveaudbit", nPort, "a", 0, 0) +
            Run("rdxsaveyuv", nPort, "y", 5, 0) + Run("rdxsavepcm", nPort, "p", 0, 0) +
            Run("rdxsavecap", nPort, "c") + Run("rdxsavevidencbit", nPort, "e", 0, 0, 0);
    });
    RdxUnConfigLog();
    PlayPortUnregister(&tPort);
    EXPECT_EQ("", s);
    int nNoDecode = 0;
    for (const std::string &sLine : tLog.m_tLines) {
        nNoDecode += sLine.find("[" + std::to_string(nPort) + "]<rdxsave") != std::string::npos &&
                     sLine.find(">no decode") != std::string::npos;
    }
    EXPECT_EQ(6, nNoDecode);
    EXPECT_EQ("", RunTool("ls -A '" + m_sDir + "'"));
}

// Waits (bounded) for the stream replays to end.
bool ReplaysEnd()
{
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
    const std::string sBig(524289, 'B');
    WriteFile(In("ps.txt"), "3\n524289\n5\n");
    WriteFile(In("ps.dat"), "one" + sBig + "three");
    Run("rdxopenps", nPort);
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
    Run("rdxopenps", nPort);
    ASSERT_TRUE(ReplaysEnd());
    std::string s;
    {
        std::lock_guard<std::mutex> g(m_tLock);
        s = m_sOut;
    }
    EXPECT_EQ("No such file or directory\n" + p + In("ps.txt") + "\n", s);

    WriteFile(In("ps.txt"), "3\n");
    Run("rdxopenps", nPort);
    ASSERT_TRUE(ReplaysEnd());
    {
        std::lock_guard<std::mutex> g(m_tLock);
        s = m_sOut;
    }
    PlayPortUnregister(&tPort);
    EXPECT_EQ("No such file or directory\n" + p + In("ps.dat") + "\n", s);
    EXPECT_TRUE(tPort.Blocks().empty());
}
}  // namespace
