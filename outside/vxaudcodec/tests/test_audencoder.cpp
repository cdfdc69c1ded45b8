// The codec library's encoder through dlopen: a sox sine goes through our
// encoder in the frames the audio modules hand in; the frames, wrapped as a
// file of their kind, are decoded by ffmpeg (sox for DVI4), and the tone and
// the duration must come through.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "audcodeclib.h"
#include "audcontainer.h"
#include "audtestkit.h"

namespace {
// Feeds a generated sine, in fixed PCM pieces, to the encoder of a codec library loaded once for
// the suite, and checks what comes out. Sine, Param and Encode carry each test from sox file to
// PCM, to open parameters, to one process call. A handle is opened, fed in stream order and
// closed, since the PCM it holds back carries over between calls. The first two tests judge sound
// by decoding the output with outside tools; the others pin down the byte counts, held PCM, error
// codes and refused formats that callers depend on.
enum EEncWrap { kWrapRaw, kWrapAdts, kWrapOgg, kWrapAmr };

struct TEncCase {
    const char *szName;
    uint32_t dwType;
    int nRate;
    int nChannels;
    int nBits;
    int nBitRate;
    size_t nFrameBytes;  // PCM a call, as the modules hand it in
    EEncWrap eWrap;
    const char *szInput;  // ffmpeg's input options for the wrapped file
};

// Sets both the length sox makes and the length expected after decoding, so the two cannot drift
// apart.
const double kEncSeconds = 2.0;

class VxAudEncode : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sDir = AudMakeTempDir("vxaudenc");
        ASSERT_FALSE(s_sDir.empty());
        ASSERT_TRUE(s_tLib.Load()) << dlerror();
    }
    static void TearDownTestSuite()
    {
        s_tLib.Unload();
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }

    // A 1 kHz sine from sox in the case's format.
    static std::vector<uint8_t> Sine(int nRate, int nChannels, int nBits)
    {
        // The name carries the whole format, so cases with different formats never share a file.
        // SourceFrequency rebuilds this name by hand, so the two must change together.
        const std::string sPath = s_sDir + "/sine_" + std::to_string(nRate) + "_" + std::to_string(nChannels) + "_" +
                                  std::to_string(nBits) + ".raw";
        // 8-bit PCM is unsigned here and wider samples are signed. The 2>&1 brings sox's
        // complaints into the captured text, so an empty string means a clean run.
        const std::string sOut = RunTool("sox -n -t raw -e " + std::string(nBits == 8 ? "unsigned" : "signed") +
                                         " -b " + std::to_string(nBits) + " -r " + std::to_string(nRate) + " -c " +
                                         std::to_string(nChannels) + " '" + sPath + "' synth " +
                                         std::to_string(kEncSeconds) + " sine 1000 vol 0.5 2>&1");
        // A fatal ASSERT cannot be used in a function that returns a value, so a sox failure is
        // recorded here and the run goes on.
        EXPECT_EQ("", sOut);
        return AudReadFile(sPath);
    }

    // sox's rough frequency is rough (974 for the 1 kHz sine at 8 kHz, and a
    // codec's noise moves it a little): it is taken of the source as well.
    static double SourceFrequency(int nRate)
    {
        // Called for the file it leaves behind, not for its result; the mono 16-bit form matches
        // the decoded files it is compared with.
        Sine(nRate, 1, 16);
        return AudSoxFrequency(s_sDir + "/sine_" + std::to_string(nRate) + "_1_16.raw", nRate, 1);
    }

    // The frame length goes in as samples over all channels, not bytes: 4096 bytes of 16-bit
    // stereo give 4096 * 8 / 16 = 2048, which is 1024 a channel. Only the pointer pExtra is
    // stored, so the record behind it must outlive the returned one.
    static TAudEncParam Param(const TEncCase &t, void *pExtra)
    {
        TAudEncParam tParam = {sizeof(TAudEncParam), t.dwType, t.nChannels, t.nBits, t.nRate, t.nBitRate,
                               static_cast<int32_t>(t.nFrameBytes * 8 / t.nBits), 0, pExtra};
        return tParam;
    }

    // Makes one process call into a fresh buffer of dwCap bytes and returns the library's code
    // unchecked, so that tests can expect errors too. The previous content of pabyOut is replaced,
    // also when the call fails.
    static int Encode(void *hEnc, const uint8_t *pby, size_t n, std::vector<uint8_t> *pabyOut, uint32_t dwCap = 2048,
                      int *pnHeld = nullptr)
    {
        std::vector<uint8_t> abyOut(dwCap);
        TAudEncInput tIn = {sizeof(TAudEncInput), pby, static_cast<uint32_t>(n), abyOut.data(), dwCap, nullptr};
        TAudEncOutput tOut = {sizeof(TAudEncOutput), 0, 0, 0};
        const int r = s_tLib.pfEncProcess(hEnc, &tIn, &tOut);
        pabyOut->assign(abyOut.begin(), abyOut.begin() + tOut.u32OutLen);
        if (pnHeld != nullptr) {
            *pnHeld = tOut.l32HeldBytes;
        }
        return r;
    }

    static std::string s_sDir;
    static TAudCodecLib s_tLib;
};
std::string VxAudEncode::s_sDir;
TAudCodecLib VxAudEncode::s_tLib;

