// A player's fisheye correction: the open parameters, the library's life
// cycle and the view presets. The library calls back on its own thread, so
// the state here has a lock of its own, and the library is destroyed outside
// it: destroying waits for that thread, which may be waiting for the lock.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/api/rdxsettings.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "video/player/vidplyer.h"
#include "video/player/vpplayerlog.h"

namespace {
// For log lines only. Where pointers are wider than int the value is cut to its low bits, so it
// must never be turned back into a handle.
int FecLogHandle(void *h)
{
    return h != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(h)) : -1;
}

// A plain function, because the library takes a function pointer and a context. The context is the
// player that FishEyeProc registered with its this pointer, so the player has to outlive the
// library instance; FecClear in the destructor sees to that.
void OnFecAlgView(int nView, const uint8_t *pPicture, int nWidth, int nHeight, const tagFECPoint *pPoints, int nPoints,
                  void *pUser)
{
    if (pUser == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s>[sub%d] context null", -1, "FecFrameCallBack", nView);
        return;
    }
    static_cast<CVidPlyer *>(pUser)->FecFrameCallBack(nView, pPicture, nWidth, nHeight, pPoints, nPoints);
}

// The outline colours of views 0..8 (Y, U, V).
const uint8_t kFecColour[VP_FEC_VIEWS][3] = {
    {0, 0, 0},     {75, 85, 255},  {150, 41, 18}, {29, 255, 107}, {75, 84, 75},
    {226, 0, 149}, {150, 40, 203}, {178, 172, 0}, {105, 214, 237},
};

// Keeps a 1-based position within 1..nSize-1. For a width of 1920, 0 becomes 1 and 1920 becomes
// 1919; the caller subtracts 1, so the index stays inside the row.
int FecClampSample(int64_t n, int nSize)
{
    return static_cast<int>(n < 1 ? 1 : n > nSize - 1 ? nSize - 1 : n);
}
}  // namespace

// FecAlgWindows gives the number of windows that the install and display types call for, and 0 for
// a pair it does not know. The caller's nWndNum must match it exactly, as later loops over the
// windows run up to nWndNum. pParam must not be null.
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

// Takes over the caller's values and marks at most one view for FecApplyPreset. If views 2 and 5
// both differ, view 2 is stored and marked while view 5 keeps its old values. The loop is bounded
// by m_tFecParam.nWndNum, so new parameters must be stored before this is called. The caller holds
// the fisheye lock.
int CVidPlyer::FecStorePtz(const TFECPtzParam *pPtz)
{
    m_tFecPtz.nDrawPoint = pPtz->nDrawPoint;
    for (int i = 0; i < m_tFecParam.nWndNum && i < VP_FEC_VIEWS; ++i) {
        // FecApplyPreset sets the stored command back to 0, so sending the same non-zero command
        // again counts as a change and is carried out again.
        if (pPtz->anCmdType[i] != m_tFecPtz.anCmdType[i] ||
            memcmp(&pPtz->atInfo[i], &m_tFecPtz.atInfo[i], sizeof(pPtz->atInfo[i])) != 0) {
            m_tFecPtz.anCmdType[i] = pPtz->anCmdType[i];
            m_tFecPtz.atInfo[i] = pPtz->atInfo[i];
            m_nFecPresetView = i;
            break;  // one preset per call
        }
    }
    // Offsets need no preset: FishEyeProc passes the stored ones to the library with each picture
    // it processes.
    if (memcmp(pPtz->atOffset, m_tFecPtz.atOffset, sizeof(pPtz->atOffset)) != 0) {
        memcpy(m_tFecPtz.atOffset, pPtz->atOffset, sizeof(pPtz->atOffset));
    }
    return VP_OK;
}

// Sends the one marked preset to the library, -1 meaning that none is waiting. FecSetParam calls
// it at once; a preset stored by FecOpen waits until FishEyeProc has initialised the library. The
// caller holds the fisheye lock.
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
    // For a query, the info block whose address the library was given is copied out to the caller.
    // The command has to be tested here, before it is cleared below.
    if (pPtzOut != nullptr && m_tFecPtz.anCmdType[v] == FEC_PRESET_GET) {
        pPtzOut->atInfo[v] = m_tFecPtz.atInfo[v];
    }
    // The mark is cleared after a failure too, so a refused preset is reported once and not
    // repeated with every picture.
    m_tFecPtz.anCmdType[v] = 0;
    m_nFecPresetView = -1;
    return nRet;
}

