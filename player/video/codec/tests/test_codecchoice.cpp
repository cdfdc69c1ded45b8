// The codec factory over fake display adapters, the base's parameter slots
// and the memory test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "logcapture.h"
#include "rdxlog.h"
#include "video/codec/vxhwcodec.h"
#include "video/codec/vxsoftcodec.h"

namespace {
// Checks which codec class the factory creates for a requested kind and a set of display adapters,
// then how the codec base handles its parameters and memory test. The fixture puts adapter lines
// into a temporary file and names it in an environment variable, so no real graphics hardware is
// needed. The CodecBase tests work on a CVxSoftCodec directly. An adapter line holds the device
// id, name, description and status, where bit 1 means attached to the desktop and bit 4 primary,
// so 5 is an attached primary.
const char kNvidia[] = "PCI\\VEN_10DE&DEV_1C82|card0|NVIDIA GeForce GTX 1050 Ti|5";
const char kIntelAttached[] = "PCI\\VEN_8086&DEV_3E92|card1|Intel(R) UHD Graphics 630|1";
// Status 0: present but not attached to the desktop.
const char kIntelIdle[] = "PCI\\VEN_8086&DEV_3E92|card1|Intel(R) UHD Graphics 630|0";
const char kRadeonAttached[] = "PCI\\VEN_1002&DEV_67DF|card1|Radeon RX 580|1";

class CodecChoice : public testing::Test {
protected:
    void SetUp() override
    {
        // mkstemp writes the final name into this array, so it must be writable and not a string
        // literal.
        char ach[] = "/tmp/rdxadapters.XXXXXX";
        const int fd = mkstemp(ach);
        ASSERT_GE(fd, 0);
        // Only the unique name is needed; Adapters opens the file again by path.
        close(fd);
        m_sFile = ach;
        setenv("RDX_DISPLAY_DEVICES_FILE", m_sFile.c_str(), 1);
    }
    // The variable belongs to the whole process, so leaving it set would carry this adapter list
    // into later tests.
    void TearDown() override
    {
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        unlink(m_sFile.c_str());
    }
    // Replaces the whole list on each call; an empty vector leaves an empty file, which stands for
    // a machine without adapters.
    void Adapters(const std::vector<const char *> &t)
    {
        std::ofstream f(m_sFile, std::ios::trunc);
        for (const char *sz : t) {
            f << sz << "\n";
        }
    }
    // "soft", "x86", "x86+secondary", "dxva2", or the result code and what
    // became of the caller's pointer.
    static std::string Made(int nKind)
    {
        // A marker address that is never dereferenced. It shows whether a failing factory cleared
        // the pointer or left it alone, which starting from null could not.
        CVxBaseCodec *p = reinterpret_cast<CVxBaseCodec *>(0x1);
        const int n = CreateVideoCodec(7, nKind, &p);
        // Takes ownership only on success, so the marker is never deleted.
        std::unique_ptr<CVxBaseCodec> t(n == 0 ? p : nullptr);
        if (n != 0) {
            return std::to_string(n) + (p == nullptr ? " null" : p == reinterpret_cast<CVxBaseCodec *>(0x1) ? " untouched" : " ?");
        }
        EXPECT_EQ(7, p->m_nPort);
        if (dynamic_cast<CVxSoftCodec *>(p) != nullptr) {
            return p->m_nKind == 0 ? "soft" : "soft with a wrong kind";
        }
        if (dynamic_cast<CVxX86Codec *>(p) != nullptr) {
            return p->m_bSecondaryAdapter ? "x86+secondary" : "x86";
        }
        return dynamic_cast<Dxva2Codec *>(p) != nullptr ? "dxva2" : "?";
    }
    std::string m_sFile;
};
}  // namespace

