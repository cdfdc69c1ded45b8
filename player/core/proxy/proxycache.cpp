// The pre-record cache. Frames keep their converted timestamp, which measures
// the time a buffer spans; the raw timestamp becomes the arrival time, by
// which a recording later merges the three buffers.
#include "core/proxy/proxycache.h"

#include <limits>

#include "core/api/rdxengine.h"
#include "rdxtime.h"

namespace {
// Keeps recent frames of one video and two audio streams in three rings, so that a recording can
// begin in the past. Setup has to succeed before Input or CopyOut does anything. Input stamps a
// frame with its arrival time and stores it; when the ring is full it either grows the ring or
// drops old frames, depending on the time already spanned. CopyOut empties each ring into a fresh
// one and hands the recent frames to the caller's buffers on the way. The methods ending in Locked
// expect the caller to hold m_tLock.
const uint32_t kVideoRing = 0x300000;
const uint32_t kVideoFrame = 0x200000;
// For audio the ring and the frame area are the same size, 524288 bytes; the video ring is larger
// than its frame area.
const uint32_t kAudioRing = 0x80000;
const uint32_t kAudioFrame = 0x80000;
const int kGrowMarginMs = 2000;

uint32_t SetupRing(int nSlot)
{
    return nSlot == RDX_CACHE_SLOT_VIDEO ? kVideoRing : kAudioRing;
}

uint32_t FrameArea(int nSlot)
{
    return nSlot == RDX_CACHE_SLOT_VIDEO ? kVideoFrame : kAudioFrame;
}

// Moves every frame of pFrom into pTo, oldest first, offering each to
// pfVisit on the way. Frames that do not fit pTo are lost.
template <typename F>
void MoveFrames(CLoopBuf &tFrom, CLoopBuf &tTo, F pfVisit)
{
    tagRawData tFrame;
    for (;;) {
        int nRet = tFrom.ReadAFrame(&tFrame, 1);
        // A frame too large to read is passed over and the rest still move; any other code but OK,
        // such as that of an empty ring, ends the loop.
        if (nRet == RDX_LOOPBUF_TOO_LARGE) {
            continue;
        }
        if (nRet != RDX_LOOPBUF_OK) {
            break;
        }
        // The visitor runs after the read and before the store, so the time length it sees in
        // tFrom starts at this very frame.
        pfVisit(tFrom, tFrame);
        tTo.InputAFrame(&tFrame, nullptr);
    }
}
}  // namespace

CProxyCache::CProxyCache(PFRdxCacheClock pfClock)
    : m_pfClock(pfClock != nullptr ? pfClock : VDMilliseconds), m_nTimeLen(0), m_bInit(false)
{
    for (TSlot &t : m_atSlot) {
        t.dwRingSize = 0;
        t.dwSsrc = RDX_CACHE_NO_SSRC;
    }
}

CProxyCache::~CProxyCache()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    FreeLocked();
}

void CProxyCache::FreeLocked()
{
    // The source number of each slot is left alone, as are m_bInit and m_nTimeLen, which Setup
    // looks after.
    for (TSlot &t : m_atSlot) {
        if (t.pBuf) {
            t.pBuf->Uninit();
            t.pBuf.reset();
        }
        t.dwRingSize = 0;
    }
}

// All three at their set-up sizes, or none.
int CProxyCache::MakeLocked()
{
    static const char *const s_aszFail[RDX_CACHE_SLOTS] = {"Video Cache buffer Init failed",
                                                           "Audio1 Cache buffer Init failed",
                                                           "Audio2 Cache buffer Init failed"};
    // The old rings go first, so the old and new sets are not held in memory together, and a ring
    // that had grown returns to its set-up size.
    FreeLocked();
    for (int i = 0; i < RDX_CACHE_SLOTS; i++) {
        // The ring enters the slot only after Init succeeded, so a slot with a non-null pBuf holds
        // a ring that is ready for use.
        std::unique_ptr<CLoopBuf> pBuf(new CLoopBuf);
        int nRet = pBuf->Init(SetupRing(i), FrameArea(i));
        if (nRet != RDX_LOOPBUF_OK) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "%s", s_aszFail[i]);
            FreeLocked();
            return nRet;
        }
        m_atSlot[i].pBuf = std::move(pBuf);
        m_atSlot[i].dwRingSize = SetupRing(i);
    }
    return 0;
}

