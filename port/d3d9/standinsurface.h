/* Surfaces in ordinary memory, and the picture work on them (copy, scale,
 * convert, blend) that the device and the video processor share. Both
 * stand-in libraries compile this in; they meet only through the interfaces. */
#ifndef SCENARA_PORT_D3D9_STANDINSURFACE_H
#define SCENARA_PORT_D3D9_STANDINSURFACE_H

#include <atomic>
#include <mutex>
#include <vector>

#include "rdxd3d9.h"

#define RDX_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

/* The reference count of every stand-in object: the last Release frees it. */
template <class T>
class CRdxRefCounted : public T {
public:
    uint32_t AddRef() override { return ++m_nRef; }
    uint32_t Release() override
    {
        const uint32_t n = --m_nRef;
        if (n == 0) {
            delete this;
        }
        return n;
    }

protected:
    ~CRdxRefCounted() override = default;

private:
    std::atomic<uint32_t> m_nRef{1};
};

bool RdxStandinFormatKnown(uint32_t dwFormat);
bool RdxStandinIsYuv(uint32_t dwFormat);

class CRdxMemSurface final : public CRdxRefCounted<IRdxSurface9> {
public:
    /* Null for an unknown format, a size of 0, an odd YUV size or a scripted fault. */
    static CRdxMemSurface *Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat, uint32_t dwPool,
                                  uint32_t dwUsage, IRdxDevice9Ex *pDevice);

    RDXHRESULT GetDesc(TRdxSurfaceDesc *pDesc) override;
    RDXHRESULT LockRect(TRdxLockedRect *pLocked, const TRdxRect *pRect, uint32_t dwFlags) override;
    RDXHRESULT UnlockRect() override;
    RDXHRESULT GetDevice(IRdxDevice9Ex **ppDevice) override;
    /* While set, read-only locks answer RDX_E_PICTURE_NOT_DECODED. */
    void SetAwaitingPicture(bool bAwaiting);

private:
    CRdxMemSurface() = default;
    ~CRdxMemSurface() override;

    TRdxSurfaceDesc m_tDesc = {};
    int32_t m_nPitch = 0;
    std::vector<uint8_t> m_vBits;
    IRdxDevice9Ex *m_pDevice = nullptr;
    std::mutex m_lock;
    bool m_bLocked = false;
    bool m_bAwaitingPicture = false;
};

/* dwBackBuffers + 1 surfaces; on failure none is left. */
RDXHRESULT RdxStandinCreateSurfaces(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBackBuffers, uint32_t dwFormat,
                                    uint32_t dwPool, uint32_t dwUsage, IRdxDevice9Ex *pDevice,
                                    IRdxSurface9 **ppSurfaces);

/* A surface's planes while it is locked. */
struct TRdxPlanes {
    uint32_t dwFormat = 0;
    int nWidth = 0;
    int nHeight = 0;
    uint8_t *ap[3] = {};  /* Y (or ARGB), then U, V; NV12: UV in ap[1] */
    int anStride[3] = {};
};

/* Locks a surface and finds its planes; the destructor unlocks it. */
class CRdxLockedPlanes {
public:
    CRdxLockedPlanes(IRdxSurface9 *pSurface, bool bReadOnly);
    ~CRdxLockedPlanes();
    CRdxLockedPlanes(const CRdxLockedPlanes &) = delete;
    CRdxLockedPlanes &operator=(const CRdxLockedPlanes &) = delete;
    bool Ok() const { return m_bOk; }
    const TRdxPlanes &Planes() const { return m_tPlanes; }

private:
    IRdxSurface9 *m_pSurface;
    bool m_bOk = false;
    TRdxPlanes m_tPlanes;
};

/* A null rectangle means the whole surface; false when it leaves the surface
 * or is empty. YUV corners are rounded down to even numbers. */
bool RdxStandinRect(const TRdxPlanes &t, const TRdxRect *pRect, TRdxRect *pOut);
/* The source rectangle scaled into the destination rectangle. */
RDXHRESULT RdxStandinStretch(const TRdxPlanes &tSrc, const TRdxRect &rcSrc, const TRdxPlanes &tDst,
                             const TRdxRect &rcDst, bool bLinear);
/* Fills a rectangle with an ARGB colour (converted for YUV planes). */
void RdxStandinFill(const TRdxPlanes &tDst, const TRdxRect &rc, uint32_t dwArgb);
/* An ARGB picture blended over the destination rectangle with its own alpha
 * times fPlaneAlpha. */
RDXHRESULT RdxStandinBlend(const TRdxPlanes &tSrc, const TRdxRect &rcSrc, const TRdxPlanes &tDst,
                           const TRdxRect &rcDst, float fPlaneAlpha);

/* Test-scripted faults: each fires for the number of calls scripted. */
bool RdxStandinTakeFault(ERdxStandinFault e);
/* How many device-lost faults were scripted so far: a device is lost while
 * its own count is behind it. */
int RdxStandinLostEpoch();

#endif
