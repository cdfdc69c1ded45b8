/*
 * Takes in a device's RTP and RTCP on up to four UDP sockets, drops datagrams from other senders,
 * counts sequence gaps and sends the rest to loopback ports where a reader listens. Open binds the
 * sockets and picks those ports, Sdp describes them, and Start runs Run on a thread that hands
 * each accepted datagram to Forward, so Open comes first. The arrays share one slot order, even
 * slots for RTP and odd ones for RTCP. The destructor joins the thread before closing the sockets.
 */
#include "rtprelay.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <system_error>

#include "decstats.h"
#include "palvex.h"

namespace palvex {

namespace {

const int kRtcpBye = 203;

// Two free loopback ports, the first even: the RTP reader binds both.
bool FreeLoopbackPair(uint16_t *pwPort)
{
    for (int nTry = 0; nTry < 50; ++nTry) {
        int nErr = 0;
        const int nFd = BindUdp(htonl(INADDR_LOOPBACK), 0, &nErr);
        if (nFd < 0) {
            return false;
        }
        sockaddr_in sa;
        socklen_t n = sizeof(sa);
        getsockname(nFd, reinterpret_cast<sockaddr *>(&sa), &n);
        // The kernel's choice rounded down to even: 40001 gives the pair 40000 and 40001, and so
        // does 40000. The probe must be closed before the pair is bound, as it holds one of the
        // two ports.
        const uint16_t wPort = static_cast<uint16_t>(ntohs(sa.sin_port) & ~1u);
        close(nFd);
        const int nA = BindUdp(htonl(INADDR_LOOPBACK), wPort, &nErr);
        const int nB = nA < 0 ? -1 : BindUdp(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(wPort + 1), &nErr);
        if (nA >= 0) {
            close(nA);
        }
        // nB is tried only after nA was bound, so here both ports were free. They are released
        // again for the reader to bind; otherwise the next try draws another port.
        if (nB >= 0) {
            close(nB);
            *pwPort = wPort;
            return true;
        }
    }
    return false;
}

// Whether an RTCP compound packet holds a BYE.
bool HasBye(const uint8_t *p, size_t n)
{
    while (n >= 4 && (p[0] >> 6) == 2) {
        if (p[1] == kRtcpBye) {
            return true;
        }
        // The length field counts 32-bit words less one, so 6 means 6 * 4 + 4 = 28 bytes. The
        // result is at least 4, so the walk moves on each time.
        const size_t nLen = (static_cast<size_t>(p[2]) << 8 | p[3]) * 4 + 4;
        if (nLen > n) {
            break;
        }
        p += nLen;
        n -= nLen;
    }
    return false;
}

}  // namespace

int BindUdp(uint32_t dwIp, uint16_t wPort, int *pnErr)
{
    const int nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        *pnErr = errno;
        return -1;
    }
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = dwIp;
    sa.sin_port = htons(wPort);
    if (bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
        *pnErr = errno;
        // errno was stored first, because close may change it.
        close(nFd);
        return -1;
    }
    return nFd;
}

CRtpRelay::CRtpRelay()
    : m_anFd{-1, -1, -1, -1},
      m_nSendFd(-1),
      m_awInner{0, 0, 0, 0},
      m_pStats(nullptr),
      m_bStop(false),
      m_bBye(false),
      m_bMediaClock(false),
      m_abSeqKnown{false, false},
      m_awNextSeq{0, 0}
{
}

CRtpRelay::~CRtpRelay()
{
    // Run looks at the flag between polls of at most 100 ms. Joining first keeps it from using
    // descriptors that are closed below.
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (int nFd : m_anFd) {
        if (nFd >= 0) {
            close(nFd);
        }
    }
    if (m_nSendFd >= 0) {
        close(m_nSendFd);
    }
}

int CRtpRelay::Open(const TRtpEnds &tEnds)
{
    m_tEnds = tEnds;
    for (int i = 0; i < 4; ++i) {
        if (tEnds.awLocal[i] == 0) {
            continue;
        }
        int nErr = 0;
        // After a failure the sockets bound so far stay in m_anFd, and the destructor closes them.
        m_anFd[i] = BindUdp(tEnds.dwLocalIp, tEnds.awLocal[i], &nErr);
        if (m_anFd[i] < 0) {
            return nErr == EADDRINUSE || nErr == EACCES ? DEC_ERR_PORT_IN_USE : DEC_ERR_NO_RESOURCE;
        }
    }
    int nErr = 0;
    m_nSendFd = BindUdp(htonl(INADDR_LOOPBACK), 0, &nErr);
    if (m_nSendFd < 0 || !FreeLoopbackPair(&m_awInner[0])) {
        return DEC_ERR_NO_RESOURCE;
    }
    m_awInner[1] = static_cast<uint16_t>(m_awInner[0] + 1);
    if (tEnds.awLocal[2] != 0) {
        // The first pair is not held after its search, so the second search may return it again;
        // video and audio must not share ports.
        if (!FreeLoopbackPair(&m_awInner[2]) || m_awInner[2] == m_awInner[0]) {
            return DEC_ERR_NO_RESOURCE;
        }
        m_awInner[3] = static_cast<uint16_t>(m_awInner[2] + 1);
    }
    return 0;
}

