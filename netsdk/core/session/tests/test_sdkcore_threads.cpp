// Eight threads at once on the buffer pools and the session table (also run under ThreadSanitizer).
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "ulx/debuglog.h"

namespace {

// Runs eight threads of 300 rounds each against the shared buffer pools and session table. A round
// marks, rechecks and frees a buffer, then creates a session, reads and updates it, and drops it
// every third time. Faults are counted in an atomic and judged after all threads have joined.
TEST(SdkCoreThreads, PoolsAndSessionsUnderEightThreads)
{
    DebugLogResetForTest();
    CMemMgr *pMgr = CMemMgr::GetInstance();
    ASSERT_TRUE(pMgr->Init());
    CNetSdkData *pData = CNetSdkData::GetInstance();
    pData->Clear();

    const u32 adwSize[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K};
    std::atomic<int> nFaults{0};
    std::vector<std::thread> atThread;
    for (int nThread = 0; nThread < 8; nThread++) {
        // nThread is captured by value because the loop changes it while the threads run.
        atThread.emplace_back([&, nThread] {
            for (int i = 0; i < 300; i++) {
                // Neighbouring threads start on different sizes and each rotates through all four:
                // thread 1 begins 4K, 8K, 40K, 1K.
                const u32 dwSize = adwSize[(nThread + i) % 4];
                char *p = pMgr->Alloc(dwSize);
                // A null result skips the buffer check and is not counted as a fault.
                if (p != nullptr) {
                    // A buffer is never handed to two holders: the mark must survive.
                    memset(p, nThread, 64);
                    // Gives other threads a chance to overwrite the mark before it is checked.
                    std::this_thread::yield();
                    for (int k = 0; k < 64; k++) {
                        if (p[k] != static_cast<char>(nThread)) {
                            nFaults++;
                            break;
                        }
                    }
                    pMgr->Free(p, dwSize);
                }
                u32 dwHandle = 0;
                TConnectParm tParm;
                memset(&tParm, 0, sizeof(tParm));
                if (!pData->CreateHandle(1, 80, "u", "p", "<a/>", "id", tParm, &dwHandle, DEVTYPE_NVR, 0)) {
                    nFaults++;
                    continue;
                }
                TNetHandleInfo t;
                pData->GetHandle(dwHandle, &t);
                pData->SetSysStatus(dwHandle, static_cast<u32>(i));
                if (i % 3 == 0) {
                    pData->InvalidateHandle(dwHandle);
                }
            }
        });
    }
    for (auto &t : atThread) {
        t.join();
    }
    EXPECT_EQ(nFaults.load(), 0);
    pData->Clear();
    pMgr->UnInit();
}

}  // namespace
