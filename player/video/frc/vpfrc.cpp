/*
 * Makes the picture between two consecutive decoded ones, using a library loaded at run time.
 * VP_Frc_Process keeps one FRAMEFRC per index and decides at each picture whether to open, reset
 * or interpolate; only interpolation fills the caller's planes. The choice rests on the size and
 * id that the previous call left in that record. The library's functions are looked up by name at
 * each call, through the one handle that VX_DLL_LoadComDll publishes. Calls for one index must
 * follow picture order and must not overlap, because the record has no lock.
 */
#include "video/frc/vpfrc.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>

#include <atomic>
#include <new>
#include <string>

#include "core/dllmanage/dllmanage.h"
#include "frcdll.h"
#include "rdxfreq.h"
#include "rdxlog.h"

namespace {
const char kLogModule[] = "VideoFrc";
const int kIndexCount = 64;

// State of one index between calls. It is allocated zeroed, so nOpen is 0 and the first picture
// takes the open path. nMaxWidth and nMaxHeight are the limits passed at open; nWidth, nHeight and
// nLastID describe the last picture given to the library.
struct FRAMEFRC {
    int32_t nOpen;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nMaxWidth;
    int32_t nMaxHeight;
    int32_t nLastID;
    // The library works in this memory, which belongs to the record; OpenMTFruc also reads its
    // result from here.
    alignas(8) uint8_t abyInstance[FRC_INSTANCE_SIZE];
};

// Loaded once for the process and never unloaded, as the instances are.
std::atomic<void *> g_hFrc{nullptr};
FRAMEFRC *g_apFrc[kIndexCount];

// Loads the library if needed before the lookup. Null means either no library or no such symbol.
void *Entry(const char *szName)
{
    if (VX_DLL_LoadComDll() != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<%s> no dll\n", szName);
        return nullptr;
    }
    return dlsym(g_hFrc.load(), szName);
}

int OpenMTFruc(void *pInstance, int nMaxWidth, int nMaxHeight)
{
    if (VX_DLL_LoadComDll() != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<%s> no dll\n", "OpenMTFruc");
        return 44;
    }
    auto pf = reinterpret_cast<PFrcOpen>(Entry("OpenMTFruc"));
    if (pf == nullptr) {
        return 0;
    }
    pf(pInstance, nMaxWidth, nMaxHeight);
    int32_t nResult = 0;
    // The outcome of the open is read from the instance at a fixed offset, not from a return
    // value.
    memcpy(&nResult, static_cast<uint8_t *>(pInstance) + FRC_RESULT_OFFSET, sizeof(nResult));
    return nResult;
}

int ResetMTFruc(void *pInstance, int nWidth, int nHeight, const uint8_t *pPicture, uint8_t *pMVector)
{
    auto pf = reinterpret_cast<PFrcReset>(Entry("ResetMTFruc"));
    if (pf != nullptr) {
        pf(pInstance, nWidth, nHeight, pPicture, pMVector);
    }
    return g_hFrc.load() != nullptr ? 0 : 44;
}

int CloseMTFruc(void *pInstance)
{
    auto pf = reinterpret_cast<PFrcClose>(Entry("CloseMTFruc"));
    if (pf != nullptr) {
        pf(pInstance);
    }
    return g_hFrc.load() != nullptr ? 0 : 44;
}

int GetMultiFrame(void *pInstance, const uint8_t *pPicture, uint8_t *pY, uint8_t *pU, uint8_t *pV,
                  uint8_t *pMVector, int nYPitch, int nUPitch, int nVPitch)
{
    auto pf = reinterpret_cast<PFrcGetMultiFrame>(Entry("GetMultiFrame"));
    if (pf != nullptr) {
        // The timer lives for this block only, so it spans just the library call.
        CMfxDecFrequency tTimer("GetMultiFrame", 0, 175, 0, 15, 0);
        pf(pInstance, pPicture, pY, pU, pV, pMVector, nYPitch, nUPitch, nVPitch);
    }
    return g_hFrc.load() != nullptr ? 0 : 44;
}
}  // namespace

