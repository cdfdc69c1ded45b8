// The GA/T 669 port on the fixture library through the exported calls: play
// control, play by file through the spool, the OSD, the data callback and
// the library's port numbers.
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "adaptertest.h"
#include "core/adapters/gat669proxy.h"
#include "core/api/rdxcompany.h"
#include "ulx/ulxlogtap.h"

namespace {
// Drives one engine port per case, mostly through PLAYVX calls, and then asks the fixture library
// what reached it. TGatLib finds the fixture's own entry points by name in the handle the engine
// loaded, so both look at the same state. Gat669Port opens the port before each case and frees it
// before the engine is shut down. The spool reader works on its own thread, so cases that play by
// file wait with WaitFrames before they look at frames.
typedef void (*PFSet)(const char *, int);
typedef void (*PFSetInt)(int);
typedef int (*PFCount)(const char *);
typedef long (*PFLast)(const char *);
typedef int (*PFFrameCount)(void);
typedef int (*PFFrame)(int, const unsigned char **);
typedef int (*PFFire)(int, int, int, const unsigned char *, int);
typedef int (*PFHookCount)(const char *);
typedef long (*PFHookLast)(const char *);

// The fixture library behind the ports of one company.
struct TGatLib {
    // Borrowed from the engine's company entry, so it is not closed here.
    void *h = nullptr;
    template <typename F>
    F Entry(const char *szName) const
    {
        // dlsym gives an untyped address: the compiler cannot tell when F differs from the
        // function's real signature, so the typedefs must follow the fixture by hand.
        return reinterpret_cast<F>(dlsym(h, szName));
    }
    void Set(const char *szName, int nResult) const { Entry<PFSet>("GatTestSet")(szName, nResult); }
    // Shares PFSet because both functions take a name and an int.
    void FailNext(const char *szName, int nTimes) const { Entry<PFSet>("GatTestFailNext")(szName, nTimes); }
    void RecordTime(int nSeconds) const { Entry<PFSetInt>("GatTestSetRecordTime")(nSeconds); }
    int Count(const char *szName) const { return Entry<PFCount>("GatTestCount")(szName); }
    long Last(const char *szName) const { return Entry<PFLast>("GatTestLast")(szName); }
    int Frames() const { return Entry<PFFrameCount>("GatTestFrameCount")(); }
    std::string Frame(int i) const
    {
        const unsigned char *p = nullptr;
        const int n = Entry<PFFrame>("GatTestFrame")(i, &p);
        // A missing frame reads as "(none)", which keeps it apart from an empty frame that did
        // arrive.
        return n < 0 ? std::string("(none)") : std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
    }
    // nPort picks the registered callback, nSaid is the port number it is told; they differ only
    // to provoke a mismatch.
    int Fire(int nPort, int nSaid, int nKind, const unsigned char *pBuf, int nSize) const
    {
        return Entry<PFFire>("GatTestFire")(nPort, nSaid, nKind, pBuf, nSize);
    }
};

// What a callback last received and how often it ran. The library's thread fills it without a
// lock, which works because Fire joins that thread before it returns.
struct TSeen {
    int nCalls = 0;
    int nPort = -1;
    __tVXFrameInfo tFrame{};
    void *pUser = nullptr;
};

void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pUser)
{
    TSeen *p = static_cast<TSeen *>(pUser);
    p->nCalls++;
    p->nPort = nPort;
    // The record is copied, since the pointer is only known to hold during the call; pData inside
    // it still points at the sender's bytes.
    p->tFrame = *pFrame;
    p->pUser = pUser;
}

