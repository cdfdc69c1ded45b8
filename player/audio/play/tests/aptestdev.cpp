/*
 * Stands in for a real output under the play stream: the operations table leads into static
 * functions that work on the one live CAPTestDevice. Each write takes its answer from a forced
 * queue or the default, then from the room left on the virtual clock, and accepted frames are
 * recorded. The play thread calls the operations while the test scripts answers, moves the clock
 * and reads the records, so both sides go through m_tLock. Changes that a test may wait for signal
 * m_tChanged. The device must be constructed before a stream creates it and must outlive that
 * stream.
 */
#include "aptestdev.h"

#include <string.h>

#include <algorithm>
#include <chrono>

namespace {
// Create gets no context argument, so this is how it finds the test's object. A second device made
// while the first lives would take its place.
CAPTestDevice *g_pTestDevice = nullptr;
const uint64_t kTestFrameUs = 10000;
// 60 ms. Each accepted write counts as 10 ms, whatever its length.
const uint64_t kTestBufferUs = 6 * kTestFrameUs;
} // namespace

struct TAPTestDevOps {
    static int Create(void **ppDev, uint32_t dwThreadId, const char *szName, uint16_t wVolume, int nPort)
    {
        (void)dwThreadId;
        (void)szName;
        (void)nPort;
        CAPTestDevice *p = g_pTestDevice;
        if (p == nullptr) {
            return AP_ERR_NO_MEMORY;
        }
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        p->m_bCreated = true;
        p->m_nCreatedVolume = wVolume;
        *ppDev = p;
        return AP_OK;
    }
    // Deletes nothing, since the object belongs to the test, which can still read the records
    // after the stream is gone.
    static void Free(void *pDev)
    {
        CAPTestDevice *p = static_cast<CAPTestDevice *>(pDev);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        p->m_bCreated = false;
        p->m_tChanged.notify_all();
    }
    static int Write(void *pDev, const uint8_t *pby, uint32_t dwLen)
    {
        CAPTestDevice *p = static_cast<CAPTestDevice *>(pDev);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        int nAnswer = p->m_nWriteDefault;
        if (!p->m_anWrites.empty()) {
            nAnswer = p->m_anWrites.front();
            p->m_anWrites.pop_front();
        }
        // A forced AP_OK is used up even when a full buffer turns it into busy. Forced refusals
        // pass unchanged.
        if (nAnswer == AP_OK && !p->Room()) {
            nAnswer = AP_DEV_BUSY;
        }
        // Counts refused writes too, while m_atFrames holds only the accepted ones.
        p->m_nWrites++;
        if (nAnswer == AP_OK) {
            TAPTestFrame t{pby == nullptr, {}, dwLen, nAnswer};
            if (pby != nullptr) {
                t.aby.assign(pby, pby + dwLen);
            }
            p->m_atFrames.push_back(std::move(t));
            if (p->m_bVirtual) {
                // After a gap the frame starts now, not at the old end. With the clock at 50000,
                // an end of 20000 becomes 60000 and an end of 60000 becomes 70000.
                p->m_qwPlayedToUs = std::max(p->m_qwPlayedToUs, p->m_qwNowUs) + kTestFrameUs;
            }
        }
        p->m_tChanged.notify_all();
        return nAnswer;
    }
    static int Control(void *pDev, int nCode, intptr_t nArg)
    {
        CAPTestDevice *p = static_cast<CAPTestDevice *>(pDev);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        TAPTestControl t{nCode, nArg, {0, 0, 0, 0}};
        if (nCode == AP_CTRL_FORMAT) {
            // The pointer is good only during the call, so the values are copied and the recorded
            // nValue is cleared.
            t.tFormat = *reinterpret_cast<const TAPDevFormat *>(nArg);
            t.nValue = 0;
            p->m_tFormat = t.tFormat;
        }
        p->m_atControls.push_back(t);
        return AP_OK;
    }
    static int Query(void *pDev, int nCode, int *pnValue)
    {
        CAPTestDevice *p = static_cast<CAPTestDevice *>(pDev);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        // AP_OK in the table means that nothing is forced. A forced drain result returns here and
        // is not counted in m_nDrainQueries.
        if (nCode >= 0 && nCode < 16 && p->m_anQueryAnswer[nCode] != AP_OK) {
            return p->m_anQueryAnswer[nCode];
        }
        switch (nCode) {
        case AP_QUERY_DRAIN:
            p->m_nDrainQueries++;
            p->m_tChanged.notify_all();
            if (!p->m_anDrain.empty()) {
                *pnValue = p->m_anDrain.front();
                p->m_anDrain.pop_front();
            } else {
                // Once the forced states run out, the answer is 1 while written sound lies ahead
                // of the clock and 0 after it, not a number of buffers.
                p->Played();
                *pnValue = p->m_qwPlayedToUs > p->m_qwNowUs ? 1 : 0;
            }
            return AP_OK;
        case AP_QUERY_VOLUME: {
            *pnValue = p->m_nCreatedVolume;
            // The last volume control wins; before any, the volume given at creation is the
            // answer.
            for (const TAPTestControl &t : p->m_atControls) {
                if (t.nCode == AP_CTRL_VOLUME) {
                    *pnValue = static_cast<int>(t.nValue);
                }
            }
            return AP_OK;
        }
        case AP_QUERY_RATE: *pnValue = static_cast<int>(p->m_tFormat.dwRate); return AP_OK;
        case AP_QUERY_CHANNELS: *pnValue = static_cast<int>(p->m_tFormat.dwChannels); return AP_OK;
        case AP_QUERY_BITS: *pnValue = static_cast<int>(p->m_tFormat.dwBits); return AP_OK;
        case AP_QUERY_FRAMELEN: *pnValue = static_cast<int>(p->m_tFormat.dwFrameLen); return AP_OK;
        default: return AP_ERR_PARAM;
        }
    }
};

