// What the capture stream tests share: the file back-end at 16 kHz mono with
// one clock that the capture thread's idle waits move on by 10 ms (and, when
// asked, the far end rendered block by block in the same step), the frames
// the user callback gets, and a device of scripted answers.
#ifndef RENDIX_AUDIO_CAPTURE_TESTS_ACSTREAMFIXTURE_H
#define RENDIX_AUDIO_CAPTURE_TESTS_ACSTREAMFIXTURE_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accodecs.h"
#include "audio/capture/acstream.h"
#include "audio/encode/vxaeapi.h"
#include "filebytes.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "toolrun.h"

namespace actest {

const uint32_t kRate = 16000;
const uint32_t kTenMs = 320; // bytes at 16 kHz mono 16-bit

inline std::vector<uint8_t> PcmBytes(const std::vector<int16_t> &as)
{
    std::vector<uint8_t> aby(as.size() * 2);
    memcpy(aby.data(), as.data(), aby.size());
    return aby;
}

inline std::vector<int16_t> PcmSamples(const std::vector<uint8_t> &aby)
{
    std::vector<int16_t> as(aby.size() / 2);
    memcpy(as.data(), aby.data(), as.size() * 2);
    return as;
}

// A frame as the user callback had it.
struct TGotFrame {
    __tVXFrameInfo t;
    std::vector<uint8_t> aby;
};

class CCollector {
public:
    static void OnFrame(__tVXFrameInfo *pFrame, void *pContext)
    {
        CCollector *p = static_cast<CCollector *>(pContext);
        TGotFrame tGot;
        tGot.t = *pFrame;
        if (pFrame->pData != nullptr) {
            tGot.aby.assign(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
        }
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        p->m_atFrames.push_back(tGot);
    }
    std::vector<TGotFrame> Frames()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        return m_atFrames;
    }
    std::vector<TGotFrame> Data()
    {
        std::vector<TGotFrame> at;
        for (const TGotFrame &t : Frames()) {
            if (t.t.pData != nullptr) {
                at.push_back(t);
            }
        }
        return at;
    }
    std::vector<int> Statuses()
    {
        std::vector<int> an;
        for (const TGotFrame &t : Frames()) {
            if (t.t.pData == nullptr) {
                an.push_back(t.t.wAudCapStatus);
            }
        }
        return an;
    }
    std::vector<uint8_t> Joined()
    {
        std::vector<uint8_t> aby;
        for (const TGotFrame &t : Data()) {
            aby.insert(aby.end(), t.aby.begin(), t.aby.end());
        }
        return aby;
    }

private:
    std::mutex m_tLock;
    std::vector<TGotFrame> m_atFrames;
};

// Answers a script of results, then 4102; a result of 0 hands out the next
// frame of the source.
class CScriptDevice : public CBaseAudioCapture {
public:
    CScriptDevice(std::vector<int> anScript, TAudDevFormat tFormat, std::vector<uint8_t> abySource = {})
        : m_anScript(anScript.begin(), anScript.end()), m_tFormat(tFormat), m_abySource(std::move(abySource))
    {
    }
    int Close() override { return 0; }
    int CaptureAFrame(TACapFrame *ptCap, TACapFrame *ptRef) override
    {
        (void)ptRef;
        m_nCalls++;
        if (m_anScript.empty() || !m_bGo) {
            return AC_ERR_NOT_ENOUGH;
        }
        const int nRet = m_anScript.front();
        if (!m_bRepeat || m_anScript.size() > 1) {
            m_anScript.pop_front();
        }
        const uint32_t dwTen = m_tFormat.dwRate / 100 * m_tFormat.wChannels * m_tFormat.wBits / 8;
        if (nRet == 0 && m_dwPos + dwTen <= m_abySource.size()) {
            ACapFrameSetFormat(ptCap, m_tFormat);
            memcpy(ptCap->abyBuffer + ptCap->dwLength, m_abySource.data() + m_dwPos, dwTen);
            ptCap->dwLength += dwTen;
            m_dwPos += dwTen;
        }
        return nRet;
    }
    // The last result of the script stands for every later call.
    void RepeatLast() { m_bRepeat = true; }
    std::atomic<int> m_nCalls{0};
    // While false, every call is 4102 and the script waits.
    std::atomic<bool> m_bGo{true};

private:
    std::deque<int> m_anScript;
    TAudDevFormat m_tFormat;
    std::vector<uint8_t> m_abySource;
    uint32_t m_dwPos = 0;
    bool m_bRepeat = false;
};

inline std::atomic<uint64_t> g_qwClock{1000};
inline uint64_t ClockNow()
{
    return g_qwClock.load();
}

// The capture thread's waits (idle or after a status frame): while the
// device is ready, each moves the clock by 10 ms for nSteps steps, rendering the far end's next block first
// and running the step's action; then the run is over.
class CPacer {
public:
    static void OnSleep(uint32_t dwMs, void *pContext)
    {
        (void)dwMs;
        CPacer *p = static_cast<CPacer *>(pContext);
        if (p->m_pStream->bDeviceReady == 0 || p->m_nStep >= p->m_nSteps) {
            if (p->m_nStep >= p->m_nSteps) {
                p->Finish();
            }
            UlxOsSleep(1);
            return;
        }
        if (p->m_pfStep) {
            p->m_pfStep(p->m_nStep);
        }
        if (p->m_pOut != nullptr && (size_t)(p->m_nStep + 1) * kTenMs <= p->m_abyFar.size()) {
            AudDevOutWrite(p->m_pOut, p->m_abyFar.data() + (size_t)p->m_nStep * kTenMs, kTenMs);
        }
        g_qwClock += 10;
        p->m_nStep++;
    }
    void Finish()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        m_bDone = true;
        m_tDone.notify_all();
    }
    bool WaitDone(int nSeconds)
    {
        std::unique_lock<std::mutex> tGuard(m_tLock);
        return m_tDone.wait_for(tGuard, std::chrono::seconds(nSeconds), [this] { return m_bDone; });
    }

