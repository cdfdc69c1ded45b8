// Opening and freeing ports by company key, and the GA/T 669 company registry.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxcompany.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "freetwice.h"
#include "logcapture.h"
#include "rdxplay.h"
#include "testproxy.h"

namespace {
// Atomic because the destructor that raises it can run on either of the two freeing threads. SetUp
// zeroes it, so a test can compare it with absolute counts.
std::atomic<int> g_nGetPortDeaths{0};

// Counts how often it is destroyed.
class CCountedProxy : public CTestProxy {
public:
    ~CCountedProxy() override { g_nGetPortDeaths++; }
};

// Counts lines, not occurrences: a line that holds the text twice adds one. Tests compare with 1
// to catch a message logged twice and with 0 to prove a step was not reached.
size_t CountLines(const COutputOrder &t, const std::string &s)
{
    size_t n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

class GetPort : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        g_nGetPortDeaths = 0;
        PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, 15, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        // A test may have run the last clean-up itself, as the registry test does, and another one
        // would be unmatched. The check after it catches a test that left an extra start-up
        // behind.
        if (RdxStartupCount() > 0) {
            PLAYVX_Cleanup();
        }
        EXPECT_EQ(0, RdxStartupCount());
    }

    // Gives null both when CheckDecoder refuses the port and when the port holds an object of
    // another class, which the dynamic_cast turns down. The pointer is borrowed and is dead once
    // the port is freed.
    static CVXDevProxy *Own(int nPort)
    {
        IDevProxy *p = nullptr;
        return CheckDecoder(&p, nPort) ? dynamic_cast<CVXDevProxy *>(p) : nullptr;
    }
};
}  // namespace

TEST_F(GetPort, OwnKeysOpenTheEnginesProxyWithTheHardwareSwitch)
{
    struct {
        const char *szKey;
        int bHw;
    } const atCase[] = {{"vexanor", 1}, {nullptr, 0}, {"", 2}};
    for (const auto &c : atCase) {
        const std::string sKey = c.szKey != nullptr ? c.szKey : "(null)";
        COutputOrder tLog;
        int nPort = -5;
        ASSERT_EQ(1, PLAYVX_GetPort(c.szKey, c.bHw, &nPort)) << sKey;
        ASSERT_EQ(0, nPort) << sKey;
        CVXDevProxy *p = Own(nPort);
        ASSERT_NE(nullptr, p) << sKey;
        EXPECT_EQ(c.bHw, p->HwAcceleration()) << sKey;
        EXPECT_EQ(nPort, p->m_nPort) << sKey;
        EXPECT_EQ(RDX_OWNER_OWN, p->m_dwOwner) << sKey;
        EXPECT_EQ(1u, CountLines(tLog, "enter PLAYVX_GetPort,company:" + sKey + ",bHw:" + std::to_string(c.bHw)));
        EXPECT_EQ(1u, CountLines(tLog, "quit PLAYVX_GetPortExt: 0"));
        PLAYVX_FreePort(nPort);
        EXPECT_EQ(0, RdxPortCount());
    }
    // GetPortExt alone leaves the switch as constructed.
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPortExt(reinterpret_cast<const signed char *>("vexanor"), 3, &nPort));
    ASSERT_NE(nullptr, Own(nPort));
    EXPECT_EQ(3, Own(nPort)->HwAcceleration());
    PLAYVX_FreePort(nPort);
}

