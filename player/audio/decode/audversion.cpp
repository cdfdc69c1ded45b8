/*
 * Answers the audio modules' version queries with one shared number and a text built per module.
 */
#include "audio/decode/audversion.h"

#include <stdio.h>
#include <string.h>

namespace {
const int kAudVersionArea = 1024;
}

int VXAD_GetVersion(void) { return VXAUD_VERSION; }
// An alias needs its target defined in the same source file, so VXAD_GetVersion cannot move away
// alone.
int VXAE_GetVersion(void) __attribute__((alias("VXAD_GetVersion")));
int VXAP_GetVersion(void) __attribute__((alias("VXAD_GetVersion")));
int VXAC_GetVersion(void) __attribute__((alias("VXAD_GetVersion")));
int VXVE_GetVersion(void) __attribute__((alias("VXAD_GetVersion")));

int AudVersionText(const char *szModule, int nBuild, char *pBuf, int nCapacity)
{
    char achText[kAudVersionArea + 1];
    int n = snprintf(achText, sizeof(achText), "%s %x.%x.%x %d %d", szModule != nullptr ? szModule : "", 0, 1, 0,
                     nBuild, 4293);
    if (n < 0) {
        n = 0;
    } else if (n > kAudVersionArea) {
        // snprintf returns the untruncated length, which could exceed achText and make the memcpy
        // read past it.
        n = kAudVersionArea;
    }
    if (pBuf != nullptr && nCapacity > 0) {
        // With nCapacity 10, "vxaudiodec" is copied and 29 returned.
        memcpy(pBuf, achText, static_cast<size_t>(n < nCapacity ? n : nCapacity));
    }
    return n;
}

int AudGetVersionEx(const char *szModule, int nBuild, char *pBuf, int *pnLen)
{
    // *pnLen is only written, never read as a capacity, so pBuf must have room for the whole text.
    if (pnLen != nullptr) {
        *pnLen = AudVersionText(szModule, nBuild, pBuf, kAudVersionArea);
    }
    return VXAUD_VERSION;
}
