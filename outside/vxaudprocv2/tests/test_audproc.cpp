// The audio processing library through dlopen: sox makes a tone in each input
// format, our converter turns it into the output format in the pieces a
// capture stream hands in, and every call must write exactly the length the
// callers work out; the result must keep the tone and follow sox's own rate
// conversion of the same input.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "audtestkit.h"
#include "testpaths.h"
#include "vxaudprocv2.h"

namespace {
struct TProcFormat {
    int nRate;
    int nChannels;
    int nBits;
};

struct TProcCase {
    TProcFormat tIn;
    TProcFormat tOut;
    size_t nPiece;  // input bytes a call
};

// The callers' length: the input's length scaled by the ratios, cut to a whole number.
uint32_t ProcOutLen(size_t nIn, const TProcFormat &tIn, const TProcFormat &tOut)
{
    return static_cast<uint32_t>(static_cast<double>(nIn) * (static_cast<double>(tOut.nChannels) / tIn.nChannels) *
                                 (static_cast<double>(tOut.nBits) / tIn.nBits) * tOut.nRate / tIn.nRate);
}

std::string SoxFormat(const TProcFormat &t)
{
    return "-t raw -e " + std::string(t.nBits == 8 ? "unsigned" : "signed") + " -b " + std::to_string(t.nBits) +
           " -r " + std::to_string(t.nRate) + " -c " + std::to_string(t.nChannels);
}

// The first channel of interleaved samples.
std::vector<double> ProcFirstChannel(const std::vector<uint8_t> &aby, const TProcFormat &t)
{
    const std::vector<double> ad = AudAsDouble(aby, t.nBits);
    std::vector<double> adOut;
    for (size_t i = 0; i < ad.size(); i += static_cast<size_t>(t.nChannels)) {
        adOut.push_back(ad[i]);
    }
    return adOut;
}

std::vector<uint8_t> ProcAsPcm16(const std::vector<double> &ad)
{
    std::vector<uint8_t> aby;
    for (double d : ad) {
        const int16_t s = static_cast<int16_t>(lrint(d * 32767));
        aby.push_back(static_cast<uint8_t>(s));
        aby.push_back(static_cast<uint8_t>(s >> 8));
    }
    return aby;
}

class VxAudProc : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sDir = AudMakeTempDir("vxaudproc");
        ASSERT_FALSE(s_sDir.empty());
        s_h = dlopen(BinaryPath("player/libvxaudprocv2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_h) << dlerror();
        s_pfOpen = reinterpret_cast<PFAudProcOpen>(dlsym(s_h, "AudProcOpen"));
        s_pfProcess = reinterpret_cast<PFAudProcess>(dlsym(s_h, "AudProcess"));
        s_pfClose = reinterpret_cast<PFAudProcClose>(dlsym(s_h, "AudProcClose"));
        ASSERT_TRUE(s_pfOpen && s_pfProcess && s_pfClose);
    }
    static void TearDownTestSuite()
    {
        if (s_h != nullptr) {
            dlclose(s_h);
        }
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }

    static int Open(void **pp, const TProcFormat &tIn, const TProcFormat &tOut, uint32_t dwInLen = 0)
    {
        TAudProcParam t = {sizeof(TAudProcParam), 0, dwInLen, tIn.nRate, tIn.nBits, tIn.nChannels,
                           tOut.nRate, tOut.nBits, tOut.nChannels, 0};
        return s_pfOpen(pp, &t, reinterpret_cast<void *>(1));
    }

    static std::string s_sDir;
    static void *s_h;
    static PFAudProcOpen s_pfOpen;
    static PFAudProcess s_pfProcess;
    static PFAudProcClose s_pfClose;
};
std::string VxAudProc::s_sDir;
void *VxAudProc::s_h = nullptr;
PFAudProcOpen VxAudProc::s_pfOpen = nullptr;
PFAudProcess VxAudProc::s_pfProcess = nullptr;
PFAudProcClose VxAudProc::s_pfClose = nullptr;

const TProcCase g_atProcCases[] = {
    {{48000, 2, 16}, {16000, 1, 16}, 3840},  // a 20 ms capture frame to the echo canceller's format
    {{44100, 2, 16}, {16000, 1, 16}, 1764},
    {{16000, 1, 16}, {32000, 1, 16}, 640},
    {{16000, 1, 16}, {8000, 1, 8}, 640},
    {{8000, 1, 8}, {48000, 2, 32}, 160},
    {{44100, 2, 32}, {8000, 1, 16}, 3528},
    {{12000, 1, 16}, {44100, 2, 16}, 480},
    {{16000, 1, 16}, {48000, 1, 16}, 641},  // pieces that cut sample frames on both sides
    {{24000, 2, 8}, {24000, 1, 16}, 960},
    {{32000, 1, 32}, {12000, 2, 8}, 1280},
};

TEST_F(VxAudProc, WritesTheCallersLengthAndKeepsTheToneAsSoxDoes)
{
    for (const TProcCase &c : g_atProcCases) {
        SCOPED_TRACE(std::to_string(c.tIn.nRate) + "/" + std::to_string(c.tIn.nChannels) + "/" +
                     std::to_string(c.tIn.nBits) + " -> " + std::to_string(c.tOut.nRate) + "/" +
                     std::to_string(c.tOut.nChannels) + "/" + std::to_string(c.tOut.nBits));
        const std::string sIn = s_sDir + "/in.raw";
        const std::string sSox = s_sDir + "/sox.raw";
        ASSERT_EQ("", RunTool("sox -n " + SoxFormat(c.tIn) + " '" + sIn + "' synth 2 sine 1000 vol 0.5 2>&1"));
        ASSERT_EQ("", RunTool("sox " + SoxFormat(c.tIn) + " '" + sIn + "' " + SoxFormat(c.tOut) + " '" + sSox +
                              "' rate 2>&1"));
        const std::vector<uint8_t> abyIn = AudReadFile(sIn);
        ASSERT_FALSE(abyIn.empty());

        void *h = nullptr;
        ASSERT_EQ(0, Open(&h, c.tIn, c.tOut, static_cast<uint32_t>(c.nPiece)));
        std::vector<uint8_t> abyOut;
        const size_t nOutFrame = static_cast<size_t>(c.tOut.nChannels * c.tOut.nBits / 8);
        for (size_t i = 0; i + c.nPiece <= abyIn.size(); i += c.nPiece) {
            const uint32_t dwWant = ProcOutLen(c.nPiece, c.tIn, c.tOut);
            std::vector<uint8_t> aby(dwWant + 16, 0xe7);
            TAudProcFrame tFrame = {sizeof(TAudProcFrame), abyIn.data() + i, aby.data(),
                                    static_cast<uint32_t>(c.nPiece), dwWant, {16, 16, 0}};
            TAudProcResult tResult = {sizeof(TAudProcResult), 0, 0, 0};
            ASSERT_EQ(0, s_pfProcess(h, &tFrame, &tResult)) << "at " << i;
            ASSERT_EQ(dwWant, tResult.u32OutLen);
            for (size_t j = dwWant; j < aby.size(); j++) {
                ASSERT_EQ(0xe7, aby[j]) << "written past the length at " << i;
            }
            // What is held back stays within a few sample frames.
            ASSERT_LE(static_cast<size_t>(tResult.l32HeldBytes), 18 * nOutFrame) << "at " << i;
            abyOut.insert(abyOut.end(), aby.begin(), aby.begin() + dwWant);
        }
        EXPECT_EQ(0, s_pfClose(h));

        const std::string sOurs = s_sDir + "/ours.raw";
        const std::vector<double> adOurs = ProcFirstChannel(abyOut, c.tOut);
        const std::vector<double> adSox = ProcFirstChannel(AudReadFile(sSox), c.tOut);
        // Both delay a little: the best lag within 5 ms.
        EXPECT_GE(AudBestCorrelation(adSox, adOurs, c.tOut.nRate / 200), 0.99);
        // sox's rough frequency is rough at low rates: ours against its own of sox's output.
        ASSERT_TRUE(AudWriteFile(sOurs, ProcAsPcm16(adOurs)));
        ASSERT_TRUE(AudWriteFile(sSox + ".16", ProcAsPcm16(adSox)));
        EXPECT_NEAR(AudSoxFrequency(sSox + ".16", c.tOut.nRate, 1), AudSoxFrequency(sOurs, c.tOut.nRate, 1), 10.0);
        EXPECT_NEAR(1000.0, AudSoxFrequency(sOurs, c.tOut.nRate, 1), 30.0);
    }
}

// Where the callers' length is cut (1002 bytes give 181.8, asked as 181), the
// surplus it leaves each call must not pile up: whole frames are dropped.
TEST_F(VxAudProc, HeldBytesStayBoundedOverManyCalls)
{
    const TProcFormat tIn = {44100, 2, 16};
    const TProcFormat tOut = {16000, 1, 16};
    void *h = nullptr;
    ASSERT_EQ(0, Open(&h, tIn, tOut));
    std::vector<uint8_t> abyIn(1002, 0);
    std::vector<uint8_t> abyOut(4096);
    int nMaxHeld = 0;
    uint64_t qwWritten = 0;
    for (int i = 0; i < 2000; i++) {
        const uint32_t dwWant = ProcOutLen(abyIn.size(), tIn, tOut);
        TAudProcFrame tFrame = {sizeof(TAudProcFrame), abyIn.data(), abyOut.data(),
                                static_cast<uint32_t>(abyIn.size()), dwWant, {16, 16, 0}};
        TAudProcResult tResult = {sizeof(TAudProcResult), 0, 0, 0};
        ASSERT_EQ(0, s_pfProcess(h, &tFrame, &tResult));
        EXPECT_EQ(0, tResult.l32Padded % 2);
        nMaxHeld = std::max(nMaxHeld, tResult.l32HeldBytes);
        qwWritten += tResult.u32OutLen;
    }
    EXPECT_LE(nMaxHeld, 18 * 2);
    EXPECT_EQ(2000u * ProcOutLen(1002, tIn, tOut), qwWritten);
    EXPECT_EQ(0, s_pfClose(h));
}

TEST_F(VxAudProc, RefusesFormatsOutsideItsRange)
{
    const TProcFormat tGood = {16000, 1, 16};
    const TProcFormat atBad[] = {{11025, 1, 16}, {0, 1, 16}, {16000, 0, 16}, {16000, 3, 16}, {16000, 1, 24}};
    for (const TProcFormat &t : atBad) {
        void *h = reinterpret_cast<void *>(1);
        EXPECT_EQ(static_cast<int>(VXPROC_ERR_ARGUMENT), Open(&h, t, tGood));
        EXPECT_EQ(nullptr, h);
        EXPECT_EQ(static_cast<int>(VXPROC_ERR_ARGUMENT), Open(&h, tGood, t));
    }
    void *h = nullptr;
    EXPECT_EQ(static_cast<int>(VXPROC_ERR_ARGUMENT), s_pfOpen(&h, nullptr, nullptr));
    EXPECT_EQ(static_cast<int>(VXPROC_ERR_ARGUMENT), s_pfProcess(nullptr, nullptr, nullptr));
    EXPECT_EQ(static_cast<int>(VXPROC_ERR_ARGUMENT), s_pfClose(nullptr));
}
}  // namespace
