// The encode module on the real codec library, checked by outside tools: a
// sox tone and espeak-ng speech go through an encoder in the frames of the
// codec table; the frames, written as a file of their kind, are decoded by
// ffmpeg, and sox finds the tone's frequency, the duration and the speech's
// level. Nothing is allocated per frame once the encoder is open.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "allocount.h"
#include "audcontainer.h"
#include "audio/encode/vxaeapi.h"
#include "audtestkit.h"
#include "core/ulxinit.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"

namespace {
enum EAeWrap { kAeRaw, kAeAdts, kAeOgg, kAeAmr };

struct TAeCase {
    const char *szName;
    int nMedia;
    int nRate;
    uint32_t dwFrameBytes;  // the codec table's PCM bytes per encoded frame
    EAeWrap eWrap;
    const char *szInput;  // ffmpeg's input options for the written file
};

const TAeCase g_atAeCases[] = {
    {"alaw", 8, 8000, 480, kAeRaw, "-f alaw -ar 8000 -ac 1"},
    {"g722", 9, 16000, 1152, kAeRaw, "-f g722"},
    {"g726_32", 114, 8000, 480, kAeRaw, "-f g726le -code_size 4 -sample_rate 8000"},
    {"aac", 102, 16000, 2048, kAeAdts, "-f aac"},
    {"amr", 105, 8000, 320, kAeAmr, "-f amr"},
    {"opus", 117, 16000, 640, kAeOgg, ""},
};

struct TAeFrames {
    std::vector<std::vector<uint8_t>> aaby;
    std::vector<__tVXFrameInfo> at;
    static void OnFrame(int, __tVXFrameInfo *pFrame, void *pContext)
    {
        TAeFrames *p = static_cast<TAeFrames *>(pContext);
        p->aaby.emplace_back(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
        p->at.push_back(*pFrame);
    }
};

double SoxRms(const std::string &sRaw, int nRate)
{
    const std::string s = RunTool("sox -t raw -e signed -b 16 -c 1 -r " + std::to_string(nRate) + " '" + sRaw +
                                  "' -n stat 2>&1");
    const size_t n = s.find("RMS     amplitude:");
    return n == std::string::npos ? -1 : atof(s.c_str() + n + 18);
}

// An AMR storage frame of one of the eight speech modes.
bool IsAmrSpeech(const std::vector<uint8_t> &aby) { return !aby.empty() && (aby[0] >> 3 & 0xf) <= 7; }

int SpeechFrames(const TAeFrames &t)
{
    int n = 0;
    for (const std::vector<uint8_t> &aby : t.aaby) {
        n += IsAmrSpeech(aby) ? 1 : 0;
    }
    return n;
}

class AEFfmpeg : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sDir = AudMakeTempDir("rdxae");
        ASSERT_FALSE(s_sDir.empty());
        ASSERT_EQ("", RunTool("espeak-ng -w '" + s_sDir + "/speech.wav' "
                              "'Audio check. One, two, three, four, five. The quick brown fox.' 2>&1"));
        for (int nRate : {8000, 16000}) {
            ASSERT_EQ("", RunTool("sox '" + s_sDir + "/speech.wav' -t raw -e signed -b 16 -c 1 -r " +
                                  std::to_string(nRate) + " '" + Source("speech", nRate) + "' 2>&1"));
            ASSERT_EQ("", RunTool("sox -n -t raw -e signed -b 16 -c 1 -r " + std::to_string(nRate) + " '" +
                                  Source("tone", nRate) + "' synth 2 sine 1000 vol 0.5 2>&1"));
        }
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_sDir + "'"); }

    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 5120, 32);
        // The library stays loaded to the end, so that the leak checker still
        // sees the memory that the libraries under it keep in their globals.
        static void *s_hLib = dlopen(BinaryPath("player/libvxaudcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hLib) << dlerror();
        Dll_StartUp(s_hLib);
        ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    }
    void TearDown() override
    {
        VXAE_Cleanup();
        Dll_CleanUp();
    }

    static std::string Source(const char *szKind, int nRate)
    {
        return s_sDir + "/" + szKind + std::to_string(nRate) + ".raw";
    }

    // The whole frames of the PCM through a new encoder; the fed bytes are kept in *pabyFed.
    static void EncodeAll(const TAeCase &t, const std::vector<uint8_t> &abyPcm, TAeFrames *pFrames,
                          std::vector<uint8_t> *pabyFed)
    {
        int nIndex = -1;
        ASSERT_EQ(0, VXAE_OpenAudio(&nIndex));
        ASSERT_EQ(0, VXAE_SetAudioCallBack(nIndex, TAeFrames::OnFrame, pFrames));
        std::vector<uint8_t> aby(t.dwFrameBytes);
        for (uint32_t i = 0; (i + 1) * t.dwFrameBytes <= abyPcm.size(); i++) {
            memcpy(aby.data(), abyPcm.data() + i * t.dwFrameBytes, t.dwFrameBytes);
            __tVXFrameInfo f{};
            f.pData = aby.data();
            f.dwDataLen = t.dwFrameBytes;
            f.dwPicFormat = static_cast<uint32_t>(t.nMedia);
            f.nFrameID = static_cast<int32_t>(i);
            f.qwTimeStamp = static_cast<uint64_t>(i + 1) * t.dwFrameBytes / 2;
            f.wFrameRate = 1;
            f.wWidth = 16;
            f.wHeight = static_cast<uint16_t>(t.nRate);
            ASSERT_EQ(0, VXAE_InputAudioData(nIndex, &f)) << "frame " << i;
            pabyFed->insert(pabyFed->end(), aby.begin(), aby.end());
        }
        ASSERT_EQ(0, VXAE_CloseAudio(nIndex));
    }

    // The frames as a file of their kind, decoded by ffmpeg to 16-bit mono PCM.
    static std::string WriteAndDecode(const TAeCase &t, const std::string &sTag, const TAeFrames &tFrames)
    {
        const std::string sFile = s_sDir + "/" + t.szName + "_" + sTag + ".enc";
        std::vector<uint8_t> abyFile;
        if (t.eWrap == kAeAmr) {
            abyFile = {'#', '!', 'A', 'M', 'R', '\n'};
        }
        for (const std::vector<uint8_t> &aby : tFrames.aaby) {
            if (t.eWrap == kAeAmr && !IsAmrSpeech(aby)) {
                continue;
            }
            if (t.eWrap == kAeAdts) {
                const std::vector<uint8_t> abyHead = AudAdtsHeader(t.nRate, 1, aby.size());
                abyFile.insert(abyFile.end(), abyHead.begin(), abyHead.end());
            }
            abyFile.insert(abyFile.end(), aby.begin(), aby.end());
        }
        if (t.eWrap == kAeOgg) {
            EXPECT_TRUE(AudWriteOgg(sFile, t.nRate, 1, tFrames.aaby));
        } else {
            EXPECT_TRUE(AudWriteFile(sFile, abyFile));
        }
        const std::string sDecoded = s_sDir + "/" + t.szName + "_" + sTag + ".dec";
        EXPECT_EQ("", RunTool(std::string("ffmpeg -v error -y ") + t.szInput + " -i '" + sFile + "' -ac 1 -ar " +
                              std::to_string(t.nRate) + " -f s16le '" + sDecoded + "' 2>&1"));
        return sDecoded;
    }

    static std::string s_sDir;
};
std::string AEFfmpeg::s_sDir;
}  // namespace

