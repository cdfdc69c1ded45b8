/* A ring of fixed-size elements with a read, a write and a cache position.
 * Elements between the cache and the read position have been read but stay
 * in the ring: the reader may step back over them or copy them again, and
 * writers do not overwrite them until the cache is reset. All counts are in
 * elements. There is no lock inside: each user serialises its calls. */
#ifndef RENDIX_RDXRINGBUF_H
#define RENDIX_RDXRINGBUF_H

#include <stdint.h>

#include "rdxexport.h"

typedef struct TRingBuffer {
    uint32_t dwReadPos;   /* next element to read, 0..capacity */
    uint32_t dwWritePos;  /* next element to write, 0..capacity */
    uint32_t dwCachePos;  /* oldest kept element, 0..capacity */
    uint32_t dwCapacity;  /* elements in the storage */
    uint32_t dwElemSize;  /* bytes per element */
    uint32_t bWriteWrap;  /* write is one lap ahead of read */
    uint32_t bCacheWrap;  /* read is one lap ahead of cache */
    uint8_t *pbyData;     /* capacity x element size bytes */
} TRingBuffer;

/* A new ring, to be set up with InitBuffer; null when either value is 0 or
 * memory is short. */
RDX_API TRingBuffer *CreateBuffer(uint32_t dwCount, uint32_t dwElemSize);
/* Empties the ring and zero-fills its storage; also for a ring whose record
 * and storage the caller made (capacity, element size and data set). 0, or
 * -1 for a null ring. */
RDX_API int InitBuffer(TRingBuffer *ptRing);
/* Frees a ring made by CreateBuffer. */
RDX_API void FreeBuffer(TRingBuffer *ptRing);
/* Drops the kept elements; returns the ring. */
RDX_API TRingBuffer *ResetCachePos(TRingBuffer *ptRing);
/* Copies the kept elements to pDst; returns their count. */
RDX_API uint32_t ReadCacheBuffer(TRingBuffer *ptRing, void *pDst);
/* Reads up to dwCount elements. With ppOut given, data lying in one piece is
 * not copied: *ppOut points into the storage (read it before the next write);
 * data in two pieces is copied to pDst and *ppOut := pDst. Without ppOut the
 * data is copied to pDst. nMove 1 consumes the elements (they become kept);
 * any other value peeks. Returns the count read. */
RDX_API uint32_t ReadBuffer(TRingBuffer *ptRing, uint8_t **ppOut, void *pDst, uint32_t dwCount, int nMove);
/* Appends up to dwCount elements, as many as fit; returns the count written. */
RDX_API uint32_t WriteBuffer(TRingBuffer *ptRing, const void *pSrc, uint32_t dwCount);
/* Moves the read position forward (at most to the write position) or back
 * (at most to the cache position); returns the signed distance moved. */
RDX_API int MoveReadPtr(TRingBuffer *ptRing, int nCount);
RDX_API uint32_t CacheBufSize(TRingBuffer *ptRing);
RDX_API uint32_t AvailableRead(TRingBuffer *ptRing);
RDX_API uint32_t AvailableWrite(TRingBuffer *ptRing);

#endif
