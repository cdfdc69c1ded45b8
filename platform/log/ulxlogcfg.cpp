// Module levels per output channel, the module registry and the decisions
// the engine makes for each module line.
#ifndef ULX_VARIANT_RENDIX
#include "log/ulxlogcfg.h"

#include <stdio.h>

#include <mutex>

#include "ulx/ulxlog.h"

namespace {
// Opens a master block fully: ULX_ALL_LEV is 8, so levels up to 8 pass on all four channels.
// Assigning a fresh block first also resets what the next lines don't set, such as the callback
// pointer.
void MasterDefaults(TUlxLogChannels &t)
{
    t = TUlxLogChannels();
    t.bFileEnable = t.bScrnEnable = t.bCallbackEnable = t.bStdoutEnable = 1;
    t.dwFileLevel = t.dwScrnLevel = t.dwCallbackLevel = t.dwStdoutLevel = ULX_ALL_LEV;
}

// Channel i (0 file, 1 screen, 2 callback, 3 standard output) of a block.
u32 &ChnEnabled(TUlxLogChannels &t, int i)
{
    switch (i) {
    case 0: return t.bFileEnable;
    case 1: return t.bScrnEnable;
    case 2: return t.bCallbackEnable;
    default: return t.bStdoutEnable;
    }
}
u32 &ChnLevel(TUlxLogChannels &t, int i)
{
    switch (i) {
    case 0: return t.dwFileLevel;
    case 1: return t.dwScrnLevel;
    case 2: return t.dwCallbackLevel;
    default: return t.dwStdoutLevel;
    }
}
u32 ChnEnabled(const TUlxLogChannels &t, int i)
{
    // The cast selects the overload that returns a reference; without it this function would call
    // itself. Nothing is written through it, since the value is returned as a copy.
    return ChnEnabled(const_cast<TUlxLogChannels &>(t), i);
}
u32 ChnLevel(const TUlxLogChannels &t, int i)
{
    return ChnLevel(const_cast<TUlxLogChannels &>(t), i);
}
const int kChnNum = 4;

// A smaller number is more severe, so with limit 6 a line of level 5 passes and one of level 7
// doesn't. Only the limit's low byte counts: 256 acts as 0.
bool Within(u8 byLevel, u32 dwLimit)
{
    return byLevel <= static_cast<u8>(dwLimit);
}

bool ChnPasses(const TUlxLogChannels &t, int i, u8 byLevel)
{
    return ChnEnabled(t, i) != 0 && Within(byLevel, ChnLevel(t, i));
}

bool AnyPasses(const TUlxLogChannels &t, u8 byLevel)
{
    for (int i = 0; i < kChnNum; i++) {
        if (ChnPasses(t, i, byLevel)) {
            return true;
        }
    }
    return false;
}

// Bit i of the mask belongs to channel i, so mask 0x3 sets file and screen and leaves callback and
// standard output as they were. Bits above the fourth are ignored. A channel is only ever switched
// on here; to quieten one, give it a low level.
void SetBlock(TUlxLogChannels &t, u8 byLevel, u32 dwMask)
{
    for (int i = 0; i < kChnNum; i++) {
        if (dwMask & (1u << i)) {
            ChnEnabled(t, i) = 1;
            ChnLevel(t, i) = byLevel;
        }
    }
}

// The block a configuration name addresses, inserting a module when new; null
// only when memory ran out. Called under the configuration's semaphore.
TUlxLogChannels *BlockFor(TUlxLogConf &tConf, const char *szModName)
{
    if (strcmp(szModName, ULX_LOG_GLOBAL_SWITCH) == 0) {
        return &tConf.tMaster;
    }
    if (strcmp(szModName, ULX_LOG_ALL_MODULE) == 0) {
        return &tConf.tAllMod;
    }
    TUlxLogModName tKey(szModName);
    // The insertion may change the map, so it needs the exclusive lock against readers that look
    // up modules under the shared one. The returned pointer outlives this lock; the caller's
    // semaphore keeps UlxLogConfReset from emptying the map meanwhile.
    std::unique_lock<std::shared_mutex> g(tConf.tMapLock);
    TUlxLogModConf *p = tConf.tModMap.FindOrInsert(tKey);
    if (p == nullptr) {
        return nullptr;
    }
    p->tName = tKey;
    return &p->tChn;
}

// Logged as module "ulx", so only the all-module block can let these through.
#define ULX_CONF_LOG(...) UlxLogModule("ulx", __func__, __FILE__, __LINE__, ULX_ERROR_LEV, __VA_ARGS__)

// Builds the configuration during static initialisation, before the first caller asks for it.
struct CLoadTime {
    CLoadTime()
    {
        UlxLogConf();
    }
};
CLoadTime g_tLoadTime;
}  // namespace

