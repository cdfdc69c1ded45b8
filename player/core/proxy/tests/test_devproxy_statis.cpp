// A port's statistics records, dump switches and status line on recording
// stages: which module fills which bytes, and what is left alone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/proxy/tests/proxyteststages.h"
#include "core/proxy/vxdevproxy.h"
#include "core/util/rdxclock.h"
#include "logcapture.h"
#include "rdxlog.h"
#include "rdxstatis.h"

namespace {
// The modules' statistics: the decode stream writes 0x11 into every byte it
// owns, the audio decode port 0x22 into every byte; the proxy must take only
// the audio fields from the second.
class CStatisStages : public CRecordingStages {
public:
    // Returned by VdQueryStatis after it has filled the record, so a failing stage still leaves
    // its bytes behind.
    int m_nVdResult = 0;
    std::vector<std::string> m_tSavePcm;
    int VdQueryStatis(int, TVDDecStatis *pt) override
    {
        // Starts behind the 4-byte size field and covers bytes 4 to 79; the size and whatever
        // follows byte 79 keep their earlier content.
        memset(reinterpret_cast<uint8_t *>(pt) + 4, 0x11, 76);
        pt->dwVideoRecvFrame = 42;
        pt->dwCodecKind = 0;
        return m_nVdResult;
    }
    int AdQueryStatis(int, TVDDecStatis *pt) override
    {
        // Covers the size and video fields too, so a proxy that took this record whole would show
        // 0x22 outside the audio ranges.
        memset(pt, 0x22, sizeof(*pt));
        return 0;
    }
    // Notes one "port file" entry per call; a null file name, which ends a dump, is noted as "-".
    int ApSavePcm(int nPort, const char *szFile) override
    {
        m_tSavePcm.push_back(std::to_string(nPort) + " " + (szFile != nullptr ? szFile : "-"));
        return 0;
    }
};

// Offset and length pairs within the extended record: {8, 2} stands for bytes 8 and 9.
const size_t kAudioBytes[][2] = {{8, 2}, {16, 4}, {24, 4}, {30, 2}, {48, 4}, {52, 4}, {60, 4}};

// nShift turns an offset in the older record, which lacks the leading size field, into one in the
// extended record: byte 4 with shift 4 is looked up as byte 8 and so counts as audio.
bool IsAudioByte(size_t n, size_t nShift)
{
    for (const auto &a : kAudioBytes) {
        if (n + nShift >= a[0] && n + nShift < a[0] + a[1]) {
            return true;
        }
    }
    return false;
}

class DevProxyStatis : public testing::Test {
protected:
    // The stage switches must be set before the proxy is built, because the constructor already
    // asks for the decode stream. With bStream false VdCreate fails, and that entry stays in
    // m_tFail for later calls. On a second call the new proxy is made before reset destroys the
    // old one.
    void Make(bool bAudio, bool bStream)
    {
        m_tStages.m_bAdStarted = bAudio;
        if (!bStream) {
            m_tStages.m_tFail["VdCreate"] = 1;
        }
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetPort(3);
    }
    // Declared before m_pProxy so that it is destroyed after it: the proxy was given a pointer to
    // these stages.
    CStatisStages m_tStages;
    std::unique_ptr<CVXDevProxy> m_pProxy;
};

TEST_F(DevProxyStatis, ExtendedRecordTakesAudioFieldsByPosition)
{
    Make(true, true);
    PLAYVX_DEC_STATIS_EX t;
    // The fill tells a field that nobody wrote (0xEE) from one that was set to 0.
    memset(&t, 0xEE, sizeof(t));
    t.dwSize = 96;
    ASSERT_EQ(1, m_pProxy->GetDecoderStatisEx(&t));
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(&t);
    EXPECT_EQ(96u, t.dwSize);
    EXPECT_EQ(42u, t.dwVideoRecvFrame);
    for (size_t n = 4; n < 80; n++) {
        if (n >= 12 && n < 16) {
            continue;  // the received count
        }
        if (n >= 76) {
            EXPECT_EQ(0, pb[n]) << n;  // codec kind
        } else {
            EXPECT_EQ(IsAudioByte(n, 0) ? 0x22 : 0x11, pb[n]) << n;
        }
    }
    // Neither the 0xEE fill nor a module's 0x11 or 0x22: the proxy sets these two to 0 itself.
    EXPECT_EQ(0u, t.dwAudioStreamNum);
    EXPECT_EQ(0u, t.dwAudioStreamId);
}

TEST_F(DevProxyStatis, ExtendedRecordRefusesAndFailsWithTheirCodes)
{
    Make(false, true);
    PLAYVX_DEC_STATIS_EX t;
    memset(&t, 0xEE, sizeof(t));
    t.dwSize = 92;
    EXPECT_EQ(0, m_pProxy->GetDecoderStatisEx(&t));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_EQ(0, m_pProxy->GetDecoderStatisEx(nullptr));
    EXPECT_EQ(36, m_pProxy->GetLastError());
    // Without an audio decode port: the video part, the stream fields and the size.
    t.dwSize = 96;
    ASSERT_EQ(1, m_pProxy->GetDecoderStatisEx(&t));
    EXPECT_EQ(96u, t.dwSize);
    EXPECT_EQ(42u, t.dwVideoRecvFrame);
    EXPECT_EQ(0x11u, t.wAudBitRate & 0xFF);  // not an audio port's
    // Still the caller's fill: a successful call does not clear a field that no module supplied.
    EXPECT_EQ(0xEEEEEEEEu, t.dwDrawMode);
    EXPECT_EQ(0u, t.dwAudioStreamNum);
    // The decode stream's own code must come back unchanged as the last error.
    m_tStages.m_nVdResult = 1025;
    EXPECT_EQ(0, m_pProxy->GetDecoderStatisEx(&t));
    EXPECT_EQ(1025, m_pProxy->GetLastError());
}

TEST_F(DevProxyStatis, OlderRecordMovesFourBytesEarlierAndKeepsItsTail)
{
    Make(true, true);
    PLAYVX_DEC_STATIS t;
    memset(&t, 0xEE, sizeof(t));
    ASSERT_EQ(1, m_pProxy->GetDecoderStatis(&t));
    EXPECT_EQ(42u, t.dwVideoRecvFrame);
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(&t);
    for (size_t n = 0; n < 72; n++) {
        // Bytes 8 to 11 are the received count, which sits at 12 to 15 in the extended record.
        if (n >= 8 && n < 12) {
            continue;
        }
        EXPECT_EQ(IsAudioByte(n, 4) ? 0x22 : 0x11, pb[n]) << n;
    }
    // Unlike in the extended record, these two are not zeroed but keep what the caller had there.
    EXPECT_EQ(0xEEEEEEEEu, t.dwAudioStreamNum);
    EXPECT_EQ(0xEEEEEEEEu, t.dwAudioStreamId);
    EXPECT_EQ(0, m_pProxy->GetDecoderStatis(nullptr));
    EXPECT_EQ(36, m_pProxy->GetLastError());
}

TEST_F(DevProxyStatis, OlderRecordWithoutStreamOrAudioIsLeftAlone)
{
    Make(false, false);
    ASSERT_EQ(-1, m_pProxy->DecodePort());
    PLAYVX_DEC_STATIS t;
    memset(&t, 0xCD, sizeof(t));
    PLAYVX_DEC_STATIS tBefore = t;
    // The call still reports success, so a caller cannot tell from the result that nothing was
    // filled.
    EXPECT_EQ(1, m_pProxy->GetDecoderStatis(&t));
    EXPECT_EQ(0, memcmp(&t, &tBefore, sizeof(t)));
}

TEST_F(DevProxyStatis, PcmDumpNeedsAnAudioPlayerAndSwitchesThePlayPorts)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char achDir[] = "/tmp/rdxstatisXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    RdxSetDebugDir(achDir);
    m_tStages.m_bApStarted = false;
    Make(true, true);
    EXPECT_EQ(-1, m_pProxy->SwitchDump(RDX_DUMP_PCM, "pcm", 1, 0, 1));
    EXPECT_EQ(2, m_pProxy->GetLastError());
    EXPECT_FALSE(m_pProxy->Dumps().IsOn(RDX_DUMP_PCM));

