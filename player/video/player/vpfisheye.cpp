// A player's fisheye correction: the open parameters, the library's life
// cycle and the view presets. The library calls back on its own thread, so
// the state here has a lock of its own, and the library is destroyed outside
// it: destroying waits for that thread, which may be waiting for the lock.
#include <stdlib.h>
#include <string.h>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "video/player/vidplyer.h"
#include "video/player/vpplayerlog.h"

namespace {
int FecLogHandle(void *h)
{
    return h != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(h)) : -1;
}
}  // namespace

int CVidPlyer::FecCheckParam(const TFECParam *pParam) const
{
    const int nWnd = FecAlgWindows(pParam->nInstallType, pParam->nDisplayType);
    if (nWnd == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> param fail, install:%d, display: %d", m_nNumber, "FEC_Param",
                    pParam->nInstallType, pParam->nDisplayType);
        return VP_BAD_VALUE;
    }
    if (pParam->nWndNum != nWnd) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> wnd num: %d, %d", m_nNumber, "FEC_Param", pParam->nWndNum, nWnd);
        return VP_BAD_VALUE;
    }
    return VP_OK;
}

int CVidPlyer::FecStorePtz(const TFECPtzParam *pPtz)
{
    m_tFecPtz.nDrawPoint = pPtz->nDrawPoint;
    for (int i = 0; i < m_tFecParam.nWndNum && i < VP_FEC_VIEWS; ++i) {
        if (pPtz->anCmdType[i] != m_tFecPtz.anCmdType[i] ||
            memcmp(&pPtz->atInfo[i], &m_tFecPtz.atInfo[i], sizeof(pPtz->atInfo[i])) != 0) {
            m_tFecPtz.anCmdType[i] = pPtz->anCmdType[i];
            m_tFecPtz.atInfo[i] = pPtz->atInfo[i];
            m_nFecPresetView = i;
            break;  // one preset per call
        }
    }
    if (memcmp(pPtz->atOffset, m_tFecPtz.atOffset, sizeof(pPtz->atOffset)) != 0) {
        memcpy(m_tFecPtz.atOffset, pPtz->atOffset, sizeof(pPtz->atOffset));
    }
    return VP_OK;
}

int CVidPlyer::FecApplyPreset(TFECPtzParam *pPtzOut)
{
    const int v = m_nFecPresetView;
    if (v < 0) {
        return VP_OK;
    }
    RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s>[%d] fisheye represet num: %d m_nFecHandle %d", m_nNumber,
                "FEC_Preset", v, m_tFecPtz.anCmdType[v], m_nFecHandle);
    const int nRet = fisheye_alg_set_preset(m_hFec, v, m_tFecPtz.anCmdType[v], &m_tFecPtz.atInfo[v]);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s>[%d] fisheye_alg_set_preset fail: %d", m_nNumber, "FEC_Preset", v,
                    nRet);
    } else {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s>[%d] fisheye_alg_set_preset SUCCESS", m_nNumber, "FEC_Preset", v);
    }
    if (pPtzOut != nullptr && m_tFecPtz.anCmdType[v] == FEC_PRESET_GET) {
        pPtzOut->atInfo[v] = m_tFecPtz.atInfo[v];
    }
    m_tFecPtz.anCmdType[v] = 0;
    m_nFecPresetView = -1;
    return nRet;
}

int CVidPlyer::FecOpen(const TFECParam *pParam, const TFECPtzParam *pPtz)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    if (m_bFecEnabled) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> already open: %d, fec: %d", m_nNumber, "FEC_Open", m_nFecOwner,
                    m_nFecHandle);
        return VP_FEC_NOT_OPEN;
    }
    if (pParam == nullptr) {
        return VP_NULL;
    }
    const int nCheck = FecCheckParam(pParam);
    if (nCheck != VP_OK) {
        return nCheck;
    }
    if (memcmp(pParam->ahWnd, m_tFecParam.ahWnd, sizeof(pParam->ahWnd)) != 0) {
        m_bFecRebuild = true;
    }
    m_tFecParam = *pParam;
    if (pPtz != nullptr) {
        FecStorePtz(pPtz);
    }
    void *h = nullptr;
    const int nRet = fisheye_alg_create(&h);
    if (nRet != 0 || h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> line %d fisheye_alg_create fail: %d", m_nNumber, "FEC_Open",
                    __LINE__, nRet);
        return VP_FEC_CREATE_FAIL;
    }
    m_hFec = h;
    m_nFecHandle = FecLogHandle(h);
    RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s> line %d fisheye_alg_create SUCCESS: %d m_nFecHandle %d", m_nNumber,
                "FEC_Open", __LINE__, nRet, m_nFecHandle);
    m_nFecOwner = m_nNumber;
    m_bFecEnabled = true;
    return VP_OK;
}

