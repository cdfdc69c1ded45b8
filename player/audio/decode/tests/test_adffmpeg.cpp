// The decode module on the real codec library, checked by outside tools:
// G.711 frames that ffmpeg made decode to ffmpeg's own PCM byte for byte,
// ffmpeg's ADTS AAC decodes to a tone that sox finds at its frequency, the
// two-source mix equals sox's mix of the two blocks, a play port of the
// started engine feeds its decode port, and nothing is allocated per frame.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "allocount.h"
#include "audio/decode/addecoder.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vxaudcodec.h"

namespace {
// Feeds the decode module real codec data and compares what its callback delivers with a result
// obtained another way. Apart from the engine test, a test starts the module in direct mode, opens
// a port whose callback appends to a TAdPcm, and pushes in frames built by AdRaw; the PCM is there
// to read as soon as the input call returns. The codec library has to be bound before that, also
// for the helpers that call it without the module. TearDown undoes this in reverse: module first,
// binding second, temporary files last.
std::vector<uint8_t> ReadFile(const std::string &s)
{
    std::ifstream t(s, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
}

// Replaces a file that already has the name. The stream is closed on return, so a tool started
// next reads the complete file.
void WriteFile(const std::string &s, const std::vector<uint8_t> &aby)
{
    std::ofstream t(s, std::ios::binary);
    t.write(reinterpret_cast<const char *>(aby.data()), static_cast<std::streamsize>(aby.size()));
}

// Grows over all frames it is given, whichever port they come from, so two ports can share one
// record.
struct TAdPcm {
    std::vector<uint8_t> aby;
    int nFrames = 0;
    // Static, because the module takes a plain function; the record comes back through the context
    // pointer. The insert allocates once the vector's capacity is used up, which the allocation
    // test has to prevent.
    static void OnPcm(int, __tVXFrameInfo *pFrame, void *pContext)
    {
        TAdPcm *p = static_cast<TAdPcm *>(pContext);
        p->aby.insert(p->aby.end(), pFrame->pData, pFrame->pData + pFrame->dwDataLen);
        p->nFrames++;
    }
};

// Builds a mono frame of 16-bit audio in a structure made for pictures: the sample rate travels in
// wWidth and the bit width in wHeight. The time stamp advances by 20 a frame, so frame 3 gets 60,
// which is 20 ms for 160 samples at 8000 Hz. The data is not copied, so the buffer must outlive
// the input call.
tagRawData AdRaw(uint8_t *p, uint32_t dwSize, int nMedia, int nRate, uint32_t dwId)
{
    tagRawData t{};
    t.pData = p;
    t.dwDataSize = dwSize;
    t.byMediaType = static_cast<uint8_t>(nMedia);
    t.dwFrameID = dwId;
    t.dwTimeStamp = dwId * 20;
    t.byFrameType = 1;
    t.wWidth = static_cast<uint16_t>(nRate);
    t.wHeight = 16;
    return t;
}

// Binds the library and makes a directory for each test, but leaves starting the module to the
// test, because in one of them the engine has to do it.
class ADFfmpeg : public testing::Test {
protected:
    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 5120, 32);
        g_dwUlxQuitPauseMs = 0;
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char achDir[] = "/tmp/rdxad.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDir = achDir;
        // The library stays loaded to the end, so that the leak checker still
        // sees the memory that the libraries under it keep in their globals.
        static void *s_hLib = dlopen(BinaryPath("player/libvxaudcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // The first test alone loads the library; later ones bind the same handle again, so its
        // globals carry over from test to test.
        m_hLib = s_hLib;
        ASSERT_NE(nullptr, m_hLib) << dlerror();
        Dll_StartUp(m_hLib);
    }
    void TearDown() override
    {
        // The result is ignored, since a test may have ended before its start or after the
        // engine's own clean-up. It must come before Dll_CleanUp, because ports that are still
        // there close their codec handles through the binding.
        VXAD_Cleanup();
        Dll_CleanUp();
        RunTool("rm -rf '" + m_sDir + "'");
    }
    // Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value. If the
    // create fails, the port stays -1 and the caller's next call on it reports an error.
    int OpenPort(TAdPcm *pPcm)
    {
        int nPort = -1;
        EXPECT_EQ(0, VXAD_Create(&nPort));
        EXPECT_EQ(0, VXAD_OpenAudio(nPort));
        EXPECT_EQ(0, VXAD_SetAudioCallBack(nPort, TAdPcm::OnPcm, pPcm));
        return nPort;
    }
    // One DVI4 block of 160 bytes: a tone of nHz, 312 samples at 8000 Hz.
    std::vector<uint8_t> AdpcmBlock(double dHz, double dLevel)
    {
        // A block is 4 bytes of header and 156 bytes holding two samples each, which makes 312
        // samples.
        std::vector<int16_t> as(312);
        for (size_t i = 0; i < as.size(); i++) {
            // Rounds to the nearest step: sample 1 of 440 Hz at level 12000 is 12000 x
            // sin(0.3456), stored as 4065.
            as[i] = static_cast<int16_t>(lrint(dLevel * sin(2 * M_PI * dHz * static_cast<double>(i) / 8000.0)));
        }
        // The bit rate of 32000 is 8000 samples a second at 4 bits each.
        TAudEncParam tParam = {sizeof(TAudEncParam), VXAUD_ADPCM, 1, 16, 8000, 32000, 312, 0, nullptr};
        void *h = nullptr;
        EXPECT_EQ(0, AudEncOpen(&h, &tParam, nullptr));
        std::vector<uint8_t> aby(1024);
        TAudEncInput tIn = {sizeof(TAudEncInput), reinterpret_cast<const uint8_t *>(as.data()), 624, aby.data(),
                            static_cast<uint32_t>(aby.size()), nullptr};
        TAudEncOutput tOut = {sizeof(TAudEncOutput), 0, 0, 0};
        EXPECT_EQ(0, AudEncProcess(h, &tIn, &tOut));
        AudEncClose(h);
        // Cuts the roomy buffer to what the encoder wrote; the mix test checks that this is 160
        // bytes.
        aby.resize(tOut.u32OutLen);
        return aby;
    }
    // The PCM of a block decoded alone by the codec library.
    std::vector<uint8_t> DecodeAlone(std::vector<uint8_t> aby)
    {
        // A handle of its own means that nothing decoded earlier can colour this reference.
        TAudDecParam tParam = {sizeof(TAudDecParam), VXAUD_ADPCM, 0, 0, nullptr};
        void *h = nullptr;
        EXPECT_EQ(0, AudDecOpen(&h, &tParam, nullptr));
        std::vector<uint8_t> abyOut(4096);
        TAudDecInput tIn = {sizeof(TAudDecInput), aby.data(), static_cast<uint32_t>(aby.size()), abyOut.data(),
                            static_cast<uint32_t>(abyOut.size()), static_cast<uint32_t>(aby.size()), 0, 1, 0};
        TAudDecOutput tOut = {sizeof(TAudDecOutput), 0, 0, 0};
        EXPECT_EQ(0, AudDecProcess(h, &tIn, &tOut));
        AudDecClose(h);
        // The library reports samples, not bytes: 312 samples are 624 bytes.
        abyOut.resize(tOut.u32Samples * 2);
        return abyOut;
    }

    std::string m_sDir;
    void *m_hLib = nullptr;
};
}  // namespace

TEST_F(ADFfmpeg, G711FramesDecodeAsFfmpegDecodesThem)
{
    struct TCase {
        const char *szCodec;
        const char *szFormat;
        int nMedia;
    };
    // 8 and 0 are the RTP payload types of A-law and mu-law.
    const TCase atCase[] = {{"pcm_alaw", "alaw", 8}, {"pcm_mulaw", "mulaw", 0}};
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szCodec);
        const std::string sIn = m_sDir + "/in." + t.szFormat;
        const std::string sRef = m_sDir + "/ref.raw";
        // With -v error and stderr joined to the output, a run that went well prints nothing, so
        // an empty string stands for success and a failure shows its message in the test log.
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i 'sine=f=1000:sample_rate=8000,volume=0.8' -t 2 -c:a " +
                              std::string(t.szCodec) + " -f " + t.szFormat + " '" + sIn + "' 2>&1"));
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -f " + std::string(t.szFormat) + " -ar 8000 -ac 1 -i '" + sIn +
                              "' -f s16le '" + sRef + "' 2>&1"));
        std::vector<uint8_t> abyIn = ReadFile(sIn);
        const std::vector<uint8_t> abyRef = ReadFile(sRef);
        // Two seconds at 8000 Hz and one byte a sample. It also guarantees that the loop below
        // ends on a whole frame: the last one starts at 99 x 160 = 15840.
        ASSERT_EQ(16000u, abyIn.size());
        TAdPcm tPcm;
        const int nPort = OpenPort(&tPcm);
        for (uint32_t i = 0; i * 160 < abyIn.size(); i++) {
            tagRawData r = AdRaw(abyIn.data() + i * 160, 160, t.nMedia, 8000, i + 1);
            ASSERT_EQ(0, VXAD_InputAudioData(nPort, &r));
        }
        EXPECT_EQ(100, tPcm.nFrames);
        ASSERT_EQ(abyRef.size(), tPcm.aby.size());
        // Compared as a bool so that a mismatch does not print two vectors of 32000 bytes.
        EXPECT_TRUE(tPcm.aby == abyRef);
        // The port holds a pointer to tPcm, which dies at the end of this round, so the port has
        // to go first.
        ASSERT_EQ(0, VXAD_Delete(nPort));
    }
}

