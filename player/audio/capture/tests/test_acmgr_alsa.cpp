// The talk path as a user has it, through ALSA's file plug-in: espeak-ng
// speech at 48 kHz (made by sox) is what the default device records; the
// capture module encodes it to A-law at 8 kHz and to AAC-LC at 16 kHz, and
// ffmpeg decodes the frames the callback got. sox finds speech of the
// input's length, and its envelope follows the input's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "accodecs.h"
#include "alsatestconf.h"
#include "audcontainer.h"
#include "audio/capture/vxacapi.h"
#include "audio/encode/vxaeapi.h"
#include "audtestkit.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"

namespace {

struct TTalkFrames {
    std::mutex tLock;
    std::vector<std::vector<uint8_t>> aaby;
    std::vector<int> anStatus;
    static void OnFrame(__tVXFrameInfo *pFrame, void *pContext)
    {
        TTalkFrames *p = static_cast<TTalkFrames *>(pContext);
        std::lock_guard<std::mutex> tGuard(p->tLock);
        if (pFrame->pData == nullptr) {
            p->anStatus.push_back(pFrame->wAudCapStatus);
        } else {
            p->aaby.emplace_back(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
        }
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> tGuard(tLock);
        return aaby.size();
    }
};

// RMS of each 20 ms block.
std::vector<double> Envelope(const std::vector<int16_t> &as, int nRate)
{
    const size_t nBlock = (size_t)nRate / 50;
    std::vector<double> ad;
    for (size_t i = 0; i + nBlock <= as.size(); i += nBlock) {
        double d = 0;
        for (size_t k = i; k < i + nBlock; k++) {
            d += (double)as[k] * as[k];
        }
        ad.push_back(sqrt(d / (double)nBlock));
    }
    return ad;
}

// A figure of sox's "stat"; -1 when it gives none.
double SoxStat(const std::string &strRaw, int nRate, const char *szName)
{
    const std::string s = RunTool("sox -t raw -e signed -b 16 -c 1 -r " + std::to_string(nRate) + " '" + strRaw +
                                  "' -n stat 2>&1");
    const size_t n = s.find(szName);
    return n == std::string::npos ? -1 : atof(s.c_str() + n + strlen(szName));
}

// Seconds from the first to the last 20 ms block above a tenth of the
// loudest block.
double SpeechSeconds(const std::vector<double> &ad)
{
    const double dTop = ad.empty() ? 0 : *std::max_element(ad.begin(), ad.end());
    long nFirst = -1, nLast = -1;
    for (size_t i = 0; i < ad.size(); i++) {
        if (ad[i] > dTop / 10) {
            nFirst = nFirst < 0 ? (long)i : nFirst;
            nLast = (long)i;
        }
    }
    return nFirst < 0 ? 0 : (double)(nLast - nFirst + 1) * 0.02;
}

class AcTalkAlsa : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_strDir = AudMakeTempDir("actalk");
        ASSERT_FALSE(s_strDir.empty());
        const std::string strConf = AlsaTestFilePcm(s_strDir, "!default", "the default device");
        ASSERT_TRUE(AudWriteFile(s_strDir + "/asound.conf", std::vector<uint8_t>(strConf.begin(), strConf.end())));
        ASSERT_EQ("", RunTool("espeak-ng -w '" + s_strDir + "/talk.wav' "
                              "'Gate two, please open the barrier for the delivery van.' 2>&1"));
        // Half a second of silence either side, so that the speech sits inside what is recorded.
        ASSERT_EQ("", RunTool("sox '" + s_strDir + "/talk.wav' -t raw -e signed -b 16 -c 2 -r 48000 '" + s_strDir +
                              "/!default.in' pad 0.5 0.5 2>&1"));
        AcStartCodecs();
        ASSERT_EQ(0, VXAC_Startup());
    }
    static void TearDownTestSuite()
    {
        VXAC_Cleanup();
        AcStopCodecs();
        RunTool("rm -rf '" + s_strDir + "'");
    }
    void SetUp() override { AlsaTestSelect(s_strDir); }
    void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }

    // The input's length in seconds.
    static double InputSeconds()
    {
        return (double)AudReadFile(s_strDir + "/!default.in").size() / (48000.0 * 4);
    }
    // Records until the frames cover the input (or a generous time has passed).
    static void Record(TACEncParam *pt, double dFrameSeconds, TTalkFrames *pFrames)
    {
        int nHandle = -1;
        ASSERT_EQ(0, VXAC_OpenAudioRecord(TTalkFrames::OnFrame, pt, pFrames, &nHandle, "", ""));
        EXPECT_EQ(0, nHandle);
        const size_t nWant = (size_t)(InputSeconds() / dFrameSeconds);
        for (int i = 0; i < 3000 && pFrames->Count() < nWant; i++) {
            UlxOsSleep(10);
        }
        EXPECT_EQ(0, VXAC_CloseAudioRecord());
        EXPECT_GE(pFrames->Count(), nWant);
    }
    // The decoded speech against the input resampled by sox.
    static void CheckSpeech(const std::string &strDecoded, int nRate)
    {
        const std::string strRef = s_strDir + "/ref" + std::to_string(nRate) + ".raw";
        ASSERT_EQ("", RunTool("sox -t raw -e signed -b 16 -c 2 -r 48000 '" + s_strDir + "/!default.in' -t raw -c 1 -r " +
                              std::to_string(nRate) + " '" + strRef + "' 2>&1"));
        // Everything recorded came out, and it is speech, not silence.
        EXPECT_GE(SoxStat(strDecoded, nRate, "Length (seconds):"), InputSeconds() - 0.1);
        EXPECT_GT(SoxStat(strDecoded, nRate, "RMS     amplitude:"), 0.01);
        const std::vector<double> adOurs = Envelope(AudAsPcm16(AudReadFile(strDecoded)), nRate);
        const std::vector<double> adRef = Envelope(AudAsPcm16(AudReadFile(strRef)), nRate);
        EXPECT_NEAR(SpeechSeconds(adRef), SpeechSeconds(adOurs), 0.2);
        const double dCorr = AudBestCorrelation(adRef, adOurs, 15);
        RecordProperty("envelope_correlation", std::to_string(dCorr));
        EXPECT_GT(dCorr, 0.8);
    }

    static std::string s_strDir;
};
std::string AcTalkAlsa::s_strDir;

