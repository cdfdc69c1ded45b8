// The GA/T 669 port's OSD: drawn by the hook library over the library's own
// window, kept here so that it follows the port to its next window.
#include <dlfcn.h>
#include <string.h>

#include <mutex>
#include <string>

#include "core/adapters/gat669proxy.h"
#include "core/api/rdxengine.h"
#include "rdxfont2bmp.h"
#include "rdxlog.h"

namespace {
// Passes OSD settings on to the hook library and keeps a copy of them in the port. One library
// handle serves the whole process, while each port looks up its own entry points. SetOsdParam and
// SetOsdParamEx exclude each other through m_nOsdKind, 1 for the bitmap form and 2 for the text
// form. While m_bOsdSet is 1, OsdAtPlayWnd hands the kept settings to the hook when a port without
// a window gets one, and OsdOff withdraws them before it forgets the window.
const char *const kHookFile = "librdxgathook.so";
const int kMaxFontPath = 512;

std::once_flag g_tHookOnce;
void *g_hHook = nullptr; /* loaded on first use, kept for the process */

void *HookLibrary()
{
    // The load is tried once: after a failure the handle stays null and later calls return it
    // without another attempt.
    std::call_once(g_tHookOnce, []() {
        const std::string sPath = RdxModuleDir() + "/" + kHookFile;
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]gat669:dlopen osd hook dll:%s start.", 0, sPath.c_str());
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call; RTLD_LOCAL
        // keeps the library's names from resolving symbols in others.
        g_hHook = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (g_hHook == nullptr) {
            // Reading dlerror clears it, so the text is fetched once, before anything else runs,
            // and it may be null.
            const char *szWhy = dlerror();
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "加载 %s 失败：%s", kHookFile, szWhy != nullptr ? szWhy : "");
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]gat669:dlopen osd hook dll failed.", 0);
        }
    });
    return g_hHook;
}

// The zeroed nEnable is what switches the OSD off; size and mode bits are filled in so that it
// covers screen, snapshot and encoding.
VX_OSD_MODECONFIG OffConfig()
{
    VX_OSD_MODECONFIG t;
    memset(&t, 0, sizeof(t));
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.dwMode = VX_OSD_MODE_SCREEN | VX_OSD_MODE_SNAPSHOT | VX_OSD_MODE_ENCODE;
    return t;
}
}  // namespace

bool CGat669Proxy::HookEntries()
{
    void *h = HookLibrary();
    if (h == nullptr) {
        return false;
    }
    // Looked up once for each port. An entry point the library lacks stays null, so callers test
    // the pointer even when this returns true.
    if (!m_tLoader.bHookLooked) {
#define GAT669_LOOKUP(name, ret, args) m_tLoader.pf##name = reinterpret_cast<ret(*) args>(dlsym(h, #name));
        GAT669_HOOK_ENTRY_POINTS(GAT669_LOOKUP)
#undef GAT669_LOOKUP
        m_tLoader.bHookLooked = true;
    }
    return true;
}

// Returns the hook's own code, where 0 is success, while the public setters return 1 for success.
int CGat669Proxy::HookSetOsdParam(RDX_HWND hWnd, void *pParam, int nOn)
{
    // Without the hook library the OSD call counts as done.
    if (!HookEntries() || m_tLoader.pfHAPI_SetOsdParam == nullptr) {
        return 0;
    }
    return m_tLoader.pfHAPI_SetOsdParam(m_nPort, hWnd, pParam, nOn);
}

int CGat669Proxy::HookSetOsdParamEx(RDX_HWND hWnd, void *pConfig)
{
    if (!HookEntries() || m_tLoader.pfHAPI_SetOsdParamEx == nullptr) {
        return 0;
    }
    return m_tLoader.pfHAPI_SetOsdParamEx(m_nPort, hWnd, pConfig);
}

void CGat669Proxy::OsdOff()
{
    if (m_bOsdSet == 1) {
        m_nOsdKind = 0;
        m_tOsdConfig.nEnable = 0;
        m_tOsdConfig.dwMode = VX_OSD_MODE_SCREEN | VX_OSD_MODE_SNAPSHOT | VX_OSD_MODE_ENCODE;
        m_bOsdSet = 0;
        // Both forms are switched off, whichever was in use, and while m_hWnd still names the
        // window they were drawn on.
        HookSetOsdParam(m_hWnd, nullptr, 0);
        HookSetOsdParamEx(m_hWnd, &m_tOsdConfig);
    }
    // Done even when no OSD was set.
    m_hWnd = 0;
    StopPlayByFile();
}

