// The OSD overlay module: 256 background ports of 10 regions; each region's
// bitmap is converted once by the image library and blended into every
// picture handed to its port.
#include "video/osd/vxosdapi.h"

#include <libyuv/convert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "core/api/rdxengine.h"
#include "rdxdllmanage.h"
#include "rdxlock.h"
#include "rdxlog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"
#include "vximg.h"

namespace {
const char kOsdLog[] = "VideoOsd";
// Zero cannot mark a free port, because 0 is itself a valid port number.
const int kOsdFree = -1;
// At these limits a bitmap takes 12224 * 4352 * 4 + 54 = 212795446 bytes, which still fits the int
// lengths used here.
const uint32_t kOsdMaxBmpWidth = 12224;
const uint32_t kOsdMaxBmpHeight = 4352;
// Front room the callers keep before the BMP file header.
const int kOsdBmpFront = 2;

// One overlay slot of a port. OsdFreeRegion resets only part of it: pbyBuf and pDump outlive the
// region, so the next region in the same slot reuses the block if it is long enough.
struct TOsdRegion {
    TVxImgLogoParam tLogo;
    uint8_t *pbyBuf;
    size_t uBufLen; // the length the block was made for
    // This memory stays the caller's. It is read only while a create or update call converts it,
    // and it is never freed here.
    uint8_t *pbyBmp;
    int nBmpLen;
    // Null while no blending unit is open. After an update that failed in OsdInitLogo it is null
    // although bInUse is true, so code that blends has to test both.
    void *hBlend;
    int nIndex;
    bool bInUse;
    // Holds 255 minus the caller's transparency; 0 selects the image library's plain kinds instead
    // of the TRANS ones.
    uint8_t byTrans;
    FILE *pDump;
    int nDumpCount;
};

// One background. nLayout is the format in which pictures arrive and nWorkLayout the one they are
// blended in: NV12 stays NV12, everything else is worked on as I420.
struct TOsdPort {
    TOsdRegion atRegion[VX_OSD_MAX_REGIONS];
    int nWidth;
    int nHeight;
    int nWorkLayout;
    int nLayout;
    // Scratch picture for RGB and YUY2 input. It only grows, is kept when the port is given back,
    // and is freed in VX_OSD_Cleanup.
    uint8_t *pbyI420;
    size_t uI420Len;
    int nInUse; // the port number, or kOsdFree
};

TOsdPort g_atOsdPort[VX_OSD_MAX_PORTS];
// Each lock covers the regions and the I420 buffer of the port with the same number. The locks
// have to stay outside TOsdPort, because VX_OSD_Startup clears the ports with memset and would
// overwrite them.
CRdxLock g_atOsdLock[VX_OSD_MAX_PORTS];
// Ports are taken and given back from any thread; the table has no lock of its own.
CRdxLock g_tOsdTableLock;
std::atomic<bool> g_bOsdStarted{false};
// Changed only with g_tOsdTableLock held.
int g_nOsdPortsUsed = 0;

// The port number is unsigned, so a caller's -1 arrives as a huge value and fails the range test
// before the table is indexed.
bool OsdPortOk(unsigned nPort)
{
    if (nPort < VX_OSD_MAX_PORTS && g_atOsdPort[nPort].nInUse != kOsdFree) {
        return true;
    }
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "[%d]CheckOsd param error", int(nPort));
    return false;
}

// Puts the value together byte by byte, so neither the alignment of the header field nor the byte
// order of the machine matters. The bytes 00 05 00 00 give 5 * 256 = 1280.
uint32_t OsdLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A 40-byte information header, 32 bits a pixel and every pixel inside the
// stated length; anything else would have the converter read past the buffer.
bool OsdBmpWhole(const uint8_t *pbyBmp, int nLen)
{
    // The null and length tests come first because the others read the header. 54 is the 14-byte
    // file header plus the 40-byte information header; offset 14 holds the latter's size and
    // offset 28 the bits per pixel.
    if (pbyBmp == nullptr || nLen < 54 || OsdLe32(pbyBmp + 14) != 40 || (pbyBmp[28] | pbyBmp[29] << 8) != 32) {
        return false;
    }
    // Offsets 18 and 22 hold width and height. A bitmap of 100 by 50 needs 54 + 100 * 50 * 4 =
    // 20054 bytes. The sum is made in 64 bits, so that sizes within the module's limits cannot
    // wrap.
    const uint64_t u64Need = 54 + uint64_t(OsdLe32(pbyBmp + 18)) * uint64_t(OsdLe32(pbyBmp + 22)) * 4;
    return u64Need <= uint64_t(nLen);
}

