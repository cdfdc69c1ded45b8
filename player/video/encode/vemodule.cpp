// The video encoder module: its start and clean-up, the table of 72 encoder
// streams, the flat calls that route a port to its stream, the snapshot and
// the debug commands.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"
#include "video/encode/vemodule.h"
#include "video/encode/vesnapfile.h"
#include "video/encode/vxenclog.h"
#include "vxveapi.h"

namespace {
// Turns flat calls that carry a port number into calls on the encoder stream held in that slot.
// The create call picks or builds a stream under the module lock and returns its index; later port
// calls load the slot's pointer, check it and forward, so the rules about stream status are kept
// by the stream itself. Snapshots need no port and share one object, built on first use, behind a
// lock of its own. Console commands reach the streams by the same route. The clean-up undoes the
// start-up, and stops the platform library only if it was started here.
const char kUlxModuleName[] = "VXVIDEOENCODE_DLL";
const unsigned kTelnetPort = 2520;
const unsigned kMaxNodes = 512;
const unsigned kMaxDispatch = 1024;

// Slots are filled under the module lock and emptied only by the clean-up;
// the port calls read them without it.
CRdxLock g_tModuleLock;
std::atomic<CVEStream *> g_apStream[VXVE_MAX_PORTS] = {};
// Set only after UlxInit has succeeded here; it tells the clean-up whether UlxQuit is this
// module's to call.
std::atomic<bool> g_bOwnsPlatform{false};
std::atomic<void *> g_pD3DCreate{nullptr};
// One snapshot object for the module; its callers take turns. The clean-up
// frees it while the codec library that holds its JPEG handle is still there.
CRdxLock g_tSnapLock;
CVESnapFile *g_pSnap = nullptr;

// The checks of every port call: 32 for a port beyond the table, 37 for an empty slot.
template <class F>
int OnPort(int nPort, const char *szEntry, int nLine, bool bLog, F fn)
{
    // The entry line can be switched off for frequent calls; the error lines below are written
    // either way.
    if (bLog) {
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>[L%d] ", nPort, szEntry, nLine);
    }
    // Callers cast an unsigned port to int, so a value from 2^31 up arrives negative and needs the
    // lower bound too.
    if (nPort < 0 || nPort >= VXVE_MAX_PORTS) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] port  out of %d", nPort, szEntry, nLine,
                    VXVE_MAX_PORTS);
        return 32;
    }
    // One load serves both the null check and the call: a second read of the slot could find it
    // emptied in between.
    CVEStream *p = g_apStream[nPort].load();
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] vencode NULL", nPort, szEntry, nLine);
        return 37;
    }
    return fn(p);
}

// A macro because __func__ and __LINE__ must expand inside the calling entry for the log to name
// it. The body becomes a lambda with the parameter p, so an expression such as p->Close() runs
// only after both checks have passed.
#define VE_ON_PORT(port, body) OnPort(int(port), __func__, __LINE__, true, [&](CVEStream *p) { return body; })

void RegisterCommands()
{
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvehelp", ULX_CMD(rdxvehelp), "video encoder commands");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvestop", ULX_CMD(rdxvestop), "rdxvestop(u32 nID, BOOL bStop)");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvesavebit", ULX_CMD(rdxvesavebit), "rdxvesavebit(u32 nID, s8* path)");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvesaveyuv", ULX_CMD(rdxvesaveyuv),
                   "rdxvesaveyuv(u32 nID, char* path, int num)");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvekey", ULX_CMD(rdxvekey), "rdxvekey(u32 nID)");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvesave", ULX_CMD(rdxvesave), "rdxvesave(u32 nID, int nValue)");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxvesnap", ULX_CMD(rdxvesnap),
                   "rdxvesnap(const char *sFileName, int dwMediaType, int dwWidth, int dwHeight)");
}
}  // namespace

// The range check comes first, so a port beyond the table gives null just as an empty slot does;
// nothing is logged.
CVEStream *VXVE_StreamAt(unsigned nPort) { return nPort < VXVE_MAX_PORTS ? g_apStream[nPort].load() : nullptr; }

bool VXVE_OwnsPlatform(void) { return g_bOwnsPlatform.load(); }

