// Many whole lives of an own-kind play port on a real X window, through the
// engine's exports: each life makes and ends a codec thread and a player slot,
// and nothing of them may stay behind (threads, descriptors, ports, memory for
// the sanitizer build's leak check at exit).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "proctally.h"
#include "rdxplay.h"
#include "video/decode/vdstream.h"
#include "video/decode/vxvdapi.h"
#include "video/render/tests/x11fixture.h"

namespace {
class PortCyclesX11 : public testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        g_dwUlxQuitPauseMs = 0;
        PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, RDX_LOG_ERROR | RDX_LOG_WARN, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override { PLAYVX_Cleanup(); }

    struct TLife {
        int nPort;
        uint32_t dwCodecThread;
    };

    // One life: open, play on the window, stop, close, free. The port number
    // it had (-1 after a failed step) and its decode stream's codec thread.
    static TLife OneLife(RDX_HWND hWnd)
    {
        TLife t = {-1, 0};
        int nPort = -1;
        EXPECT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        IDevProxy *p = nullptr;
        if (CheckDecoder(&p, nPort) == 0) {
            ADD_FAILURE() << "port " << nPort << " has no object";
            return t;
        }
        // Each life has its own decode stream and player slot, also when a
        // failure to make them would not show in the results below.
        const CVXDevProxy *pOwn = dynamic_cast<const CVXDevProxy *>(p);
        if (pOwn == nullptr || pOwn->DecodePort() == -1 || pOwn->PlayerPort() == -1) {
            ADD_FAILURE() << "port " << nPort << " lacks its decode stream or player";
        } else {
            t.dwCodecThread = VXVD_StreamAt(pOwn->DecodePort())->GetCodecThreadId();
        }
        const bool bOk = p->OpenStream(nullptr, 0, 1 << 20) == 1 && p->PlayWndStart(hWnd) == 1 &&
                         p->PlayWndStop() == 1 && p->StopStream() == 1;
        EXPECT_TRUE(bOk) << "port " << nPort << ", last error " << p->GetLastError();
        PLAYVX_FreePort(nPort);
        if (CheckDecoder(&p, nPort) != 0) {
            ADD_FAILURE() << "port " << nPort << " is still taken after the free";
            return t;
        }
        t.nPort = bOk && t.dwCodecThread != 0 ? nPort : -1;
        return t;
    }
};

TEST_F(PortCyclesX11, AThousandLivesLeaveThreadsDescriptorsAndPortsAsTheyWere)
{
    rendertest::CTestWindow window(0, 0, 352, 288);
    ASSERT_TRUE(window.Ok());
    const RDX_HWND hWnd = window.Wnd();

    // One life first, so that what the engine makes once per process (its
    // timer and log threads) is part of the baseline.
    const TLife tFirst = OneLife(hWnd);
    ASSERT_NE(-1, tFirst.nPort);
    ASSERT_TRUE(ProcTaskGone(tFirst.dwCodecThread));
    const int nTasks = ProcEntries("/proc/self/task");
    const int nFds = ProcEntries("/proc/self/fd");

    std::vector<uint32_t> adwCodecThread;
    int nOtherPort = 0;
    for (int i = 0; i < 1000; i++) {
        const TLife t = OneLife(hWnd);
        ASSERT_NE(-1, t.nPort) << "life " << i;
        adwCodecThread.push_back(t.dwCodecThread);
        // A port that was not given back shows as a climbing number.
        nOtherPort += t.nPort != tFirst.nPort ? 1 : 0;
    }
    EXPECT_EQ(0, nOtherPort);
    EXPECT_EQ(0, RdxPortCount());
    for (uint32_t dwTid : adwCodecThread) {
        ASSERT_TRUE(ProcTaskGone(dwTid)) << "codec thread " << dwTid;
    }
    EXPECT_EQ(nTasks, ProcEntries("/proc/self/task"));
    EXPECT_EQ(nFds, ProcEntries("/proc/self/fd"));
}
}  // namespace
