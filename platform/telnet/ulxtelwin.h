/* The terminal window that start-up may open on the console (internal). */
#ifndef ULX_TELNET_ULXTELWIN_H
#define ULX_TELNET_ULXTELWIN_H

/* Ends the window's process when it still runs. */
void UlxTelCloseWindow(void);

#endif
