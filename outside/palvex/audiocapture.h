/* One microphone capture: the capture device read at 8 kHz mono in 20 ms
 * steps on a thread of its own, each step coded and sent as one RTP
 * datagram from the record's local RTP port (its RTCP port held beside it)
 * to the receiver. The capture handles share the play handles' ids. */
#ifndef PALVEX_AUDIOCAPTURE_H
#define PALVEX_AUDIOCAPTURE_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "alsapcm.h"
#include "palvex.h"

namespace palvex {

class CAudioCapture {
public:
    explicit CAudioCapture(const TDecAudioCaptureParam &tParam);
    ~CAudioCapture();
    CAudioCapture(const CAudioCapture &) = delete;
    CAudioCapture &operator=(const CAudioCapture &) = delete;

    /* 0, or a DEC_ERR_ code with nothing left open: the record's form
     * (DEC_ERR_NOT_SUPPORTED), the device (DEC_ERR_NO_MICROPHONE, checked
     * first), the ports (DEC_ERR_PORT_IN_USE, DEC_ERR_INVALID_PARAM). */
    int Start();
    /* Returns when nothing more is sent; the ports are free. */
    void Stop();

    /* DVI4 (IMA ADPCM) and G.711 A-law. */
    static const int kCodecDvi4 = 5;
    static const int kCodecAlaw = 8;

private:
    void Run();
    void CloseSockets();

    const TDecAudioCaptureParam m_tParam;
    CAlsaPcm m_pcm;
    int m_nRtp;
    int m_nRtcp;
    std::thread m_thread;
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bStop;
};

}  // namespace palvex

#endif
