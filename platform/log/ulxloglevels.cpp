// Level names in both directions and the module registry, built at load and
// kept to the end of the process (the log task may read them while static
// objects are being destroyed).
#include <stdio.h>

#include "log/ulxlogcfg.h"

namespace {
// Translates between level numbers and names and looks up modules by number. One table feeds two
// maps: tNames gives the display name for a number, tNumbers the number for a symbol. Both maps
// and the module registry live on the heap behind function-local statics, so a caller that runs
// before g_tLoadTime is constructed still gets a built object. Lookups that find nothing return a
// fixed fallback, except UlxLogModuleDesc, which passes on the null.
struct TLevelRow {
    u8 byLevel;
    const char *szDisplay;
    const char *szSymbol;  // the name looked up by UlxLogLevelByName
};
#ifdef ULX_VARIANT_RENDIX
const TLevelRow kLevels[] = {
    {0, "NOlOG", "NOlOG"},       {1, "ERROR", "ERROR"},         {2, "WARNING", "WARNING"},
    {3, "CRITICAL", "CRITICAL"}, {4, "EVENT", "EVENT"},         {5, "PROGRESS", "PROGRESS"},
    {6, "FREQ_EVENT", "FREQ_EVENT"}, {7, "TIMER", "TIMER"},     {8, "TRIVAL_VALL", "TRIVAL_VALL"},
    {9, "ALL", "ALL"},
};
#else
const TLevelRow kLevels[] = {
    {ULX_NOLOG_LEV, "NOlOG", "ULX_NOLOG_LEV"}, {ULX_FATAL_LEV, "FATAL", "ULX_FATAL_LEV"},
    {ULX_ERROR_LEV, "ERROR", "ULX_ERROR_LEV"}, {ULX_WARN_LEV, "WARN", "ULX_WARN_LEV"},
    {ULX_NOTICE_LEV, "NOTICE", "ULX_NOTICE_LEV"}, {ULX_INFO_LEV, "INFO", "ULX_INFO_LEV"},
    {ULX_DEBUG_LEV, "DEBUG", "ULX_DEBUG_LEV"}, {ULX_ALL_LEV, "ALL", "ULX_ALL_LEV"},
};
#endif

struct TLevelMaps {
    CXMap<u8, TLogLevelDesc> tNames;
    CXMap<TLogLevelDesc, u8> tNumbers;
    TLevelMaps()
    {
        for (const TLevelRow &r : kLevels) {
            TLogLevelDesc *pName = tNames.FindOrInsert(r.byLevel);
            if (pName != nullptr) {
                snprintf(pName->achName, sizeof(pName->achName), "%s", r.szDisplay);
            }
            TLogLevelDesc tKey{};
            snprintf(tKey.achName, sizeof(tKey.achName), "%s", r.szSymbol);
            u8 *pNum = tNumbers.FindOrInsert(tKey);
            if (pNum != nullptr) {
                *pNum = r.byLevel;
            }
        }
    }
};

TLevelMaps &Levels()
{
    static TLevelMaps *s_p = new TLevelMaps;
    return *s_p;
}

// Touching both accessors here builds the tables during static initialisation instead of on the
// first log line.
struct CLoadTime {
    CLoadTime()
    {
        Levels();
        UlxLogRegistry();
    }
};
CLoadTime g_tLoadTime;
}  // namespace

TUlxLogRegistry &UlxLogRegistry(void)
{
    static TUlxLogRegistry *s_p = new TUlxLogRegistry;
    return *s_p;
}

const char *UlxLogLevelName(u8 byLevel)
{
    const TLogLevelDesc *p = Levels().tNames.Peek(byLevel);
    return p == nullptr ? "null" : p->achName;
}

// Null and unknown names give 0, so a caller cannot tell them from a level numbered 0. In the
// table with separate symbols \"ULX_ERROR_LEV\" is found but \"ERROR\" is not.
u8 UlxLogLevelByName(const char *szSymbol)
{
    if (szSymbol == nullptr) {
        return 0;
    }
    TLogLevelDesc tKey{};
    // Zeroed and cut to the size of achName just as in TLevelMaps, so the same name yields the
    // same key.
    snprintf(tKey.achName, sizeof(tKey.achName), "%s", szSymbol);
    const u8 *p = Levels().tNumbers.Peek(tKey);
    return p == nullptr ? 0 : *p;
}

const TLogModLevelDesc *UlxLogModuleDesc(u8 byModule)
{
    TUlxLogRegistry &r = UlxLogRegistry();
    std::shared_lock<std::shared_mutex> g(r.tLock);
    return r.tMap.Peek(byModule);
}

// The fallback is the text \"null\", not a null pointer, so the result can go straight into a
// \"%s\".
const char *UlxLogModNameByNum(u8 byModule)
{
    const TLogModLevelDesc *p = UlxLogModuleDesc(byModule);
    return p == nullptr ? "null" : p->achName;
}
