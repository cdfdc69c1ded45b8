// The exported file API in process: the null and handle checks with their
// texts and codes, failed opens, released and foreign handles, and the
// reference-counted start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api/vxmdebugcmd.h"
#include "api/vxmhandles.h"
#include "api/vxmstartup.h"
#include "asf/asffiletable.h"
#include "asf/asflib.h"
#include "asf/asfpools.h"
#include "timer/vxmtimermgr.h"
#include "common/mfdebug.h"
#include "core/ulxinit.h"
#include "disc_fixture.h"
#include "mediastowdll.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"

namespace {

// Drives the exported functions directly and checks return codes, printed text, handle tables and
// open descriptors. The fixture gives each test a temporary directory and exactly one start-up,
// and takes back whatever start-ups remain at the end. Call pairs a function's code with the
// screen text it caused, which the table-driven tests compare row by row. Library state is shared
// across the process, so a test that leaves a start-up or an open file behind would disturb the
// counts in the next one.
class VxmFileApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        // A free console port: the library's own 2600 is left to the deliverable's test.
        if (!IsUlxInitd()) {
            ASSERT_TRUE(UlxInit(FALSE, 0, nullptr, 512, 1024));
        }
        File_VxmFileStartUp();
        // A start-up left over from an earlier test would show here. With a count above one, the
        // clean-ups in the tests would not be the last and would not shut anything down.
        ASSERT_EQ(1u, VxmFileStartCount());
    }
    void TearDown() override
    {
        // The number left varies: CleanUpClosesTheFilesStillOpen ends with 0, most tests with 1,
        // and StartUpIsCounted could stop at 2 on a failed assertion.
        while (VxmFileStartCount() > 0) {
            File_VxmFileCleanUp();
        }
    }
    // The code of fn and the screen text it printed.
    static std::pair<u32, std::string> Call(const std::function<u32()> &fn)
    {
        // Lines printed before (the start-up's) are out before the tap listens.
        UlxLogWaitIdle(5000);
        // Built after the wait and gone on return, so the text belongs to fn alone. fn must run
        // before Text is read, hence the separate statement.
        CUlxScreenTap tTap;
        u32 dw = fn();
        return {dw, tTap.Text()};
    }
    CTempDir m_tDir;
};

