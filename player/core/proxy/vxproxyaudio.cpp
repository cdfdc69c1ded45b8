// The port's audio output: decoded PCM through the wave adjustment to the
// caller and the audio play ports, the sound operations on those ports, the
// audio clock that leads the decode stream, and the port's sound settings.
#include <string.h>

#include <atomic>
#include <new>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxystages.h"
#include "vxaudprocv2.h"
#include "rdxdllmanage.h"

#define VXPROXY_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
// Exclusive audio is one setting for the whole process.
std::atomic<int> g_nAudioMutex{0};

// The m_nWaveAdjust value at which AudioProc leaves the samples alone; AdjustWaveAudio(0) yields
// it.
const int kNeutralWave = 16;
const int kNullName = 36;
const int kPcmFlag = 1;
const int kClockAudio = 1;
const int kClockNtp = 2;
const int kClockNone = 0;

// The stored callbacks are cast to these types unchecked, so what the caller registers must have
// exactly these signatures.
typedef void (*PFPcmCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pUser);
typedef void (*PFFileEndCallBack)(int nPort, void *pUser);
}  // namespace

// Takes a decoded frame through a fixed order: dump, mute test, AudioProc, the caller's callback,
// then the audio play ports. The stages share the one frame, so a change made by one is seen by
// the next. For PCM the video fields are reused: wFrameRate holds the channels, wHeight the sample
// rate and wWidth the bits per sample.
void CVXDevProxy::pPCMCallBack(int, __tVXFrameInfo *pFrame, void *pContext)
{
    static const char *const kMethod = "pPCMCallBack";
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr) {
        return;
    }
    if (pFrame == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] param NULL ", p->m_nPort, kMethod, __LINE__);
        return;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[L%d] ID:%d; type:%d; Size:%d; Chl:%d, Sample:%d,Stamp:%d",
                p->m_nPort, kMethod, __LINE__, pFrame->nFrameID, pFrame->dwFrameType, pFrame->dwDataLen,
                pFrame->wFrameRate, pFrame->wHeight, static_cast<int>(pFrame->qwTimeStamp));
    p->m_tDump.WritePcm(RDX_DUMP_PCM_DECODED, pFrame);
    // A muted port is silent to the caller's callback as well as to the play ports; the decoded
    // dump above still gets the frame.
    if (p->m_bMute.load() != 0) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[L%d] Mutex:%d; stopsound:%d", p->m_nPort, kMethod, __LINE__,
                    p->m_bMute.load(), p->m_bSoundOn.load() ? 0 : 1);
        return;
    }
    p->AudioProc(pFrame);
    if (p->m_tPcmData.pf != nullptr) {
        pFrame->dwReserved = kPcmFlag;
        reinterpret_cast<PFPcmCallBack>(p->m_tPcmData.pf)(p->m_nPort, pFrame, p->m_tPcmData.pUser);
    }
    // StopSound sets m_nApInUse to 0, so frames then go no further than the callback.
    for (int i = 0; i < p->m_nApInUse && i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        if (p->m_anApPort[i] == -1) {
            continue;
        }
        const int nRet = p->m_pStages->ApStarted() ? p->m_pStages->ApInputAudioData(p->m_anApPort[i], pFrame)
                                                   : VXPROXY_ERR_AP_NOT_STARTED;
        if (nRet != 0) {
            p->m_nLastError = nRet;
        }
    }
}

