// The decode module through its exports in direct mode, on the scripted
// codec library: start and clean-up, the port table, each refusal of a
// frame with what it counts and logs, the PCM record, the two-source ADPCM
// frame and the close sequence.
#include <string.h>

#include <functional>

#include "adfixture.h"
#include "audio/decode/admedia.h"
#include "ulx/ulxcore.h"
#include "vxaudcodec.h"

namespace {
// Judges the decode module by what it leaves behind: result codes, log lines, counters, the PCM at
// the callback and the scripted library's record of its calls. An accepted frame passes the
// checks, opens the codec if the port has none for these parameters, is decoded, is mixed with a
// second source for 320 bytes of ADPCM, and reaches the callback before the input call returns.
// TakeCalls empties the record, so an expected text covers just the calls since the last take.
// Handle numbers in it count the opens since ScriptReset, and that is also how Fail picks its
// target.
void NoPcm(int, __tVXFrameInfo *, void *) {}
}  // namespace

// Walks the module's life once: refused before the start, started, refused a second start, cleaned
// up, and refused again.
TEST_F(ADModule, EveryPortCallWaitsForTheStartAndTheStartComesOnce)
{
    int nPort = 0;
    int nFlag = 0;
    TVDDecStatis tStatis;
    TAdFrame f(160);
    struct TCase {
        const char *szName;
        std::function<int()> fn;
    };
    // The null create is in the table because it must give the same answer as the rest: whether
    // the module is started is checked before the argument is.
    const TCase atCase[] = {
        {"Cleanup", [] { return VXAD_Cleanup(); }},
        {"Create", [&] { return VXAD_Create(&nPort); }},
        {"Create null", [] { return VXAD_Create(nullptr); }},
        {"Delete", [] { return VXAD_Delete(0); }},
        {"OpenAudio", [] { return VXAD_OpenAudio(0); }},
        {"CloseAudio", [] { return VXAD_CloseAudio(0); }},
        {"InputAudioData", [&] { return VXAD_InputAudioData(0, &f.t); }},
        {"SetAudioCallBack", [] { return VXAD_SetAudioCallBack(0, NoPcm, nullptr); }},
        {"QueryAudioDecStatis", [&] { return VXAD_QueryAudioDecStatis(0, &tStatis); }},
        {"SetDemuxAdpcm", [] { return VXAD_SetDemuxAdpcm(0, 1); }},
        {"GetDemuxAdpcm", [&] { return VXAD_GetDemuxAdpcm(0, &nFlag); }},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(VXAD_ERR_NOT_STARTED, t.fn()) << t.szName;
    }
    // Of all these calls the clean-up is the one that writes this line, and it does so even though
    // it is then refused.
    EXPECT_EQ(1, LogLines("start to cleanup"));

    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    EXPECT_EQ(1, VXAD_IsStarted());
    EXPECT_EQ(1, LogLines("admgr init ok"));
    // Asking for another mode makes no difference: a started module keeps the mode it has.
    EXPECT_EQ(VXAD_ERR_STARTED, VXAD_Startup(VXAD_MODE_THREAD));
    EXPECT_EQ(1, LogLines("Already initialized"));
    ASSERT_EQ(0, VXAD_Cleanup());
    EXPECT_EQ(0, VXAD_IsStarted());
    EXPECT_EQ(1, LogLines("admgr uninit ok"));
    EXPECT_EQ(1, LogLines("cleanup ok"));
    // The clean-up brings the module back to its first state, so a second one is refused as at the
    // top.
    EXPECT_EQ(VXAD_ERR_NOT_STARTED, VXAD_Cleanup());
}

