/* The queue of compressed video frames between a decode stream's input and
 * its codec thread: whole records (header, a zero word, payload) in one byte
 * ring, the frame just taken kept for a resend, and a play buffer with the
 * last two GOPs taken, from which reverse play starts. */
#ifndef RENDIX_VIDEO_DECODE_VDLOOPBUF_H
#define RENDIX_VIDEO_DECODE_VDLOOPBUF_H

#include <stdint.h>

#include "rdxlock.h"
#include "rdxrawdata.h"
#include "rdxringbuf.h"

#define VD_LOOP_PREFIX 60u
#define VD_FRAME_AREA 0x200000u
#define VD_PLAY_INITIAL 0x100000u

#define VD_READ_TAKE 1
#define VD_READ_PEEK 2

class CVDVideoLoopBuf {
public:
    CVDVideoLoopBuf();
    ~CVDVideoLoopBuf();
    CVDVideoLoopBuf(const CVDVideoLoopBuf &) = delete;
    CVDVideoLoopBuf &operator=(const CVDVideoLoopBuf &) = delete;

    int Init(int nPort, uint32_t dwSize, int bSynthesis);
    void Uninit();
    void Reset();
    int Resize(uint32_t dwSize);
    int InputAFrame(tagRawData *pFrame);
    int ReadAFrame(tagRawData *pFrame, int nMode, int bSkip);
    int ResendKeyFrame();
    uint32_t GetAvailableRead();
    uint32_t GetAvailableWrite();
    uint32_t GetCacheSize();
    uint32_t GetTimeLen();
    int WritePlayBuf(const tagRawData *pFrame);
    int ReadPlayBuf(tagRawData *pFrame);
    void FreePlayBuf();

    int GetFrameCount() { CAutoLock t(&m_tLock); return m_nFrameCount; }
    int GetGopCount() { CAutoLock t(&m_tLock); return m_nGopCount; }
    /* Bytes the play buffer holds (0 without one). */
    uint32_t GetPlayBufLen();
    uint32_t GetReversePlayTs() { CAutoLock t(&m_tLock); return m_dwReversePlayTs; }
    void SetReverse(int bReverse) { CAutoLock t(&m_tLock); m_bReverse = bReverse; }
    /* For tests: the markers GetTimeLen works from. */
    void SetTimeMarks(uint64_t qwFirst, uint64_t qwLast, int nFrames, int nRate);

private:
    uint32_t FreeBytes(TRingBuffer *pt);
    int MovePlayRecords(TRingBuffer *pFrom, TRingBuffer *pTo);

    int m_nPort;
    CRdxLock m_tLock;
    TRingBuffer *m_pLoopBuf;
    uint8_t *m_pOutFrameBuf;
    int m_nFrameRate;
    int m_nFrameCount;
    uint64_t m_qwFirstTs;
    uint64_t m_qwLastTs;
    float m_fSynthTime;
    uint32_t m_dwLastID;
    uint32_t m_dwLastSsrc;
    int m_bSynthesis;

    TRingBuffer *m_pPlayBuf;
    int m_nGopCount;
    uint32_t m_dwOlderGopSize;
    uint8_t *m_pTempBuf;
    uint32_t m_dwTempLen;
    uint32_t m_dwSecondPos;
    uint32_t m_dwFirstPos;
    uint32_t m_dwFirstLen;
    uint8_t *m_pRawDataBuf;
    int m_bReverse;
    uint32_t m_dwReversePlayTs;
};

#endif