// A null or unknown handle, or a missing argument: 11 and the call's own text.
TEST_F(VxmFileApiTest, NullAndUnknownHandles)
{
    // These arguments are all present, so the handle is the only thing wrong in each row of the
    // table.
    TStreamProperty tp = {};
    TASFFileProperty ta = {};
    TContentDescription tc = {};
    u8 aby[4] = {1, 2, 3, 4};
    u16 w16 = 0;
    u32 dw = 0;
    TFrameData *pf = nullptr;
    // 0 stands for no handle, the other value for one that was not handed out in this test. Both
    // must give the same code and text.
    for (u32 dwHandle : {0u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(dwHandle);
        // The texts are compared exactly, including their uneven spacing and punctuation. The two
        // Mp4 size calls are expected to fail with the same code but print nothing.
        const struct {
            const char *szName;
            std::function<u32()> fn;
            const char *szText;
        } at[] = {
            {"SetASFFileProperty", [&] { return File_SetASFFileProperty(&ta, dwHandle); },
             "[mediastow]File_SetASFFileProperty  error\n"},
            {"SetContentProperty", [&] { return File_SetContentProperty(&tc, dwHandle); },
             "[mediastow]File_SetContentProperty error\n"},
            {"AddStream", [&] { return File_AddStream(&tp, dwHandle); }, "[mediastow]File_AddStream error\n"},
            {"SetMp4MdatSize", [&] { return File_SetMp4MdatSize(1, dwHandle); }, ""},
            {"SetMp4BufferSize", [&] { return File_SetMp4BufferSize(1, dwHandle); }, ""},
            {"BeginWriting", [&] { return File_BeginWriting(dwHandle); }, "[mediastow] File_BeginWriting error\n"},
            {"WriteSample", [&] { return File_WriteSample(1, aby, 4, 1, 0, 40, nullptr, dwHandle); },
             "[mediastow]File_WriteSample error\n"},
            {"EndWriting", [&] { return File_EndWriting(dwHandle); }, "[mediastow]File_EndWriting error\n"},
            {"Close", [&] { return File_Close(dwHandle); }, "[mediastow]File_Close error\n"},
            {"AddDropFrameTime", [&] { return File_AddDropFrameTime(dwHandle, 1); },
             "[mediastow]File_AddDropFrameTime error\n"},
            {"SetMoovFreq", [&] { return File_SetMoovFreq(dwHandle, 1); }, "[mediastow]File_SetMoovFreq error\n"},
            {"UpdateIndex", [&] { return File_UpdateIndex(dwHandle); }, "[mediastow]File_UpdateIndex error\n"},
            {"FixFile", [&] { return File_FixFile(dwHandle, "a.mp4", "a.moov"); }, "[mediastow]File_FixFile error !\n"},
            {"Release_FixFile", [&] { return File_Release_FixFile(dwHandle); }, "[mediastow] File_Release_FixFile!\n"},
            {"Open_Read", [&] { return File_Open_Read("/x.asf", nullptr, nullptr, nullptr, dwHandle); },
             "[mediastow]File_Open_Read error\n"},
            {"GetASFFileProPerty", [&] { return File_GetASFFileProPerty(&ta, dwHandle); },
             "[mediastow]File_GetASFFileProPerty error\n"},
            {"CopyRight", [&] { return File_CopyRight(&dw, dwHandle); }, "[mediastow]File_CopyRight error\n"},
            {"GetStreamTotal", [&] { return File_GetStreamTotal(&w16, dwHandle); },
             "[mediastow]File_GetStreamTotal error\n"},
            {"GetStreamPropertyRelativeFieldLenth",
             [&] { return File_GetStreamPropertyRelativeFieldLenth(0, &w16, &dw, &w16, dwHandle); },
             "[mediastow]File_GetStreamPropertyRelativeFieldLenth  error\n"},
            {"GetStreamPropertyByIndex", [&] { return File_GetStreamPropertyByIndex(0, &tp, dwHandle); },
             "[mediastow] File_GetStreamPropertyByIndex error\n"},
            {"SetPlayRate", [&] { return File_SetPlayRate(0, 1, dwHandle); }, "[mediastow]File_SetPlayRate error\n"},
            {"Start", [&] { return File_Start(0, dwHandle, 0, 0); }, "[mediastow]File_Start error\n"},
            {"GetNextFrame", [&] { return File_GetNextFrame(&w16, &pf, dwHandle); },
             "[mediastow] File_GetNextFrame error\n"},
            {"GetLastKeyFrameTime", [&] { return File_GetLastKeyFrameTime(&dw, dwHandle); },
             "[mediastow]File_GetLastKeyFrameTime error\n"},
            {"GetLastVideoFrameTime", [&] { return File_GetLastVideoFrameTime(&dw, dwHandle); },
             "[mediastow]File_GetLastVideoFrameTime error\n"},
            {"Pause", [&] { return File_Pause(dwHandle); }, "[mediastow]File_Pause error\n"},
            {"Resume", [&] { return File_Resume(dwHandle); }, "[mediastow]File_Resume error\n"},
            {"Stop", [&] { return File_Stop(dwHandle); }, "[mediastow]File_Stop error\n"},
            {"Close_Read", [&] { return File_Close_Read(dwHandle); }, "[mediastow] File_Close_Read error\n"},
            {"Release_Read", [&] { return File_Release_Read(dwHandle); }, "[mediastow] File_Release_Read error\n"},
        };
        for (const auto &t : at) {
            auto r = Call(t.fn);
            EXPECT_EQ(11u, r.first) << t.szName;
            EXPECT_EQ(t.szText, r.second) << t.szName;
        }
    }
}

TEST_F(VxmFileApiTest, MissingArguments)
{
    // A real reader handle, so that the reader calls below fail for their missing argument and not
    // for the handle.
    u32 dwHandle = 0;
    ASSERT_EQ(0u, File_Create_ReadByType(0, &dwHandle));
    u16 w16 = 0;
    TFrameData *pf = nullptr;
    u8 aby[1] = {0};
    const struct {
        const char *szName;
        std::function<u32()> fn;
        // The code is per row because a missing pointer or handle gives 11, while WriteSample
        // without data or with size 0 gives 6.
        u32 dwCode;
        const char *szText;
    } at[] = {
        {"VxmFile_Open path", [&] { return VxmFile_Open(nullptr, nullptr, 0, &dwHandle); }, 11,
         "[mediastow]VxmFile_Open error\n"},
        {"VxmFile_Open out", [&] { return VxmFile_Open("/x.asf", nullptr, 0, nullptr); }, 11,
         "[mediastow]VxmFile_Open error\n"},
        {"VxmFile_OpenByType", [&] { return VxmFile_OpenByType(nullptr, nullptr, 0, &dwHandle, 0); }, 11,
         "[mediastow]File_Open error\n"},
        {"File_Open", [&] { return File_Open("/x.asf", nullptr, nullptr); }, 11, "[mediastow]File_Open error\n"},
        {"Create_FixFile", [&] { return File_Create_FixFile(nullptr); }, 11, "[mediastow]File_Create_FixFile error\n"},
        {"Create_Read", [&] { return File_Create_Read(nullptr, &dwHandle); }, 11,
         "[mediastow] File_Create_Read error\n"},
        {"Create_ReadByType", [&] { return File_Create_ReadByType(0, nullptr); }, 11,
         "[mediastow] File_Create_Read error\n"},
        {"Open_Read path", [&] { return File_Open_Read(nullptr, nullptr, nullptr, nullptr, dwHandle); }, 11,
         "[mediastow]File_Open_Read error\n"},
        {"GetNextFrame frame", [&] { return File_GetNextFrame(&w16, nullptr, dwHandle); }, 11,
         "[mediastow] File_GetNextFrame error\n"},
        {"GetNextFrame state", [&] { return File_GetNextFrame(nullptr, &pf, dwHandle); }, 11,
         "[mediastow] File_GetNextFrame error\n"},
        {"GetStreamPropertyByIndex", [&] { return File_GetStreamPropertyByIndex(0, nullptr, dwHandle); }, 11,
         "[mediastow] File_GetStreamPropertyByIndex error\n"},
        {"FixFile", [&] { return File_FixFile(dwHandle, nullptr, "m"); }, 11, "[mediastow]File_FixFile error !\n"},
        // The data and the size are tested before the handle.
        {"WriteSample data", [&] { return File_WriteSample(1, nullptr, 4, 1, 0, 40, nullptr, 0); }, 6,
         "[mediastow]File_WriteSample error\n"},
        {"WriteSample size", [&] { return File_WriteSample(1, aby, 0, 1, 0, 40, nullptr, 0); }, 6,
         "[mediastow]File_WriteSample Data size is 0!\n"},
    };
    for (const auto &t : at) {
        auto r = Call(t.fn);
        EXPECT_EQ(t.dwCode, r.first) << t.szName;
        EXPECT_EQ(t.szText, r.second) << t.szName;
    }
    // Succeeds only if the handle is still intact: the calls above that were given &dwHandle
    // together with a null path must not have overwritten it.
    EXPECT_EQ(0u, File_Release_Read(dwHandle));
}

TEST_F(VxmFileApiTest, FailedOpensLeaveNoWriter)
{
    // Both counts are compared with their values before the failed opens, so the test does not
    // depend on the tables being empty.
    size_t nWriters = VxmWriterHandles().Count();
    u32 dwFiles = AsfFileTableCount();
    const struct {
        std::string strPath;
        // An extension no factory accepts gives 65535. A known extension in a missing directory
        // gets as far as creating the ASF file and gives 13.
        u32 dwCode;
    } at[] = {
        {m_tDir / "x.avi", 65535},
        {m_tDir / "x.mp", 65535},
        {m_tDir / "no/such/dir/x.asf", 13},
    };
    for (const auto &t : at) {
        // A value that is not 0 shows that the failing call itself resets the handle.
        u32 dwHandle = 77;
        EXPECT_EQ(t.dwCode, File_Open(t.strPath.c_str(), nullptr, &dwHandle)) << t.strPath;
        EXPECT_EQ(0u, dwHandle) << t.strPath;
        dwHandle = 77;
        EXPECT_EQ(t.dwCode, VxmFile_Open(t.strPath.c_str(), nullptr, 0, &dwHandle)) << t.strPath;
        EXPECT_EQ(0u, dwHandle);
    }
    u32 dwHandle = 77;
    // For MP4 only failure is required, not a particular code.
    EXPECT_NE(0u, File_Open((m_tDir / "no/such/dir/x.mp4").c_str(), nullptr, &dwHandle));
    EXPECT_EQ(0u, dwHandle);
    // The type overrides the extension: type 2 is refused although the path ends in .asf, and on
    // the next line type 0 makes an ASF writer for a .bin path, which then fails with 13 on the
    // missing directory.
    EXPECT_EQ(65535u, VxmFile_OpenByType((m_tDir / "x.asf").c_str(), nullptr, 0, &dwHandle, 2));
    EXPECT_EQ(13u, VxmFile_OpenByType((m_tDir / "no/x.bin").c_str(), nullptr, 0, &dwHandle, 0));
    EXPECT_EQ(nWriters, VxmWriterHandles().Count());
    EXPECT_EQ(dwFiles, AsfFileTableCount()) << "the failed ASF writers left the table";
}

// A released handle, or one of the other kind, finds nothing.
TEST_F(VxmFileApiTest, StaleAndForeignHandles)
{
    u32 dwWriter = 0, dwReader = 0;
    ASSERT_EQ(0u, File_Open((m_tDir / "a.asf").c_str(), nullptr, &dwWriter));
    ASSERT_NE(0u, dwWriter);
    ASSERT_EQ(0u, File_Create_ReadByType(1, &dwReader));
    // Readers and writers are looked up separately, so a live reader handle is unknown to a writer
    // call, and the other way round on the next line.
    EXPECT_EQ(11u, File_BeginWriting(dwReader));
    EXPECT_EQ(11u, File_Pause(dwWriter));
    EXPECT_EQ(0u, File_Close(dwWriter));
    TStreamProperty t = {};
    // Close also removed the handle, so later calls get 11 as for a handle that never existed, and
    // so does a second Close.
    EXPECT_EQ(11u, File_AddStream(&t, dwWriter));
    EXPECT_EQ(11u, File_Close(dwWriter));
    EXPECT_EQ(0u, File_Release_Read(dwReader));
    EXPECT_EQ(11u, File_Release_Read(dwReader));
    u32 dwNext = 0;
    ASSERT_EQ(0u, File_Create_FixFile(&dwNext));
    EXPECT_NE(dwWriter, dwNext) << "ids are not reused at once";
    EXPECT_EQ(0u, File_Release_FixFile(dwNext));
}

// How many of this process's descriptors are open on the file.
int OpenDescriptors(const std::string &strPath)
{
    int n = 0;
    // Each entry is a link to what the descriptor has open. The comparison is by exact text, so
    // strPath must be written the way the kernel reports it.
    for (const auto &tEntry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code tError;
        // The error overload returns an empty path for an entry that has vanished since the
        // listing, so it is not counted and nothing is thrown.
        n += std::filesystem::read_symlink(tEntry.path(), tError).string() == strPath ? 1 : 0;
    }
    return n;
}

// The last clean-up frees the ASF block pools: it closes the files still open
// first, and their handles then answer 24 without touching what was freed.
TEST_F(VxmFileApiTest, CleanUpClosesTheFilesStillOpen)
{
    // Mono, 8 bits at 8000 samples per second makes 8000 bytes per second with a block of 1 byte.
    // The fields have to agree with each other and with the sample sizes used below.
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = 1;
    t.tAudioMediaInfo.wCodecID_FormatTag = 7;
    t.tAudioMediaInfo.wNumberOfChannels = 1;
    t.tAudioMediaInfo.dwSamplesPerSecond = 8000;
    t.tAudioMediaInfo.dwAverageNumberOfBytesPerSecond = 8000;
    t.tAudioMediaInfo.wBlockAlignment = 1;
    t.tAudioMediaInfo.wBitsPerSample = 8;
    std::vector<u8> aby(1000, 5);
    const std::string strRead = m_tDir / "read.asf";
    u32 dwHandle = 0;
    ASSERT_EQ(0u, File_Open(strRead.c_str(), nullptr, &dwHandle));
    ASSERT_EQ(0u, File_AddStream(&t, dwHandle));
    ASSERT_EQ(0u, File_BeginWriting(dwHandle));
    // 1000 bytes at 8000 bytes per second last 125 ms, hence the step of the time stamps. Fifty
    // samples make 6250 ms, the last one starting at 6125.
    for (u32 i = 0; i < 50; i++) {
        ASSERT_EQ(0u, File_WriteSample(1, aby.data(), (u32)aby.size(), 1, i * 125, 125, nullptr, dwHandle));
    }
    ASSERT_EQ(0u, File_EndWriting(dwHandle));
    ASSERT_EQ(0u, File_Close(dwHandle));

    // A writer with a packet half filled, a reader part-way through a file.
    const std::string strWrite = m_tDir / "write.asf";
    u32 dwWriter = 0, dwReader = 0;
    ASSERT_EQ(0u, File_Open(strWrite.c_str(), nullptr, &dwWriter));
    ASSERT_EQ(0u, File_AddStream(&t, dwWriter));
    ASSERT_EQ(0u, File_BeginWriting(dwWriter));
    ASSERT_EQ(0u, File_WriteSample(1, aby.data(), 100, 1, 0, 125, nullptr, dwWriter));
    ASSERT_EQ(0u, File_Create_Read(strRead.c_str(), &dwReader));
    ASSERT_EQ(0u, File_Open_Read(strRead.c_str(), nullptr, nullptr, nullptr, dwReader));
    ASSERT_EQ(0u, File_Start(0, dwReader, FALSE, FALSE));
    u16 wState = 0;
    TFrameData *pf = nullptr;
    // One frame is pulled and no more, so the reader still has most of the file ahead of it when
    // the clean-up comes.
    ASSERT_EQ(0u, File_GetNextFrame(&wState, &pf, dwReader));
    // Both pools must hold blocks at this point, otherwise the clean-up would have nothing to free
    // and the checks after it would prove little.
    ASSERT_GT(AsfTocPoolBlocks(), 0u);
    ASSERT_GT(AsfPayloadPoolBlocks(), 0u);
    // Also shows that OpenDescriptors recognises these paths; without that, the zeros expected
    // after the clean-up would mean nothing.
    ASSERT_EQ(1, OpenDescriptors(strWrite));
    ASSERT_EQ(1, OpenDescriptors(strRead));

    // The fixture's only start-up is taken back while both files are open. TearDown then finds the
    // count at 0 and does nothing more.
    File_VxmFileCleanUp();
    ASSERT_EQ(0u, VxmFileStartCount());
    EXPECT_EQ(0, OpenDescriptors(strWrite));
    EXPECT_EQ(0, OpenDescriptors(strRead));
    EXPECT_EQ(0u, AsfFileTableCount());
    // 24 and not 11: the handle is still known and its object still exists, but the library
    // beneath it has stopped.
    EXPECT_EQ(24u, File_GetNextFrame(&wState, &pf, dwReader));
    EXPECT_EQ(24u, File_Close_Read(dwReader));
    // The handle outlives the clean-up, so the caller still has to release it, and that succeeds.
    EXPECT_EQ(0u, File_Release_Read(dwReader));
    // Close reports 24 but still drops the writer from the handle table, as the count of 0 on the
    // next line shows.
    EXPECT_EQ(24u, File_Close(dwWriter));
    EXPECT_EQ(0u, VxmWriterHandles().Count());
    EXPECT_EQ(0u, VxmReaderHandles().Count());
}

TEST_F(VxmFileApiTest, DebugCommands)
{
    // The order of the rows matters. asferrdebug is a switch that starts out on, so the first call
    // turns it off and the second restores it. asfmem takes a positive number as on, and 0 or a
    // negative one as off.
    const struct {
        const char *szName;
        std::function<void()> fn;
        const char *szText;
    } at[] = {
        {"asferrdebug off", [] { asferrdebug(); }, "asf err debug turn off\n"},
        {"asferrdebug on", [] { asferrdebug(); }, "asf err debug turn on\n"},
        {"asfmem 1", [] { asfmem(1); }, "[asflib] turn on mem print\n"},
        {"asfmem 0", [] { asfmem(0); }, "[asflib] turn off mem print\n"},
        {"asfmem -1", [] { asfmem(-1); }, "[asflib] turn off mem print\n"},
        {"setasfprint -4", [] { setasfprint(-4); }, ""},
    };
    for (const auto &t : at) {
        // Call expects a function returning u32, so the commands, which return nothing, are
        // wrapped and report a dummy 0.
        auto r = Call([&] {
            t.fn();
            return 0u;
        });
        EXPECT_EQ(t.szText, r.second) << t.szName;
    }
    // The negative level from the last row ended up as 0, not as the huge number that -4 becomes
    // when read as unsigned.
    EXPECT_EQ(0u, g_dwAsfPrintLevel);
    vxmfiledebug(3);
    EXPECT_EQ(3u, g_dwVxmFileDebugLevel);
    // The level is a global, so it is put back for the tests that follow.
    vxmfiledebug(0);

    // Index 0 (or any index out of range) reaches every open file.
    u32 adwHandle[2] = {};
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(0u, File_Open((m_tDir / ("d" + std::to_string(i) + ".asf")).c_str(), nullptr, &adwHandle[i]));
    }
    // The index cases below count on exactly these two files being in the table, so a file left
    // open elsewhere must stop the test here.
    int nFiles = (int)AsfFileTableCount();
    ASSERT_EQ(2, nFiles);
    // File indexes start at 1. With two files open, 2 selects one of them, while 0, 3 and -1 are
    // outside 1 to 2 and print both.
    const struct {
        int nIndex;
        size_t nFilesPrinted;
    } atIndex[] = {{0, 2}, {3, 2}, {-1, 2}, {2, 1}};
    for (const auto &c : atIndex) {
        auto r = Call([&] {
            asfdebuginfo(c.nIndex, 5);
            return 0u;
        });
        size_t nCount = 0;
        // The phrase is taken as appearing once per file printed, so the number of matches is the
        // number of files reached.
        for (size_t n = r.second.find("is or not generate simple index object"); n != std::string::npos;
             n = r.second.find("is or not generate simple index object", n + 1)) {
            nCount++;
        }
        EXPECT_EQ(c.nFilesPrinted, nCount) << c.nIndex << "\n" << r.second;
        // The heading repeats the index as it was given, even when it is out of range: -1 is
        // printed as [-1].
        EXPECT_NE(std::string::npos, r.second.find("total file: [2], input file index:[" + std::to_string(c.nIndex) +
                                                   "]\n"));
    }
    for (u32 dw : adwHandle) {
        EXPECT_EQ(0u, File_Close(dw));
    }
}

