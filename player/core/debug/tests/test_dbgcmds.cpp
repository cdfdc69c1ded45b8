// The engine's debug commands called through the console's command table on
// ports of a test kind: what they print, where, and what they leave alone.
#include <gtest/gtest.h>
#include <stdio.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/debug/rdxdbglogcfg.h"
#include "core/debug/rdxdbgout.h"
#include "logcapture.h"
#include "rdxplay.h"
#include "dbgfixture.h"
#include "testproxy.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxlogtap.h"

namespace {
// A port kind that answers the file reads with fixed values and keeps the
// callbacks it is given.
class CFilePort : public CTestProxy {
public:
    // The index is the number rdxcallback takes, so slot 2 holds what number 2 installed. The
    // tests call the stored pointers themselves to see what the callbacks print.
    RDX_CALLBACK apf[9] = {};
    int GetTotalFrameNum() override { return 250; }
    int GetTotalTime() override { return 10000; }
    // Fills 16 bytes at pv, four 32-bit values that rdxfilestatis prints in this order as file
    // position, frame length, frame number and frame time. The caller's buffer must hold at least
    // that much.
    int GetKeyFramePos(int, int, void *pv) override
    {
        static const int32_t an[4] = {1024, 2048, 25, 1000};
        memcpy(pv, an, sizeof(an));
        return 1;
    }
    int GetNextKeyFramePos(int, int, void *pv) override
    {
        static const int32_t an[4] = {4096, 512, 50, 2000};
        memcpy(pv, an, sizeof(an));
        // Returning 0 with the values filled in makes this line differ from the key frame one: the
        // test expects "return:0" followed by the figures all the same.
        return 0;
    }
    float GetPlayPos() override { return 0.5f; }
    int GetPlayTime() override { return 4000; }
    int GetPlayedFrames() override { return 100; }
    // Adding nType to the answer ties each printed line to the query behind it: types 0 to 3 give
    // 10, 11, 12 and 13.
    int GetSourceBufferRemain(int nType, int *pn) override
    {
        *pn = 10 + nType;
        return 1;
    }
    int SetDrawCallBack(RDX_CALLBACK pf, void *) override { return Keep(0, pf); }
    int SetEncTypeChangeCallBack(RDX_CALLBACK pf, void *) override { return Keep(1, pf); }
    int SetPCMDataCallback(RDX_CALLBACK pf, void *, int) override { return Keep(2, pf); }
    int SetRawDataCallback(RDX_CALLBACK pf, void *) override { return Keep(3, pf); }
    int SetYUVDataCallback(RDX_CALLBACK pf, void *, int) override { return Keep(4, pf); }
    int SetDecInfoCallback(RDX_CALLBACK pf, void *) override { return Keep(5, pf); }
    int SetFileEndCB(RDX_CALLBACK pf, void *) override { return Keep(6, pf); }
    int SetReEncodeCallback(RDX_CALLBACK pf, void *) override { return Keep(7, pf); }
    int SetRunTimeInfoCallBack(RDX_CALLBACK pf, void *) override { return Keep(8, pf); }

private:
    // Records the last pointer given, null included, so a slot going back to null shows that the
    // command passed null to the setter. The user pointer is dropped before it gets here.
    int Keep(int i, RDX_CALLBACK pf)
    {
        apf[i] = pf;
        return 1;
    }
};

using DebugCommands = CDbgFixture<CFilePort>;

TEST_F(DebugCommands, ShowPrintsNothingOutOfRangeAndStopsWithoutStatistics)
{
    // 300 and -1 lie on either side of the port numbers, and both must give an empty string rather
    // than an error text.
    EXPECT_EQ("", Run("rdxshow", 300));
    EXPECT_EQ("", Run("rdxshow", -1));
    // The test kind has no extended statistics.
    EXPECT_EQ("     video play rate:-1\nno Statis\n", Run("rdxshow", m_nPort));
    const std::string s = Run("rdxshowall");
    // A find result of 0 means that the output starts with this line. The len figure is the length
    // of the version text before it: "derovizuv 1.2.0 4275 4293" has 25 characters.
    EXPECT_EQ(0u, s.find("     rendix GetVersionEx:derovizuv 1.2.0 4275 4293； len:25; GetVersion:1020000\n")) << s;
    // The heading puts a 0 before the port number, so port 3 would read 解码器03. The rest is the
    // same text rdxshow gives for this port.
    EXPECT_NE(std::string::npos, s.find("\n解码器0" + std::to_string(m_nPort) + "\n     video play rate:-1\nno Statis\n"))
        << s;
    // The fixture registers a single port, which makes the count 1. A port left behind by an
    // earlier test would raise it.
    EXPECT_NE(std::string::npos, s.find("\nrendix decode num: 1\n")) << s;
}

TEST_F(DebugCommands, FileReadsPrintWhatTheCallsGive)
{
    const std::string p = "[" + std::to_string(m_nPort) + "]";
    // The values are those CFilePort returns, compared as one whole string, so order, trailing
    // blanks and line ends count too. The play position 0.5 is printed with six decimals.
    EXPECT_EQ(p + "<rdxfilestatis> TotalFrameNum:250 \n" + p + "<rdxfilestatis> GetTotalTime:10000 \n" + p +
                  "<rdxfilestatis> return:1 KeyFramePos:FilePos1024-FrameLen2048-FrameNum25-FrameTime1000\n" + p +
                  "<rdxfilestatis> return:0 NextKeyFramePos:FilePos4096-FrameLen512-FrameNum50-FrameTime2000\n" + p +
                  "<rdxfilestatis> PlayPos:0.500000 \n" + p + "<rdxfilestatis> PlayTime:4000 \n" + p +
                  "<rdxfilestatis> PlayedFrames:100 \n",
              Run("rdxfilestatis", m_nPort));
    // Here the port number follows the "[RdxDec]-" prefix, the one RdxDecPrint also puts before
    // its text, while the rdxfilestatis lines start with the port number.
    const std::string d = "[RdxDec]-" + p + "<rdxgetremain>";
    EXPECT_EQ(d + "未解码视频帧数: 10\n" + d + "cache视频帧数: 11\n" + d + "未解码buffer已使用size: 12\n" + d +
                  "cache buffer已使用size: 13\n",
              Run("rdxgetremain", m_nPort));
}

TEST_F(DebugCommands, OwnKindCommandsSayNoDecodeOnOtherKinds)
{
    // The refusals go to the engine log and not to the console, so two places are watched: s must
    // stay empty while tLog gets the lines.
    COutputOrder tLog;
    StdoutOf([] { RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1); });
    std::string s;
    StdoutOf([&] {
        s = Run("rdxgettimer", m_nPort) + Run("rdxgetcapvolume", m_nPort) + Run("rdxreencmode", m_nPort, 1);
    });
    EXPECT_EQ("", s);
    int nNoDecode = 0;
    for (const std::string &sLine : tLog.m_tLines) {
        // The three tests are joined by "or", so a log line adds at most 1 however many of them it
        // meets. Other log lines add 0 and do not disturb the count.
        nNoDecode += sLine.find("[" + std::to_string(m_nPort) + "]<rdxgettimer>no decode") != std::string::npos ||
                     sLine.find("<rdxgetcapvolume>no decode") != std::string::npos ||
                     sLine.find("<rdxreencmode>no decode") != std::string::npos;
    }
    EXPECT_EQ(3, nNoDecode);
    // The log setup belongs to the whole process and not to the fixture, so it is taken down here
    // before the next test runs.
    RdxUnConfigLog();
}

