// The player's OSD: a caller's bitmap or a text configuration kept in the
// regions for their renderers, the bitmap written back out, and the state
// dump of the debug console.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/api/rdxsettings.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "ulx/ulxlog.h"
#include "video/player/vidplyer.h"
#include "video/player/vpplayerlog.h"

namespace {

// Puts the value together byte by byte, so neither the alignment of the caller's buffer nor the
// byte order of the machine matters. The bytes 28 00 00 00 in hex give 40. The casts keep a high
// top byte from being shifted into a sign bit.
uint32_t Le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Only the layout the renderers blend, and only when the length covers the
// pixels the header promises: the header comes from the caller.
bool OsdBitmapValid(const unsigned char *pBmp, int32_t nLen)
{
    // The length test comes first, since the fields after it are read from the buffer. Accepted
    // are a 40-byte info header and 32 bits per pixel.
    if (nLen < VX_BMP_HEADER || Le32(pBmp + 14) != 40 || (pBmp[28] | (pBmp[29] << 8)) != 32) {
        return false;
    }
    const int64_t nW = static_cast<int32_t>(Le32(pBmp + 18));
    // A BMP with a negative height stores its rows top-down, so only the magnitude counts here. In
    // 64 bits even the lowest 32-bit value can be negated.
    int64_t nH = static_cast<int32_t>(Le32(pBmp + 22));
    nH = nH < 0 ? -nH : nH;
    // Divided, not multiplied: the product of two header fields overflows.
    const int64_t nPixels = (nLen - VX_BMP_HEADER) / 4;
    // With 20000 bytes after the header there are 5000 pixels; at width 100 a height of 50 passes
    // and 51 fails. The test for a positive width guards the division.
    return nW > 0 && nH > 0 && nW <= nPixels && nH <= nPixels / nW;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning; a length of 0 succeeds at once.
bool WriteAll(int fd, const unsigned char *p, size_t n)
{
    size_t nDone = 0;
    while (nDone < n) {
        const ssize_t w = write(fd, p + nDone, n - nDone);
        if (w <= 0) {
            return false;
        }
        nDone += static_cast<size_t>(w);
    }
    return true;
}

// The caller's path as given; -1 when there is none or it cannot be made.
int OpenCallerPath(const char *szPath)
{
    if (szPath == nullptr || szPath[0] == '\0') {
        return -1;
    }
    FILE *pFile = fopen(szPath, "wb");
    if (pFile == nullptr) {
        return -1;
    }
    // The duplicate stays open when fclose closes the stream's own descriptor. Nothing was written
    // through the stream, so no buffered data is involved. If dup fails, its -1 is returned as the
    // failure value.
    const int fd = dup(fileno(pFile));
    fclose(pFile);
    return fd;
}

}  // namespace

// Sets the bitmap OSD of region 0, which cannot be combined with the text OSD of SetOsdParamEx:
// nOsdType is 1 for a bitmap, 2 for text and 0 when neither holds the region. The bitmap is copied
// and survives switching off, so a later call with bOn 1 and no bitmap shows the kept one again.
int CVidPlyer::SetOsdParam(const TVPOsdParam *pParam, int bOn)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    TVPRegionParam &r = m_aRegion[0];
    if (r.nOsdType == 2) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> already set osdex", m_nNumber, "SetOsdParam");
        return VP_OSD_TYPE_TAKEN;
    }
    const bool bNewBmp = pParam != nullptr && pParam->pBmp != nullptr && pParam->nBmpLen > 0;
    // Checked before the renderer or the region sees the data, so a bad header leaves both as they
    // were.
    if (bOn == 1 && bNewBmp && !OsdBitmapValid(pParam->pBmp, pParam->nBmpLen)) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> osd bitmap invalid, len:%d", m_nNumber, "SetOsdParam",
                    pParam->nBmpLen);
        return VP_BAD_VALUE;
    }
    if (m_apRender[0] != nullptr) {
        // The renderer goes first: if it refuses, the region keeps its earlier bitmap and state.
        const int nRet = m_apRender[0]->SetOsdParam(pParam, bOn);
        if (nRet != VP_OK) {
            return nRet;
        }
    }
    if (bOn == 1) {
        // Switching on needs either a new bitmap or one kept from an earlier call.
        if (!bNewBmp && r.pOsdBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<CVidPlyer::SetOsd> set buf:%p,len:%d; osd buf: %p, len:%d",
                        m_nNumber, pParam != nullptr ? static_cast<const void *>(pParam->pBmp) : nullptr,
                        pParam != nullptr ? pParam->nBmpLen : 0, static_cast<void *>(r.pOsdBuf), r.nOsdBufCap);
            return VP_NULL;
        }
        if (bNewBmp) {
            // The buffer is replaced only when it is too small. After a 40000-byte bitmap, one of
            // 20000 bytes reuses it and the capacity stays 40000. Pointers, capacity and length
            // are cleared together, so a failed malloc below leaves no stale pointer behind.
            if (r.pOsdBuf != nullptr && r.nOsdBufCap < pParam->nBmpLen) {
                free(r.pOsdBuf);
                r.pOsdBuf = r.pOsdBmp = nullptr;
                r.nOsdBufCap = 0;
                m_nOsdBmpLen = 0;
            }
            if (r.pOsdBuf == nullptr) {
                r.pOsdBuf = static_cast<unsigned char *>(malloc(static_cast<size_t>(pParam->nBmpLen)));
                if (r.pOsdBuf == nullptr) {
                    return VP_NO_MEMORY;
                }
                r.nOsdBufCap = pParam->nBmpLen;
            }
            memcpy(r.pOsdBuf, pParam->pBmp, static_cast<size_t>(pParam->nBmpLen));
            r.pOsdBmp = r.pOsdBuf;
            // Kept apart from the capacity, because a reused buffer may be longer than its bitmap;
            // WriteOsdBmp writes just this many bytes.
            m_nOsdBmpLen = pParam->nBmpLen;
            memcpy(r.nOsdPos, pParam->anPos, sizeof(r.nOsdPos));
            r.nOsdReset = 1;
        }
    }
    r.nOsdOn = bOn;
    // Switching off frees the type, after which SetOsdParamEx is accepted again.
    r.nOsdType = bOn == 1 ? 1 : 0;
    return VP_OK;
}

