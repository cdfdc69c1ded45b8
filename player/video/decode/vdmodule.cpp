// The video decode module: its start and clean-up, the table of 256 decode
// streams and the flat calls that route a port to its stream.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "core/api/rdxengine.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"
#include "video/codec/vxx86codec.h"
#include "video/decode/vxvdapi.h"

namespace {
const char kLogModule[] = "VideoDecode";
const char kUlxModuleName[] = "VXVIDEODECODER_DLL";
const char kPrompt[] = "VXVIDEODECODE_DLL";
// Never registered: the engine registers itself; unregistering this name fails and is logged.
const char kDecoderModule[] = "libvxvideodecode.so";
const unsigned kTelnetPort = 2520;
const unsigned kMaxNodes = 512;
const unsigned kMaxDispatch = 1024;
const size_t kVersionArea = 1024;

// Slots are filled once and emptied only by the clean-up; lookups read them
// without the manager lock.
class CVDStreamMgr {
public:
    CRdxLock m_tLock;
    std::atomic<CVDStream *> m_apStream[VD_MAX_PORTS] = {};
};

CVDStreamMgr g_tMgr;
// Handed out through VXVD_ModuleLock, and only between start and clean-up as told by
// g_bModuleLockInit.
CRdxLock g_tModuleLock;
std::atomic<bool> g_bModuleLockInit{false};
// True only if VXVD_Startup itself brought the platform up. VXVD_Cleanup shuts the platform down
// in that case alone, so a host that started it first keeps it running.
std::atomic<bool> g_bOwnsPlatform{false};
std::atomic<void *> g_pD3DCreate{nullptr};

// Gives null both for a port out of range and for a slot not yet filled, so callers need a single
// test.
CVDStream *Stream(int nPort)
{
    if (nPort < 0 || nPort >= VD_MAX_PORTS) {
        return nullptr;
    }
    return g_tMgr.m_apStream[nPort].load();
}

// Runs a stream operation on a port's stream; 1025 for a bad port or an empty slot.
template <class F>
int OnPort(int nPort, F fn)
{
    // The pointer is used after the lookup without any lock. Calls on a port must therefore have
    // ended before VXVD_Cleanup deletes the streams.
    CVDStream *p = Stream(nPort);
    return p != nullptr ? fn(p) : VD_ERR_PORT;
}

void RegisterCommands()
{
    UlxCmdRegister(RDX_MODULE_NAME, "vdhelp", ULX_CMD(vdhelp), "video decode commands");
    UlxCmdRegister(RDX_MODULE_NAME, "vdsurface", ULX_CMD(vdsurface), "vdsurface(int nPort): codec surface dump");
    UlxCmdRegister(RDX_MODULE_NAME, "rdxsavebs", ULX_CMD(rdxsavebs), "rdxsavebs(int n): 1 saves a stuck bitstream");
}
}  // namespace

// Returns the full text length, here 29 for "VXVIDEODECODE 1.2.0 4229 4293", whatever the
// capacity. At most nCapacity characters are copied and no terminating zero is added: a capacity
// of 10 gives "VXVIDEODEC" and still returns 29.
int VXVD_VersionText(char *pBuf, int nCapacity)
{
    char achText[kVersionArea];
    int n = snprintf(achText, sizeof(achText), "VXVIDEODECODE %x.%x.%x %d %d", 1, 2, 0, 4229, 4293);
    if (n < 0) {
        n = 0;
    }
    if (pBuf != nullptr && nCapacity > 0) {
        memcpy(pBuf, achText, static_cast<size_t>(n < nCapacity ? n : nCapacity));
    }
    return n;
}

// The return value is the version number, not an error code. There is no capacity argument, so
// pBuf must have room for the whole text; a caller can pass null first to learn the length, and
// must add the terminating zero itself.
int VXVD_GetVersionEx(int *pnLen, char *pBuf)
{
    const int n = VXVD_VersionText(nullptr, 0);
    if (pnLen != nullptr) {
        *pnLen = n;
    }
    if (pBuf != nullptr) {
        VXVD_VersionText(pBuf, n);
    }
    return VXVD_VERSION;
}

// Starts the platform only if nobody has done so yet. A failed platform start is logged and the
// remaining steps still run, so the result is 0 in that case too.
int VXVD_Startup(void)
{
    if (!IsUlxInitd()) {
        if (UlxInit(FALSE, kTelnetPort, kUlxModuleName, kMaxNodes, kMaxDispatch)) {
            g_bOwnsPlatform = true;
            UlxSetPrompt(kPrompt);
        } else {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "(VXVD_Startup) UlxInit failed.");
        }
    }
    g_bModuleLockInit = true;
    RegisterCommands();
    // An entry point found earlier is kept. If the lookup gives null, VXVD_Direct3DCreate9Ex tries
    // again when it is called.
    if (g_pD3DCreate.load() == nullptr) {
        g_pD3DCreate = GetDirect3DCreate9Ex();
    }
    return 0;
}

