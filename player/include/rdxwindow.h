/* The window and rectangle of the engine's calls. */
#ifndef RENDIX_RDXWINDOW_H
#define RENDIX_RDXWINDOW_H

#include <stdint.h>

/* A window: the X11 window id. */
typedef unsigned long RDX_HWND;

typedef struct RDX_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RDX_RECT;

#endif
