// libmediastowdll.so as shipped: what it exports, its console on port 2600,
// and a C program that only uses dlopen and dlsym writing and reading back
// one MP4 and one ASF recording that ffprobe reads.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "asf_fixture.h"
#include "disc_fixture.h"
#include "telclient.h"
#include "tmuxsession.h"
#include "ownlisteners.h"
#include "testpaths.h"

namespace {

// Checks the built library from the outside, as a program without its headers would meet it. The
// symbol test reads the dynamic symbol table as text, the console test loads the library into this
// process and talks to it over loopback, and the last test hands the library's path to a separate
// client program. That program's printed report is parsed and held against what ffprobe counts.
// The tests match printed text, so a change of wording in the library or in the client's report
// makes them fail.
std::string LibraryPath()
{
    return BinaryPath("mediafile/libmediastowdll.so");
}

// Works in both directions: the loop over nm's output rejects a name outside the allowed set, and
// the list further down demands names that must be there. Either check alone would miss the other
// kind of mistake.
TEST(MediastowDll, ExportsOnlyTheApiAndTheDebugCommands)
{
    int nStatus = -1;
    std::string strOut = RunCapture("nm -D --defined-only '" + LibraryPath() + "'", &nStatus);
    ASSERT_EQ(0, nStatus) << strOut;
    // Calling rfind with position 0 matches only at the start of the name. asflibhelp passes
    // through the prefix asf, while setasfprint has asf at offset 3 and so must be named in full
    // below.
    const auto bAllowed = [](const std::string &s) {
        for (const char *psz : {"File_", "VxmFile_", "vxmfile", "asf", "Ulx", "ulx"}) {
            if (s.rfind(psz, 0) == 0) {
                return true;
            }
        }
        return s == "setasfprint" || s == "mp4libversion" || s == "IsUlxInitd" || s == "TimerShowAll";
    };
    std::set<std::string> setNames;
    std::istringstream tIn(strOut);
    std::string strAddr, strKind, strName;
    // nm prints address, kind and name for a defined symbol, so the extraction takes three words
    // per symbol and ignores line ends.
    while (tIn >> strAddr >> strKind >> strName) {
        setNames.insert(strName);
        EXPECT_TRUE(bAllowed(strName)) << strName;
    }
    // The spellings, odd ones included, are the names that callers pass to dlsym, so correcting
    // one in the library would break those callers.
    for (const char *psz :
         {"VxmFile_Open", "VxmFile_OpenByType", "File_Open", "File_SetASFFileProperty", "File_SetContentProperty",
          "File_AddStream", "File_SetMp4MdatSize", "File_SetMp4BufferSize", "File_BeginWriting", "File_WriteSample",
          "File_EndWriting", "File_Close", "File_AddDropFrameTime", "File_SetMoovFreq", "File_UpdateIndex",
          "File_Create_FixFile", "File_FixFile", "File_Release_FixFile", "File_Create_Read", "File_Create_ReadByType",
          "File_Open_Read", "File_GetASFFileProPerty", "File_CopyRight", "File_GetStreamTotal",
          "File_GetStreamPropertyRelativeFieldLenth", "File_GetStreamPropertyByIndex", "File_SetPlayRate",
          "File_Start", "File_GetNextFrame", "File_GetLastKeyFrameTime", "File_GetLastVideoFrameTime", "File_Pause",
          "File_Resume", "File_Stop", "File_Close_Read", "File_Release_Read", "File_VxmFileStartUp",
          "File_VxmFileCleanUp", "vxmfilehelp", "vxmfiledebugon", "vxmfiledebugoff", "vxmfiletimeron",
          "vxmfiletimeroff", "vxmfiledebug", "asferrdebug", "asfmem", "setasfprint", "asffileinfo", "asfdebuginfo",
          "asflibversion", "asflibhelp", "mp4libversion", "UlxMemShow", "ulxsetloglev"}) {
        EXPECT_EQ(1u, setNames.count(psz)) << psz;
    }
}

// A console session with the library started through its own API.
TEST(MediastowDll, ConsoleRunsTheLibrarysCommands)
{
    // RTLD_NOW resolves the library's function references at load, so a missing one fails here
    // with dlerror's text and not later in a call. RTLD_LOCAL keeps its symbols out of the lookup
    // for objects loaded afterwards.
    void *pLib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, pLib) << dlerror();
    auto pfStart = reinterpret_cast<void (*)()>(dlsym(pLib, "File_VxmFileStartUp"));
    auto pfClean = reinterpret_cast<void (*)()>(dlsym(pLib, "File_VxmFileCleanUp"));
    ASSERT_TRUE(pfStart && pfClean);
    // grep succeeds when ss lists a listener, so a non-zero result means the port is free. This
    // has to run before pfStart, because afterwards the library's own console would be the
    // listener found.
    const bool bFree = system("ss -Htln 'sport = :2600' | grep -q .") != 0;
    pfStart();
    // 2600 unless another process holds it; then the console took the first free port.
    int nPort = 0;
    // Takes the first listener from 2500 to 7999 but lets 2600 replace it. With 2501 and 2600 the
    // result is 2600 in either order; ports outside the range are ignored.
    for (int n : OwnLoopbackListeners()) {
        if (n >= 2500 && n <= 7999 && (nPort == 0 || n == 2600)) {
            nPort = n;
        }
    }
    if (bFree) {
        EXPECT_EQ(2600, nPort);
    }
    ASSERT_NE(0, nPort);
    // This part is optional: without tmux or telnet the test goes straight on to the socket client
    // below.
    if (system("command -v tmux >/dev/null 2>&1 && command -v telnet >/dev/null 2>&1") == 0) {
        // The system's telnet client, as a person at the console would use it.
        CTmux tTmux;
        ASSERT_TRUE(tTmux.Start("telnet 127.0.0.1 " + std::to_string(nPort)));
        // Each prompt is awaited before its key is sent. A bare Enter answers both, so an empty
        // name and password must lead to the VxmFile-> prompt.
        tTmux.WaitFor("Username:");
        tTmux.Keys("Enter");
        tTmux.WaitFor("Password:");
        tTmux.Keys("Enter");
        ASSERT_NE(std::string::npos, tTmux.WaitFor("VxmFile->").find("VxmFile->"));
        tTmux.Keys("vxmfilehelp Enter");
        // The text returned by this wait is searched for the other help lines as well, so they
        // must be on the screen by the time this one appears.
        std::string str = tTmux.WaitFor("command2: vxmfiletimeroff");
        EXPECT_NE(std::string::npos, str.find("version 0.2")) << str;
        EXPECT_NE(std::string::npos, str.find("command1: vxmfiledebugon no parameter , it just means fire all open!"))
            << str;
        tTmux.Keys("asflibversion Enter");
        str = tTmux.WaitFor("ASF LIB Version: asflib 50.10.00.00.150615");
        EXPECT_NE(std::string::npos, str.find("ASF LIB Version: asflib 50.10.00.00.150615")) << str;
        tTmux.Keys("bye Enter");
        tTmux.WaitFor("Connection closed by foreign host.");
    }
    {
        // The second session reads the stream itself and not a drawn screen, so it can also check
        // the \n\r line endings.
        CTelClient tClient(nPort);
        ASSERT_TRUE(tClient.Connected());
        EXPECT_NE(std::string::npos, tClient.Login().find("VxmFile->"));
        tClient.Send("vxmfilehelp\r\n");
        std::string str = tClient.ReadUntil("VxmFile->");
        for (const char *psz : {"version 0.2\n\r", "compile time: ", " Version AA5555AA COMMIT_TIME no_date VXM_BUILD NVR\n\r",
                                "command1: vxmfiledebugon no parameter , it just means fire all open!\n\r",
                                "command2: vxmfiledebugoff \n\r", "command2: vxmfiletimeroff \n\r"}) {
            EXPECT_NE(std::string::npos, str.find(psz)) << psz << "\n" << str;
        }
        tClient.Send("asflibversion\r\n");
        str = tClient.ReadUntil("VxmFile->");
        EXPECT_NE(std::string::npos, str.find("ASF LIB Version: asflib 50.10.00.00.150615 \n\r")) << str;
        // No recording has been opened through this copy of the library, hence the expected total
        // of 0.
        tClient.Send("asffileinfo\r\n");
        str = tClient.ReadUntil("VxmFile->");
        EXPECT_NE(std::string::npos, str.find("total file: [0]\n\r")) << str;
        EXPECT_NE(std::string::npos, str.find("value=0")) << str;
        tClient.Send("bye\r\n");
        tClient.ReadToClose();
    }
    // Balances the single pfStart above, which makes this the last clean-up.
    pfClean();
    EXPECT_EQ(0u, OwnLoopbackListeners().count(nPort)) << "the last clean-up closes the console";
    // Left loaded: the sanitizers' leak check cannot read an unloaded library.
}