// Each piece is sized to give output at every call: 2048 bytes are the 1024 samples of an AAC
// frame, 1920 bytes are 20 ms of Opus at 48 kHz, 320 bytes are 20 ms of AMR. For G.726 the
// code_size given to ffmpeg must agree with the bit rate: 24000 / 8000 = 3 bits a sample.
const TEncCase g_atEncCases[] = {
    {"alaw", VXAUD_ALAW, 8000, 1, 16, 64000, 480, kWrapRaw, "-f alaw -ar 8000 -ac 1"},
    {"alaw_32bit", VXAUD_ALAW, 8000, 1, 32, 64000, 960, kWrapRaw, "-f alaw -ar 8000 -ac 1"},
    {"mulaw_8bit", VXAUD_MULAW, 8000, 1, 8, 64000, 240, kWrapRaw, "-f mulaw -ar 8000 -ac 1"},
    {"g722", VXAUD_G722, 16000, 1, 16, 64000, 1152, kWrapRaw, "-f g722"},
    {"g726_16", VXAUD_G726, 8000, 1, 16, 16000, 480, kWrapRaw, "-f g726le -code_size 2 -sample_rate 8000"},
    {"g726_24", VXAUD_G726, 8000, 1, 16, 24000, 480, kWrapRaw, "-f g726le -code_size 3 -sample_rate 8000"},
    {"g726_32", VXAUD_G726, 8000, 1, 16, 32000, 480, kWrapRaw, "-f g726le -code_size 4 -sample_rate 8000"},
    {"g726_40", VXAUD_G726, 8000, 1, 16, 40000, 480, kWrapRaw, "-f g726le -code_size 5 -sample_rate 8000"},
    {"aac", VXAUD_AAC, 16000, 1, 16, 48000, 2048, kWrapAdts, "-f aac"},
    {"aac_stereo", VXAUD_AAC, 48000, 2, 16, 128000, 4096, kWrapAdts, "-f aac"},
    {"opus", VXAUD_OPUS, 48000, 1, 16, VXAUD_OPUS_AUTO, 1920, kWrapOgg, ""},
    {"opus_16k_stereo", VXAUD_OPUS, 16000, 2, 16, VXAUD_OPUS_AUTO, 1280, kWrapOgg, ""},
    {"amr", VXAUD_AMR, 8000, 1, 16, 6700, 320, kWrapAmr, "-f amr"},
};

