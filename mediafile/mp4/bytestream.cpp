/*
 * Supplies the byte-level work between raw codec data and MP4 boxes. Going in, CNalCutter splits
 * an access unit at the start codes FindStartCode locates, and the fields of a unit are read
 * either straight from the stream through NALUnit or from an unescaped copy that MakeRbsp puts
 * into a TRbspReader. Going out, TDescriptorBuilder objects are filled, nested with AppendChild
 * from the innermost outwards, and sent to a box by WriteTo. MakeRbsp has to run before the free
 * functions ReadBits, SkipBits, TakeBits and ReadUE have anything to read, and they share the
 * reader's bit position.
 */
#include "mp4/bytestream.h"

#include <string.h>

#include <new>

#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/writeratom.h"

bool FindStartCode(const u8 **ppData, u32 *pdwRemain, const u8 **ppStart)
{
    *ppStart = nullptr;
    const u8 *p = *ppData;
    const u8 *pEnd = p + *pdwRemain;
    if (*pdwRemain < 3) {
        return false;
    }
    /* The first code ends in the first 01 byte after two zeros; a third zero
     * before them makes it a four-byte code. memchr skips the bytes between. */
    const u8 *q = p + 2;
    // q starts two bytes in, so q[-1] and q[-2] stay inside the buffer. For 00 00 00 01 65 memchr
    // stops at index 3, the third zero moves the code's start back to index 0, and the caller goes
    // on at index 4 with one byte left.
    while (q < pEnd) {
        q = (const u8 *)memchr(q, 1, (size_t)(pEnd - q));
        if (!q) {
            return false;
        }
        if (q[-1] == 0 && q[-2] == 0) {
            const u8 *pCode = q - 2;
            if (pCode > p && pCode[-1] == 0) {
                pCode--;
            }
            *ppStart = pCode;
            *ppData = q + 1;
            *pdwRemain = (u32)(pEnd - (q + 1));
            return true;
        }
        q++;
    }
    return false;
}

// Finds the code in front of the unit, then searches again on copies of the position to learn
// where the unit ends. For 00 00 01 09 F0 00 00 00 01 65 the first call gives 09 F0 and leaves the
// cutter on the second code, the next call gives 65, and the third returns false.
bool CNalCutter::Next(const u8 **ppUnit, u32 *pdwLength)
{
    const u8 *pStart;
    if (!FindStartCode(&m_pbyData, &m_dwRemain, &pStart)) {
        return false;
    }
    const u8 *pUnit = m_pbyData;
    const u8 *pNext = m_pbyData;
    u32 dwLeft = m_dwRemain;
    if (FindStartCode(&pNext, &dwLeft, &pStart)) {
        *pdwLength = (u32)(pStart - pUnit);
        /* The next search begins at the code that ends this unit. */
        m_dwRemain -= *pdwLength;
        m_pbyData = pStart;
    } else {
        *pdwLength = m_dwRemain;
        m_pbyData += m_dwRemain;
        m_dwRemain = 0;
    }
    *ppUnit = pUnit;
    return true;
}

bool TParamSetBuffer::Append(const void *pSource, u32 n)
{
    if (!pSource) {
        return false;
    }
    // Summed in 64 bits so that a length near 4 GiB is refused instead of wrapping to a small one.
    u64 qwNeed = (u64)dwLength + n;
    if (qwNeed > 0xFFFFFFFFull) {
        return false;
    }
    if (dwCapacity < qwNeed) {
        // Rounds the shortfall up to whole 64 KiB steps: with capacity 0 and 70000 bytes needed,
        // 69999 / 65536 is 1, which gives 131072.
        u64 qwCapacity = dwCapacity + ((qwNeed - dwCapacity - 1) / 65536) * 65536 + 65536;
        if (qwCapacity > 0xFFFFFFFFull) {
            return false;
        }
        u8 *pbyNew = new (std::nothrow) u8[qwCapacity];
        if (!pbyNew) {
            return false;
        }
        if (dwLength) {
            memcpy(pbyNew, pbyBytes, dwLength);
        }
        // The old block goes after the new one is filled, so a failed allocation loses nothing.
        // pSource must not point into pbyBytes, since it is read after this.
        delete[] pbyBytes;
        pbyBytes = pbyNew;
        dwCapacity = (u32)qwCapacity;
    }
    if (n) {
        memcpy(pbyBytes + dwLength, pSource, n);
    }
    dwLength += n;
    return true;
}

