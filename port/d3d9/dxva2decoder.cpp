// The video decoder service. Its H.264 decoder stands in for an
// accelerator: each picture's records are turned back into parameter sets,
// put in front of the slices found through the slice control entries, and
// decoded in software into the surface the picture was begun on. A fault in
// the records thus shows as a wrong picture, as it would on a device.
#include <dlfcn.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/macros.h>
#include <libavutil/frame.h>
}
#include <libyuv.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "dxva2decoder.h"
#include "h264rebuild.h"
#include "standinsurface.h"

namespace {
// libavcodec and the libraries it brings keep allocations of their own for
// the life of the process: they stay loaded when this library is let go.
__attribute__((constructor)) void KeepCodecLibraries()
{
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // and RTLD_NODELETE then marks that copy as permanent. The name is built from the major
    // version of the headers, so major version 60 would give "libavcodec.so.60".
    void *h = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (h != nullptr) {
        // This gives back only the reference taken by dlopen above; the permanent mark stays.
        dlclose(h);
    }
}

const uint32_t kMaxTargets = 64;
// Sizes the slice control buffer, counted in long entries. Execute checks bytes and not entries,
// so more of the smaller short entries fit.
const uint32_t kMaxSlices = 300;

// The two lists are independent: each offered GUID is answered with the same configurations.
struct TOffer {
    std::vector<TRdxGuid> atGuid;
    std::vector<DXVA2_ConfigPictureDecode> atConfig;
};

DXVA2_ConfigPictureDecode DefaultConfig()
{
    DXVA2_ConfigPictureDecode t = {};
    t.guidConfigBitstreamEncryption = DXVA_NoEncrypt;
    t.guidConfigMBcontrolEncryption = DXVA_NoEncrypt;
    t.guidConfigResidDiffEncryption = DXVA_NoEncrypt;
    // With 2 the slice control buffer holds short entries; Create picks the entry size from this
    // value.
    t.ConfigBitstreamRaw = 2;
    t.ConfigMinRenderTargetBuffCount = 3;
    return t;
}

std::mutex g_offerLock;
TOffer g_offer = {{DXVA2_ModeH264_E}, {DefaultConfig()}};

// Returns a copy made under the lock, so callers can walk the lists while
// RdxStandinSetDecoderOffer replaces them.
TOffer Offer()
{
    std::lock_guard<std::mutex> g(g_offerLock);
    return g_offer;
}

bool Offered(const TOffer &t, const TRdxGuid &tGuid)
{
    for (const TRdxGuid &g : t.atGuid) {
        if (RdxGuidEqual(g, tGuid)) {
            return true;
        }
    }
    return false;
}

// Kept apart from Offered because the offer can be set to any GUIDs, while a decoder can be
// created only for these three.
bool IsH264(const TRdxGuid &t)
{
    return RdxGuidEqual(t, DXVA2_ModeH264_E) || RdxGuidEqual(t, DXVA2_ModeH264_F) ||
           RdxGuidEqual(t, RDX_GUID_H264_VLD_ALT);
}

// The slot of each buffer type, and its size.
int Slot(uint32_t dwType)
{
    // The slot indexes m_aaby and m_abOut as well as the size and presence arrays in Execute, so
    // the numbers must stay within 0 to 3.
    switch (dwType) {
    case RDX_DXVA2_PICTURE_PARAMS:
        return 0;
    case RDX_DXVA2_INVERSE_QUANT:
        return 1;
    case RDX_DXVA2_SLICE_CONTROL:
        return 2;
    case RDX_DXVA2_BITSTREAM:
        return 3;
    default:
        return -1;
    }
}

// One picture at a time: BeginFrame chooses the target, GetBuffer and ReleaseBuffer lend the four
// buffers for filling, Execute decodes at once, and EndFrame closes the picture. m_nTarget being
// -1 or not is what tells these calls whether a picture is open.
class CRdxDecoder final : public CRdxRefCounted<IRdxVideoDecoder> {
public:
    static CRdxDecoder *Create(const TRdxVideoDesc &tDesc, const DXVA2_ConfigPictureDecode &tConfig,
                               IRdxSurface9 **ppTargets, uint32_t dwTargets)
    {
        CRdxDecoder *p = new (std::nothrow) CRdxDecoder;
        if (p == nullptr) {
            return nullptr;
        }
        // Execute steps through the slice control buffer by this size. The long entry begins with
        // the fields of the short one, so the same reading code serves both.
        p->m_dwEntryBytes = tConfig.ConfigBitstreamRaw == 2 ? sizeof(DXVA_Slice_H264_Short)
                                                            : sizeof(DXVA_Slice_H264_Long);
        for (uint32_t i = 0; i < dwTargets; ++i) {
            ppTargets[i]->AddRef();
            // The cast relies on CreateVideoDecoder having checked each target with dynamic_cast.
            // The order is kept, because a target's position is the picture index used later.
            p->m_apTarget.push_back(static_cast<CRdxMemSurface *>(ppTargets[i]));
            p->m_apTarget.back()->SetAwaitingPicture(true);
        }
        // The size of one uncompressed 4:2:0 picture, but at least 1 MiB: 1920x1080 gives 3110400
        // bytes, while 320x240 would give 115200 and is raised to 1048576. The size_t factor keeps
        // the product from being computed in 32 bits.
        const size_t nBitstream = std::max<size_t>(size_t{tDesc.dwWidth} * tDesc.dwHeight * 3 / 2, 1 << 20);
        p->m_aaby[0].resize(sizeof(DXVA_PicParams_H264));
        p->m_aaby[1].resize(sizeof(DXVA_Qmatrix_H264));
        p->m_aaby[2].resize(kMaxSlices * sizeof(DXVA_Slice_H264_Long));
        p->m_aaby[3].resize(nBitstream);
        // Release runs the destructor, which also drops the target references and whatever part of
        // the codec was set up.
        if (!p->OpenCodec()) {
            p->Release();
            return nullptr;
        }
        return p;
    }

