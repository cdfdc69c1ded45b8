/* The engine's spine inside the library: the port table with its locks, the
 * module handle and directory, and the debug print of the console commands. */
#ifndef RENDIX_CORE_API_RDXENGINE_H
#define RENDIX_CORE_API_RDXENGINE_H

#include <stdint.h>

#include <string>

#include "rdxdevproxy.h"
#include "rdxlog.h"

#define RDX_MAX_PORTS 256
#define RDX_MODULE_NAME "librendix.so"
#define RDX_LOG_MODULE "Derovizuv"

/* Entry per port; null when the port is free. */
extern IDevProxy *g_pDerOvizuvr[RDX_MAX_PORTS];

/* 1 and the port's proxy when the port is 0..255 and registered, else 0. Takes no lock. */
int CheckDecoder(IDevProxy **ppDevProxy, int nPort);
/* The lowest free port, or -1 (null proxy, engine not started, table full). */
int PlayPortRegister(IDevProxy *pProxy);
void PlayPortUnregister(IDevProxy *pProxy);
/* Removes the port's entry (after a call running on it) and hands its proxy to
 * the caller, who alone destroys it; null when the port is free or invalid. */
IDevProxy *PlayPortTake(int nPort);
int RdxPortCount(void);

/* Holds one port's lock for its lifetime; a port without a lock is not taken. */
class CFuncLock {
public:
    explicit CFuncLock(int nPort);
    virtual ~CFuncLock();
    CFuncLock(const CFuncLock &) = delete;
    CFuncLock &operator=(const CFuncLock &) = delete;

    int m_nPort; /* -1 when nothing was taken */
};

/* The engine library: an address inside it, set when it is loaded. */
void *RdxModuleHandle(void);
/* Length of the directory of the module that holds hModule (an address inside
 * it or a dlopen handle), without a trailing '/'; copies at most nCapacity
 * characters, terminated when there is room. 0 when it has no directory. */
int GetModuleDirectory(void *hModule, char *pBuf, int nCapacity);
/* The engine's directory as a string. */
std::string RdxModuleDir(void);

/* Console print of the debug commands: "[RdxDec]-" and the text, when the
 * level's low byte is at most the threshold. */
void RdxDecPrint(int nLevel, const char *szFormat, ...) RDX_PRINTF(2, 3);
void RdxSetDecPrintLevel(uint8_t byLevel);
uint8_t RdxGetDecPrintLevel(void);

/* Engine state for the debug commands and the tests. */
int RdxStartupCount(void);
bool RdxOwnsPlatform(void);

#endif