TEST_F(VxAudEncode, FfmpegDecodesOurFramesToTheSameTone)
{
    for (const TEncCase &t : g_atEncCases) {
        SCOPED_TRACE(t.szName);
        const std::vector<uint8_t> abyPcm = Sine(t.nRate, t.nChannels, t.nBits);
        ASSERT_FALSE(abyPcm.empty());
        // What the encode module hands in for Opus and AMR.
        TAudEncOpusExtra tOpus = {VXAUD_OPUS_APP_VOIP, VXAUD_OPUS_AUTO, VXAUD_OPUS_BAND_FULL, VXAUD_OPUS_AUTO, 1, 1, 0,
                                  9, 0, 0};
        TAudEncAmrExtra tAmr = {VXAUD_AMR, 1, 0};
        // Opus and AMR get their own extra record, the rest get null. Both records live in this
        // loop pass, past the close of the handle.
        TAudEncParam tParam = Param(t, t.dwType == VXAUD_OPUS ? static_cast<void *>(&tOpus)
                                                              : (t.dwType == VXAUD_AMR ? &tAmr : nullptr));
        void *hEnc = nullptr;
        // The third argument is a non-null dummy here and null in the other tests; open has to
        // succeed with either.
        ASSERT_EQ(0, s_tLib.pfEncOpen(&hEnc, &tParam, reinterpret_cast<void *>(1)));
        std::vector<std::vector<uint8_t>> aabyFrames;
        // A tail shorter than a piece is left out. For AAC at 16 kHz, 64000 bytes hold 31 pieces
        // of 2048, or 1.984 s, which the 0.1 s tolerance on the duration allows for.
        for (size_t i = 0; i + t.nFrameBytes <= abyPcm.size(); i += t.nFrameBytes) {
            std::vector<uint8_t> aby;
            ASSERT_EQ(0, Encode(hEnc, abyPcm.data() + i, t.nFrameBytes, &aby)) << "at " << i;
            ASSERT_FALSE(aby.empty()) << "one frame in, one frame out, from the first: at " << i;
            aabyFrames.push_back(aby);
        }
        EXPECT_EQ(0, s_tLib.pfEncClose(hEnc));

        const std::string sFile = s_sDir + "/" + t.szName + ".enc";
        std::vector<uint8_t> abyFile;
        // An AMR file opens with this magic once, and the frames follow it bare.
        if (t.eWrap == kWrapAmr) {
            abyFile = {'#', '!', 'A', 'M', 'R', '\n'};
        }
        for (const std::vector<uint8_t> &aby : aabyFrames) {
            // ADTS has no file header: every frame needs its own, which carries that frame's
            // length.
            if (t.eWrap == kWrapAdts) {
                const std::vector<uint8_t> abyHead = AudAdtsHeader(t.nRate, t.nChannels, aby.size());
                abyFile.insert(abyFile.end(), abyHead.begin(), abyHead.end());
            }
            abyFile.insert(abyFile.end(), aby.begin(), aby.end());
        }
        // Ogg gets the list of frames and not the joined bytes, because Opus packets do not mark
        // their own ends.
        if (t.eWrap == kWrapOgg) {
            ASSERT_TRUE(AudWriteOgg(sFile, t.nRate, t.nChannels, aabyFrames));
        } else {
            ASSERT_TRUE(AudWriteFile(sFile, abyFile));
        }
        const std::string sDecoded = s_sDir + "/" + t.szName + ".dec";
        // The input options stand before -i, as ffmpeg applies them to the file that follows; the
        // headerless formats cannot be read without them. At this log level ffmpeg prints errors
        // only, so no text means it decoded cleanly.
        ASSERT_EQ("", RunTool(std::string("ffmpeg -v error -y ") + t.szInput + " -i '" + sFile + "' -ac 1 -ar " +
                              std::to_string(t.nRate) + " -f s16le '" + sDecoded + "' 2>&1"));
        // The decoded file is mono 16-bit at the case's rate, so 32000 bytes at 8 kHz are 32000 /
        // 2 / 8000 = 2.0 s.
        const double dSeconds = AudReadFile(sDecoded).size() / 2.0 / t.nRate;
        EXPECT_NEAR(kEncSeconds, dSeconds, 0.1);
        EXPECT_NEAR(SourceFrequency(t.nRate), AudSoxFrequency(sDecoded, t.nRate, 1), 20.0);

        if (t.dwType == VXAUD_AMR) {
            // Our decoder reads our frames as ffmpeg's does.
            int nFailed = 0;
            // Our decoder takes the bare frames, without the magic that ffmpeg needed.
            const std::vector<uint8_t> abyOur = s_tLib.DecAll(VXAUD_AMR, 0, aabyFrames, &nFailed);
            EXPECT_EQ(0, nFailed);
            EXPECT_GE(AudBestSnr(AudAsDouble(AudReadFile(sDecoded), 16), AudAsDouble(abyOur, 16), 0), 60.0);
        }
    }
}

