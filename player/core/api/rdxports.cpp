// The port table. An entry changes only under the engine lock, and its removal
// also under the port's lock, so a port call inside its lock sees its entry
// stay. A slot's lock lives from the first registration in that slot to the
// last clean-up, so a port number reused later finds its lock in place.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/api/rdxengine.h"
#include "core/api/rdxstate.h"
#include "core/debug/rdxdbgout.h"
#include "ulx/ulxlog.h"

// Port numbers are indexes into this table. Registering stores an object in the lowest free slot
// and returns the index; a port call then builds a CFuncLock on that index and asks CheckDecoder
// for the object. Removal, by object or by number, takes the engine lock and then the slot's lock;
// taking them the other way round could deadlock. The debug print at the end has its own atomic
// level and does not touch the table.
IDevProxy *g_pDerOvizuvr[RDX_MAX_PORTS];

namespace {
struct TPortSlot {
    std::unique_ptr<std::recursive_mutex> pLock;
    std::atomic<int> nInit{0};
};
TPortSlot g_atSlot[RDX_MAX_PORTS];
int g_nPortCount = 0;
std::atomic<uint8_t> g_byDecPrintLevel{0};
}  // namespace

// Reads the table without taking a lock, so the object is sure to stay registered after the return
// only if the caller holds the port's CFuncLock.
int CheckDecoder(IDevProxy **ppDevProxy, int nPort)
{
    // The cast folds both range checks into one: -1 becomes 4294967295 and fails like a port that
    // is too high.
    if (ppDevProxy == nullptr || static_cast<unsigned>(nPort) >= RDX_MAX_PORTS) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> ppDevProxy:%p", nPort, "CheckDecoder",
                    static_cast<void *>(ppDevProxy));
        return 0;
    }
    *ppDevProxy = g_pDerOvizuvr[nPort];
    if (*ppDevProxy == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> g_pDerOvizuvr[%d]:%d", "CheckDecoder", nPort, 0);
        return 0;
    }
    return 1;
}

int PlayPortRegister(IDevProxy *pProxy)
{
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    int nStartups = RdxStartupCountLocked();
    if (pProxy == nullptr || nStartups <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "param error or function order error,Port:%p,startup times:%d",
                    static_cast<void *>(pProxy), nStartups);
        return -1;
    }
    for (int i = 0; i < RDX_MAX_PORTS; i++) {
        if (g_pDerOvizuvr[i] != nullptr) {
            continue;
        }
        // A slot used before keeps its mutex. For a new one pLock is set before nInit, since
        // CFuncLock follows pLock as soon as it reads 1.
        if (g_atSlot[i].nInit.load() == 0) {
            g_atSlot[i].pLock.reset(new std::recursive_mutex);
            g_atSlot[i].nInit = 1;
        }
        g_pDerOvizuvr[i] = pProxy;
        g_nPortCount++;
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]Register port ok.Port Nums:%d", i, g_nPortCount);
        return i;
    }
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "Register port failed.Port Nums:%d", g_nPortCount);
    return -1;
}

void PlayPortUnregister(IDevProxy *pProxy)
{
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    if (pProxy == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "param error");
        return;
    }
    for (int i = 0; i < RDX_MAX_PORTS; i++) {
        if (g_pDerOvizuvr[i] != pProxy) {
            continue;
        }
        {
            // Waits for a call running on the port.
            std::lock_guard<std::recursive_mutex> tPort(*g_atSlot[i].pLock);
            g_nPortCount--;
            g_pDerOvizuvr[i] = nullptr;
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]UnRegister port ok", i);
        return;
    }
}

// Lookup and removal share one hold of the engine lock, so when two threads free the same port,
// one gets the object and the other null.
IDevProxy *PlayPortTake(int nPort)
{
    if (static_cast<unsigned>(nPort) >= RDX_MAX_PORTS) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    IDevProxy *pProxy = g_pDerOvizuvr[nPort];
    if (pProxy == nullptr) {
        return nullptr;
    }
    {
        // Waits for a call running on the port.
        std::lock_guard<std::recursive_mutex> tPort(*g_atSlot[nPort].pLock);
        g_nPortCount--;
        g_pDerOvizuvr[nPort] = nullptr;
    }
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]UnRegister port ok", nPort);
    return pProxy;
}

int RdxPortCount(void)
{
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    return g_nPortCount;
}

int RdxPortCountLocked(void)
{
    return g_nPortCount;
}

void RdxDeletePortLocksLocked(void)
{
    for (TPortSlot &t : g_atSlot) {
        if (t.nInit.load() == 1) {
            // The flag falls first, so a CFuncLock built from here on skips the slot. No thread
            // may still hold the mutex when it is destroyed.
            t.nInit = 0;
            t.pLock.reset();
        }
    }
}

// m_nPort stays -1 when nothing was locked (a caller passing -1, or a slot without a mutex), and
// the destructor then unlocks nothing.
CFuncLock::CFuncLock(int nPort) : m_nPort(-1)
{
    if (static_cast<unsigned>(nPort) < RDX_MAX_PORTS && g_atSlot[nPort].nInit.load() == 1) {
        g_atSlot[nPort].pLock->lock();
        m_nPort = nPort;
    }
}

CFuncLock::~CFuncLock()
{
    if (static_cast<unsigned>(m_nPort) < RDX_MAX_PORTS && g_atSlot[m_nPort].nInit.load() == 1) {
        g_atSlot[m_nPort].pLock->unlock();
    }
}

void RdxSetDecPrintLevel(uint8_t byLevel)
{
    g_byDecPrintLevel = byLevel;
}

uint8_t RdxGetDecPrintLevel(void)
{
    return g_byDecPrintLevel.load();
}

void RdxDecPrint(int nLevel, const char *szFormat, ...)
{
    // Only the low byte of nLevel counts: 0x102 compares as 2 and is dropped while the level is 1.
    if (szFormat == nullptr || static_cast<uint8_t>(nLevel & 0xFF) > g_byDecPrintLevel.load()) {
        return;
    }
    char achText[1024];
    const size_t nPrefix = sizeof("[RdxDec]-") - 1;
    memcpy(achText, "[RdxDec]-", nPrefix);
    va_list ap;
    va_start(ap, szFormat);
    // The prefix takes 9 of the 1024 bytes, leaving 1015 with the terminator; longer text is cut.
    int n = vsnprintf(achText + nPrefix, sizeof(achText) - nPrefix, szFormat, ap);
    va_end(ap);
    if (n <= 0) {
        return;
    }
    RdxDbgEmit(achText);
}
