// The runtime library's own state: sessions, their decoder, post-processing
// stage and encoder, sync points and the test fault script.
#ifndef OUTSIDE_MFX_MFXLIB_H
#define OUTSIDE_MFX_MFXLIB_H

#include <map>
#include <memory>

#include "rdxmfx.h"

#define MFX_EXPORT extern "C" __attribute__((visibility("default")))

class CMfxDecoder;
class CMfxVpp;
class CMfxEncoder;

enum EMfxStage { MFX_STAGE_DECODE, MFX_STAGE_VPP, MFX_STAGE_ENCODE };

struct TMfxHeld {
    mfxFrameSurface1 *pSurface; // null: nothing held (encode)
    EMfxStage eStage;
};

struct TRdxMfxSession {
    mfxIMPL nImpl = MFX_IMPL_HARDWARE;
    mfxVersion tVersion{};
    mfxHDL hDevice = nullptr;
    int32_t nHandleType = 0;
    mfxFrameAllocator tAlloc{};
    bool bAlloc = false;
    std::unique_ptr<CMfxDecoder> pDec;
    std::unique_ptr<CMfxVpp> pVpp;
    std::unique_ptr<CMfxEncoder> pEnc;
    std::map<uintptr_t, TMfxHeld> mapSync;
    uintptr_t nNextSync = 1;

    TRdxMfxSession();
    ~TRdxMfxSession();
};

// A sync point for work already done; a surface it names stays locked until
// the caller syncs it (or the stage closes).
mfxSyncPoint MfxNewSync(mfxSession s, mfxFrameSurface1 *pHeld, EMfxStage eStage);
// Unlocks what the stage's unsynced points still hold.
void MfxReleaseSyncs(mfxSession s, EMfxStage eStage);

// True once for each call a scripted fault of this kind is due.
bool MfxFaultDue(ERdxMfxFault e);
// Scripted faults of the run calls (busy, lost); 0 when none is due.
mfxStatus MfxRunFault(void);

// A surface's planes, locked through the caller's allocator when they are
// video memory, unlocked again at the end of scope.
class CMfxPlanes {
public:
    CMfxPlanes(mfxSession s, mfxFrameSurface1 *p);
    ~CMfxPlanes();
    CMfxPlanes(const CMfxPlanes &) = delete;
    CMfxPlanes &operator=(const CMfxPlanes &) = delete;
    bool Ok() const { return m_pY != nullptr && m_pUV != nullptr; }
    uint8_t *m_pY = nullptr;
    uint8_t *m_pUV = nullptr;
    int m_nPitch = 0;

private:
    mfxSession m_s;
    mfxFrameSurface1 *m_p;
    bool m_bLocked = false;
};

// NV12 picture in ordinary memory, the width and height given.
struct TMfxPicture {
    int nWidth = 0;
    int nHeight = 0;
    std::unique_ptr<uint8_t[]> pY;
    std::unique_ptr<uint8_t[]> pUV;
    int64_t nTimeStamp = 0;
    void Make(int w, int h);
};

// The surface's crop rectangle read into / written from a picture (scaled
// when the sizes differ).
bool MfxReadSurface(mfxSession s, mfxFrameSurface1 *p, TMfxPicture &t);
bool MfxWriteSurface(mfxSession s, mfxFrameSurface1 *p, const TMfxPicture &t);

// Copies a parameter record, keeping the caller's own extended-buffer list.
void MfxCopyParam(mfxVideoParam *pOut, const mfxVideoParam &tIn);

// The session checks every stage entry makes, in one place. A stage T has
// Init(mfxSession, const mfxVideoParam &) and Param().
template <typename T>
using TMfxStageSlot = std::unique_ptr<T> TRdxMfxSession::*;

// Init (bReset false: no stage yet) or Reset (a stage to replace).
template <typename T>
mfxStatus MfxOpenStage(mfxSession s, TMfxStageSlot<T> pm, EMfxStage e, const mfxVideoParam *pPar, bool bReset)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pPar == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if ((s->*pm == nullptr) == bReset) {
        return bReset ? MFX_ERR_NOT_INITIALIZED : MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    std::unique_ptr<T> p(new T);
    const mfxStatus n = p->Init(s, *pPar);
    if (n == MFX_ERR_NONE) {
        MfxReleaseSyncs(s, e);
        s->*pm = std::move(p);
    }
    return n;
}

template <typename T>
mfxStatus MfxCloseStage(mfxSession s, TMfxStageSlot<T> pm, EMfxStage e)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (s->*pm == nullptr) {
        return MFX_ERR_NOT_INITIALIZED;
    }
    MfxReleaseSyncs(s, e);
    (s->*pm).reset();
    return MFX_ERR_NONE;
}

// Calls f(stage) once the session and stage are there; bRun: a run call,
// which the fault script can answer first.
template <typename T, typename F>
mfxStatus MfxWithStage(mfxSession s, TMfxStageSlot<T> pm, bool bRun, F f)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (s->*pm == nullptr) {
        return MFX_ERR_NOT_INITIALIZED;
    }
    const mfxStatus n = bRun ? MfxRunFault() : MFX_ERR_NONE;
    return n != MFX_ERR_NONE ? n : f(*(s->*pm));
}

template <typename T>
mfxStatus MfxStageParam(mfxSession s, TMfxStageSlot<T> pm, mfxVideoParam *pPar)
{
    return MfxWithStage(s, pm, false, [pPar](T &t) {
        if (pPar == nullptr) {
            return static_cast<mfxStatus>(MFX_ERR_NULL_PTR);
        }
        MfxCopyParam(pPar, t.Param());
        return static_cast<mfxStatus>(MFX_ERR_NONE);
    });
}

inline mfxU16 MfxAlign16(int n)
{
    return static_cast<mfxU16>((n + 15) & ~15);
}

#endif
