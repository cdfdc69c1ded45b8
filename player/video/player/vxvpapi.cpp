// The video player module's flat calls: the checks every call shares, in
// their order (started, player, region, pointers), then the manager or the
// player under its lock.
#include "video/player/vxvpapi.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "core/api/rdxengine.h"
#include "rdxlog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"
#include "video/player/vpmgr.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/glbind.h"

namespace {
// Atomic because every check reads it without g_mtxLife. It turns true only after the manager's
// Init returned 0 and false only after its Uninit returned 0.
std::atomic<bool> g_bStarted{false};
std::mutex g_mtxLife; /* orders start-up and clean-up */

const size_t kVersionArea = 1024;

// The range check must come before any use of g_cVPMgr.Lock or Player, which take the number as a
// slot index. A slot in range but not created passes here; OnPlayer finds that out under the lock.
int CheckPlayer(int nPlayer)
{
    if (!g_bStarted.load()) {
        return VXVP_ERR_NOT_STARTED;
    }
    if (nPlayer < 0 || nPlayer >= VXVP_MAX_PLAYERS) {
        return VXVP_ERR_PLAYER;
    }
    return VXVP_OK;
}

// The player is judged first: player 64 with region 20 gives VXVP_ERR_PLAYER, not VXVP_ERR_REGION.
int CheckRegion(int nPlayer, int nRegion)
{
    const int nRet = CheckPlayer(nPlayer);
    if (nRet != VXVP_OK) {
        return nRet;
    }
    return nRegion < 0 || nRegion >= VXVP_MAX_REGIONS ? VXVP_ERR_REGION : VXVP_OK;
}

// Runs a player operation under the player's lock once the checks pass.
template <class F>
int OnPlayer(int nPlayer, int nChecked, F fn)
{
    // A failed check returns before the lock is touched, since nPlayer may be out of range. It
    // also means fn never runs then, so the callers' lambdas may use pointers that were checked
    // beforehand.
    if (nChecked != VXVP_OK) {
        return nChecked;
    }
    // Held until fn has returned, so the created state tested below cannot be changed meanwhile by
    // another call that takes this lock.
    CAutoLock tGuard(g_cVPMgr.Lock(nPlayer));
    CVidPlyer *p = g_cVPMgr.Player(nPlayer);
    // The result of fn goes to the caller unchanged, so codes from the player come through as they
    // are.
    return p->IsCreated() ? fn(p) : VXVP_ERR_PLAYER;
}

// For calls whose only shared check is the player number; others work out nChecked first and use
// the form above.
template <class F>
int OnPlayer(int nPlayer, F fn)
{
    return OnPlayer(nPlayer, CheckPlayer(nPlayer), fn);
}

// Limits are inclusive: 6112 x 4096 passes, 6113 x 4096 and 0 x 100 do not.
bool PictureSizeOk(int nWidth, int nHeight)
{
    return nWidth >= 1 && nWidth <= 6112 && nHeight >= 1 && nHeight <= 4096;
}

TPortRect ToPortRect(const VXVP_RECT &rc)
{
    TPortRect t;
    t.nLeft = rc.left;
    t.nTop = rc.top;
    t.nRight = rc.right;
    t.nBottom = rc.bottom;
    return t;
}

// Runs only after the manager has started. vpgetref and vpsave still go through OnPlayer, so they
// are refused once the module is stopped.
void RegisterCommands()
{
    UlxCmdRegister(RDX_MODULE_NAME, "vphelp", ULX_CMD(vphelp), "video player commands");
    UlxCmdRegister(RDX_MODULE_NAME, "vpgetref", ULX_CMD(vpgetref), "vpgetref(int nID, char* szPath): player state");
    UlxCmdRegister(RDX_MODULE_NAME, "vpsave", ULX_CMD(vpsave), "vpsave(int nID, int nValue): 7 saves fisheye views");
}
}  // namespace