// A timer posted to the file timer thread fires while the thread runs.
bool TimerFires(int nWaitMs)
{
    // Static, so that a callback running late would still find a valid lock, condition and flag
    // after this function has returned.
    static std::mutex s_tLock;
    static std::condition_variable s_tCond;
    static bool s_bFired;
    {
        std::lock_guard<std::mutex> t(s_tLock);
        // The function is called more than once, so a true left by an earlier call has to be
        // cleared before the timer is posted.
        s_bFired = false;
    }
    // Only its address matters: it names the owner, so that CancelTimers below can find the timer.
    static int s_nOwner;
    VxmTimerMgr().PostTimer(10, &s_nOwner, [](void *, u32) {
        std::lock_guard<std::mutex> t(s_tLock);
        s_bFired = true;
        s_tCond.notify_all();
    });
    std::unique_lock<std::mutex> t(s_tLock);
    // The predicate also covers a timer that fired before the wait began. The result is true as
    // soon as the flag is set, and false if nWaitMs passes without it.
    bool bFired = s_tCond.wait_for(t, std::chrono::milliseconds(nWaitMs), [] { return s_bFired; });
    // The callback takes the same lock, so it is given up before cancelling; a callback still
    // waiting for it can then finish.
    t.unlock();
    VxmTimerMgr().CancelTimers(&s_nOwner);
    return bFired;
}

