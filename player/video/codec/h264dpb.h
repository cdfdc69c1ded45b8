/* The decoded picture buffer of the accelerated decoder: 25 picture buffers,
 * buffer i showing surface i, kept in an ordered list (freed buffers move to
 * its end). Reference marking follows the standard (sliding window and the
 * six memory management operations); output waits for reordering; the
 * reference lists are built here too (h264reflist.cpp). */
#ifndef RENDIX_VIDEO_CODEC_H264DPB_H
#define RENDIX_VIDEO_CODEC_H264DPB_H

#include <stdint.h>

#include "video/codec/h264poc.h"
#include "video/codec/h264slice.h"

#define H264_PIC_BUFFERS 25
#define H264_MAX_REF_LIST 48

typedef struct TH264PicBuf {
    uint8_t bySurface;
    bool bInUse;
    uint8_t byPresent;  /* fields decoded (H264_TOP_FIELD, H264_BOTTOM_FIELD) */
    uint8_t byShortRef; /* fields marked for short-term reference */
    uint8_t byLongRef;  /* fields marked for long-term reference */
    bool bOutput;
    uint32_t dwFrameNum;
    int32_t nFrameNumWrap;
    uint32_t dwLongTermFrameIdx;
    int32_t nTopPoc;
    int32_t nBottomPoc;
    /* Output order: the order count within the run of pictures since the
     * last IDR or memory_management_control_operation 5; earlier runs first. */
    int64_t nOutputKey;
    uint32_t dwOutWidth;
    uint32_t dwOutHeight;
    /* The picture's number (its StatusReportFeedbackNumber). */
    uint32_t dwPictureNo;
} TH264PicBuf;

/* A reference list entry: a buffer and the field(s) meant (H264_TOP_FIELD,
 * H264_BOTTOM_FIELD, H264_FRAME). */
typedef struct TH264RefEntry {
    uint8_t byBuf;
    uint8_t byField;
} TH264RefEntry;

typedef struct TH264RefList {
    uint32_t dwCount;
    TH264RefEntry at[H264_MAX_REF_LIST + 1];
} TH264RefList;

/* What the slice's lists are built for. */
typedef struct TH264ListContext {
    const TH264SliceHeader *ptSlice;
    int nCurBuf;
    int32_t nCurPoc;
    uint32_t dwMaxFrameNum;
    uint32_t dwSliceNo; /* within the picture, for the trace lines */
} TH264ListContext;

class CH264Dpb {
public:
    CH264Dpb();
    void Reset();

    /* IDR set-up: either every buffer emptied, or every reference mark
     * cleared; the unpaired field is forgotten. */
    void StartIdr(bool bNoOutputOfPriorPics);
    /* Pictures waiting for output come out before any later one. */
    void StartOutputRun() { ++m_nRun; }

    /* The buffer of a new picture: the unpaired first field it completes, a
     * free buffer, or one evicted. -1 when none. *pbSecondField tells which. */
    int TakeBuffer(const TH264SliceHeader &tSlice, bool *pbSecondField);
    /* Gives back what TakeBuffer gave for a picture that failed. */
    void DropPicture(int nBuf, bool bSecondField);

    /* After the picture: marking, then the fields recorded as present. */
    void MarkPicture(int nBuf, const TH264SliceHeader &tSlice, const TH264Poc &tPoc, uint32_t dwMaxNumRefFrames,
                     uint32_t dwMaxFrameNum, uint32_t dwOutWidth, uint32_t dwOutHeight, uint32_t dwPictureNo);
    /* The next picture due, marked as output; -1 when none is. With the
     * depth unknown a picture is due once two buffers are in use. */
    int ChooseOutput(bool bReorderKnown, uint32_t dwMaxNumReorderFrames);
    /* The pending picture first in output order, whatever the rule; -1. */
    int ChooseAnyOutput();
    /* Frees a buffer when all are in use (the current one stays). */
    void RemoveUnused(int nCurBuf, uint32_t dwMaxNumRefFrames);

    /* FrameNumWrap of every short-term reference, against frame_num. */
    void UpdateFrameNumWrap(uint32_t dwFrameNum, uint32_t dwMaxFrameNum);
    /* The slice's initial lists, modified by its commands. */
    void BuildLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const;

    const TH264PicBuf &Buffer(int i) const { return m_atBuf[i]; }
    /* Buffer at position i of the list order. */
    int Order(int i) const { return m_abyOrder[i]; }
    int InUse() const;

private:
    void FreeBuffer(int nBuf);
    int FindShortTerm(int64_t nPicNum, const TH264SliceHeader &tSlice, uint8_t *pbyField) const;
    int FindLongTerm(uint32_t dwLongTermPicNum, const TH264SliceHeader &tSlice, uint8_t *pbyField) const;
    void UnmarkLongTermIndex(uint32_t dwIdx, int nKeepBuf);
    void SlidingWindow(int nCurBuf, uint32_t dwMaxNumRefFrames);
    void ApplyMmco(int nCurBuf, const TH264SliceHeader &tSlice, bool *pbCurLong);
    void InitFrameLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const;
    void InitFieldLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const;
    void ModifyList(const TH264ListContext &tCtx, int nList, TH264RefList *ptList) const;

    TH264PicBuf m_atBuf[H264_PIC_BUFFERS];
    uint8_t m_abyOrder[H264_PIC_BUFFERS];
    int m_nUnpaired;
    int64_t m_nRun;
    /* -1: no long-term frame indices. */
    int64_t m_nMaxLongTermFrameIdx;
};

#endif
