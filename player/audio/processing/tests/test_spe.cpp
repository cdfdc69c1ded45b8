// The suppressor's flat interface: what it refuses at open and per frame,
// and how the rings turn any frame length into the same block stream.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "audio/processing/spe.h"

namespace {
TSpeParam SpeParam(int32_t nRate, int32_t nFrameLen, int32_t nBits = 16, int32_t nChannels = 1)
{
    TSpeParam t = {};
    t.nSize = sizeof(TSpeParam);
    t.nFrameLen = nFrameLen;
    t.nSampleRate = nRate;
    t.nBits = nBits;
    t.nChannels = nChannels;
    return t;
}

// Speech-like test signal: a wobbling tone in bursts over steady noise.
std::vector<int16_t> SpeSignal(int nRate, int nSeconds)
{
    std::mt19937 tGen(7);
    std::normal_distribution<double> tNoise(0, 600);
    std::vector<int16_t> as(static_cast<size_t>(nRate * nSeconds));
    for (size_t i = 0; i < as.size(); ++i) {
        const double t = static_cast<double>(i) / nRate;
        const bool bOn = static_cast<int>(t * 3) % 2 == 1;
        const double dTone = bOn ? 6000 * sin(2 * M_PI * (300 + 80 * sin(2 * M_PI * 3 * t)) * t) : 0;
        as[i] = static_cast<int16_t>(dTone + tNoise(tGen));
    }
    return as;
}

// The output stream of the whole signal in frames of nFrameLen (the tail
// that does not fill a frame is left out).
std::vector<int16_t> SpeRun(int nRate, int nFrameLen, int nMode, const std::vector<int16_t> &asIn)
{
    TSpeParam tParam = SpeParam(nRate, nFrameLen);
    TSpe *pt = nullptr;
    int nReserved = 0;
    EXPECT_EQ(0, SpeOpen(&pt, &tParam, &nReserved));
    std::vector<int16_t> asOut;
    if (pt == nullptr) {
        return asOut;
    }
    std::vector<int16_t> asFrame(static_cast<size_t>(nFrameLen));
    for (size_t nAt = 0; nAt + static_cast<size_t>(nFrameLen) <= asIn.size(); nAt += static_cast<size_t>(nFrameLen)) {
        TSpeFrame tFrame = {sizeof(TSpeFrame), &asIn[nAt], 2 * nFrameLen, asFrame.data(), 2 * nFrameLen, nMode, 0};
        TSpeResult tResult = {sizeof(TSpeResult), 0};
        EXPECT_EQ(0, SpeProcess(pt, &tFrame, &tResult));
        EXPECT_EQ(2 * nFrameLen, tResult.nOutBytes);
        asOut.insert(asOut.end(), asFrame.begin(), asFrame.end());
    }
    EXPECT_EQ(0, SpeClose(pt));
    return asOut;
}
}  // namespace