// Hands out the next byte and steps over an 03 that follows two zeros, so 00 00 03 01 is read as
// 00 00 01. The 03 is skipped along with the second zero, and the zero count then starts afresh.
u8 NALUnit::FetchByte()
{
    if (m_dwPosition >= m_dwLength) {
        return 0;
    }
    u8 by = m_pbyData ? m_pbyData[m_dwPosition] : 0;
    m_dwPosition++;
    if (by != 0) {
        m_dwZeroRun = 0;
        return by;
    }
    m_dwZeroRun++;
    if (m_dwZeroRun == 2 && m_pbyData && m_dwPosition < m_dwLength && m_pbyData[m_dwPosition] == 0x03) {
        m_dwPosition++;
        m_dwZeroRun = 0;
    }
    return by;
}

u32 NALUnit::ReadBits(u32 dwBits)
{
    if (dwBits == 0 || dwBits > 32) {
        return 0;
    }
    u32 dwValue = 0;
    while (dwBits > 0) {
        if (m_dwBitsLeft == 0) {
            m_byCurrent = FetchByte();
            m_dwBitsLeft = 8;
        }
        // Takes what the current byte still holds, at most 8 bits a round. With 67 42 in the unit,
        // ReadBits(4) gives 6; ReadBits(12) then joins the remaining 7 with 42 to 0x742.
        u32 dwTake = dwBits < m_dwBitsLeft ? dwBits : m_dwBitsLeft;
        u32 dwShift = m_dwBitsLeft - dwTake;
        u32 dwPart = ((u32)m_byCurrent >> dwShift) & ((1u << dwTake) - 1);
        dwValue = (u32)(((u64)dwValue << dwTake) | dwPart);
        m_dwBitsLeft -= dwTake;
        dwBits -= dwTake;
    }
    return dwValue;
}

bool MakeRbsp(const u8 *pbyUnit, u32 dwLength, TRbspReader *pReader)
{
    delete[] pReader->pbyBytes;
    pReader->pbyBytes = nullptr;
    pReader->dwByteLength = pReader->dwBitLength = pReader->dwBitPosition = 0;
    if (!pbyUnit || dwLength == 0) {
        return true;
    }
    if (dwLength > 0x1FFFFFFFu) {
        /* The bit length would not fit its 32-bit count. */
        dwLength = 0x1FFFFFFFu;
    }
    u8 *pbyOut = new (std::nothrow) u8[dwLength];
    if (!pbyOut) {
        return false;
    }
    // The output never outgrows dwLength, because no step writes more bytes than it consumes. 67
    // 42 00 00 03 01 becomes 67 42 00 00 01, a bit length of 40.
    u32 i = 0;
    u32 o = 0;
    while (i < dwLength && i < 2) {
        pbyOut[o++] = pbyUnit[i++];
    }
    while (dwLength - i >= 3) {
        if (pbyUnit[i] == 0 && pbyUnit[i + 1] == 0 && pbyUnit[i + 2] == 3) {
            pbyOut[o++] = 0;
            pbyOut[o++] = 0;
            i += 3;
        } else {
            pbyOut[o++] = pbyUnit[i++];
        }
    }
    while (i < dwLength) {
        pbyOut[o++] = pbyUnit[i++];
    }
    pReader->pbyBytes = pbyOut;
    pReader->dwByteLength = o;
    pReader->dwBitLength = o * 8;
    return true;
}

u32 ReadBits(const TRbspReader *pReader, u32 dwBits)
{
    if (dwBits < 1 || dwBits > 32 || (u64)pReader->dwBitPosition + dwBits >= pReader->dwBitLength) {
        return 0;
    }
    u64 qwValue = 0;
    u32 dwPos = pReader->dwBitPosition;
    for (u32 i = 0; i < dwBits; i++, dwPos++) {
        // Bit 0 is the top bit of byte 0: position 10 is byte 1, shifted right by 5.
        u32 dwBit = (pReader->pbyBytes[dwPos >> 3] >> (7 - (dwPos & 7))) & 1;
        qwValue = (qwValue << 1) | dwBit;
    }
    return (u32)qwValue;
}

void SkipBits(TRbspReader *pReader, u32 dwBits)
{
    if ((u64)pReader->dwBitPosition + dwBits < pReader->dwBitLength) {
        pReader->dwBitPosition += dwBits;
    }
}

u32 TakeBits(TRbspReader *pReader, u32 dwBits)
{
    u32 dwValue = ReadBits(pReader, dwBits);
    SkipBits(pReader, dwBits);
    return dwValue;
}