// Only marks the slot as free. It does not close the blending unit, so a caller with an open one
// must close it first or the handle is lost. The block and the dump file are left alone.
void OsdFreeRegion(TOsdRegion &t)
{
    t.hBlend = nullptr;
    t.bInUse = false;
    t.nIndex = -1;
    t.byTrans = 0;
}

// The region's block: YUV at its start, alpha at length / 2, beta at length.
bool OsdRegionBuffers(TOsdRegion &t, int nLen)
{
    const size_t uLen = size_t(nLen);
    // A block that is long enough is kept, so after a shorter bitmap uBufLen is larger than nLen.
    // The plane offsets must therefore come from uBufLen, never from the current bitmap's length.
    if (t.pbyBuf != nullptr && t.uBufLen < uLen) {
        free(t.pbyBuf);
        t.pbyBuf = nullptr;
    }
    if (t.pbyBuf == nullptr) {
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to
        // 16. For the 20054 bytes of a 100 by 50 bitmap, 3 * 10027 = 30081 becomes 30096; alpha
        // then starts at 10027 and beta at 20054, and the 7500 bytes of a 4:2:0 picture fit before
        // alpha.
        const size_t uSize = (3 * (uLen / 2) + 15) & ~size_t(15);
        t.pbyBuf = static_cast<uint8_t *>(aligned_alloc(16, uSize));
        if (t.pbyBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD Startup malloc failed\n");
            return false;
        }
        t.uBufLen = uLen;
    }
    return true;
}

// Runs a short-lived conversion unit that writes into the planes t.tLogo already points at, and
// stores the resulting logo size there. OsdInitLogo must therefore fill in the plane pointers
// before this call and open the blending unit after it.
int OsdConvertBmp(TOsdRegion &t, int nWorkLayout)
{
    TVxImgBmpParam tParam{};
    tParam.l32YuvType = nWorkLayout;
    tParam.u8Transparency = t.byTrans;
    const intptr_t nKind = t.byTrans != 0 ? VX_IMG_BMP_TO_YUV_TRANS : VX_IMG_BMP_TO_YUV;
    void *h = nullptr;
    int nRet = ImageUnitOpen(&h, &tParam, nullptr, reinterpret_cast<void *>(nKind));
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "TestBmpToYUV420Alpha1Bit: ImgBMPToYUVAlphaOpen failure!\n");
    } else {
        // The bitmap pointer is moved back over the front room, so those two bytes must belong to
        // the caller's buffer as well. The length passed still counts from the file header.
        TVxImgBmpInput tIn{t.pbyBmp - kOsdBmpFront, uint32_t(t.nBmpLen), t.tLogo.pu8Yuv, t.tLogo.pu8Alpha,
                           t.tLogo.pu8Beta};
        TVxImgBmpOutput tOut{};
        nRet = ImageUnitProcess(h, &tIn, &tOut);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "TestBmpToYUV420Alpha1Bit: ImgBMPToYUVAlphaProcess failure!\n");
        } else {
            t.tLogo.l32LogoWidth = tOut.l32Width;
            t.tLogo.l32LogoHeight = tOut.l32Height;
            t.tLogo.u8Transparency = tOut.u8Transparency;
        }
        // The unit is closed after a failed conversion too, or its handle would leak.
        const int nClose = ImageUnitClose(h);
        if (nClose != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "TestBmpToYUV420Alpha1Bit: ImgBMPToYUVAlphaClose failure!\n");
            // The first error wins: a failed close becomes the result only if the conversion
            // itself had succeeded.
            nRet = nRet != 0 ? nRet : nClose;
        }
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "ConvertBMPToYUVAndAlpha failed, ret 0x%x\n", unsigned(nRet));
    }
    return nRet;
}

