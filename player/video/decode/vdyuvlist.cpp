/*
 * Queues decoded pictures so that they come out last to first, in equal buffers cut from one
 * mapped region. Storing a picture moves a buffer from the free list to the used list; Read gives
 * it back, at once when it copies the picture out, or one such Read later when the picture is
 * shown in place. The first picture of sufficient length maps the region, FreeAll gives it up, and
 * a later picture maps a new one. A GOP's key picture must be stored before its other pictures are
 * accepted, and unforced reads wait for two stored key pictures.
 */
#include "video/decode/vdyuvlist.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <new>

#include "rdxlog.h"
#include "video/codec/vxbasecodec.h"

namespace {
const char *const kLogModule = "VideoDecode";
const int kMinFree = 5;
const uint32_t kTestMallocUnit = 0x680000;
const int kDropped = 1108;
const int kNoMemory = 6;
const size_t kHugePage = 2u << 20;
// The picture starts a cache line into its buffer, past the header: it is
// handed over where it lies, as aligned as a decoder's own pictures.
const size_t kPictureAt = 64;
static_assert(kPictureAt >= VD_YUV_HEAD_SIZE, "the header fits before the picture");

// Only the low byte counts: 0 and 64 to 255 mean a key picture, 1 to 63 do not, so 0x0100 is key
// and 0x0001 is not. The 0 or 1 that Read puts in wFrameFlags gives the right answer here too.
bool IsKeyPicture(const __tVXFrameInfo *p)
{
    const uint8_t by = static_cast<uint8_t>(p->wFrameFlags);
    return (by & 0x7F) == 0 || by >= 64;
}
}  // namespace

// Points into the buffer itself, so the header is good only until that buffer is reused or
// unmapped. The cast is aligned because each buffer starts on a 64-byte boundary.
const TVDYuvHead *CVDYuvList::Front() const
{
    return m_tUsed.empty() ? nullptr : reinterpret_cast<const TVDYuvHead *>(m_tUsed.front());
}

// Peeks at the back of the free list, the end Store pops from, and takes nothing. If a Read
// returns a buffer before the Write, the addresses no longer match and Store simply copies the
// picture.
uint8_t *CVDYuvList::NextFree(uint32_t *pdwBytes) const
{
    if (m_apFree.empty() || m_dwBufSize <= VD_YUV_HEAD_SIZE) {
        *pdwBytes = 0;
        return nullptr;
    }
    *pdwBytes = m_dwBufSize - VD_YUV_HEAD_SIZE;
    return m_apFree.back() + kPictureAt;
}

int CVDYuvList::MakeBuffers(CVxBaseCodec *pCodec, uint32_t dwBufSize)
{
    if (pCodec != nullptr) {
        // Widened to 64 bits because the product can pass 32. For 1920x1080 the size is 3110400 +
        // 40 = 3110440 bytes; times 90, divided by the unit, gives 41, so 42 is asked for.
        const int nTest =
            pCodec->TestMalloc(static_cast<int>(static_cast<uint64_t>(m_nPerGop) * dwBufSize / kTestMallocUnit + 1),
                               kNoMemory);
        if (nTest != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>VD:%p, testmalloc:%d fail %d", m_nPort, __func__,
                        static_cast<void *>(this), m_nPerGop, nTest);
            return kNoMemory;
        }
    }
    // One mapping for every buffer, in huge pages where the system gives them:
    // a picture's first copy then costs two page faults rather than hundreds.
    // The one buffer more is the picture on show, handed over where it lies.
    const size_t nUsed = static_cast<size_t>(dwBufSize) - VD_YUV_HEAD_SIZE + kPictureAt;
    // Rounding up to 64 keeps each buffer, and so each picture, on a cache line. A 1920x1080
    // picture needs 3110400 + 64 = 3110464 bytes, already a multiple of 64.
    const size_t nStride = (nUsed + 63) & ~static_cast<size_t>(63);
    const size_t nBytes = nStride * static_cast<size_t>(2 * m_nPerGop + 1) + kHugePage;
    void *pMap = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>VD:%p, malloc fail %d", m_nPort, __func__,
                    static_cast<void *>(this), 0);
        return kNoMemory;
    }
    // mmap promises only ordinary page alignment, so the start is moved up to the next 2 MiB
    // boundary; the extra kHugePage in nBytes pays for the bytes skipped.
    uint8_t *pFirst = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(pMap) + kHugePage - 1) &
                                                  ~static_cast<uintptr_t>(kHugePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(pFirst, nBytes - static_cast<size_t>(pFirst - static_cast<uint8_t *>(pMap)), MADV_HUGEPAGE);
#endif
    // The address mmap returned is kept, not the aligned one, since munmap must cover the whole
    // mapping.
    m_pRegion = pMap;
    m_nRegionBytes = nBytes;
    // Taken from the back: the first buffers of the mapping are used first.
    for (int i = 2 * m_nPerGop - 1; i >= 0; --i) {
        m_apFree.push_back(pFirst + nStride * static_cast<size_t>(i));
    }
    m_pShown = pFirst + nStride * static_cast<size_t>(2 * m_nPerGop);
    m_dwBufSize = dwBufSize;
    return 0;
}

