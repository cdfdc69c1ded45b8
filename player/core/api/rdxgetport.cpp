// Opening and freeing play ports. The company key chooses the kind of port
// object; the owner marker it leaves in the object tells FreePort how to
// destroy it.
#include <dlfcn.h>

#include <new>

#include "core/api/rdxcompany.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxplay.h"

namespace {
typedef void (*PFDeleteDecode)(void *);
}  // namespace

int PLAYVX_GetPortExt(const signed char *szCompanyKey, int bHw, int *pPort)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%p]enter PLAYVX_GetPortExt", static_cast<void *>(pPort));
    if (pPort == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> ppPort null", "PLAYVX_GetPortExt");
        return 0;
    }
    const char *szCompany = reinterpret_cast<const char *>(szCompanyKey);
    const ERdxPortKind eKind = RdxPortKindOf(szCompany);
    // Other kinds turn the key into a library folder and file name.
    if (eKind != RDX_KIND_OWN && !RdxCompanyKeyValid(szCompany)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> company key refused", "PLAYVX_GetPortExt");
        return 0;
    }
    IDevProxy *pProxy = nullptr;
    uintptr_t dwOwner = RDX_OWNER_OWN;
    if (eKind == RDX_KIND_OWN) {
        pProxy = new (std::nothrow) CVXDevProxy(bHw);
        if (pProxy == nullptr) {
            return 0;
        }
    } else if (eKind == RDX_KIND_VENDOR) {
        void *hLib = nullptr;
        pProxy = RdxCreateAdapterProxy(szCompany, &hLib);
        if (pProxy == nullptr) {
            return 0;
        }
        dwOwner = reinterpret_cast<uintptr_t>(hLib);
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "start to create gat669:%s ", szCompany);
        pProxy = CreateGAT669ByRegisterPath(szCompany);
        if (pProxy == nullptr) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "CreateGAT669ByRegisterPath %s failed", szCompany);
            return 0;
        }
        dwOwner = RDX_OWNER_GAT669;
    }
    pProxy->m_dwOwner = dwOwner;
    const int nPort = PlayPortRegister(pProxy);
    *pPort = nPort;
    if (nPort == -1) {
        delete pProxy;
        // The adapter's code ran last in the destructor; its load goes back.
        if (eKind == RDX_KIND_VENDOR) {
            dlclose(reinterpret_cast<void *>(dwOwner));
        }
        return 0;
    }
    if (dwOwner == RDX_OWNER_OWN) {
        // Under the port lock, so that a FreePort of this number cannot take
        // the object away meanwhile.
        CFuncLock tLock(nPort);
        IDevProxy *pNow = nullptr;
        if (CheckDecoder(&pNow, nPort) && pNow == pProxy) {
            pProxy->SetPort(nPort);
        }
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%p]quit PLAYVX_GetPortExt: %d", static_cast<void *>(pPort), nPort);
    return 1;
}

int PLAYVX_GetPort(const char *szCompany, int bHw, int *pPort)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_GetPort,company:%s,bHw:%d",
                szCompany != nullptr ? szCompany : "(null)", bHw);
    if (!PLAYVX_GetPortExt(reinterpret_cast<const signed char *>(szCompany), bHw, pPort)) {
        return 0;
    }
    if (RdxPortKindOf(szCompany) == RDX_KIND_OWN) {
        return PLAYVX_EnableHwAcceleration(*pPort, bHw);
    }
    return 1;
}

void PLAYVX_FreePort(int nPort)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] enter PLAYVX_FreePort", nPort);
    // Only the call that takes the entry out of the table destroys the object:
    // a second FreePort of the same port finds it gone.
    IDevProxy *pProxy = PlayPortTake(nPort);
    if (pProxy == nullptr) {
        return;
    }
    const uintptr_t dwOwner = pProxy->m_dwOwner;
    if (dwOwner != RDX_OWNER_OWN && dwOwner != RDX_OWNER_GAT669) {
        void *hLib = reinterpret_cast<void *>(dwOwner);
        PFDeleteDecode pfDelete = reinterpret_cast<PFDeleteDecode>(dlsym(hLib, "deleteDecode"));
        if (pfDelete == nullptr) {
            return;
        }
        pfDelete(pProxy);
        dlclose(hLib);
    } else {
        delete pProxy;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] quit PLAYVX_FreePort", nPort);
}
