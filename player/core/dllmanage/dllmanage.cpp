// Load, look-up and result rules of every binding, in one place: each wrapper
// below only names its library, its entry point and its null-handle answer.
// The slots take no lock: a library is first used while its module starts,
// and a race at worst loads it twice, which the loader counts.
#include "core/dllmanage/dllmanage.h"

#include <dlfcn.h>

#include <atomic>

#include "core/api/rdxengine.h"
#include "fisheyealg.h"  // the library's own declarations must agree with the wrappers'
#include "rdxdllmanage.h"

namespace {
const char kLogModule[] = "DllManage";

// The module whose directory holds the libraries marked bMaker; set by Dll_StartUp.
void *g_hModule = nullptr;
// One handle per library, null while it is not loaded. The slots are atomic because wrappers on
// different threads read them without a lock.
std::atomic<void *> g_ahLib[RDX_LIB_COUNT];
std::atomic<bool> g_bPre7{false};

// 0, or 1024 after the load log line; the slot stays empty, so the next Open retries.
int Load(ERdxLib e, const char *szWho)
{
    // Already loaded: callers can ask before each use at the cost of one atomic read.
    if (g_ahLib[e].load() != nullptr) {
        return 0;
    }
    // An entry without szFile is a library that does not exist on this system. It skips the
    // loader, and the log line shows its szWinName instead of a path.
    const TRdxLibName &t = RdxLibName(e);
    std::string sPath;
    const char *szError = "no such library on this system";
    void *h = nullptr;
    if (t.szFile != nullptr) {
        // Libraries marked bMaker are opened by full path from the module's directory; for the
        // others the bare file name is left to the loader's own search.
        sPath = t.bMaker ? GetDllManageDirectory() + "/" + t.szFile : t.szFile;
        // RTLD_NOW makes a library with unresolved symbols fail here and not at some later call.
        // RTLD_LOCAL keeps its names out of global look-up, which matters because many wrappers
        // here bear the same names as the entries they call.
        h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            // Read straight after the failure, since another loader call would replace the
            // message. It can be null, which the log line allows for.
            szError = dlerror();
        }
    } else {
        sPath = t.szWinName;
    }
    if (h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<%s> load %s fail %s\n", szWho, sPath.c_str(),
                    szError != nullptr ? szError : "");
        return RDX_DLL_LOAD_FAILED;
    }
    void *hOld = nullptr;
    // Stores the handle if the slot is still empty. The thread that loses closes its own handle,
    // which lowers the loader's count and leaves the library open for the winner.
    if (!g_ahLib[e].compare_exchange_strong(hOld, h)) {
        dlclose(h);  // another thread was first
    }
    return 0;
}

// Entries already looked up, by the address of their name (each wrapper
// names its entry once). A hit does not enter the loader, whose lock an
// unload holds while the engine's destructors wait for its threads.
const int kSymSlots = 64;
// A slot is filled once and then published through bReady. The library handle is part of the key,
// so an address found in one loaded library isn't used for another.
struct TSymSlot {
    std::atomic<bool> bReady{false};
    const char *szEntry = nullptr;
    void *hLib = nullptr;
    void *pf = nullptr;
};
TSymSlot g_atSym[kSymSlots];
// Counts the slots claimed and may run past kSymSlots. Entries beyond the table still work, but go
// through dlsym on each call.
std::atomic<int> g_nSyms{0};

// Returns the address of an entry, or null when the library is not loaded or lacks the entry. It
// doesn't load anything, so callers that need the library must call Load first.
void *Sym(ERdxLib e, const char *szEntry)
{
    void *h = g_ahLib[e].load();
    if (h == nullptr) {
        return nullptr;
    }
    const int nSyms = g_nSyms.load() < kSymSlots ? g_nSyms.load() : kSymSlots;
    for (int i = 0; i < nSyms; i++) {
        const TSymSlot &t = g_atSym[i];
        // Acquire pairs with the release store below, so a slot seen as ready has its other fields
        // complete; one claimed but not yet filled is passed over. Names are compared by address,
        // not by text: a different copy of the same name would just miss and take another slot.
        if (t.bReady.load(std::memory_order_acquire) && t.szEntry == szEntry && t.hLib == h) {
            return t.pf;
        }
    }
    // A missing entry isn't remembered, so it is looked up again on the next call.
    void *pf = dlsym(h, szEntry);
    if (pf != nullptr) {
        // Two threads may both add an entry; a second slot for it does no harm.
        const int nSlot = g_nSyms.fetch_add(1);
        if (nSlot < kSymSlots) {
            TSymSlot &t = g_atSym[nSlot];
            t.szEntry = szEntry;
            t.hLib = h;
            t.pf = pf;
            // Must come last: it makes the three fields above visible to other threads.
            t.bReady.store(true, std::memory_order_release);
        }
    }
    return pf;
}

