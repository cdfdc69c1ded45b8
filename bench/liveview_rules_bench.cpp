// The live play window's rule callback with an unchanged record, as the
// decoder delivers it with every picture: 16 windows at 25 pictures a second
// should cost no overlay drawing at all and little beside a plain memcmp of
// the same bytes. Run by hand: bench_liveview_rules (Qt's offscreen platform).
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "benchqtapp.h"
#include "benchvs.h"
#include "previewplaywnd.h"

namespace {

const int kWindows = 16;
const uint32_t kFirstHandle = 0x7ff00001;

std::unique_ptr<TDecIntellRuleInfo> Record(uint32_t dwHandle)
{
    std::unique_ptr<TDecIntellRuleInfo> p(new TDecIntellRuleInfo);
    memset(p.get(), 0, sizeof(*p));
    p->dwHandle = dwHandle;
    p->nRuleNum = 2;
    for (int i = 0; i < 2; i++) {
        TDecIntellRuleItem &t = p->atRule[i];
        t.nWidth = 704;
        t.nHeight = 576;
        t.dwShapeNum = 1;
        t.atShape[0].nType = 1;
        t.atShape[0].tFigure.wX1 = static_cast<uint16_t>(10 + 100 * i);
        t.atShape[0].tFigure.wY1 = 20;
        t.atShape[0].tFigure.wX2 = static_cast<uint16_t>(90 + 100 * i);
        t.atShape[0].tFigure.wY2 = 200;
        t.atShape[0].tFigure.byLineR = 255;
        t.atShape[0].tFigure.dwLineWidth = 2;
        t.atShape[0].tFigure.bNoFill = 1;
    }
    return p;
}

void BM_UnchangedRulesOf16Windows(benchmark::State &state)
{
    BenchQtApp();
    std::vector<std::unique_ptr<CPreviewPlayWnd>> vWnd;
    std::vector<std::unique_ptr<TDecIntellRuleInfo>> vRecord;
    int nDraws = 0;
    for (int i = 0; i < kWindows; i++) {
        vWnd.emplace_back(new CPreviewPlayWnd(nullptr));
        CPreviewPlayWnd &w = *vWnd.back();
        w.resize(480, 270);
        w.m_dwDecHandle = kFirstHandle + static_cast<uint32_t>(i);
        w.m_bPlaying = true;
        vRecord.push_back(Record(w.m_dwDecHandle));
        // the first record is new: it is kept (and drawn once)
        CPreviewPlayWnd::DecIntellRuleInfoCallBack(*vRecord.back(), &w);
        QObject::connect(&w, &CPreviewPlayWnd::SignalRepaintOsd, [&nDraws]() { nDraws++; });
    }
    // the reference compares each record with a copy, as a plain memcmp
    std::vector<std::unique_ptr<TDecIntellRuleInfo>> vCopy;
    for (const auto &p : vRecord) {
        vCopy.emplace_back(new TDecIntellRuleInfo(*p));
    }
    int nSame = 0;
    benchvs::RunBeside(
        state, kWindows, "records", "memcmp", 1,
        [&]() {
            for (int i = 0; i < kWindows; i++) {
                CPreviewPlayWnd::DecIntellRuleInfoCallBack(*vRecord[i], vWnd[i].get());
            }
        },
        [&]() {
            for (int i = 0; i < kWindows; i++) {
                nSame += memcmp(vRecord[i].get(), vCopy[i].get(), sizeof(TDecIntellRuleInfo)) == 0;
            }
        });
    benchmark::DoNotOptimize(nSame);
    // 16 windows at 25 pictures a second: the share of one core the callbacks take
    state.counters["draws"] = nDraws;
    state.counters["core_share_at_25fps_pct"] =
        benchmark::Counter(static_cast<double>(kWindows * 25) / state.counters["ours_records"] * 100);
    for (auto &p : vWnd) {
        p->m_bPlaying = false;
        p->m_dwDecHandle = 0;
    }
}
BENCHMARK(BM_UnchangedRulesOf16Windows)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
