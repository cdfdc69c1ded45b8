/*
 * Keeps a locked registry of the engines alive, so that one call can close them all before shared
 * memory goes.
 */
#include "asf/asfengines.h"

#include <mutex>
#include <set>

#include "asf/asffile.h"
#include "asf/asffiletable.h"

namespace {

struct TAsfEngines {
    std::mutex tLock;
    std::set<CVxvASFFile *> setFiles;
};

/* Never destroyed: engines that static objects own go at exit, in any order. */
TAsfEngines &Engines()
{
    static TAsfEngines *s_pt = new TAsfEngines();
    return *s_pt;
}

} // namespace

void AsfEngineAdd(CVxvASFFile *pFile)
{
    std::lock_guard<std::mutex> tGuard(Engines().tLock);
    Engines().setFiles.insert(pFile);
}

void AsfEngineRemove(CVxvASFFile *pFile)
{
    std::lock_guard<std::mutex> tGuard(Engines().tLock);
    Engines().setFiles.erase(pFile);
}

u32 AsfCloseEveryEngine()
{
    // Held throughout, so an engine being destroyed elsewhere waits in AsfEngineRemove;
    // CloseAndFree must not call back into this registry.
    std::lock_guard<std::mutex> tGuard(Engines().tLock);
    for (CVxvASFFile *pFile : Engines().setFiles) {
        AsfFileTableRemove(pFile);
        pFile->CloseAndFree();
    }
    return (u32)Engines().setFiles.size();
}