namespace {
const TAPDevOps kTestDevOps = {TAPTestDevOps::Create, TAPTestDevOps::Free, TAPTestDevOps::Write,
                               TAPTestDevOps::Control, TAPTestDevOps::Query};
} // namespace

CAPTestDevice::CAPTestDevice()
{
    // The zeroes have to read as AP_OK in Query, so that no answer is forced at first.
    memset(m_anQueryAnswer, 0, sizeof(m_anQueryAnswer));
    g_pTestDevice = this;
}

CAPTestDevice::~CAPTestDevice()
{
    g_pTestDevice = nullptr;
}

const TAPDevOps *CAPTestDevice::Ops()
{
    return &kTestDevOps;
}

void CAPTestDevice::ForceWrites(const std::vector<int> &anAnswers)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // Replaces what is left of an earlier script instead of adding to it.
    m_anWrites.assign(anAnswers.begin(), anAnswers.end());
}

void CAPTestDevice::SetWriteDefault(int nAnswer)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_nWriteDefault = nAnswer;
}

void CAPTestDevice::ForceDrain(const std::vector<int> &anStates)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_anDrain.assign(anStates.begin(), anStates.end());
}

void CAPTestDevice::SetQueryAnswer(int nCode, int nResult)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // nCode indexes the 16 entries directly, so it has to be 0 to 15.
    m_anQueryAnswer[nCode] = nResult;
}

void CAPTestDevice::UseVirtualClock()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_bVirtual = true;
}

void CAPTestDevice::AdvanceMs(uint32_t dwMs)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_qwNowUs += dwMs * 1000ull;
    m_tChanged.notify_all();
}

bool CAPTestDevice::Room()
{
    // The lock must be held. The second test keeps the unsigned subtraction from wrapping. With
    // 50000 us ahead one more frame makes exactly 60000 and fits; with 60000 ahead it would make
    // 70000 and does not.
    return !m_bVirtual || m_qwPlayedToUs <= m_qwNowUs || m_qwPlayedToUs - m_qwNowUs + kTestFrameUs <= kTestBufferUs;
}

void CAPTestDevice::Played()
{
    // Without the virtual clock everything counts as played at once, so the drain query answers 0.
    if (!m_bVirtual) {
        m_qwPlayedToUs = m_qwNowUs;
    }
}

bool CAPTestDevice::WaitFrames(size_t nFrames, uint32_t dwMs, bool bNullToo)
{
    std::unique_lock<std::mutex> tGuard(m_tLock);
    // Counts from the start of the device's life, not from this call, so frames that came earlier
    // satisfy it at once.
    return m_tChanged.wait_for(tGuard, std::chrono::milliseconds(dwMs), [&] {
        size_t n = 0;
        for (const TAPTestFrame &t : m_atFrames) {
            n += bNullToo || !t.bNull ? 1 : 0;
        }
        return n >= nFrames;
    });
}

bool CAPTestDevice::WaitWrites(size_t nWrites, uint32_t dwMs)
{
    std::unique_lock<std::mutex> tGuard(m_tLock);
    return m_tChanged.wait_for(tGuard, std::chrono::milliseconds(dwMs), [&] { return m_nWrites >= nWrites; });
}

std::vector<TAPTestFrame> CAPTestDevice::Frames()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // A copy made under the lock, so the test can walk it while the play thread goes on writing.
    return m_atFrames;
}

std::vector<uint8_t> CAPTestDevice::PlayedBytes()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    std::vector<uint8_t> aby;
    for (const TAPTestFrame &t : m_atFrames) {
        aby.insert(aby.end(), t.aby.begin(), t.aby.end());
    }
    return aby;
}

std::vector<TAPTestControl> CAPTestDevice::Controls()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_atControls;
}

size_t CAPTestDevice::Writes()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_nWrites;
}

size_t CAPTestDevice::DrainQueries()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_nDrainQueries;
}

bool CAPTestDevice::Created()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_bCreated;
}

int CAPTestDevice::CreatedVolume()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_nCreatedVolume;
}
