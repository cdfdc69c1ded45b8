// A port's audio capture: the capture module's stream with this proxy as its
// frames' way to the user, the capture dump, and the mixer frame appended to
// a captured frame.
#include <string.h>

#include <atomic>

#include "audio/capture/vxacapi.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"

namespace {
// The setters return this code itself while no port has opened capture, and OpenCatureAudio stores
// it in m_nLastError and returns 0, so a caller of the setters must compare the result with 1.
const int kNotSupported = 34;
// Once any port has opened capture, mute and volume reach the stream.
std::atomic<int> g_bCaptureOpenedOnce{0};
}  // namespace

// A port holds at most one capture. A second open while m_nCapId is set records kNotSupported and
// returns 0, before the stored callback is touched, so the running capture keeps its user.
int CVXDevProxy::OpenCatureAudio(PFPLAYVXCapCallBack pfCallBack, __tVXFrameInfo *pParam, void *pUser,
                                 const char *szCapDevice, const char *szRenDevice)
{
    static const char *const kMethod = "OpenCatureAudio";
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]Begin open capture audio", m_nPort);
    if (m_nCapId != -1) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> \t%s\t%d", m_nPort, kMethod, __FILE__, __LINE__);
        m_nLastError = kNotSupported;
        return 0;
    }
    // pCapCallBack reads both fields, so they are in place before the stream is given this proxy
    // as its context.
    m_pfCapture = pfCallBack;
    m_pCapUser = pUser;
    if (!VXAC_IsStarted()) {
        return Fail(kMethod, VXAC_ERR_NOT_STARTED, __FILE__, __LINE__);
    }
    // The id stays local until the open succeeds; after a failed open m_nCapId is still -1 and
    // CloseOwnCapture has nothing to close.
    int nId = -1;
    const int nRet = ACMgrOpenAudioRecord(&nId, pCapCallBack, pParam, this, szCapDevice, szRenDevice);
    if (nRet != 0) {
        return Fail(kMethod, nRet, __FILE__, __LINE__);
    }
    m_nCapId = nId;
    // The flag belongs to all ports and nothing clears it, so closing capture does not bring the
    // setters back to kNotSupported.
    g_bCaptureOpenedOnce = 1;
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]End open capture audio", m_nPort);
    return 1;
}

void CVXDevProxy::CloseOwnCapture()
{
    if (m_nCapId == -1) {
        return;
    }
    // Another port's open has taken the stream over; its frames go there.
    const TACStream *pt = ACMgrStream(0);
    if (pt != nullptr && pt->pContext == this) {
        ACMgrCloseAudioRecord();
    }
    // The id is dropped whether or not the stream was closed, which makes a second call return at
    // once.
    m_nCapId = -1;
}

int CVXDevProxy::CloseCatureAudio()
{
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]Begin close Capture audio", m_nPort);
    // Closing a port without capture counts as success, and this comes before the module check so
    // that it holds with the module stopped too.
    if (m_nCapId == -1) {
        return 1;
    }
    if (!VXAC_IsStarted()) {
        return Fail("CloseCatureAudio", VXAC_ERR_NOT_STARTED, __FILE__, __LINE__);
    }
    CloseOwnCapture();
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]End close Capture audio", m_nPort);
    return 1;
}

// Mute and volume go to the stream once any port has opened capture.
int CVXDevProxy::SetCaptureValue(const char *szMethod, int (*pfSet)(int), int nValue)
{
    if (!g_bCaptureOpenedOnce) {
        return kNotSupported;
    }
    if (!VXAC_IsStarted()) {
        return Fail(szMethod, VXAC_ERR_NOT_STARTED, __FILE__, __LINE__);
    }
    // The setter's own result is not looked at: 1 means the value was handed over.
    pfSet(nValue);
    return 1;
}

int CVXDevProxy::SetAudioCapMute(int bMute)
{
    return SetCaptureValue("SetAudioCapMute", ACMgrSetMute, bMute);
}

int CVXDevProxy::SetAudioCapVolume(int nVolume)
{
    return SetCaptureValue("SetAudioCapVolume", ACMgrSetVolume, nVolume);
}

int CVXDevProxy::SetAudioCapProcess(int bAgcOn, int nAgcLevel, int bSpeOn, int nSpeLevel, int bAec, int bSavePcm)
{
    if (!g_bCaptureOpenedOnce) {
        return kNotSupported;
    }
    if (!VXAC_IsStarted()) {
        return 0;
    }
    // Turns the module's 0 for success into this class's 1.
    return ACMgrSetAudioCapProcess(0, bSavePcm, bAgcOn, (uint32_t)nAgcLevel, bSpeOn, (uint32_t)nSpeLevel, bAec) == 0
               ? 1
               : 0;
}

void CVXDevProxy::pCapCallBack(__tVXFrameInfo *pFrame, void *pContext)
{
    static const char *const kMethod = "pCapCallBack";
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr || pFrame == nullptr) {
        return;
    }
    // The dump gets the frame before the mixer data is appended, and gets it without a user
    // callback too.
    p->m_tDump.WriteCapture(pFrame->pData, pFrame->dwDataLen);
    if (p->m_pfCapture == nullptr) {
        return;
    }
    {
        CAutoLock tMixer(&p->m_tMixerLock);
        // Taken, not peeked at: each mixer frame goes into one captured frame, payload only.
        tagRawData tMixed = {};
        if (p->m_bMixer && pFrame->pData != nullptr) {
            if (p->m_tMixerBuf.ReadAFrame(&tMixed, 1) != RDX_LOOPBUF_OK) {
                RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "Mixer Audio loop buffer empty");
            } else if (tMixed.byMediaType == kMixerMediaType) {
                RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "Mixer Audio index %d", (int)tMixed.dwFrameID);
                // The sum is taken in 64 bits: in 32 bits, lengths 0xFFFFFFFF and 2 would wrap to
                // 1 and pass the check. A pair that does not fit goes out unmixed, and the mixer
                // frame already taken is dropped.
                if ((uint64_t)pFrame->dwDataLen + tMixed.dwDataSize <= VXPROXY_MIXER_SCRATCH) {
                    memmove(p->m_pbyMixerScratch, pFrame->pData, pFrame->dwDataLen);
                    memcpy(p->m_pbyMixerScratch + pFrame->dwDataLen, tMixed.pData, tMixed.dwDataSize);
                    // The user gets the joined buffer through the same frame record. The mixer
                    // bytes follow the captured ones rather than being summed with them: 320
                    // captured and 320 mixed give a length of 640.
                    pFrame->pData = p->m_pbyMixerScratch;
                    pFrame->dwDataLen += tMixed.dwDataSize;
                }
            }
        }
    }
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> id: %d; len: %d, sample: %d, channel: %d, type: %d", p->m_nPort,
                kMethod, (int)pFrame->nFrameID, (int)pFrame->dwDataLen, pFrame->wHeight, pFrame->wFrameRate,
                (int)pFrame->dwPicFormat);
    // Called after the mixer lock's block has ended, so the user's code does not run under that
    // lock.
    p->m_pfCapture(pFrame, p->m_pCapUser);
}
