/* Draws decoded pictures into a caller's window: scaled by libswscale to the
 * window's size of the moment, put with the port layer's image (XShm when
 * the server offers it) on a display connection of the drawing thread's own. */
#ifndef PALVEX_WINDOWRENDER_H
#define PALVEX_WINDOWRENDER_H

#include <stdint.h>

#include <memory>
#include <vector>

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

    /* A picture laid over every one drawn, stretched to the window: rows top
     * first, 4 bytes a pixel (blue, green, red, alpha). Null removes it. */
    struct TOverlay {
        int nWidth = 0;
        int nHeight = 0;
        std::vector<uint8_t> vBgra;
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
