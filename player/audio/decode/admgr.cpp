// The decode module's port table and its flat calls. A port is reserved
// under the table lock and built under its own lock; every other call holds
// the port's lock for its whole length, and deletion holds both, so that a
// port never goes while a call uses it.
#include <new>

#include <atomic>

#include "audio/audplatform.h"
#include "audio/decode/addecoder.h"
#include "audio/decode/audversion.h"
#include "rdxlog.h"

namespace {
const char kAdMgrLogModule[] = "AudioDecode";
const char kAdUlxName[] = "VXAudDec";
const int kAdBuild = 3742;

// A slot goes from free to reserved to used, and back to free on deletion or a failed build.
// Reserved keeps a second ADMgrCreate off the slot while calls on the port still get
// VXAD_ERR_NO_DECODER.
enum EADSlot { AD_SLOT_FREE, AD_SLOT_RESERVED, AD_SLOT_USED };

struct TADPortTable {
    CRdxLock tTableLock;
    // One lock per port, so a direct-mode decode, which runs inside the input call, holds up only
    // calls on its own port.
    CRdxLock atPortLock[VXAD_MAX_PORTS];
    // Written under the table lock, and the port's lock once built; read under either.
    std::atomic<int> anSlot[VXAD_MAX_PORTS] = {};
    CADDecoder *apDec[VXAD_MAX_PORTS] = {};
};

TADPortTable g_tAdTable;
std::atomic<bool> g_bAdStarted{false};
std::atomic<bool> g_bAdOwnsPlatform{false};
// Read when a port is built, so it has to be set before the first ADMgrCreate.
int g_nAdMode = VXAD_MODE_DIRECT;

bool AdBadPort(int nPort) { return nPort < 0 || nPort >= VXAD_MAX_PORTS; }

// Runs fn on the port's decoder under the port's lock: 3003 for a port
// outside the table, 8 when it holds no decoder.
template <class F>
int AdOnPort(int nPort, F fn)
{
    if (AdBadPort(nPort)) {
        return VXAD_ERR_PORT;
    }
    // The guard lives until fn has returned, which keeps ADMgrDelete from freeing the decoder
    // under it.
    CAutoLock tGuard(&g_tAdTable.atPortLock[nPort]);
    CADDecoder *p = g_tAdTable.anSlot[nPort] == AD_SLOT_USED ? g_tAdTable.apDec[nPort] : nullptr;
    return p != nullptr ? fn(p) : VXAD_ERR_NO_DECODER;
}

// The port's own calls answer 3012 until the module starts.
template <class F>
int AdStarted(F fn)
{
    return g_bAdStarted.load() ? fn() : VXAD_ERR_NOT_STARTED;
}
}  // namespace

// Clears the slots without deleting decoders, so it must run only when no port is left, as after
// ADMgrUninit.
int ADMgrInit(int nMode)
{
    // The flag is raised only when AudStartPlatform returns true; ADMgrUninit hands it back to
    // AudStopPlatform.
    if (AudStartPlatform(kAdUlxName, kAdUlxName, kAdMgrLogModule, "in ad,UlxInit Failed")) {
        g_bAdOwnsPlatform = true;
    }
    g_nAdMode = nMode == VXAD_MODE_THREAD ? VXAD_MODE_THREAD : VXAD_MODE_DIRECT;
    CAutoLock tGuard(&g_tAdTable.tTableLock);
    for (int i = 0; i < VXAD_MAX_PORTS; i++) {
        g_tAdTable.anSlot[i] = AD_SLOT_FREE;
        g_tAdTable.apDec[i] = nullptr;
    }
    RdxPrintLog(RDX_LOG_INFO, kAdMgrLogModule, "admgr init ok");
    return 0;
}

int ADMgrUninit(void)
{
    // Ports go before the platform, since a thread-mode decoder runs a thread made through it.
    // Slots without a decoder just answer VXAD_ERR_NO_DECODER, which is ignored here.
    for (int i = 0; i < VXAD_MAX_PORTS; i++) {
        ADMgrDelete(i);
    }
    // The exchange also clears the flag, so a repeated call passes false.
    AudStopPlatform(g_bAdOwnsPlatform.exchange(false));
    RdxPrintLog(RDX_LOG_INFO, kAdMgrLogModule, "admgr uninit ok");
    return 0;
}