TEST_F(ADFfmpeg, AdtsAacDecodesToItsToneAsSoxMeasuresIt)
{
    const std::string sIn = m_sDir + "/in.aac";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i 'sine=f=1000:sample_rate=16000' -t 3 -c:a aac -b:a 48k "
                          "-f adts '" + sIn + "' 2>&1"));
    std::vector<uint8_t> aby = ReadFile(sIn);
    ASSERT_GT(aby.size(), 1000u);
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    TAdPcm tPcm;
    const int nPort = OpenPort(&tPcm);
    size_t nAt = 0;
    uint32_t dwId = 0;
    // Walks the file from header to header; 7 bytes is the shortest ADTS header, so the bytes read
    // below are inside the file.
    while (nAt + 7 <= aby.size()) {
        ASSERT_EQ(0xff, aby[nAt]);
        // The 13-bit frame length is spread over three bytes: 2 bits, 8 bits and 3 bits. Low bits
        // 0, then 0x18 and 0xff, give 24 x 8 + 7 = 199. It counts the header too, so header and
        // payload go to the module together and the next frame starts nLen further on.
        const size_t nLen = static_cast<size_t>((aby[nAt + 3] & 3) << 11 | aby[nAt + 4] << 3 | aby[nAt + 5] >> 5);
        ASSERT_LE(nAt + nLen, aby.size());
        tagRawData r = AdRaw(aby.data() + nAt, static_cast<uint32_t>(nLen), 102, 16000, ++dwId);
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &r)) << dwId;
        nAt += nLen;
    }
    // The walk ended exactly at the end of the file, so no part of a frame was left out.
    EXPECT_EQ(aby.size(), nAt);
    // about 3 s of PCM (the encoder's priming included)
    EXPECT_NEAR(3.0, static_cast<double>(tPcm.aby.size()) / 32000.0, 0.2);
    const std::string sOut = m_sDir + "/out.raw";
    WriteFile(sOut, tPcm.aby);
    // sox writes its statistics to stderr, and -n means that it makes no output file.
    const std::string sStat = RunTool("sox -t raw -r 16000 -e signed -b 16 -c 1 '" + sOut + "' -n stat 2>&1");
    const size_t n = sStat.find("Rough   frequency:");
    ASSERT_NE(std::string::npos, n) << sStat;
    // The label is 18 characters long, and atof skips the blanks between it and the number.
    EXPECT_NEAR(1000.0, atof(sStat.c_str() + n + 18), 20.0) << sStat;
    const size_t nRms = sStat.find("RMS     amplitude:");
    ASSERT_NE(std::string::npos, nRms) << sStat;
    // A frequency alone would also be found in a very faint signal, so the level gets a lower
    // bound.
    EXPECT_GT(atof(sStat.c_str() + nRms + 18), 0.05) << sStat;
}

