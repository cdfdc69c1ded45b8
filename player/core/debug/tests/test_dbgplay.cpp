// The play control, display and audio commands through the command table on a
// port of a test kind that records what reaches it, and the image commands on
// real files read back by ffprobe.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "logcapture.h"
#include "rdxdllmanage.h"
#include "probe.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "dbgfixture.h"
#include "testproxy.h"
#include "ulx/ulxcmd.h"

namespace {
// Stands in for a real port and keeps what the commands send it. The list of calls is guarded by a
// lock because round play opens and closes files from its own thread while the test reads the
// list.
class CPlayPort : public CTestProxy {
public:
    std::mutex tLock;
    std::vector<std::string> asCalls;
    std::vector<RDX_RECT> atRegions;
    std::vector<std::string> asDevices;
    PLAYVX_MODU_CONFIG tModu = {};
    bool bPauseFails = false;
    int nFiles = 0;

    int SetPlayPause(int n) override
    {
        // The call is noted before it can fail, so a refused pause still appears in the list. The
        // error number 2 is what the command should print.
        Note("pause " + std::to_string(n));
        if (bPauseFails) {
            m_nLastError = 2;
            return 0;
        }
        return 1;
    }
    int ResetBuffer(int n) override { return Note("reset " + std::to_string(n)); }
    int SetModuRegion(int nRegion, void *pv) override
    {
        std::lock_guard<std::mutex> g(tLock);
        // Takes a region when its number is the next one expected, starting at 0. A repeated or
        // skipped number is dropped, which the test sees as a short list. The rectangle is copied,
        // so it outlives the caller's.
        if (nRegion == static_cast<int>(atRegions.size())) {
            atRegions.push_back(*static_cast<RDX_RECT *>(pv));
        }
        return 1;
    }
    int SetModuConfig(int, void *pv, int) override
    {
        tModu = *static_cast<PLAYVX_MODU_CONFIG *>(pv);
        return 1;
    }
    int PlaySoundEx(const char **ppsz, int nCount) override
    {
        std::lock_guard<std::mutex> g(tLock);
        for (int i = 0; i < nCount; i++) {
            asDevices.push_back(ppsz[i]);
        }
        return 1;
    }
    int StartFile(const char *sz) override
    {
        // Takes the lock itself because nFiles changes too. Calling Note from here would lock the
        // same mutex twice and hang.
        std::lock_guard<std::mutex> g(tLock);
        nFiles++;
        asCalls.push_back(std::string("open ") + sz);
        return 1;
    }
    int StopFile() override { return Note("close"); }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> g(tLock);
        return asCalls;
    }

private:
    // Returns 1, so a caller can hand the result on as its own success. It must be called without
    // tLock held.
    int Note(const std::string &s)
    {
        std::lock_guard<std::mutex> g(tLock);
        asCalls.push_back(s);
        return 1;
    }
};

using PlayCommands = CDbgFixture<CPlayPort>;

TEST_F(PlayCommands, ModuleRegionsStepByTwiceTheirSize)
{
    RdxSetDecPrintLevel(1);
    // Two regions start from the rectangle 0,0,10,10. Region 0 is moved by 2 * 10 to 20-20-30-30
    // and region 1 by 4 * 10 to 40-40-50-50.
    const std::string s = Run("rdxsetmoduregion", m_nPort, 2, 0, 0, 10, 10);
    ASSERT_EQ(2u, m_tPort.atRegions.size());
    const RDX_RECT &a = m_tPort.atRegions[0];
    const RDX_RECT &b = m_tPort.atRegions[1];
    EXPECT_EQ((std::vector<int>{20, 20, 30, 30}), (std::vector<int>{a.left, a.top, a.right, a.bottom}));
    EXPECT_EQ((std::vector<int>{40, 40, 50, 50}), (std::vector<int>{b.left, b.top, b.right, b.bottom}));
    EXPECT_EQ("[RdxDec]-" + P() + "<rdxsetmoduregion> region: 0; rect: 20-20-30-30\n[RdxDec]-" + P() +
                  "<rdxsetmoduregion> region: 1; rect: 40-40-50-50\n",
              s);
    // The port accepts region 0 only while the list is empty; without this, a region sent for a
    // count of 0 or -3 would go unnoticed.
    m_tPort.atRegions.clear();
    EXPECT_EQ("", Run("rdxsetmoduregion", m_nPort, 0, 0, 0, 10, 10));
    EXPECT_EQ("", Run("rdxsetmoduregion", m_nPort, -3, 0, 0, 10, 10));
    EXPECT_TRUE(m_tPort.atRegions.empty());
}

