// The decoder's weighted mix against sox mixing the same two tones at
// 85/256 each without dither.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "audio/processing/mixer.h"
#include "pcmfile.h"
#include "toolrun.h"

// Mixes two generated tones with the mixer and with sox, then compares the two results sample by
// sample. Both tones and the sox mix are read into memory first, after which the mixer works
// through the tones in pieces no longer than its limit. The comparison needs three signals of
// equal length, so the sizes are asserted before any mixing.
TEST(AudMixSox, WeightedMixOfTwoTonesMatchesSoxWithinOneStep)
{
    char achDir[] = "/tmp/rdxmix.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string strDir = achDir;
    const std::string strRaw = " -t raw -r 8000 -b 16 -c 1 -e signed-integer ";
    RunTool("sox -n" + strRaw + "'" + strDir + "/a.raw' synth 0.5 sine 440 vol 0.9 2>&1");
    RunTool("sox -n" + strRaw + "'" + strDir + "/b.raw' synth 0.5 sine 1250 vol 0.8 2>&1");
    // Dither would add random steps to the output and break the one-step tolerance below, hence
    // -D.
    RunTool("sox -m -v 0.33203125" + strRaw + "'" + strDir + "/a.raw' -v 0.33203125" + strRaw + "'" + strDir +
            "/b.raw'" + strRaw + "-D '" + strDir + "/m.raw' 2>&1");
    const std::vector<int16_t> asA = ReadPcm(strDir + "/a.raw");
    const std::vector<int16_t> asB = ReadPcm(strDir + "/b.raw");
    const std::vector<int16_t> asSox = ReadPcm(strDir + "/m.raw");
    // Cleaning up before the size assertions leaves no directory behind when one of them ends the
    // test.
    RunTool("rm -rf '" + strDir + "'");
    ASSERT_EQ(4000u, asA.size()) << "sox is needed (scripts/install-deps)";
    ASSERT_EQ(asA.size(), asB.size());
    ASSERT_EQ(asA.size(), asSox.size());

    TAudMix *ptMix = nullptr;
    int nOpen = 0;
    ASSERT_EQ(0, AudMixOpen(&ptMix, &nOpen, nullptr));
    std::vector<int16_t> asOut(asA.size());
    // The 4000 samples go through as 2304 and then 1696.
    for (size_t nAt = 0; nAt < asA.size(); nAt += AUDMIX_MAX_SAMPLES) {
        const uint32_t dwCount = static_cast<uint32_t>(std::min<size_t>(AUDMIX_MAX_SAMPLES, asA.size() - nAt));
        TAudMixBuf atIn[2] = {{const_cast<int16_t *>(&asA[nAt]), 85}, {const_cast<int16_t *>(&asB[nAt]), 85}};
        TAudMixBuf *aptIn[AUDMIX_MAX_INPUTS] = {&atIn[0], &atIn[1]};
        TAudMixBuf tOut = {&asOut[nAt], 0};
        const TAudMixParam tParam = {AUDMIX_MODE_WEIGHTED, aptIn, 3, nullptr, &tOut, dwCount};
        ASSERT_EQ(0, AudMixProcess(ptMix, &tParam, nullptr));
    }
    EXPECT_EQ(0, AudMixClose(ptMix));

    int nWorst = 0;
    int nPeak = 0;
    for (size_t i = 0; i < asOut.size(); ++i) {
        nWorst = std::max(nWorst, std::abs(asOut[i] - asSox[i]));
        nPeak = std::max(nPeak, std::abs(static_cast<int>(asSox[i])));
    }
    EXPECT_LE(nWorst, 1);
    // Two silent signals would pass the difference check. The mix can peak at about 18496 (1.7 x
    // 32768 x 85 / 256).
    EXPECT_GT(nPeak, 15000);  // the tones really were there
}
