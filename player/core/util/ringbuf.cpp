// The element ring. Two wrap flags tell a full ring from an empty one, so all
// capacity elements hold data; a position may rest at the capacity itself.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "core/util/ringbufpeek.h"
#include "rdxringbuf.h"

namespace {
// A wrapped writer counts one capacity further: with capacity 8, read position 6 and a wrapped
// write position 3, 8 + 3 - 6 = 5 elements. Equal positions mean empty without the flag and full
// with it.
uint32_t Readable(const TRingBuffer *p)
{
    return (p->bWriteWrap ? p->dwCapacity + p->dwWritePos : p->dwWritePos) - p->dwReadPos;
}

// Elements already read but still kept, from the cache position up to the read position; a
// negative move can return to them.
uint32_t Cached(const TRingBuffer *p)
{
    return (p->bCacheWrap ? p->dwCapacity + p->dwReadPos : p->dwReadPos) - p->dwCachePos;
}

// Cached elements count as occupied, so a write cannot overwrite them: with capacity 8, 2 cached
// and 5 readable, 1 element fits.
uint32_t Writable(const TRingBuffer *p)
{
    return p->dwCapacity - Cached(p) - Readable(p);
}

size_t Bytes(const TRingBuffer *p, uint32_t dwElems)
{
    // Widened before multiplying, so that a 64-bit size_t holds products beyond 32 bits.
    return static_cast<size_t>(dwElems) * p->dwElemSize;
}

uint8_t *At(const TRingBuffer *p, uint32_t dwPos)
{
    return p->pbyData + Bytes(p, dwPos);
}

void Copy(void *pDst, const void *pSrc, size_t nLen)
{
    // memcpy must not get a null pointer even for length 0, and an unused second span is null.
    if (nLen != 0) {
        memcpy(pDst, pSrc, nLen);
    }
}
}  // namespace

// Returns null for a zero count or size and when an allocation fails. calloc leaves positions and
// flags at zero, so the ring starts empty; the storage stays uninitialised until InitBuffer or a
// write fills it.
TRingBuffer *CreateBuffer(uint32_t dwCount, uint32_t dwElemSize)
{
    if (dwCount == 0 || dwElemSize == 0) {
        return nullptr;
    }
    TRingBuffer *p = static_cast<TRingBuffer *>(calloc(1, sizeof(TRingBuffer)));
    if (p == nullptr) {
        return nullptr;
    }
    p->dwCapacity = dwCount;
    p->dwElemSize = dwElemSize;
    p->pbyData = static_cast<uint8_t *>(malloc(Bytes(p, dwCount)));
    if (p->pbyData == nullptr) {
        free(p);
        return nullptr;
    }
    return p;
}

int InitBuffer(TRingBuffer *ptRing)
{
    if (ptRing == nullptr) {
        return -1;
    }
    ptRing->dwReadPos = 0;
    ptRing->dwWritePos = 0;
    ptRing->dwCachePos = 0;
    ptRing->bWriteWrap = 0;
    ptRing->bCacheWrap = 0;
    if (ptRing->pbyData != nullptr) {
        memset(ptRing->pbyData, 0, Bytes(ptRing, ptRing->dwCapacity));
    }
    return 0;
}

void FreeBuffer(TRingBuffer *ptRing)
{
    if (ptRing == nullptr) {
        return;
    }
    free(ptRing->pbyData);
    free(ptRing);
}

// Gives up the cached elements, which makes their space writable again. Reads and moves leave
// dwCachePos alone, so without this call or InitBuffer the ring takes no more data after
// dwCapacity elements.
TRingBuffer *ResetCachePos(TRingBuffer *ptRing)
{
    if (ptRing != nullptr) {
        ptRing->dwCachePos = ptRing->dwReadPos;
        ptRing->bCacheWrap = 0;
    }
    return ptRing;
}