TEST_F(ADModule, VersionNeedsNoStart)
{
    EXPECT_EQ(0x10000, VXAD_GetVersion());
    for (int (*pf)(void) : {VXAE_GetVersion, VXAP_GetVersion, VXAC_GetVersion, VXVE_GetVersion}) {
        EXPECT_EQ(0x10000, pf());
    }
    char ach[64];
    // The filler shows exactly where the writing stops.
    memset(ach, '#', sizeof(ach));
    int nLen = 0;
    EXPECT_EQ(0x10000, VXAD_GetVersionEx(ach, &nLen));
    // 13 characters of name, 5 of version, two numbers of 4 and three blanks make 29.
    EXPECT_EQ(29, nLen);
    // The length has to be given here, because the text ends without a zero.
    EXPECT_EQ("vxaudiodecode 0.1.0 3742 4293", std::string(ach, 29));
    EXPECT_EQ('#', ach[29]) << "no terminating zero";
    // Without the length nothing is written; without the buffer only the length.
    memset(ach, '#', sizeof(ach));
    EXPECT_EQ(0x10000, VXAD_GetVersionEx(ach, nullptr));
    EXPECT_EQ('#', ach[0]);
    nLen = 0;
    EXPECT_EQ(0x10000, VXAD_GetVersionEx(nullptr, &nLen));
    EXPECT_EQ(29, nLen);
    // The other audio modules' texts come from the same formatter.
    nLen = AudVersionText("vxaudioencode", 4020, ach, sizeof(ach));
    EXPECT_EQ("vxaudioencode 0.1.0 4020 4293", std::string(ach, static_cast<size_t>(nLen)));
}

// Fills the table, checks the full and the freed slot, then sends bad port numbers through the
// calls that take a port.
TEST_F(ADModule, PortTableHands256PortsLowestFirst)
{
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    for (int i = 0; i < VXAD_MAX_PORTS; i++) {
        int nPort = -1;
        ASSERT_EQ(0, VXAD_Create(&nPort));
        // An ASSERT, since the steps below rely on port i being in slot i.
        ASSERT_EQ(i, nPort);
    }
    int nPort = 77;
    EXPECT_EQ(VXAD_ERR_PORT, VXAD_Create(&nPort));
    // A refused create leaves the caller's variable alone.
    EXPECT_EQ(77, nPort);
    EXPECT_EQ(0, VXAD_Delete(42));
    EXPECT_EQ(VXAD_ERR_NO_DECODER, VXAD_Delete(42));
    ASSERT_EQ(0, VXAD_Create(&nPort));
    // With all the others taken, the freed slot is the lowest one free.
    EXPECT_EQ(42, nPort);

    struct TCase {
        const char *szName;
        int nPort;
        int nExpected;
    };
    // Leaves a hole at 9, so that the table can tell a number in range without a decoder from one
    // out of range.
    ASSERT_EQ(0, VXAD_Delete(9));
    // INT_MIN is written as a difference because 2147483648 does not fit an int before the minus
    // sign is applied.
    const TCase atCase[] = {{"negative", -1, VXAD_ERR_PORT}, {"256", 256, VXAD_ERR_PORT},
                            {"empty", 9, VXAD_ERR_NO_DECODER}, {"INT_MIN", -2147483647 - 1, VXAD_ERR_PORT}};
    TAdFrame f(160);
    int nFlag = 0;
    TVDDecStatis tStatis;
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        EXPECT_EQ(t.nExpected, VXAD_Delete(t.nPort));
        EXPECT_EQ(t.nExpected, VXAD_OpenAudio(t.nPort));
        EXPECT_EQ(t.nExpected, VXAD_CloseAudio(t.nPort));
        EXPECT_EQ(t.nExpected, VXAD_InputAudioData(t.nPort, &f.t));
        EXPECT_EQ(t.nExpected, VXAD_SetAudioCallBack(t.nPort, NoPcm, nullptr));
        EXPECT_EQ(t.nExpected, VXAD_QueryAudioDecStatis(t.nPort, &tStatis));
        EXPECT_EQ(t.nExpected, VXAD_SetDemuxAdpcm(t.nPort, 1));
        EXPECT_EQ(t.nExpected, VXAD_GetDemuxAdpcm(t.nPort, &nFlag));
    }
    // Null arguments are refused before the port is looked at.
    EXPECT_EQ(VXAD_ERR_NULL, VXAD_InputAudioData(-1, nullptr));
    // Port -1 by itself would give VXAD_ERR_PORT, so VXAD_ERR_NULL here proves which check comes
    // first.
    EXPECT_EQ(VXAD_ERR_NULL, VXAD_SetAudioCallBack(-1, nullptr, nullptr));
    EXPECT_EQ(VXAD_ERR_NULL, VXAD_QueryAudioDecStatis(-1, nullptr));
    EXPECT_EQ(VXAD_ERR_NULL, VXAD_GetDemuxAdpcm(-1, nullptr));
    // The clean-up deletes every port.
    ASSERT_EQ(0, VXAD_Cleanup());
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    ASSERT_EQ(0, VXAD_Create(&nPort));
    // 255 ports were in use before the clean-up; getting 0 shows that the lowest slot is free
    // again.
    EXPECT_EQ(0, nPort);
}

