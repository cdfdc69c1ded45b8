/*
 * What the platform log lets through: module levels per output channel, the
 * module registry by number, the thresholds of plain lines, trace switches
 * and the log's console commands.
 */
#ifndef ULX_ULXLOGCONF_H
#define ULX_ULXLOGCONF_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ULX_VARIANT_RENDIX
/* Module-log levels: a line passes a threshold when its level is not above it. */
#define ULX_NOLOG_LEV 1
#define ULX_FATAL_LEV 2
#define ULX_ERROR_LEV 3
#define ULX_WARN_LEV 4
#define ULX_NOTICE_LEV 5
#define ULX_INFO_LEV 6
#define ULX_DEBUG_LEV 7
#define ULX_ALL_LEV 8

/* Output channels of a module line. */
#define ULX_LOG_CHN_FILE 0x1
#define ULX_LOG_CHN_SCRN 0x2
#define ULX_LOG_CHN_CALLBACK 0x4
#define ULX_LOG_CHN_STDOUT 0x8
#define ULX_LOG_CHN_ALL 0xFFFF

/* Names that configure the master limits and the default of every module. */
#define ULX_LOG_GLOBAL_SWITCH "ULX_GLOBAL_SWITCH"
#define ULX_LOG_ALL_MODULE "ULX_ALL_MODULE"
#endif

#define ULX_LOG_MOD_NAME_LEN 32

typedef void (*PFUlxLogCallback)(const char *szLine);

#ifndef ULX_VARIANT_RENDIX
ULX_API BOOL UlxSetLogModConf(const char *szModName, u8 byLevel, u32 dwChnMask);
/* The function of the callback channel of that configuration block (same names as above). */
ULX_API BOOL UlxSetLogModCallback(const char *szModName, PFUlxLogCallback pfCallback);
ULX_API BOOL UlxLogModEnabled(u8 byLevel, const char *szModName);
/* Symbolic name ("ULX_INFO_LEV") to level; 0 when unknown. */
ULX_API u8 UlxLogLevelByName(const char *szSymbol);
#endif
ULX_API BOOL UlxSetModuleLogLev(u8 byModule, u8 byLevel, const char *szModName);
ULX_API const char *UlxLogLevelName(u8 byLevel);
ULX_API const char *UlxLogModNameByNum(u8 byModule);

/* Thresholds of plain lines: application 0 is the global pair. */
ULX_API void UlxSetFileLogLevel(u16 wAppId, u8 byLevel);
ULX_API void UlxSetScrnLogLevel(u16 wAppId, u8 byLevel);
ULX_API void UlxSetLogLevel(u16 wAppId, u8 byFileLevel, u8 byScrnLevel);
ULX_API void UlxSetTrcFlag(u16 wAppId, u16 wFileTrcFlag, u16 wScrnTrcFlag);

/* Console commands; a level argument uses its low byte. */
#ifndef ULX_VARIANT_RENDIX
ULX_API void ulxsetloglev(u32 dwAppId, u32 dwFileLevel, u32 dwScrnLevel);
ULX_API void ulxsetglblogprintlev(u32 dwLevel);
ULX_API void ulxsetlogtimelev(u32 dwLevel);
#else
ULX_API void ulxsetloglevel(u32 dwAppId, u32 dwFileLevel, u32 dwScrnLevel);
ULX_API void ulxsetlogtimelevel(u32 dwLevel);
ULX_API void ulxshowlogconf(void);
#endif
ULX_API BOOL ulxsetmodloglev(u32 dwModule, u32 dwLevel, const char *szModName);
ULX_API void ulxsetlogcompileinfo(u32 dwLevel);
ULX_API void ulxsetlogprefix(u32 dwLevel);
ULX_API void ulxsetwrlog(u32 dwLevel);
ULX_API void ulxsetwelog(u32 dwLevel);
ULX_API void UlxStopScrnLog(void);
ULX_API void UlxResumeScrnLog(void);
ULX_API void UlxTrcAllOn(void);
ULX_API void UlxTrcAllOff(void);
ULX_API void UlxSendTrcOn(void);
ULX_API void UlxSendTrcOff(void);
ULX_API void UlxRcvTrcOn(void);
ULX_API void UlxRcvTrcOff(void);

#ifdef __cplusplus
}
#endif

#endif