class Gat669Port : public CEngineCase {
protected:
    void SetUp() override
    {
        // The engine has to run before a port can be had, and the port has to exist before the
        // company entry is asked for the loaded library.
        CEngineCase::SetUp();
        ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &m_nPort));
        TRdxCompanyEntry tEntry;
        ASSERT_TRUE(RdxCompanyLookup("test", &tEntry));
        ASSERT_NE(nullptr, tEntry.hLib);
        m_tLib.h = tEntry.hLib;
    }
    void TearDown() override
    {
        // The port goes first: the base class then stops the engine and expects the debug
        // directory to be empty, so a spool file left behind fails the case.
        PLAYVX_FreePort(m_nPort);
        CEngineCase::TearDown();
    }
    CGat669Proxy *Proxy(int nPort)
    {
        IDevProxy *p = nullptr;
        // Null when the port has no decoder or when that decoder is of another type.
        return CheckDecoder(&p, nPort) ? dynamic_cast<CGat669Proxy *>(p) : nullptr;
    }
    std::vector<std::string> SpoolFiles()
    {
        std::vector<std::string> t;
        DIR *d = opendir(m_sDebugDir.c_str());
        for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
            // Leaves out the directory's own "." and ".." entries.
            if (e->d_name[0] != '.') {
                t.push_back(e->d_name);
            }
        }
        if (d != nullptr) {
            closedir(d);
        }
        return t;
    }
    int Input(const std::string &s)
    {
        tagRawData t{};
        // The record takes a non-const pointer, hence the cast; the length comes from the string's
        // size, so zero bytes and empty frames pass as they are.
        t.pData = reinterpret_cast<uint8_t *>(const_cast<char *>(s.data()));
        t.dwDataSize = static_cast<uint32_t>(s.size());
        return PLAYVX_InputStreamData(m_nPort, &t);
    }
    bool WaitFrames(int n)
    {
        // Waits at most 1000 times 10 ms, about 10 seconds. n is the total since the library's
        // last reset, not the number of further frames.
        for (int i = 0; i < 1000 && m_tLib.Frames() < n; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_tLib.Frames() >= n;
    }
    int m_nPort = -1;
    TGatLib m_tLib;
};
}  // namespace

TEST_F(Gat669Port, FastAndSlowStepTheSpeedIndexWithinItsRange)
{
    // The index starts at 4 and ends at 8, so four steps up succeed and the fifth is refused.
    const int anFast[] = {1, 1, 1, 1, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(anFast[i], PLAYVX_Fast(m_nPort)) << i;
    }
    EXPECT_EQ(1, PLAYVX_GetLastError(m_nPort));
    EXPECT_EQ(8, m_tLib.Last("GAT669_ReplaySpeed.speed"));
    // The refused fifth step never reached the library.
    EXPECT_EQ(4, m_tLib.Count("GAT669_ReplaySpeed"));
    // Eight steps lead from 8 down to 0; the ninth, below, is refused.
    for (int i = 0; i < 8; i++) {
        ASSERT_EQ(1, PLAYVX_Slow(m_nPort)) << i;
    }
    EXPECT_EQ(0, m_tLib.Last("GAT669_ReplaySpeed.speed"));
    EXPECT_EQ(0, PLAYVX_Slow(m_nPort));
    EXPECT_EQ(1, PLAYVX_GetLastError(m_nPort));
    // The index stayed at 0: the next step up asks for 1.
    EXPECT_EQ(1, PLAYVX_Fast(m_nPort));
    EXPECT_EQ(1, m_tLib.Last("GAT669_ReplaySpeed.speed"));
    // The library's port number, not the engine's, reaches the library.
    EXPECT_EQ(Proxy(m_nPort)->Gat669Port(), m_tLib.Last("GAT669_ReplaySpeed"));
    // One above the highest speed that the steps reached.
    EXPECT_EQ(0, PLAYVX_SetPlaySpeed(m_nPort, 9));
    EXPECT_EQ(1, PLAYVX_GetLastError(m_nPort));
}

