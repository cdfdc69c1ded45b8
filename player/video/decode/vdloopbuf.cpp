/*
 * Queues compressed frames in one byte ring and hands them to the reader in order. InputAFrame
 * appends a record, ReadAFrame returns the oldest one and also passes it to WritePlayBuf, which
 * keeps up to two GOPs in a second ring for ReadPlayBuf. Bytes already read stay in the loop ring
 * as its cache until the next reset of the cache position, and ResendKeyFrame rewinds over them.
 * Public methods take the same lock and some call each other while holding it, so it must be one
 * that a thread can take again.
 */
#include "video/decode/vdloopbuf.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>
#include <vector>

#include "core/util/ringbufpeek.h"
#include "rdxlog.h"

namespace {
const char kLogModule[] = "VDLoopBuf";
// Marks a time stamp, frame ID or SSRC as not yet set. It is an ordinary value, not zero, so code
// that tests for a first frame must compare with it.
const uint64_t kUnset = 0x13245687u;
// Play records are this header followed directly by the payload. Loop records have a further
// 4-byte zero word in between, so the two rings use different offsets.
const uint32_t kHeader = sizeof(tagRawData);
// Largest payload the play buffer accepts. It lies 56 bytes below VD_FRAME_AREA (2097152).
const uint32_t kPlayMaxData = 2097096u;

// Looks at the low seven bits only, since the top bit is a separate flag: 0x00 and 0x80 count as
// key frames, 0x01 and 0x81 do not. An end-of-stream marker of type 0x80 therefore also passes the
// key frame filter in ReadAFrame.
bool IsKey(const tagRawData &t) { return (t.byFrameType & 0x7F) == 0; }

// A new play ring, or one about to receive the records of a smaller one:
// empty, but its storage is not cleared, since only what is written into it
// is ever read.
void EmptyForMove(TRingBuffer *pt)
{
    pt->dwReadPos = pt->dwWritePos = pt->dwCachePos = 0;
    pt->bWriteWrap = pt->bCacheWrap = 0;
}

// A frame area for moving records, not cleared: each record is written before it is read.
std::unique_ptr<uint8_t[]> MoveArea() { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[VD_FRAME_AREA]); }
}  // namespace

CVDVideoLoopBuf::CVDVideoLoopBuf()
    : m_nPort(-1), m_pLoopBuf(nullptr), m_pOutFrameBuf(nullptr), m_nFrameRate(25), m_nFrameCount(0),
      m_qwFirstTs(kUnset), m_qwLastTs(kUnset), m_fSynthTime(0), m_dwLastID(kUnset), m_dwLastSsrc(kUnset),
      m_bSynthesis(0), m_pPlayBuf(nullptr), m_nGopCount(0), m_dwOlderGopSize(0), m_pTempBuf(nullptr), m_dwTempLen(0),
      m_dwSecondPos(0), m_dwFirstPos(0), m_dwFirstLen(0), m_pRawDataBuf(nullptr), m_bReverse(0), m_dwReversePlayTs(0)
{
}

CVDVideoLoopBuf::~CVDVideoLoopBuf() { Uninit(); }

// Returns 0, or 6 when an allocation fails. The output area is allocated once at the largest
// record size, so ReadAFrame never has to allocate or grow it.
int CVDVideoLoopBuf::Init(int nPort, uint32_t dwSize, int bSynthesis)
{
    CAutoLock tGuard(&m_tLock);
    m_nPort = nPort;
    m_pOutFrameBuf = static_cast<uint8_t *>(malloc(VD_FRAME_AREA));
    if (m_pOutFrameBuf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]CVDVideoLoopBuf::Init failed  m_pOutFrameBuf == NULL", nPort);
        return 6;
    }
    // A size of 0 takes the same path as a failed allocation. The output area is then given back,
    // so neither pointer is left set.
    m_pLoopBuf = dwSize != 0 ? CreateBuffer(dwSize, 1) : nullptr;
    if (m_pLoopBuf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]CVDVideoLoopBuf::Init failed  m_pLoopBuf == NULL ,buffer:%d", nPort,
                    dwSize);
        free(m_pOutFrameBuf);
        m_pOutFrameBuf = nullptr;
        return 6;
    }
    InitBuffer(m_pLoopBuf);
    m_qwFirstTs = m_qwLastTs = kUnset;
    m_dwLastID = m_dwLastSsrc = kUnset;
    m_bSynthesis = bSynthesis;
    m_pPlayBuf = CreateBuffer(VD_PLAY_INITIAL, 1);
    if (m_pPlayBuf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] malloc PlayBuffer failed", nPort);
        return 6;
    }
    InitBuffer(m_pPlayBuf);
    return 0;
}

