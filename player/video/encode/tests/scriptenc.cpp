// A codec library whose encoder does what the test scripts: it counts its
// calls, keeps the blocks it was given and hands out the frame types asked.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "scriptenc.h"

// Exports the C entry points of an encoder library and steers them through one global control
// block, which a test fills before a call and reads afterwards. Open hands out a handle that holds
// just the picture size, SetParam changes that size, Process reads a picture of it, and Close
// deletes the handle. The calls work on the handle without a null check, so Open or SetParam must
// have set the size before Process runs.
#define SE_API extern "C" __attribute__((visibility("default")))

SE_API TScriptEnc g_tScriptEnc;
TScriptEnc g_tScriptEnc;

namespace {
struct TSeHandle {
    int nWidth;
    int nHeight;
};

// The extension is copied by value because tLast.ptExt still points at the caller's memory. With a
// null ptExt, tLastExt keeps what an earlier call left there.
void Keep(const TVxEncParam *pt)
{
    g_tScriptEnc.tLast = *pt;
    if (pt->ptExt != nullptr) {
        g_tScriptEnc.tLastExt = *pt->ptExt;
    }
}
}  // namespace

SE_API int VideoUnitEncoderOpen(void **ppHandle, TVxEncParam *ptParam, void *)
{
    g_tScriptEnc.nOpens++;
    // Kept before the result is looked at, so a refused Open still leaves its block; SetParam
    // keeps only a block it accepts.
    Keep(ptParam);
    *ppHandle = nullptr;
    if (g_tScriptEnc.nOpenResult != 0) {
        return g_tScriptEnc.nOpenResult;
    }
    if (!g_tScriptEnc.bOpenNullHandle) {
        *ppHandle = new TSeHandle{ptParam->l32Width, ptParam->l32Height};
    }
    return 0;
}

SE_API int VideoUnitEncoderSetParam(void *hHandle, TVxEncParam *ptParam)
{
    g_tScriptEnc.nSetParams++;
    if (g_tScriptEnc.nSetParamResult != 0) {
        return g_tScriptEnc.nSetParamResult;
    }
    Keep(ptParam);
    static_cast<TSeHandle *>(hHandle)->nWidth = ptParam->l32Width;
    static_cast<TSeHandle *>(hHandle)->nHeight = ptParam->l32Height;
    return 0;
}

SE_API int VideoUnitEncoderProcess(void *hHandle, TVxEncInput *ptIn, TVxEncOutput *ptOut)
{
    // A failed call uses up its number too, so later frame types and lengths do not shift back.
    const int n = g_tScriptEnc.nProcesses++;
    if (n < 64) {
        g_tScriptEnc.anForceKey[n] = ptIn->l32ForceKey;
    }
    g_tScriptEnc.bInProcess = 1;
    while (g_tScriptEnc.bHold) {
        usleep(1000);
    }
    // Reads the whole picture after the hold: a ring freed meanwhile shows.
    const TSeHandle *p = static_cast<TSeHandle *>(hHandle);
    unsigned long long qw = 0;
    // Luma plus two quarter-size chroma planes: 64x32 gives 3072 bytes.
    for (size_t i = 0; i < size_t(p->nWidth) * size_t(p->nHeight) * 3 / 2; i++) {
        qw += ptIn->pu8YUV[i];
    }
    g_tScriptEnc.qwPictureSum = qw;
    g_tScriptEnc.bInProcess = 0;
    if (g_tScriptEnc.nProcessResult != 0) {
        return g_tScriptEnc.nProcessResult;
    }
    ptOut->l32FrameType = n < g_tScriptEnc.nKinds ? g_tScriptEnc.anKinds[n] : 0;
    // The length tells the calls apart: the first gives 100 bytes, the third 102, filled with the
    // call's number.
    ptOut->u32Len = 100 + uint32_t(n);
    memset(ptOut->pu8Bitstream, n & 0xFF, ptOut->u32Len);
    return 0;
}

SE_API int VideoUnitEncoderAnalyzeErrorCode(void *, int nError, int nTextCap, char *szText)
{
    if (szText != nullptr && nTextCap > 0) {
        snprintf(szText, size_t(nTextCap), "scripted error 0x%x", unsigned(nError));
    }
    return 0;
}

SE_API int VideoUnitEncoderClose(void *hHandle)
{
    g_tScriptEnc.nCloses++;
    // A refused Close leaves the handle alive, so it can be closed again.
    if (g_tScriptEnc.nCloseResult != 0) {
        return g_tScriptEnc.nCloseResult;
    }
    delete static_cast<TSeHandle *>(hHandle);
    return 0;
}
