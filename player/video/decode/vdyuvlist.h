/* Decoded pictures held for reverse play. GOPs arrive newest first, each
 * decoded forwards; the list keeps them in the order they are shown
 * backwards: a GOP's pictures reversed, and an older GOP after the ones held.
 * The buffers (two GOPs' worth, and one more for the picture on show) are
 * made once and reused. Not locked: the stream calls it under its own lock. */
#ifndef RENDIX_VIDEO_DECODE_VDYUVLIST_H
#define RENDIX_VIDEO_DECODE_VDYUVLIST_H

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <vector>

#include "rdxframe.h"

class CVxBaseCodec;

#define VD_YUV_GOP_PICTURES 90
#define VD_YUV_GOP_PICTURES_HIGH 30
#define VD_YUV_HEAD_SIZE 40u
#define VD_ERR_LIST_EMPTY 1105

/* What precedes each picture in its buffer. */
typedef struct TVDYuvHead {
    uint32_t dwFrameID;
    uint32_t dwPad;
    uint64_t qwNetTs;
    uint64_t qwMediaTs;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwFrameRate;
    uint32_t dwKey; /* 0 = key picture */
} TVDYuvHead;
static_assert(sizeof(TVDYuvHead) == VD_YUV_HEAD_SIZE, "a 40-byte picture header");

class CVDYuvList {
public:
    explicit CVDYuvList(int nPort) : m_nPort(nPort) {}
    ~CVDYuvList()
    {
        FreeAll();
        Unmap(&m_pRetired, &m_nRetiredBytes);
    }
    CVDYuvList(const CVDYuvList &) = delete;
    CVDYuvList &operator=(const CVDYuvList &) = delete;

    /* Stores a decoded I420 picture. 0 stored; 1108 dropped by a bound or
     * decimation; 6 no memory (the caller reports it). The codec, when
     * given, is asked whether the buffers fit before they are made. */
    int Write(const __tVXFrameInfo *pPicture, CVxBaseCodec *pCodec, int bDecimate);
    /* Takes the next picture to show. With a render buffer it is copied
     * there (the buffer grown when too small); without one the picture stays
     * in its own buffer, which becomes the picture on show and is readable
     * until the next Read or FreeAll, and the one on show before goes back
     * to the free buffers. 1105 empty; 1108 not enough held yet and not
     * forced; 6 no memory for the render buffer. */
    int Read(__tVXFrameInfo *pOut, std::vector<uint8_t> *pRender, int bForce, int bWaitKeyForLog = 0);
    /* Frees every buffer. With bSearch, the first key picture in show order
     * is looked for: its network timestamp goes to *pqwKeyTs (its id to
     * *pdwKeyID) and 1 is answered; an empty list answers 1 with both
     * untouched; else 0. While the picture on show is held (HoldShown) its
     * buffers stay mapped until the hold ends. */
    int FreeAll(int bSearch = 0, uint64_t *pqwKeyTs = nullptr, uint32_t *pdwKeyID = nullptr);
    /* bHold: the picture on show is being read outside the stream's lock. */
    void HoldShown(bool bHold);

    size_t Held() const { return m_tUsed.size(); }
    size_t FreeCount() const { return m_apFree.size(); }
    int KeyPictures() const { return m_nKeyPictures; }
    int StartDraw() const { return m_bStartDraw; }
    int HighRes() const { return m_bHighRes; }
    /* The header of the picture shown next, or null. */
    const TVDYuvHead *Front() const;
    /* Where the next picture stored goes, and its room in bytes (null and 0
     * before the buffers are made or when none is free). A picture the
     * decoder wrote there is stored without a copy. */
    uint8_t *NextFree(uint32_t *pdwBytes) const;

private:
    int MakeBuffers(CVxBaseCodec *pCodec, uint32_t dwBufSize);
    int Store(const __tVXFrameInfo *pPicture, CVxBaseCodec *pCodec, int bDecimate);

    void Unmap(void **ppRegion, size_t *pnBytes);

    int m_nPort;
    std::vector<uint8_t *> m_apFree;  /* buffers inside m_pRegion */
    void *m_pRegion = nullptr;
    size_t m_nRegionBytes = 0;
    uint8_t *m_pShown = nullptr;      /* the picture on show, in no list; the spare one before the first */
    bool m_bShownHeld = false;
    void *m_pRetired = nullptr;       /* a region freed while its picture on show was held */
    size_t m_nRetiredBytes = 0;
    std::list<uint8_t *> m_tUsed;
    std::list<uint8_t *>::iterator m_itAnchor;
    int m_nInsertMode = 0;
    uint32_t m_dwBufSize = 0;
    int m_nInGop = 0;
    int m_nPerGop = VD_YUV_GOP_PICTURES;
    int m_bHighRes = 0;
    int m_nDecimate = 0;
    int m_nKeyPictures = 0;
    int m_bStartDraw = 0;
    bool m_bGopOpen = false;
};

#endif
