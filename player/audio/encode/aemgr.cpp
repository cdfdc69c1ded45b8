// The encode module's slot table and its flat calls. A slot is reserved
// under the table lock and built under its own lock; every other call holds
// the slot's lock for its whole length (the callback included), and closing
// holds both, so that an encoder never goes while a call uses it.
#include <stdio.h>

#include <atomic>
#include <new>

#include "audio/encode/aeencoder.h"
#include "rdxlock.h"
#include "rdxlog.h"

namespace {
const int kAeBuild = 4020;
const char kAeModuleName[] = "vxaudioencode";

enum EAESlot { AE_SLOT_FREE, AE_SLOT_RESERVED, AE_SLOT_USED };

struct TAESlotTable {
    CRdxLock tTableLock;
    CRdxLock atSlotLock[VXAE_MAX_SLOTS];
    // Written under the table lock, and the slot's lock once built; read under either.
    std::atomic<int> anSlot[VXAE_MAX_SLOTS] = {};
    CAEEncoder *apEnc[VXAE_MAX_SLOTS] = {};
};

TAESlotTable g_tAeTable;
std::atomic<bool> g_bAeStarted{false};
std::atomic<int> g_nAeMode{VXAE_MODE_DIRECT};

bool AeBadSlot(int nIndex) { return nIndex < 0 || nIndex >= VXAE_MAX_SLOTS; }

// Runs fn on the slot's encoder under the slot's lock: 6002 for an index
// outside the table, 6003 when the slot holds no encoder.
template <class F>
int AeOnSlot(int nIndex, F fn)
{
    if (AeBadSlot(nIndex)) {
        return VXAE_ERR_PARAM;
    }
    CAutoLock tGuard(&g_tAeTable.atSlotLock[nIndex]);
    CAEEncoder *p = g_tAeTable.anSlot[nIndex] == AE_SLOT_USED ? g_tAeTable.apEnc[nIndex] : nullptr;
    return p != nullptr ? fn(p) : VXAE_ERR_SLOT;
}

template <class F>
int AeStarted(F fn)
{
    return g_bAeStarted.load() ? fn() : VXAE_ERR_NOT_STARTED;
}
}  // namespace

int AEMgrInit(int nMode)
{
    g_nAeMode = nMode == VXAE_MODE_QUEUED ? VXAE_MODE_QUEUED : VXAE_MODE_DIRECT;
    CAutoLock tGuard(&g_tAeTable.tTableLock);
    for (int i = 0; i < VXAE_MAX_SLOTS; i++) {
        g_tAeTable.anSlot[i] = AE_SLOT_FREE;
        g_tAeTable.apEnc[i] = nullptr;
    }
    return 0;
}

int AEMgrUninit(void)
{
    for (int i = 0; i < VXAE_MAX_SLOTS; i++) {
        AEMgrCloseAudio(i);
    }
    return 0;
}

int AEMgrOpenAudio(int *pnIndex)
{
    if (pnIndex == nullptr) {
        return VXAE_ERR_NULL;
    }
    int nIndex = -1;
    {
        CAutoLock tGuard(&g_tAeTable.tTableLock);
        for (int i = 0; i < VXAE_MAX_SLOTS && nIndex < 0; i++) {
            if (g_tAeTable.anSlot[i] == AE_SLOT_FREE) {
                g_tAeTable.anSlot[i] = AE_SLOT_RESERVED;
                nIndex = i;
            }
        }
    }
    if (nIndex < 0) {
        return VXAE_ERR_SLOT;
    }
    {
        CAutoLock tGuard(&g_tAeTable.atSlotLock[nIndex]);
        // The object holds its whole queue, so nothing is allocated once it is built.
        CAEEncoder *p = new (std::nothrow) CAEEncoder();
        if (p != nullptr) {
            p->Init(nIndex, g_nAeMode);
            g_tAeTable.apEnc[nIndex] = p;
            g_tAeTable.anSlot[nIndex] = AE_SLOT_USED;
            *pnIndex = nIndex;
            return 0;
        }
    }
    // The table lock comes first everywhere, so the slot's lock is left before it is taken.
    CAutoLock tTable(&g_tAeTable.tTableLock);
    g_tAeTable.anSlot[nIndex] = AE_SLOT_FREE;
    return VXAE_ERR_NO_MEMORY;
}