int CVDYuvList::Write(const __tVXFrameInfo *pPicture, CVxBaseCodec *pCodec, int bDecimate)
{
    const int nRet = Store(pPicture, pCodec, bDecimate);
    // The pictures after a lost key picture belong to its GOP, not to the one held before it.
    if (nRet != 0 && IsKeyPicture(pPicture)) {
        m_bGopOpen = false;
    }
    return nRet;
}

int CVDYuvList::Store(const __tVXFrameInfo *pPicture, CVxBaseCodec *pCodec, int bDecimate)
{
    const uint32_t dwPicture = static_cast<uint32_t>(pPicture->wWidth) * pPicture->wHeight * 3 / 2;
    // High resolution needs both sides over the limit: 2560x1080 does not count. This comes before
    // MakeBuffers, which sizes the region from m_nPerGop.
    m_bHighRes = (pPicture->wWidth <= 1920 || pPicture->wHeight <= 1088) ? 0 : 1;
    m_nPerGop = m_bHighRes != 0 ? VD_YUV_GOP_PICTURES_HIGH : VD_YUV_GOP_PICTURES;
    const bool bKey = IsKeyPicture(pPicture);
    if (pPicture->pData == nullptr || pPicture->dwDataLen < dwPicture) {
        return kDropped;
    }
    if (m_apFree.empty() && m_pRegion != nullptr) {
        return kDropped;  // every buffer is in use; the bound below keeps this from happening
    }
    if (m_apFree.empty()) {
        const int nMade = MakeBuffers(pCodec, dwPicture + VD_YUV_HEAD_SIZE);
        if (nMade != 0) {
            return nMade;
        }
    } else if (static_cast<int>(m_apFree.size()) < kMinFree) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VD:%p, YUVListFree size %d", m_nPort, static_cast<void *>(this),
                    static_cast<int>(m_apFree.size()));
        return kDropped;
    }
    // Buffers were sized on the first picture; a larger one would not fit.
    if (dwPicture + VD_YUV_HEAD_SIZE > m_dwBufSize) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]VD:%p, picture %ux%u larger than the list buffers", m_nPort,
                    static_cast<void *>(this), pPicture->wWidth, pPicture->wHeight);
        return kDropped;
    }
    // The count restarts at each stored key picture, so decimation keeps pictures 1, 4, 7 and so
    // on after it and drops 2, 3, 5, 6. Only stored pictures count towards m_nInGop.
    m_nDecimate++;
    if (m_bHighRes != 0 && bDecimate != 0 && !bKey && m_nDecimate % 3 != 1) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>VD:%p, high resolution id: %d, bufnum:%d, sum: %d", m_nPort,
                    __func__, static_cast<void *>(this), pPicture->nFrameID, static_cast<int>(m_tUsed.size()),
                    m_nDecimate);
        return kDropped;
    }
    if (!bKey) {
        // A picture without its GOP's key cannot be shown in order; one past the bound has no room.
        if (!m_bGopOpen || m_nInGop >= m_nPerGop) {
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>VD:%p, max key frame interval: %d", m_nPort, __func__,
                        static_cast<void *>(this), m_nInGop);
            return kDropped;
        }
    } else {
        // Nothing past this point can refuse the picture, so the key count stays in step with the
        // list.
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]VD:%p, WriteList KeyFrame ID %d, free list size %d\n", m_nPort,
                    static_cast<void *>(this), pPicture->nFrameID, static_cast<int>(m_apFree.size()));
        m_bGopOpen = true;
        m_nKeyPictures++;
        m_nInGop = 0;
        m_nDecimate = 0;
        if (m_tUsed.empty()) {
            m_nInsertMode = 0;
        } else {
            m_nInsertMode = 1;
            m_itAnchor = m_tUsed.end();
        }
    }
    uint8_t *pBuf = m_apFree.back();
    m_apFree.pop_back();
    if (m_nInsertMode == 0) {
        m_tUsed.push_front(pBuf);
    } else {
        // Each picture goes in front of the one stored before it, behind the GOPs already held.
        // With P2 P1 K held, storing k, a, b gives P2 P1 K b a k.
        m_itAnchor = m_tUsed.insert(m_itAnchor, pBuf);
    }
    m_nInGop++;
    TVDYuvHead tHead{};
    tHead.dwFrameID = static_cast<uint32_t>(pPicture->nFrameID);
    tHead.qwNetTs = pPicture->qwRawTimeStamp;
    tHead.qwMediaTs = pPicture->qwTimeStamp;
    tHead.dwWidth = pPicture->wWidth;
    tHead.dwHeight = pPicture->wHeight;
    tHead.dwFrameRate = pPicture->wFrameRate;
    tHead.dwKey = bKey ? 0 : 1;
    memcpy(pBuf, &tHead, sizeof(tHead));
    // A picture decoded straight into this buffer is already in place; the header written above
    // ends before it begins.
    if (pPicture->pData != pBuf + kPictureAt) {
        memcpy(pBuf + kPictureAt, pPicture->pData, dwPicture);
    }
    // A second key picture means the GOP before it has been stored in full, so its last picture
    // can be shown first.
    if (m_nKeyPictures > 1) {
        m_bStartDraw = 1;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]YUVFrame id %d stYUVFrame.bKeyFrame %d ", m_nPort,
                pPicture->nFrameID, bKey ? 1 : 0);
    return 0;
}

