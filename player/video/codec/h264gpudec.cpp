/*
 * Decodes H.264 on the GPU through DXVA2, behind a flat handle interface. Opening builds a chain
 * in which each link needs the one before: D3D9Ex device, device manager, decoder service, NV12
 * surfaces, video decoder, then the parser and the buffers sized from the results. For each input
 * the parser receives the bytes and hands a picture's records back through SubmitPicture, which
 * fills four driver buffers and executes them on one surface. The surface number then leads to the
 * pixels, copied out as NV12 or I420 under a lock. One object owns the whole chain, and closing
 * the handle frees it.
 */
#include "video/codec/h264gpudec.h"

#include <libyuv.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <new>

#include "rdxd3d9.h"
#include "rdxdllmanage.h"
#include "rdxdxva2dec.h"
#include "rdxlog.h"
#include "video/codec/h264codes.h"
#include "video/codec/h264parser.h"
#include "video/codec/vxbackbuf.h"

namespace {
const char kGpuDecLog[] = "H264GpuDec";
// Caps one picture's bitstream at 2 MiB (2097152 bytes), even when the driver's buffer is larger.
const uint32_t kGpuSliceDataMax = 0x200000;
// What the system reports for a window handle that names no window.
const int kGpuInvalidWindow = 1400;
const int kGpuCopyLogEvery = 100;

// Takes the address of the pointer so that it can be nulled after the release; a second call, or a
// member that was never filled in, then does nothing.
template <class T>
void GpuRelease(T **pp)
{
    if (*pp != nullptr) {
        (*pp)->Release();
        *pp = nullptr;
    }
}

// The accepted decoder GUIDs; the driver's order decides among them.
bool GpuAcceptedGuid(const TRdxGuid &t)
{
    return RdxGuidEqual(t, DXVA2_ModeH264_F) || RdxGuidEqual(t, DXVA2_ModeH264_E) ||
           RdxGuidEqual(t, RDX_GUID_H264_VLD_ALT);
}

// Callers hold a pointer to this exact type as their void * handle, so the casts back have to name
// this class and not its base.
class CH264GpuDecoder final : public IH264DxvaSink {
public:
    // Copes with a half-opened object, because each member starts null or zero and a failed Open
    // leaves its cleanup to this. The parser goes first, as it was given this object as its sink.
    // The decoder goes before the surfaces it renders to, and the device handle is closed while
    // the manager that issued it still exists.
    ~CH264GpuDecoder()
    {
        m_tParser.Close();
        GpuRelease(&m_pDecoder);
        for (IRdxSurface9 *&p : m_apSurface) {
            GpuRelease(&p);
        }
        GpuRelease(&m_pService);
        if (m_pManager != nullptr && m_hDevice != 0) {
            m_pManager->CloseDeviceHandle(m_hDevice);
        }
        GpuRelease(&m_pManager);
        GpuRelease(&m_pDevice);
        GpuRelease(&m_pD3D);
        delete[] m_pbySliceControl;
        delete[] m_pbyReadBack;
    }