// The second block's 4-byte groups at 24 and 28 are stored exchanged; the
// mix of the two at 85/256 each is sox's mix of the blocks decoded alone.
TEST_F(ADFfmpeg, TwoSourceMixEqualsSoxsMixOfTheBlocks)
{
    const std::vector<uint8_t> abyA = AdpcmBlock(440, 12000);
    const std::vector<uint8_t> abyB = AdpcmBlock(1250, 9000);
    ASSERT_EQ(160u, abyA.size());
    ASSERT_EQ(160u, abyB.size());
    std::vector<uint8_t> abyFrame(abyA);
    abyFrame.insert(abyFrame.end(), abyB.begin(), abyB.end());
    // Exchanges bytes 184 to 187 of the frame with bytes 188 to 191, giving the stored form that
    // the module has to turn back before it decodes.
    std::swap_ranges(abyFrame.begin() + 160 + 24, abyFrame.begin() + 160 + 28, abyFrame.begin() + 160 + 28);

    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    TAdPcm tPcm;
    const int nPort = OpenPort(&tPcm);
    tagRawData r = AdRaw(abyFrame.data(), 320, 5, 8000, 1);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &r));
    ASSERT_EQ(624u, tPcm.aby.size());

    WriteFile(m_sDir + "/a.raw", DecodeAlone(abyA));
    WriteFile(m_sDir + "/b.raw", DecodeAlone(abyB));
    const std::string sRaw = "-t raw -r 8000 -e signed -b 16 -c 1 ";
    // 0.33203125 is 85/256. Naming a volume for each input keeps sox from choosing its own, and -D
    // turns off dither, whose noise would spoil a comparison to within one step.
    ASSERT_EQ("", RunTool("sox -D -m -v 0.33203125 " + sRaw + "'" + m_sDir + "/a.raw' -v 0.33203125 " + sRaw + "'" +
                          m_sDir + "/b.raw' " + sRaw + "'" + m_sDir + "/mix.raw' 2>&1"));
    const std::vector<uint8_t> abyMix = ReadFile(m_sDir + "/mix.raw");
    ASSERT_EQ(624u, abyMix.size());
    const int16_t *psOurs = reinterpret_cast<const int16_t *>(tPcm.aby.data());
    const int16_t *psSox = reinterpret_cast<const int16_t *>(abyMix.data());
    int nMaxDiff = 0;
    int nMaxLevel = 0;
    for (int i = 0; i < 312; i++) {
        nMaxDiff = std::max(nMaxDiff, abs(psOurs[i] - psSox[i]));
        nMaxLevel = std::max(nMaxLevel, abs(static_cast<int>(psOurs[i])));
    }
    // One step is allowed because the two mixers may round differently.
    EXPECT_LE(nMaxDiff, 1);
    // Two silent signals would agree as well, so the mix must also be loud.
    EXPECT_GT(nMaxLevel, 3000) << "both tones are in the mix";

    // The same frame demultiplexed gives the first block as decoded alone.
    ASSERT_EQ(0, VXAD_SetDemuxAdpcm(nPort, 1));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &r));
    // The port's handle has decoded this block before, while DecodeAlone starts fresh; they agree
    // because a DVI4 block carries its own starting state in its header.
    EXPECT_TRUE(std::vector<uint8_t>(tPcm.aby.begin() + 624, tPcm.aby.end()) == DecodeAlone(abyA));
}