// The table fixes both results of the mapping: the codec type and the bit rate.
TEST_F(ADModule, MediaTypesMapToTheCodecLibrarysTypes)
{
    struct TCase {
        int nMedia;
        int nType;
        int nBitRate;
    };
    // Types 112 to 115 share one codec and differ in bit rate alone, 16000 to 40000 in steps of
    // 8000. A type the mapping does not know, -1 and 255 included, gives 22 and a bit rate of 0.
    const TCase atCase[] = {{8, VXAUD_ALAW, 64000},    {0, VXAUD_MULAW, 64000},  {9, VXAUD_G722, 64000},
                            {4, VXAUD_G7231, 0},       {15, VXAUD_G728, 24000},  {18, VXAUD_G729, 0},
                            {5, VXAUD_ADPCM, 32000},   {98, VXAUD_G7221C, 24000}, {99, VXAUD_PASS, 0},
                            {102, VXAUD_AAC, 48000},   {105, VXAUD_AMR, 0},      {112, VXAUD_G726, 16000},
                            {113, VXAUD_G726, 24000},  {114, VXAUD_G726, 32000}, {115, VXAUD_G726, 40000},
                            {117, VXAUD_OPUS, 0},      {2, 22, 0},               {13, 22, 0},
                            {106, 22, 0},              {255, 22, 0},             {-1, 22, 0}};
    for (const TCase &t : atCase) {
        // Starting from -5 shows that the bit rate is written for unknown types as well, not left
        // as it was.
        int nBitRate = -5;
        EXPECT_EQ(t.nType, AudMediaTypeToCodec(t.nMedia, &nBitRate)) << t.nMedia;
        EXPECT_EQ(t.nBitRate, nBitRate) << t.nMedia;
    }
    // The bit rate may be left out by passing null.
    EXPECT_EQ(VXAUD_ALAW, AudMediaTypeToCodec(8, nullptr));
}

