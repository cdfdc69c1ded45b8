// What a logged-in console line runs: the built-in commands and the
// registered debug commands of the modules in the console's module list.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "telnet/ulxtelpriv.h"
#include "ulx/ulxlog.h"

namespace {
// Turns one input line into one action. UlxTelRunLine has the line parsed, handles four built-in
// words itself and passes other names to FindCommand, which tries the listed modules in order and
// then any command of this copy. The module list is a fixed array, filled by UlxRegistModule and,
// in the rendix variant, freed by UlxUnregistModule. Access to it takes g_tRegLock, and names are
// copied out, so lookups and commands run without the lock.
const char *const kVersion = "ULX.MSG_COMPRESS.64Bit.20160308";

// One slot of the module list. Its index is the number that ulxms shows and ulxrc takes, so slots
// are never moved: freeing one leaves a gap, which a later registration fills.
struct TRegModule {
    bool bUsed;
    // Stays zero-terminated: snprintf cuts a longer name to fit.
    char achName[ULX_TEL_MODULE_NAME_LEN];
};

// Guards g_atRegModule. It is not recursive, so nothing that may register or unregister a module
// can be called while it is held.
std::mutex g_tRegLock;
TRegModule g_atRegModule[ULX_TEL_MODULE_NUM];

bool HasCommands(const char *szModule)
{
    for (u32 i = 0; i < UlxCmdCount(); ++i) {
        const TUlxCmdEntry *pt = UlxCmdAt(i);
        if (pt != nullptr && strcmp(pt->achModule, szModule) == 0) {
            return true;
        }
    }
    return false;
}

// Compares with the file name of the running executable, without its directory: for /opt/app/demo
// only "demo" matches. A link that cannot be read counts as no match.
bool IsProgram(const char *szModule)
{
    char achPath[4096];
    // readlink adds no terminator, so one byte is kept free for the one written below.
    ssize_t n = readlink("/proc/self/exe", achPath, sizeof(achPath) - 1);
    if (n <= 0) {
        return false;
    }
    achPath[n] = '\0';
    const char *pBase = strrchr(achPath, '/');
    return strcmp(pBase != nullptr ? pBase + 1 : achPath, szModule) == 0;
}

// Known means: commands were registered under the name, or it names a loaded
// shared object or this program. Only a presence check; nothing is looked up in it.
bool ModuleKnown(const char *szModule)
{
    if (HasCommands(szModule) || IsProgram(szModule)) {
        return true;
    }
    // RTLD_NOLOAD gives a handle only for an object that is already loaded, so registering a name
    // never brings in code. The handle still counts as a reference, which dlclose gives back.
    void *h = dlopen(szModule, RTLD_LAZY | RTLD_NOLOAD);
    if (h != nullptr) {
        dlclose(h);
        return true;
    }
    return false;
}

// The entry's name, or false when the entry number is out of range or free.
bool EntryName(intptr_t nEntry, char *achName)
{
    // The number can come straight from an ulxrc line and may be negative, so both ends are
    // checked before it is used as an index.
    if (nEntry < 0 || nEntry >= ULX_TEL_MODULE_NUM) {
        return false;
    }
    std::lock_guard<std::mutex> tGuard(g_tRegLock);
    if (!g_atRegModule[nEntry].bUsed) {
        return false;
    }
    // Copies the whole field, so the caller's buffer needs ULX_TEL_MODULE_NAME_LEN bytes. On false
    // the buffer is left untouched, which RunInModule relies on.
    memcpy(achName, g_atRegModule[nEntry].achName, ULX_TEL_MODULE_NAME_LEN);
    return true;
}

// A module offers its own commands and the platform's, which it carries.
PFUlxCmd FindInModule(const char *szModule, const char *szName)
{
    // The module's own command wins over a platform command of the same name.
    PFUlxCmd pf = UlxCmdFind(szModule, szName);
    return pf != nullptr ? pf : UlxCmdFind(ULX_CMD_MODULE_PLATFORM, szName);
}

// The modules in the list first, in entry order, then any command of this copy.
PFUlxCmd FindCommand(const char *szName)
{
    // The first hit wins. As FindInModule falls back to the platform's commands, the first used
    // entry already yields a platform command, before the own commands of later entries are tried.
    // A command hidden this way can still be run with ulxrc and its entry number.
    for (intptr_t i = 0; i < ULX_TEL_MODULE_NUM; ++i) {
        char achModule[ULX_TEL_MODULE_NAME_LEN];
        if (EntryName(i, achModule)) {
            PFUlxCmd pf = FindInModule(achModule, szName);
            if (pf != nullptr) {
                return pf;
            }
        }
    }
    // Reached when the list is empty or no listed module offers the name, so commands work without
    // any module being registered.
    return UlxCmdFind(nullptr, szName);
}

void ShowModules()
{
    for (int i = 0; i < ULX_TEL_MODULE_NUM; ++i) {
        char achModule[ULX_TEL_MODULE_NAME_LEN];
        if (EntryName(i, achModule)) {
            UlxPrintf(TRUE, FALSE, "MoudleName:%s\t,MoudleNum:%d\n", achModule, i);
        }
    }
    UlxPrintf(TRUE, FALSE, "\n");
}

// Runs ulxrc: the first argument is the entry number, the second the function name, and the rest
// go to the function. "ulxrc 1 foo 7 8" looks for foo in entry 1 and calls it with 7, 8 and eight
// zeros.
void RunInModule(const TUlxTelCmdLine &t)
{
    char achModule[ULX_TEL_MODULE_NAME_LEN] = "";
    // Evaluated left to right, so the first argument is used as an entry number only once it is
    // known to exist and to be a number. If a test fails, achModule stays empty for the message
    // below.
    bool bEntry = t.dwArgNum >= 1 && t.aeKind[0] == ULX_TEL_ARG_NUMBER && EntryName(t.anArg[0], achModule);
    // Only a text argument holds a pointer; in "ulxrc 0 5" the 5 must not be used as an address,
    // so the name becomes empty.
    const char *szFunc = t.dwArgNum >= 2 && t.aeKind[1] == ULX_TEL_ARG_TEXT ? reinterpret_cast<const char *>(t.anArg[1])
                                                                              : "";
    PFUlxCmd pf = bEntry ? FindInModule(achModule, szFunc) : nullptr;
    if (pf == nullptr) {
        UlxPrintf(TRUE, FALSE, "\nnot find func %s in module:%s\n", szFunc, achModule);
        return;
    }
    const intptr_t *pn = t.anArg;
    // The entry number and the name took two of the ten slots, so the last two parameters are
    // filled with 0.
    int nValue = pf(pn[2], pn[3], pn[4], pn[5], pn[6], pn[7], pn[8], pn[9], 0, 0);
    UlxPrintf(TRUE, FALSE, "\nvalue=%d\n", nValue);
}

#ifdef ULX_VARIANT_RENDIX
void ShowHelp()
{
    static const char *const s_aszLine[] = {
        "  UlxNodeShow       : show information about all extern nodes\n",
        "  UlxAppShow        : show information about all apps on this node\n",
        "  UlxInstShow       : show information about all instances in specified app\n",
        "  UlxInstShowAll    : show information about all instances on this node\n",
        "  UlxTrcAllOn       : enable all trace flags of all apps on this node\n",
        "  UlxTrcAllOff      : disable all trace flags of all apps on this node\n",
        "  UlxSendTrcOn      : enable trace for all outgoing messages of this node\n",
        "  UlxSendTrcOff     : disable trace for all outgoing messages of this node\n",
        "  UlxRcvTrcOn       : enable trace for all incoming messages of this node\n",
        "  UlxRcvTrcOff      : disable trace for all incoming messages of this node\n",
        "  ulxms             : Show All regist Moudle in Ulx\n",
        "  ulxrc             : run the function in module,useage: ulxrc [moduleNum] [funcName] [funcArge]\n",
        "  UlxResumeScrnLog  : enable print log on telnet\n",
        "  UlxStopScrnLog    : disable print log on telnet\n",
        "  UlxLogShow        : print old ulx log state\n",
        "  ulxshowlogconf    : print ulx log configuration\n",
        "  UlxOpenLogFileEx  szFileName  szDir dwMaxSizeKB dwMaxFiles : enable log file\n",
        "  UlxCloseLogFile   : disable log file\n",
        "  UlxLogDebug       : 0 off the logdebug ,1 on the log debug\n",
    };
    UlxPrintf(TRUE, FALSE, "\n----------------------------ulxlib.lib-------------------------------\n");
    // The date and time are those at which this source file was compiled, not those of linking the
    // program.
    UlxPrintf(TRUE, FALSE, "Ulx Version: %s Compile Time: %s  %s\n", kVersion, __DATE__, __TIME__);
    for (const char *sz : s_aszLine) {
        UlxPrintf(TRUE, FALSE, "%s", sz);
    }
}
#else
// Prints two tables: the first with the name on a line of its own above its text, the second as
// ready-made lines. The telnet client test waits for words of the last entry to know that the help
// is complete, so a new entry after it affects that test.
void ShowHelp()
{
    static const struct {
        const char *szName;
        const char *szText;
    } s_atShow[] = {
        {"UlxNodeShow", "Function: show information about all extern nodes\n"},
        {"UlxAppShow", "Function: show information about all apps on this node\n"},
        {"UlxInstShow",
         "Parameter: uAppId -- the app number to show\nFunction: show information about all instances in specified app\n"},
        {"UlxInstShowAll", "Function: show information about all instances on this node\n"},
        {"UlxTrcAllOn", "Function: enable all trace flags of all apps on this node\n"},
        {"UlxTrcAllOff", "Function: disable all trace flags of all apps on this node\n"},
        {"UlxSendTrcOn", "Function: enable trace for all outgoing messages of this node\n"},
        {"UlxSendTrcOff", "Function: disable trace for all outgoing messages of this node\n"},
        {"UlxRcvTrcOn", "Function: enable trace for all incoming messages of this node\n"},
        {"UlxRcvTrcOff", "Function: disable trace for all incoming messages of this node\n"},
    };
    // Literals with no comma between them form one entry, so an entry can print several lines.
    static const char *const s_aszTail[] = {
        "  ulxms             : Show All regist Moudle in Ulx\n",
        "  ulxrc             : run the function in module,useage: ulxrc [moduleNum] [funcName] [funcArge]\n",
        "  ulxsetloglevel AppID FileLevel ScreenLevel : set level for App and non app's log\n"
        "  ##  AppID, 0 for non app's log ( CInstance::log() ); non 0 for non app's log( UlxLog() )\n",
        "  UlxResumeScrnLog  : enable print log on telnet\n",
        "  UlxStopScrnLog    : disable print log on telnet\n",
        "  ulxsetmodloglev ModuleId Level szModName   : set module's log level and module's name\n"
        "  ## ModuleId, such as 0 (MOD_ULX) 1 (MOD_ULXEXT) 3(MOD_ULXSIP) and your own definition\n"
        "  ## Level, 1: ERROR  2: WARNING  3: CRITICAL 4: EVENT  5: PROGRESS  6: FREQ_EVENT 7: TIMER  8: TRIVIAL  "
        ">=9: ALL\n"
        "  ## szModName, must be string(0 as null string), i.e. \"MyModule\". null string will use configured name\n",
        "  ulxsetglblogprintlev Level  : set global log print level, such as ULX_LOG() ULX_CLASSLOG()\n"
        "  ## Level, see ulxsetmodloglev help\n",
        "  ulxsetlogtimelevel Level    : whether include time info in log\n"
        "  ## Level, 0: not include; 1: include second level; 255: include ms level\n",
        "  ulxsetlogcompileinfo Level  : whether include compiling info in log\n"
        "  ## Level, 0: not include; 1: include\n",
        "  ulxsetlogprefix Level       : whether include prefix(such as tid/app/inst/task/state) info in log\n"
        "  ## Level, 0: not include; 1: include\n",
        "  ulxsetwrlog Level           : set write run log level\n"
        "  ## Level, 0: not write run log to file; other: see ulxsetmodloglev help\n",
        "  ulxsetwelog Level           : whether write error log\n"
        "  ## Level, 0: no; other: yes\n",
    };
    UlxPrintf(TRUE, FALSE, "Ulx Version: %s. ", kVersion);
    UlxPrintf(TRUE, FALSE, "Compile Time: %s  %s\n", __DATE__, __TIME__);
    for (const auto &t : s_atShow) {
        UlxPrintf(TRUE, FALSE, "\n%s:\n", t.szName);
        UlxPrintf(TRUE, FALSE, "%s", t.szText);
    }
    for (const char *sz : s_aszTail) {
        UlxPrintf(TRUE, FALSE, "%s", sz);
    }
}
#endif
}  // namespace