// Converts the region's bitmap and opens its blending unit.
int OsdInitLogo(TOsdPort &tPort, TOsdRegion &t, int nTop, int nLeft)
{
    // Opening over a live handle would lose it, so VX_OSD_UpdateRegion closes the old unit and
    // clears hBlend before it comes here.
    if (t.hBlend != nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "initLogoInfo handle already exit, ret 0x%x", 39u);
        return 39;
    }
    TVxImgLogoParam &tL = t.tLogo;
    // tL is a reference into the region, so the size that OsdConvertBmp stores in t.tLogo is
    // already in tL when the blending unit is opened below.
    tL = TVxImgLogoParam{};
    tL.pu8Yuv = t.pbyBuf;
    tL.pu8Alpha = t.pbyBuf + t.uBufLen / 2;
    tL.pu8Beta = t.pbyBuf + t.uBufLen;
    tL.u8Transparency = t.byTrans;
    tL.l32YuvType = tL.l32YuvType2 = tPort.nWorkLayout;
    tL.l32Top = nTop;
    tL.l32Left = nLeft;
    tL.l32Two = 2;
    // The picture size is taken from the port at this moment. A later VX_OSD_UpdateBackgroundSize
    // does not touch regions that exist; they get the new size when VX_OSD_UpdateRegion opens
    // their unit again.
    tL.l32PicWidth = tL.l32PicWidth2 = tPort.nWidth;
    tL.l32PicHeight = tL.l32PicHeight2 = tPort.nHeight;
    tL.l32Forty1 = tL.l32Forty2 = 40;
    tL.l32One = 1;
    tL.l32Ten = 10;
    int nRet = OsdConvertBmp(t, tPort.nWorkLayout);
    if (nRet != 0) {
        return nRet;
    }
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "image unit open,param[yuv:%p,a:%p,b:%p,t:%d,w:%d,h:%d,type:%d]",
                static_cast<void *>(tL.pu8Yuv), static_cast<void *>(tL.pu8Alpha), static_cast<void *>(tL.pu8Beta),
                tL.u8Transparency, tL.l32LogoWidth, tL.l32LogoHeight, tL.l32YuvType);
    const intptr_t nKind = t.byTrans != 0 ? VX_IMG_BLEND_TRANS : VX_IMG_BLEND;
    nRet = ImageUnitOpen(&t.hBlend, &tL, nullptr, reinterpret_cast<void *>(nKind));
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "image unit open,ret:%d,t:%d,l:%d,w:%d,h:%d\n", nRet, nTop, nLeft,
                tL.l32LogoWidth, tL.l32LogoHeight);
    if (nRet != 0) {
        // Whatever the failed open left in the handle is dropped, because the other functions take
        // a non-null hBlend for an open unit.
        t.hBlend = nullptr;
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "ImageUnitOpen is error! error code[ 0x%x ], width %d height %d\n",
                    unsigned(nRet), tPort.nWidth, tPort.nHeight);
        return 2036;
    }
    return 0;
}

// Appends one picture to the region's dump file, if rdxosdsave has armed one. VX_OSD_ProcessEx
// calls it before and after the blend, so the file ends up with the same picture without and with
// the overlay.
void OsdDump(TOsdRegion &t, int nLayout, const uint8_t *pbyY, const uint8_t *pbyU, const uint8_t *pbyV, int nW,
             int nH)
{
    if (t.pDump == nullptr) {
        return;
    }
    const size_t uY = size_t(nW) * size_t(nH);
    fwrite(pbyY, 1, uY, t.pDump);
    // NV12 keeps U and V interleaved in one plane of half the luma size, while I420 has two planes
    // of a quarter each. At 1280 by 720 that is 921600 bytes of Y plus 460800, or plus twice
    // 230400.
    if (nLayout == VX_OSD_NV12) {
        fwrite(pbyU, 1, uY / 2, t.pDump);
    } else {
        fwrite(pbyU, 1, uY / 4, t.pDump);
        fwrite(pbyV, 1, uY / 4, t.pDump);
    }
    // The second picture closes the file, so one rdxosdsave covers exactly one blend.
    if (++t.nDumpCount >= 2) {
        fclose(t.pDump);
        t.pDump = nullptr;
        t.nDumpCount = 0;
    }
}

