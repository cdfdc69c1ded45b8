// The stream replay: "ps.txt" sizes and "ps.dat" frames from the debug-file
// folder (where the video input dump writes them), fed to a port three times.
#include <errno.h>
#include <sys/resource.h>
#include <unistd.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "rdxplay.h"

namespace {
const char *const kName = "rdxopenps";
const size_t kFrameMax = 524288;
const int kPasses = 3;
const auto kFrameGap = std::chrono::milliseconds(25);
const auto kStartWait = std::chrono::milliseconds(100);
const int kReplayNice = -10;

std::atomic<int> g_nRunning{0};

FILE *OpenDebug(int nPort, const char *szName, const char *szMode)
{
    const std::string sPath = RdxDebugPath(szName);
    FILE *p = sPath.empty() ? nullptr : fopen(sPath.c_str(), szMode);
    if (p == nullptr) {
        const int nErr = sPath.empty() ? ENOENT : errno;
        RdxConPrint("%s\n", strerror(nErr));
        RdxConPrint("[%d]<%s> %d file open error %s\n", nPort, kName, nErr, sPath.empty() ? szName : sPath.c_str());
    }
    return p;
}

void Replay(int nPort)
{
    RdxDbgRaisePriority();
    FILE *pSizes = OpenDebug(nPort, "ps.txt", "r");
    FILE *pData = pSizes != nullptr ? OpenDebug(nPort, "ps.dat", "rb") : nullptr;
    if (pData != nullptr) {
        std::vector<uint8_t> v(kFrameMax);
        for (int nPass = 0; nPass < kPasses; nPass++) {
            int nSize = 0;
            while (fscanf(pSizes, "%d", &nSize) == 1 && nSize >= 0) {
                // An oversized frame is passed over whole, so its tail is not read as the next frame.
                if (static_cast<size_t>(nSize) > kFrameMax) {
                    if (fseek(pData, nSize, SEEK_CUR) != 0) {
                        break;
                    }
                    continue;
                }
                if (fread(v.data(), 1, static_cast<size_t>(nSize), pData) != static_cast<size_t>(nSize)) {
                    break;
                }
                tagRawData t = {};
                t.pData = v.data();
                t.dwDataSize = static_cast<uint32_t>(nSize);
                PLAYVX_InputStreamData(nPort, &t);
                std::this_thread::sleep_for(kFrameGap);
            }
            rewind(pSizes);
            rewind(pData);
        }
    }
    if (pData != nullptr) {
        fclose(pData);
    }
    if (pSizes != nullptr) {
        fclose(pSizes);
    }
    g_nRunning--;
}
}  // namespace

void RdxDbgRaisePriority()
{
    // A raised share where the system allows it; a real-time class could
    // starve the machine, and without the right the thread stays as it is.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kReplayNice);
}

int RdxDbgStreamReplays()
{
    return g_nRunning.load();
}

int rdxopenps(int nPort)
{
    g_nRunning++;
    // Bounded by its three passes, so it needs no owner to stop it.
    std::thread(Replay, nPort).detach();
    std::this_thread::sleep_for(kStartWait);
    return 0;
}