    m_tStages.m_bApStarted = true;
    Make(true, true);
    ASSERT_EQ(0, m_pProxy->SwitchDump(RDX_DUMP_PCM, "pcm", 1, 0, 1));
    EXPECT_TRUE(m_pProxy->Dumps().IsOn(RDX_DUMP_PCM));
    const std::string d = std::string(achDir) + "/pcm--";
    EXPECT_EQ((std::vector<std::string>{"20 " + d + "20.pcm", "21 " + d + "21.pcm", "22 " + d + "22.pcm",
                                        "23 " + d + "23.pcm", "24 " + d + "24.pcm", "25 " + d + "25.pcm"}),
              m_tStages.m_tSavePcm);
    m_tStages.m_tSavePcm.clear();
    ASSERT_EQ(0, m_pProxy->SwitchDump(RDX_DUMP_PCM, nullptr, 0, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"20 -", "21 -", "22 -", "23 -", "24 -", "25 -"}), m_tStages.m_tSavePcm);
    struct stat st;
    // The play ports' files are only names noted by the stage, but this one must really exist in
    // the directory.
    EXPECT_EQ(0, stat((std::string(achDir) + "/pcm-ad.pcm").c_str(), &st));
    // The proxy goes before the directory is removed, and the process-wide debug directory is
    // reset so that later tests do not inherit a deleted path.
    m_pProxy.reset();
    RdxSetDebugDir(nullptr);
    EXPECT_EQ(0, system((std::string("rm -rf ") + achDir).c_str()));
}

