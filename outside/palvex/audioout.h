/* A play handle's sound: the audio sources it receives decoded by
 * libavcodec, converted by libswresample to 16-bit mono at the first
 * source's rate, the source or the mix asked for scaled by the volume, and
 * written to the playback device with about 100 ms of buffer. The stream
 * gives the pace: what the device has no room for is kept a moment, then
 * dropped, so that the sound never lags behind the picture. */
#ifndef PALVEX_AUDIOOUT_H
#define PALVEX_AUDIOOUT_H

#include <stdint.h>

#include <mutex>
#include <vector>

#include "alsapcm.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace palvex {

class CAudioOut {
public:
    static const int kSources = 2;

    CAudioOut();
    ~CAudioOut();
    CAudioOut(const CAudioOut &) = delete;
    CAudioOut &operator=(const CAudioOut &) = delete;

    /* The stream's sources once it is set up (null: the stream lacks it). */
    void SetSources(const AVCodecParameters *apSource[kSources]);
    /* DEC_PlayAudio's types: 1 off, 2 the first source, 3 the second, 4
     * both mixed. A source the stream lacks, or no playback device: a code,
     * and what played before plays on. */
    int Play(int eAudioType);
    /* 0 silent to 65535 as received. */
    int SetVolume(uint32_t dwVolume);
    /* One received packet of source nSource (the reader's thread). */
    void Feed(int nSource, const AVPacket *pPacket);

private:
    struct TSource {
        AVCodecContext *pDec = nullptr;
        SwrContext *pSwr = nullptr;
        std::vector<int16_t> vPending;
    };
    // Under m_mtx.
    bool Wanted(int nSource) const;
    bool OpenDevice();
    void Decode(TSource *pt, const AVPacket *pPacket);
    void Mix();
    void WriteOut();
    void Reset();

    std::mutex m_mtx;
    bool m_bKnown;
    bool m_abPresent[kSources];
    unsigned int m_uRate;
    int m_eType;
    uint32_t m_dwVolume;
    TSource m_at[kSources];
    AVFrame *m_pFrame;
    CAlsaPcm m_pcm;
    std::vector<int16_t> m_vOut;
};

}  // namespace palvex

#endif