int CVDYuvList::Read(__tVXFrameInfo *pOut, std::vector<uint8_t> *pRender, int bForce, int bWaitKeyForLog)
{
    if (m_tUsed.empty()) {
        return VD_ERR_LIST_EMPTY;
    }
    // The last GOP is only shown once an older one is behind it, or at the end.
    if (m_bStartDraw != 0 && m_nKeyPictures < 2) {
        m_bStartDraw = 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "ReadListBuffer m_stYUVListUsed.size(): %d, m_nKeyFrameNumInYUVBuf %d m_bWaitKeyFrameReverse %d "
                "m_bStartDraw %d.",
                static_cast<int>(m_tUsed.size()), m_nKeyPictures, bWaitKeyForLog, m_bStartDraw);
    if (m_bStartDraw == 0 && bForce == 0) {
        return kDropped;
    }
    uint8_t *pBuf = m_tUsed.front();
    TVDYuvHead tHead;
    memcpy(&tHead, pBuf, sizeof(tHead));
    const uint32_t dwLen = tHead.dwWidth * tHead.dwHeight * 3 / 2;
    if (pRender != nullptr && pRender->size() < dwLen) {
        try {
            pRender->resize(dwLen);
        } catch (const std::bad_alloc &) {
            // The list has not been touched yet, so the same picture is still next for a later
            // Read.
            pRender->clear();
            pRender->shrink_to_fit();
            pOut->pData = nullptr;
            return kNoMemory;
        }
    }
    pOut->nFrameID = static_cast<int32_t>(tHead.dwFrameID);
    pOut->qwRawTimeStamp = tHead.qwNetTs;
    pOut->qwTimeStamp = tHead.qwMediaTs;
    pOut->wWidth = static_cast<uint16_t>(tHead.dwWidth);
    pOut->wHeight = static_cast<uint16_t>(tHead.dwHeight);
    pOut->wFrameRate = static_cast<uint16_t>(tHead.dwFrameRate);
    pOut->wFrameFlags = static_cast<uint16_t>(tHead.dwKey);
    pOut->dwDataLen = dwLen;
    if (pRender != nullptr) {
        pOut->pData = pRender->data();
        memcpy(pRender->data(), pBuf + kPictureAt, dwLen);
        m_apFree.push_back(pBuf);
    } else {
        // Shown where it was decoded to: no copy of the picture.
        pOut->pData = pBuf + kPictureAt;
        // The picture shown before becomes the next buffer to be filled, so its pointer must not
        // be used after this Read.
        if (m_pShown != nullptr) {
            m_apFree.push_back(m_pShown);
        }
        m_pShown = pBuf;
    }
    // Popping the anchor's own node would leave the iterator dangling, and the next insert uses
    // it.
    if (m_nInsertMode == 1 && m_itAnchor == m_tUsed.begin()) {
        m_itAnchor = m_tUsed.end();
    }
    m_tUsed.pop_front();
    // A GOP's key picture is shown last, so the count falls once the whole GOP has been read.
    if (tHead.dwKey == 0) {
        m_nKeyPictures--;
    }
    return 0;
}