// Kind 0 is software, 1 goes by the desktop's adapters, 3 by the primary's vendor and 4 looks for
// Intel anywhere. An unknown kind gives 1107 and leaves the pointer alone, while a known kind with
// no fitting adapter gives 1106 and nulls it. List order matters for kind 1: NVIDIA primary
// followed by Intel fails, but the same pair with Intel first gives dxva2. Kind 3 expects x86
// whenever there is no primary, even with no adapters at all.
TEST_F(CodecChoice, KindsAgainstAdapterScenarios)
{
    struct TCase {
        const char *szWhat;
        std::vector<const char *> tAdapters;
        int nKind;
        const char *szWant;
    } const atCase[] = {
        {"software always", {}, 0, "soft"},
        {"kind 2 is no kind", {kNvidia}, 2, "1107 untouched"},
        {"kind 5 is no kind", {}, 5, "1107 untouched"},
        {"NVIDIA primary, Intel attached: desktop spans kinds", {kNvidia, kIntelAttached}, 1, "1106 null"},
        {"NVIDIA primary, Intel attached: Intel anywhere", {kNvidia, kIntelAttached}, 4, "x86+secondary"},
        {"NVIDIA primary, Intel attached: primary's vendor", {kNvidia, kIntelAttached}, 3, "dxva2"},
        {"Intel listed before the primary", {kIntelAttached, kNvidia}, 1, "dxva2"},
        {"NVIDIA alone", {kNvidia}, 1, "dxva2"},
        {"NVIDIA alone, Intel anywhere", {kNvidia}, 4, "dxva2"},
        {"Radeon primary", {"PCI\\VEN_1002&DEV_67DF|card0|Radeon RX 580|5"}, 1, "dxva2"},
        {"Intel primary", {"PCI\\VEN_8086&DEV_3E92|card0|Intel(R) UHD Graphics 630|5"}, 1, "x86"},
        {"Intel primary, Intel anywhere", {"PCI\\VEN_8086&DEV_3E92|card0|Intel(R) UHD Graphics 630|5"}, 4, "x86"},
        {"Intel primary, primary's vendor", {"PCI\\VEN_8086&DEV_3E92|card0|Intel(R) UHD Graphics 630|5"}, 3, "x86"},
        {"no primary: primary's vendor", {kRadeonAttached}, 3, "x86"},
        {"no primary: desktop", {kRadeonAttached}, 1, "1106 null"},
        {"no primary, no Intel: Intel anywhere", {kRadeonAttached}, 4, "1106 null"},
        {"no primary, idle Intel: Intel anywhere", {kRadeonAttached, kIntelIdle}, 4, "x86+secondary"},
        {"no adapters: desktop", {}, 1, "1106 null"},
        {"no adapters: primary's vendor", {}, 3, "x86"},
        {"no adapters: Intel anywhere", {}, 4, "1106 null"},
    };
    for (const TCase &t : atCase) {
        // The file changes between cases within one process, so the cases hold only if the factory
        // reads the list afresh each time.
        Adapters(t.tAdapters);
        EXPECT_EQ(t.szWant, Made(t.nKind)) << t.szWhat;
    }
}

// With this adapter pair, kind 3 creates the dxva2 class and kind 4 the x86 one, so both hardware
// classes are covered. Both must report kind 1 and answer a frame with 1106.
TEST_F(CodecChoice, HardwareShellsRefuseFramesSoStreamsFallBack)
{
    Adapters({kNvidia, kIntelAttached});
    for (int nKind : {3, 4}) {
        CVxBaseCodec *p = nullptr;
        ASSERT_EQ(0, CreateVideoCodec(0, nKind, &p));
        std::unique_ptr<CVxBaseCodec> t(p);
        EXPECT_EQ(1, p->m_nKind);
        uint8_t aby[4] = {0, 0, 0, 1};
        tagRawData tFrame{};
        tFrame.pData = aby;
        tFrame.dwDataSize = 4;
        tFrame.byMediaType = RDX_MEDIA_H264;
        EXPECT_EQ(1106, p->VideoDecodeProcess(&tFrame, 0));
    }
}