TEST(DebugLogConfig, SwitchesBecomeFlagsMaskAndFileCount)
{
    // Flags add up from print 2, telnet 4, file 8 and logcat 16, with 1 when none is on: file and
    // print give 10. A switch counts when it is exactly 1, so telnet 2 leaves the flags at 1. The
    // mask holds those of the bits 1, 2, 4 and 8 that do not exceed the level: 5 gives 1+2+4 = 7,
    // and 300 gives 15. File counts from 1 to 1023 are kept; 0, -3 and 1024 become 32.
    const struct {
        int nLevel, bFile, bTelnet, bPrint, bLogcat, nFiles;
        unsigned dwFlags, dwMask;
        int nFilesOut;
    } atCases[] = {
        {8, 1, 1, 0, 0, 0, 12, 15, 32},   {0, 0, 0, 0, 0, 5, 1, 0, 5},      {1, 0, 0, 1, 0, 1024, 2, 1, 32},
        {3, 0, 0, 0, 1, 1023, 16, 3, 1023}, {5, 1, 0, 1, 0, -3, 10, 7, 32}, {2, 0, 2, 0, 0, 1, 1, 3, 1},
        {300, 1, 1, 1, 1, 8, 30, 15, 8},
    };
    for (const auto &c : atCases) {
        const TRdxDbgLogConfig t = RdxDbgLogConfigOf(c.nLevel, c.bFile, c.bTelnet, c.bPrint, c.bLogcat, c.nFiles);
        // The level and file count are added to the message because the table rows have no names
        // of their own.
        EXPECT_EQ(c.dwFlags, t.dwFlags) << c.nLevel << " " << c.nFiles;
        EXPECT_EQ(c.dwMask, t.dwMask) << c.nLevel;
        EXPECT_EQ(c.nFilesOut, t.nFiles) << c.nFiles;
    }
}