int CVDYuvList::FreeAll(int bSearch, uint64_t *pqwKeyTs, uint32_t *pdwKeyID)
{
    int bFound = 0;
    if (m_tUsed.empty()) {
        bFound = 1;
    }
    // The headers lie in the mapping, so the search has to run before it is released. In P2 P1 K b
    // a k it finds K.
    for (uint8_t *p : m_tUsed) {
        TVDYuvHead tHead;
        memcpy(&tHead, p, sizeof(tHead));
        if (bSearch != 0 && bFound == 0 && tHead.dwKey == 0) {
            bFound = 1;
            if (pqwKeyTs != nullptr) {
                *pqwKeyTs = tHead.qwNetTs;
            }
            if (pdwKeyID != nullptr) {
                *pdwKeyID = tHead.dwFrameID;
            }
        }
    }
    m_tUsed.clear();
    m_apFree.clear();
    m_pShown = nullptr;
    // One region at most can wait: a further FreeAll during the same hold unmaps its region at
    // once.
    if (m_bShownHeld && m_pRetired == nullptr) {
        // Its picture on show is still being read: unmapped when that ends.
        m_pRetired = m_pRegion;
        m_nRetiredBytes = m_nRegionBytes;
        m_pRegion = nullptr;
        m_nRegionBytes = 0;
    }
    Unmap(&m_pRegion, &m_nRegionBytes);
    m_dwBufSize = 0;
    m_nInsertMode = 0;
    m_nInGop = 0;
    m_nDecimate = 0;
    m_nKeyPictures = 0;
    m_bStartDraw = 0;
    // Until a new key picture is stored, other pictures are dropped.
    m_bGopOpen = false;
    return bFound;
}

void CVDYuvList::HoldShown(bool bHold)
{
    m_bShownHeld = bHold;
    if (!bHold) {
        Unmap(&m_pRetired, &m_nRetiredBytes);
    }
}

// Clears the pointer and size it is given, so a repeated call does nothing; the destructor relies
// on this after FreeAll.
void CVDYuvList::Unmap(void **ppRegion, size_t *pnBytes)
{
    if (*ppRegion != nullptr) {
        munmap(*ppRegion, *pnBytes);
        *ppRegion = nullptr;
        *pnBytes = 0;
    }
}
