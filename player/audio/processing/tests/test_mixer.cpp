// The mixer: its modes on small fixed inputs, its refusals, and its instance
// as the arena's debug report shows it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "audio/processing/mixer.h"

namespace {
// Calls the mixer with short fixed inputs and compares every output sample exactly. TMixCall
// builds the buffers and pointer tables of one 16-bit call, and the AudMix fixture opens a new
// mixer for each test and closes it afterwards. Each output buffer is one sample longer than the
// call's count and is prefilled with a marker value. A changed marker therefore reveals a write
// past the end, or a write by a call that should have been refused.
const int16_t kSentinel16 = 0x7777;

// One call's buffers, owned by the test.
struct TMixCall {
    std::vector<std::vector<int16_t>> aasIn;
    std::vector<std::vector<int16_t>> aasMinus;
    std::vector<int16_t> asOut;
    TAudMixBuf atIn[AUDMIX_MAX_INPUTS] = {};
    TAudMixBuf atMinus[AUDMIX_MAX_INPUTS] = {};
    TAudMixBuf *aptIn[AUDMIX_MAX_INPUTS] = {};
    TAudMixBuf *aptMinus[AUDMIX_MAX_INPUTS] = {};
    TAudMixBuf tOut = {};
    TAudMixParam tParam = {};

    // The tables hold pointers into this object's own arrays and vectors, so a copied TMixCall
    // would still refer to the original. anWeight needs an entry for each input, and there may be
    // at most AUDMIX_MAX_INPUTS inputs. Table slots beyond the given inputs stay null, so dwMask
    // should select only inputs that were supplied.
    TMixCall(int32_t nMode, const std::vector<std::vector<int16_t>> &aasInputs, const std::vector<int32_t> &anWeight,
             uint32_t dwMask, uint32_t dwCount)
        : aasIn(aasInputs), aasMinus(aasInputs.size()), asOut(dwCount + 1, kSentinel16)
    {
        for (size_t i = 0; i < aasIn.size(); ++i) {
            aasMinus[i].assign(dwCount + 1, kSentinel16);
            atIn[i].pSamples = aasIn[i].data();
            atIn[i].nWeight = anWeight[i];
            atMinus[i].pSamples = aasMinus[i].data();
            aptIn[i] = &atIn[i];
            aptMinus[i] = &atMinus[i];
        }
        tOut.pSamples = asOut.data();
        tParam = {nMode, aptIn, dwMask, aptMinus, &tOut, dwCount};
    }
};

class AudMix : public testing::Test {
protected:
    void SetUp() override
    {
        int nOpen = 0;
        ASSERT_EQ(0, AudMixOpen(&m_ptMix, &nOpen, nullptr));
    }
    // Also runs when SetUp failed; the pointer is then still null, which AudMixClose accepts with
    // result 0.
    void TearDown() override { EXPECT_EQ(0, AudMixClose(m_ptMix)); }
    TAudMix *m_ptMix = nullptr;
};
}  // namespace

struct TMix16Case {
    const char *szName;
    int32_t nMode;
    std::vector<std::vector<int16_t>> aasIn;
    std::vector<int32_t> anWeight;
    // Bit i selects input i, so 1 is the first input alone, 2 the second alone and 3 both.
    uint32_t dwMask;
    std::vector<int16_t> asOut;
    std::vector<std::vector<int16_t>> aasMinus;  // of the selected inputs; empty: none written
};

