// The one table of the engine's debug commands: the console calls these and
// nothing else, each through its own signature.
#include "core/debug/rdxdbgcmd.h"
#include "ulx/ulxcmd.h"

namespace {
// Publishes the engine's debug commands to the console. Each row ties the name typed there to a
// function and a help line, and RdxRegistDebugCmds hands the rows to UlxCmdRegister one after the
// other under the caller's module name. Nothing is run or checked here: the functions live with
// their subjects, and the console reaches them through the pointers registered. A command that has
// no row is not registered by this code, however complete its function is.
struct TRdxDbgCmd {
    // The word typed at the console. It is written out separately from the function, so renaming
    // one does not rename the other; in the rows below the two are the same.
    const char *szName;
    // The functions differ in their arguments and the table needs one pointer type, so every row
    // wraps its function in ULX_CMD. A plain function name would generally not fit this field.
    PFUlxCmd pfCmd;
    // Text for people only. No code here compares it with the function's real arguments, so a
    // changed signature needs its help line changed by hand.
    const char *szHelp;
};

// To add a command, declare its function in rdxdbgcmd.h and add a row; the registering loop takes
// its length from the table, so no count needs changing. Names should stay unique, as the loop
// passes on every row without looking for duplicates. The status and logging rows mostly spell out
// their arguments, while the play, display and audio rows repeat the name and leave the arguments
// to rdxhelp.
const TRdxDbgCmd kCommands[] = {
    {"rdxhelp", ULX_CMD(rdxhelp), "the engine's commands"},
    // Status and errors
    {"rdxshowall", ULX_CMD(rdxshowall), "status of every port"},
    {"rdxshow", ULX_CMD(rdxshow), "rdxshow(u32 id): status of a port"},
    {"rdxgeterror", ULX_CMD(rdxgeterror), "rdxgeterror(u32 nID)"},
    {"rdxgettimer", ULX_CMD(rdxgettimer), "rdxgettimer(u32 nID)"},
    {"rdxgetremain", ULX_CMD(rdxgetremain), "rdxgetremain(u32 nID)"},
    {"rdxfilestatis", ULX_CMD(rdxfilestatis), "rdxfilestatis(u32 nID)"},
    {"rdxgetdrawmode", ULX_CMD(rdxgetdrawmode), "rdxgetdrawmode(int nID)"},
    {"rdxgetdrawnum", ULX_CMD(rdxgetdrawnum), "rdxgetdrawnum(u32 nID)"},
    {"rdxgetdectype", ULX_CMD(rdxgetdectype), "rdxgetdectype(u32 nID)"},
    {"rdxgetmodu", ULX_CMD(rdxgetmodu), "rdxgetmodu(u32 nID)"},
    {"rdxgetosd", ULX_CMD(rdxgetosd), "rdxgetosd(u32 nID, char* szPath)"},
    {"rdxgetosdall", ULX_CMD(rdxgetosdall), "rdxgetosdall(char* szPath)"},
    {"rdxgetcolor", ULX_CMD(rdxgetcolor), "rdxgetcolor(u32 nID, int nRegion)"},
    {"rdxgetvolume", ULX_CMD(rdxgetvolume), "rdxgetvolume(u32 nID)"},
    {"rdxgetcapmute", ULX_CMD(rdxgetcapmute), "rdxgetcapmute(u32 nID)"},
    {"rdxgetcapvolume", ULX_CMD(rdxgetcapvolume), "rdxgetcapvolume(u32 nID)"},
    {"rdxgetadpcm", ULX_CMD(rdxgetadpcm), "rdxgetadpcm(u32 nID)"},
    // Logging and switches
    {"rdxpl", ULX_CMD(rdxpl), "rdxpl(int byPrintLevel)"},
    {"rdxtimer", ULX_CMD(rdxtimer), "rdxtimer(int nPrintLevel)"},
    {"rdxlog", ULX_CMD(rdxlog), "rdxlog(level, file, tel, print, logcat, dir, filenum)"},
    {"rdxcallback", ULX_CMD(rdxcallback), "rdxcallback(u32 nID, u32 nNum, BOOL32 bEnable)"},
    {"rdxreencmode", ULX_CMD(rdxreencmode), "rdxreencmode(u32 nID, u32 ExtractMode)"},
    {"rdxmalloc", ULX_CMD(rdxmalloc), "rdxmalloc(int nBlocks): holds 512 KB blocks"},
    // Play control and settings, display and image, audio (rdxhelp gives their arguments)
    {"rdxplay", ULX_CMD(rdxplay), "rdxplay"},
    {"rdxstop", ULX_CMD(rdxstop), "rdxstop"},
    {"rdxplayfile", ULX_CMD(rdxplayfile), "rdxplayfile"},
    {"rdxstopfile", ULX_CMD(rdxstopfile), "rdxstopfile"},
    {"rdxplayround", ULX_CMD(rdxplayround), "rdxplayround"},
    {"rdxcreatedecode", ULX_CMD(rdxcreatedecode), "rdxcreatedecode"},
    {"rdxdeldecode", ULX_CMD(rdxdeldecode), "rdxdeldecode"},
    {"rdxdeleteall", ULX_CMD(rdxdeleteall), "rdxdeleteall"},
    {"rdxpause", ULX_CMD(rdxpause), "rdxpause"},
    {"rdxfast", ULX_CMD(rdxfast), "rdxfast"},
    {"rdxspeed", ULX_CMD(rdxspeed), "rdxspeed"},
    {"rdxonebyone", ULX_CMD(rdxonebyone), "rdxonebyone"},
    {"rdxoneback", ULX_CMD(rdxoneback), "rdxoneback"},
    {"rdxsetfiletime", ULX_CMD(rdxsetfiletime), "rdxsetfiletime"},
    {"rdxsetfilepos", ULX_CMD(rdxsetfilepos), "rdxsetfilepos"},
    {"rdxsettimer", ULX_CMD(rdxsettimer), "rdxsettimer"},
    {"rdxsetstreammode", ULX_CMD(rdxsetstreammode), "rdxsetstreammode"},
    {"rdxresetbuf", ULX_CMD(rdxresetbuf), "rdxresetbuf"},
    {"rdxdelay", ULX_CMD(rdxdelay), "rdxdelay"},
    {"rdxdectype", ULX_CMD(rdxdectype), "rdxdectype"},
    {"rdxvdstate", ULX_CMD(rdxvdstate), "rdxvdstate"},
    {"rdxsethw", ULX_CMD(rdxsethw), "rdxsethw"},
    {"rdxcatdata", ULX_CMD(rdxcatdata), "rdxcatdata"},
    {"rdxsetregion", ULX_CMD(rdxsetregion), "rdxsetregion"},
    {"rdxsetvb", ULX_CMD(rdxsetvb), "rdxsetvb"},
    {"rdxclrwin", ULX_CMD(rdxclrwin), "rdxclrwin"},
    {"rdxsetangle", ULX_CMD(rdxsetangle), "rdxsetangle"},
    {"rdxdrawmode", ULX_CMD(rdxdrawmode), "rdxdrawmode"},
    {"rdxsetdrawnum", ULX_CMD(rdxsetdrawnum), "rdxsetdrawnum"},
    {"rdxsetcolor", ULX_CMD(rdxsetcolor), "rdxsetcolor"},
    {"rdxrefresh", ULX_CMD(rdxrefresh), "rdxrefresh"},
    {"rdxdenoise", ULX_CMD(rdxdenoise), "rdxdenoise"},
    {"rdxsetmodu", ULX_CMD(rdxsetmodu), "rdxsetmodu"},
    {"rdxsetmoduregion", ULX_CMD(rdxsetmoduregion), "rdxsetmoduregion"},
    {"rdxsnap", ULX_CMD(rdxsnap), "rdxsnap"},
    {"rdxcat", ULX_CMD(rdxcat), "rdxcat"},
    {"rdxbmp", ULX_CMD(rdxbmp), "rdxbmp"},
    {"rdxconvertfile", ULX_CMD(rdxconvertfile), "rdxconvertfile"},
    {"rdxosd", ULX_CMD(rdxosd), "rdxosd"},
    {"rdxosdex", ULX_CMD(rdxosdex), "rdxosdex"},
    {"rdxsetvolume", ULX_CMD(rdxsetvolume), "rdxsetvolume"},
    {"rdxsetmute", ULX_CMD(rdxsetmute), "rdxsetmute"},
    {"rdxsetmutex", ULX_CMD(rdxsetmutex), "rdxsetmutex"},
    {"rdxablemutex", ULX_CMD(rdxablemutex), "rdxablemutex"},
    {"rdxjustwave", ULX_CMD(rdxjustwave), "rdxjustwave"},
    {"rdxsetcapvolume", ULX_CMD(rdxsetcapvolume), "rdxsetcapvolume"},
    {"rdxsetcap", ULX_CMD(rdxsetcap), "rdxsetcap"},
    {"rdxsavecappcm", ULX_CMD(rdxsavecappcm), "rdxsavecappcm"},
    {"rdxplaysound", ULX_CMD(rdxplaysound), "rdxplaysound"},
    {"rdxplaysoundex", ULX_CMD(rdxplaysoundex), "rdxplaysoundex"},
    {"rdxsetadpcm", ULX_CMD(rdxsetadpcm), "rdxsetadpcm"},
    {"rdxaudreenc", ULX_CMD(rdxaudreenc), "rdxaudreenc"},
    {"rdxaudsync", ULX_CMD(rdxaudsync), "rdxaudsync"},
    {"rdxaudstream", ULX_CMD(rdxaudstream), "rdxaudstream"},
};
}  // namespace

// szModule goes to each registration exactly as given, with no check for null, and no result is
// reported back to the caller.
void RdxRegistDebugCmds(const char *szModule)
{
    for (const TRdxDbgCmd &t : kCommands) {
        // Name and help are string literals, which last as long as the program, so their pointers
        // stay good after this function returns. Rows are registered in table order, rdxhelp
        // first.
        UlxCmdRegister(szModule, t.szName, t.pfCmd, t.szHelp);
    }
}