u32 ReadUE(TRbspReader *pReader)
{
    u32 dwPeek = ReadBits(pReader, 32);
    // The count of leading zeros tells the code's length: 00101 has two, so two bits are skipped,
    // the three bits 101 give 5, and the value is 4. __builtin_clz has no defined result for 0,
    // hence the separate case; its 31 keeps dwZeros + 1 within the 32 bits TakeBits accepts.
    u32 dwZeros = dwPeek ? (u32)__builtin_clz(dwPeek) : 31;
    SkipBits(pReader, dwZeros);
    u32 dwValue = TakeBits(pReader, dwZeros + 1);
    return dwValue - 1;
}

void PutDescriptorSize(u8 *pbyOut, u32 dwSize)
{
    // Four 7-bit groups hold sizes up to 0x0FFFFFFF. A size of 300 is written as 80 80 82 2C.
    pbyOut[0] = (u8)(0x80 | ((dwSize >> 21) & 0x7F));
    pbyOut[1] = (u8)(0x80 | ((dwSize >> 14) & 0x7F));
    pbyOut[2] = (u8)(0x80 | ((dwSize >> 7) & 0x7F));
    pbyOut[3] = (u8)(dwSize & 0x7F);
}

bool TDescriptorBuilder::Reserve(u32 n)
{
    if ((u64)m_dwLength + n <= m_dwCapacity) {
        return true;
    }
    // Grows from the capacity, not from the length, so the new block has room for n whatever was
    // free before: capacity 128, length 120 and n 20 give 256.
    u64 qwCapacity = (u64)m_dwCapacity + ((u64)n + 127) / 128 * 128;
    if (qwCapacity > 0xFFFFFFFFull) {
        return false;
    }
    CRefArray<u8> pbyNew(new (std::nothrow) u8[qwCapacity]);
    if (!pbyNew) {
        return false;
    }
    if (m_dwLength) {
        memcpy(pbyNew.Get(), m_pbyBytes.Get(), m_dwLength);
    }
    m_pbyBytes = pbyNew;
    m_dwCapacity = (u32)qwCapacity;
    return true;
}

bool TDescriptorBuilder::Append(const void *pData, u32 n)
{
    if (n == 0) {
        return true;
    }
    if (!pData || !Reserve(n)) {
        return false;
    }
    memcpy(m_pbyBytes.Get() + m_dwLength, pData, n);
    m_dwLength += n;
    return true;
}

bool TDescriptorBuilder::AppendU16(u16 w)
{
    u8 aby[2] = {(u8)(w >> 8), (u8)w};
    return Append(aby, 2);
}

bool TDescriptorBuilder::AppendU32(u32 dw)
{
    u8 aby[4];
    Mp4PutU32(aby, dw);
    return Append(aby, 4);
}

bool TDescriptorBuilder::AppendChild(const TDescriptorBuilder &tChild)
{
    // Five bytes are the tag and the four size bytes. The child's payload is copied here, so the
    // child must be complete; what is appended to it later does not reach the parent.
    if ((u64)tChild.m_dwLength + 5 > 0xFFFFFFFFull || !Reserve(tChild.m_dwLength + 5)) {
        return false;
    }
    u8 *p = m_pbyBytes.Get() + m_dwLength;
    p[0] = (u8)tChild.m_dwTag;
    PutDescriptorSize(p + 1, tChild.m_dwLength);
    if (tChild.m_dwLength) {
        memcpy(p + 5, tChild.m_pbyBytes.Get(), tChild.m_dwLength);
    }
    m_dwLength += tChild.m_dwLength + 5;
    return true;
}

s32 TDescriptorBuilder::WriteTo(IWriterAtom *pBox) const
{
    u64 qwTotal = (u64)m_dwLength + 5;
    if (qwTotal > 0xFFFFFFFFull) {
        // A total beyond 32 bits is reported with the same code as a failed allocation, and the
        // box is left untouched in both cases.
        return MF_ERR_NO_MEMORY;
    }
    CRefArray<u8> pbyAll(new (std::nothrow) u8[qwTotal]);
    if (!pbyAll) {
        return MF_ERR_NO_MEMORY;
    }
    u8 *p = pbyAll.Get();
    p[0] = (u8)m_dwTag;
    PutDescriptorSize(p + 1, m_dwLength);
    if (m_dwLength) {
        memcpy(p + 5, m_pbyBytes.Get(), m_dwLength);
    }
    return pBox->Write(p, (u32)qwTotal);
}
