// The binding against fake outside libraries in a folder of their own: what
// each family answers with and without its library, that arguments arrive
// unchanged, that loads are retried and logged, and that the clean-up
// unmaps every library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/dllmanage/dllmanage.h"
#include "logcapture.h"
#include "rdxdllmanage.h"
#include "testpaths.h"

namespace {
// The system layers load by bare name. The program's run path names the
// fakes' folder, but under the sanitizers the loader sees their dlopen as the
// caller, so the program starts itself again with the folder on the search path.
__attribute__((constructor)) void FakesOnSearchPath()
{
    // readlink writes no terminating zero and returns the byte count, so the string is built from
    // n. A result of zero or less skips the restart, and the tests then run with the search path
    // they were given.
    char achExe[4096];
    ssize_t n = readlink("/proc/self/exe", achExe, sizeof(achExe) - 1);
    if (n > 0) {
        const std::string sExe(achExe, static_cast<size_t>(n));
        // Cutting at the last slash leaves the program's folder: /b/tests/prog gives
        // /b/tests/fakes.
        RestartWithLibraryDir(sExe.substr(0, sExe.rfind('/')) + "/fakes");
    }
}

// A non-null handle that no library handed out. It separates the null-handle answers from the
// not-loaded ones, and prints as 0x1234 where a fake records it.
void *const kH = reinterpret_cast<void *>(0x1234);

// Counts lines, not occurrences: a line that holds the text twice still adds one.
int LinesWith(const COutputOrder &t, const std::string &s)
{
    int n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

// Asks a fake what it was last called with. RTLD_NOLOAD finds the library only if it is already
// mapped, so the question can't load it by itself. The lookup does take a reference, which the
// dlclose must give back, or the library would stay mapped after Dll_CleanUp.
std::string LastCall(const char *szLib)
{
    void *h = dlopen(szLib, RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) {
        return "(not loaded)";
    }
    auto pf = reinterpret_cast<const char *(*)()>(dlsym(h, "FakeLastCall"));
    // Copied while the reference is held, because the text lies in the library's own buffer.
    std::string s = pf != nullptr ? pf() : "";
    dlclose(h);
    return s;
}

// True while a mapping's line contains the given path or names the acceleration layer. A false
// answer therefore says that both are gone.
bool FakesMapped(const std::string &sDir)
{
    std::ifstream t("/proc/self/maps");
    std::string sLine;
    while (std::getline(t, sLine)) {
        if (sLine.find(sDir) != std::string::npos || sLine.find("librdxdxva2.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Starts the binding on a module that lies in the fakes' folder, so the makers' libraries are
// looked up there. Each test begins with a fresh Dll_StartUp and ends with a clean-up, so loaded
// slots don't carry over to the next test.
class DllBinding : public testing::Test {
protected:
    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        m_sDir = BinaryPath("player/core/dllmanage/tests/fakes");
        m_hAnchor = dlopen((m_sDir + "/libanchor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_hAnchor) << dlerror();
        Dll_StartUp(m_hAnchor);
    }
    void TearDown() override
    {
        // The libraries go first and the anchor last, so the module handed to Dll_StartUp outlives
        // the binding's use of it. The system-age switch is put back for the next test.
        Dll_CleanUp();
        DllManageSetPre7(false);
        dlclose(m_hAnchor);
    }
    std::string m_sDir;
    void *m_hAnchor = nullptr;
};
}  // namespace

TEST_F(DllBinding, DirectoryOfTheGivenModule)
{
    EXPECT_EQ(m_sDir, GetDllManageDirectory());
    // A second start replaces the directory instead of keeping the earlier one.
    Dll_StartUp(nullptr);
    EXPECT_EQ("", GetDllManageDirectory());
}

TEST_F(DllBinding, AnswersBeforeAnyLibraryIsLoaded)
{
    struct TCase {
        const char *szWhat;
        int nGot;
        // The calls run while the table is being filled, before the loop compares anything. 44 is
        // the answer when the library isn't loaded, but several families check the handle first: a
        // null one gets 0 from AudEncProcess and 37 from VideoUnitEncoderProcess. MFXClose checks
        // the library first, so even null gets 44.
        int nWant;
    } const atCase[] = {
        {"AudEncProcess(null)", AudEncProcess(nullptr, nullptr, nullptr), 0},
        {"AudEncProcess", AudEncProcess(kH, nullptr, nullptr), 44},
        {"AudDecClose(null)", AudDecClose(nullptr), 0},
        {"AudProcess", AudProcess(kH, nullptr, nullptr), 44},
        {"VideoUnitEncoderProcess(null)", VideoUnitEncoderProcess(nullptr, nullptr, nullptr), 37},
        {"VideoUnitEncoderSetParam(null)", VideoUnitEncoderSetParam(nullptr, nullptr), 37},
        {"VideoUnitEncoderProcess", VideoUnitEncoderProcess(kH, nullptr, nullptr), 44},
        {"VideoUnitEncoderClose(null)", VideoUnitEncoderClose(nullptr), 0},
        {"VideoUnitDecoderProcess", VideoUnitDecoderProcess(kH, nullptr, nullptr), 44},
        {"ImageUnitClose", ImageUnitClose(kH), 44},
        {"H264EncoderMD5", H264EncoderMD5(nullptr, 4), 44},
        {"MFXClose(null)", MFXClose(nullptr), 44},
        {"MFXCloneSession", MFXCloneSession(nullptr, nullptr), 44},
        {"fisheye_alg_process", fisheye_alg_process(kH, nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr),
         44},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nWant, t.nGot) << t.szWhat;
    }
    H264MD5Delete(nullptr);  // nothing to call, no crash
}

TEST_F(DllBinding, OpenLoadsForwardsUnchangedAndCleanupUnloads)
{
    void *h = nullptr;
    void *pParam = reinterpret_cast<void *>(0x11);
    void *pArg = reinterpret_cast<void *>(0x22);
    ASSERT_EQ(0, AudEncOpen(&h, pParam, pArg));
    EXPECT_EQ(reinterpret_cast<void *>(0xA0), h);
    EXPECT_EQ("AudEncOpen 0x11 0x22", LastCall((m_sDir + "/libvxaudcodec.so").c_str()));
    EXPECT_EQ(7, AudEncProcess(h, pParam, pArg));  // the library's own result
    EXPECT_EQ("AudEncProcess 0xa0 0x11 0x22", LastCall((m_sDir + "/libvxaudcodec.so").c_str()));
    // The library is loaded here and its fake would answer 7, so the 0 shows that the binding
    // stops a null handle itself.
    EXPECT_EQ(0, AudEncProcess(nullptr, pParam, pArg));
    EXPECT_EQ(63, AudEncClose(h));    // loaded, entry missing
    EXPECT_EQ(1024, AudProcOpen(&h, nullptr, nullptr));  // no such library here
    EXPECT_TRUE(FakesMapped(m_sDir + "/libvxaudcodec.so"));

    Dll_CleanUp();
    // The 44 also relies on h still being non-null after the failed AudProcOpen, since a null
    // handle would get 0.
    EXPECT_EQ(44, AudEncProcess(h, pParam, pArg));
    EXPECT_FALSE(FakesMapped(m_sDir + "/libvxaudcodec.so"));
}

// A failed load isn't remembered: two opens give two attempts, and so two log lines, each with the
// loader's reason.
TEST_F(DllBinding, MissingLibraryIsRetriedAndLoggedEachTime)
{
    COutputOrder tLog;
    void *h = nullptr;
    EXPECT_EQ(1024, ImageUnitOpen(&h, nullptr, nullptr, nullptr));
    EXPECT_EQ(1024, ImageUnitOpen(&h, nullptr, nullptr, nullptr));
    EXPECT_EQ(2, LinesWith(tLog, "<ImageUnitOpen> load " + m_sDir + "/libvximg.so fail "));
    EXPECT_EQ(2, LinesWith(tLog, "No such file or directory"));  // the loader's own reason
    EXPECT_EQ(44, ImageUnitClose(h));
}

TEST_F(DllBinding, EncoderErrorTextIsLoggedWhenTheLibraryAnswersZero)
{
    void *h = nullptr;
    ASSERT_EQ(0, VideoUnitEncoderOpen(&h, nullptr, nullptr));
    EXPECT_EQ(0, VideoUnitEncoderProcess(h, kH, nullptr));
    // The null argument arrives as null, which glibc's %p prints as (nil).
    EXPECT_EQ("VideoUnitEncoderProcess 0xe0 0x1234 (nil)", LastCall((m_sDir + "/libvxcodec.so").c_str()));
    COutputOrder tLog;
    char ach[32] = {0};
    EXPECT_EQ(0, VideoUnitEncoderAnalyzeErrorCode(h, 5, sizeof(ach), ach));
    EXPECT_STREQ("code 5", ach);
    // The fake fills the caller's buffer with "code 5" and returns 0. The log line carries both
    // that result and the text, so it is written after the library has answered.
    EXPECT_EQ(1, LinesWith(tLog, "VideoUnit[5] failed, retno=0x0 err info is code 5"));
    // 63 and not 44: the decoder calls share the library that the encoder's open loaded, and only
    // the entry is missing.
    EXPECT_EQ(63, VideoUnitDecoderProcess(h, nullptr, nullptr));
}

TEST_F(DllBinding, FisheyeNeedsCreateAndItsEntries)
{
    void *h = nullptr;
    EXPECT_EQ(44, fisheye_alg_destroy(kH));
    // Create succeeds although this fake lacks the process entry. A missing entry shows when it is
    // called, not when the library loads.
    ASSERT_EQ(0, fisheye_alg_create(&h));
    EXPECT_EQ(reinterpret_cast<void *>(0xF1), h);
    EXPECT_EQ(63, fisheye_alg_process(h, nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr));
}

TEST_F(DllBinding, HardwareRuntimeLoadsAccelerationFirstAndChecksSessions)
{
    COutputOrder tLog;
    mfxSession hSession = nullptr;
    DllManageSetPre7(true);
    // On the older system the call is refused before any loading, so both slots stay empty.
    EXPECT_EQ(18, MFXInit(1, nullptr, &hSession));
    EXPECT_EQ(1, LinesWith(tLog, "<MFXInit>[L"));
    EXPECT_EQ(nullptr, DllManageHandle(RDX_LIB_DXVA2));
    EXPECT_EQ(nullptr, DllManageHandle(RDX_LIB_MFX));
    DllManageSetPre7(false);

    void *pVersion = reinterpret_cast<void *>(0x33);
    ASSERT_EQ(0, MFXInit(2, pVersion, &hSession));  // the fake refuses unless the acceleration layer came first
    EXPECT_NE(nullptr, DllManageHandle(RDX_LIB_DXVA2));
    EXPECT_EQ(reinterpret_cast<mfxSession>(0x5), hSession);
    EXPECT_EQ("MFXLoadInit 2 0x33", LastCall((m_sDir + "/libmfxdll.so").c_str()));
    // With the runtime loaded, a null session gets 49. After the clean-up below the same call gets
    // 44, because the library check comes before the session check.
    EXPECT_EQ(49, MFXClose(nullptr));
    EXPECT_EQ(0, MFXClose(hSession));
    EXPECT_EQ(63, MFXVideoDECODE_Init(hSession, nullptr));
    EXPECT_EQ(0, DXVA2_CreateVideoService(nullptr, nullptr, nullptr));

    // The fake returns 0x77 whatever it is given, so this null comes from the binding's own
    // session check. The single log line expected below shows that the refused call logs no
    // plugin.
    EXPECT_EQ(nullptr, MFXLoad_LoadPlugin(nullptr, nullptr));
    EXPECT_EQ(reinterpret_cast<void *>(0x77), MFXLoad_LoadPlugin(hSession, nullptr));
    EXPECT_EQ(1, LinesWith(tLog, "MFXLoad_LoadPlugin load plugin:0x77"));
    EXPECT_EQ(nullptr, MFXLoad_EncPlugin(hSession, nullptr));
    EXPECT_EQ(1, LinesWith(tLog, "<MFXLoad_EncPlugin> MFXLoad_EncPlugin start load plugin"));
    EXPECT_EQ(1, LinesWith(tLog, "MFXLoad_EncPlugin found load_plugin func failed"));

    Dll_CleanUp();
    EXPECT_EQ(44, MFXClose(nullptr));
    // This covers the acceleration layer as well, since FakesMapped looks for it whatever path it
    // is given.
    EXPECT_FALSE(FakesMapped(m_sDir + "/libmfxdll.so"));
}

TEST_F(DllBinding, SystemLayersWithoutALinuxLibrary)
{
    COutputOrder tLog;
    // The 3-D stand-in lies in the engine's folder, which the run path names
    // (the sound layer's): found where the loader takes this program's run
    // path, logged as missing where the sanitizer's dlopen is the caller.
    const bool bD3d9 = GetDirect3DCreate9Ex() != nullptr;
    EXPECT_EQ(nullptr, GetD3DXMatrixIdentity());
    EXPECT_EQ(bD3d9 ? 0 : 1, LinesWith(tLog, "<GetDirect3DCreate9Ex> load librdxd3d9.so fail "));
    // The table has no Linux file for this library, so the log names it by its Windows name.
    EXPECT_EQ(1, LinesWith(tLog, "<GetD3DXMatrixIdentity> load D3DX9_43.dll fail "));
    EXPECT_EQ(1, IsWindows7OrLater());
}

// Context for SoundName: the names received so far, and how many to take before asking the
// enumeration to stop.
struct TSoundNames {
    std::vector<std::string> asText;
    int nStopAfter;
};
// Returns 1 to go on and 0 to stop. With nStopAfter 1, the first name makes the size 1, which
// isn't below 1, so the enumeration ends there. The function is passed as a void pointer, so the
// compiler won't notice if its signature stops matching what the sound layer calls.
int SoundName(const char *szText, const char *szDescription, void *pContext)
{
    (void)szDescription;
    TSoundNames *pt = static_cast<TSoundNames *>(pContext);
    pt->asText.push_back(szText);
    return static_cast<int>(pt->asText.size()) < pt->nStopAfter ? 1 : 0;
}

// The sound layer is the library the engine links: its load by bare name
// takes that copy, on the test back-end's devices.
TEST_F(DllBinding, SoundLayerIsTheLinkedLibrary)
{
    // Both variables are process-wide, so they are set before the first enumeration and removed at
    // the end to keep them from later tests.
    setenv("SCENARA_AUDIO", "null", 1);
    setenv("SCENARA_AUDIO_DEVICES", "front,rear", 1);
    TSoundNames t{{}, 100};
    EXPECT_EQ(0, DirectSound_Enumerate(reinterpret_cast<void *>(SoundName), &t));
    // The enumeration puts an entry with an empty name ahead of the two configured devices.
    EXPECT_EQ((std::vector<std::string>{"", "front", "rear"}), t.asText);
    TSoundNames tFirst{{}, 1};
    EXPECT_EQ(0, DirectSound_Enumerate(reinterpret_cast<void *>(SoundName), &tFirst));
    EXPECT_EQ((std::vector<std::string>{""}), tFirst.asText);

    void *pDevice = nullptr;
    EXPECT_NE(0, DirectSound_Create("nosuch", &pDevice, nullptr));
    EXPECT_EQ(nullptr, pDevice);
    ASSERT_EQ(0, DirectSound_Create("rear", &pDevice, nullptr));
    ASSERT_NE(nullptr, pDevice);
    // The close entry is taken from the slot's own handle, so the device goes back to the library
    // copy that opened it. This must come before the clean-up empties the slot.
    auto pfClose = reinterpret_cast<void (*)(void *)>(dlsym(DllManageHandle(RDX_LIB_DSOUND), "AudDevOutClose"));
    ASSERT_NE(nullptr, pfClose);
    pfClose(pDevice);
    ASSERT_EQ(0, DirectSound_Create(nullptr, &pDevice, nullptr));
    pfClose(pDevice);
    unsetenv("SCENARA_AUDIO_DEVICES");
    unsetenv("SCENARA_AUDIO");

    std::ifstream tMaps("/proc/self/maps");
    std::vector<std::string> asPaths;
    // A library is mapped in several segments, each with its own line, so paths are collected
    // without repeats. One path means the load by bare name reused the linked copy; a second copy
    // from another folder would make it two.
    for (std::string sLine; std::getline(tMaps, sLine);) {
        size_t n = sLine.find('/');
        if (n != std::string::npos && sLine.find("/librdxsound.so", n) != std::string::npos &&
            std::find(asPaths.begin(), asPaths.end(), sLine.substr(n)) == asPaths.end()) {
            asPaths.push_back(sLine.substr(n));
        }
    }
    EXPECT_EQ(1u, asPaths.size());
}