TEST_F(AudMix, WeightedModesAddShiftAndClamp)
{
    const std::vector<int16_t> asA = {1000, -1000, 32767, -32768, 7};
    const std::vector<int16_t> asB = {2000, 0, 32767, -32768, -7};
    const int16_t S = kSentinel16;
    // Weights are in 1/256 steps, with 256 as unity. Products are summed first and shifted
    // afterwards: at 85 and 85, 7 and -7 give 595 - 595 = 0, while shifting each product on its
    // own would give 2 - 3 = -1. The shift rounds down, so -1000 x 85 / 256 = -332.03 becomes
    // -333. The weight 0x0001ff00 counts as 0xff00, which is -256 and negates the input; -32768
    // then clamps to 32767. In mode 0 an input's mix-minus is the weighted sum of the other
    // selected inputs, so with a single input it is zero.
    const TMix16Case atCase[] = {
        {"mask 0 gives zeros", 2, {asA, asB}, {256, 256}, 0, {0, 0, 0, 0, 0}, {}},
        {"mask 0 in mode 0 gives zeros", 0, {asA, asB}, {256, 256}, 0, {0, 0, 0, 0, 0}, {}},
        {"two at unity clamp", 2, {asA, asB}, {256, 256}, 3, {3000, -1000, 32767, -32768, 0}, {}},
        // The decoder's two-source frame: about a third of the plain sum, floored.
        {"85 and 85", 2, {asA, asB}, {85, 85}, 3, {996, -333, 21759, -21760, 0}, {}},
        {"unselected inputs are left out", 2, {asA, asB}, {256, 256}, 2, asB, {}},
        {"weight is the low 16 bits, signed", 2, {asA}, {0x0001ff00}, 1, {-1000, 1000, -32767, 32767, -7}, {}},
        {"mode 0, one input at unity", 0, {asA}, {256}, 1, asA, {{0, 0, 0, 0, 0}}},
        {"mode 0, mix-minus of two", 0, {asA, asB}, {256, 128}, 3, {2000, -1000, 32767, -32768, 3},
         {{1000, 0, 16383, -16384, -4}, {1000, -1000, 32767, -32768, 7}}},
        {"mode 2 leaves mix-minus alone", 2, {asA}, {256}, 1, asA, {{S, S, S, S, S}}},
    };
    for (const TMix16Case &t : atCase) {
        SCOPED_TRACE(t.szName);
        TMixCall tCall(t.nMode, t.aasIn, t.anWeight, t.dwMask, 5);
        ASSERT_EQ(0, AudMixProcess(m_ptMix, &tCall.tParam, nullptr));
        std::vector<int16_t> asWant = t.asOut;
        // The marker is part of the expected result, so the comparison also fails if a sixth
        // sample was written.
        asWant.push_back(kSentinel16);
        EXPECT_EQ(asWant, tCall.asOut);
        for (size_t i = 0; i < t.aasMinus.size(); ++i) {
            asWant = t.aasMinus[i];
            asWant.push_back(kSentinel16);
            EXPECT_EQ(asWant, tCall.aasMinus[i]) << "mix-minus " << i;
        }
    }
}

TEST_F(AudMix, ThirtyTwoFullScaleInputsClampInsteadOfWrapping)
{
    // 32 x (-32768 x -32768) is 2^35: a 32-bit sum would wrap to 0.
    const std::vector<std::vector<int16_t>> aasIn(AUDMIX_MAX_INPUTS, std::vector<int16_t>(4, -32768));
    const std::vector<int32_t> anWeight(AUDMIX_MAX_INPUTS, -32768);
    // All 32 mask bits are set, one for each input. The full sum shifted right by 8 is 2^27, far
    // above the 16-bit range.
    TMixCall tCall(0, aasIn, anWeight, 0xffffffffu, 4);
    ASSERT_EQ(0, AudMixProcess(m_ptMix, &tCall.tParam, nullptr));
    EXPECT_EQ((std::vector<int16_t>{32767, 32767, 32767, 32767, kSentinel16}), tCall.asOut);
    // This mix-minus adds the other 31 products. The low 32 bits of 31 x 2^30 read as -2^30, so a
    // wrapped sum would clamp to -32768 instead of 32767.
    EXPECT_EQ((std::vector<int16_t>{32767, 32767, 32767, 32767, kSentinel16}), tCall.aasMinus[31]);
}

TEST_F(AudMix, Mode1AddsThirtyTwoBitSamplesWithSaturation)
{
    std::vector<int32_t> anA = {INT32_MAX, INT32_MIN, 5, -40};
    std::vector<int32_t> anB = {1, -1, 6, 2};
    std::vector<int32_t> anC = {0, 0, 0, 0};
    std::vector<int32_t> anOut(5, 0x55), anMinusA(5, 0x55), anMinusB(5, 0x55), anMinusC(5, 0x55);
    // All weights are 0 and the sums still come out in full, so mode 1 does not apply them.
    TAudMixBuf atIn[3] = {{anA.data(), 0}, {anB.data(), 0}, {anC.data(), 0}};
    TAudMixBuf atMinus[3] = {{anMinusA.data(), 0}, {anMinusB.data(), 0}, {anMinusC.data(), 0}};
    TAudMixBuf *aptIn[AUDMIX_MAX_INPUTS] = {&atIn[0], &atIn[1], &atIn[2]};
    TAudMixBuf *aptMinus[AUDMIX_MAX_INPUTS] = {&atMinus[0], &atMinus[1], &atMinus[2]};
    TAudMixBuf tOut = {anOut.data(), 0};
    // Mask 3 leaves out the third input although its buffers are supplied; its mix-minus must keep
    // the 0x55 fill.
    TAudMixParam tParam = {1, aptIn, 3, aptMinus, &tOut, 4};
    ASSERT_EQ(0, AudMixProcess(m_ptMix, &tParam, nullptr));
    EXPECT_EQ((std::vector<int32_t>{INT32_MAX, INT32_MIN, 11, -38, 0x55}), anOut);
    // With two inputs selected, each one's mix-minus is simply the other input.
    EXPECT_EQ((std::vector<int32_t>{1, -1, 6, 2, 0x55}), anMinusA);
    EXPECT_EQ((std::vector<int32_t>{INT32_MAX, INT32_MIN, 5, -40, 0x55}), anMinusB);
    EXPECT_EQ((std::vector<int32_t>{0x55, 0x55, 0x55, 0x55, 0x55}), anMinusC);
}

