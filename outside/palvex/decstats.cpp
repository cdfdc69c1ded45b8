/*
 * Counts what a play receives, loses, decodes and draws, and turns it into one report. The feeding
 * methods add to running totals and to time-stamped queues; Fill trims those queues to the last
 * second and derives rates and loss percentages from them. One mutex covers all of it, so a report
 * is a consistent picture of a single moment. The helpers of TRate take no lock themselves and
 * rely on their caller holding it.
 */
#include "decstats.h"

#include <string.h>

namespace palvex {

namespace {

const std::chrono::seconds kWindow(1);

uint16_t Percent(uint32_t dwLost, uint32_t dwRecv)
{
    // Widened to 64 bits so that neither the sum nor the product by 100 overflows. Adding half the
    // total rounds to nearest: 2 lost and 1 received give (200 + 1) / 3 = 67. With nothing counted
    // the result is 0, which avoids a division by zero.
    const uint64_t qwAll = static_cast<uint64_t>(dwLost) + dwRecv;
    return qwAll == 0 ? 0 : static_cast<uint16_t>((static_cast<uint64_t>(dwLost) * 100 + qwAll / 2) / qwAll);
}

uint16_t Kbps(uint64_t qwBytes)
{
    // The bytes span one second, so bits over 1000 are already kbit/s: 250000 bytes give 2000.
    // Larger values stop at 65535 instead of wrapping in the 16-bit field.
    const uint64_t q = qwBytes * 8 / 1000;
    return q > 0xffff ? 0xffff : static_cast<uint16_t>(q);
}

void CopyText(char *pField, size_t nSize, const std::string &str)
{
    // Zeroing first supplies the terminator: a field of 8 takes at most 7 characters. nSize must
    // be at least 1.
    memset(pField, 0, nSize);
    memcpy(pField, str.data(), str.size() < nSize ? str.size() : nSize - 1);
}

}  // namespace

void CDecStats::TRate::Add(size_t nBytes)
{
    const auto tNow = std::chrono::steady_clock::now();
    dq.emplace_back(tNow, nBytes);
    // Trimmed here as well as in Sum, so the queue stays bounded even when nobody asks for
    // statistics.
    while (!dq.empty() && tNow - dq.front().first > kWindow) {
        dq.pop_front();
    }
}

// Adds to both outputs instead of setting them, which lets Fill sum two audio sources; the caller
// must zero them first.
void CDecStats::TRate::Sum(uint32_t *pdwFrames, uint64_t *pqwBytes)
{
    const auto tNow = std::chrono::steady_clock::now();
    while (!dq.empty() && tNow - dq.front().first > kWindow) {
        dq.pop_front();
    }
    *pdwFrames += static_cast<uint32_t>(dq.size());
    for (const auto &t : dq) {
        *pqwBytes += t.second;
    }
}

void CDecStats::SetVideoFormat(const std::string &strFormat, int nWidth, int nHeight)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_tVideo.strFormat = strFormat;
    // A size not yet known leaves the last known one in place.
    if (nWidth > 0 && nHeight > 0) {
        m_dwWidth = static_cast<uint32_t>(nWidth);
        m_dwHeight = static_cast<uint32_t>(nHeight);
    }
}

void CDecStats::SetAudioFormat(int nSource, const std::string &strFormat)
{
    if (nSource >= 0 && nSource < kAudioSources) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_atAudio[nSource].strFormat = strFormat;
    }
}

void CDecStats::VideoFrame(size_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_tVideo.dwRecv;
    m_tVideo.tRate.Add(nBytes);
}

void CDecStats::AudioFrame(int nSource, size_t nBytes)
{
    if (nSource >= 0 && nSource < kAudioSources) {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_atAudio[nSource].dwRecv;
        m_atAudio[nSource].tRate.Add(nBytes);
    }
}

void CDecStats::VideoLost(uint32_t dwFrames)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_tVideo.dwLost += dwFrames;
}

void CDecStats::VideoPacket()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_dwVideoPackets;
}

void CDecStats::AudioLost(int nSource, uint32_t dwFrames)
{
    if (nSource >= 0 && nSource < kAudioSources) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_atAudio[nSource].dwLost += dwFrames;
    }
}

void CDecStats::Decoded(int nWidth, int nHeight)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_dwDecoded;
    // Only the number of entries matters for the picture rate, hence 0 bytes.
    m_tDecodedRate.Add(0);
    m_dwWidth = static_cast<uint32_t>(nWidth);
    m_dwHeight = static_cast<uint32_t>(nHeight);
}

void CDecStats::Drawn()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_dwDrawn;
}

void CDecStats::Skipped()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    ++m_dwSkipped;
}

void CDecStats::Fill(int nAudioType, TDecStatistics *pt)
{
    TDecStatistics t;
    memset(&t, 0, sizeof(t));
    std::lock_guard<std::mutex> lock(m_mtx);
    uint32_t dwFrames = 0;
    uint64_t qwBytes = 0;
    m_tDecodedRate.Sum(&dwFrames, &qwBytes);
    t.byVideoFrameRate = static_cast<uint8_t>(dwFrames > 255 ? 255 : dwFrames);
    dwFrames = 0;
    // qwBytes is still 0 here, because the decoded entries carry no bytes.
    m_tVideo.tRate.Sum(&dwFrames, &qwBytes);
    t.wVideoBitRate = Kbps(qwBytes);
    t.dwVideoRecvFrame = m_tVideo.dwRecv;
    t.dwVideoLoseFrame = m_tVideo.dwLost;
    // Once a packet has been counted, packets replace received frames as the base of the ratio.
    t.wVideoLoseRatio = Percent(m_tVideo.dwLost, m_dwVideoPackets > 0 ? m_dwVideoPackets : m_tVideo.dwRecv);

    // Type 3 runs the loop over source 1 alone, type 4 over 0 and 1, any other type over source 0
    // alone.
    const int nFirst = nAudioType == 3 ? 1 : 0;
    const int nLast = nAudioType == 4 ? 1 : nFirst;
    uint32_t dwRecv = 0;
    uint32_t dwLost = 0;
    qwBytes = 0;
    std::string strFormat;
    for (int i = nFirst; i <= nLast; ++i) {
        dwFrames = 0;
        m_atAudio[i].tRate.Sum(&dwFrames, &qwBytes);
        dwRecv += m_atAudio[i].dwRecv;
        dwLost += m_atAudio[i].dwLost;
        // With both sources summed, the first one that has a format names it.
        if (strFormat.empty()) {
            strFormat = m_atAudio[i].strFormat;
        }
    }
    t.wAudioBitRate = Kbps(qwBytes);
    t.dwAudioRecvFrame = dwRecv;
    t.dwAudioLoseFrame = dwLost;
    t.wAudioLoseRatio = Percent(dwLost, dwRecv);

    t.dwDecodedFrames = m_dwDecoded;
    t.dwDrawnFrames = m_dwDrawn;
    t.dwSkippedFrames = m_dwSkipped;
    t.dwWidth = m_dwWidth;
    t.dwHeight = m_dwHeight;
    CopyText(t.szVideoFormat, sizeof(t.szVideoFormat), m_tVideo.strFormat);
    CopyText(t.szAudioFormat, sizeof(t.szAudioFormat), strFormat);
    *pt = t;
}

}  // namespace palvex
