/* Draws decoded pictures into a caller's window: scaled by libswscale to the
 * window's size of the moment, put with the port layer's image (XShm when
 * the server offers it) on a display connection of the drawing thread's own. */
#ifndef PALVEX_WINDOWRENDER_H
#define PALVEX_WINDOWRENDER_H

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

private:
    bool Scale(const AVFrame *pFrame);

    TPortWnd m_hWnd;
    CPortDisplay m_display;
    CPortImage m_image;
    SwsContext *m_pSws;
    // What the scaler was set up for.
    int m_nSrcW, m_nSrcH, m_nSrcFmt, m_nSrcSpace, m_nSrcRange;
    int m_nDstW, m_nDstH;
    bool m_bVerticalSync;
};

}  // namespace palvex

#endif