// The client does the writing and reading in its own process and reports on its output. This test
// only parses that report and lets ffprobe and ffmpeg judge the files independently.
TEST(MediastowDll, CProgramWritesAndReadsBothFormats)
{
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    CTempDir tDir;
    std::string strIn = tDir / "in.asf", strMp4 = tDir / "out.mp4", strAsf = tDir / "out.asf";
    // Parameter sets in front of every key frame, as cameras send them: the MP4
    // writer takes them from the frames.
    ASSERT_TRUE(MakeAsfWithFfmpeg(strIn, FfmpegH264AacArgs(2.0) + " -bsf:v dump_extra=freq=keyframe"));
    int nStatus = -1;
    // The arguments are the library, the input and the two outputs, in that order. Standard error
    // is merged into strOut so that a failure shows the client's own message.
    std::string strOut = RunCapture(BinaryPath("mediafile/api/tests/mediastow_c_client") + " '" + LibraryPath() +
                                        "' '" + strIn + "' '" + strMp4 + "' '" + strAsf + "' 2>&1",
                                    &nStatus);
    ASSERT_EQ(0, nStatus) << strOut;
    // Per stream of the input, as ffprobe counts them.
    std::vector<int> anIn;
    // With -count_packets ffprobe reads the whole file and fills nb_read_packets, which its JSON
    // holds as a string, hence stoi.
    nlohmann::json jIn = nlohmann::json::parse(
        RunCapture("ffprobe -v error -count_packets -show_streams -of json '" + strIn + "'"));
    for (const auto &s : jIn["streams"]) {
        anIn.push_back(std::stoi(s["nb_read_packets"].get<std::string>()));
    }
    ASSERT_EQ(2u, anIn.size());
    int nFrames = -1;
    ASSERT_NE(std::string::npos, strOut.find("frames ")) << strOut;
    // The assertion above must come first, since substr throws when given npos.
    sscanf(strOut.substr(strOut.find("frames ")).c_str(), "frames %d", &nFrames);
    // The client's figure covers both streams: 50 video and 88 audio packets would have to give
    // 138.
    EXPECT_EQ(anIn[0] + anIn[1], nFrames) << strOut;
    // What our readers gave back of each output, per stream.
    const auto PerStream = [&](const std::string &strPath) {
        std::multiset<int> set;
        size_t n = strOut.find("read " + strPath + " ");
        if (n == std::string::npos) {
            return set;
        }
        // Cuts out the one line for this path; if no newline follows, the length is huge and
        // substr takes the rest. A line "read x.mp4 stream1 50 stream2 88" yields 50 and 88, as
        // the word after each stream word is its count.
        std::istringstream tLine(strOut.substr(n, strOut.find('\n', n) - n));
        std::string strWord;
        while (tLine >> strWord) {
            if (strWord.rfind("stream", 0) == 0) {
                int nCount = 0;
                tLine >> nCount;
                set.insert(nCount);
            }
        }
        return set;
    };
    EXPECT_EQ(std::multiset<int>(anIn.begin(), anIn.end()), PerStream(strAsf)) << strOut;
    // Every frame comes back, the audio before the first video frame too.
    EXPECT_EQ(std::multiset<int>(anIn.begin(), anIn.end()), PerStream(strMp4)) << strOut;
    for (const std::string &strPath : {strMp4, strAsf}) {
        SCOPED_TRACE(strPath);
        nlohmann::json j = nlohmann::json::parse(
            RunCapture("ffprobe -v error -count_packets -show_streams -show_format -of json '" + strPath + "'"));
        ASSERT_EQ(2u, j["streams"].size()) << j.dump();
        int nPackets = 0;
        std::set<std::string> setCodecs;
        for (const auto &s : j["streams"]) {
            setCodecs.insert(s["codec_name"].get<std::string>());
            nPackets += std::stoi(s["nb_read_packets"].get<std::string>());
        }
        EXPECT_EQ(std::set<std::string>({"h264", "aac"}), setCodecs);
        EXPECT_EQ(nFrames, nPackets);
        // The tolerance allows for the last audio and video frames not ending exactly at two
        // seconds.
        EXPECT_NEAR(2.0, std::stod(j["format"]["duration"].get<std::string>()), 0.2);
        // Decodes the whole file and discards the result. At this log level only errors are
        // printed, so the output must be empty as well as the status 0.
        std::string strErr = RunCapture("ffmpeg -nostdin -v error -i '" + strPath + "' -f null - 2>&1", &nStatus);
        EXPECT_EQ(0, nStatus);
        EXPECT_EQ("", strErr);
    }
}

}  // namespace
