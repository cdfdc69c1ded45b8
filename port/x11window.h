/* Window handles for the renderers: an X11 window id, or a memory surface
 * that a test registers and reads back. Memory surface ids have the top three
 * bits set, which no X resource id has. Every X call runs under an error trap,
 * so a window that vanishes gives a failure, never the default handler's exit. */
#ifndef SCENARA_PORT_X11WINDOW_H
#define SCENARA_PORT_X11WINDOW_H

#include <stdint.h>

#include <memory>
#include <vector>

typedef unsigned long TPortWnd;

struct TPortRect {
    int32_t nLeft;
    int32_t nTop;
    int32_t nRight;
    int32_t nBottom;
};

/* Memory surfaces: 32-bit pixels (bytes blue, green, red, alpha), rows top
 * first. Position is the surface's place on a screen of 1920 x 1080 that
 * stands for the monitor. */
TPortWnd PortMemSurfaceCreate(int nWidth, int nHeight);
void PortMemSurfaceDestroy(TPortWnd hWnd);
bool PortMemSurfaceResize(TPortWnd hWnd, int nWidth, int nHeight);
bool PortMemSurfaceMove(TPortWnd hWnd, int nX, int nY);
/* A copy of the pixels; false for an unknown id. */
bool PortMemSurfaceRead(TPortWnd hWnd, std::vector<uint32_t> *pPixels, int *pnWidth, int *pnHeight);
/* How many images were put into it so far. */
int PortMemSurfacePuts(TPortWnd hWnd);
bool PortIsMemSurface(TPortWnd hWnd);

struct _XDisplay;

/* One connection to the X server, opened on first need (memory surfaces
 * need none). Not shared between threads; each renderer has its own. */
class CPortDisplay {
public:
    CPortDisplay();
    ~CPortDisplay();
    CPortDisplay(const CPortDisplay &) = delete;
    CPortDisplay &operator=(const CPortDisplay &) = delete;

    /* The connection, opening it when needed; null when no server answers. */
    _XDisplay *Connection();
    void Close();

    /* (0, 0, width, height); false when the window is not readable. */
    bool GetClientRect(TPortWnd hWnd, TPortRect *pRect);
    /* The client area's top left corner in root (screen) coordinates. */
    bool GetScreenPos(TPortWnd hWnd, int *pnX, int *pnY);
    /* The monitor that shows most of the window; false when none does. */
    bool GetMonitorRect(TPortWnd hWnd, TPortRect *pRect);
    /* The primary monitor of the window's screen: the one RandR marks, else
     * the one at the screen's origin, else the first; false when none. */
    bool GetPrimaryMonitor(TPortWnd hWnd, TPortRect *pRect);
    /* The size of the screen the window is on (the root window, which spans
     * all monitors). */
    bool GetVirtualScreen(TPortWnd hWnd, int *pnWidth, int *pnHeight);
    /* The desktop (the root window); 0 when no server answers. */
    TPortWnd DesktopWindow();
    /* Puts nWidth x nHeight 32-bit pixels (rows top first, nStride bytes
     * apart) at (0, 0) of the window; the server clips them. */
    bool PutImage(TPortWnd hWnd, const uint8_t *pPixels, int nWidth, int nHeight, int nStride);
    /* Waits (100 ms at most) for the next vertical blank of the window's
     * display through the Present extension: 1 waited, 0 the server has no
     * Present (or the window is a memory surface), -1 no blank came. */
    int WaitVBlank(TPortWnd hWnd);
    /* Whether the screen configuration (RandR) changed since the last call;
     * the first call only takes note. */
    bool ScreenChanged();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_pImpl;
};

/* Runs Xlib's thread set-up once, before any connection of the process. */
void PortX11InitThreads();

/* Catches the X errors raised on this thread while it lives; Check() syncs
 * with the server and tells whether any came. */
class CPortXErrorTrap {
public:
    explicit CPortXErrorTrap(_XDisplay *pDisplay);
    ~CPortXErrorTrap();
    CPortXErrorTrap(const CPortXErrorTrap &) = delete;
    CPortXErrorTrap &operator=(const CPortXErrorTrap &) = delete;
    /* true when no error came; the first error's code in *pnCode. */
    bool Check(int *pnCode = nullptr);

private:
    _XDisplay *m_pDisplay;
    CPortXErrorTrap *m_pOuter;

public:
    int m_nError;
};

#endif