// Pictures in RGB or YUY2 are blended as I420 in the port's own buffer.
int OsdToI420(unsigned nPort, TOsdPort &tPort, TVEncFrame *ptFrame)
{
    const int nW = tPort.nWidth;
    const int nH = tPort.nHeight;
    const size_t uNeed = size_t(nW) * size_t(nH) * 3 / 2;
    // Grown only when the present size needs more; 1280 by 720 takes 1280 * 720 * 3 / 2 = 1382400
    // bytes. The length drops to 0 when the allocation fails, so that the next picture tries
    // again.
    if (tPort.uI420Len < uNeed) {
        free(tPort.pbyI420);
        tPort.pbyI420 = static_cast<uint8_t *>(malloc(uNeed));
        tPort.uI420Len = tPort.pbyI420 != nullptr ? uNeed : 0;
        if (tPort.pbyI420 == nullptr) {
            return 6;
        }
    }
    uint8_t *pbyY = tPort.pbyI420;
    uint8_t *pbyU = pbyY + size_t(nW) * size_t(nH);
    uint8_t *pbyV = pbyU + size_t(nW / 2) * size_t(nH / 2);
    int nRet;
    if (tPort.nLayout == VX_OSD_RGB24) {
        // A negative height makes libyuv flip the picture, so RGB rows stored bottom-up come out
        // top-down. YUY2 below keeps its row order.
        nRet = libyuv::RGB24ToI420(ptFrame->pbyData, nW * 3, pbyY, nW, pbyU, nW / 2, pbyV, nW / 2, nW, -nH);
    } else if (tPort.nLayout == VX_OSD_RGB32) {
        nRet = libyuv::ARGBToI420(ptFrame->pbyData, nW * 4, pbyY, nW, pbyU, nW / 2, pbyV, nW / 2, nW, -nH);
    } else {
        nRet = libyuv::YUY2ToI420(ptFrame->pbyData, nW * 2, pbyY, nW, pbyU, nW / 2, pbyV, nW / 2, nW, nH);
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "[%d]type: %d ToI420 fail: %d\n", int(nPort), tPort.nLayout, nRet);
        return nRet;
    }
    // From here on the caller's frame describes the port's buffer instead of its own memory. The
    // picture is overwritten by the next conversion on this port and must not be freed by the
    // caller.
    ptFrame->pbyData = tPort.pbyI420;
    ptFrame->u32Len = uint32_t(uNeed);
    ptFrame->u32PixelType = VX_PIX_I420;
    return 0;
}

void OsdRegisterCommands()
{
    UlxCmdRegister(RDX_MODULE_NAME, "rdxosdhelp", ULX_CMD(rdxosdhelp), "OSD commands");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxosdsave", ULX_CMD(rdxosdsave),
                   "rdxosdsave(int nPort, int nRegion, char* szPath): dump the next blend");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxosdall", ULX_CMD(rdxosdall), "rdxosdall(): state of all OSD ports");
}
} // namespace

int VX_OSD_Startup(void)
{
    CAutoLock tGuard(&g_tOsdTableLock);
    // A second start would clear the table and lose the pointers to blocks and units still in use.
    if (g_bOsdStarted) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD already Startup");
        return 39;
    }
    for (TOsdPort &t : g_atOsdPort) {
        // Zero gives null pointers and zero lengths, but nInUse and nIndex need -1, as 0 is a
        // valid number for both. Until this has run, each port counts as taken and
        // VX_OSD_SetBackgroundSize finds none.
        memset(static_cast<void *>(&t), 0, sizeof(t));
        t.nInUse = kOsdFree;
        for (int i = 0; i < VX_OSD_MAX_REGIONS; i++) {
            t.atRegion[i].nIndex = -1;
        }
    }
    g_nOsdPortsUsed = 0;
    g_bOsdStarted = true;
    OsdRegisterCommands();
    return 0;
}

int VX_OSD_Cleanup(void)
{
    for (unsigned n = 0; n < VX_OSD_MAX_PORTS; n++) {
        if (g_atOsdPort[n].nInUse != kOsdFree) {
            VX_OSD_DestroyBackgroundSize(n);
        }
    }
    // Taken only after the loop, because VX_OSD_DestroyBackgroundSize takes this lock itself.
    CAutoLock tGuard(&g_tOsdTableLock);
    for (TOsdPort &tPort : g_atOsdPort) {
        for (TOsdRegion &t : tPort.atRegion) {
            // These blocks were kept for reuse when their regions were destroyed, so every slot is
            // visited, not just those in use.
            free(t.pbyBuf);
            t.pbyBuf = nullptr;
            t.uBufLen = 0;
            // A dump that was armed but never saw a blend is still open here.
            if (t.pDump != nullptr) {
                fclose(t.pDump);
                t.pDump = nullptr;
            }
        }
        free(tPort.pbyI420);
        tPort.pbyI420 = nullptr;
        tPort.uI420Len = 0;
    }
    g_bOsdStarted = false;
    return 0;
}