// Undoes the start in a fixed order: streams first, then the module state, and the platform last,
// after the unregister call that still uses it.
int VXVD_Cleanup(void)
{
    {
        CAutoLock tGuard(&g_tMgr.m_tLock);
        for (std::atomic<CVDStream *> &t : g_tMgr.m_apStream) {
            // The slot is emptied before the stream is deleted, so a new lookup finds null rather
            // than an object being destroyed. The manager lock keeps VXVD_Create from filling
            // slots meanwhile.
            delete t.exchange(nullptr);
        }
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "ClearAll");
    g_pD3DCreate = nullptr;
    g_bModuleLockInit = false;
    if (!UlxUnregistModule(kDecoderModule)) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "<%s>[L%d] UlxUnRegistModule %s fail \n", "VXVD_Cleanup", __LINE__,
                    kDecoderModule);
    }
    // Clearing the flag in the same step as reading it means a second clean-up does not quit the
    // platform again.
    if (g_bOwnsPlatform.exchange(false) && IsUlxInitd()) {
        UlxQuit();
    }
    return 0;
}

// Hands out the lowest port whose stream is closed, creating stream objects only as slots are
// first reached. Returns 36 for a null pointer, 6 when memory runs out, 32 when no port is free,
// and otherwise the result of starting the codec thread.
int VXVD_Create(int nKindSetting, int *pnPort)
{
    if (pnPort == nullptr) {
        return 36;
    }
    CVDStream *pFree = nullptr;
    int nPort = -1;
    {
        CAutoLock tGuard(&g_tMgr.m_tLock);
        for (int i = 0; i < VD_MAX_PORTS && pFree == nullptr; ++i) {
            CVDStream *p = g_tMgr.m_apStream[i].load();
            // With ports 0 and 1 in use and slot 2 empty, a stream is made for port 2 and then
            // goes through the same status test as an existing one. It stays in its slot even if
            // the thread start fails, and a later call can use it.
            if (p == nullptr) {
                p = new (std::nothrow) CVDStream(i);
                if (p == nullptr) {
                    return 6;
                }
                RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]new a vdstream", i);
                g_tMgr.m_apStream[i] = p;
            }
            if (p->GetStatus() == VD_STATUS_CLOSED) {
                pFree = p;
                nPort = i;
            }
        }
        if (pFree == nullptr) {
            return 32;
        }
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]Create dec port is not null", nPort);
        // Taken while the manager lock is held, so no second caller picks the same slot.
        const int nRet = pFree->StartCodecThread(nKindSetting);
        // On failure the caller's port variable keeps its old value, so the return code must be
        // checked before using it.
        if (nRet == 0) {
            *pnPort = nPort;
        }
        return nRet;
    }
}

int VXVD_Open(int nPort, uint32_t dwBufSize)
{
    // Capturing by reference is fine here and in the calls below, because OnPort runs the function
    // before it returns.
    return OnPort(nPort, [&](CVDStream *p) { return p->Open(dwBufSize); });
}

int VXVD_Close(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) {
        const int nRet = p->Close();
        // Runs whether or not Close succeeded; the caller gets the result of Close alone.
        p->SetVSyncAfterClose();
        return nRet;
    });
}

// Works on the stream's content only. The object itself stays in its slot until VXVD_Cleanup, so
// VXVD_Create can offer the port again once its status is closed.
int VXVD_Delete(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->Delete(); });
}

int VXVD_StartVideoDec(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->StartVideoDec(); });
}

int VXVD_StopVideoDec(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->StopVideoDec(); });
}

int VXVD_PauseVideoDec(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->PauseVideoDec(); });
}

int VXVD_ResumeVideoDec(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->ResumeVideoDec(); });
}

int VXVD_EnableHwAcceleration(int nPort, int nSetting)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->EnableHwAcceleration(nSetting); });
}

int VXVD_SetStreamMode(int nPort, int nMode)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetStreamMode(nMode); });
}

int VXVD_SetRenderMode(int nPort, int nMode)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetRenderMode(nMode); });
}

// Takes the mode first and the port second, unlike the calls around it. Modes 0 to 4 become render
// modes 0, 1, 1, 2 and 3, so 1 and 2 have the same effect. A mode outside that range returns 1
// before the port is looked at.
int VXVD_SetDecoderMode(int nDecoderMode, int nPort)
{
    static const int kRenderMode[] = {0, 1, 1, 2, 3};
    if (nDecoderMode < 0 || nDecoderMode > 4) {
        return 1;
    }
    return VXVD_SetRenderMode(nPort, kRenderMode[nDecoderMode]);
}

// This layer checks only the port and hands pointers on as they are. With error 1025 nothing has
// been written, so the output variable keeps its old value; the same goes for the other getters
// here.
int VXVD_GetDecodeFrameType(int nPort, int *pnType)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetDecodeFrameType(pnType); });
}

int VXVD_SetDecodeFrameType(int nPort, int nType)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetDecodeFrameType(nType); });
}

int VXVD_SetReversePlay(int nPort, int bReverse, uint32_t *pdwTs, int nStreamMode)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetReversePlay(bReverse, pdwTs, nStreamMode); });
}