// Family A: load when needed, then look up and call.
template <typename... A>
int OpenCall(ERdxLib e, const char *szEntry, A... a)
{
    // The entry's name doubles as the name in the load log line. A failed load and a missing entry
    // give different codes, so a caller can tell them apart.
    if (Load(e, szEntry) != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    // The function type is built from the argument types as passed. The compiler can't check it
    // against the library, so a wrapper's parameters have to match the entry's exactly.
    auto pf = reinterpret_cast<int (*)(A...)>(Sym(e, szEntry));
    return pf != nullptr ? pf(a...) : RDX_DLL_NO_ENTRY;
}

// Families B and C: the library must be loaded. nNull < 0: no handle check.
template <typename R, typename... A>
R Forward(ERdxLib e, const char *szEntry, R nNull, bool bNullFirst, void *h, A... a)
{
    // nNull is both the answer for a null handle and, when negative, the sign that null is to be
    // passed on. R is deduced from it, so its type also sets the return type used for the entry.
    const bool bCheck = nNull >= 0;
    // bNullFirst settles which answer wins when the handle is null and the library is missing too.
    // AudEncClose(nullptr) gives 0 even with nothing loaded; with false, the missing library is
    // reported first.
    if (bCheck && bNullFirst && h == nullptr) {
        return nNull;
    }
    // Nothing is loaded here: a handle can only have come from a library that an earlier call
    // opened.
    if (g_ahLib[e].load() == nullptr) {
        return RDX_DLL_NOT_LOADED;
    }
    if (bCheck && h == nullptr) {
        return nNull;
    }
    auto pf = reinterpret_cast<R (*)(void *, A...)>(Sym(e, szEntry));
    return pf != nullptr ? pf(h, a...) : RDX_DLL_NO_ENTRY;
}

// Family E: an entry's address, null when the library or the entry is missing.
void *Address(ERdxLib e, const char *szWho, const char *szEntry)
{
    // szWho appears in the load log line, while szEntry is what is looked up; the two differ for
    // the getters below.
    return Load(e, szWho) == 0 ? Sym(e, szEntry) : nullptr;
}

// Passed as nNull when a null first argument is the library's business.
const int kNoCheck = -1;
}  // namespace

// Returns the directory without a closing slash, which Load adds. An error or a path that does not
// fit the buffer gives an empty string, so a cut path is not used.
std::string GetDllManageDirectory(void)
{
    char ach[4096];
    int n = GetModuleDirectory(g_hModule, ach, sizeof(ach));
    if (n <= 0 || n >= static_cast<int>(sizeof(ach))) {
        return std::string();
    }
    return std::string(ach, static_cast<size_t>(n));
}

// Makes IsWindows7OrLater answer 0, which in turn makes MfxLoadFirst refuse to load the codec
// runtime.
void DllManageSetPre7(bool bPre7)
{
    g_bPre7 = bPre7;
}

// Shows what is loaded at the moment and doesn't load; null means not loaded.
void *DllManageHandle(ERdxLib e)
{
    return g_ahLib[e].load();
}

// Stores the handle and loads nothing. It has to run before the first bMaker library is needed,
// because Load works out the path from this handle.
int Dll_StartUp(void *hModule)
{
    g_hModule = hModule;
    return 0;
}

