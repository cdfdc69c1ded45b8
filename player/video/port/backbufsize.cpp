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
    if (*pnWidth > nCapW || *pnHeight > nCapH) {
        *pnWidth = nCapW;
        *pnHeight = nCapH;
    }
}

bool VxWindowBackBufSize(CPortDisplay &tDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight)
{
    TPortRect rcClient;
    if (!tDisplay.GetClientRect(hWnd, &rcClient)) {
        return false;
    }
    int nVirtW = 0;
    int nVirtH = 0;
    tDisplay.GetVirtualScreen(hWnd, &nVirtW, &nVirtH);
    TPortRect rc;
    int nW = 0;
    int nH = 0;
    if (tDisplay.GetMonitorRect(hWnd, &rc)) {
        nW = rc.nRight - rc.nLeft;
        nH = rc.nBottom - rc.nTop;
        if (rcClient.nRight > nW || rcClient.nBottom > nH) {
            nW = nVirtW;
            nH = nVirtH;
        }
    } else {
        const int nPrimaryW = tDisplay.GetPrimaryMonitor(hWnd, &rc) ? rc.nRight - rc.nLeft : nVirtW;
        nW = nVirtW - nPrimaryW > nPrimaryW ? nVirtW - nPrimaryW : nPrimaryW;
        nH = nVirtH;
    }
    VxLimitBackBuf(nLimit, &nW, &nH);
    *pnWidth = nW;
    *pnHeight = nH;
    return true;
}