TEST_F(Gat669Port, PlayByFileSpoolsLengthPrefixedFramesForTheReader)
{
    // The mode is set before the stream is opened, because opening it is what creates the spool.
    ASSERT_EQ(1, PLAYVX_SetStreamMode(m_nPort, 1));
    EXPECT_EQ(1, m_tLib.Last("GAT669_SetStreamOpenMode.mode"));
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 1 << 20));
    const std::vector<std::string> tFiles = SpoolFiles();
    ASSERT_EQ(1u, tFiles.size());
    const int nGat = Proxy(m_nPort)->Gat669Port();
    // The name carries the library's port number and a local time of 14 digits: four for the year
    // and two each for month, day, hour, minute and second.
    EXPECT_TRUE(std::regex_match(tFiles[0], std::regex("gat669_playbyfile_" + std::to_string(nGat) + "_[0-9]{14}\\.dat")))
        << tFiles[0];
    const std::string sSpool = m_sDebugDir + "/" + tFiles[0];
    struct stat tStat;
    // lstat does not follow a link, so the check is about the name itself and not about a target.
    ASSERT_EQ(0, lstat(sSpool.c_str(), &tStat));
    EXPECT_TRUE(S_ISREG(tStat.st_mode));
    EXPECT_EQ(0600u, tStat.st_mode & 0777u);
    ASSERT_EQ(0, stat(m_sDebugDir.c_str(), &tStat));
    // mkdtemp makes the directory for its owner alone, so group and others have no bits set.
    EXPECT_EQ(0u, tStat.st_mode & 077u);

    // A frame above 1 MB is passed over whole; the frame after it still comes through.
    const std::vector<std::string> tFrames = {"first", std::string(3000, 'b'), "", std::string(1048577, 'x'),
                                              "after the big one"};
    for (const std::string &s : tFrames) {
        ASSERT_EQ(1, Input(s));
    }
    // Read back by an independent reader: length (little-endian 32 bits), data.
    const std::string sCmd =
        "python3 -c \"import struct,sys\n"
        "d=open(sys.argv[1],'rb').read(); i=0; out=[]\n"
        "while i < len(d):\n"
        "    n=struct.unpack_from('<I', d, i)[0]; out.append('%d:%s' % (n, d[i+4:i+4+min(n,5)].decode())); i+=4+n\n"
        "print(' '.join(out), i == len(d))\" " + sSpool;
    FILE *pPipe = popen(sCmd.c_str(), "r");
    ASSERT_NE(nullptr, pPipe);
    char ach[256] = {0};
    const size_t nRead = fread(ach, 1, sizeof(ach) - 1, pPipe);
    EXPECT_EQ(0, pclose(pPipe));
    // Each frame shows its length and at most five bytes. The final True means the lengths lead
    // exactly to the end of the file: 5 length words and 1051599 bytes of data, 1051619 in all.
    EXPECT_EQ("5:first 3000:bbbbb 0: 1048577:xxxxx 17:after True\n", std::string(ach, nRead));

    // Five frames went in and the one of 1048577 bytes is left out, so four arrive; the empty one
    // counts.
    ASSERT_TRUE(WaitFrames(4));
    EXPECT_EQ("first", m_tLib.Frame(0));
    EXPECT_EQ(tFrames[1], m_tLib.Frame(1));
    EXPECT_EQ("", m_tLib.Frame(2));
    EXPECT_EQ("after the big one", m_tLib.Frame(3));
    EXPECT_EQ(nGat, m_tLib.Last("GAT669_InputVideoData"));

    EXPECT_EQ(1, PLAYVX_CloseStream(m_nPort));
    // Closing the stream removes the spool file as well as ending the reader.
    EXPECT_TRUE(SpoolFiles().empty());
    // Closed: input is refused with 2.
    EXPECT_EQ(0, Input("late"));
    EXPECT_EQ(2, PLAYVX_GetLastError(m_nPort));
}