    // Runs the steps in order and stops at the first non-zero code; whatever was built by then
    // stays in the members for the destructor. The extensions are read first because CreateDevice
    // needs the window from them.
    int Open(const TH264GpuOpenParam &p)
    {
        // Rounds up to whole 16-pixel macroblocks: 1080 + 15 = 1095, and clearing the low four
        // bits gives 1088, while 1920 stays 1920. Surfaces, decoder and read-back buffer use these
        // sizes; the parser gets the unrounded ones.
        m_nWidth = (p.nMaxWidth + 15) & ~15;
        m_nHeight = (p.nMaxHeight + 15) & ~15;
        if (p.nMaxWidth <= 0 || p.nMaxHeight <= 0) {
            return H264GPU_ERR_NULL_PARAMS;
        }
        ReadExtensions(p.pExt);
        int n = CreateDevice();
        if (n == 0) {
            n = CreateDecoder();
        }
        if (n == 0) {
            n = m_tParser.Open(static_cast<uint32_t>(p.nMaxWidth), static_cast<uint32_t>(p.nMaxHeight), this);
        }
        if (n == 0) {
            // Has to follow CreateDecoder, which settles m_dwEntryBytes. The room for
            // H264_MAX_SLICES entries is also the limit for dwSliceCount in SubmitPicture.
            m_pbySliceControl = new (std::nothrow) uint8_t[H264_MAX_SLICES * m_dwEntryBytes];
            n = m_pbySliceControl != nullptr ? 0 : H264GPU_ERR_SLICE_CONTROL;
        }
        if (n == 0 && m_bReadBack) {
            // NV12 takes one byte of luma per pixel and half as much again for chroma: 1920 x 1088
            // x 3 / 2 = 3133440 bytes.
            m_pbyReadBack = new (std::nothrow) uint8_t[static_cast<size_t>(m_nWidth) * m_nHeight * 3 / 2];
            n = m_pbyReadBack != nullptr ? 0 : H264GPU_ERR_CONTEXT;
        }
        return n;
    }

    // Passes the parser's code on unchanged when no picture comes out; the sizes and the surface
    // number in the output then keep their old values. With read-back on, a failed copy returns
    // its own code and leaves pbyPicture null.
    int Process(const TH264GpuInput &tIn, TH264GpuOutput *pOut)
    {
        TH264DxvaOutput t;
        pOut->pbyPicture = nullptr;
        const int n = m_tParser.Process(tIn.pbyData, tIn.dwLen, &t);
        pOut->dwDecoded = n == H264_OK ? 1 : 0;
        if (n != H264_OK) {
            return n;
        }
        pOut->dwWidth = t.dwWidth;
        pOut->dwHeight = t.dwHeight;
        // The surface number is written only if the caller marked the extension with its type and
        // asked for reporting at open.
        if (pOut->pExt != nullptr && pOut->pExt->dwType == H264GPU_EXT_OUTPUT && m_bReportSurface) {
            pOut->pExt->nSurface = t.nSurface;
        }
        if (m_bReadBack) {
            const int nRead = ReadNv12(t.nSurface);
            if (nRead != 0) {
                return nRead;
            }
            pOut->pbyPicture = m_pbyReadBack;
        }
        return H264_OK;
    }

    // Writes three tight planes one after the other: U starts after nWidth x nHeight luma bytes, V
    // a quarter of that later. For 1920 x 1080, U is at 2073600 and V at 2592000, and pbyOut needs
    // 3110400 bytes.
    int ReadI420(int nSurface, int nWidth, int nHeight, uint8_t *pbyOut)
    {
        if (pbyOut == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<get_image> get surface NULL");
            return -1;
        }
        return ReadSurface(nSurface, [&](const uint8_t *pby, int nPitch, const TRdxSurfaceDesc &d) {
            // Tested inside the callback because the surface's real dimensions are known only once
            // ReadSurface has fetched the description.
            if (nWidth <= 0 || nHeight <= 0 || static_cast<uint32_t>(nWidth) > d.dwWidth ||
                static_cast<uint32_t>(nHeight) > d.dwHeight) {
                return -1;
            }
            const size_t nY = static_cast<size_t>(nWidth) * nHeight;
            libyuv::NV12ToI420(pby, nPitch, pby + size_t{d.dwHeight} * nPitch, nPitch, pbyOut, nWidth, pbyOut + nY,
                               nWidth / 2, pbyOut + nY + nY / 4, nWidth / 2, nWidth, nHeight);
            return 0;
        });
    }

    // The range check covers both the callers' numbers and the index taken from the parser's
    // records. The pointer is lent without an added reference.
    IRdxSurface9 *Surface(int n) const { return n >= 0 && n < H264GPU_SURFACES ? m_apSurface[n] : nullptr; }
    IRdxDevice9Ex *Device() const { return m_pDevice; }

