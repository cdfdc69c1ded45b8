// The frame loop buffer: each frame is its record followed by its payload in
// one byte ring, stored whole or not at all. Reads reset the ring's cache, so
// the ring never keeps read bytes and writers get the room back at once.
#include "rdxloopbuf.h"

#include <stdlib.h>

#include "core/util/ringbufpeek.h"
#include "rdxlog.h"

namespace {
const char *const kModule = "CLoopBuf";
// What each frame takes in the ring beyond its payload. The record is stored as raw bytes, its
// pData pointer included, so ReadAFrame has to replace that pointer.
const uint32_t kHeaderSize = sizeof(tagRawData);
}  // namespace

CLoopBuf::CLoopBuf()
    : m_ptRing(nullptr),
      m_dwRingSize(0),
      m_pbyFrameArea(nullptr),
      m_dwFrameAreaSize(0),
      m_dwFrameNum(0),
      m_dwFirstTs(0),
      m_dwLastTs(0)
{
}

// Owners call Uninit first; whatever they left is released here rather than lost.
CLoopBuf::~CLoopBuf()
{
    Uninit();
}

int CLoopBuf::Init(uint32_t dwRingSize, uint32_t dwFrameAreaSize)
{
    CAutoLock tGuard(&m_tLock);
    // A second Init without Uninit is refused, so buffers in use are never replaced and lost.
    if (m_pbyFrameArea != nullptr || m_dwFrameAreaSize != 0) {
        return RDX_LOOPBUF_ALREADY_INIT;
    }
    // malloc(0) may return null, so a size of 0 asks for one byte and null means failure.
    m_pbyFrameArea = static_cast<uint8_t *>(malloc(dwFrameAreaSize != 0 ? dwFrameAreaSize : 1));
    if (m_pbyFrameArea == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "[%p]<%s> OutFrameBuf malloc:%d fail\n", static_cast<void *>(this),
                    "CLoopBuf::Init", static_cast<int>(dwFrameAreaSize));
        return RDX_LOOPBUF_NO_MEMORY;
    }
    m_ptRing = CreateBuffer(dwRingSize, 1);
    if (m_ptRing == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "[%p]<%s> CreateBuffer malloc:%d fail\n", static_cast<void *>(this),
                    "CLoopBuf::Init", static_cast<int>(dwRingSize));
        // Undone completely, or the check at the top would answer a retry with
        // RDX_LOOPBUF_ALREADY_INIT.
        free(m_pbyFrameArea);
        m_pbyFrameArea = nullptr;
        m_dwFrameAreaSize = 0;
        m_dwRingSize = 0;
        return RDX_LOOPBUF_NO_MEMORY;
    }
    m_dwFrameAreaSize = dwFrameAreaSize;
    m_dwRingSize = dwRingSize;
    InitBuffer(m_ptRing);
    m_dwFrameNum = 0;
    m_dwFirstTs = 0;
    m_dwLastTs = 0;
    return RDX_LOOPBUF_OK;
}

int CLoopBuf::InputAFrame(tagRawData *ptFrame, void *)
{
    if (ptFrame == nullptr) {
        return RDX_LOOPBUF_NULL_POINTER;
    }
    CAutoLock tGuard(&m_tLock);
    if (m_ptRing == nullptr) {
        return RDX_LOOPBUF_NO_MEMORY;
    }
    // A null payload is accepted only with a size of 0; such a frame is just its record.
    if (ptFrame->dwDataSize != 0 && ptFrame->pData == nullptr) {
        return RDX_LOOPBUF_NULL_POINTER;
    }
    const uint32_t dwWritable = AvailableWrite(m_ptRing);
    // Added in 64 bits: a size near 0xFFFFFFFF plus the record would wrap to a small number in 32
    // bits and pass the test.
    if (static_cast<uint64_t>(ptFrame->dwDataSize) + kHeaderSize > dwWritable) {
        RdxPrintLog(RDX_LOG_ERROR, kModule, "[%p]buf full,canwrite:%d,read:%d,num:%lu,ts:%d-%d\n",
                    static_cast<void *>(this), static_cast<int>(dwWritable),
                    static_cast<int>(AvailableRead(m_ptRing)), static_cast<unsigned long>(m_dwFrameNum.load()),
                    static_cast<int>(m_dwFirstTs.load()), static_cast<int>(m_dwLastTs.load()));
        return RDX_LOOPBUF_FULL;
    }
    // The record goes first because it tells the reader how long the payload is. The space check
    // and the shared lock keep a reader from seeing half a frame.
    WriteBuffer(m_ptRing, ptFrame, kHeaderSize);
    WriteBuffer(m_ptRing, ptFrame->pData, ptFrame->dwDataSize);
    // Only a frame entering an empty buffer sets the first time here; afterwards ReadAFrame moves
    // it on.
    if (m_dwFrameNum == 0) {
        m_dwFirstTs = ptFrame->dwTimeStamp;
    }
    m_dwFrameNum++;
    m_dwLastTs = ptFrame->dwTimeStamp;
    RdxPrintLog(RDX_LOG_DEBUG, kModule, "[%p],len:%d, canwrite:%d,read:%d,num:%lu,ts:%d-%d\n",
                static_cast<void *>(this), static_cast<int>(dwWritable), static_cast<int>(m_dwRingSize),
                static_cast<int>(AvailableRead(m_ptRing)), static_cast<unsigned long>(m_dwFrameNum.load()),
                static_cast<int>(m_dwFirstTs.load()), static_cast<int>(m_dwLastTs.load()));
    return RDX_LOOPBUF_OK;
}

