// The company registry with real GA/T 669 libraries: a company's library is
// loaded by its first port, shared by the others, fixed while loaded and
// freed by the last clean-up; and the kind's console commands.
#include <functional>
#include <string>

#include "adaptertest.h"
#include "core/adapters/gat669proxy.h"
#include "core/api/rdxcompany.h"
#include "freetwice.h"
#include "telclient.h"

namespace {
const char *const kLib = "gat669/test/libgat669_test.so";

// The fixture must leave the engine started exactly once, because a single PLAYVX_Cleanup in these
// tests is expected to reach the full take-down that empties the registry.
class Gat669Registry : public CEngineCase {
protected:
    // Three answers are told apart: -1 cast to a pointer when the registry has no entry, null when
    // the company is registered but not loaded, and otherwise the library's handle. The entry is a
    // copy and adds no load.
    static void *Handle(const char *szCompany)
    {
        TRdxCompanyEntry t;
        return RdxCompanyLookup(szCompany, &t) ? t.hLib : reinterpret_cast<void *>(-1);
    }
};
}  // namespace

TEST_F(Gat669Registry, ALoadedCompanyKeepsItsPathUntilTheLastCleanUp)
{
    const std::string sLib = FixturePath(kLib);
    int nA = -1;
    int nB = -1;
    // With a null path the registry stores the key itself as the path, which is why the refusal
    // further down reads "test is loaded".
    ASSERT_EQ(1, PLAYVX_RegisterCompany("test", nullptr));
    EXPECT_EQ(nullptr, Handle("test"));
    // Each step: what it does, then what RegisterCompany("test", ...) answers
    // and what the registry and the process hold.
    struct {
        // Printed with each failed check, since all the steps share the same lines of checks.
        const char *szStep;
        // An ASSERT inside a step leaves only that lambda, so the loop still goes on to the
        // checks.
        std::function<void()> fnStep;
        int nRegister;
        // The start of the one log line that the registering call must print after this step.
        const char *szLine;
        bool bLoaded;
    } const atStep[] = {
        {"first port", [&] { ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nA)); }, 0, "order error!", true},
        {"second port", [&] { ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nB)); }, 0, "order error!", true},
        {"one freed", [&] { PLAYVX_FreePort(nA); }, 0, "order error!", true},
        {"both freed", [&] { PLAYVX_FreePort(nB); }, 0, "test is loaded,handle:", true},
        {"inner clean-up", [&] {
             // The count goes from 1 to 2 and back to 1, so this clean-up is not the last and the
             // library stays loaded.
             ASSERT_EQ(1, PLAYVX_Startup());
             PLAYVX_Cleanup();
         }, 0, "test is loaded,handle:", true},
        {"last clean-up", [&] {
             // The count reaches 0 with no port open, so the registry closes the library and
             // forgets the company. The start-up after it lets the rest of the test open ports
             // again.
             PLAYVX_Cleanup();
             ASSERT_EQ(1, PLAYVX_Startup());
         }, 1, "RegisterCompany:test,path:", false},
    };
    void *hFirst = nullptr;
    for (const auto &c : atStep) {
        c.fnStep();
        // The handle exists only after the first step has opened a port. Later steps must show
        // this same handle, which proves that the library was not loaded anew.
        if (hFirst == nullptr) {
            hFirst = Handle("test");
            ASSERT_NE(nullptr, hFirst);
        }
        EXPECT_EQ(c.bLoaded, Mapped(sLib)) << c.szStep;
        EXPECT_EQ(c.bLoaded ? hFirst : nullptr, c.bLoaded ? Handle("test") : nullptr) << c.szStep;
        // This has to run before the registering call below, which puts a fresh entry for the
        // company back into the registry.
        if (c.nRegister == 1) {
            EXPECT_EQ(reinterpret_cast<void *>(-1), Handle("test")) << c.szStep;  // emptied
        }
        // A new capture for each step keeps the count at one, although several steps print the
        // same line.
        COutputOrder tLog;
        EXPECT_EQ(c.nRegister, PLAYVX_RegisterCompany("test", sLib.c_str())) << c.szStep;
        EXPECT_EQ(1u, CountLines(tLog, c.szLine)) << c.szStep;
    }
    // Registered by full path, the library is the one the file names.
    ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nA));
    EXPECT_TRUE(Mapped(sLib));
    PLAYVX_FreePort(nA);
}

