/* A first-in first-out queue of compressed frames: each frame is kept as its
 * tagRawData record followed by its payload in one byte ring, under the
 * object's own lock. One thread may write while another reads. */
#ifndef RENDIX_RDXLOOPBUF_H
#define RENDIX_RDXLOOPBUF_H

#ifndef __cplusplus
#error "rdxloopbuf.h declares C++ classes"
#endif

#include <stdint.h>

#include <atomic>

#include "rdxexport.h"
#include "rdxlock.h"
#include "rdxrawdata.h"
#include "rdxringbuf.h"

/* Results of CLoopBuf. */
#define RDX_LOOPBUF_OK 0
#define RDX_LOOPBUF_NO_MEMORY 6   /* not initialised, or allocation failed */
#define RDX_LOOPBUF_FULL 11
#define RDX_LOOPBUF_NULL_POINTER 36
#define RDX_LOOPBUF_ALREADY_INIT 39
#define RDX_LOOPBUF_EMPTY 40
#define RDX_LOOPBUF_TOO_LARGE 45

class RDX_CLASS CLoopBuf {
public:
    CLoopBuf();
    /* Owners call Uninit first: the destructor frees only the lock. */
    ~CLoopBuf();
    CLoopBuf(const CLoopBuf &) = delete;
    CLoopBuf &operator=(const CLoopBuf &) = delete;

    /* A ring of dwRingSize bytes; payloads up to dwFrameAreaSize bytes can be
     * read. 0, 39 when initialised already, 6 when memory is short. */
    int Init(uint32_t dwRingSize, uint32_t dwFrameAreaSize);
    /* Stores the record and its payload whole, or nothing: 0, 6 not
     * initialised, 11 no room. pIgnored is not used. */
    int InputAFrame(tagRawData *ptFrame, void *pIgnored);
    /* nMove 1: takes the oldest frame; its payload lies in the object's frame
     * area until the next read, ClearAll or Uninit (ptOut->pData points
     * there). Any other nMove peeks at it and changes nothing. 0, 40 no
     * frame, 45 payload larger than the frame area (a read drops that frame,
     * a peek leaves it). */
    int ReadAFrame(tagRawData *ptOut, int nMove);
    /* Newest timestamp written minus the timestamp of the frame read last
     * (of the first written, before any read). */
    uint32_t GetTimeLen();
    uint32_t GetFrameNums();
    uint32_t GetAvailableRead();
    int ClearAll();
    /* Frees the storage; Init may follow. */
    int Uninit();

private:
    CRdxLock m_tLock;
    TRingBuffer *m_ptRing;
    uint32_t m_dwRingSize;
    uint8_t *m_pbyFrameArea;
    uint32_t m_dwFrameAreaSize;
    std::atomic<uint32_t> m_dwFrameNum;
    std::atomic<uint32_t> m_dwFirstTs;
    std::atomic<uint32_t> m_dwLastTs;
};

#endif