void *VXVE_Direct3DCreate9Ex(void) { return g_pD3DCreate.load(); }

// Returns 0 even when UlxInit fails: that costs a warning, and the commands are registered all the
// same. If the platform library is already running, ownership is not claimed and the clean-up
// leaves the library to whoever started it.
int VXVE_Startup(void)
{
    g_pD3DCreate = GetDirect3DCreate9Ex();
    if (!IsUlxInitd()) {
        if (UlxInit(FALSE, kTelnetPort, kUlxModuleName, kMaxNodes, kMaxDispatch)) {
            g_bOwnsPlatform = true;
            UlxSetPrompt(kUlxModuleName);
        } else {
            RdxPrintLog(RDX_LOG_WARN, kVEncLog, "<VXVE_Startup> UlxInit failed.");
        }
    }
    RegisterCommands();
    return 0;
}

// Each delete runs a stream's destructor, which waits for its worker thread, so this call can
// block until a running encode has finished. A second run in a row finds null pointers and a false
// flag and has nothing to free.
int VXVE_Cleanup(void)
{
    {
        CAutoLock tGuard(&g_tModuleLock);
        for (std::atomic<CVEStream *> &t : g_apStream) {
            // The slot is emptied before the delete begins, so a port call that arrives meanwhile
            // gets 37 and not a stream being torn down.
            delete t.exchange(nullptr);
        }
    }
    {
        CAutoLock tGuard(&g_tSnapLock);
        delete g_pSnap;
        g_pSnap = nullptr;
    }
    g_pD3DCreate = nullptr;
    if (IsUlxInitd() && g_bOwnsPlatform.load()) {
        UlxQuit();
    }
    g_bOwnsPlatform = false;
    return 0;
}

// Hands out the lowest port whose stream is closed, building the stream on the slot's first use.
// Closed streams stay in the table with their worker thread, so with port 0 open and port 1 closed
// again the next call reuses 1. Returns 36 for a null pointer, 6 when memory runs out, 32 when no
// slot is free, else the stream's own result; *pnPort is written only on 0.
int VXVE_Create(unsigned *pnPort)
{
    if (pnPort == nullptr) {
        return 36;
    }
    // Held across the stream's Create, which polls for its worker. Without it two callers could
    // both find the same stream closed and claim it.
    CAutoLock tGuard(&g_tModuleLock);
    for (int i = 0; i < VXVE_MAX_PORTS; i++) {
        CVEStream *p = g_apStream[i].load();
        if (p == nullptr) {
            p = new (std::nothrow) CVEStream(i);
            if (p == nullptr) {
                return 6;
            }
            RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]new a CVEStream", i);
            // Stored only once fully built, since port calls read the slot without the lock.
            g_apStream[i] = p;
        }
        if (p->GetStatus() != VE_STATUS_CLOSED) {
            continue;
        }
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]Create enc port is not null", i);
        const int n = p->Create();
        // A failed Create ends the search: its code is returned and later slots are not tried.
        if (n == 0) {
            *pnPort = unsigned(i);
        }
        return n;
    }
    return 32;
}

int VXVE_InputVideoData(unsigned nPort, TVEncFrame *ptFrame)
{
    return OnPort(int(nPort), __func__, __LINE__, false, [&](CVEStream *p) { return p->InputVideoData(ptFrame); });
}

int VXVE_SetEncodeCallback(unsigned nPort, PFVEncEncodeCB pfCallBack, void *pUser)
{
    return VE_ON_PORT(nPort, p->SetEncodeCallback(pfCallBack, pUser));
}

int VXVE_SetEncodeObserver(unsigned nPort, PFVEncObserver pfObserver)
{
    return VE_ON_PORT(nPort, p->SetEncodeObserver(pfObserver));
}

int VXVE_StartEncode(unsigned nPort, TVEncParam *ptParam) { return VE_ON_PORT(nPort, p->StartEncode(ptParam)); }

int VXVE_StopEncode(unsigned nPort) { return VE_ON_PORT(nPort, p->StopEncode()); }