TUlxLogConf::TUlxLogConf() : tMaster(), tAllMod(), hSem(nullptr)
{
    MasterDefaults(tMaster);
    if (!UlxSemBCreate(&hSem)) {
        UlxPrintf(FALSE, TRUE, "UlxSemBCreate() 调用失败\n");
    }
}

TUlxLogConf::~TUlxLogConf()
{
    UlxLogConfReset();
    UlxSemDelete(hSem);
}

TUlxLogConf &UlxLogConf(void)
{
    // Held by pointer and not deleted at exit, so lines logged from other static destructors still
    // find a live configuration.
    static TUlxLogConf *s_p = new TUlxLogConf;
    return *s_p;
}

namespace {
// Changes the block that a configuration name addresses, under the semaphore.
template <class F>
BOOL ChangeBlock(const char *szModName, F fn)
{
    if (szModName == nullptr) {
        return FALSE;
    }
    TUlxLogConf &tConf = UlxLogConf();
    UlxSemTakeByTime(tConf.hSem);
    TUlxLogChannels *p = BlockFor(tConf, szModName);
    if (p != nullptr) {
        fn(*p);
    }
    UlxSemGive(tConf.hSem);
    return p != nullptr ? TRUE : FALSE;
}
}  // namespace

// An unknown module is inserted before the mask is looked at, so even a mask of 0 creates its
// entry and returns TRUE.
BOOL UlxSetLogModConf(const char *szModName, u8 byLevel, u32 dwChnMask)
{
    return ChangeBlock(szModName, [&](TUlxLogChannels &t) { SetBlock(t, byLevel, dwChnMask); });
}

// Sets only the function. The callback channel must also be enabled through UlxSetLogModConf, and
// a null function stops delivery even when the level passes.
BOOL UlxSetLogModCallback(const char *szModName, PFUlxLogCallback pfCallback)
{
    return ChangeBlock(szModName, [&](TUlxLogChannels &t) { t.pfCallback = pfCallback; });
}

BOOL UlxSetModuleLogLev(u8 byModule, u8 byLevel, const char *szModName)
{
    if (szModName == nullptr) {
        ULX_CONF_LOG("null szModName\n");
        return FALSE;
    }
    TUlxLogRegistry &r = UlxLogRegistry();
    {
        // Exclusive from the start, so that checking the number and claiming it are one step and
        // two callers can't both take it.
        std::unique_lock<std::shared_mutex> g(r.tLock);
        if (r.tMap.Peek(byModule) == nullptr) {
            TLogModLevelDesc *p = r.tMap.FindOrInsert(byModule);
            if (p == nullptr) {
                return FALSE;
            }
            snprintf(p->achName, sizeof(p->achName), "%s", szModName);
            // Released first, so the registry lock is not held while the configuration's semaphore
            // is taken. The number stays claimed even if the configuration call then fails.
            g.unlock();
            return UlxSetLogModConf(szModName, byLevel, ULX_LOG_CHN_FILE);
        }
    }
    ULX_CONF_LOG("Log Module[%d] already set\n", byModule);
    return FALSE;
}

// A coarse check across channels: the master limit may be met on one channel and the block's level
// on another, so TRUE doesn't promise output. UlxLogChooseOutputs decides channel by channel.
BOOL UlxLogModEnabled(u8 byLevel, const char *szModName)
{
    if (szModName == nullptr) {
        return FALSE;
    }
    const TUlxLogConf &tConf = UlxLogConf();
    bool bUnderMaster = false;
    for (int i = 0; i < kChnNum && !bUnderMaster; i++) {
        bUnderMaster = Within(byLevel, ChnLevel(tConf.tMaster, i));
    }
    if (!bUnderMaster) {
        return FALSE;
    }
    {
        std::shared_lock<std::shared_mutex> g(tConf.tMapLock);
        const TUlxLogModConf *p = tConf.tModMap.Peek(TUlxLogModName(szModName));
        if (p != nullptr && AnyPasses(p->tChn, byLevel)) {
            return TRUE;
        }
    }
    return AnyPasses(tConf.tAllMod, byLevel) ? TRUE : FALSE;
}