TEST_F(AEFfmpeg, ToneAndSpeechComeThroughEveryCodec)
{
    for (const TAeCase &t : g_atAeCases) {
        SCOPED_TRACE(t.szName);
        for (const char *szKind : {"tone", "speech"}) {
            SCOPED_TRACE(szKind);
            const std::vector<uint8_t> abyPcm = AudReadFile(Source(szKind, t.nRate));
            ASSERT_GT(abyPcm.size(), 8 * t.dwFrameBytes);
            TAeFrames tFrames;
            std::vector<uint8_t> abyFed;
            EncodeAll(t, abyPcm, &tFrames, &abyFed);
            ASSERT_EQ(abyFed.size() / t.dwFrameBytes, tFrames.aaby.size()) << "one encoded frame a PCM frame";
            for (size_t i = 0; i < tFrames.at.size(); i++) {
                ASSERT_EQ(static_cast<uint32_t>(t.nMedia), tFrames.at[i].dwPicFormat);
                ASSERT_EQ(static_cast<int32_t>(i), tFrames.at[i].nFrameID);
                ASSERT_EQ(static_cast<uint64_t>(i + 1) * t.dwFrameBytes / 2, tFrames.at[i].qwTimeStamp);
            }
            const std::string sDecoded = WriteAndDecode(t, szKind, tFrames);
            double dFed = abyFed.size() / 2.0 / t.nRate;
            if (t.eWrap == kAeAmr) {
                // The encoder opens with discontinuous transmission: the pauses
                // become comfort-noise frames, which ffmpeg does not decode, so
                // the file holds the speech frames alone.
                const int nSpeech = SpeechFrames(tFrames);
                EXPECT_GT(nSpeech, static_cast<int>(tFrames.aaby.size()) / 2);
                dFed = 0.02 * nSpeech;
            }
            EXPECT_NEAR(dFed, AudReadFile(sDecoded).size() / 2.0 / t.nRate, 0.1);
            if (std::string(szKind) == "tone") {
                EXPECT_NEAR(AudSoxFrequency(Source("tone", t.nRate), t.nRate, 1),
                            AudSoxFrequency(sDecoded, t.nRate, 1), 20.0);
                continue;
            }
            const std::string sFed = s_sDir + "/" + t.szName + "_fed.raw";
            ASSERT_TRUE(AudWriteFile(sFed, abyFed));
            const double dIn = SoxRms(sFed, t.nRate);
            const double dOut = SoxRms(sDecoded, t.nRate);
            ASSERT_GT(dIn, 0.01);
            ASSERT_GT(dOut, 0);
            EXPECT_NEAR(0.0, 20 * log10(dOut / dIn), 3.0) << dIn << " in, " << dOut << " out";
        }
    }
}