// Only creates the library instance and stores the parameters. Callbacks and initialisation wait
// for FishEyeProc, because they need the size of a real picture.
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
    // FecClear blanks the stored window list but leaves the renderers of regions 6 to 14 alone. A
    // different list therefore asks FishEyeProc to drop those left from an earlier session.
    if (memcmp(pParam->ahWnd, m_tFecParam.ahWnd, sizeof(pParam->ahWnd)) != 0) {
        m_bFecRebuild = true;
    }
    // Must come before FecStorePtz, which reads the window count from here.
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

// Accepted whether or not correction is open. FecClear removes the callback, so it has to be set
// again after a close.
int CVidPlyer::FecCallBack(PFVXVPFecCallBack pfCallBack, void *pUser)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    m_pfFecCallBack = pfCallBack;
    m_pFecUser = pUser;
    return VP_OK;
}

// A macro, because it has to return from the method that uses it. That method must return int and
// already hold m_mtxFec, since the owner and the open flag are read here.
#define VP_FEC_REQUIRE_OPEN(szWho)                                                                                 \
    do {                                                                                                           \
        if (!m_bFecEnabled || m_nFecOwner != m_nNumber) {                                                          \
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> not fec open: %d, %d", m_nNumber, szWho, m_bFecEnabled, \
                        m_nFecOwner);                                                                              \
            return VP_FEC_NOT_OPEN;                                                                                \
        }                                                                                                          \
    } while (0)

// Either pointer may be null, and that part is then left as it is. New windows or types are only
// stored and flagged, and FishEyeProc acts on them with the next picture; a preset goes to the
// library at once. Bad parameters end the call before the PTZ part is looked at.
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
        // Both comparisons need the old values, so they come before the assignment. New windows
        // alone only cost the views their renderers, while another install or display type also
        // makes the library start again.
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

// Gives copies of the stored values. A preset that has been carried out shows command 0, because
// FecApplyPreset clears it.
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
    // The library's own code is passed on, so a non-zero result here is not one of the VP_ values.
    return nRet;
}

// The inner block ends the lock before FecClear is called. FecClear takes the same std::mutex,
// which is not recursive, so calling it inside the block would hang.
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

// Works in two steps. Under the lock it takes the handle out of the player, blanks the state and
// frees the view buffers; after that it closes and destroys the instance without the lock. A
// callback that was waiting for the lock then finds m_bFecEnabled false and returns before it
// touches a freed buffer. Without an instance it returns VP_OK, so Delete and the destructor can
// call it at any time.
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
            // Puts null in both pointers and 0 in the capacities, so a second clear frees nothing
            // and InputFecFrame refuses the view.
            v = TVPFecView();
        }
        m_pfFecCallBack = nullptr;
        m_pFecUser = nullptr;
    }
    if (h == nullptr) {
        return VP_OK;
    }
    // Close comes before destroy, and only the result of destroy is returned. The log uses nHandle
    // because the member already says -1.
    const int nClose = fisheye_alg_close(h, 0);
    RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> fisheye_alg_close: %d m_nFecHandle %d", m_nNumber, "FEC_Close", nClose,
                nHandle);
    const int nRet = fisheye_alg_destroy(h);
    RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> fisheye_alg_destroy: %d m_nFecHandle %d", m_nNumber, "FEC_Close", nRet,
                nHandle);
    return nRet;
}

// Called by Delete only, after FecClear. A plain FecClose leaves all of this in place, so presets
// carry over to the next FecOpen.
void CVidPlyer::FecForget()
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    m_tFecPtz = TFECPtzParam();
    m_nFecPresetView = -1;
    m_bFecRebuild = m_bFecReinit = false;
    m_nFecWidth = m_nFecHeight = 0;
    m_nFecFrameRate = 0;
    m_nFecSaveReq = 0;
}

