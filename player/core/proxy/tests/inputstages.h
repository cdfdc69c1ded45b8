// The recording stages with the input path's own: frames queued into the
// decode stream and the audio decode port are kept.
#ifndef RENDIX_CORE_PROXY_TESTS_INPUTSTAGES_H
#define RENDIX_CORE_PROXY_TESTS_INPUTSTAGES_H

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "proxyteststages.h"

// An H.264 frame of a slice start code only: enough for the input path, which never decodes it here.
inline tagRawData H264Frame(uint32_t dwId, uint32_t dwTs, uint8_t byType)
{
    // Static storage keeps pData valid after the return, and all frames made here share these
    // bytes. The array is 64 long and zero after 0x65, so dwDataSize is 64, and the payload stays
    // the same whatever byType says.
    static uint8_t s_aby[64] = {0, 0, 0, 1, 0x65};
    tagRawData t;
    memset(&t, 0, sizeof(t));
    t.pData = s_aby;
    t.dwDataSize = sizeof(s_aby);
    t.byMediaType = RDX_MEDIA_H264;
    t.dwFrameID = dwId;
    t.dwTimeStamp = dwTs;
    t.byFrameType = byType;
    return t;
}

// tFrame holds the header fields with pData set to null, and tData owns the payload bytes, so a
// test can still look at the frame after the caller has reused its buffer.
struct TQueued {
    tagRawData tFrame;
    std::vector<uint8_t> tData;
};

// Records the input path's calls into the base's m_tCalls and also keeps what was passed: frames,
// sizes, rates and callbacks. A test drives the proxy, then reads these members, or fires a kept
// callback itself to play the part of the decoder. Names listed in m_tFail make the matching call
// answer that code.
class CInputStages : public CRecordingStages, public IVXProxyInputStages {
public:
    std::vector<TQueued> m_tVideo;
    std::vector<TQueued> m_tAudio;
    std::vector<int64_t> m_tNtpDiff;
    uint32_t m_dwOpenSize = 0;
    uint32_t m_dwTsRate = 0;
    int m_nDecodeFrameType = 0;
    std::atomic<int> m_bDecPaused{0};
    // The decode stream's callbacks as the proxy installed them.
    PFVxDecCallBack m_pfDec = nullptr;
    void *m_pDecContext = nullptr;
    PFVdRunTimeCallBack m_pfRunTime = nullptr;
    // Runs on each resume, standing in for the codec thread.
    void (*m_pfOnResume)(CInputStages *p) = nullptr;
    std::vector<int> m_tShown;               // frame ids given to the player
    std::vector<std::vector<int>> m_tOpened;  // window given, width, height

    // Matches the whole name, so "VdSetRtpNtpDiff(video)" and "VdSetRtpNtpDiff(audio)" are counted
    // apart. Calls already removed by Take are no longer counted.
    int Count(const std::string &s) const
    {
        int n = 0;
        for (const std::string &c : m_tCalls) {
            n += c == s ? 1 : 0;
        }
        return n;
    }

    int VdOpen(int, uint32_t dwBufSize) override
    {
        m_dwOpenSize = dwBufSize;
        return Call("VdOpen");
    }
    int VdInputVideoData(int, tagRawData *pFrame) override
    {
        // The call is recorded even when it is set to fail, but the frame is kept only on 0.
        // m_tVideo therefore holds just the frames the stream accepted, while Count gives the
        // attempts.
        const int nRet = Call("VdInputVideoData");
        if (nRet == 0) {
            m_tVideo.push_back(Copy(pFrame));
        }
        return nRet;
    }
    int VdSetRtpNtpDiff(int, int64_t llDiff, int bVideo) override
    {
        m_tNtpDiff.push_back(llDiff);
        return Call(bVideo ? "VdSetRtpNtpDiff(video)" : "VdSetRtpNtpDiff(audio)");
    }
    int VdSetTSSampleRate(int, uint32_t dwRate) override
    {
        m_dwTsRate = dwRate;
        return Call("VdSetTSSampleRate");
    }
    int VdSetSourceCallback(int, PFVdOpaqueCallBack, void *, int) override { return Call("VdSetSourceCallback"); }
    int VdSetMrtcRecvState(int, const TVDMrtcRecvState *) override { return Call("VdSetMrtcRecvState"); }
    int VdPauseVideoDec(int) override
    {
        m_bDecPaused = 1;
        return Call("VdPauseVideoDec");
    }
    int VdResumeVideoDec(int) override
    {
        // The flag is cleared and the call recorded before the hook runs. Call has released
        // m_tLock by then, so the hook may call stages of this object without locking itself out,
        // and it runs even when a failure code is set.
        m_bDecPaused = 0;
        const int nRet = Call("VdResumeVideoDec");
        if (m_pfOnResume != nullptr) {
            m_pfOnResume(this);
        }
        return nRet;
    }
    int VdGetDecodeFrameType(int, int *pnType) override
    {
        *pnType = m_nDecodeFrameType;
        return Call("VdGetDecodeFrameType");
    }
    int VdSetDecodeFrameType(int, int nType) override
    {
        // A refused type is not stored, so VdGetDecodeFrameType goes on answering the last one
        // accepted.
        const int nRet = Call("VdSetDecodeFrameType");
        if (nRet == 0) {
            m_nDecodeFrameType = nType;
        }
        return nRet;
    }
    int VdSetDecodeState(int, const int32_t *, int) override { return Call("VdSetDecodeState"); }
    int VdSetReversePlay(int, int, uint32_t *, int) override { return Call("VdSetReversePlay"); }
    int VdSetDecCallBack(int nPort, PFVxDecCallBack pf, void *pContext) override
    {
        // The callback is kept whatever code the base then answers, and the base does the
        // recording under the same name.
        m_pfDec = pf;
        m_pDecContext = pContext;
        return CRecordingStages::VdSetDecCallBack(nPort, pf, pContext);
    }
    int VdSetRunTimeInfoCallBack(int nPort, PFVdRunTimeCallBack pf, void *pContext) override
    {
        m_pfRunTime = pf;
        return CRecordingStages::VdSetRunTimeInfoCallBack(nPort, pf, pContext);
    }