TEST_F(AudMix, RefusedCallsWriteNothing)
{
    // One sample more than the limit, so the input is long enough even for the rows with an
    // excessive count.
    const std::vector<int16_t> asA(AUDMIX_MAX_SAMPLES + 1, 100);
    // An excessive count has its own error code in mode 1, while modes 0 and 2 share one. A count
    // of 0 is no error: the call returns 0 and still writes nothing.
    const struct {
        const char *szName;
        int32_t nMode;
        uint32_t dwCount;
        bool bNullOutput;
        bool bNullMinus;
        int nResult;
    } atCase[] = {
        {"mode 3", 3, 4, false, false, AUDMIX_ERR_MODE},
        {"mode -1", -1, 4, false, false, AUDMIX_ERR_MODE},
        {"2305 in mode 2", 2, AUDMIX_MAX_SAMPLES + 1, false, false, AUDMIX_ERR_COUNT16},
        {"2305 in mode 0", 0, AUDMIX_MAX_SAMPLES + 1, false, false, AUDMIX_ERR_COUNT16},
        {"2305 in mode 1", 1, AUDMIX_MAX_SAMPLES + 1, false, false, AUDMIX_ERR_COUNT32},
        {"no output buffer", 2, 4, true, false, AUDMIX_ERR_PROCESS_ARG},
        {"no mix-minus table in mode 0", 0, 4, false, true, AUDMIX_ERR_PROCESS_ARG},
        {"nothing to do", 2, 0, false, false, 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.szName);
        // Every row gets 16-bit buffers, the mode 1 row too. They are too small for 2305 samples
        // of 32 bits, so that row relies on the count being checked before any sample is touched.
        TMixCall tCall(t.nMode, {asA}, {256}, 1, t.dwCount);
        if (t.bNullOutput) {
            tCall.tParam.ptOutput = nullptr;
        }
        if (t.bNullMinus) {
            tCall.tParam.pptMinus = nullptr;
        }
        EXPECT_EQ(t.nResult, AudMixProcess(m_ptMix, &tCall.tParam, nullptr));
        // When the output pointer was cleared the buffer still belongs to tCall, so it can be
        // checked like the others.
        EXPECT_EQ(std::vector<int16_t>(t.dwCount + 1, kSentinel16), tCall.asOut);
        EXPECT_EQ(std::vector<int16_t>(t.dwCount + 1, kSentinel16), tCall.aasMinus[0]);
    }
    TMixCall tCall(2, {asA}, {256}, 1, 4);
    EXPECT_EQ(AUDMIX_ERR_PROCESS_ARG, AudMixProcess(nullptr, &tCall.tParam, nullptr));
    EXPECT_EQ(AUDMIX_ERR_PROCESS_ARG, AudMixProcess(m_ptMix, nullptr, nullptr));
    // This comes last because it spoils tCall: a null entry for a selected input is refused as
    // well.
    tCall.aptIn[0] = nullptr;
    EXPECT_EQ(AUDMIX_ERR_PROCESS_ARG, AudMixProcess(m_ptMix, &tCall.tParam, nullptr));
}

TEST(AudMixOpenClose, NullArgumentsAndTheInstanceInADebugArena)
{
    TAudMix *ptMix = nullptr;
    int nOpen = 0;
    EXPECT_EQ(AUDMIX_ERR_OPEN_ARG, AudMixOpen(nullptr, &nOpen, nullptr));
    EXPECT_EQ(AUDMIX_ERR_OPEN_ARG, AudMixOpen(&ptMix, nullptr, nullptr));
    // Neither refused call may leave an instance behind.
    EXPECT_EQ(nullptr, ptMix);
    EXPECT_EQ(0, AudMixClose(nullptr));

    // Closing releases the instance with its arena, so a debug arena lists it.
    setenv("VXC_VideoManage_MODE", "1", 1);
    ASSERT_EQ(0, AudMixOpen(&ptMix, &nOpen, nullptr));
    // The variable is set only around the open call, yet the report appears at close, so the debug
    // mode is settled when the instance is opened. Clearing it here keeps later tests out of that
    // mode.
    unsetenv("VXC_VideoManage_MODE");
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, AudMixClose(ptMix));
    const std::string strOut = testing::internal::GetCapturedStdout();
    // Only fixed parts of the report are matched, so the byte counts may change without breaking
    // the test.
    EXPECT_NE(std::string::npos, strOut.find(" bytes, alloc at ..\\source\\c\\mixer.c \tline:60\r\n")) << strOut;
    EXPECT_NE(std::string::npos, strOut.find("===== $leaking: 1 , $total ")) << strOut;
    EXPECT_NE(std::string::npos, strOut.find(", $overflow:0 =====")) << strOut;
}