TEST_F(DebugCommands, LogAndPrintLevelsReachTheEngine)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char achDir[] = "/tmp/rdxlogXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    // The closing slash lets file names be appended directly when the directory is read back
    // below.
    const std::string sDir = std::string(achDir) + "/";
    // The arguments go by position: level 8, file on, telnet on, print off, logcat off, the path,
    // and file count 0. The path is cast to an integer because Run hands every argument on as an
    // intptr_t.
    Run("rdxlog", 8, 1, 1, 0, 0, reinterpret_cast<intptr_t>(sDir.c_str()), 0);
    EXPECT_EQ(1, m_nResult);
    // The command sets the console print level along with the log, which is why rdxpl has to lower
    // it again further down.
    EXPECT_EQ(8, RdxGetDecPrintLevel());
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "a debug line for the file");
    // The line may still be on its way to the file when RdxPrintLog returns. Reading before the
    // log is idle could miss it.
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    std::string sLog;
    DIR *pDir = opendir(achDir);
    ASSERT_NE(nullptr, pDir);
    while (dirent *pEnt = readdir(pDir)) {
        // rfind with position 0 looks at the start of the name alone, so this is a prefix test
        // that also accepts names with something after "rendix.log". The matching files are joined
        // in directory order, which is not sorted, so the check below is a plain search.
        if (std::string(pEnt->d_name).rfind("rendix.log", 0) == 0) {
            std::ifstream t(sDir + pEnt->d_name);
            sLog.append(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
        }
    }
    closedir(pDir);
    EXPECT_NE(std::string::npos, sLog.find("a debug line for the file"));
    // The engine's log is taken down before its directory is deleted.
    RdxUnConfigLog();
    system((std::string("rm -rf ") + achDir).c_str());
    // The result is the number as passed, 0x101 or 257, while the level that takes effect is its
    // low byte: 0x101 & 0xFF = 1.
    Run("rdxpl", 0x101);
    EXPECT_EQ(0x101, m_nResult);
    EXPECT_EQ(1, RdxGetDecPrintLevel());
    // Level 1 prints now, level 2 not.
    EXPECT_EQ("[RdxDec]-one", (RdxDecPrint(1, "one"), Printed()));
    // Printed returns everything since the last Run, so an unchanged text proves that this call
    // added nothing.
    RdxDecPrint(2, "two");
    EXPECT_EQ("[RdxDec]-one", Printed());
}