    // Once BeginFrame has succeeded, the code runs through to EndFrame whatever fails in between,
    // so the decoder is not left inside an open frame. A non-zero n makes the later steps skip
    // themselves, and Execute runs only when all four buffers are filled.
    int SubmitPicture(TH264DxvaPicture &t) override
    {
        // CurrPic carries a flag beside the surface index; the mask removes it.
        IRdxSurface9 *pTarget = Surface(t.ptPicParams->CurrPic & DXVA_PIC_INDEX_MASK);
        if (pTarget == nullptr) {
            return -1;
        }
        RDXHRESULT hr = m_pDecoder->BeginFrame(pTarget, nullptr);
        // A pending result means the decoder is still busy. Up to 50 more tries, 2 ms apart, wait
        // at least 100 ms in total before the picture is given up.
        for (int i = 0; hr == RDX_E_PENDING && i < H264GPU_BEGIN_RETRIES; ++i) {
            usleep(2000);
            hr = m_pDecoder->BeginFrame(pTarget, nullptr);
        }
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to begin frame: 0x%lx", static_cast<unsigned long>(hr));
            return -1;
        }
        DXVA2_DecodeBufferDesc at[4] = {};
        int n = Put(RDX_DXVA2_PICTURE_PARAMS, t.ptPicParams, sizeof(DXVA_PicParams_H264), 0, &at[0]);
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to add picture parameter buffer: %x", n);
        }
        if (n == 0 && (n = Put(RDX_DXVA2_INVERSE_QUANT, t.ptQmatrix, sizeof(DXVA_Qmatrix_H264), 0, &at[1])) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to add inverse quantization matrix buffer: %x", n);
        }
        if (n == 0) {
            n = PutBitstream(t, &at[2]);
        }
        if (n == 0) {
            // Comes after PutBitstream, which passes the same records to H264BuildBitstream;
            // moving the loop ahead would miss whatever that call writes into them. Copying just
            // the first m_dwEntryBytes relies on DXVA's short slice record being the leading part
            // of the long one.
            for (uint32_t i = 0; i < t.dwSliceCount; ++i) {
                memcpy(m_pbySliceControl + size_t{i} * m_dwEntryBytes, &t.ptSlices[i], m_dwEntryBytes);
            }
            n = Put(RDX_DXVA2_SLICE_CONTROL, m_pbySliceControl, t.dwSliceCount * m_dwEntryBytes, 0, &at[3]);
            if (n != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to add bitstream or slice control buffer: %x", n);
            }
        }
        if (n == 0) {
            DXVA2_DecodeExecuteParams tExec = {4, at, nullptr};
            if ((hr = m_pDecoder->Execute(&tExec)) != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to execute: 0x%lx", static_cast<unsigned long>(hr));
                n = -1;
            }
        }
        if ((hr = m_pDecoder->EndFrame(nullptr)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to end frame: 0x%lx", static_cast<unsigned long>(hr));
            n = -1;
        }
        return n;
    }

private:
    // The first word is read with memcpy because the real type is unknown until that word names
    // it. Other types are passed over in silence. An open extension's dwReadBack decides about
    // read-back; without such an extension it stays on, the member's default.
    void ReadExtension(const void *pv)
    {
        uint32_t dwType = 0;
        memcpy(&dwType, pv, sizeof dwType);
        if (dwType == H264GPU_EXT_OPEN) {
            const TH264GpuOpenExt *p = static_cast<const TH264GpuOpenExt *>(pv);
            m_hWnd = p->hWnd;
            m_bReportSurface = p->dwReportSurface != 0;
            m_bReadBack = p->dwReadBack != 0;
        }
    }