int CVidPlyer::SetOsdParamEx(const VX_OSD_MODECONFIG *pConfig)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pConfig == nullptr) {
        return VP_NULL;
    }
    // A bitmap OSD has to be switched off through SetOsdParam before a text configuration is
    // taken.
    if (m_aRegion[0].nOsdType == 1) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> already set osd", m_nNumber, "SetOsdParamEx");
        return VP_OSD_TYPE_TAKEN;
    }
    int nRet = VP_OK;
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        nRet = m_apRender[i] != nullptr ? m_apRender[i]->SetOsdParamEx(pConfig) : VP_OK;
        if (nRet != VP_OK) {
            continue;
        }
        if (pConfig->dwSize != VX_OSD_MODECONFIG_SIZE) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> VX_OSD_MODECONFIG struct not cmp", m_nNumber,
                        "SetOsdParamEx");
            return VP_OSD_SIZE;
        }
        if ((pConfig->dwMode & VX_OSD_MODE_SCREEN) == 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> this mode:%d not support", m_nNumber, "SetOsdParamEx",
                        static_cast<int>(pConfig->dwMode));
            return VP_BAD_VALUE;
        }
        TVPRegionParam &r = m_aRegion[i];
        nRet = VPRegionCopyOsdConfig(&r, pConfig);
        if (nRet != VP_OK) {
            return nRet;
        }
        r.nOsdReset = 1;
        // Type 2 makes SetOsdParam refuse a bitmap; a configuration whose nEnable is not 1 lifts
        // that again.
        r.nOsdType = pConfig->nEnable == 1 ? 2 : 0;
    }
    return nRet;
}

// Tries the caller's path first and the debug file only if that fails and a fallback name is
// given. The region must hold a bitmap buffer, which both callers test beforehand.
int CVidPlyer::WriteOsdBmp(const char *szPath, const char *szFallback)
{
    int fd = OpenCallerPath(szPath);
    if (fd < 0 && szFallback != nullptr) {
        fd = RdxDebugOpen(szFallback);
    }
    if (fd < 0) {
        return -1;
    }
    const bool bOk = WriteAll(fd, m_aRegion[0].pOsdBuf, static_cast<size_t>(m_nOsdBmpLen));
    // close stands first in the condition, so the descriptor is closed even after a failed write.
    // An error reported by close also makes the result -1.
    return close(fd) == 0 && bOk ? 0 : -1;
}

