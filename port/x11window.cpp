/*
 * Gives renderers one set of calls over two kinds of target, told apart by the handle's value:
 * memory surfaces in a process-wide map behind a mutex, and X windows reached through a connection
 * opened on demand. X reports most errors some time after the request, so code that queries or
 * draws to a window sets a trap on the stack, sends its requests and then calls Check, which waits
 * for the server. Traps nest through a thread-local pointer, and a single process-wide handler
 * gives each error to the innermost one. Graphics contexts are cached per window until a put fails
 * or the connection closes.
 */
#include "x11window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Memory surfaces stand on a 1920 x 1080 screen of their own.
const int kMemScreenW = 1920;
const int kMemScreenH = 1080;
// The base itself is not handed out: ids start one above it, and PortIsMemSurface tests for
// greater than.
const TPortWnd kMemIdBase = 0xE0000000ul;

struct TMemSurface {
    int nWidth = 0;
    int nHeight = 0;
    int nX = 0;
    int nY = 0;
    int nPuts = 0;
    std::vector<uint32_t> vPixels;
};

std::mutex g_mtxMem;
std::map<TPortWnd, TMemSurface> g_mapMem;
TPortWnd g_hNextMem = kMemIdBase + 1;

// Zero is allowed, as a window may have no size. The upper bound holds a surface to 16384 x 16384
// x 4 bytes, which is 1 GiB.
bool SaneSize(int nWidth, int nHeight)
{
    return nWidth >= 0 && nHeight >= 0 && nWidth <= 16384 && nHeight <= 16384;
}

std::once_flag g_onceHandler;
XErrorHandler g_pfPrevHandler = nullptr;
// The innermost live trap of this thread, or null when there is none.
thread_local CPortXErrorTrap *t_pTrap = nullptr;

// Keeps the first error only, since later ones often follow from it. Errors that arrive with no
// trap set go to the handler that was installed before this one.
int TrapHandler(Display *pDisplay, XErrorEvent *pEvent)
{
    CPortXErrorTrap *pTrap = t_pTrap;
    if (pTrap != nullptr) {
        if (pTrap->m_nError == 0) {
            pTrap->m_nError = pEvent->error_code;
        }
        return 0;
    }
    return g_pfPrevHandler != nullptr ? g_pfPrevHandler(pDisplay, pEvent) : 0;
}

// Length shared by two half-open ranges. For -100..700 and 0..1920 it is 700 - 0 = 700; for
// 2000..2100 and 0..1920 it is 1920 - 2000 = -80, raised to 0.
int Overlap(int nA0, int nA1, int nB0, int nB1)
{
    return std::max(0, std::min(nA1, nB1) - std::max(nA0, nB0));
}

}  // namespace

TPortWnd PortMemSurfaceCreate(int nWidth, int nHeight)
{
    if (!SaneSize(nWidth, nHeight)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mtxMem);
    // Ids count upwards and are not given out again after a destroy, so a stale handle finds
    // nothing instead of a newer surface.
    const TPortWnd hWnd = g_hNextMem++;
    TMemSurface &t = g_mapMem[hWnd];
    t.nWidth = nWidth;
    t.nHeight = nHeight;
    t.vPixels.assign(static_cast<size_t>(nWidth) * nHeight, 0);
    return hWnd;
}

void PortMemSurfaceDestroy(TPortWnd hWnd)
{
    std::lock_guard<std::mutex> lock(g_mtxMem);
    g_mapMem.erase(hWnd);
}

// The old picture is not carried over: the pixels start again at zero, while the position and the
// count of puts stay.
bool PortMemSurfaceResize(TPortWnd hWnd, int nWidth, int nHeight)
{
    std::lock_guard<std::mutex> lock(g_mtxMem);
    auto it = g_mapMem.find(hWnd);
    if (it == g_mapMem.end() || !SaneSize(nWidth, nHeight)) {
        return false;
    }
    it->second.nWidth = nWidth;
    it->second.nHeight = nHeight;
    it->second.vPixels.assign(static_cast<size_t>(nWidth) * nHeight, 0);
    return true;
}

bool PortMemSurfaceMove(TPortWnd hWnd, int nX, int nY)
{
    std::lock_guard<std::mutex> lock(g_mtxMem);
    auto it = g_mapMem.find(hWnd);
    if (it == g_mapMem.end()) {
        return false;
    }
    it->second.nX = nX;
    it->second.nY = nY;
    return true;
}