// Each refusal in the order the checks run: its result, what it counts and
// what it logs; a refused frame neither opens the codec nor reaches the callback.
TEST_F(ADModule, FramesAreRefusedInTheOrderOfTheChecks)
{
    // A case changes one thing in a frame that would otherwise be accepted. The defaults describe
    // an open port with a callback and a codec that does not fail, so a row names just what
    // differs.
    struct TCase {
        const char *szName;
        std::function<void(TAdFrame &)> fnSet;
        int nExpected;
        // Refusals for an empty or too large frame count as lost; the other refusals leave the
        // loss counters at 0.
        uint32_t dwSizeLose;
        const char *szLog;
        bool bOpensCodec = false;
        bool bOpen = true;
        bool bCallback = true;
        int nFailOpenAt = 0;
        int nFailDecodeOn = 0;
    };
    const TCase atCase[] = {
        {"port not opened", [](TAdFrame &) {}, VXAD_ERR_NOT_OPEN, 0, "<ADDecInputAFrame> StartDec", false, false},
        {"media type 2", [](TAdFrame &f) { f.t.byMediaType = 2; }, 3002, 0,
         "check media encode or sample or bitwidth or channel failed"},
        {"no data", [](TAdFrame &f) { f.t.pData = nullptr; }, 3002, 0, "channel failed"},
        {"three channels", [](TAdFrame &f) { f.SetFormat(3, 8000, 16); }, 3002, 0, "channel failed"},
        {"256 channels", [](TAdFrame &f) { f.SetFormat(257, 8000, 16); }, 3002, 0, "channel failed"},
        {"11025 Hz", [](TAdFrame &f) { f.SetFormat(1, 11025, 16); }, 3002, 0, "check sample failed"},
        {"24 bits", [](TAdFrame &f) { f.SetFormat(1, 8000, 24); }, 3002, 0, "check bw failed"},
        {"empty", [](TAdFrame &f) { f.t.dwDataSize = 0; }, 1034, 1, "check data size failed"},
        {"2049 bytes", [](TAdFrame &f) { f.t.dwDataSize = 2049; }, 1034, 1, "check data size failed"},
        {"prefix = size", [](TAdFrame &f) { f.t.dwReserved2 = f.t.dwDataSize; }, 1034, 0,
         "check pre buf size failed"},
        {"no callback", [](TAdFrame &) {}, 3001, 0, "not set callback function!", false, true, false},
        {"codec open fails", [](TAdFrame &) {}, 3006, 0, "Aud Dec Open Dec failed.Ret=168820738", true, true, true, 1},
        {"decode fails", [](TAdFrame &) {}, 3008, 0, "Aud Dec A Frame failed.Ret=168820741,FrameId:1,FrameLen:160",
         true, true, true, 0, 1},
        {"AAC-LC at 12000 Hz",
         [](TAdFrame &f) {
             // 12000 Hz passes the general rate check but has no AAC-LC index here. That is found
             // out after the codec has been opened, so this refusal does leave an open in the
             // record.
             f.t.byMediaType = 102;
             f.SetFormat(1, 12000, 16);
         },
         3002, 0, "get aaclc sample fre failed", true},
    };
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // A fresh log makes the count of 1 below belong to this case alone.
        NewLog();
        // Starts the count of opens again, so that a failure at open 1 means this case's first
        // open.
        Call<void (*)()>("ScriptReset")();
        Fail(t.nFailOpenAt, t.nFailDecodeOn, 0);
        TAdGot tGot;
        // A new port for each case starts with no codec, no callback and counters at 0.
        int nPort = -1;
        ASSERT_EQ(0, VXAD_Create(&nPort));
        if (t.bOpen) {
            ASSERT_EQ(0, VXAD_OpenAudio(nPort));
        }
        if (t.bCallback) {
            ASSERT_EQ(0, VXAD_SetAudioCallBack(nPort, TAdGot::OnPcm, &tGot));
        }
        // The buffer is larger than the 160 bytes declared, so the case that claims 2049 bytes
        // still points at memory that exists.
        TAdFrame f(2049);
        f.t.dwDataSize = 160;
        t.fnSet(f);
        EXPECT_EQ(t.nExpected, VXAD_InputAudioData(nPort, &f.t));
        EXPECT_EQ(1, LogLines(t.szLog)) << t.szLog;
        const TVDDecStatis s = Statis(nPort);
        // A frame is counted as received before it is checked, so refused ones count too; a port
        // that is not open counts nothing.
        EXPECT_EQ(t.bOpen ? 1u : 0u, s.dwAudioRecvFrame);
        EXPECT_EQ(t.dwSizeLose, s.dwAudioSizeLose);
        // A frame refused for its size raises both counters: its own reason and the total.
        EXPECT_EQ(t.dwSizeLose, s.dwAudioLoseFrame);
        EXPECT_EQ(0u, s.dwAudioFullLose);
        EXPECT_EQ(0u, tGot.Count());
        const std::string sCalls = TakeCalls();
        // An open that fails is written down as well, so that case expects to find one.
        EXPECT_EQ(t.bOpensCodec, sCalls.find("open") != std::string::npos) << sCalls;
        // tGot lives for one round, so the port that points at it must not outlast it.
        ASSERT_EQ(0, VXAD_Delete(nPort));
        Fail(0, 0, 0);
    }
}

