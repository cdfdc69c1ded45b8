/*
 * Builds nested boxes by appending: bytes travel from a box to its parent, at once or through a
 * buffer, until they reach the root, which is a file or an image in memory. A box puts out its
 * header first and patches the size field through Replace at close. Children hold a bare pointer
 * to the parent, so the parent must outlive them, and a box left open is closed by its destructor.
 */
#include "mp4/writeratom.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4log.h"

CWriterAtom::CWriterAtom(IWriterAtom *pParent, u64 qwStart, u64 qwDeclaredSize, u32 dwType, u64 qwCapacity)
    : m_pParent(pParent), m_bClosed(false), m_qwStart(qwStart), m_qwLength(0), m_qwDeclaredSize(qwDeclaredSize),
      m_qwBuffered(0), m_qwCapacity(qwCapacity), m_pBlocks(nullptr), m_nFirstError(0)
{
    u8 abyHeader[8];
    Mp4PutU32(abyHeader, qwDeclaredSize ? (u32)qwDeclaredSize : 8);
    Mp4PutU32(abyHeader + 4, dwType);
    // Without the buffer the box still works, as capacity 0 makes Write pass bytes straight to the
    // parent.
    if (m_qwCapacity) {
        m_pBlocks = new (std::nothrow) u8[m_qwCapacity];
        if (!m_pBlocks) {
            MfPrint("[mp4lib]m_pBlocks malloc error\n");
            m_qwCapacity = 0;
        }
    }
    s32 nRet = Write(abyHeader, sizeof(abyHeader));
    if (nRet != 0 && m_nFirstError == 0) {
        m_nFirstError = nRet;
    }
}

CWriterAtom::~CWriterAtom()
{
    if (!m_bClosed) {
        Close();
    }
    delete[] m_pBlocks;
}

void CWriterAtom::SetLength(u64 qwValue)
{
    if (qwValue > m_qwLength) {
        m_qwLength = qwValue;
    }
}

u64 CWriterAtom::GetBaseOffset()
{
    return m_pParent->GetBaseOffset() + m_qwStart;
}

// Each level adds its own start: position 0 of a box at 24 inside a box at 1000 reaches the root
// as 1024. The box's own length does not change.
s32 CWriterAtom::Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount)
{
    return m_pParent->Replace(m_qwStart + qwPosition, pbyData, dwCount);
}

// The buffer counts as empty even when the parent fails, so those bytes are not sent again;
// m_nFirstError keeps the failure for Close and PushBuffered.
s32 CWriterAtom::FlushBuffer()
{
    s32 nRet = m_pParent->Write(m_pBlocks, (u32)m_qwBuffered);
    m_qwBuffered = 0;
    if (nRet != 0 && m_nFirstError == 0) {
        m_nFirstError = nRet;
    }
    return nRet;
}

s32 CWriterAtom::Write(const u8 *pbyData, u32 dwCount)
{
    m_qwLength += dwCount;
    if (m_qwCapacity == 0 || !m_pBlocks) {
        return m_pParent->Write(pbyData, dwCount);
    }
    /* Whole buffers go up as they fill; a failing parent is reported by the
     * write that flushed and again at close, never swallowed. */
    s32 nRet = 0;
    // With a capacity of 10 and the 8 header bytes waiting, a write of 5 takes 2, flushes 10 and
    // keeps 3. A full buffer is flushed at once, so each turn of the loop finds room.
    while (dwCount > 0) {
        u64 qwTake = m_qwCapacity - m_qwBuffered;
        if (qwTake > dwCount) {
            qwTake = dwCount;
        }
        memcpy(m_pBlocks + m_qwBuffered, pbyData, (size_t)qwTake);
        m_qwBuffered += qwTake;
        pbyData += qwTake;
        dwCount -= (u32)qwTake;
        if (m_qwBuffered == m_qwCapacity) {
            s32 n = FlushBuffer();
            if (n != 0 && nRet == 0) {
                nRet = n;
            }
        }
    }
    return nRet;
}

