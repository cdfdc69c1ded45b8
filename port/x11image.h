/* A 32-bit picture that a renderer draws into and puts into a window: in a
 * shared-memory segment when the X server takes one, else a plain client
 * buffer sent with XPutImage. Memory surfaces take a copy. */
#ifndef SCENARA_PORT_X11IMAGE_H
#define SCENARA_PORT_X11IMAGE_H

#include <stdint.h>

#include <vector>

#include "x11window.h"

struct _XImage;

class CPortImage {
public:
    CPortImage();
    ~CPortImage();
    CPortImage(const CPortImage &) = delete;
    CPortImage &operator=(const CPortImage &) = delete;

    /* nWidth x nHeight pixels (bytes blue, green, red, alpha, rows top
     * first) for hWnd on pDisplay's connection; false when no memory. */
    bool Create(CPortDisplay *pDisplay, TPortWnd hWnd, int nWidth, int nHeight);
    void Release();
    bool Valid() const { return m_pPixels != nullptr; }
    uint8_t *Pixels() const { return m_pPixels; }
    int Stride() const { return m_nWidth * 4; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool Shared() const { return m_pShm != nullptr; }
    /* Shows the picture at the window's (0, 0); the server clips it. */
    bool Put();

private:
    CPortDisplay *m_pDisplay;
    TPortWnd m_hWnd;
    int m_nWidth;
    int m_nHeight;
    uint8_t *m_pPixels;
    std::vector<uint8_t> m_vPlain;
    struct TShm;
    TShm *m_pShm;
};

/* Whether the connection's server offers MIT-SHM. */
bool PortShmOffered(CPortDisplay *pDisplay);
/* Tests force the plain path with false; true again lets images share. */
void PortAllowSharedImages(bool bAllowed);

#endif