// Drops the remembered entries first and closes the libraries afterwards, so that Sym doesn't hand
// out addresses into a closed library. Addresses given out earlier, such as those from the
// Direct3D getters, are no longer valid after this. A later Open loads the libraries afresh.
int Dll_CleanUp(void)
{
    // A library loaded again may sit elsewhere.
    for (TSymSlot &t : g_atSym) {
        t.bReady = false;
    }
    g_nSyms = 0;
    for (int i = 0; i < RDX_LIB_COUNT; i++) {
        // The exchange takes the handle out in one step, so two clean-ups at once can't close the
        // same handle twice.
        void *h = g_ahLib[i].exchange(nullptr);
        if (h != nullptr) {
            dlclose(h);
        }
    }
    return 0;
}

// The hardware runtime needs a recent system; this one always is, and only
// the test seam says otherwise.
int IsWindows7OrLater(void)
{
    return g_bPre7.load() ? 0 : 1;
}

// Returns 0 or RDX_DLL_LOAD_FAILED. fisheye_alg_create calls it too, so calling it beforehand is
// optional.
int LoadFisheyedll(void)
{
    return Load(RDX_LIB_FISHEYE, "LoadFisheyedll");
}

// Family A
int AudEncOpen(void **pp, void *p, void *a) { return OpenCall(RDX_LIB_VXAUDCODEC, "AudEncOpen", pp, p, a); }
int AudDecOpen(void **pp, void *p, void *a) { return OpenCall(RDX_LIB_VXAUDCODEC, "AudDecOpen", pp, p, a); }
int AudProcOpen(void **pp, void *p, void *a) { return OpenCall(RDX_LIB_VXAUDPROCV2, "AudProcOpen", pp, p, a); }
int VideoUnitDecoderOpen(void **pp, void *p, void *a)
{
    return OpenCall(RDX_LIB_VXCODEC, "VideoUnitDecoderOpen", pp, p, a);
}
int VideoUnitEncoderOpen(void **pp, void *p, void *a)
{
    return OpenCall(RDX_LIB_VXCODEC, "VideoUnitEncoderOpen", pp, p, a);
}
// The load comes before the check of pp: with the library missing, a null pp gives
// RDX_DLL_LOAD_FAILED, and with it loaded RDX_DLL_NOT_LOADED. OpenCall then finds the slot filled.
int ImageUnitOpen(void **pp, void *p, void *a1, void *a2)
{
    if (Load(RDX_LIB_VXIMG, "ImageUnitOpen") != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    if (pp == nullptr) {
        return RDX_DLL_NOT_LOADED;
    }
    return OpenCall(RDX_LIB_VXIMG, "ImageUnitOpen", pp, p, a1, a2);
}
int H264MD5Create(TRdxMD5Buffer *pt) { return OpenCall(RDX_LIB_MD5, "H264MD5Create", pt); }

// Family B
int AudEncProcess(void *h, void *i, void *o) { return Forward(RDX_LIB_VXAUDCODEC, "AudEncProcess", 0, true, h, i, o); }
// Closing a null handle answers 0, so clean-up code can call this for a codec that did not open.
int AudEncClose(void *h) { return Forward(RDX_LIB_VXAUDCODEC, "AudEncClose", 0, true, h); }
int AudDecProcess(void *h, void *i, void *o) { return Forward(RDX_LIB_VXAUDCODEC, "AudDecProcess", 0, true, h, i, o); }
int AudDecClose(void *h) { return Forward(RDX_LIB_VXAUDCODEC, "AudDecClose", 0, true, h); }
int AudProcess(void *h, void *i, void *o) { return Forward(RDX_LIB_VXAUDPROCV2, "AudProcess", 0, true, h, i, o); }
int AudProcClose(void *h) { return Forward(RDX_LIB_VXAUDPROCV2, "AudProcClose", 0, true, h); }
int VideoUnitEncoderClose(void *h) { return Forward(RDX_LIB_VXCODEC, "VideoUnitEncoderClose", 0, true, h); }
// Unlike closing, using a null encoder has an answer of its own, given even when the library isn't
// loaded.
int VideoUnitEncoderProcess(void *h, void *i, void *o)
{
    return Forward(RDX_LIB_VXCODEC, "VideoUnitEncoderProcess", RDX_DLL_NULL_ENCODER, true, h, i, o);
}
int VideoUnitEncoderSetParam(void *h, void *p)
{
    return Forward(RDX_LIB_VXCODEC, "VideoUnitEncoderSetParam", RDX_DLL_NULL_ENCODER, true, h, p);
}
int ImageUnitProcess(void *h, void *i, void *o)
{
    return Forward(RDX_LIB_VXIMG, "ImageUnitProcess", RDX_DLL_NOT_LOADED, true, h, i, o);
}
int ImageUnitClose(void *h) { return Forward(RDX_LIB_VXIMG, "ImageUnitClose", RDX_DLL_NOT_LOADED, true, h); }

// Family C
int VideoUnitDecoderProcess(void *h, void *i, void *o)
{
    // The handle isn't checked in this family, so a null one reaches the library.
    return Forward(RDX_LIB_VXCODEC, "VideoUnitDecoderProcess", kNoCheck, false, h, i, o);
}
int VideoUnitDecoderAnalyzeErrorCode(void *h, int nError, int nCap, char *sz)
{
    return Forward(RDX_LIB_VXCODEC, "VideoUnitDecoderAnalyzeErrorCode", kNoCheck, false, h, nError, nCap, sz);
}
int VideoUnitDecoderClose(void *h) { return Forward(RDX_LIB_VXCODEC, "VideoUnitDecoderClose", kNoCheck, false, h); }
int VideoUnitEncoderAnalyzeErrorCode(void *h, int nError, int nCap, char *sz)
{
    int n = Forward(RDX_LIB_VXCODEC, "VideoUnitEncoderAnalyzeErrorCode", kNoCheck, false, h, nError, nCap, sz);
    // On 0 the text in sz is logged as an error. sz may be null as far as this line goes; the log
    // then gets an empty string.
    if (n == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "VideoUnit[%d] failed, retno=0x%lx err info is %s", nError, 0UL,
                    sz != nullptr ? sz : "");
    }
    return n;
}
int H264EncoderMD5(TRdxMD5Buffer *pt, int nSize)
{
    // The buffer takes the place of the handle, since Forward passes its first argument as a plain
    // pointer.
    return Forward(RDX_LIB_MD5, "H264EncoderMD5", kNoCheck, false, static_cast<void *>(pt), nSize);
}
void H264MD5Delete(TRdxMD5Buffer *pt)
{
    // The entry returns nothing, so Forward can't be used. Sym gives null for a library that isn't
    // loaded, and the call then does nothing.
    auto pf = reinterpret_cast<void (*)(TRdxMD5Buffer *)>(Sym(RDX_LIB_MD5, "H264MD5Delete"));
    if (pf != nullptr) {
        pf(pt);
    }
}
// The one fisheye_alg call that loads the library; the others expect it to be loaded. What goes in
// the handle's place is the address that receives the new handle.
int fisheye_alg_create(void **pp)
{
    if (LoadFisheyedll() != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_create", kNoCheck, false, static_cast<void *>(pp));
}
int fisheye_alg_callback_init(void *h, int nView, void *pf, void *pUser)
{
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_callback_init", kNoCheck, false, h, nView, pf, pUser);
}
int fisheye_alg_init(void *h, int nInstall, int nDisplay, int nWidth, int nHeight)
{
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_init", kNoCheck, false, h, nInstall, nDisplay, nWidth, nHeight);
}
int fisheye_alg_process(void *h, void *pPic, int nWidth, int nHeight, void *p0, void *p1, void *p2, void *p3, void *p4,
                        void *p5, void *p6, void *p7, void *p8)
{
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_process", kNoCheck, false, h, pPic, nWidth, nHeight, p0, p1, p2, p3,
                   p4, p5, p6, p7, p8);
}
int fisheye_alg_set_preset(void *h, int nView, int nCommand, void *pInfo)
{
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_set_preset", kNoCheck, false, h, nView, nCommand, pInfo);
}
int fisheye_alg_screenshot(void *h, int nView, const char *szPath)
{
    return Forward(RDX_LIB_FISHEYE, "fisheye_alg_screenshot", kNoCheck, false, h, nView, szPath);
}
int fisheye_alg_close(void *h, int nArg) { return Forward(RDX_LIB_FISHEYE, "fisheye_alg_close", kNoCheck, false, h, nArg); }
int fisheye_alg_destroy(void *h) { return Forward(RDX_LIB_FISHEYE, "fisheye_alg_destroy", kNoCheck, false, h); }