s32 CWriterAtom::WriteU16(u16 w)
{
    u8 aby[2] = {(u8)(w >> 8), (u8)w};
    return Write(aby, 2);
}

s32 CWriterAtom::WriteU32(u32 dw)
{
    u8 aby[4];
    Mp4PutU32(aby, dw);
    return Write(aby, 4);
}

s32 CWriterAtom::WriteU64(u64 qw)
{
    u8 aby[8];
    Mp4PutU64(aby, qw);
    return Write(aby, 8);
}

s32 CWriterAtom::Close()
{
    m_bClosed = true;
    // The header's size field has 32 bits. m_bClosed is already set, so the destructor does not
    // try again.
    if (m_qwLength >= 0x100000000ull) {
        MfPrint("[mp4lib]writeatom close error byte is bigger than -1\n");
        /* Its size cannot be written: the buffered bytes are dropped with it. */
        delete[] m_pBlocks;
        m_pBlocks = nullptr;
        m_qwCapacity = 0;
        m_qwBuffered = 0;
        return -1;
    }
    if (m_pBlocks) {
        // The flush must come before the size is patched: the header may still be in the buffer
        // and would otherwise overwrite the new size. Capacity 0 sends later writes straight to
        // the parent.
        m_qwCapacity = 0;
        if (m_qwBuffered) {
            FlushBuffer();
        }
        delete[] m_pBlocks;
        m_pBlocks = nullptr;
    }
    s32 nRet = 0;
    if (m_qwDeclaredSize == 0) {
        u8 aby[4];
        Mp4PutU32(aby, (u32)m_qwLength);
        nRet = Replace(0, aby, 4);
    }
    return m_nFirstError ? m_nFirstError : nRet;
}

s32 CWriterAtom::PushBuffered()
{
    if (m_pBlocks && m_qwBuffered) {
        FlushBuffer();
    }
    return m_nFirstError;
}

s32 CWriterAtom::SetDeclaredSize(u64 qwSize)
{
    m_qwDeclaredSize = qwSize;
    u8 aby[4];
    Mp4PutU32(aby, (u32)qwSize);
    return Replace(0, aby, 4);
}

// The start is the parent's length at this moment, so earlier siblings must have passed up all
// their bytes before. The result is empty when memory runs out.
CRefPtr<CWriterAtom> CreateAtom(IWriterAtom *pParent, u32 dwType)
{
    return CRefPtr<CWriterAtom>(new (std::nothrow) CWriterAtom(pParent, pParent->GetLength(), 0, dwType, 0));
}

CWriterFile::CWriterFile() : m_qwLength(0), m_pFile(new CZideFile()), m_nFirstError(0), m_qwStreamPos(~0ull)
{
}

CWriterFile::~CWriterFile()
{
    m_pFile->Close();
    delete m_pFile;
}

void CWriterFile::SetLength(u64 qwValue)
{
    if (qwValue > m_qwLength) {
        m_qwLength = qwValue;
    }
}

s32 CWriterFile::Open(const char *szPath)
{
    Close();
    s32 nRet = m_pFile->Open(ZIDE_OPEN_CREATE, szPath);
    m_qwStreamPos = nRet == 0 ? 0 : ~0ull;
    return nRet;
}

s32 CWriterFile::Close()
{
    m_qwStreamPos = ~0ull;
    m_pFile->Close();
    return 0;
}

s32 CWriterFile::Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount)
{
    if (qwPosition != m_qwStreamPos && !m_pFile->SeekToBegin(qwPosition)) {
        m_qwStreamPos = ~0ull;
        Mp4TimedLog(1, "[mp4lib]CWriterFile::Replace(), SeekToBegin() error!\n");
        m_nFirstError = m_nFirstError ? m_nFirstError : MF_ERR_WRITE;
        return MF_ERR_WRITE;
    }
    s32 nRet = m_pFile->Write(pbyData, dwCount);
    m_qwStreamPos = nRet == 0 ? qwPosition + dwCount : ~0ull;
    if (nRet != 0 && m_nFirstError == 0) {
        m_nFirstError = nRet;
    }
    return nRet;
}

