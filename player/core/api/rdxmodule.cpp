// The engine's own module: found through an address inside it, so the
// engine's directory is that of librendix.so (or of the program that links
// the engine statically).
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "core/api/rdxengine.h"

namespace {
void *g_hModule = nullptr;

__attribute__((constructor)) void RdxOnLoad()
{
    g_hModule = reinterpret_cast<void *>(&RdxOnLoad);
}

// The file of a module: a dlopen handle, else an address inside it.
std::string ModuleFile(void *hModule)
{
    if (hModule == nullptr) {
        return std::string();
    }
    struct link_map *pMap = nullptr;
    Dl_info tInfo;
    // A dlopen handle is not inside any mapping, so dladdr finds nothing for it.
    if (dladdr(hModule, &tInfo) != 0 && tInfo.dli_fname != nullptr) {
        if (tInfo.dli_fname[0] == '/') {
            return tInfo.dli_fname;
        }
        // The program itself is named as it was started.
        char achPath[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", achPath, sizeof(achPath) - 1);
        if (n > 0) {
            return std::string(achPath, static_cast<size_t>(n));
        }
        return tInfo.dli_fname;
    }
    if (dlinfo(hModule, RTLD_DI_LINKMAP, &pMap) == 0 && pMap != nullptr && pMap->l_name != nullptr) {
        return pMap->l_name;
    }
    return std::string();
}
}  // namespace

void *RdxModuleHandle(void)
{
    return g_hModule;
}

int GetModuleDirectory(void *hModule, char *pBuf, int nCapacity)
{
    std::string s = ModuleFile(hModule);
    size_t n = s.rfind('/');
    if (n == std::string::npos) {
        return 0;
    }
    // The root keeps its slash so the answer still names a directory.
    size_t nLen = n == 0 ? 1 : n;
    if (pBuf != nullptr && nCapacity > 0) {
        size_t nCopy = nLen < static_cast<size_t>(nCapacity) ? nLen : static_cast<size_t>(nCapacity);
        memcpy(pBuf, s.data(), nCopy);
        if (nCopy < static_cast<size_t>(nCapacity)) {
            pBuf[nCopy] = '\0';
        }
    }
    return static_cast<int>(nLen);
}

std::string RdxModuleDir(void)
{
    std::string s = ModuleFile(g_hModule);
    size_t n = s.rfind('/');
    return n == std::string::npos ? std::string() : s.substr(0, n == 0 ? 1 : n);
}