int VXVD_SetOutputMode(int nPort, int nMode, void *hWnd)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetOutputMode(nMode, hWnd); });
}

int VXVD_GetDecodeDelay(int nPort, int *pnMs)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetDecodeDelay(pnMs); });
}

int VXVD_SetTSSampleRate(int nPort, uint32_t dwRate)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetTSSampleRate(dwRate); });
}

int VXVD_SetModuConfig(int nPort, const TVDModuConfig *pt, int nFlags, int nEnable)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetModuConfig(pt, nFlags, nEnable); });
}

int VXVD_GetModuConfig(int nPort, TVDModuConfig *pt, int *pnFlags)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetModuConfig(pt, pnFlags); });
}

int VXVD_SetModuRegion(int nPort)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetModuRegion(); });
}

int VXVD_VerticalSyncEnable(int nPort, int nValue)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->VerticalSyncEnable(nValue); });
}

int VXVD_GetVerticalSync(int nPort, int *pnValue)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetVerticalSync(pnValue); });
}

int VXVD_SetBackBufferLimit(int nPort, int nValue)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetBackBufferLimit(nValue); });
}

int VXVD_GetReverseBuffered(int nPort, uint32_t *pdwValue)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetReverseBuffered(pdwValue); });
}

int VXVD_SetDecodeState(int nPort, const int32_t *pnValue, int nType)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetDecodeState(pnValue, nType); });
}

int VXVD_SetDecCallBack(int nPort, PFVxDecCallBack pf, void *pContext)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetDecCallBack(pf, pContext); });
}

int VXVD_SetYUVDataCallback(int nPort, PFVdYuvCallBack pf, void *pContext)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetYUVDataCallback(pf, pContext); });
}

int VXVD_SetAllocateMMCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetAllocateMMCallback(pf, pUser); });
}

int VXVD_SetRunTimeInfoCallBack(int nPort, PFVdRunTimeCallBack pf, void *pContext)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetRunTimeInfoCallBack(pf, pContext); });
}

int VXVD_SetSourceCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser, int nFlag)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetSourceCallback(pf, pUser, nFlag); });
}

int VXVD_InputVideoData(int nPort, tagRawData *pFrame)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->InputAFrame(pFrame); });
}

int VXVD_ResetBuffer(int nPort, int nType)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->ResetBuffer(nType); });
}

int VXVD_GetBufferState(int nPort, int nType, uint32_t *pdwValue)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetBufferState(nType, pdwValue); });
}

int VXVD_QueryVideoDecStatis(int nPort, TVDDecStatis *pt)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->QueryStatis(pt); });
}

int VXVD_SetDecodeDelay(int nPort, int nMs)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetDecodeDelay(nMs); });
}

int VXVD_SetMrtcRecvState(int nPort, const TVDMrtcRecvState *pt)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetMrtcRecvState(pt); });
}

int VXVD_SetPlaySpeed(int nPort, int nCode)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetPlaySpeed(nCode); });
}

int VXVD_SetClock(int nPort, int nType, uint64_t qwTime)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetClock(nType, qwTime); });
}

int VXVD_SetRtpNtpDiff(int nPort, int64_t llDiff, int bVideo)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->SetRtpNtpDiff(llDiff, bVideo); });
}

int VXVD_GetYUV(int nPort, __tVXFrameInfo *pFrame)
{
    return OnPort(nPort, [&](CVDStream *p) { return p->GetYUV(pFrame); });
}

// The time and date are those at which this source file was compiled, which need not be when the
// whole module was built.
int vdhelp(void)
{
    UlxPrintf(TRUE, FALSE, "<videodecode> compile time: %s,%s \n\n", __TIME__, __DATE__);
    UlxPrintf(TRUE, FALSE, "vdsurface(int nPort) -- \n");
    return 0;
}

// Console command. A bad port or empty slot is passed over silently and still returns 0.
int vdsurface(int nPort)
{
    CVDStream *p = Stream(nPort);
    if (p != nullptr) {
        p->ShowSurfaceStatis();
    }
    return 0;
}

// Null before VXVD_Startup and after VXVD_Cleanup, so callers must test the result. The lock
// object itself is static and is not destroyed by the clean-up.
CRdxLock *VXVD_ModuleLock(void) { return g_bModuleLockInit.load() ? &g_tModuleLock : nullptr; }

// Looks the entry point up on first need and keeps it, so it also works without a prior start. A
// failed lookup is not remembered: null is returned and the next call tries again.
void *VXVD_Direct3DCreate9Ex(void)
{
    if (g_pD3DCreate.load() == nullptr) {
        g_pD3DCreate = GetDirect3DCreate9Ex();
    }
    return g_pD3DCreate.load();
}

// The module keeps ownership of the stream. The pointer ends with VXVD_Cleanup and must not be
// deleted or kept beyond it.
CVDStream *VXVD_StreamAt(int nPort) { return Stream(nPort); }

bool VXVD_OwnsPlatform(void) { return g_bOwnsPlatform.load(); }
