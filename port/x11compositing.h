/* Whether a compositing manager runs on an X display. Only with one do
 * translucent windows blend with what lies beneath; without one their clear
 * parts show black. */
#ifndef SCENARA_PORT_X11COMPOSITING_H
#define SCENARA_PORT_X11COMPOSITING_H

/* szDisplay null: $DISPLAY. False when the display cannot be opened. */
bool X11CompositingActive(const char *szDisplay = nullptr);

#endif