// Swaps the frame's samples for adjusted ones. On a failure it returns with pData untouched, and
// pPCMCallBack goes on with the unadjusted sound.
void CVXDevProxy::AudioProc(__tVXFrameInfo *pFrame)
{
    static const char *const kMethod = "AudioProc";
    // The first frame to arrive here opens the handle and sets its length, rate, bits and
    // channels; input and output match, so no conversion is asked for. A failed open leaves the
    // handle null and the next frame tries again.
    if (m_hAudProc == nullptr) {
        TAudProcParam tParam = {};
        tParam.u32Size = sizeof(tParam);
        tParam.u32InLen = pFrame->dwDataLen;
        tParam.l32InRate = tParam.l32OutRate = pFrame->wHeight;
        tParam.l32InBits = tParam.l32OutBits = pFrame->wWidth;
        tParam.l32InChannels = tParam.l32OutChannels = pFrame->wFrameRate;
        const int nRet = AudProcOpen(&m_hAudProc, &tParam, nullptr);
        if (nRet != 0 || m_hAudProc == nullptr) {
            m_hAudProc = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>, AudProcOpen failed, ret %d", m_nPort, kMethod, nRet);
            return;
        }
    }
    if (m_nWaveAdjust == kNeutralWave) {
        return;
    }
    // A frame larger than the output buffer grows it rather than running past it.
    if (m_pAudProc == nullptr || pFrame->dwDataLen > m_dwAudProcSize) {
        const uint32_t dwSize = pFrame->dwDataLen > VXPROXY_AUDPROC_OUT ? pFrame->dwDataLen : VXPROXY_AUDPROC_OUT;
        delete[] m_pAudProc;
        m_pAudProc = new (std::nothrow) uint8_t[dwSize];
        // A failed allocation leaves size 0 and a null pointer, so the next frame tries again
        // instead of using the freed buffer.
        m_dwAudProcSize = m_pAudProc != nullptr ? dwSize : 0;
    }
    if (m_pAudProc == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] m_pAudProc new error", m_nPort, kMethod, __LINE__);
        return;
    }
    TAudProcFrame tIn = {};
    tIn.u32Size = sizeof(tIn);
    tIn.pu8In = pFrame->pData;
    tIn.pu8Out = m_pAudProc;
    tIn.u32InLen = pFrame->dwDataLen;
    tIn.u32OutLen = pFrame->dwDataLen;
    tIn.al32Reserved[0] = 16;
    tIn.al32Reserved[1] = m_nWaveAdjust;
    TAudProcResult tOut = {};
    tOut.u32Size = sizeof(tOut);
    const int nRet = AudProcess(m_hAudProc, &tIn, &tOut);
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>, AudProcess %d, ret %d", m_nPort, kMethod,
                pFrame->dwDataLen, nRet);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>, AudProcess failed, ret %d", m_nPort, kMethod, nRet);
        return;
    }
    // The frame now points into the proxy's own buffer, which the next adjusted frame overwrites;
    // a receiver that keeps samples must copy them. dwDataLen stands, since the output length
    // asked for equals the input's.
    pFrame->pData = m_pAudProc;
    m_tDump.WritePcm(RDX_DUMP_PCM_PROCESSED, pFrame);
}

// StartSound registers this on the ports it starts, so with several devices the caller's file-end
// callback can run once per port.
void CVXDevProxy::pAudPlayEndCallBack(void *pContext)
{
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr) {
        return;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[L%d] audplay end callback", p->m_nPort,
                "pAudPlayEndCallBack", __LINE__);
    if (p->m_tFileEnd.pf != nullptr) {
        reinterpret_cast<PFFileEndCallBack>(p->m_tFileEnd.pf)(p->m_nPort, p->m_tFileEnd.pUser);
    }
}

// SyncToAudio registers this on the first audio port; a report moves the decode stream's clock to
// the audio time. The two halves join into 64 bits: dwHigh 1 and dwLow 5 give 4294967301.
void CVXDevProxy::AudioClockCB(uint32_t dwLow, uint32_t dwHigh, void *pContext)
{
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "AudioClockCB pUserData NULL\n");
        return;
    }
    const uint64_t qwTime = (static_cast<uint64_t>(dwHigh) << 32) | dwLow;
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "port %d ,audio cb ts %llu\n", p->m_nPort,
                static_cast<unsigned long long>(qwTime));
    // The NTP clock is chosen once both video and audio have a nonzero llDiff; with one missing,
    // the time counts as plain audio time.
    const bool bNtp = p->m_tRtpNtpVideo.llDiff != 0 && p->m_tRtpNtpAudio.llDiff != 0;
    const int nRet = p->m_nVdPort == -1 ? VXPROXY_ERR_NO_STREAM
                                        : p->m_pStages->VdSetClock(p->m_nVdPort, bNtp ? kClockNtp : kClockAudio, qwTime);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "AudioClockCallback VXVD_SetClock Error %d\n", nRet);
    }
}

