// The library's export table and its start-up pair.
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
    // dladdr returns 0 when it finds no library for the address; the empty path then fails the
    // test's first assertion.
    if (dladdr(reinterpret_cast<void *>(&DEC_Init), &tInfo) == 0 || tInfo.dli_fname == nullptr) {
        return "";
    }
    return tInfo.dli_fname;
}
}  // namespace

// Compares the names that nm lists for the loaded library with a fixed set, so a missing export
// fails the test just as an extra one does. A new call in the header needs its name added here.
TEST(PalvexTest, ExportsOnlyItsCalls)
{
    std::string strLib = LoadedLibraryPath();
    ASSERT_NE(strLib.find("libpalvex.so"), std::string::npos) << strLib;
    // -D reads the dynamic symbol table, and --defined-only leaves out the symbols the library
    // imports.
    std::string strCmd = "nm -D --defined-only '" + strLib + "'";
    FILE *pPipe = popen(strCmd.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::set<std::string> setNames;
    char achLine[512];
    while (fgets(achLine, sizeof(achLine), pPipe) != nullptr) {
        char achAddr[64], achType[8], achName[256];
        // A defined symbol's line has an address, a type and a name. Each width is one less than
        // its array, to leave room for the closing zero.
        if (sscanf(achLine, "%63s %7s %255s", achAddr, achType, achName) == 3) {
            setNames.insert(achName);
        }
    }
    ASSERT_EQ(pclose(pPipe), 0) << strCmd;
    // every call of the header, and nothing of what the library is built on
    const std::set<std::string> setWant = {
        "DEC_Init", "DEC_Cleanup", "DEC_StartPlayRtspTcp", "DEC_StartPlayRtspUdp", "DEC_StartPlayRtp",
        "DEC_StopPlay", "DEC_SetPlayCallBack", "DEC_SetIntellRuleInfoCallBack", "DEC_PausePlay", "DEC_ResumePlay",
        "DEC_ResetDecBuffer", "DEC_RedrawLastFrame", "DEC_VerticalSyncEnable", "DEC_PlayAudio", "DEC_SetAudioVolume",
        "DEC_LocalSnapshot", "DEC_StartLocalRecord", "DEC_StopLocalRecord", "DEC_IsLocalRecording",
        "DEC_SetOsdParam", "DEC_SetDisplayRegion", "DEC_GetDecStatistics", "DEC_GetDecStatisticsEx",
        "DEC_StartAudioCaptureAndSend", "DEC_IsAudioCapture", "DEC_StopAudioCaptureAndSend",
        "DEC_StartRecDownloadTcp", "DEC_StartRecDownloadRtp", "DEC_StopRecDownload", "DEC_StartRecDownloadFtp",
        "DEC_GetRecDownloadFtpState", "DEC_StopRecDownloadFtp"};
    EXPECT_EQ(setWant, setNames);
}

TEST(PalvexTest, StartAndStopAreRepeatable)
{
    EXPECT_EQ(DEC_Cleanup(), 0);  // before any start
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
    // More stops than starts must still return 0, and a new start must work after them.
    EXPECT_EQ(DEC_Cleanup(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
    EXPECT_EQ(DEC_Init(), 0);
    EXPECT_EQ(DEC_Cleanup(), 0);
}