// Sends three frames through one port, checks the first one's PCM record field by field, and reads
// from the calls what each codec was given.
TEST_F(ADModule, AnAcceptedFrameReachesTheCallbackAsPcm)
{
    const int nPort = OpenPort();
    // 164 bytes with a prefix of 4 leave a payload of 160.
    TAdFrame f(164, 8, 77);
    f.t.dwReserved2 = 4;
    for (size_t i = 0; i < f.aby.size(); i++) {
        // Each byte holds its own position, so the values that come out tell which byte was read.
        f.aby[i] = static_cast<uint8_t>(i);
    }
    // The top bit is set, so a sign extension on the way to the 64-bit stamp would show.
    f.t.dwTimeStamp = 0xfffffff0u;
    f.t.qwRawTimeStamp = 0x123456789abull;
    // Three different values, so that a mix-up of channels, rate and bit width cannot pass unseen.
    f.SetFormat(2, 44100, 32);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    ASSERT_EQ(1u, m_tGot.Count());
    const __tVXFrameInfo &t = m_tGot.atFrame[0];
    EXPECT_EQ(nPort, m_tGot.nPort);
    // 640 bytes: the length follows the bit width the frame claims, not the 16-bit samples that
    // the scripted codec writes.
    EXPECT_EQ(32u * 160 / 8, t.dwDataLen) << "bit width x samples / 8";
    EXPECT_EQ(static_cast<uint32_t>(RDX_DATA_PCM), t.dwDataKind);
    EXPECT_EQ(77, t.nFrameID);
    EXPECT_EQ(0xfffffff0ull, t.qwTimeStamp);
    EXPECT_EQ(0x123456789abull, t.qwRawTimeStamp);
    EXPECT_EQ(0u, t.dwPicFormat);
    // The PCM record also reuses picture fields, but not as the input does: channels are in
    // wFrameRate, the bit width in wWidth and the rate in wHeight.
    EXPECT_EQ(2, t.wFrameRate);
    EXPECT_EQ(32, t.wWidth);
    EXPECT_EQ(44100, t.wHeight);
    // The codec got the payload behind the prefix: its first byte is 4.
    const int16_t *ps = reinterpret_cast<const int16_t *>(m_tGot.aabyPcm[0].data());
    // The scripted codec turns a byte into a sample a hundred times its value: 4 becomes 400, and
    // the last byte, 4 + 159 = 163, becomes 16300.
    EXPECT_EQ(400, ps[0]);
    EXPECT_EQ(16300, ps[159]);
    EXPECT_EQ("open 1 type=0 bitrate=64000 extra=0,0\ndecode 1 len=160 first=4 index=0 channels=2\n", TakeCalls());
    // Opus hands its rate and channels to the open.
    TAdFrame o(60, 117, 78);
    o.SetFormat(2, 48000, 16);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &o.t));
    // The new media type closes the A-law handle before the Opus one is opened. Its extra fields
    // carry 48000 and 2, where the other codecs here get zeros.
    EXPECT_EQ("close 1\nopen 2 type=20 bitrate=0 extra=48000,2\ndecode 2 len=60 first=7 index=0 channels=2\n",
              TakeCalls());
    // AAC-LC passes the sampling-frequency index of its rate.
    TAdFrame a(300, 102, 79);
    a.SetFormat(1, 16000, 16);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &a.t));
    // 8 is the place of 16000 Hz in MPEG-4's table of sampling rates.
    EXPECT_EQ("close 2\nopen 3 type=10 bitrate=48000 extra=0,0\ndecode 3 len=300 first=7 index=8 channels=1\n",
              TakeCalls());
}

// A frame that claims 32 bits a sample while the codec fills its whole
// output with 16-bit samples is handed on with the buffer's length, not twice it.
TEST_F(ADModule, ThePcmLengthStaysInsideTheBuffer)
{
    const int nPort = OpenPort();
    // The fill byte 0xEE goes with the full output that this test needs from the scripted codec.
    TAdFrame f(160, 8, 1, 0xEE);
    f.SetFormat(1, 8000, 32);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    ASSERT_EQ(1u, m_tGot.Count());
    // The buffer holds 16384 samples of 16 bits. By the claimed width the length would be 32 x
    // 16384 / 8 = 65536, so it is held at 32768.
    EXPECT_EQ(32768u, m_tGot.atFrame[0].dwDataLen);
    f.SetFormat(1, 8000, 16);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    // At 16 bits the formula itself gives 32768, so a full buffer passes without being cut.
    EXPECT_EQ(32768u, m_tGot.atFrame[1].dwDataLen);
}