    RDXHRESULT BeginFrame(IRdxSurface9 *pTarget, void *) override
    {
        if (m_nTarget >= 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // Checked before m_nTarget is set, so after a pending answer no picture is open and the
        // caller can simply call BeginFrame again.
        if (RdxStandinTakeFault(RDX_FAULT_DECODE_PENDING)) {
            return RDX_E_PENDING;
        }
        for (size_t i = 0; i < m_apTarget.size(); ++i) {
            if (m_apTarget[i] == pTarget) {
                m_nTarget = static_cast<int>(i);
                // Marked anew for each picture, since the surface may hold an earlier one. Only a
                // successful Decode takes the mark away.
                m_apTarget[i]->SetAwaitingPicture(true);
                return RDX_D3D_OK;
            }
        }
        return RDX_D3DERR_INVALIDCALL;
    }

    RDXHRESULT GetBuffer(uint32_t dwType, void **ppBuffer, uint32_t *pdwSize) override
    {
        const int n = Slot(dwType);
        // A buffer is lent only inside an open picture and only once until it is released.
        if (ppBuffer == nullptr || pdwSize == nullptr || n < 0 || m_nTarget < 0 || m_abOut[n]) {
            return RDX_D3DERR_INVALIDCALL;
        }
        m_abOut[n] = true;
        *ppBuffer = m_aaby[n].data();
        *pdwSize = static_cast<uint32_t>(m_aaby[n].size());
        return RDX_D3D_OK;
    }

    RDXHRESULT ReleaseBuffer(uint32_t dwType) override
    {
        const int n = Slot(dwType);
        if (n < 0 || !m_abOut[n]) {
            return RDX_D3DERR_INVALIDCALL;
        }
        m_abOut[n] = false;
        return RDX_D3D_OK;
    }

    RDXHRESULT Execute(const DXVA2_DecodeExecuteParams *pParams) override
    {
        if (pParams == nullptr || pParams->pCompressedBuffers == nullptr || m_nTarget < 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        uint32_t adwSize[4] = {};
        bool abGiven[4] = {};
        // Descriptors may come in any order. A buffer still lent out is refused, as the caller
        // could be writing to it. If a type is listed twice, the later size counts.
        for (uint32_t i = 0; i < pParams->NumCompBuffers; ++i) {
            const DXVA2_DecodeBufferDesc &d = pParams->pCompressedBuffers[i];
            const int n = Slot(d.CompressedBufferType);
            if (n < 0 || m_abOut[n] || d.DataOffset != 0 || d.DataSize > m_aaby[n].size()) {
                return RDX_D3DERR_INVALIDCALL;
            }
            abGiven[n] = true;
            adwSize[n] = d.DataSize;
        }
        // Picture parameters, slice control and bitstream are required; the scaling matrices may
        // be left out. The slice control size must be a whole number of entries and not 0, which
        // guarantees that the slice loop below runs at least once.
        if (!abGiven[0] || !abGiven[2] || !abGiven[3] || adwSize[0] != sizeof(DXVA_PicParams_H264) ||
            adwSize[2] == 0 || adwSize[2] % m_dwEntryBytes != 0 ||
            (abGiven[1] && adwSize[1] != sizeof(DXVA_Qmatrix_H264))) {
            return RDX_D3DERR_INVALIDCALL;
        }
        DXVA_PicParams_H264 tPic;
        memcpy(&tPic, m_aaby[0].data(), sizeof tPic);
        DXVA_Qmatrix_H264 tQm;
        if (abGiven[1]) {
            memcpy(&tQm, m_aaby[1].data(), sizeof tQm);
        } else {
            // 16 in every entry is the flat scaling list of H.264, which weights all coefficients
            // equally.
            memset(&tQm, 16, sizeof tQm);
        }
        // The index in the record must name the surface given to BeginFrame: with target 3 open,
        // the masked CurrPic must be 3. Otherwise the picture would land in a surface other than
        // the one the record means.
        if ((tPic.CurrPic & DXVA_PIC_INDEX_MASK) != static_cast<uint8_t>(m_nTarget)) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // The slices, each behind its start code, as the entries place them.
        std::vector<uint8_t> abyUnit;
        const uint8_t *pbyBits = m_aaby[3].data();
        int nPpsId = -1;
        for (uint32_t k = 0; k < adwSize[2] / m_dwEntryBytes; ++k) {
            DXVA_Slice_H264_Short e;
            // The step is the configured entry size, but only the short part is read.
            memcpy(&e, m_aaby[2].data() + size_t{k} * m_dwEntryBytes, sizeof e);
            // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10
            // and pass the check against the bitstream size.
            const uint64_t qwEnd = uint64_t{e.BSNALunitDataLocation} + e.SliceBytesInBuffer;
            // Four bytes are the start code 0 0 1 and at least one byte of the slice unit, so the
            // three reads below stay inside the entry.
            if (e.SliceBytesInBuffer < 4 || qwEnd > adwSize[3]) {
                return RDX_D3DERR_INVALIDCALL;
            }
            const uint8_t *pby = pbyBits + e.BSNALunitDataLocation;
            if (pby[0] != 0 || pby[1] != 0 || pby[2] != 1) {
                return RDX_D3DERR_INVALIDCALL;
            }
            // The picture parameters carry no PPS id, so it is read from the first slice. The
            // rebuilt set must have the id the slices refer to, or the codec would not find it.
            if (k == 0) {
                nPpsId = RdxSlicePpsId(pby + 3, e.SliceBytesInBuffer - 3);
            }
            // Collected apart from the parameter sets, which must come first in the stream but
            // cannot be built until the id is known.
            abyUnit.insert(abyUnit.end(), pby, pby + e.SliceBytesInBuffer);
        }
        std::vector<uint8_t> aby;
        if (!RdxRebuildParameterSets(tPic, tQm, nPpsId, &aby)) {
            return RDX_E_FAIL;
        }
        aby.insert(aby.end(), abyUnit.begin(), abyUnit.end());
        return Decode(aby);
    }

    RDXHRESULT EndFrame(TRdxHandle *phComplete) override
    {
        if (m_nTarget < 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // Buffers the caller did not release are taken back, so the next picture can get them
        // again.
        for (bool &b : m_abOut) {
            b = false;
        }
        m_nTarget = -1;
        // No handle to wait on: decoding was already finished when Execute returned.
        if (phComplete != nullptr) {
            *phComplete = 0;
        }
        return RDX_D3D_OK;
    }

private:
    CRdxDecoder() = default;
    ~CRdxDecoder() override
    {
        // Also runs after a failed OpenCodec, when some of these are still null; the libav free
        // functions accept that.
        av_frame_free(&m_pCaught);
        av_frame_free(&m_pFrame);
        av_packet_free(&m_pPacket);
        avcodec_free_context(&m_pCtx);
        for (CRdxMemSurface *p : m_apTarget) {
            p->Release();
        }
    }

    bool OpenCodec()
    {
        const AVCodec *pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_pCtx = pCodec != nullptr ? avcodec_alloc_context3(pCodec) : nullptr;
        m_pPacket = av_packet_alloc();
        m_pFrame = av_frame_alloc();
        m_pCaught = av_frame_alloc();
        if (m_pCtx == nullptr || m_pPacket == nullptr || m_pFrame == nullptr || m_pCaught == nullptr) {
            return false;
        }
        // One thread: the picture must be whole when the packet is taken.
        m_pCtx->thread_count = 1;
        m_pCtx->thread_type = 0;
        m_pCtx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // Lets the static CatchBuffer find its decoder. This and the callback must be set before
        // avcodec_open2.
        m_pCtx->opaque = this;
        m_pCtx->get_buffer2 = &CRdxDecoder::CatchBuffer;
        return avcodec_open2(m_pCtx, pCodec, nullptr) == 0;
    }

    // The decoder's picture is caught as it is allocated: libavcodec may
    // hold it back from its output for reordering, but its pixels are final
    // once the packet is decoded. The last allocation is the picture's own
    // (frames made up for gaps in frame_num come before it).
    static int CatchBuffer(AVCodecContext *pCtx, AVFrame *pFrame, int nFlags)
    {
        const int n = avcodec_default_get_buffer2(pCtx, pFrame, nFlags);
        if (n == 0) {
            CRdxDecoder *p = static_cast<CRdxDecoder *>(pCtx->opaque);
            // av_frame_ref needs an empty destination. Dropping the earlier frame here is also
            // what leaves the last allocation in m_pCaught.
            av_frame_unref(p->m_pCaught);
            // A reference and not a copy: the buffer is still unwritten now, and the pixels
            // decoded into it later are seen through m_pCaught. If it fails, m_pCaught stays empty
            // and Decode reports the failure.
            if (av_frame_ref(p->m_pCaught, pFrame) != 0) {
                av_frame_unref(p->m_pCaught);
            }
        }
        return n;
    }

    RDXHRESULT Decode(std::vector<uint8_t> &aby)
    {
        // Emptied first, so that a packet for which no picture is allocated fails instead of
        // showing the previous one.
        av_frame_unref(m_pCaught);
        // libavcodec may read past the end of the data and requires zeroed padding there; the
        // packet size leaves it out. The resize can move the vector, so data() is taken after it.
        aby.resize(aby.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_pPacket->data = aby.data();
        m_pPacket->size = static_cast<int>(aby.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        m_pPacket->pts = m_nTarget;
        const int nSent = avcodec_send_packet(m_pCtx, m_pPacket);
        // The packet has no buffer reference of its own, so this only resets its fields; the bytes
        // still belong to aby.
        av_packet_unref(m_pPacket);
        // The output is emptied so that the next packet is not refused. The frames are thrown
        // away, as the picture is taken from m_pCaught.
        while (avcodec_receive_frame(m_pCtx, m_pFrame) == 0) {
            av_frame_unref(m_pFrame);
        }
        // The conversion below reads 8-bit planar 4:2:0, so any other pixel format is a failure.
        if (nSent < 0 || m_pCaught->buf[0] == nullptr || m_pCaught->format != AV_PIX_FMT_YUV420P) {
            av_frame_unref(m_pCaught);
            return RDX_E_FAIL;
        }
        CRdxMemSurface *pSurface = m_apTarget[static_cast<size_t>(m_nTarget)];
        RDXHRESULT hr = RDX_E_FAIL;
        {
            CRdxLockedPlanes dst(pSurface, false);
            if (dst.Ok()) {
                const TRdxPlanes &t = dst.Planes();
                // The smaller size of the two is copied, so neither side is overrun: a picture of
                // 1088 rows and a surface of 1080 give 1080 rows.
                libyuv::I420ToNV12(m_pCaught->data[0], m_pCaught->linesize[0], m_pCaught->data[1],
                                   m_pCaught->linesize[1], m_pCaught->data[2], m_pCaught->linesize[2], t.ap[0],
                                   t.anStride[0], t.ap[1], t.anStride[1], std::min(t.nWidth, m_pCaught->width),
                                   std::min(t.nHeight, m_pCaught->height));
                hr = RDX_D3D_OK;
            }
        }
        av_frame_unref(m_pCaught);
        // The mark is cleared after the surface lock has ended, and only when the pixels were
        // written.
        if (hr == RDX_D3D_OK) {
            pSurface->SetAwaitingPicture(false);
        }
        return hr;
    }

    std::vector<CRdxMemSurface *> m_apTarget;
    std::vector<uint8_t> m_aaby[4];
    bool m_abOut[4] = {};
    uint32_t m_dwEntryBytes = 0;
    // Index into m_apTarget of the open picture, or -1 between pictures.
    int m_nTarget = -1;
    AVCodecContext *m_pCtx = nullptr;
    AVPacket *m_pPacket = nullptr;
    AVFrame *m_pFrame = nullptr;
    AVFrame *m_pCaught = nullptr;
};

class CRdxDecoderService final : public CRdxRefCounted<IRdxVideoDecoderService> {
public:
    // The service holds a reference to the device, which keeps it alive for the surfaces created
    // through it.
    explicit CRdxDecoderService(IRdxDevice9Ex *pDevice) : m_pDevice(pDevice) { m_pDevice->AddRef(); }

    RDXHRESULT CreateSurface(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBackBuffers, uint32_t dwFormat,
                             uint32_t dwPool, uint32_t dwUsage, uint32_t, IRdxSurface9 **ppSurfaces,
                             TRdxHandle *) override
    {
        return RdxStandinCreateSurfaces(dwWidth, dwHeight, dwBackBuffers, dwFormat, dwPool, dwUsage, m_pDevice,
                                        ppSurfaces);
    }

    RDXHRESULT GetDecoderDeviceGuids(uint32_t *pdwCount, TRdxGuid *pGuids, uint32_t dwCapacity) override
    {
        if (pdwCount == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        const TOffer t = Offer();
        *pdwCount = static_cast<uint32_t>(t.atGuid.size());
        // The count above is the full number even when fewer fit: with 3 offered and room for 2,
        // the caller gets count 3 and two GUIDs. A null array asks for the count alone.
        for (uint32_t i = 0; pGuids != nullptr && i < dwCapacity && i < t.atGuid.size(); ++i) {
            pGuids[i] = t.atGuid[i];
        }
        return RDX_D3D_OK;
    }

    RDXHRESULT GetDecoderRenderTargets(const TRdxGuid &tDevice, uint32_t *pdwCount, uint32_t *pdwFormats,
                                       uint32_t dwCapacity) override
    {
        if (pdwCount == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        if (!Offered(Offer(), tDevice)) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        *pdwCount = 1;
        // NV12 is the one format listed, because Decode writes nothing else.
        if (pdwFormats != nullptr && dwCapacity >= 1) {
            pdwFormats[0] = RDX_FMT_NV12;
        }
        return RDX_D3D_OK;
    }

    RDXHRESULT GetDecoderConfigurations(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc, uint32_t *pdwCount,
                                        DXVA2_ConfigPictureDecode *pConfigs, uint32_t dwCapacity) override
    {
        if (pdwCount == nullptr || pDesc == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        const TOffer t = Offer();
        if (!Offered(t, tDevice) || pDesc->dwFormat != RDX_FMT_NV12) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        *pdwCount = static_cast<uint32_t>(t.atConfig.size());
        for (uint32_t i = 0; pConfigs != nullptr && i < dwCapacity && i < t.atConfig.size(); ++i) {
            pConfigs[i] = t.atConfig[i];
        }
        return RDX_D3D_OK;
    }

    RDXHRESULT CreateVideoDecoder(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc,
                                  const DXVA2_ConfigPictureDecode *pConfig, IRdxSurface9 **ppTargets,
                                  uint32_t dwTargets, IRdxVideoDecoder **ppDecoder) override
    {
        if (ppDecoder == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *ppDecoder = nullptr;
        if (pDesc == nullptr || pConfig == nullptr || ppTargets == nullptr || dwTargets == 0 ||
            dwTargets > kMaxTargets || (pConfig->ConfigBitstreamRaw != 1 && pConfig->ConfigBitstreamRaw != 2)) {
            return RDX_D3DERR_INVALIDCALL;
        }
        if (!Offered(Offer(), tDevice) || !IsH264(tDevice)) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        for (uint32_t i = 0; i < dwTargets; ++i) {
            // Only this service's own surfaces can take pictures.
            TRdxSurfaceDesc d;
            // This check is what makes the static_cast in Create valid; a null entry fails it too.
            // Surfaces may be larger than the video, as 1920x1088 for 1920x1080, but not smaller.
            if (dynamic_cast<CRdxMemSurface *>(ppTargets[i]) == nullptr || ppTargets[i]->GetDesc(&d) != 0 ||
                d.dwFormat != RDX_FMT_NV12 || d.dwWidth < pDesc->dwWidth || d.dwHeight < pDesc->dwHeight) {
                return RDX_D3DERR_INVALIDCALL;
            }
        }
        *ppDecoder = CRdxDecoder::Create(*pDesc, *pConfig, ppTargets, dwTargets);
        // Null also covers a codec that could not be opened, which the caller sees as the same
        // out-of-memory result.
        return *ppDecoder != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
    }

private:
    ~CRdxDecoderService() override { m_pDevice->Release(); }
    IRdxDevice9Ex *m_pDevice;
};
}  // namespace

IRdxVideoDecoderService *RdxStandinCreateDecoderService(IRdxDevice9Ex *pDevice)
{
    return new (std::nothrow) CRdxDecoderService(pDevice);
}

RDX_STANDIN_EXPORT int RdxStandinSetDecoderOffer(const TRdxGuid *pGuids, uint32_t dwGuids,
                                                 const DXVA2_ConfigPictureDecode *pConfigs, uint32_t dwConfigs)
{
    std::lock_guard<std::mutex> g(g_offerLock);
    // Two null pointers restore the default offer, whatever the counts say.
    if (pGuids == nullptr && pConfigs == nullptr) {
        g_offer = {{DXVA2_ModeH264_E}, {DefaultConfig()}};
        return 0;
    }
    // Refused before anything is assigned, so the offer in force stays as it was.
    if ((pGuids == nullptr && dwGuids != 0) || (pConfigs == nullptr && dwConfigs != 0)) {
        return -1;
    }
    // A null list with count 0 becomes an empty one: GUIDs given without configurations are
    // offered with none. Decoders already created are not affected, since the offer is read only
    // when the service is asked.
    g_offer.atGuid.assign(pGuids, pGuids + (pGuids != nullptr ? dwGuids : 0));
    g_offer.atConfig.assign(pConfigs, pConfigs + (pConfigs != nullptr ? dwConfigs : 0));
    return 0;
}
