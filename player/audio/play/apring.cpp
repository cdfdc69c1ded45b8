/*
 * Moves PCM bytes through a circular buffer whose indexes wrap at dwSize. Writing checks the room
 * and reading checks the bytes held before either copies, in up to two pieces around the end.
 * Nothing here locks, so callers serialise access to a ring.
 */
#include "audio/play/apring.h"

#include <stdlib.h>
#include <string.h>

bool APRingAlloc(TAPRing *ptRing, uint32_t dwSize)
{
    ptRing->pbyData = static_cast<uint8_t *>(calloc(dwSize, 1));
    ptRing->dwSize = ptRing->pbyData != nullptr ? dwSize : 0;
    APRingReset(ptRing);
    return ptRing->pbyData != nullptr;
}

void APRingRelease(TAPRing *ptRing)
{
    free(ptRing->pbyData);
    ptRing->pbyData = nullptr;
    ptRing->dwSize = 0;
}

void APRingReset(TAPRing *ptRing)
{
    ptRing->dwRead = 0;
    ptRing->dwWrite = 1;
}

uint32_t APRingHeld(const TAPRing *ptRing)
{
    if (ptRing->dwSize == 0) {
        return 0;
    }
    // Adding dwSize first keeps the unsigned difference from wrapping. With size 8, read 6 and
    // write 1 it gives 2: the bytes at 7 and 0.
    return (ptRing->dwWrite + ptRing->dwSize - ptRing->dwRead - 1) % ptRing->dwSize;
}

uint32_t APRingRoom(const TAPRing *ptRing)
{
    return ptRing->dwSize == 0 ? 0 : ptRing->dwSize - 1 - APRingHeld(ptRing);
}

bool APRingWrite(TAPRing *ptRing, const uint8_t *pby, uint32_t dwLen)
{
    if (dwLen > APRingRoom(ptRing)) {
        return false;
    }
    const uint32_t dwFirst = dwLen < ptRing->dwSize - ptRing->dwWrite ? dwLen : ptRing->dwSize - ptRing->dwWrite;
    memcpy(ptRing->pbyData + ptRing->dwWrite, pby, dwFirst);
    memcpy(ptRing->pbyData, pby + dwFirst, dwLen - dwFirst);
    ptRing->dwWrite = (ptRing->dwWrite + dwLen) % ptRing->dwSize;
    return true;
}

bool APRingRead(TAPRing *ptRing, uint8_t *pby, uint32_t dwLen)
{
    // Zero is refused because the index step below subtracts one from dwStart + dwLen.
    if (dwLen == 0 || dwLen > APRingHeld(ptRing)) {
        return false;
    }
    const uint32_t dwStart = (ptRing->dwRead + 1) % ptRing->dwSize;
    const uint32_t dwFirst = dwLen < ptRing->dwSize - dwStart ? dwLen : ptRing->dwSize - dwStart;
    if (pby != nullptr) {
        memcpy(pby, ptRing->pbyData + dwStart, dwFirst);
        memcpy(pby + dwFirst, ptRing->pbyData, dwLen - dwFirst);
    }
    ptRing->dwRead = (dwStart + dwLen - 1) % ptRing->dwSize;
    return true;
}