TEST_F(Gat669Port, TheSpoolReaderPutsARefusedFrameAgain)
{
    ASSERT_EQ(1, PLAYVX_SetStreamMode(m_nPort, 1));
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 4096));
    // Set before any input, since the reader may hand over the first frame as soon as it is
    // written.
    m_tLib.FailNext("GAT669_InputVideoData", 2);
    COutputOrder tLog;
    ASSERT_EQ(1, Input("kept"));
    ASSERT_EQ(1, Input("next"));
    ASSERT_TRUE(WaitFrames(2));
    EXPECT_EQ("kept", m_tLib.Frame(0));
    EXPECT_EQ("next", m_tLib.Frame(1));
    // Three calls for "kept", two refused and one taken, and one for "next". The order holds
    // because the reader does not go on to the next frame while it is still trying this one.
    EXPECT_EQ(4, m_tLib.Count("GAT669_InputVideoData"));
    // The log line comes before each repeat and not before the first try, so two refusals give
    // reput:1 and reput:2 once each.
    EXPECT_EQ(1u, CountLines(tLog, "error:errcode=17,errstr=no record time reput:1"));
    EXPECT_EQ(1u, CountLines(tLog, "reput:2"));
    EXPECT_EQ(1, PLAYVX_CloseStream(m_nPort));
}

TEST_F(Gat669Port, ResettingTheBufferStartsTheSpoolAfresh)
{
    ASSERT_EQ(1, PLAYVX_SetStreamMode(m_nPort, 1));
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 4096));
    ASSERT_EQ(1, Input("before"));
    // "before" has to be delivered first, or the reset could discard it and the frame counts below
    // would not hold.
    ASSERT_TRUE(WaitFrames(1));
    ASSERT_EQ(1, PLAYVX_ResetBuffer(m_nPort, 1));
    EXPECT_EQ(1, m_tLib.Count("GAT669_ReSetBuffer"));
    const std::vector<std::string> tFiles = SpoolFiles();
    ASSERT_EQ(1u, tFiles.size());
    struct stat tStat;
    ASSERT_EQ(0, stat((m_sDebugDir + "/" + tFiles[0]).c_str(), &tStat));
    // Length 0 shows that nothing of "before" is left in the spool.
    EXPECT_EQ(0, tStat.st_size);
    // The reader goes on with the new file from its start.
    ASSERT_EQ(1, Input("after"));
    // The fixture keeps its frames across the engine's reset, so "after" is the second one, at
    // index 1.
    ASSERT_TRUE(WaitFrames(2));
    EXPECT_EQ("after", m_tLib.Frame(1));
    EXPECT_EQ(1, PLAYVX_CloseStream(m_nPort));
    EXPECT_TRUE(SpoolFiles().empty());
}

TEST_F(Gat669Port, WithoutPlayByFileFramesGoStraightToTheLibrary)
{
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 4096));
    // No stream mode was set, so opening makes no spool file.
    EXPECT_TRUE(SpoolFiles().empty());
    m_tLib.Set("GAT669_InputVideoData", 0);
    // The library's refusal comes straight back to the caller; no reader thread is there to put
    // the frame again.
    EXPECT_EQ(0, Input("refused"));
    m_tLib.Set("GAT669_InputVideoData", 1);
    EXPECT_EQ(1, Input("taken"));
    // Only "taken" is kept by the fixture.
    EXPECT_EQ(1, m_tLib.Frames());
    EXPECT_EQ(0, PLAYVX_GetSourceBufferRemain(m_nPort));
}