    int VpOpen(int, unsigned long hWnd, int nWidth, int nHeight) override
    {
        // The window is reduced to whether one was given: opening with handle 0x4200001 at 320 by
        // 240 is kept as {1, 320, 240}.
        m_tOpened.push_back({static_cast<int>(hWnd != 0), nWidth, nHeight});
        return Call("VpOpen");
    }
    int VpResetDevice(int) override { return Call("VpResetDevice"); }
    int VpInputVideoData(int, __tVXFrameInfo *pFrame, int) override
    {
        {
            // The inner block ends the lock before Call, which takes the same mutex; std::mutex is
            // not recursive, so holding it across that call would hang.
            std::lock_guard<std::mutex> tGuard(m_tLock);
            m_tShown.push_back(pFrame->nFrameID);
        }
        return Call("VpInputVideoData");
    }
    int VpGetColor(int, int, int *pnB, int *pnC, int *pnS, int *pnH) override
    {
        *pnB = 1, *pnC = 2, *pnS = 3, *pnH = 4;
        return Call("VpGetColor");
    }
    int VpSetDrawCallBack(int, void (*)(void), void *) override { return Call("VpSetDrawCallBack"); }

    int AdOpenAudio(int) override { return Call("AdOpenAudio"); }
    PFVxAudioCallBack m_pfAudio = nullptr;
    void *m_pAudioContext = nullptr;
    int AdSetAudioCallBack(int, PFVxAudioCallBack pf, void *pContext) override
    {
        m_pfAudio = pf;
        m_pAudioContext = pContext;
        return Call("AdSetAudioCallBack");
    }
    int AdInputAudioData(int, tagRawData *pFrame) override
    {
        const int nRet = Call("AdInputAudioData");
        if (nRet == 0) {
            m_tAudio.push_back(Copy(pFrame));
        }
        return nRet;
    }
    int AdSetDemuxAdpcm(int, int) override { return Call("AdSetDemuxAdpcm"); }
    int AdGetDemuxAdpcm(int, int *pn) override
    {
        *pn = 1;
        return Call("AdGetDemuxAdpcm");
    }

private:
    // The decode callback's calls may come from a thread of the test's.
    std::mutex m_tLock;
    // Hides the base's private Call for the methods of this class and adds the lock. Inherited
    // methods still use the base's, so a stage that a test calls from its own thread belongs here.
    // A name without an entry in m_tFail answers 0.
    int Call(const std::string &s)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        m_tCalls.push_back(s);
        auto it = m_tFail.find(s);
        return it == m_tFail.end() ? 0 : it->second;
    }
    static TQueued Copy(const tagRawData *p)
    {
        TQueued t;
        memcpy(&t.tFrame, p, sizeof(t.tFrame));
        // A frame without data gives an empty tData, while tFrame still carries the dwDataSize it
        // came with.
        if (p->pData != nullptr) {
            t.tData.assign(p->pData, p->pData + p->dwDataSize);
        }
        t.tFrame.pData = nullptr;
        return t;
    }
};

#endif
