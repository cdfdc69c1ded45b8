/* The stream a play handle reads: opened through libavformat (RTSP, later
 * also an SDP for RTP), read packet by packet on the handle's thread. Every
 * wait inside libavformat is bounded: by the set-up time-out while opening,
 * by the data time-out while reading, and soon after the owner stops. */
#ifndef PALVEX_AVSOURCE_H
#define PALVEX_AVSOURCE_H

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace palvex {

struct TAvSourceSpec {
    std::string strUrl;     /* with credentials: never written anywhere */
    std::string strFormat;  /* the demuxer ("rtsp") */
    std::vector<std::pair<std::string, std::string>> vecOptions;
    // A session description read instead of an address (strUrl unused).
    std::string strSdp;
    // Set from outside when the stream has ended (an RTCP BYE); may be null.
    const std::atomic<bool> *pbEnded = nullptr;
    // Audio tracks read along with the video (counted, and played when the caller asks).
    bool bAudio = false;
    int nOpenTimeoutMs = 10000;
    int nReadTimeoutMs = 10000;
};

class CAvSource {
public:
    /* pbStop is the owner's stop flag; it must outlive the source. */
    CAvSource(const TAvSourceSpec &tSpec, const std::atomic<bool> *pbStop);
    ~CAvSource();
    CAvSource(const CAvSource &) = delete;
    CAvSource &operator=(const CAvSource &) = delete;

    /* Sets the stream up (for RTSP: until PLAY is answered). 0, or why it
     * failed as a DEC_TEARDOWN_ reason; -1 when the owner stopped. */
    int Open();
    /* The video stream, or null when the stream has none. */
    AVStream *Video() const { return m_pVideo; }
    /* The audio source (0 or 1) that a packet's stream carries, or -1. */
    int AudioSource(int nStreamIndex) const;
    AVStream *Audio(int nSource) const { return nSource >= 0 && nSource < kAudioMax ? m_apAudio[nSource] : nullptr; }
    /* The next packet of the video stream or of an audio source: 0, a
     * DEC_TEARDOWN_ reason, or -1 when the owner stopped. */
    int Read(AVPacket *pPacket);
    /* Ends the stream politely (an RTSP TEARDOWN), waiting a moment at most. */
    void Close();

private:
    static int Interrupt(void *pOpaque);
    int Reason(int nAvError) const;

    TAvSourceSpec m_tSpec;
    const std::atomic<bool> *m_pbStop;
    AVFormatContext *m_pCtx;
    AVIOContext *m_pSdpIo;
    size_t m_nSdpRead;
    static int ReadSdp(void *pOpaque, uint8_t *pBuf, int nSize);
    void FreeSdpIo();
    AVStream *m_pVideo;
    static const int kAudioMax = 2;
    AVStream *m_apAudio[kAudioMax];
    // Read only on the handle's thread, where libavformat calls Interrupt.
    std::chrono::steady_clock::time_point m_tDeadline;
    // When the last packet was handed out.
    std::chrono::steady_clock::time_point m_tLastData;
    bool m_bOpening;
    bool m_bClosing;
    bool m_bTimedOut;
    bool m_bEnded;
};

}  // namespace palvex

#endif