// Family D
int DXVA2_CreateVideoService(void *pDevice, const void *pGuid, void **pp)
{
    if (Load(RDX_LIB_DXVA2, "DXVA2_CreateVideoService") != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    // The entry's name has no underscore, unlike the wrapper's, which is the one used in the load
    // log line.
    return Forward(RDX_LIB_DXVA2, "DXVA2CreateVideoService", kNoCheck, false, pDevice, pGuid, pp);
}
int DXVA2_CreateDirect3DDeviceManager9(unsigned *pToken, void **pp)
{
    if (Load(RDX_LIB_DXVA2, "DXVA2_CreateDirect3DDeviceManager9") != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    return Forward(RDX_LIB_DXVA2, "DXVA2CreateDirect3DDeviceManager9", kNoCheck, false, static_cast<void *>(pToken), pp);
}
int DirectSound_Create(const void *pGuid, void **pp, void *pOuter)
{
    if (Load(RDX_LIB_DSOUND, "DirectSound_Create") != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    // A null pGuid must get through, as DirectSound takes it to mean the default device; kNoCheck
    // allows that.
    return Forward(RDX_LIB_DSOUND, "DirectSoundCreate", kNoCheck, false, const_cast<void *>(pGuid), pp, pOuter);
}
int DirectSound_Enumerate(void *pf, void *pContext)
{
    if (Load(RDX_LIB_DSOUND, "DirectSound_Enumerate") != 0) {
        return RDX_DLL_LOAD_FAILED;
    }
    // This is the wide-character entry, so the callback pf has to take wide strings.
    return Forward(RDX_LIB_DSOUND, "DirectSoundEnumerateW", kNoCheck, false, pf, pContext);
}

// Family E
void *GetDirect3DCreate9Ex(void) { return Address(RDX_LIB_D3D9, "GetDirect3DCreate9Ex", "Direct3DCreate9Ex"); }
// Makes one getter per entry: D3DXMatrixIdentity becomes GetD3DXMatrixIdentity, which logs under
// that name and looks up "D3DXMatrixIdentity". A null result covers both a missing library and a
// missing entry.
#define RDX_D3DX_GETTER(name) \
    void *Get##name(void) { return Address(RDX_LIB_D3DX9, "Get" #name, #name); }
RDX_D3DX_GETTER(D3DXGetShaderConstantTable)
RDX_D3DX_GETTER(D3DXCreateTexture)
RDX_D3DX_GETTER(D3DXMatrixIdentity)
RDX_D3DX_GETTER(D3DXMatrixMultiply)
RDX_D3DX_GETTER(D3DXVec3TransformCoord)
RDX_D3DX_GETTER(D3DXMatrixRotationX)
RDX_D3DX_GETTER(D3DXMatrixRotationY)
RDX_D3DX_GETTER(D3DXMatrixRotationZ)
RDX_D3DX_GETTER(D3DXSaveSurfaceToFileA)
RDX_D3DX_GETTER(D3DXSaveTextureToFileA)

// Family F: the hardware codec runtime. Its entries carry "MFXLoad" before the
// name without its leading "MFX"; a session is needed once the library is loaded.
namespace {
int MfxLoadFirst(const char *szWho)
{
    // The system check counts while the runtime is not loaded; once it is in, later sessions open
    // whatever the check says.
    if (g_ahLib[RDX_LIB_MFX].load() == nullptr && !IsWindows7OrLater()) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "<%s>[L%d] version:%d", szWho, __LINE__, 0);
        return RDX_DLL_MFX_REFUSED;
    }
    // The runtime relies on the video acceleration layer being there first.
    if (Load(RDX_LIB_DXVA2, szWho) != 0 || Load(RDX_LIB_MFX, szWho) != 0) {
        // When the first library loads and the second fails, the first stays loaded, and a retry
        // goes straight to the second.
        return RDX_DLL_LOAD_FAILED;
    }
    return 0;
}

// Shared by the calls that work on an open session. A missing runtime is reported before a null
// session, and otherwise the library's own status is returned unchanged.
template <typename... A>
mfxStatus Mfx(const char *szEntry, mfxSession h, A... a)
{
    return Forward(RDX_LIB_MFX, szEntry, RDX_DLL_NULL_SESSION, false, static_cast<void *>(h), a...);
}

void *Plugin(const char *szEntry, mfxSession h, void *pParam, bool bEnc)
{
    // Failures can only be shown as null here, because the result is a pointer. Nothing is loaded,
    // so a session must have been opened first.
    if (g_ahLib[RDX_LIB_MFX].load() == nullptr || h == nullptr) {
        return nullptr;
    }
    if (bEnc) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "<%s> MFXLoad_EncPlugin start load plugin", szEntry);
    } else {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "MFXLoad_LoadPlugin start load plugin");
    }
    auto pf = reinterpret_cast<void *(*)(mfxSession, void *)>(Sym(RDX_LIB_MFX, szEntry));
    // The log separates a missing entry, reported here, from a plugin the library failed to load,
    // which is logged below with a null address.
    if (pf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "%s found load_plugin func failed", szEntry);
        return nullptr;
    }
    void *p = pf(h, pParam);
    RdxPrintLog(RDX_LOG_WARN, kLogModule, "%s load plugin:%p", szEntry, p);
    return p;
}
}  // namespace