int VX_OSD_GetVersion(void) { return 0; }

int VX_OSD_SetBackgroundSize(unsigned *pnPort, int nWidth, int nHeight, int nLayout)
{
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "background width %d height %d; yuvtype: %d\n", nWidth, nHeight, nLayout);
    if (pnPort == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD background port %p out of %d\n", static_cast<void *>(pnPort),
                    VX_OSD_MAX_PORTS);
        return 36;
    }
    if (nLayout != VX_OSD_RGB24 && nLayout != VX_OSD_RGB32 && nLayout != VX_OSD_I420 && nLayout != VX_OSD_YUY2 &&
        nLayout != VX_OSD_NV12) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "[%d]OSD background mediatype not support: %d\n", int(*pnPort), nLayout);
        return 47;
    }
    CAutoLock tGuard(&g_tOsdTableLock);
    for (unsigned n = 0; n < VX_OSD_MAX_PORTS; n++) {
        TOsdPort &t = g_atOsdPort[n];
        if (t.nInUse != kOsdFree) {
            continue;
        }
        // The lowest free port is handed out. Its width and height are stored unchecked;
        // VX_OSD_CreateRegionEx refuses sizes of zero or less.
        t.nInUse = int(n);
        t.nWidth = nWidth;
        t.nHeight = nHeight;
        t.nLayout = nLayout;
        t.nWorkLayout = nLayout == VX_OSD_NV12 ? VX_OSD_NV12 : VX_OSD_I420;
        *pnPort = n;
        g_nOsdPortsUsed++;
        RdxPrintLog(RDX_LOG_INFO, kOsdLog, "[%d]Register osd port ok.Port Nums:%d", int(n), g_nOsdPortsUsed);
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "Register osd port failed.Port Nums:%d", g_nOsdPortsUsed);
    return 32;
}

int VX_OSD_UpdateBackgroundSize(unsigned nPort, int nWidth, int nHeight, int nLayout)
{
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "[%d]VX_OSD_UpdateBackgroundSize width %d height %d; yuvtype: %d\n",
                int(nPort), nWidth, nHeight, nLayout);
    CAutoLock tGuard(&g_tOsdTableLock);
    if (!OsdPortOk(nPort)) {
        return 8;
    }
    if (nLayout != VX_OSD_RGB32 && nLayout != VX_OSD_I420 && nLayout != VX_OSD_YUY2 && nLayout != VX_OSD_NV12) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "[%d]UpdateBackgroundSize mediatype not support: %d\n", int(nPort),
                    nLayout);
        return 47;
    }
    TOsdPort &t = g_atOsdPort[nPort];
    t.nWidth = nWidth;
    t.nHeight = nHeight;
    t.nLayout = nLayout;
    t.nWorkLayout = nLayout == VX_OSD_NV12 ? VX_OSD_NV12 : VX_OSD_I420;
    return 0;
}

int VX_OSD_DestroyBackgroundSize(unsigned nPort)
{
    // The table lock is held while VX_OSD_DestroyRegion takes the port's lock. Code that holds a
    // port lock must not ask for the table lock, or two threads could block each other.
    CAutoLock tGuard(&g_tOsdTableLock);
    if (!OsdPortOk(nPort)) {
        return 0;
    }
    for (unsigned i = 0; i < VX_OSD_MAX_REGIONS; i++) {
        if (g_atOsdPort[nPort].atRegion[i].bInUse) {
            VX_OSD_DestroyRegion(nPort, i);
        }
    }
    // Has to follow the loop: VX_OSD_DestroyRegion begins with OsdPortOk, which turns away a port
    // already marked free.
    g_atOsdPort[nPort].nInUse = kOsdFree;
    g_nOsdPortsUsed--;
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "[%d]UnRegisterOsd port ok", int(nPort));
    return 0;
}