// DVI4 blocks carry the coder's state in their headers: decoded one by one
// they must equal sox's decode of the same samples as one stream.
TEST_F(VxAudEncode, Dvi4BlocksDecodeAsSoxDecodesTheirStream)
{
    const std::vector<uint8_t> abyPcm = Sine(8000, 1, 16);
    // 512 bytes are 256 samples, which at 4 bits each make 128 bytes of codes behind a 4-byte
    // header.
    TEncCase t = {"adpcm", VXAUD_ADPCM, 8000, 1, 16, 32000, 512, kWrapRaw, ""};
    TAudEncParam tParam = Param(t, nullptr);
    void *hEnc = nullptr;
    ASSERT_EQ(0, s_tLib.pfEncOpen(&hEnc, &tParam, nullptr));
    void *hDec = nullptr;
    ASSERT_EQ(0, s_tLib.DecOpen(&hDec, VXAUD_ADPCM, 32000));
    std::vector<uint8_t> abyOurs;
    std::vector<uint8_t> abyNibbles;
    for (size_t i = 0; i + 512 <= abyPcm.size(); i += 512) {
        std::vector<uint8_t> aby;
        ASSERT_EQ(0, Encode(hEnc, abyPcm.data() + i, 512, &aby));
        ASSERT_EQ(4u + 128, aby.size());
        ASSERT_EQ(0, s_tLib.DecOne(hDec, aby, &abyOurs));
        // The headers are cut off because sox reads one unbroken run of codes and carries the
        // state itself from the start.
        abyNibbles.insert(abyNibbles.end(), aby.begin() + 4, aby.end());  // both: first sample in the high nibble
    }
    EXPECT_EQ(0, s_tLib.pfEncClose(hEnc));
    EXPECT_EQ(0, s_tLib.pfDecClose(hDec));
    const std::string sIma = s_sDir + "/dvi4.ima";
    const std::string sSox = s_sDir + "/dvi4.sox.raw";
    ASSERT_TRUE(AudWriteFile(sIma, abyNibbles));
    ASSERT_EQ("", RunTool("sox -t ima -r 8000 -c 1 '" + sIma + "' -t raw -e signed -b 16 '" + sSox + "' 2>&1"));
    const std::vector<uint8_t> abySox = AudReadFile(sSox);
    // Both sides must hold 62 blocks of 256 samples, 31744 bytes, before they can be compared
    // sample by sample.
    ASSERT_EQ(abyOurs.size(), abySox.size());
    // sox rounds each step a little differently; the state headers keep ours in step.
    EXPECT_GE(AudSnrAt(AudAsDouble(abySox, 16), AudAsDouble(abyOurs, 16), 0, abySox.size()), 50.0);
    const std::string sOurs = s_sDir + "/dvi4.ours.raw";
    ASSERT_TRUE(AudWriteFile(sOurs, abyOurs));
    EXPECT_NEAR(SourceFrequency(8000), AudSoxFrequency(sOurs, 8000, 1), 20.0);
    EXPECT_GE(AudSnrAt(AudAsDouble(abyPcm, 16), AudAsDouble(abyOurs, 16), 0, abyOurs.size()), 20.0);
}