// Copies under the lock, so a put on another thread is seen whole or not at all. The outputs are
// left untouched for an unknown id.
bool PortMemSurfaceRead(TPortWnd hWnd, std::vector<uint32_t> *pPixels, int *pnWidth, int *pnHeight)
{
    std::lock_guard<std::mutex> lock(g_mtxMem);
    auto it = g_mapMem.find(hWnd);
    if (it == g_mapMem.end()) {
        return false;
    }
    *pPixels = it->second.vPixels;
    *pnWidth = it->second.nWidth;
    *pnHeight = it->second.nHeight;
    return true;
}

// An unknown id gives -1, which keeps it apart from a surface that has had no puts.
int PortMemSurfacePuts(TPortWnd hWnd)
{
    std::lock_guard<std::mutex> lock(g_mtxMem);
    auto it = g_mapMem.find(hWnd);
    return it == g_mapMem.end() ? -1 : it->second.nPuts;
}

// Looks at the number alone, so it is also true for a destroyed surface; callers still have to
// find the id in the map.
bool PortIsMemSurface(TPortWnd hWnd)
{
    return hWnd > kMemIdBase;
}

void PortX11InitThreads()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { XInitThreads(); });
}

CPortXErrorTrap::CPortXErrorTrap(Display *pDisplay) : m_pDisplay(pDisplay), m_pOuter(t_pTrap), m_nError(0)
{
    std::call_once(g_onceHandler, [] { g_pfPrevHandler = XSetErrorHandler(TrapHandler); });
    t_pTrap = this;
}

// Traps must end in the reverse order of their making, as stack objects do. Nothing is synced
// here, so an error not yet collected by Check would reach the outer trap or the previous handler.
CPortXErrorTrap::~CPortXErrorTrap()
{
    t_pTrap = m_pOuter;
}

// The stored error is not reset: once a Check has failed, later ones on the same trap fail too and
// serve only to collect further errors.
bool CPortXErrorTrap::Check(int *pnCode)
{
    if (m_pDisplay != nullptr) {
        // False keeps the events that are already queued.
        XSync(m_pDisplay, False);
    }
    if (pnCode != nullptr) {
        *pnCode = m_nError;
    }
    return m_nError == 0;
}

struct CPortDisplay::TImpl {
    ::Display *pDisplay = nullptr;
    // Remembers a failed attempt, so that later calls do not try to connect again until Close
    // clears it.
    bool bTried = false;
    // A window's visual and depth are fixed when it is created, so keeping them beside the GC
    // saves a round trip on each put.
    struct TWndGc {
        GC gc;
        Visual *pVisual;
        int nDepth;
    };
    std::map<TPortWnd, TWndGc> mapGc;
    // Numbers the vertical blank requests, so that WaitVBlank can tell its own answer from an
    // older one.
    uint32_t dwPresentSerial = 0;
    bool bScreenKnown = false;
    unsigned long ulScreenTime = 0;
    unsigned nScreenW = 0;
    unsigned nScreenH = 0;
};

CPortDisplay::CPortDisplay() : m_pImpl(new TImpl) {}

CPortDisplay::~CPortDisplay()
{
    Close();
}

Display *CPortDisplay::Connection()
{
    if (m_pImpl->pDisplay == nullptr && !m_pImpl->bTried) {
        m_pImpl->bTried = true;
        PortX11InitThreads();
        m_pImpl->pDisplay = XOpenDisplay(nullptr);
    }
    return m_pImpl->pDisplay;
}

// Afterwards Connection may open a new connection. The contexts are freed under a trap, which ends
// before the connection it refers to is closed.
void CPortDisplay::Close()
{
    if (m_pImpl->pDisplay != nullptr) {
        {
            CPortXErrorTrap trap(m_pImpl->pDisplay);
            for (auto &it : m_pImpl->mapGc) {
                XFreeGC(m_pImpl->pDisplay, it.second.gc);
            }
            trap.Check();
        }
        XCloseDisplay(m_pImpl->pDisplay);
    }
    m_pImpl->mapGc.clear();
    m_pImpl->pDisplay = nullptr;
    m_pImpl->bTried = false;
    m_pImpl->bScreenKnown = false;
}