TEST_F(Gat669Port, OsdSettersExcludeEachOtherAndRefusalsReadAsFailures)
{
    uint8_t abyBmp[64] = {1, 2, 3};
    PLAYVX_OSD_PARAM tParam{{1, 2, 3, 4}, sizeof(abyBmp), abyBmp};
    VX_OSD_MODECONFIG tConfig{};
    tConfig.dwSize = VX_OSD_MODECONFIG_SIZE;
    tConfig.dwMode = VX_OSD_MODE_SCREEN;
    tConfig.nEnable = 1;
    tConfig.dwColor = 0xffffffffu;
    tConfig.nFontSize = 24;
    tConfig.nLayer = 1;
    snprintf(tConfig.szText, sizeof(tConfig.szText), "%s", "cam 1");

    // Nothing open yet.
    EXPECT_EQ(0, PLAYVX_SetOsdParam(m_nPort, &tParam, 1));
    EXPECT_EQ(2, PLAYVX_GetLastError(m_nPort));
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 4096));

    ASSERT_EQ(1, PLAYVX_SetOsdParam(m_nPort, &tParam, 1));
    {
        COutputOrder tLog;
        // 2 says that the other setter holds the OSD, as distinct from 0 for a failure.
        EXPECT_EQ(2, PLAYVX_SetOsdParamEx(m_nPort, &tConfig));
        EXPECT_EQ(1u, CountLines(tLog, "<CGat669Proxy::SetOsdParamEx> already set osd"));
    }
    // The kept bitmap follows the port onto its window.
    PFHookCount pfHook = FixtureEntry<PFHookCount>(FixturePath("librdxgathook.so"), "HookTestCount");
    PFHookLast pfHookLast = FixtureEntry<PFHookLast>(FixturePath("librdxgathook.so"), "HookTestLast");
    // The hook library may not be loaded yet, in which case the lookup gives null and the count
    // starts from 0.
    const int nHookBefore = pfHook != nullptr ? pfHook("HAPI_SetOsdParam") : 0;
    ASSERT_EQ(1, PLAYVX_Play(m_nPort, 0x4711));
    // Looked up again because playing may be what loads the hook library.
    pfHook = FixtureEntry<PFHookCount>(FixturePath("librdxgathook.so"), "HookTestCount");
    pfHookLast = FixtureEntry<PFHookLast>(FixturePath("librdxgathook.so"), "HookTestLast");
    ASSERT_NE(nullptr, pfHook);
    // Exactly one more call, made by Play with the bitmap set earlier, its window 0x4711 and the
    // switch on.
    EXPECT_EQ(nHookBefore + 1, pfHook("HAPI_SetOsdParam"));
    EXPECT_EQ(0x4711, pfHookLast("HAPI_SetOsdParam"));
    EXPECT_EQ(1, pfHookLast("HAPI_SetOsdParam.on"));

    // Off again, the other setter may take over; then the first one answers 2.
    ASSERT_EQ(1, PLAYVX_SetOsdParam(m_nPort, nullptr, 0));
    ASSERT_EQ(1, PLAYVX_SetOsdParamEx(m_nPort, &tConfig));
    EXPECT_EQ(2, PLAYVX_SetOsdParam(m_nPort, &tParam, 1));
    // Switched off so that the refusals below come from their own fault and not from an OSD still
    // in place.
    tConfig.nEnable = 0;
    ASSERT_EQ(1, PLAYVX_SetOsdParamEx(m_nPort, &tConfig));

    std::string sLongFont(600, 'f');
    struct {
        uint32_t dwSize;
        uint32_t dwMode;
        char *szFont;
        int nError;
    } const atRefusal[] = {
        {VX_OSD_MODECONFIG_SIZE - 4, VX_OSD_MODE_SCREEN, nullptr, 54},
        {VX_OSD_MODECONFIG_SIZE, VX_OSD_MODE_SNAPSHOT, nullptr, 1},
        {VX_OSD_MODECONFIG_SIZE, VX_OSD_MODE_SCREEN, &sLongFont[0], 11},
    };
    // Each row spoils one thing in a configuration that was just accepted: a size 4 bytes short
    // gives error 54, the snapshot mode gives 1 and a font path of 600 characters gives 11.
    for (const auto &c : atRefusal) {
        VX_OSD_MODECONFIG t = tConfig;
        t.dwSize = c.dwSize;
        t.dwMode = c.dwMode;
        t.szFontPath = c.szFont;
        EXPECT_EQ(0, PLAYVX_SetOsdParamEx(m_nPort, &t)) << c.nError;
        EXPECT_EQ(c.nError, PLAYVX_GetLastError(m_nPort));
    }
    // A refused mute reads as a failure too, with "not supported" left behind.
    CFuncLock tLock(m_nPort);
    EXPECT_EQ(0, Proxy(m_nPort)->SetAudioMutex(1));
    EXPECT_EQ(RDX_ERR_NOT_SUPPORTED, Proxy(m_nPort)->GetLastError());
}

