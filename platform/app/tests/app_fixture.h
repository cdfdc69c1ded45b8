// Test applications whose instances record what they receive and act on a
// few scripted events, and a fixture that brings up the pool, the node table
// and the dispatch task without the rest of the platform.
#ifndef ULX_APP_TESTS_APP_FIXTURE_H
#define ULX_APP_TESTS_APP_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ulxapp.h"
#include "app/ulxdispatch.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"

namespace apptest {

// Blocks of the pool's class for dwSize that are handed out.
inline u32 BusyBlocks(u32 dwSize)
{
    TUlxMemStack *p = g_tUlx.tMemPool.apStack[UlxPoolClassIndex(&g_tUlx.tMemPool, dwSize)];
    return p->m_dwdStackTotalBlkNum - p->m_dwStackAvailbleBlkNum;
}

// Messages the application's task has taken from its mailbox (the task counts
// them with atomic steps while the test watches).
inline u32 Processed(CApp &tApp)
{
    return __atomic_load_n(&tApp.msgProcessed, __ATOMIC_SEQ_CST);
}

// Waits (1 s at most) until the task has taken dwCount messages.
inline bool WaitProcessed(CApp &tApp, u32 dwCount)
{
    for (int i = 0; i < 200 && Processed(tApp) < dwCount; i++) {
        UlxOsSleep(5);
    }
    return Processed(tApp) >= dwCount;
}

// Scripted events.
const u16 kEvBusy = 1001;   // go to state 1
const u16 kEvIdle = 1002;   // go back to state 0
const u16 kEvAck = 1003;    // answer with the content reversed
const u16 kEvBlock = 1004;  // wait until the gate opens
const u16 kEvSend = 1005;   // instance send to the id in the content, record the result as event 9000 + result
const u16 kEvOther = 1006;  // nothing special

struct TRecv {
    u16 wApp;
    u16 wIns;
    u16 wEvent;
    u16 wType;
    u32 dwSrcId;
    u32 dwSrcNode;
    std::string sContent;
};

// Everything every test instance received, in order, across applications.
class CRecorder {
public:
    void Add(const TRecv &t)
    {
        {
            std::lock_guard<std::mutex> g(m_tLock);
            m_vRecv.push_back(t);
        }
        m_tCond.notify_all();
    }
    // Waits until at least n records exist.
    bool WaitCount(size_t n, int nMs = 3000)
    {
        std::unique_lock<std::mutex> g(m_tLock);
        return m_tCond.wait_for(g, std::chrono::milliseconds(nMs), [&] { return m_vRecv.size() >= n; });
    }
    std::vector<TRecv> All()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        return m_vRecv;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_vRecv.clear();
        m_bGate = false;
    }
    // Blocking instances wait here until Open.
    void Open()
    {
        {
            std::lock_guard<std::mutex> g(m_tLock);
            m_bGate = true;
        }
        m_tCond.notify_all();
    }
    void WaitGate()
    {
        std::unique_lock<std::mutex> g(m_tLock);
        m_tCond.wait_for(g, std::chrono::seconds(5), [&] { return m_bGate; });
    }

private:
    std::mutex m_tLock;
    std::condition_variable m_tCond;
    std::vector<TRecv> m_vRecv;
    bool m_bGate = false;
};

CRecorder &Rec();

class CTestIns : public CInstance {
public:
    void InstanceEntry(CMessage *pMsg) override;
    void DaemonInstanceEntry(CMessage *pMsg, CApp *pApp) override;
};

typedef zTemplate<CTestIns, 3, CAppNoData, 20> CTestApp3;
typedef zTemplate<CTestIns, 10, CAppNoData, 20> CTestApp10;

// Pool, node table and dispatch task for one test process.
class CUlxFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Posts ULX_QUIT and waits until the task is gone.
    static bool StopApp(CApp &tApp);
    // An application owned by the fixture, stopped and freed at tear-down; null when create failed.
    template <class T>
    T *NewApp(const char *szName, u16 wAppId, u8 byPriority = 100, u32 dwMaxWaiting = 100)
    {
        std::unique_ptr<T> p(new T);
        if (p->CreateApp(szName, wAppId, byPriority, dwMaxWaiting) != 0) {
            return nullptr;
        }
        m_vApps.emplace_back(p.get());
        return p.release();
    }
    std::vector<std::unique_ptr<CApp>> m_vApps;
};

std::string Str(const CMessage *pMsg);

}  // namespace apptest

#endif