bool CPortDisplay::GetClientRect(TPortWnd hWnd, TPortRect *pRect)
{
    if (hWnd == 0 || pRect == nullptr) {
        return false;
    }
    if (PortIsMemSurface(hWnd)) {
        std::lock_guard<std::mutex> lock(g_mtxMem);
        auto it = g_mapMem.find(hWnd);
        if (it == g_mapMem.end()) {
            return false;
        }
        *pRect = {0, 0, it->second.nWidth, it->second.nHeight};
        return true;
    }
    ::Display *pDisplay = Connection();
    if (pDisplay == nullptr) {
        return false;
    }
    XWindowAttributes tAttr;
    CPortXErrorTrap trap(pDisplay);
    const Status st = XGetWindowAttributes(pDisplay, hWnd, &tAttr);
    if (!trap.Check() || st == 0) {
        return false;
    }
    *pRect = {0, 0, tAttr.width, tAttr.height};
    return true;
}

bool CPortDisplay::GetScreenPos(TPortWnd hWnd, int *pnX, int *pnY)
{
    if (PortIsMemSurface(hWnd)) {
        std::lock_guard<std::mutex> lock(g_mtxMem);
        auto it = g_mapMem.find(hWnd);
        if (it == g_mapMem.end()) {
            return false;
        }
        *pnX = it->second.nX;
        *pnY = it->second.nY;
        return true;
    }
    ::Display *pDisplay = Connection();
    if (pDisplay == nullptr || hWnd == 0) {
        return false;
    }
    CPortXErrorTrap trap(pDisplay);
    Window wChild = 0;
    // Maps the window's own (0, 0) to the root. The result is False when the two are on different
    // screens.
    const Bool b = XTranslateCoordinates(pDisplay, hWnd, DefaultRootWindow(pDisplay), 0, 0, pnX, pnY, &wChild);
    return trap.Check() && b;
}

// Picks the monitor with the largest shared area. A 400 x 300 window at x = 1800 across two
// 1920-wide monitors side by side has 120 x 300 = 36000 on the first and 280 x 300 = 84000 on the
// second, which wins. On a tie the earlier one stays.
bool CPortDisplay::GetMonitorRect(TPortWnd hWnd, TPortRect *pRect)
{
    TPortRect rcClient;
    int nX = 0;
    int nY = 0;
    if (!GetClientRect(hWnd, &rcClient) || !GetScreenPos(hWnd, &nX, &nY)) {
        return false;
    }
    const int nW = rcClient.nRight;
    const int nH = rcClient.nBottom;
    if (PortIsMemSurface(hWnd)) {
        // A surface moved to x = 1920 shares no column with the screen and so has no monitor.
        if (Overlap(nX, nX + std::max(nW, 1), 0, kMemScreenW) == 0 ||
            Overlap(nY, nY + std::max(nH, 1), 0, kMemScreenH) == 0) {
            return false;
        }
        *pRect = {0, 0, kMemScreenW, kMemScreenH};
        return true;
    }
    ::Display *pDisplay = Connection();
    // The connection needs no null test here, as GetClientRect has just succeeded through it.
    CPortXErrorTrap trap(pDisplay);
    int nCount = 0;
    XRRMonitorInfo *pMonitors = XRRGetMonitors(pDisplay, DefaultRootWindow(pDisplay), True, &nCount);
    bool bFound = false;
    long lBest = 0;
    for (int i = 0; pMonitors != nullptr && i < nCount; ++i) {
        const XRRMonitorInfo &m = pMonitors[i];
        // A window of no size still belongs to the monitor under its corner.
        const long lArea = static_cast<long>(Overlap(nX, nX + std::max(nW, 1), m.x, m.x + m.width)) *
                           Overlap(nY, nY + std::max(nH, 1), m.y, m.y + m.height);
        if (lArea > lBest) {
            lBest = lArea;
            *pRect = {m.x, m.y, m.x + m.width, m.y + m.height};
            bFound = true;
        }
    }
    if (pMonitors != nullptr) {
        XRRFreeMonitors(pMonitors);
    }
    return trap.Check() && bFound;
}

bool CPortDisplay::GetPrimaryMonitor(TPortWnd hWnd, TPortRect *pRect)
{
    if (PortIsMemSurface(hWnd)) {
        *pRect = {0, 0, kMemScreenW, kMemScreenH};
        return true;
    }
    ::Display *pDisplay = Connection();
    if (pDisplay == nullptr) {
        return false;
    }
    CPortXErrorTrap trap(pDisplay);
    int nCount = 0;
    XRRMonitorInfo *pMonitors = XRRGetMonitors(pDisplay, DefaultRootWindow(pDisplay), True, &nCount);
    int nBest = -1;
    for (int i = 0; pMonitors != nullptr && i < nCount; ++i) {
        const XRRMonitorInfo &m = pMonitors[i];
        if (m.primary) {
            nBest = i;
            break;
        }
        // The first monitor is taken provisionally and gives way to one at the origin. With
        // monitors at (1920, 0) and (0, 0) and none marked primary, the choice moves from index 0
        // to 1; a marked one found at any point ends the search.
        if (nBest < 0 || (m.x == 0 && m.y == 0 && (pMonitors[nBest].x != 0 || pMonitors[nBest].y != 0))) {
            nBest = i;
        }
    }
    if (nBest >= 0) {
        const XRRMonitorInfo &m = pMonitors[nBest];
        *pRect = {m.x, m.y, m.x + m.width, m.y + m.height};
    }
    if (pMonitors != nullptr) {
        XRRFreeMonitors(pMonitors);
    }
    return trap.Check() && nBest >= 0;
}

