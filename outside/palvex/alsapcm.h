/* The sound device of the library: one ALSA PCM, 16-bit mono or more at a
 * fixed rate, without waiting inside ALSA (the callers pace themselves:
 * a live stream gives the output its pace, a clock the capture's). */
#ifndef PALVEX_ALSAPCM_H
#define PALVEX_ALSAPCM_H

#include <stdint.h>

#include <string>

struct _snd_pcm;

namespace palvex {

class CAlsaPcm {
public:
    CAlsaPcm() = default;
    ~CAlsaPcm();
    CAlsaPcm(const CAlsaPcm &) = delete;
    CAlsaPcm &operator=(const CAlsaPcm &) = delete;

    /* The device named by the setting (environment) pszSetting, "default"
     * when it is unset or empty; false when it does not open in this form. */
    bool Open(const char *pszSetting, bool bCapture, unsigned int uRate, unsigned int uChannels,
              unsigned int uBufferMs);
    bool IsOpen() const { return m_pPcm != nullptr; }
    void Close();
    unsigned int Rate() const { return m_uRate; }
    unsigned int Channels() const { return m_uChannels; }
    /* Frames the device takes now (what does not fit is the caller's to keep
     * or drop); -1 when the device went away. */
    long Write(const int16_t *pSamples, unsigned long ulFrames);
    /* Up to ulFrames frames read, waiting at most nTimeoutMs; -1 when the
     * device went away. */
    long Read(int16_t *pSamples, unsigned long ulFrames, int nTimeoutMs);

    /* ALSA keeps its parsed configuration for the process: freed when the
     * library's last user goes, so that nothing is left behind. */
    static void FreeConfiguration();

private:
    bool Recover(int nErr);

    _snd_pcm *m_pPcm = nullptr;
    std::string m_strName;
    unsigned int m_uRate = 0;
    unsigned int m_uChannels = 0;
};

}  // namespace palvex

#endif
