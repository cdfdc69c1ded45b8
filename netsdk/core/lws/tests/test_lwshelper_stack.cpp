// The WebSocket client layer's stacks, TLS trust and debug commands.
#include <gtest/gtest.h>

#include <libwebsockets.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#endif
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/settings/netsdkglobal.h"
#include "httppeer.h"
#include "lwspeer_fixture.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcmd.h"

namespace {
// pfBreak spoils one thing in a valid parameter set, so a refusal can be traced to that change.
// Lambdas without captures convert to this pointer type.
struct TBadParam {
    const char *szWhy;
    void (*pfBreak)(TLwsHelperClientParam *);
};

TEST(LwsStack, RefusedParametersTakeNoRecord)
{
    CLwsEvents tEvents;
    TLwsHelperClientParam tGood = LwsTestParam(&tEvents);
    HLwsHelperClient hFirst = nullptr;
    // Making and freeing a stack shows which record is handed out first; its handle is compared
    // again after the refused calls.
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&tGood, &hFirst));
    LwsHelperClientUninit(hFirst);

    const TBadParam atCases[] = {
        {"no subprotocol", [](TLwsHelperClientParam *p) { p->nProtoNum = 0; }},
        {"four subprotocols", [](TLwsHelperClientParam *p) { p->nProtoNum = 4; }},
        {"empty name", [](TLwsHelperClientParam *p) { p->atProtos[0].achProtoName[0] = '\0'; }},
        {"no callback", [](TLwsHelperClientParam *p) { p->atProtos[0].pfMsgCB = nullptr; }},
        {"second entry without callback",
         [](TLwsHelperClientParam *p) {
             // The entry gets a name, but its callback is still null from the clearing in
             // LwsTestParam.
             p->nProtoNum = 2;
             strcpy(p->atProtos[1].achProtoName, "other");
         }},
    };
    for (const auto &t : atCases) {
        // A fresh copy for each case, so that one case's damage does not carry over to the next.
        TLwsHelperClientParam tBad = tGood;
        t.pfBreak(&tBad);
        HLwsHelperClient h = nullptr;
        EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientInit(&tBad, &h)) << t.szWhy;
        EXPECT_EQ(nullptr, h) << t.szWhy;
    }
    HLwsHelperClient h = nullptr;
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientInit(nullptr, &h));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientInit(&tGood, nullptr));
    // The first record is still the free one.
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&tGood, &h));
    // Had a refused call kept its record, this stack would have landed on another one and the
    // handles would differ.
    EXPECT_EQ(hFirst, h);

    // Calls on a stack refuse bad arguments without touching it.
    int32_t nID = -1;
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnPrepare(h, "127.0.0.1", 1, "/", "unknown", &nID));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnPrepare(h, nullptr, 1, "/", "tessel-cgi", &nID));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnPrepare(h, "127.0.0.1", 1, "/", "tessel-cgi", nullptr));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnPrepareEx(h, nullptr, &nID));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnStart(nullptr, 0));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnStart(h, -1));
    // nID lives on the stack of this function and must not be released; it serves just as a
    // non-null data pointer.
    EXPECT_EQ(nullptr, LwsHelperClientCreateMsgToSend(h, 0, &nID, 4, nullptr));  // data without a release
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientAddMsgToSendList(h, 0, nullptr));
    // Points 8 bytes into a real record, so a check that the address merely lies within the
    // records would let it through.
    HLwsHelperClient hForged = reinterpret_cast<HLwsHelperClient>(reinterpret_cast<char *>(h) + 8);
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnPrepare(hForged, "127.0.0.1", 1, "/", "tessel-cgi", &nID));
    // A missing path is accepted, unlike a missing address. The slot is prepared without being
    // started, and destroying the stack below ends it.
    EXPECT_EQ(APP_OK, LwsHelperClientConnPrepare(h, "127.0.0.1", 1, nullptr, "tessel-cgi", &nID));
    EXPECT_EQ(0, nID);
    LwsHelperClientUninit(h);
    LwsHelperClientUninit(nullptr);  // logged and ignored
}

TEST(LwsStack, AllRecordsInUseRefusesTheNextAndAFreedOneIsTakenAgain)
{
    CLwsEvents tEvents;
    TLwsHelperClientParam t = LwsTestParam(&tEvents);
    std::vector<HLwsHelperClient> vStacks;
    // Filling up to the exact count works only when no other stack exists, so each test in this
    // process has to destroy its own.
    for (int i = 0; i < LWS_HELPER_CLIENT_STACK_NUM; i++) {
        HLwsHelperClient h = nullptr;
        ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &h)) << i;
        vStacks.push_back(h);
    }
    HLwsHelperClient hMore = nullptr;
    EXPECT_EQ(APP_ERR_FAILED, LwsHelperClientInit(&t, &hMore));
    // Frees a record in the middle. As the one free record it must be what the next call returns,
    // so the handles have to match.
    LwsHelperClientUninit(vStacks[100]);
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &hMore));
    EXPECT_EQ(vStacks[100], hMore);
    // hMore equals vStacks[100], so this loop frees it too and a separate call would free it
    // twice.
    for (HLwsHelperClient h : vStacks) {
        LwsHelperClientUninit(h);
    }
}