// Can be called more than once, as each pointer is nulled after its release; the destructor relies
// on this after an explicit call.
void CVDVideoLoopBuf::Uninit()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf != nullptr) {
        FreeBuffer(m_pLoopBuf);
        m_pLoopBuf = nullptr;
    }
    free(m_pOutFrameBuf);
    m_pOutFrameBuf = nullptr;
    FreePlayBuf();
}

// Empties the loop ring and starts the time and ID tracking afresh. The play buffer, the reverse
// flag and the synthesis setting keep their state; FreePlayBuf is what clears the GOP data.
void CVDVideoLoopBuf::Reset()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf != nullptr) {
        InitBuffer(m_pLoopBuf);
    }
    m_nFrameCount = 0;
    m_qwFirstTs = m_qwLastTs = kUnset;
    m_fSynthTime = 0;
    m_dwLastID = m_dwLastSsrc = kUnset;
    m_nFrameRate = 25;
}

// Room for new data with the cached bytes counted as occupied, because ResendKeyFrame may still
// need them. With a capacity of 1000, 300 bytes readable and 100 cached, the result is 600.
uint32_t CVDVideoLoopBuf::FreeBytes(TRingBuffer *pt)
{
    return pt->dwCapacity - AvailableRead(pt) - CacheBufSize(pt);
}

// Moves the cached bytes and then the unread records into a new ring, in that order, so a resend
// still works afterwards. On failure it returns 6 and the old ring stays in use untouched.
int CVDVideoLoopBuf::Resize(uint32_t dwSize)
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf == nullptr) {
        return 6;
    }
    const uint32_t dwCache = CacheBufSize(m_pLoopBuf);
    // A ring too small for what is held would lose records: refused like a failed allocation.
    TRingBuffer *pNew = dwSize >= dwCache + AvailableRead(m_pLoopBuf) ? CreateBuffer(dwSize, 1) : nullptr;
    if (pNew == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]CVDVideoLoopBuf::Init failed  m_pLoopBuf == NULL ,buffer:%d",
                    m_nPort, dwSize);
        return 6;
    }
    InitBuffer(pNew);
    std::vector<uint8_t> aby;
    // The cached bytes are written to the new ring and read straight back. That read puts them
    // behind the read position, where they form the new ring's cache; without it they would be
    // delivered again as unread frames.
    if (dwCache > 0) {
        aby.resize(dwCache);
        ReadCacheBuffer(m_pLoopBuf, aby.data());
        WriteBuffer(pNew, aby.data(), dwCache);
        ReadBuffer(pNew, nullptr, aby.data(), dwCache, 1);
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "old buffer can read %d bytes\n", AvailableRead(m_pLoopBuf));
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "old buffer can write %d bytes\n", AvailableWrite(m_pLoopBuf));
    aby.resize(VD_FRAME_AREA);
    // Records are moved one at a time through a single frame area, so no second copy of the whole
    // ring is needed. The header is looked at first because only it tells how long the record is.
    while (AvailableRead(m_pLoopBuf) >= VD_LOOP_PREFIX) {
        tagRawData tHead;
        CopyBufferFrom(m_pLoopBuf, 0, &tHead, kHeader);
        const uint32_t dwRecord = tHead.dwDataSize + VD_LOOP_PREFIX;
        if (dwRecord > VD_FRAME_AREA || ReadBuffer(m_pLoopBuf, nullptr, aby.data(), dwRecord, 1) != dwRecord) {
            break;
        }
        WriteBuffer(pNew, aby.data(), dwRecord);
    }
    FreeBuffer(m_pLoopBuf);
    m_pLoopBuf = pNew;
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "new buffer can read %d bytes\n", AvailableRead(m_pLoopBuf));
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "new buffer can write %d bytes\n", AvailableWrite(m_pLoopBuf));
    return 0;
}