// Returns the region's index, 0 or higher, which is why errors are negative here while the other
// calls return positive codes.
int VX_OSD_CreateRegionEx(unsigned nPort, uint8_t *pbyBmp, int nLen, int nTop, int nLeft, int nTransparency)
{
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "OSD CreateRegion enter top %d left %d\n", nTop, nLeft);
    if (!OsdPortOk(nPort)) {
        return -4;
    }
    TOsdPort &tPort = g_atOsdPort[nPort];
    CAutoLock tGuard(&g_atOsdLock[nPort]);
    if (pbyBmp == nullptr || nLen < 54) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD bmp width %d & height %d", 0, 0);
        return -1;
    }
    const uint32_t u32W = OsdLe32(pbyBmp + 18);
    const uint32_t u32H = OsdLe32(pbyBmp + 22);
    // A top-down bitmap has a negative height. Read as unsigned it is at least 2147483648, so the
    // height limit refuses it.
    if (u32W > kOsdMaxBmpWidth || u32H > kOsdMaxBmpHeight || !OsdBmpWhole(pbyBmp, nLen)) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD bmp width %d & height %d", int(u32W), int(u32H));
        return -1;
    }
    if (tPort.nWidth <= 0 || tPort.nHeight <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD CreateRegion need width & height");
        return -1;
    }
    int nIndex = 0;
    // The first free slot is taken, and VX_OSD_ProcessEx blends in slot order. If region 1 of 0, 1
    // and 2 is destroyed, the next one created becomes 1 again and is blended before 2, not last.
    while (nIndex < VX_OSD_MAX_REGIONS && tPort.atRegion[nIndex].bInUse) {
        nIndex++;
    }
    if (nIndex == VX_OSD_MAX_REGIONS) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "osd CreateRegion can not find available resource\n");
        return -2;
    }
    TOsdRegion &t = tPort.atRegion[nIndex];
    t.bInUse = true;
    t.nIndex = nIndex;
    // Turns the scale round and uses just the low 8 bits: 255 gives 0, 55 gives 200, and 256
    // counts as 0 and gives 255.
    t.byTrans = uint8_t(255 - (nTransparency & 0xff));
    if (!OsdRegionBuffers(t, nLen)) {
        OsdFreeRegion(t);
        return 6;
    }
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "open osd index %d yuvbuffer %p alpha buffer %p  beta buffer %p\n", nIndex,
                static_cast<void *>(t.pbyBuf), static_cast<void *>(t.pbyBuf + t.uBufLen / 2),
                static_cast<void *>(t.pbyBuf + t.uBufLen));
    t.pbyBmp = pbyBmp;
    t.nBmpLen = nLen;
    const int nRet = OsdInitLogo(tPort, t, nTop, nLeft);
    if (nRet != 0) {
        OsdFreeRegion(t);
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "osd CreateRegion initLogoInfo ret 0x%x\n", unsigned(nRet));
        return -3;
    }
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "osd CreateRegion initLogoInfo get index %d\n", nIndex);
    return nIndex;
}

int VX_OSD_CreateRegion(unsigned nPort, uint8_t *pbyBmp, int nLen, int nTop, int nLeft)
{
    // 255 makes byTrans 0, so the region is converted and blended with the plain kinds.
    return VX_OSD_CreateRegionEx(nPort, pbyBmp, nLen, nTop, nLeft, 255);
}