// One combination of server certificate and client trust. bWrongName matters only when
// bSelfSignedServer is false, because the self-signed certificate is chosen first.
struct TTlsCase {
    const char *szWhy;
    bool bSelfSignedServer;
    bool bWrongName;
    bool bStackCa;    // the stack names the test CA
    bool bLayerCa;    // the layer's setting names it
    bool bAllowSelf;
    int32_t eExpect;
};

class LwsTls : public ::testing::TestWithParam<TTlsCase> {};

TEST_P(LwsTls, TrustDecidesTheConnection)
{
    const TTlsCase &c = GetParam();
    const TTestCerts &tCerts = TestCerts();
    CLwsPeer tPeer;
    const std::string &strCert = c.bSelfSignedServer ? tCerts.strSelf : (c.bWrongName ? tCerts.strWrongName : tCerts.strGood);
    const std::string &strKey =
        c.bSelfSignedServer ? tCerts.strSelfKey : (c.bWrongName ? tCerts.strWrongNameKey : tCerts.strGoodKey);
    ASSERT_TRUE(tPeer.Start({"--cert", strCert, "--key", strKey}));
    // This setting is shared by the whole layer, so each case sets it explicitly, to null when the
    // case does not use it.
    LwsHelperSetCaFilePath(c.bLayerCa ? tCerts.strCa.c_str() : nullptr);
    CLwsEvents tEvents;
    TLwsHelperClientParam t = LwsTestParam(&tEvents, true, c.bStackCa ? tCerts.strCa.c_str() : nullptr, c.bAllowSelf);
    HLwsHelperClient h = nullptr;
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &h));
    // Reset before the connection is made. The case that relies on the setting still expects
    // success, so the path has to be taken up while the stack is created.
    LwsHelperSetCaFilePath(nullptr);
    TLwsHelperConnParam tConn = {"127.0.0.1", tPeer.Port(), "/push1", "tessel-cgi", 1};
    int32_t nID = -1;
    ASSERT_EQ(APP_OK, LwsHelperClientConnPrepareEx(h, &tConn, &nID));
    ASSERT_EQ(APP_OK, LwsHelperClientConnStart(h, nID));
    EXPECT_TRUE(tEvents.WaitCount(c.eExpect, 1, 10000)) << c.szWhy;
    // The opposite outcome must not have been reported as well.
    int32_t eOther = c.eExpect == LWS_HELPER_C_EVENT_CONN_OK ? LWS_HELPER_C_EVENT_CONN_ERR : LWS_HELPER_C_EVENT_CONN_OK;
    EXPECT_EQ(0u, tEvents.Count(eOther)) << c.szWhy;
    if (c.eExpect == LWS_HELPER_C_EVENT_CONN_OK) {
        // A message from the peer proves that the encrypted connection carries data, beyond the
        // handshake.
        EXPECT_TRUE(tEvents.WaitCount(LWS_HELPER_C_EVENT_RECEIVE_DATA, 1)) << c.szWhy;
    }
    LwsHelperClientUninit(h);
}

// The flags follow the struct's order: self-signed server, wrong name, CA from the stack, CA from
// the layer, self-signed allowed. The refused self-signed row names the test CA and the allowed
// row names none, so the permission alone makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Trust, LwsTls,
    ::testing::Values(TTlsCase{"test CA named by the stack", false, false, true, false, false, LWS_HELPER_C_EVENT_CONN_OK},
                      TTlsCase{"test CA named by the layer's setting", false, false, false, true, false,
                               LWS_HELPER_C_EVENT_CONN_OK},
                      TTlsCase{"test CA unknown", false, false, false, false, false, LWS_HELPER_C_EVENT_CONN_ERR},
                      TTlsCase{"certificate for another address", false, true, true, false, false,
                               LWS_HELPER_C_EVENT_CONN_ERR},
                      TTlsCase{"self-signed refused", true, false, true, false, false, LWS_HELPER_C_EVENT_CONN_ERR},
                      TTlsCase{"self-signed allowed", true, false, false, false, true, LWS_HELPER_C_EVENT_CONN_OK}));

// AddressSanitizer replaces the allocator, so glibc's own statistics would not count its blocks;
// each build asks the allocator it really uses.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Creates and destroys a stack without connecting, so the heap test measures the cost of the TLS
// setup alone.
void TlsStackCycle(const char *szCa)
{
    CLwsEvents tEvents;
    TLwsHelperClientParam t = LwsTestParam(&tEvents, true, szCa);
    HLwsHelperClient h = nullptr;
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &h));
    LwsHelperClientUninit(h);
}