// Appends one record, or returns 11 when there is no room and 36 for bad arguments. The caller's
// frame can be changed: a frame rate of 0 becomes 25, and with synthesis on the raw time stamp is
// replaced.
int CVDVideoLoopBuf::InputAFrame(tagRawData *pFrame)
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf == nullptr || pFrame == nullptr) {
        return 36;
    }
    const uint32_t dwNeed = pFrame->dwDataSize + VD_LOOP_PREFIX;
    const uint32_t dwFree = FreeBytes(m_pLoopBuf);
    // The space for the entire record is checked before the first write, so a header never goes in
    // without its payload. A payload of 1000 bytes needs 1060. The second test keeps each record
    // small enough for the output area, which limits a payload to 2097092 bytes.
    if (dwFree < dwNeed || dwNeed > VD_FRAME_AREA) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule,
                    "video decode buffer is full.iWriteLen:%d,iCanWrite:%d,frame id:%d,frame ts:%u,frame raw ts:%llu",
                    dwNeed, dwFree, pFrame->dwFrameID, pFrame->dwTimeStamp,
                    static_cast<unsigned long long>(pFrame->qwRawTimeStamp));
        return 11;
    }
    // An end-of-stream marker carries no data but must still reach the codec thread.
    const bool bMarker = pFrame->dwDataSize == 0 && (pFrame->byFrameType & 0x80) != 0;
    if (pFrame->pData == nullptr && !bMarker) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]vp:%p,frame data error", m_nPort, static_cast<void *>(this));
        return 36;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]VD,save a frame,bKeyFrame:%d rate:%d w:%d h:%d ts:%u id:%u framelen:%u,raw ts:%llu", m_nPort,
                IsKey(*pFrame) ? 1 : 0, pFrame->byFrameRate, pFrame->wWidth, pFrame->wHeight, pFrame->dwTimeStamp,
                pFrame->dwFrameID, pFrame->dwDataSize, static_cast<unsigned long long>(pFrame->qwRawTimeStamp));
    if (pFrame->byFrameRate == 0) {
        pFrame->byFrameRate = 25;
    }
    m_nFrameRate = pFrame->byFrameRate;
    // Synthesised time stamps count up from 0 by the frame duration: at 25 frames per second they
    // run 0, 40, 80. They start again at 0 on the first frame, on a gap in the frame IDs, on a
    // change of SSRC and after 86400000 ms, which is 24 hours.
    if (m_bSynthesis) {
        if (m_dwLastID == kUnset || pFrame->dwFrameID != m_dwLastID + 1 || pFrame->dwSSRC != m_dwLastSsrc ||
            m_fSynthTime > 86400000.0f) {
            m_fSynthTime = 0;
            pFrame->qwRawTimeStamp = 0;
            m_dwLastSsrc = pFrame->dwSSRC;
        } else {
            // The sum is kept as a float and cut to whole milliseconds only for the frame. At 30
            // frames per second the stamps go 0, 33, 66 without losing the third of a millisecond
            // on each step.
            m_fSynthTime += 1000.0f / static_cast<float>(m_nFrameRate);
            pFrame->qwRawTimeStamp = static_cast<uint64_t>(m_fSynthTime);
        }
        m_dwLastID = pFrame->dwFrameID;
    }
    // Set here only for the first frame after a start or reset. From then on the reading side
    // moves it along.
    if (m_qwFirstTs == kUnset) {
        m_qwFirstTs = pFrame->qwRawTimeStamp;
    }
    m_qwLastTs = pFrame->qwRawTimeStamp;
    ++m_nFrameCount;
    tagRawData tHead = *pFrame;
    // The caller's pointer means nothing once the record is in the ring, so it is not stored;
    // ReadAFrame points pData at its own area instead.
    tHead.pData = nullptr;
    const uint32_t dwZero = 0;
    WriteBuffer(m_pLoopBuf, &tHead, kHeader);
    // The zero word fills the prefix up to VD_LOOP_PREFIX. The readers step by that constant, so
    // header plus word must keep adding up to it.
    WriteBuffer(m_pLoopBuf, &dwZero, 4);
    if (pFrame->dwDataSize > 0) {
        WriteBuffer(m_pLoopBuf, pFrame->pData, pFrame->dwDataSize);
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD,frame in loop buf:%d,raw ts:%llu,id:%d", m_nPort, m_nFrameCount,
                static_cast<unsigned long long>(pFrame->qwRawTimeStamp), pFrame->dwFrameID);
    return 0;
}