// A failed load is not remembered: each later call tries dlopen again, and logs again if it fails.
int VX_DLL_LoadComDll(void)
{
    if (g_hFrc.load() != nullptr) {
        return 0;
    }
    const std::string sPath = GetDllManageDirectory() + "/libFRC_DLL.so";
    void *h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<%s> load frc.dll fail %d\n", "VX_DLL_LoadComDll", errno);
        return 44;
    }
    void *hOld = nullptr;
    // Two threads may both get here. The exchange succeeds only while the handle is still null;
    // the loser gives back its extra dlopen reference, and the winner's keeps the library mapped.
    if (!g_hFrc.compare_exchange_strong(hOld, h)) {
        dlclose(h);  // another decoder was first
    }
    return 0;
}

int VP_Frc_Process(int nIndex, __tVXFrameInfo *pPicture, uint8_t *pY, int nYPitch, uint8_t *pU, int nUPitch,
                   uint8_t *pV, int nVPitch, uint8_t *pMVector, int bDiscontinuity)
{
    if (nIndex < 0 || nIndex >= kIndexCount) {
        return 32;
    }
    if (VX_DLL_LoadComDll() != 0) {
        return 44;
    }
    FRAMEFRC *p = g_apFrc[nIndex];
    if (p == nullptr) {
        p = new (std::nothrow) FRAMEFRC();
        if (p == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> malloc FRAMEFRC fail\n", nIndex, __func__);
            return 6;
        }
        p->nMaxWidth = 1920;
        p->nMaxHeight = 1088;
        g_apFrc[nIndex] = p;
    }
    const int nWidth = pPicture->wWidth;
    const int nHeight = pPicture->wHeight;
    // Either dimension over its limit forces a new open. With the first limits of 1920 x 1088, a
    // 2560 x 1440 picture closes the instance and falls into the open branch below, while 640 x
    // 360 only resets.
    if (nWidth > p->nMaxWidth || nHeight > p->nMaxHeight) {
        p->nMaxWidth = nWidth;
        p->nMaxHeight = nHeight;
        if (p->nOpen != 0) {
            CloseMTFruc(p->abyInstance);
            p->nOpen = 0;
        }
    }
    if (p->nOpen == 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> OpenMTFruc\n", nIndex, __func__);
        const int nRet = OpenMTFruc(p->abyInstance, p->nMaxWidth, p->nMaxHeight);
        if (nRet != 0) {
            // nOpen stays 0 here, so the next picture tries the open again.
            return nRet;
        }
        p->nOpen = 1;
        p->nWidth = nWidth;
        p->nHeight = nHeight;
        p->nLastID = pPicture->nFrameID;
        ResetMTFruc(p->abyInstance, nWidth, nHeight, pPicture->pData, pMVector);
        return VP_FRC_NO_PICTURE;
    }
    // After id 2, id 3 at the same size interpolates; id 4, another size or a discontinuity goes
    // on to the reset, which makes this picture the first of a new pair.
    if (nWidth == p->nWidth && nHeight == p->nHeight && bDiscontinuity != 1 && pPicture->nFrameID == p->nLastID + 1) {
        GetMultiFrame(p->abyInstance, pPicture->pData, pY, pU, pV, pMVector, nYPitch, nUPitch, nVPitch);
        p->nLastID = pPicture->nFrameID;
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s> GetMultiFrame: id:%d; wid: %d;hei: %d", nIndex, __func__,
                    pPicture->nFrameID, nWidth, nHeight);
        return 0;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> ResetMTFruc\n", nIndex, __func__);
    ResetMTFruc(p->abyInstance, nWidth, nHeight, pPicture->pData, pMVector);
    p->nWidth = nWidth;
    p->nHeight = nHeight;
    p->nLastID = pPicture->nFrameID;
    return VP_FRC_NO_PICTURE;
}