int CProxyCache::Setup(int nTimeLen, int nBufLen)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "Cache buffer Init,timelen:%d,bufsize:%d", nTimeLen, nBufLen);
    int nRet = 0;
    // Zero is accepted in any state. Another span needs the cache freed first: with a cache set
    // up, 5000 gives 2, while 500 gives 1 in either state because the range is tested earlier.
    if (nTimeLen == 0) {
        FreeLocked();
        m_bInit = false;
        m_nTimeLen = 0;
    } else if (nTimeLen < RDX_CACHE_MIN_SPAN || nTimeLen > RDX_CACHE_MAX_SPAN) {
        nRet = RDX_CACHE_BAD_VALUE;
    } else if (m_bInit) {
        nRet = RDX_CACHE_WRONG_STATE;
    } else {
        nRet = MakeLocked();
        if (nRet == 0) {
            // Span and flag change only once all three rings exist, so a failed set-up leaves the
            // cache marked as not set up.
            m_nTimeLen = nTimeLen;
            m_bInit = true;
        }
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "CacheLoopBuf init fail,ret:%d", nRet);
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "init CacheLoopBuf");
    }
    return nRet;
}

// Grows the ring so that it would hold the wanted span with a margin, at the
// rate the frames held so far came in. The frames stay.
int CProxyCache::GrowLocked(TSlot &tSlot)
{
    const uint32_t dwSpan = tSlot.pBuf->GetTimeLen();
    // The caller makes sure that dwSpan is not 0. Example: a video ring of 3145728 bytes that
    // filled up in 1000 ms, with 5000 ms wanted, becomes (5000 + 2000) * 3145728 / 1000 = 22020096
    // bytes. The product needs 64 bits.
    uint64_t qwSize = (static_cast<uint64_t>(m_nTimeLen) + kGrowMarginMs) * tSlot.dwRingSize / dwSpan;
    if (qwSize > std::numeric_limits<uint32_t>::max()) {
        qwSize = std::numeric_limits<uint32_t>::max();
    }
    // Input calls this only while the span is too short, so the size comes out larger unless the
    // 32-bit cap was reached. The error then makes Input drop old frames.
    if (qwSize <= tSlot.dwRingSize) {
        return RDX_LOOPBUF_NO_MEMORY;
    }
    // The index comes from the address, so tSlot must be an element of m_atSlot and not a copy.
    const int nSlot = static_cast<int>(&tSlot - m_atSlot);
    std::unique_ptr<CLoopBuf> pNew(new CLoopBuf);
    // Until this has succeeded the old ring is untouched, so a failure costs no frames here.
    int nRet = pNew->Init(static_cast<uint32_t>(qwSize), FrameArea(nSlot));
    if (nRet != RDX_LOOPBUF_OK) {
        return nRet;
    }
    MoveFrames(*tSlot.pBuf, *pNew, [](CLoopBuf &, const tagRawData &) {});
    tSlot.pBuf->Uninit();
    tSlot.pBuf = std::move(pNew);
    tSlot.dwRingSize = static_cast<uint32_t>(qwSize);
    return 0;
}

int CProxyCache::Input(int nKind, int nIndex, const tagRawData *ptFrame)
{
    int nSlot = -1;
    if (nKind == RDX_CACHE_VIDEO && nIndex == 0) {
        nSlot = RDX_CACHE_SLOT_VIDEO;
    } else if (nKind == RDX_CACHE_AUDIO && (nIndex == 1 || nIndex == 2)) {
        // An audio index is also its slot number.
        nSlot = nIndex;
    }
    if (nSlot < 0 || ptFrame == nullptr) {
        return RDX_CACHE_BAD_VALUE;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_bInit) {
        return RDX_CACHE_WRONG_STATE;
    }
    // The header is copied because the caller's is const; the copy still points at the caller's
    // payload.
    tagRawData tFrame = *ptFrame;
    // The clock is read under the lock, so frames are stamped in the order in which they are
    // stored.
    tFrame.qwRawTimeStamp = m_pfClock();
    TSlot &tSlot = m_atSlot[nSlot];
    if (tFrame.dwSSRC != tSlot.dwSsrc) {
        // The number is noted before the rings are remade. If that fails, the next frame of this
        // source does not try again but ends at the missing ring below.
        tSlot.dwSsrc = tFrame.dwSSRC;
        int nRet = MakeLocked();
        if (nRet != 0) {
            return nRet;
        }
    }
    // m_bInit stays true when remaking the rings failed, so it alone does not prove that a ring is
    // there.
    if (!tSlot.pBuf) {
        return RDX_CACHE_NO_MEMORY;
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "Cache %s%d Buffer,frame id:%d,data size:%d,ts:%u,ssrc:%d,raw ts:%llu",
                nKind == RDX_CACHE_VIDEO ? "video" : "audio", nIndex, static_cast<int>(tFrame.dwFrameID),
                static_cast<int>(tFrame.dwDataSize), tFrame.dwTimeStamp, static_cast<int>(tFrame.dwSSRC),
                static_cast<unsigned long long>(tFrame.qwRawTimeStamp));
    // Each further pass follows a ring that grew or at least one frame read out, so the loop
    // cannot repeat without a change.
    for (;;) {
        int nRet = tSlot.pBuf->InputAFrame(&tFrame, nullptr);
        if (nRet != RDX_LOOPBUF_FULL) {
            return nRet;
        }
        const uint32_t dwSpan = tSlot.pBuf->GetTimeLen();
        // With no time spanned there is no rate to work out a new size from, and GrowLocked would
        // divide by zero.
        if (dwSpan == 0) {
            return RDX_CACHE_SAME_TIME;
        }
        // A ring that cannot grow further gives up its oldest frames instead.
        if (dwSpan < static_cast<uint32_t>(m_nTimeLen) && GrowLocked(tSlot) == 0) {
            continue;
        }
        tagRawData tOld;
        int nDropped = 0;
        for (int i = 0; i < 3; i++) {
            // Any answer but empty counts as a dropped frame, the one for a frame too large to
            // read included.
            nDropped += tSlot.pBuf->ReadAFrame(&tOld, 1) != RDX_LOOPBUF_EMPTY ? 1 : 0;
        }
        // The ring is empty and still refuses the frame, so trying again would never end.
        if (nDropped == 0) {
            return RDX_LOOPBUF_FULL;
        }
    }
}

