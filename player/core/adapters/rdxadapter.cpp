// Vendor play adapters: one library per vendor key, opened by full path from
// the key's folder in the engine's folder. The object it creates keeps the
// library's handle as its owner marker; freeing the port hands the object
// back to the library and closes the handle once.
#include <dlfcn.h>
#include <errno.h>

#include <string>

#include "core/api/rdxcompany.h"
#include "core/api/rdxengine.h"
#include "rdxlog.h"

namespace {
typedef void *(*PFCreateDecoder)(void);
}  // namespace

IDevProxy *RdxCreateAdapterProxy(const char *szCompany, void **phLib)
{
    if (phLib != nullptr) {
        *phLib = nullptr;
    }
    // The key was checked to be a plain name, so the path stays in its folder.
    const std::string sKey = szCompany;
    const std::string sPath = RdxModuleDir() + "/" + sKey + "/libplayadapter" + sKey + ".so";
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "start to create %s ", szCompany);
    void *hLib = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hLib == nullptr) {
        const int nErr = errno;
        const char *szWhy = dlerror();
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "new %s failed", szCompany);
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s>[L%d] failed! %d\n", "PLAYVX_GetPortExt", __LINE__, nErr);
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "%s", szWhy != nullptr ? szWhy : sPath.c_str());
        return nullptr;
    }
    // A failed attempt gives its load back, so that tries do not pile up
    // loads that no port will ever free.
    PFCreateDecoder pfCreate = reinterpret_cast<PFCreateDecoder>(dlsym(hLib, "createDecoder"));
    if (pfCreate == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "found createDecoder failed");
        dlclose(hLib);
        return nullptr;
    }
    IDevProxy *pProxy = static_cast<IDevProxy *>(pfCreate());
    if (pProxy == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "createFuncation failed");
        dlclose(hLib);
        return nullptr;
    }
    if (phLib != nullptr) {
        *phLib = hLib;
    }
    return pProxy;
}