int64_t g_llNow = 0;
int64_t FakeCounter()
{
    return g_llNow;
}

TEST_F(DevProxyStatis, StatusLineComesOnceInTenSecondsWithItsFourLines)
{
    Make(true, true);
    const double fPerMs = RdxPerfFrequency() / 1000.0;
    g_llNow = static_cast<int64_t>(1000000 * fPerMs);
    // The counter is replaced for the whole process, so it has to be put back with nullptr below.
    RdxSetPerfCounter(FakeCounter);
    COutputOrder tLog;
    StdoutOf([&] {
        RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 1024, 1);
        // The input path gives the line its chance before it looks at the frame.
        m_pProxy->InputVideoData(nullptr);
        // All three moments lie within ten seconds of the first output and must add nothing. Had
        // InputVideoData not written it, the call at 1 ms would have, and the one at 10000 would
        // come too early.
        for (int nMs : {1, 5000, 9999}) {
            g_llNow = static_cast<int64_t>((1000000 + nMs) * fPerMs);
            m_pProxy->StatusLine();
        }
        g_llNow = static_cast<int64_t>((1000000 + 10000) * fPerMs);
        m_pProxy->InputAudioData(nullptr);
        m_pProxy->StatusLine();
        RdxUnConfigLog();
    });
    RdxSetPerfCounter(nullptr);
    std::vector<std::string> tStatus;
    for (const std::string &s : tLog.m_tLines) {
        // The numbers follow from the stage's 0x11 fill: one byte reads as 17, two as 4369 and
        // four as 286331153; 42 is the count set apart from the fill.
        for (const char *sz : {"[3]version: 4293, vdport: 5; vpport: 3; adport: 9, apport: 20-21-22, acport: -1",
                               "open: 0; file: 0, state: 0,", "oneback: 0, onebyone: 0; speed: 4, angle: 0;",
                               "vd rate: 17, 0, bitrate: 4369 286331153, rcv: 42;"}) {
            if (s.find(sz) != std::string::npos && s.find("Derovizuv") != std::string::npos) {
                tStatus.push_back(sz);
            }
        }
    }
    // Two outputs of four lines each. A further output, from either of the two calls made at 10000
    // ms, would raise the count to twelve.
    ASSERT_EQ(8u, tStatus.size());
    EXPECT_EQ(tStatus[0], tStatus[4]);
    EXPECT_NE(std::string::npos, tStatus[3].find("vd rate"));
}
}  // namespace