TEST_F(PlayCommands, ResetBufferGoesOnPastAFailingPause)
{
    m_tPort.bPauseFails = true;
    const std::string s = Run("rdxresetbuf", m_nPort);
    // Both resets and the resume still happen after the failed pause, so one error doesn't leave
    // the rest of the sequence undone.
    EXPECT_EQ((std::vector<std::string>{"pause 1", "reset 1", "reset 3", "pause 0"}), m_tPort.Calls());
    const std::string d = "[RdxDec]-" + P() + "<rdxresetbuf>line:";
    // The compared start ends at "line:", because a source line number follows.
    ASSERT_EQ(0u, s.find(d)) << s;
    EXPECT_NE(std::string::npos, s.find(" pause fail 2\n")) << s;
    EXPECT_NE(std::string::npos, s.find(" resume fail 2\n")) << s;
    EXPECT_EQ(std::string::npos, s.find("reset1 fail")) << s;
}

TEST_F(PlayCommands, SoundDevicesComeFromTheFirstSixLines)
{
    char achFile[] = "/tmp/rdxguidXXXXXX";
    const int fd = mkstemp(achFile);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream, so the lines are in the file before the command reads
        // it.
        std::ofstream t(achFile);
        for (int i = 1; i <= 8; i++) {
            t << "hw:" << i << (i == 2 ? "\r\n" : "\n");
        }
    }
    const std::string s = Run("rdxplaysoundex", m_nPort, achFile);
    EXPECT_EQ((std::vector<std::string>{"hw:1", "hw:2", "hw:3", "hw:4", "hw:5", "hw:6"}), m_tPort.asDevices);
    // Six devices are passed on, but the message lists the first three.
    EXPECT_EQ("[RdxDec]-" + P() + "<rdxplaysoundex> count: 6; Guid: hw:1,hw:2,hw:3, Ret: 1\n", s);
    unlink(achFile);
    EXPECT_EQ("[RdxDec]-" + P() + "<rdxplaysoundex> " + achFile + " open fail\n",
              Run("rdxplaysoundex", m_nPort, achFile));
}

TEST_F(PlayCommands, OwnKindAudioCommandsCallNothingOnOtherKinds)
{
    COutputOrder tLog;
    std::string s;
    StdoutOf([&] {
        RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1);
        s = Run("rdxsetmute", m_nPort, 1) + Run("rdxsetcap", m_nPort, 1, 0, 1, 16, 8000) +
            Run("rdxsetcapvolume", m_nPort, 50);
        RdxUnConfigLog();
    });
    EXPECT_EQ("", s);
    std::string sLog;
    // Joins the log lines, so that one search covers the whole log, both for the notices and for
    // the engine calls that must not appear.
    for (const std::string &sLine : tLog.m_tLines) {
        sLog += sLine;
    }
    for (const char *sz : {"<rdxsetmute>no decode", "<rdxsetcap>no decode", "<rdxsetcapvolume>no decode"}) {
        EXPECT_NE(std::string::npos, sLog.find(P() + sz)) << sz << "\n" << sLog;
    }
    EXPECT_EQ(std::string::npos, sLog.find("PLAYVX_SetAudCapMute")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("PLAYVX_OpenCaptureAudio")) << sLog;
}

TEST_F(PlayCommands, RoundPlayRunsOnItsOwnThreadAndStopsOnRequest)
{
    const auto t0 = std::chrono::steady_clock::now();
    Run("rdxplayround", m_nPort, "/tmp/round.mp4", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(RdxDbgRoundPlaying(m_nPort));
    // Waits up to 5 seconds for the file to be opened. If the stop came sooner, the list might
    // lack the "open" entry checked at the end.
    for (int i = 0; i < 500 && m_tPort.Calls().empty(); i++) {
        usleep(10000);
    }
    const auto t1 = std::chrono::steady_clock::now();
    // An empty file name asks for the stop. The thread must have finished by the time this
    // returns, as the flag and the "close" entry are checked right after.
    Run("rdxplayround", m_nPort, "", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(5));
    EXPECT_FALSE(RdxDbgRoundPlaying(m_nPort));
    EXPECT_EQ((std::vector<std::string>{"open /tmp/round.mp4", "close"}), m_tPort.Calls());
}

// Standard input replaced by a pipe for one call.
class CStdinPipe {
public:
    CStdinPipe()
    {
        EXPECT_EQ(0, pipe(m_afd));
        // A duplicate of the real standard input is kept, since dup2 closes the descriptor it
        // replaces.
        m_fdSaved = dup(STDIN_FILENO);
        dup2(m_afd[0], STDIN_FILENO);
    }
    ~CStdinPipe()
    {
        // Standard input is put back first, then the spare descriptors are closed. The write end
        // stays open until here, so a reader of the empty pipe sees no end of file.
        dup2(m_fdSaved, STDIN_FILENO);
        close(m_fdSaved);
        close(m_afd[0]);
        close(m_afd[1]);
    }
    // The text is written before anyone reads, so it has to fit in the pipe's buffer; a few short
    // lines do.
    void Write(const std::string &s) { EXPECT_EQ(static_cast<ssize_t>(s.size()), write(m_afd[1], s.data(), s.size())); }

private:
    int m_afd[2] = {-1, -1};
    int m_fdSaved = -1;
};

TEST_F(PlayCommands, ModuleColourValuesComeFromStandardInputOrAreZero)
{
    {
        CStdinPipe tIn;
        tIn.Write("5\n6\n7\n8\n");
        StdoutOf([&] { Run("rdxsetmodu", m_nPort, 0x11, 3, 4, 1, 2, 1); });
    }
    EXPECT_EQ((std::vector<int>{3, 4, 1, 2, 5, 6, 7, 8}),
              (std::vector<int>{m_tPort.tModu.nDenoise, m_tPort.tModu.nSharpen, m_tPort.tModu.nFrc,
                                m_tPort.tModu.nStabilise, m_tPort.tModu.anAdjust[0], m_tPort.tModu.anAdjust[1],
                                m_tPort.tModu.anAdjust[2], m_tPort.tModu.anAdjust[3]}));
    {
        CStdinPipe tIn;
        const auto t0 = std::chrono::steady_clock::now();
        // Nothing is written to the pipe, so a plain read would wait forever. The command must
        // give up within 10 seconds, having shown its four prompts.
        std::string sOut = StdoutOf([&] { Run("rdxsetmodu", m_nPort, 0x10, 0, 0, 0, 0, 1); });
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        EXPECT_EQ("set 亮度调节值\nset 对比度调节值\nset 饱和度调节值\nset 色度调节值\n", sOut);
    }
    // The same port still held 5, 6, 7 and 8 from the first call, so zeros show that the values
    // were really replaced.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), (std::vector<int>{m_tPort.tModu.anAdjust[0], m_tPort.tModu.anAdjust[1],
                                                                 m_tPort.tModu.anAdjust[2], m_tPort.tModu.anAdjust[3]}));
}

