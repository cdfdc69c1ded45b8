// The logging commands, the test callbacks and the memory-pressure switch.
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>

#include <mutex>
#include <vector>

#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbglogcfg.h"
#include "core/debug/rdxdbgout.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxfreq.h"
#include "rdxplay.h"

namespace {
void DrawCallBack(TVXDrawContext *pContext, void *)
{
    RdxConPrint("<%s> %lx\n", "DrawCallBack", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pContext)));
}

void EncChange(void *)
{
    RdxConPrint("<%s> \n", "EncChange");
}

// Shared by the decode callbacks, which pass their own name and line so that the log points at
// them. The time stamp is cut to 32 bits for the print.
void LogFrame(int nPort, const char *szName, int nLine, const __tVXFrameInfo *pt)
{
    if (pt == nullptr) {
        return;
    }
    // PCM frames reuse the picture fields: the height is printed as Samp and the width as BitW.
    if (pt->dwDataKind == RDX_DATA_PCM) {
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                    "[%d]<%s>[L%d] ID:%d; Size:%d; Samp:%d; BitW:%d; chan:%d; Rate:%d; Stamp:%d", nPort, szName, nLine,
                    pt->nFrameID, static_cast<int>(pt->dwDataLen), pt->wHeight, pt->wWidth, pt->wFrameRate,
                    pt->wFrameRate, static_cast<int>(pt->qwTimeStamp));
    } else {
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>[L%d] ID:%d; Size:%d; Wid:%d; Hgt:%d; Rate:%d; Stamp:%d",
                    nPort, szName, nLine, pt->nFrameID, static_cast<int>(pt->dwDataLen), pt->wWidth, pt->wHeight,
                    pt->wFrameRate, static_cast<int>(pt->qwTimeStamp));
    }
}

// Registered for both PCM and YUV data (numbers 2 and 4 of rdxcallback); LogFrame tells them apart
// by the data kind.
void DecCALLBACK(int nPort, __tVXFrameInfo *pFrame, void *)
{
    LogFrame(nPort, "DecCALLBACK", __LINE__, pFrame);
}

void pSetDecInfoCallback(int nPort, __tVXFrameInfo *pFrame, void *)
{
    LogFrame(nPort, "pSetDecInfoCallback", __LINE__, pFrame);
}

void RawData(tagRawData *pt, void *)
{
    if (pt == nullptr) {
        return;
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "<%s>[L%d] ID:%d; Key:%d; Size:%d; Wid:%d; Hgt:%d; Rate:%d; Stamp:%d",
                "RawData", __LINE__, static_cast<int>(pt->dwFrameID), pt->byFrameType,
                static_cast<int>(pt->dwDataSize), pt->wWidth, pt->wHeight, pt->byFrameRate,
                static_cast<int>(pt->dwTimeStamp));
}

void pFileEndCallback(int nPort, void *)
{
    RdxDecPrint(0, "[%d]<%s>[L%d]", nPort, "pFileEndCallback", __LINE__);
}

void pSetReEncodeCallback(int nPort, __tVXFrameInfo *pt, void *)
{
    if (pt == nullptr) {
        return;
    }
    RdxDecPrint(1, "[%d]<%s>[L%d] type: %d; ID:%d; Size:%d; Samp:%d; BitW:%d; chan:%d; Rate:%d; Stamp:%d\n", nPort,
                "pSetReEncodeCallback", __LINE__, static_cast<int>(pt->dwDataKind), pt->nFrameID,
                static_cast<int>(pt->dwDataLen), pt->wHeight, pt->wWidth, pt->wFrameRate, pt->wFrameRate,
                static_cast<int>(pt->qwTimeStamp));
}

void pSetRunTimeInfoCallback(int nPort, void *pRecord, void *)
{
    const auto *pt = static_cast<const PLAYVX_RUNTIME_INFO *>(pRecord);
    // A missing record is logged as error 0, so that line alone does not prove that a record came.
    RdxDecPrint(1, "[%d]<%s>[L%d] err:%d", nPort, "pSetRunTimeInfoCallback", __LINE__,
                pt != nullptr ? pt->nErrorCode : 0);
}

// Turns the on/off argument into what the setters take: the callback itself, or a null pointer of
// the same type when disabled.
template <class F>
F On(bool bEnable, F pf)
{
    return bEnable ? pf : nullptr;
}

// Blocks held by rdxmalloc; mapped, so that freeing them gives the memory back.
std::mutex g_tMallocLock;
// Guarded by g_tMallocLock. Each entry is a mapping of exactly RDX_DBG_MALLOC_BLOCK bytes, which
// is why munmap can use the constant without a stored size.
std::vector<void *> g_vBlocks;
}  // namespace