TEST_F(GetPort, RefusalsOpenNothing)
{
    COutputOrder tLog;
    // Stays -5 through all the refusals: a key that yields no object leaves the caller's number
    // alone, while a refusal by the port table stores -1, as the next two tests show.
    int nPort = -5;
    EXPECT_EQ(0, PLAYVX_GetPort("dh", 0, &nPort));
    EXPECT_EQ(1u, CountLines(tLog, "new dh failed"));
    EXPECT_EQ(0, PLAYVX_GetPort("hk", 1, &nPort));
    EXPECT_EQ(1u, CountLines(tLog, "new hk failed"));
    EXPECT_EQ(0, PLAYVX_GetPort("zzz", 0, &nPort));
    // With no registered path, the key itself serves as the library name: the path lookup for zzz
    // fails, loading zzz fails, and each stage logs one line on the way out.
    EXPECT_EQ(1u, CountLines(tLog, "start to create gat669:zzz "));
    EXPECT_EQ(1u, CountLines(tLog, "found zzz path failed,using default path!"));
    EXPECT_EQ(1u, CountLines(tLog, "gat669: load dll:zzz failed"));
    EXPECT_EQ(1u, CountLines(tLog, "<CreateGAT669ByRegisterPath> gat:zzz create decoder fail"));
    EXPECT_EQ(1u, CountLines(tLog, "CreateGAT669ByRegisterPath zzz failed"));
    // A key that would name a folder elsewhere never reaches a library.
    EXPECT_EQ(0, PLAYVX_GetPort("../../tmp/x", 0, &nPort));
    // The key zzz was logged right after "gat669:" in the start line, so zero matches here show
    // that this key was refused before that line, not by a failing load.
    EXPECT_EQ(0u, CountLines(tLog, "gat669:../"));
    EXPECT_EQ(0, PLAYVX_GetPort(nullptr, 0, nullptr));
    EXPECT_EQ(1u, CountLines(tLog, "<PLAYVX_GetPortExt> ppPort null"));
    EXPECT_EQ(-5, nPort);
    EXPECT_EQ(0, RdxPortCount());
}

TEST_F(GetPort, AFullTableGivesMinusOneAndFreesTheNewObject)
{
    // Sized once and not grown afterwards, so the addresses handed to the port table stay valid.
    // The objects belong to this vector and must be unregistered before it goes out of scope.
    std::vector<CTestProxy> tOthers(RDX_MAX_PORTS);
    for (CTestProxy &t : tOthers) {
        ASSERT_GE(PlayPortRegister(&t), 0);
    }
    int nPort = 9;
    EXPECT_EQ(0, PLAYVX_GetPort(nullptr, 1, &nPort));
    EXPECT_EQ(-1, nPort);
    EXPECT_EQ(RDX_MAX_PORTS, RdxPortCount());
    for (CTestProxy &t : tOthers) {
        PlayPortUnregister(&t);
    }
}

TEST(GetPortUnstarted, IsRefusedByThePortTableAndTheProxyDestroyed)
{
    g_dwUlxQuitPauseMs = 0;
    int nPort = 9;
    EXPECT_EQ(0, PLAYVX_GetPort("vexanor", 0, &nPort));
    EXPECT_EQ(-1, nPort);
    EXPECT_EQ(0, RdxPortCount());
}

