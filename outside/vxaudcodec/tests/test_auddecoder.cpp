// The codec library's decoder through dlopen, on streams that ffmpeg encodes
// from espeak-ng speech at test time: our PCM against ffmpeg's decode of the
// same stream, garbage of every type, refusals and a small output buffer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audcodeclib.h"
#include "audtestkit.h"

namespace {
// Checks the decoder with real speech streams, random bytes and small hand-made inputs. The
// fixture makes its source PCM once at three rates and loads the library once; its tests share
// both through static members. In the table-driven test a row is encoded by ffmpeg, decoded by
// ffmpeg as the reference, cut into payloads by Split and decoded again by the library, and the
// two PCM results are compared. The enum selects how Split finds the payload borders. The reload
// test uses a library object of its own and relies on the fixture having let go of the library.
enum EDecSplit { kSplitChunk, kSplitAdts, kSplitAdtsRaw, kSplitG7231, kSplitOgg };

// One row of the comparison test. szEncode holds one %s for the quoted source path, and the
// stream's path is appended after it. szDecode is placed before -i, because ffmpeg applies options
// there to the input. nChunk matters for kSplitChunk only, and nAacIndex for raw AAC units, which
// carry no header to tell their rate.
struct TDecCase {
    const char *szName;
    uint32_t dwType;
    int nBitRate;
    const char *szEncode;  // ffmpeg arguments from the source to the stream
    const char *szDecode;  // ffmpeg arguments from the stream to its reference PCM
    int nRate;             // of the source
    EDecSplit eSplit;
    size_t nChunk;
    int nAacIndex;
    int nChannels;
    double dMinSnr;  // 200: equal byte for byte
    int nMaxLag;
};

// The folder and the library are static, so they are set up once for the suite; the tests open and
// close decoders of their own.
class VxAudDecode : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sDir = AudMakeTempDir("vxauddec");
        // An empty name means no folder was made. Stopping here keeps the paths below from
        // starting at the root, as /speech.wav would.
        ASSERT_FALSE(s_sDir.empty());
        // 2>&1 puts error messages into the compared text, so a complaint from the tool fails the
        // setup and is shown.
        ASSERT_EQ("", RunTool("espeak-ng -w '" + s_sDir + "/speech.wav' "
                              "'Audio check. One, two, three, four, five. The quick brown fox.' 2>&1"));
        // Each nRate in the case table needs its source file from this list; a row with another
        // rate needs an entry here too.
        for (int nRate : {8000, 16000, 48000}) {
            ASSERT_EQ("", RunTool("sox '" + s_sDir + "/speech.wav' -t raw -e signed -b 16 -c 1 -r " +
                                  std::to_string(nRate) + " '" + Source(nRate) + "' 2>&1"));
        }
        ASSERT_TRUE(s_tLib.Load()) << dlerror();
    }
    static void TearDownTestSuite()
    {
        s_tLib.Unload();
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }
    static std::string Source(int nRate) { return s_sDir + "/speech" + std::to_string(nRate) + ".raw"; }

    // Cuts a stream file into the units that one decode call takes. A frame cut off at the end is
    // dropped, and an Ogg file that cannot be opened gives an empty list, which the tests' size
    // checks catch. For kSplitOgg only eSplit is read from t.
    static std::vector<std::vector<uint8_t>> Split(const TDecCase &t, const std::string &sStream)
    {
        std::vector<std::vector<uint8_t>> aaby;
        if (t.eSplit == kSplitOgg) {
            AVFormatContext *pFmt = nullptr;
            if (avformat_open_input(&pFmt, sStream.c_str(), nullptr, nullptr) < 0) {
                return aaby;
            }
            AVPacket *pPkt = av_packet_alloc();
            while (av_read_frame(pFmt, pPkt) >= 0) {
                // The bytes are copied before the unref, which releases the packet's data.
                aaby.emplace_back(pPkt->data, pPkt->data + pPkt->size);
                av_packet_unref(pPkt);
            }
            av_packet_free(&pPkt);
            avformat_close_input(&pFmt);
            return aaby;
        }
        const std::vector<uint8_t> aby = AudReadFile(sStream);
        if (t.eSplit == kSplitChunk) {
            return AudChunks(aby, t.nChunk);
        }
        for (size_t i = 0; i < aby.size();) {
            size_t n;
            size_t nSkip = 0;
            if (t.eSplit == kSplitG7231) {
                static const size_t s_anSize[4] = {24, 20, 4, 1};
                // The low two bits of a G.723.1 frame's first byte give its type and so its
                // length: a 6.3 kbit/s frame has type 0 and 24 bytes.
                n = s_anSize[aby[i] & 3];
            } else {
                // The length field reaches into byte 5, so a whole seven-byte header must be
                // present before it is read.
                if (i + 7 > aby.size()) {
                    break;
                }
                // The 13-bit frame length is spread over three bytes and includes the header: low
                // bits 0, then 0x26 and 0x7f, give 0 + 304 + 3 = 307.
                n = ((aby[i + 3] & 3u) << 11) | (aby[i + 4] << 3) | (aby[i + 5] >> 5);
                if (t.eSplit == kSplitAdtsRaw) {
                    // A set bit 0 means there is no checksum; when it is clear, two CRC bytes
                    // follow the seven header bytes.
                    nSkip = (aby[i + 1] & 1) ? 7 : 9;
                }
            }
            // A length of 0 would keep i in place for good, and one past the end would read
            // outside the file.
            if (n == 0 || i + n > aby.size()) {
                break;
            }
            aaby.emplace_back(aby.begin() + static_cast<long>(i + nSkip), aby.begin() + static_cast<long>(i + n));
            i += n;
        }
        return aaby;
    }

    static std::string s_sDir;
    static TAudCodecLib s_tLib;
};
std::string VxAudDecode::s_sDir;
TAudCodecLib VxAudDecode::s_tLib;

