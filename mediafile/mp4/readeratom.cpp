#include "mp4/readeratom.h"

#include <string.h>

#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"

CReaderAtom::CReaderAtom(IReaderAtom *pParent, u64 qwOffset, u64 qwSize, u32 dwType, u32 dwHeaderSize)
    : m_pParent(pParent), m_qwOffset(qwOffset), m_qwSize(qwSize), m_dwHeaderSize(dwHeaderSize), m_dwType(dwType),
      m_nLoadCount(0)
{
}

CReaderAtom::~CReaderAtom()
{
    m_apChildren.clear();
    m_pbyBytes.Release();
}

u64 CReaderAtom::GetFilePosition() const
{
    CReaderAtom *pParent = dynamic_cast<CReaderAtom *>(m_pParent);
    return m_qwOffset + (pParent ? pParent->GetFilePosition() : 0);
}

u16 CReaderAtom::Read(u64 qwOffset, u32 dwLength, void *pDest)
{
    if (m_nLoadCount > 0) {
        /* Memory holds the box and no more. */
        if (qwOffset > m_qwSize || dwLength > m_qwSize - qwOffset) {
            return MF_ERR_END_OF_DATA;
        }
        memcpy(pDest, m_pbyBytes.Get() + (u32)qwOffset, dwLength);
        return MF_OK;
    }
    /* A loaded ancestor serves the bytes from memory; else the file does. */
    return m_pParent->Read(m_qwOffset + qwOffset, dwLength, pDest);
}

bool CReaderAtom::IsLoaded()
{
    return m_nLoadCount > 0 || m_pParent->IsLoaded();
}

u8 *CReaderAtom::Load()
{
    if (m_qwSize > MP4_LOAD_LIMIT) {
        return nullptr;
    }
    if (m_pbyBytes) {
        m_nLoadCount++;
        return m_pbyBytes.Get();
    }
    if (m_pParent->IsLoaded() && m_qwOffset < MP4_LOAD_LIMIT) {
        /* A view into the loaded ancestor, which keeps its bytes from now on. */
        u8 *pbyParent = m_pParent->Load();
        if (pbyParent) {
            return pbyParent + m_qwOffset;
        }
    }
    u8 *pby = new (std::nothrow) u8[m_qwSize ? m_qwSize : 1];
    if (!pby) {
        return nullptr;
    }
    /* A box that cannot be read whole is not handed out: callers take a
     * missing payload as a missing box. */
    if (m_pParent->Read(m_qwOffset, (u32)m_qwSize, pby) != MF_OK) {
        delete[] pby;
        return nullptr;
    }
    m_pbyBytes.Assign(pby);
    if (!m_pbyBytes) {
        return nullptr;
    }
    m_nLoadCount = 1;
    return pby;
}

void CReaderAtom::Unload()
{
    if (m_nLoadCount <= 0) {
        return; /* a view: nothing of its own to give back */
    }
    if (--m_nLoadCount == 0) {
        m_pbyBytes.Release();
    }
}

void CReaderAtom::ParseChildren(s64 llStart)
{
    if (llStart < 0) {
        return;
    }
    u64 p = (u64)llStart + m_dwHeaderSize;
    while (p < m_qwSize) {
        /* A header cut off by the end of the box ends the scan. */
        if (m_qwSize - p < 8) {
            break;
        }
        u8 aby[16];
        if (Read(p, 8, aby) != MF_OK) {
            break;
        }
        u64 qwBox = Mp4ReadU32(aby);
        u32 dwType = Mp4ReadU32(aby + 4);
        u32 dwHeader = 8;
        if (qwBox == 1) {
            if (m_qwSize - p < 16 || Read(p + 8, 8, aby + 8) != MF_OK) {
                break;
            }
            qwBox = Mp4ReadU64(aby + 8);
            dwHeader = 16;
        } else if (qwBox == 0) {
            qwBox = m_qwSize - p;
        }
        if (dwType == Mp4Type("uuid")) {
            dwHeader += 16;
        }
        /* Negative, past the parent's end, or smaller than its own header
         * (the scan would never move on): the rest of the parent is ignored. */
        if ((s64)qwBox < 0 || qwBox > m_qwSize - p || qwBox < dwHeader) {
            break;
        }
        CRefPtr<CReaderAtom> pChild(new (std::nothrow) CReaderAtom(this, p, qwBox, dwType, dwHeader));
        if (!pChild) {
            break;
        }
        m_apChildren.push_back(pChild);
        p += qwBox;
    }
}

s32 CReaderAtom::GetChildCount()
{
    if (m_apChildren.empty()) {
        ParseChildren(0);
    }
    return (s32)m_apChildren.size();
}

CReaderAtom *CReaderAtom::GetChild(s32 nIndex)
{
    if (nIndex < 0 || nIndex >= GetChildCount()) {
        return nullptr;
    }
    return m_apChildren[(size_t)nIndex].Get();
}

