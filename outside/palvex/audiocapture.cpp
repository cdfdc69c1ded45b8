/*
 * Sends microphone sound as RTP, one datagram for every 20 ms, from a thread of its own. Start
 * checks the format, opens the device, binds the sockets and launches Run last, undoing the
 * earlier steps when a later one fails. Run waits for its next time slot, reads a step of samples,
 * encodes it and sends it. Stop raises a flag under the mutex, wakes and joins the thread, and
 * only then closes the sockets and the device, which Run uses without a lock.
 */
#include "audiocapture.h"

#include <errno.h>
#include <netinet/in.h>
#include <pthread.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <system_error>
#include <vector>

#include "dectrace.h"
#include "rtpaudio.h"
#include "rtprelay.h"

namespace palvex {

namespace {

// Rate, step and duration belong together: 8000 samples a second times 0.020 s is 160. Changing
// one alone would make the sending pace drift from the time stamps.
const unsigned int kRate = 8000;
const unsigned int kStepSamples = 160;  // 20 ms
const std::chrono::milliseconds kStep(20);
const unsigned int kDeviceBufferMs = 200;

}  // namespace

CAudioCapture::CAudioCapture(const TDecAudioCaptureParam &tParam)
    : m_tParam(tParam), m_nRtp(-1), m_nRtcp(-1), m_bStop(false)
{
}

CAudioCapture::~CAudioCapture()
{
    Stop();
}

int CAudioCapture::Start()
{
    if ((m_tParam.nAudioEncType != kCodecAlaw && m_tParam.nAudioEncType != kCodecDvi4) ||
        m_tParam.nSampleRate != static_cast<int>(kRate)) {
        return DEC_ERR_NOT_SUPPORTED;
    }
    if (!m_pcm.Open("PALVEX_AUDIO_IN", true, kRate, 1, kDeviceBufferMs)) {
        return DEC_ERR_NO_MICROPHONE;
    }
    int nErr = 0;
    m_nRtp = BindUdp(m_tParam.dwLocalIp, m_tParam.wLocalRtpPort, &nErr);
    if (m_nRtp >= 0 && m_tParam.wLocalRtcpPort != 0) {
        m_nRtcp = BindUdp(m_tParam.dwLocalIp, m_tParam.wLocalRtcpPort, &nErr);
    }
    // An RTCP port of 0 means that none is wanted, so a missing RTCP socket is an error only when
    // a port was given.
    if (m_nRtp < 0 || (m_tParam.wLocalRtcpPort != 0 && m_nRtcp < 0)) {
        CloseSockets();
        m_pcm.Close();
        return nErr == EADDRINUSE ? DEC_ERR_PORT_IN_USE : DEC_ERR_INVALID_PARAM;
    }
    try {
        m_thread = std::thread(&CAudioCapture::Run, this);
    } catch (const std::system_error &) {
        CloseSockets();
        m_pcm.Close();
        return DEC_ERR_NO_RESOURCE;
    }
    return DEC_OK;
}

void CAudioCapture::Stop()
{
    {
        // Changing the flag under the lock keeps the wake-up from falling between the thread's
        // check of the flag and its sleep. The joinable test below lets Stop run without a started
        // thread, or twice.
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStop = true;
        m_cv.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    CloseSockets();
    m_pcm.Close();
}

void CAudioCapture::CloseSockets()
{
    for (int *pn : {&m_nRtp, &m_nRtcp}) {
        if (*pn >= 0) {
            close(*pn);
            *pn = -1;
        }
    }
}

void CAudioCapture::Run()
{
    pthread_setname_np(pthread_self(), "palvex-capture");
    const bool bDvi4 = m_tParam.nAudioEncType == kCodecDvi4;
    CAlawEncoder alaw;
    CDvi4Encoder dvi4;
    if (!bDvi4 && !alaw.Open(static_cast<int>(kRate))) {
        TraceLine("capture: no A-law encoder");
        return;
    }
    std::random_device rd;
    const uint32_t dwSsrc = rd();
    uint16_t wSeq = static_cast<uint16_t>(rd());
    uint32_t dwTimeStamp = rd();
    sockaddr_in tTo;
    memset(&tTo, 0, sizeof(tTo));
    tTo.sin_family = AF_INET;
    tTo.sin_addr.s_addr = m_tParam.dwRemoteIp;
    // The port is converted to network order here but the address is not, so dwRemoteIp must
    // already be in network order.
    tTo.sin_port = htons(m_tParam.wRemoteRtpPort);

    std::vector<int16_t> vSamples(kStepSamples);
    std::vector<uint8_t> vDatagram;
    // A device that delivers at once (a file) is paced by the clock; a real
    // one by its own sampling.
    auto tNext = std::chrono::steady_clock::now();
    for (bool bFirst = true;; bFirst = false) {
        {
            std::unique_lock<std::mutex> lock(m_mtx);
            // True means stop, false means that the slot has come. The first slot is the present
            // moment, so the first datagram does not wait.
            if (m_cv.wait_until(lock, tNext, [this] { return m_bStop; })) {
                return;
            }
        }
        const long nGot = m_pcm.Read(vSamples.data(), kStepSamples, 100);
        if (nGot < 0) {
            TraceLine("capture: the capture device went away");
            return;
        }
        // what the device did not deliver in time goes as silence, so the time line stays whole
        memset(vSamples.data() + nGot, 0, (kStepSamples - static_cast<size_t>(nGot)) * sizeof(int16_t));
        // Drops the last payload and leaves 12 zero bytes, the size of an RTP header without
        // extras.
        vDatagram.assign(12, 0);
        RtpHeader(vDatagram.data(), bFirst, m_tParam.nAudioEncType, wSeq, dwTimeStamp, dwSsrc);
        if (bDvi4) {
            dvi4.Encode(vSamples.data(), kStepSamples, &vDatagram);
        } else if (!alaw.Encode(vSamples.data(), kStepSamples, &vDatagram)) {
            TraceLine("capture: the A-law encoder failed");
            return;
        }
        // a receiver that is not there yet is no reason to stop
        (void)sendto(m_nRtp, vDatagram.data(), vDatagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&tTo),
                     sizeof(tTo));
        ++wSeq;
        // The time stamp counts samples, not milliseconds, and moves by a full step even when the
        // device fell short. Both counters are unsigned and wrap to 0, as RTP expects.
        dwTimeStamp += kStepSamples;
        tNext += kStep;
        const auto tNow = std::chrono::steady_clock::now();
        // Up to 200 ms behind the next slot, the waits return at once and the loop catches up;
        // beyond that the missed slots are dropped from the schedule.
        if (tNow > tNext + 10 * kStep) {
            // far behind (a stalled machine): go on from now rather than send a burst
            tNext = tNow;
        }
    }
}

}  // namespace palvex
