/*
 * Feeds frames and program stream blocks into a CVXDevProxy and checks what comes out at the
 * decoders, the time stamp converters, the cache and the mixer. The fixture gives each test a
 * proxy on recording stages with port number 7, which is the [7] in the expected log lines. A port
 * has to be opened and playing before frames reach a decoder; on a stopped port video is just
 * converted. Stage failures are injected by call name through m_tFail. The tests then look at the
 * result, the last error and the captured log.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxtsconv.h"
#include "inputstages.h"
#include "logcapture.h"
#include "rdxlog.h"
#include "vavatest.h"

namespace {
const RDX_HWND kInputWindow = 0x4400001;

// A proxy on recording stages, with the engine log captured.
class ProxyInput : public testing::Test {
protected:
    void SetUp() override
    {
        m_pLog.reset(new COutputOrder());
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetInputStages(&m_tStages);
        m_pProxy->SetPort(7);
    }
    void TearDown() override
    {
        // The proxy goes first, while the log and the stages it points to still exist.
        m_pProxy.reset();
        RdxUnConfigLog();
        m_pLog.reset();
    }
    void OpenAndPlay()
    {
        // The last argument is the buffer size; the decoder is later opened with the same figure.
        ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
        ASSERT_EQ(m_pProxy->PlayWndStart(kInputWindow), 1);
    }
    int LogLines(const std::string &s) const
    {
        int n = 0;
        for (const std::string &l : m_pLog->m_tLines) {
            n += l.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Type 0 is a key frame and 1, the default, a non-key frame. The bit 0x80 marks the end of the
    // stream.
    static tagRawData Video(uint32_t dwId, uint32_t dwTs, uint8_t byType = 1)
    {
        tagRawData t = H264Frame(dwId, dwTs, byType);
        t.byFrameRate = 25;
        t.wWidth = 352;
        t.wHeight = 288;
        return t;
    }
    // A wStream of 0 leaves both reserved fields zero, for a frame that names no stream. Otherwise
    // the number goes into wReserved1, with 240 in wReserved0.
    static tagRawData Audio(uint32_t dwId, uint32_t dwTs, uint16_t wStream)
    {
        // Shared by the audio frames and static, since the returned frame carries just a pointer
        // to it.
        static uint8_t s_aby[160] = {0x55};
        tagRawData t;
        memset(&t, 0, sizeof(t));
        t.pData = s_aby;
        t.dwDataSize = sizeof(s_aby);
        t.byMediaType = 5;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwTs;
        t.byFrameType = 1;
        t.wWidth = 8000;
        t.wHeight = 16;
        if (wStream != 0) {
            t.wReserved0 = 240;
            t.wReserved1 = wStream;
        }
        return t;
    }

    CInputStages m_tStages;
    std::unique_ptr<COutputOrder> m_pLog;
    std::unique_ptr<CVXDevProxy> m_pProxy;
};

// A converter takes a new rate until a frame of its kind has been converted. Media type 1 is
// video, 0 the first audio stream and 2 the second; 3 is refused.
TEST_F(ProxyInput, SampleRateOnlyBeforeTheFirstFrameOfItsKind)
{
    EXPECT_EQ(m_pProxy->SetTSSampleRate(1, 90000), 1);
    EXPECT_EQ(m_tStages.m_dwTsRate, 90000u);
    // The video rate goes to three places: the video converter, the stages and the re-encode
    // converter.
    EXPECT_EQ(m_pProxy->ReEncodeTsConverter().nRate, 90000);
    EXPECT_EQ(m_pProxy->SetTSSampleRate(1, 8000), 1) << "still no frame: a second setting is taken";

    tagRawData tFrame = Video(1, 3600);
    EXPECT_EQ(m_pProxy->InputVideoData(&tFrame), 1);  // stopped port: converted, not decoded
    EXPECT_EQ(m_pProxy->SetTSSampleRate(1, 1000), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 2);
    EXPECT_EQ(LogLines("function order error.video ts samplerate:1000,old ts samplerate:8000"), 1);
    // The refused 1000 has changed nothing; the last accepted rate stays.
    EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_VIDEO).nRate, 8000);

    // the audio converters are their own
    EXPECT_EQ(m_pProxy->SetTSSampleRate(0, 8000), 1);
    EXPECT_EQ(m_pProxy->SetTSSampleRate(2, 16000), 1);
    EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_AUDIO2).nRate, 16000);
    EXPECT_EQ(m_pProxy->SetTSSampleRate(3, 8000), 0);
    EXPECT_EQ(LogLines("[7]param error.media type:3,ts samplerate:8000"), 1);
    // Four settings were accepted but two reached the stages.
    EXPECT_EQ(m_tStages.Count("VdSetTSSampleRate"), 2);
}

// Program stream blocks: each holds whole PES packets of one H.264 frame, so a
// frame is delivered when the next one starts.
std::vector<TBytes> PsBlocks()
{
    // The first block has to carry what the later ones rely on: the pack header, the map that
    // declares stream 0xE0 as H.264, and the parameter sets ahead of the key slice.
    TBytes tKey = H264Sps(66, 22, 18, 0);
    Append(tKey, H264Pps());
    Append(tKey, H264Slice(5, 7));
    std::vector<TBytes> t(4);
    t[0] = PsPack();
    Append(t[0], PsMap({{0x1B, 0xE0}}));
    Append(t[0], PsPes(0xE0, 3600, tKey));
    t[1] = PsPes(0xE0, 7200, H264Slice(1, 5));
    t[2] = PsPes(0xE0, 10800, H264Slice(1, 5));
    t[3] = PsPes(0xE0, 14400, H264Slice(1, 5));
    // No further frame follows to push out the last one, so the end code closes it; 14400 is among
    // the expected stamps.
    Append(t[3], PsEnd());
    return t;
}

struct TSeen {
    std::vector<uint32_t> tIds;
    std::vector<uint32_t> tStamps;
};

// Registered through a cast to RDX_CALLBACK, so the compiler does not check these parameters
// against what the proxy passes.
void OnRawFrame(tagRawData *pFrame, void *pUser)
{
    TSeen *p = static_cast<TSeen *>(pUser);
    p->tIds.push_back(pFrame->dwFrameID);
    p->tStamps.push_back(pFrame->dwTimeStamp);
}

TEST_F(ProxyInput, SequenceJumpResetsTheDemultiplexer)
{
    const struct {
        std::vector<int> tSeq;
        std::vector<uint32_t> tStamps;
        int nResets;
    } atRows[] = {
        {{1, 2, 3, 4}, {3600, 7200, 10800, 14400}, 0},
        // the jump drops the frame being collected (7200) and skips a frame id
        {{1, 2, 4, 5}, {3600, 10800, 14400}, 1},
    };
    const std::vector<TBytes> tBlocks = PsBlocks();
    for (const auto &r : atRows) {
        // A new proxy for each row, because the converters of the last one are already in use. The
        // log is shared by the rows, so its lines are cleared as well.
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetInputStages(&m_tStages);
        m_pProxy->SetPort(7);
        m_pLog->m_tLines.clear();
        TSeen tSeen;
        m_pProxy->SetRawDataCallback(reinterpret_cast<RDX_CALLBACK>(OnRawFrame), &tSeen);
        ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
        // Opening does not create the demultiplexer; the first block does, and StopStream drops
        // it.
        EXPECT_FALSE(m_pProxy->HasDemux());
        for (size_t i = 0; i < tBlocks.size(); ++i) {
            EXPECT_EQ(m_pProxy->InputStreamData(tBlocks[i].data(), static_cast<int>(tBlocks[i].size()), r.tSeq[i]),
                      1);
        }
        EXPECT_TRUE(m_pProxy->HasDemux());
        EXPECT_EQ(tSeen.tStamps, r.tStamps);
        // The numbers are the sequence number that came and the last one before it: 4 arrived
        // after 2.
        EXPECT_EQ(LogLines("frame err : 4 2"), r.nResets);
        // The shorter text matches the same lines and no more, so 5 after 4 was taken as in order
        // again.
        EXPECT_EQ(LogLines("frame err"), r.nResets);
        if (r.nResets != 0) {
            ASSERT_EQ(tSeen.tIds.size(), 3u);
            EXPECT_EQ(tSeen.tIds[1], tSeen.tIds[0] + 2);
        }
        // program streams run on the 90 kHz clock: 3600 ticks a frame are 40 ms
        EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_VIDEO).nRate, 90000);
        EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_AUDIO1).nRate, 90000);
        EXPECT_EQ(m_pProxy->ReEncodeTsConverter().nRate, 90000);
        // From the first stamp to the last are 14400 - 3600 = 10800 ticks, at 90 a millisecond 120
        // ms. The lost frame makes no difference, since the time counts from the first frame.
        EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_VIDEO).llLastOut, 120);
        EXPECT_EQ(m_pProxy->StopStream(), 1);
        EXPECT_FALSE(m_pProxy->HasDemux());
    }
}

TEST_F(ProxyInput, StreamInputRefusesNoDataAndKeepsAConverterInUse)
{
    ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
    // A null pointer gives error 36 and a size of zero error 1. Neither creates a demultiplexer.
    EXPECT_EQ(m_pProxy->InputStreamData(nullptr, 10, 1), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    const unsigned char aby[4] = {0, 0, 1, 0xBA};
    EXPECT_EQ(m_pProxy->InputStreamData(aby, 0, 1), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    EXPECT_EQ(LogLines("[7]<CVXDevProxy::InputStreamData> pVData size: 0"), 1);
    EXPECT_FALSE(m_pProxy->HasDemux());

    tagRawData tFrame = Video(1, 1000);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    // Stream input wants 90 kHz on the converters. The video one has already converted a frame, so
    // it keeps 1000 and the refusal is logged, but the block itself is accepted. The unused second
    // audio converter takes the new rate.
    EXPECT_EQ(m_pProxy->InputStreamData(aby, 4, 1), 1);
    EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_VIDEO).nRate, 1000);
    EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_AUDIO2).nRate, 90000);
    EXPECT_EQ(LogLines("function order error.video ts samplerate:90000,old ts samplerate:1000"), 1);
}

TEST_F(ProxyInput, EndOfStreamFrameIsDecodedAndFollowedByTheMarker)
{
    OpenAndPlay();
    tagRawData tKey = Video(6, 1000, 0);
    // 0x81 is the non-key type 1 with the end of stream bit 0x80 added.
    tagRawData tLast = Video(7, 1040, 0x81);
    ASSERT_EQ(m_pProxy->InputVideoData(&tKey), 1);
    ASSERT_EQ(m_pProxy->InputVideoData(&tLast), 1);
    EXPECT_EQ(tLast.byFrameType, 0x81) << "the caller's frame is left as it was";

    EXPECT_EQ(m_tStages.Count("VdOpen"), 1);
    EXPECT_EQ(m_tStages.m_dwOpenSize, 1u << 20);
    EXPECT_EQ(m_tStages.Count("VdStartVideoDec"), 1);
    // Two frames in, three out: the key frame, the last frame with its end bit removed, and an
    // empty frame that carries just the end mark.
    ASSERT_EQ(m_tStages.m_tVideo.size(), 3u);
    EXPECT_EQ(m_tStages.m_tVideo[0].tFrame.byFrameType, 0);
    // Times count from the first frame: 1000 becomes 0 and 1040 becomes 40.
    EXPECT_EQ(m_tStages.m_tVideo[0].tFrame.qwRawTimeStamp, 0u);
    const tagRawData &tFrame = m_tStages.m_tVideo[1].tFrame;
    EXPECT_EQ(tFrame.byFrameType, 1) << "a non-key frame";
    EXPECT_EQ(tFrame.dwDataSize, 64u);
    EXPECT_EQ(tFrame.qwRawTimeStamp, 40u);
    const tagRawData &tEos = m_tStages.m_tVideo[2].tFrame;
    EXPECT_EQ(tEos.byFrameType, 0x80);
    EXPECT_EQ(tEos.dwDataSize, 0u);
    EXPECT_TRUE(m_tStages.m_tVideo[2].tData.empty());
    // The marker takes the id and media type of the frame it follows.
    EXPECT_EQ(tEos.dwFrameID, 7u);
    EXPECT_EQ(tEos.byMediaType, RDX_MEDIA_H264);
}

TEST_F(ProxyInput, FirstFrameOpensTheDecoderWithThePendingSpeed)
{
    OpenAndPlay();
    ASSERT_EQ(m_pProxy->SetPlaySpeed(6), 1);
    EXPECT_EQ(m_tStages.Count("VdSetPlaySpeed"), 0) << "no decoder yet";
    m_tStages.m_tCalls.clear();
    tagRawData tFrame = Video(1, 1000, 0);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    // The order matters, not just the set of calls: the decoder is started before the speed is
    // given, and the speed is there before the first data goes in.
    const std::vector<std::string> tWant = {"VdOpen", "VdSetAllocateMMCallback", "VdEnableHwAcceleration",
                                            "VdStartVideoDec", "VdSetOutputMode", "VdSetPlaySpeed",
                                            "VdInputVideoData"};
    EXPECT_EQ(m_tStages.m_tCalls, tWant);
    EXPECT_EQ(m_tStages.m_nOutputMode, 0);
    EXPECT_EQ(m_tStages.m_hOutputWnd, reinterpret_cast<void *>(kInputWindow));
    // The second frame finds the decoder open, so nothing but the input call may follow.
    m_tStages.m_tCalls.clear();
    tFrame = Video(2, 1040, 1);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    EXPECT_EQ(m_tStages.m_tCalls, std::vector<std::string>{"VdInputVideoData"});
}

TEST_F(ProxyInput, StoppedPortConvertsButDoesNotDecode)
{
    ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
    tagRawData tFrame = Video(1, 1000, 0);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    // Being set shows that the frame was converted even though no decoder was opened.
    EXPECT_FALSE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_VIDEO)));
    EXPECT_EQ(m_tStages.Count("VdOpen"), 0);
    EXPECT_EQ(m_tStages.Count("VdInputVideoData"), 0);
    m_tStages.m_tFail["VdOpen"] = 1101;
    // Starting succeeds in spite of the injected failure, since the decoder is not opened until a
    // frame arrives. That frame then fails with the code of the open, and no data is put in.
    ASSERT_EQ(m_pProxy->PlayWndStart(kInputWindow), 1);
    EXPECT_EQ(m_pProxy->InputVideoData(&tFrame), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1101);
    EXPECT_EQ(LogLines("VXVD_Open 1101"), 1);
    EXPECT_EQ(m_tStages.Count("VdInputVideoData"), 0);
}

TEST_F(ProxyInput, FullDecodeBufferOnALiveStreamFails)
{
    OpenAndPlay();
    m_tStages.m_tFail["VdInputVideoData"] = 11;
    tagRawData tFrame = Video(1, 1000, 0);
    EXPECT_EQ(m_pProxy->InputVideoData(&tFrame), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 11);
    // One call means that a live stream is not tried again: the caller gets error 11 at once.
    EXPECT_EQ(m_tStages.Count("VdInputVideoData"), 1);
    EXPECT_EQ(LogLines("ERR num 11"), 1);
}

TEST_F(ProxyInput, SecondAudioStreamIsCachedButOnlyTheSelectedOneDecoded)
{
    ASSERT_EQ(m_pProxy->Cache().Setup(1000, 0), 0);
    OpenAndPlay();
    // Stream 1 is selected, so the frame of stream 2 below is cached and converted but must not
    // open audio decoding.
    EXPECT_EQ(m_pProxy->SetAudioStream(1), 1);
    tagRawData tSecond = Audio(1, 8000, 2);
    EXPECT_EQ(m_pProxy->InputAudioData(&tSecond), 1);
    EXPECT_EQ(m_pProxy->Cache().FrameCount(RDX_CACHE_SLOT_AUDIO2), 1u);
    EXPECT_EQ(m_pProxy->Cache().FrameCount(RDX_CACHE_SLOT_AUDIO1), 0u);
    EXPECT_FALSE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_AUDIO2)));
    EXPECT_TRUE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_AUDIO1)));
    EXPECT_EQ(m_tStages.Count("AdInputAudioData"), 0);
    EXPECT_EQ(m_tStages.Count("AdOpenAudio"), 0);

    // the first stream is decoded, opening audio decoding once
    for (uint16_t wStream : {1, 0}) {
        // A frame without a stream number counts as the first stream, so both frames land in the
        // first audio slot.
        tagRawData tFirst = Audio(2, 8160, wStream);
        EXPECT_EQ(m_pProxy->InputAudioData(&tFirst), 1);
    }
    EXPECT_EQ(m_pProxy->Cache().FrameCount(RDX_CACHE_SLOT_AUDIO1), 2u);
    EXPECT_EQ(m_tStages.Count("AdOpenAudio"), 1);
    EXPECT_EQ(m_tStages.Count("AdSetAudioCallBack"), 1);
    EXPECT_EQ(m_tStages.Count("AdInputAudioData"), 2);

    // 3 names no stream: the call still returns 1, but the selection stays at 1.
    EXPECT_EQ(m_pProxy->SetAudioStream(3), 1);
    EXPECT_EQ(m_pProxy->AudioStreamId(), 1);
    EXPECT_EQ(m_pProxy->SetAudioStream(2), 1);
    tSecond = Audio(3, 8320, 2);
    EXPECT_EQ(m_pProxy->InputAudioData(&tSecond), 1);
    ASSERT_EQ(m_tStages.m_tAudio.size(), 3u);
    EXPECT_EQ(m_tStages.m_tAudio[2].tFrame.wReserved1, 2);
    // 8320 - 8000 = 320, counted from the frame that came before stream 2 was selected. Were
    // frames converted just when decoded, this would be 0.
    EXPECT_EQ(m_tStages.m_tAudio[2].tFrame.qwRawTimeStamp, 320u);
    tagRawData tFirst = Audio(4, 8480, 1);
    // Stream 1 is no longer selected: its frame is accepted, but the decoder sees no fourth input.
    EXPECT_EQ(m_pProxy->InputAudioData(&tFirst), 1);
    EXPECT_EQ(m_tStages.Count("AdInputAudioData"), 3);
}

TEST_F(ProxyInput, MixerKeepsFramesOfItsTypeUntilFull)
{
    OpenAndPlay();
    // Large frames fill the ring quickly: 0x100000 bytes hold ten of 100000 bytes with their
    // headers.
    static uint8_t s_abyMixed[100000];
    for (size_t i = 0; i < sizeof(s_abyMixed); ++i) {
        // The pattern repeats after 256 bytes, so a copy that is shifted or cut short does not
        // compare equal.
        s_abyMixed[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    auto fnMixed = [](uint32_t dwId) {
        tagRawData t = Audio(dwId, 160 * dwId, 0);
        t.pData = s_abyMixed;
        t.dwDataSize = sizeof(s_abyMixed);
        return t;
    };
    CLoopBuf &tMixer = m_pProxy->MixerBuf();
    tagRawData tFrame = fnMixed(1);
    ASSERT_EQ(m_pProxy->InputAudioData(&tFrame), 1);
    EXPECT_EQ(tMixer.GetFrameNums(), 0u) << "mixer off";
    EXPECT_EQ(LogLines("AudioMixer AudEnc Type"), 0);

    ASSERT_EQ(m_pProxy->EnableMixerAudio(1), 1);
    // Enabling twice returns 0 yet leaves the last error at 0; the log line alone tells why.
    EXPECT_EQ(m_pProxy->EnableMixerAudio(1), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 0);
    EXPECT_EQ(LogLines("[7]MixerAudio already Enabled"), 1);
    tagRawData tOther = Audio(2, 320, 0);
    tOther.byMediaType = 0;
    ASSERT_EQ(m_pProxy->InputAudioData(&tOther), 1);
    EXPECT_EQ(LogLines("[7]AudioMixer AudEnc Type 0"), 1);
    EXPECT_EQ(tMixer.GetFrameNums(), 0u) << "only type 5 is mixed";

    // frames land until the ring is full; a full mixer does not stop decoding
    for (uint32_t dwId = 3; dwId < 40 && LogLines("[7]AudioMixer loop buffer full") == 0; ++dwId) {
        tFrame = fnMixed(dwId);
        ASSERT_EQ(m_pProxy->InputAudioData(&tFrame), 1);
    }
    const uint32_t dwKept = tMixer.GetFrameNums();
    EXPECT_EQ(dwKept, 0x100000u / (sizeof(tagRawData) + sizeof(s_abyMixed)));
    // One more than was kept: the frame that found the ring full was logged by type before it was
    // turned away.
    EXPECT_EQ(LogLines("[7]AudioMixer AudEnc Type 5"), static_cast<int>(dwKept) + 1);
    // Two frames were decoded before the loop, one with the mixer off and one of type 0. The loop
    // adds the kept ones and the one the ring refused.
    EXPECT_EQ(m_tStages.Count("AdInputAudioData"), 2 + static_cast<int>(dwKept) + 1);

    tagRawData tOut;
    memset(&tOut, 0, sizeof(tOut));
    ASSERT_EQ(tMixer.ReadAFrame(&tOut, 1), 0);
    // Frame 1 came before the mixer was enabled and frame 2 had another type, so 3 is the oldest.
    EXPECT_EQ(tOut.dwFrameID, 3u);
    EXPECT_EQ(tOut.byMediaType, 5);
    ASSERT_EQ(tOut.dwDataSize, sizeof(s_abyMixed));
    EXPECT_EQ(memcmp(tOut.pData, s_abyMixed, sizeof(s_abyMixed)), 0);
    tFrame = fnMixed(50);
    ASSERT_EQ(m_pProxy->InputAudioData(&tFrame), 1);
    EXPECT_EQ(tMixer.GetFrameNums(), dwKept) << "a frame read makes room for one";
    // Still the one line from the loop, so frame 50 did find room.
    EXPECT_EQ(LogLines("[7]AudioMixer loop buffer full"), 1);

    ASSERT_EQ(m_pProxy->EnableMixerAudio(0), 1);
    EXPECT_EQ(tMixer.GetFrameNums(), 0u);
    EXPECT_EQ(m_pProxy->EnableMixerAudio(0), 0);
    EXPECT_EQ(LogLines("[7]MixerAudio already Disabled"), 1);
    tFrame = fnMixed(51);
    ASSERT_EQ(m_pProxy->InputAudioData(&tFrame), 1);
    EXPECT_EQ(tMixer.GetFrameNums(), 0u);
    EXPECT_EQ(m_pProxy->EnableMixerAudio(3), 1) << "other values change nothing";
    // Disabling gave up the ring's memory, and the value 3 must not have brought it back.
    EXPECT_EQ(tMixer.InputAFrame(&tFrame, nullptr), RDX_LOOPBUF_NO_MEMORY) << "still released";
}

TEST_F(ProxyInput, AudioRefusals)
{
    OpenAndPlay();
    tagRawData tVideo = Video(1, 0);
    EXPECT_EQ(m_pProxy->InputAudioData(nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    EXPECT_EQ(m_pProxy->InputAudioData(&tVideo), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    EXPECT_EQ(LogLines("[7]<CVXDevProxy::InputAudioData> MediaEnc: 106"), 1);
    // With audio decoding not started the input fails with 3012; once it is started, the stage's
    // own code 8 comes through instead.
    m_tStages.m_bAdStarted = false;
    tagRawData tAudio = Audio(1, 0, 0);
    EXPECT_EQ(m_pProxy->InputAudioData(&tAudio), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 3012);
    EXPECT_EQ(LogLines("InputAudioDataAfterReEncode error  3012"), 1);
    m_tStages.m_bAdStarted = true;
    m_tStages.m_tFail["AdInputAudioData"] = 8;
    EXPECT_EQ(m_pProxy->InputAudioData(&tAudio), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 8);
}

TEST_F(ProxyInput, RawPicturesSkipTheDecoder)
{
    OpenAndPlay();
    for (uint16_t wType : {111, 101, 102, 108, 112}) {
        tagRawData tPicture = Video(1, 40);
        // A raw picture type means there is nothing to decode, so the decoder stays closed and the
        // converter unset. The types in this list are accepted; 103, tried below, is not.
        tPicture.wRawPicType = wType;
        EXPECT_EQ(m_pProxy->InputVideoData(&tPicture), 1) << wType;
    }
    EXPECT_EQ(m_tStages.Count("VdOpen"), 0);
    EXPECT_EQ(m_tStages.Count("VdInputVideoData"), 0);
    EXPECT_TRUE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_VIDEO)));

    tagRawData tPicture = Video(1, 40);
    tPicture.wRawPicType = 103;
    EXPECT_EQ(m_pProxy->InputVideoData(&tPicture), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    EXPECT_EQ(LogLines("[7]<CVXDevProxy::InputVideoData> yuvtype: 103 not support"), 1);

    tagRawData tAudio = Audio(1, 0, 0);
    EXPECT_EQ(m_pProxy->InputVideoData(&tAudio), 0);
    EXPECT_EQ(LogLines("[7]<CVXDevProxy::InputVideoData> MediaEnc: 5"), 1);
    EXPECT_EQ(m_pProxy->InputVideoData(nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
}

TEST_F(ProxyInput, RtpNtpPairMapsTheNextFrame)
{
    OpenAndPlay();
    ASSERT_EQ(m_pProxy->SetTSSampleRate(1, 90000), 1);
    // NTP 100.5 s for RTP 99000; the stream began at RTP 9000, so RTP 99000 is 1000 ms in
    ASSERT_EQ(m_pProxy->NotifyRtpNTP(1, 99000, (100LL << 32) | 0x80000000LL), 1);
    // The pair was given before any frame and had to wait, since its place in the stream is
    // unknown until the first frame sets the start.
    tagRawData tFrame = Video(1, 9000, 0);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    ASSERT_EQ(m_tStages.m_tNtpDiff.size(), 1u);
    // The stage gets clock time minus stream time in milliseconds. The fraction 0x80000000 is half
    // a second, giving 100500, and (99000 - 9000) / 90 is 1000, so the difference is 99500.
    EXPECT_EQ(m_tStages.m_tNtpDiff[0], 100500 - 1000);
    tFrame = Video(2, 12600, 1);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    EXPECT_EQ(m_tStages.m_tNtpDiff.size(), 1u) << "a pair is used once";

    // a refused pair stays pending for the next frame
    ASSERT_EQ(m_pProxy->NotifyRtpNTP(0, 1600, 7LL << 32), 1);
    m_tStages.m_tFail["VdSetRtpNtpDiff(audio)"] = 1025;
    tagRawData tAudio = Audio(1, 800, 0);
    ASSERT_EQ(m_pProxy->InputAudioData(&tAudio), 1);
    EXPECT_EQ(LogLines("[7] VXVD_SetRtpNtpDiff(Audio) error, port 5, ret 1025"), 1);
    m_tStages.m_tFail.erase("VdSetRtpNtpDiff(audio)");
    tAudio = Audio(2, 960, 0);
    ASSERT_EQ(m_pProxy->InputAudioData(&tAudio), 1);
    // The refused attempt is recorded too: one entry for video and two for audio.
    ASSERT_EQ(m_tStages.m_tNtpDiff.size(), 3u);
    EXPECT_EQ(m_tStages.m_tNtpDiff[2], 7000 - 1600);
    EXPECT_EQ(m_tStages.Count("VdSetRtpNtpDiff(audio)"), 2);

    EXPECT_EQ(m_pProxy->NotifyRtpNTP(2, 0, 0), 0);
    EXPECT_EQ(LogLines("[7] StreamID 2 error"), 1);
}

TEST_F(ProxyInput, ResetTimeStampStartsTheConvertersAgain)
{
    tagRawData tFrame = Video(1, 1000);
    tagRawData tAudio = Audio(1, 1000, 0);
    ASSERT_EQ(m_pProxy->InputVideoData(&tFrame), 1);
    ASSERT_EQ(m_pProxy->SetTSSampleRate(0, 8000), 1);
    // The result is not checked; the frame is there to start the audio converter.
    m_pProxy->InputAudioData(&tAudio);
    // The numbers run the other way from SetTSSampleRate: here 1 resets the first audio converter
    // and 0 the video one. Success is 0, and the rate survives the reset.
    EXPECT_EQ(m_pProxy->ResetTimeStamp(1), 0);
    EXPECT_TRUE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_AUDIO1)));
    EXPECT_EQ(m_pProxy->TsConverter(VXPROXY_TS_AUDIO1).nRate, 8000);
    EXPECT_FALSE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_VIDEO)));
    EXPECT_EQ(m_pProxy->ResetTimeStamp(0), 0);
    EXPECT_TRUE(TsConvIsUnset(&m_pProxy->TsConverter(VXPROXY_TS_VIDEO)));
    EXPECT_EQ(LogLines("TimeStamp convert Reset"), 1);
    // An unknown type returns 0 as well and sets no error.
    EXPECT_EQ(m_pProxy->ResetTimeStamp(5), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 0);
}

TEST_F(ProxyInput, PassThroughSettings)
{
    TVDMrtcRecvState tState;
    memset(&tState, 0, sizeof(tState));
    EXPECT_EQ(m_pProxy->SetSourceCallback(1, nullptr, nullptr), 1);
    EXPECT_EQ(m_pProxy->SetMrtcRecvState(&tState), 1);
    EXPECT_EQ(m_pProxy->SetMrtcRecvState(nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    // The same call as above now returns 0, with the stage's code as the last error.
    m_tStages.m_tFail["VdSetSourceCallback"] = 1025;
    EXPECT_EQ(m_pProxy->SetSourceCallback(1, nullptr, nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1025);

    int nValue = 0;
    // The setting needs an opened file or stream, so it fails with error 2 until OpenStream below.
    EXPECT_EQ(m_pProxy->SetDemuxAdpcm(1), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 2);
    EXPECT_EQ(LogLines("[7]<CVXDevProxy::SetDemuxAdpcm>openfile or openstream not used"), 1);
    ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
    EXPECT_EQ(m_pProxy->SetDemuxAdpcm(1), 1);
    EXPECT_EQ(m_pProxy->GetDemuxAdpcm(&nValue), 1);
    EXPECT_EQ(nValue, 1);
    EXPECT_EQ(m_pProxy->GetDemuxAdpcm(nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    // An open stream is not enough: with audio decoding not started the setting fails with 3012.
    m_tStages.m_bAdStarted = false;
    EXPECT_EQ(m_pProxy->SetDemuxAdpcm(1), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 3012);
}
}  // namespace
