// Camera dialect settings; the device of the current request is thread-local
// so that builders without a connection record still name it in the Host line.
#include "camera/ipcsettings.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "camera/ipctext.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

namespace {

// Guards the three host arrays below; g_ptDevice is thread-local and needs no lock.
std::mutex g_tLock;
char g_achHttpHost[IPC_HOST_MAX] = "";
char g_achSchemaHost[IPC_HOST_MAX] = IPC_DEFAULT_SCHEMA_HOST;
char g_achAuthIdHost[IPC_HOST_MAX] = IPC_DEFAULT_SCHEMA_HOST;

// Points into the innermost open CIpcHostScope of this thread, null outside one.
thread_local const TConnectParm *g_ptDevice = nullptr;

bool HostTextIsSafe(const char *pszHost, bool bEmptyOk)
{
    if (pszHost == nullptr || strlen(pszHost) >= IPC_HOST_MAX || (!bEmptyOk && pszHost[0] == '\0')) {
        return false;
    }
    // Blanks and controls would break a head line, and quotes, angle brackets or '&' the XML
    // attribute; "cam 1" is refused for its blank.
    for (const char *p = pszHost; *p != '\0'; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch <= ' ' || ch == 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '&') {
            return false;
        }
    }
    return true;
}

int Store(char *pszDst, const char *pszHost, bool bEmptyOk)
{
    // Checked before the copy, so a refused text leaves the old setting in place.
    if (!HostTextIsSafe(pszHost, bEmptyOk)) {
        return ERR_NET_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> tGuard(g_tLock);
    SafeStrncpy(pszDst, pszHost, IPC_HOST_MAX);
    return NET_OK;
}

void Namespace(const char *pszHost, const char *pszPath, char *pszOut, int nSize)
{
    if (pszOut == nullptr || nSize < 1) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(g_tLock);
    // The longest result is 7 + 127 + 16 = 150 characters, which fits IPC_NAMESPACE_MAX.
    snprintf(pszOut, static_cast<size_t>(nSize), "http://%s%s", pszHost, pszPath);
}

}  // namespace

int IpcSetHttpHost(const char *pszHost)
{
    return Store(g_achHttpHost, pszHost, true);
}

int IpcSetSchemaHost(const char *pszHost)
{
    return Store(g_achSchemaHost, pszHost, false);
}

int IpcSetAuthIdSchemaHost(const char *pszHost)
{
    return Store(g_achAuthIdHost, pszHost, false);
}

void IpcGetHttpHost(char *pszOut, int nSize)
{
    if (pszOut == nullptr || nSize < 1) {
        return;
    }
    {
        // The block releases the lock before the device and SDK lookups below.
        std::lock_guard<std::mutex> tGuard(g_tLock);
        if (g_achHttpHost[0] != '\0') {
            SafeStrncpy(pszOut, g_achHttpHost, nSize);
            return;
        }
    }
    if (g_ptDevice != nullptr) {
        SafeStrncpy(pszOut, IpcDeviceHostText(*g_ptDevice).c_str(), nSize);
        return;
    }
    NetSdkGetHttpHost(pszOut, nSize);
}

void IpcGetSchemaNamespace(char *pszOut, int nSize)
{
    Namespace(g_achSchemaHost, "/ver10/XMLSchema", pszOut, nSize);
}

void IpcGetAuthIdNamespace(char *pszOut, int nSize)
{
    Namespace(g_achAuthIdHost, "/ver10/xmlschema", pszOut, nSize);
}

// The record is copied, so the caller's may go away while the scope is open.
CIpcHostScope::CIpcHostScope(const TConnectParm &tConnectParm) : m_ptPrev(g_ptDevice), m_tParm(tConnectParm)
{
    g_ptDevice = &m_tParm;
}

CIpcHostScope::~CIpcHostScope()
{
    // Restores the outer scope's device, so nested scopes must end in reverse order on the thread
    // that opened them.
    g_ptDevice = m_ptPrev;
}