// A frame is readable once its record and all its payload are (an empty
// payload included); a peek delivers the payload that follows the record.
int CLoopBuf::ReadAFrame(tagRawData *ptOut, int nMove)
{
    if (ptOut == nullptr) {
        return RDX_LOOPBUF_NULL_POINTER;
    }
    CAutoLock tGuard(&m_tLock);
    RdxPrintLog(RDX_LOG_DEBUG, kModule, "[%p]Cached buffer,%d,write:%d read:%d\n", static_cast<void *>(this),
                static_cast<int>(m_dwRingSize), static_cast<int>(AvailableWrite(m_ptRing)),
                static_cast<int>(AvailableRead(m_ptRing)));
    if (m_ptRing == nullptr) {
        return RDX_LOOPBUF_EMPTY;
    }
    const uint32_t dwReadable = AvailableRead(m_ptRing);
    if (dwReadable < kHeaderSize) {
        return RDX_LOOPBUF_EMPTY;
    }
    tagRawData tHead;
    // The record is copied out without consuming it, since the whole frame's size is known only
    // from it.
    CopyBufferFrom(m_ptRing, 0, &tHead, kHeaderSize);
    const uint64_t qwFrameSize = static_cast<uint64_t>(kHeaderSize) + tHead.dwDataSize;
    if (qwFrameSize > dwReadable) {
        return RDX_LOOPBUF_EMPTY;  // frames are stored whole; not reached
    }
    if (tHead.dwDataSize > m_dwFrameAreaSize) {
        *ptOut = tHead;
        // The stored pointer is the writer's and may no longer be valid. The caller still gets the
        // record, so it can see the size that did not fit.
        ptOut->pData = nullptr;
        // With nMove 1 the oversized frame is dropped; otherwise it stays at the head and the next
        // read meets it again.
        if (nMove == 1) {
            MoveReadPtr64(m_ptRing, static_cast<int64_t>(qwFrameSize));
            ResetCachePos(m_ptRing);
            if (m_dwFrameNum > 0) {
                m_dwFrameNum--;
            }
        }
        return RDX_LOOPBUF_TOO_LARGE;
    }
    CopyBufferFrom(m_ptRing, kHeaderSize, m_pbyFrameArea, tHead.dwDataSize);
    // Only the value 1 consumes the frame; with any other the next call delivers the same one.
    if (nMove == 1) {
        MoveReadPtr64(m_ptRing, static_cast<int64_t>(qwFrameSize));
        ResetCachePos(m_ptRing);
        if (m_dwFrameNum > 0) {
            m_dwFrameNum--;
        }
        // The time span now starts at the frame just read. With frames at 100, 140 and 180,
        // GetTimeLen gives 80 after the first read and 40 after the second.
        m_dwFirstTs = tHead.dwTimeStamp;
    }
    *ptOut = tHead;
    // Points into the one shared frame area, so the payload lasts only until the next delivered
    // frame or Uninit. The lock does not cover the caller's use of it.
    ptOut->pData = m_pbyFrameArea;
    return RDX_LOOPBUF_OK;
}

uint32_t CLoopBuf::GetTimeLen()
{
    // Unsigned subtraction stays right when the time stamp wraps: 0x10 less 0xFFFFFFF0 gives 0x20.
    return m_dwLastTs.load() - m_dwFirstTs.load();
}

uint32_t CLoopBuf::GetFrameNums()
{
    return m_dwFrameNum.load();
}

uint32_t CLoopBuf::GetAvailableRead()
{
    CAutoLock tGuard(&m_tLock);
    return AvailableRead(m_ptRing);
}

int CLoopBuf::ClearAll()
{
    CAutoLock tGuard(&m_tLock);
    // The frame area is not touched, so a payload already delivered stays readable after clearing.
    if (m_ptRing != nullptr) {
        InitBuffer(m_ptRing);
    }
    m_dwFrameNum = 0;
    m_dwFirstTs = 0;
    m_dwLastTs = 0;
    return RDX_LOOPBUF_OK;
}

int CLoopBuf::Uninit()
{
    CAutoLock tGuard(&m_tLock);
    FreeBuffer(m_ptRing);
    // Cleared pointers and sizes keep the destructor's Uninit from freeing twice, and let Init
    // accept the object again.
    m_ptRing = nullptr;
    free(m_pbyFrameArea);
    m_pbyFrameArea = nullptr;
    m_dwFrameAreaSize = 0;
    m_dwRingSize = 0;
    return RDX_LOOPBUF_OK;
}
