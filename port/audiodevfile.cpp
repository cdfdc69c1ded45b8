// The file and null back-ends: outputs into raw PCM files (or nowhere),
// inputs from WAV or raw files and then silence. With a test clock an output
// plays its six frames of buffer in time; without one it takes every frame.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "audiodevback.h"

namespace auddev {
namespace {

// Simulates audio devices for tests without sound hardware. The backend checks a name against the
// device list, then hands out an output that writes PCM to a file or an input that reads one. Both
// sides ask ScriptedAnswer at set steps, so a test can make an open, a write or a read fail on
// cue. Buffer fill and capture progress are not kept by a thread but worked out from the test
// clock whenever a method looks.
const uint32_t FILE_PERIODS = 6;

// Starts with "default" and adds the comma-separated names of the variable, skipping empty and
// repeated ones: "a,,b,a" gives default, a, b. Spaces are not trimmed. The environment is read
// again on every call.
std::vector<std::string> FileDeviceNames()
{
    std::vector<std::string> astr{"default"};
    const char *sz = getenv("SCENARA_AUDIO_DEVICES");
    std::string strList = sz != nullptr ? sz : "";
    size_t nStart = 0;
    while (nStart <= strList.size()) {
        size_t nEnd = strList.find(',', nStart);
        if (nEnd == std::string::npos) {
            nEnd = strList.size();
        }
        std::string str = strList.substr(nStart, nEnd - nStart);
        if (!str.empty() && std::find(astr.begin(), astr.end(), str) == astr.end()) {
            astr.push_back(str);
        }
        nStart = nEnd + 1;
    }
    return astr;
}

void SleepMs(uint32_t dwMs)
{
    struct timespec t = {(time_t)(dwMs / 1000), (long)(dwMs % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// An empty path means no file: the bytes are dropped while the timing works as usual. So m_bOpen,
// not m_pf, tells whether the output is open.
class CFileOutput : public IOutput {
public:
    CFileOutput(const std::string &strName, const std::string &strPath) : m_strName(strName), m_strPath(strPath) {}
    ~CFileOutput() override { Close(); }

    int Open(const TAudDevFormat &tFormat) override
    {
        // Closing first makes a second Open legal and leaves the output closed if a later step
        // fails.
        Close();
        if (ScriptedAnswer(m_strName, SCRIPT_OPEN) != AUDDEV_OK) {
            return AUDDEV_ERR_OPEN;
        }
        if (!m_strPath.empty()) {
            // The first open starts the file; a format change goes on in it.
            m_pf = fopen(m_strPath.c_str(), m_bStarted ? "ab" : "wb");
            if (m_pf == nullptr) {
                Log(1, "audio file output %s: %s\n", m_strPath.c_str(), strerror(errno));
                return AUDDEV_ERR_OPEN;
            }
            m_bStarted = true;
        }
        m_dwFrame = FrameBytes(tFormat);
        m_qwHeldUs = 0;
        TestClock(&m_qwLastMs);
        m_bOpen = true;
        return AUDDEV_OK;
    }

    int Write(const uint8_t *pby, uint32_t dwBytes) override
    {
        if (!m_bOpen) {
            return AUDDEV_NOT_STARTED;
        }
        // A scripted failure looks the same to the caller as a full buffer. The script is asked
        // first, so its step is consulted even when there is no room.
        if (ScriptedAnswer(m_strName, SCRIPT_WRITE) != AUDDEV_OK || !HasRoom()) {
            return AUDDEV_NO_ROOM;
        }
        if (m_pf != nullptr && (fwrite(pby, 1, dwBytes, m_pf) != dwBytes || fflush(m_pf) != 0)) {
            return AUDDEV_ERR_IO;
        }
        uint64_t qwMs;
        if (TestClock(&qwMs)) {
            // The buffer is counted in microseconds, with m_dwFrame bytes worth 10000. For 16-bit
            // stereo at 48 kHz a frame is 1920 bytes, so writing 960 adds 5000.
            m_qwHeldUs += (uint64_t)dwBytes * 10000 / m_dwFrame;
        }
        return AUDDEV_OK;
    }

    int WaitRoom(uint32_t dwMs) override
    {
        // Room is checked before the limit, so a dwMs of 0 still makes one check. Each turn sleeps
        // a real millisecond, while room appears when the test clock moves.
        for (uint32_t i = 0;; i++) {
            if (HasRoom()) {
                return AUDDEV_OK;
            }
            if (i >= dwMs) {
                return AUDDEV_TIMEOUT;
            }
            SleepMs(1);
        }
    }

    int DrainState(int *pnState) override
    {
        Played();
        *pnState = m_qwHeldUs > 0 ? 1 : 0;
        return AUDDEV_OK;
    }

    int Queued(uint32_t *pdwBytes) override
    {
        Played();
        *pdwBytes = static_cast<uint32_t>(m_qwHeldUs * m_dwFrame / 10000);
        return AUDDEV_OK;
    }

    void Close() override
    {
        if (m_pf != nullptr) {
            fclose(m_pf);
            m_pf = nullptr;
        }
        m_bOpen = false;
    }

private:
    // What the clock has played since the last look leaves the buffer.
    void Played()
    {
        // With the last look at 100 ms, the clock now at 125 ms and 60000 us held, 35000 us
        // remain. A clock that stands still or steps back plays nothing, and m_qwLastMs keeps the
        // later time so that no span is counted twice.
        uint64_t qwMs;
        if (!TestClock(&qwMs)) {
            m_qwHeldUs = 0;
            return;
        }
        uint64_t qwPassedUs = qwMs > m_qwLastMs ? (qwMs - m_qwLastMs) * 1000 : 0;
        m_qwLastMs = std::max(qwMs, m_qwLastMs);
        m_qwHeldUs = m_qwHeldUs > qwPassedUs ? m_qwHeldUs - qwPassedUs : 0;
    }
    bool HasRoom()
    {
        Played();
        return m_qwHeldUs + 10000 <= FILE_PERIODS * 10000;
    }

    std::string m_strName;
    std::string m_strPath;
    FILE *m_pf = nullptr;
    bool m_bOpen = false;
    // Survives Close, so that reopening appends instead of truncating.
    bool m_bStarted = false;
    uint32_t m_dwFrame = 0;
    uint64_t m_qwHeldUs = 0;
    uint64_t m_qwLastMs = 0;
};

class CFileInput : public IInput {
public:
    explicit CFileInput(const std::string &strFolder, const std::string &strName)
        : m_strFolder(strFolder), m_strName(strName)
    {
    }
    ~CFileInput() override { Close(); }

    int Open(const TAudDevFormat &tFormat, uint32_t dwBufferBytes) override
    {
        (void)dwBufferBytes;
        if (ScriptedAnswer(m_strName, SCRIPT_OPEN) != AUDDEV_OK) {
            return AUDDEV_ERR_OPEN;
        }
        // Unsigned 8-bit PCM has its zero level at 0x80; wider signed samples rest at 0.
        m_bySilence = tFormat.wBits == 8 ? 0x80 : 0;
        m_tFormat = tFormat;
        m_bPaced = TestClock(&m_qwStartMs);
        m_bGone = false;
        m_qwDelivered = 0;
        if (m_strFolder.empty()) {
            return AUDDEV_OK;
        }
        std::string strBase = m_strFolder + "/" + m_strName;
        // A WAV file is preferred over a raw one. With neither, the open still succeeds and Read
        // delivers silence.
        m_pf = fopen((strBase + ".wav").c_str(), "rb");
        if (m_pf != nullptr) {
            SkipToWavData();
        } else {
            m_pf = fopen((strBase + ".raw").c_str(), "rb");
        }
        return AUDDEV_OK;
    }

    int Read(uint8_t *pby, uint32_t dwBytes, uint32_t *pdwGot, uint32_t dwMs) override
    {
        *pdwGot = 0;
        if (m_bGone) {
            return AUDDEV_ERR_NO_DEVICE;
        }
        uint32_t dwWant = dwBytes;
        if (m_bPaced) {
            uint64_t qwNow = m_qwStartMs;
            TestClock(&qwNow);
            const uint32_t dwSample = SampleBytes(m_tFormat);
            // The amount due is computed from the whole time since Open, so rounding does not add
            // up over the reads. Multiplying by dwSample last keeps it to whole samples: 15 ms of
            // 16-bit mono at 44100 Hz is 661 samples, 1322 bytes.
            const uint64_t qwDue = (qwNow > m_qwStartMs ? qwNow - m_qwStartMs : 0) * m_tFormat.dwRate / 1000 * dwSample;
            const uint64_t qwLeft = qwDue > m_qwDelivered ? qwDue - m_qwDelivered : 0;
            dwWant = (uint32_t)std::min<uint64_t>(dwBytes, qwLeft);
            if (dwWant == 0) {
                // Loss of the device is asked for once the audio due has been read, and it sticks
                // until the next Open.
                m_bGone = m_bGone || ScriptedAnswer(m_strName, SCRIPT_GONE) == AUDDEV_ERR_NO_DEVICE;
                if (m_bGone) {
                    return AUDDEV_ERR_NO_DEVICE;
                }
                SleepMs(dwMs);
                return AUDDEV_TIMEOUT;
            }
        }
        size_t n = m_pf != nullptr ? fread(pby, 1, dwWant, m_pf) : 0;
        memset(pby + n, m_bySilence, dwWant - n);
        m_qwDelivered += dwWant;
        *pdwGot = dwWant;
        // The file position and m_qwDelivered have already moved on, so a silent answer replaces
        // this stretch of audio rather than delaying it.
        if (ScriptedAnswer(m_strName, SCRIPT_READ) == AUDDEV_SILENT) {
            memset(pby, m_bySilence, dwWant);
            return AUDDEV_SILENT;
        }
        return AUDDEV_OK;
    }

    void Close() override
    {
        if (m_pf != nullptr) {
            fclose(m_pf);
            m_pf = nullptr;
        }
    }

private:
    // To the payload of the 'data' chunk; a file that is no WAV reads as silence.
    void SkipToWavData()
    {
        // Chunks before the data, the format one included, are skipped unread: the samples must
        // already match the format given to Open. On failure Close leaves m_pf null, which Read
        // treats as silence.
        uint8_t aby[12];
        if (fread(aby, 1, 12, m_pf) != 12 || memcmp(aby, "RIFF", 4) != 0 || memcmp(aby + 8, "WAVE", 4) != 0) {
            Close();
            return;
        }
        uint8_t abyChunk[8];
        while (fread(abyChunk, 1, 8, m_pf) == 8) {
            uint32_t dwSize = abyChunk[4] | abyChunk[5] << 8 | abyChunk[6] << 16 | (uint32_t)abyChunk[7] << 24;
            if (memcmp(abyChunk, "data", 4) == 0) {
                return;
            }
            // RIFF pads chunks to an even length, so a size of 5 skips 6 bytes.
            if (fseek(m_pf, (long)dwSize + (dwSize & 1), SEEK_CUR) != 0) {
                break;
            }
        }
        Close();
    }

    std::string m_strFolder;
    std::string m_strName;
    FILE *m_pf = nullptr;
    uint8_t m_bySilence = 0;
    TAudDevFormat m_tFormat = {0, 0, 0};
    bool m_bPaced = false;
    bool m_bGone = false;
    uint64_t m_qwStartMs = 0;
    uint64_t m_qwDelivered = 0;
};

class CFileBackend : public IBackend {
public:
    CFileBackend(const std::string &strFolder, bool bDiscard) : m_strFolder(strFolder), m_bDiscard(bDiscard) {}

    int List(bool bOutput, std::vector<TDeviceName> *patNames) override
    {
        (void)bOutput;
        for (const std::string &str : FileDeviceNames()) {
            patNames->push_back(TDeviceName{str, m_bDiscard ? "null device " + str : "file device " + str});
        }
        return AUDDEV_OK;
    }

    std::unique_ptr<IOutput> NewOutput(const std::string &strName, int *pnResult) override
    {
        if (!Exists(strName, pnResult)) {
            return nullptr;
        }
        std::string strPath = m_bDiscard ? std::string() : m_strFolder + "/" + strName + ".pcm";
        return std::unique_ptr<IOutput>(new CFileOutput(strName, strPath));
    }

    std::unique_ptr<IInput> NewInput(const std::string &strName, int *pnResult) override
    {
        if (!Exists(strName, pnResult)) {
            return nullptr;
        }
        return std::unique_ptr<IInput>(new CFileInput(m_bDiscard ? std::string() : m_strFolder, strName));
    }

    int MixChannels(const std::string &strName, bool bOutput, uint16_t *pwChannels) override
    {
        (void)bOutput;
        int nRet = AUDDEV_OK;
        if (!Exists(strName, &nRet)) {
            return nRet;
        }
        const char *sz = getenv("SCENARA_AUDIO_CHANNELS");
        // Text that is not a number parses as 0 and, like a value outside 1 to 8, gives stereo:
        // "6" yields 6, "12" yields 2.
        long n = sz != nullptr ? strtol(sz, nullptr, 10) : 0;
        *pwChannels = n >= 1 && n <= 8 ? (uint16_t)n : 2;
        return AUDDEV_OK;
    }

private:
    // The common gate of NewOutput, NewInput and MixChannels. The script is asked only for a
    // listed name, and *pnResult is written only on failure.
    bool Exists(const std::string &strName, int *pnResult)
    {
        std::vector<std::string> astr = FileDeviceNames();
        if (std::find(astr.begin(), astr.end(), strName) == astr.end() ||
            ScriptedAnswer(strName, SCRIPT_CREATE) != AUDDEV_OK) {
            *pnResult = AUDDEV_ERR_NO_DEVICE;
            return false;
        }
        return true;
    }

    std::string m_strFolder;
    bool m_bDiscard;
};

} // namespace

std::unique_ptr<IBackend> MakeFileBackend(const std::string &strFolder, bool bDiscard)
{
    return std::unique_ptr<IBackend>(new CFileBackend(strFolder, bDiscard));
}

} // namespace auddev
