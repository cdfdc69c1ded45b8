/*
 * The client's debug commands for the platform's telnet console, and the
 * level setters of the debug-log module that they use.
 */
#ifndef SCENARA_DEBUGCMD_H
#define SCENARA_DEBUGCMD_H

#include <stdint.h>

// The name the client's commands are registered under.
#define SCENARA_MODULE_NAME "ScenaraPro"
#define SCENARA_VERSION "8.1.7.842800(2023-07-15)"

extern "C" {
void scenarahelp(void);
void scenaraver(void);
// Screen level of the client's lines, 0 to 7.
void scenarasetsl(uint8_t byLevel);
// File level of the client's lines, 0 to 6.
void scenarasetfl(uint8_t byLevel);
void previewinfo(void);

// Module 0 sets every module; numbers above 255 are logged and ignored.
void DebugLogMoudlePrintLevelOn(uint32_t dwModuleId, int nLevel, int bOn);
void DebugLogMoudleFileLevelSet(uint32_t dwModuleId, int nLevel);
}

// Enters the commands into the platform's command table (repeatable).
void ScenaraRegistDebugCmds();
// Starts this program's copy of the platform with its console (127.0.0.1,
// port 12500 or the first free one) when it is not started, and registers the commands.
void ScenaraStartDebugConsole();

#endif
