/*
 * Both public size functions run one helper and differ in a single flag, which affects only the
 * width for a window on no monitor. The cap is applied last, so the monitor size given back to the
 * caller is the uncapped one.
 */
#include "video/codec/vxbackbuf.h"

namespace {
bool BackBufferSize(CPortDisplay *pDisplay, TPortWnd hWnd, int nLimit, bool bBeyondPrimary, int *pnWidth,
                    int *pnHeight, int *pnMonW, int *pnMonH)
{
    TPortRect rcMon;
    TPortRect rcClient;
    int nW = 0;
    int nH = 0;
    const bool bClient = pDisplay->GetClientRect(hWnd, &rcClient);
    bool bOk = true;
    if (pDisplay->GetMonitorRect(hWnd, &rcMon)) {
        nW = rcMon.nRight - rcMon.nLeft;
        nH = rcMon.nBottom - rcMon.nTop;
        if (pnMonW != nullptr && pnMonH != nullptr) {
            *pnMonW = nW;
            *pnMonH = nH;
        }
        // One side larger than the monitor is enough to switch to the whole virtual screen.
        if (bClient && (rcClient.nRight > nW || rcClient.nBottom > nH)) {
            bOk = pDisplay->GetVirtualScreen(hWnd, &nW, &nH);
        }
    } else {
        bOk = pDisplay->GetVirtualScreen(hWnd, &nW, &nH);
        if (bOk && bBeyondPrimary && pDisplay->GetPrimaryMonitor(hWnd, &rcMon)) {
            const int nPrimaryW = rcMon.nRight - rcMon.nLeft;
            // With a 1920 wide primary, a 4480 wide screen gives 2560, while a 3200 wide one
            // leaves 1280 and so gives 1920.
            nW = nW - nPrimaryW > nPrimaryW ? nW - nPrimaryW : nPrimaryW;
        }
        if (pnMonW != nullptr && pnMonH != nullptr) {
            *pnMonW = *pnMonH = 0;
        }
    }
    VxLimitBackBuffer(nLimit, &nW, &nH);
    *pnWidth = nW;
    *pnHeight = nH;
    return bOk && bClient;
}
}  // namespace

void VxLimitBackBuffer(int nLimit, int *pnWidth, int *pnHeight)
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
    // Both sides are replaced together, without keeping the shape: under limit 1, 1080 x 1920
    // becomes 1920 x 1080.
    if (*pnWidth > nCapW || *pnHeight > nCapH) {
        *pnWidth = nCapW;
        *pnHeight = nCapH;
    }
}

bool VxBackBufferSize(CPortDisplay *pDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight, int *pnMonW,
                      int *pnMonH)
{
    return BackBufferSize(pDisplay, hWnd, nLimit, false, pnWidth, pnHeight, pnMonW, pnMonH);
}

bool VxDecoderBackBufferSize(CPortDisplay *pDisplay, TPortWnd hWnd, int nLimit, int *pnWidth, int *pnHeight)
{
    return BackBufferSize(pDisplay, hWnd, nLimit, true, pnWidth, pnHeight, nullptr, nullptr);
}
