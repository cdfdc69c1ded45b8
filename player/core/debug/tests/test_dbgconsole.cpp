// The commands typed into the system's telnet client on the engine's console,
// while a port plays an ffmpeg-made program stream in a window of an X server
// of its own.
#include <dlfcn.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/api/rdxsettings.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "probe.h"
#include "rdxplay.h"
#include "tmuxsession.h"
#include "ulx/ulxtelnet.h"

namespace {
// The steps build on each other: a stream is fed and playing before the console is opened, and the
// commands then act on that same port. Conditions that later steps need are asserted, the others
// merely expected, so one wrong reply does not hide the rest.
TEST(DebugConsole, CommandsOverTelnetOnAPlayingPort)
{
    if (system("command -v tmux >/dev/null 2>&1 && command -v telnet >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tmux or telnet missing";
    }
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    // A fatal failure inside a helper leaves only the helper, so the test has to look for it and
    // return by itself.
    if (HasFatalFailure()) {
        return;
    }
    // The name set here is the one typed at the Username prompt further down.
    RdxSetConsoleLogin("admin", "");
    const std::string sDebug = tClip.sDir + "/debug";
    ASSERT_EQ(0, mkdir(sDebug.c_str(), 0700));
    // rdxbmp takes no path and leaves its getbmp.bmp in this directory, where the last check looks
    // for it.
    RdxSetDebugDir(sDebug.c_str());
    ASSERT_EQ(1, PLAYVX_Startup());
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    // Linked statically, the engine would look for its libraries beside the test.
    Dll_StartUp(h);
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    TYuvPictures tGot;
    // The callback gets the address of tGot, so tGot has to live until the port is stopped and
    // freed at the end.
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TYuvPictures::OnPicture, &tGot));
    ASSERT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 8 * 1024 * 1024));
    // Mesa's driver stays loaded to the end, so that the leak checker still
    // sees the memory its globals hold.
    for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    Display *pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, pDisplay);
    const Window tWnd = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(pDisplay, tWnd);
    // XSync waits until the server has handled the requests, so the window exists before the
    // engine is given its number.
    XSync(pDisplay, False);
    ASSERT_EQ(1, PLAYVX_Play(nPort, tWnd));
    uint32_t dwSeq = 0;
    // The stream is cut every 4096 bytes without regard to frame borders, and the last piece is
    // shorter: 10000 bytes would go in as 4096, 4096 and 1808. The port has to put the frames
    // together again.
    for (size_t nPos = 0; nPos < tClip.abyPs.size(); nPos += 4096) {
        tagRawData t{};
        t.pData = tClip.abyPs.data() + nPos;
        t.dwDataSize = static_cast<uint32_t>(std::min<size_t>(4096, tClip.abyPs.size() - nPos));
        t.dwFrameID = ++dwSeq;
        t.byMediaType = RDX_MEDIA_PS;
        ASSERT_EQ(1, PLAYVX_InputStreamData(nPort, &t)) << nPos;
    }
    // Playing: the frames are in and pictures come (live pacing may drop some).
    PLAYVX_DEC_STATIS_EX tStatis = {};
    // The size is filled in before the call to tell the engine how large a structure it was given.
    tStatis.dwSize = PLAYVX_STATIS_EX_SIZE;
    ASSERT_EQ(1, PLAYVX_GetDecoderStatisEx(nPort, &tStatis));
    // This is read right after the last piece with no wait, so frames have to be counted as the
    // data goes in and not when they are decoded.
    ASSERT_EQ(tClip.asMd5.size(), tStatis.dwVideoRecvFrame);
    // Waits at most 1000 times 10 ms, about 10 seconds, for the first picture. The loop also ends
    // when none came, hence the assertion after it.
    for (int i = 0; i < 1000 && tGot.Count() == 0; ++i) {
        usleep(10000);
    }
    ASSERT_GT(tGot.Count(), 0u);
    ASSERT_NE(0, UlxTelPort());
    {
        // The session lives in this inner block, so it is gone before the port and the engine are
        // shut down.
        CTmux tTmux;
        ASSERT_TRUE(tTmux.Start("telnet 127.0.0.1 " + std::to_string(UlxTelPort())));
        std::string s = tTmux.WaitFor("Username:");
        ASSERT_NE(std::string::npos, s.find("Username:")) << s;
        tTmux.Keys("admin Enter");
        tTmux.WaitFor("Password:");
        tTmux.Keys("Enter");
        s = tTmux.WaitFor("->");
        ASSERT_NE(std::string::npos, s.find("->")) << s;

        tTmux.Keys("rdxhelp Enter");
        // dhver() belongs to the help's last section, so once it shows, the sections before it
        // have been printed as well.
        s = tTmux.WaitFor("dhver()");
        EXPECT_NE(std::string::npos, s.find(" rendix version: rendix 10.00.00.00.140828  1020000  compile time: ")) << s;
        for (const char *sz : {"rdxshowall() -- 查询所有解码器状态的全局函数", "rdxmalloc()  -- 占用内存", "<videoosd>",
                               "<gat669>", "<videoplay>", "<videoenc>", "<videodecoder>", "<hk>"}) {
            EXPECT_NE(std::string::npos, s.find(sz)) << sz;
        }

        // The single quotes keep the command and its blanks together as one argument, apart from
        // the key name Enter.
        tTmux.Keys("'rdxshow " + std::to_string(nPort) + "' Enter");
        s = tTmux.WaitFor("audio dec bitRate per minute:");
        for (const std::string &sLine :
             {std::string("*************Decoder Statis*************"), std::string("video render:width320； Height:240"),
              std::string("*************Decoder Status*************"), std::string("Open or not：1"),
              std::string("play state：1(stop0;start1;pause2)"), std::string("VidDecOpen or not：1"),
              std::string("*************DecoderStatis*************"),
              "video recv frame num:" + std::to_string(tClip.asMd5.size()), std::string("video width:320"),
              std::string("video height:240")}) {
            EXPECT_NE(std::string::npos, s.find(sLine)) << sLine << "\n" << s;
        }

        tTmux.Keys("rdxshowall Enter");
        s = tTmux.WaitFor("rendix decode num: 1");
        EXPECT_NE(std::string::npos, s.find("rendix GetVersionEx:derovizuv 1.2.0 4275 4293； len:25")) << s;
        EXPECT_NE(std::string::npos, s.find("rendix decode num: 1")) << s;

        // The decoder's surfaces: the command is found and the console answers again.
        tTmux.Keys("'vdsurface 0' Enter");
        // This command is typed straight after vdsurface, and its reply shows that the console has
        // got past that one.
        tTmux.Keys("'rdxgeterror " + std::to_string(nPort) + "' Enter");
        s = tTmux.WaitFor("<rdxgeterror> err:");
        EXPECT_NE(std::string::npos, s.find("[" + std::to_string(nPort) + "]<rdxgeterror> err:")) << s;
        EXPECT_EQ(std::string::npos, s.find("not find func")) << s;

        // Play control, display and audio settings, read back through the play calls.
        const std::string sP = std::to_string(nPort);
        tTmux.Keys("'rdxsetvolume " + sP + ", 30000' Enter");
        s = tTmux.WaitFor("<rdxsetvolume> return:");
        EXPECT_NE(std::string::npos, s.find("[" + sP + "]<rdxsetvolume> return:1 volume:30000")) << s;
        // Four different values are used so that a mixed-up order would show when they are read
        // back.
        tTmux.Keys("'rdxsetcolor " + sP + ", 0, 70, 60, 50, 40' Enter");
        s = tTmux.WaitFor("<rdxsetcolor>");
        int anColor[4] = {};
        EXPECT_EQ(1, PLAYVX_GetColor(nPort, 0, &anColor[0], &anColor[1], &anColor[2], &anColor[3]));
        EXPECT_EQ((std::vector<int>{70, 60, 50, 40}), (std::vector<int>{anColor[0], anColor[1], anColor[2], anColor[3]}))
            << s;
        tTmux.Keys("'rdxpause " + sP + ", 1' Enter");
        s = tTmux.WaitFor("<rdxpause>");
        EXPECT_NE(std::string::npos, s.find("[" + sP + "]<rdxpause> 1 pause:1")) << s;
        // In the legend the command prints, 4 is normal speed and 5 is twice that.
        tTmux.Keys("'rdxspeed " + sP + ", 5' Enter");
        s = tTmux.WaitFor("<rdxspeed> speed:5");
        EXPECT_NE(std::string::npos, s.find("1=1/8,2=1/4,3=1/2,4=正常速率,5=2,6=4倍,7=8倍,8=16倍")) << s;
        const std::string sSnap = tClip.sDir + "/snap.bmp";
        const std::string sCat = tClip.sDir + "/cat.jpg";
        // A size of 0, 0 leaves the picture at the stream's 320 by 240, while rdxcat below asks
        // for 160 by 120.
        tTmux.Keys("'rdxsnap " + sP + ", \"" + sSnap + "\", 0, 0' Enter");
        s = tTmux.WaitFor("PLAYVX_SaveSnapshot:");
        EXPECT_NE(std::string::npos, s.find("<rdxsnap> PLAYVX_SaveSnapshot:1 file: " + sSnap)) << s;
        tTmux.Keys("'rdxcat " + sP + ", \"" + sCat + "\", 160, 120, 1' Enter");
        s = tTmux.WaitFor("<rdxcat> PLAYVX_SaveSnapshot:");
        EXPECT_NE(std::string::npos, s.find("<rdxcat> PLAYVX_SaveSnapshot:1 file: " + sCat)) << s;
        tTmux.Keys("'rdxbmp " + sP + "' Enter");
        tTmux.Keys("'rdxstop " + sP + "' Enter");
        s = tTmux.WaitFor("<rdxstop> return:");
        tTmux.Keys("'rdxsetangle " + sP + ", 90' Enter");
        s = tTmux.WaitFor("默认为正常");
        EXPECT_NE(std::string::npos, s.find("[" + sP + "]<rdxsetangle> return:1 angle:90")) << s;
        // A file port: played and closed from the console, its figures as the file calls give them.
        const std::string sMp4 = tClip.sDir + "/clip.mp4";
        // 2 seconds at 25 frames a second make the 50 frames expected below.
        ASSERT_EQ(0, system(("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 2 -c:v libx264 -pix_fmt "
                             "yuv420p '" + sMp4 + "'")
                                .c_str()));
        int nFilePort = -1;
        ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nFilePort));
        const std::string sF = std::to_string(nFilePort);
        tTmux.Keys("'rdxplayfile " + sF + ", \"" + sMp4 + "\", 0, 0' Enter");
        s = tTmux.WaitFor("<rdxplayfile> return:");
        EXPECT_NE(std::string::npos, s.find("[" + sF + "]<rdxplayfile> return:1 file: " + sMp4 + "; ")) << s;
        EXPECT_EQ(50, PLAYVX_GetTotalFrameNum(nFilePort));
        tTmux.Keys("'rdxfilestatis " + sF + "' Enter");
        s = tTmux.WaitFor("<rdxfilestatis> PlayedFrames:");
        EXPECT_NE(std::string::npos, s.find("[" + sF + "]<rdxfilestatis> TotalFrameNum:50 ")) << s;
        // The total time is compared with what the play call returns rather than a fixed number,
        // since it depends on the file ffmpeg made.
        EXPECT_NE(std::string::npos,
                  s.find("[" + sF + "]<rdxfilestatis> GetTotalTime:" + std::to_string(PLAYVX_GetTotalTime(nFilePort))))
            << s;
        tTmux.Keys("'rdxstopfile " + sF + "' Enter");
        s = tTmux.WaitFor("<rdxstopfile> return:");
        EXPECT_NE(std::string::npos, s.find("[" + sF + "]<rdxstopfile> return:1 ")) << s;
        // The console has already stopped this file, so the result is not checked. The port itself
        // still has to be freed.
        PLAYVX_Stop(nFilePort);
        PLAYVX_FreePort(nFilePort);
        tTmux.Keys("bye Enter");
        // The snapshots are pictures of the stream's size or the asked one.
        for (int i = 0; i < 500 && (ProbePicture(sSnap).empty() || ProbePicture(sCat).empty()); i++) {
            usleep(10000);
        }
        EXPECT_EQ("bmp,320,240\n", ProbePicture(sSnap));
        // ffprobe gives the codec of a JPEG file as mjpeg.
        EXPECT_EQ("mjpeg,160,120\n", ProbePicture(sCat));
        EXPECT_EQ("bmp,320,240\n", ProbePicture(sDebug + "/getbmp.bmp"));
    }
    // Playing ends and the engine is cleaned up before the window is destroyed, because the port
    // draws into it.
    PLAYVX_Stop(nPort);
    PLAYVX_CloseStream(nPort);
    PLAYVX_FreePort(nPort);
    Dll_CleanUp();
    PLAYVX_Cleanup();
    XDestroyWindow(pDisplay, tWnd);
    XCloseDisplay(pDisplay);
    // The directory setting outlasts the engine's cleanup in the process, so it is cleared for
    // tests that follow.
    RdxSetDebugDir(nullptr);
}
}  // namespace
