// Company keys and the GA/T 669 company registry. A company's library can be
// named before the first port opens; once a port of the company has loaded it,
// its path stays until the last clean-up.
#include "core/api/rdxcompany.h"

#include <dlfcn.h>
#include <string.h>

#include <map>
#include <mutex>
#include <new>

#include "core/adapters/gat669proxy.h"
#include "core/api/rdxengine.h"
#include "core/api/rdxstate.h"
#include "rdxplay.h"

namespace {
const char *const kOwnKey = "vexanor";
// Counted without the closing zero: a path of 512 characters passes and one of 513 is refused.
const size_t kMaxPath = 512;
const size_t kMaxKey = 31;

// Built on first use, so it is ready whenever the first call comes. The map has no lock of its
// own: the functions below take the engine lock around it, or need the caller to hold it.
std::map<std::string, TRdxCompanyEntry> &CompanyPathMap()
{
    static std::map<std::string, TRdxCompanyEntry> s_tMap;
    return s_tMap;
}
}  // namespace

// The comparison is exact and respects case, so "dh" is a vendor key while "DH" falls through to
// GA/T 669. The characters of a key are not judged here; RdxCompanyKeyValid does that.
ERdxPortKind RdxPortKindOf(const char *szCompany)
{
    if (szCompany == nullptr || szCompany[0] == '\0' || strcmp(szCompany, kOwnKey) == 0) {
        return RDX_KIND_OWN;
    }
    if (strcmp(szCompany, "dh") == 0 || strcmp(szCompany, "hk") == 0 || strcmp(szCompany, "td") == 0) {
        return RDX_KIND_VENDOR;
    }
    return RDX_KIND_GAT669;
}

// The ranges are written out so that the locale has no say, and dots and slashes are refused,
// which keeps a key from naming another folder. The scan stops at the first bad character or at
// index 31, so 31 characters pass and a 32nd fails without the rest being read. An empty key ends
// with n at 0 and is refused.
bool RdxCompanyKeyValid(const char *szCompany)
{
    if (szCompany == nullptr) {
        return false;
    }
    size_t n = 0;
    for (; szCompany[n] != '\0'; n++) {
        const char c = szCompany[n];
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
        if (!bOk || n >= kMaxKey) {
            return false;
        }
    }
    return n > 0;
}

int PLAYVX_RegisterCompany(const char *szCompany, const char *szPath)
{
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_RegisterCompany");
    // An open port of any company blocks the call, not just one of the company named.
    if (RdxPortCountLocked() > 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "order error!");
        return 0;
    }
    // The key becomes a folder and file name when no path is given, so it
    // must be a plain name.
    if (szCompany == nullptr || szCompany[0] == '\0' || strcmp(szCompany, kOwnKey) == 0 ||
        strcmp(szCompany, "hk") == 0 || strcmp(szCompany, "dh") == 0 || !RdxCompanyKeyValid(szCompany)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "szCompany error!");
        return 0;
    }
    if (szPath != nullptr && strlen(szPath) > kMaxPath) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "the length of path is too long!");
        return 0;
    }
    std::map<std::string, TRdxCompanyEntry> &tMap = CompanyPathMap();
    auto it = tMap.find(szCompany);
    if (it != tMap.end()) {
        // The handle belongs to this entry. Replacing the entry would lose the handle, and the
        // last clean-up could no longer close it.
        if (it->second.hLib != nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "%s is loaded,handle:%p,can not change its path:%s",
                        it->second.sPath.c_str(), it->second.hLib, szPath != nullptr ? szPath : szCompany);
            return 0;
        }
        // A company that is registered but not loaded may be registered again; the later path
        // wins.
        tMap.erase(it);
    }
    // Without a path the key takes its place, the same value that CreateGAT669ByRegisterPath uses
    // for a company it does not find.
    tMap[szCompany] = TRdxCompanyEntry{szPath != nullptr ? szPath : szCompany, nullptr};
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "RegisterCompany:%s,path:%s!", szCompany,
                szPath != nullptr ? szPath : "NULL");
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_RegisterCompany");
    return 1;
}

// Works in three steps: copy the entry under the lock, build the object from the copy, then lock
// again and settle who owns the load. The registry may change between the two locks, so the last
// step looks the company up anew.
IDevProxy *CreateGAT669ByRegisterPath(const char *szCompany)
{
    if (szCompany == nullptr) {
        return nullptr;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, " enter CreateGAT669ByRegisterPath %s", szCompany);
    // Stands as it is when the company was never registered: the key as path and no library yet.
    TRdxCompanyEntry tEntry{szCompany, nullptr};
    {
        std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
        std::map<std::string, TRdxCompanyEntry> &tMap = CompanyPathMap();
        auto it = tMap.find(szCompany);
        if (it == tMap.end()) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "found %s path failed,using default path!", szCompany);
        } else {
            tEntry = it->second;
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "found %s path:%s,dll handle:%p", szCompany,
                        tEntry.sPath.c_str(), tEntry.hLib);
        }
    }
    // A null handle leaves the loading to the object; a handle from the registry is used again.
    CGat669Proxy *pProxy = new (std::nothrow) CGat669Proxy(tEntry.sPath.c_str(), tEntry.hLib);
    if (pProxy == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "new :%s fail", tEntry.sPath.c_str());
        return nullptr;
    }
    if (!pProxy->IsCreated()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> gat:%s create decoder fail", "CreateGAT669ByRegisterPath",
                    szCompany);
        // The registry has not been touched yet, so a failed try leaves the entry as it was and a
        // later port can try again.
        delete pProxy;
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
        // The index operator adds an empty entry for a company that was never registered, which
        // the branch below then fills.
        TRdxCompanyEntry &tNow = CompanyPathMap()[szCompany];
        // Two first ports of a company can load it at once; the registry
        // keeps one load and the other goes back.
        if (tNow.hLib == nullptr) {
            tNow = TRdxCompanyEntry{tEntry.sPath, pProxy->LibraryHandle()};
        } else if (tNow.hLib == pProxy->LibraryHandle() && pProxy->LoadedHere()) {
            // Say two ports both copied a null handle and each loaded the file, making two loads.
            // The first stores its handle, and the second finds the same one and gives its own
            // load back. One load remains, matching the single dlclose of the last clean-up. An
            // object that was given the registry's handle made no load and must not close one.
            dlclose(pProxy->LibraryHandle());
        }
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, " quit CreateGAT669ByRegisterPath");
    return pProxy;
}

// ptEntry may be null when only the presence matters. The handle copied out is borrowed: it is
// valid until the last clean-up and must not be closed by the caller.
bool RdxCompanyLookup(const char *szCompany, TRdxCompanyEntry *ptEntry)
{
    if (szCompany == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> tGuard(RdxEngineLock());
    std::map<std::string, TRdxCompanyEntry> &tMap = CompanyPathMap();
    auto it = tMap.find(szCompany);
    if (it == tMap.end()) {
        return false;
    }
    if (ptEntry != nullptr) {
        *ptEntry = it->second;
    }
    return true;
}

// No port may be open, since port objects call into these libraries; PLAYVX_Cleanup checks this
// first.
void RdxCompanyClearLocked(void)
{
    std::map<std::string, TRdxCompanyEntry> &tMap = CompanyPathMap();
    for (auto &t : tMap) {
        // Entries that were registered but never used have no library to close. Two companies of
        // one file hold two loads, so closing once per entry comes out even.
        if (t.second.hLib != nullptr) {
            dlclose(t.second.hLib);
        }
    }
    // This also drops paths registered without a port, so companies must be registered again after
    // the next start-up.
    tMap.clear();
}
