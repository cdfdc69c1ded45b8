// One paint of the playback time axis, 1920 x 40, with 16 channels of 4000
// recordings each in view (the axis keeps every item a search brings), beside
// a QPainter filling the same number of 3-pixel-high rectangles into the same
// picture, in the same run.
#include <stdlib.h>
#include <string.h>

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "benchqtapp.h"
#include "labeltimeaxis.h"
#include "localtimetext.h"

namespace {

const int kBenchW = 1920;
const int kBenchH = 40;
const int kBenchChannels = 16;
const int kBenchItems = 4000;

uint32_t BenchMid()
{
    return static_cast<uint32_t>(QDateTime(QDate(2023, 7, 3), QTime(8, 0)).toSecsSinceEpoch());
}

// Level 2 shows 6 hours: each channel's items fill them, 5 s apart, 3 s long,
// under every event code the colours tell apart.
void FillAxis(CLabelTimeAxis *pAxis)
{
    const uint32_t dwFirst = BenchMid() - 3 * 3600;
    const uint32_t adwEvents[] = {0x20, 0x4, 0x1, 0x6, 0x100};
    for (int nChn = 1; nChn <= kBenchChannels; nChn++) {
        QVector<TNetChnRecItem> vec(kBenchItems);
        for (int i = 0; i < kBenchItems; i++) {
            TNetChnRecItem &tItem = vec[i];
            memset(&tItem, 0, sizeof(tItem));
            SecToLocalTimeText(dwFirst + 5 * i, tItem.szStartTime, sizeof(tItem.szStartTime));
            tItem.dwDuration = 3000;
            tItem.dwEventType = adwEvents[(i + nChn) % 5];
        }
        pAxis->OnAddChnRec(nChn, vec);
    }
}

void BM_TimeAxisPaint(benchmark::State &state)
{
    BenchQtApp();
    CLabelTimeAxis tAxis;
    tAxis.setAttribute(Qt::WA_DontShowOnScreen);
    tAxis.setGeometry(0, 0, kBenchW, kBenchH);
    tAxis.show();
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(BenchMid()));
    FillAxis(&tAxis);
    QImage img(kBenchW, kBenchH, QImage::Format_RGB32);
    for (auto _ : state) {
        tAxis.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["bars"] = kBenchChannels * kBenchItems;
}

// The reference: the rectangles alone, at the same places and colours.
void BM_QPainterRects(benchmark::State &state)
{
    BenchQtApp();
    QImage img(kBenchW, kBenchH, QImage::Format_RGB32);
    const QColor aColours[] = {QColor("#1683DA"), QColor("#F5317B")};
    for (auto _ : state) {
        QPainter tPainter(&img);
        tPainter.fillRect(img.rect(), QColor("#171313"));
        for (int nChn = 1; nChn <= kBenchChannels; nChn++) {
            for (int i = 0; i < kBenchItems; i++) {
                // 5 s is 2/3 of a pixel at this level.
                const int nX = i * 2 / 3;
                tPainter.fillRect(QRect(QPoint(nX, 12), QPoint(nX + 1, 14)), aColours[(i + nChn) % 2]);
            }
        }
        tPainter.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["bars"] = kBenchChannels * kBenchItems;
}

}  // namespace

BENCHMARK(BM_TimeAxisPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterRects)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