// Returns 1105 when no whole record can be read. VD_READ_PEEK leaves the record in the ring, any
// other mode removes it. The payload lies in the shared output area, so pData holds good only
// until the next call overwrites it.
int CVDVideoLoopBuf::ReadAFrame(tagRawData *pFrame, int nMode, int bSkip)
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf == nullptr || pFrame == nullptr) {
        return 1105;
    }
    for (;;) {
        const uint32_t dwReadable = AvailableRead(m_pLoopBuf);
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p,available read:%d", m_nPort, static_cast<void *>(this),
                    dwReadable);
        // A record without payload is 60 bytes and readable too.
        if (dwReadable < VD_LOOP_PREFIX) {
            return 1105;
        }
        // Only the header is copied and the read position stays where it is, so the length can be
        // checked before anything is consumed.
        CopyBufferFrom(m_pLoopBuf, 0, pFrame, kHeader);
        const uint32_t dwRecord = pFrame->dwDataSize + VD_LOOP_PREFIX;
        if (dwRecord > dwReadable || dwRecord > VD_FRAME_AREA) {
            return 1105;
        }
        // With bSkip set to 1, frames are dropped until a key frame comes up. Each dropped record
        // is also taken out of the cache, so a later resend cannot bring it back, and the frame
        // count and first time stamp follow.
        if (bSkip == 1 && !IsKey(*pFrame)) {
            ReadBuffer(m_pLoopBuf, nullptr, m_pOutFrameBuf, dwRecord, 1);
            ResetCachePos(m_pLoopBuf);
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p,reset cache pos,ts:%d,id:%u", m_nPort,
                        static_cast<void *>(this), pFrame->dwTimeStamp, pFrame->dwFrameID);
            --m_nFrameCount;
            m_qwFirstTs = pFrame->qwRawTimeStamp;
            continue;
        }
        if (nMode == VD_READ_PEEK) {
            // A peek copies the whole record, prefix included, which is why the payload starts 60
            // bytes into the area. A take reads the prefix elsewhere and has its payload at offset
            // 0.
            CopyBufferFrom(m_pLoopBuf, 0, m_pOutFrameBuf, dwRecord);
            pFrame->pData = pFrame->dwDataSize > 0 ? m_pOutFrameBuf + VD_LOOP_PREFIX : nullptr;
            return 0;
        }
        // The cache is cleared just before the read so that it afterwards holds this one record.
        // Without this, earlier records would add up in it, use ring space and be replayed by
        // ResendKeyFrame.
        ResetCachePos(m_pLoopBuf);
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p,is key frame,reset cache pos,ts:%d,id:%u", m_nPort,
                    static_cast<void *>(this), pFrame->dwTimeStamp, pFrame->dwFrameID);
        uint8_t abyPrefix[VD_LOOP_PREFIX];
        ReadBuffer(m_pLoopBuf, nullptr, abyPrefix, VD_LOOP_PREFIX, 1);
        if (pFrame->dwDataSize > 0) {
            ReadBuffer(m_pLoopBuf, nullptr, m_pOutFrameBuf, pFrame->dwDataSize, 1);
        }
        pFrame->pData = pFrame->dwDataSize > 0 ? m_pOutFrameBuf : nullptr;
        --m_nFrameCount;
        // From here GetTimeLen measures from the frame just taken to the newest one queued.
        m_qwFirstTs = pFrame->qwRawTimeStamp;
        // The result is ignored on purpose of delivery: an empty marker, or a frame ahead of the
        // first key frame, is refused by the play buffer but still goes to the caller.
        WritePlayBuf(pFrame);
        return 0;
    }
}

