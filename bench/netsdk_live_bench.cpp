// A PTZ command through the SDK against the demo recorder, beside the same
// request bytes sent by a bare loopback exchange in the same run: the
// difference is what the call path costs on top of one HTTP exchange. And the
// time to the refusal when the command's buffer class is used up, beside the
// pool's own refusal.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/live/livexml.h"
#include "benchrecorder.h"
#include "benchvs.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

namespace {

const TNetPtzCmd kCmd = {2, NET_PTZCMD_MOVE_LEFTUP, 0, 3, 7, 0, 0, 0, 0, 0, 0, 0};

void BM_SendPtzCmdBesideExchange(benchmark::State &state)
{
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    TNetHandleInfo tSession;
    if (dwHandle == 0 || !CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    // The very bytes the call posts, built once for the bare exchange.
    std::vector<char> vBuf(MEMTYPE_1K);
    if (!BuildXmlSendPtzCmd(tSession.szAuthInfo, vBuf.data(), static_cast<int>(vBuf.size()), &kCmd)) {
        state.SkipWithError("the request did not build");
        return;
    }
    const std::string strRequest(vBuf.data());
    int nFailed = 0;
    benchvs::RunBeside(
        state, 1, "calls_per_s", "exchange", 1,
        [&] { nFailed += NET_SendPtzCmd(dwHandle, kCmd) != NET_OK ? 1 : 0; },
        [&] { nFailed += CRecSim::Exchange(pRec->Port(), strRequest) != 200 ? 1 : 0; });
    state.counters["failed"] = nFailed;
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_SendPtzCmdBesideExchange)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_RefusalWithThePoolUsedUp(benchmark::State &state)
{
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    if (dwHandle == 0) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    std::vector<void *> vHeld;
    for (void *p = CMemMgr::GetInstance()->Alloc(MEMTYPE_1K); p != nullptr; p = CMemMgr::GetInstance()->Alloc(MEMTYPE_1K)) {
        vHeld.push_back(p);
    }
    int nOther = 0;
    benchvs::RunBeside(
        state, 1, "Mrefusals_per_s", "pool", 1e6,
        [&] { nOther += NET_SendPtzCmd(dwHandle, kCmd) != ERR_NET_ALLOC_MEM_FAILED ? 1 : 0; },
        [&] { nOther += CMemMgr::GetInstance()->Alloc(MEMTYPE_1K) != nullptr ? 1 : 0; });
    state.counters["not_refused"] = nOther;
    for (void *p : vHeld) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_1K);
    }
    NET_Logout(dwHandle);
}
BENCHMARK(BM_RefusalWithThePoolUsedUp)->UseManualTime()->Unit(benchmark::kNanosecond);

}  // namespace
BENCHMARK_MAIN();