// After the first frame has opened the codec, frames allocate nothing in
// the module: 2,000 frames of A-law and of AMR, counted by operator new.
TEST_F(AEFfmpeg, NoAllocationPerFrameAfterTheEncoderOpens)
{
    struct TSlot {
        int nMedia;
        uint32_t dwBytes;
        int nIndex;
    };
    TSlot at[] = {{8, 480, -1}, {105, 320, -1}};
    // A callback that allocates nothing itself.
    struct TCount {
        long nFrames = 0;
        long nBytes = 0;
        static void OnFrame(int, __tVXFrameInfo *pFrame, void *pContext)
        {
            static_cast<TCount *>(pContext)->nFrames++;
            static_cast<TCount *>(pContext)->nBytes += pFrame->dwDataLen;
        }
    } tCount;
    std::vector<uint8_t> aby(480, 0x10);
    std::vector<__tVXFrameInfo> af;
    for (TSlot &s : at) {
        ASSERT_EQ(0, VXAE_OpenAudio(&s.nIndex));
        ASSERT_EQ(0, VXAE_SetAudioCallBack(s.nIndex, TCount::OnFrame, &tCount));
        __tVXFrameInfo f{};
        f.pData = aby.data();
        f.dwDataLen = s.dwBytes;
        f.dwPicFormat = static_cast<uint32_t>(s.nMedia);
        f.wFrameRate = 1;
        f.wWidth = 16;
        f.wHeight = 8000;
        ASSERT_EQ(0, VXAE_InputAudioData(s.nIndex, &f));
        af.push_back(f);
    }
    g_nCountedNews = 0;
    int nFailed = 0;
    for (int i = 0; i < 2000; i++) {
        for (size_t k = 0; k < 2; k++) {
            af[k].nFrameID = i;
            t_bCountNew = true;
            nFailed += VXAE_InputAudioData(at[k].nIndex, &af[k]) != 0;
            t_bCountNew = false;
        }
    }
    EXPECT_EQ(0, nFailed);
    EXPECT_EQ(4002, tCount.nFrames);
    EXPECT_GT(tCount.nBytes, 2000 * 240);
    EXPECT_EQ(0, g_nCountedNews.load());
}
