/* The accelerated H.264 decoder: a video-memory device, a video decoder with
 * 25 NV12 surfaces, and the slice parser that fills each picture's records.
 * Flat calls with result codes: 0 success, 0xA40000xx (h264codes.h), -1 for
 * failures of the device or the decoder service. */
#ifndef RENDIX_VIDEO_CODEC_H264GPUDEC_H
#define RENDIX_VIDEO_CODEC_H264GPUDEC_H

#include <stdint.h>

#include "rdxdxva2dec.h"

#define H264GPU_ERR_NULL_HANDLE static_cast<int>(0xA4000001u)
#define H264GPU_ERR_NULL_PARAMS static_cast<int>(0xA4000002u)
#define H264GPU_ERR_CLOSE_NULL static_cast<int>(0xA4000008u)
#define H264GPU_ERR_CONTEXT static_cast<int>(0xA400000Cu)
#define H264GPU_ERR_DEVICE_CONTEXT static_cast<int>(0xA4000010u)
#define H264GPU_ERR_SLICE_CONTROL static_cast<int>(0xA400001Bu)
/* The window cannot be read, so no back buffer can be sized for it. */
#define H264GPU_ERR_WINDOW 2035

#define H264GPU_EXT_OPEN 107u
#define H264GPU_EXT_OUTPUT 404u
#define H264GPU_EXT_LIST 0xFEDCBA98u

#define H264GPU_BEGIN_RETRIES 50
#define H264GPU_SURFACES 25

typedef struct TH264GpuOpenExt {
    uint32_t dwType; /* H264GPU_EXT_OPEN */
    uintptr_t hWnd;
    uint32_t dwZero;
    uint32_t dwReportSurface; /* 1: each output names its surface */
    uint32_t dwReadBack;      /* 1: each output picture is read into system memory */
} TH264GpuOpenExt;

typedef struct TH264GpuExtList {
    uint32_t dwMagic; /* H264GPU_EXT_LIST */
    uint32_t dwCount;
    void **ppExt; /* each recognised by its first word */
} TH264GpuExtList;

typedef struct TH264GpuOpenParam {
    uint32_t dwDecType; /* 3 */
    int32_t nPacketMode; /* 0 */
    int32_t nMaxWidth;
    int32_t nMaxHeight;
    void *pExt; /* a TH264GpuOpenExt, a TH264GpuExtList or null */
} TH264GpuOpenParam;

typedef struct TH264GpuOutputExt {
    uint32_t dwType; /* H264GPU_EXT_OUTPUT */
    int32_t nSurface;
} TH264GpuOutputExt;

typedef struct TH264GpuInput {
    const uint8_t *pbyData;
    uint32_t dwLen;
    uint32_t adwReserved[5];
} TH264GpuInput;

typedef struct TH264GpuOutput {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwDecoded;
    TH264GpuOutputExt *pExt;
    /* With read-back on: the picture as NV12, rows of the width rounded up
     * to 16, chroma after the rounded-up height of luma rows; valid until the
     * next call. Null otherwise. */
    const uint8_t *pbyPicture;
} TH264GpuOutput;

int H264GPUDecoderOpen(void **phDecoder, const TH264GpuOpenParam *pParam);
/* 0: a picture is out (its surface in the output extension), 1: none. */
int H264GPUDecoderProcess(void *hDecoder, const TH264GpuInput *pInput, TH264GpuOutput *pOutput);
int H264GPUDecoderClose(void *hDecoder);

/* The configuration taken: among those with ConfigBitstreamRaw 1 or 2, the
 * first of the highest score (ConfigBitstreamRaw, + 16 without encryption);
 * -1 for none. */
int H264GpuBestConfig(const DXVA2_ConfigPictureDecode *ptConfig, uint32_t dwCount);

/* The decoder's surfaces and device, for the codec's surface records. */
void *H264GPUDecoderSurface(void *hDecoder, int nSurface);
void *H264GPUDecoderDevice(void *hDecoder);
/* A surface's picture as planar 4:2:0 of nWidth x nHeight: 0, -1 for an
 * unknown surface or a size beyond it, H264GPU_READ_NO_DESC when the surface
 * gives no description, or the lock's failure. */
#define H264GPU_READ_NO_DESC (-2)
int H264GPUDecoderReadI420(void *hDecoder, int nSurface, int nWidth, int nHeight, uint8_t *pbyOut);

#endif