mfxStatus MFXInit(mfxIMPL nImpl, void *pVersion, mfxSession *pSession)
{
    int n = MfxLoadFirst("MFXInit");
    if (n != 0) {
        return n;
    }
    // Mfx can't be used because there is no session yet; pSession receives it. The name follows
    // the family's rule: MFXInit without "MFX" is Init, and "MFXLoad" in front makes MFXLoadInit.
    auto pf = reinterpret_cast<mfxStatus (*)(mfxIMPL, void *, mfxSession *)>(Sym(RDX_LIB_MFX, "MFXLoadInit"));
    return pf != nullptr ? pf(nImpl, pVersion, pSession) : RDX_DLL_NO_ENTRY;
}

mfxStatus MFXInitEx(TRdxMfxInitParam tParam, mfxSession *pSession)
{
    int n = MfxLoadFirst("MFXInitEx");
    if (n != 0) {
        return n;
    }
    // The parameter block goes by value, so the function type must say so too; a pointer there
    // would not match how the entry reads its arguments.
    auto pf = reinterpret_cast<mfxStatus (*)(TRdxMfxInitParam, mfxSession *)>(Sym(RDX_LIB_MFX, "MFXLoadInitEx"));
    return pf != nullptr ? pf(tParam, pSession) : RDX_DLL_NO_ENTRY;
}