TACEncParam TalkParam(uint32_t dwMedia, uint16_t wRate)
{
    TACEncParam t;
    memset(&t, 0, sizeof(t));
    t.dwPicFormat = dwMedia;
    t.wHeight = wRate;
    t.wWidth = 16;
    t.wFrameRate = 1;
    return t;
}

} // namespace

TEST_F(AcTalkAlsa, AlawAt8k)
{
    TACEncParam t = TalkParam(8, 8000);
    TTalkFrames tFrames;
    Record(&t, 0.03, &tFrames);
    std::vector<uint8_t> aby;
    for (const std::vector<uint8_t> &a : tFrames.aaby) {
        EXPECT_EQ(240u, a.size());
        aby.insert(aby.end(), a.begin(), a.end());
    }
    ASSERT_TRUE(AudWriteFile(s_strDir + "/talk.alaw", aby));
    const std::string strOut = s_strDir + "/talk_alaw.raw";
    ASSERT_EQ("", RunTool("ffmpeg -nostdin -v error -y -f alaw -ar 8000 -ac 1 -i '" + s_strDir + "/talk.alaw' -f s16le '" +
                          strOut + "' 2>&1"));
    CheckSpeech(strOut, 8000);
}

TEST_F(AcTalkAlsa, AacLcAt16k)
{
    TACEncParam t = TalkParam(102, 16000);
    TTalkFrames tFrames;
    Record(&t, 1024.0 / 16000, &tFrames);
    std::vector<uint8_t> abyAdts;
    std::vector<uint8_t> abyRaw;
    for (const std::vector<uint8_t> &a : tFrames.aaby) {
        const std::vector<uint8_t> abyHead = AudAdtsHeader(16000, 1, a.size());
        abyAdts.insert(abyAdts.end(), abyHead.begin(), abyHead.end());
        abyAdts.insert(abyAdts.end(), a.begin(), a.end());
        abyRaw.insert(abyRaw.end(), a.begin(), a.end());
    }
    ASSERT_TRUE(AudWriteFile(s_strDir + "/talk.aac", abyAdts));
    ASSERT_TRUE(AudWriteFile(s_strDir + "/talk_frames.raw", abyRaw));
    const std::string strOut = s_strDir + "/talk_aac.raw";
    ASSERT_EQ("", RunTool("ffmpeg -nostdin -v error -y -f aac -i '" + s_strDir + "/talk.aac' -f s16le -ac 1 -ar 16000 '" +
                          strOut + "' 2>&1"));
    CheckSpeech(strOut, 16000);
}