TEST_F(GetPort, RegisteringACompanyFollowsItsRules)
{
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    {
        COutputOrder tLog;
        EXPECT_EQ(0, PLAYVX_RegisterCompany("abc", "/opt/gat/libabc.so"));
        EXPECT_EQ(1u, CountLines(tLog, "order error!"));
    }
    PLAYVX_FreePort(nPort);
    ASSERT_EQ(1, PLAYVX_RegisterCompany("abc", "/opt/gat/libabc.so"));

    struct {
        const char *szCompany;
        std::string sPath;
        // A std::string cannot hold null, so this flag asks for a null path; an empty sPath alone
        // would be passed as an empty text.
        bool bNullPath;
        int nResult;
        const char *szLine;
    } const atCase[] = {
        {nullptr, "p", false, 0, "szCompany error!"},
        {"", "p", false, 0, "szCompany error!"},
        {"vexanor", "p", false, 0, "szCompany error!"},
        {"hk", "p", false, 0, "szCompany error!"},
        {"dh", "p", false, 0, "szCompany error!"},
        {"../up", "p", false, 0, "szCompany error!"},
        {"a/b", "p", false, 0, "szCompany error!"},
        {"td", "p", false, 1, "RegisterCompany:td,path:p!"},
        {"long", std::string(512, 'x'), false, 1, "RegisterCompany:long,path:xxx"},
        {"long2", std::string(513, 'x'), false, 0, "the length of path is too long!"},
        {"byname", "", true, 1, "RegisterCompany:byname,path:NULL!"},
    };
    // The path limit includes its end: 512 characters are stored and 513 are refused. Among the
    // refused names are null, the keys with a built-in meaning and those that hold a slash.
    for (const auto &c : atCase) {
        COutputOrder tLog;
        EXPECT_EQ(c.nResult, PLAYVX_RegisterCompany(c.szCompany, c.bNullPath ? nullptr : c.sPath.c_str()))
            << c.szLine;
        EXPECT_EQ(1u, CountLines(tLog, c.szLine)) << c.szLine;
    }
    TRdxCompanyEntry tEntry;
    ASSERT_TRUE(RdxCompanyLookup("byname", &tEntry));
    EXPECT_EQ("byname", tEntry.sPath);
    ASSERT_TRUE(RdxCompanyLookup("long", &tEntry));
    EXPECT_EQ(512u, tEntry.sPath.size());
    EXPECT_FALSE(RdxCompanyLookup("long2", nullptr));

    // Not loaded yet: a new path replaces the old one, and ports use it.
    ASSERT_EQ(1, PLAYVX_RegisterCompany("abc", "/opt/gat/libabc2.so"));
    ASSERT_TRUE(RdxCompanyLookup("abc", &tEntry));
    EXPECT_EQ("/opt/gat/libabc2.so", tEntry.sPath);
    EXPECT_EQ(nullptr, tEntry.hLib);
    {
        COutputOrder tLog;
        EXPECT_EQ(0, PLAYVX_GetPort("abc", 0, &nPort));
        EXPECT_EQ(1u, CountLines(tLog, "found abc path:/opt/gat/libabc2.so,dll handle:"));
        EXPECT_EQ(1u, CountLines(tLog, "gat669: load dll:/opt/gat/libabc2.so failed"));
    }

    // The last clean-up empties the registry.
    PLAYVX_Cleanup();
    EXPECT_FALSE(RdxCompanyLookup("abc", nullptr));
}

TEST_F(GetPort, FreeingAFreeNumberLogsOnlyItsEnterLine)
{
    for (int nPort : {17, -1, 256}) {
        COutputOrder tLog;
        PLAYVX_FreePort(nPort);
        ASSERT_EQ(1u, tLog.m_tLines.size()) << nPort;
        EXPECT_NE(std::string::npos, tLog.m_tLines[0].find("[" + std::to_string(nPort) + "] enter PLAYVX_FreePort"));
    }
}

TEST_F(GetPort, TwoConcurrentFreesOfOnePortDestroyItOnce)
{
    const int kRounds = 200;
    for (int i = 0; i < kRounds; i++) {
        CCountedProxy *p = new CCountedProxy;
        const int nPort = PlayPortRegister(p);
        ASSERT_GE(nPort, 0);
        FreePortFromTwoThreads(nPort);
        // The count runs on over the rounds: after round i it must be i + 1. A lower number means
        // the object leaked, a higher one that both threads deleted it.
        ASSERT_EQ(i + 1, g_nGetPortDeaths.load());
    }
    EXPECT_EQ(0, RdxPortCount());
    // The same through the engine's own proxy.
    for (int i = 0; i < 10; i++) {
        int nPort = -1;
        ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        std::thread t1(PLAYVX_FreePort, nPort), t2(PLAYVX_FreePort, nPort);
        // Both threads must be done before the next round opens a port, since it may get the same
        // number and a late free would hit the new object.
        t1.join();
        t2.join();
        EXPECT_EQ(0, RdxPortCount());
    }
}

TEST_F(GetPort, AnAdapterObjectWithoutItsDeleteCallIsLeftAlone)
{
    // Stands in for an adapter's library: the handle is a real one, but the C maths library does
    // not export the delete call that the free looks for.
    void *hLib = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(nullptr, hLib);
    CCountedProxy *p = new CCountedProxy;
    p->m_dwOwner = reinterpret_cast<uintptr_t>(hLib);
    const int nPort = PlayPortRegister(p);
    ASSERT_GE(nPort, 0);
    PLAYVX_FreePort(nPort);
    EXPECT_EQ(0, RdxPortCount());
    EXPECT_EQ(0, g_nGetPortDeaths.load());
    // The port number is free again but the object lives, so the test deletes it, and does so
    // after the count was checked because this raises it.
    delete p;
    dlclose(hLib);
}
