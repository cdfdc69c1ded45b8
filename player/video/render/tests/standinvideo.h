/* Video-memory objects of the stand-in libraries for the direct-video tests,
 * reached through the engine's own binding as the decoders reach them. */
#ifndef RENDIX_RENDER_TESTS_STANDINVIDEO_H
#define RENDIX_RENDER_TESTS_STANDINVIDEO_H

#include <string.h>

#include <functional>

#include "rdxd3d9.h"
#include "rdxdllmanage.h"

namespace rendertest {

/* A device with a small back buffer of its own, so it needs no window. */
class CStandinDevice {
public:
    CStandinDevice()
    {
        auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(GetDirect3DCreate9Ex());
        if (pfCreate == nullptr || pfCreate(32, &m_pD3D) != 0) {
            return;
        }
        TRdxPresentParams tParams = {64, 64, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0, 0};
        if (m_pD3D->CreateDeviceEx(0, 1, 0, 0, &tParams, nullptr, &m_pDevice) != 0) {
            m_pDevice = nullptr;
        }
    }
    ~CStandinDevice()
    {
        if (m_pDevice != nullptr) {
            m_pDevice->Release();
        }
        if (m_pD3D != nullptr) {
            m_pD3D->Release();
        }
    }
    CStandinDevice(const CStandinDevice &) = delete;
    CStandinDevice &operator=(const CStandinDevice &) = delete;
    IRdxDevice9Ex *Device() const { return m_pDevice; }

private:
    IRdxDirect3D9Ex *m_pD3D = nullptr;
    IRdxDevice9Ex *m_pDevice = nullptr;
};

/* An NV12 surface of the device, its planes written by fill(Y, UV, pitch). */
inline IRdxSurface9 *StandinNv12(IRdxDevice9Ex *pDevice, int w, int h,
                                 const std::function<void(uint8_t *, uint8_t *, int)> &fill)
{
    IRdxSurface9 *pSurface = nullptr;
    if (pDevice == nullptr || pDevice->CreateOffscreenPlainSurface(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                                   RDX_FMT_NV12, RDX_POOL_DEFAULT, &pSurface,
                                                                   nullptr) != 0) {
        return nullptr;
    }
    TRdxLockedRect tLock;
    if (pSurface->LockRect(&tLock, nullptr, 0) != 0) {
        pSurface->Release();
        return nullptr;
    }
    uint8_t *pY = static_cast<uint8_t *>(tLock.pBits);
    fill(pY, pY + static_cast<size_t>(tLock.nPitch) * h, tLock.nPitch);
    pSurface->UnlockRect();
    return pSurface;
}

}  // namespace rendertest

#endif
