/* The figures DEC_GetDecStatistics reports of one handle: what arrived and
 * what was lost, rates over the last second, the picture and its formats.
 * Written by the handle's thread (and its receiver), read by any caller. */
#ifndef PALVEX_DECSTATS_H
#define PALVEX_DECSTATS_H

#include <stdint.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "palvex.h"

namespace palvex {

class CDecStats {
public:
    static const int kAudioSources = 2;

    void SetVideoFormat(const std::string &strFormat, int nWidth, int nHeight);
    void SetAudioFormat(int nSource, const std::string &strFormat);
    /* One access unit of video (a frame) or audio of nBytes. */
    void VideoFrame(size_t nBytes);
    void AudioFrame(int nSource, size_t nBytes);
    /* Frames that never arrived whole (sequence gaps) or could not be decoded. */
    void VideoLost(uint32_t dwFrames);
    /* One RTP packet of video that palvex received itself: the loss percent
     * then counts packets (gaps against packets), not pictures. */
    void VideoPacket();
    void AudioLost(int nSource, uint32_t dwFrames);
    void Decoded(int nWidth, int nHeight);
    void Drawn();
    void Skipped();

    /* nAudioType as DEC_PlayAudio names the audio: 3 the second source,
     * 4 both (summed), anything else the first. */
    void Fill(int nAudioType, TDecStatistics *pt);

private:
    struct TRate {
        std::deque<std::pair<std::chrono::steady_clock::time_point, size_t>> dq;
        void Add(size_t nBytes);
        // Frames and bytes within the last second.
        void Sum(uint32_t *pdwFrames, uint64_t *pqwBytes);
    };
    struct TCounts {
        uint32_t dwRecv = 0;
        uint32_t dwLost = 0;
        TRate tRate;
        std::string strFormat;
    };

    std::mutex m_mtx;
    TCounts m_tVideo;
    TCounts m_atAudio[kAudioSources];
    TRate m_tDecodedRate;
    uint32_t m_dwVideoPackets = 0;
    uint32_t m_dwWidth = 0;
    uint32_t m_dwHeight = 0;
    uint32_t m_dwDecoded = 0;
    uint32_t m_dwDrawn = 0;
    uint32_t m_dwSkipped = 0;
};

}  // namespace palvex

#endif
