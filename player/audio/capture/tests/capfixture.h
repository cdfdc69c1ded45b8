// What the capture device tests share: a temporary folder, the engine log's
// lines (read on the logging thread), frames and 16-bit ramps.
#ifndef RENDIX_AUDIO_CAPTURE_TESTS_CAPFIXTURE_H
#define RENDIX_AUDIO_CAPTURE_TESTS_CAPFIXTURE_H

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/capture/capdevice.h"
#include "core/util/tests/logcapture.h"
#include "filebytes.h"
#include "rdxlog.h"

namespace captest {

typedef std::vector<uint8_t> TBytes;

inline std::string MakeTempDir()
{
    char ach[] = "/tmp/capdevice_test.XXXXXX";
    return mkdtemp(ach) != nullptr ? std::string(ach) : std::string();
}

inline int Shell(const std::string &strCommand)
{
    return system((strCommand + " 2>/dev/null").c_str());
}

// nSamples 16-bit samples counting up from wFirst, little-endian.
inline TBytes Ramp(size_t nSamples, uint16_t wFirst)
{
    TBytes aby(nSamples * 2);
    for (size_t i = 0; i < nSamples; i++) {
        uint16_t w = (uint16_t)(wFirst + i);
        aby[2 * i] = (uint8_t)w;
        aby[2 * i + 1] = (uint8_t)(w >> 8);
    }
    return aby;
}

// A frame on the heap (32 KiB), emptied.
inline std::unique_ptr<TACapFrame> NewFrame()
{
    std::unique_ptr<TACapFrame> p(new TACapFrame());
    return p;
}

inline TBytes Bytes(const TACapFrame &t)
{
    return TBytes(t.abyBuffer, t.abyBuffer + t.dwLength);
}

// The engine log's lines at every level while it lives.
class CLogLines {
public:
    CLogLines() : m_pOrder(new COutputOrder()) { RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32); }
    ~CLogLines()
    {
        m_pOrder.reset();
        RdxUnConfigLog();
    }
    bool Has(const std::string &s) const
    {
        for (const std::string &sLine : m_pOrder->m_tLines) {
            if (sLine.find(s) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        m_pOrder.reset();
        m_pOrder.reset(new COutputOrder());
    }

private:
    std::unique_ptr<COutputOrder> m_pOrder;
};

} // namespace captest

#endif