mfxStatus MFXCloneSession(mfxSession h, mfxSession *pClone)
{
    // No session check here, unlike the wrappers built on Mfx: a null session is passed to the
    // library.
    return Forward(RDX_LIB_MFX, "MFXLoadCloneSession", kNoCheck, false, static_cast<void *>(h),
                   static_cast<void *>(pClone));
}

// Ends the session but leaves the runtime loaded; Dll_CleanUp is what unloads it.
mfxStatus MFXClose(mfxSession h) { return Mfx("MFXLoadClose", h); }
mfxStatus MFXQueryVersion(mfxSession h, void *p) { return Mfx("MFXLoadQueryVersion", h, p); }
mfxStatus MFXQueryIMPL(mfxSession h, mfxIMPL *p) { return Mfx("MFXLoadQueryIMPL", h, static_cast<void *>(p)); }
mfxStatus MFXVideoCORE_SetFrameAllocator(mfxSession h, void *p) { return Mfx("MFXLoadVideoCORE_SetFrameAllocator", h, p); }
mfxStatus MFXVideoCORE_SetHandle(mfxSession h, int32_t nType, void *hHandle)
{
    return Mfx("MFXLoadVideoCORE_SetHandle", h, nType, hHandle);
}
mfxStatus MFXVideoCORE_SyncOperation(mfxSession h, void *pSync, uint32_t dwWait)
{
    return Mfx("MFXLoadVideoCORE_SyncOperation", h, pSync, dwWait);
}
mfxStatus MFXVideoVPP_Query(mfxSession h, void *i, void *o) { return Mfx("MFXLoadVideoVPP_Query", h, i, o); }
mfxStatus MFXVideoVPP_QueryIOSurf(mfxSession h, void *p, void *r) { return Mfx("MFXLoadVideoVPP_QueryIOSurf", h, p, r); }
mfxStatus MFXVideoVPP_Init(mfxSession h, void *p) { return Mfx("MFXLoadVideoVPP_Init", h, p); }
mfxStatus MFXVideoVPP_Reset(mfxSession h, void *p) { return Mfx("MFXLoadVideoVPP_Reset", h, p); }
mfxStatus MFXVideoVPP_Close(mfxSession h) { return Mfx("MFXLoadVideoVPP_Close", h); }
mfxStatus MFXVideoVPP_GetVideoParam(mfxSession h, void *p) { return Mfx("MFXLoadVideoVPP_GetVideoParam", h, p); }
mfxStatus MFXVideoVPP_RunFrameVPPAsync(mfxSession h, void *i, void *o, void *a, void *s)
{
    return Mfx("MFXLoadVideoVPP_RunFrameVPPAsync", h, i, o, a, s);
}
mfxStatus MFXVideoVPP_RunFrameVPPAsyncEx(mfxSession h, void *i, void *w, void *o, void *s)
{
    return Mfx("MFXLoadVideoVPP_RunFrameVPPAsyncEx", h, i, w, o, s);
}
mfxStatus MFXVideoENCODE_Query(mfxSession h, void *i, void *o) { return Mfx("MFXLoadVideoENCODE_Query", h, i, o); }
mfxStatus MFXVideoENCODE_QueryIOSurf(mfxSession h, void *p, void *r)
{
    return Mfx("MFXLoadVideoENCODE_QueryIOSurf", h, p, r);
}
mfxStatus MFXVideoENCODE_Init(mfxSession h, void *p) { return Mfx("MFXLoadVideoENCODE_Init", h, p); }
mfxStatus MFXVideoENCODE_Reset(mfxSession h, void *p) { return Mfx("MFXLoadVideoENCODE_Reset", h, p); }
mfxStatus MFXVideoENCODE_Close(mfxSession h) { return Mfx("MFXLoadVideoENCODE_Close", h); }
mfxStatus MFXVideoENCODE_GetVideoParam(mfxSession h, void *p) { return Mfx("MFXLoadVideoENCODE_GetVideoParam", h, p); }
mfxStatus MFXVideoENCODE_GetEncodeStat(mfxSession h, void *p) { return Mfx("MFXLoadVideoENCODE_GetEncodeStat", h, p); }
mfxStatus MFXVideoENCODE_EncodeFrameAsync(mfxSession h, void *c, void *s, void *b, void *y)
{
    return Mfx("MFXLoadVideoENCODE_EncodeFrameAsync", h, c, s, b, y);
}
mfxStatus MFXVideoDECODE_Query(mfxSession h, void *i, void *o) { return Mfx("MFXLoadVideoDECODE_Query", h, i, o); }
mfxStatus MFXVideoDECODE_QueryIOSurf(mfxSession h, void *p, void *r)
{
    return Mfx("MFXLoadVideoDECODE_QueryIOSurf", h, p, r);
}
mfxStatus MFXVideoDECODE_DecodeHeader(mfxSession h, void *b, void *p) { return Mfx("MFXLoadVideoDECODE_DecodeHeader", h, b, p); }
mfxStatus MFXVideoDECODE_Init(mfxSession h, void *p) { return Mfx("MFXLoadVideoDECODE_Init", h, p); }
mfxStatus MFXVideoDECODE_DecodeFrameAsync(mfxSession h, void *b, void *w, void *o, void *s)
{
    return Mfx("MFXLoadVideoDECODE_DecodeFrameAsync", h, b, w, o, s);
}
mfxStatus MFXVideoDECODE_Close(mfxSession h) { return Mfx("MFXLoadVideoDECODE_Close", h); }

// The two differ in the entry called and in the wording of one log line. The entry names are used
// as they stand, without the renaming rule of the other runtime calls.
void *MFXLoad_LoadPlugin(mfxSession h, void *p) { return Plugin("MFXLoad_LoadPlugin", h, p, false); }
void *MFXLoad_EncPlugin(mfxSession h, void *p) { return Plugin("MFXLoad_EncPlugin", h, p, true); }
