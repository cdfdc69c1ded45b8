// The front of the audio-device layer: handles, software volume, the loopback
// taps, the log and the test seams; the back-ends only move bytes.
#include "audiodev.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "audiodevback.h"

// Turns handle calls into back-end calls: the back-end is chosen from the environment, and the
// device it makes is kept in an output or input handle. Output data runs from AudDevOutWrite
// through the software volume into a scratch buffer, then to the device and, once accepted, into
// the taps registered under that output's name, where AudDevLoopRead fetches it. An output needs a
// format before it takes data, and losing the device in a write clears bFormat. Scripts and taps
// are process-wide maps behind their own mutexes; an output handle has no lock, so calls on one
// must not overlap.
struct TAudDevOut {
    std::string strName;
    std::unique_ptr<auddev::IOutput> pDevice;
    TAudDevFormat tFormat;
    bool bFormat;
    double dFactor; // 1.0: as given
    std::vector<uint8_t> abyScaled;
};

struct TAudDevIn {
    std::unique_ptr<auddev::IInput> pDevice;
    TAudDevFormat tFormat;
    uint32_t dwBufferBytes;
    // Atomic because AudDevInStop sets it while another thread is inside AudDevInRead. Nothing
    // clears it, so an input that was stopped stays stopped.
    std::atomic<bool> bStop{false};
};

namespace {

// Atomic so that a callback can be swapped while other threads log; the reader loads the pointer
// once, then tests and calls that same copy.
std::atomic<PFAudDevLog> g_pfLog{nullptr};
std::atomic<PFAudDevClock> g_pfClock{nullptr};

struct TScript {
    int nAnswer;
    int nCount;
};
std::mutex g_tScriptLock;
// Keyed by the name DeviceName gives, so null and "default" share an entry. A device has one
// script at a time; a new one replaces it.
std::map<std::string, TScript> g_mapScripts;

// One second of the rendered format, oldest bytes dropped beyond it.
struct TTap {
    std::mutex tLock;
    // Zeros until something is rendered; SampleBytes gives 0 for them, which AudDevLoopRead
    // reports as silence.
    TAudDevFormat tFormat{0, 0, 0};
    std::vector<uint8_t> aby;
};
// Guards the map and keeps the taps in it alive while they are filled. Where both locks are
// needed, this one is taken first and the tap's own second.
std::mutex g_tTapLock;
// A multimap, as several loops may listen to one output. The pointers are borrowed from
// TAudDevLoop, whose entry is taken out before it is deleted.
std::multimap<std::string, TTap *> g_mapTaps;

void TapRendered(const std::string &strName, const TAudDevFormat &tFormat, const uint8_t *pby, uint32_t dwBytes)
{
    std::lock_guard<std::mutex> tGuard(g_tTapLock);
    auto tRange = g_mapTaps.equal_range(strName);
    for (auto it = tRange.first; it != tRange.second; ++it) {
        TTap &t = *it->second;
        std::lock_guard<std::mutex> tTapGuard(t.tLock);
        // Comparing bytes works because fields of 4, 2 and 2 bytes leave no padding. Old bytes go
        // on a change, since a block must not mix two formats.
        if (memcmp(&t.tFormat, &tFormat, sizeof(tFormat)) != 0) {
            t.tFormat = tFormat;
            t.aby.clear();
        }
        // At 48000 Hz, two channels and 16 bits the cap is 48000 * 4 = 192000 bytes, a hundred
        // blocks of 10 ms.
        const size_t nCap = (size_t)tFormat.dwRate * auddev::SampleBytes(tFormat);
        t.aby.insert(t.aby.end(), pby, pby + dwBytes);
        if (t.aby.size() > nCap) {
            // Whole samples only, so the blocks stay aligned.
            size_t nDrop = t.aby.size() - nCap;
            // Rounds up to a multiple of the sample size: with 4-byte samples a surplus of 1922
            // drops 1924. The outer remainder leaves a surplus that is already a multiple as it
            // is.
            nDrop += (auddev::SampleBytes(tFormat) - nDrop % auddev::SampleBytes(tFormat)) %
                     auddev::SampleBytes(tFormat);
            t.aby.erase(t.aby.begin(), t.aby.begin() + (ptrdiff_t)std::min(nDrop, t.aby.size()));
        }
    }
}

// Scales whole samples of the format by dFactor, rounding toward zero.
void Scale(const TAudDevFormat &tFormat, double dFactor, const uint8_t *pbyIn, uint8_t *pbyOut, uint32_t dwBytes)
{
    if (tFormat.wBits == 8) {
        for (uint32_t i = 0; i < dwBytes; i++) {
            // Unsigned samples rest at 128, so the distance from it is scaled: 200 at factor 0.5
            // gives 128 + 36 = 164. The factor stays within 0 to 1, so the result fits a byte.
            pbyOut[i] = (uint8_t)(128 + (int)((pbyIn[i] - 128) * dFactor));
        }
    } else if (tFormat.wBits == 16) {
        for (uint32_t i = 0; i + 1 < dwBytes; i += 2) {
            int16_t n = (int16_t)(pbyIn[i] | pbyIn[i + 1] << 8);
            // Bytes are joined and split by hand, so the little-endian layout holds on a host of
            // either byte order and the buffers need no alignment.
            int16_t m = (int16_t)(n * dFactor);
            pbyOut[i] = (uint8_t)(m & 0xFF);
            pbyOut[i + 1] = (uint8_t)((uint16_t)m >> 8);
        }
    } else {
        for (uint32_t i = 0; i + 3 < dwBytes; i += 4) {
            int32_t n = (int32_t)((uint32_t)pbyIn[i] | (uint32_t)pbyIn[i + 1] << 8 | (uint32_t)pbyIn[i + 2] << 16 |
                                  (uint32_t)pbyIn[i + 3] << 24);
            uint32_t m = (uint32_t)(int32_t)(n * dFactor);
            pbyOut[i] = (uint8_t)m;
            pbyOut[i + 1] = (uint8_t)(m >> 8);
            pbyOut[i + 2] = (uint8_t)(m >> 16);
            pbyOut[i + 3] = (uint8_t)(m >> 24);
        }
    }
}

const char *LoopbackCaptureSetting()
{
    const char *sz = getenv("SCENARA_AUDIO_LOOPBACK");
    return sz != nullptr && *sz != '\0' ? sz : nullptr;
}

} // namespace

