// librendix.so from the outside: the engine's calls and class members are
// exported under their names and work through the shared library, while the
// engine's internals stay hidden.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <set>
#include <string>

#include "rdxfont2bmp.h"
#include "rdxfreq.h"
#include "rdxlock.h"
#include "rdxlog.h"
#include "rdxloopbuf.h"
#include "rdxplay.h"
#include "rdxringbuf.h"
#include "rdxstring.h"
#include "rdxtime.h"
#include "ownlisteners.h"
#include "testpaths.h"

namespace {
// Runs nm on a library and returns the names it defines for the dynamic loader. Without bDemangle
// the names are the raw linker ones, fit for looking up C calls; with it C++ members come out with
// their parameter lists. If nm cannot run or prints nothing the set is empty, and an empty set
// satisfies the checks that a name is absent, so callers need a positive check as well.
std::set<std::string> DynamicSymbols(const std::string &sLib, bool bDemangle)
{
    std::set<std::string> tNames;
    // The -D option reads the dynamic table, and --defined-only drops the names the library merely
    // imports, which would otherwise count as its exports. The quotes keep a path with spaces in
    // one argument.
    std::string sCmd = std::string("nm -D --defined-only ") + (bDemangle ? "-C " : "") + "'" + sLib + "'";
    FILE *p = popen(sCmd.c_str(), "r");
    if (p == nullptr) {
        return tNames;
    }
    char ach[1024];
    while (fgets(ach, sizeof(ach), p) != nullptr) {
        std::string s(ach);
        // A newline left on the end would become part of the name, and no exact lookup would match
        // it.
        while (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        // "<address> <type> <name>"
        size_t n = s.find(' ', s.find(' ') + 1);
        // The name is all that follows the second space, because a demangled name has spaces of
        // its own: "0001 T CLoopBuf::Init(unsigned int, unsigned int)" keeps the whole signature.
        // A line with fewer than two spaces is dropped.
        if (n != std::string::npos) {
            tNames.insert(s.substr(n + 1));
        }
    }
    pclose(p);
    return tNames;
}

// Reads the symbol table twice: the raw names show that the C calls are there, the demangled ones
// that the class members are there and the internals are not.
TEST(RendixLibraryTest, ExportsTheEngineNamesAndHidesItsInternals)
{
    const std::string sLib = BinaryPath("player/librendix.so");
    const std::set<std::string> tPlain = DynamicSymbols(sLib, false);
    const std::set<std::string> tNames = DynamicSymbols(sLib, true);
    // Stops here when the listing failed, since the absence loop below would pass over an empty
    // set without checking anything.
    ASSERT_FALSE(tNames.empty()) << sLib;
    // The lookup is in the raw listing, so it also proves C linkage: a call built with C++ linkage
    // would be listed under a mangled "_Z..." name and be missed here.
    for (const char *sz :
         {"RdxPrintLog", "RdxConfigLog", "RdxUnConfigLog", "RdxConfigTimer", "VDTimeNow", "VDFormatTime",
          "VDMilliseconds", "rfind", "CreateBuffer", "InitBuffer", "FreeBuffer", "ResetCachePos", "ReadCacheBuffer",
          "ReadBuffer", "WriteBuffer", "MoveReadPtr", "CacheBufSize", "AvailableRead", "AvailableWrite", "UlxInit",
          "UlxPrintf", "IsUlxInitd", "VX_OSD_Startup", "VX_OSD_Cleanup", "VX_OSD_GetVersion",
          "VX_OSD_SetBackgroundSize", "VX_OSD_UpdateBackgroundSize", "VX_OSD_DestroyBackgroundSize",
          "VX_OSD_CreateRegionEx", "VX_OSD_CreateRegion", "VX_OSD_UpdateRegion", "VX_OSD_DestroyRegion",
          "VX_OSD_ProcessEx", "VX_OSD_Process", "rdxosdhelp", "rdxosdsave", "rdxosdall", "PLAYVX_ConvertToBmpFile",
          "PLAYVX_ConvertToJpegFile", "PLAYVX_Startup", "PLAYVX_Cleanup", "PLAYVX_SetLogConfig",
          "PLAYVX_SetUlxParameter", "PLAYVX_GetVersion", "PLAYVX_GetPortExt", "PLAYVX_GetPort",
          "PLAYVX_RegisterCompany", "PLAYVX_FreePort", "PLAYVX_EnableHwAcceleration", "tspsver", "tspshelp", "tspspd", "tspslog", "tswopen", "Dll_StartUp", "Dll_CleanUp", "SaveBmpFile", "AudEncOpen",
          "gat669ver", "gat669help",
          "AudProcClose", "VideoUnitDecoderProcess", "VideoUnitEncoderAnalyzeErrorCode", "ImageUnitOpen",
          "H264MD5Delete", "fisheye_alg_create", "fisheye_alg_process", "DXVA2_CreateVideoService",
          "DirectSound_Enumerate", "GetDirect3DCreate9Ex", "GetD3DXSaveTextureToFileA", "MFXInit", "MFXInitEx",
          "MFXVideoDECODE_DecodeFrameAsync", "MFXLoad_EncPlugin", "LoadFisheyedll", "IsWindows7OrLater",
          "VXVP_Startup", "VXVP_Cleanup", "VXVP_Open", "VXVP_InputVideoData", "VXVP_SetDisplayRegion",
          "VXVP_FECOpen", "VXVP_GetRefState", "VXVP_OsdCreate", "VXVP_OsdShow", "VXVP_OsdHide",
          "VXVP_GetVersionEx", "vphelp", "vpgetref", "vpsave", "vxmfilehelp", "vxmfiledebugon", "vxmfiledebugoff",
          "vxmfiletimeron", "vxmfiletimeroff", "vxmfiledebug", "asferrdebug", "asfmem", "setasfprint", "asffileinfo",
          "asfdebuginfo", "asflibversion", "asflibhelp", "mp4libversion"}) {
        // A non-fatal check, so one run names all the missing exports rather than stopping at the
        // first.
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // The calls on a port.
    for (const char *sz :
         {"PLAYVX_GetLastError", "PLAYVX_GetFileHeadLen", "PLAYVX_OpenStream", "PLAYVX_SetStreamMode",
          "PLAYVX_CloseStream", "PLAYVX_OpenFile", "PLAYVX_CloseFile", "PLAYVX_SetPlayTime", "PLAYVX_SetPlayPos",
          "PLAYVX_GetTotalFrameNum", "PLAYVX_GetTotalTime", "PLAYVX_GetKeyFramePos", "PLAYVX_GetNextKeyFramePos",
          "PLAYVX_GetPlayPos", "PLAYVX_StartLocalRecordExt", "PLAYVX_StartLocalRecord", "PLAYVX_StopLocalRecord", "PLAYVX_ConfigReEncode",
          "PLAYVX_Play", "PLAYVX_Stop", "PLAYVX_CachedDataTime", "PLAYVX_InputStreamData",
          "PLAYVX_InputVideoData", "PLAYVX_InputVideoDataExt", "PLAYVX_InputAudioData", "PLAYVX_SetTSSampleRate",
          "PLAYVX_NotifyRtpNTP", "PLAYVX_SetMrtcRecvState", "PLAYVX_SetAudioStream", "PLAYVX_SetDemuxAdpcm",
          "PLAYVX_GetDemuxAdpcm", "PLAYVX_SetDecodeDelay", "PLAYVX_SetDecoderMode", "PLAYVX_SetDecodeFrameType",
          "PLAYVX_GetDecodeFrameType", "PLAYVX_SetDecodeState", "PLAYVX_ResetBuffer", "PLAYVX_SetPlaySpeed",
          "PLAYVX_Fast", "PLAYVX_Slow", "PLAYVX_Pause", "PLAYVX_OneByOne", "PLAYVX_PlayOneBack", "PLAYVX_ReversePlay",
          "PLAYVX_RevertPlay", "PLAYVX_Snapshot", "PLAYVX_SaveSnapshot", "PLAYVX_GetBmp", "PLAYVX_CatchResizePic", "PLAYVX_GetCurrentFrameRate", "PLAYVX_GetPlayTime",
          "PLAYVX_GetPlayedFrames", "PLAYVX_GetSourceBufferRemain", "PLAYVX_GetSourceBufferRemainEx",
          "PLAYVX_SetYUVDataCallback", "PLAYVX_SetVisableCallback", "PLAYVX_SetYUVDataCallbackExt",
          "PLAYVX_SetDecInfoCallback", "PLAYVX_SetPCMDataCallback", "PLAYVX_SetAllocateMMCallback",
          "PLAYVX_SetRawDataCallback", "PLAYVX_SetReEncodeCallback", "PLAYVX_SetEncTypeChangeCallBack",
          "PLAYVX_SetSourceCallback", "PLAYVX_SetFileEndCB", "PLAYVX_SetRunTimeInfoCallBack", "PLAYVX_SetDrawCallBack",
          "PLAYVX_SetColor", "PLAYVX_GetColor", "PLAYVX_SetDisplayRegion", "PLAYVX_RefreshPlay",
          "PLAYVX_VerticalSyncEnable", "PLAYVX_ClearWindow", "PLAYVX_GetPictureSize", "PLAYVX_SetRotateAngle",
          "PLAYVX_GetDrawMode", "PLAYVX_SetDisplayBuf", "PLAYVX_GetDisplayBuf", "PLAYVX_ConfigRenderState",
          "rdxrndstate", "PLAYVX_SetOsdParam", "PLAYVX_SetOsdParamEx", "PLAYVX_SetModuConfig", "PLAYVX_SetModuRegion",
          "PLAYVX_GetModuConfig", "PLAYVX_DenoiseFilter", "PLAYVX_SetDrawMode", "PLAYVX_EnableCapAEC",
          "PLAYVX_EnableAec"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // The audio decode module, and the audio modules' shared version number.
    for (const char *sz :
         {"VXAD_Startup", "VXAD_Cleanup", "VXAD_Create", "VXAD_Delete", "VXAD_OpenAudio", "VXAD_CloseAudio",
          "VXAD_InputAudioData", "VXAD_SetAudioCallBack", "VXAD_QueryAudioDecStatis", "VXAD_SetDemuxAdpcm",
          "VXAD_GetDemuxAdpcm", "VXAD_GetVersion", "VXAD_GetVersionEx", "VXAE_GetVersion", "VXAP_GetVersion",
          "VXAC_GetVersion", "VXVE_GetVersion"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // The audio encode module.
    for (const char *sz : {"VXAE_Startup", "VXAE_Cleanup", "VXAE_OpenAudio", "VXAE_CloseAudio", "VXAE_InputAudioData",
                           "VXAE_SetAudioCallBack", "VXAE_GetVersionEx"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // The audio capture module.
    for (const char *sz : {"VXAC_Startup", "VXAC_Cleanup", "VXAC_OpenAudioRecord", "VXAC_CloseAudioRecord",
                           "VXAC_SetAudioCapProcess", "VXAC_SetAudioCapMute", "VXAC_GetAudioCapMute",
                           "VXAC_SetAudioCapVolume", "VXAC_GetAudioCapVolume", "VXAC_SetAudioRecScaling",
                           "VXAC_GetAudioRecScaling", "VXAC_GetVersionEx"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // The audio play module.
    for (const char *sz :
         {"VXAP_Startup", "VXAP_Cleanup", "VXAP_Create", "VXAP_Delete", "VXAP_PlaySound", "VXAP_PlaySoundEx",
          "VXAP_StopSound", "VXAP_InputAudioData", "VXAP_SetMutexSound", "VXAP_SetVolume", "VXAP_GetVolume",
          "VXAP_SetAudioRenderType", "VXAP_GetAudioRenderType", "VXAP_SetAudioBufferValue",
          "VXAP_GetAudioBufferValue", "VXAP_SetPlayDelay", "VXAP_GetPlayDelay", "VXAP_Pause", "VXAP_ResetBuf",
          "VXAP_SavePcm", "VXAP_SetEosSignal", "VXAP_SetEosCB", "VXAP_SetAudioClockCB", "VXAP_SetAecCB",
          "VXAP_AdjustWaveAudio", "VXAP_GetVersionEx"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // These must be spelled exactly as nm -C prints them: typedefs resolved to "unsigned int", no
    // space before the asterisk, no return type. The data member has no parentheses, and the
    // vtable entry is there because CAutoLock has a virtual function.
    for (const char *sz : {"CRdxLock::Lock()", "CRdxLock::Unlock()", "CAutoLock::CAutoLock(CRdxLock*)",
                           "CAutoLock::~CAutoLock()", "CMfxDecFrequency::GetInsertInter(int)",
                           "CMfxDecFrequency::dwPrintLevel", "CLoopBuf::Init(unsigned int, unsigned int)",
                           "CLoopBuf::InputAFrame(tagRawData*, void*)", "CLoopBuf::ReadAFrame(tagRawData*, int)",
                           "CLoopBuf::GetTimeLen()", "CLoopBuf::ClearAll()", "CLoopBuf::Uninit()",
                           "vtable for CAutoLock"}) {
        EXPECT_TRUE(tNames.count(sz)) << sz;
    }
    // The checks look for a substring in the demangled name, so a class name is also caught in its
    // methods and in the parameter lists of other functions.
    for (const std::string &s : tNames) {
        EXPECT_EQ(s.find("PeekBuffer"), std::string::npos) << s;
        EXPECT_EQ(s.find("RdxSetPerfCounter"), std::string::npos) << s;
        EXPECT_EQ(s.find("RdxLogSetTap"), std::string::npos) << s;
        // Written out with its "64", because MoveReadPtr itself is one of the required exports and
        // a shorter search would hit it.
        EXPECT_EQ(s.find("MoveReadPtr64"), std::string::npos) << s;
        // This catches standard library templates instantiated inside the engine, and also an
        // exported function that takes a standard type: a std::string parameter shows up in the
        // demangled signature. Exported signatures therefore have to do without such types.
        EXPECT_EQ(s.find("std::"), std::string::npos) << s;
        EXPECT_EQ(s.find("PlayPortRegister"), std::string::npos) << s;
        EXPECT_EQ(s.find("RdxPortCall"), std::string::npos) << s;
        EXPECT_EQ(s.find("RdxOwnKind"), std::string::npos) << s;
        // The picture-conversion library's own names stay its own.
        for (const char *szYuv : {"I420ToARGB", "I420ToRGB24", "NV12ToARGB", "I420Scale", "NV12ToI420"}) {
            // On ELF a dynamic symbol can be bound to a definition of the same name elsewhere in
            // the process, so exporting these could mix the engine's copy with one the host
            // program carries.
            EXPECT_EQ(s.find(szYuv), std::string::npos) << s;
        }
        EXPECT_EQ(s.find("TimerShowAll"), std::string::npos) << s;
        // The player module's insides stay inside.
        EXPECT_EQ(s.find("VpVersionText"), std::string::npos) << s;
        EXPECT_EQ(s.find("ADMgr"), std::string::npos) << s;
        // The full name is needed, as the VXAD_ prefix is shared with the exported calls. The same
        // holds for the other VersionText and IsStarted names below.
        EXPECT_EQ(s.find("VXAD_VersionText"), std::string::npos) << s;
        EXPECT_EQ(s.find("AEMgr"), std::string::npos) << s;
        EXPECT_EQ(s.find("VXAE_VersionText"), std::string::npos) << s;
        EXPECT_EQ(s.find("APMgr"), std::string::npos) << s;
        EXPECT_EQ(s.find("VXAP_VersionText"), std::string::npos) << s;
        EXPECT_EQ(s.find("VXAP_IsStarted"), std::string::npos) << s;
        EXPECT_EQ(s.find("VXAC_IsStarted"), std::string::npos) << s;
        EXPECT_EQ(s.find("ACMgr"), std::string::npos) << s;
        EXPECT_EQ(s.find("CVPMgr"), std::string::npos) << s;
    }
}

// A name in the symbol table does not show that the code behind it runs, so this calls a sample of
// the exports: the frame buffer, the ring buffer, the timer, the lock, and the string and time
// helpers.
TEST(RendixLibraryTest, ClassesAndCallsWorkThroughTheLibrary)
{
    CLoopBuf tBuf;
    ASSERT_EQ(tBuf.Init(4096, 1024), 0);
    uint8_t abyPayload[100];
    for (int i = 0; i < 100; i++) {
        // The bytes run 0 to 99, all different, so a shifted or shortened payload fails the
        // compare.
        abyPayload[i] = static_cast<uint8_t>(i);
    }
    tagRawData tIn = {};
    tIn.pData = abyPayload;
    tIn.dwDataSize = sizeof(abyPayload);
    tIn.dwTimeStamp = 77;
    ASSERT_EQ(tBuf.InputAFrame(&tIn, nullptr), 0);
    tagRawData tOut;
    // tOut starts uninitialised and is filled by the call, so a failure has to stop the test
    // before pData is followed.
    ASSERT_EQ(tBuf.ReadAFrame(&tOut, 1), 0);
    // Compared before Uninit, so that the check does not depend on whether pData points into the
    // buffer.
    EXPECT_EQ(memcmp(tOut.pData, abyPayload, sizeof(abyPayload)), 0);
    EXPECT_EQ(tBuf.Uninit(), 0);

    TRingBuffer *pRing = CreateBuffer(8, 1);
    // Fatal, because the calls below are handed this pointer.
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(InitBuffer(pRing), 0);
    // The length 3 leaves out the terminator. Nothing is read in between, so AvailableRead must
    // then report the same 3.
    EXPECT_EQ(WriteBuffer(pRing, "abc", 3), 3u);
    EXPECT_EQ(AvailableRead(pRing), 3u);
    FreeBuffer(pRing);

    // The setter runs inside the library while the next line reads the variable from the test
    // program. The two agree on 3 only if both reach the same object, not a second copy in the
    // test.
    EXPECT_EQ(RdxConfigTimer(3), 0);
    EXPECT_EQ(CMfxDecFrequency::dwPrintLevel, 3);  // the library's own data
    {
        CMfxDecFrequency tTimer("Lib::Timer", 0, 1, 0, 1000, 0);
        // Just the sign is checked, as a measured time differs from run to run.
        EXPECT_GE(tTimer.GetInsertInter(0), 0.0);
    }
    CRdxLock tLock;
    {
        CAutoLock tGuard(&tLock);
        // A second guard on the same lock in the same thread: the test gets past this line only if
        // the lock lets its holder in again. The guards go in reverse order, tAgain first.
        CAutoLock tAgain(&tLock);
    }
    // The result is the zero-based place of the last match: the dots in "a.b.c" are at 1 and 3, so
    // 3 is returned.
    EXPECT_EQ(rfind("a.b.c", "."), 3);
    EXPECT_GT(VDMilliseconds(), 11644473600000ULL);
}

// Ports listening on 127.0.0.1 (IPv4), from the kernel's table.
// A console session over a plain socket: what arrives until sEnd shows, within a bound.
class CConsoleSession {
public:
    // Connects at once and throws nothing: the outcome is kept for Connected(), which the caller
    // has to check before use. If socket() fails, m_s is -1 and the connect fails too, so that
    // case is reported the same way.
    explicit CConsoleSession(int nPort) : m_s(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in t{};
        t.sin_family = AF_INET;
        // Port and address go in network byte order: 2520, or 0x09D8, is stored as the bytes 09
        // D8.
        t.sin_port = htons(static_cast<uint16_t>(nPort));
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = connect(m_s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) == 0;
    }
    // The session owns the descriptor, so it is to be used in place and not copied, or two
    // destructors would close the same number.
    ~CConsoleSession() { close(m_s); }
    bool Connected() const { return m_bConnected; }
    // With MSG_NOSIGNAL, writing to a connection the console has closed returns an error instead
    // of raising SIGPIPE, which would end the test process. The result is not looked at; a lost
    // command shows as a reply missing from the next ReadUntil.
    void Send(const std::string &s) { send(m_s, s.data(), s.size(), MSG_NOSIGNAL); }
    // Returns the text up to and including sEnd and keeps the rest for the next call: with
    // "ok->next" pending and "->" wanted, it returns "ok->" and keeps "next". On a timeout or a
    // closed connection it returns whatever has come and empties the store, so the caller must
    // search the result to know whether sEnd arrived.
    std::string ReadUntil(const std::string &sEnd, int nMs = 10000)
    {
        // The steady clock keeps the bound right if the system time is changed meanwhile.
        const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (m_sPending.find(sEnd) == std::string::npos && std::chrono::steady_clock::now() < tDeadline) {
            pollfd tFd{m_s, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop look at the deadline again, where a bare
            // recv could block for good. A timeout and an interrupted poll are both simply tried
            // again.
            if (poll(&tFd, 1, 100) <= 0) {
                continue;
            }
            char ach[4096];
            const ssize_t n = recv(m_s, ach, sizeof(ach), 0);
            // Zero means the console closed the connection and a negative value is an error; the
            // loop ends and what has come so far is handed out.
            if (n <= 0) {
                break;
            }
            m_sPending.append(ach, static_cast<size_t>(n));
        }
        const size_t nEnd = m_sPending.find(sEnd);
        const size_t nTake = nEnd == std::string::npos ? m_sPending.size() : nEnd + sEnd.size();
        std::string s = m_sPending.substr(0, nTake);
        m_sPending.erase(0, nTake);
        return s;
    }

private:
    int m_s;
    bool m_bConnected = false;
    // Received but not yet handed out. It outlives a call because one recv can bring the end of
    // one reply together with the start of the next.
    std::string m_sPending;
};

// The engine's copy of the media file library answers the library's commands on the engine's console.
TEST(RendixLibraryTest, ConsoleRunsTheMediaFileCommands)
{
    // The play calls report success as 1, unlike the buffer calls above, which return 0. The check
    // comes before tCleanup exists, so a failed start is not followed by a clean-up.
    ASSERT_EQ(1, PLAYVX_Startup());
    struct TCleanup {
        // A failed ASSERT returns from the test at once, and this destructor still stops the
        // engine then. The session below lives in an inner block, so its socket is closed before
        // the engine goes down.
        ~TCleanup() { PLAYVX_Cleanup(); }
    } tCleanup;
    // 2520 unless another process holds it; then the first free one from 2500
    int nPort = 0;
    for (int n : OwnLoopbackListeners()) {
        // Takes the first port in the range, but lets 2520 replace it: from 3000, 2520, 4000 it
        // picks 3000, then 2520, and 4000 changes nothing.
        if (n >= 2500 && n <= 7999 && (nPort == 0 || n == 2520)) {
            nPort = n;
        }
    }
    // Still 0 when this process listens on no port in the range, so there is no console to talk
    // to.
    ASSERT_NE(0, nPort);
    {
        CConsoleSession tSession(nPort);
        ASSERT_TRUE(tSession.Connected());
        // the engine's console user by default: "admin", no password
        tSession.ReadUntil("Username:");
        tSession.Send("admin\r\n");
        // Waiting for the prompt before answering keeps the two sides in step.
        tSession.ReadUntil("Password:");
        tSession.Send("\r\n");
        // ReadUntil also returns when its time is up, so the search in its result is what proves
        // that the login reached the command prompt.
        ASSERT_NE(std::string::npos, tSession.ReadUntil("->").find("->"));
        const struct {
            const char *szCommand;
            const char *szShows;
        } atCases[] = {
            {"mp4libversion", "MP4 LIB Version: mp4lib 50.10.00.00.131231"},
            {"asflibversion", "ASF LIB Version: asflib 50.10.00.00.150615"},
            {"vxmfilehelp", "command2: vxmfiletimeroff"},
        };
        for (const auto &c : atCases) {
            tSession.Send(std::string(c.szCommand) + "\r\n");
            // Waits for the expected text itself. None of the commands contains its expected text,
            // so an echo of the typed line cannot satisfy the check. On a failure s holds all that
            // came within the time limit and is printed.
            const std::string s = tSession.ReadUntil(c.szShows);
            EXPECT_NE(std::string::npos, s.find(c.szShows)) << c.szCommand << ": " << s;
            // Uses up the rest of the reply with its prompt, so the next round does not start on
            // leftovers of this one.
            tSession.ReadUntil("->");
        }
        tSession.Send("bye\r\n");
    }
}

// The SDK and the engine in one process: each starts and stops its own
// platform copy, and neither's stop touches the other's.
TEST(RendixLibraryTest, SharesAProcessWithTheSdk)
{
    // RTLD_LOCAL keeps the SDK's symbols from serving lookups by libraries loaded later, and
    // RTLD_NOW makes an unresolved function fail here, where dlerror can tell why, rather than at
    // a later call.
    void *hSdk = dlopen(BinaryPath("netsdk/libcorvalink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, hSdk) << dlerror();
    auto pfNetInit = reinterpret_cast<int (*)()>(dlsym(hSdk, "NET_Init"));
    auto pfNetCleanup = reinterpret_cast<int (*)()>(dlsym(hSdk, "NET_Cleanup"));
    auto pfSdkUlxUp = reinterpret_cast<int (*)()>(dlsym(hSdk, "IsUlxInitd"));
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this is the
    // same copy that PLAYVX_Startup below runs in. It still counts as a reference, which the
    // dlclose at the end gives back.
    void *hEngine = dlopen(BinaryPath("player/librendix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, hEngine);
    // Looked up through the engine's handle, because both libraries export this name and a plain
    // call could reach either.
    auto IsUlxInitd = reinterpret_cast<int (*)()>(dlsym(hEngine, "IsUlxInitd"));
    // dlsym gives null for a missing name, so the pointers are checked together before the first
    // is called.
    ASSERT_TRUE(pfNetInit != nullptr && pfNetCleanup != nullptr && pfSdkUlxUp != nullptr && IsUlxInitd != nullptr);
    // Equal addresses would mean one platform copy behind both handles, and the up and down checks
    // below would say nothing about separation.
    ASSERT_NE(IsUlxInitd, pfSdkUlxUp);
    pfNetInit();
    ASSERT_TRUE(pfSdkUlxUp());
    EXPECT_FALSE(IsUlxInitd());  // the engine's copy is still down
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_TRUE(IsUlxInitd());
    PLAYVX_Cleanup();
    EXPECT_FALSE(IsUlxInitd());
    // The SDK was started first and is stopped last, with the engine's whole life in between, so
    // this shows that the engine's stop left the SDK's copy running.
    EXPECT_TRUE(pfSdkUlxUp());
    pfNetCleanup();
    EXPECT_FALSE(pfSdkUlxUp());
    // Comes after the last use of the looked-up functions, since the pointers may dangle once the
    // library is unloaded.
    dlclose(hSdk);
    dlclose(hEngine);
}
}  // namespace

// The video encoder module's calls and console commands, and none of its insides.
TEST(RendixLibraryTest, ExportsTheVideoEncoderNames)
{
    const std::string sLib = BinaryPath("player/librendix.so");
    const std::set<std::string> tPlain = DynamicSymbols(sLib, false);
    for (const char *sz :
         {"VXVE_Startup", "VXVE_Cleanup", "VXVE_GetVersion", "VXVE_Create", "VXVE_InputVideoData",
          "VXVE_SetEncodeCallback", "VXVE_SetEncodeObserver", "VXVE_StartEncode", "VXVE_StopEncode",
          "VXVE_SetEncParam", "VXVE_ForceKeyFrame", "VXVE_ResetDevice", "VXVE_Close", "VXVE_EnableHwAcceleration",
          "VXVE_EnableMD5", "VXVE_SetOsdParamEx", "VXVE_SetRunTimeInfoCallBack", "VXVE_EncodeJpeg", "VXVE_SaveYuv",
          "VXVE_SaveBit", "rdxvehelp", "rdxvestop", "rdxvesavebit", "rdxvesaveyuv", "rdxvekey", "rdxvesave",
          "rdxvesnap"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    // Listed again with demangling, as the internals are C++ names. VXVE_StreamAt is given in full
    // because its prefix is that of the exported calls.
    for (const std::string &s : DynamicSymbols(sLib, true)) {
        EXPECT_EQ(s.find("CVEStream"), std::string::npos) << s;
        EXPECT_EQ(s.find("CVESnapFile"), std::string::npos) << s;
        EXPECT_EQ(s.find("VXVE_StreamAt"), std::string::npos) << s;
    }
}

// Checks the two exported names and the hidden ones, then draws a short text with a real font. It
// needs the DejaVu font installed at the path below.
TEST(RendixLibraryTest, TextBitmapsThroughTheLibrary)
{
    const std::string sLib = BinaryPath("player/librendix.so");
    const std::set<std::string> tPlain = DynamicSymbols(sLib, false);
    const std::set<std::string> tNames = DynamicSymbols(sLib, true);
    EXPECT_TRUE(tPlain.count("Font2Bmp"));
    EXPECT_TRUE(tPlain.count("FreeBmp"));
    for (const std::string &s : tNames) {
        EXPECT_EQ(s.find("CFont2Bmp"), std::string::npos) << s;
        EXPECT_EQ(s.find("RenderTextBitmap"), std::string::npos) << s;
        EXPECT_EQ(s.find("FindSystemFont"), std::string::npos) << s;
        // FT_ is the prefix of FreeType's functions, which must not show among the engine's
        // exports, where they could clash with a FreeType the host loads itself.
        EXPECT_EQ(s.find("FT_"), std::string::npos) << s;
    }
    TFont2BmpImage tImg = {};
    ASSERT_EQ(Font2Bmp("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "OSD", 0xFF00FF00, 24, 0, 0, &tImg), 0);
    ASSERT_NE(tImg.pData, nullptr);
    // Three letters on one line are wider than they are high, so swapped dimensions would fail
    // here.
    EXPECT_GT(tImg.nWidth, tImg.nHeight);
    // Four bytes a pixel and no padding between rows: a 60 x 24 picture would have 5760 bytes.
    EXPECT_EQ(tImg.nSize, tImg.nWidth * tImg.nHeight * 4);
    // The pixels come from the library and go back through its own call, so the side that
    // allocated them also frees them.
    FreeBmp(tImg.pData);
}

// The statistics calls and the debug commands of the console, by name.
TEST(RendixLibraryTest, ExportsTheStatisticsAndDebugCommands)
{
    // The raw listing serves the command names, which have C linkage; the loop at the end takes
    // the demangled one to look for the C++ internals.
    const std::set<std::string> tPlain = DynamicSymbols(BinaryPath("player/librendix.so"), false);
    for (const char *sz :
         {"PLAYVX_GetDecoderStatis", "PLAYVX_GetDecoderStatisEx", "rdxhelp", "rdxshowall", "rdxshow", "rdxgeterror",
          "rdxgettimer", "rdxgetremain", "rdxfilestatis", "rdxgetdrawmode", "rdxgetdrawnum", "rdxgetdectype",
          "rdxgetmodu", "rdxgetosd", "rdxgetosdall", "rdxgetcolor", "rdxgetvolume", "rdxgetcapmute", "rdxgetcapvolume",
          "rdxgetadpcm", "rdxpl", "rdxtimer", "rdxlog", "rdxcallback", "rdxreencmode", "rdxmalloc", "vdhelp",
          "vdsurface"}) {
        EXPECT_TRUE(tPlain.count(sz)) << sz;
    }
    for (const std::string &s : DynamicSymbols(BinaryPath("player/librendix.so"), true)) {
        // A prefix search: it rules out whatever has RdxDbg in its name, not one function alone.
        EXPECT_EQ(s.find("RdxDbg"), std::string::npos) << s;
        EXPECT_EQ(s.find("RdxRegistDebugCmds"), std::string::npos) << s;
    }
}