u32 UlxLogChooseOutputs(u8 byLevel, const char *szModName, BOOL bFilesOpen, PFUlxLogCallback *ppfCallback)
{
    TUlxLogConf &tConf = UlxLogConf();
    TUlxLogModConf tMod;
    bool bHasMod = false;
    if (szModName != nullptr) {
        std::shared_lock<std::shared_mutex> g(tConf.tMapLock);
        const TUlxLogModConf *p = tConf.tModMap.Peek(TUlxLogModName(szModName));
        if (p != nullptr) {
            // Copied so that the decisions below run without the map lock.
            tMod.tChn = p->tChn;
            bHasMod = true;
        }
    }
    PFUlxLogCallback pfCallback = nullptr;
    bool abTake[kChnNum] = {};
    for (int i = 0; i < kChnNum; i++) {
        if (!Within(byLevel, ChnLevel(tConf.tMaster, i))) {
            continue;
        }
        // A channel enabled in the module's own block overrides the all-module block, even when
        // stricter; other channels fall back to it. With the module's file channel at 6 and the
        // all-module screen at 4, a level 5 line goes to the file but not the screen.
        TUlxLogChannels &tDecider = (bHasMod && ChnEnabled(tMod.tChn, i)) ? tMod.tChn : tConf.tAllMod;
        abTake[i] = ChnPasses(tDecider, i, byLevel);
        if (i == 2) {
            pfCallback = tDecider.pfCallback;
        }
    }
    u32 dwOut = 0;
    // The two files have separate thresholds, so a line may reach both, one or neither.
    if (abTake[0] && bFilesOpen) {
        if (Within(byLevel, g_tUlxLogSet.byErrLogLevel)) dwOut |= ULX_LOGOUT_ERRLOG;
        if (Within(byLevel, g_tUlxLogSet.byRunLogLevel)) dwOut |= ULX_LOGOUT_RUNLOG;
    }
    if (abTake[1]) dwOut |= ULX_LOGOUT_SCRN;
    if (abTake[2] && pfCallback != nullptr) dwOut |= ULX_LOGOUT_CALLBACK;
    if (abTake[3]) dwOut |= ULX_LOGOUT_STDOUT;
    if (ppfCallback != nullptr) {
        *ppfCallback = (dwOut & ULX_LOGOUT_CALLBACK) ? pfCallback : nullptr;
    }
    return dwOut;
}

// Claims numbers 0 to 3 with the file channel at level 6. A number already held under another name
// is left to its holder.
void UlxLogConfStart(void)
{
    static const char *kModules[] = {"ULX", "ULXEXT", "ULXPROT", "ULXSIP"};
    for (u8 i = 0; i < 4; i++) {
        // After a quit the numbers are still registered; the platform's own
        // modules get their file channel back all the same.
        if (!UlxSetModuleLogLev(i, ULX_INFO_LEV, kModules[i]) && strcmp(UlxLogModNameByNum(i), kModules[i]) == 0) {
            UlxSetLogModConf(kModules[i], ULX_INFO_LEV, ULX_LOG_CHN_FILE);
        }
    }
    UlxSetLogModConf(ULX_LOG_GLOBAL_SWITCH, ULX_ALL_LEV, ULX_LOG_CHN_ALL);
}

// The registry keeps its entries: numbers stay taken across a quit and a new start.
void UlxLogConfReset(void)
{
    TUlxLogConf &tConf = UlxLogConf();
    // Semaphore first, then the map lock, the same order as ChangeBlock with BlockFor; reversing
    // it here could deadlock the two.
    UlxSemTakeByTime(tConf.hSem);
    MasterDefaults(tConf.tMaster);
    {
        std::unique_lock<std::shared_mutex> g(tConf.tMapLock);
        tConf.tModMap.RemoveAll();
    }
    tConf.tAllMod = TUlxLogChannels();
    UlxSemGive(tConf.hSem);
}
#endif
