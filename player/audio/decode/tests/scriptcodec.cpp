// The audio codec library as a script: every call is written down, a call
// can be made to fail, and decodes can be held until the test lets them
// go. A decoded sample is the input byte times 100, so the PCM tells which
// bytes the codec was given; an encoded frame is every fourth PCM byte, and
// type 255 opens no encoder, as in the real library.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "vxaudcodec.h"

#define SCRIPT_API extern "C" __attribute__((visibility("default")))

namespace {
struct TScript {
    std::mutex tLock;
    std::condition_variable tCond;
    std::string sCalls;
    int nNextHandle = 1;
    int nOpens = 0;
    int nFailOpenAt = 0;   // the n-th open fails (0: none)
    int nFailDecodeOn = 0; // decodes on this handle fail (0: none)
    int nFailCloseOn = 0;  // closes of this handle fail (0: none)
    bool bHold = false;
    int nEntered = 0;
    int nReleased = 0;
};

TScript &Script()
{
    static TScript s_t;
    return s_t;
}

void Note(TScript &t, const char *szFormat, ...)
{
    char ach[256];
    va_list ap;
    va_start(ap, szFormat);
    vsnprintf(ach, sizeof(ach), szFormat, ap);
    va_end(ap);
    t.sCalls += ach;
    t.sCalls += '\n';
}

int Id(void *h) { return static_cast<int>(reinterpret_cast<uintptr_t>(h)); }
}  // namespace

SCRIPT_API int AudDecOpen(void **ppHandle, TAudDecParam *ptParam, TAudDecStatus *)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.nOpens++;
    const int nId = t.nNextHandle++;
    const bool bFail = t.nOpens == t.nFailOpenAt;
    Note(t, "open %d type=%u bitrate=%d extra=%d,%d%s", nId, ptParam->u32CodecType, ptParam->l32BitRate,
         ptParam->ptExtra != nullptr ? ptParam->ptExtra->l32SampleRate : 0,
         ptParam->ptExtra != nullptr ? ptParam->ptExtra->l32Channels : 0, bFail ? " failed" : "");
    if (bFail) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    *ppHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(nId));
    return 0;
}

SCRIPT_API int AudDecProcess(void *hHandle, TAudDecInput *ptIn, TAudDecOutput *ptOut)
{
    TScript &t = Script();
    std::unique_lock<std::mutex> g(t.tLock);
    Note(t, "decode %d len=%u first=%u index=%d channels=%d", Id(hHandle), ptIn->u32InLen, ptIn->pu8In[0],
         ptIn->l32AacFreqIndex, ptIn->l32Channels);
    const int nMe = ++t.nEntered;
    t.tCond.notify_all();
    t.tCond.wait(g, [&] { return !t.bHold || t.nReleased >= nMe; });
    if (Id(hHandle) == t.nFailDecodeOn) {
        return static_cast<int>(VXAUD_ERR_BITSTREAM);
    }
    int16_t *ps = reinterpret_cast<int16_t *>(ptIn->pu8Out);
    // A first byte of 0xEE fills the whole output, as a long packet would.
    const uint32_t dwSamples = ptIn->pu8In[0] == 0xEE ? ptIn->u32OutCap / 2 : ptIn->u32InLen;
    for (uint32_t i = 0; i < dwSamples && (i + 1) * 2 <= ptIn->u32OutCap; i++) {
        ps[i] = static_cast<int16_t>(ptIn->pu8In[i % ptIn->u32InLen] * 100);
    }
    ptOut->u32Samples = dwSamples;
    return 0;
}

SCRIPT_API int AudDecClose(void *hHandle)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    const bool bFail = Id(hHandle) == t.nFailCloseOn;
    Note(t, "close %d%s", Id(hHandle), bFail ? " failed" : "");
    return bFail ? static_cast<int>(VXAUD_ERR_ARGUMENT) : 0;
}

namespace {
std::string ExtraText(uint32_t dwType, const void *pExtra)
{
    if (pExtra == nullptr) {
        return "none";
    }
    const int32_t *pl = static_cast<const int32_t *>(pExtra);
    const int nFields = dwType == VXAUD_OPUS ? 10 : 3;
    std::string s;
    for (int i = 0; i < nFields; i++) {
        s += (i > 0 ? "," : "") + std::to_string(pl[i]);
    }
    return s;
}
}  // namespace

