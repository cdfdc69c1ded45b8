// The ALSA back-end: PCM devices by name, non-blocking, six periods of one
// 10 ms frame for output; an under-run is logged and recovered.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "audiodevback.h"

namespace auddev {
namespace {

// Plays and records through alsa-lib PCMs opened by name. The back-end probes a name by opening
// and closing it, then makes a device object, whose Open goes through AlsaOpenPcm and AlsaSetUp.
// Errors while playing or recording go to the class's Failure, which recovers the PCM or closes
// it; once closed, m_pPcm is null and reads and writes report AUDDEV_NOT_STARTED until Open
// succeeds. Objects of the three classes count themselves as users of alsa-lib, and the last one
// to go frees its cached configuration.
const unsigned ALSA_OUT_PERIODS = 6;
// The recording buffer holds about four of the caller's buffers, which is how far a reader can
// fall behind before an over-run.
const unsigned ALSA_IN_PERIODS = 4;

// Guards the count below, as devices may be created and closed on different threads.
std::mutex g_tAlsaUsers;
int g_nAlsaUsers = 0;

// alsa-lib's own complaints (an unknown PCM name) go to our log, not stderr.
void AlsaErrorToLog(const char *szFile, int nLine, const char *szFunction, int nErr, const char *szFormat, ...)
{
    (void)szFile;
    (void)nLine;
    char ach[256];
    va_list ap;
    va_start(ap, szFormat);
    vsnprintf(ach, sizeof(ach), szFormat, ap);
    va_end(ap);
    // Logged at debug level, since AlsaOpenPcm reports a failed open again in its own words.
    Log(8, "alsa-lib %s: %s%s%s\n", szFunction != nullptr ? szFunction : "", ach, nErr != 0 ? ": " : "",
        nErr != 0 ? snd_strerror(nErr) : "");
}

snd_pcm_format_t AlsaFormat(uint16_t wBits)
{
    // What is neither 8 nor 16 counts as 32 bits; SampleBytes has already turned other widths
    // away.
    return wBits == 8 ? SND_PCM_FORMAT_U8 : wBits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S32_LE;
}

// An open PCM with the format, one period of dwPeriodFrames and nPeriods of
// them; its result code.
int AlsaSetUp(snd_pcm_t *pPcm, const TAudDevFormat &tFormat, snd_pcm_uframes_t uPeriod, unsigned nPeriods,
              const std::string &strName)
{
    snd_pcm_hw_params_t *pHw = nullptr;
    // Stack memory, so the early returns have nothing to free.
    snd_pcm_hw_params_alloca(&pHw);
    int nErr = snd_pcm_hw_params_any(pPcm, pHw);
    unsigned nRate = tFormat.dwRate;
    snd_pcm_uframes_t uBuffer = uPeriod * nPeriods;
    int nDir = 0;
    // Names the step under way, so that the single log line below can tell which setting the
    // device refused.
    const char *szStep = "any";
    if (nErr >= 0) {
        szStep = "access";
        nErr = snd_pcm_hw_params_set_access(pPcm, pHw, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (nErr >= 0) {
        szStep = "format";
        nErr = snd_pcm_hw_params_set_format(pPcm, pHw, AlsaFormat(tFormat.wBits));
    }
    if (nErr >= 0) {
        szStep = "channels";
        nErr = snd_pcm_hw_params_set_channels(pPcm, pHw, tFormat.wChannels);
    }
    if (nErr >= 0) {
        szStep = "rate";
        // The exact rate or a failure, as a nearby rate would change the pitch. The period and
        // buffer below may be approximate, since they affect just the timing.
        nErr = snd_pcm_hw_params_set_rate(pPcm, pHw, nRate, 0);
    }
    if (nErr >= 0) {
        szStep = "period";
        // Puts the size the device grants into uPeriod, which the software parameters below then
        // use. The buffer size comes from the period asked for: 480 * 6 = 2880 samples for output
        // at 48000 Hz.
        nErr = snd_pcm_hw_params_set_period_size_near(pPcm, pHw, &uPeriod, &nDir);
    }
    if (nErr >= 0) {
        szStep = "buffer";
        nErr = snd_pcm_hw_params_set_buffer_size_near(pPcm, pHw, &uBuffer);
    }
    if (nErr >= 0) {
        szStep = "hw params";
        nErr = snd_pcm_hw_params(pPcm, pHw);
    }
    if (nErr < 0) {
        Log(1, "audio device %s: %s: %s\n", strName.c_str(), szStep, snd_strerror(nErr));
        return AUDDEV_ERR_OPEN;
    }
    snd_pcm_sw_params_t *pSw = nullptr;
    snd_pcm_sw_params_alloca(&pSw);
    nErr = snd_pcm_sw_params_current(pPcm, pSw);
    if (nErr >= 0) {
        // Output starts with the first frame; no more waits than one period.
        nErr = snd_pcm_sw_params_set_start_threshold(pPcm, pSw, uPeriod);
    }
    if (nErr >= 0) {
        nErr = snd_pcm_sw_params_set_avail_min(pPcm, pSw, uPeriod);
    }
    if (nErr >= 0) {
        nErr = snd_pcm_sw_params(pPcm, pSw);
    }
    if (nErr < 0) {
        Log(1, "audio device %s: sw params: %s\n", strName.c_str(), snd_strerror(nErr));
        return AUDDEV_ERR_OPEN;
    }
    return AUDDEV_OK;
}

int AlsaOpenPcm(const std::string &strName, snd_pcm_stream_t eStream, snd_pcm_t **ppPcm)
{
    int nErr = snd_pcm_open(ppPcm, strName.c_str(), eStream, SND_PCM_NONBLOCK);
    if (nErr < 0) {
        *ppPcm = nullptr;
        Log(nErr == -ENOENT || nErr == -ENODEV ? 2 : 1, "audio device %s: open: %s\n", strName.c_str(),
            snd_strerror(nErr));
        // A busy device exists, so it is kept apart from a missing one; MixChannels relies on the
        // difference.
        return nErr == -EBUSY ? AUDDEV_ERR_OPEN : AUDDEV_ERR_NO_DEVICE;
    }
    return AUDDEV_OK;
}

// After an under-run or a suspend: prepared again, and said so.
bool AlsaRecover(snd_pcm_t *pPcm, int nErr, const std::string &strName, const char *szWhat)
{
    Log(2, "audio device %s: %s (%s), recovering\n", strName.c_str(), szWhat, snd_strerror(nErr));
    // Handles an under-run, a suspend and an interrupted call, and gives other errors back, which
    // count as failed here. The 1 keeps alsa-lib from printing its own message.
    int nRet = snd_pcm_recover(pPcm, nErr, 1);
    if (nRet < 0) {
        Log(1, "audio device %s: recovery failed: %s\n", strName.c_str(), snd_strerror(nRet));
        return false;
    }
    return true;
}

class CAlsaOutput : public IOutput {
public:
    explicit CAlsaOutput(const std::string &strName) : m_strName(strName) { AlsaUserAdd(); }
    ~CAlsaOutput() override
    {
        // Closed before the count is given up, since the last release frees alsa-lib's
        // configuration.
        Close();
        AlsaUserRelease();
    }

    int Open(const TAudDevFormat &tFormat) override
    {
        // The former PCM goes first, as a device still held by this object could answer busy.
        Close();
        int nRet = AlsaOpenPcm(m_strName, SND_PCM_STREAM_PLAYBACK, &m_pPcm);
        if (nRet != AUDDEV_OK) {
            return nRet;
        }
        m_dwSample = SampleBytes(tFormat);
        m_uPeriod = tFormat.dwRate / 100;
        nRet = AlsaSetUp(m_pPcm, tFormat, m_uPeriod, ALSA_OUT_PERIODS, m_strName);
        if (nRet != AUDDEV_OK) {
            Close();
        }
        return nRet;
    }

    int Write(const uint8_t *pby, uint32_t dwBytes) override
    {
        if (m_pPcm == nullptr) {
            return AUDDEV_NOT_STARTED;
        }
        snd_pcm_uframes_t uFrames = dwBytes / m_dwSample;
        // Two rounds, because recovery from an under-run leaves the buffer empty and the same
        // frame then fits. If both rounds fail and recover, the caller is told to try again.
        for (int nTry = 0; nTry < 2; nTry++) {
            snd_pcm_sframes_t nAvail = snd_pcm_avail_update(m_pPcm);
            // A frame is not begun without room for the whole of it, so after AUDDEV_NO_ROOM
            // nothing was written and the caller can offer it again.
            if (nAvail >= 0 && (snd_pcm_uframes_t)nAvail < uFrames) {
                return AUDDEV_NO_ROOM;
            }
            // A negative room is an error code; it is carried on in n so that both calls share the
            // handling below.
            snd_pcm_sframes_t n = nAvail < 0 ? nAvail : snd_pcm_writei(m_pPcm, pby, uFrames);
            if (n == (snd_pcm_sframes_t)uFrames) {
                return AUDDEV_OK;
            }
            if (n >= 0 || n == -EAGAIN) {
                // The room answered was there: the rest goes after a short wait.
                snd_pcm_uframes_t uDone = n > 0 ? (snd_pcm_uframes_t)n : 0;
                // Goes on behind what was taken: of 480 samples of 4 bytes with 300 written, it
                // starts at byte 1200 with 180 left.
                return FinishWrite(pby + uDone * m_dwSample, uFrames - uDone);
            }
            int nRet = Failure((int)n);
            if (nRet != AUDDEV_OK) {
                return nRet;
            }
        }
        return AUDDEV_NO_ROOM;
    }

    int WaitRoom(uint32_t dwMs) override
    {
        if (m_pPcm == nullptr) {
            return AUDDEV_NOT_STARTED;
        }
        snd_pcm_sframes_t nAvail = snd_pcm_avail_update(m_pPcm);
        if (nAvail >= (snd_pcm_sframes_t)m_uPeriod) {
            return AUDDEV_OK;
        }
        if (nAvail < 0) {
            // A recovered under-run leaves an empty buffer, so there is room without waiting.
            return Failure((int)nAvail) == AUDDEV_OK ? AUDDEV_OK : AUDDEV_ERR_NO_DEVICE;
        }
        int n = snd_pcm_wait(m_pPcm, (int)dwMs);
        if (n < 0) {
            return Failure(n) == AUDDEV_OK ? AUDDEV_OK : AUDDEV_ERR_NO_DEVICE;
        }
        return n > 0 ? AUDDEV_OK : AUDDEV_TIMEOUT;
    }

    int DrainState(int *pnState) override
    {
        uint32_t dwQueued = 0;
        // On an error the queue is reported as 0, so a lost device counts as drained.
        const int nRet = Queued(&dwQueued);
        *pnState = dwQueued > 0 ? 1 : 0;
        return nRet;
    }

    int Queued(uint32_t *pdwBytes) override
    {
        *pdwBytes = 0;
        if (m_pPcm == nullptr) {
            return AUDDEV_NOT_STARTED;
        }
        const snd_pcm_state_t eState = snd_pcm_state(m_pPcm);
        if (eState == SND_PCM_STATE_DISCONNECTED) {
            return AUDDEV_ERR_NO_DEVICE;
        }
        snd_pcm_sframes_t nDelay = 0;
        // The prepared state counts too: less than a period written does not start playback, yet
        // it is still queued.
        if ((eState == SND_PCM_STATE_RUNNING || eState == SND_PCM_STATE_PREPARED) &&
            snd_pcm_delay(m_pPcm, &nDelay) == 0 && nDelay > 0) {
            *pdwBytes = static_cast<uint32_t>(nDelay) * m_dwSample;
        }
        return AUDDEV_OK;
    }

    void Close() override
    {
        if (m_pPcm != nullptr) {
            // What was written still reaches the device (a file plug-in writes it out).
            snd_pcm_nonblock(m_pPcm, 0);
            if (snd_pcm_state(m_pPcm) == SND_PCM_STATE_RUNNING) {
                // Blocks until the queue is played, about 60 ms for six full periods. In
                // non-blocking mode it would return at once, hence the switch above.
                snd_pcm_drain(m_pPcm);
            }
            snd_pcm_close(m_pPcm);
            m_pPcm = nullptr;
        }
    }

private:
    int FinishWrite(const uint8_t *pby, snd_pcm_uframes_t uLeft)
    {
        // At most 20 rounds of about 5 ms each, so a stuck device holds the caller for about a
        // tenth of a second and not for good.
        for (int i = 0; uLeft > 0 && i < 20; i++) {
            snd_pcm_wait(m_pPcm, 5);
            snd_pcm_sframes_t n = snd_pcm_writei(m_pPcm, pby, uLeft);
            if (n > 0) {
                pby += (size_t)n * m_dwSample;
                uLeft -= (snd_pcm_uframes_t)n;
            } else if (n != -EAGAIN && Failure((int)n) != AUDDEV_OK) {
                return AUDDEV_ERR_NO_DEVICE;
            }
        }
        return AUDDEV_OK;
    }

    // AUDDEV_OK once recovered; the device is closed when it cannot be.
    int Failure(int nErr)
    {
        // A removed device or a PCM in a bad state is not worth a recovery attempt. The front
        // takes this answer from a write as the loss of its format.
        if (nErr == -ENODEV || nErr == -EBADFD) {
            Log(1, "audio device %s: gone (%s)\n", m_strName.c_str(), snd_strerror(nErr));
            Close();
            return AUDDEV_ERR_NO_DEVICE;
        }
        if (AlsaRecover(m_pPcm, nErr, m_strName, nErr == -EPIPE ? "under-run" : "write failed")) {
            return AUDDEV_OK;
        }
        Close();
        return AUDDEV_NOT_STARTED;
    }

    std::string m_strName;
    snd_pcm_t *m_pPcm = nullptr;
    uint32_t m_dwSample = 0;
    snd_pcm_uframes_t m_uPeriod = 0;
};

class CAlsaInput : public IInput {
public:
    explicit CAlsaInput(const std::string &strName) : m_strName(strName) { AlsaUserAdd(); }
    ~CAlsaInput() override
    {
        Close();
        AlsaUserRelease();
    }

    int Open(const TAudDevFormat &tFormat, uint32_t dwBufferBytes) override
    {
        Close();
        int nRet = AlsaOpenPcm(m_strName, SND_PCM_STREAM_CAPTURE, &m_pPcm);
        if (nRet != AUDDEV_OK) {
            return nRet;
        }
        m_dwSample = SampleBytes(tFormat);
        // One period for each of the caller's buffers: 1920 bytes at 4 bytes a sample are 480, and
        // the whole buffer is asked for at four times that.
        nRet = AlsaSetUp(m_pPcm, tFormat, dwBufferBytes / m_dwSample, ALSA_IN_PERIODS, m_strName);
        // Started here, so that recording begins with the open and not with the first read.
        if (nRet == AUDDEV_OK && snd_pcm_start(m_pPcm) < 0) {
            nRet = AUDDEV_ERR_OPEN;
        }
        if (nRet != AUDDEV_OK) {
            Close();
        }
        return nRet;
    }

    int Read(uint8_t *pby, uint32_t dwBytes, uint32_t *pdwGot, uint32_t dwMs) override
    {
        *pdwGot = 0;
        if (m_pPcm == nullptr) {
            return AUDDEV_NOT_STARTED;
        }
        // Reads first and waits just when nothing has come. Fewer samples than asked for will do,
        // as AudDevInRead goes on until its buffer is full.
        snd_pcm_sframes_t n = snd_pcm_readi(m_pPcm, pby, dwBytes / m_dwSample);
        if (n == -EAGAIN) {
            int nWait = snd_pcm_wait(m_pPcm, (int)dwMs);
            if (nWait <= 0) {
                return nWait == 0 ? AUDDEV_TIMEOUT : Failure(nWait);
            }
            n = snd_pcm_readi(m_pPcm, pby, dwBytes / m_dwSample);
        }
        // A wake-up does not promise data, so a second empty read counts as a timeout.
        if (n == -EAGAIN) {
            return AUDDEV_TIMEOUT;
        }
        if (n < 0) {
            // After a recovery this is AUDDEV_OK with *pdwGot still 0, and the loop in
            // AudDevInRead simply reads again.
            return Failure((int)n);
        }
        *pdwGot = (uint32_t)n * m_dwSample;
        return AUDDEV_OK;
    }

    void Close() override
    {
        if (m_pPcm != nullptr) {
            snd_pcm_close(m_pPcm);
            m_pPcm = nullptr;
        }
    }

private:
    int Failure(int nErr)
    {
        // Recovery from an over-run leaves the PCM prepared but not running, so capture has to be
        // started again.
        if (nErr != -ENODEV && AlsaRecover(m_pPcm, nErr, m_strName, nErr == -EPIPE ? "over-run" : "read failed") &&
            snd_pcm_start(m_pPcm) >= 0) {
            return AUDDEV_OK;
        }
        Close();
        return AUDDEV_ERR_NO_DEVICE;
    }

    std::string m_strName;
    snd_pcm_t *m_pPcm = nullptr;
    uint32_t m_dwSample = 0;
};

class CAlsaBackend : public IBackend {
public:
    CAlsaBackend() { AlsaUserAdd(); }
    ~CAlsaBackend() override { AlsaUserRelease(); }

    int List(bool bOutput, std::vector<TDeviceName> *patNames) override
    {
        patNames->push_back(TDeviceName{"default", "Default"});
        void **ppHints = nullptr;
        // Without hints the default alone is still a valid list, so this is no error.
        if (snd_device_name_hint(-1, "pcm", &ppHints) < 0) {
            return AUDDEV_OK;
        }
        for (void **pp = ppHints; *pp != nullptr; pp++) {
            char *szName = snd_device_name_get_hint(*pp, "NAME");
            char *szDesc = snd_device_name_get_hint(*pp, "DESC");
            char *szIo = snd_device_name_get_hint(*pp, "IOID");
            // No direction given: the device does both.
            bool bWanted = szIo == nullptr || strcmp(szIo, bOutput ? "Output" : "Input") == 0;
            // The default was put first by hand above and would otherwise be listed twice.
            if (szName != nullptr && bWanted && strcmp(szName, "default") != 0) {
                patNames->push_back(TDeviceName{szName, szDesc != nullptr ? szDesc : ""});
            }
            // The hint texts are allocated for the caller and freed one by one; free also takes
            // the null ones.
            free(szName);
            free(szDesc);
            free(szIo);
        }
        snd_device_name_free_hint(ppHints);
        return AUDDEV_OK;
    }

    std::unique_ptr<IOutput> NewOutput(const std::string &strName, int *pnResult) override
    {
        // The probe opens the device for real, so one that exists but is busy fails here with
        // AUDDEV_ERR_OPEN.
        if (!Exists(strName, SND_PCM_STREAM_PLAYBACK, pnResult)) {
            return nullptr;
        }
        return std::unique_ptr<IOutput>(new CAlsaOutput(strName));
    }

    std::unique_ptr<IInput> NewInput(const std::string &strName, int *pnResult) override
    {
        if (!Exists(strName, SND_PCM_STREAM_CAPTURE, pnResult)) {
            return nullptr;
        }
        return std::unique_ptr<IInput>(new CAlsaInput(strName));
    }

    int MixChannels(const std::string &strName, bool bOutput, uint16_t *pwChannels) override
    {
        snd_pcm_t *pPcm = nullptr;
        int nRet = AlsaOpenPcm(strName, bOutput ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, &pPcm);
        *pwChannels = 2;
        if (pPcm == nullptr) {
            // A device busy with another user exists; it is asked again when opened.
            return nRet == AUDDEV_ERR_OPEN ? AUDDEV_OK : nRet;
        }
        snd_pcm_hw_params_t *pHw = nullptr;
        snd_pcm_hw_params_alloca(&pHw);
        unsigned nMin = 0;
        unsigned nMax = 0;
        // Two channels if the device takes them, else its smallest count, held to the 8 that
        // SampleBytes allows: a mono device gives 1, one with 4 to 8 channels gives 4.
        if (snd_pcm_hw_params_any(pPcm, pHw) >= 0 && snd_pcm_hw_params_get_channels_min(pHw, &nMin) >= 0 &&
            snd_pcm_hw_params_get_channels_max(pHw, &nMax) >= 0 && (nMin > 2 || nMax < 2)) {
            *pwChannels = (uint16_t)std::min(nMin, 8u);
        }
        snd_pcm_close(pPcm);
        return AUDDEV_OK;
    }

private:
    // Whether the name opens at all; the format comes later.
    static bool Exists(const std::string &strName, snd_pcm_stream_t eStream, int *pnResult)
    {
        snd_pcm_t *pPcm = nullptr;
        *pnResult = AlsaOpenPcm(strName, eStream, &pPcm);
        if (pPcm != nullptr) {
            snd_pcm_close(pPcm);
        }
        return *pnResult == AUDDEV_OK;
    }
};

} // namespace

// Devices count separately from the back-end, which is gone when the create call returns. They are
// made while it still counts, so the number does not touch zero in between.
void AlsaUserAdd()
{
    std::lock_guard<std::mutex> tGuard(g_tAlsaUsers);
    if (g_nAlsaUsers++ == 0) {
        snd_lib_error_set_handler(AlsaErrorToLog);
    }
}

void AlsaUserRelease()
{
    std::lock_guard<std::mutex> tGuard(g_tAlsaUsers);
    if (--g_nAlsaUsers == 0) {
        // Drops the configuration alsa-lib has cached; the next open loads it afresh.
        snd_config_update_free_global();
    }
}

std::unique_ptr<IBackend> MakeAlsaBackend()
{
    return std::unique_ptr<IBackend>(new CAlsaBackend());
}

} // namespace auddev