TEST(SpeOpenErrors, EachFaultGivesItsCodeAndKeepsNothing)
{
    struct TCase {
        const char *szWhat;
        TSpeParam tParam;
        int nExpected;
    };
    const TCase atCases[] = {
        {"64 ms at 8 kHz", SpeParam(8000, 512), 0},
        {"64 ms at 16 kHz", SpeParam(16000, 1024), 0},
        {"64 ms at 32 kHz", SpeParam(32000, 2048), 0},
        {"one sample", SpeParam(16000, 1), 0},
        {"65 ms at 8 kHz", SpeParam(8000, 520), SPE_ERR_FRAME},
        {"65 ms at 16 kHz", SpeParam(16000, 1040), SPE_ERR_FRAME},
        {"65 ms at 32 kHz", SpeParam(32000, 2080), SPE_ERR_FRAME},
        {"one sample over 64 ms", SpeParam(32000, 2049), SPE_ERR_FRAME},
        {"0 samples", SpeParam(16000, 0), SPE_ERR_FRAME},
        {"-1 samples", SpeParam(16000, -1), SPE_ERR_FRAME},
        {"44100 Hz", SpeParam(44100, 441), SPE_ERR_RATE},
        {"0 Hz", SpeParam(0, 160), SPE_ERR_RATE},
        {"8 bits", SpeParam(16000, 160, 8), SPE_ERR_FORMAT},
        {"2 channels", SpeParam(16000, 160, 16, 2), SPE_ERR_FORMAT},
    };
    int nReserved = 0;
    for (const TCase &c : atCases) {
        TSpe *pt = nullptr;
        EXPECT_EQ(c.nExpected, SpeOpen(&pt, &c.tParam, &nReserved)) << c.szWhat;
        if (c.nExpected == 0) {
            ASSERT_NE(nullptr, pt) << c.szWhat;
            EXPECT_EQ(0, SpeClose(pt)) << c.szWhat;
        } else {
            EXPECT_EQ(nullptr, pt) << c.szWhat;
        }
    }

    const TSpeParam tGood = SpeParam(16000, 160);
    TSpe *pt = nullptr;
    EXPECT_EQ(SPE_ERR_OPEN_ARG, SpeOpen(nullptr, &tGood, &nReserved));
    EXPECT_EQ(SPE_ERR_OPEN_ARG, SpeOpen(&pt, nullptr, &nReserved));
    EXPECT_EQ(SPE_ERR_OPEN_ARG, SpeOpen(&pt, &tGood, nullptr));
    EXPECT_EQ(SPE_ERR_CLOSE_ARG, SpeClose(nullptr));

    // A short arena fails at the instance, a refused one at creation; the
    // leak checker sees whether a failed open kept anything. (A guarded arena
    // would have room for the instance.)
    unsetenv("VXC_VideoManage_MODE");
    const struct {
        int32_t nSize;
        int nExpected;
    } atArena[] = {{1000, SPE_ERR_ALLOC}, {-1, SPE_ERR_ARENA}, {0, 0}};
    for (const auto &a : atArena) {
        SpeTestSetArenaSize(a.nSize);
        pt = nullptr;
        EXPECT_EQ(a.nExpected, SpeOpen(&pt, &tGood, &nReserved)) << a.nSize;
        if (pt != nullptr) {
            EXPECT_EQ(0, SpeClose(pt));
        }
    }
    SpeTestSetArenaSize(0);
}

TEST(SpeProcessErrors, NullsAndModesAreRefused)
{
    const TSpeParam tParam = SpeParam(16000, 160);
    TSpe *pt = nullptr;
    int nReserved = 0;
    ASSERT_EQ(0, SpeOpen(&pt, &tParam, &nReserved));
    std::vector<int16_t> asIn(160, 100), asOut(160);
    TSpeResult tResult = {sizeof(TSpeResult), 0};
    TSpeFrame tFrame = {sizeof(TSpeFrame), asIn.data(), 320, asOut.data(), 320, 0, 0};
    EXPECT_EQ(SPE_ERR_PROCESS_ARG, SpeProcess(nullptr, &tFrame, &tResult));
    EXPECT_EQ(SPE_ERR_PROCESS_ARG, SpeProcess(pt, nullptr, &tResult));
    EXPECT_EQ(SPE_ERR_PROCESS_ARG, SpeProcess(pt, &tFrame, nullptr));
    tFrame.psIn = nullptr;
    EXPECT_EQ(SPE_ERR_PROCESS_ARG, SpeProcess(pt, &tFrame, &tResult));
    tFrame.psIn = asIn.data();
    for (int nMode : {5, -1, 100}) {
        tFrame.nMode = nMode;
        EXPECT_EQ(SPE_ERR_MODE, SpeProcess(pt, &tFrame, &tResult)) << nMode;
    }
    for (int nMode = 0; nMode <= 4; ++nMode) {
        tFrame.nMode = nMode;
        EXPECT_EQ(0, SpeProcess(pt, &tFrame, &tResult)) << nMode;
        EXPECT_EQ(320, tResult.nOutBytes);
    }
    EXPECT_EQ(0, SpeClose(pt));
}