// The fixed chunks are 20 ms each. For G.726 at 24 kbit/s that is 160 samples of 3 bits, or 60
// bytes, so no code straddles two payloads. The raw AAC rows pass the sampling-frequency index of
// their rate, 8 for 16000 and 3 for 48000. Only the Opus row searches for a lag, since reading the
// Ogg file can trim the pre-skip samples from the start of the reference.
const TDecCase g_atDecCases[] = {
    {"alaw", VXAUD_ALAW, 64000, "-f s16le -ar 8000 -ac 1 -i %s -f alaw", "-f alaw -ar 8000 -ac 1", 8000, kSplitChunk,
     160, 0, 1, 200, 0},
    {"mulaw", VXAUD_MULAW, 64000, "-f s16le -ar 8000 -ac 1 -i %s -f mulaw", "-f mulaw -ar 8000 -ac 1", 8000,
     kSplitChunk, 160, 0, 1, 200, 0},
    {"g722", VXAUD_G722, 64000, "-f s16le -ar 16000 -ac 1 -i %s -c:a g722 -f g722", "-f g722", 16000, kSplitChunk, 160,
     0, 1, 60, 0},
    {"g726_16", VXAUD_G726, 16000, "-f s16le -ar 8000 -ac 1 -i %s -c:a g726le -b:a 16k -f g726le",
     "-f g726le -code_size 2 -sample_rate 8000", 8000, kSplitChunk, 40, 0, 1, 60, 0},
    {"g726_24", VXAUD_G726, 24000, "-f s16le -ar 8000 -ac 1 -i %s -c:a g726le -b:a 24k -f g726le",
     "-f g726le -code_size 3 -sample_rate 8000", 8000, kSplitChunk, 60, 0, 1, 60, 0},
    {"g726_32", VXAUD_G726, 32000, "-f s16le -ar 8000 -ac 1 -i %s -c:a g726le -b:a 32k -f g726le",
     "-f g726le -code_size 4 -sample_rate 8000", 8000, kSplitChunk, 80, 0, 1, 60, 0},
    {"g726_40", VXAUD_G726, 40000, "-f s16le -ar 8000 -ac 1 -i %s -c:a g726le -b:a 40k -f g726le",
     "-f g726le -code_size 5 -sample_rate 8000", 8000, kSplitChunk, 100, 0, 1, 60, 0},
    {"aac_adts", VXAUD_AAC, 48000, "-f s16le -ar 16000 -ac 1 -i %s -c:a aac -b:a 48k -f adts", "-f aac", 16000,
     kSplitAdts, 0, 0, 1, 60, 0},
    {"aac_raw", VXAUD_AAC, 48000, "-f s16le -ar 16000 -ac 1 -i %s -c:a aac -b:a 48k -f adts", "-f aac", 16000,
     kSplitAdtsRaw, 0, 8, 1, 60, 0},
    {"aac_raw_stereo", VXAUD_AAC, 128000, "-f s16le -ar 48000 -ac 1 -i %s -ac 2 -c:a aac -b:a 128k -f adts",
     "-f aac", 48000, kSplitAdtsRaw, 0, 3, 2, 60, 0},
    {"g723_1", VXAUD_G7231, 0, "-f s16le -ar 8000 -ac 1 -i %s -c:a g723_1 -b:a 6300 -f g723_1", "-f g723_1", 8000,
     kSplitG7231, 0, 0, 1, 60, 0},
    {"opus", VXAUD_OPUS, 0, "-f s16le -ar 48000 -ac 1 -i %s -c:a libopus -b:a 32k -f ogg", "-c:a libopus", 48000,
     kSplitOgg, 0, 0, 1, 60, 400},
};