SCRIPT_API int AudEncOpen(void **ppHandle, TAudEncParam *ptParam, void *pArg)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.nOpens++;
    const int nId = t.nNextHandle++;
    const bool bFail = t.nOpens == t.nFailOpenAt || ptParam->u32CodecType == VXAUD_NONE;
    Note(t, "encopen %d size=%u type=%u ch=%d bits=%d rate=%d bitrate=%d length=%d reserved=%d arg=%d extra=%s%s",
         nId, ptParam->u32Size, ptParam->u32CodecType, ptParam->l32Channels, ptParam->l32BitWidth,
         ptParam->l32SampleRate, ptParam->l32BitRate, ptParam->l32FrameSamples, ptParam->l32Reserved,
         static_cast<int>(reinterpret_cast<uintptr_t>(pArg)), ExtraText(ptParam->u32CodecType, ptParam->pExtra).c_str(),
         bFail ? " failed" : "");
    if (bFail) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    *ppHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(nId));
    return 0;
}

SCRIPT_API int AudEncProcess(void *hHandle, TAudEncInput *ptIn, TAudEncOutput *ptOut)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    Note(t, "encode %d size=%u len=%u cap=%u out=%u extra=%s", Id(hHandle), ptIn->u32Size, ptIn->u32InLen,
         ptIn->u32OutCap, ptOut->u32Size, ExtraText(VXAUD_AMR, ptIn->pExtra).c_str());
    if (Id(hHandle) == t.nFailDecodeOn) {
        return static_cast<int>(VXAUD_ERR_ENCODE);
    }
    const uint32_t dwOut = ptIn->u32InLen / 4;
    for (uint32_t i = 0; i < dwOut && i < ptIn->u32OutCap; i++) {
        ptIn->pu8Out[i] = ptIn->pu8In[i * 4];
    }
    ptOut->u32OutLen = dwOut;
    return 0;
}

SCRIPT_API int AudEncClose(void *hHandle)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    const bool bFail = Id(hHandle) == t.nFailCloseOn;
    Note(t, "encclose %d%s", Id(hHandle), bFail ? " failed" : "");
    return bFail ? static_cast<int>(VXAUD_ERR_ARGUMENT) : 0;
}

// The test's side.
SCRIPT_API void ScriptReset(void)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.sCalls.clear();
    t.nNextHandle = 1;
    t.nOpens = 0;
    t.nFailOpenAt = 0;
    t.nFailDecodeOn = 0;
    t.nFailCloseOn = 0;
    t.bHold = false;
    t.nEntered = 0;
    t.nReleased = 0;
    t.tCond.notify_all();
}

SCRIPT_API void ScriptFail(int nOpenAt, int nDecodeOn, int nCloseOn)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.nFailOpenAt = nOpenAt;
    t.nFailDecodeOn = nDecodeOn;
    t.nFailCloseOn = nCloseOn;
}

// While held, the n-th decode returns only once n decodes have been released.
SCRIPT_API void ScriptHold(int bHold)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.bHold = bHold != 0;
    t.tCond.notify_all();
}

SCRIPT_API void ScriptRelease(int n)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    t.nReleased += n;
    t.tCond.notify_all();
}

// 1 once n decodes have begun, 0 after nMs.
SCRIPT_API int ScriptWaitEntered(int n, int nMs)
{
    TScript &t = Script();
    std::unique_lock<std::mutex> g(t.tLock);
    return t.tCond.wait_for(g, std::chrono::milliseconds(nMs), [&] { return t.nEntered >= n; }) ? 1 : 0;
}

// The calls so far, one a line; they are taken.
SCRIPT_API int ScriptTakeCalls(char *pBuf, int nCapacity)
{
    TScript &t = Script();
    std::lock_guard<std::mutex> g(t.tLock);
    const int n = static_cast<int>(t.sCalls.size());
    snprintf(pBuf, static_cast<size_t>(nCapacity), "%s", t.sCalls.c_str());
    t.sCalls.clear();
    return n;
}