TEST_F(DebugCommands, CallbackNumbersInstallTheirTestCallbacks)
{
    // 9 is one past the last callback number and must leave all the slots null, neither installing
    // anything nor writing into a neighbour.
    Run("rdxcallback", m_nPort, 9, 1);
    for (RDX_CALLBACK pf : m_tPort.apf) {
        EXPECT_EQ(nullptr, pf);
    }
    for (int i = 0; i < 9; i++) {
        Run("rdxcallback", m_nPort, i, 1);
        EXPECT_NE(nullptr, m_tPort.apf[i]) << i;
    }
    // The same unknown number with enable 0 must not remove what the loop above installed.
    Run("rdxcallback", m_nPort, 9, 0);
    for (RDX_CALLBACK pf : m_tPort.apf) {
        EXPECT_NE(nullptr, pf);
    }
    // The console lines checked below are expected at print level 1. TearDown puts the level back
    // to 0.
    RdxSetDecPrintLevel(1);
    // For sound the picture fields carry other meanings: wWidth 16 comes out as BitW:16 and
    // wHeight 8000 as Samp:8000. The values differ from those of tPic so that the printed lines
    // can be told apart.
    __tVXFrameInfo tPcm = {};
    tPcm.dwDataKind = RDX_DATA_PCM;
    tPcm.nFrameID = 7;
    tPcm.dwDataLen = 640;
    tPcm.wFrameRate = 1;
    tPcm.wWidth = 16;
    tPcm.wHeight = 8000;
    tPcm.qwTimeStamp = 1234;
    // A 320 by 240 picture in YUV 4:2:0 takes 320 * 240 * 3 / 2 = 115200 bytes, the length set
    // here.
    __tVXFrameInfo tPic = {};
    tPic.nFrameID = 9;
    tPic.dwDataLen = 115200;
    tPic.wFrameRate = 25;
    tPic.wWidth = 320;
    tPic.wHeight = 240;
    tPic.qwTimeStamp = 40;
    tagRawData tRaw = {};
    tRaw.dwFrameID = 3;
    tRaw.byFrameType = 0;
    tRaw.dwDataSize = 999;
    tRaw.wWidth = 320;
    tRaw.wHeight = 240;
    tRaw.byFrameRate = 25;
    tRaw.dwTimeStamp = 80;
    PLAYVX_RUNTIME_INFO tRun = {};
    tRun.nErrorCode = 6;
    TVXDrawContext tCtx = {};

    COutputOrder tLog;
    StdoutOf([] { RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1); });
    std::string sConsole;
    StdoutOf([&] {
        auto &a = m_tPort.apf;
        // Each slot is cast back to the function type its callback is called by, since a call
        // through another type is undefined. Slot 1 goes first because the console text is checked
        // below to begin with "<EncChange>".
        reinterpret_cast<PFPLAYVXEncTypeCallBack>(a[1])(nullptr);
        reinterpret_cast<PFPLAYVXPcmCallBack>(a[2])(m_nPort, &tPcm, nullptr);
        reinterpret_cast<PFPLAYVXRawDataCallBack>(a[3])(&tRaw, nullptr);
        reinterpret_cast<PFPLAYVXYuvCallBack>(a[4])(m_nPort, &tPic, nullptr);
        reinterpret_cast<PFPLAYVXDecInfoCallBack>(a[5])(m_nPort, &tPic, nullptr);
        reinterpret_cast<PFPLAYVXFileEndCallBack>(a[6])(m_nPort, nullptr);
        reinterpret_cast<PFPLAYVXReEncodeCallBack>(a[7])(m_nPort, &tPcm, nullptr);
        reinterpret_cast<PFPLAYVXRunTimeCallBack>(a[8])(m_nPort, &tRun, nullptr);
        reinterpret_cast<PFPLAYVXDrawCallBack>(a[0])(&tCtx, nullptr);
        sConsole = Printed();
    });
    // The log is stopped before tLog's lines are read, so the list is no longer growing while the
    // loop walks over it.
    RdxUnConfigLog();
    const std::string p = "[" + std::to_string(m_nPort) + "]";
    // The console: draw, encoding change, file end, re-encode and run-time lines.
    EXPECT_EQ(0u, sConsole.find("<EncChange> \n")) << sConsole;
    // The expected texts break off after "[L" and go on from "]", leaving out what is printed in
    // between. Each piece is searched for on its own, so their order is not checked.
    for (const std::string &s : std::vector<std::string>{p + "<pFileEndCallback>[L", p + "<pSetReEncodeCallback>[L", "] type: 1; ID:7; Size:640; Samp:8000; BitW:16; chan:1; Rate:1; Stamp:1234\n",
          p + "<pSetRunTimeInfoCallback>[L", "] err:6", std::string("<DrawCallBack> ")}) {
        EXPECT_NE(std::string::npos, sConsole.find(s)) << s << "\n" << sConsole;
    }
    // The engine log: the frame callbacks.
    std::string sLog;
    for (const std::string &s : tLog.m_tLines) {
        sLog += s;
    }
    for (const std::string &s : std::vector<std::string>{p + "<DecCALLBACK>[L", "] ID:7; Size:640; Samp:8000; BitW:16; chan:1; Rate:1; Stamp:1234",
          "] ID:9; Size:115200; Wid:320; Hgt:240; Rate:25; Stamp:40", p + "<pSetDecInfoCallback>[L",
          std::string("<RawData>[L"), "] ID:3; Key:0; Size:999; Wid:320; Hgt:240; Rate:25; Stamp:80"}) {
        EXPECT_NE(std::string::npos, sLog.find(s)) << s << "\n" << sLog;
    }
    // Enable 0 hands null to the setter, and Keep then overwrites the slot. Going one by one shows
    // which number fails.
    for (int i = 0; i < 9; i++) {
        Run("rdxcallback", m_nPort, i, 0);
        EXPECT_EQ(nullptr, m_tPort.apf[i]) << i;
    }
}