int VXVE_SetEncParam(unsigned nPort, int nFps, int nCap, int nBitRate, int nWidth, int nHeight, int nQp, int nKey,
                     int nProfile, int nLevel, int nBFrames, int nType, int nMD5)
{
    // Filled by position, so this list must follow the field order of TVEncParam; two swapped ints
    // would still compile.
    const TVEncParam t = {nFps, nCap, nBitRate, nWidth, nHeight, nQp, nKey, nProfile, nLevel, nBFrames, nType, nMD5};
    return VE_ON_PORT(nPort, p->SetEncParam(t));
}

int VXVE_ForceKeyFrame(unsigned nPort) { return VE_ON_PORT(nPort, p->ForceKeyFrame()); }

int VXVE_ResetDevice(unsigned nPort) { return VE_ON_PORT(nPort, p->ResetDevice()); }

int VXVE_Close(unsigned nPort) { return VE_ON_PORT(nPort, p->Close()); }

int VXVE_EnableHwAcceleration(unsigned nPort, int bHw) { return VE_ON_PORT(nPort, p->EnableHwAcceleration(bHw)); }

int VXVE_EnableMD5(unsigned nPort, int bEnable) { return VE_ON_PORT(nPort, p->EnableMD5(bEnable)); }

int VXVE_SetOsdParamEx(unsigned nPort, VX_OSD_MODECONFIG *ptConfig)
{
    return VE_ON_PORT(nPort, p->SetOsdParamEx(ptConfig));
}

int VXVE_SetRunTimeInfoCallBack(unsigned nPort, PFVEncRunTimeInfoCB pfCallBack, void *pUser)
{
    return VE_ON_PORT(nPort, p->SetRunTimeInfoCallBack(pfCallBack, pUser));
}

// The lock is held through Snap because the object reuses its buffers, so a second caller waits
// for the whole conversion and file write. Returns 6 if the object cannot be allocated; the next
// call tries again.
int VXVE_EncodeJpeg(TVEncFrame *ptFrame, int nWidth, int nHeight, int nKind, const char *szPath)
{
    CAutoLock tGuard(&g_tSnapLock);
    if (g_pSnap == nullptr) {
        g_pSnap = new (std::nothrow) CVESnapFile();
        if (g_pSnap == nullptr) {
            return 6;
        }
    }
    return g_pSnap->Snap(ptFrame, nWidth, nHeight, nKind, szPath);
}

int VXVE_SaveYuv(int nPort, char *szPath, int nCount)
{
    return OnPort(nPort, __func__, __LINE__, false, [&](CVEStream *p) { return p->SaveYuv(szPath, nCount); });
}

int VXVE_SaveBit(int nPort, char *szPath)
{
    return OnPort(nPort, __func__, __LINE__, false, [&](CVEStream *p) { return p->SaveBit(szPath); });
}

int rdxvehelp(void)
{
    UlxPrintf(TRUE, FALSE, "%s", "rdxvesavebit(u32 nID, s8* path) -- save the bitstream to path (full file name)\n");
    UlxPrintf(TRUE, FALSE, "%s", "rdxvesaveyuv(u32 nID, char* path, int num) -- save num input YUV frames to path\n");
    UlxPrintf(TRUE, FALSE, "%s", "rdxvekey(u32 nID) -- key\n");
    UlxPrintf(TRUE, FALSE, "%s", "rdxvesnap(const char *sFileName, int dwMediaType, int dwWidth, int dwHeight) -- \n");
    UlxPrintf(TRUE, FALSE, "%s", "rdxvestop(u32 nID, BOOL bStop) -- \n");
    return 0;
}

int rdxvestop(unsigned nPort, int bStop)
{
    if (bStop) {
        const int n = VXVE_StartEncode(nPort, nullptr);
        UlxPrintf(TRUE, FALSE, "[%d]<%s> StartEncode ret: %d\n", int(nPort), "rdxvestop", n);
    } else {
        const int n = VXVE_StopEncode(nPort);
        UlxPrintf(TRUE, FALSE, "[%d]<%s> StopEncode ret: %d\n", int(nPort), "rdxvestop", n);
    }
    return 0;
}

int rdxvesavebit(unsigned nPort, char *szPath) { return VXVE_SaveBit(int(nPort), szPath); }