// Returns the full length of the text, 29 characters, however much was copied, so a call with a
// null buffer serves to ask for the size. At most nCapacity bytes are copied and no terminator is
// added: a capacity of 10 gets the first 10 characters and still returns 29.
int VpVersionText(char *pBuf, int nCapacity)
{
    char achText[kVersionArea];
    int n = snprintf(achText, sizeof(achText), "vezoduzurivez %x.%x.%x %d %d", 1, 2, 0, 4275, 4293);
    // snprintf reports an error as a negative number, which would become a huge size in the memcpy
    // below.
    if (n < 0) {
        n = 0;
    }
    if (pBuf != nullptr && nCapacity > 0) {
        memcpy(pBuf, achText, static_cast<size_t>(n < nCapacity ? n : nCapacity));
    }
    return n;
}

// A failed Init returns the manager's code and leaves the module not started, so the call can be
// repeated.
int VXVP_Startup(void)
{
    std::lock_guard<std::mutex> tLife(g_mtxLife);
    if (g_bStarted.load()) {
        return VXVP_ERR_STARTED;
    }
    // Without GL entry points the players fall back to the other renderers.
    VPD3DStartup();
    VPDDrawStartup();
    const int nRet = g_cVPMgr.Init();
    if (nRet == 0) {
        RegisterCommands();
        // Set last, so calls from other threads are refused until the manager is ready.
        g_bStarted = true;
    }
    return nRet;
}

// Shares g_mtxLife with VXVP_Startup, so the two never overlap. A call after a successful clean-up
// gets VXVP_ERR_NOT_STARTED.
int VXVP_Cleanup(void)
{
    std::lock_guard<std::mutex> tLife(g_mtxLife);
    if (!g_bStarted.load()) {
        return VXVP_ERR_NOT_STARTED;
    }
    const int nRet = g_cVPMgr.Uninit();
    if (nRet == 0) {
        g_bStarted = false;
    }
    VPD3DCleanup();
    VPDDrawCleanup();
    return nRet;
}

// The mode belongs to all players together, so a single created player is enough to refuse the
// change with VXVP_ERR_STARTED. Set it after VXVP_Startup and before the first VXVP_Create.
int VXVP_SetDrawMode(int nMode)
{
    if (!g_bStarted.load()) {
        return VXVP_ERR_NOT_STARTED;
    }
    if (nMode < VXVP_DRAW_D3D || nMode > VXVP_DRAW_DRAWDIB) {
        return VXVP_ERR_BAD_VALUE;
    }
    for (int i = 0; i < VXVP_MAX_PLAYERS; ++i) {
        CAutoLock tGuard(g_cVPMgr.Lock(i));
        if (g_cVPMgr.Player(i)->IsCreated()) {
            return VXVP_ERR_STARTED;
        }
    }
    CVidPlyer::SetDrawModeAll(nMode);
    return VXVP_OK;
}

int VXVP_GetDrawMode(int nPlayer, int *pnMode)
{
    int nRet = CheckPlayer(nPlayer);
    // The pointer is looked at only if the earlier checks passed, so the first failure wins:
    // player 64 with a null pointer gives VXVP_ERR_PLAYER. This pattern recurs in the calls below.
    if (nRet == VXVP_OK && pnMode == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    // Under the lock: close and delete destroy the renderer being asked.
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->GetDrawMode(pnMode); });
}

// Takes the lowest free slot whose Create succeeds; a slot whose Create fails is passed over.
// *pnPlayer is written only on success.
int VXVP_Create(int *pnPlayer)
{
    if (!g_bStarted.load()) {
        return VXVP_ERR_NOT_STARTED;
    }
    if (pnPlayer == nullptr) {
        return VXVP_ERR_NULL;
    }
    for (int i = 0; i < VXVP_MAX_PLAYERS; ++i) {
        // Test and Create happen under the same lock, so two threads calling at once cannot both
        // claim this slot.
        CAutoLock tGuard(g_cVPMgr.Lock(i));
        CVidPlyer *p = g_cVPMgr.Player(i);
        if (!p->IsCreated() && p->Create(i) == VP_OK) {
            *pnPlayer = i;
            return VXVP_OK;
        }
    }
    return VXVP_ERR_PLAYER;
}

