// Shared pieces of the renderer tests: a region record, frames and pixels of
// memory surfaces.
#ifndef RENDIX_RENDER_TESTS_RENDERFIXTURE_H
#define RENDIX_RENDER_TESTS_RENDERFIXTURE_H

#include <string.h>

#include <cstdint>
#include <vector>

#include "rdxframe.h"
#include "video/osd/vpregion.h"
#include "x11window.h"

namespace rendertest {

struct TRgb {
    int r, g, b;
};

inline TRgb FromPixel(uint32_t dw)
{
    return TRgb{static_cast<int>((dw >> 16) & 0xFF), static_cast<int>((dw >> 8) & 0xFF), static_cast<int>(dw & 0xFF)};
}

inline bool Near(TRgb a, TRgb b, int nTol)
{
    return abs(a.r - b.r) <= nTol && abs(a.g - b.g) <= nTol && abs(a.b - b.b) <= nTol;
}

// A zeroed region record with neutral colours and one display buffer.
inline TVPRegionParam MakeRegion()
{
    TVPRegionParam t;
    memset(&t, 0, sizeof(t));
    t.nContrast = t.nBrightness = t.nSaturation = t.nHue = 64;
    t.nDispBufCount = 1;
    t.ClrWndMode = 4;
    return t;
}

// A picture and the frame record that points at it.
struct TFrame {
    std::vector<uint8_t> vData;
    __tVXFrameInfo tInfo;

    TFrame(uint32_t dwFormat, int nWidth, int nHeight, size_t nBytes) : vData(nBytes, 0)
    {
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.dwPicFormat = dwFormat;
        tInfo.wWidth = static_cast<uint16_t>(nWidth);
        tInfo.wHeight = static_cast<uint16_t>(nHeight);
        Point();
    }
    void Point()
    {
        tInfo.pData = vData.data();
        tInfo.dwDataLen = static_cast<uint32_t>(vData.size());
    }
};

// I420 with the given Y for the top half and another for the bottom, grey chroma.
inline TFrame I420Halves(int nWidth, int nHeight, uint8_t byTop, uint8_t byBottom)
{
    TFrame t(RDX_PIC_I420, nWidth, nHeight, static_cast<size_t>(nWidth) * nHeight * 3 / 2);
    for (int y = 0; y < nHeight; ++y) {
        memset(&t.vData[static_cast<size_t>(y) * nWidth], y < nHeight / 2 ? byTop : byBottom, nWidth);
    }
    memset(&t.vData[static_cast<size_t>(nWidth) * nHeight], 128, static_cast<size_t>(nWidth) * nHeight / 2);
    return t;
}

inline TFrame I420Solid(int nWidth, int nHeight, uint8_t byY, uint8_t byU, uint8_t byV)
{
    TFrame t(RDX_PIC_I420, nWidth, nHeight, static_cast<size_t>(nWidth) * nHeight * 3 / 2);
    const size_t nY = static_cast<size_t>(nWidth) * nHeight;
    memset(t.vData.data(), byY, nY);
    memset(t.vData.data() + nY, byU, nY / 4);
    memset(t.vData.data() + nY * 5 / 4, byV, nY / 4);
    return t;
}

// Pixels of a memory surface.
struct TSurfacePixels {
    std::vector<uint32_t> v;
    int nWidth = 0;
    int nHeight = 0;
    uint32_t At(int x, int y) const { return v[static_cast<size_t>(y) * nWidth + x]; }
    TRgb Rgb(int x, int y) const { return FromPixel(At(x, y)); }
};

inline TSurfacePixels ReadSurface(TPortWnd hWnd)
{
    TSurfacePixels t;
    PortMemSurfaceRead(hWnd, &t.v, &t.nWidth, &t.nHeight);
    return t;
}

// A memory surface for the life of a test.
class CMemSurface {
public:
    CMemSurface(int nWidth, int nHeight) : m_hWnd(PortMemSurfaceCreate(nWidth, nHeight)) {}
    ~CMemSurface() { PortMemSurfaceDestroy(m_hWnd); }
    CMemSurface(const CMemSurface &) = delete;
    CMemSurface &operator=(const CMemSurface &) = delete;
    TPortWnd Wnd() const { return m_hWnd; }
    TSurfacePixels Read() const { return ReadSurface(m_hWnd); }

private:
    TPortWnd m_hWnd;
};

}  // namespace rendertest

#endif