TEST_F(CodecChoice, DeviceWalkLogsEachAdapterLowerCased)
{
    Adapters({kNvidia, kIntelAttached});
    COutputOrder tLog;
    RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    // NVIDIA and Intel are both attached, the same mix for which the factory refuses kind 1; here
    // the answer is -1.
    EXPECT_EQ(-1, GetDirectRenderAdapter());
    RdxUnConfigLog();
    bool bSeen = false;
    for (const std::string &s : tLog.m_tLines) {
        // Only the description is expected in lower case; the device id and name keep their
        // spelling. Searching for a substring allows for whatever the logger puts around the
        // message.
        bSeen = bSeen || s.find("<DirectRender>Enum display devices,device id:PCI\\VEN_8086&DEV_3E92,status:0x1,"
                                "dev name:card1,dev string:intel(r) uhd graphics 630") != std::string::npos;
    }
    EXPECT_TRUE(bSeen);
}

// Walks one codec through a sequence of SetParam calls, each building on the state left by the
// last. The discontinuity flag starts at 1 and is cleared by hand, so that a later 1 can only come
// from the call under test.
TEST(CodecBase, OpenParametersAndTheDiscontinuityFlag)
{
    CVxSoftCodec t;
    EXPECT_EQ(-1, t.m_nPort);
    EXPECT_EQ(255, t.m_nMediaType);
    EXPECT_EQ(1, t.m_nOutputMode);
    EXPECT_EQ(1, t.m_bDiscontinuity);
    // A null pointer and a zeroed structure are both refused with 36.
    EXPECT_EQ(36, t.SetParam(0, nullptr));
    TVxCodecOpenParam tOpen{};
    EXPECT_EQ(36, t.SetParam(0, &tOpen));

    int32_t anSettings[VX_MODU_COUNT] = {3, 2, 0, 0, 1, 1, 1, 1};
    tOpen = {0, reinterpret_cast<void *>(0x77), 9, anSettings, VX_MODU_DENOISE};
    EXPECT_EQ(0, t.SetParam(0, &tOpen));
    EXPECT_EQ(0, t.m_nOutputMode);
    EXPECT_EQ(-1, t.m_nPort);  // the port is the factory's
    EXPECT_EQ(2, t.m_anModuSettings[1]);
    t.m_bDiscontinuity = 0;
    // Repeating the same parameters must not raise the flag.
    EXPECT_EQ(0, t.SetParam(0, &tOpen));
    EXPECT_EQ(0, t.SetParam(0, &tOpen));
    EXPECT_EQ(0, t.m_bDiscontinuity);
    // Adding a module to the active set does raise it.
    tOpen.nModuFlags = VX_MODU_DENOISE | VX_MODU_FRC;
    EXPECT_EQ(0, t.SetParam(0, &tOpen));
    EXPECT_EQ(1, t.m_bDiscontinuity);
    t.m_bDiscontinuity = 0;
    anSettings[2] = 1;  // conversion was on already: no restart
    EXPECT_EQ(0, t.SetParam(0, &tOpen));
    EXPECT_EQ(0, t.m_bDiscontinuity);

    int32_t nLimit = 2;
    EXPECT_EQ(0, t.SetParam(4, &nLimit));
    EXPECT_EQ(2, t.m_nBackBufferLimit);
    // The pair is a switch and a thread count: 1 lands in m_bThreadSet and 6 in m_nThreadNum.
    int32_t anThreads[2] = {1, 6};
    EXPECT_EQ(0, t.SetParam(5, anThreads));
    EXPECT_EQ(6, t.m_nThreadNum);
    EXPECT_EQ(1, t.m_bThreadSet);
    // Slot 3 is answered with 1 even though the pointer is valid.
    EXPECT_EQ(1, t.SetParam(3, anThreads));
}