int CVidPlyer::GetOsdParam(const char *szPath, TPortWnd *phWnd, int *pbOn)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (phWnd != nullptr) {
        *phWnd = m_aRegion[0].hWnd;
    }
    if (pbOn != nullptr) {
        *pbOn = m_aRegion[0].nOsdOn;
    }
    // The window and the on state are already handed out at this point, so a caller gets them even
    // when VP_NULL says that there is no bitmap.
    if (m_aRegion[0].pOsdBuf == nullptr) {
        return VP_NULL;
    }
    char szName[64];
    // The clock's low 32 bits, unsigned: cut to int they read as a negative number half the time.
    snprintf(szName, sizeof(szName), "SaveOsdBuf%d-%u.bmp", m_nNumber,
             static_cast<unsigned>(static_cast<uint32_t>(VDMilliseconds())));
    if (WriteOsdBmp(szPath, szName) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> error: %d", m_nNumber, "GetOsdParam", errno);
        return VP_FILE_OPEN;
    }
    return VP_OK;
}

int CVidPlyer::GetRefState(const char *szPath)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (m_aRegion[0].pOsdBuf != nullptr) {
        const bool bGiven = szPath != nullptr && szPath[0] != '\0';
        // A given path is used without a fallback, and the debug file only when no path was given.
        // A failure is logged and the state dump still follows.
        if (WriteOsdBmp(bGiven ? szPath : nullptr, bGiven ? nullptr : "videoplayosd.bmp") != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> error: %d", m_nNumber, "GetRefState", errno);
        }
    }
    UlxPrintf(TRUE, FALSE, "PORT[%d]\n", m_nNumber);
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        const TVPRegionParam &r = m_aRegion[i];
        const VX_OSD_MODECONFIG &c = r.stOsdConfig;
        UlxPrintf(TRUE, FALSE, "REGION[%d]\n", i);
        UlxPrintf(TRUE, FALSE, "Contrast: %d;Bright: %d; Sat: %d; Hue:%d \n", r.nContrast, r.nBrightness,
                  r.nSaturation, r.nHue);
        UlxPrintf(TRUE, FALSE, "RotateAngle: %d;\n", r.nRotateAngle);
        UlxPrintf(TRUE, FALSE, "vb: %d;\n", r.vb);
        UlxPrintf(TRUE, FALSE, "MutliRender: %d;\n", r.MutliRender);
        UlxPrintf(TRUE, FALSE, "BackBufSize: %d;\n", r.BackBufSize);
        UlxPrintf(TRUE, FALSE, "Zoomsmooth: %d;\n", r.Zoomsmooth);
        UlxPrintf(TRUE, FALSE, "FourceLiner: %d;\n", r.FourceLiner);
        UlxPrintf(TRUE, FALSE, "DrawCB: %d;\n", r.pfDrawCallBack != nullptr ? 1 : 0);
        // These values belong to the player, not the region, so the same line appears under each
        // region. A handle of 0 or more prints as 1.
        UlxPrintf(TRUE, FALSE, "[%d]fec: %d; %d\n", m_nNumber, m_nFecHandle >= 0 ? 1 : 0, m_nFecOwner);
        UlxPrintf(TRUE, FALSE, "rcSrcCap: %d- %d-%d-%d;\n", r.rcSrcCap.nLeft, r.rcSrcCap.nTop, r.rcSrcCap.nRight,
                  r.rcSrcCap.nBottom);
        UlxPrintf(TRUE, FALSE, "ClrWndMode: %d;\n", r.ClrWndMode);
        UlxPrintf(TRUE, FALSE, "OSD: %d; Reset: %d, type: %d\n", r.nOsdOn, r.nOsdReset, r.nOsdType);
        UlxPrintf(TRUE, FALSE, "OSD Alpha: %d; Reset: %d; mode: %d; argb:%x; size:%d; rate:%d; %s; %s\n", c.nEnable,
                  r.nOsdReset, static_cast<int>(c.dwMode), c.dwColor, c.nFontSize, c.nRotation, r.szOsdFontPath,
                  c.szText);
    }
    return VP_OK;
}