// Runs one line and tells the caller whether the session goes on: FALSE only after bye, TRUE also
// for input errors, empty lines and unknown names. The line must be writable, as the parser takes
// it as a plain char pointer.
BOOL UlxTelRunLine(char *szLine)
{
    TUlxTelCmdLine t;
    if (!UlxTelParseLine(szLine, &t)) {
        UlxPrintf(TRUE, FALSE, "input error.\n");
        return TRUE;
    }
    if (t.szCmd == nullptr || t.szCmd[0] == '\0') {
        return TRUE;
    }
    // The built-in words are compared before the lookup, so a registered command with one of these
    // names is not reached by typing its name alone.
    if (strcmp(t.szCmd, "bye") == 0) {
        UlxTelBye();
        return FALSE;
    }
    if (strcmp(t.szCmd, "ulxhelp") == 0) {
        ShowHelp();
    } else if (strcmp(t.szCmd, "ulxms") == 0) {
        ShowModules();
    } else if (strcmp(t.szCmd, "ulxrc") == 0) {
        RunInModule(t);
    } else {
        PFUlxCmd pf = FindCommand(t.szCmd);
        if (pf == nullptr) {
            UlxPrintf(TRUE, FALSE, "function '%s' doesn't exist!\n", t.szCmd);
        } else {
            const intptr_t *pn = t.anArg;
            // All ten slots are passed however many arguments were typed; the parser leaves the
            // unused ones 0. A text argument arrives as a pointer held in an integer, and the
            // command itself has to know which of its parameters are texts.
            int nValue = pf(pn[0], pn[1], pn[2], pn[3], pn[4], pn[5], pn[6], pn[7], pn[8], pn[9]);
            UlxPrintf(TRUE, FALSE, "\nvalue=%d\n", nValue);
        }
    }
    return TRUE;
}

