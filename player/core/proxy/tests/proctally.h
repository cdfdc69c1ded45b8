// Thread and descriptor counts of this process, for tests that check that a
// life cycle leaves none behind.
#ifndef RENDIX_CORE_PROXY_TESTS_PROCTALLY_H
#define RENDIX_CORE_PROXY_TESTS_PROCTALLY_H

#include <dirent.h>
#include <stdint.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

// Entries of a /proc/self directory ("/proc/self/task", "/proc/self/fd").
inline int ProcEntries(const char *szDir)
{
    int n = 0;
    if (DIR *pDir = opendir(szDir)) {
        while (readdir(pDir) != nullptr) {
            n++;
        }
        closedir(pDir);
    }
    return n;
}

// Threads are detached: one that was waited for has done its work but
// leaves /proc a moment later. True once it has left (at most ten seconds).
inline bool ProcTaskGone(uint32_t dwTid)
{
    const std::string sPath = "/proc/self/task/" + std::to_string(dwTid);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st;
    while (stat(sPath.c_str(), &st) == 0) {
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#endif
