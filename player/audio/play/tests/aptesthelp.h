// What the play stream's tests share: PCM frames, the engine log as lines,
// a record of the play thread's waits, polling with a bound.
#ifndef RENDIX_AUDIO_PLAY_TESTS_APTESTHELP_H
#define RENDIX_AUDIO_PLAY_TESTS_APTESTHELP_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/play/apstream.h"
#include "core/util/rdxlogtap.h"
#include "filebytes.h"
#include "rdxlog.h"
#include "toolrun.h"

// A PCM frame record over the caller's bytes.
inline __tVXFrameInfo APTestFrame(std::vector<uint8_t> &aby, uint32_t dwRate, uint16_t wChannels, uint16_t wBits,
                                  int32_t nId = 0, uint64_t qwRawTs = 0)
{
    __tVXFrameInfo t;
    memset(&t, 0, sizeof(t));
    t.pData = aby.data();
    t.dwDataLen = static_cast<uint32_t>(aby.size());
    t.dwDataKind = RDX_DATA_PCM;
    t.nFrameID = nId;
    t.qwRawTimeStamp = qwRawTs;
    t.wFrameRate = wChannels;
    t.wWidth = wBits;
    t.wHeight = static_cast<uint16_t>(dwRate);
    return t;
}

// Bytes counting up from nFrom, so that any misplaced byte shows.
inline std::vector<uint8_t> APTestPattern(size_t nBytes, size_t nFrom = 0)
{
    std::vector<uint8_t> aby(nBytes);
    for (size_t i = 0; i < nBytes; i++) {
        aby[i] = static_cast<uint8_t>((nFrom + i) * 7 + (nFrom + i) / 251);
    }
    return aby;
}

// Every engine log line while it lives; nothing is printed.
class CAPTestLog {
public:
    CAPTestLog()
    {
        RdxConfigLog(RDX_LOG_CONSOLE, RDX_LOG_ERROR | RDX_LOG_WARN | RDX_LOG_INFO | RDX_LOG_DEBUG, nullptr, 0, 0);
        RdxLogSetTap(OnLine, this);
    }
    ~CAPTestLog()
    {
        RdxLogSetTap(nullptr, nullptr);
        RdxUnConfigLog();
    }
    size_t Count(const std::string &str)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        size_t n = 0;
        for (const std::string &s : m_astr) {
            n += s.find(str) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // Lines that end with the text.
    size_t CountEnding(const std::string &str)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        size_t n = 0;
        for (const std::string &s : m_astr) {
            n += s.size() >= str.size() && s.compare(s.size() - str.size(), str.size(), str) == 0 ? 1 : 0;
        }
        return n;
    }

private:
    static void OnLine(unsigned, const char *szLine, void *pCtx)
    {
        CAPTestLog *p = static_cast<CAPTestLog *>(pCtx);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        p->m_astr.push_back(szLine);
    }
    std::mutex m_tLock;
    std::vector<std::string> m_astr;
};

// The play thread's waits, in order; each really waits a tenth of its time.
class CAPTestSleeps {
public:
    static void Sleep(uint32_t dwMs, void *pContext)
    {
        CAPTestSleeps *p = static_cast<CAPTestSleeps *>(pContext);
        {
            std::lock_guard<std::mutex> tGuard(p->m_tLock);
            p->m_adw.push_back(dwMs);
        }
        usleep(dwMs * 100);
    }
    void Install(TAPStream *pt) { APStreamSetSleep(pt, Sleep, this); }
    size_t Count(uint32_t dwMs)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        size_t n = 0;
        for (uint32_t dw : m_adw) {
            n += dw == dwMs ? 1 : 0;
        }
        return n;
    }
    std::vector<uint32_t> All()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        return m_adw;
    }

private:
    std::mutex m_tLock;
    std::vector<uint32_t> m_adw;
};

// True once the condition holds, false after dwMs.
inline bool APTestWaitFor(const std::function<bool()> &fn, uint32_t dwMs = 10000)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMs);
    while (!fn()) {
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        usleep(1000);
    }
    return true;
}

inline void APTestWriteFile(const std::string &strPath, const std::vector<uint8_t> &aby)
{
    FILE *pf = fopen(strPath.c_str(), "wb");
    ASSERT_NE(nullptr, pf);
    ASSERT_EQ(aby.size(), fwrite(aby.data(), 1, aby.size(), pf));
    fclose(pf);
}

// A figure of sox's stat report ("RMS     amplitude:") of the left channel
// (across interleaved channels its frequency would be wrong), or -1.
inline double APTestSoxStat(const std::string &strRaw, const char *szWhat)
{
    const std::string strOut =
        RunTool("sox -t raw -r 48000 -c 2 -b 16 -e signed-integer '" + strRaw + "' -n remix 1 stat 2>&1");
    const size_t n = strOut.find(szWhat);
    return n == std::string::npos ? -1.0 : atof(strOut.c_str() + n + strlen(szWhat));
}

#endif