// Puts the cached record back in front of the queue by moving the read position backwards; no data
// is copied into the ring. Returns 0 also when nothing is cached.
int CVDVideoLoopBuf::ResendKeyFrame()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pLoopBuf == nullptr) {
        return 6;
    }
    const uint32_t dwSize = CacheBufSize(m_pLoopBuf);
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p,resend keyframe,cached buf,size:%d", m_nPort,
                static_cast<void *>(this), dwSize);
    if (dwSize == 0) {
        return 0;
    }
    std::vector<uint8_t> aby(dwSize);
    ReadCacheBuffer(m_pLoopBuf, aby.data());
    // Walks the cached records to bring the bookkeeping back in line with the rewind: each one
    // raises the frame count that ReadAFrame had lowered. A cached record with 1000 bytes of
    // payload is one step of 1060.
    for (uint32_t dwPos = 0; dwPos + VD_LOOP_PREFIX <= dwSize;) {
        tagRawData t;
        memcpy(&t, aby.data() + dwPos, kHeader);
        ++m_nFrameCount;
        RdxPrintLog(RDX_LOG_INFO, kLogModule,
                    "[%d]VD,read a frame,bKeyFrame:%d rate:%d w:%d h:%d ts:%u\t id:%u\t framelen:%u", m_nPort,
                    IsKey(t) ? 1 : 0, t.byFrameRate, t.wWidth, t.wHeight, t.dwTimeStamp, t.dwFrameID, t.dwDataSize);
        m_qwFirstTs = t.qwRawTimeStamp;
        dwPos += t.dwDataSize + VD_LOOP_PREFIX;
    }
    // The size is cast before the minus sign, since negating the unsigned value would not give a
    // negative distance.
    MoveReadPtr(m_pLoopBuf, -static_cast<int>(dwSize));
    return 0;
}

uint32_t CVDVideoLoopBuf::GetAvailableRead()
{
    CAutoLock tGuard(&m_tLock);
    return m_pLoopBuf != nullptr ? AvailableRead(m_pLoopBuf) : 0;
}

uint32_t CVDVideoLoopBuf::GetAvailableWrite()
{
    CAutoLock tGuard(&m_tLock);
    return m_pLoopBuf != nullptr ? FreeBytes(m_pLoopBuf) : 0;
}

uint32_t CVDVideoLoopBuf::GetCacheSize()
{
    CAutoLock tGuard(&m_tLock);
    return m_pLoopBuf != nullptr ? CacheBufSize(m_pLoopBuf) : 0;
}

// Queued play time in milliseconds, normally the newest stamp minus that of the last frame taken:
// 1400 and 1000 give 400. If stamps have jumped backwards it is estimated from the frame count, so
// 10 frames at 25 per second give 1000 / 25 * 10 = 400. The division is in whole numbers, so 30
// per second counts 33 ms a frame.
uint32_t CVDVideoLoopBuf::GetTimeLen()
{
    CAutoLock tGuard(&m_tLock);
    if (m_qwLastTs >= m_qwFirstTs) {
        return static_cast<uint32_t>(m_qwLastTs - m_qwFirstTs);
    }
    return static_cast<uint32_t>(1000 / (m_nFrameRate != 0 ? m_nFrameRate : 25) * m_nFrameCount);
}

void CVDVideoLoopBuf::SetTimeMarks(uint64_t qwFirst, uint64_t qwLast, int nFrames, int nRate)
{
    CAutoLock tGuard(&m_tLock);
    m_qwFirstTs = qwFirst;
    m_qwLastTs = qwLast;
    m_nFrameCount = nFrames;
    m_nFrameRate = nRate;
}

// Moves whole play records from one ring to the other, emptying the source. The target must
// already have room for all of them, as the write results are not looked at.
int CVDVideoLoopBuf::MovePlayRecords(TRingBuffer *pFrom, TRingBuffer *pTo)
{
    std::unique_ptr<uint8_t[]> pArea = MoveArea();
    if (pArea == nullptr) {
        return 6;
    }
    while (AvailableRead(pFrom) >= kHeader) {
        tagRawData t;
        CopyBufferFrom(pFrom, 0, &t, kHeader);
        const uint32_t dwRecord = t.dwDataSize + kHeader;
        if (dwRecord > VD_FRAME_AREA || ReadBuffer(pFrom, nullptr, pArea.get(), dwRecord, 1) != dwRecord) {
            return 1101;
        }
        WriteBuffer(pTo, pArea.get(), dwRecord);
    }
    return 0;
}