// Makes the first audio port lead the decode stream's clock, or ends that. Just the value 1 turns
// it on; a nonzero value while it is already on changes nothing and succeeds, leaving the earlier
// nArg in place.
int CVXDevProxy::SyncToAudio(int nSync, int nArg)
{
    static const char *const kMethod = "CVXDevProxy::SyncToAudio";
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "port %d bSyncToAudio %d\n", m_nPort, nSync);
    if (m_bSyncToAudio && nSync != 0) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] audio sync already\n", m_nPort);
        return 1;
    }
    if (nSync == 1) {
        const int nRet = m_pStages->ApStarted() ? m_pStages->ApSetAudioClockCB(m_anApPort[0], AudioClockCB, this)
                                                : VXPROXY_ERR_AP_NOT_STARTED;
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] SetAudClkCB failed audio port %d\n", m_nPort,
                        m_anApPort[0]);
            return VXPROXY_FAIL(kMethod, nRet);
        }
        m_bSyncToAudio = 1;
        m_nSyncArg = nArg;
        return 1;
    }
    // The callback comes off before the clock is cleared; in the reverse order an audio report
    // between the two steps could set the clock again.
    int nRet = m_pStages->ApStarted() ? m_pStages->ApSetAudioClockCB(m_anApPort[0], nullptr, nullptr)
                                      : VXPROXY_ERR_AP_NOT_STARTED;
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] SetAudClkCB NULL failed audio port %d, ret %d\n", m_nPort,
                    m_anApPort[0], nRet);
        return VXPROXY_FAIL(kMethod, nRet);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] SyncToAudio Disabled\n", m_nPort);
    if (m_nVdPort == -1) {
        m_bSyncToAudio = 0;
        return 1;
    }
    nRet = m_pStages->VdSetClock(m_nVdPort, kClockNone, 0);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] SyncToAudio SetClock error, port %d, ret %d\n", m_nPort,
                    m_nVdPort, nRet);
        return VXPROXY_FAIL(kMethod, nRet);
    }
    m_bSyncToAudio = 0;
    return 1;
}

int CVXDevProxy::SetAudioVolume(int nVolume)
{
    static const char *const kMethod = "CVXDevProxy::SetAudioVolume";
    if (nVolume < 0 || nVolume > 0xFFFF) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]err volume:%d", m_nPort, nVolume);
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]audio[%d] already stoped", m_nPort, m_anApPort[0]);
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    // The first failure ends the loop: ports before it keep the new volume, those after it the
    // old. With m_nApInUse at 0, as after StopSound, nothing is set and the call still succeeds.
    for (int i = 0; i < m_nApInUse; i++) {
        const int nRet = m_pStages->ApStarted()
                             ? m_pStages->ApSetVolume(m_anApPort[i], static_cast<uint16_t>(nVolume))
                             : VXPROXY_ERR_AP_NOT_STARTED;
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]play set volume[id %d,port %d] failed,ret:%d", m_nPort, i,
                        m_anApPort[i], nRet);
            return VXPROXY_FAIL(kMethod, nRet);
        }
    }
    return 1;
}

// Returns -1 for a failure because 0 is a valid volume. The first port answers for the rest, since
// SetAudioVolume gives them the same value.
int CVXDevProxy::GetAudioVolume()
{
    static const char *const kMethod = "CVXDevProxy::GetAudioVolume";
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]no aud player", m_nPort);
        VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        return -1;
    }
    if (!m_pStages->ApStarted()) {
        VXPROXY_FAIL(kMethod, VXPROXY_ERR_AP_NOT_STARTED);
        return -1;
    }
    uint16_t wVolume = 0;
    const int nRet = m_pStages->ApGetVolume(m_anApPort[0], &wVolume);
    if (nRet != 0) {
        VXPROXY_FAIL(kMethod, nRet);
        return -1;
    }
    return wVolume;
}