// The first frame opens the codec; each parameter change closes it and opens
// it again, the same parameters do not.
TEST_F(ADModule, FirstFrameOpensAndEachParameterChangeReopens)
{
    const int nPort = OpenPort();
    // The order matters: a row differs from the one before it in one parameter or in none, so a
    // reopen can be put down to that parameter. Moving or adding a row changes what its neighbours
    // test.
    const TAdParamCase atCase[] = {
        {"first frame", 114, 1, 8000, 16, true},   {"same again", 114, 1, 8000, 16, false},
        {"G.726 rate", 112, 1, 8000, 16, true},    {"channels", 112, 2, 8000, 16, true},
        {"sample rate", 112, 2, 16000, 16, true},  {"bit width", 112, 2, 16000, 8, true},
        {"media type", 8, 2, 16000, 8, true},      {"unchanged", 8, 2, 16000, 8, false},
    };
    for (const TAdParamCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        TAdFrame f(100, t.nMedia);
        f.SetFormat(t.nChannels, t.nRate, t.nBits);
        ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
        // Taking the calls in each round keeps an earlier open from being found again.
        const std::string s = TakeCalls();
        EXPECT_EQ(t.bReopen, s.find("open") != std::string::npos) << s;
        // Reopened or not, the frame that brought the change is itself decoded.
        EXPECT_NE(std::string::npos, s.find("decode")) << s;
    }
}

// 320 bytes of ADPCM are two sources: the second block's two 4-byte groups
// at 24 and 28 are exchanged back, it is decoded with a second handle, and
// the callback gets the mix; with the flag 1 only the first block.
TEST_F(ADModule, TwoSourceAdpcmIsMixedUnlessDemultiplexed)
{
    const int nPort = OpenPort();
    TAdFrame f(320, 5, 1);
    // The first block counts 0 to 159. The second falls by one every four bytes, so each 4-byte
    // group has its own value (194 at 24, 193 at 28) and an exchange of groups shows in the
    // samples.
    for (int i = 0; i < 160; i++) {
        f.aby[i] = static_cast<uint8_t>(i);
        f.aby[160 + i] = static_cast<uint8_t>(200 - i / 4);
    }
    // the second block's byte 0 comes from byte 28 once exchanged back
    f.aby[160 + 28] = 55;
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    // The first byte tells the sources apart: 0 went to handle 1 and 200 to handle 2. The second
    // open passes a bit rate of 0, unlike the first.
    EXPECT_EQ("open 1 type=6 bitrate=32000 extra=0,0\ndecode 1 len=160 first=0 index=0 channels=1\n"
              "open 2 type=6 bitrate=0 extra=0,0\ndecode 2 len=160 first=200 index=0 channels=1\n",
              TakeCalls());
    ASSERT_EQ(1u, m_tGot.Count());
    // 160 samples of 16 bits: the two sources are laid over each other, not one after the other.
    ASSERT_EQ(320u, m_tGot.atFrame[0].dwDataLen);
    std::vector<int16_t> asFirst(160);
    std::vector<int16_t> asSecond(160);
    std::vector<uint8_t> abySecond(f.aby.begin() + 160, f.aby.end());
    // Does to a copy what the module has to do to the frame: the 55 at 28 moves to 24, and the 194
    // there moves to 28.
    std::swap_ranges(abySecond.begin() + 24, abySecond.begin() + 28, abySecond.begin() + 28);
    for (int i = 0; i < 160; i++) {
        // Repeats the scripted codec's rule of a hundred times the byte; the largest value, 200,
        // gives 20000 and fits 16 bits.
        asFirst[i] = static_cast<int16_t>(f.aby[i] * 100);
        asSecond[i] = static_cast<int16_t>(abySecond[i] * 100);
    }
    // The mixer itself says what 85/256 of each gives.
    TAudMix *pMix = nullptr;
    const int nOpen = 0;
    ASSERT_EQ(0, AudMixOpen(&pMix, &nOpen, nullptr));
    std::vector<int16_t> asMix(160);
    TAudMixBuf t0 = {asFirst.data(), 85};
    TAudMixBuf t1 = {asSecond.data(), 85};
    TAudMixBuf tOut = {asMix.data(), 0};
    // The slots after the two inputs stay null.
    TAudMixBuf *apIn[AUDMIX_MAX_INPUTS] = {&t0, &t1};
    const TAudMixParam tParam = {AUDMIX_MODE_WEIGHTED, apIn, 3u, nullptr, &tOut, 160};
    ASSERT_EQ(0, AudMixProcess(pMix, &tParam, nullptr));
    AudMixClose(pMix);
    // Byte for byte the same, since both results come from the same mixer with the same weights.
    // Sample 0 mixes 0 with 20000 and comes to about 6640.
    EXPECT_EQ(0, memcmp(asMix.data(), m_tGot.aabyPcm[0].data(), 320));
    // Rules out that the module passed on the first source unmixed.
    EXPECT_NE(0, memcmp(asFirst.data(), m_tGot.aabyPcm[0].data(), 320));

    // Demultiplexed: the first block alone; the second handle stays as it was.
    ASSERT_EQ(0, VXAD_SetDemuxAdpcm(nPort, 1));
    int nFlag = -1;
    ASSERT_EQ(0, VXAD_GetDemuxAdpcm(nPort, &nFlag));
    EXPECT_EQ(1, nFlag);
    EXPECT_EQ(1, LogLines("<ADDecSetDemuxAdpcm> in: 1"));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    // No close and no open: changing the flag does not count as a parameter change, so handle 1
    // goes on.
    EXPECT_EQ("decode 1 len=160 first=0 index=0 channels=1\n", TakeCalls());
    EXPECT_EQ(0, memcmp(asFirst.data(), m_tGot.aabyPcm[1].data(), 320));

    // Any other length is one source: 160 bytes pass their first 80.
    ASSERT_EQ(0, VXAD_SetDemuxAdpcm(nPort, 0));
    TAdFrame g(160, 5, 2);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &g.t));
    EXPECT_EQ("decode 1 len=80 first=7 index=0 channels=1\n", TakeCalls());
    // 80 bytes decoded give 80 samples, or 160 bytes.
    EXPECT_EQ(160u, m_tGot.atFrame[2].dwDataLen);
}