std::string CRtpRelay::Sdp() const
{
    // Only RTP ports are named; by convention RTCP uses the next port up, which is why each pair
    // starts even.
    std::string str =
        "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=palvex\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=video " + std::to_string(m_awInner[0]) + " RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
        "a=fmtp:96 packetization-mode=1\r\n";
    if (m_awInner[2] != 0) {
        str += "m=audio " + std::to_string(m_awInner[2]) + " RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
    }
    return str;
}

bool CRtpRelay::Start(CDecStats *pStats)
{
    m_pStats = pStats;
    try {
        m_thread = std::thread(&CRtpRelay::Run, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void CRtpRelay::Forward(int nIndex, const uint8_t *p, size_t n)
{
    const bool bRtp = nIndex % 2 == 0;
    if (bRtp && n >= 12 && (p[0] >> 6) == 2) {
        const int nMedia = nIndex / 2;
        const uint16_t wSeq = static_cast<uint16_t>(p[2] << 8 | p[3]);
        if (m_abSeqKnown[nMedia]) {
            // Unsigned 16-bit subtraction handles the wrap: with 65535 expected and 2 received the
            // gap is 3, for 65535, 0 and 1.
            const uint16_t wGap = static_cast<uint16_t>(wSeq - m_awNextSeq[nMedia]);
            // a packet from the past (reordered or repeated) is no gap
            if (wGap != 0 && wGap < 0x8000) {
                if (nMedia == 0) {
                    m_pStats->VideoLost(wGap);
                } else {
                    m_pStats->AudioLost(0, wGap);
                }
            }
            if (wGap < 0x8000) {
                m_awNextSeq[nMedia] = static_cast<uint16_t>(wSeq + 1);
            }
        } else {
            m_abSeqKnown[nMedia] = true;
            m_awNextSeq[nMedia] = static_cast<uint16_t>(wSeq + 1);
        }
        if (nMedia == 0) {
            m_pStats->VideoPacket();
        }
    } else if (!bRtp && nIndex == 1 && HasBye(p, n)) {
        m_bBye = true;
    }
    // The BYE check above has already run, so the end is noticed even when RTCP is kept from the
    // reader.
    if (!bRtp && m_bMediaClock) {
        return;
    }
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(m_awInner[nIndex]);
    sendto(m_nSendFd, p, n, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
}

void CRtpRelay::Run()
{
    pollfd apfd[4];
    int anIndex[4];
    int nCount = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_anFd[i] >= 0) {
            // poll gets just the open sockets, and anIndex leads back to the slot: with slots 0
            // and 2 open, entry 1 is slot 2.
            apfd[nCount] = pollfd{m_anFd[i], POLLIN, 0};
            anIndex[nCount++] = i;
        }
    }
    static const size_t kMax = 65536;
    std::unique_ptr<uint8_t[]> pBuf(new uint8_t[kMax]);
    while (!m_bStop) {
        if (poll(apfd, static_cast<nfds_t>(nCount), 100) <= 0) {
            continue;
        }
        for (int k = 0; k < nCount; ++k) {
            if ((apfd[k].revents & POLLIN) == 0) {
                continue;
            }
            // Empties the socket before the next one; recvfrom returns -1 once nothing is waiting.
            for (;;) {
                sockaddr_in sa;
                socklen_t nLen = sizeof(sa);
                const ssize_t n = recvfrom(apfd[k].fd, pBuf.get(), kMax, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&sa), &nLen);
                if (n < 0) {
                    break;
                }
                const int i = anIndex[k];
                // the record names the sender: anything else is not the stream
                if (sa.sin_family != AF_INET || sa.sin_addr.s_addr != m_tEnds.dwDeviceIp ||
                    ntohs(sa.sin_port) != m_tEnds.awDevice[i]) {
                    continue;
                }
                Forward(i, pBuf.get(), static_cast<size_t>(n));
            }
        }
    }
}

}  // namespace palvex
