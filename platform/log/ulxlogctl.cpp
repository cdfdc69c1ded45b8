// Starting and stopping the log with the platform.
#ifndef ULX_VARIANT_RENDIX
#include <stdio.h>
#include <stdlib.h>

#include "core/ulxglobal.h"
#include "log/ulxlogeng.h"

namespace {
// Description tables kept for the application and event numbers; nothing reads them.
void **g_ppAppDesc = nullptr;
char **g_ppEventDesc = nullptr;

// Also works on a half-built state: free accepts null, and the event names are released before the
// table that points to them. Clearing the pointers makes a second call harmless.
void FreeDescTables()
{
    free(g_ppAppDesc);
    g_ppAppDesc = nullptr;
    if (g_ppEventDesc != nullptr) {
        UlxClearEventNames(g_ppEventDesc);
        free(g_ppEventDesc);
        g_ppEventDesc = nullptr;
    }
}
}  // namespace

// The engine starts first, so both allocation failures below stop it again before returning FALSE.
BOOL LogSysInit(void)
{
    if (!UlxLogStart()) {
        return FALSE;
    }
    g_ppAppDesc = static_cast<void **>(calloc(ULX_MAX_APP_NUM, sizeof(void *)));
    if (g_ppAppDesc == nullptr) {
        printf("[ulx] new ulxappdesc fail\n");
        UlxLogStop();
        return FALSE;
    }
    g_ppEventDesc = static_cast<char **>(calloc(ULX_EVENT_NAME_NUM, sizeof(char *)));
    if (g_ppEventDesc == nullptr) {
        printf("[ulx] new ulxeventdesc fail\n");
        // Only the application table exists at this point; the event part is skipped because its
        // pointer is null.
        FreeDescTables();
        UlxLogStop();
        return FALSE;
    }
    UlxFillEventNames(g_ppEventDesc);
    UlxLogConfStart();
    UlxLogCmdRegister();
    return TRUE;
}

void LogSysQuit(void)
{
    FreeDescTables();
    UlxLogConfReset();
    UlxLogStop();
}

#endif
