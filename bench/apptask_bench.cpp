// The base library's task manager: events through one task, and handing
// out a reused idle task against starting a new thread.
#include <benchmark/benchmark.h>

#include <atomic>

#include "apptask.h"

namespace {
std::atomic<uint64_t> g_qwHandled{0};
std::atomic<bool> g_bIdle{false};

int32_t CountHandler(HAppTask, uint32_t dwType, void *, void *)
{
    if (dwType == APP_TASK_EVENT_USER) {
        g_qwHandled.fetch_add(1, std::memory_order_relaxed);
    } else if (dwType == APP_TASK_EVENT_SYS) {
        g_bIdle = true;
    }
    return 0;
}

void BM_EventsThroughOneTask(benchmark::State &state)
{
    HAppMemPool hPool = nullptr;
    AppMemPoolCreate(0, 1, 0, &hPool);
    HAppTaskMgr hMgr = nullptr;
    AppTaskMgrCreate(hPool, 1, 0, &hMgr);
    HAppTask hTask = nullptr;
    AppTaskMgrNewTask(hMgr, "bench", 0, 0, 0, 0, CountHandler, nullptr, &hTask);
    const uint64_t qwBatch = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        uint64_t qwTarget = g_qwHandled.load() + qwBatch;
        for (uint64_t i = 0; i < qwBatch; i++) {
            AppTaskSendEvent(hTask, nullptr, nullptr, nullptr);
        }
        while (g_qwHandled.load() < qwTarget) {
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * qwBatch));
    AppTaskMgrDestroy(hMgr);
    AppMemPoolDestroy(hPool);
}
BENCHMARK(BM_EventsThroughOneTask)->Arg(1)->Arg(1000)->UseRealTime();

// The manager hands out the idle task again: no thread is started.
void BM_NewTaskReused(benchmark::State &state)
{
    HAppTaskMgr hMgr = nullptr;
    AppTaskMgrCreate(nullptr, 1, 0, &hMgr);
    HAppTask hTask = nullptr;
    AppTaskMgrNewTask(hMgr, "bench", 16, 0, 0, 0, CountHandler, nullptr, &hTask);
    for (auto _ : state) {
        state.PauseTiming();
        g_bIdle = false;
        AppTaskTerminate(hTask);
        while (!g_bIdle.load()) {
        }
        uint32_t dwRet;
        do {
            state.ResumeTiming();
            dwRet = AppTaskMgrNewTask(hMgr, "bench", 16, 0, 0, 0, CountHandler, nullptr, &hTask);
            state.PauseTiming();
        } while (dwRet != APP_OK);  // the idle notice comes just before the task joins the idle list
        state.ResumeTiming();
    }
    AppTaskMgrDestroy(hMgr);
}
BENCHMARK(BM_NewTaskReused)->UseRealTime();

// Each task needs a thread of its own.
void BM_NewTaskNewThread(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        HAppTaskMgr hMgr = nullptr;
        AppTaskMgrCreate(nullptr, 1, 0, &hMgr);
        HAppTask hTask = nullptr;
        state.ResumeTiming();
        AppTaskMgrNewTask(hMgr, "bench", 16, 0, 0, 0, CountHandler, nullptr, &hTask);
        state.PauseTiming();
        AppTaskMgrDestroy(hMgr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewTaskNewThread)->UseRealTime();
}  // namespace
BENCHMARK_MAIN();
