/* RTP that a device sends without RTSP: received on the caller's four local
 * ports, only from the device's address and source ports, counted (sequence
 * gaps, the end a BYE announces) and handed to libavformat's RTP reader on
 * loopback ports of its own. */
#ifndef PALVEX_RTPRELAY_H
#define PALVEX_RTPRELAY_H

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>

namespace palvex {

class CDecStats;

struct TRtpEnds {
    uint32_t dwLocalIp = 0;  // network order; 0: every local address
    uint16_t awLocal[4] = {0, 0, 0, 0};  // video RTP, video RTCP, audio RTP, audio RTCP; 0: none
    uint32_t dwDeviceIp = 0;  // network order
    uint16_t awDevice[4] = {0, 0, 0, 0};
};

/* A UDP socket bound to the address (network order) and port, or -1 with
 * errno in *pnErr. */
int BindUdp(uint32_t dwIp, uint16_t wPort, int *pnErr);

class CRtpRelay {
public:
    CRtpRelay();
    ~CRtpRelay();
    CRtpRelay(const CRtpRelay &) = delete;
    CRtpRelay &operator=(const CRtpRelay &) = delete;

    /* Binds the local ports and the loopback pairs the reader will use:
     * 0, DEC_ERR_PORT_IN_USE or DEC_ERR_NO_RESOURCE. */
    int Open(const TRtpEnds &tEnds);
    /* The session description libavformat reads the relayed stream by. */
    std::string Sdp() const;
    /* Relays on a thread of its own until the relay is destroyed. */
    bool Start(CDecStats *pStats);
    /* Keeps the sender reports from the reader (before Start): time stamps
     * then follow the media's own clock, also when the device sends faster
     * than real time, whose wall-clock reports would pull them back. */
    void UseMediaClock() { m_bMediaClock = true; }
    /* Set once the device said BYE on the video's RTCP port. */
    const std::atomic<bool> *Ended() const { return &m_bBye; }

private:
    void Run();
    void Forward(int nIndex, const uint8_t *p, size_t n);

    TRtpEnds m_tEnds;
    int m_anFd[4];
    int m_nSendFd;
    // loopback ports the reader listens on: video RTP, video RTCP, audio RTP, audio RTCP
    uint16_t m_awInner[4];
    CDecStats *m_pStats;
    std::thread m_thread;
    std::atomic<bool> m_bStop;
    std::atomic<bool> m_bBye;
    bool m_bMediaClock;
    // relay thread only
    bool m_abSeqKnown[2];
    uint16_t m_awNextSeq[2];
};

}  // namespace palvex

#endif