// After the first open nothing is allocated for a frame: 10,000 frames of
// A-law and of two-source ADPCM, counted by the program's operator new.
TEST_F(ADFfmpeg, NoAllocationPerFrameAfterTheFirstOpen)
{
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    TAdPcm tPcm;
    const int nAlaw = OpenPort(&tPcm);
    const int nAdpcm = OpenPort(&tPcm);
    std::vector<uint8_t> abyAlaw(160, 0x55);
    std::vector<uint8_t> abyAdpcm = AdpcmBlock(440, 8000);
    const std::vector<uint8_t> abyB = AdpcmBlock(600, 8000);
    // The second block's groups are not exchanged here: the length of 320 is what selects the
    // two-source path, and the sound is not checked.
    abyAdpcm.insert(abyAdpcm.end(), abyB.begin(), abyB.end());
    tagRawData tA = AdRaw(abyAlaw.data(), 160, 8, 8000, 1);
    tagRawData tP = AdRaw(abyAdpcm.data(), 320, 5, 8000, 1);
    // One frame on each port gets the codec handles and the mixer opened before the counting
    // starts.
    ASSERT_EQ(0, VXAD_InputAudioData(nAlaw, &tA));
    ASSERT_EQ(0, VXAD_InputAudioData(nAdpcm, &tP));
    // Keeps the record itself from allocating: the loop adds 5000 x 320 + 5000 x 624 = 4,720,000
    // bytes, and 6,240,000 are reserved.
    tPcm.aby.reserve(tPcm.aby.size() + 10000 * 624);
    g_nCountedNews = 0;
    t_bCountNew = true;
    // Failures are added up and checked once the counting is off, so that no gtest message can be
    // counted as an allocation.
    int nFailed = 0;
    for (int i = 0; i < 5000; i++) {
        tA.dwFrameID++;
        tP.dwFrameID++;
        nFailed += VXAD_InputAudioData(nAlaw, &tA) != 0;
        nFailed += VXAD_InputAudioData(nAdpcm, &tP) != 0;
    }
    t_bCountNew = false;
    EXPECT_EQ(0, nFailed);
    EXPECT_EQ(0, g_nCountedNews.load());
    // The two opening frames and the 10,000 counted ones.
    EXPECT_EQ(10002, tPcm.nFrames);
}