CReaderAtom *CReaderAtom::FindChild(u32 dwType)
{
    if (GetChildCount() == 0) {
        return nullptr;
    }
    for (auto &p : m_apChildren) {
        if (p->GetType() == dwType) {
            return p.Get();
        }
    }
    return nullptr;
}

namespace {
/* Reads up to this size go through the window; it holds this much ahead. */
const u32 READ_WINDOW_MAX_READ = 64 * 1024;
const u32 READ_WINDOW_SIZE = 256 * 1024;
} // namespace

CReaderFile::CReaderFile()
    : m_pFile(new CZideFile()), m_qwPos(0), m_bPosKnown(false), m_qwWindowStart(0), m_dwWindow(0), m_qwSizeSeen(0)
{
}

CReaderFile::~CReaderFile()
{
    m_pFile->Close();
    delete m_pFile;
}

u16 CReaderFile::Open(const char *szPath)
{
    m_bPosKnown = false;
    m_dwWindow = 0;
    m_qwSizeSeen = 0;
    m_pFile->Close();
    return m_pFile->Open(ZIDE_OPEN_READ, szPath);
}

u16 CReaderFile::Read(u64 qwOffset, u32 dwLength, void *pDest)
{
    bool bHeld = dwLength > 0 && m_dwWindow > 0 && qwOffset >= m_qwWindowStart &&
                 qwOffset - m_qwWindowStart <= m_dwWindow && dwLength <= m_dwWindow - (qwOffset - m_qwWindowStart);
    if (bHeld || (dwLength > 0 && dwLength <= READ_WINDOW_MAX_READ && FillWindow(qwOffset, dwLength))) {
        memcpy(pDest, m_pbyWindow.get() + (qwOffset - m_qwWindowStart), dwLength);
        return MF_OK;
    }
    /* Large reads, and whatever the window cannot serve, fail or succeed as
     * a plain read of the file would. */
    return ReadFromFile(qwOffset, dwLength, pDest);
}

bool CReaderFile::FillWindow(u64 qwOffset, u32 dwLength)
{
    m_dwWindow = 0;
    if (!m_pFile->IsOpen()) {
        return false;
    }
    if (qwOffset + dwLength > m_qwSizeSeen) {
        /* The file may have grown since it was last sized. */
        m_qwSizeSeen = GetSize();
        if (qwOffset + dwLength > m_qwSizeSeen) {
            return false;
        }
    }
    if (!m_pbyWindow) {
        m_pbyWindow.reset(new (std::nothrow) u8[READ_WINDOW_SIZE]);
        if (!m_pbyWindow) {
            return false;
        }
    }
    u64 qwLeft = m_qwSizeSeen - qwOffset;
    u32 dwFill = qwLeft < READ_WINDOW_SIZE ? (u32)qwLeft : READ_WINDOW_SIZE;
    if (ReadFromFile(qwOffset, dwFill, m_pbyWindow.get()) != MF_OK) {
        return false;
    }
    m_qwWindowStart = qwOffset;
    m_dwWindow = dwFill;
    return true;
}

u16 CReaderFile::ReadFromFile(u64 qwOffset, u32 dwLength, void *pDest)
{
    if (!m_pFile->IsDiscMode()) {
        /* Straight into the destination, without a move of the stream (a
         * system call of its own) or a pass through its buffer. */
        return m_pFile->ReadAt(qwOffset, pDest, dwLength);
    }
    /* Reading on from wherever a failed move left the file would hand out
     * the wrong bytes. */
    if (!m_bPosKnown || m_qwPos != qwOffset) {
        m_bPosKnown = false;
        if (!m_pFile->SeekToBegin(qwOffset)) {
            return m_pFile->IsOpen() ? MF_ERR_READ : MF_ERR_BAD_ARG;
        }
    }
    /* Samples are read one after the other: a move to where the file
     * already stands would cost a system call per read. */
    u16 wRet = m_pFile->Read(pDest, dwLength);
    m_bPosKnown = wRet == MF_OK;
    m_qwPos = qwOffset + dwLength;
    return wRet;
}

u64 CReaderFile::GetSize()
{
    u64 qwSize = 0;
    return m_pFile->GetFileSize(&qwSize) ? qwSize : 0;
}

CAtomPayload::CAtomPayload(CReaderAtom *pAtom) : m_pAtom(pAtom), m_pbyBox(nullptr), m_dwHeader(0), m_qwSize(0)
{
    if (!pAtom) {
        return;
    }
    m_pbyBox = pAtom->Load();
    if (m_pbyBox) {
        m_dwHeader = pAtom->GetHeaderSize();
        m_qwSize = pAtom->GetSize() - m_dwHeader;
    }
}

CAtomPayload::~CAtomPayload()
{
    if (m_pbyBox) {
        m_pAtom->Unload();
    }
}