TEST(LwsStack, TlsStacksMadeAndFreedLeaveNothingBehind)
{
    // Every TLS stack (each login's push channel) once left about 150 bytes in OpenSSL for good.
    const std::string &strCa = TestCerts().strCa;
    // OpenSSL fills caches of its own the first times a TLS context is made and freed.
    for (int nRound = 0; nRound < 2; nRound++) {
        // Even rounds name a CA file and odd ones pass null, so both ways of setting up trust are
        // warmed up before the measurement.
        for (int i = 0; i < 10; i++) {
            TlsStackCycle(i % 2 == 0 ? strCa.c_str() : nullptr);
        }
        LwsHelperClientCleanup();
    }
    // Read straight after a cleanup, as is the second reading, so what the cleanup releases does
    // not count as growth.
    const size_t nBefore = HeapInUse();
    const int kCycles = 200;
    for (int i = 0; i < kCycles; i++) {
        TlsStackCycle(i % 2 == 0 ? strCa.c_str() : nullptr);
    }
    LwsHelperClientCleanup();
    // Converted to double before subtracting, because the heap may have shrunk and an unsigned
    // difference would wrap to a huge number.
    const double dPerCycle = (static_cast<double>(HeapInUse()) - static_cast<double>(nBefore)) / kCycles;
    // The margin allows just under 3200 bytes over 200 stacks, while a loss of 150 bytes each
    // would add up to 30000.
    EXPECT_LT(dPerCycle, 16.0) << "bytes left on the heap per stack";
}

TEST(LwsStack, ACaFileRewrittenIsWhatTheNextStackTrusts)
{
    const TTestCerts &tCerts = TestCerts();
    CLwsPeer tPeer;
    ASSERT_TRUE(tPeer.Start({"--cert", tCerts.strGood, "--key", tCerts.strGoodKey}));
    // The same path is used for all three contents, so trust remembered by file name alone would
    // give a wrong answer.
    const std::string strCa = ::testing::TempDir() + "/lws_rewritten_ca.pem";
    // Both streams close when the lambda returns, so the new content is written out before the
    // next stack reads the file.
    auto Copy = [&](const std::string &strFrom) {
        std::ifstream tIn(strFrom, std::ios::binary);
        std::ofstream tOut(strCa, std::ios::binary | std::ios::trunc);
        tOut << tIn.rdbuf();
    };
    // Makes a new stack for each call, since the question is what a stack created after the
    // rewrite trusts.
    auto Connects = [&]() {
        CLwsEvents tEvents;
        TLwsHelperClientParam t = LwsTestParam(&tEvents, true, strCa.c_str());
        HLwsHelperClient h = nullptr;
        EXPECT_EQ(APP_OK, LwsHelperClientInit(&t, &h));
        TLwsHelperConnParam tConn = {"127.0.0.1", tPeer.Port(), "/push1", "tessel-cgi", 1};
        int32_t nID = -1;
        EXPECT_EQ(APP_OK, LwsHelperClientConnPrepareEx(h, &tConn, &nID));
        EXPECT_EQ(APP_OK, LwsHelperClientConnStart(h, nID));
        // Any event ends the wait, as success and failure are both valid answers here; the limit
        // is 1000 polls of 10 ms, about 10 s.
        for (int i = 0; i < 1000 && tEvents.All().empty(); i++) {
            usleep(10000);
        }
        const bool bOk = tEvents.Count(LWS_HELPER_C_EVENT_CONN_OK) == 1;
        // Exactly one error must go with a failed connection, so a wait that ran out without any
        // event is not mistaken for a refusal.
        EXPECT_EQ(bOk ? 0u : 1u, tEvents.Count(LWS_HELPER_C_EVENT_CONN_ERR));
        // Destroyed before the lambda returns, because the stack's callback writes into the local
        // tEvents.
        LwsHelperClientUninit(h);
        return bOk;
    };
    Copy(tCerts.strSelf);  // a certificate that signed nothing the peer shows
    EXPECT_FALSE(Connects());
    Copy(tCerts.strCa);
    EXPECT_TRUE(Connects());
    // Going back shows that trust is also withdrawn, not just added.
    Copy(tCerts.strSelf);
    EXPECT_FALSE(Connects());
    LwsHelperClientCleanup();
    unlink(strCa.c_str());
}