// Replaces bitmap and position but keeps the transparency given at creation, as byTrans is not
// touched.
int VX_OSD_UpdateRegion(unsigned nPort, unsigned nRegion, uint8_t *pbyBmp, int nLen, int nTop, int nLeft)
{
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "OSD UpdateRegion index %d\n", int(nRegion));
    if (!OsdPortOk(nPort)) {
        return 8;
    }
    if (nRegion >= VX_OSD_MAX_REGIONS) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "%s index %d invalid\n", "VX_OSD_UpdateRegion", int(nRegion));
        return 33;
    }
    TOsdPort &tPort = g_atOsdPort[nPort];
    CAutoLock tGuard(&g_atOsdLock[nPort]);
    TOsdRegion &t = tPort.atRegion[nRegion];
    if (t.hBlend == nullptr || !t.bInUse) {
        RdxPrintLog(RDX_LOG_WARN, kOsdLog, "OSD UpdateRegion index %d, not used\n", int(nRegion));
        return 2;
    }
    // Refused before the old unit closes, so that a bad bitmap leaves the region as it was.
    if (!OsdBmpWhole(pbyBmp, nLen) || OsdLe32(pbyBmp + 18) > kOsdMaxBmpWidth ||
        OsdLe32(pbyBmp + 22) > kOsdMaxBmpHeight) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD bmp width %d & height %d", pbyBmp ? int(OsdLe32(pbyBmp + 18)) : 0,
                    pbyBmp ? int(OsdLe32(pbyBmp + 22)) : 0);
        return 1;
    }
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "osd update region,image unit close");
    // The old unit must be closed before OsdRegionBuffers, which may free the block its planes lie
    // in. If the close fails, the region keeps its handle and its old picture.
    const int nClose = ImageUnitClose(t.hBlend);
    if (nClose != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "UpdateRegion(ImageUnitClose) error 0x%x\n", unsigned(nClose));
        return 4;
    }
    t.hBlend = nullptr;
    if (!OsdRegionBuffers(t, nLen)) {
        // Without a block the region is given up: its index is free again and may go to the next
        // region created.
        OsdFreeRegion(t);
        return 6;
    }
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "osd index %d yuvbuffer %p alpha buffer %p  beta buffer %p\n", int(nRegion),
                static_cast<void *>(t.pbyBuf), static_cast<void *>(t.pbyBuf + t.uBufLen / 2),
                static_cast<void *>(t.pbyBuf + t.uBufLen));
    t.pbyBmp = pbyBmp;
    t.nBmpLen = nLen;
    const int nRet = OsdInitLogo(tPort, t, nTop, nLeft);
    // Unlike the failed allocation above, this leaves the slot in use without a blending unit.
    // Pictures skip it, further updates return 2, and VX_OSD_DestroyRegion gives it back.
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "UpdateRegion(initLogoInfo) id:%d error 0x%x\n", int(nRegion),
                    unsigned(nRet));
        return nRet;
    }
    return 0;
}

int VX_OSD_DestroyRegion(unsigned nPort, unsigned nRegion)
{
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "OSD DestroyRegion index  %d \n", int(nRegion));
    if (!OsdPortOk(nPort)) {
        return 8;
    }
    if (nRegion >= VX_OSD_MAX_REGIONS) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "%s index %d invalid\n", "VX_OSD_DestroyRegion", int(nRegion));
        return 33;
    }
    CAutoLock tGuard(&g_atOsdLock[nPort]);
    TOsdRegion &t = g_atOsdPort[nPort].atRegion[nRegion];
    if (!t.bInUse) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD index %d not used\n", int(nRegion));
        return 2;
    }
    RdxPrintLog(RDX_LOG_WARN, kOsdLog, "osd destroy region,image unit close");
    // A region whose last update failed has no unit to close and is simply released.
    const int nRet = t.hBlend != nullptr ? ImageUnitClose(t.hBlend) : 0;
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "OSD DestroyRegion index  %d failed ,ret 0x%x \n", int(nRegion),
                    unsigned(nRet));
        return 0;
    }
    OsdFreeRegion(t);
    RdxPrintLog(RDX_LOG_INFO, kOsdLog, "OSD DestroyRegion index  %d succ \n", int(nRegion));
    return 0;
}

