// The recording stages with the input path's own: frames queued into the
// decode stream and the audio decode port are kept.
#ifndef RENDIX_CORE_PROXY_TESTS_INPUTSTAGES_H
#define RENDIX_CORE_PROXY_TESTS_INPUTSTAGES_H

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "proxyteststages.h"

struct TQueued {
    tagRawData tFrame;
    std::vector<uint8_t> tData;
};

class CInputStages : public CRecordingStages, public IVXProxyInputStages {
public:
    std::vector<TQueued> m_tVideo;
    std::vector<TQueued> m_tAudio;
    std::vector<int64_t> m_tNtpDiff;
    uint32_t m_dwOpenSize = 0;
    uint32_t m_dwTsRate = 0;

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
    int AdOpenAudio(int) override { return Call("AdOpenAudio"); }
    int AdSetAudioCallBack(int, PFVxAudioCallBack, void *) override { return Call("AdSetAudioCallBack"); }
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
    int Call(const std::string &s)
    {
        m_tCalls.push_back(s);
        auto it = m_tFail.find(s);
        return it == m_tFail.end() ? 0 : it->second;
    }
    static TQueued Copy(const tagRawData *p)
    {
        TQueued t;
        memcpy(&t.tFrame, p, sizeof(t.tFrame));
        if (p->pData != nullptr) {
            t.tData.assign(p->pData, p->pData + p->dwDataSize);
        }
        t.tFrame.pData = nullptr;
        return t;
    }
};

#endif