// No count limits the copy, so pDst needs room for everything CacheBufSize reports.
uint32_t ReadCacheBuffer(TRingBuffer *ptRing, void *pDst)
{
    if (ptRing == nullptr || pDst == nullptr) {
        return 0;
    }
    const uint32_t n = Cached(ptRing);
    const uint32_t dwToEnd = ptRing->dwCapacity - ptRing->dwCachePos;
    uint8_t *pbyDst = static_cast<uint8_t *>(pDst);
    if (dwToEnd < n) {
        Copy(pbyDst, At(ptRing, ptRing->dwCachePos), Bytes(ptRing, dwToEnd));
        Copy(pbyDst + Bytes(ptRing, dwToEnd), ptRing->pbyData, Bytes(ptRing, n - dwToEnd));
    } else {
        Copy(pbyDst, At(ptRing, ptRing->dwCachePos), Bytes(ptRing, n));
    }
    return n;
}

uint32_t PeekBufferFrom(TRingBuffer *ptRing, uint32_t dwSkip, uint32_t dwCount, uint8_t **ppSpan1, size_t *pnLen1,
                        uint8_t **ppSpan2, size_t *pnLen2)
{
    *ppSpan1 = nullptr;
    *pnLen1 = 0;
    *ppSpan2 = nullptr;
    *pnLen2 = 0;
    if (ptRing == nullptr) {
        return 0;
    }
    const uint32_t dwReadable = Readable(ptRing);
    if (dwSkip > dwReadable) {
        return 0;
    }
    const uint32_t n = std::min(dwReadable - dwSkip, dwCount);
    // The start, dwSkip after the read position, wrapped into the storage.
    uint32_t dwStart = ptRing->dwReadPos;
    if (dwSkip > 0) {
        // Added in 64 bits because the 32-bit sum could wrap. A sum equal to the capacity stays:
        // with capacity 8 and read position 6, skipping 3 gives 1, but skipping 2 gives 8, where
        // the first span is empty and the data comes in the second.
        const uint64_t qwStart = static_cast<uint64_t>(dwStart) + dwSkip;
        dwStart = static_cast<uint32_t>(qwStart > ptRing->dwCapacity ? qwStart - ptRing->dwCapacity : qwStart);
    }
    const uint32_t dwToEnd = ptRing->dwCapacity - dwStart;
    *ppSpan1 = At(ptRing, dwStart);
    if (dwToEnd < n) {
        *pnLen1 = Bytes(ptRing, dwToEnd);
        *ppSpan2 = ptRing->pbyData;
        *pnLen2 = Bytes(ptRing, n - dwToEnd);
    } else {
        *pnLen1 = Bytes(ptRing, n);
    }
    return n;
}

uint32_t PeekBuffer(TRingBuffer *ptRing, uint32_t dwCount, uint8_t **ppSpan1, size_t *pnLen1, uint8_t **ppSpan2,
                    size_t *pnLen2)
{
    return PeekBufferFrom(ptRing, 0, dwCount, ppSpan1, pnLen1, ppSpan2, pnLen2);
}

uint32_t CopyBufferFrom(TRingBuffer *ptRing, uint32_t dwSkip, void *pDst, uint32_t dwCount)
{
    if (ptRing == nullptr || pDst == nullptr) {
        return 0;
    }
    uint8_t *pbySpan1, *pbySpan2;
    size_t nLen1, nLen2;
    const uint32_t n = PeekBufferFrom(ptRing, dwSkip, dwCount, &pbySpan1, &nLen1, &pbySpan2, &nLen2);
    Copy(pDst, pbySpan1, nLen1);
    Copy(static_cast<uint8_t *>(pDst) + nLen1, pbySpan2, nLen2);
    return n;
}