int CProxyCache::CopyOut(CLoopBuf *pVideo, CLoopBuf *pAudio1, CLoopBuf *pAudio2)
{
    CLoopBuf *apOut[RDX_CACHE_SLOTS] = {pVideo, pAudio1, pAudio2};
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_bInit) {
        return RDX_CACHE_WRONG_STATE;
    }
    const uint32_t dwWanted = static_cast<uint32_t>(m_nTimeLen);
    for (int i = 0; i < RDX_CACHE_SLOTS; i++) {
        TSlot &tSlot = m_atSlot[i];
        CLoopBuf *pOut = apOut[i];
        if (pOut == nullptr || !tSlot.pBuf) {
            continue;
        }
        // The frames pass through a fresh ring of the same size rather than
        // back into their own: reading moves a ring's start time to the frame
        // read, so putting them back would leave the cache spanning nothing.
        std::unique_ptr<CLoopBuf> pKept(new CLoopBuf);
        // Without the second ring the slot is passed over: its frames stay where they are, nothing
        // is copied, and the result is still 0.
        if (pKept->Init(tSlot.dwRingSize, FrameArea(i)) != RDX_LOOPBUF_OK) {
            continue;
        }
        MoveFrames(*tSlot.pBuf, *pKept, [pOut, dwWanted](CLoopBuf &tFrom, const tagRawData &tFrame) {
            // The length runs from the frame just read to the newest one. With 5000 ms wanted and
            // frames from 0 to 8000, the frame at 2960 still has 5040 ahead of it and is skipped,
            // while the one at 3000 is copied. Skipped frames still go into pKept.
            if (tFrom.GetTimeLen() > dwWanted) {
                return;
            }
            tagRawData tCopy = tFrame;
            tagRawData tOld;
            // A full target gives up its own oldest frames, which may have been there before this
            // call. If it is empty and still full for this frame, the frame is left out.
            while (pOut->InputAFrame(&tCopy, nullptr) == RDX_LOOPBUF_FULL) {
                if (pOut->ReadAFrame(&tOld, 1) == RDX_LOOPBUF_EMPTY) {
                    break;
                }
            }
        });
        tSlot.pBuf->Uninit();
        tSlot.pBuf = std::move(pKept);
    }
    return 0;
}

bool CProxyCache::IsSetUp()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_bInit;
}

int CProxyCache::TimeLen()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_nTimeLen;
}

uint32_t CProxyCache::HeldBytes(int nSlot)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // The cast turns a negative slot into a huge number, so one comparison covers both ends of the
    // range.
    if (static_cast<unsigned>(nSlot) >= RDX_CACHE_SLOTS || !m_atSlot[nSlot].pBuf) {
        return 0;
    }
    return m_atSlot[nSlot].pBuf->GetAvailableRead();
}

uint32_t CProxyCache::FrameCount(int nSlot)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (static_cast<unsigned>(nSlot) >= RDX_CACHE_SLOTS || !m_atSlot[nSlot].pBuf) {
        return 0;
    }
    return m_atSlot[nSlot].pBuf->GetFrameNums();
}

uint32_t CProxyCache::RingSize(int nSlot)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // Freeing sets the size to 0, so no test of pBuf is needed.
    return static_cast<unsigned>(nSlot) < RDX_CACHE_SLOTS ? m_atSlot[nSlot].dwRingSize : 0;
}

uint32_t CProxyCache::Ssrc(int nSlot)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // The source outlives the buffers: after freeing, this still gives the last one seen.
    return static_cast<unsigned>(nSlot) < RDX_CACHE_SLOTS ? m_atSlot[nSlot].dwSsrc : 0;
}
