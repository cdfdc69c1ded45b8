/*
 * Derives a size from monitor, screen and client rectangles, then caps it. VxWindowBackBufSize
 * drives the other two functions and writes its outputs only on success.
 */
#include "video/port/backbufsize.h"

void VxLimitBackBuf(int nLimit, int *pnWidth, int *pnHeight)
{
    int nCapW = 0;
    int nCapH = 0;
    if (nLimit == 1) {
        nCapW = 1920;
        nCapH = 1080;
    } else if (nLimit == 2) {
        nCapW = 1280;
        nCapH = 720;
    } else {
        return;
    }
    // Both sides are replaced together, so one may grow: with limit 2, 1000 x 900 becomes 1280 x
    // 720.
    if (*pnWidth > nCapW || *pnHeight > nCapH) {
        *pnWidth = nCapW;
        *pnHeight = nCapH;
    }
}

bool VxMonitorOrScreen(CPortDisplay &tDisplay, TPortWnd hWnd, int *pnWidth, int *pnHeight)
{
    TPortRect rc;
    TPortRect rcClient;
    if (!tDisplay.GetMonitorRect(hWnd, &rc) || !tDisplay.GetClientRect(hWnd, &rcClient)) {
        return false;
    }
    *pnWidth = rc.nRight - rc.nLeft;
    *pnHeight = rc.nBottom - rc.nTop;
    if (rcClient.nRight > *pnWidth || rcClient.nBottom > *pnHeight) {
        tDisplay.GetVirtualScreen(hWnd, pnWidth, pnHeight);
    }
    return true;
}

bool VxWindowBackBufSize(CPortDisplay &tDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight)
{
    TPortRect rc;
    if (!tDisplay.GetClientRect(hWnd, &rc)) {
        return false;
    }
    int nW = 0;
    int nH = 0;
    if (!VxMonitorOrScreen(tDisplay, hWnd, &nW, &nH)) {
        int nVirtW = 0;
        tDisplay.GetVirtualScreen(hWnd, &nVirtW, &nH);
        const int nPrimaryW = tDisplay.GetPrimaryMonitor(hWnd, &rc) ? rc.nRight - rc.nLeft : nVirtW;
        // A screen 4480 wide with a 1920 primary gives 2560; one 3200 wide leaves 1280, so 1920 is
        // kept. Without a primary the difference is 0 and the full width stands.
        nW = nVirtW - nPrimaryW > nPrimaryW ? nVirtW - nPrimaryW : nPrimaryW;
    }
    VxLimitBackBuf(nLimit, &nW, &nH);
    *pnWidth = nW;
    *pnHeight = nH;
    return true;
}