// The engine starts the module in direct mode; a play port gets a decode
// port, and the audio frames it is given show in that port's statistics.
TEST_F(ADFfmpeg, APlayPortOfTheStartedEngineFeedsItsDecodePort)
{
    PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
    ASSERT_EQ(1, PLAYVX_Startup());
    // Binds the fixture's library again after the engine's start, so that the codec calls from
    // here on go to it.
    Dll_StartUp(m_hLib);
    EXPECT_EQ(1, VXAD_IsStarted());
    EXPECT_FALSE(VXAD_OwnsPlatform()) << "the engine started the platform";
    EXPECT_EQ(VXAD_ERR_STARTED, VXAD_Startup(VXAD_MODE_DIRECT));
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    IDevProxy *p = nullptr;
    ASSERT_EQ(1, CheckDecoder(&p, nPort));
    // The decode port's number is asked of the concrete proxy, so the interface pointer is cast
    // and checked first.
    CVXDevProxy *pOwn = dynamic_cast<CVXDevProxy *>(p);
    ASSERT_NE(nullptr, pOwn);
    const int nAd = pOwn->AudioDecodePort();
    ASSERT_GE(nAd, 0);
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, p->PlayWndStart(0));

    const std::string sIn = m_sDir + "/in.alaw";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i 'sine=f=700:sample_rate=8000' -t 1 -c:a pcm_alaw -f alaw '" +
                          sIn + "' 2>&1"));
    std::vector<uint8_t> aby = ReadFile(sIn);
    ASSERT_EQ(8000u, aby.size());
    for (uint32_t i = 0; i < 50; i++) {
        tagRawData r = AdRaw(aby.data() + i * 160, 160, 8, 8000, i + 1);
        // The raw time stamp counts samples, 160 a frame, unlike the other stamp's 20.
        r.qwRawTimeStamp = i * 160;
        EXPECT_EQ(1, p->InputAudioData(&r)) << i << " error " << p->GetLastError();
    }
    TVDDecStatis s;
    memset(&s, 0, sizeof(s));
    ASSERT_EQ(0, VXAD_QueryAudioDecStatis(nAd, &s));
    // The PCM goes to the engine's own callback, so the module's counters are what shows that all
    // 50 frames arrived.
    EXPECT_EQ(50u, s.dwAudioRecvFrame);
    EXPECT_EQ(0u, s.dwAudioLoseFrame);
    p->PlayWndStop();
    p->StopStream();
    PLAYVX_FreePort(nPort);
    PLAYVX_Cleanup();
    // The engine's clean-up has stopped the module too.
    EXPECT_EQ(0, VXAD_IsStarted());
}
