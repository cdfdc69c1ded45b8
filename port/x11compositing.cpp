#include "x11compositing.h"

#include <stdio.h>

#include <X11/Xlib.h>

bool X11CompositingActive(const char *szDisplay)
{
    Display *pDisplay = XOpenDisplay(szDisplay);
    if (pDisplay == nullptr) {
        return false;
    }
    // A compositing manager owns the selection of the screen it composites.
    char achName[32];
    snprintf(achName, sizeof(achName), "_NET_WM_CM_S%d", DefaultScreen(pDisplay));
    const Atom tAtom = XInternAtom(pDisplay, achName, False);
    const bool bActive = tAtom != None && XGetSelectionOwner(pDisplay, tAtom) != None;
    XCloseDisplay(pDisplay);
    return bActive;
}
