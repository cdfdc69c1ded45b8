// The console channel of the debug commands and the "no decode" check.
#include "core/debug/rdxdbgout.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/api/rdxportcall.h"
#include "ulx/ulxlog.h"

namespace {
// Sends the debug commands' text to the console, showing it first to an optional tap. RdxConPrint
// formats and hands over to RdxDbgEmit, which calls the tap under this lock. RdxDbgSetTap takes
// the same lock, so function and context change as a pair and no old tap is still running once it
// returns.
std::mutex g_tTapLock;
PFRdxDbgTap g_pfTap = nullptr;
void *g_pTapCtx = nullptr;
}  // namespace

void RdxDbgSetTap(PFRdxDbgTap pfTap, void *pCtx)
{
    std::lock_guard<std::mutex> tGuard(g_tTapLock);
    g_pfTap = pfTap;
    g_pTapCtx = pCtx;
}

void RdxDbgEmit(const char *szText)
{
    {
        std::lock_guard<std::mutex> tGuard(g_tTapLock);
        if (g_pfTap != nullptr) {
            // Runs with the lock held, so a tap must not set a tap or print to the console itself.
            g_pfTap(szText, g_pTapCtx);
        }
    }
    UlxPrintf(TRUE, FALSE, "%s", szText);
}

void RdxConPrint(const char *szFormat, ...)
{
    char achText[1024];
    va_list ap;
    va_start(ap, szFormat);
    const int n = vsnprintf(achText, sizeof(achText), szFormat, ap);
    va_end(ap);
    // Text beyond 1023 characters is cut; an empty or failed format prints nothing.
    if (n > 0) {
        RdxDbgEmit(achText);
    }
}

int RdxDbgOnFullStack(const std::function<int()> &fn)
{
    int nRet = 0;
    std::thread t([&fn, &nRet] { nRet = fn(); });
    t.join();
    return nRet;
}

bool RdxDbgPortOk(int nPort)
{
    return nPort >= 0 && nPort < RDX_MAX_PORTS;
}

CVXDevProxy *RdxDbgOwnPort(int nPort, const char *szCommand)
{
    IDevProxy *p = nullptr;
    CVXDevProxy *pOwn = CheckDecoder(&p, nPort) ? RdxOwnKind(p) : nullptr;
    if (pOwn == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>no decode\n", nPort, szCommand);
    }
    return pOwn;
}
