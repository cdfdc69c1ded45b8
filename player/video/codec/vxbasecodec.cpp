/*
 * Holds the settings of a port's decoder, checks whether memory suffices for decoding, and passes
 * post-processing calls on to the object in m_pVpp. The decode, output and vsync methods here do
 * nothing and return 0. SetParam and SetVppParam compare new settings with the stored ones and
 * skip the work when nothing changed. VppProcess reaches the processor only after SetVppParam has
 * switched it on; a successful VppClose switches it off and clears the stored settings, so the
 * earlier ones count as new again.
 */
#include "video/codec/vxbasecodec.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "rdxlog.h"

namespace {
const char kLogModule[] = "VxCodec";
const int64_t kMB = 1024 * 1024;
const int64_t kBlock = 13 * kMB;

// A value in kB from a "Name:   123 kB" file; -1 when missing.
int64_t ProcKB(const char *szFile, const std::string &sName)
{
    std::ifstream t(szFile);
    std::string sLine;
    while (std::getline(t, sLine)) {
        if (sLine.compare(0, sName.size(), sName) == 0) {
            // The name includes its colon, so a longer name with the same beginning cannot match.
            // strtoll skips the padding and stops at the unit.
            return strtoll(sLine.c_str() + sName.size(), nullptr, 10);
        }
    }
    return -1;
}
}  // namespace

// Counted in 13 MB blocks: 1920 x 1080 is 2073600 pixels, below the threshold, and needs 8 blocks
// or 104 MB; 1920 x 1088 reaches it and needs 23 blocks or 299 MB.
int VxCodecNeedMB(int nPixels)
{
    return static_cast<int>((nPixels < 2088960 ? 8 : 23) * kBlock / kMB);
}

// The stored post-processing settings and flags start at zero, so a first SetVppParam with all
// zeros is already reported as unchanged.
CVxBaseCodec::CVxBaseCodec()
    : m_nPort(-1), m_nWidth(0), m_nHeight(0), m_nMediaType(255), m_nKind(VX_CODEC_HW), m_nOutputMode(1),
      m_hWnd(nullptr), m_pfDecCallBack(nullptr), m_pDecContext(nullptr), m_anModuSettings(), m_nModuFlags(0),
      m_anVppSettings(), m_nVppFlags(0), m_pVpp(nullptr), m_bVppActive(0), m_bDiscontinuity(1), m_nLastFrameID(0),
      m_nBackBufferLimit(0), m_bSecondaryAdapter(0), m_nMultiThread(0), m_nThreadNum(0), m_nAppliedMultiThread(0),
      m_nAppliedThreadNum(0), m_bThreadSet(0)
{
}

CVxBaseCodec::~CVxBaseCodec()
{
    m_nWidth = 0;
    m_nHeight = 0;
    m_nMediaType = 255;
    m_pfDecCallBack = nullptr;
    m_pDecContext = nullptr;
}

// nKind alone decides what pRecord is cast to: an open record for 0, one 32-bit integer for 4, two
// for 5. A record of the wrong type cannot be detected here.
int CVxBaseCodec::SetParam(int nKind, void *pRecord)
{
    switch (nKind) {
    case 0: {
        const TVxCodecOpenParam *p = static_cast<const TVxCodecOpenParam *>(pRecord);
        if (p == nullptr || p->pnModuSettings == nullptr) {
            return VX_CODEC_NULL;
        }
        if (p->nOutputMode == m_nOutputMode && p->hWnd == m_hWnd && p->nModuFlags == m_nModuFlags &&
            memcmp(p->pnModuSettings, m_anModuSettings, sizeof(m_anModuSettings)) == 0) {
            return VX_CODEC_OK;
        }
        // Needs the old flags, so it must come before they are overwritten below. Only a change
        // from off to on raises the mark; conversion that was already on leaves it alone.
        if ((m_nModuFlags & VX_MODU_FRC) == 0 && (p->nModuFlags & VX_MODU_FRC) != 0) {
            m_bDiscontinuity = 1;  // conversion starts afresh
        }
        m_nOutputMode = p->nOutputMode;
        m_hWnd = p->hWnd;
        memcpy(m_anModuSettings, p->pnModuSettings, sizeof(m_anModuSettings));
        m_nModuFlags = p->nModuFlags;
        return VX_CODEC_OK;
    }
    case 4:
        if (pRecord == nullptr) {
            return VX_CODEC_NULL;
        }
        m_nBackBufferLimit = *static_cast<const int32_t *>(pRecord);
        return VX_CODEC_OK;
    case 5: {
        if (pRecord == nullptr) {
            return VX_CODEC_NULL;
        }
        const int32_t *pn = static_cast<const int32_t *>(pRecord);
        // Only the request is stored; the separate applied values stay as they are.
        m_nMultiThread = pn[0];
        m_nThreadNum = pn[1];
        m_bThreadSet = 1;
        return VX_CODEC_OK;
    }
    default:
        return VX_CODEC_BAD_KIND;
    }
}

