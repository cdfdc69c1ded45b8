/*
 * Drives a CVXDevProxy that plays a file and checks play speed, pause, resume and single steps in
 * both directions. One fake reader notes the rate changes and reads asked of it, while the
 * recording stages note decoder calls and the pictures shown. CFilePort ties both to a proxy and
 * brings it to a known state, playing or paused. A test then changes the reader's flags if it
 * needs to, calls the proxy, and compares the result, the last error, the state and the recorded
 * calls. Flags have to be changed after Start, because Start itself needs a present reader to
 * pause.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxyfilereader.h"
#include "inputstages.h"
#include "logcapture.h"
#include "rdxlog.h"

namespace {
const RDX_HWND kFileWindow = 0x4400003;
const int kFilePort = 11;

// A file reader that records what play control asks of it; the test sets
// what it knows of the file.
class CRecordingFileReader : public IVXProxyFileReader {
public:
    // The defaults describe a healthy video file, so a test changes just the flag it is about.
    bool m_bReader = true;
    bool m_bAudioOnly = false;
    bool m_bAtEnd = false;
    int64_t m_llPosition = 0;
    // Result of both read calls. 0 is success; another value makes the step fail and becomes the
    // port's last error, as the rows with 20 and 31 show.
    int m_nReadResult = 0;
    // Rate changes and reads in call order, with their arguments as text. The query methods leave
    // no entry, so the expectations do not depend on how often the proxy asks.
    std::vector<std::string> m_tCalls;
    // Plays the decoder's part after a read back.
    std::function<void(int64_t)> m_fnAfterReadBack;

    bool HasReader() override { return m_bReader; }
    bool IsAudioOnly() override { return m_bAudioOnly; }
    int64_t Position() override { return m_llPosition; }
    bool AtEnd() override { return m_bAtEnd; }
    // Direction 0 is normal speed, 1 is faster and 2 is slower; the factor says by how much.
    void SetPlayRate(int nDirection, int nFactor) override
    {
        m_tCalls.push_back("SetPlayRate(" + std::to_string(nDirection) + "," + std::to_string(nFactor) + ")");
    }
    int ReadNextFrame() override
    {
        m_tCalls.push_back("ReadNextFrame");
        return m_nReadResult;
    }
    int ReadBackTo(int64_t llMs) override
    {
        m_tCalls.push_back("ReadBackTo(" + std::to_string(llMs) + ")");
        // Runs before this call returns, and just on success, so the pictures it delivers reach
        // the proxy while it is still inside its step back.
        if (m_nReadResult == 0 && m_fnAfterReadBack) {
            m_fnAfterReadBack(llMs);
        }
        return m_nReadResult;
    }
};

// A port playing a file on recording stages: open, the reader attached,
// playing, its decoder opened by a first frame, and pictures 1 and 2
// (40 and 80 ms) shown.
class CFilePort {
public:
    // The proxy holds pointers to the stages and the reader. Members are destroyed in reverse
    // order, so it must stay declared after both.
    CInputStages m_tStages;
    CRecordingFileReader m_tReader;
    std::unique_ptr<CVXDevProxy> m_pProxy;

    // Playing, before the first frame.
    void Play()
    {
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetInputStages(&m_tStages);
        m_pProxy->SetPort(kFilePort);
        // A failed ASSERT leaves this helper but not its caller, which is why the tests wrap Play
        // and Start in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
        m_pProxy->AttachFile(&m_tReader);
        ASSERT_EQ(m_pProxy->PlayWndStart(kFileWindow), 1);
    }
    void Start(bool bPaused)
    {
        Play();
        InputFrame(1);
        Decoded(1);
        Decoded(2);
        if (bPaused) {
            ASSERT_EQ(m_pProxy->SetPlayPause(1), 1);
        }
        // Drops what the setup recorded, so that the expectations list the test's own calls and
        // pictures.
        m_tReader.m_tCalls.clear();
        m_tStages.m_tCalls.clear();
        m_tStages.m_tShown.clear();
    }
    void InputFrame(uint32_t dwId)
    {
        // Uses the same 40 ms per id as Decoded, so frame 1 and picture 1 both stand at 40 ms.
        tagRawData t = H264Frame(dwId, 40 * dwId, 0);
        ASSERT_EQ(m_pProxy->InputVideoData(&t), 1);
    }
    // A picture of the decode stream, timed 40 ms apart by id.
    void Decoded(int nId)
    {
        // Static, so the data outlives this call. The pictures share it and differ just by id and
        // time.
        static uint8_t s_abyPicture[16];
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        t.pData = s_abyPicture;
        t.dwDataLen = sizeof(s_abyPicture);
        t.nFrameID = nId;
        t.qwTimeStamp = 40u * static_cast<uint32_t>(nId);
        t.dwPicFormat = RDX_PIC_I420;
        t.wWidth = 352;
        t.wHeight = 288;
        // A direct call of the callback held by the stages, so whatever the proxy does with the
        // picture is done on return.
        m_tStages.m_pfDec(kFilePort, &t, m_tStages.m_pDecContext);
    }
};

class ProxyFileControl : public testing::Test {
protected:
    void SetUp() override
    {
        m_pLog.reset(new COutputOrder());
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the log is shut down while its capture still exists.
        RdxUnConfigLog();
        m_pLog.reset();
    }
    int LogLines(const std::string &s) const
    {
        int n = 0;
        for (const std::string &l : m_pLog->m_tLines) {
            n += l.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<COutputOrder> m_pLog;
};

// Code 4 is normal speed and each code away from it doubles the factor: 5 gives (1,2), 6 gives
// (1,4), and 0, four below, gives (2,16).
TEST_F(ProxyFileControl, SpeedCodesSetTheReadersRate)
{
    CFilePort tPort;
    ASSERT_NO_FATAL_FAILURE(tPort.Start(false));
    const char *const aszRate[] = {"SetPlayRate(2,16)", "SetPlayRate(2,8)", "SetPlayRate(2,4)",
                                   "SetPlayRate(2,2)",  "SetPlayRate(0,1)", "SetPlayRate(1,2)",
                                   "SetPlayRate(1,4)",  "SetPlayRate(1,8)", "SetPlayRate(1,16)"};
    for (int nCode = 0; nCode <= 8; ++nCode) {
        tPort.m_tReader.m_tCalls.clear();
        EXPECT_EQ(tPort.m_pProxy->SetPlaySpeed(nCode), 1) << nCode;
        EXPECT_EQ(tPort.m_tReader.m_tCalls, std::vector<std::string>{aszRate[nCode]}) << nCode;
        EXPECT_EQ(tPort.m_pProxy->FileSpeed(), nCode);
    }
    EXPECT_EQ(tPort.m_tStages.Count("VdSetPlaySpeed"), 9);

    // stepping and a paused file go through the same path
    tPort.m_tReader.m_tCalls.clear();
    // The loop left code 8, so Slow goes to 7, which is (1,8). Fast then goes from 4 to 5, which
    // is (1,2). The pause itself sends no rate.
    ASSERT_EQ(tPort.m_pProxy->SetPlayPause(1), 1);
    EXPECT_EQ(tPort.m_pProxy->Slow(), 1);
    ASSERT_EQ(tPort.m_pProxy->SetPlaySpeed(4), 1);
    EXPECT_EQ(tPort.m_pProxy->Fast(), 1);
    EXPECT_EQ(tPort.m_tReader.m_tCalls,
              (std::vector<std::string>{"SetPlayRate(1,8)", "SetPlayRate(0,1)", "SetPlayRate(1,2)"}));
}

TEST_F(ProxyFileControl, SpeedBeforeTheFirstFrameReachesTheReaderWhenTheDecoderOpens)
{
    CFilePort tPort;
    ASSERT_NO_FATAL_FAILURE(tPort.Play());
    CVXDevProxy &tProxy = *tPort.m_pProxy;
    // Accepted and kept, but not passed on while no decoder is open. The first frame opens it and
    // sends the rate once.
    EXPECT_EQ(tProxy.SetPlaySpeed(6), 1);
    EXPECT_TRUE(tPort.m_tReader.m_tCalls.empty());
    ASSERT_NO_FATAL_FAILURE(tPort.InputFrame(1));
    EXPECT_EQ(tPort.m_tReader.m_tCalls, std::vector<std::string>{"SetPlayRate(1,4)"});
    EXPECT_EQ(tProxy.FileSpeed(), 6);
}

TEST_F(ProxyFileControl, SpeedOfAFileNeedsPlayAndAReader)
{
    CFilePort tPort;
    ASSERT_NO_FATAL_FAILURE(tPort.Start(false));
    tPort.m_tReader.m_bReader = false;
    EXPECT_EQ(tPort.m_pProxy->SetPlaySpeed(5), 0);
    EXPECT_EQ(tPort.m_pProxy->GetLastError(), 2);
    tPort.m_tReader.m_bReader = true;
    // The reader is back, so the next refusal comes from the stopped port. Both refusals leave the
    // speed code at 4.
    ASSERT_EQ(tPort.m_pProxy->PlayWndStop(), 1);
    EXPECT_EQ(tPort.m_pProxy->SetPlaySpeed(5), 0);
    EXPECT_EQ(tPort.m_pProxy->GetLastError(), 2);
    EXPECT_TRUE(tPort.m_tReader.m_tCalls.empty());
    EXPECT_EQ(tPort.m_pProxy->FileSpeed(), 4);
}

TEST_F(ProxyFileControl, AudioOnlyFileRefusesSpeedAndStepping)
{
    struct TCase {
        const char *szName;
        int (*pfOp)(CVXDevProxy &);
        // Null where the row expects nothing of the log. Fast and Slow log under SetPlaySpeed's
        // name because they go through it.
        const char *szLog;
    };
    const TCase atCases[] = {
        {"speed", [](CVXDevProxy &p) { return p.SetPlaySpeed(6); }, "<CVXDevProxy::SetPlaySpeed> only audio stream"},
        {"fast", [](CVXDevProxy &p) { return p.Fast(); }, "<CVXDevProxy::SetPlaySpeed> only audio stream"},
        {"slow", [](CVXDevProxy &p) { return p.Slow(); }, "<CVXDevProxy::SetPlaySpeed> only audio stream"},
        {"one forward", [](CVXDevProxy &p) { return p.OneByOne(); }, "<CVXDevProxy::OneByOne> no video file"},
        {"one back", [](CVXDevProxy &p) { return p.PlayOneBack(); }, nullptr},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        CFilePort tPort;
        // Paused, so a step cannot be refused with error 2 merely because the port is playing.
        ASSERT_NO_FATAL_FAILURE(tPort.Start(true));
        tPort.m_tReader.m_bAudioOnly = true;
        const int nLogBefore = c.szLog != nullptr ? LogLines(c.szLog) : 0;
        EXPECT_EQ(c.pfOp(*tPort.m_pProxy), 0);
        EXPECT_EQ(tPort.m_pProxy->GetLastError(), 25);
        EXPECT_TRUE(tPort.m_tReader.m_tCalls.empty());
        EXPECT_EQ(tPort.m_tStages.Count("VdSetPlaySpeed"), 0);
        EXPECT_EQ(tPort.m_pProxy->Speed(), 4);
        if (c.szLog != nullptr) {
            EXPECT_GT(LogLines(c.szLog), nLogBefore);
        }
    }
}

TEST_F(ProxyFileControl, PauseAndSteppingGoThroughTheReader)
{
    struct TCase {
        const char *szName;
        bool bPaused;
        void (*pfArrange)(CFilePort &);
        int (*pfOp)(CVXDevProxy &);
        int nResult;
        int nError;
        // 1 is playing and 2 is paused. A refused call leaves the state as it was.
        int nState;
        std::vector<std::string> tReaderCalls;
        const char *szDecodeCall;  // the decode stream's call made, if any
        std::vector<int> tShown;   // pictures shown during the call
    };
    auto fnPause = [](CVXDevProxy &p) { return p.SetPlayPause(1); };
    auto fnResume = [](CVXDevProxy &p) { return p.SetPlayPause(0); };
    auto fnForward = [](CVXDevProxy &p) { return p.OneByOne(); };
    auto fnBack = [](CVXDevProxy &p) { return p.PlayOneBack(); };
    auto fnNoReader = [](CFilePort &t) { t.m_tReader.m_bReader = false; };
    // A step sets normal rate before it checks for playing, the end of the file or an earlier
    // picture, so even those refusals record this call.
    const std::vector<std::string> tNormal = {"SetPlayRate(0,1)"};
    const std::vector<std::string> tForward = {"SetPlayRate(0,1)", "ReadNextFrame"};
    // Picture 2 at 80 ms is on show, so one step back aims at picture 1, 40 ms.
    const std::vector<std::string> tBack = {"SetPlayRate(0,1)", "ReadBackTo(40)"};
    const TCase atCases[] = {
        {"pause while playing", false, nullptr, fnPause, 1, 0, 2, {}, "VdPauseVideoDec", {}},
        {"pause while paused", true, nullptr, fnPause, 0, 2, 2, {}, nullptr, {}},
        {"resume while paused", true, nullptr, fnResume, 1, 0, 1, {}, "VdResumeVideoDec", {}},
        {"resume while playing", false, nullptr, fnResume, 0, 2, 1, {}, nullptr, {}},
        {"pause without a reader", false, fnNoReader, fnPause, 0, 2, 1, {}, nullptr, {}},
        {"forward", true, nullptr, fnForward, 1, 0, 2, tForward, nullptr, {}},
        {"forward while playing", false, nullptr, fnForward, 0, 2, 1, tNormal, nullptr, {}},
        {"forward without a reader", true, fnNoReader, fnForward, 0, 2, 2, {}, nullptr, {}},
        {"forward at the end", true, [](CFilePort &t) { t.m_tReader.m_bAtEnd = true; }, fnForward, 0, 31, 2,
         tNormal, nullptr, {}},
        {"forward read fails", true, [](CFilePort &t) { t.m_tReader.m_nReadResult = 20; }, fnForward, 0, 20, 2,
         tForward, nullptr, {}},
        {"back", true,
         [](CFilePort &t) {
             // Reading back delivers pictures from before the target too: 0 stays hidden and 1,
             // the target, is shown.
             t.m_tReader.m_fnAfterReadBack = [&t](int64_t) {
                 t.Decoded(0);
                 t.Decoded(1);
             };
         },
         fnBack, 1, 0, 2, tBack, nullptr, {1}},
        {"back while playing", false, nullptr, fnBack, 0, 2, 1, tNormal, nullptr, {}},
        {"back without a reader", true, fnNoReader, fnBack, 0, 2, 2, {}, nullptr, {}},
        {"back with nothing earlier", true, [](CFilePort &t) { t.Decoded(0); }, fnBack, 0, 31, 2, tNormal,
         nullptr, {}},
        {"back read fails", true, [](CFilePort &t) { t.m_tReader.m_nReadResult = 31; }, fnBack, 0, 31, 2, tBack,
         nullptr, {}},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        CFilePort tPort;
        ASSERT_NO_FATAL_FAILURE(tPort.Start(c.bPaused));
        if (c.pfArrange != nullptr) {
            c.pfArrange(tPort);
            // Arranging can show a picture itself: Decoded(0) puts the port at time 0, where
            // nothing is earlier.
            tPort.m_tStages.m_tShown.clear();
        }
        EXPECT_EQ(c.pfOp(*tPort.m_pProxy), c.nResult);
        EXPECT_EQ(tPort.m_pProxy->GetLastError(), c.nError);
        EXPECT_EQ(tPort.m_pProxy->PlayState(), c.nState);
        EXPECT_EQ(tPort.m_tReader.m_tCalls, c.tReaderCalls);
        // The sum also catches a call of the wrong kind; the check below tells which one it was.
        EXPECT_EQ(tPort.m_tStages.Count("VdPauseVideoDec") + tPort.m_tStages.Count("VdResumeVideoDec"),
                  c.szDecodeCall != nullptr ? 1 : 0);
        if (c.szDecodeCall != nullptr) {
            EXPECT_EQ(tPort.m_tStages.Count(c.szDecodeCall), 1);
        }
        EXPECT_EQ(tPort.m_tStages.m_tShown, c.tShown);
        // a step back never leaves the port hiding pictures
        tPort.m_tStages.m_tShown.clear();
        tPort.Decoded(3);
        EXPECT_EQ(tPort.m_tStages.m_tShown, std::vector<int>{3});
    }
    EXPECT_EQ(LogLines("[11]<CVXDevProxy::OneByOne> file end at position 0"), 1);
}
}  // namespace