int CVXDevProxy::SetAudioMutex(int nMute)
{
    static const char *const kMethod = "CVXDevProxy::SetAudioMutex";
    // Only the audible port may change exclusive audio while it is on. The
    // walks hold the proxy table, so no other port is freed under them.
    if (g_nAudioMutex.load() == 1) {
        bool bRefused = false;
        // While exclusive audio is on, finding another unmuted port means this one isn't the
        // audible one. If A took it over B and C, a call from B meets the unmuted A and is
        // refused, while A finds B and C muted and may go on.
        VXProxyForEach([&](CVXDevProxy *p) {
            if (p != this && p->m_bMute.load() == 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] bMutex:%d", p->m_nPort, kMethod, __LINE__,
                            p->m_bMute.load());
                bRefused = true;
            }
            return !bRefused;
        });
        if (bRefused) {
            m_nLastError = VXPROXY_ERR_STATE;
            return 0;
        }
    }
    // A nonzero nMute silences the other ports and leaves this one audible; 0 unmutes them all,
    // this one included.
    VXProxyForEach([&](CVXDevProxy *p) {
        p->m_bMute.store(nMute != 0 && p != this ? 1 : 0);
        return true;
    });
    g_nAudioMutex.store(nMute & 0xFF);
    return 1;
}

int CVXDevProxy::AdjustWaveAudio(int nCoefficient)
{
    static const char *const kMethod = "CVXDevProxy::AdjustWaveAudio";
    if (nCoefficient < -100 || nCoefficient > 100) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] adjust from %d to %d; not %d", m_nPort, kMethod,
                    __LINE__, -100, 100, nCoefficient);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[L%d] adjust from %d to %d; now %d", m_nPort, kMethod,
                __LINE__, -100, 100, nCoefficient);
    // Maps -100..100 onto 0..31 with 16 as neutral: -100 gives 16 - 16 = 0, 100 gives 16 + 15 =
    // 31. The cast drops the fraction, so 50 gives 23.5 and becomes 23, and 1 to 6 stay at the
    // neutral 16 while -1 already gives 15.
    const double dScale = nCoefficient > 0 ? 0.15 : 0.16;
    m_nWaveAdjust = static_cast<int>(16.0 + nCoefficient * dScale);
    return 1;
}

int CVXDevProxy::PlaySound()
{
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]enter playsound", m_nPort);
    const char *const apszNone[1] = {nullptr};
    return StartSound(apszNone, 1);
}

int CVXDevProxy::PlaySoundEx(const char **ppszDevices, int nCount)
{
    static const char *const kMethod = "CVXDevProxy::PlaySoundEx";
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>", m_nPort, kMethod);
    if (ppszDevices == nullptr || nCount < 1) {
        return VXPROXY_FAIL(kMethod, kNullName);
    }
    // The names are checked before a port is touched, so a null one leaves the running sound as it
    // was. A null among the first VXPROXY_AUDIO_PLAY_PORTS names is reported ahead of too large a
    // count.
    for (int i = 0; i < nCount && i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        if (ppszDevices[i] == nullptr) {
            return VXPROXY_FAIL(kMethod, kNullName);
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> guid:%s", m_nPort, kMethod, ppszDevices[i]);
    }
    // StartSound indexes m_anApPort up to nCount unchecked, so the limit must hold here.
    if (nCount > VXPROXY_AUDIO_PLAY_PORTS) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    return StartSound(ppszDevices, nCount);
}

// ppszDevices[0] null: one port on the default output, names cleared.
int CVXDevProxy::StartSound(const char *const *ppszDevices, int nCount)
{
    // Without an audio port nothing starts, but the error is just recorded: the names, the count
    // and m_bSoundOn are still set below, and the call returns 1.
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]audio[%d] already started", m_nPort, m_anApPort[0]);
        m_nLastError = VXPROXY_ERR_STATE;
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]start playsound", m_nPort);
        for (int i = 0; i < nCount; i++) {
            const char *szName = ppszDevices[i] != nullptr ? ppszDevices[i] : "";
            const char *szDevice = szName[0] != '\0' ? szName : nullptr;
            int nRet = m_pStages->ApStarted() ? m_pStages->ApPlaySound(m_anApPort[i], szDevice, 1, m_bFile)
                                              : VXPROXY_ERR_AP_NOT_STARTED;
            // An early return leaves the ports started so far playing, with m_bSoundOn, the names
            // and m_nApInUse unchanged.
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] play sound[id %d,port %s] failed,ret:%d", m_nPort, i,
                            szName, nRet);
                m_nLastError = nRet;
                return 0;
            }
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] play sound[id %d,port %s],ret:%d", m_nPort, i, szName,
                        nRet);
            nRet = m_pStages->ApSetEosCB(m_anApPort[i], pAudPlayEndCallBack, this);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE,
                            "[%d] play sound[id %d,port %s] set Eos Callback failed,ret:%d", m_nPort, i, szName, nRet);
                m_nLastError = nRet;
                return 0;
            }
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]end playsoundinter", m_nPort);
    }
    m_bSoundOn = 1;
    // The whole table is rewritten, so names from an earlier call with more devices don't linger;
    // a long name is cut to fit.
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        const char *sz = i < nCount && ppszDevices[i] != nullptr ? ppszDevices[i] : "";
        snprintf(m_aszDevice[i], sizeof(m_aszDevice[i]), "%s", sz);
    }
    // Set after the ports have started, because pPCMCallBack feeds as many ports as this says.
    m_nApInUse = nCount;
    return 1;
}

