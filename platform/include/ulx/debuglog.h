/*
 * The debug-log module: per-module levels for time-stamped lines that go to
 * standard output, the console screen (through UlxPrintf) and a file.
 */
#ifndef ULX_DEBUGLOG_H
#define ULX_DEBUGLOG_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUGLOG_MODULE_NUM 257
#define DEBUGLOG_LINE_MAX 1024
#define DEBUGLOG_NAME_LEN 32
#define DEBUGLOG_PATH_LEN 256
/* Lines at this level are always stamped, queued and forwarded. */
#define DEBUGLOG_LEVEL_ALWAYS 6

/* Module numbers used in the system. */
#define DEBUGLOG_MOD_NVRLOG 1
#define DEBUGLOG_MOD_APPBASE 14
#define DEBUGLOG_MOD_QUEUE_ASSERT 25
#define DEBUGLOG_MOD_NETSDK 32
#define DEBUGLOG_MOD_LWSHELPER 116
#define DEBUGLOG_MOD_SCENARA 177

typedef struct TDebugLogModule {
    u32 dwForward;
    u32 dwRegistered;
    u32 dwStdout;
    u32 dwSize;
    s32 nForwardLevel;
    s32 nRecordLevel;
    s32 nStdoutLevel;
    char achName[DEBUGLOG_NAME_LEN];
    char achFileTag[DEBUGLOG_NAME_LEN];
    char achDir[DEBUGLOG_PATH_LEN];
    s32 nFileLevel;
    u32 dwFileFlag;
    char achFilePath[DEBUGLOG_PATH_LEN];
    u32 dwFileSizeMB;
} TDebugLogModule;

/* An entry offered to the shared log queue. */
typedef struct TNvrQueueItem {
    u8 byKind;      /* 1: log line */
    u8 byMergeMode; /* 0 */
    u32 dwWord1;
    u32 dwWord2;
    u32 dwDataLen;  /* 1032 */
    void *pData;    /* TDebugLogQueueData */
} TNvrQueueItem;

typedef struct TDebugLogQueueData {
    s32 nLevel;
    s32 nModule;
    char achLine[DEBUGLOG_LINE_MAX];
} TDebugLogQueueData;

/* The record of a module (0 to 256), or null; callers change levels by plain stores. */
TDebugLogModule *DebugLogModule(int nModule);
int DebugLogRegist(int nModule, const char *szName, const char *szFileTag);
void DebugLogPrint(int nModule, int nLevel, const char *szFormat, ...) ULX_PRINTF(3, 4);
int DebugLogWriteFile(int nModule, const char *szLine, int nLevel);
int NvrQueuePush(const TNvrQueueItem *ptItem);
/* Lines whose offer to the shared queue failed. */
u32 DebugLogQueueFailCount(void);
/* Back to the state at load (tests only). */
void DebugLogResetForTest(void);

#ifdef __cplusplus
}
#endif

#endif