TEST_F(VxAudDecode, MatchesFfmpegOnTheSameStream)
{
    for (const TDecCase &t : g_atDecCases) {
        SCOPED_TRACE(t.szName);
        const std::string sStream = s_sDir + "/" + t.szName + ".bin";
        const std::string sRef = s_sDir + "/" + t.szName + ".ref";
        char achEnc[256];
        snprintf(achEnc, sizeof(achEnc), t.szEncode, ("'" + Source(t.nRate) + "'").c_str());
        ASSERT_EQ("", RunTool(std::string("ffmpeg -v error -y ") + achEnc + " '" + sStream + "' 2>&1"));
        ASSERT_EQ("", RunTool(std::string("ffmpeg -v error -y ") + t.szDecode + " -i '" + sStream + "' -ac " +
                              std::to_string(t.nChannels) + " -f s16le '" + sRef + "' 2>&1"));
        const std::vector<std::vector<uint8_t>> aaby = Split(t, sStream);
        // Without this, a split that found next to nothing could pass on hardly any data.
        ASSERT_GT(aaby.size(), 10u);
        // Built for every row, though the library reads it for Opus only.
        TAudDecOpusExtra tOpus = {t.nRate, t.nChannels, 0};
        int nFailed = 0;
        const std::vector<uint8_t> abyOur =
            s_tLib.DecAll(t.dwType, t.nBitRate, aaby, &nFailed, t.nAacIndex, t.nChannels, &tOpus);
        EXPECT_EQ(0, nFailed);
        const std::vector<uint8_t> abyRef = AudReadFile(sRef);
        // 200 is also what AudSnrAt returns for no error at all, but comparing the bytes checks
        // the length as well.
        if (t.dMinSnr >= 200) {
            EXPECT_TRUE(abyOur == abyRef) << abyOur.size() << " bytes against " << abyRef.size();
            continue;
        }
        // Lengths may differ by what a container trims at either end.
        EXPECT_NEAR(static_cast<double>(abyRef.size()), static_cast<double>(abyOur.size()),
                    0.05 * abyRef.size() + 4096);
        int nLag = 0;
        // The reference goes first, as the signal the error is measured against. At 60 dB the
        // error has a millionth of the signal's energy. With nMaxLag 0 only the unshifted position
        // is tried.
        const double dSnr = AudBestSnr(AudAsDouble(abyRef, 16), AudAsDouble(abyOur, 16), t.nMaxLag, &nLag);
        EXPECT_GE(dSnr, t.dMinSnr) << "at lag " << nLag;
    }
}

TEST_F(VxAudDecode, OpusComesOutAtTheRateAndChannelsOfItsExtraRecord)
{
    const std::string sStream = s_sDir + "/opus16.ogg";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f s16le -ar 48000 -ac 1 -i '" + Source(48000) +
                          "' -c:a libopus -b:a 24k '" + sStream + "' 2>&1"));
    // Split reads nothing but eSplit on the Ogg path, so the other fields can stay zero.
    TDecCase t = {};
    t.eSplit = kSplitOgg;
    const std::vector<std::vector<uint8_t>> aaby = Split(t, sStream);
    ASSERT_GT(aaby.size(), 10u);
    // The stream was made from 48 kHz mono, so 16000 and 2 in the output can only come from this
    // record.
    TAudDecOpusExtra tExtra = {16000, 2, 0};
    void *hDec = nullptr;
    ASSERT_EQ(0, s_tLib.DecOpen(&hDec, VXAUD_OPUS, 0, &tExtra));
    std::vector<uint8_t> abyOut(32768);
    TAudDecInput tIn = {sizeof(tIn), aaby[3].data(), static_cast<uint32_t>(aaby[3].size()), abyOut.data(), 32768,
                        static_cast<uint32_t>(aaby[3].size()), 0, 0, 0};
    TAudDecOutput tOut = {sizeof(tOut), 0, 0, 0};
    ASSERT_EQ(0, s_tLib.pfDecProcess(hDec, &tIn, &tOut));
    EXPECT_EQ(320u * 2, tOut.u32Samples);  // 20 ms at 16 kHz, both channels
    EXPECT_EQ(16000, tOut.l32SampleRate);
    EXPECT_EQ(2, tOut.l32Channels);
    EXPECT_EQ(0, s_tLib.pfDecClose(hDec));
}