// Stops the ports in use and clears the sound state. A port that fails to stop doesn't end the
// loop or fail the call; its code goes to m_nLastError.
int CVXDevProxy::StopSound()
{
    static const char *const kMethod = "CVXDevProxy::StopSound";
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]enter StopSoundInter", m_nPort);
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]audioplayer not started", m_nPort);
    } else {
        for (int i = 0; i < m_nApInUse; i++) {
            const int nRet = m_pStages->ApStarted() ? m_pStages->ApStopSound(m_anApPort[i])
                                                    : VXPROXY_ERR_AP_NOT_STARTED;
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]stopsound ap[id %d,port %d,ret:%d", m_nPort, i,
                        m_anApPort[i], nRet);
            if (nRet != 0) {
                m_nLastError = nRet;
            }
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]end stopsound", m_nPort);
    }
    m_bSoundOn = 0;
    m_nApInUse = 0;
    memset(m_aszDevice, 0, sizeof(m_aszDevice));
    // With the sound stopped, audio should no longer lead the decode stream, so its clock is set
    // back to none. The sound state is already cleared if this fails.
    if (m_nVdPort != -1) {
        const int nRet = m_pStages->VdSetClock(m_nVdPort, kClockNone, 0);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d] StopSound SetClock error, port %d, ret %d\n", m_nPort,
                        m_nVdPort, nRet);
            return VXPROXY_FAIL(kMethod, nRet);
        }
    }
    return 1;
}

// With no return value, a failure reaches the caller through m_nLastError alone. The first one
// ends the loop, so later ports keep their earlier state, unlike StopSound, which goes on.
void CVXDevProxy::PauseAudioPlay(bool bPause)
{
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]audio[%d] already started", m_nPort, m_anApPort[0]);
        m_nLastError = VXPROXY_ERR_STATE;
        return;
    }
    for (int i = 0; i < m_nApInUse; i++) {
        const int nRet = m_pStages->ApStarted() ? m_pStages->ApPause(m_anApPort[i], bPause ? 1 : 0)
                                                : VXPROXY_ERR_AP_NOT_STARTED;
        RdxPrintLog(nRet != 0 ? RDX_LOG_ERROR : RDX_LOG_INFO, RDX_LOG_MODULE,
                    "[%d]play pause[id %d,port %d] failed,ret:%d", m_nPort, i, m_anApPort[i], nRet);
        if (nRet != 0) {
            m_nLastError = nRet;
            return;
        }
    }
}

void CVXDevProxy::ResetAudioPlayBuffers()
{
    if (m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]audio[%d] already started", m_nPort, m_anApPort[0]);
        m_nLastError = VXPROXY_ERR_STATE;
        return;
    }
    // Stops at the first failure like PauseAudioPlay: the ports before it are already reset, the
    // later ones keep their buffers.
    for (int i = 0; i < m_nApInUse; i++) {
        const int nRet = m_pStages->ApStarted() ? m_pStages->ApResetBuf(m_anApPort[i]) : VXPROXY_ERR_AP_NOT_STARTED;
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]play resetbuf[%d:%d] failed,ret:%d", m_nPort, i,
                        m_anApPort[i], nRet);
            m_nLastError = nRet;
            return;
        }
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]play resetbuf[id %d,port %d] ret,ret:%d", m_nPort, i,
                    m_anApPort[i], nRet);
    }
}