    // Tells a list from a single extension by the first word. Null entries are skipped, a null
    // array counts as empty, and of two open extensions in a list the later one wins.
    void ReadExtensions(const void *pv)
    {
        if (pv == nullptr) {
            return;
        }
        uint32_t dwMagic = 0;
        memcpy(&dwMagic, pv, sizeof dwMagic);
        if (dwMagic != H264GPU_EXT_LIST) {
            ReadExtension(pv);
            return;
        }
        const TH264GpuExtList *p = static_cast<const TH264GpuExtList *>(pv);
        for (uint32_t i = 0; p->ppExt != nullptr && i < p->dwCount; ++i) {
            if (p->ppExt[i] != nullptr) {
                ReadExtension(p->ppExt[i]);
            }
        }
    }

    // ResetDevice has to come before the handles, since it gives the manager the device they stand
    // for, and it needs the token from the manager's creation. m_hDevice then stays open until the
    // destructor.
    int CreateDevice()
    {
        int n = CreateDevice9Ex();
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "dxva2 create device failed: %x", n);
            return n;
        }
        unsigned dwToken = 0;
        RDXHRESULT hr = DXVA2_CreateDirect3DDeviceManager9(&dwToken, reinterpret_cast<void **>(&m_pManager));
        if (hr == RDX_DLL_LOAD_FAILED || hr == RDX_DLL_NO_ENTRY) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to locate DXVA2CreateDirect3DDeviceManager9");
            // Nulled so that the destructor does not release whatever the failed call may have
            // left here.
            m_pManager = nullptr;
            return -1;
        }
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to create Direct3D device manager: %x", hr);
            m_pManager = nullptr;
            return -1;
        }
        if ((hr = m_pManager->ResetDevice(m_pDevice, dwToken)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to bind Direct3D device to device manager: %x", hr);
            return -1;
        }
        if ((hr = m_pManager->OpenDeviceHandle(&m_hDevice)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to open device handle: %x", hr);
            m_hDevice = 0;
            return -1;
        }
        // The service comes through a handle of its own, closed again at once.
        TRdxHandle hService = 0;
        if ((hr = m_pManager->OpenDeviceHandle(&hService)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to open a device handle: %x", hr);
            return -1;
        }
        void *pv = nullptr;
        hr = m_pManager->GetVideoService(hService, RDX_IID_VIDEO_DECODER_SERVICE, &pv);
        // Closed before the result is looked at, so the failure path gives the handle back too.
        m_pManager->CloseDeviceHandle(hService);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to create IDirectXVideoDecoderService: %x", hr);
            return -1;
        }
        m_pService = static_cast<IRdxVideoDecoderService *>(pv);
        return 0;
    }

    // The device, with a back buffer that covers the window's monitor.
    int CreateDevice9Ex()
    {
        CPortDisplay tDisplay;
        int nBackW = 0;
        int nBackH = 0;
        if (!VxDecoderBackBufferSize(&tDisplay, m_hWnd, 0, &nBackW, &nBackH)) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<%s> GetWindowRect fail:%d", __func__, kGpuInvalidWindow);
            return H264GPU_ERR_WINDOW;
        }
        // The entry point is fetched at run time, so a system without it ends in an error code
        // here.
        auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(GetDirect3DCreate9Ex());
        if (pfCreate == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<%s> no Direct3DCreate9Ex", __func__);
            return -38;
        }
        RDXHRESULT hr = pfCreate(32, &m_pD3D);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<%s> createD3DEx fail:0x%x", __func__, hr);
            return -1;
        }
        TRdxDisplayMode tMode = {};
        if ((hr = m_pD3D->GetAdapterDisplayModeEx(0, &tMode, nullptr)) != 0) {
            return -1;
        }
        // The back buffer takes the format of the adapter's current display mode, read just above.
        TRdxPresentParams t = {static_cast<uint32_t>(nBackW), static_cast<uint32_t>(nBackH), tMode.dwFormat, 0, 1,
                               m_hWnd, 1, 0x10, 0};
        hr = m_pD3D->CreateDeviceEx(0, 1, tDisplay.DesktopWindow(), 0x20 | 0x4 | 0x2, &t, nullptr, &m_pDevice);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<%s> CreateDeviceEx fail:0x%x", __func__, hr);
            m_pDevice = nullptr;
            return -1;
        }
        RdxPrintLog(RDX_LOG_WARN, kGpuDecLog, "Using D3D9Ex device");
        return 0;
    }

    // Narrows the choice in steps: an accepted GUID, NV12 among its output formats, the best
    // configuration, then surfaces and decoder from one shared description. dwCount is reused by
    // each query, and each use is capped at the local array's size in case the driver reports more
    // than fits.
    int CreateDecoder()
    {
        uint32_t dwCount = 0;
        RDXHRESULT hr = m_pService->GetDecoderDeviceGuids(&dwCount, nullptr, 0);
        TRdxGuid atGuid[64];
        if (hr == 0) {
            hr = m_pService->GetDecoderDeviceGuids(&dwCount, atGuid, 64);
        }
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to retrieve decoder device GUIDs: %x", hr);
            return -1;
        }
        const TRdxGuid *pGuid = nullptr;
        for (uint32_t i = 0; i < dwCount && i < 64 && pGuid == nullptr; ++i) {
            if (GpuAcceptedGuid(atGuid[i])) {
                pGuid = &atGuid[i];
            }
        }
        if (pGuid == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "not support H264 hard decode");
            return -1;
        }
        uint32_t adwFormat[32];
        bool bNv12 = false;
        // A failed query is treated like a list without NV12. No other format will do, because the
        // surfaces are created as NV12 and both readers assume its layout.
        if (m_pService->GetDecoderRenderTargets(*pGuid, &dwCount, adwFormat, 32) == 0) {
            for (uint32_t i = 0; i < dwCount && i < 32; ++i) {
                bNv12 = bNv12 || adwFormat[i] == RDX_FMT_NV12;
            }
        }
        if (!bNv12) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "No decoder device for codec found\n");
            return -1;
        }
        const TRdxVideoDesc tDesc = {static_cast<uint32_t>(m_nWidth), static_cast<uint32_t>(m_nHeight), RDX_FMT_NV12};
        DXVA2_ConfigPictureDecode atConfig[64];
        if ((hr = m_pService->GetDecoderConfigurations(*pGuid, &tDesc, &dwCount, atConfig, 64)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Unable to retrieve decoder configurations: %x", hr);
            return -1;
        }
        const int nBest = H264GpuBestConfig(atConfig, dwCount < 64 ? dwCount : 64);
        if (nBest < 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "No valid decoder configuration available");
            return -1;
        }
        m_tConfig = atConfig[nBest];
        // Raw mode 2 goes with short slice records and mode 1 with long ones; H264GpuBestConfig
        // lets no other mode through.
        m_dwEntryBytes = m_tConfig.ConfigBitstreamRaw == 2 ? sizeof(DXVA_Slice_H264_Short) : sizeof(DXVA_Slice_H264_Long);
        // The surfaces must exist before CreateVideoDecoder, which takes the array as its render
        // targets.
        if ((hr = CreateSurfaces(tDesc)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to initialize the HW frames context: %x", hr);
            return -1;
        }
        m_tGuid = *pGuid;
        if ((hr = m_pService->CreateVideoDecoder(m_tGuid, &tDesc, &m_tConfig, m_apSurface, H264GPU_SURFACES,
                                                 &m_pDecoder)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to create DXVA2 video decoder:%x", hr);
            m_pDecoder = nullptr;
            return -1;
        }
        return 0;
    }

    // The surfaces come from a service of their own, on a handle opened for it.
    RDXHRESULT CreateSurfaces(const TRdxVideoDesc &tDesc)
    {
        TRdxHandle hFrames = 0;
        RDXHRESULT hr = m_pManager->OpenDeviceHandle(&hFrames);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to open device handle: %x", hr);
            return hr;
        }
        void *pv = nullptr;
        if ((hr = m_pManager->GetVideoService(hFrames, RDX_IID_VIDEO_DECODER_SERVICE, &pv)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to create the video service: %x", hr);
        } else {
            IRdxVideoDecoderService *pFrames = static_cast<IRdxVideoDecoderService *>(pv);
            // CreateSurface counts the surfaces beyond the first, so 25 - 1 = 24 yields 25 and
            // fills m_apSurface exactly. Passing 25 would write past the array.
            hr = pFrames->CreateSurface(tDesc.dwWidth, tDesc.dwHeight, H264GPU_SURFACES - 1, RDX_FMT_NV12,
                                        RDX_POOL_DEFAULT, 0, 0, m_apSurface, nullptr);
            if (hr != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Could not create the surfaces: %x", hr);
            }
            pFrames->Release();
        }
        // Reached after success and failure alike, so the handle is closed in both cases.
        m_pManager->CloseDeviceHandle(hFrames);
        return hr;
    }

    // A surface read under its lock by fn (luma at the start, chroma from the
    // surface's height x pitch on), with the copy time kept.
    template <class F>
    int ReadSurface(int nSurface, F fn)
    {
        IRdxSurface9 *p = Surface(nSurface);
        if (p == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<get_image> get surface NULL");
            return -1;
        }
        TRdxSurfaceDesc d;
        int hr = p->GetDesc(&d);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Error getting a surface description: %x", hr);
            return H264GPU_READ_NO_DESC;
        }
        TRdxLockedRect r;
        if ((hr = p->LockRect(&r, nullptr, RDX_LOCK_READONLY)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Unable to lock DXVA2 surface: %x", hr);
            return hr;
        }
        const auto tStart = std::chrono::steady_clock::now();
        // A refusal by fn comes back as a value, so the unlock below still runs. fn must not keep
        // the pointer, which is valid only under the lock.
        const int n = fn(static_cast<const uint8_t *>(r.pBits), r.nPitch, d);
        m_llCopyUs += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - tStart)
                          .count();
        p->UnlockRect();
        // The average covers the copies since the decoder was opened, not just the last hundred:
        // 250000 us over 100 copies is 2500 us, logged as 2 ms. Copies refused by fn count too.
        if (++m_llCopies % kGpuCopyLogEvery == 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "copy image average cost:%d ms",
                        static_cast<int>(m_llCopyUs / m_llCopies / 1000));
        }
        return n;
    }

    // The whole rounded-up picture as NV12 into the read-back buffer.
    int ReadNv12(int nSurface)
    {
        return ReadSurface(nSurface, [&](const uint8_t *pby, int nPitch, const TRdxSurfaceDesc &d) {
            const int w = m_nWidth;
            const int h = m_nHeight;
            // A surface smaller than the rounded picture is refused, as the copy would run past
            // its rows.
            if (static_cast<uint32_t>(w) > d.dwWidth || static_cast<uint32_t>(h) > d.dwHeight) {
                return -1;
            }
            // The pitch drops out here: target rows lie w bytes apart. Chroma has h / 2 rows of w
            // bytes, since U and V interleave at half width each. Its source offset uses the
            // surface's height, its target offset the picture's, and the two may differ.
            libyuv::CopyPlane(pby, nPitch, m_pbyReadBack, w, w, h);
            libyuv::CopyPlane(pby + size_t{d.dwHeight} * nPitch, nPitch, m_pbyReadBack + static_cast<size_t>(w) * h, w,
                              w, h / 2);
            return 0;
        });
    }

    // A buffer written whole: get it, check its room, copy, release.
    int Put(uint32_t dwType, const void *pv, uint32_t dwLen, uint32_t dwMbs, DXVA2_DecodeBufferDesc *pt)
    {
        void *pvBuf = nullptr;
        uint32_t dwSize = 0;
        RDXHRESULT hr = m_pDecoder->GetBuffer(dwType, &pvBuf, &dwSize);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to get a buffer for %u: 0x%lx", dwType,
                        static_cast<unsigned long>(hr));
            return -1;
        }
        const bool bFits = dwSize >= dwLen;
        if (bFits) {
            memcpy(pvBuf, pv, dwLen);
        } else {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Buffer for type %u was too small", dwType);
        }
        // Done even when the data did not fit, because a buffer that was handed out has to be
        // returned before the method fails.
        if ((hr = m_pDecoder->ReleaseBuffer(dwType)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to release buffer type %u: 0x%lx", dwType,
                        static_cast<unsigned long>(hr));
            return -1;
        }
        if (!bFits) {
            return -1;
        }
        // The descriptor is filled only on success, and DataSize is the bytes written, not the
        // size of the driver's buffer.
        memset(pt, 0, sizeof *pt);
        pt->CompressedBufferType = dwType;
        pt->DataSize = dwLen;
        pt->NumMBsInBuffer = dwMbs;
        return 0;
    }

    // Works like Put, except that the data is built directly in the driver's buffer, which saves a
    // copy. The buffer is released before the build result is acted on, so a failed build does not
    // hold on to it.
    int PutBitstream(TH264DxvaPicture &t, DXVA2_DecodeBufferDesc *pt)
    {
        void *pvBuf = nullptr;
        uint32_t dwSize = 0;
        RDXHRESULT hr = m_pDecoder->GetBuffer(RDX_DXVA2_BITSTREAM, &pvBuf, &dwSize);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to get a buffer for %u: 0x%lx", 6u,
                        static_cast<unsigned long>(hr));
            return -1;
        }
        uint32_t dwUsed = 0;
        // The capacity is the smaller of the driver's buffer and the cap: a 3 MiB buffer is
        // offered as 2097152 bytes, a 1 MiB one as 1048576.
        const int n = H264BuildBitstream(t.pbySliceData, t.ptNals, t.ptSlices, t.dwSliceCount, t.dwPicMbs,
                                         static_cast<uint8_t *>(pvBuf), dwSize < kGpuSliceDataMax ? dwSize : kGpuSliceDataMax,
                                         &dwUsed);
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to build bitstream");
        }
        if ((hr = m_pDecoder->ReleaseBuffer(RDX_DXVA2_BITSTREAM)) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "Failed to release buffer type %u: 0x%lx", 6u,
                        static_cast<unsigned long>(hr));
            return -1;
        }
        if (n != 0) {
            return -1;
        }
        memset(pt, 0, sizeof *pt);
        pt->CompressedBufferType = RDX_DXVA2_BITSTREAM;
        pt->DataSize = dwUsed;
        pt->NumMBsInBuffer = t.dwPicMbs;
        return 0;
    }

    // Width and height are multiples of 16 once Open has set them.
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Stays 0 unless an open extension supplies a window.
    uintptr_t m_hWnd = 0;
    bool m_bReportSurface = false;
    bool m_bReadBack = true;
    IRdxDirect3D9Ex *m_pD3D = nullptr;
    IRdxDevice9Ex *m_pDevice = nullptr;
    IRdxDeviceManager9 *m_pManager = nullptr;
    // 0 stands for no open handle; the destructor tests for it.
    TRdxHandle m_hDevice = 0;
    IRdxVideoDecoderService *m_pService = nullptr;
    TRdxGuid m_tGuid = {};
    DXVA2_ConfigPictureDecode m_tConfig = {};
    // The position in this array is the surface number that the parser, the output extension and
    // the read calls use.
    IRdxSurface9 *m_apSurface[H264GPU_SURFACES] = {};
    IRdxVideoDecoder *m_pDecoder = nullptr;
    // Also the distance between entries in m_pbySliceControl, so it must not change once that
    // buffer is allocated.
    uint32_t m_dwEntryBytes = sizeof(DXVA_Slice_H264_Long);
    uint8_t *m_pbySliceControl = nullptr;
    uint8_t *m_pbyReadBack = nullptr;
    long long m_llCopies = 0;
    long long m_llCopyUs = 0;
    CH264DxvaParser m_tParser;
};
}  // namespace

