/*
 * The debug-command table: the only functions the console may call by name.
 * Each deliverable registers its documented commands under its module name.
 */
#ifndef ULX_ULXCMD_H
#define ULX_ULXCMD_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PFUlxCmd)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t);

#define ULX_CMD_MAX_NUM 512
#define ULX_CMD_MODULE_LEN 32
#define ULX_CMD_NAME_LEN 64
#define ULX_CMD_HELP_LEN 128

typedef struct TUlxCmdEntry {
    char achModule[ULX_CMD_MODULE_LEN];
    char achName[ULX_CMD_NAME_LEN];
    char achHelp[ULX_CMD_HELP_LEN];
    PFUlxCmd pfCmd;
} TUlxCmdEntry;

/* 1 when registered; 0 for bad arguments, a name already in the module, or a full table. */
int UlxCmdRegister(const char *szModule, const char *szName, PFUlxCmd pfCmd, const char *szHelp);
/* The command of that module (any module when szModule is null), or null. */
PFUlxCmd UlxCmdFind(const char *szModule, const char *szName);
/* Entries in registration order; null past the end. */
const TUlxCmdEntry *UlxCmdAt(u32 dwIndex);
u32 UlxCmdCount(void);

#ifdef __cplusplus
}
#endif

#endif