int CVidPlyer::FecCallBack(PFVXVPFecCallBack pfCallBack, void *pUser)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    m_pfFecCallBack = pfCallBack;
    m_pFecUser = pUser;
    return VP_OK;
}

#define VP_FEC_REQUIRE_OPEN(szWho)                                                                                 \
    do {                                                                                                           \
        if (!m_bFecEnabled || m_nFecOwner != m_nNumber) {                                                          \
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> not fec open: %d, %d", m_nNumber, szWho, m_bFecEnabled, \
                        m_nFecOwner);                                                                              \
            return VP_FEC_NOT_OPEN;                                                                                \
        }                                                                                                          \
    } while (0)

int CVidPlyer::FecSetParam(const TFECParam *pParam, TFECPtzParam *pPtz)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    VP_FEC_REQUIRE_OPEN("FEC_SetParam");
    if (pParam != nullptr) {
        const TPortWnd *w = pParam->ahWnd;
        RdxPrintLog(RDX_LOG_WARN, kVpMod,
                    "[%d]<%s> instal: %d, display: %d, num: %d to %d, %d, %d, hwd: %lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx",
                    m_nNumber, "FEC_SetParam", m_tFecParam.nInstallType, m_tFecParam.nDisplayType,
                    m_tFecParam.nWndNum, pParam->nInstallType, pParam->nDisplayType, pParam->nWndNum, w[0], w[1], w[2],
                    w[3], w[4], w[5], w[6], w[7], w[8]);
        const int nCheck = FecCheckParam(pParam);
        if (nCheck != VP_OK) {
            return nCheck;
        }
        if (memcmp(pParam->ahWnd, m_tFecParam.ahWnd, sizeof(pParam->ahWnd)) != 0) {
            m_bFecRebuild = true;
        }
        if (pParam->nInstallType != m_tFecParam.nInstallType || pParam->nDisplayType != m_tFecParam.nDisplayType) {
            m_bFecReinit = true;
        }
        m_tFecParam = *pParam;
    }
    if (pPtz == nullptr) {
        return VP_OK;
    }
    RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> ptz point: %d, type: %d to %d, %d", m_nNumber, "FEC_SetParam",
                m_tFecPtz.nDrawPoint, m_tFecPtz.anCmdType[0], pPtz->nDrawPoint, pPtz->anCmdType[0]);
    FecStorePtz(pPtz);
    return FecApplyPreset(pPtz);
}

int CVidPlyer::FecGetParam(TFECParam *pParam, TFECPtzParam *pPtz)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    VP_FEC_REQUIRE_OPEN("FEC_GetParam");
    if (pParam != nullptr) {
        *pParam = m_tFecParam;
    }
    if (pPtz != nullptr) {
        *pPtz = m_tFecPtz;
    }
    return VP_OK;
}

int CVidPlyer::FecSnap(int nView, const char *szPath)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    VP_FEC_REQUIRE_OPEN("FEC_Snap");
    const int nRet = fisheye_alg_screenshot(m_hFec, nView, szPath);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s>line %d fisheye_alg_screenshot fail: %d m_nFecHandle %d",
                    m_nNumber, "FEC_Snap", __LINE__, nRet, m_nFecHandle);
    } else {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s>line %d fisheye_alg_screenshot SUCCESS m_nFecHandle %d",
                    m_nNumber, "FEC_Snap", __LINE__, m_nFecHandle);
    }
    return nRet;
}

int CVidPlyer::FecClose()
{
    {
        std::lock_guard<std::mutex> lk(m_mtxFec);
        VP_FEC_REQUIRE_OPEN("FEC_Close");
        if (m_hFec == nullptr) {
            return VP_FEC_NOT_OPEN;
        }
    }
    return FecClear();
}

int CVidPlyer::FecClear()
{
    void *h = nullptr;
    int nHandle = -1;
    {
        std::lock_guard<std::mutex> lk(m_mtxFec);
        h = m_hFec;
        nHandle = m_nFecHandle;
        m_tFecParam = TFECParam();
        m_nFecOwner = -1;
        m_hFec = nullptr;
        m_nFecHandle = -1;
        m_bFecEnabled = m_bFecInit = false;
        m_nFecMain = 0;
        for (TVPFecView &v : m_atFecView) {
            free(v.pBuf);
            free(v.pPoints);
            v = TVPFecView();
        }
        m_pfFecCallBack = nullptr;
        m_pFecUser = nullptr;
    }
    if (h == nullptr) {
        return VP_OK;
    }
    const int nClose = fisheye_alg_close(h, 0);
    RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> fisheye_alg_close: %d m_nFecHandle %d", m_nNumber, "FEC_Close", nClose,
                nHandle);
    const int nRet = fisheye_alg_destroy(h);
    RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> fisheye_alg_destroy: %d m_nFecHandle %d", m_nNumber, "FEC_Close", nRet,
                nHandle);
    return nRet;
}

#undef VP_FEC_REQUIRE_OPEN