TEST_F(Gat669Registry, TwoCompaniesOfOneFileAndABadPath)
{
    const std::string sLib = FixturePath(kLib);
    ASSERT_EQ(1, PLAYVX_RegisterCompany("other", sLib.c_str()));
    // Registering checks only the length of the path, not whether the file exists, so this
    // succeeds and the failure shows when a port is opened.
    ASSERT_EQ(1, PLAYVX_RegisterCompany("nofile", (RdxModuleDir() + "/gat669/none/libgat669_none.so").c_str()));
    int nA = -1;
    int nB = -1;
    // This company was never registered here, so its key serves as the default path and the entry
    // is made once the port object exists.
    ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nA));
    ASSERT_EQ(1, PLAYVX_GetPort("other", 0, &nB));
    // Loading one file twice gives the same handle, but each entry keeps a load of its own.
    EXPECT_EQ(Handle("test"), Handle("other"));
    {
        COutputOrder tLog;
        int nC = -1;
        EXPECT_EQ(0, PLAYVX_GetPort("nofile", 0, &nC));
        EXPECT_EQ(1u, CountLines(tLog, "load gat669_xxx.dll failed:"));
        EXPECT_EQ(1u, CountLines(tLog, "gat669: load dll:"));
        // Null rather than -1: a failed load leaves the registered entry in place, still without a
        // library.
        EXPECT_EQ(nullptr, Handle("nofile"));
    }
    // Both ports must go first, because a clean-up with a port open leaves the registry alone.
    PLAYVX_FreePort(nA);
    PLAYVX_FreePort(nB);
    PLAYVX_Cleanup();
    // Both entries must have closed their load; one missing close would keep the file mapped.
    EXPECT_FALSE(Mapped(sLib));
    ASSERT_EQ(1, PLAYVX_Startup());
}

TEST_F(Gat669Registry, TwoConcurrentFreesDestroyTheProxyOnce)
{
    typedef int (*PFCount)(const char *);
    int nPort = -1;
    // The library stays loaded between rounds because the registry holds it, so its counter runs
    // on: 1 after the first round and 50 after the last. A second destruction in any round would
    // put the counter ahead of i + 1.
    for (int i = 0; i < 50; i++) {
        ASSERT_EQ(1, PLAYVX_GetPort("test", 0, &nPort));
        FreePortFromTwoThreads(nPort);
        // The lookup works after the port is gone because the registry, not the port, keeps the
        // library loaded.
        PFCount pf = reinterpret_cast<PFCount>(dlsym(Handle("test"), "GatTestCount"));
        ASSERT_NE(nullptr, pf);
        ASSERT_EQ(i + 1, pf("GAT669_Clear"));
    }
    EXPECT_EQ(0, RdxPortCount());
}

TEST_F(Gat669Registry, ConsoleCommandsAnswerInASession)
{
    // The login is handed to the console only while the platform is being brought up, so the
    // engine has to go down before the new login is set and then start again.
    PLAYVX_Cleanup();
    RdxSetConsoleLogin("admin", "Gat-console-pw");
    ASSERT_EQ(1, PLAYVX_Startup());
    ASSERT_NE(0, UlxTelPort());
    {
        CTelClient tClient(UlxTelPort());
        ASSERT_TRUE(tClient.Connected());
        tClient.ReadUntil("Username:");
        tClient.Send("admin\r\n");
        tClient.ReadUntil("Password:");
        tClient.Send("Gat-console-pw\r\n");
        const std::string sPrompt = "DEROVIZUVR_DLL->";
        // Reading up to the prompt first means the next read holds only the answer to the command
        // sent after it.
        tClient.ReadUntil(sPrompt);
        tClient.Send("gat669ver\r\n");
        const std::string sVer = tClient.ReadUntil(sPrompt);
        // The date is the one on which this test file was compiled, so the module must have been
        // compiled on the same day.
        EXPECT_NE(std::string::npos, sVer.find(std::string("gat669 ver:compile time:") + __DATE__)) << sVer;
        tClient.Send("gat669help\r\n");
        const std::string sHelp = tClient.ReadUntil(sPrompt);
        EXPECT_NE(std::string::npos, sHelp.find("gat669ver()")) << sHelp;
    }
    RdxSetConsoleLogin("admin", "");
}