int CVxBaseCodec::VideoDecodeProcess(tagRawData *, int) { return 0; }
int CVxBaseCodec::GetOutputFrame(int, __tVXFrameInfo *) { return 0; }

// On a 64-bit system the free address space is never the limit: what the
// machine can still give is, or the process's address-space limit when set.
int CVxBaseCodec::TestMalloc(int nPixels, int nErrorCode)
{
    const int nNeedMB = VxCodecNeedMB(nPixels);
    const int64_t nAvailKB = ProcKB("/proc/meminfo", "MemAvailable:");
    if (nAvailKB >= 0) {
        const int64_t nSwapKB = ProcKB("/proc/meminfo", "SwapFree:");
        int64_t nTotal = ProcKB("/proc/meminfo", "MemTotal:") / 1024;
        int64_t nAvail = nAvailKB / 1024;
        struct rlimit tLimit {};
        if (getrlimit(RLIMIT_AS, &tLimit) == 0 && tLimit.rlim_cur != RLIM_INFINITY) {
            const int64_t nUsed = ProcKB("/proc/self/status", "VmSize:") / 1024;
            const int64_t nLimit = static_cast<int64_t>(tLimit.rlim_cur / kMB);
            nTotal = nLimit;
            // With a 4096 MB limit and 3900 MB in use, 196 MB remain, so a need of 299 MB fails
            // even when the machine has 8000 MB available.
            nAvail = std::min(nAvail, nLimit - nUsed);
        }
        RdxPrintLog(RDX_LOG_WARN, kLogModule,
                    "[%d]<%s> ullAvailPageFile: %lld; ullTotalVirtual:%lld; ullAvailVirtual:%lld; "
                    "nDecodeNeedVirtual: %d\n",
                    m_nPort, __func__, static_cast<long long>((nAvailKB + std::max<int64_t>(nSwapKB, 0)) / 1024),
                    static_cast<long long>(nTotal), static_cast<long long>(nAvail), nNeedMB);
        return nAvail >= nNeedMB ? 0 : nErrorCode;
    }
    // Reached only when MemAvailable cannot be read. The need is then tried out with real
    // allocations, all held at once so that they add up; the array fits the larger case of 23
    // blocks.
    const int nBlocks = static_cast<int>(nNeedMB * kMB / kBlock);
    void *apBlock[23] = {};
    int nResult = 0;
    for (int i = 0; i < nBlocks; ++i) {
        apBlock[i] = malloc(static_cast<size_t>(kBlock));
        if (apBlock[i] == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> malloc %d*%dM fail buf[%d]%d", m_nPort, __func__, 13,
                        nBlocks, i, errno);
            nResult = nErrorCode;
            break;
        }
    }
    // Entries never allocated are still null, which free accepts, so an early break needs no
    // special handling.
    for (void *p : apBlock) {
        free(p);
    }
    return nResult;
}