// With ppOut given, elements in one span are not copied: *ppOut points into the ring, and pDst
// stays untouched. Wrapped elements are joined in pDst, so it needs room for them even when the
// caller hopes to read in place. After the early return *ppOut is not set.
uint32_t ReadBuffer(TRingBuffer *ptRing, uint8_t **ppOut, void *pDst, uint32_t dwCount, int nMove)
{
    if (ptRing == nullptr || pDst == nullptr) {
        return 0;
    }
    uint8_t *pbySpan1, *pbySpan2;
    size_t nLen1, nLen2;
    const uint32_t n = PeekBuffer(ptRing, dwCount, &pbySpan1, &nLen1, &pbySpan2, &nLen2);
    uint8_t *pbyDst = static_cast<uint8_t *>(pDst);
    if (pbySpan2 != nullptr) {
        Copy(pbyDst, pbySpan1, nLen1);
        Copy(pbyDst + nLen1, pbySpan2, nLen2);
        if (ppOut != nullptr) {
            *ppOut = pbyDst;
        }
    } else if (ppOut != nullptr) {
        *ppOut = pbySpan1;  // read in place
    } else {
        Copy(pbyDst, pbySpan1, nLen1);
    }
    // The elements become cached rather than free, so a pointer into the ring outlasts later
    // writes until the cache is reset. Without the move, the next read returns the same elements
    // again.
    if (nMove == 1) {
        MoveReadPtr64(ptRing, n);
    }
    return n;
}

uint32_t WriteBuffer(TRingBuffer *ptRing, const void *pSrc, uint32_t dwCount)
{
    if (ptRing == nullptr || pSrc == nullptr) {
        return 0;
    }
    const uint32_t n = std::min(dwCount, Writable(ptRing));
    const uint8_t *pbySrc = static_cast<const uint8_t *>(pSrc);
    uint32_t dwLeft = n;
    const uint32_t dwRoom = ptRing->dwCapacity - ptRing->dwWritePos;
    // With capacity 8, write position 6 and 5 elements to store, 2 go to the end and 3 to the
    // start. An exact fit does not wrap: the position rests at 8 and the next write wraps it.
    if (dwLeft > dwRoom) {
        Copy(At(ptRing, ptRing->dwWritePos), pbySrc, Bytes(ptRing, dwRoom));
        pbySrc += Bytes(ptRing, dwRoom);
        dwLeft -= dwRoom;
        ptRing->dwWritePos = 0;
        ptRing->bWriteWrap = 1;
    }
    Copy(At(ptRing, ptRing->dwWritePos), pbySrc, Bytes(ptRing, dwLeft));
    ptRing->dwWritePos += dwLeft;
    return n;
}

int64_t MoveReadPtr64(TRingBuffer *ptRing, int64_t llCount)
{
    if (ptRing == nullptr) {
        return 0;
    }
    // Forward moves stop at the written data, backward ones at the oldest cached element: with 3
    // cached, -5 becomes -3.
    llCount = std::min<int64_t>(llCount, Readable(ptRing));
    llCount = std::max<int64_t>(llCount, -static_cast<int64_t>(Cached(ptRing)));
    int64_t llRead = static_cast<int64_t>(ptRing->dwReadPos) + llCount;
    const int64_t llCapacity = ptRing->dwCapacity;
    // Passing the end brings the reader into the writer's round and leaves the cache start one
    // round behind, hence the two flags; stepping back below zero reverses both. With capacity 8,
    // moving 5 from position 6 gives 11 - 8 = 3.
    if (llRead > llCapacity) {
        llRead -= llCapacity;
        ptRing->bWriteWrap = 0;
        ptRing->bCacheWrap = 1;
    } else if (llRead < 0) {
        llRead += llCapacity;
        ptRing->bWriteWrap = 1;
        ptRing->bCacheWrap = 0;
    }
    ptRing->dwReadPos = static_cast<uint32_t>(llRead);
    return llCount;
}

int MoveReadPtr(TRingBuffer *ptRing, int nCount)
{
    // Clamping only brings the count nearer to zero, so the result fits an int.
    return static_cast<int>(MoveReadPtr64(ptRing, nCount));
}

uint32_t CacheBufSize(TRingBuffer *ptRing)
{
    return ptRing != nullptr ? Cached(ptRing) : 0;
}

uint32_t AvailableRead(TRingBuffer *ptRing)
{
    return ptRing != nullptr ? Readable(ptRing) : 0;
}

uint32_t AvailableWrite(TRingBuffer *ptRing)
{
    return ptRing != nullptr ? Writable(ptRing) : 0;
}