TEST(CodecBase, PostProcessingWithoutAStage)
{
    CVxSoftCodec t;
    int anSettings[VX_MODU_COUNT] = {};
    // Nothing is on and nothing is asked for, so the call reports 39 for no change.
    EXPECT_EQ(39, t.SetVppParam(anSettings, 0, nullptr));
    anSettings[0] = 4;
    EXPECT_EQ(0, t.SetVppParam(anSettings, VX_MODU_DENOISE, nullptr));
    EXPECT_EQ(1, t.m_bVppActive);
    // The same settings again also count as no change.
    EXPECT_EQ(39, t.SetVppParam(anSettings, VX_MODU_DENOISE, nullptr));
    // Processing is switched on but no stage exists, so these three calls answer 8. Once it is
    // off, VppProcess returns 0 instead.
    EXPECT_EQ(8, t.VppProcess(nullptr, nullptr, 0));
    EXPECT_EQ(8, t.ReSetVppParam(nullptr));
    EXPECT_EQ(8, t.VppClose());
    EXPECT_EQ(0, t.SetVppParam(anSettings, 0x20, nullptr));  // no module bit: off
    EXPECT_EQ(0, t.m_bVppActive);
    EXPECT_EQ(0, t.VppProcess(nullptr, nullptr, 0));
}

// The need is a step, not a slope: 1920 by 1088 is 2088960 pixels and needs 299, while one pixel
// less still needs 104.
TEST(CodecBase, MemoryNeedByPictureSize)
{
    struct TCase {
        int nPixels;
        int nNeedMB;
    } const atCase[] = {{352 * 288, 104}, {1920 * 1080, 104}, {2088959, 104}, {1920 * 1088, 299}, {3840 * 2160, 299}};
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nNeedMB, VxCodecNeedMB(t.nPixels)) << t.nPixels;
    }
    CVxSoftCodec tCodec;
    COutputOrder tLog;
    RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    tCodec.TestMalloc(1920 * 1088, 6);
    // Logging is shut down before the captured lines are searched.
    RdxUnConfigLog();
    bool bSeen = false;
    for (const std::string &s : tLog.m_tLines) {
        bSeen = bSeen || s.find("nDecodeNeedVirtual: 299") != std::string::npos;
    }
    EXPECT_TRUE(bSeen);
}

TEST(CodecBase, MemoryTestRefusesUnderALowAddressSpaceLimit)
{
    // In a child: the limit must not reach the test's own process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CVxSoftCodec t;
        // Run once without the limit, to show that the later refusal comes from the limit and not
        // from the machine.
        const int nFree = t.TestMalloc(352 * 288, 6);
        std::ifstream f("/proc/self/status");
        long long nVmKB = 0;
        for (std::string s; std::getline(f, s);) {
            if (s.rfind("VmSize:", 0) == 0) {
                // Skips the seven characters of the label; the number is in kilobytes.
                nVmKB = atoll(s.c_str() + 7);
            }
        }
        struct rlimit tLimit {};
        tLimit.rlim_cur = static_cast<rlim_t>(nVmKB + 50 * 1024) * 1024;
        tLimit.rlim_max = RLIM_INFINITY;
        getrlimit(RLIMIT_AS, &tLimit);
        // getrlimit has just overwritten both fields, so the soft limit is set again while the
        // hard one keeps its real value. It allows 50 MB above current use, less than the 104 this
        // picture size needs.
        tLimit.rlim_cur = static_cast<rlim_t>(nVmKB + 50 * 1024) * 1024;
        setrlimit(RLIMIT_AS, &tLimit);
        const int nRefused = t.TestMalloc(352 * 288, 6);
        // _exit leaves without running the exit handlers inherited from the test process. Status 0
        // means both calls answered as expected; otherwise 10 plus the second result shows up in
        // the parent's failure message.
        _exit(nFree == 0 && nRefused == 6 ? 0 : 10 + nRefused);
    }
    int nStatus = 0;
    ASSERT_EQ(pid, waitpid(pid, &nStatus, 0));
    // A child killed by a signal has no exit status, so this has to hold before the status is
    // read.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(0, WEXITSTATUS(nStatus));
}
