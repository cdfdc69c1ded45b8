// The stand-in's export table and its start-up pair.
#include <dlfcn.h>
#include <stdio.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "palvex.h"

namespace {
// The file the dynamic loader mapped DEC_Init from.
std::string LoadedLibraryPath()
{
    Dl_info tInfo{};
    if (dladdr(reinterpret_cast<void *>(&DEC_Init), &tInfo) == 0 || tInfo.dli_fname == nullptr) {
        return "";
    }
    return tInfo.dli_fname;
}
}  // namespace

TEST(PalvexTest, ExportsExactlyTheStartUpPair)
{
    std::string strLib = LoadedLibraryPath();
    ASSERT_NE(strLib.find("libpalvex.so"), std::string::npos) << strLib;
    std::string strCmd = "nm -D --defined-only '" + strLib + "'";
    FILE *pPipe = popen(strCmd.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::set<std::string> setNames;
    char achLine[512];
    while (fgets(achLine, sizeof(achLine), pPipe) != nullptr) {
        char achAddr[64], achType[8], achName[256];
        if (sscanf(achLine, "%63s %7s %255s", achAddr, achType, achName) == 3) {
            setNames.insert(achName);
        }
    }
    ASSERT_EQ(pclose(pPipe), 0) << strCmd;
    EXPECT_EQ(setNames, (std::set<std::string>{"DEC_Cleanup", "DEC_Init"}));
}

TEST(PalvexTest, StartAndStopAreRepeatable)
{
    EXPECT_EQ(DEC_Cleanup(), 0);  // before any start
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
}