// Starting from score 0 lets even the lowest score, 1, win, and the strict comparison keeps the
// earlier of two equals. Mode 1 without encryption scores 17, mode 2 with it 2 and mode 2 without
// it 18, so the lack of encryption outweighs the mode.
int H264GpuBestConfig(const DXVA2_ConfigPictureDecode *ptConfig, uint32_t dwCount)
{
    int nBest = -1;
    uint32_t dwBestScore = 0;
    for (uint32_t i = 0; i < dwCount; ++i) {
        const DXVA2_ConfigPictureDecode &c = ptConfig[i];
        if (c.ConfigBitstreamRaw != 1 && c.ConfigBitstreamRaw != 2) {
            continue;
        }
        const uint32_t dwScore =
            c.ConfigBitstreamRaw + (RdxGuidEqual(c.guidConfigBitstreamEncryption, DXVA_NoEncrypt) ? 16 : 0);
        if (dwScore > dwBestScore) {
            dwBestScore = dwScore;
            nBest = static_cast<int>(i);
        }
    }
    return nBest;
}

// Clears *phDecoder before the later steps can fail, so the caller sees a handle only on success.
// A failed Open has its half-built object deleted here and its code passed on.
int H264GPUDecoderOpen(void **phDecoder, const TH264GpuOpenParam *pParam)
{
    if (phDecoder == nullptr) {
        return H264GPU_ERR_NULL_HANDLE;
    }
    *phDecoder = nullptr;
    if (pParam == nullptr) {
        return H264GPU_ERR_NULL_PARAMS;
    }
    CH264GpuDecoder *p = new (std::nothrow) CH264GpuDecoder;
    if (p == nullptr) {
        return H264GPU_ERR_CONTEXT;
    }
    const int n = p->Open(*pParam);
    if (n != 0) {
        delete p;
        return n;
    }
    *phDecoder = p;
    return 0;
}