TEST_F(Gat669Port, PlayPositionFollowsTheRecordTimeAndReportsAZeroOne)
{
    CGat669Proxy *p = Proxy(m_nPort);
    ASSERT_NE(nullptr, p);
    CFuncLock tLock(m_nPort);
    // With no file open the position is -1 and the error is 2; 0 would be a valid position.
    EXPECT_FLOAT_EQ(-1.0f, p->GetPlayPos());
    EXPECT_EQ(2, p->GetLastError());
    ASSERT_EQ(1, p->StartFile("/recordings/a.dat"));
    std::string sScreen;
    {
        CUlxScreenTap tTap;
        tTap.Text();
        // The fixture's record time is still 0, so the position is answered as 0 and the reason is
        // printed.
        EXPECT_FLOAT_EQ(0.0f, p->GetPlayPos());
        // The text may arrive late, so it is polled for up to 500 times 10 ms, about 5 seconds.
        for (int i = 0; i < 500 && sScreen.empty(); i++) {
            sScreen = tTap.Text();
            if (sScreen.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    EXPECT_NE(std::string::npos,
              sScreen.find("CGat669Proxy.GetPlayPos nTotalTime is 0,error:errcode=17,errstr=no record time\n"))
        << sScreen;
    m_tLib.RecordTime(200);
    m_tLib.Set("GAT669_GetReplayPos", 50);
    // 50 of 200 seconds is 0.25.
    EXPECT_FLOAT_EQ(0.25f, p->GetPlayPos());
    // The library counts in seconds and the engine in milliseconds, so 200 becomes 200000.
    EXPECT_EQ(200000, p->GetTotalTime());
    EXPECT_EQ(50000, p->GetPlayTime());
    ASSERT_EQ(1, p->SetPlayPos(0.5f));
    // Half of the 200 seconds.
    EXPECT_EQ(100, m_tLib.Last("GAT669_SetReplayPos.seconds"));
    ASSERT_EQ(1, p->SetPlayTime(12345));
    // 12345 ms is passed on as whole seconds, and the remaining 345 ms are dropped.
    EXPECT_EQ(12, m_tLib.Last("GAT669_SetReplayPos.seconds"));
    EXPECT_EQ(-1, p->GetTotalFrameNum());
    EXPECT_EQ(RDX_ERR_NOT_SUPPORTED, p->GetLastError());
    EXPECT_EQ(1, p->StopFile());
    // Stopping the file takes the total time back to -1, although the fixture still holds 200.
    EXPECT_EQ(-1, p->GetTotalTime());
}

TEST_F(Gat669Port, PicturesAndSoundReachTheUserWithTheLibrarysPort)
{
    int nOther = -1;
    // A second port supplies another library number that is really in use, for the mismatch
    // further down.
    ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nOther));
    const int nGat = Proxy(m_nPort)->Gat669Port();
    const int nOtherGat = Proxy(nOther)->Gat669Port();
    ASSERT_NE(nGat, nOtherGat);

    TSeen tPicture, tInfo, tSound;
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(m_nPort, OnPicture, &tPicture));
    ASSERT_EQ(1, PLAYVX_SetDecInfoCallback(m_nPort, OnPicture, &tInfo));
    ASSERT_EQ(1, PLAYVX_SetPCMDataCallback(m_nPort, OnPicture, &tSound));
    const unsigned char abyData[16] = {9};
    struct {
        int nKind;
        uint32_t dwFormat;
    } const atKind[] = {{1, RDX_PIC_RGB32}, {2, RDX_PIC_GAT669_YUV}, {3, RDX_PIC_I420}};
    // The library's kinds 1, 2 and 3 must each arrive with the picture format in the same row.
    for (const auto &c : atKind) {
        ASSERT_EQ(1, m_tLib.Fire(nGat, nGat, c.nKind, abyData, sizeof(abyData)));
        EXPECT_EQ(nGat, tPicture.nPort);
        EXPECT_EQ(c.dwFormat, tPicture.tFrame.dwPicFormat);
        // The same address, so the data reaches the user without being copied.
        EXPECT_EQ(abyData, tPicture.tFrame.pData);
        EXPECT_EQ(sizeof(abyData), tPicture.tFrame.dwDataLen);
        EXPECT_EQ(uint32_t(RDX_DATA_PICTURE), tPicture.tFrame.dwDataKind);
        EXPECT_EQ(352, tPicture.tFrame.wWidth);
        EXPECT_EQ(288, tPicture.tFrame.wHeight);
        EXPECT_EQ(25, tPicture.tFrame.wFrameRate);
        EXPECT_EQ(40000u, tPicture.tFrame.qwTimeStamp);
        // The information callback gets the same record without the data.
        EXPECT_EQ(nullptr, tInfo.tFrame.pData);
        EXPECT_EQ(0u, tInfo.tFrame.dwDataLen);
        EXPECT_EQ(c.dwFormat, tInfo.tFrame.dwPicFormat);
    }
    EXPECT_EQ(3, tPicture.nCalls);
    EXPECT_EQ(3, tInfo.nCalls);
    // Kind 0 goes to the sound callback alone; the picture count is still 3 further down.
    ASSERT_EQ(1, m_tLib.Fire(nGat, nGat, 0, abyData, 8));
    EXPECT_EQ(1, tSound.nCalls);
    EXPECT_EQ(uint32_t(RDX_DATA_PCM), tSound.tFrame.dwDataKind);
    // Sound uses the picture fields for its own values: the fixture's 8000, 16 and 1 arrive as
    // height, width and frame rate.
    EXPECT_EQ(1, tSound.tFrame.wFrameRate);
    EXPECT_EQ(16, tSound.tFrame.wWidth);
    EXPECT_EQ(8000, tSound.tFrame.wHeight);

    // A call naming another library port is dropped.
    {
        COutputOrder tLog;
        // Fire still returns 1, since the library did call; it is the proxy that drops the call.
        ASSERT_EQ(1, m_tLib.Fire(nGat, nOtherGat, 1, abyData, sizeof(abyData)));
        EXPECT_EQ(1u, CountLines(tLog, "in gat669 proxy,port error nport:" + std::to_string(nOtherGat)));
    }
    EXPECT_EQ(3, tPicture.nCalls);

    // Clearing one of the two picture callbacks keeps the library calling for the other.
    const int nSetBefore = m_tLib.Count("GAT669_SetDecCallBack");
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(m_nPort, nullptr, nullptr));
    // No new registration was made, neither a clearing one nor a repeated one.
    EXPECT_EQ(nSetBefore, m_tLib.Count("GAT669_SetDecCallBack"));
    ASSERT_EQ(1, m_tLib.Fire(nGat, nGat, 1, abyData, sizeof(abyData)));
    EXPECT_EQ(3, tPicture.nCalls);
    // Three pictures from the loop and this one; the sound and the dropped call did not count.
    EXPECT_EQ(4, tInfo.nCalls);
    PLAYVX_FreePort(nOther);
}

