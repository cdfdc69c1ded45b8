// The scalar and vector routines: the values that define them, and the floor
// root against exact integer arithmetic.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "audio/processing/fxsignal.h"

// Pins the fixed-point helpers to exact results at their edges: zero, the most negative value,
// division by zero and null vectors. The two square roots are held to different standards,
// FxSqrtFloor to the exact integer floor and FxSqrt to a small tolerance. The last test ties the
// shift chosen for a sum of squares to the energy computed with it.
TEST(FxBasic, DefiningValues)
{
    // Both columns are 64 bits wide so signed and unsigned results share a table: 0xffffffff stays
    // 4294967295 and cannot pass for -1.
    const struct {
        const char *szWhat;
        int64_t nGot;
        int64_t nWant;
    } atCase[] = {
        {"sqrt 0", FxSqrt(0), 0},
        {"sqrt 2", FxSqrt(2), 1},
        {"sqrt 10000", FxSqrt(10000), 100},
        {"sqrt 2^30 (series is approximate at the top)", FxSqrt(1 << 30), 32792},
        {"sqrt -10000 uses the magnitude", FxSqrt(-10000), 100},
        {"sqrt of the most negative", FxSqrt(INT32_MIN), FxSqrt(INT32_MAX)},
        {"norm32 0", FxNorm32(0), 0},
        {"norm32 -1", FxNorm32(-1), 31},
        {"norm32 1", FxNorm32(1), 30},
        {"norm32 2^30", FxNorm32(1 << 30), 0},
        {"norm32 -2^31", FxNorm32(INT32_MIN), 0},
        {"normU32 0", FxNormU32(0), 0},
        {"normU32 1", FxNormU32(1), 31},
        {"normU32 2^31", FxNormU32(0x80000000u), 0},
        {"norm16 0", FxNorm16(0), 0},
        {"norm16 -1", FxNorm16(-1), 15},
        {"norm16 1", FxNorm16(1), 14},
        {"norm16 -32768", FxNorm16(INT16_MIN), 0},
        {"5 / 0", FxDiv32By16(5, 0), 0x7fffffff},
        {"-7 / 2 truncates", FxDiv32By16(-7, 2), -3},
        {"5 / 0 to 16 bits", FxDiv32By16To16(5, 0), 0x7fff},
        {"100000 / 2 kept to 16 bits", FxDiv32By16To16(100000, 2), static_cast<int16_t>(50000)},
        {"unsigned 5 / 0", FxDivU32By16(5, 0), 0xffffffffu},
        {"unsigned 0xffffffff / 65535", FxDivU32By16(0xffffffffu, 65535), 65537},
        {"largest magnitude of -32768", FxMaxAbs16(std::vector<int16_t>{3, INT16_MIN, 7}.data(), 3), 32767},
        {"largest magnitude without a vector", FxMaxAbs16(nullptr, 4), -1},
        {"largest value", FxMax16(std::vector<int16_t>{-9, -3, -12}.data(), 3), -3},
        {"largest value without a vector", FxMax16(nullptr, 4), INT16_MIN},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.nWant, t.nGot) << t.szWhat;
    }
}

TEST(FxBasic, FloorRootIsExactOverASweep)
{
    // Every square and its neighbours up to 46340^2, and a stride through the rest.
    for (int64_t r = 0; r <= 46340; ++r) {
        // For r = 3 these are 8, 9 and 15, with roots 2, 3 and 3; 16 would already belong to the
        // next root.
        for (int64_t v : {r * r - 1, r * r, r * r + 2 * r}) {
            // Drops -1 at r = 0 and, at r = 46340, the upper neighbour 2147488280, which exceeds
            // INT32_MAX.
            if (v < 0 || v > INT32_MAX) {
                continue;
            }
            const int64_t nWant = v < r * r ? r - 1 : r;
            ASSERT_EQ(nWant, FxSqrtFloor(static_cast<int32_t>(v))) << v;
        }
    }
    for (int64_t v = INT32_MAX; v > 0; v -= 1234567) {
        const int64_t r = FxSqrtFloor(static_cast<int32_t>(v));
        // The products are 64-bit, since 46341 squared does not fit in 32 bits.
        ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
    }
}

TEST(FxBasic, SeriesRootStaysCloseToTheTrueRoot)
{
    // The 64-bit counter can step past INT32_MAX and end the loop without overflowing.
    for (int64_t v = 1; v <= INT32_MAX; v = v * 3 + 1) {
        const double dRoot = sqrt(static_cast<double>(v));
        // At 2^30 this allows about 66.5 around 32768; the 32792 expected above is 24 off.
        EXPECT_NEAR(dRoot, FxSqrt(static_cast<int32_t>(v)), 1.0 + dRoot * 0.002) << v;
    }
}

TEST(FxBasic, EnergyScalesSoTheSumFitsAndFillSets)
{
    std::vector<int16_t> as(256);
    FxFill16(as.data(), INT16_MIN, 256);
    EXPECT_EQ(std::vector<int16_t>(256, INT16_MIN), as);
    // 256 squares of 2^15 add up to 2^38; each shifted right by 9, they add up to 2^29.
    int nScale = -1;
    const int32_t nEnergy = FxEnergy(as.data(), 256, &nScale);
    EXPECT_EQ(9, nScale);
    EXPECT_EQ(256 * ((1 << 30) >> 9), nEnergy);
    // A shift of 8 would give 2^30, which still fits, so this fixes the routine's margin and not
    // the smallest workable shift.
    EXPECT_EQ(9, FxScalingForSquares(as.data(), 256, 256));

    const std::vector<int16_t> asSmall = {100, -200, 3};
    // The squares add up to only 50009, so no precision is given up to scaling.
    EXPECT_EQ(0, FxScalingForSquares(asSmall.data(), 3, 3));
    EXPECT_EQ(100 * 100 + 200 * 200 + 9, FxEnergy(asSmall.data(), 3, &nScale));
    EXPECT_EQ(0, nScale);
    const std::vector<int16_t> asZero(8, 0);
    EXPECT_EQ(0, FxScalingForSquares(asZero.data(), 8, 8));
}
