/* The video decoder service of librdxdxva2.so: decoder identities, the
 * records a decoder is configured and fed with, and the decoder itself. The
 * H.264 per-picture records are those of video/codec/h264dxvarec.h. Records
 * follow the ABI of this platform. */
#ifndef SCENARA_PORT_D3D9_RDXDXVA2DEC_H
#define SCENARA_PORT_D3D9_RDXDXVA2DEC_H

#include "rdxd3d9.h"

static const TRdxGuid DXVA2_ModeH264_E = {0x1b81be68, 0xa0c7, 0x11d3, {0xb9, 0x84, 0x00, 0xc0, 0x4f, 0x2e, 0x73, 0xc5}};
static const TRdxGuid DXVA2_ModeH264_F = {0x1b81be69, 0xa0c7, 0x11d3, {0xb9, 0x84, 0x00, 0xc0, 0x4f, 0x2e, 0x73, 0xc5}};
/* A third H.264 variable-length decoding mode some drivers list. */
static const TRdxGuid RDX_GUID_H264_VLD_ALT = {0x604f8e68, 0x4951, 0x4c54, {0x88, 0xfe, 0xab, 0xd2, 0x5c, 0x15, 0xb3, 0xd6}};
static const TRdxGuid DXVA_NoEncrypt = {0x1b81bed0, 0xa0c7, 0x11d3, {0xb9, 0x84, 0x00, 0xc0, 0x4f, 0x2e, 0x73, 0xc5}};

struct DXVA2_ConfigPictureDecode {
    TRdxGuid guidConfigBitstreamEncryption;
    TRdxGuid guidConfigMBcontrolEncryption;
    TRdxGuid guidConfigResidDiffEncryption;
    uint32_t ConfigBitstreamRaw; /* 1: long slice entries, 2: short ones */
    uint32_t ConfigMBcontrolRasterOrder;
    uint32_t ConfigResidDiffHost;
    uint32_t ConfigSpatialResid8;
    uint32_t ConfigResid8Subtraction;
    uint32_t ConfigSpatialHost8or9Clipping;
    uint32_t ConfigSpatialResidInterleaved;
    uint32_t ConfigIntraResidUnsigned;
    uint32_t ConfigResidDiffAccelerator;
    uint32_t ConfigHostInverseScan;
    uint32_t ConfigSpecificIDCT;
    uint32_t Config4GroupedCoefs;
    uint16_t ConfigMinRenderTargetBuffCount;
    uint16_t ConfigDecoderSpecific;
};

struct DXVA2_DecodeBufferDesc {
    uint32_t CompressedBufferType;
    uint32_t BufferIndex;
    uint32_t DataOffset;
    uint32_t DataSize;
    uint32_t FirstMBaddress;
    uint32_t NumMBsInBuffer;
    uint32_t Width;
    uint32_t Height;
    uint32_t Stride;
    uint32_t ReservedBits;
    void *pvPVPState;
};

struct DXVA2_DecodeExecuteParams {
    uint32_t NumCompBuffers;
    DXVA2_DecodeBufferDesc *pCompressedBuffers;
    void *pExtensionData;
};

/* Buffer types the decoder takes. */
enum ERdxDecodeBuffer : uint32_t {
    RDX_DXVA2_PICTURE_PARAMS = 0,
    RDX_DXVA2_INVERSE_QUANT = 4,
    RDX_DXVA2_SLICE_CONTROL = 5,
    RDX_DXVA2_BITSTREAM = 6,
};

class IRdxVideoDecoder : public IRdxUnknown {
public:
    /* RDX_E_PENDING while the device is busy: the caller retries. */
    virtual RDXHRESULT BeginFrame(IRdxSurface9 *pTarget, void *pvPVPData) = 0;
    virtual RDXHRESULT GetBuffer(uint32_t dwType, void **ppBuffer, uint32_t *pdwSize) = 0;
    virtual RDXHRESULT ReleaseBuffer(uint32_t dwType) = 0;
    virtual RDXHRESULT Execute(const DXVA2_DecodeExecuteParams *pParams) = 0;
    virtual RDXHRESULT EndFrame(TRdxHandle *phComplete) = 0;
};

class IRdxVideoDecoderService : public IRdxVideoAccelService {
public:
    /* *pdwCount gets the full count; at most dwCapacity entries are written. */
    virtual RDXHRESULT GetDecoderDeviceGuids(uint32_t *pdwCount, TRdxGuid *pGuids, uint32_t dwCapacity) = 0;
    virtual RDXHRESULT GetDecoderRenderTargets(const TRdxGuid &tDevice, uint32_t *pdwCount, uint32_t *pdwFormats,
                                               uint32_t dwCapacity) = 0;
    virtual RDXHRESULT GetDecoderConfigurations(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc,
                                                uint32_t *pdwCount, DXVA2_ConfigPictureDecode *pConfigs,
                                                uint32_t dwCapacity) = 0;
    virtual RDXHRESULT CreateVideoDecoder(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc,
                                          const DXVA2_ConfigPictureDecode *pConfig, IRdxSurface9 **ppTargets,
                                          uint32_t dwTargets, IRdxVideoDecoder **ppDecoder) = 0;
};

extern "C" {
/* Tests set what the decoder service offers: its decoder GUIDs in order and
 * the configurations of each; null lists restore DXVA2_ModeH264_E with one
 * unencrypted configuration. Exported by librdxdxva2.so. */
typedef int (*PRdxStandinSetDecoderOffer)(const TRdxGuid *pGuids, uint32_t dwGuids,
                                          const DXVA2_ConfigPictureDecode *pConfigs, uint32_t dwConfigs);
}

#endif