// Brings the library in line with the frame and the stored parameters, then has it process the
// picture. True means that correction is open here, even if this picture could not be processed;
// false means that it is not. The lock is held throughout, so a callback arriving meanwhile on the
// library's thread waits until this returns.
bool CVidPlyer::FishEyeProc(__tVXFrameInfo *pFrame)
{
    std::lock_guard<std::mutex> lk(m_mtxFec);
    if (!m_bFecEnabled || m_nFecOwner != m_nNumber || m_hFec == nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s> fec doesn't open", m_nNumber, "FishEyeProc");
        return false;
    }
    // Only frames of type 0 go to the library. Others still return true, so the views go on
    // showing their latest pictures.
    if (pFrame->dwFrameType != 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s> fisheye: %d; now hw: %d", m_nNumber, "FishEyeProc",
                    m_bFecEnabled, static_cast<int>(pFrame->dwFrameType));
        return true;
    }
    const TFECParam &p = m_tFecParam;
    m_nFecMain = FecAlgHasMain(p.nInstallType, p.nDisplayType);
    m_nFecFrameRate = m_nFrameRate;  // the library's thread reads it under this lock
    const int w = pFrame->wWidth, h = pFrame->wHeight;
    // A new size matters only once the library is initialised: 2048x2048 followed by 1280x1280
    // closes it here and initialises it again below, on the same handle. The first picture after
    // an open skips this unless a change of type is flagged.
    if ((m_bFecInit && (w != m_nFecWidth || h != m_nFecHeight)) || m_bFecReinit) {
        RdxPrintLog(RDX_LOG_WARN, kVpMod, "[%d]<%s> fisheye reset: %d, on: %d, %dx%d to %dx%d m_nFecHandle %d",
                    m_nNumber, "FishEyeProc", m_bFecReinit, m_bFecInit, m_nFecWidth, m_nFecHeight, w, h,
                    m_nFecHandle);
        fisheye_alg_close(m_hFec, 0);
        m_bFecInit = m_bFecReinit = false;
        m_bFecRebuild = true;
    }
    if (m_bFecRebuild) {
        // Regions 6 to 14 are the corrected views. InputFecFrame makes their renderers again,
        // using the windows stored at that time.
        for (int i = VP_PICTURE_REGIONS; i < VP_REGION_MAX; ++i) {
            DestroyRenderer(i);
        }
        m_bFecRebuild = false;
    }
    if (!m_bFecInit) {
        if (w == 0 || h == 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> wid*height %dx%d", m_nNumber, "FishEyeProc", w, h);
            return true;
        }
        // Forgets the pictures of the previous setup, so no view shows an outdated one before the
        // library delivers. The buffers themselves stay and are used again.
        for (TVPFecView &v : m_atFecView) {
            v.tSub = __tVXFrameInfo();
        }
        int nRet = 0;
        // Each window gets its callback before the library is initialised. The first failure ends
        // the loop through its condition.
        for (int i = 0; i < p.nWndNum && nRet == 0; ++i) {
            nRet = fisheye_alg_callback_init(m_hFec, i, reinterpret_cast<void *>(&OnFecAlgView), this);
        }
        if (nRet != 0) {
            const int nClose = fisheye_alg_close(m_hFec, 0);
            RdxPrintLog(RDX_LOG_ERROR, kVpMod,
                        "[%d]<%s> fisheye_alg_callback_init fail: %d, fisheye_alg_close %d  m_nFecHandle %d", m_nNumber,
                        "FishEyeProc", nRet, nClose, m_nFecHandle);
            return true;
        }
        RdxPrintLog(RDX_LOG_WARN, kVpMod,
                    "[%d]<%s> fisheye_alg_init install: %d, display: %d %dx%d to %dx%d m_nFecHandle %d", m_nNumber,
                    "FishEyeProc", p.nInstallType, p.nDisplayType, m_nFecWidth, m_nFecHeight, w, h, m_nFecHandle);
        nRet = fisheye_alg_init(m_hFec, p.nInstallType, p.nDisplayType, w, h);
        // m_bFecInit stays false after a failure, so the next picture of type 0 tries the whole
        // initialisation again.
        if (nRet != 0) {
            const int nClose = fisheye_alg_close(m_hFec, 0);
            RdxPrintLog(RDX_LOG_ERROR, kVpMod,
                        "[%d]<%s> fisheye_alg_init fail: %d, fisheye_alg_close %d m_nFecHandle %d", m_nNumber,
                        "FishEyeProc", nRet, nClose, m_nFecHandle);
            return true;
        }
        m_nFecWidth = w;
        m_nFecHeight = h;
        m_bFecInit = true;
    }
    // Processing makes sense only if there are windows beyond the main view: with one window and
    // m_nFecMain 1 the library is not asked for anything.
    if (p.nWndNum > m_nFecMain) {
        // A waiting preset goes in before the picture, so that this picture is already processed
        // with it.
        FecApplyPreset(nullptr);
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> fisheye_alg_process: %dx%d, num: %d, main: %d m_nFecHandle %d",
                    m_nNumber, "FishEyeProc", w, h, p.nWndNum, m_nFecMain, m_nFecHandle);
        // The library call takes nine offset pointers. With four windows, entries 0 to 3 point at
        // the stored offsets and the other five stay null.
        void *ap[VP_FEC_VIEWS] = {};
        for (int i = 0; i < p.nWndNum && i < VP_FEC_VIEWS; ++i) {
            ap[i] = &m_tFecPtz.atOffset[i];
        }
        const int nRet = fisheye_alg_process(m_hFec, pFrame->pData, w, h, ap[0], ap[1], ap[2], ap[3], ap[4], ap[5],
                                             ap[6], ap[7], ap[8]);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> fisheye_alg_process fail: %d m_nFecHandle %d", m_nNumber,
                        "FishEyeProc", nRet, m_nFecHandle);
        }
    }
    return true;
}

