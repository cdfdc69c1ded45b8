// The port table: registration order and limits, the checks of a port number,
// the port lock that unregistering waits for, and the interface's defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/api/rdxengine.h"
#include "core/ulxinit.h"
#include "logcapture.h"
#include "rdxplay.h"
#include "testproxy.h"

namespace {
bool PortLogged(const COutputOrder &t, const std::string &s)
{
    for (const std::string &sLine : t.m_tLines) {
        if (sLine.find(s) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class PortTable : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    }
};
}  // namespace

TEST_F(PortTable, FillsLowestFirstUpToTwoHundredFiftySixAndReusesFreedNumbers)
{
    ASSERT_EQ(1, PLAYVX_Startup());
    std::unique_ptr<CTestProxy[]> atProxy(new CTestProxy[257]);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(i, PlayPortRegister(&atProxy[i]));
    }
    {
        COutputOrder tLog;
        EXPECT_EQ(-1, PlayPortRegister(&atProxy[256]));
        EXPECT_TRUE(PortLogged(tLog, "Register port failed.Port Nums:256"));
    }
    PlayPortUnregister(&atProxy[7]);
    IDevProxy *p = nullptr;
    EXPECT_EQ(0, CheckDecoder(&p, 7));
    EXPECT_EQ(7, PlayPortRegister(&atProxy[256]));
    ASSERT_EQ(1, CheckDecoder(&p, 7));
    EXPECT_EQ(&atProxy[256], p);
    PlayPortUnregister(&atProxy[7]);  // no longer registered: nothing happens
    EXPECT_EQ(256, RdxPortCount());
    for (int i = 0; i < 257; i++) {
        PlayPortUnregister(&atProxy[i]);
    }
    EXPECT_EQ(0, RdxPortCount());
    PLAYVX_Cleanup();
}

TEST_F(PortTable, RegisterNeedsAStartedEngineAndAProxy)
{
    COutputOrder tLog;
    CTestProxy tProxy;
    EXPECT_EQ(-1, PlayPortRegister(&tProxy));
    EXPECT_TRUE(PortLogged(tLog, "param error or function order error"));
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(-1, PlayPortRegister(nullptr));
    PLAYVX_Cleanup();
}

TEST_F(PortTable, CheckDecoderMessages)
{
    ASSERT_EQ(1, PLAYVX_Startup());
    CTestProxy tProxy;
    ASSERT_EQ(0, PlayPortRegister(&tProxy));
    struct TCase {
        int nPort;
        bool bOut;
        int nResult;
        const char *szLine;
    } const atCase[] = {
        {256, true, 0, "[256]<CheckDecoder> ppDevProxy:"},
        {-1, true, 0, "[-1]<CheckDecoder> ppDevProxy:"},
        {0, false, 0, "[0]<CheckDecoder> ppDevProxy:"},
        {1, true, 0, "<CheckDecoder> g_pDerOvizuvr[1]:0"},
        {255, true, 0, "<CheckDecoder> g_pDerOvizuvr[255]:0"},
        {0, true, 1, nullptr},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.nPort);
        COutputOrder tLog;
        IDevProxy *p = nullptr;
        EXPECT_EQ(t.nResult, CheckDecoder(t.bOut ? &p : nullptr, t.nPort));
        if (t.szLine != nullptr) {
            EXPECT_TRUE(PortLogged(tLog, t.szLine));
        } else {
            EXPECT_EQ(&tProxy, p);
            EXPECT_TRUE(tLog.m_tLines.empty());
        }
    }
    PlayPortUnregister(&tProxy);
    PLAYVX_Cleanup();
}

TEST_F(PortTable, UnregisterWaitsForTheCallOnThePort)
{
    ASSERT_EQ(1, PLAYVX_Startup());
    CTestProxy tProxy;
    const int nPort = PlayPortRegister(&tProxy);
    ASSERT_EQ(0, nPort);
    std::atomic<bool> bGone{false};
    std::thread tOther;
    {
        CFuncLock tLock(nPort);
        EXPECT_EQ(nPort, tLock.m_nPort);
        tOther = std::thread([&] {
            PlayPortUnregister(&tProxy);
            bGone = true;
        });
        // However long the call takes, the entry stays while it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        IDevProxy *p = nullptr;
        EXPECT_EQ(1, CheckDecoder(&p, nPort));
        EXPECT_FALSE(bGone.load());
    }
    tOther.join();
    EXPECT_TRUE(bGone.load());
    IDevProxy *p = nullptr;
    EXPECT_EQ(0, CheckDecoder(&p, nPort));
    PLAYVX_Cleanup();
}

TEST_F(PortTable, FuncLockTakesNothingForPortsWithoutALock)
{
    for (int nPort : {-1, 256, 3}) {
        CFuncLock tLock(nPort);
        EXPECT_EQ(-1, tLock.m_nPort);
    }
}

TEST(DevProxyDefaults, UnsupportedOperationsLeaveThirtyFourOnce)
{
    CTestProxy tProxy;
    EXPECT_EQ(-1, tProxy.m_nPort);
    EXPECT_EQ(RDX_OWNER_OWN, tProxy.m_dwOwner);
    IDevProxy *p = &tProxy;
    EXPECT_EQ(0, p->SetDecodeFrameType(1));
    EXPECT_EQ(34, p->GetLastError());
    EXPECT_EQ(0, p->GetLastError());
    int n = 0;
    EXPECT_EQ(0, p->GetDecoderStatisEx(&n));
    EXPECT_EQ(34, p->GetLastError());
    // Defaults that answer without an error.
    EXPECT_EQ(0, p->InputVideoDataExt(nullptr, nullptr));
    EXPECT_EQ(1, p->EnableHwAcceleration(0));
    EXPECT_EQ(1, p->SetDecodeDelay(1, 2, 3, 4));
    EXPECT_EQ(0, p->CachedDataTime(1, 2));
    EXPECT_EQ(0, p->GetLastError());
    EXPECT_EQ(0, p->SetPort(9));
    EXPECT_EQ(9, tProxy.m_nPort);
}