// Adds a taken frame to the play buffer, which starts with a key frame and holds at most two GOPs.
// Returns 1101 for a frame it does not accept and 6 when memory runs out.
int CVDVideoLoopBuf::WritePlayBuf(const tagRawData *pFrame)
{
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] Write play buffer enter\n", m_nPort);
    // During reverse play the buffer stays as it is. ReadPlayBuf later moves past exactly the
    // length it took as a snapshot, and a GOP dropped in between would make that length wrong.
    if (m_bReverse) {
        return 0;
    }
    // FreePlayBuf can give the ring back while the stream goes on, so it is created again on
    // demand.
    if (m_pPlayBuf == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]PlayBuf start to CreateBuffer", m_nPort);
        m_pPlayBuf = CreateBuffer(VD_PLAY_INITIAL, 1);
        if (m_pPlayBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] WritePlayBuf malloc PlayBuffer failed", m_nPort);
            return 6;
        }
        EmptyForMove(m_pPlayBuf);
    }
    const uint32_t dwNeed = pFrame->dwDataSize + kHeader;
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]WritePlayBuf frm ID %d,size %d,can write %d", m_nPort,
                pFrame->dwFrameID, pFrame->dwDataSize, FreeBytes(m_pPlayBuf));
    if (pFrame->dwDataSize == 0 || pFrame->dwDataSize > kPlayMaxData || dwNeed > VD_FRAME_AREA ||
        pFrame->pData == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]WritePlayBuf length too large, Frame ID %d, data size:%d, write len %d",
                    m_nPort, pFrame->dwFrameID, pFrame->dwDataSize, dwNeed);
        return 1101;
    }
    if (FreeBytes(m_pPlayBuf) < dwNeed) {
        uint32_t dwExtra = VD_PLAY_INITIAL;
        // Reached only when the frame does not fit. A need above 1 MB is accepted only if the
        // picture is both wider than 1920 and higher than 1080: 1500000 bytes at 3840x2160 adds 2
        // MB, while the same size at 1920x1080 is refused.
        if (dwNeed > VD_PLAY_INITIAL) {
            if (!(pFrame->wWidth > 1920 && pFrame->wHeight > 1080)) {
                RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]WritePlayBuf data size too large, Frame ID %d, data size:%d",
                            m_nPort, pFrame->dwFrameID, pFrame->dwDataSize);
                return 1101;
            }
            dwExtra = 2 * VD_PLAY_INITIAL;
        }
        // Cached bytes are left out because they are not moved. The extra alone covers dwNeed, 1
        // MB for a need up to that size and 2 MB above it, so the frame fits after the move.
        const uint32_t dwSize = AvailableRead(m_pPlayBuf) + FreeBytes(m_pPlayBuf) + dwExtra;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]PlayBuf start to resize, size:%d, old buf can read %d, can write %d, cache %d",
                    m_nPort, dwSize, AvailableRead(m_pPlayBuf), FreeBytes(m_pPlayBuf), CacheBufSize(m_pPlayBuf));
        TRingBuffer *pNew = CreateBuffer(dwSize, 1);
        if (pNew == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] PlayBuf::CreateBuffer failed PlayBuf == NULL ,buffer:%d",
                        m_nPort, dwSize);
            return 6;
        }
        EmptyForMove(pNew);
        MovePlayRecords(m_pPlayBuf, pNew);
        FreeBuffer(m_pPlayBuf);
        m_pPlayBuf = pNew;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]new play buffer can read %d, can write %d, cache %d\n", m_nPort,
                    AvailableRead(m_pPlayBuf), FreeBytes(m_pPlayBuf), CacheBufSize(m_pPlayBuf));
    }
    tagRawData tHead = *pFrame;
    tHead.pData = nullptr;
    if (!IsKey(*pFrame)) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] WritePlayBuf available read %d  cache size %d", m_nPort,
                    AvailableRead(m_pPlayBuf), CacheBufSize(m_pPlayBuf));
        if (m_nGopCount == 0) {
            return 1101;  // nothing before the first key frame
        }
        WriteBuffer(m_pPlayBuf, &tHead, kHeader);
        WriteBuffer(m_pPlayBuf, pFrame->pData, pFrame->dwDataSize);
        return 0;
    }
    // The second key frame closes the first GOP, so everything held at this moment is the older
    // GOP and its size is noted for dropping it later.
    if (m_nGopCount == 1) {
        m_dwOlderGopSize = AvailableRead(m_pPlayBuf);
    } else if (m_nGopCount == 2) {
        // A third key frame pushes out the older GOP. With GOPs of 300 and 200 bytes held, the
        // read position moves on by 300, the remaining 200 become the older GOP, and the new key
        // frame then starts the second one.
        MoveReadPtr(m_pPlayBuf, static_cast<int>(m_dwOlderGopSize));
        // Moving past the bytes is not enough: they would still count as cached and FreeBytes
        // would not see the room.
        ResetCachePos(m_pPlayBuf);
        m_nGopCount = 1;
        m_dwOlderGopSize = AvailableRead(m_pPlayBuf);
        tagRawData tNext{};
        // The oldest record is now the key frame of the remaining GOP, and its time stamp becomes
        // the new reverse play start.
        CopyBufferFrom(m_pPlayBuf, 0, &tNext, kHeader);
        m_dwReversePlayTs = tNext.dwTimeStamp;
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]Write play buffer remove %d bytes can write %d , reverse play ts %u",
                    m_nPort, m_dwOlderGopSize, FreeBytes(m_pPlayBuf), m_dwReversePlayTs);
    }
    WriteBuffer(m_pPlayBuf, &tHead, kHeader);
    WriteBuffer(m_pPlayBuf, pFrame->pData, pFrame->dwDataSize);
    if (m_nGopCount == 0) {
        m_dwReversePlayTs = pFrame->dwTimeStamp;
    }
    ++m_nGopCount;
    return 0;
}

