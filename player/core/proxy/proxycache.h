/* The pre-record cache of a play port: the most recent frames of video and of
 * two audio streams, each in its own frame loop buffer, kept for a recording
 * that wants to start a little in the past. Every operation takes the cache's
 * own lock; frames arrive on the input thread while the API thread sets the
 * cache up or copies it out. */
#ifndef RENDIX_CORE_PROXY_PROXYCACHE_H
#define RENDIX_CORE_PROXY_PROXYCACHE_H

#include <stdint.h>

#include <memory>
#include <mutex>

#include "rdxloopbuf.h"
#include "rdxrawdata.h"

/* Frame kinds; video goes with index 0, audio with index 1 or 2. */
#define RDX_CACHE_VIDEO 0
#define RDX_CACHE_AUDIO 1

/* Buffer slots (video, first and second audio stream). */
#define RDX_CACHE_SLOT_VIDEO 0
#define RDX_CACHE_SLOT_AUDIO1 1
#define RDX_CACHE_SLOT_AUDIO2 2
#define RDX_CACHE_SLOTS 3

/* Results besides 0 and the loop buffer's codes. */
#define RDX_CACHE_BAD_VALUE 1
#define RDX_CACHE_WRONG_STATE 2
#define RDX_CACHE_NO_MEMORY 6
#define RDX_CACHE_SAME_TIME 53

/* A buffer's source before any frame arrived. */
#define RDX_CACHE_NO_SSRC 0xffeaffu

/* The time span limits in ms (0 frees the cache). */
#define RDX_CACHE_MIN_SPAN 1000
#define RDX_CACHE_MAX_SPAN 3600000

/* Arrival time in milliseconds. */
typedef uint64_t (*PFRdxCacheClock)(void);

class CProxyCache {
public:
    /* Null takes the engine's millisecond clock. */
    explicit CProxyCache(PFRdxCacheClock pfClock = nullptr);
    ~CProxyCache();
    CProxyCache(const CProxyCache &) = delete;
    CProxyCache &operator=(const CProxyCache &) = delete;

    /* nTimeLen 0 frees the buffers; 1000..3600000 ms sets them up once.
     * nBufLen is only logged. 0, or 1 bad span, 2 already set up, or the loop
     * buffer's code (nothing is left half made). */
    int Setup(int nTimeLen, int nBufLen);
    /* Copies the frame (header with the arrival time as its raw timestamp,
     * and payload). nKind RDX_CACHE_VIDEO with index 0, RDX_CACHE_AUDIO with
     * index 1 or 2. 0, or 1 bad pair, 2 not set up, 6 no storage, 53 full
     * with no time spanned, or the loop buffer's code. */
    int Input(int nKind, int nIndex, const tagRawData *ptFrame);
    /* Appends to each given buffer (video, audio 1, audio 2; null ones are
     * passed over) the frames of the last wanted time span, oldest first.
     * The cache keeps its content. 0, or 2 not set up. */
    int CopyOut(CLoopBuf *pVideo, CLoopBuf *pAudio1, CLoopBuf *pAudio2);

    bool IsSetUp();
    int TimeLen();
    /* Bytes held by a slot (RDX_CACHE_SLOT_*), 0 when not set up. */
    uint32_t HeldBytes(int nSlot);
    uint32_t FrameCount(int nSlot);
    uint32_t RingSize(int nSlot);
    uint32_t Ssrc(int nSlot);

private:
    struct TSlot {
        std::unique_ptr<CLoopBuf> pBuf;
        uint32_t dwRingSize;
        uint32_t dwSsrc;
    };

    void FreeLocked();
    int MakeLocked();
    int GrowLocked(TSlot &tSlot);

    std::mutex m_tLock;
    PFRdxCacheClock m_pfClock;
    TSlot m_atSlot[RDX_CACHE_SLOTS];
    int m_nTimeLen;
    bool m_bInit;
};

#endif