// Gives the user's callback the view, then marks it and keeps a copy for InputFecFrame. The lock
// is taken twice, with the user's callback in between and outside it, so that the callback may
// call the fisheye methods without a deadlock. Correction may be closed during that gap, hence the
// second test of m_bFecEnabled.
void CVidPlyer::FecFrameCallBack(int nView, const uint8_t *pPicture, int nWidth, int nHeight,
                                 const tagFECPoint *pPoints, int nPoints)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s>[sub%d] %d*%d, func: 0x%x", m_nNumber, "FecFrameCallBack", nView, nWidth,
                nHeight, 0);
    if (nView < 0 || nView >= VP_FEC_VIEWS || pPicture == nullptr || nWidth <= 0 || nHeight <= 0) {
        return;
    }
    // The size of an I420 picture, one luma byte per pixel plus two quarter-size chroma planes:
    // 640x480 gives 460800 bytes.
    const uint32_t nLen = static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) * 3 / 2;
    PFVXVPFecCallBack pf;
    void *pUser;
    int nRate;
    {
        std::lock_guard<std::mutex> lk(m_mtxFec);
        if (!m_bFecEnabled) {
            return;  // closed while the library was delivering
        }
        pf = m_pfFecCallBack;
        pUser = m_pFecUser;
        nRate = m_nFecFrameRate;
    }
    __tVXFrameInfo t = {};
    t.pData = const_cast<uint8_t *>(pPicture);
    t.dwDataLen = nLen;
    t.wFrameRate = static_cast<uint16_t>(nRate);
    t.wWidth = static_cast<uint16_t>(nWidth);
    t.wHeight = static_cast<uint16_t>(nHeight);
    t.dwPicFormat = RDX_PIC_I420;
    if (pf != nullptr) {
        pf(nView, &t, const_cast<tagFECPoint *>(pPoints), pUser);
    }
    std::lock_guard<std::mutex> lk(m_mtxFec);
    if (!m_bFecEnabled) {
        return;
    }
    DrawFecPoint(nView, const_cast<uint8_t *>(pPicture), nWidth, nHeight, pPoints, nPoints);
    // A request is served once and then cleared. This view's new picture is not stored yet, so the
    // file for it holds the previous one.
    if (m_nFecSaveReq == 7) {
        FecSaveViews();
        m_nFecSaveReq = 0;
    }
    TVPFecView &v = m_atFecView[nView];
    // nBufCap counts pixels, not bytes: a capacity of 307200 stands for a block of 460800 bytes.
    // Keep both sides of the comparison in the same unit.
    const int nPixels = nWidth * nHeight;
    if (v.nBufCap < nPixels) {
        // The new block is obtained before the old one is freed, so if memory runs out the view
        // keeps its last picture.
        uint8_t *p = static_cast<uint8_t *>(malloc(nLen));
        if (p == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> malloc fail", m_nNumber, "FecFrameCallBack");
            return;
        }
        free(v.pBuf);
        v.pBuf = p;
        v.nBufCap = nPixels;
    }
    memcpy(v.pBuf, pPicture, nLen);
    v.tSub = t;
    // t still points at the library's picture, which may not be used after the return, so the
    // stored frame is pointed at the player's own copy.
    v.tSub.pData = v.pBuf;
    RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d]<%s>[sub%d] quit", m_nNumber, "FecFrameCallBack", nView);
}