TEST_F(Gat669Port, AFreedPortsLibraryNumberIsTakenAgainWhileTheLibraryStays)
{
    int nSecond = -1;
    ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nSecond));
    const int nFirstGat = Proxy(m_nPort)->Gat669Port();
    // Library numbers are handed out in sequence, so the second port's number follows the first.
    EXPECT_EQ(nFirstGat + 1, Proxy(nSecond)->Gat669Port());
    PLAYVX_FreePort(m_nPort);
    EXPECT_EQ(1, m_tLib.Count("GAT669_Clear"));
    // The second port still uses the library, so freeing the first must not unload it.
    EXPECT_TRUE(Mapped(FixturePath("gat669/test/libgat669_test.so")));
    // Stored in m_nPort again so that TearDown frees it.
    ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &m_nPort));
    // The freed number is taken again, although the second port holds the one after it.
    EXPECT_EQ(nFirstGat, Proxy(m_nPort)->Gat669Port());
    PLAYVX_FreePort(nSecond);
}

TEST_F(Gat669Port, AllSixtyLibraryPortsInUseRefuseTheNext)
{
    std::vector<int> tPorts;
    int nPort = -1;
    // Starts at 1 because the port from SetUp already holds one number; the loop takes up the
    // rest.
    for (int i = 1; i < GAT669_MAX_PORTS; i++) {
        ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nPort)) << i;
        tPorts.push_back(nPort);
    }
    {
        COutputOrder tLog;
        EXPECT_EQ(0, PLAYVX_GetPort("test", 0, &nPort));
        EXPECT_EQ(1u, CountLines(tLog, "<CreateGAT669ByRegisterPath> gat:test create decoder fail"));
        EXPECT_EQ(1u, CountLines(tLog, "CreateGAT669ByRegisterPath test failed"));
    }
    // Freed here, as TearDown knows only m_nPort.
    for (int n : tPorts) {
        PLAYVX_FreePort(n);
    }
}