// The caller's array must be at least as long as m_anVppSettings, because the comparison and the
// copy both use that size.
int CVxBaseCodec::SetVppParam(int *pnSettings, int nFlags, void *pRecord)
{
    if (pnSettings == nullptr) {
        return VX_CODEC_NULL;
    }
    if (nFlags == m_nVppFlags && memcmp(pnSettings, m_anVppSettings, sizeof(m_anVppSettings)) == 0) {
        return VX_CODEC_VPP_SAME;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> nmoduflag: %d; %d-%d-%d-%d; record moduflag: %d; %d-%d-%d-%d",
                m_nPort, __func__, nFlags, pnSettings[0], pnSettings[1], pnSettings[2], pnSettings[3], m_nVppFlags,
                m_anVppSettings[0], m_anVppSettings[1], m_anVppSettings[2], m_anVppSettings[3]);
    // The old settings stay stored, but the flags are replaced, so a later call that switches a
    // module on cannot be mistaken for an unchanged one.
    if ((nFlags & VX_MODU_ALL) == 0) {
        m_bVppActive = 0;
        m_nVppFlags = nFlags;
        return VX_CODEC_OK;
    }
    m_bVppActive = 1;
    // On failure nothing is recorded, so the same settings are tried again on the next call.
    // Without a processor they are recorded all the same, and VppProcess then reports
    // VX_CODEC_NO_VPP.
    if (m_pVpp != nullptr && m_pVpp->VppSetParam(m_nPort, pRecord) != 0) {
        m_bVppActive = 0;
        return m_pVpp->VppClose();
    }
    memcpy(m_anVppSettings, pnSettings, sizeof(m_anVppSettings));
    m_nVppFlags = nFlags;
    return VX_CODEC_OK;
}

// A return of 0 can also mean that processing is off and the picture was left untouched.
int CVxBaseCodec::VppProcess(void *pSurface, __tVXFrameInfo *pFrame, int nDiscard)
{
    if (!m_bVppActive) {
        return 0;
    }
    if (m_pVpp == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> pVppProcess null", m_nPort, __func__);
        return VX_CODEC_NO_VPP;
    }
    return m_pVpp->VppProcess(pSurface, pFrame, nDiscard);
}

int CVxBaseCodec::ReSetVppParam(void *pValue)
{
    if (m_pVpp == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> pVppProcess null", m_nPort, __func__);
        return VX_CODEC_NO_VPP;
    }
    const int nResult = m_pVpp->VppReSetParam(pValue);
    if (nResult == 0) {
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> VppReSetParam fail: %d", m_nPort, __func__, nResult);
    // A failed reset closes the processor, and the caller receives the result of that close rather
    // than the reset's error.
    const int nClose = m_pVpp->VppClose();
    if (nClose != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> VppClose fail: %d", m_nPort, __func__, nClose);
    }
    return nClose;
}

int CVxBaseCodec::VppClose()
{
    if (m_pVpp == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> pVppProcess null", m_nPort, __func__);
        return VX_CODEC_NO_VPP;
    }
    // Cleared before the close, so even when that fails VppProcess no longer calls the processor.
    // The stored settings are wiped only on success.
    m_bVppActive = 0;
    const int nResult = m_pVpp->VppClose();
    if (nResult != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> VppClose fail: %d", m_nPort, __func__, nResult);
        return nResult;
    }
    memset(m_anVppSettings, 0, sizeof(m_anVppSettings));
    m_nVppFlags = 0;
    memset(m_anModuSettings, 0, sizeof(m_anModuSettings));
    m_nModuFlags = 0;
    return 0;
}

int CVxBaseCodec::SetVSync(int) { return 0; }
int CVxBaseCodec::GetVSync() { return 0; }
int CVxBaseCodec::ShowSurfaceStatis() { return 0; }

// Raises the same mark that SetParam sets when frame rate conversion is switched on.
int CVxBaseCodec::SetDiscontinuity()
{
    m_bDiscontinuity = 1;
    return 0;
}

// The context is kept as a bare pointer and not owned, so it must outlive its use by the callback.
int CVxBaseCodec::SetDecCallBack(PFVxDecCallBack pfCallBack, void *pContext)
{
    m_pfDecCallBack = pfCallBack;
    m_pDecContext = pContext;
    return 0;
}

int CVxBaseCodec::SetUseSecondaryAdapter(int nFlag)
{
    m_bSecondaryAdapter = nFlag;
    return 0;
}