// Does not go through OnPlayer: the manager is called without the player's lock held here. A null
// window is reported before a bad size.
int VXVP_Open(int nPlayer, VXVP_HWND hWnd, int nWidth, int nHeight)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && hWnd == 0) {
        nRet = VXVP_ERR_NULL;
    }
    if (nRet != VXVP_OK) {
        return nRet;
    }
    if (!PictureSizeOk(nWidth, nHeight)) {
        RdxPrintLog(RDX_LOG_ERROR, kVPLogModule, "[%d]<%s> wid*hig:%d*%d fail", nPlayer, "VXVP_Open", nWidth,
                    nHeight);
        return VXVP_ERR_BAD_VALUE;
    }
    return g_cVPMgr.OpenVidPlyer(nPlayer, hWnd, nWidth, nHeight);
}

// Works in two steps: the regions are reset under the player's lock, then, with that lock let go,
// the manager releases the devices. If the reset fails, the devices are left alone and its code is
// returned. The slot is given up by VXVP_Delete, not here.
int VXVP_Close(int nPlayer)
{
    const int nRet = OnPlayer(nPlayer, [](CVidPlyer *p) { return p->ResetRegions(); });
    if (nRet != VXVP_OK) {
        return nRet;
    }
    return g_cVPMgr.ReleaseDevices(nPlayer);
}

int VXVP_Delete(int nPlayer)
{
    return OnPlayer(nPlayer, [](CVidPlyer *p) { return p->Delete(); });
}

// Does the second step of VXVP_Close alone, leaving out the reset of the regions.
int VXVP_ResetDevice(int nPlayer)
{
    const int nRet = CheckPlayer(nPlayer);
    return nRet != VXVP_OK ? nRet : g_cVPMgr.ReleaseDevices(nPlayer);
}

// Turns away a missing frame, missing data or a length of 0 before the manager sees them; nFlag is
// handed on unchecked.
int VXVP_InputVideoData(int nPlayer, __tVXFrameInfo *pFrame, int nFlag)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet != VXVP_OK) {
        return nRet;
    }
    if (pFrame == nullptr || pFrame->pData == nullptr) {
        return VXVP_ERR_NULL;
    }
    if (pFrame->dwDataLen == 0) {
        return VXVP_ERR_BAD_VALUE;
    }
    return g_cVPMgr.InputAFrame(nPlayer, pFrame, nFlag);
}

int VXVP_SetDisplayRegion(int nPlayer, int nRegion, const VXVP_RECT *prcSrc, VXVP_HWND hWnd, int nShow)
{
    const int nRet = CheckRegion(nPlayer, nRegion);
    if (nRet != VXVP_OK) {
        return nRet;
    }
    // The converted rectangle lives on this stack, so the pointer passed on is good only for the
    // length of the call. A null prcSrc stays null, which keeps "whole picture" distinct from a
    // rectangle of zeros.
    TPortRect rc = {};
    if (prcSrc != nullptr) {
        rc = ToPortRect(*prcSrc);
    }
    return g_cVPMgr.CreateShowRect(nPlayer, nRegion, prcSrc != nullptr ? &rc : nullptr, hWnd, nShow);
}

int VXVP_Refresh(int nPlayer)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "Refresh ,VXVP_Refresh");
    return OnPlayer(nPlayer, [](CVidPlyer *p) { return p->Refresh(); });
}

// Repacks the caller's struct into the player's own type under the lock.
int VXVP_SetOsdParam(int nPlayer, const VXVP_OSD_PARAM *pParam, int bOn)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "videoplay ,VXVP_SetOsdParam");
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && pParam == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) {
        TVPOsdParam t;
        memcpy(t.anPos, pParam->anPos, sizeof(t.anPos));
        t.nBmpLen = pParam->nBmpLen;
        // Only the pointer is taken over here, not the bitmap's bytes, so the caller's bitmap must
        // stay valid at least until the call returns.
        t.pBmp = pParam->pBmp;
        return p->SetOsdParam(&t, bOn);
    });
}

int VXVP_SetOsdParamEx(int nPlayer, const VX_OSD_MODECONFIG *pConfig)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "videoplay ,VXVP_SetOsdParamEx");
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && pConfig == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->SetOsdParamEx(pConfig); });
}

