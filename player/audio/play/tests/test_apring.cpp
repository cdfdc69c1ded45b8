// The PCM ring: one byte kept free, reads that end on the last byte of the
// buffer, and byte-exact contents across many wraps.
#include <gtest/gtest.h>

#include <vector>

#include "aptesthelp.h"
#include "audio/play/apring.h"

TEST(APRing, FullKeepsOneByteFreeAndAReadEndingAtTheEndGoesOnAtTheStart)
{
    TAPRing t;
    ASSERT_TRUE(APRingAlloc(&t, 16));
    EXPECT_EQ(0u, t.dwRead);
    EXPECT_EQ(1u, t.dwWrite);
    EXPECT_EQ(0u, APRingHeld(&t));
    EXPECT_EQ(15u, APRingRoom(&t));

    std::vector<uint8_t> aby = APTestPattern(15);
    ASSERT_TRUE(APRingWrite(&t, aby.data(), 15));
    EXPECT_EQ(15u, APRingHeld(&t));
    EXPECT_EQ(0u, APRingRoom(&t));
    EXPECT_EQ(0u, t.dwWrite); // past the buffer's last byte
    const uint8_t by = 0;
    EXPECT_FALSE(APRingWrite(&t, &by, 1));

    std::vector<uint8_t> abyOut(15);
    EXPECT_FALSE(APRingRead(&t, abyOut.data(), 16));
    ASSERT_TRUE(APRingRead(&t, abyOut.data(), 15));
    EXPECT_EQ(aby, abyOut);
    EXPECT_EQ(15u, t.dwRead); // the read ended on the buffer's last byte
    EXPECT_EQ(0u, APRingHeld(&t));

    std::vector<uint8_t> abyNext = APTestPattern(6, 100);
    ASSERT_TRUE(APRingWrite(&t, abyNext.data(), 6));
    std::vector<uint8_t> abyNextOut(6);
    ASSERT_TRUE(APRingRead(&t, abyNextOut.data(), 6));
    EXPECT_EQ(abyNext, abyNextOut);
    EXPECT_EQ(5u, t.dwRead);

    // A drop moves the read index like a read.
    ASSERT_TRUE(APRingWrite(&t, aby.data(), 10));
    ASSERT_TRUE(APRingRead(&t, nullptr, 4));
    ASSERT_TRUE(APRingRead(&t, abyOut.data(), 6));
    EXPECT_EQ(std::vector<uint8_t>(aby.begin() + 4, aby.begin() + 10),
              std::vector<uint8_t>(abyOut.begin(), abyOut.begin() + 6));

    APRingReset(&t);
    EXPECT_EQ(0u, APRingHeld(&t));
    EXPECT_EQ(0u, t.dwRead);
    EXPECT_EQ(1u, t.dwWrite);
    APRingRelease(&t);
}

// The stream's ring at its real size: what goes in comes out in order,
// whatever the sizes of the writes and reads that cross its end.
TEST(APRing, ContentsSurviveManyWrapsAtTheStreamSize)
{
    struct {
        uint32_t dwWrite;
        uint32_t dwRead;
    } atCases[] = {
        {1920, 1920},   // 48 kHz stereo: 768 frames fill the buffer exactly
        {1764, 1760},   // 44.1 kHz stereo in, 440-sample frames out
        {49152, 1920},  // the largest frame
        {333, 49152},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(std::to_string(c.dwWrite) + " in, " + std::to_string(c.dwRead) + " out");
        TAPRing t;
        ASSERT_TRUE(APRingAlloc(&t, AP_RING_SIZE));
        size_t nIn = 0;
        size_t nOut = 0;
        std::vector<uint8_t> abyOut(c.dwRead);
        while (nOut < 3 * static_cast<size_t>(AP_RING_SIZE)) {
            std::vector<uint8_t> aby = APTestPattern(c.dwWrite, nIn);
            if (APRingWrite(&t, aby.data(), c.dwWrite)) {
                nIn += c.dwWrite;
            }
            while (APRingHeld(&t) >= c.dwRead && APRingRoom(&t) < c.dwWrite + c.dwRead) {
                ASSERT_TRUE(APRingRead(&t, abyOut.data(), c.dwRead));
                ASSERT_EQ(APTestPattern(c.dwRead, nOut), abyOut) << "at byte " << nOut;
                nOut += c.dwRead;
            }
        }
        APRingRelease(&t);
    }
}