    TACStream *m_pStream = nullptr;
    int m_nSteps = 0;
    std::atomic<int> m_nStep{0};
    TAudDevOut *m_pOut = nullptr;
    std::vector<uint8_t> m_abyFar;
    std::function<void(int)> m_pfStep;

private:
    std::mutex m_tLock;
    std::condition_variable m_tDone;
    bool m_bDone = false;
};

inline TACEncParam Param(uint32_t dwMedia, uint32_t dwRate, uint32_t dwFrameLen, uint32_t dwKind = 0)
{
    TACEncParam t;
    memset(&t, 0, sizeof(t));
    t.dwPicFormat = dwMedia;
    t.wHeight = (uint16_t)dwRate;
    t.wFrameRate = 1;
    t.wWidth = 16;
    t.dwDataLen = dwFrameLen;
    t.dwDataKind = dwKind;
    return t;
}

// The file back-end at 16 kHz mono in a folder of its own, the encode module
// on the real codec library, and a stream paced by the clock.
class AcStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AcStartCodecs();
    }
    static void TearDownTestSuite()
    {
        AcStopCodecs();
    }
    void SetUp() override
    {
        char ach[] = "/tmp/acstream_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        m_strDir = ach;
        setenv("SCENARA_AUDIO", ("file:" + m_strDir).c_str(), 1);
        setenv("SCENARA_AUDIO_RATE", "16000", 1);
        setenv("SCENARA_AUDIO_CHANNELS", "1", 1);
        unsetenv("SCENARA_AUDIO_DEVICES");
        unsetenv("SCENARA_AUDIO_LOOPBACK");
        g_qwClock = 1000;
        AudDevSetClock(ClockNow);
        ACSetDumpDir(m_strDir.c_str());
        m_pStream.reset(new TACStream());
        Fresh();
    }
    // A new pacer and collector for the next run of the stream.
    void Fresh()
    {
        TAudDevOut *pOut = m_pPacer ? m_pPacer->m_pOut : nullptr;
        std::vector<uint8_t> abyFar = m_pPacer ? m_pPacer->m_abyFar : std::vector<uint8_t>();
        m_pPacer.reset(new CPacer());
        m_pPacer->m_pStream = m_pStream.get();
        m_pPacer->m_pOut = pOut;
        m_pPacer->m_abyFar = abyFar;
        m_pGot.reset(new CCollector());
        ACStreamSetSleep(m_pStream.get(), CPacer::OnSleep, m_pPacer.get());
    }
    void TearDown() override
    {
        ACStreamClose(m_pStream.get());
        m_pStream.reset();
        AudDevOutClose(m_pPacer->m_pOut);
        AudDevScript("default", AUDDEV_OK, 0);
        AudDevSetClock(nullptr);
        unsetenv("SCENARA_AUDIO_RATE");
        unsetenv("SCENARA_AUDIO_CHANNELS");
        RunTool("rm -rf '" + m_strDir + "'");
    }

    // The capture input: the samples as the default device's file.
    void Input(const std::vector<int16_t> &as) { ASSERT_TRUE(WriteFileBytes(m_strDir + "/default.raw", PcmBytes(as))); }
    // The far end goes to the default output, 10 ms at each step.
    void Render(const std::vector<int16_t> &as)
    {
        const TAudDevFormat tFormat = {kRate, 1, 16};
        ASSERT_EQ(AUDDEV_OK, AudDevOutOpen("default", &tFormat, &m_pPacer->m_pOut));
        m_pPacer->m_abyFar = PcmBytes(as);
    }
    // Opens, runs nSteps steps of 10 ms and closes.
    void Run(const TACEncParam &tParam, int nSteps)
    {
        m_pPacer->m_nSteps = nSteps;
        ASSERT_EQ(0, ACStreamOpen(&tParam, m_pStream.get(), CCollector::OnFrame, m_pGot.get(), "", ""));
        ASSERT_TRUE(m_pPacer->WaitDone(120)) << "the capture thread stopped at step " << m_pPacer->m_nStep;
        ACStreamClose(m_pStream.get());
    }
    // Opens on that device, which the stream then owns.
    void OpenWith(const TACEncParam &tParam, CBaseAudioCapture *pDevice)
    {
        m_pPacer->m_nSteps = 0;
        m_pStream->pGivenDevice = pDevice;
        ASSERT_EQ(0, ACStreamOpen(&tParam, m_pStream.get(), CCollector::OnFrame, m_pGot.get(), "", ""));
    }
    std::string Path(const char *szName) const { return m_strDir + "/" + szName; }

    std::string m_strDir;
    std::unique_ptr<TACStream> m_pStream;
    std::unique_ptr<CPacer> m_pPacer;
    std::unique_ptr<CCollector> m_pGot;
};

} // namespace actest

#endif