void CGat669Proxy::OsdAtPlayWnd(RDX_HWND hWnd)
{
    static const char *const kName = "CGat669Proxy::PlayWndStart";
    if (m_bOsdSet != 1) {
        return;
    }
    if (m_hWnd != 0 && m_hWnd != hWnd) {
        HookSetOsdParam(m_hWnd, nullptr, 0);
        // Uses a separate configuration for the old window, so m_tOsdConfig keeps its settings.
        VX_OSD_MODECONFIG tOff = OffConfig();
        HookSetOsdParamEx(m_hWnd, &tOff);
    }
    // Reached only by a port that had no window; m_hWnd is read here but not changed.
    if (m_hWnd == 0 && hWnd != 0) {
        int nRet = 0;
        if (m_nOsdKind == 1) {
            nRet = HookSetOsdParam(hWnd, &m_tOsdParam, m_bOsdSet);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> GAT669_SetOsdParam ret: %d", m_nPort, kName, nRet);
            }
        } else if (m_nOsdKind == 2) {
            nRet = HookSetOsdParamEx(hWnd, &m_tOsdConfig);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> GAT669_SetOsdParamEx ret: %d", m_nPort, kName,
                            nRet);
            }
        }
    }
}

int CGat669Proxy::SetOsdParam(void *pParam, int bOsdOn)
{
    static const char *const kName = "CGat669Proxy::SetOsdParam";
    if (!IsOpen()) {
        return Fail(2);
    }
    // While the text form is active the bitmap form is refused, even for a call that would switch
    // it off.
    if (m_nOsdKind == 2) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> already set osd", m_nPort, kName);
        return 2;
    }
    PLAYVX_OSD_PARAM *pt = static_cast<PLAYVX_OSD_PARAM *>(pParam);
    // A null parameter is accepted when switching off, since pt is read only when bOsdOn is 1.
    if (bOsdOn == 1 && pt == nullptr) {
        return Fail(1);
    }
    // A window of ours is live while the port shows on it.
    if (m_hWnd != 0 || bOsdOn == 0) {
        // Without a window, switching on is only remembered for OsdAtPlayWnd, but switching off
        // still reaches the hook. A hook failure returns before the port's copy is touched.
        const int nRet = HookSetOsdParam(m_hWnd, pParam, bOsdOn);
        if (nRet != 0) {
            return Fail(nRet);
        }
    }
    if (bOsdOn == 1) {
        // A call may bring new positions without a bitmap, as long as an earlier bitmap is still
        // kept.
        const bool bNew = pt->pBmp != nullptr && pt->nBmpLen > 0;
        const bool bKept = m_pOsdBmp != nullptr && m_nOsdBmpLen > 0;
        if (!bNew && !bKept) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<CVidPlyer::SetOsd> set buf:%p,len:%d; osd buf: %p, len:%d",
                        m_nPort, static_cast<void *>(pt->pBmp), pt->nBmpLen, static_cast<void *>(m_pOsdBmp),
                        m_nOsdBmpLen);
            return Fail(36);
        }
        memcpy(m_tOsdParam.anPos, pt->anPos, sizeof(m_tOsdParam.anPos));
        if (bNew) {
            // The buffer only grows, and m_nOsdBmpLen is its capacity: after a bitmap of 1000
            // bytes, one of 400 reuses it, so the capacity stays 1000 while m_tOsdParam.nBmpLen
            // becomes 400.
            if (m_nOsdBmpLen < pt->nBmpLen) {
                delete[] m_pOsdBmp;
                m_pOsdBmp = new uint8_t[static_cast<size_t>(pt->nBmpLen)];
                m_nOsdBmpLen = pt->nBmpLen;
            }
            memcpy(m_pOsdBmp, pt->pBmp, static_cast<size_t>(pt->nBmpLen));
            m_tOsdParam.nBmpLen = pt->nBmpLen;
        }
        // Points at the port's own buffer, so a later window does not depend on the caller's
        // bitmap still existing.
        m_tOsdParam.pBmp = m_pOsdBmp;
    }
    // Switching off leaves the bitmap in place, which lets a later call switch on again with
    // positions alone.
    m_bOsdSet = bOsdOn;
    m_nOsdKind = bOsdOn == 1 ? 1 : 0;
    return 1;
}