TEST(SpeRings, FramesThatAreNotWholeBlocksLeadByOneBlockOfZeros)
{
    const std::vector<int16_t> asIn = SpeSignal(16000, 1);
    const std::vector<int16_t> asOut = SpeRun(16000, 240, 3, asIn);
    ASSERT_GE(asOut.size(), 480u);
    for (int i = 0; i < 160; ++i) {
        ASSERT_EQ(0, asOut[static_cast<size_t>(i)]) << i;
    }
    int nNonZero = 0;
    for (size_t i = 160; i < 240; ++i) {
        nNonZero += asOut[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(nNonZero, 0) << "the first block follows the lead";
}

// Frames of 10, 15, 20 and 64 ms carry the same block stream; those that are
// not whole blocks carry it one block later.
TEST(SpeRings, AnyFrameLengthGivesTheSameStream)
{
    for (int nRate : {8000, 16000, 32000}) {
        const int nB = nRate / 100;
        const std::vector<int16_t> asIn = SpeSignal(nRate, 3);
        const std::vector<int16_t> asRef = SpeRun(nRate, nB, 3, asIn);
        ASSERT_EQ(asIn.size(), asRef.size());
        for (int nMs : {15, 20, 64}) {
            const int nF = nRate / 1000 * nMs;
            const size_t nLead = nF % nB == 0 ? 0 : static_cast<size_t>(nB);
            const std::vector<int16_t> asOut = SpeRun(nRate, nF, 3, asIn);
            ASSERT_GT(asOut.size(), asIn.size() / 2);
            size_t nDiffer = 0;
            for (size_t i = 0; i + nLead < asOut.size(); ++i) {
                nDiffer += asOut[i + nLead] != asRef[i] ? 1 : 0;
            }
            EXPECT_EQ(0u, nDiffer) << nRate << " Hz, " << nMs << " ms";
            for (size_t i = 0; i < nLead; ++i) {
                ASSERT_EQ(0, asOut[i]) << nRate << " Hz, " << nMs << " ms, sample " << i;
            }
        }
    }
}

// A length that is a whole number of milliseconds but not of blocks (10.5 ms
// at 8 kHz) must still lead by a block, or frames would be read before they
// were written.
TEST(SpeRings, FramesOfAPartBlockNeverReadAheadOfTheBlocks)
{
    const std::vector<int16_t> asIn = SpeSignal(8000, 2);
    const std::vector<int16_t> asRef = SpeRun(8000, 80, 2, asIn);
    const std::vector<int16_t> asOut = SpeRun(8000, 84, 2, asIn);
    ASSERT_GT(asOut.size(), 8000u);
    for (size_t i = 0; i < 80; ++i) {
        ASSERT_EQ(0, asOut[i]) << i;
    }
    size_t nDiffer = 0;
    for (size_t i = 0; i + 80 < asOut.size(); ++i) {
        nDiffer += asOut[i + 80] != asRef[i] ? 1 : 0;
    }
    EXPECT_EQ(0u, nDiffer);
}

// The whole instance lives in one arena block, where the heap checkers do
// not look; the arena's guards show that no ring or buffer writes past it.
TEST(SpeArena, GuardedArenaReportsNothingAfterAStream)
{
    setenv("VXC_VideoManage_MODE", "1", 1);
    testing::internal::CaptureStdout();
    for (int nRate : {8000, 32000}) {
        const std::vector<int16_t> asIn = SpeSignal(nRate, 1);
        SpeRun(nRate, nRate / 1000 * 15, 4, asIn);
        SpeRun(nRate, nRate / 1000 * 64, 4, asIn);
    }
    const std::string strOut = testing::internal::GetCapturedStdout();
    unsetenv("VXC_VideoManage_MODE");
    EXPECT_EQ("", strOut);
}