// A null szPath is allowed and goes on to the player; only the two output pointers are required.
int VXVP_GetOsdParam(int nPlayer, const char *szPath, VXVP_HWND *phWnd, int *pnOn)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "videoplay ,GetOsdParam");
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && (phWnd == nullptr || pnOn == nullptr)) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) {
        // Starts at 0 so that *phWnd gets a defined value even if the player fails before setting
        // it. When the checks above fail, *phWnd is not written at all.
        TPortWnd hWnd = 0;
        const int n = p->GetOsdParam(szPath, &hWnd, pnOn);
        *phWnd = hWnd;
        return n;
    });
}

// The count's range is checked by the player, not here.
int VXVP_SetDisplayBuf(int nPlayer, int nCount)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "videoplay ,SetDisplayBuf");
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->SetDisplayBuf(nCount); });
}

int VXVP_GetDisplayBuf(int nPlayer, int *pnCount, int *pnSurfaces)
{
    RdxPrintLog(RDX_LOG_DEBUG, kVPLogModule, "videoplay ,GetDisplayBuf");
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && (pnCount == nullptr || pnSurfaces == nullptr)) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->GetDisplayBuf(pnCount, pnSurfaces); });
}

// CheckRegion includes the player check, so its result can stand in for CheckPlayer in OnPlayer.
int VXVP_SetColor(int nPlayer, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue)
{
    return OnPlayer(nPlayer, CheckRegion(nPlayer, nRegion),
                    [&](CVidPlyer *p) { return p->SetColor(nRegion, nBrightness, nContrast, nSaturation, nHue); });
}

// Region before pointers: region 15 with null pointers gives VXVP_ERR_REGION.
int VXVP_GetColor(int nPlayer, int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue)
{
    int nRet = CheckRegion(nPlayer, nRegion);
    if (nRet == VXVP_OK &&
        (pnBrightness == nullptr || pnContrast == nullptr || pnSaturation == nullptr || pnHue == nullptr)) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) {
        return p->GetColor(nRegion, pnBrightness, pnContrast, pnSaturation, pnHue);
    });
}

int VXVP_VerticalSyncEnable(int nPlayer, int nValue)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->VerticalSyncEnable(nValue); });
}

int VXVP_GetVerticalSync(int nPlayer)
{
    // The lock keeps the read apart from a concurrent VerticalSyncEnable.
    return OnPlayer(nPlayer, [](CVidPlyer *p) { return p->GetVerticalSync(); });
}

int VXVP_SetRotateAngle(int nPlayer, int nAngle)
{
    int nRet = CheckPlayer(nPlayer);
    // Angles are not reduced to a full turn, so 360 and -90 are refused.
    if (nRet == VXVP_OK && nAngle != 0 && nAngle != 90 && nAngle != 180 && nAngle != 270) {
        nRet = VXVP_ERR_BAD_VALUE;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->SetRotateAngle(nAngle); });
}

int VXVP_ClearWindow(int nPlayer, int nMode)
{
    int nRet = CheckPlayer(nPlayer);
    // Checked here because the player stores the mode as it comes.
    if (nRet == VXVP_OK && (nMode < 0 || nMode > 4)) {
        nRet = VXVP_ERR_BAD_VALUE;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->ClearWindow(nMode); });
}

int VXVP_SetDrawCallBack(int nPlayer, PFVXDrawCallBack pfCallBack, void *pUser)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->SetDrawCallBack(pfCallBack, pUser); });
}

// Only types 0 to 2 have their values checked: type 0 takes 2, type 1 refuses it. Any other type
// passes with any value, and the player then ignores it and reports success.
int VXVP_ConfigRenderState(int nPlayer, int nType, int nValue)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && ((nType == 0 && (nValue < 0 || nValue > 2)) ||
                            ((nType == 1 || nType == 2) && nValue != 0 && nValue != 1))) {
        nRet = VXVP_ERR_BAD_VALUE;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->ConfigRenderState(nType, nValue); });
}

int VXVP_GetPlayedFrames(int nPlayer, int *pnFrames)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && pnFrames == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->GetPlayedFrames(pnFrames); });
}