// A second source that cannot be opened or decoded leaves the first alone in the callback.
TEST_F(ADModule, AFailedSecondSourceLeavesTheFirst)
{
    // The two ways to lose the second source: its handle is never opened, or it opens and then
    // fails to decode.
    struct TCase {
        const char *szName;
        int nFailOpenAt;
        int nFailDecodeOn;
        const char *szLog;
    };
    // The first source takes open 1 and handle 1, so the number 2 in either column hits the second
    // source alone.
    const TCase atCase[] = {{"second open", 2, 0, "Aud MixDec Open Dec failed.Ret=168820738"},
                            {"second decode", 0, 2, "Aud Dec A Frame failed.Ret=168820741,FrameId:1,FrameLen:160"}};
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // Without the reset the second case's handles would go on counting, and handle 2 would no
        // longer be the second source.
        Call<void (*)()>("ScriptReset")();
        NewLog();
        TAdGot tGot;
        int nPort = -1;
        ASSERT_EQ(0, VXAD_Create(&nPort));
        ASSERT_EQ(0, VXAD_OpenAudio(nPort));
        ASSERT_EQ(0, VXAD_SetAudioCallBack(nPort, TAdGot::OnPcm, &tGot));
        Fail(t.nFailOpenAt, t.nFailDecodeOn, 0);
        TAdFrame f(320, 5, 1, 3);
        // The frame still counts as a success; the failure shows in the log and not in the result.
        EXPECT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
        EXPECT_EQ(1, LogLines(t.szLog));
        ASSERT_EQ(1u, tGot.Count());
        const int16_t *ps = reinterpret_cast<const int16_t *>(tGot.aabyPcm[0].data());
        // All bytes are 3, so the first source alone gives 300. A mix would give about 199, so the
        // first source is also passed on at full level.
        EXPECT_EQ(300, ps[0]);
        EXPECT_EQ(300, ps[159]);
        ASSERT_EQ(0, VXAD_Delete(nPort));
    }
}

