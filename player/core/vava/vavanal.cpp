/*
 * Walks a frame from start code to start code and hands out the spans between them as pointers
 * into the caller's buffer, which must stay valid during the walk. The constructor sets the first
 * position, or the end when the opening is wrong, so Next then returns false at once. VavaUnescape
 * works on one such span and keeps no state between calls.
 */
#include "vavanal.h"

#include <string.h>

namespace {
// Position of the next 00 00 01 at or after nFrom, or nLen.
size_t FindStart(const uint8_t *p, size_t nLen, size_t nFrom)
{
    // Looks for the 1 byte, which is the third of the start code, so the two bytes before it can
    // be tested without reading ahead of nFrom.
    size_t i = nFrom + 2;
    while (i < nLen) {
        const void *pOne = memchr(p + i, 1, nLen - i);
        if (pOne == nullptr) {
            return nLen;
        }
        i = static_cast<size_t>(static_cast<const uint8_t *>(pOne) - p);
        if (p[i - 1] == 0 && p[i - 2] == 0) {
            return i - 2;
        }
        ++i;
    }
    return nLen;
}
}  // namespace

CVavaNals::CVavaNals(const uint8_t *pbyData, size_t nLen) : m_pbyData(pbyData), m_nLen(nLen)
{
    size_t nZeros = 0;
    while (nZeros < nLen && pbyData[nZeros] == 0) {
        ++nZeros;
    }
    m_bStartOk = nZeros >= 2 && nZeros < nLen && pbyData[nZeros] == 1;
    m_nPos = m_bStartOk ? nZeros + 1 : nLen;
}

bool CVavaNals::Next(const uint8_t *&pbyNal, size_t &nNal)
{
    if (m_nPos >= m_nLen) {
        return false;
    }
    // Only the last three bytes of a start code are matched, so before 00 00 00 01 the unit handed
    // out ends with the extra zero.
    size_t nEnd = FindStart(m_pbyData, m_nLen, m_nPos);
    pbyNal = m_pbyData + m_nPos;
    nNal = nEnd - m_nPos;
    m_nPos = nEnd < m_nLen ? nEnd + 3 : m_nLen;
    return true;
}

size_t VavaUnescape(const uint8_t *pbyNal, size_t nNal, uint8_t *pbyOut, size_t nCapacity)
{
    size_t nOut = 0;
    unsigned nZeros = 0;
    for (size_t i = 0; i < nNal && nOut < nCapacity; ++i) {
        uint8_t by = pbyNal[i];
        // A 3 after two zeros is dropped and the zero count restarts: 00 00 03 01 becomes 00 00
        // 01.
        if (nZeros >= 2 && by == 3) {
            nZeros = 0;
            continue;
        }
        nZeros = by == 0 ? nZeros + 1 : 0;
        pbyOut[nOut++] = by;
    }
    return nOut;
}
