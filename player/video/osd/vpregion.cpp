/*
 * Checks a caller's OSD settings in full before it writes to the region, then copies them and
 * points the copied font path at the region's own storage.
 */
#include "video/osd/vpregion.h"

#include <cstring>

int VPRegionCopyOsdConfig(TVPRegionParam *pRegion, const VX_OSD_MODECONFIG *pConfig) {
    if (pConfig->dwSize != VX_OSD_MODECONFIG_SIZE)
        return 54;
    size_t pathLen = 0;
    if (pConfig->szFontPath) {
        // Scanning one character past the limit tells 512 (accepted) from 513 (refused).
        pathLen = strnlen(pConfig->szFontPath, VX_OSD_FONTPATH_MAX + 1);
        if (pathLen > VX_OSD_FONTPATH_MAX)
            return 11;
    }
    memcpy(&pRegion->stOsdConfig, pConfig, sizeof(*pConfig));
    // The caller's text may lack its terminator; the copy never does.
    pRegion->stOsdConfig.szText[VX_OSD_TEXT_LEN - 1] = '\0';
    if (pConfig->szFontPath) {
        memcpy(pRegion->szOsdFontPath, pConfig->szFontPath, pathLen);
        pRegion->szOsdFontPath[pathLen] = '\0';
        pRegion->stOsdConfig.szFontPath = pRegion->szOsdFontPath;
    }
    return 0;
}