// Blends the port's regions into one picture in place, or into the port's I420 copy for RGB and
// YUY2. The port's lock is held throughout, so no region can be changed or destroyed in the middle
// of a blend.
int VX_OSD_ProcessEx(unsigned nPort, TVEncFrame *ptFrame, TVxOsdPlanes *ptPlanes)
{
    if (!OsdPortOk(nPort)) {
        return 8;
    }
    if (ptFrame == nullptr || ptFrame->pbyData == nullptr) {
        return 36;
    }
    TOsdPort &tPort = g_atOsdPort[nPort];
    CAutoLock tGuard(&g_atOsdLock[nPort]);
    bool bAny = false;
    for (const TOsdRegion &t : tPort.atRegion) {
        bAny = bAny || t.bInUse;
    }
    // With no region in use the frame is left as it came, so an RGB or YUY2 picture is not
    // converted either. The caller has to read the pixel type from the frame afterwards.
    if (!bAny) {
        return 0;
    }
    if (tPort.nLayout == VX_OSD_RGB24 || tPort.nLayout == VX_OSD_RGB32 || tPort.nLayout == VX_OSD_YUY2) {
        const int nRet = OsdToI420(nPort, tPort, ptFrame);
        if (nRet != 0) {
            return nRet;
        }
        ptPlanes = nullptr; // the planes now lie in the port's own buffer
    }
    const int nW = tPort.nWidth;
    const int nH = tPort.nHeight;
    uint8_t *pbyY = ptFrame->pbyData;
    // Planes the caller does not name are taken to follow the luma without padding. At 1280 by
    // 720, U starts at 921600 and V at 921600 + 230400 = 1152000. Each of the two pointers may be
    // missing on its own.
    uint8_t *pbyU = ptPlanes != nullptr && ptPlanes->pbyU != nullptr ? ptPlanes->pbyU : pbyY + size_t(nW) * size_t(nH);
    uint8_t *pbyV = ptPlanes != nullptr && ptPlanes->pbyV != nullptr ? ptPlanes->pbyV
                                                                      : pbyU + size_t(nW) * size_t(nH) / 4;
    int nResult = 0;
    for (int i = 0; i < VX_OSD_MAX_REGIONS; i++) {
        TOsdRegion &t = tPort.atRegion[i];
        if (!t.bInUse || t.hBlend == nullptr) {
            continue;
        }
        RdxPrintLog(RDX_LOG_INFO, kOsdLog, "Logo Process:%d yuv:%p,u:%p,v:%p,osd[w:%d,h:%d],type:%d", i,
                    static_cast<void *>(pbyY), static_cast<void *>(pbyU), static_cast<void *>(pbyV), nW, nH,
                    tPort.nWorkLayout);
        OsdDump(t, tPort.nWorkLayout, pbyY, pbyU, pbyV, nW, nH);
        TVxImgPlanes tPlanes{pbyY, pbyU, pbyV};
        const int nRet = ImageUnitProcess(t.hBlend, &tPlanes, nullptr);
        nResult = 0;
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kOsdLog, "Logo Process Error errorCode[ 0x%x ], index %d\n", unsigned(nRet), i);
            nResult = 4;
        }
        OsdDump(t, tPort.nWorkLayout, pbyY, pbyU, pbyV, nW, nH);
    }
    return nResult;
}

int VX_OSD_Process(unsigned nPort, TVEncFrame *ptFrame) { return VX_OSD_ProcessEx(nPort, ptFrame, nullptr); }

int rdxosdhelp(void)
{
    UlxPrintf(TRUE, FALSE, "rdxosdall() -- query the state of all OSD ports\n");
    return 0;
}

int rdxosdsave(unsigned nPort, unsigned nRegion, const char *szPath)
{
    if (!OsdPortOk(nPort)) {
        return 8;
    }
    if (nRegion >= VX_OSD_MAX_REGIONS || szPath == nullptr) {
        return 33;
    }
    // The region need not exist yet: creating one leaves pDump alone, so a dump armed beforehand
    // catches its first blend.
    CAutoLock tGuard(&g_atOsdLock[nPort]);
    TOsdRegion &t = g_atOsdPort[nPort].atRegion[nRegion];
    // A dump still waiting is closed and replaced by the new one.
    if (t.pDump != nullptr) {
        fclose(t.pDump);
    }
    t.nDumpCount = 0;
    t.pDump = fopen(szPath, "wb");
    if (t.pDump == nullptr) {
        UlxPrintf(TRUE, FALSE, "[%d[%d]] open: %s fail\n", int(nPort), int(nRegion), szPath);
        return 13;
    }
    return 0;
}

int rdxosdall(void)
{
    // Free ports are listed as well, with the size and layout of their last use.
    for (unsigned n = 0; n < VX_OSD_MAX_PORTS; n++) {
        TOsdPort &tPort = g_atOsdPort[n];
        UlxPrintf(TRUE, FALSE, "[%d]back: %d*%d; type: %d; rgb: %d\n", int(n), tPort.nWidth, tPort.nHeight,
                  tPort.nWorkLayout, tPort.nLayout);
        CAutoLock tGuard(&g_atOsdLock[n]);
        for (const TOsdRegion &t : tPort.atRegion) {
            if (t.bInUse) {
                UlxPrintf(TRUE, FALSE, "\t index: %d, handle:0X%lX logo:(%d,%d)(%d,%d)\n", t.nIndex,
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t.hBlend)), t.tLogo.l32Left,
                          t.tLogo.l32Top, t.tLogo.l32LogoWidth, t.tLogo.l32LogoHeight);
            }
        }
    }
    return 0;
}