TEST_F(VxmFileApiTest, StartUpIsCounted)
{
    // Comes on top of the fixture's start-up, so the count goes 1, 2, 1 and then 0, and only the
    // step to 0 may stop anything.
    File_VxmFileStartUp();
    EXPECT_EQ(2u, VxmFileStartCount());
    File_VxmFileCleanUp();
    EXPECT_EQ(1u, VxmFileStartCount());
    EXPECT_TRUE(AsfLibStarted()) << "one start-up still stands";
    EXPECT_TRUE(TimerFires(5000)) << "the file timer thread still runs";
    u32 dwHandle = 0;
    EXPECT_EQ(0u, File_Open((m_tDir / "b.asf").c_str(), nullptr, &dwHandle));
    EXPECT_EQ(0u, File_Close(dwHandle));
    File_VxmFileCleanUp();
    EXPECT_EQ(0u, VxmFileStartCount());
    EXPECT_FALSE(AsfLibStarted());
    // A timer of 10 ms would have fired well within 300 ms. This call waits out the full time when
    // the thread is stopped, so the limit is kept short.
    EXPECT_FALSE(TimerFires(300)) << "the last clean-up stopped the file timer thread";
    EXPECT_FALSE(IsUlxInitd()) << "the last clean-up stops the platform";
    File_VxmFileCleanUp();
    EXPECT_EQ(0u, VxmFileStartCount()) << "never below zero";
    // Without the library the ASF writer refuses with 24.
    ASSERT_TRUE(UlxInit(FALSE, 0, nullptr, 512, 1024));
    // Only the platform was started again, without File_VxmFileStartUp, so the ASF library is
    // still stopped.
    EXPECT_EQ(24u, File_Open((m_tDir / "c.asf").c_str(), nullptr, &dwHandle));
    // Ends the platform started by hand just above. TearDown would not do it, since its loop finds
    // the start count at 0.
    UlxQuit();
}

}  // namespace
