// Engine-internal views of an element ring: the storage spans that hold the
// readable elements, without copying or moving anything.
#ifndef RENDIX_CORE_UTIL_RINGBUFPEEK_H
#define RENDIX_CORE_UTIL_RINGBUFPEEK_H

#include <stddef.h>
#include <stdint.h>

#include "rdxringbuf.h"

// min(readable, dwCount) elements from the read position: one span, or two
// when they wrap (the second then starts the storage). Lengths in bytes.
uint32_t PeekBuffer(TRingBuffer *ptRing, uint32_t dwCount, uint8_t **ppSpan1, size_t *pnLen1, uint8_t **ppSpan2,
                    size_t *pnLen2);
// The same for the elements that begin dwSkip elements after the read position.
uint32_t PeekBufferFrom(TRingBuffer *ptRing, uint32_t dwSkip, uint32_t dwCount, uint8_t **ppSpan1, size_t *pnLen1,
                        uint8_t **ppSpan2, size_t *pnLen2);
// Copies min(readable - dwSkip, dwCount) elements from dwSkip after the read
// position to pDst; moves nothing.
uint32_t CopyBufferFrom(TRingBuffer *ptRing, uint32_t dwSkip, void *pDst, uint32_t dwCount);
// MoveReadPtr for counts beyond int.
int64_t MoveReadPtr64(TRingBuffer *ptRing, int64_t llCount);

#endif