TEST_F(VxAudDecode, EveryG729FrameGivesEightySamples)
{
    // The fixed seed gives the same frames on each run, so a reported frame number can be
    // reproduced.
    std::mt19937 tRand(729);
    void *hDec = nullptr;
    ASSERT_EQ(0, s_tLib.DecOpen(&hDec, VXAUD_G729, 0));
    for (int i = 0; i < 200; i++) {
        // A G.729 frame is 10 bytes for 10 ms at 8 kHz: 80 samples, hence the 160 bytes of PCM
        // expected below. Random contents must decode too, not just frames from an encoder.
        std::vector<uint8_t> aby(10);
        for (uint8_t &by : aby) {
            by = static_cast<uint8_t>(tRand());
        }
        std::vector<uint8_t> abyPcm;
        ASSERT_EQ(0, s_tLib.DecOne(hDec, aby, &abyPcm)) << "frame " << i;
        EXPECT_EQ(160u, abyPcm.size());
    }
    EXPECT_EQ(0, s_tLib.pfDecClose(hDec));
}

TEST_F(VxAudDecode, GarbageFailsOrDecodesWithinItsBuffer)
{
    struct TType {
        uint32_t dwType;
        int nBitRate;
    };
    // Each type here must open, so G.726 needs one of its four rates; 20000 is refused in the test
    // below.
    const TType atType[] = {{VXAUD_ALAW, 0},  {VXAUD_MULAW, 0}, {VXAUD_G722, 64000}, {VXAUD_G7231, 0},
                            {VXAUD_G729, 0},  {VXAUD_ADPCM, 0}, {VXAUD_PASS, 0},     {VXAUD_AAC, 0},
                            {VXAUD_AMR, 0},   {VXAUD_G726, 24000}, {VXAUD_OPUS, 0}};
    std::mt19937 tRand(149);
    for (const TType &t : atType) {
        SCOPED_TRACE(t.dwType);
        TAudDecOpusExtra tOpus = {48000, 2, 0};
        void *hDec = nullptr;
        ASSERT_EQ(0, s_tLib.DecOpen(&hDec, t.dwType, t.nBitRate, &tOpus));
        for (int i = 0; i < 150; i++) {
            // Every tenth payload has up to 2048 bytes, the others up to 64, and the 1 + keeps
            // them from being empty.
            std::vector<uint8_t> aby(1 + tRand() % (i % 10 == 0 ? 2048 : 64));
            for (uint8_t &by : aby) {
                by = static_cast<uint8_t>(tRand());
            }
            if (i % 3 == 0 && aby.size() > 8) {
                aby[0] = 0xff;  // looks like an ADTS header to AAC
                aby[1] = 0xf1;
            }
            // A buffer a little larger than the capacity shows any write past it.
            const uint32_t dwCap = 4096;
            std::vector<uint8_t> abyOut(dwCap + 64, 0xa5);
            // The random frequency index runs from 0 to 15 and so includes values that name no
            // sampling rate.
            TAudDecInput tIn = {sizeof(tIn), aby.data(), static_cast<uint32_t>(aby.size()), abyOut.data(), dwCap,
                                static_cast<uint32_t>(aby.size()), static_cast<int>(tRand() % 16), 1, 0};
            TAudDecOutput tOut = {sizeof(tOut), 0, 0, 0};
            // Either result is accepted for garbage; a success must only report a size that fits
            // the capacity.
            if (s_tLib.pfDecProcess(hDec, &tIn, &tOut) == 0) {
                EXPECT_LE(tOut.u32Samples * 2, dwCap);
            }
            // The bytes past the capacity are checked after a failure too, since a refused payload
            // could also have written there.
            for (uint32_t j = dwCap; j < abyOut.size(); j++) {
                ASSERT_EQ(0xa5, abyOut[j]);
            }
        }
        EXPECT_EQ(0, s_tLib.pfDecClose(hDec));
    }
}

TEST_F(VxAudDecode, RefusesTypesWithoutADecoder)
{
    struct TRefused {
        uint32_t dwType;
        int nBitRate;
    };
    // 22 and 9 have no name in the codec header. G.726 itself is supported, but 20000 is none of
    // its bitrates.
    const TRefused at[] = {{VXAUD_G728, 24000}, {VXAUD_G7221C, 24000}, {VXAUD_NONE, 0},
                           {22, 0},             {9, 0},                {VXAUD_G726, 20000}};
    for (const TRefused &t : at) {
        // Starting from a non-null value proves that the failed open itself clears the handle.
        void *hDec = reinterpret_cast<void *>(1);
        EXPECT_NE(0, s_tLib.DecOpen(&hDec, t.dwType, t.nBitRate)) << t.dwType;
        EXPECT_EQ(nullptr, hDec);
    }
    // Opus decodes to 8, 12, 16, 24 or 48 kHz, so 44100 has to be refused even though the type is
    // known.
    TAudDecOpusExtra tOdd = {44100, 1, 0};
    void *hDec = nullptr;
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_UNSUPPORTED), s_tLib.DecOpen(&hDec, VXAUD_OPUS, 0, &tOdd));
    // Called through the raw pointer because the DecOpen wrapper always passes a parameter record.
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_ARGUMENT), s_tLib.pfDecOpen(&hDec, nullptr, nullptr));
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_ARGUMENT), s_tLib.pfDecClose(nullptr));
}

