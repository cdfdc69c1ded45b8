// The one table of the engine's debug commands: the console calls these and
// nothing else, each through its own signature.
#include "core/debug/rdxdbgcmd.h"
#include "ulx/ulxcmd.h"

namespace {
struct TRdxDbgCmd {
    const char *szName;
    PFUlxCmd pfCmd;
    const char *szHelp;
};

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
};
}  // namespace

void RdxRegistDebugCmds(const char *szModule)
{
    for (const TRdxDbgCmd &t : kCommands) {
        UlxCmdRegister(szModule, t.szName, t.pfCmd, t.szHelp);
    }
}
