// The echo canceller through its interface on espeak-ng speech, called as
// the capture stream calls it: open, status, version, status set once, then
// per 20 ms a reference frame and the matching capture frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "audio/processing/aeccore.h"
#include "audio/processing/aecm.h"
#include "echopath.h"

namespace {
const int kRateHz = 16000;
const size_t kFrame = 320;

class AecmSox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char achDir[] = "/tmp/rdxaecm.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_strDir = achDir;
        const std::vector<int16_t> as =
            EchoSpeech(s_strDir, "far", "en",
                       "Camera four at the loading bay has lost its signal. Please check the cable and the power "
                       "supply, then restart the recorder. The north gate camera shows a delivery van waiting. "
                       "Open the barrier when the driver has signed in at the desk.",
                       -6);
        // Twice over, so a late start of the delay compensation still
        // leaves a long settled part.
        s_asFar = as;
        s_asFar.insert(s_asFar.end(), as.begin(), as.end());
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    // The whole signal through one instance; the output lines up with the
    // near end (whole 20 ms frames are processed each call).
    static std::vector<int16_t> Run(const std::vector<int16_t> &asNear, int16_t sDelayComp, bool bLinearOnly = false)
    {
        TAecmStatus tStatus = {};
        TAecmParam tParam = {20, 20, AECM_RATE_KHZ, &tStatus};
        TAecm *pt = nullptr;
        int nMem = 0;
        std::vector<int16_t> asOut(asNear.size() / kFrame * kFrame);
        EXPECT_EQ(0, AecmOpen(&pt, &tParam, &nMem));
        if (pt == nullptr) {
            return asOut;
        }
        EXPECT_EQ(0, AecmGetStatus(pt, &tParam));
        char achVersion[128];
        uint32_t dwLen = 0;
        EXPECT_EQ(0, AecmGetVersion(achVersion, sizeof(achVersion), &dwLen, AECM_RATE_KHZ));
        tStatus = {1, 0, 0, 0, sDelayComp, tStatus.sReserved, 0, 1};
        EXPECT_EQ(0, AecmSetStatus(pt, &tParam));
        AecmTestCore(pt)->nBypassSuppression = bLinearOnly ? 1 : 0;
        for (size_t n = 0; n < asOut.size(); n += kFrame) {
            TAecmPlaySig tSig = {&s_asFar[n], static_cast<int32_t>(4 * 2 * kFrame), 0, 0, 0};
            EXPECT_EQ(0, AecmPlaySigSet(pt, &tSig));
            TAecmFrame tFrame = {&asNear[n], static_cast<int32_t>(4 * 2 * kFrame), &asOut[n]};
            EXPECT_EQ(0, AecmProcess(pt, &tFrame));
        }
        EXPECT_EQ(0, AecmClose(pt));
        return asOut;
    }

    static std::string s_strDir;
    static std::vector<int16_t> s_asFar;
};

std::string AecmSox::s_strDir;
std::vector<int16_t> AecmSox::s_asFar;
}  // namespace

TEST_F(AecmSox, EchoIsCancelledThroughTheInterface)
{
    ASSERT_GT(s_asFar.size(), static_cast<size_t>(10 * kRateHz)) << "espeak-ng or sox gave too little speech";
    const size_t nBulk = 320;
    const std::vector<int16_t> asNear = EchoRoom(s_asFar, nBulk);
    const std::vector<int16_t> asOut = Run(asNear, 0);
    ASSERT_TRUE(WriteWavMono(s_strDir + "/out.wav", asOut, kRateHz));
    const double dErle = EchoErle(s_asFar, asNear, asOut, nBulk, 5 * kRateHz);
    RecordProperty("erle_db", std::to_string(dErle));
    EXPECT_GE(dErle, 15.0);
}

TEST_F(AecmSox, DelayCompensationReachesALongBulkDelay)
{
    ASSERT_GT(s_asFar.size(), static_cast<size_t>(20 * kRateHz)) << "espeak-ng or sox gave too little speech";
    // 200 ms late with a 100 ms tail: beyond what the filters span alone.
    // The residual-echo suppression hides the echo either way, so the
    // filters' own reduction is compared.
    const size_t nBulk = 3200;
    const std::vector<int16_t> asNear = EchoRoom(s_asFar, nBulk, 1600);
    const std::vector<int16_t> asOff = Run(asNear, 0, true);
    const std::vector<int16_t> asOn = Run(asNear, 1, true);
    ASSERT_TRUE(WriteWavMono(s_strDir + "/delay_off.wav", asOff, kRateHz));
    ASSERT_TRUE(WriteWavMono(s_strDir + "/delay_on.wav", asOn, kRateHz));
    const size_t nFrom = s_asFar.size() / 2;
    const double dOff = EchoErle(s_asFar, asNear, asOff, nBulk, nFrom);
    const double dOn = EchoErle(s_asFar, asNear, asOn, nBulk, nFrom);
    RecordProperty("erle_off_db", std::to_string(dOff));
    RecordProperty("erle_on_db", std::to_string(dOn));
    printf("ERLE over the second half: delay compensation off %.1f dB, on %.1f dB\n", dOff, dOn);
    EXPECT_GT(dOn, dOff + 3.0);
}