// Takes the lowest free port. The caller's *pnPort is written only on success, and a failed build
// gives the slot back.
int ADMgrCreate(int *pnPort)
{
    if (pnPort == nullptr) {
        return VXAD_ERR_NULL;
    }
    int nPort = -1;
    {
        // Held only for the search and the reservation; building may start a thread, and creation
        // of other ports need not wait for that.
        CAutoLock tGuard(&g_tAdTable.tTableLock);
        for (int i = 0; i < VXAD_MAX_PORTS && nPort < 0; i++) {
            if (g_tAdTable.anSlot[i] == AD_SLOT_FREE) {
                g_tAdTable.anSlot[i] = AD_SLOT_RESERVED;
                nPort = i;
            }
        }
    }
    if (nPort < 0) {
        return VXAD_ERR_PORT;
    }
    int r = 0;
    {
        CAutoLock tGuard(&g_tAdTable.atPortLock[nPort]);
        CADDecoder *p = new (std::nothrow) CADDecoder();
        // A decoder whose Init fails, for example with VXAD_ERR_THREAD, never reaches the table.
        r = p == nullptr ? VXAD_ERR_NO_MEMORY : p->Init(nPort, g_nAdMode);
        if (r == 0) {
            // The pointer is stored before the slot turns used, so a used slot has its decoder in
            // place.
            g_tAdTable.apDec[nPort] = p;
            g_tAdTable.anSlot[nPort] = AD_SLOT_USED;
            *pnPort = nPort;
            return 0;
        }
        // Also reached with null after a failed allocation, where delete does nothing.
        delete p;
    }
    // The table lock comes first everywhere, so the port's lock is left before it is taken.
    CAutoLock tTable(&g_tAdTable.tTableLock);
    g_tAdTable.anSlot[nPort] = AD_SLOT_FREE;
    return r;
}

// Waits for a call running on the port to finish, and holds the table lock meanwhile, so creating
// and deleting other ports wait too.
int ADMgrDelete(int nPort)
{
    if (AdBadPort(nPort)) {
        return VXAD_ERR_PORT;
    }
    CAutoLock tTable(&g_tAdTable.tTableLock);
    CAutoLock tPort(&g_tAdTable.atPortLock[nPort]);
    // A reserved slot is refused as well and stays with the ADMgrCreate that is building it.
    if (g_tAdTable.anSlot[nPort] != AD_SLOT_USED) {
        return VXAD_ERR_NO_DECODER;
    }
    delete g_tAdTable.apDec[nPort];
    g_tAdTable.apDec[nPort] = nullptr;
    g_tAdTable.anSlot[nPort] = AD_SLOT_FREE;
    return 0;
}

int ADMgrOpenAudio(int nPort)
{
    return AdOnPort(nPort, [](CADDecoder *p) {
        p->SetOpen(true);
        return 0;
    });
}

int ADMgrCloseAudio(int nPort)
{
    return AdOnPort(nPort, [](CADDecoder *p) {
        p->SetOpen(false);
        return 0;
    });
}

// The result is InputAFrame's own; in thread mode 0 means the frame was taken, not that it has
// been decoded.
int ADMgrInputAudioData(int nPort, tagRawData *pFrame)
{
    if (pFrame == nullptr) {
        return VXAD_ERR_NULL;
    }
    return AdOnPort(nPort, [pFrame](CADDecoder *p) { return p->InputAFrame(pFrame); });
}

// Null is refused, so a callback can be replaced but not removed. The port comes second here,
// unlike in VXAD_SetAudioCallBack.
int ADMgrSetAudioCallBack(PFADAudioCallBack pf, int nPort, void *pContext)
{
    if (pf == nullptr) {
        return VXAD_ERR_NULL;
    }
    return AdOnPort(nPort, [pf, pContext](CADDecoder *p) {
        p->SetCallBack(pf, pContext);
        return 0;
    });
}

int ADMgrQueryAudioDecStatis(int nPort, TVDDecStatis *pt)
{
    if (pt == nullptr) {
        return VXAD_ERR_NULL;
    }
    return AdOnPort(nPort, [pt](CADDecoder *p) {
        p->QueryStatis(pt);
        return 0;
    });
}