// The span is computed by the player under its lock, so both of its times are read in one locked
// section.
int VXVP_GetPlayedTime(int nPlayer, int *pnMs)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && pnMs == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->GetPlayedTime(pnMs); });
}

int VXVP_GetCurrentFrameRate(int nPlayer, int *pnRate)
{
    int nRet = CheckPlayer(nPlayer);
    if (nRet == VXVP_OK && pnRate == nullptr) {
        nRet = VXVP_ERR_NULL;
    }
    return OnPlayer(nPlayer, nRet, [&](CVidPlyer *p) { return p->GetCurrentFrameRate(pnRate); });
}

// Neither pointer is checked here; as in the other fisheye calls, the arguments go to the player
// as given.
int VXVP_FECOpen(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecOpen(pParam, pPtz); });
}

// The callback and pUser are handed over in one locked call, so they change together with respect
// to other calls under this lock.
int VXVP_FECCallBack(int nPlayer, PFVXVPFecCallBack pfCallBack, void *pUser)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecCallBack(pfCallBack, pUser); });
}

int VXVP_FECSetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecSetParam(pParam, pPtz); });
}

int VXVP_FECGetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecGetParam(pParam, pPtz); });
}

int VXVP_FECSnap(int nPlayer, int nView, const char *szPath)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecSnap(nView, szPath); });
}

int VXVP_FECClose(int nPlayer)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->FecClose(); });
}

// szPath is passed on unchecked, null included.
int VXVP_GetRefState(int nPlayer, const char *szPath)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) { return p->GetRefState(szPath); });
}

// Takes no lock and does not ask whether the slot is created, so a free slot in range also ends in
// VXVP_ERR_NOT_SUPPORTED when the size is valid.
int VXVP_OsdCreate(int nPlayer, int nWidth, int nHeight)
{
    const int nRet = CheckPlayer(nPlayer);
    if (nRet != VXVP_OK) {
        return nRet;
    }
    return PictureSizeOk(nWidth, nHeight) ? VXVP_ERR_NOT_SUPPORTED : VXVP_ERR_BAD_VALUE;
}

// Only the player number and the bitmap pointer are judged; the unnamed parameters have no effect.
int VXVP_OsdShow(int nPlayer, const void *pBitmap, int, int, int, int, int)
{
    const int nRet = CheckPlayer(nPlayer);
    if (nRet != VXVP_OK) {
        return nRet;
    }
    return pBitmap == nullptr ? VXVP_ERR_NULL : VXVP_ERR_NOT_SUPPORTED;
}

int VXVP_OsdHide(int nPlayer, int)
{
    const int nRet = CheckPlayer(nPlayer);
    return nRet != VXVP_OK ? nRet : VXVP_ERR_NOT_SUPPORTED;
}

int VXVP_GetVersion(void)
{
    return VXVP_VERSION;
}

// *pnLen is output only: its incoming value is not read as a capacity, so szText must have room
// for the whole text. Without pnLen nothing is written, even if szText is given. A caller who
// needs a C string adds the terminator at szText[*pnLen], with a byte to spare for it.
int VXVP_GetVersionEx(char *szText, int *pnLen)
{
    if (pnLen != nullptr) {
        *pnLen = VpVersionText(nullptr, 0);
        if (szText != nullptr) {
            VpVersionText(szText, *pnLen);
        }
    }
    return VXVP_GetVersion();
}

int vphelp(void)
{
    UlxPrintf(TRUE, FALSE, " vpgetref( int nID, char* szPath)\n");
    return 0;
}

// Has the same checks and lock as the flat call, so it is refused in the same way for a free slot.
int vpgetref(int nPlayer, const char *szPath)
{
    return VXVP_GetRefState(nPlayer, szPath);
}

// Leaves the value in the player and returns at once; VXVP_OK means the request was recorded, not
// that anything was saved.
int vpsave(int nPlayer, int nValue)
{
    return OnPlayer(nPlayer, [&](CVidPlyer *p) {
        p->SetFecSaveRequest(nValue);
        return VXVP_OK;
    });
}

// A momentary answer taken without g_mtxLife: another thread may start or stop the module right
// after it.
bool VpModuleStarted(void)
{
    return g_bStarted.load();
}
