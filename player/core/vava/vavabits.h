/* Bit reading for the stream headers: most significant bit first, bounded by
 * the range given; bits past the end read as zeros and mark the reader
 * overrun, so a parser checks once at the end instead of at every field. */
#ifndef RENDIX_CORE_VAVA_VAVABITS_H
#define RENDIX_CORE_VAVA_VAVABITS_H

#include <stddef.h>
#include <stdint.h>

class CVavaBits {
public:
    CVavaBits(const uint8_t *pbyData, size_t nLen) : m_pbyData(pbyData), m_nBits(nLen * 8) {}

    /* nCount 0..32 bits. */
    uint32_t Read(unsigned nCount)
    {
        uint32_t dwValue = 0;
        for (unsigned i = 0; i < nCount; ++i) {
            dwValue = (dwValue << 1) | ReadBit();
        }
        return dwValue;
    }

    uint32_t ReadBit()
    {
        if (m_nPos >= m_nBits) {
            m_bOverrun = true;
            return 0;
        }
        uint32_t dwBit = (m_pbyData[m_nPos >> 3] >> (7 - (m_nPos & 7))) & 1u;
        ++m_nPos;
        return dwBit;
    }

    void Skip(size_t nCount)
    {
        if (nCount > m_nBits - (m_nPos < m_nBits ? m_nPos : m_nBits)) {
            m_nPos = m_nBits;
            m_bOverrun = true;
            return;
        }
        m_nPos += nCount;
    }

    /* Unsigned exponential-Golomb code; more than 31 leading zeros cannot
     * be a value of any field read here, so they mark the reader bad. */
    uint32_t Ue()
    {
        unsigned nZeros = 0;
        while (ReadBit() == 0) {
            if (m_bOverrun || ++nZeros > 31) {
                m_bOverrun = true;
                return 0;
            }
        }
        if (nZeros == 0) {
            return 0;
        }
        return ((1u << nZeros) - 1u) + Read(nZeros);
    }

    int32_t Se()
    {
        uint32_t dwCode = Ue();
        int32_t nMagnitude = static_cast<int32_t>((dwCode + 1) / 2);
        return (dwCode & 1u) != 0 ? nMagnitude : -nMagnitude;
    }

    bool Overrun() const { return m_bOverrun; }
    size_t Left() const { return m_nPos < m_nBits ? m_nBits - m_nPos : 0; }

private:
    const uint8_t *m_pbyData;
    size_t m_nBits;
    size_t m_nPos = 0;
    bool m_bOverrun = false;
};

#endif
