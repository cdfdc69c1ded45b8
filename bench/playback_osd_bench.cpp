// A playback tile's overlay: the rule callback with an unchanged record (it
// comes with every picture) beside a plain memcmp of the record's bytes, and
// one overlay of 16 rules x 8 shapes on a 1920 x 1080 window, BMP encoding
// included, beside Qt's BMP writer on an empty picture of that size. Run by
// hand: bench_playback_osd (Qt's offscreen platform).
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "benchqtapp.h"
#include "benchvs.h"
#include "intellosd.h"
#include "playbackplaywnd.h"

namespace {

// Every rule full of shapes of every kind that draws.
std::unique_ptr<TDecIntellRuleInfo> FullRecord(uint32_t dwHandle)
{
    std::unique_ptr<TDecIntellRuleInfo> p(new TDecIntellRuleInfo);
    // Plain new leaves the record uninitialised, so this gives the fields not set below, and the
    // bytes between fields, a known value.
    memset(p.get(), 0, sizeof(*p));
    p->dwHandle = dwHandle;
    p->nRuleNum = 16;
    // One entry per shape slot, so the length must stay equal to dwShapeNum. In the branches
    // below, 5 is filled as text, 7 as a polygon and the rest as figures: each rule gets one text,
    // two polygons and five figures.
    static const int kTypes[] = {1, 2, 4, 5, 7, 1, 2, 7};
    for (int i = 0; i < 16; i++) {
        TDecIntellRuleItem &t = p->atRule[i];
        t.nWidth = 1920;
        t.nHeight = 1080;
        t.dwShapeNum = 8;
        for (int k = 0; k < 8; k++) {
            TDecIntellShape &s = t.atShape[k];
            s.nType = kTypes[k];
            // The offsets keep the shapes inside 1920 x 1080. The last slot of the last rule
            // starts at x = 1500 + 70 = 1570, y = 420 + 75 = 495, and its polygon reaches 1690 and
            // 535.
            const uint16_t wX = static_cast<uint16_t>(100 * i + 10 * k);
            const uint16_t wY = static_cast<uint16_t>(60 * k + 5 * i);
            if (s.nType == 5) {
                snprintf(s.tText.szText, sizeof(s.tText.szText), "rule %d", i);
                s.tText.byG = 255;
                s.tText.wX = wX;
                s.tText.wY = static_cast<uint16_t>(wY + 20);
                s.tText.wPointSize = 12;
                s.tText.nWeight = 4;
            } else if (s.nType == 7) {
                s.tPolygon.wPointNum = 16;
                for (int n = 0; n < 16; n++) {
                    // The points step 8 to the right and alternate between wY and wY + 40, which
                    // makes a zigzag 120 wide with steep edges.
                    s.tPolygon.atPoint[n] = {static_cast<uint16_t>(wX + 8 * n), static_cast<uint16_t>(wY + (n % 2) * 40)};
                }
                s.tPolygon.byLineB = 255;
                s.tPolygon.dwLineWidth = 2;
                s.tPolygon.bNoFill = 1;
            } else {
                s.tFigure.wX1 = wX;
                s.tFigure.wY1 = wY;
                s.tFigure.wX2 = static_cast<uint16_t>(wX + 80);
                s.tFigure.wY2 = static_cast<uint16_t>(wY + 50);
                s.tFigure.byLineR = 255;
                s.tFigure.dwLineWidth = 2;
                // Among the figure slots 0, 1, 2, 5 and 6, the odd ones set bNoFill, so both
                // values of the flag occur in each rule.
                s.tFigure.bNoFill = k % 2;
                s.tFigure.byFillG = 128;
            }
        }
    }
    return p;
}

void BM_UnchangedRulesCompare(benchmark::State &state)
{
    BenchQtApp();
    CPlaybackPlayWnd w;
    // Set before FullRecord reads it, so that the window and the record carry the same handle.
    w.m_dwDecHandle = 0x7ff00001;
    const std::unique_ptr<TDecIntellRuleInfo> pRecord = FullRecord(w.m_dwDecHandle);
    // the first record is new and kept: from then on each one is the same
    CPlaybackPlayWnd::PlaybackIntellRuleInfoCallBack(*pRecord, &w);
    // A separate copy with equal contents: memcmp finds no early difference and has to go through
    // the whole record.
    const std::unique_ptr<TDecIntellRuleInfo> pCopy(new TDecIntellRuleInfo(*pRecord));
    int nSame = 0;
    benchvs::RunBeside(
        state, 1, "records", "memcmp", 1, [&]() { CPlaybackPlayWnd::PlaybackIntellRuleInfoCallBack(*pRecord, &w); },
        [&]() { nSame += memcmp(pRecord.get(), pCopy.get(), sizeof(TDecIntellRuleInfo)) == 0; });
    benchmark::DoNotOptimize(nSame);
    state.counters["record_bytes"] = sizeof(TDecIntellRuleInfo);
    // The handle is a made-up number that no call here returned, so it is cleared before the
    // window is destroyed.
    w.m_dwDecHandle = 0;
}
BENCHMARK(BM_UnchangedRulesCompare)->UseManualTime();

void BM_FullOverlayOnFullHd(benchmark::State &state)
{
    BenchQtApp();
    const std::unique_ptr<TDecIntellRuleInfo> pRecord = FullRecord(1);
    const QSize tSize(1920, 1080);
    std::vector<uint8_t> vBmp;
    QByteArray baQt;
    benchvs::RunBeside(
        state, 1, "overlays", "qt_bmp_empty", 1,
        [&]() {
            QImage tImage(tSize, QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so it must be filled before painting.
            tImage.fill(Qt::transparent);
            {
                // The inner scope destroys the painter, which ends painting before the encoder
                // reads the image.
                QPainter tPainter(&tImage);
                tPainter.setRenderHint(QPainter::Antialiasing);
                tPainter.setRenderHint(QPainter::TextAntialiasing);
                DrawIntellRules(&tPainter, *pRecord, TOsdView{tSize, QRect(), tSize});
                DrawOsdMarks(&tPainter, tSize, nullptr, true);
            }
            benchmark::DoNotOptimize(EncodeOsdBmp(tImage, &vBmp));
        },
        [&]() {
            QImage tImage(tSize, QImage::Format_ARGB32);
            tImage.fill(Qt::transparent);
            // Dropping the previous pass's bytes makes each pass grow the array from empty and
            // leaves one file in it.
            baQt.clear();
            QBuffer tBuf(&baQt);
            tBuf.open(QIODevice::WriteOnly);
            tImage.save(&tBuf, "BMP");
            benchmark::DoNotOptimize(baQt.size());
        });
    state.counters["bmp_bytes"] = static_cast<double>(vBmp.size());
}
BENCHMARK(BM_FullOverlayOnFullHd)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