// PCM short of a whole unit waits for the next call, and a call never gives
// more than one frame of a frame codec.
TEST_F(VxAudEncode, ShortPcmWaitsForTheNextCall)
{
    // One call and what it must leave. The value 1 can serve as a mark for "some" because no step
    // expects an output of exactly one byte.
    struct TStep {
        size_t nSamples;
        size_t nOutBytes;  // 0: none; 1: some, length set by the codec
        int nHeldBytes;
    };
    struct TWaitCase {
        TEncCase t;
        TStep at[3];
    };
    // Steps build on what the earlier ones left. For AAC, 1000 samples are short of 1024 and 2000
    // bytes are held; 48 more give a frame and leave 24 samples, 48 bytes; 2000 more give one
    // frame and leave 1000. G.726 at 3 bits works in groups of 8 samples to 3 bytes: 100 samples
    // give 96 / 8 * 3 = 36 and hold 4. Each DVI4 output has a 4-byte header, so 101 samples give 4
    // + 50 and hold one.
    const TWaitCase atCase[] = {
        {{"aac", VXAUD_AAC, 16000, 1, 16, 48000, 2048, kWrapRaw, ""}, {{1000, 0, 2000}, {48, 1, 48}, {2000, 1, 2000}}},
        {{"opus", VXAUD_OPUS, 48000, 1, 16, 32000, 1920, kWrapRaw, ""}, {{900, 0, 1800}, {60, 1, 0}, {1920, 1, 1920}}},
        {{"amr", VXAUD_AMR, 8000, 1, 16, 12200, 320, kWrapRaw, ""}, {{100, 0, 200}, {60, 32, 0}, {320, 32, 320}}},
        {{"g726_24", VXAUD_G726, 8000, 1, 16, 24000, 480, kWrapRaw, ""}, {{100, 36, 8}, {4, 3, 0}, {7, 0, 14}}},
        {{"dvi4", VXAUD_ADPCM, 8000, 1, 16, 32000, 512, kWrapRaw, ""}, {{101, 54, 2}, {1, 5, 0}, {3, 5, 2}}},
        {{"mulaw", VXAUD_MULAW, 8000, 2, 16, 64000, 480, kWrapRaw, ""}, {{7, 14, 0}, {1, 2, 0}, {0, 0, 0}}},
    };
    for (const TWaitCase &c : atCase) {
        SCOPED_TRACE(c.t.szName);
        const std::vector<uint8_t> abyPcm = Sine(c.t.nRate, c.t.nChannels, 16);
        TAudEncParam tParam = Param(c.t, nullptr);
        void *hEnc = nullptr;
        ASSERT_EQ(0, s_tLib.pfEncOpen(&hEnc, &tParam, nullptr));
        size_t nAt = 0;
        for (const TStep &s : c.at) {
            // Samples are counted per channel here: 7 in 16-bit stereo are 28 bytes, which mu-law
            // turns into 14.
            const size_t nBytes = s.nSamples * 2 * c.t.nChannels;
            std::vector<uint8_t> aby;
            int nHeld = -1;
            ASSERT_EQ(0, Encode(hEnc, abyPcm.data() + nAt, nBytes, &aby, 2048, &nHeld));
            nAt += nBytes;
            if (s.nOutBytes == 1) {
                EXPECT_FALSE(aby.empty());
            } else {
                EXPECT_EQ(s.nOutBytes, aby.size());
            }
            EXPECT_EQ(s.nHeldBytes, nHeld);
        }
        EXPECT_EQ(0, s_tLib.pfEncClose(hEnc));
    }
}

