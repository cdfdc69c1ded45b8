// A codec library whose decoder answers from a script, to drive the software
// decoder through answers the real one gives only rarely: reordering by any
// distance, open and decode errors, drains that hand out pictures.
#include <stdint.h>
#include <string.h>

#include <deque>

#include "vxcodec.h"

// Stands in for the codec library behind the same exported decoder calls. A test queues answers
// with ScriptPush, and each process call takes one from the front and records its input for the
// test to read back. State is global, shared by all decoders opened from this library, and neither
// open nor close resets it.
#define SCRIPT_API extern "C" __attribute__((visibility("default")))

namespace {
struct TAnswer {
    int nResult;
    uint32_t dwEcho; /* 0xFFFFFFFF: the input's own counter */
    int nWidth;
    int nHeight;
    uint8_t byNoMore;
};
std::deque<TAnswer> g_tScript;
int g_nOpenResult = 0;
// Only ever counts up, so a later test should compare differences.
int g_nProcessCalls = 0;
tDecInput g_tLastIn;
TVxDecOpenParam g_tLastOpen;
}  // namespace

SCRIPT_API void ScriptOpen(int nResult) { g_nOpenResult = nResult; }
SCRIPT_API void ScriptPush(int nResult, uint32_t dwEcho, int nWidth, int nHeight, int bNoMore)
{
    g_tScript.push_back({nResult, dwEcho, nWidth, nHeight, static_cast<uint8_t>(bNoMore)});
}
SCRIPT_API int ScriptCalls(void) { return g_nProcessCalls; }
SCRIPT_API const tDecInput *ScriptLastIn(void) { return &g_tLastIn; }
SCRIPT_API const TVxDecOpenParam *ScriptLastOpen(void) { return &g_tLastOpen; }

SCRIPT_API int VideoUnitDecoderOpen(void **pp, TVxDecOpenParam *pt, void *)
{
    g_tLastOpen = *pt;
    // These pointers belong to the caller and may be dead by the time a test reads the record.
    g_tLastOpen.ptThreadExt = nullptr;
    g_tLastOpen.pl32Extra = nullptr;
    if (g_nOpenResult != 0) {
        return g_nOpenResult;
    }
    *pp = &g_tScript;
    return 0;
}

SCRIPT_API int VideoUnitDecoderProcess(void *, tDecInput *pIn, tDecOutput *pOut)
{
    ++g_nProcessCalls;
    g_tLastIn = *pIn;
    // With the script used up, a drain reports its end at once, so a drain loop can stop.
    if (g_tScript.empty()) {
        pOut->u8NoMore = pIn->u8Drain;
        return VX_DEC_NO_OUT;
    }
    TAnswer t = g_tScript.front();
    g_tScript.pop_front();
    pOut->u8NoMore = t.byNoMore;
    if (t.nResult == VX_DEC_PICTURE) {
        pOut->l32Width = t.nWidth;
        pOut->l32Height = t.nHeight;
        pOut->vOutResParam = t.dwEcho == 0xFFFFFFFFu ? pIn->vInResParam : t.dwEcho;
        // The low byte of the echo fills the whole 4:2:0 picture, making its source recognisable;
        // 64 by 64 writes 6144 bytes, which the buffer must hold.
        memset(pOut->pu8OutBuf, static_cast<int>(pOut->vOutResParam & 0xFF), static_cast<size_t>(t.nWidth) * t.nHeight * 3 / 2);
    }
    return t.nResult;
}

SCRIPT_API int VideoUnitDecoderAnalyzeErrorCode(void *, int nError, int nCap, char *sz)
{
    if (sz != nullptr && nCap > 0) {
        strncpy(sz, nError == 0 ? "ok" : "scripted error", static_cast<size_t>(nCap));
    }
    return 0;
}

SCRIPT_API int VideoUnitDecoderClose(void *) { return 0; }