TEST_F(VxAudDecode, OutputThatDoesNotFitIsNotWritten)
{
    void *hDec = nullptr;
    ASSERT_EQ(0, s_tLib.DecOpen(&hDec, VXAUD_ALAW, 64000));
    const std::vector<uint8_t> abyIn(160, 0xd5);
    std::vector<uint8_t> abyOut(400, 0x5a);
    // 160 A-law bytes become 320 bytes of PCM, so a capacity of 319 is one byte short.
    TAudDecInput tIn = {sizeof(tIn), abyIn.data(), 160, abyOut.data(), 319, 160, 0, 1, 0};
    TAudDecOutput tOut = {sizeof(tOut), 0, 0, 0};
    EXPECT_EQ(static_cast<int>(VXAUD_ERR_OUTPUT_FULL), s_tLib.pfDecProcess(hDec, &tIn, &tOut));
    EXPECT_EQ(0u, tOut.u32Samples);
    // The whole buffer is compared, so even a partial write within the 319 bytes would show.
    EXPECT_EQ(std::vector<uint8_t>(400, 0x5a), abyOut);
    // The same handle goes on with the exact size, which shows that the refusal left the decoder
    // usable.
    tIn.u32OutCap = 320;
    ASSERT_EQ(0, s_tLib.pfDecProcess(hDec, &tIn, &tOut));
    EXPECT_EQ(160u, tOut.u32Samples);
    EXPECT_EQ(8, abyOut[0]);  // 0xd5 is the smallest positive A-law step
    // Byte 320 is the first one past the output and must keep its fill value.
    EXPECT_EQ(0x5a, abyOut[320]);
    EXPECT_EQ(0, s_tLib.pfDecClose(hDec));
}

TEST_F(VxAudDecode, PassThroughCopiesWholeSamples)
{
    // The odd length leaves half a sample at the end, which must be dropped: 161 bytes in, 160
    // out.
    std::vector<uint8_t> aby(161);
    for (size_t i = 0; i < aby.size(); i++) {
        // Neighbouring bytes differ, so swapped or shifted output would not compare equal.
        aby[i] = static_cast<uint8_t>(i * 7);
    }
    int nFailed = 0;
    const std::vector<uint8_t> abyPcm = s_tLib.DecAll(VXAUD_PASS, 0, {aby}, &nFailed);
    EXPECT_EQ(0, nFailed);
    EXPECT_EQ(std::vector<uint8_t>(aby.begin(), aby.begin() + 160), abyPcm);
}

// The engine's last clean-up unloads the library; a later start loads it again.
TEST(VxAudReload, LoadsAgainAfterUnloading)
{
    // The second round is the real check: it loads the library after the first has unloaded it.
    for (int i = 0; i < 2; i++) {
        TAudCodecLib tLib;
        ASSERT_TRUE(tLib.Load()) << dlerror();
        void *hDec = nullptr;
        ASSERT_EQ(0, tLib.DecOpen(&hDec, VXAUD_MULAW, 64000));
        std::vector<uint8_t> abyPcm;
        ASSERT_EQ(0, tLib.DecOne(hDec, std::vector<uint8_t>(80, 0xff), &abyPcm));
        // 0xff is zero in mu-law, so 80 codes give 160 zero bytes.
        EXPECT_EQ(std::vector<uint8_t>(160, 0), abyPcm);
        EXPECT_EQ(0, tLib.pfDecClose(hDec));
        // The decoder is closed first, because its code is gone once the library is unloaded.
        tLib.Unload();
        // RTLD_NOLOAD returns a handle only if the library is still in memory. Null therefore
        // needs every other holder to be gone, including the fixture's s_tLib, which
        // TearDownTestSuite unloads.
        EXPECT_EQ(nullptr, dlopen(TAudCodecLib::Path().c_str(), RTLD_NOW | RTLD_NOLOAD)) << "still loaded";
    }
}
}  // namespace
