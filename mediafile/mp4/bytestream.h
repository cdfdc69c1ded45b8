/*
 * Small tools of the MP4 writer's codec handlers: the start-code scanner of
 * Annex B byte streams, the store of parameter sets, two bit readers for
 * parameter-set fields and the builder of MPEG-4 descriptors for 'esds'.
 * Each serves one handler on its caller's thread; none keeps global state.
 */
#ifndef MEDIAFILE_BYTESTREAM_H
#define MEDIAFILE_BYTESTREAM_H

#include "mp4/refptr.h"
#include "ulx/ulxtypes.h"

class IWriterAtom;

/* Finds the next 00 00 01 or 00 00 00 01 from *ppData. On a find, *ppStart
 * is the code's first byte and *ppData / *pdwRemain move past it; otherwise
 * they stay and *ppStart is null. */
bool FindStartCode(const u8 **ppData, u32 *pdwRemain, const u8 **ppStart);

/* Cuts an access unit into NAL units, one per call: the bytes between one
 * start code and the next (or the end). Bytes before the first code are
 * skipped. */
class CNalCutter {
public:
    CNalCutter(const u8 *pbyData, u32 dwSize) : m_pbyData(pbyData), m_dwRemain(dwSize) {}
    /* False when no start code is left. A unit may be empty. */
    bool Next(const u8 **ppUnit, u32 *pdwLength);

private:
    const u8 *m_pbyData;
    u32 m_dwRemain;
};

/* The parameter sets a byte-stream handler collected: for each one a 4-byte
 * big-endian length, then its bytes as they stood in the stream. */
struct TParamSetBuffer {
    TParamSetBuffer() : dwCapacity(0), dwLength(0), pbyBytes(nullptr) {}
    ~TParamSetBuffer() { delete[] pbyBytes; }
    TParamSetBuffer(const TParamSetBuffer &) = delete;
    TParamSetBuffer &operator=(const TParamSetBuffer &) = delete;

    /* Appends n bytes; grows in 64 KiB steps. False (buffer unchanged) for a
     * null source or a failed allocation. */
    bool Append(const void *pSource, u32 n);

    u32 dwCapacity;
    u32 dwLength;
    u8 *pbyBytes;
};

/* A view of one NAL unit whose reads drop emulation-prevention bytes. */
class NALUnit {
public:
    NALUnit(const u8 *pbyData, u32 dwLength)
        : m_pbyData(pbyData), m_dwLength(dwLength), m_dwPosition(0), m_dwBitsLeft(0), m_byCurrent(0), m_dwZeroRun(0)
    {
    }
    virtual ~NALUnit() {}

    void Skip(u32 dwBits) { (void)ReadBits(dwBits); }
    /* dwBits 1 to 32, most significant first; 0 past the end. */
    u32 ReadBits(u32 dwBits);
    u8 ReadU8() { return (u8)ReadBits(8); }

private:
    u8 FetchByte();

    const u8 *m_pbyData;
    u32 m_dwLength;
    u32 m_dwPosition;
    u32 m_dwBitsLeft;
    u8 m_byCurrent;
    u32 m_dwZeroRun;
};

/* A NAL unit's payload without emulation-prevention bytes, read by bit. */
struct TRbspReader {
    TRbspReader() : pbyBytes(nullptr), dwByteLength(0), dwBitLength(0), dwBitPosition(0) {}
    ~TRbspReader() { delete[] pbyBytes; }
    TRbspReader(const TRbspReader &) = delete;
    TRbspReader &operator=(const TRbspReader &) = delete;

    u8 *pbyBytes;
    u32 dwByteLength;
    u32 dwBitLength;
    u32 dwBitPosition;
};

/* Fills the reader with the unit's bytes less each 03 of a 00 00 03 found
 * from the third byte on. False on a failed allocation (the reader is empty). */
bool MakeRbsp(const u8 *pbyUnit, u32 dwLength, TRbspReader *pReader);
/* The dwBits (1 to 32) bits at the position when they lie before the end,
 * else 0; the position does not move. */
u32 ReadBits(const TRbspReader *pReader, u32 dwBits);
/* Moves the position on by dwBits when that stays before the end. */
void SkipBits(TRbspReader *pReader, u32 dwBits);
/* ReadBits, then SkipBits. */
u32 TakeBits(TRbspReader *pReader, u32 dwBits);
/* An unsigned Exp-Golomb code. */
u32 ReadUE(TRbspReader *pReader);

/* One MPEG-4 descriptor under construction. Sizes are always written in the
 * four-byte form. */
class TDescriptorBuilder {
public:
    explicit TDescriptorBuilder(u32 dwTag) : m_dwTag(dwTag), m_dwCapacity(0), m_dwLength(0) {}

    /* Room for n more payload bytes, in 128-byte steps; false when it cannot
     * be allocated. */
    bool Reserve(u32 n);
    bool Append(const void *pData, u32 n);
    bool AppendU8(u8 by) { return Append(&by, 1); }
    bool AppendU16(u16 w);
    bool AppendU32(u32 dw);
    /* The child's tag, size and payload. */
    bool AppendChild(const TDescriptorBuilder &tChild);
    /* Tag, size and payload in one write; the box's result. */
    s32 WriteTo(IWriterAtom *pBox) const;

    u32 Length() const { return m_dwLength; }
    const u8 *Payload() const { return m_pbyBytes.Get(); }

private:
    u32 m_dwTag;
    u32 m_dwCapacity;
    u32 m_dwLength;
    CRefArray<u8> m_pbyBytes;
};

/* The descriptor size bytes: 0x80 | 7-bit groups, most significant first. */
void PutDescriptorSize(u8 *pbyOut, u32 dwSize);

#endif