// With several nulls, the first in this order names the error: handle, input, data, output. dwLen
// is not checked here and reaches the parser as given, zero included.
int H264GPUDecoderProcess(void *hDecoder, const TH264GpuInput *pInput, TH264GpuOutput *pOutput)
{
    if (hDecoder == nullptr) {
        return H264_ERR_NULL_DECODER;
    }
    if (pInput == nullptr) {
        return H264_ERR_NULL_INPUT;
    }
    if (pInput->pbyData == nullptr) {
        return H264_ERR_NULL_DATA;
    }
    if (pOutput == nullptr) {
        return H264_ERR_NULL_OUTPUT;
    }
    return static_cast<CH264GpuDecoder *>(hDecoder)->Process(*pInput, pOutput);
}

// The last pbyPicture dies with the handle, and so do the pointers from the two getters below
// unless the caller took references of its own.
int H264GPUDecoderClose(void *hDecoder)
{
    if (hDecoder == nullptr) {
        return H264GPU_ERR_CLOSE_NULL;
    }
    delete static_cast<CH264GpuDecoder *>(hDecoder);
    return 0;
}

// The void * comes from an IRdxSurface9 *, so the caller must cast it back to that type. A number
// out of range gives null.
void *H264GPUDecoderSurface(void *hDecoder, int nSurface)
{
    return hDecoder != nullptr ? static_cast<CH264GpuDecoder *>(hDecoder)->Surface(nSurface) : nullptr;
}

void *H264GPUDecoderDevice(void *hDecoder)
{
    return hDecoder != nullptr ? static_cast<CH264GpuDecoder *>(hDecoder)->Device() : nullptr;
}

int H264GPUDecoderReadI420(void *hDecoder, int nSurface, int nWidth, int nHeight, uint8_t *pbyOut)
{
    if (hDecoder == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kGpuDecLog, "<get_image> get surface NULL");
        return -1;
    }
    return static_cast<CH264GpuDecoder *>(hDecoder)->ReadI420(nSurface, nWidth, nHeight, pbyOut);
}