// The second figure in statm is the resident size in pages. With 4096-byte pages each counts 4 KB,
// so 1000 pages give 4000. If the file cannot be read, the result is 0.
long RssKb()
{
    std::ifstream t("/proc/self/statm");
    long nPages = 0;
    long nRss = 0;
    t >> nPages >> nRss;
    return nRss * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(DebugCommands, MallocHoldsItsBlocksUntilTheNextCall)
{
    const long nBefore = RssKb();
    Run("rdxmalloc", 64);
    EXPECT_EQ(64, m_nResult);
    // 64 blocks in 33554432 bytes make 524288 bytes, or 512 KB, for each block.
    EXPECT_EQ("<rdxmalloc> blocks: 64, bytes: 33554432\n", Printed());
    // The blocks come to 32768 KB, and the limit of 30720 KB leaves 2 MB for other changes in the
    // process. Resident size counts touched pages, so blocks that were merely reserved would fail
    // here.
    EXPECT_GE(RssKb() - nBefore, 30 * 1024);
    Run("rdxmalloc", 0);
    EXPECT_EQ(0, m_nResult);
    // A call for 0 blocks must release the earlier ones back to the system. Up to 8 MB may stay
    // behind, well under the 32 MB that were held.
    EXPECT_LT(RssKb() - nBefore, 8 * 1024);
    // A negative count is taken as no blocks and must not turn into a huge unsigned number.
    Run("rdxmalloc", -5);
    EXPECT_EQ(0, m_nResult);
}

// The usage lines and section headers as the help must give them, in order.
const char *const kHelpFixture[] = {
    "rdxshowall() -- 查询所有解码器状态的全局函数\n",
    "rdxshow(u32 id) -- 查询解码器状态的全局函数\n",
    "rdxgettimer(u32 nID) -- 定时播放信息\n",
    "rdxsettimer(u32 nID, BOOL32 bUserTimer, u16 wTimer) -- 是否定时播放，播放间隔(ms)\n",
    "\nrdxsavebit(u32 nID, s8* path, int savetype, int dwkeyinter) -- 存文件,path:路径及文件名,savetype=1时按照关键帧间隔循环保存码流\n",
    "rdxsavevidencbit(u32 nID, u8* path, int savetype, int dwkeyinter, int dwVidType) -- 存文件,path:路径及文件名,savetype=1时按照关键帧间隔循环保存码流,dwVidType=0保存转码录像码流\n",
    "rdxsaveyuv(u32 nID, u8* path, int nYuvNum) -- 存YUV文件\n",
    "rdxresetbuf(int nID, int buffertype)  -- 清理缓存\n",
    "rdxsetvb(u32 nID,BOOL32 bEnable)  -- 设置垂直同步\n",
    "rdxclrwin(u32 nID,int eFlag)  -- 设置清屏0冻结,1七彩条,2蓝屏,3黑屏,4正常显示*/\n",
    "rdxsetangle(u32 nID, u32 dwDrawRotationAngle)  -- 0,90,180,270°\n",
    "rdxgetdrawmode(int nID)  -- d3d:0;ddraw:1;drawdib:2;direct:3\n",
    "rdxconvertfile(char* pSrcfile, int nWidth, int nHeight, long type[112I420,111NV12], char* pDstfile, int dsttype[0bmp,1jpg]  -- \n",
    "rdxspeed(u32 nID, int iSpeed[div_8:1,div_4:2;div_2:3,1:4,2:5,4:6,8:7,16:8])  -- \n",
    "rdxosdex( nID, eOsdMode, bOsd, argb, fontsize, rotate, char* sztext)  --eOsdMode[1显示2抓拍4录像] \n",
    "rdxsetdrawnum(u32 nID, int nNum)  -- 多线程显示设置surface个数\n",
    "rdxsethw(u32 nID, BOOL bHw)  -- rdxshow查看vid解码状态,rdxplay之后生效\n",
    "rdxdrawmode( int dwDrawMode)  -- 0:d3d, 1:ddraw,2:drawdib\n",
    "\nrdxgetvolume(u32 nID )  -- 获取音量\n",
    "rdxsetvolume(u32 nID,int32_t wVolume)  -- 设置音量\n",
    "rdxjustwave(u32 nID, int32_t nCoefficient[-100,100]  -- \n",
    "rdxsaveaudbit(u32 nID, u8* path)  --保存解码前的数据 \n",
    "rdxsavepcm(u32 nID, u8* path)  --保存解吗后的数据和播放前的数据 \n",
    "rdxsavecappcm(u32 nID,int nEnableAGC,int dwAGCLevel,int bEnableSPE,int dwSPELevel,BOOL bAEC,BOOL bSavePcm) ----是否保存采集各个流程的码流，已经设置AGC和SPE等级,nID填0即可 \n",
    "rdxsetcap(u32 nID, BOOL32 bCap, uint32_t encType, uint16_t wChannels, uint16_t wBitWidth, uint16_t dwSampleRate)  -- 开始/停止音频采集\n",
    "rdxplaysound(u32 nID, bool32)  -- 开始/停止播放声音\n",
    "rdxsetadpcm(u32 nID, int iDemadpcm[1去除混音])  -- 设置关闭adpcm混音,\n",
    "rdxgetadpcm(u32 nID)  -- 获取adpcm混音状态\n",
    "rdxaudreenc(u32 nID , encType, wChannels, wBitWidth, dwSampleRate, iStreamType[0aud1，1vid，2aud2])  -- rdxcallback(nID, 7)\n",
    "rdxaudsync(u32 nID, BOOL bAudSync, int dwTsType[1:RTP,2:ntp])  -- \n",
    "rdxaudstream(u32 nID, int32_t nStreamID[1,2])  -- \n",
    "\nrdxplayinfo(u32 nID, u32 filenum, u32 filetype, const char* szfile, int typeclc)  -- play rdxsavebit file,filenum第几路码流[0,1];filetype文件格式[1dec,2yuv,3auddec,4pcm];typeclc切换方式[0无，1pause,2stop,3close]\n",
    "rdxplayall(u32 filenum, u32 filetype, const char* szfile, int typeclc)  -- play all rdxplayinfo file;[typeclc 0 1(pause) 2(stop) 3(clean)]\n",
    "rdxplaydecfile(u32 nID, const char* szfile1,char* MediaType1, int nwidth1, int nheight1,u32 dwDuration1,const char* szfile2,char* MediaType2, int nwidth2, int nheight2,int dwDuration2, u32 dwdefault)  -- rdxplaydecfile 0 [filename] i420 1280 1080 40\n",
    "rdxrecordex(u32 nID, szRecFileName,nRecordType[0buf,1catch],iStreamType[0all,1aud,2vid], iFileLen, bFirstVideoFrame)  -- \n",
    "rdxgetmodu(u32 nID)  -- moduflag(vpp锐化 防抖 倍帧 去噪)\n",
    "rdxdelay(u32 nID, uiVidStartthr[0,200,1200], uividfastthr[500,600,1200], uiaudstartthr[0,200,1200], uiMaxBufTimeLen[ms])  -- play之前调用\n",
    "rdxdectype(u32 nID, nframetype[0,2])  -- \n",
    "rdxcreatedecode(u32 nID, const int8_t *szCompany)  -- Create+OpenStream\n",
    "rdxplayround(u32 nID,const int8_t* szfile, void* hWnd)  -- 反复打开文件播放\n",
    "rdxplayfile(u32 nID,const int8_t* szfile, HWND hWnd, int nfiletype)  -- OpenFile+Play\n",
    "rdxpl(int byPrintLevel) info=4,debug=8 \n",
    "rdxlog(int byPrintLevel, bool bfile, bool btel,bool bprint,bool blogcat, char* szPath,int filenum) \n",
    "rdxopenps(u32 nID)  -- play file ps.dat\n",
    "rdxmalloc()  -- 占用内存\n",
    "rdxcallback(u32 nID,u32 nNum, BOOL32 bEnable)  --0(HDC),1(EncChange),2(PCM),3(Dat),4(YUV),5(info),6(end),7)reencode),8(err)\n",
    "rdxreencmode(u32 nID,u32 ExtractMode[0,1])  --\n",
    "\n\n<videoosd>\n",
    "\n\n<gat669>\n",
    "\n\n<videoplay>\n",
    "vpsave( int nID, int dwMode)  -- 1:osd,2:texture,3:back,4:osdbland,5:insurface,6:transurf\n",
    "vpgetref( int nID, char* szPath)  -- ref statis\n",
    "\n\n<videoenc>\n",
    "rdxvesave( int nID, int dwMode) -- 1:osdbmp;4:osdbland;6:transurface\n",
    "\n\n<videodecoder>\n",
    "\n\n<hk>\n",
};

TEST_F(DebugCommands, HelpGivesEveryUsageLineInOrder)
{
    const std::string s = Run("rdxhelp");
    // The text after "compile time: " changes with the build, so the check ends there. The failure
    // message is cut to 200 bytes because the help is long.
    ASSERT_EQ(0u, s.find(" rendix version: rendix 10.00.00.00.140828  1020000  compile time: ")) << s.substr(0, 200);
    size_t nAt = 0;
    for (const char *sz : kHelpFixture) {
        // The search starts where the last match ended, so the entries must come in the table's
        // order and cannot overlap, while other text may stand between them. A miss has to end the
        // test, because adding a length to npos would wrap to a small position and start the
        // search over.
        const size_t n = s.find(sz, nAt);
        ASSERT_NE(std::string::npos, n) << "missing or out of order: " << sz;
        nAt = n + strlen(sz);
    }
    // Each other module's commands sit in its section.
    const size_t nDecoder = s.find("<videodecoder>");
    // These compare byte positions. If the vdsurface line were absent its position would be npos,
    // the largest value, and the next comparison would fail.
    EXPECT_LT(nDecoder, s.find("vdsurface(int nPort)"));
    EXPECT_LT(s.find("vdsurface(int nPort)"), s.find("<hk>"));
    EXPECT_LT(s.find("<hk>"), s.find("dhver()"));
}
}  // namespace