// One listener: either its tap is registered in g_mapTaps under strOutput, or pCapture is set and
// the tap just carries the capture format. The map holds the tap's address, so the object must not
// move.
struct TAudDevLoop {
    std::string strOutput;
    TTap tTap;
    TAudDevIn *pCapture = nullptr; // a loopback capture device instead of the tap
};

namespace auddev {

void Log(int nLevel, const char *szFormat, ...)
{
    PFAudDevLog pf = g_pfLog.load();
    if (pf == nullptr) {
        return;
    }
    // A longer message is cut at 511 characters.
    char ach[512];
    va_list ap;
    va_start(ap, szFormat);
    vsnprintf(ach, sizeof(ach), szFormat, ap);
    va_end(ap);
    pf(nLevel, ach);
}

bool TestClock(uint64_t *pqwMs)
{
    PFAudDevClock pf = g_pfClock.load();
    if (pf == nullptr) {
        return false;
    }
    *pqwMs = pf();
    return true;
}

// Gives the scripted answer for one step and uses up one count. With AUDDEV_NO_ROOM and a count of
// 2, two writes get that answer, the script is erased and the third write gets AUDDEV_OK; steps it
// is not for pass without using it up.
int ScriptedAnswer(const std::string &strName, EScriptStep eStep)
{
    std::lock_guard<std::mutex> tGuard(g_tScriptLock);
    auto it = g_mapScripts.find(strName);
    if (it == g_mapScripts.end()) {
        return AUDDEV_OK;
    }
    EScriptStep eFor = it->second.nAnswer == AUDDEV_ERR_NO_DEVICE ? SCRIPT_CREATE
                       : it->second.nAnswer == AUDDEV_ERR_OPEN    ? SCRIPT_OPEN
                       : it->second.nAnswer == AUDDEV_SILENT      ? SCRIPT_READ
                                                                  : SCRIPT_WRITE;
    if (eFor != eStep && !(eFor == SCRIPT_CREATE && eStep == SCRIPT_GONE)) {
        return AUDDEV_OK;
    }
    // Copied first, because the erase below invalidates the iterator.
    int nAnswer = it->second.nAnswer;
    if (--it->second.nCount <= 0) {
        g_mapScripts.erase(it);
    }
    return nAnswer;
}

// Bytes of one sample across the channels, 4 for two channels of 16 bits. It is also the check of
// a format: the open and format calls refuse 0, so later divisions by it have a non-zero divisor.
uint32_t SampleBytes(const TAudDevFormat &tFormat)
{
    if ((tFormat.wBits != 8 && tFormat.wBits != 16 && tFormat.wBits != 32) || tFormat.wChannels == 0 ||
        tFormat.wChannels > 8 || tFormat.dwRate < 1000 || tFormat.dwRate > 192000) {
        return 0;
    }
    return (uint32_t)tFormat.wChannels * tFormat.wBits / 8;
}

uint32_t FrameBytes(const TAudDevFormat &tFormat)
{
    // Dividing first keeps a frame at a whole number of samples: 44100 Hz gives 441, and 11025 Hz
    // gives 110 rather than 110.25.
    return tFormat.dwRate / 100 * SampleBytes(tFormat);
}

std::string DeviceName(const char *szName)
{
    return szName != nullptr && *szName != '\0' ? std::string(szName) : std::string("default");
}

// The caller owns the back-end and the create and open calls drop it on return, so a device must
// not depend on the object that made it.
std::unique_ptr<IBackend> MakeBackend()
{
    const char *sz = getenv("SCENARA_AUDIO");
    std::string str = sz != nullptr ? sz : "";
    if (str.empty() || str == "alsa") {
        return MakeAlsaBackend();
    }
    if (str == "null") {
        return MakeFileBackend(std::string(), true);
    }
    // The size test turns away "file:" without a folder, which is then logged as unknown.
    if (str.compare(0, 5, "file:") == 0 && str.size() > 5) {
        return MakeFileBackend(str.substr(5), false);
    }
    Log(1, "audio device: unknown back-end \"%s\" in SCENARA_AUDIO\n", str.c_str());
    return nullptr;
}

} // namespace auddev

