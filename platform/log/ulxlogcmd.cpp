// The log's console commands and their answers, and their entries in the
// debug-command table.
#include <mutex>

#include "log/ulxlogcfg.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"

namespace {
// Module numbers and settings are single bytes, so only the low eight bits count: 4 stays 4, 260
// also becomes 4, and 256 becomes 0.
u8 Low(u32 dw)
{
    return static_cast<u8>(dw);
}

const char *WillOrWont(u8 by)
{
    return by != 0 ? "will" : "won't";
}
}  // namespace

#ifndef ULX_VARIANT_RENDIX
BOOL ulxsetmodloglev(u32 dwModule, u32 dwLevel, const char *szModName)
{
    return UlxSetModuleLogLev(Low(dwModule), Low(dwLevel), szModName);
}

// Stored only: no output path reads it.
void ulxsetglblogprintlev(u32 dwLevel)
{
    g_tUlxLogSet.byGlbPrintLevel = Low(dwLevel);
    UlxPrintf(TRUE, FALSE, "\n--set global log print level as %d-%s\n", Low(dwLevel), UlxLogLevelName(Low(dwLevel)));
}

void ulxsetlogtimelev(u32 dwLevel)
{
    g_tUlxLogSet.byTimeLevel = Low(dwLevel);
    UlxPrintf(TRUE, FALSE, "\n--set log print level as %d ok\n", Low(dwLevel));
}

// Here the value is a level rather than a switch, with 0 turning the error log off. It is narrowed
// once, so the stored level, the test and the answer agree: 260 stores 4 and reports 4.
void ulxsetwelog(u32 dwLevel)
{
    u8 by = Low(dwLevel);
    g_tUlxLogSet.byErrLogLevel = by;
    if (by == 0) {
        UlxPrintf(TRUE, FALSE, "\n--set ok, won't write error log\n");
    } else {
        UlxPrintf(TRUE, FALSE, "\n--set ok, write error log level %d-%s\n", by, UlxLogLevelName(by));
    }
}
#endif

// A nonzero low byte means on. The byte is stored as given, not reduced to 1, and the answer is
// worked out from the argument, not read back from the setting.
void ulxsetlogcompileinfo(u32 dwLevel)
{
    g_tUlxLogSet.byCompileInfo = Low(dwLevel);
    UlxPrintf(TRUE, FALSE, "\n--set ok, %s print compile info\n", WillOrWont(Low(dwLevel)));
}

void ulxsetlogprefix(u32 dwLevel)
{
    g_tUlxLogSet.byPrefix = Low(dwLevel);
    UlxPrintf(TRUE, FALSE, "\n--set ok, %s include log prefix info\n", WillOrWont(Low(dwLevel)));
}

void ulxsetwrlog(u32 dwLevel)
{
    u8 by = Low(dwLevel);
    g_tUlxLogSet.byRunLogLevel = by;
#ifdef ULX_VARIANT_RENDIX
    // This revision keeps a run log switch beside the level, and both must change together: 3
    // stores level 3 and switch 1, while 0 clears both.
    g_tUlxLogSet.byRunLogOn = by != 0 ? 1 : 0;
#endif
    if (by == 0) {
        UlxPrintf(TRUE, FALSE, "\n--set ok, won't write run log\n");
    } else {
        UlxPrintf(TRUE, FALSE, "\n--set ok, write run log level %d-%s\n", by, UlxLogLevelName(by));
    }
}