// Does not fail: without a server it answers with the memory surfaces' screen size. For a real
// display Xlib answers from its own record, with no request that could raise an error.
bool CPortDisplay::GetVirtualScreen(TPortWnd hWnd, int *pnWidth, int *pnHeight)
{
    ::Display *pDisplay = PortIsMemSurface(hWnd) ? nullptr : Connection();
    if (pDisplay == nullptr) {
        *pnWidth = kMemScreenW;
        *pnHeight = kMemScreenH;
        return true;
    }
    const int nScreen = DefaultScreen(pDisplay);
    *pnWidth = DisplayWidth(pDisplay, nScreen);
    *pnHeight = DisplayHeight(pDisplay, nScreen);
    return true;
}

TPortWnd CPortDisplay::DesktopWindow()
{
    ::Display *pDisplay = Connection();
    return pDisplay != nullptr ? DefaultRootWindow(pDisplay) : 0;
}

// A memory surface gets a copy, a window gets an XPutImage with its cached context. The stride may
// exceed the row's bytes but not fall short of them.
bool CPortDisplay::PutImage(TPortWnd hWnd, const uint8_t *pPixels, int nWidth, int nHeight, int nStride)
{
    if (hWnd == 0 || pPixels == nullptr || nWidth <= 0 || nHeight <= 0 || nStride < nWidth * 4) {
        return false;
    }
    if (PortIsMemSurface(hWnd)) {
        std::lock_guard<std::mutex> lock(g_mtxMem);
        auto it = g_mapMem.find(hWnd);
        if (it == g_mapMem.end()) {
            return false;
        }
        TMemSurface &t = it->second;
        // Copies only the part both have: a 100 x 50 image on an 80 x 60 surface fills 80 x 50,
        // and the last ten rows keep their old pixels.
        const int nCopyW = std::min(nWidth, t.nWidth);
        const int nCopyH = std::min(nHeight, t.nHeight);
        for (int y = 0; y < nCopyH; ++y) {
            memcpy(&t.vPixels[static_cast<size_t>(y) * t.nWidth], pPixels + static_cast<size_t>(y) * nStride,
                   static_cast<size_t>(nCopyW) * 4);
        }
        ++t.nPuts;
        return true;
    }
    ::Display *pDisplay = Connection();
    if (pDisplay == nullptr) {
        return false;
    }
    CPortXErrorTrap trap(pDisplay);
    auto it = m_pImpl->mapGc.find(hWnd);
    if (it == m_pImpl->mapGc.end()) {
        XWindowAttributes tAttr;
        if (XGetWindowAttributes(pDisplay, hWnd, &tAttr) == 0 || !trap.Check()) {
            return false;
        }
        GC gc = XCreateGC(pDisplay, hWnd, 0, nullptr);
        if (!trap.Check()) {
            // Xlib keeps its record of a refused GC until it is freed.
            XFreeGC(pDisplay, gc);
            trap.Check();
            return false;
        }
        it = m_pImpl->mapGc.emplace(hWnd, TImpl::TWndGc{gc, tAttr.visual, tAttr.depth}).first;
    }
    // Only wraps the caller's pixels in an image header, without copying them.
    XImage *pImage = XCreateImage(pDisplay, it->second.pVisual, static_cast<unsigned>(it->second.nDepth), ZPixmap, 0,
                                  reinterpret_cast<char *>(const_cast<uint8_t *>(pPixels)),
                                  static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight), 32, nStride);
    if (pImage == nullptr) {
        return false;
    }
    // States that blue comes first in memory; XPutImage swaps the bytes when the server's order
    // differs.
    pImage->byte_order = LSBFirst;
    XPutImage(pDisplay, hWnd, it->second.gc, pImage, 0, 0, 0, 0, static_cast<unsigned>(nWidth),
              static_cast<unsigned>(nHeight));
    pImage->data = nullptr;  // the caller's pixels
    XDestroyImage(pImage);
    if (!trap.Check()) {
        // The window may be gone; a later window with the same id needs a new GC.
        XFreeGC(pDisplay, it->second.gc);
        m_pImpl->mapGc.erase(it);
        // Collects the error that freeing the context may raise, while the trap still stands.
        trap.Check();
        return false;
    }
    return true;
}

