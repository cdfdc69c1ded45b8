// The older log revision of the player engine's copy: levels 0 to 9 and a
// module registry that holds each module's level; no channel configuration.
#ifdef ULX_VARIANT_RENDIX
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "log/ulxlogcfg.h"
#include "ulx/ulxlog.h"

namespace {
const u8 kLevelNum = 10;
const u8 kUnregisteredLevel = 8;
// The level byte shares the descriptor with the name, so achName is one byte shorter than
// ULX_LOG_MOD_NAME_LEN. With a length of 32 that leaves 31 bytes: 30 characters and the
// terminator. A larger limit would write past the array.
const size_t kNameMax = 30;

// Emptying the buffer first lets strncat append from the start and terminate the result, cutting a
// longer name. szName must not be null; UlxSetModuleLogLev checks that before both calls.
void StoreName(TLogModLevelDesc &t, const char *szName)
{
    t.achName[0] = '\0';
    strncat(t.achName, szName, kNameMax);
}

#define ULX_REG_LOG(byLevel, ...)                                                              \
    do {                                                                                       \
        TUlxLogLocation tLoc = {__FILE__, __LINE__, __func__};                                 \
        UlxLogModuleByNum(&tLoc, 0, byLevel, __VA_ARGS__);                                     \
    } while (0)
}  // namespace

u8 UlxLogModuleLevel(u8 byModule)
{
    const TLogModLevelDesc *p = UlxLogModuleDesc(byModule);
    return p == nullptr ? kUnregisteredLevel : p->byLevel;
}

// Updates a registered module in place or adds a new one. A null name is accepted only for a
// registered module, which then keeps its name and changes just its level.
BOOL UlxSetModuleLogLev(u8 byModule, u8 byLevel, const char *szModName)
{
    TUlxLogRegistry &r = UlxLogRegistry();
    std::unique_lock<std::shared_mutex> g(r.tLock);
    TLogModLevelDesc *pOld = const_cast<TLogModLevelDesc *>(r.tMap.Peek(byModule));
    if (pOld != nullptr) {
        // Copied before StoreName can overwrite it, since the message below reports the old name
        // after the lock is released.
        char achOld[ULX_LOG_MOD_NAME_LEN];
        snprintf(achOld, sizeof(achOld), "%s", pOld->achName);
        pOld->byLevel = byLevel;
        if (szModName != nullptr) {
            StoreName(*pOld, szModName);
        }
        // The message is logged under module 0, whose own entry sits in this registry. Unlocking
        // first means a lookup during the call cannot block on a lock this thread still holds.
        g.unlock();
        ULX_REG_LOG(4, "Log Module[%d-%s] already set, module name changed as %s\n", byModule, achOld,
                    szModName == nullptr ? "null" : szModName);
        return TRUE;
    }
    if (szModName == nullptr) {
        g.unlock();
        ULX_REG_LOG(1, "szModName is null but this log module[%d] not set ever\n", byModule);
        return FALSE;
    }
    // Level and name are filled in under the exclusive lock, so a reader holding the shared lock
    // does not find a half-written entry.
    TLogModLevelDesc *p = r.tMap.FindOrInsert(byModule);
    if (p == nullptr) {
        return FALSE;
    }
    p->byLevel = byLevel;
    StoreName(*p, szModName);
    return TRUE;
}

void UlxLogConfStart(void)
{
    static const char *kModules[] = {"ULX", "ULXEXT", "ULXPROT", "ULXSIP"};
    // The index is the module number, so ULX is 0 and ULXSIP is 3. An entry that already exists is
    // set back to level 3.
    for (u8 i = 0; i < 4; i++) {
        UlxSetModuleLogLev(i, 3, kModules[i]);
    }
}

void UlxLogConfReset(void) {}

BOOL ulxsetmodloglev(u32 dwModule, u32 dwLevel, const char *szModName)
{
    return UlxSetModuleLogLev(static_cast<u8>(dwModule), static_cast<u8>(dwLevel), szModName);
}

void ulxsetlogtimelevel(u32 dwLevel)
{
    g_tUlxLogSet.byTimeLevel = static_cast<u8>(dwLevel);
    UlxPrintf(TRUE, FALSE, "\n--set log print level as %d ok\n", static_cast<u8>(dwLevel));
}

void ulxsetwelog(u32 dwLevel)
{
    // Tested after narrowing and stored as 0 or 1: 5 turns the error log on, while 256 narrows to
    // 0 and turns it off.
    u8 by = static_cast<u8>(dwLevel);
    g_tUlxLogSet.byErrLogOn = by != 0 ? 1 : 0;
    UlxPrintf(TRUE, FALSE, "\n--set ok, %s write error log\n", by != 0 ? "will" : "won't");
}

void ulxshowlogconf(void)
{
    UlxPrintf(TRUE, FALSE, "\n%s\n", std::string(80, '-').c_str());
    UlxPrintf(TRUE, FALSE, "global log print level        : %s\n", UlxLogLevelName(1));
    UlxPrintf(TRUE, FALSE,
              "whether include time info     : %u  (0:not include, 1: include second level, 255: include ms level)\n",
              g_tUlxLogSet.byTimeLevel.load());
    UlxPrintf(TRUE, FALSE, "whether include compiling info: %u  (0:no, other:yes)\n", g_tUlxLogSet.byCompileInfo.load());
    UlxPrintf(TRUE, FALSE, "whether include prefix info   : %u  (0:0, other:yes)\n", g_tUlxLogSet.byPrefix.load());
    UlxPrintf(TRUE, FALSE, "write run log level           : %u-%s\n", g_tUlxLogSet.byRunLogLevel.load(),
              UlxLogLevelName(g_tUlxLogSet.byRunLogLevel));
    UlxPrintf(TRUE, FALSE, "whether write error log       : %u  (0:no, other:yes)\n", g_tUlxLogSet.byErrLogOn.load());
    UlxPrintf(TRUE, FALSE, "log level enum                :\n");
    for (u8 i = 0; i < kLevelNum; i++) {
        UlxPrintf(TRUE, FALSE, "  %-2u-- %-10s\n", i, UlxLogLevelName(i));
    }
}
#endif
