// The engine's log and frame queue against plain references, in one run:
//  - a masked-out RdxPrintLog call beside a call of an empty function with the
//    same arguments (the log's cost when the level is off);
//  - CLoopBuf passing 4 KB frames from a writer thread to a reader thread,
//    beside a std::mutex + std::deque frame queue doing the same (bytes/s).
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "rdxlog.h"
#include "rdxloopbuf.h"

namespace {
// Measures the cost of a suppressed log call and the throughput of a frame queue between two
// threads, each as a pair of benchmarks that differ only in the thing under test. The log pair
// makes the same call with the same changing argument. The queue pair runs one writer thread
// against the benchmark's own thread as reader, and both sides yield and retry when the queue is
// full or empty, so no frame is dropped.
const uint32_t kFrameSize = 4096;
const int kFramesPerRun = 20000;

// Without noinline and the DoNotOptimize lines the compiler could drop the call, and the baseline
// would measure an empty loop.
__attribute__((noinline)) void EmptyLog(int nLevel, const char *szModule, const char *szFormat, ...)
{
    benchmark::DoNotOptimize(nLevel);
    benchmark::DoNotOptimize(szModule);
    benchmark::DoNotOptimize(szFormat);
}

void BM_EmptyCall(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        EmptyLog(8, "Bench", "[%d] value %d\n", 1, i++);
    }
}
BENCHMARK(BM_EmptyCall);

void BM_RdxPrintLogMaskedOut(benchmark::State &state)
{
    RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR | RDX_LOG_WARN, nullptr, 0, 0);
    int i = 0;
    for (auto _ : state) {
        RdxPrintLog(8, "Bench", "[%d] value %d\n", 1, i++);
    }
    // Undone here because the benchmarks that follow run in the same process.
    RdxUnConfigLog();
}
BENCHMARK(BM_RdxPrintLogMaskedOut);

// The reference queue: one allocation per frame, copied in and out.
class CDequeQueue {
public:
    // Returns false with 64 frames waiting and leaves the queue as it was; the writer then tries
    // the same frame again.
    bool Put(const uint8_t *p, uint32_t n)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        if (m_tFrames.size() >= 64) {
            return false;
        }
        m_tFrames.emplace_back(p, p + n);
        return true;
    }
    bool Take(std::vector<uint8_t> &tOut)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        if (m_tFrames.empty()) {
            return false;
        }
        // assign reuses the capacity tOut already has, so with a reserved vector the copy out
        // needs no allocation.
        tOut.assign(m_tFrames.front().begin(), m_tFrames.front().end());
        m_tFrames.pop_front();
        return true;
    }

private:
    std::mutex m_tLock;
    std::deque<std::vector<uint8_t>> m_tFrames;
};

void BM_LoopBufFrames(benchmark::State &state)
{
    CLoopBuf tBuf;
    // Room for 64 frames with a record header each, in line with the 64-frame limit of
    // CDequeQueue.
    tBuf.Init(64 * (kFrameSize + sizeof(tagRawData)), kFrameSize);
    std::vector<uint8_t> tPayload(kFrameSize, 0x5A);
    for (auto _ : state) {
        std::thread tWriter([&] {
            tagRawData tRec = {};
            tRec.pData = tPayload.data();
            tRec.dwDataSize = kFrameSize;
            for (int i = 0; i < kFramesPerRun; i++) {
                tRec.dwFrameID = static_cast<uint32_t>(i);
                while (tBuf.InputAFrame(&tRec, nullptr) != 0) {
                    std::this_thread::yield();
                }
            }
        });
        uint64_t qwSum = 0;
        // i moves on only after a successful read, so the loop ends when all 20000 frames have
        // arrived and the next iteration starts with nothing left over.
        for (int i = 0; i < kFramesPerRun;) {
            tagRawData tOut;
            if (tBuf.ReadAFrame(&tOut, 1) != 0) {
                std::this_thread::yield();
                continue;
            }
            // Touches one byte per frame, at a moving offset (frame 4097 reads byte 1), so that
            // the frame data is really used.
            qwSum += tOut.pData[i % kFrameSize];
            i++;
        }
        tWriter.join();
        benchmark::DoNotOptimize(qwSum);
    }
    tBuf.Uninit();
    // One iteration passes 20000 * 4096 = 81920000 bytes.
    state.SetBytesProcessed(state.iterations() * kFramesPerRun * kFrameSize);
}
// The work is split over two threads, so wall time is used; the CPU time of the benchmark's thread
// would miss the writer.
BENCHMARK(BM_LoopBufFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MutexDequeFrames(benchmark::State &state)
{
    CDequeQueue tQueue;
    std::vector<uint8_t> tPayload(kFrameSize, 0x5A);
    for (auto _ : state) {
        std::thread tWriter([&] {
            for (int i = 0; i < kFramesPerRun; i++) {
                while (!tQueue.Put(tPayload.data(), kFrameSize)) {
                    std::this_thread::yield();
                }
            }
        });
        uint64_t qwSum = 0;
        std::vector<uint8_t> tOut;
        tOut.reserve(kFrameSize);
        for (int i = 0; i < kFramesPerRun;) {
            if (!tQueue.Take(tOut)) {
                std::this_thread::yield();
                continue;
            }
            qwSum += tOut[i % kFrameSize];
            i++;
        }
        tWriter.join();
        benchmark::DoNotOptimize(qwSum);
    }
    state.SetBytesProcessed(state.iterations() * kFramesPerRun * kFrameSize);
}
BENCHMARK(BM_MutexDequeFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