// Builds the flags and the level mask without touching the log itself; rdxlog applies the result.
// A switch counts as on only when it is exactly 1, so 2 leaves it off.
TRdxDbgLogConfig RdxDbgLogConfigOf(int nLevel, int bFile, int bTelnet, int bPrint, int bLogcat, int nFiles)
{
    TRdxDbgLogConfig t;
    // RDX_LOG_OFF stands only while no output is chosen, and each later switch clears it before
    // adding its own flag. With bFile alone set, the flags start as RDX_LOG_OFF and end as
    // RDX_LOG_FILE.
    t.dwFlags = bTelnet == 1 ? RDX_LOG_CONSOLE : RDX_LOG_OFF;
    if (bFile == 1) {
        t.dwFlags = (t.dwFlags & ~(RDX_LOG_OFF | RDX_LOG_FILE)) | RDX_LOG_FILE;
    }
    if (bPrint == 1) {
        t.dwFlags = (t.dwFlags & ~(RDX_LOG_OFF | RDX_LOG_STDOUT)) | RDX_LOG_STDOUT;
    }
    if (bLogcat == 1) {
        t.dwFlags = (t.dwFlags & ~(RDX_LOG_OFF | RDX_DBG_LOG_LOGCAT)) | RDX_DBG_LOG_LOGCAT;
    }
    // Rounds the level up to a mask of low bits: 2 and 3 give 3, 5 gives 7, 8 and above give 15,
    // and 0 or a negative level gives 0.
    if (nLevel < 1) {
        t.dwMask = 0;
    } else if (nLevel == 1) {
        t.dwMask = 1;
    } else if (nLevel <= 3) {
        t.dwMask = 3;
    } else if (nLevel <= 7) {
        t.dwMask = 7;
    } else {
        t.dwMask = 15;
    }
    // A count outside 1 to 1023 falls back to 32: 1023 is kept, 0 and 1024 both become 32.
    t.nFiles = nFiles >= 1 && nFiles <= 1023 ? nFiles : 32;
    return t;
}

int rdxpl(int nLevel)
{
    // Only the low byte takes effect, while the full argument is returned: 256 sets level 0 and
    // returns 256.
    RdxSetDecPrintLevel(static_cast<uint8_t>(nLevel & 0xFF));
    return nLevel;
}

int rdxtimer(int nLevel)
{
    RdxConfigTimer(nLevel);
    return nLevel;
}

// One level drives two settings: its low byte becomes the decoder's print level, and the whole
// value picks the log mask. The result is that of PLAYVX_SetLogConfig.
int rdxlog(int nLevel, int bFile, int bTelnet, int bPrint, int bLogcat, const char *szDir, int nFiles)
{
    RdxSetDecPrintLevel(static_cast<uint8_t>(nLevel & 0xFF));
    const TRdxDbgLogConfig t = RdxDbgLogConfigOf(nLevel, bFile, bTelnet, bPrint, bLogcat, nFiles);
    return PLAYVX_SetLogConfig(t.dwFlags, t.dwMask, szDir, t.nFiles);
}

// Attaches or detaches one of the logging callbacks above, chosen by number, and returns the
// setter's result. An unknown number changes nothing and returns 0. No user pointer is passed, and
// the callbacks ignore theirs.
int rdxcallback(int nPort, int nNumber, int bEnable)
{
    const bool b = bEnable != 0;
    switch (nNumber) {
    case 0:
        return PLAYVX_SetDrawCallBack(nPort, On(b, &DrawCallBack), nullptr);
    case 1:
        return PLAYVX_SetEncTypeChangeCallBack(nPort, On(b, &EncChange), nullptr);
    case 2:
        return PLAYVX_SetPCMDataCallback(nPort, On(b, &DecCALLBACK), nullptr);
    case 3:
        return PLAYVX_SetRawDataCallback(nPort, On(b, &RawData), nullptr);
    case 4:
        return PLAYVX_SetYUVDataCallback(nPort, On(b, &DecCALLBACK), nullptr);
    case 5:
        return PLAYVX_SetDecInfoCallback(nPort, On(b, &pSetDecInfoCallback), nullptr);
    case 6:
        return PLAYVX_SetFileEndCB(nPort, On(b, &pFileEndCallback), nullptr);
    case 7:
        return PLAYVX_SetReEncodeCallback(nPort, On(b, &pSetReEncodeCallback), nullptr);
    case 8:
        return PLAYVX_SetRunTimeInfoCallBack(nPort, On(b, &pSetRunTimeInfoCallback), nullptr);
    default:
        return 0;
    }
}

int rdxreencmode(int nPort, int nMode)
{
    // Held over both the lookup and the mode change, since the re-encoder belongs to the proxy.
    CFuncLock tLock(nPort);
    CVXDevProxy *p = RdxDbgOwnPort(nPort, "rdxreencmode");
    if (p != nullptr) {
        // Mode 1 drops pictures to the measured encode rate.
        p->VideoReEncoder().SetStatisticsMode(nMode == 1 ? 1 : 0);
    }
    return 0;
}

// Sets the number of held blocks rather than adding to it: earlier blocks are released first, so a
// call with 0 or a negative count just gives everything back. The lock spans the whole call, so
// two calls cannot mix their blocks.
int rdxmalloc(int nBlocks)
{
    std::lock_guard<std::mutex> tGuard(g_tMallocLock);
    for (void *pv : g_vBlocks) {
        munmap(pv, RDX_DBG_MALLOC_BLOCK);
    }
    g_vBlocks.clear();
    const int nWanted = nBlocks < 0 ? 0 : (nBlocks > RDX_DBG_MALLOC_MAX ? RDX_DBG_MALLOC_MAX : nBlocks);
    for (int i = 0; i < nWanted; i++) {
        void *pv = mmap(nullptr, RDX_DBG_MALLOC_BLOCK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Running out of memory is an expected end here. The blocks mapped so far stay held, and
        // the return value is then lower than the count asked for.
        if (pv == MAP_FAILED) {
            break;
        }
        // Touched, so that the blocks are really held.
        memset(pv, 0xA5, RDX_DBG_MALLOC_BLOCK);
        g_vBlocks.push_back(pv);
    }
    const int nHeld = static_cast<int>(g_vBlocks.size());
    // The count is widened before the multiplication, so that the byte total is not computed in
    // int.
    RdxConPrint("<%s> blocks: %d, bytes: %lld\n", "rdxmalloc", nHeld,
                static_cast<long long>(nHeld) * RDX_DBG_MALLOC_BLOCK);
    return nHeld;
}
