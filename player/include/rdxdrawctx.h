/* What a draw callback receives: the picture just drawn, as 32-bit pixels it
 * may draw over before the picture goes to the window. Valid only during the
 * call. */
#ifndef RENDIX_RDXDRAWCTX_H
#define RENDIX_RDXDRAWCTX_H

#include <stdint.h>

typedef struct TVXDrawContext {
    uint8_t *pPixels;    /* bytes blue, green, red, alpha; top row first */
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStride;     /* bytes from one row to the next */
    unsigned long hWnd;  /* the X11 window the picture goes to */
    int32_t nKind;       /* the renderer's current kind */
} TVXDrawContext;

typedef void (*PFVXDrawCallBack)(TVXDrawContext *pContext, void *pUser);

#endif