// Under the fisheye lock. The library's picture is drawn on in place: it is
// ours until the callback returns.
void CVidPlyer::DrawFecPoint(int nView, uint8_t *pPicture, int nWidth, int nHeight, const tagFECPoint *pPoints,
                             int nPoints)
{
    // Does two things: for a real view it stores the view's points, and for the picture that
    // carries the outlines it draws the stored points of the other views. That picture is the main
    // one, passed as view -1 by FecInputFrame, or view 0 when there is no main view.
    if (nView >= 0) {
        TVPFecView &v = m_atFecView[nView];
        if (m_tFecPtz.nDrawPoint != 1) {
            v.nPoints = 0;
            return;
        }
        if (nPoints > v.nPointCap) {
            // The result goes into a local pointer first: when realloc fails the old block is
            // still valid and still belongs to the view.
            tagFECPoint *p = static_cast<tagFECPoint *>(realloc(v.pPoints, sizeof(tagFECPoint) * nPoints));
            if (p == nullptr) {
                RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> malloc fail", m_nNumber, "DrawFecPoint");
                v.nPoints = 0;
                return;
            }
            v.pPoints = p;
            v.nPointCap = nPoints;
        }
        v.nPoints = pPoints != nullptr && nPoints > 0 ? nPoints : 0;
        if (v.nPoints > 0) {
            memcpy(v.pPoints, pPoints, sizeof(tagFECPoint) * v.nPoints);
        }
    }
    if (m_tFecPtz.nDrawPoint != 1 || !(nView == -1 || (nView == 0 && m_nFecMain == 0))) {
        return;
    }
    // The three planes follow one another. At 640x480, U starts at byte 307200 and V at 384000.
    uint8_t *pY = pPicture, *pU = pY + static_cast<size_t>(nWidth) * nHeight;
    uint8_t *pV = pU + static_cast<size_t>(nWidth / 2) * (nHeight / 2);
    // Without a main view the outlines are drawn on view 0 itself, so its own points are left out
    // and the loop starts at 1.
    for (int k = m_nFecMain != 0 ? 0 : 1; k < VP_FEC_VIEWS; ++k) {
        const TVPFecView &v = m_atFecView[k];
        for (int i = 0; i < v.nPoints; ++i) {
            // Points are given in ten-thousandths of the picture: nX 5000 at a width of 1920 gives
            // position 960, which is column index 959. The product is formed in 64 bits so that it
            // cannot overflow.
            const int c = FecClampSample(int64_t(nWidth) * v.pPoints[i].nX / 10000, nWidth);
            const int r = FecClampSample(int64_t(nHeight) * v.pPoints[i].nY / 10000, nHeight);
            pY[size_t(r - 1) * nWidth + (c - 1)] = kFecColour[k][0];
            // One chroma sample covers two by two pixels, so row and column are halved. At a width
            // of 640, r 241 and c 321 give 120 * 320 + 160 = 38560.
            const size_t nC = size_t((r - 1) / 2) * (nWidth / 2) + (c - 1) / 2;
            pU[nC] = kFecColour[k][1];
            pV[nC] = kFecColour[k][2];
        }
    }
}

// Under the fisheye lock: every view with a picture to "fec[player]view-WxH.yuv".
void CVidPlyer::FecSaveViews()
{
    for (int i = 0; i < VP_FEC_VIEWS; ++i) {
        const __tVXFrameInfo &t = m_atFecView[i].tSub;
        // A view has no picture after a close or a new initialisation until the library delivers
        // one.
        if (t.pData == nullptr) {
            continue;
        }
        char szName[64];
        snprintf(szName, sizeof(szName), "fec[%d]%d-%dx%d.yuv", m_nNumber, i, t.wWidth, t.wHeight);
        const int fd = RdxDebugOpen(szName);
        RdxPrintLog(RDX_LOG_WARN, kVpMod, "<%s>[%d] %s %d %x", "FecSaveViews", i, szName, fd,
                    static_cast<unsigned>(t.dwDataLen));
        if (fd >= 0) {
            const ssize_t n = write(fd, t.pData, t.dwDataLen);
            (void)n;
            close(fd);
        }
    }
}