// Asks the server for a notice at the next frame and reads events until it comes or the time is
// up. Other events read meanwhile are dropped, so nothing else should depend on events from this
// connection.
int CPortDisplay::WaitVBlank(TPortWnd hWnd)
{
    ::Display *pDisplay = PortIsMemSurface(hWnd) ? nullptr : Connection();
    int nOpcode = 0;
    int nEvent = 0;
    int nError = 0;
    if (pDisplay == nullptr || !XPresentQueryExtension(pDisplay, &nOpcode, &nEvent, &nError)) {
        return 0;
    }
    CPortXErrorTrap trap(pDisplay);
    const XID eid = XPresentSelectInput(pDisplay, hWnd, PresentCompleteNotifyMask);
    // An answer that arrives late from an earlier wait carries a smaller number and is passed
    // over.
    const uint32_t dwSerial = ++m_pImpl->dwPresentSerial;
    // Divisor 1: the next frame counter value that comes.
    XPresentNotifyMSC(pDisplay, hWnd, dwSerial, 0, 1, 0);
    // Polling the socket sends nothing, so the request has to be pushed out first.
    XFlush(pDisplay);
    bool bGot = false;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!bGot && std::chrono::steady_clock::now() < tEnd) {
        // Xlib may already hold events it has read, and poll would not see those, so the socket is
        // polled only when the queue is empty. The 5 ms slices bring the loop back to check the
        // deadline.
        if (XPending(pDisplay) == 0) {
            pollfd pfd = {ConnectionNumber(pDisplay), POLLIN, 0};
            poll(&pfd, 1, 5);
            continue;
        }
        XEvent ev;
        XNextEvent(pDisplay, &ev);
        // Event data fetched by XGetEventData must be freed again, whichever Present event it
        // turns out to be.
        if (ev.type == GenericEvent && ev.xcookie.extension == nOpcode && XGetEventData(pDisplay, &ev.xcookie)) {
            if (ev.xcookie.evtype == PresentCompleteNotify) {
                const XPresentCompleteNotifyEvent *p = static_cast<XPresentCompleteNotifyEvent *>(ev.xcookie.data);
                bGot = p->serial_number == dwSerial;
            }
            XFreeEventData(pDisplay, &ev.xcookie);
        }
    }
    XPresentFreeInput(pDisplay, hWnd, eid);
    const bool bOk = trap.Check();
    return bOk && bGot ? 1 : -1;
}

// Works on the connection as it stands and does not open one. If 1920 x 1080 is noted first and
// the screen becomes 2560 x 1440, the next call gives true and the one after it false.
bool CPortDisplay::ScreenChanged()
{
    ::Display *pDisplay = m_pImpl->pDisplay;
    if (pDisplay == nullptr) {
        return false;
    }
    CPortXErrorTrap trap(pDisplay);
    const Window wRoot = DefaultRootWindow(pDisplay);
    // This variant returns what the server already knows, without the slow probing of the outputs.
    XRRScreenResources *pRes = XRRGetScreenResourcesCurrent(pDisplay, wRoot);
    const unsigned long ulTime = pRes != nullptr ? pRes->configTimestamp : 0;
    if (pRes != nullptr) {
        XRRFreeScreenResources(pRes);
    }
    Window wIgnored;
    int nX = 0;
    int nY = 0;
    unsigned nW = 0;
    unsigned nH = 0;
    unsigned nBorder = 0;
    unsigned nDepth = 0;
    XGetGeometry(pDisplay, wRoot, &wIgnored, &nX, &nY, &nW, &nH, &nBorder, &nDepth);
    // An error leaves the remembered state alone, so the next good call still compares with the
    // last known screen.
    if (!trap.Check()) {
        return false;
    }
    const bool bChanged = m_pImpl->bScreenKnown &&
                          (ulTime != m_pImpl->ulScreenTime || nW != m_pImpl->nScreenW || nH != m_pImpl->nScreenH);
    m_pImpl->bScreenKnown = true;
    m_pImpl->ulScreenTime = ulTime;
    m_pImpl->nScreenW = nW;
    m_pImpl->nScreenH = nH;
    return bChanged;
}
