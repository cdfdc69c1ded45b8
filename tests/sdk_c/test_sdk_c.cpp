// Runs the C program of the public header against the demo recorder, linked with libcorvalink.so as shipped.
#include <stdio.h>
#include <sys/wait.h>

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "recsim_fixture.h"
#include "testpaths.h"

namespace {
// Judges the shared library from outside the test's process: one test runs the C client and
// compares the requests the recorder saw, the other reads the library's symbol table. Both go
// through this shell runner, which returns the exit code and appends the program's output, errors
// included, so a failed expectation can show it.
int RunProgram(const std::string &strCmd, std::string *pstrOut)
{
    FILE *p = popen((strCmd + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return -1;
    }
    char ach[4096];
    size_t n;
    // Reading to the end before pclose keeps a program with much output from blocking on a full
    // pipe.
    while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
        pstrOut->append(ach, n);
    }
    const int nStatus = pclose(p);
    // A program killed by a signal has no exit code; -1 keeps it apart from a success.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
}  // namespace

TEST(SdkFromC, LoginPassThroughCommandAndLogout)
{
    CRecSim tRec;
    ASSERT_TRUE(tRec.Start()) << tRec.LastError();
    std::string strOut;
    EXPECT_EQ(0, RunProgram(BinaryPath("tests/sdk_c/sdk_c_client") + " " + std::to_string(tRec.Port()), &strOut)) << strOut;
    std::vector<std::string> vPaths;
    for (const auto &tReq : tRec.Requests()) {
        // Paths are kept in arrival order, because the comparison below is about the sequence too.
        if (tReq["path"] != "/nvrcgi/system/State") {  // the state thread's query may come in between
            vPaths.push_back(tReq["path"]);
        }
    }
    // GetCurLang stands here once although the client sends the command twice: the try without a
    // session is refused before it reaches the recorder. Doubled slashes are compared as sent.
    const std::vector<std::string> vExpect = {"//nvrcgi//system//GetAuthenticationid", "/nvrcgi/system/Login",
                                              "/nvrcgi/system/GetCurLang", "/nvrcgi/chnmange/GetNvrChnList",
                                              "/nvrcgi/system/GetSysDevInfo", "/nvrcgi/system/GetSysBasicInfo",
                                              "/nvrcgi/system/Logout"};
    EXPECT_EQ(vExpect, vPaths);
    std::vector<nlohmann::json> v = tRec.Requests("/nvrcgi/system/GetCurLang");
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("session", v[0]["auth"]["result"]);
    EXPECT_NE(std::string::npos, strOut.find("<GetCurLangResp>")) << strOut;
    EXPECT_NE(std::string::npos, strOut.find("channel 1: Entrance")) << strOut;
    EXPECT_NE(std::string::npos, strOut.find("device: Demo recorder, 1.0.0 demo")) << strOut;
}

// The shared library gives its callers the API and the debug commands, nothing
// of its insides (no C++ symbols, no template instances).
TEST(SdkFromC, ExportsOnlyTheApiAndTheDebugCommands)
{
    std::string strOut;
    // Reads the dynamic symbols the library defines; those it merely imports are left out.
    ASSERT_EQ(0, RunProgram("nm -D --defined-only " + BinaryPath("netsdk/libcorvalink.so"), &strOut)) << strOut;
    const auto bAllowed = [](const std::string &s) {
        for (const char *pszPrefix : {"NET_", "App", "_App", "LwsHelper", "Ulx", "ulx", "netsdk", "lws"}) {
            // Searching backwards from position 0 can match only at the start, so a name with NET_
            // in its middle does not pass.
            if (s.rfind(pszPrefix, 0) == 0) {
                return true;
            }
        }
        return s == "IsUlxInitd" || s == "TimerShowAll" || s == "httpdump" || s == "wsdump";
    };
    std::set<std::string> setNames;
    std::istringstream tIn(strOut);
    std::string strAddr, strKind, strName;
    // Each line is address, kind and name. Undefined symbols have no address and would shift the
    // triples, so the filter in the command matters here.
    while (tIn >> strAddr >> strKind >> strName) {
        setNames.insert(strName);
        EXPECT_TRUE(bAllowed(strName)) << strName;
    }
    // The loop above would pass on an empty list; these names must really be there.
    for (const char *psz : {"NET_Init", "NET_Cleanup", "NET_LoginEx", "NET_Logout", "NET_SubscribeMsg", "NET_GetNvrChnList",
                            "NET_ChnStr2ChnId", "NET_GetNvrDevInfo", "NET_GetSysBaseParam", "NET_GetUserPermInfo",
                            "NET_ModifyUserPwd", "NET_GetLightUserListEx", "AppBaseInit",
                            "LwsHelperClientInit", "UlxInit", "UlxMemShow", "ulxsetloglev", "netsdkhelp", "wsdump",
                            "httpdump"}) {
        EXPECT_EQ(1u, setNames.count(psz)) << psz;
    }
}