// Returns the next stored frame, or 1105 when there are no more. With one GOP the records come
// straight from the ring in order. With two, the newer GOP is delivered first and then the older
// one, each forward from its key frame, over repeated calls that share the position members.
int CVDVideoLoopBuf::ReadPlayBuf(tagRawData *pFrame)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nGopCount == 0 || m_pPlayBuf == nullptr || AvailableRead(m_pPlayBuf) == 0) {
        return 1105;
    }
    if (m_pRawDataBuf == nullptr) {
        m_pRawDataBuf = static_cast<uint8_t *>(malloc(VD_FRAME_AREA));
        if (m_pRawDataBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d ] ReadPlayBuf malloc RawDataBuf failed", m_nPort);
            return 6;
        }
    }
    if (m_nGopCount == 1) {
        CopyBufferFrom(m_pPlayBuf, 0, pFrame, kHeader);
        // The record must be complete before the read position moves; on failure it stays at the
        // header.
        if (pFrame->dwDataSize > VD_FRAME_AREA || AvailableRead(m_pPlayBuf) < kHeader + pFrame->dwDataSize) {
            return 1101;
        }
        // The header has been copied already, so it is stepped over and the read that follows
        // begins at the payload.
        MoveReadPtr(m_pPlayBuf, static_cast<int>(kHeader));
        ReadBuffer(m_pPlayBuf, nullptr, m_pRawDataBuf, pFrame->dwDataSize, 1);
        pFrame->pData = m_pRawDataBuf;
        return 0;
    }
    // The first call with two GOPs copies the ring's content into one flat block and finds where
    // the second GOP begins. Later calls only advance the positions in it.
    if (m_pTempBuf == nullptr) {
        m_dwTempLen = AvailableRead(m_pPlayBuf);
        m_pTempBuf = static_cast<uint8_t *>(malloc(m_dwTempLen));
        if (m_pTempBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d ] ReadPlayBuf malloc temp buffer failed", m_nPort);
            return 6;
        }
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] ReadPlayBuf malloc temp buffer len %d", m_nPort, m_dwTempLen);
        CopyBufferFrom(m_pPlayBuf, 0, m_pTempBuf, m_dwTempLen);
        m_dwFirstLen = m_dwTempLen;
        for (uint32_t dwPos = 0; dwPos + kHeader <= m_dwTempLen;) {
            tagRawData t;
            // Records follow each other at arbitrary byte offsets, so the header is copied out
            // rather than accessed in place, where it could be misaligned.
            memcpy(&t, m_pTempBuf + dwPos, kHeader);
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]ReadPlayBuf frame ID %d len %d", m_nPort, t.dwFrameID,
                        t.dwDataSize);
            if (t.dwDataSize > VD_FRAME_AREA) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d] ReadPlayBuf frame data size %d error", m_nPort,
                            t.dwDataSize);
                free(m_pTempBuf);
                m_pTempBuf = nullptr;
                return 1101;
            }
            // The key frame at offset 0 opens the first GOP; the next one found marks the split.
            // If there is none, m_dwFirstLen stays the full length and the second part is empty.
            if (dwPos > 0 && IsKey(t)) {
                m_dwFirstLen = dwPos;
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]first gop len %d,id %d,frame size %d", m_nPort, dwPos,
                            t.dwFrameID, t.dwDataSize);
                break;
            }
            dwPos += kHeader + t.dwDataSize;
        }
        m_dwSecondPos = m_dwFirstLen;
        m_dwFirstPos = 0;
    }
    uint32_t *pdwPos = nullptr;
    uint32_t dwEnd = 0;
    // With 5000 bytes in all and the split at 3000, calls first walk 3000 to 5000, then 0 to 3000.
    if (m_dwSecondPos < m_dwTempLen) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]ReadPlayBuf seckey pos %d, tempbuf len %d", m_nPort, m_dwSecondPos,
                    m_dwTempLen);
        pdwPos = &m_dwSecondPos;
        dwEnd = m_dwTempLen;
    } else if (m_dwFirstPos < m_dwFirstLen) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] ReadPlayBuf firstkey pos %d", m_nPort, m_dwFirstPos);
        pdwPos = &m_dwFirstPos;
        dwEnd = m_dwFirstLen;
    }
    if (pdwPos != nullptr) {
        memcpy(pFrame, m_pTempBuf + *pdwPos, kHeader);
        // The limit is the end of the GOP being read, so a record of the first GOP cannot run on
        // into the second.
        if (*pdwPos + kHeader + pFrame->dwDataSize > dwEnd) {
            return 1101;
        }
        // Points into the temporary block, not a copy. It holds good until the call that ends the
        // delivery, or FreePlayBuf, releases that block.
        pFrame->pData = m_pTempBuf + *pdwPos + kHeader;
        *pdwPos += kHeader + pFrame->dwDataSize;
        return 0;
    }
    // Both GOPs delivered: they leave the play buffer.
    MoveReadPtr64(m_pPlayBuf, m_dwTempLen);
    // Turns the delivered bytes into free space. With the GOP count back at 0, WritePlayBuf waits
    // for a key frame again.
    ResetCachePos(m_pPlayBuf);
    free(m_pTempBuf);
    m_pTempBuf = nullptr;
    m_dwTempLen = m_dwSecondPos = m_dwFirstPos = m_dwFirstLen = 0;
    m_nGopCount = 0;
    m_dwReversePlayTs = 0;
    return 1105;
}

uint32_t CVDVideoLoopBuf::GetPlayBufLen()
{
    CAutoLock tGuard(&m_tLock);
    return m_pPlayBuf != nullptr ? AvailableRead(m_pPlayBuf) : 0;
}

// Releases the play ring and both read areas and resets the GOP state, so any pData from
// ReadPlayBuf is void afterwards. The loop ring and the reverse flag are not touched.
void CVDVideoLoopBuf::FreePlayBuf()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pPlayBuf != nullptr) {
        FreeBuffer(m_pPlayBuf);
        m_pPlayBuf = nullptr;
    }
    free(m_pTempBuf);
    free(m_pRawDataBuf);
    m_pTempBuf = nullptr;
    m_pRawDataBuf = nullptr;
    m_nGopCount = 0;
    m_dwOlderGopSize = 0;
    m_dwTempLen = m_dwSecondPos = m_dwFirstPos = m_dwFirstLen = 0;
    m_dwReversePlayTs = 0;
}
