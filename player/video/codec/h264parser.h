/* The H.264 slice parser of the accelerated decoder: it splits each access
 * unit into NAL units, keeps the parameter sets, parses the slice headers,
 * derives order counts and picture numbers, keeps the 25 picture buffers
 * and the reference lists, fills the accelerator's records for each picture
 * and decides which picture comes out next. It runs on bytes only: the
 * device behind it gets each picture through IH264DxvaSink. */
#ifndef RENDIX_VIDEO_CODEC_H264PARSER_H
#define RENDIX_VIDEO_CODEC_H264PARSER_H

#include <stdint.h>

#include "video/codec/h264bits.h"
#include "video/codec/h264dpb.h"
#include "video/codec/h264dxvafill.h"
#include "video/codec/h264poc.h"

/* Room of the slice control buffer. */
#define H264_MAX_SLICES 300

/* One picture as the accelerator is to receive it. */
typedef struct TH264DxvaPicture {
    const DXVA_PicParams_H264 *ptPicParams;
    const DXVA_Qmatrix_H264 *ptQmatrix;
    /* Long entries; the short form is the first 10 bytes of each. Their
     * bitstream fields are filled by H264BuildBitstream. */
    DXVA_Slice_H264_Long *ptSlices;
    const TH264SliceNal *ptNals;
    uint32_t dwSliceCount;
    const uint8_t *pbySliceData;
    uint32_t dwPicMbs;
} TH264DxvaPicture;

class IH264DxvaSink {
public:
    /* 0 when the device took the picture; anything else fails the access
     * unit with that result (the picture still counts for the ones after). */
    virtual int SubmitPicture(TH264DxvaPicture &tPicture) = 0;
    /* Each slice as parsed, its entry filled but for the bitstream fields. */
    virtual void OnSlice(const TH264SliceHeader &tSlice, const DXVA_Slice_H264_Long &tEntry)
    {
        (void)tSlice;
        (void)tEntry;
    }

protected:
    ~IH264DxvaSink() = default;
};

typedef struct TH264DxvaOutput {
    int32_t nSurface; /* -1: no picture */
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwPictureNo; /* the picture's StatusReportFeedbackNumber */
} TH264DxvaOutput;

class CH264DxvaParser {
public:
    CH264DxvaParser();
    ~CH264DxvaParser();
    CH264DxvaParser(const CH264DxvaParser &) = delete;
    CH264DxvaParser &operator=(const CH264DxvaParser &) = delete;

    /* Sizes are the largest pictures expected. 0, or the code of the
     * buffer that could not be had. */
    int Open(uint32_t dwMaxWidth, uint32_t dwMaxHeight, IH264DxvaSink *pSink);
    void Close();
    /* Forgets the stream (parameter sets, pictures, order counts) and keeps
     * the buffers, as for a new stream of the same size. */
    void Reset();

    /* One access unit, byte-stream (first byte 0) or length-prefixed.
     * H264_OK with a picture in *ptOut, H264_NO_PICTURE, H264_BITSTREAM_ERROR
     * or a code of h264codes.h. */
    int Process(const uint8_t *pbyData, uint32_t dwLen, TH264DxvaOutput *ptOut);
    /* The next picture in output order whatever the reordering rule:
     * H264_OK with the picture, or H264_NO_PICTURE. */
    int Drain(TH264DxvaOutput *ptOut);

    const CH264Dpb &Dpb() const { return m_tDpb; }
    /* The largest access unit taken, its 3 bytes of room included. */
    uint32_t StagingBytes() const { return m_dwStagingBytes; }

private:
    int ProcessStream(const uint8_t *pbyData, uint32_t dwLen, TH264DxvaOutput *ptOut);
    int DecodeUnits(const uint8_t *pbyData, uint32_t dwLen, uint32_t *pdwConsumed);
    int ReadSliceHeader(const uint8_t *pbyNal, uint32_t dwLen);
    int AddSlice(const uint8_t *pbyNal, uint32_t dwLen);
    int StartPicture();
    int FinishPicture(TH264DxvaOutput *ptOut);
    void AbandonPicture();
    int ParameterSet(const uint8_t *pbyNal, uint32_t dwLen, uint8_t byType);
    void OutputOf(int nBuf, TH264DxvaOutput *ptOut) const;
    int ReaderError(int nResult) const;

    IH264DxvaSink *m_pSink;
    uint32_t m_dwMaxWidth;
    uint32_t m_dwMaxHeight;
    uint32_t m_dwStagingBytes;

    uint8_t *m_pbyLengthPrefixed;
    uint8_t *m_pbyRbsp;
    uint8_t *m_pbySliceData;
    uint32_t m_dwSliceDataLen;
    TH264Sps *m_atSps;
    TH264Pps *m_atPps;

    CH264Bits m_tBits;
    TH264SliceHeader m_tSlice;
    TH264SliceHeader m_tFirstSlice;
    bool m_bInPicture;
    bool m_bOutputGiven;
    int m_nCurBuf;
    bool m_bSecondField;
    TH264Poc m_tPoc;
    TH264PocState m_tPocState;
    uint32_t m_dwPictureCount;
    uint16_t m_wSliceId;

    CH264Dpb m_tDpb;
    TH264RefList m_atList[2];
    DXVA_PicParams_H264 m_tPicParams;
    DXVA_Qmatrix_H264 m_tQmatrix;
    DXVA_Slice_H264_Long *m_atSlices;
    TH264SliceNal m_atNals[H264_MAX_SLICES];
    uint32_t m_dwSliceCount;
};

#endif
