// Unloading librendix.so with a capture stream open: the library closes its
// streams on the way out, so the capture thread is gone and no frame comes
// after the unload.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "rdxframe.h"
#include "testpaths.h"
#include "threadcount.h"
#include "toolrun.h"

// The leak checker's switches, when the program runs under it.
extern "C" void __lsan_disable(void) __attribute__((weak));
extern "C" void __lsan_enable(void) __attribute__((weak));

namespace {

std::atomic<int> g_nFrames{0};

void OnFrame(__tVXFrameInfo *, void *)
{
    g_nFrames++;
}


typedef int (*PFVoid)(void);
typedef int (*PFOpen)(void (*)(__tVXFrameInfo *, void *), __tVXFrameInfo *, void *, int *, const char *, const char *);

// Loads the library, starts the module and opens a PCM stream on the file
// back-end, unpaced: the default input is silence as fast as it is read.
// What the library's globals hold when it goes is unreachable by design, so
// the leak checker leaves out what this thread allocates meanwhile.
void *OpenStream(const std::string &strDir)
{
    if (__lsan_disable != nullptr) {
        __lsan_disable();
    }
    setenv("SCENARA_AUDIO", ("file:" + strDir).c_str(), 1);
    setenv("SCENARA_AUDIO_RATE", "16000", 1);
    setenv("SCENARA_AUDIO_CHANNELS", "1", 1);
    void *h = dlopen(BinaryPath("player/librendix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    PFVoid pfStartup = h != nullptr ? reinterpret_cast<PFVoid>(dlsym(h, "VXAC_Startup")) : nullptr;
    PFOpen pfOpen = h != nullptr ? reinterpret_cast<PFOpen>(dlsym(h, "VXAC_OpenAudioRecord")) : nullptr;
    if (pfStartup == nullptr || pfOpen == nullptr || pfStartup() != 0) {
        return nullptr;
    }
    __tVXFrameInfo tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwPicFormat = 255;
    tParam.wHeight = 16000;
    tParam.wWidth = 16;
    tParam.wFrameRate = 1;
    int nHandle = -1;
    return pfOpen(OnFrame, &tParam, nullptr, &nHandle, "", "") == 0 ? h : nullptr;
}

TEST(AcUnload, UnloadWithAStreamOpenStopsTheCaptureThread)
{
    char ach[] = "/tmp/acunload.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(ach));
    const std::string strDir = ach;
    const int nBefore = CountThreads();
    void *h = OpenStream(strDir);
    ASSERT_NE(nullptr, h) << dlerror();
    EXPECT_GT(CountThreads(), nBefore);
    for (int i = 0; i < 500 && g_nFrames < 20; i++) {
        usleep(10000);
    }
    ASSERT_GE(g_nFrames.load(), 20);
    // Dumping goes to the library's own folder.
    typedef int (*PFProcess)(int, uint32_t, int, uint32_t, int, int);
    PFProcess pfProcess = reinterpret_cast<PFProcess>(dlsym(h, "VXAC_SetAudioCapProcess"));
    ASSERT_NE(nullptr, pfProcess);
    const std::string strDump = BinaryPath("player/capproc.pcm");
    ASSERT_EQ(0, pfProcess(1, 3, 1, 1, 1, 1));
    for (int i = 0; i < 500 && access(strDump.c_str(), F_OK) != 0; i++) {
        usleep(10000);
    }
    EXPECT_EQ(0, access(strDump.c_str(), F_OK));
    ASSERT_EQ(0, pfProcess(1, 3, 1, 1, 1, 0));

    ASSERT_EQ(0, dlclose(h));
    if (__lsan_enable != nullptr) {
        __lsan_enable();
    }
    for (const char *sz : {"capproc.pcm", "renresample.pcm", "aeccap.pcm", "aecref.pcm", "aecout.pcm", "spe.pcm",
                           "agc.pcm", "encproc.dat"}) {
        unlink(BinaryPath(std::string("player/") + sz).c_str());
    }
    EXPECT_LE(CountThreads(), nBefore);
    const int nAtUnload = g_nFrames;
    usleep(100000);
    EXPECT_EQ(nAtUnload, g_nFrames.load());
    unsetenv("SCENARA_AUDIO_RATE");
    unsetenv("SCENARA_AUDIO_CHANNELS");
    RunTool("rm -rf '" + strDir + "'");
}

// Leaving the process with a stream open: the streams close before what
// they use is destroyed.
TEST(AcUnload, ExitWithAStreamOpenIsClean)
{
    char ach[] = "/tmp/acexit.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(ach));
    const std::string strDir = ach;
    EXPECT_EXIT(
        {
            if (OpenStream(strDir) == nullptr) {
                _exit(3);
            }
            for (int i = 0; i < 500 && g_nFrames < 20; i++) {
                usleep(10000);
            }
            exit(g_nFrames >= 20 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    RunTool("rm -rf '" + strDir + "'");
}

} // namespace