namespace {
// Ten pointer-sized arguments, of which only the first three have names. intptr_t can hold a
// pointer, which lets c carry the text address that ulxsetmodloglev casts back. The unnamed seven
// raise no unused warnings; a, b and c must be used or voided in each entry.
#define ULX_CMD_ARGS intptr_t a, intptr_t b, intptr_t c, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t
// For numbers only: the cast to 32 bits would cut a 64-bit text pointer.
#define ULX_U32(x) static_cast<u32>(x)
#define ULX_UNUSED3 (void)a, (void)b, (void)c

// Console words arrive as numbers or text pointers; each entry unpacks its own.
const struct {
    const char *szName;
    // The entries are lambdas without captures, since only those convert to a plain function
    // pointer. Wrappers of void commands return 0; ulxsetmodloglev passes its BOOL on as the
    // result.
    PFUlxCmd pfCmd;
    const char *szHelp;
} kCmds[] = {
#ifndef ULX_VARIANT_RENDIX
    {"ulxsetloglev", [](ULX_CMD_ARGS) { ulxsetloglev(ULX_U32(a), ULX_U32(b), ULX_U32(c)); return 0; },
     "AppID, FileLevel, ScreenLevel"},
    {"ulxsetmodloglev",
     [](ULX_CMD_ARGS) { return static_cast<int>(ulxsetmodloglev(ULX_U32(a), ULX_U32(b), reinterpret_cast<const char *>(c))); },
     "ModuleId, Level, szModName"},
    {"ulxsetglblogprintlev", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetglblogprintlev(ULX_U32(a)); return 0; }, "Level"},
    {"ulxsetlogtimelev", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetlogtimelev(ULX_U32(a)); return 0; }, "Level"},
#else
    {"ulxsetloglevel", [](ULX_CMD_ARGS) { ulxsetloglevel(ULX_U32(a), ULX_U32(b), ULX_U32(c)); return 0; },
     "AppID, FileLevel, ScreenLevel"},
    {"ulxsetmodloglev",
     [](ULX_CMD_ARGS) { return static_cast<int>(ulxsetmodloglev(ULX_U32(a), ULX_U32(b), reinterpret_cast<const char *>(c))); },
     "ModuleId, Level, szModName"},
    {"ulxsetlogtimelevel", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetlogtimelevel(ULX_U32(a)); return 0; }, "Level"},
    {"ulxshowlogconf", [](ULX_CMD_ARGS) { ULX_UNUSED3; ulxshowlogconf(); return 0; }, "log settings"},
#endif
    {"ulxsetlogcompileinfo", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetlogcompileinfo(ULX_U32(a)); return 0; }, "Level"},
    {"ulxsetlogprefix", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetlogprefix(ULX_U32(a)); return 0; }, "Level"},
    {"ulxsetwrlog", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetwrlog(ULX_U32(a)); return 0; }, "Level"},
    {"ulxsetwelog", [](ULX_CMD_ARGS) { (void)b, (void)c; ulxsetwelog(ULX_U32(a)); return 0; }, "Level"},
    {"UlxLogShow", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxLogShow(); return 0; }, "log state"},
    {"UlxStopScrnLog", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxStopScrnLog(); return 0; }, ""},
    {"UlxResumeScrnLog", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxResumeScrnLog(); return 0; }, ""},
    {"UlxTrcAllOn", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxTrcAllOn(); return 0; }, ""},
    {"UlxTrcAllOff", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxTrcAllOff(); return 0; }, ""},
    {"UlxSendTrcOn", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxSendTrcOn(); return 0; }, ""},
    {"UlxSendTrcOff", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxSendTrcOff(); return 0; }, ""},
    {"UlxRcvTrcOn", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxRcvTrcOn(); return 0; }, ""},
    {"UlxRcvTrcOff", [](ULX_CMD_ARGS) { ULX_UNUSED3; UlxRcvTrcOff(); return 0; }, ""},
};
}  // namespace

void UlxLogCmdRegister(void)
{
    // The log can be started again after a stop, and the flag keeps a later start from entering
    // the commands twice. A concurrent caller waits until the first has gone through the table.
    static std::once_flag s_tOnce;
    std::call_once(s_tOnce, [] {
        // kCmds has static storage, so the name and help pointers handed over stay valid while the
        // program runs.
        for (const auto &t : kCmds) {
            UlxCmdRegister("ulx", t.szName, t.pfCmd, t.szHelp);
        }
    });
}