TEST(LwsDebug, LogCommandsChangeTheLevelsAndRefuseNegativeOnes)
{
    CLwsEvents tEvents;
    TLwsHelperClientParam t = LwsTestParam(&tEvents);
    HLwsHelperClient h = nullptr;
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &h));  // registers the module and the commands
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_LWSHELPER);
    EXPECT_STREQ("[LwsHelper]", ptMod->achName);
    // Expects the initial level, so a test that changes it has to put it back, as this one does
    // further down.
    EXPECT_EQ(2, ptMod->nForwardLevel);

    PFUlxCmd pfLog = UlxCmdFind(NETSDK_MODULE_NAME, "lwshelperlog");
    ASSERT_NE(nullptr, pfLog);
    // A negative level gives 1 and changes nothing, even though the second level is valid.
    EXPECT_EQ(1, pfLog(-1, 3, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(2, ptMod->nForwardLevel);
    EXPECT_EQ(0, pfLog(4, 5, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(4, ptMod->nForwardLevel);
    EXPECT_EQ(5, ptMod->nStdoutLevel);
    EXPECT_NE(nullptr, UlxCmdFind(NETSDK_MODULE_NAME, "lwshelperclientshow"));
    EXPECT_EQ(0, lwshelperclientshow());
    // Puts the levels back for the tests that follow in this process.
    lwshelperlog(2, 2);

    // The rows show that an argument selects particular levels instead of a growing range: 1 shows
    // LLL_INFO but hides LLL_ERR. An argument of 9 is accepted and hides LLL_ERR, as 0 does.
    struct {
        int32_t nArg;
        int nLevel;
        bool bVisible;
    } atCases[] = {{9, LLL_ERR, false}, {0, LLL_ERR, false}, {1, LLL_INFO, true}, {1, LLL_ERR, false},
                   {3, LLL_NOTICE, true}, {3, LLL_DEBUG, false}, {4, LLL_DEBUG, true}};
    PFUlxCmd pfLws = UlxCmdFind(NETSDK_MODULE_NAME, "lwslog");
    ASSERT_NE(nullptr, pfLws);
    for (const auto &c : atCases) {
        EXPECT_EQ(0, pfLws(c.nArg, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(c.bVisible, lwsl_visible(c.nLevel) != 0) << c.nArg << " " << c.nLevel;
    }
    // This command has its own numbering: 1 shows notices and hides LLL_INFO, whereas lwslog(1)
    // shows LLL_INFO.
    EXPECT_EQ(0, lwshelperlwslog(1));
    EXPECT_TRUE(lwsl_visible(LLL_NOTICE));
    EXPECT_FALSE(lwsl_visible(LLL_INFO));
    EXPECT_EQ(0, lwshelperlwslog(7));
    EXPECT_FALSE(lwsl_visible(LLL_ERR));
    // Leaves the library's log quiet for later tests; the table above checked that 0 hides even
    // errors.
    lwslog(0);
    LwsHelperClientUninit(h);
}

TEST(LwsDebug, TraceFileGetsOneLinePerStackAndPreparedConnectionUnderItsSetting)
{
    char achDir[] = "/tmp/lwstraceXXXXXX";
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(nullptr, mkdtemp(achDir));
    // The directory "sub" does not exist yet, so the test also needs the layer to create it.
    std::string strPath = std::string(achDir) + "/sub/lws-websockets.log";
    LwsHelperSetTraceFilePath(strPath.c_str());
    char achBack[256];
    LwsHelperGetTraceFilePath(achBack, sizeof(achBack));
    EXPECT_EQ(strPath, achBack);
    CLwsEvents tEvents;
    TLwsHelperClientParam t = LwsTestParam(&tEvents);
    HLwsHelperClient h = nullptr;
    ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &h));
    int32_t nID = -1;
    // Preparing is enough for the connection's line; the connection is not started, so nothing has
    // to listen on 4321.
    ASSERT_EQ(APP_OK, LwsHelperClientConnPrepare(h, "127.0.0.1", 4321, "/", "tessel-cgi", &nID));
    LwsHelperClientUninit(h);
    // Null restores the default path. It is done before the content checks, so later stacks in
    // this process do not write into the temporary file.
    LwsHelperSetTraceFilePath(nullptr);
    LwsHelperGetTraceFilePath(achBack, sizeof(achBack));
    EXPECT_STREQ(LWS_HELPER_DEFAULT_TRACE_FILE, achBack);

    std::ifstream tIn(strPath);
    std::stringstream ss;
    ss << tIn.rdbuf();
    std::string strText = ss.str();
    // Pointer values differ from run to run, so the checks stop at their "0x" prefix.
    EXPECT_NE(std::string::npos, strText.find("] ptCurLwsStack:0x")) << strText;
    EXPECT_NE(std::string::npos, strText.find("] wServPort:4321 | ptWsiInf->hMsgToSend:0x")) << strText;
    EXPECT_EQ('[', strText[0]);
    // rmdir removes empty directories only, so the file goes first, then the inner directory, then
    // the outer one.
    unlink(strPath.c_str());
    rmdir((std::string(achDir) + "/sub").c_str());
    rmdir(achDir);
}
}  // namespace
