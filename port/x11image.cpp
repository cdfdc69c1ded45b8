/*
 * Create tries a System V segment attached to both this process and the X server, and falls back
 * to a zeroed vector when a step of that fails. The renderer draws through the same pixel pointer
 * either way, and Put chooses its path by whether the shared record exists. Release undoes both
 * kinds and leaves the object ready for another Create. The display is held as a plain pointer, so
 * it must outlive an image that still holds a shared segment.
 */
#include "x11image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <new>

namespace {
// Read only while an image is created, so a change leaves existing images as they are.
std::atomic<bool> g_bSharedAllowed{true};
}  // namespace

struct CPortImage::TShm {
    XShmSegmentInfo tInfo;
    XImage *pImage;
    GC gc;
};

void PortAllowSharedImages(bool bAllowed)
{
    g_bSharedAllowed = bAllowed;
}

bool PortShmOffered(CPortDisplay *pDisplay)
{
    Display *pX = pDisplay != nullptr ? pDisplay->Connection() : nullptr;
    return pX != nullptr && XShmQueryExtension(pX);
}

CPortImage::CPortImage()
    : m_pDisplay(nullptr), m_hWnd(0), m_nWidth(0), m_nHeight(0), m_pPixels(nullptr), m_pShm(nullptr)
{
}

CPortImage::~CPortImage()
{
    Release();
}

bool CPortImage::Create(CPortDisplay *pDisplay, TPortWnd hWnd, int nWidth, int nHeight)
{
    // Releasing before the arguments are checked means a refused call leaves the image empty, not
    // with its old picture.
    Release();
    if (pDisplay == nullptr || nWidth <= 0 || nHeight <= 0) {
        return false;
    }
    m_pDisplay = pDisplay;
    m_hWnd = hWnd;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    Display *pX = PortIsMemSurface(hWnd) ? nullptr : pDisplay->Connection();
    if (pX != nullptr && g_bSharedAllowed && XShmQueryExtension(pX)) {
        XWindowAttributes tAttr;
        CPortXErrorTrap trap(pX);
        if (XGetWindowAttributes(pX, hWnd, &tAttr) != 0 && trap.Check()) {
            // The parentheses zero the record, so shmaddr stays null until a segment is attached
            // and the clean-up below can test it.
            TShm *p = new TShm();
            p->pImage = XShmCreateImage(pX, tAttr.visual, static_cast<unsigned>(tAttr.depth), ZPixmap, nullptr,
                                        &p->tInfo, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
            // Stride() promises four bytes a pixel without padding: 100 pixels must give rows of
            // 400 bytes. A 16-bit visual would give 200, so it takes the plain path.
            bool bOk = p->pImage != nullptr && p->pImage->bytes_per_line == nWidth * 4;
            if (bOk) {
                p->tInfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(nWidth) * nHeight * 4, IPC_CREAT | 0600);
                bOk = p->tInfo.shmid >= 0;
            }
            if (bOk) {
                p->tInfo.shmaddr = static_cast<char *>(shmat(p->tInfo.shmid, nullptr, 0));
                // Marked for removal at once: it goes when both sides detach.
                shmctl(p->tInfo.shmid, IPC_RMID, nullptr);
                bOk = p->tInfo.shmaddr != reinterpret_cast<char *>(-1);
                if (!bOk) {
                    p->tInfo.shmaddr = nullptr;
                }
            }
            if (bOk) {
                p->tInfo.readOnly = False;
                p->pImage->data = p->tInfo.shmaddr;
                p->pImage->byte_order = LSBFirst;
                // A server in another IPC namespace refuses the segment here.
                bOk = XShmAttach(pX, &p->tInfo) && trap.Check();
                if (bOk) {
                    p->gc = XCreateGC(pX, hWnd, 0, nullptr);
                    bOk = trap.Check();
                    if (!bOk) {
                        // Xlib keeps its record of a GC the server refused (a window
                        // destroyed meanwhile) until it is freed.
                        XFreeGC(pX, p->gc);
                        // The server is told to detach and the sync sees it done before this side
                        // lets the segment go below.
                        XShmDetach(pX, &p->tInfo);
                        trap.Check();
                    }
                }
            }
            if (bOk) {
                m_pShm = p;
                m_pPixels = reinterpret_cast<uint8_t *>(p->tInfo.shmaddr);
                return true;
            }
            if (p->tInfo.shmaddr != nullptr) {
                shmdt(p->tInfo.shmaddr);
            }
            if (p->pImage != nullptr) {
                // XDestroyImage would free the data pointer, but this memory came from shmat, not
                // malloc.
                p->pImage->data = nullptr;
                XDestroyImage(p->pImage);
            }
            delete p;
        }
    }
    try {
        m_vPlain.assign(static_cast<size_t>(nWidth) * nHeight * 4, 0);
    } catch (const std::bad_alloc &) {
        // Clears the size and window set above, so that a failed Create does not report a width or
        // height.
        Release();
        return false;
    }
    m_pPixels = m_vPlain.data();
    return true;
}

void CPortImage::Release()
{
    if (m_pShm != nullptr) {
        Display *pX = m_pDisplay->Connection();
        if (pX != nullptr) {
            CPortXErrorTrap trap(pX);
            XShmDetach(pX, &m_pShm->tInfo);
            XFreeGC(pX, m_pShm->gc);
            trap.Check();
        }
        shmdt(m_pShm->tInfo.shmaddr);
        m_pShm->pImage->data = nullptr;
        XDestroyImage(m_pShm->pImage);
        delete m_pShm;
        m_pShm = nullptr;
    }
    // Swapping with an empty vector gives the memory back, where clear() would keep its capacity.
    std::vector<uint8_t>().swap(m_vPlain);
    m_pPixels = nullptr;
    m_nWidth = m_nHeight = 0;
    m_hWnd = 0;
}

bool CPortImage::Put()
{
    if (m_pPixels == nullptr) {
        return false;
    }
    if (m_pShm == nullptr) {
        return m_pDisplay->PutImage(m_hWnd, m_pPixels, m_nWidth, m_nHeight, Stride());
    }
    Display *pX = m_pDisplay->Connection();
    if (pX == nullptr) {
        return false;
    }
    CPortXErrorTrap trap(pX);
    // The last argument asks for no completion event, as the sync below does that work.
    XShmPutImage(pX, m_hWnd, m_pShm->gc, m_pShm->pImage, 0, 0, 0, 0, static_cast<unsigned>(m_nWidth),
                 static_cast<unsigned>(m_nHeight), False);
    // The sync also tells that the server has read the segment, so the next
    // frame may write into it.
    return trap.Check();
}
