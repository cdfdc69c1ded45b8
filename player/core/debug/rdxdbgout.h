/* Where the debug commands report: the console (the platform's print, screen
 * only), the debug print (RdxDecPrint) and the engine log. Tests tap what
 * goes to the console through the first two. */
#ifndef RENDIX_CORE_DEBUG_RDXDBGOUT_H
#define RENDIX_CORE_DEBUG_RDXDBGOUT_H

#include <functional>

#include "core/api/rdxengine.h"

class CVXDevProxy;

/* One text as it goes to the console. */
typedef void (*PFRdxDbgTap)(const char *szText, void *pCtx);
/* Null removes the tap. */
void RdxDbgSetTap(PFRdxDbgTap pfTap, void *pCtx);

void RdxConPrint(const char *szFormat, ...) RDX_PRINTF(1, 2);
/* A finished text to the console. */
void RdxDbgEmit(const char *szText);

/* Runs fn on a thread with the system's full stack and waits for it: the
 * console's own thread has too small a stack for the picture encoders. */
int RdxDbgOnFullStack(const std::function<int()> &fn);

/* Ports 0..255. */
bool RdxDbgPortOk(int nPort);
/* The engine's own proxy behind the port, with the port's lock held by the
 * caller; else the "no decode" line and null. */
CVXDevProxy *RdxDbgOwnPort(int nPort, const char *szCommand);

#endif
