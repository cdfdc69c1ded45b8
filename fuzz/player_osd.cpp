/* A caller's OSD bitmap handed to a player: the input is the bitmap file
 * image, its length the one the caller gave. What the player keeps is then
 * drawn over a frame and written back out. */
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/api/rdxsettings.h"
#include "video/player/vidplyer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static const TPortWnd s_hWnd = PortMemSurfaceCreate(64, 48);
    static bool s_bOnce = [] {
        CVidPlyer::SetDrawModeAll(VX_RENDER_DRAWDIB);
        RdxSetDebugDir("");  // nothing written to disk
        return true;
    }();
    (void)s_bOnce;
    // An exact-size heap copy, so that a read past the given length is seen.
    std::vector<unsigned char> vBmp(pby, pby + n);
    CVidPlyer player;
    if (player.Create(0) != 0 || player.Open(s_hWnd, 64, 48) != 0) {
        return 0;
    }
    TVPOsdParam tParam = {{0, 0, 64, 48}, static_cast<int32_t>(n), vBmp.empty() ? nullptr : vBmp.data()};
    if (player.SetOsdParam(&tParam, 1) != 0) {
        return 0;
    }
    std::vector<uint8_t> vFrame(64 * 48 * 3 / 2, 128);
    __tVXFrameInfo tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    tFrame.pData = vFrame.data();
    tFrame.dwDataLen = static_cast<uint32_t>(vFrame.size());
    tFrame.dwPicFormat = RDX_PIC_I420;
    tFrame.wWidth = 64;
    tFrame.wHeight = 48;
    player.InputFrame(&tFrame, 0);
    player.GetOsdParam(nullptr, nullptr, nullptr);
    return 0;
}