TEST_F(VxAudEncode, HoldsBoundedPcmAndRefusesWhatWouldNotFit)
{
    const std::vector<uint8_t> abyPcm = Sine(16000, 1, 16);
    TEncCase t = {"aac", VXAUD_AAC, 16000, 1, 16, 48000, 2048, kWrapRaw, ""};
    TAudEncParam tParam = Param(t, nullptr);
    void *hEnc = nullptr;
    ASSERT_EQ(0, s_tLib.pfEncOpen(&hEnc, &tParam, nullptr));
    std::vector<uint8_t> aby;
    int nHeld = 0;
    // 16 frames' worth goes in at once, but one call gives one frame, so 15 frames of PCM stay
    // held.
    ASSERT_EQ(0, Encode(hEnc, abyPcm.data(), 32768, &aby, 2048, &nHeld));
    EXPECT_EQ(32768 - 2048, nHeld);
    // The 30720 bytes already held plus 16000 more pass the limit, so this input is refused.
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_HELD_FULL), Encode(hEnc, abyPcm.data() + 32768, 16000, &aby, 2048, &nHeld));
    // An AAC frame does not fit 4 bytes: refused, nothing written past them.
    std::vector<uint8_t> abyOut(64, 0x77);
    // No new input is needed to ask for a frame: the PCM held since the first call is enough for
    // one.
    TAudEncInput tIn = {sizeof(tIn), abyPcm.data(), 0, abyOut.data(), 4, nullptr};
    TAudEncOutput tOut = {sizeof(tOut), 0, 0, 0};
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_OUTPUT_FULL), s_tLib.pfEncProcess(hEnc, &tIn, &tOut));
    EXPECT_EQ(0u, tOut.u32OutLen);
    // The whole buffer is compared, so even the 4 bytes the encoder was allowed must stay
    // untouched.
    EXPECT_EQ(std::vector<uint8_t>(64, 0x77), abyOut);
    EXPECT_EQ(0, s_tLib.pfEncClose(hEnc));

    // G.711 knows its size first: the input is refused whole and taken later.
    TEncCase tAlaw = {"alaw", VXAUD_ALAW, 8000, 1, 16, 64000, 480, kWrapRaw, ""};
    tParam = Param(tAlaw, nullptr);
    ASSERT_EQ(0, s_tLib.pfEncOpen(&hEnc, &tParam, nullptr));
    // 480 bytes of 16-bit PCM become 240 bytes, one more than the room given. Nothing may be held
    // after the refusal, or the repeat below would encode the same input twice.
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_OUTPUT_FULL), Encode(hEnc, abyPcm.data(), 480, &aby, 239, &nHeld));
    EXPECT_EQ(0, nHeld);
    ASSERT_EQ(0, Encode(hEnc, abyPcm.data(), 480, &aby, 240, &nHeld));
    EXPECT_EQ(240u, aby.size());
    EXPECT_EQ(0, s_tLib.pfEncClose(hEnc));
}

TEST_F(VxAudEncode, RefusesWhatItCannotEncode)
{
    struct TRefused {
        uint32_t dwType;
        int nRate;
        int nChannels;
        int nBits;
        int nBitRate;
    };
    // The first seven rows are refused for their type. The others use types that the tests above
    // open, with one value out of range: G.726 at 20000 bit/s, for instance, would need 2.5 bits a
    // sample.
    const TRefused at[] = {
        {VXAUD_G7231, 8000, 1, 16, 6300}, {VXAUD_G728, 8000, 1, 16, 16000}, {VXAUD_G729, 8000, 1, 16, 8000},
        {VXAUD_G7221C, 16000, 1, 16, 32000}, {VXAUD_PASS, 8000, 1, 16, 0}, {VXAUD_NONE, 8000, 1, 16, 0},
        {22, 8000, 1, 16, 0}, {VXAUD_AMR, 16000, 1, 16, 6700}, {VXAUD_G722, 8000, 1, 16, 64000},
        {VXAUD_G726, 8000, 1, 16, 20000}, {VXAUD_OPUS, 44100, 1, 16, VXAUD_OPUS_AUTO}, {VXAUD_ALAW, 8000, 1, 24, 64000},
        {VXAUD_ALAW, 8000, 3, 16, 64000}, {VXAUD_ADPCM, 8000, 2, 16, 32000},
    };
    for (const TRefused &r : at) {
        TAudEncParam tParam = {sizeof(TAudEncParam), r.dwType, r.nChannels, r.nBits, r.nRate, r.nBitRate, 160, 0,
                               nullptr};
        // Starts out non-null, so that the check for null below proves open cleared the handle on
        // failure.
        void *hEnc = reinterpret_cast<void *>(1);
        EXPECT_NE(0, s_tLib.pfEncOpen(&hEnc, &tParam, nullptr)) << r.dwType << " at " << r.nRate;
        EXPECT_EQ(nullptr, hEnc);
    }
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_ARGUMENT), s_tLib.pfEncClose(nullptr));
}
}  // namespace
