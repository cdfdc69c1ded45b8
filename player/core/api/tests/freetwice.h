// Two threads freeing one port at the same moment.
#ifndef RENDIX_CORE_API_TESTS_FREETWICE_H
#define RENDIX_CORE_API_TESTS_FREETWICE_H

#include <atomic>
#include <thread>

#include "rdxplay.h"

// Each thread counts itself in and spins until the count is 2, so neither frees the port before
// the other is running; returns once both have ended.
inline void FreePortFromTwoThreads(int nPort)
{
    std::atomic<int> nReady{0};
    auto fnFree = [&nReady, nPort]() {
        nReady++;
        while (nReady.load() < 2) {
            std::this_thread::yield();
        }
        PLAYVX_FreePort(nPort);
    };
    std::thread t1(fnFree), t2(fnFree);
    t1.join();
    t2.join();
}

#endif