// Puts a known module into the first free slot. Duplicates are not looked for, so registering a
// name twice takes two slots and two removals. A null or unknown name and a full list return
// FALSE.
BOOL UlxRegistModule(const char *szModule)
{
    if (szModule == nullptr || !ModuleKnown(szModule)) {
        // The number is always ENOENT, not the errno of a failed call; a null name is shown as
        // empty text.
        UlxPrintf(TRUE, FALSE, "[GetModuleHandle] regist Module :%s return NULL,error :%d\n",
                  szModule != nullptr ? szModule : "", ENOENT);
        printf("[GetModuleHandle] return NULL,error :%d\n", ENOENT);
        // Flushed so that the message appears at once even when stdout is a pipe or a file.
        fflush(stdout);
        return FALSE;
    }
    {
        // The inner block ends the lock before the message about a full list is printed.
        std::lock_guard<std::mutex> tGuard(g_tRegLock);
        for (TRegModule &t : g_atRegModule) {
            if (!t.bUsed) {
                t.bUsed = true;
                snprintf(t.achName, sizeof(t.achName), "%s", szModule);
                return TRUE;
            }
        }
    }
    UlxPrintf(TRUE, FALSE, "ahRegModule attr is full ,i :%d\n", ULX_TEL_MODULE_NUM);
    printf("ahRegModule attr is full ,i :%d\n", ULX_TEL_MODULE_NUM);
    fflush(stdout);
    return FALSE;
}

#ifdef ULX_VARIANT_RENDIX
// Frees the first slot with this exact name, one per call, so a module registered twice stays
// listed after the first removal. The other entries keep their numbers.
BOOL UlxUnregistModule(const char *szModule)
{
    if (szModule != nullptr) {
        std::lock_guard<std::mutex> tGuard(g_tRegLock);
        for (TRegModule &t : g_atRegModule) {
            if (t.bUsed && strcmp(t.achName, szModule) == 0) {
                t.bUsed = false;
                t.achName[0] = '\0';
                return TRUE;
            }
        }
    }
    // Reached for a null name as well as for one that is not in the list.
    printf("[ulx]cann't find module :%s,Maby you didn't regist this mode this time before\n",
           szModule != nullptr ? szModule : "");
    fflush(stdout);
    return FALSE;
}
#endif