TEST_F(PlayCommands, OsdTextIsCutAndEveryValuePrinted)
{
    const std::string sLong(200, 'x');
    // The colour is printed as a signed number: 0xFF00FF00 is 4278255360, less 4294967296 gives
    // -16711936. Of the 200 letters 127 remain, as fits a buffer of 128 with its terminator.
    const std::string s = Run("rdxosdex", m_nPort, 1, 1, 0xFF00FF00, 24, 90, sLong.c_str());
    EXPECT_EQ(P() + "<rdxosdex> osdmod:1; open: 1; color:-16711936; fontsize:24; rota:90, para:1; ret:0 " +
                  std::string(127, 'x') + "\n",
              s);
}

TEST_F(PlayCommands, ConvertFileMakesPicturesFfprobeReads)
{
    char achDir[] = "/tmp/rdxconvXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string d = achDir;
    // One 64 by 48 picture in yuv420p makes a file of 64 * 48 * 3 / 2 = 4608 bytes.
    ASSERT_EQ(0, system(("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 -pix_fmt yuv420p -f "
                         "rawvideo '" + d + "/src.yuv'")
                            .c_str()));
    const std::string sSrc = d + "/src.yuv";
    // JPEG goes through the codec library; linked statically, the engine would look for it beside the test.
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    const std::string sBmp = d + "/out.bmp";
    const std::string sJpg = d + "/out.jpg";
    EXPECT_EQ("[RdxDec]-<rdxconvertfile> dst file type: 0-bmp, Ret: 1\n",
              Run("rdxconvertfile", sSrc.c_str(), 64, 48, 112, sBmp.c_str(), 0));
    EXPECT_EQ("bmp,64,48\n", ProbePicture(sBmp));
    EXPECT_EQ("[RdxDec]-<rdxconvertfile> dst file type: 1-jpg, Ret: 1\n",
              Run("rdxconvertfile", sSrc.c_str(), 64, 48, 112, sJpg.c_str(), 1));
    EXPECT_EQ("mjpeg,64,48\n", ProbePicture(sJpg));
    EXPECT_EQ("[RdxDec]-<rdxconvertfile> dst file type: 5\n",
              Run("rdxconvertfile", sSrc.c_str(), 64, 48, 112, (d + "/x").c_str(), 5));
    // A 640 by 480 picture would need 460800 bytes and the file has 4608, so the read comes up
    // short and is reported.
    EXPECT_EQ("[RdxDec]-<rdxconvertfile> src file: " + sSrc + " read fail\n",
              Run("rdxconvertfile", sSrc.c_str(), 640, 480, 112, sBmp.c_str(), 0));
    EXPECT_EQ(0u, Run("rdxconvertfile", (d + "/none").c_str(), 64, 48, 112, sBmp.c_str(), 0)
                      .find("[RdxDec]-<rdxconvertfile> src file type cannot open: " + d + "/none"));
    Dll_CleanUp();
    EXPECT_EQ(0, system(("rm -rf '" + d + "'").c_str()));
}
}  // namespace
