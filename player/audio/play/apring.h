// The play stream's PCM ring. It holds the bytes after the read index up to,
// not including, the write index, so a full ring keeps one byte free; a
// read leaves the read index on the last byte it took.
#ifndef RENDIX_AUDIO_PLAY_APRING_H
#define RENDIX_AUDIO_PLAY_APRING_H

#include <stdint.h>

#define AP_RING_SIZE 0x168000u

typedef struct TAPRing {
    uint8_t *pbyData;
    uint32_t dwSize;
    uint32_t dwWrite;
    uint32_t dwRead;
} TAPRing;

// The storage is allocated once; false when memory runs out.
bool APRingAlloc(TAPRing *ptRing, uint32_t dwSize);
void APRingRelease(TAPRing *ptRing);
// Empty: read 0, write 1.
void APRingReset(TAPRing *ptRing);
uint32_t APRingHeld(const TAPRing *ptRing);
uint32_t APRingRoom(const TAPRing *ptRing);
// False, with nothing written, when the bytes do not fit.
bool APRingWrite(TAPRing *ptRing, const uint8_t *pby, uint32_t dwLen);
// False, with nothing taken, when fewer bytes are held; a null destination drops them.
bool APRingRead(TAPRing *ptRing, uint8_t *pby, uint32_t dwLen);

#endif