int CGat669Proxy::SetOsdParamEx(void *pConfig)
{
    static const char *const kName = "CGat669Proxy::SetOsdParamEx";
    if (!IsOpen()) {
        return Fail(2);
    }
    if (m_nOsdKind == 1) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> already set osd", m_nPort, kName);
        return 2;
    }
    VX_OSD_MODECONFIG *pt = static_cast<VX_OSD_MODECONFIG *>(pConfig);
    if (pt == nullptr) {
        return Fail(1);
    }
    // Reads at most 513 characters, so a path of exactly 512 can be told from a longer one, which
    // shows up as 513.
    const size_t nFontLen = pt->szFontPath != nullptr ? strnlen(pt->szFontPath, kMaxFontPath + 1) : 0;
    if (pt->nEnable == 1) {
        const char *szFont = pt->szFontPath != nullptr && nFontLen <= kMaxFontPath ? pt->szFontPath : "";
        if (pt->nFontSize < 16 || pt->nFontSize > 2000 || pt->nRotation > 360 || pt->nLayer != 1 ||
            nFontLen > kMaxFontPath) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> param fail: size:%d[16,2000]; rote:%d[0,360);layer:%d[1]; %s",
                        m_nPort, kName, pt->nFontSize, pt->nRotation, pt->nLayer, szFont);
            return Fail(1);
        }
        // Encoding is refused only when switching on, so a switch-off may carry that bit.
        if ((pt->dwMode & VX_OSD_MODE_ENCODE) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE,
                        "[%d]<%s> param fail: mode:%d size:%d[16,2000]; rote:%d[0,360);layer:%d[1]; %s", m_nPort, kName,
                        static_cast<int>(pt->dwMode), pt->nFontSize, pt->nRotation, pt->nLayer, szFont);
            return Fail(RDX_ERR_NOT_SUPPORTED);
        }
        char achText[VX_OSD_TEXT_LEN];
        memcpy(achText, pt->szText, sizeof(achText));
        // The text may fill its whole array without a terminator; ending the local copy leaves the
        // caller's structure unchanged.
        achText[sizeof(achText) - 1] = '\0';
        TFont2BmpImage tImage{};
        // A trial run: it shows that this font, size and text can be rendered before the hook sees
        // them. The picture itself is not used.
        const int nRet = Font2Bmp(pt->szFontPath, achText, pt->dwColor, pt->nFontSize, pt->nRotation, 0, &tImage);
        // Released before the result is checked, so the failure path frees it as well.
        if (tImage.pData != nullptr) {
            FreeBmp(tImage.pData);
        }
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> create osd bmp fail: %d", m_nPort, kName, nRet);
            return Fail(nRet);
        }
    }
    // As in SetOsdParam, switching on waits for a window, while switching off goes to the hook at
    // once.
    if (m_hWnd != 0 || pt->nEnable == 0) {
        const int nRet = HookSetOsdParamEx(m_hWnd, pConfig);
        if (nRet != 0) {
            return Fail(nRet);
        }
    }
    // Refusals return 0 so that they do not read as success; the code stays for GetLastError.
    if (pt->dwSize != VX_OSD_MODECONFIG_SIZE) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> VX_OSD_MODECONFIG struct not cmp", m_nPort, kName);
        return Fail(54);
    }
    if ((pt->dwMode & VX_OSD_MODE_SCREEN) == 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> this mode:%d not support", m_nPort, kName,
                    static_cast<int>(pt->dwMode));
        return Fail(1);
    }
    if (nFontLen > kMaxFontPath) {
        return Fail(11);
    }
    memcpy(&m_tOsdConfig, pt, sizeof(m_tOsdConfig));
    if (pt->szFontPath != nullptr) {
        memcpy(m_szFontPath, pt->szFontPath, nFontLen);
        m_szFontPath[nFontLen] = '\0';
        // The structure copy above still holds the caller's pointer, so it is redirected to the
        // port's own copy of the path.
        m_tOsdConfig.szFontPath = m_szFontPath;
    }
    // Kind 0 after switching off makes the bitmap form available again.
    m_nOsdKind = pt->nEnable == 1 ? 2 : 0;
    return 1;
}

int CGat669Proxy::GetOsdParam(void *p1, void *p2, void *p3, void *p4, void *p5)
{
    // A missing library is an error here, unlike in the setters, because there is nothing to
    // answer the query with.
    if (HookLibrary() == nullptr) {
        return Fail(44);
    }
    HookEntries();
    // A library without this entry point counts as success, and the caller's arguments stay
    // untouched.
    if (m_tLoader.pfHAPI_GetOsdParam == nullptr) {
        return 1;
    }
    const int nRet = m_tLoader.pfHAPI_GetOsdParam(p1, p2, p3, p4, p5);
    if (nRet != 0) {
        return Fail(nRet);
    }
    return 1;
}