// Region 6 + view shows the view's latest picture on its window.
int CVidPlyer::InputFecFrame(int nRegion, int nFlag)
{
    // Held until the renderer has taken the picture, because t refers to the buffer that
    // FecFrameCallBack overwrites or replaces on the library's thread. Nothing called from here
    // may take m_mtxFec again.
    std::lock_guard<std::mutex> lk(m_mtxFec);
    __tVXFrameInfo &t = m_atFecView[nRegion - VP_PICTURE_REGIONS].tSub;
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d]<%s>[%d] id: %d; FrameLen:%d,%d*%d fecon: %d", m_nNumber, "InputFecFrame",
                nRegion, t.nFrameID, static_cast<int>(t.dwDataLen), t.wWidth, t.wHeight, m_bFecEnabled);
    // Also the normal result for a view the current display type does not use, as its pData stays
    // null.
    if (t.pData == nullptr || t.dwDataKind != RDX_DATA_PICTURE || t.dwFrameType > 2 || t.dwPicFormat != RDX_PIC_I420) {
        return VP_BAD_VALUE;
    }
    if (m_apRender[nRegion] == nullptr) {
        // With a main view, entry 0 of the list is the main window and the views start one later:
        // region 8 uses entry 3 then, and entry 2 otherwise. The last region can run past the
        // list, in which case it gets window 0.
        const int nWnd = nRegion - VP_PICTURE_REGIONS + m_nFecMain;
        const TPortWnd hWnd = nWnd < VP_FEC_VIEWS ? m_tFecParam.ahWnd[nWnd] : 0;
        const int nRet = ResetShowSur(nRegion, DrawModeAll(), 0, hWnd, nullptr, t.wWidth, t.wHeight, 1);
        if (nRet != VP_OK) {
            return nRet;
        }
    }
    int nRet = m_apRender[nRegion]->InputFrame(&t, nFlag);
    // Follows the same policy as InputFrame: a hidden view or a passing fault keeps the renderer,
    // and any other error has it replaced.
    if (nRet != VP_OK && nRet != VX_SR_NOT_SHOWN && !IsPassingRenderFault(nRet)) {
        nRet = ReplaceFailed(nRegion, &t, nFlag);
    }
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d][%d]<%s> OUT %d*%d", m_nNumber, nRegion, "InputFecFrame", t.wWidth,
                t.wHeight);
    return nRet;
}

// The views (and with the main view, the marks on the picture and the main
// window) of an accepted frame; true when correction is open here.
bool CVidPlyer::FecInputFrame(__tVXFrameInfo *pFrame, int nFlag, bool *pbMainOff)
{
    *pbMainOff = false;
    // FishEyeProc takes and releases the lock itself, so this method must not hold it here. The
    // main flag and window are copied under a second, short lock.
    if (!FishEyeProc(pFrame)) {
        return false;
    }
    int nMain;
    TPortWnd hMain;
    {
        std::lock_guard<std::mutex> lk(m_mtxFec);
        nMain = m_nFecMain;
        hMain = m_tFecParam.ahWnd[0];
        // The marks are written straight into the frame's memory, before regions 0 to 5 get it.
        // That works only for a picture in I420, whose three planes DrawFecPoint expects.
        if (nMain != 0 && pFrame->dwDataKind == RDX_DATA_PICTURE && pFrame->dwPicFormat == RDX_PIC_I420) {
            DrawFecPoint(-1, pFrame->pData, pFrame->wWidth, pFrame->wHeight, nullptr, 0);
        }
    }
    // Without a main view the corrected views are the whole output. They are shown here, and the
    // flag tells InputFrame to stop.
    if (nMain == 0) {
        *pbMainOff = true;
        FecShowViews(nFlag);
        return true;
    }
    // Moves region 0 to the main window given with the fisheye parameters before InputFrame feeds
    // it. Window 0 leaves the main picture where it is.
    if (hMain != 0 && hMain != m_aRegion[0].hWnd) {
        ResetShowSur(0, VX_RENDER_D3D, 0, hMain, nullptr, m_nWidth, m_nHeight, 1);
    }
    return true;
}

// Results are ignored, so a view without a picture or window does not keep the others from being
// shown. A view shows the latest delivered picture, which may come from an earlier frame, as the
// library delivers on its own thread.
void CVidPlyer::FecShowViews(int nFlag)
{
    for (int i = VP_PICTURE_REGIONS; i < VP_REGION_MAX; ++i) {
        InputFecFrame(i, nFlag);
    }
}

#undef VP_FEC_REQUIRE_OPEN