int ADMgrSetDemuxAdpcm(int nPort, int nFlag)
{
    return AdOnPort(nPort, [nFlag](CADDecoder *p) {
        p->SetDemuxAdpcm(nFlag);
        return 0;
    });
}

int ADMgrGetDemuxAdpcm(int nPort, int *pnFlag)
{
    if (pnFlag == nullptr) {
        return VXAD_ERR_NULL;
    }
    return AdOnPort(nPort, [pnFlag](CADDecoder *p) {
        *pnFlag = p->GetDemuxAdpcm();
        return 0;
    });
}

int VXAD_IsStarted(void) { return g_bAdStarted.load() ? 1 : 0; }

bool VXAD_OwnsPlatform(void) { return g_bAdOwnsPlatform.load(); }

// Like VXAD_GetVersionEx, this works without VXAD_Startup, as it touches no port.
int VXAD_VersionText(char *pBuf, int nCapacity) { return AudVersionText("vxaudiodecode", kAdBuild, pBuf, nCapacity); }

int VXAD_GetVersionEx(char *pBuf, int *pnLen) { return AudGetVersionEx("vxaudiodecode", kAdBuild, pBuf, pnLen); }

int VXAD_Startup(int nMode)
{
    // A second start is refused before ADMgrInit could wipe the slots of live ports.
    if (g_bAdStarted.load()) {
        RdxPrintLog(RDX_LOG_WARN, kAdMgrLogModule, "Already initialized");
        return VXAD_ERR_STARTED;
    }
    const int r = ADMgrInit(nMode == VXAD_MODE_THREAD ? VXAD_MODE_THREAD : VXAD_MODE_DIRECT);
    if (r == 0) {
        // Raised last, so the VXAD_ port calls get through only once the table is ready.
        g_bAdStarted = true;
    }
    return r;
}

int VXAD_Cleanup(void)
{
    RdxPrintLog(RDX_LOG_INFO, kAdMgrLogModule, "start to cleanup");
    if (!g_bAdStarted.load()) {
        return VXAD_ERR_NOT_STARTED;
    }
    const int r = ADMgrUninit();
    RdxPrintLog(RDX_LOG_INFO, kAdMgrLogModule, "cleanup ok");
    // With the flag down, VXAD_Startup can run again, in another mode if wanted.
    if (r == 0) {
        g_bAdStarted = false;
    }
    return r;
}

int VXAD_Create(int *pnPort)
{
    // The start check comes before the argument checks: a null pnPort gives VXAD_ERR_NOT_STARTED
    // before the start and VXAD_ERR_NULL after it.
    return AdStarted([pnPort] { return pnPort == nullptr ? VXAD_ERR_NULL : ADMgrCreate(pnPort); });
}

int VXAD_Delete(int nPort)
{
    return AdStarted([nPort] { return ADMgrDelete(nPort); });
}

int VXAD_OpenAudio(int nPort)
{
    return AdStarted([nPort] { return ADMgrOpenAudio(nPort); });
}

int VXAD_CloseAudio(int nPort)
{
    return AdStarted([nPort] { return ADMgrCloseAudio(nPort); });
}

int VXAD_InputAudioData(int nPort, tagRawData *pFrame)
{
    // After the start check, a null frame is reported before a bad port, so port -1 with a null
    // frame gives VXAD_ERR_NULL.
    return AdStarted([nPort, pFrame] { return ADMgrInputAudioData(nPort, pFrame); });
}

int VXAD_SetAudioCallBack(int nPort, PFADAudioCallBack pf, void *pContext)
{
    return AdStarted([nPort, pf, pContext] { return ADMgrSetAudioCallBack(pf, nPort, pContext); });
}

int VXAD_QueryAudioDecStatis(int nPort, TVDDecStatis *pt)
{
    return AdStarted([nPort, pt] { return ADMgrQueryAudioDecStatis(nPort, pt); });
}

int VXAD_SetDemuxAdpcm(int nPort, int nFlag)
{
    return AdStarted([nPort, nFlag] { return ADMgrSetDemuxAdpcm(nPort, nFlag); });
}

int VXAD_GetDemuxAdpcm(int nPort, int *pnFlag)
{
    return AdStarted([nPort, pnFlag] { return ADMgrGetDemuxAdpcm(nPort, pnFlag); });
}
