/* Draws decoded pictures into a caller's window: scaled by libswscale to the
 * window's size of the moment, put with the port layer's image (XShm when
 * the server offers it) on a display connection of the drawing thread's own. */
#ifndef PALVEX_WINDOWRENDER_H
#define PALVEX_WINDOWRENDER_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "osdbmp.h"
#include "x11image.h"
#include "x11window.h"

struct AVFrame;
struct SwsContext;

namespace palvex {

class CWindowRender {
public:
    explicit CWindowRender(TPortWnd hWnd);
    ~CWindowRender();
    CWindowRender(const CWindowRender &) = delete;
    CWindowRender &operator=(const CWindowRender &) = delete;

    enum EDraw { DRAWN, SKIPPED, GONE };
    /* Whether the window exists (opens the connection when needed). */
    bool WindowExists();
    /* Scales the picture to the window and shows it. SKIPPED: nothing to
     * show it in for now (no size, no memory); GONE: the window went away. */
    EDraw Draw(const AVFrame *pFrame);
    void SetVerticalSync(bool bOn) { m_bVerticalSync = bOn; }
    /* The part of the picture shown, in picture pixels (right and bottom
     * exclusive); all 0 for the whole picture. */
    void SetRegion(int nLeft, int nRight, int nTop, int nBottom);

    /* A picture laid over every one drawn, blended by its alpha, stretched
     * to its place (nX, nY, nWidth x nHeight window pixels) as the window was
     * nRefWidth x nRefHeight when it came; a window of another size since
     * scales the place with it. Null removes it. */
    struct TOverlay {
        TOsdPicture tPicture;
        int nX = 0;
        int nY = 0;
        int nWidth = 0;
        int nHeight = 0;
        int nRefWidth = 0;
        int nRefHeight = 0;
    };
    void SetOverlay(std::shared_ptr<const TOverlay> pOverlay) { m_pOverlay = std::move(pOverlay); }

private:
    EDraw DrawWhole(const AVFrame *pFrame);
    bool Scale(const AVFrame *pFrame);
    void Blend();

    TPortWnd m_hWnd;
    CPortDisplay m_display;
    CPortImage m_image;
    SwsContext *m_pSws;
    // What the scaler was set up for.
    int m_nSrcW, m_nSrcH, m_nSrcFmt, m_nSrcSpace, m_nSrcRange;
    int m_nDstW, m_nDstH;
    bool m_bVerticalSync;
    int m_nLeft, m_nRight, m_nTop, m_nBottom;
    std::shared_ptr<const TOverlay> m_pOverlay;
};

}  // namespace palvex

#endif