int rdxvesaveyuv(unsigned nPort, char *szPath, int nCount) { return VXVE_SaveYuv(int(nPort), szPath, nCount); }

int rdxvekey(unsigned nPort)
{
    const int n = VXVE_ForceKeyFrame(nPort);
    UlxPrintf(TRUE, FALSE, "[%d]<%s> ret: %d\n", int(nPort), "rdxvekey", n);
    return 0;
}

int rdxvesave(unsigned nPort, int nValue) { return VE_ON_PORT(nPort, p->SetDebugSave(nValue)); }

// Reads one raw picture from a file and puts it through the snapshot path four times, covering two
// sizes and both BMP and JPEG output. Returns 1 for bad arguments, 13 if the file cannot be opened
// and 8 if no thread can be started.
int rdxvesnap(const char *szFileName, int nMediaType, int nWidth, int nHeight)
{
    if (szFileName == nullptr || nWidth <= 0 || nHeight <= 0) {
        return 1;
    }
    // Four bytes a pixel is the default and the upper bound; RGB24 merely gets a larger buffer
    // than it needs. At 1920x1080 that is 8,294,400 bytes, while YUY2 takes 4,147,200 and NV12 or
    // I420 3,110,400.
    size_t uSize = size_t(nWidth) * size_t(nHeight) * 4;
    if (nMediaType == VX_PIX_YUY2) {
        uSize = size_t(nWidth) * size_t(nHeight) * 2;
    } else if (nMediaType == VX_PIX_NV12 || nMediaType == VX_PIX_I420) {
        uSize = size_t(nWidth) * size_t(nHeight) * 3 / 2;
    }
    FILE *pf = fopen(szFileName, "rb");
    if (pf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> filename:%s", "rdxvesnap", szFileName);
        return 13;
    }
    std::vector<uint8_t> v(uSize);
    const size_t uRead = fread(v.data(), 1, uSize, pf);
    fclose(pf);
    TVEncFrame f = {};
    f.pbyData = v.data();
    // The count really read, not the buffer size: Snap's length check can then refuse a short
    // file, where the zeroed rest of the buffer would otherwise pass as picture.
    f.u32Len = uint32_t(uRead);
    f.l32Width = nWidth;
    f.l32Height = nHeight;
    f.u32PixelType = uint32_t(nMediaType);
    struct TShot {
        const char *szFormat;
        int nWidth, nHeight, nKind;
    };
    static const TShot kShots[] = {{"snap32-%d.bmp", 720, 576, 0},
                                   {"snap32-%d.bmp", 1920, 1080, 0},
                                   {"snap24-%d.bmp", 1920, 1080, 6},
                                   {"snap%d.jpg", 1920, 1080, 1}};
    // The console's thread has a small stack; the codec library needs a desktop thread's.
    auto Shots = [&] {
        int nLast = -1;
        for (const TShot &t : kShots) {
            // Two shots in one millisecond would share a name and overwrite each other.
            int nStamp = int(VDMilliseconds() & 0x7FFFFFFF);
            // With nLast at 5000, a clock still at 5000 gives 5001, and a third shot in that
            // millisecond 5002. The start value of -1 lets the first stamp through unchanged.
            nStamp = nStamp > nLast ? nStamp : nLast + 1;
            nLast = nStamp;
            char achName[64];
            snprintf(achName, sizeof(achName), t.szFormat, nStamp);
            const std::string sPath = RdxDebugPath(achName);
            if (!sPath.empty()) {
                VXVE_EncodeJpeg(&f, t.nWidth, t.nHeight, t.nKind, sPath.c_str());
            }
        }
    };
    // The lambda refers to locals of this function, the pixel data among them, so the join must
    // come before they go out of scope. The std::thread constructor throws system_error when no
    // thread can be started.
    try {
        std::thread tShots(Shots);
        tShots.join();
    } catch (const std::system_error &) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> no thread for the snapshots", "rdxvesnap");
        return 8;
    }
    UlxPrintf(TRUE, FALSE, "<%s> file: %s wid*hig:%d*%d\n", "rdxvesnap", szFileName, nWidth, nHeight);
    return 0;
}
