// Vendor play adapters: found in the key's folder, loaded once per port and
// freed once per port, and kept away from the calls of the engine's own kind.
#include <limits.h>

#include <string>
#include <vector>

#include "adaptertest.h"
#include "core/api/rdxcompany.h"
#include "testproxy.h"

namespace {
typedef int (*PFCount)(const char *);

const char *const kDh = "dh/libplayadapterdh.so";

class VendorAdapter : public CEngineCase {
protected:
    // Gives an empty string when the directory cannot be read.
    static std::string Cwd()
    {
        char ach[PATH_MAX];
        return getcwd(ach, sizeof(ach)) != nullptr ? ach : "";
    }
    // Asks the adapter library itself how often one of its entry points was called. The answer is
    // -1 when the counter cannot be found, so a library that is not there is not mistaken for zero
    // calls.
    static int Count(const char *szName)
    {
        PFCount pf = FixtureEntry<PFCount>(FixturePath(kDh), "AdapterTestCount");
        return pf != nullptr ? pf(szName) : -1;
    }
};
}  // namespace

TEST_F(VendorAdapter, MissingLibraryOrCreateCallOpensNothing)
{
    struct {
        // The two keys fail at different stages: "hk" when its library is to be loaded, "td" when
        // the create call is looked up in a library.
        const char *szKey;
        const char *szFile;
        const char *szLine;
    } const atCase[] = {
        {"hk", "hk/libplayadapterhk.so", "new hk failed"},
        {"td", "td/libplayadaptertd.so", "found createDecoder failed"},
    };
    const std::string sCwd = Cwd();
    for (const auto &c : atCase) {
        COutputOrder tLog;
        int nPort = -5;
        EXPECT_EQ(0, PLAYVX_GetPort(c.szKey, 0, &nPort)) << c.szKey;
        EXPECT_EQ(1u, CountLines(tLog, c.szLine)) << c.szKey;
        // The space after the key makes the whole key match, not just its beginning.
        EXPECT_EQ(1u, CountLines(tLog, std::string("start to create ") + c.szKey + " ")) << c.szKey;
        EXPECT_EQ(0, RdxPortCount()) << c.szKey;
        // A failed try gives its load back.
        EXPECT_FALSE(Mapped(FixturePath(c.szFile))) << c.szKey;
    }
    // Compared once after both failures, so neither may leave the process in another directory.
    EXPECT_EQ(sCwd, Cwd());
}

TEST_F(VendorAdapter, TwoPortsLoadAndFreeTheLibraryTwice)
{
    const std::string sCwd = Cwd();
    const std::string sLib = FixturePath(kDh);
    // A library left loaded earlier would bring its old counters and loads along, and the exact
    // counts below would no longer hold.
    ASSERT_FALSE(Mapped(sLib));
    int nFirst = -1;
    int nSecond = -1;
    ASSERT_EQ(1, PLAYVX_GetPort("dh", 0, &nFirst));
    ASSERT_EQ(1, PLAYVX_GetPort("dh", 1, &nSecond));
    EXPECT_NE(nFirst, nSecond);
    EXPECT_TRUE(Mapped(sLib));
    EXPECT_EQ(2, Count("createDecoder"));
    // The adapter is not told the engine's port number.
    EXPECT_EQ(0, Count("SetPort"));
    // The owner marker is the library's handle.
    void *h = dlopen(sLib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing new, but a handle it returns still counts as one more load. It
    // must be closed again, or the library would stay mapped after the second port is freed.
    ASSERT_NE(nullptr, h);
    IDevProxy *p = nullptr;
    ASSERT_TRUE(CheckDecoder(&p, nFirst));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), p->m_dwOwner);
    dlclose(h);
    EXPECT_EQ(sCwd, Cwd());

    PLAYVX_FreePort(nFirst);
    // The counter can still be read here because the second port keeps the library loaded. After
    // the next free it is gone, so only the mapping is checked there.
    EXPECT_EQ(1, Count("deleteDecode"));
    EXPECT_TRUE(Mapped(sLib));  // the other port's load holds it
    PLAYVX_FreePort(nSecond);
    EXPECT_FALSE(Mapped(sLib));
    EXPECT_EQ(0, RdxPortCount());
}

TEST_F(VendorAdapter, CallsOfTheOwnKindNeverReachTheAdapter)
{
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort("dh", 0, &nPort));
    {
        COutputOrder tLog;
        // An unlikely start value shows that the refused call leaves the caller's variable
        // untouched.
        int nMode = -3;
        EXPECT_EQ(0, PLAYVX_ConfigRenderState(nPort, 1, 1));
        EXPECT_EQ(0, PLAYVX_GetDrawMode(nPort, &nMode));
        EXPECT_EQ(-3, nMode);
        EXPECT_EQ(0, PLAYVX_SetTSSampleRate(nPort, 0, 90000));
        EXPECT_EQ(1, PLAYVX_ClearWindow(nPort, 0));
        // Four calls were made but only two lines are expected: not each of them reports the
        // refusal in the log.
        EXPECT_EQ(2u, CountLines(tLog, "only vexa supportted"));
    }
    EXPECT_EQ(0, Count("ConfigRenderState"));
    EXPECT_EQ(0, Count("SetTSSampleRate"));
    // Calls every kind serves do reach it.
    EXPECT_EQ(1, PLAYVX_SetDecodeDelay(nPort, 100, 0, 100));
    // Shows that the counter does count, which gives the zeros above their meaning.
    EXPECT_EQ(1, Count("SetDecodeDelay"));
    PLAYVX_FreePort(nPort);
}

TEST_F(VendorAdapter, AFullTableDestroysTheNewObjectAndGivesTheLoadBack)
{
    // Takes up the whole port table. The vector keeps its size from here on, so the addresses that
    // are registered stay valid.
    std::vector<CTestProxy> tOthers(RDX_MAX_PORTS);
    for (CTestProxy &t : tOthers) {
        ASSERT_GE(PlayPortRegister(&t), 0);
    }
    int nPort = 7;
    EXPECT_EQ(0, PLAYVX_GetPort("dh", 0, &nPort));
    // The caller's 7 must be overwritten, so a failed open leaves no number that looks like a
    // port.
    EXPECT_EQ(-1, nPort);
    EXPECT_FALSE(Mapped(FixturePath(kDh)));
    // The objects die with the vector at the end of the test, so they have to leave the table
    // before that.
    for (CTestProxy &t : tOthers) {
        PlayPortUnregister(&t);
    }
}