s32 CWriterFile::Write(const u8 *pbyData, u32 dwCount)
{
    s32 nRet = Replace(m_qwLength, pbyData, dwCount);
    // The length grows even on failure, as the boxes' own lengths do, so positions computed from
    // them stay in step.
    m_qwLength += dwCount;
    return nRet;
}

s32 CWriterFile::SeekToMoovBegin(u64 qwPosition)
{
    m_qwStreamPos = ~0ull;
    if (!m_pFile->SeekToBegin(qwPosition)) {
        MfPrint("[mp4lib]SeekToMoovBegin  Error!\n");
        return MF_ERR_SEEK;
    }
    return 0;
}

s32 CWriterFile::Flush()
{
    return m_pFile->Flush();
}

s32 CWriterFile::ResetLength()
{
    // The file is not shortened: bytes of a longer earlier image stay behind a shorter new one.
    m_qwLength = 0;
    return 0;
}

// Doubles from 64 KB until the need fits: 200000 bytes give 65536, 131072, then 262144. On failure
// the old storage and its content stay as they were.
bool CWriterImage::Reserve(u64 qwNeed)
{
    if (qwNeed <= m_qwCapacity) {
        return true;
    }
    u64 qwCapacity = m_qwCapacity ? m_qwCapacity : 65536;
    while (qwCapacity < qwNeed) {
        qwCapacity *= 2;
    }
    u8 *pby = new (std::nothrow) u8[qwCapacity];
    if (!pby) {
        return false;
    }
    if (m_qwLength) {
        memcpy(pby, m_pbyImage.get(), (size_t)m_qwLength);
    }
    m_pbyImage.reset(pby);
    m_qwCapacity = qwCapacity;
    return true;
}

void CWriterImage::SetLength(u64 qwValue)
{
    if (qwValue > m_qwLength && Reserve(qwValue)) {
        memset(m_pbyImage.get() + m_qwLength, 0, (size_t)(qwValue - m_qwLength));
        m_qwLength = qwValue;
    }
}

s32 CWriterImage::Replace(u64 qwPosition, const u8 *pbyData, u32 dwCount)
{
    u64 qwEnd = qwPosition + dwCount;
    if (!Reserve(qwEnd)) {
        return MF_ERR_NO_MEMORY;
    }
    // Storage is not cleared when allocated or reused, so a gap before qwPosition would show stale
    // bytes.
    if (qwPosition > m_qwLength) {
        memset(m_pbyImage.get() + m_qwLength, 0, (size_t)(qwPosition - m_qwLength));
    }
    if (dwCount) {
        memcpy(m_pbyImage.get() + qwPosition, pbyData, dwCount);
    }
    if (qwEnd > m_qwLength) {
        m_qwLength = qwEnd;
    }
    return 0;
}

s32 CWriterImage::Write(const u8 *pbyData, u32 dwCount)
{
    return Replace(m_qwLength, pbyData, dwCount);
}

void CWriterImage::Release()
{
    m_pbyImage.reset();
    m_qwLength = m_qwCapacity = 0;
}

s32 CWriterImage::WriteTo(IWriterAtom *pTarget) const
{
    // Write takes a 32-bit count, so the image goes out in pieces of 1 GiB; 2.5 GiB take three
    // writes.
    const u64 qwPiece = 0x40000000u;
    for (u64 q = 0; q < m_qwLength; q += qwPiece) {
        u64 qwLeft = m_qwLength - q;
        s32 nRet = pTarget->Write(m_pbyImage.get() + q, (u32)(qwLeft < qwPiece ? qwLeft : qwPiece));
        if (nRet != 0) {
            return nRet;
        }
    }
    return 0;
}
