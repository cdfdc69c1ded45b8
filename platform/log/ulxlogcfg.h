/*
 * The log's configuration as the engine reads it (internal): the settings
 * record, the configuration object with its module map, the registry, and
 * the decisions made for each line.
 */
#ifndef ULX_LOG_ULXLOGCFG_H
#define ULX_LOG_ULXLOGCFG_H

#include <string.h>

#include <atomic>
#include <shared_mutex>

#include "log/ulxxmap.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxlogconf.h"

#include "core/ulxglobal.h"
#ifndef ULX_MAX_APP_NUM
#define ULX_MAX_APP_NUM 512
#endif

// A name key of at most 31 characters (longer names are cut).
struct TUlxLogModName {
    char achName[ULX_LOG_MOD_NAME_LEN];
    TUlxLogModName() { achName[0] = '\0'; }
    explicit TUlxLogModName(const char *sz) { Set(sz); }
    virtual ~TUlxLogModName() = default;
    TUlxLogModName(const TUlxLogModName &o) { memcpy(achName, o.achName, sizeof(achName)); }
    TUlxLogModName &operator=(const TUlxLogModName &o)
    {
        memcpy(achName, o.achName, sizeof(achName));
        return *this;
    }
    void Set(const char *sz)
    {
        achName[0] = '\0';
        if (sz != nullptr) {
            strncat(achName, sz, sizeof(achName) - 1);
        }
    }
};

// A level's name, and a registered module's name.
struct TLogLevelDesc {
    char achName[ULX_LOG_MOD_NAME_LEN];
};
struct TLogModLevelDesc {
#ifdef ULX_VARIANT_RENDIX
    u8 byLevel;
    char achName[ULX_LOG_MOD_NAME_LEN - 1];
#else
    char achName[ULX_LOG_MOD_NAME_LEN];
#endif
};

template <>
struct CHashFunctor<TUlxLogModName> {
    u32 operator()(const TUlxLogModName &k) const { return UlxHashName(k.achName); }
};
template <>
struct CEqualFunctor<TUlxLogModName> {
    bool operator()(const TUlxLogModName &a, const TUlxLogModName &b) const
    {
        return strcmp(a.achName, b.achName) == 0;
    }
};
template <>
struct CHashFunctor<TLogLevelDesc> {
    u32 operator()(const TLogLevelDesc &k) const { return UlxHashName(k.achName); }
};
template <>
struct CEqualFunctor<TLogLevelDesc> {
    bool operator()(const TLogLevelDesc &a, const TLogLevelDesc &b) const { return strcmp(a.achName, b.achName) == 0; }
};

// Settings read by the engine on every line; each is one byte or word.
struct TUlxLogSettings {
    std::atomic<u8> byGlobalScrnLevel;
    std::atomic<u8> byGlobalFileLevel;
    std::atomic<u32> bScrnLogEnable{1};
    std::atomic<u32> bLongMsgTrcEnable{0};
    std::atomic<u8> byTimeLevel{1};
    std::atomic<u8> byCompileInfo{0};
    std::atomic<u8> byPrefix;
    std::atomic<u8> byGlbPrintLevel{0};
    std::atomic<u8> byRunLogLevel;
#ifdef ULX_VARIANT_RENDIX
    std::atomic<u8> byRunLogOn{1};
    std::atomic<u8> byErrLogOn{1};
#else
    std::atomic<u8> byErrLogLevel{4};
#endif
    std::atomic<u16> wGlbScrnTrcFlag{0};
    std::atomic<u16> wGlbFileTrcFlag{0};
    std::atomic<u8> bySendTrc{0};
    std::atomic<u8> byRcvTrc{0};
    TUlxLogSettings();
};
extern TUlxLogSettings g_tUlxLogSet;

// The thresholds and trace flags of one application, reached through the
// owner of the application table.
struct TUlxAppLogFields {
    u8 *pbyScrnLevel;
    u8 *pbyFileLevel;
    u16 *pwScrnTrcFlag;
    u16 *pwFileTrcFlag;
};
typedef BOOL (*PFUlxAppLogFields)(u16 wAppId, TUlxAppLogFields *ptFields);
// Installed by the application table; until then only the global pair exists.
void UlxSetAppLogAccess(PFUlxAppLogFields pfAccess);

// The registry: module number -> name (and, in the older revision, level).
struct TUlxLogRegistry {
    CXMap<u8, TLogModLevelDesc> tMap;
    std::shared_mutex tLock;  // lets the log task read names while a command registers
};
TUlxLogRegistry &UlxLogRegistry(void);
const TLogModLevelDesc *UlxLogModuleDesc(u8 byModule);
// Registers the log's console commands (once).
void UlxLogCmdRegister(void);
// Writes the platform's event names into a table of ULX_EVENT_NAME_NUM entries.
void UlxFillEventNames(char **apszTable);
// Releases every name of such a table.
void UlxClearEventNames(char **apszTable);

#ifndef ULX_VARIANT_RENDIX
struct TUlxLogChannels {
    u32 bFileEnable;
    u32 dwFileLevel;
    u32 bScrnEnable;
    u32 dwScrnLevel;
    u32 bCallbackEnable;
    u32 dwCallbackLevel;
    PFUlxLogCallback pfCallback;
    u32 bStdoutEnable;
    u32 dwStdoutLevel;
};

struct TUlxLogModConf {
    TUlxLogModName tName;
    TUlxLogChannels tChn;
    TUlxLogModConf() : tChn() {}
    virtual ~TUlxLogModConf() = default;
};

struct TUlxLogConf {
    TUlxLogConf();
    virtual ~TUlxLogConf();
    TUlxLogChannels tMaster;
    CXMap<TUlxLogModName, TUlxLogModConf> tModMap;
    TUlxLogChannels tAllMod;
    ULX_SEM_HANDLE hSem;
    mutable std::shared_mutex tMapLock;  // lets the log task look modules up while a command inserts
};
TUlxLogConf &UlxLogConf(void);

// Where a module line goes; the file bits only while the files are open.
#define ULX_LOGOUT_ERRLOG 0x01
#define ULX_LOGOUT_RUNLOG 0x02
#define ULX_LOGOUT_SCRN 0x04
#define ULX_LOGOUT_CALLBACK 0x08
#define ULX_LOGOUT_STDOUT 0x10
u32 UlxLogChooseOutputs(u8 byLevel, const char *szModName, BOOL bFilesOpen, PFUlxLogCallback *ppfCallback);
#endif

#ifdef ULX_VARIANT_RENDIX
// A registered module's level; 8 for a module without an entry.
u8 UlxLogModuleLevel(u8 byModule);
#endif

// Log start: the platform modules and the master limits. Log quit: back to load state.
void UlxLogConfStart(void);
void UlxLogConfReset(void);

#endif
