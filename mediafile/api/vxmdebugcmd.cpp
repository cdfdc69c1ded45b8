// The debug commands only set switches or print, on the console's thread.
#include "api/vxmdebugcmd.h"

#include <atomic>

#include "asf/asffiletable.h"
#include "common/mfdebug.h"
#include "mp4/vxmmp4writer.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxtelnet.h"

namespace {

const char *const VXM_REVISION = "AA5555AA";
const char *const VXM_COMMIT_TIME = "no_date";
const char *const VXM_BUILD_TAG = "NVR";

// The compiler fills in __TIME__ and __DATE__ when it compiles this source, so the line tells when
// this one file was built, not when the library was linked. vxmfilehelp and asflibversion share it
// and so report the same stamp.
void PrintCompileLine()
{
    MfPrint("compile time: %s, %s Version %s COMMIT_TIME %s VXM_BUILD %s\n", __TIME__, __DATE__, VXM_REVISION,
            VXM_COMMIT_TIME, VXM_BUILD_TAG);
}

} // namespace

void vxmfilehelp(void)
{
    MfPrint("version 0.2\n");
    PrintCompileLine();
    MfPrint("command1: vxmfiledebugon no parameter , it just means fire all open!\n");
    MfPrint("command2: vxmfiledebugoff \n");
    MfPrint("command2: vxmfiletimeron \n");
    MfPrint("command2: vxmfiletimeroff \n");
}

void vxmfiledebugon(void)
{
    // This sets a global switch that the CreateNew calls of the reader and writer factories test
    // before they print a path, so it affects objects made from now on without reopening anything.
    g_bVxmFileDebug = TRUE;
}

void vxmfiledebugoff(void)
{
    g_bVxmFileDebug = FALSE;
}

void vxmfiletimeron(void)
{
    g_bVxmFileTimerTrace = TRUE;
}

void vxmfiletimeroff(void)
{
    g_bVxmFileTimerTrace = FALSE;
}

void vxmfiledebug(s32 nLevel)
{
    // The level is stored without the clamp that setasfprint has: -1 turns into the largest u32
    // value, not 0.
    g_dwVxmFileDebugLevel = (u32)nLevel;
}

void asferrdebug(void)
{
    // There is no argument, so each call flips the switch and two calls restore it. The flip comes
    // before the print, so the text names the new state.
    g_bAsfErrDebug = !g_bAsfErrDebug;
    MfPrint(g_bAsfErrDebug ? "asf err debug turn on\n" : "asf err debug turn off\n");
}

void asfmem(s32 n)
{
    // A value of 1 or more turns the prints on; 0 and negative values turn them off.
    g_bAsfMemPrint = n >= 1;
    MfPrint(g_bAsfMemPrint ? "[asflib] turn on mem print\n" : "[asflib] turn off mem print\n");
}

void setasfprint(s32 n)
{
    // A negative number is cut to 0 first, because the cast alone would make it a huge level: -3
    // gives 0, 5 stays 5.
    g_dwAsfPrintLevel = n < 0 ? 0 : (u32)n;
}

int asffileinfo(void)
{
    return AsfPrintFileInfo();
}

void asfdebuginfo(s32 nIndex, s32 nLevel)
{
    AsfPrintDebugInfo(nIndex, nLevel);
}

void asflibversion(void)
{
    MfPrint("ASF LIB Version: %s \n", "asflib 50.10.00.00.150615");
    PrintCompileLine();
}

void asflibhelp(void)
{
    asflibversion();
    MfPrint("asfmem(n): 打印ASF库的内存分配信息\n");
    MfPrint("setasfprint(n): 打印ASF库的其他信息\n");
    MfPrint("---------------------asf lib help information--------------\n");
    MfPrint("asflibversion(): ASF库的版本及编译信息\n");
    MfPrint("asffileinfo(): 打印打开的ASF文件的序号和文件名\n");
    MfPrint("asfdebuginfo(s32 nIndex, s32 nLevel): 打印调试信息. nIndex为读写接口打开的文件序号, "
            "大于或小于文件个数时打印所有文件; 用这样的序号打开的调试也须用这样的序号关闭\n");
    MfPrint("nLevel: 0 不打印; 1 回放设置; 2 帧回调信息及实时帧间隔; 3 回放读取的码流; 4 写入的码流; "
            "5 是否生成索引; 6 播放或写入时的ASF头对象\n");
}

void VxmFileRegistDebugCmds(const char *szModule, bool bRegistModule)
{
    static std::atomic<bool> s_bDone{false};
    // exchange sets the flag and returns its old value in one atomic step, so of two threads
    // arriving together just one registers. The flag goes up before the work is done, so the other
    // caller can return while the table is still being registered. A later call with another
    // szModule or bRegistModule is ignored.
    if (s_bDone.exchange(true)) {
        return;
    }
    // One row per console command; a new command needs a row here to be registered. The array
    // lives on the stack, but the names and help texts are string literals and outlast this call.
    const struct {
        const char *szName;
        PFUlxCmd pfCmd;
        const char *szHelp;
    } at[] = {
        {"vxmfilehelp", ULX_CMD(vxmfilehelp), "the media file library's commands"},
        {"vxmfiledebugon", ULX_CMD(vxmfiledebugon), "debug prints on"},
        {"vxmfiledebugoff", ULX_CMD(vxmfiledebugoff), "debug prints off"},
        {"vxmfiletimeron", ULX_CMD(vxmfiletimeron), "timer traces on"},
        {"vxmfiletimeroff", ULX_CMD(vxmfiletimeroff), "timer traces off"},
        {"vxmfiledebug", ULX_CMD(vxmfiledebug), "debug level of the file layer and the MP4 library"},
        {"asferrdebug", ULX_CMD(asferrdebug), "toggles the ASF error traces"},
        {"asfmem", ULX_CMD(asfmem), "ASF memory prints, 1 on, 0 off"},
        {"setasfprint", ULX_CMD(setasfprint), "ASF print level"},
        {"asffileinfo", ULX_CMD(asffileinfo), "open ASF files"},
        {"asfdebuginfo", ULX_CMD(asfdebuginfo), "debug prints of an open ASF file: index, level"},
        {"asflibversion", ULX_CMD(asflibversion), "ASF library version"},
        {"asflibhelp", ULX_CMD(asflibhelp), "the ASF library's commands"},
        {"mp4libversion", ULX_CMD(mp4libversion), "MP4 library version"},
    };
    for (const auto &t : at) {
        UlxCmdRegister(szModule, t.szName, t.pfCmd, t.szHelp);
    }
    // The module is announced after its commands have been passed to UlxCmdRegister, under the
    // same name they were given.
    if (bRegistModule) {
        UlxRegistModule(szModule);
    }
}
