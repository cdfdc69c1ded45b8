/* A caller's OSD bitmap laid over a picture: the input is the bitmap file
 * image, its length the capacity the caller gave. */
#include <stdint.h>
#include <string.h>

#include <vector>

#include "video/render/showrect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static const TPortWnd s_hWnd = PortMemSurfaceCreate(64, 48);
    // An exact-size heap copy, so that a read past the capacity is seen.
    std::vector<uint8_t> vBmp(pby, pby + n);
    TVPRegionParam region;
    memset(&region, 0, sizeof(region));
    region.nOsdType = 1;
    region.nOsdOn = 1;
    region.pOsdBmp = vBmp.empty() ? nullptr : vBmp.data();
    region.nOsdBufCap = static_cast<int32_t>(n);
    // The placement from the header's unused bytes, when there are any.
    region.nOsdPos[0] = n > 6 ? static_cast<int8_t>(pby[6]) : 0;
    region.nOsdPos[1] = n > 7 ? static_cast<int8_t>(pby[7]) : 0;
    region.nOsdPos[2] = n > 8 ? pby[8] : 64;
    region.nOsdPos[3] = n > 9 ? pby[9] : 48;
    CShowRect render(&region, VX_RENDER_DRAWDIB);
    if (render.Init(s_hWnd, nullptr, 0, 64, 48, 1) != 0) {
        return 0;
    }
    std::vector<uint32_t> vCanvas(64 * 48);
    TVXDrawContext tCtx = {reinterpret_cast<uint8_t *>(vCanvas.data()), 64, 48, 256, s_hWnd, VX_RENDER_DRAWDIB};
    const TPortRect rcWnd = {0, 0, 64, 48};
    render.OsdModeAlpha(&tCtx, &rcWnd, &rcWnd);
    return 0;
}