using namespace auddev;

void AudDevSetLog(PFAudDevLog pfLog)
{
    g_pfLog = pfLog;
}

void AudDevSetClock(PFAudDevClock pfClock)
{
    g_pfClock = pfClock;
}

int AudDevScript(const char *szName, int nAnswer, int nCount)
{
    // These are the four answers ScriptedAnswer can tie to a step. AUDDEV_NO_ROOM is the one its
    // last branch stands for, so a further answer needs a branch there too.
    if (nAnswer != AUDDEV_ERR_NO_DEVICE && nAnswer != AUDDEV_ERR_OPEN && nAnswer != AUDDEV_NO_ROOM &&
        nAnswer != AUDDEV_SILENT) {
        return AUDDEV_ERR_ARG;
    }
    std::lock_guard<std::mutex> tGuard(g_tScriptLock);
    if (nCount <= 0) {
        g_mapScripts.erase(DeviceName(szName));
    } else {
        g_mapScripts[DeviceName(szName)] = TScript{nAnswer, nCount};
    }
    return AUDDEV_OK;
}

static int ListDevices(bool bOutput, PFAudDevName pfName, void *pContext)
{
    if (pfName == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    std::unique_ptr<IBackend> pBackend = MakeBackend();
    if (!pBackend) {
        return AUDDEV_ERR_NO_DEVICE;
    }
    std::vector<TDeviceName> atNames;
    int nRet = pBackend->List(bOutput, &atNames);
    if (nRet != AUDDEV_OK) {
        return nRet;
    }
    // The strings die with the list on return, so a callback that wants to keep a name has to copy
    // it. Ending the listing early still counts as AUDDEV_OK.
    for (const TDeviceName &t : atNames) {
        if (pfName(t.strName.c_str(), t.strDescription.c_str(), pContext) == 0) {
            break;
        }
    }
    return AUDDEV_OK;
}

int AudDevListOutputs(PFAudDevName pfName, void *pContext)
{
    return ListDevices(true, pfName, pContext);
}

int AudDevListInputs(PFAudDevName pfName, void *pContext)
{
    return ListDevices(false, pfName, pContext);
}

int AudDevMixFormat(const char *szName, int bOutput, TAudDevFormat *ptFormat)
{
    if (ptFormat == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    std::unique_ptr<IBackend> pBackend = MakeBackend();
    if (!pBackend) {
        return AUDDEV_ERR_NO_DEVICE;
    }
    uint16_t wChannels = 0;
    int nRet = pBackend->MixChannels(DeviceName(szName), bOutput != 0, &wChannels);
    if (nRet != AUDDEV_OK) {
        return nRet;
    }
    const char *szRate = getenv("SCENARA_AUDIO_RATE");
    long nRate = szRate != nullptr ? strtol(szRate, nullptr, 10) : 0;
    // Unreadable text parses as 0 and ends in 48000 like other values out of range. The limits are
    // those of SampleBytes, so the rate reported can also be set.
    ptFormat->dwRate = nRate >= 1000 && nRate <= 192000 ? (uint32_t)nRate : 48000;
    ptFormat->wChannels = wChannels;
    ptFormat->wBits = 16;
    return AUDDEV_OK;
}

int AudDevOutCreate(const char *szName, TAudDevOut **ppOut)
{
    if (ppOut == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    *ppOut = nullptr;
    std::unique_ptr<IBackend> pBackend = MakeBackend();
    if (!pBackend) {
        return AUDDEV_ERR_NO_DEVICE;
    }
    TAudDevOut *p = new (std::nothrow) TAudDevOut();
    if (p == nullptr) {
        return AUDDEV_ERR_NO_MEMORY;
    }
    p->strName = DeviceName(szName);
    int nRet = AUDDEV_OK;
    p->pDevice = pBackend->NewOutput(p->strName, &nRet);
    if (!p->pDevice) {
        delete p;
        // A null device is a failure even if the back-end left the result at AUDDEV_OK.
        return nRet != AUDDEV_OK ? nRet : AUDDEV_ERR_NO_DEVICE;
    }
    p->tFormat = TAudDevFormat{0, 0, 0};
    p->bFormat = false;
    p->dFactor = 1.0;
    *ppOut = p;
    return AUDDEV_OK;
}

int AudDevOutSetFormat(TAudDevOut *pOut, const TAudDevFormat *ptFormat)
{
    if (pOut == nullptr || ptFormat == nullptr || SampleBytes(*ptFormat) == 0) {
        return AUDDEV_ERR_ARG;
    }
    // Setting the same format again leaves the device alone, so sound that is playing is not
    // interrupted.
    if (pOut->bFormat && memcmp(&pOut->tFormat, ptFormat, sizeof(*ptFormat)) == 0) {
        return AUDDEV_OK;
    }
    // Cleared before the attempt, because the ALSA device closes its former PCM on opening; after
    // a failure the old format no longer holds.
    pOut->bFormat = false;
    int nRet = pOut->pDevice->Open(*ptFormat);
    if (nRet != AUDDEV_OK) {
        Log(1, "audio device %s: open at %u Hz, %u channels, %u bits failed: %d\n", pOut->strName.c_str(),
            ptFormat->dwRate, ptFormat->wChannels, ptFormat->wBits, nRet);
        return nRet;
    }
    pOut->tFormat = *ptFormat;
    pOut->bFormat = true;
    return AUDDEV_OK;
}

// Creates and sets the format in one step. When either fails nothing is left behind and *ppOut is
// null, but a bad argument is refused before *ppOut is touched.
int AudDevOutOpen(const char *szName, const TAudDevFormat *ptFormat, TAudDevOut **ppOut)
{
    if (ppOut == nullptr || ptFormat == nullptr || SampleBytes(*ptFormat) == 0) {
        return AUDDEV_ERR_ARG;
    }
    int nRet = AudDevOutCreate(szName, ppOut);
    if (nRet == AUDDEV_OK) {
        nRet = AudDevOutSetFormat(*ppOut, ptFormat);
        if (nRet != AUDDEV_OK) {
            AudDevOutClose(*ppOut);
            *ppOut = nullptr;
        }
    }
    return nRet;
}

uint32_t AudDevOutFrameBytes(const TAudDevOut *pOut)
{
    return pOut != nullptr && pOut->bFormat ? FrameBytes(pOut->tFormat) : 0;
}

int AudDevOutWrite(TAudDevOut *pOut, const void *pPcm, uint32_t dwBytes)
{
    if (pOut == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    if (!pOut->bFormat) {
        return AUDDEV_NOT_STARTED;
    }
    const uint32_t dwSample = SampleBytes(pOut->tFormat);
    // One frame at most, which is 480 * 4 = 1920 bytes for 48000 Hz, two channels and 16 bits.
    if (dwBytes == 0 || dwBytes % dwSample != 0 || dwBytes > FrameBytes(pOut->tFormat)) {
        return AUDDEV_ERR_ARG;
    }
    // Kept in the handle so that its memory is reused from frame to frame. The caller's data stays
    // unscaled, so after AUDDEV_NO_ROOM the same data can be offered again.
    pOut->abyScaled.resize(dwBytes);
    uint8_t *pby = pOut->abyScaled.data();
    if (pPcm == nullptr) {
        memset(pby, pOut->tFormat.wBits == 8 ? 0x80 : 0, dwBytes);
    } else if (pOut->dFactor != 1.0) {
        Scale(pOut->tFormat, pOut->dFactor, static_cast<const uint8_t *>(pPcm), pby, dwBytes);
    } else {
        memcpy(pby, pPcm, dwBytes);
    }
    int nRet = pOut->pDevice->Write(pby, dwBytes);
    if (nRet == AUDDEV_OK) {
        // Done after the device accepted the frame; otherwise one refused for lack of room and
        // offered again would be in the taps twice.
        TapRendered(pOut->strName, pOut->tFormat, pby, dwBytes);
    } else if (nRet == AUDDEV_NOT_STARTED || nRet == AUDDEV_ERR_NO_DEVICE) {
        // Lost after a failure: the next format set opens it again.
        pOut->bFormat = false;
    }
    return nRet;
}

int AudDevOutWaitRoom(TAudDevOut *pOut, uint32_t dwMs)
{
    if (pOut == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    return pOut->bFormat ? pOut->pDevice->WaitRoom(dwMs) : AUDDEV_NOT_STARTED;
}

int AudDevOutDrainState(TAudDevOut *pOut, int *pnState)
{
    if (pOut == nullptr || pnState == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    if (!pOut->bFormat) {
        *pnState = 0;
        return AUDDEV_NOT_STARTED;
    }
    return pOut->pDevice->DrainState(pnState);
}

int AudDevOutQueued(TAudDevOut *pOut, uint32_t *pdwBytes)
{
    if (pOut == nullptr || pdwBytes == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    *pdwBytes = 0;
    if (!pOut->bFormat) {
        return AUDDEV_NOT_STARTED;
    }
    return pOut->pDevice->Queued(pdwBytes);
}

int AudDevOutSetLevel(TAudDevOut *pOut, uint32_t dwLevel)
{
    if (pOut == nullptr || dwLevel > 65535) {
        return AUDDEV_ERR_ARG;
    }
    // Linear in amplitude: 65535 gives exactly 1.0, which skips the scaling, 32768 about half, and
    // 0 silence.
    pOut->dFactor = dwLevel / 65535.0;
    return AUDDEV_OK;
}

int AudDevOutSetAttenuation(TAudDevOut *pOut, int32_t nCentiDb)
{
    if (pOut == nullptr || nCentiDb > 0 || nCentiDb < -10000) {
        return AUDDEV_ERR_ARG;
    }
    // Decibels of amplitude, hence 20 * 100 as the divisor: -600 gives about 0.5 and -2000 gives
    // 0.1. The lowest value is full silence, where the formula would leave 0.00001.
    pOut->dFactor = nCentiDb <= -10000 ? 0.0 : pow(10.0, nCentiDb / 2000.0);
    return AUDDEV_OK;
}

void AudDevOutClose(TAudDevOut *pOut)
{
    if (pOut != nullptr) {
        pOut->pDevice->Close();
        delete pOut;
    }
}

int AudDevInOpen(const char *szName, const TAudDevFormat *ptFormat, uint32_t dwBufferBytes, TAudDevIn **ppIn)
{
    if (ppIn == nullptr || ptFormat == nullptr || SampleBytes(*ptFormat) == 0 || dwBufferBytes == 0 ||
        dwBufferBytes % SampleBytes(*ptFormat) != 0) {
        return AUDDEV_ERR_ARG;
    }
    *ppIn = nullptr;
    std::unique_ptr<IBackend> pBackend = MakeBackend();
    if (!pBackend) {
        return AUDDEV_ERR_NO_DEVICE;
    }
    int nRet = AUDDEV_OK;
    std::unique_ptr<IInput> pDevice = pBackend->NewInput(DeviceName(szName), &nRet);
    if (!pDevice) {
        return nRet != AUDDEV_OK ? nRet : AUDDEV_ERR_NO_DEVICE;
    }
    nRet = pDevice->Open(*ptFormat, dwBufferBytes);
    if (nRet != AUDDEV_OK) {
        Log(1, "audio input %s: open failed: %d\n", DeviceName(szName).c_str(), nRet);
        pDevice->Close();
        return nRet;
    }
    // The handle is allocated when the device is already open, so a failure here has to close the
    // device first.
    TAudDevIn *p = new (std::nothrow) TAudDevIn();
    if (p == nullptr) {
        pDevice->Close();
        return AUDDEV_ERR_NO_MEMORY;
    }
    p->pDevice = std::move(pDevice);
    p->tFormat = *ptFormat;
    p->dwBufferBytes = dwBufferBytes;
    *ppIn = p;
    return AUDDEV_OK;
}

// Collects pieces from the device until one buffer is full. Once the arguments are accepted,
// *pdwBytes is set whatever the result, so part of a buffer is reported along with the reason it
// ended.
int AudDevInRead(TAudDevIn *pIn, void *pBuffer, uint32_t *pdwBytes, uint32_t dwTimeoutMs)
{
    if (pIn == nullptr || pBuffer == nullptr || pdwBytes == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    uint8_t *pby = static_cast<uint8_t *>(pBuffer);
    uint32_t dwGot = 0;
    uint32_t dwWaited = 0;
    // Short waits, so that a stop is seen within a few milliseconds.
    const uint32_t STEP_MS = 5;
    while (dwGot < pIn->dwBufferBytes) {
        if (pIn->bStop.load()) {
            *pdwBytes = dwGot;
            return dwGot > 0 ? AUDDEV_SHORT_READ : AUDDEV_STOPPED;
        }
        // The last step takes what is left: 12 ms are waited as 5, 5 and 2. The inner minimum
        // keeps the subtraction from wrapping, and a timeout of 0 reads without waiting.
        uint32_t dwStep = std::min(STEP_MS, dwTimeoutMs - std::min(dwWaited, dwTimeoutMs));
        uint32_t dwMore = 0;
        int nRet = pIn->pDevice->Read(pby + dwGot, pIn->dwBufferBytes - dwGot, &dwMore, dwStep);
        dwGot += dwMore;
        if (nRet == AUDDEV_TIMEOUT) {
            // Just the steps that ran out are counted, so a device that keeps delivering is not
            // cut off.
            dwWaited += dwStep;
            if (dwWaited >= dwTimeoutMs) {
                *pdwBytes = dwGot;
                return AUDDEV_TIMEOUT;
            }
        } else if (nRet != AUDDEV_OK) {
            *pdwBytes = dwGot;
            return nRet;
        }
    }
    *pdwBytes = dwGot;
    return AUDDEV_OK;
}

void AudDevInStop(TAudDevIn *pIn)
{
    if (pIn != nullptr) {
        pIn->bStop = true;
    }
}

void AudDevInClose(TAudDevIn *pIn)
{
    if (pIn != nullptr) {
        pIn->pDevice->Close();
        delete pIn;
    }
}

int AudDevLoopOpen(const char *szOutputName, TAudDevLoop **ppLoop)
{
    if (ppLoop == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    *ppLoop = nullptr;
    TAudDevLoop *p = new (std::nothrow) TAudDevLoop();
    if (p == nullptr) {
        return AUDDEV_ERR_NO_MEMORY;
    }
    p->strOutput = DeviceName(szOutputName);
    if (const char *szCapture = LoopbackCaptureSetting()) {
        // The loopback card's capture side carries what the whole machine plays.
        const TAudDevFormat tFormat = {48000, 2, 16};
        // One 10 ms frame per buffer, 480 * 4 = 1920 bytes, the block length a tap has at this
        // format.
        int nRet = AudDevInOpen(szCapture, &tFormat, FrameBytes(tFormat), &p->pCapture);
        if (nRet != AUDDEV_OK) {
            delete p;
            return nRet;
        }
        p->tTap.tFormat = tFormat;
    } else {
        std::lock_guard<std::mutex> tGuard(g_tTapLock);
        // From here on a rendering thread can reach the tap, so it is registered when the object
        // is complete.
        g_mapTaps.emplace(p->strOutput, &p->tTap);
    }
    *ppLoop = p;
    return AUDDEV_OK;
}

int AudDevLoopRead(TAudDevLoop *pLoop, void *pBuffer, uint32_t dwCapacity, uint32_t *pdwBytes,
                   TAudDevFormat *ptFormat)
{
    if (pLoop == nullptr || pBuffer == nullptr || pdwBytes == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    *pdwBytes = 0;
    if (pLoop->pCapture != nullptr) {
        if (dwCapacity < FrameBytes(pLoop->tTap.tFormat)) {
            return AUDDEV_ERR_ARG;
        }
        int nRet = AudDevInRead(pLoop->pCapture, pBuffer, pdwBytes, 20);
        if (ptFormat != nullptr) {
            *ptFormat = pLoop->tTap.tFormat;
        }
        return nRet == AUDDEV_OK ? AUDDEV_OK : nRet == AUDDEV_TIMEOUT ? AUDDEV_SILENT : nRet;
    }
    TTap &t = pLoop->tTap;
    std::lock_guard<std::mutex> tGuard(t.tLock);
    // Set before the checks below, so a caller whose buffer is too small learns the format and can
    // work out the size.
    if (ptFormat != nullptr) {
        *ptFormat = t.tFormat;
    }
    const uint32_t dwFrame = SampleBytes(t.tFormat) != 0 ? FrameBytes(t.tFormat) : 0;
    if (dwFrame == 0 || t.aby.size() < dwFrame) {
        return AUDDEV_SILENT;
    }
    // Tested before anything is removed, so the block is still there for a call with enough room.
    if (dwCapacity < dwFrame) {
        return AUDDEV_ERR_ARG;
    }
    memcpy(pBuffer, t.aby.data(), dwFrame);
    t.aby.erase(t.aby.begin(), t.aby.begin() + dwFrame);
    *pdwBytes = dwFrame;
    return AUDDEV_OK;
}

void AudDevLoopClose(TAudDevLoop *pLoop)
{
    if (pLoop == nullptr) {
        return;
    }
    if (pLoop->pCapture != nullptr) {
        AudDevInClose(pLoop->pCapture);
    } else {
        std::lock_guard<std::mutex> tGuard(g_tTapLock);
        auto tRange = g_mapTaps.equal_range(pLoop->strOutput);
        for (auto it = tRange.first; it != tRange.second; ++it) {
            // Found by address, as other loops may have the same output name.
            if (it->second == &pLoop->tTap) {
                g_mapTaps.erase(it);
                break;
            }
        }
    }
    // The tap is out of the map by now, and TapRendered fills taps under the map's lock, so no
    // write can still be using it.
    delete pLoop;
}

namespace {
struct TDsEnum {
    PFAudDevDsEnum pf;
    void *pContext;
    bool bStopped;
};

int DsEnumOne(const char *szName, const char *szDescription, void *pContext)
{
    TDsEnum *pt = static_cast<TDsEnum *>(pContext);
    // The default device answers with the empty text, as a primary device has no id.
    const char *szText = strcmp(szName, "default") == 0 ? "" : szName;
    if (pt->pf(szText, szDescription, pt->pContext) == 0) {
        pt->bStopped = true;
        return 0;
    }
    return 1;
}
} // namespace

int DirectSoundEnumerateW(PFAudDevDsEnum pfCallback, void *pContext)
{
    if (pfCallback == nullptr) {
        return AUDDEV_ERR_ARG;
    }
    // May live on the stack, as the listing makes its callbacks before it returns.
    TDsEnum t = {pfCallback, pContext, false};
    return AudDevListOutputs(DsEnumOne, &t);
}

int DirectSoundCreate(const char *szGuidText, TAudDevOut **ppOut, void *pUnused)
{
    (void)pUnused;
    return AudDevOutCreate(szGuidText, ppOut);
}