TEST_F(Gat669Port, ALibraryLackingEntriesFailsThoseOperationsQuietly)
{
    int nLack = -1;
    ASSERT_EQ(1, PLAYVX_GetPort("lack", 0, &nLack));
    EXPECT_EQ(0, PLAYVX_SetStreamMode(nLack, 1));
    // The call fails without leaving an error code, which sets a missing entry point apart from a
    // refused operation.
    EXPECT_EQ(0, PLAYVX_GetLastError(nLack));
    // OnPicture would write through the null user pointer, but the registration fails and so it is
    // never called.
    EXPECT_EQ(0, PLAYVX_SetYUVDataCallback(nLack, OnPicture, nullptr));
    ASSERT_EQ(1, PLAYVX_OpenStream(nLack, nullptr, 0, 4096));
    EXPECT_EQ(0, PLAYVX_Pause(nLack, 1));
    EXPECT_EQ(0, PLAYVX_GetLastError(nLack));
    PLAYVX_FreePort(nLack);

    // Without its start-up call a library gives no port, and its load goes back.
    COutputOrder tLog;
    EXPECT_EQ(0, PLAYVX_GetPort("noinit", 0, &nLack));
    EXPECT_EQ(1u, CountLines(tLog, "gat669: init failed"));
    // The failed attempt must give back its load, or the library would stay mapped with no port to
    // free it.
    EXPECT_FALSE(Mapped(FixturePath("gat669/noinit/libgat669_noinit.so")));
    TRdxCompanyEntry tEntry;
    // The company may or may not still be listed, but it must not hold a library handle.
    EXPECT_FALSE(RdxCompanyLookup("noinit", &tEntry) && tEntry.hLib != nullptr);
}

TEST_F(Gat669Port, PauseEndsFrameSteppingFirst)
{
    ASSERT_EQ(1, PLAYVX_OpenStream(m_nPort, nullptr, 0, 4096));
    ASSERT_EQ(1, PLAYVX_OneByOne(m_nPort));
    // An unnoted name reads as -1, so 0 proves that stepping first sent the library a pause call
    // with 0.
    EXPECT_EQ(0, m_tLib.Last("GAT669_Pause.pause"));
    EXPECT_EQ(1, m_tLib.Count("GAT669_OneByOneBegin"));
    ASSERT_EQ(1, PLAYVX_OneByOne(m_nPort));
    EXPECT_EQ(2, m_tLib.Count("GAT669_OneByOne"));
    // Only the first step opens the stepping mode; the second one goes on within it.
    EXPECT_EQ(1, m_tLib.Count("GAT669_OneByOneBegin"));
    // Stopping is refused while stepping.
    EXPECT_EQ(0, PLAYVX_Stop(m_nPort));
    ASSERT_EQ(1, PLAYVX_Pause(m_nPort, 1));
    EXPECT_EQ(1, m_tLib.Count("GAT669_OneByOneEnd"));
    // Still the one call that stepping made: this pause ended the stepping and sent no pause of
    // its own. The next one does, with 1.
    EXPECT_EQ(1, m_tLib.Count("GAT669_Pause"));
    ASSERT_EQ(1, PLAYVX_Pause(m_nPort, 1));
    EXPECT_EQ(1, m_tLib.Last("GAT669_Pause.pause"));
    EXPECT_EQ(1, PLAYVX_Stop(m_nPort));
}