// The close runs codec, second codec, mixer and stops at the first failure;
// the handle that failed stays, and a later close tries it again.
TEST_F(ADModule, CloseStopsAtTheFirstFailure)
{
    const int nPort = OpenPort();
    TAdFrame f(320, 5, 1);
    // Leaves handle 1, handle 2 and the mixer open, which is what the closes below work through.
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    // Throws away the opening calls, so that the next text begins with the close.
    TakeCalls();
    Fail(0, 0, 1);
    // A new media type is what makes the port close its codec here.
    TAdFrame g(160, 8, 2);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &g.t));
    // Handle 2 is not tried after handle 1 has failed. The frame is nevertheless decoded with a
    // newly opened handle, and the input call returns 0.
    EXPECT_EQ("close 1 failed\nopen 3 type=0 bitrate=64000 extra=0,0\ndecode 3 len=160 first=7 index=0 channels=1\n",
              TakeCalls());
    EXPECT_EQ(1, LogLines("Aud Dec Close failed.Ret=168820737"));
    // Moves the failure to the second source's handle, so this time the first close succeeds and
    // the sequence gets one step further.
    Fail(0, 0, 2);
    TAdFrame h(160, 0, 3);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &h.t));
    EXPECT_EQ("close 3\nclose 2 failed\nopen 4 type=1 bitrate=64000 extra=0,0\n"
              "decode 4 len=160 first=7 index=0 channels=1\n",
              TakeCalls());
    EXPECT_EQ(1, LogLines("Aud Dec Mix Close failed.Ret=168820737"));
    Fail(0, 0, 0);
    ASSERT_EQ(0, VXAD_Delete(nPort));
    // The delete runs the same sequence: first the current handle 4, then handle 2, left over from
    // the failed close.
    EXPECT_EQ("close 4\nclose 2\n", TakeCalls());
}

// Closing a port refuses frames with 2 and counts none; opening it again accepts them.
TEST_F(ADModule, AClosedPortRefusesFramesUntilOpenedAgain)
{
    const int nPort = OpenPort();
    TAdFrame f(160);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    ASSERT_EQ(0, VXAD_CloseAudio(nPort));
    EXPECT_EQ(VXAD_ERR_NOT_OPEN, VXAD_InputAudioData(nPort, &f.t));
    // The counters outlive the close: still the 1 from before it, with the refused frame not
    // added.
    EXPECT_EQ(1u, Statis(nPort).dwAudioRecvFrame);
    ASSERT_EQ(0, VXAD_OpenAudio(nPort));
    EXPECT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    // The callback was not set again, so it survives closing and opening the port as well.
    EXPECT_EQ(2u, m_tGot.Count());
}

// The module starts the platform only when nobody has, as "VXAudDec", and
// then alone stops it again; a platform someone else started stays up.
TEST_F(ADModule, StartsThePlatformOnlyWhenNobodyHas)
{
    // The test needs a platform that is down; if something has left it running, the ownership
    // checks below would mean nothing.
    ASSERT_FALSE(IsUlxInitd());
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_TRUE(VXAD_OwnsPlatform());
    ASSERT_EQ(0, VXAD_Cleanup());
    EXPECT_FALSE(IsUlxInitd());
    // Ownership ends with the clean-up, so it cannot carry over into the next start.
    EXPECT_FALSE(VXAD_OwnsPlatform());

    // Now somebody else starts the platform first, under another name.
    ASSERT_TRUE(UlxInit(FALSE, 2520, "OtherModule", 512, 1024));
    ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    EXPECT_FALSE(VXAD_OwnsPlatform());
    ASSERT_EQ(0, VXAD_Cleanup());
    // The module did not start it, so its clean-up must leave it running for the one who did.
    EXPECT_TRUE(IsUlxInitd());
    // The test started this platform and so has to stop it, or a later test would find it running.
    UlxQuit();
}
