/*
 * Wraps one ALSA stream, capture or playback, opened in non-blocking mode. Open takes the device
 * name from the environment and stores the handle only once the stream is fully set up. Write and
 * Read count in frames, hand stream errors to Recover and try again a limited number of times.
 * When recovery fails they return -1, and the handle stays open until Close.
 */
#include "alsapcm.h"

#include <errno.h>
#include <stdlib.h>

#include <alsa/asoundlib.h>

#include "dectrace.h"

namespace palvex {

CAlsaPcm::~CAlsaPcm()
{
    Close();
}

bool CAlsaPcm::Open(const char *pszSetting, bool bCapture, unsigned int uRate, unsigned int uChannels,
                    unsigned int uBufferMs)
{
    Close();
    const char *pszName = getenv(pszSetting);
    m_strName = pszName != nullptr && *pszName != '\0' ? pszName : "default";
    snd_pcm_t *pPcm = nullptr;
    int nErr = snd_pcm_open(&pPcm, m_strName.c_str(), bCapture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                            SND_PCM_NONBLOCK);
    if (nErr >= 0) {
        // The last argument is the latency in microseconds, so 200 ms is passed as 200000.
        nErr = snd_pcm_set_params(pPcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, uChannels, uRate, 1,
                                  uBufferMs * 1000);
    }
    // Capture is started at once so that samples gather before the first Read; playback gets going
    // through its writes.
    if (nErr >= 0 && bCapture) {
        nErr = snd_pcm_start(pPcm);
    }
    if (nErr < 0) {
        TraceLine(TraceFormat("sound: %s %s: %s", bCapture ? "capture" : "playback", m_strName.c_str(),
                              snd_strerror(nErr)));
        // The device may have opened and then refused the format, so the local handle still needs
        // closing.
        if (pPcm != nullptr) {
            snd_pcm_close(pPcm);
        }
        return false;
    }
    m_pPcm = pPcm;
    m_uRate = uRate;
    m_uChannels = uChannels;
    return true;
}

void CAlsaPcm::Close()
{
    if (m_pPcm != nullptr) {
        snd_pcm_close(m_pPcm);
        m_pPcm = nullptr;
    }
}

bool CAlsaPcm::Recover(int nErr)
{
    if (snd_pcm_recover(m_pPcm, nErr, 1) < 0) {
        return false;
    }
    // Recovery after an over-run leaves the stream prepared but not running, so capture must be
    // started again, while playback restarts with the writes that follow.
    return snd_pcm_stream(m_pPcm) != SND_PCM_STREAM_CAPTURE || snd_pcm_start(m_pPcm) >= 0;
}

long CAlsaPcm::Write(const int16_t *pSamples, unsigned long ulFrames)
{
    if (m_pPcm == nullptr) {
        return -1;
    }
    for (int nTry = 0; nTry < 2; ++nTry) {
        const snd_pcm_sframes_t n = snd_pcm_writei(m_pPcm, pSamples, ulFrames);
        if (n >= 0) {
            return n;
        }
        if (n == -EAGAIN) {
            return 0;
        }
        // an under-run (the stream paused or stalled): start afresh
        if (!Recover(static_cast<int>(n))) {
            return -1;
        }
    }
    // A second failure after a successful recovery counts as nothing taken, not as a lost device.
    return 0;
}

long CAlsaPcm::Read(int16_t *pSamples, unsigned long ulFrames, int nTimeoutMs)
{
    if (m_pPcm == nullptr) {
        return -1;
    }
    unsigned long ulDone = 0;
    // Four passes bound the call, whether they read, wait or recover, so the result can be short
    // or 0. Frames become samples in the pointer: 80 stereo frames done means 160 samples in.
    for (int nTry = 0; ulDone < ulFrames && nTry < 4; ++nTry) {
        snd_pcm_sframes_t n =
            snd_pcm_readi(m_pPcm, pSamples + ulDone * m_uChannels, ulFrames - ulDone);
        if (n > 0) {
            ulDone += static_cast<unsigned long>(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            const int nWait = snd_pcm_wait(m_pPcm, nTimeoutMs);
            if (nWait == 0) {
                break;
            }
            if (nWait > 0) {
                continue;
            }
            n = nWait;
        }
        // an over-run (the reader was late): start afresh
        if (!Recover(static_cast<int>(n))) {
            return -1;
        }
    }
    return static_cast<long>(ulDone);
}

void CAlsaPcm::FreeConfiguration()
{
    snd_config_update_free_global();
}

}  // namespace palvex
