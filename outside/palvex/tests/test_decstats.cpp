// Loss ratios as the statistics call reports them: the percent of what was
// lost among all that was sent, also once the lost count is past what a
// 32-bit product of it and 100 can hold (a sender's sequence jumps add up to
// 32767 each).
#include <string.h>

#include <gtest/gtest.h>

#include "decstats.h"

using namespace palvex;

TEST(DecStatsTest, LossRatioIsAPercentOfAllSent)
{
    const struct {
        uint32_t dwLost;
        uint32_t dwPackets;
        uint16_t wRatio;
    } atCase[] = {
        {0, 0, 0}, {0, 5, 0}, {1, 3, 25}, {2, 1, 67}, {100000000, 1, 100}, {4294967295u, 7, 100},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.dwLost);
        CDecStats tStats;
        tStats.VideoLost(t.dwLost);
        tStats.AudioLost(0, t.dwLost);
        for (uint32_t i = 0; i < t.dwPackets; i++) {
            tStats.VideoPacket();
            tStats.AudioFrame(0, 160);
        }
        TDecStatistics tFigures;
        memset(&tFigures, 0xCC, sizeof(tFigures));
        tStats.Fill(0, &tFigures);
        EXPECT_EQ(t.dwLost, tFigures.dwVideoLoseFrame);
        EXPECT_EQ(t.wRatio, tFigures.wVideoLoseRatio);
        EXPECT_EQ(t.wRatio, tFigures.wAudioLoseRatio);
    }
}
