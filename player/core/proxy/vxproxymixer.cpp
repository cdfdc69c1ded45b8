// The port's audio mixer buffer: while it is on, audio input keeps its frames
// of the mixed type here for the capture path to append to captured audio.
#include <new>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"

namespace {
// Keeps a ring of audio frames that exists only while mixing is on. EnableMixerAudio fills in the
// scratch block and the ring before it raises m_bMixer, and MixerInput looks at that flag before
// it touches the ring. Both hold m_tMixerLock, so no frame goes into a ring that is being torn
// down.
const uint32_t kMixerRing = 0x100000;
const uint32_t kMixerLargestFrame = 102400;
const int kNoMemory = 6;
}  // namespace

int CVXDevProxy::EnableMixerAudio(int nEnable)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]EnableMixerAudio enable %d ", m_nPort, nEnable);
    CAutoLock tMixer(&m_tMixerLock);
    // Asking for the state already in force returns 0, the same as a failure, but leaves
    // m_nLastError alone.
    if (nEnable == m_bMixer) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]MixerAudio already %sabled", m_nPort,
                    m_bMixer ? "En" : "Dis");
        return 0;
    }
    if (nEnable == 1) {
        // Turning the mixer off keeps the scratch block, so a later enable finds it here and
        // allocates nothing.
        if (m_pbyMixerScratch == nullptr) {
            m_pbyMixerScratch = new (std::nothrow) uint8_t[VXPROXY_MIXER_SCRATCH];
        }
        if (m_pbyMixerScratch == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]EnableMixerAudio malloc buffer failed", m_nPort);
            m_nLastError = kNoMemory;
            return 0;
        }
        const int nRet = m_tMixerBuf.Init(kMixerRing, kMixerLargestFrame);
        if (nRet != RDX_LOOPBUF_OK) {
            m_nLastError = nRet;
            return 0;
        }
        m_bMixer = 1;
    } else if (nEnable == 0) {
        m_tMixerBuf.ClearAll();
        m_tMixerBuf.Uninit();
        m_bMixer = 0;
    }
    return 1;
}

void CVXDevProxy::MixerInput(const tagRawData *pFrame)
{
    CAutoLock tMixer(&m_tMixerLock);
    if (!m_bMixer) {
        return;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]AudioMixer AudEnc Type %d", m_nPort, pFrame->byMediaType);
    if (pFrame->byMediaType != kMixerMediaType) {
        return;
    }
    tagRawData tFrame = *pFrame;
    // A full ring is only logged; the frame is not offered again.
    if (m_tMixerBuf.InputAFrame(&tFrame, nullptr) == RDX_LOOPBUF_FULL) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]AudioMixer loop buffer full", m_nPort);
    }
}