int AEMgrCloseAudio(int nIndex)
{
    if (AeBadSlot(nIndex)) {
        return VXAE_ERR_PARAM;
    }
    CAutoLock tTable(&g_tAeTable.tTableLock);
    CAutoLock tSlot(&g_tAeTable.atSlotLock[nIndex]);
    if (g_tAeTable.anSlot[nIndex] != AE_SLOT_USED) {
        return VXAE_ERR_SLOT;
    }
    CAEEncoder *p = g_tAeTable.apEnc[nIndex];
    p->Close();
    delete p;
    g_tAeTable.apEnc[nIndex] = nullptr;
    g_tAeTable.anSlot[nIndex] = AE_SLOT_FREE;
    return 0;
}

int AEMgrInputAudioData(int nIndex, const TAEPcmFrame *pFrame)
{
    const int r = pFrame == nullptr ? VXAE_ERR_NULL
                                    : AeOnSlot(nIndex, [pFrame](CAEEncoder *p) { return p->InputAFrame(pFrame); });
    if (r != 0) {
        printf("Encode Audio Frame error %d", r);
        fflush(stdout);
    }
    return r;
}

int AEMgrSetAudioCallBack(PFAEAudioCallBack pf, int nIndex, void *pContext)
{
    if (pf == nullptr) {
        return VXAE_ERR_NULL;
    }
    return AeOnSlot(nIndex, [pf, pContext](CAEEncoder *p) {
        p->SetCallBack(pf, pContext);
        return 0;
    });
}

int VXAE_IsStarted(void) { return g_bAeStarted.load() ? 1 : 0; }

int VXAE_VersionText(char *pBuf, int nCapacity) { return AudVersionText(kAeModuleName, kAeBuild, pBuf, nCapacity); }

int VXAE_GetVersionEx(char *pBuf, int *pnLen)
{
    return AeStarted([pBuf, pnLen] { return AudGetVersionEx(kAeModuleName, kAeBuild, pBuf, pnLen); });
}

int VXAE_Startup(int nMode)
{
    if (g_bAeStarted.load()) {
        return 0;
    }
    const int r = AEMgrInit(nMode == VXAE_MODE_QUEUED ? VXAE_MODE_QUEUED : VXAE_MODE_DIRECT);
    if (r == 0) {
        g_bAeStarted = true;
    }
    return r;
}

int VXAE_Cleanup(void)
{
    return AeStarted([] {
        const int r = AEMgrUninit();
        if (r == 0) {
            g_bAeStarted = false;
        }
        return r;
    });
}

int VXAE_OpenAudio(int *pnIndex)
{
    return AeStarted([pnIndex] { return pnIndex == nullptr ? VXAE_ERR_NULL : AEMgrOpenAudio(pnIndex); });
}

int VXAE_CloseAudio(int nIndex)
{
    return AeStarted([nIndex] { return AEMgrCloseAudio(nIndex); });
}

// The frame goes in as the decoder's frame form: no prefix, no raw
// timestamp. A media type beyond a byte becomes 255, which no codec takes.
int VXAE_InputAudioData(int nIndex, __tVXFrameInfo *pFrame)
{
    return AeStarted([nIndex, pFrame] {
        if (pFrame == nullptr) {
            return VXAE_ERR_NULL;
        }
        TAEPcmFrame t = {};
        t.tRaw.pData = pFrame->pData;
        t.tRaw.byMediaType = static_cast<uint8_t>(pFrame->dwPicFormat <= 0xff ? pFrame->dwPicFormat : 0xff);
        t.tRaw.dwDataSize = pFrame->dwDataLen;
        t.tRaw.dwFrameID = static_cast<uint32_t>(pFrame->nFrameID);
        t.tRaw.dwTimeStamp = static_cast<uint32_t>(pFrame->qwTimeStamp);
        t.tRaw.byFrameType = static_cast<uint8_t>(pFrame->wFrameRate & 0xff);
        t.tRaw.byFrameRate = static_cast<uint8_t>(pFrame->wFrameRate >> 8);
        t.tRaw.wWidth = pFrame->wHeight;
        t.tRaw.wHeight = pFrame->wWidth;
        t.wBitRate = pFrame->wAudBitrate;
        t.wCapLevel = pFrame->wAudCapLevel;
        t.wRefLevel = pFrame->wAudRefLevel;
        return AEMgrInputAudioData(nIndex, &t);
    });
}

int VXAE_SetAudioCallBack(int nIndex, PFAEAudioCallBack pf, void *pContext)
{
    return AeStarted([nIndex, pf, pContext] { return AEMgrSetAudioCallBack(pf, nIndex, pContext); });
}
