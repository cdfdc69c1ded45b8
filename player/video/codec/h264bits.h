/* Reads an H.264 unit that has its emulation-prevention bytes removed: most
 * significant bit first, through a 64-bit window refilled 32 bits at a time.
 * The data ends at the unit's stop bit. A read past it fails the reader for
 * good and gives 0, so a parser checks Failed() where a value bounds a loop
 * or an index and once at the end. */
#ifndef RENDIX_VIDEO_CODEC_H264BITS_H
#define RENDIX_VIDEO_CODEC_H264BITS_H

#include <stdint.h>

class CH264Bits {
public:
    /* The whole unit, NAL header byte included; its length is taken up to
     * the last set bit of its last non-zero byte. */
    void Init(const uint8_t *pbyData, uint32_t dwBytes)
    {
        m_pbyData = pbyData;
        m_dwBytes = dwBytes;
        m_dwNext = 0;
        m_qwWindow = 0;
        m_nValid = 0;
        m_dwPos = 0;
        m_bFailed = false;
        uint32_t dwLast = dwBytes;
        while (dwLast > 0 && pbyData[dwLast - 1] == 0) {
            --dwLast;
        }
        m_dwBits = dwLast == 0 ? 0 : (dwLast - 1) * 8 + 7 - static_cast<uint32_t>(__builtin_ctz(pbyData[dwLast - 1]));
    }

    /* nCount 0..32 bits. */
    uint32_t U(unsigned nCount)
    {
        if (nCount == 0) {
            return 0;
        }
        if (nCount > m_dwBits - m_dwPos) {
            Fail();
            return 0;
        }
        if (m_nValid < nCount) {
            Refill();
        }
        const uint32_t dwValue = static_cast<uint32_t>(m_qwWindow >> (64 - nCount));
        m_qwWindow <<= nCount;
        m_nValid -= nCount;
        m_dwPos += nCount;
        return dwValue;
    }

    bool Flag() { return U(1) != 0; }

    /* Exp-Golomb; a code of more than 31 leading zeros fails. */
    uint32_t Ue()
    {
        if (m_nValid < 32) {
            Refill();
        }
        const unsigned nZeros = m_qwWindow == 0 ? 64 : static_cast<unsigned>(__builtin_clzll(m_qwWindow));
        if (nZeros > 31) {
            Fail();
            return 0;
        }
        U(nZeros);
        const uint32_t dwCode = U(nZeros + 1);
        return m_bFailed ? 0 : dwCode - 1;
    }

    /* Code k means (k + 1) / 2 for odd k and -(k / 2) for even k. */
    int32_t Se()
    {
        const uint32_t dwCode = Ue();
        const int64_t nHalf = static_cast<int64_t>((static_cast<uint64_t>(dwCode) + 1) / 2);
        return static_cast<int32_t>((dwCode & 1u) != 0 ? nHalf : -nHalf);
    }

    bool Failed() const { return m_bFailed; }
    /* Bits read so far, counted from the unit's first byte. */
    uint32_t Pos() const { return m_dwPos; }
    /* Bits before the stop bit. */
    uint32_t Bits() const { return m_dwBits; }
    uint32_t Bytes() const { return m_dwBytes; }
    bool MoreData() const { return m_dwPos < m_dwBits; }

private:
    void Refill()
    {
        uint32_t dwWord = 0;
        if (m_dwNext + 4 <= m_dwBytes) {
            const uint8_t *p = m_pbyData + m_dwNext;
            dwWord = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                     (static_cast<uint32_t>(p[2]) << 8) | p[3];
        } else {
            for (unsigned i = 0; i < 4; ++i) {
                dwWord = (dwWord << 8) | (m_dwNext + i < m_dwBytes ? m_pbyData[m_dwNext + i] : 0u);
            }
        }
        m_dwNext += 4;
        m_qwWindow |= static_cast<uint64_t>(dwWord) << (32 - m_nValid);
        m_nValid += 32;
    }

    void Fail()
    {
        m_bFailed = true;
        m_dwPos = m_dwBits;
    }

    const uint8_t *m_pbyData = nullptr;
    uint32_t m_dwBytes = 0;
    uint32_t m_dwNext = 0;
    uint64_t m_qwWindow = 0;
    unsigned m_nValid = 0;
    uint32_t m_dwPos = 0;
    uint32_t m_dwBits = 0;
    bool m_bFailed = false;
};

#endif
