// The capture module's manager: the checks and completion of the encoder
// parameters, the processing switches and the flat exported calls.
#include <atomic>
#include <initializer_list>
#include <new>

#include "audio/capture/vxacapi.h"
#include "audio/decode/admedia.h"
#include "audio/decode/audversion.h"
#include "audio/play/vxapapi.h"
#include "core/api/rdxengine.h"
#include "core/dllmanage/dllmanage.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"

namespace {
const int kAcBuild = 3902;
const char kAcModuleName[] = "vxaudiocapture";
// Bounds only the PCM frame length; the other media types are held by the tenth-of-a-second check
// in ACMgrOpenAudioRecord.
const uint32_t kMaxFrameBytes = 32768;

std::atomic<bool> g_bAcStarted{false};
// Follows stream 0 only: 1 after a successful open, 0 from the moment a close or a new open
// begins.
std::atomic<int> g_bAcOpen{0};

// Closes the streams when the library is unloaded, or at exit. Made with the
// streams, after the statics of everything they use, so it goes first.
struct TStreamCloser {
    TACStream *p;
    ~TStreamCloser()
    {
        // The array pointer is null when the allocation failed, hence the test in the loop
        // condition.
        for (int i = 0; p != nullptr && i < VXAC_STREAMS; i++) {
            ACStreamClose(&p[i]);
        }
    }
};

// Never freed: a capture thread must not outlive what it uses, so the
// streams are closed but kept.
TACStream *Streams()
{
    // Both statics are made once, on the first call, and in this order because the closer takes
    // the pointer. A failed allocation is kept as null and not tried again.
    static TACStream *s_apStream = new (std::nothrow) TACStream[VXAC_STREAMS];
    static TStreamCloser s_tCloser{s_apStream};
    return s_apStream;
}

// Gate of the exported calls: the flag is read once, before fn runs, and no lock is held, so a
// VXAC_Cleanup meanwhile does not wait for fn.
template <class F>
int AcStarted(F fn)
{
    return g_bAcStarted.load() ? fn() : VXAC_ERR_NOT_STARTED;
}

bool IsCompletedRate(uint32_t dwRate)
{
    for (uint32_t dw : {8000u, 12000u, 16000u, 24000u, 32000u, 44100u, 48000u}) {
        if (dw == dwRate) {
            return true;
        }
    }
    return false;
}

// The parameter record completed by media type, on the caller's copy.
void CompleteParam(TACEncParam *pt)
{
    // In this record wHeight carries the sampling rate, wWidth the bits per sample and wFrameRate
    // the channel count. Rate and channels must be settled before the frame length, which is
    // computed from them.
    const uint32_t dwMedia = pt->dwPicFormat;
    if (pt->wFrameRate != 1 && pt->wFrameRate != 2) {
        pt->wFrameRate = dwMedia == AUD_MEDIA_AACLC ? 2 : 1;
    }
    if (!IsCompletedRate(pt->wHeight)) {
        pt->wHeight = dwMedia == AUD_MEDIA_G722 ? 16000
                      : dwMedia == AUD_MEDIA_G7221C || dwMedia == AUD_MEDIA_AACLC ? 32000
                                                                                   : 8000;
    }
    if (pt->wWidth != 8 && pt->wWidth != 16 && pt->wWidth != 32) {
        pt->wWidth = 16;
    }
    // The encoders' frames, counted in 16-bit samples.
    const uint32_t dwFrame = ACEncFrameBytes(dwMedia, 16, pt->wFrameRate, pt->wHeight);
    // Zero means no fixed frame for this media type; the caller's dwDataLen then stands.
    if (dwFrame != 0) {
        pt->dwDataLen = dwFrame;
    }
    if (dwMedia == AC_MEDIA_PCM && (pt->dwDataLen == 0 || pt->dwDataLen > kMaxFrameBytes)) {
        // Ten milliseconds of sound: bits per second divided by 8 and by 100. 8000 Hz, 16 bits,
        // mono gives 8000 * 16 * 1 / 800 = 160 bytes.
        pt->dwDataLen = (uint32_t)pt->wHeight * pt->wWidth * pt->wFrameRate / 800;
    }
}

// The bitrates each codec takes (units of 10 bit/s); AAC-LC and Opus have rules of their own.
struct TBitrateRule {
    uint32_t dwMedia;
    // Printf format with exactly one %d, which receives the bitrate.
    const char *szFailed;
    std::initializer_list<uint32_t> adwFits;
};
// Multiply by 10 for bit/s: 6400 is 64 kbit/s and 475 is 4.75 kbit/s. A media type may have one
// row only, as the search in BitrateFits keeps the result of the last match.
const TBitrateRule kBitrateRules[] = {
    {AUD_MEDIA_PCMU, "PCMA bitrate invalid %d\n", {6400}},
    {AUD_MEDIA_PCMA, "PCMA bitrate invalid %d\n", {6400}},
    {AUD_MEDIA_ADPCM, "ADPCM bitrate invalid %d\n", {4000}},
    {AUD_MEDIA_G722, "G722 bitrate invalid %d\n", {6400}},
    {AUD_MEDIA_G728, "G728 bitrate invalid %d\n", {1600}},
    {AUD_MEDIA_G7221C, "G7221C bitrate invalid %d\n", {2400, 3200, 4800}},
    {AUD_MEDIA_AMR, "AMR bitrate invalid %d\n", {475, 515, 590, 670, 740, 795, 1020, 1220}},
    {AUD_MEDIA_G726_16, "G726_16 bitrate invalid %d\n", {1600}},
    {AUD_MEDIA_G726_24, "G726_24 bitrate invalid %d\n", {2400}},
    {AUD_MEDIA_G726_32, "G726_32 bitrate invalid %d\n", {3200}},
    {AUD_MEDIA_G726_40, "G726_40 bitrate invalid %d\n", {4000}},
};

bool Fits(uint32_t dwRate, const TBitrateRule &t)
{
    for (uint32_t dw : t.adwFits) {
        if (dw == dwRate) {
            return true;
        }
    }
    return false;
}

// Whether the bitrate (units of 10 bit/s) suits the media type; a refusal is logged.
bool BitrateFits(const TACEncParam &t)
{
    const uint32_t dwRate = t.wAudBitrate;
    // Zero means no bitrate was asked for, and it passes for every media type.
    if (dwRate == 0) {
        return true;
    }
    const char *szFailed = nullptr;
    bool bKnown = false;
    for (const TBitrateRule &tRule : kBitrateRules) {
        if (tRule.dwMedia == t.dwPicFormat) {
            bKnown = true;
            szFailed = Fits(dwRate, tRule) ? nullptr : tRule.szFailed;
        }
    }
    if (t.dwPicFormat == AUD_MEDIA_AACLC) {
        bKnown = true;
        // One bitrate per sampling rate: 16000 Hz takes 4800, 32000 Hz 7200, 48000 Hz 12800. At
        // another rate dwWant is 0 and any bitrate passes. It reads wHeight, so the record must be
        // completed first.
        const uint32_t dwWant = t.wHeight == 16000 ? 4800 : t.wHeight == 32000 ? 7200 : t.wHeight == 48000 ? 12800 : 0;
        szFailed = dwWant == 0 || dwRate == dwWant ? nullptr : "AACLC bitrate invalid %d\n";
    } else if (t.dwPicFormat == AUD_MEDIA_OPUS) {
        bKnown = true;
        // 6 to 510 kbit/s, both ends included.
        szFailed = dwRate >= 600 && dwRate <= 51000 ? nullptr : "OPUS bitrate invalid %d\n";
    }
    // A media type without a rule is noted in the log but not refused.
    if (!bKnown) {
        RdxPrintLog(RDX_LOG_INFO, AC_LOG_MODULE, "audio enc type invalid \n");
        return true;
    }
    if (szFailed != nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, szFailed, (int)dwRate);
        return false;
    }
    return true;
}

} // namespace

int VXAC_IsStarted(void)
{
    return g_bAcStarted.load() ? 1 : 0;
}

// Creates the streams on first use. Null stands for a bad index as well as for failed memory, so
// callers choose the error themselves.
TACStream *ACMgrStream(int nStream)
{
    TACStream *p = Streams();
    return p != nullptr && nStream >= 0 && nStream < VXAC_STREAMS ? &p[nStream] : nullptr;
}

// Opens stream 0, replacing a capture that is already open. The checks all come before the stream
// is touched, so a call with refused parameters leaves a running capture as it was.
int ACMgrOpenAudioRecord(int *pnHandle, PFACCapCallBack pfCallBack, TACEncParam *pParam, void *pContext,
                         const char *szCapDeviceId, const char *szRenDeviceId)
{
    if (pnHandle == nullptr) {
        return VXAC_ERR_NULL_HANDLE;
    }
    if (pfCallBack == nullptr || pParam == nullptr) {
        return VXAC_ERR_NULL;
    }
    // CompleteParam would keep these two rates, since IsCompletedRate lists them, so they are
    // refused here.
    if (pParam->wHeight == 12000 || pParam->wHeight == 24000) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "Unsupport SampleRate :%d\n", pParam->wHeight);
        return VXAC_ERR_PARAM;
    }
    if (pParam->wWidth != 16 || pParam->wFrameRate != 1) {
        RdxPrintLog(RDX_LOG_WARN, AC_LOG_MODULE, "intput enc param error ! bitwidth:%d,channel:%d\n", pParam->wWidth,
                    pParam->wFrameRate);
        // Written to the caller's own record, which therefore comes back with 16 bits. The channel
        // count is only warned about: 2 stays 2, and another value is completed in the copy below.
        pParam->wWidth = 16;
    }
    TACEncParam tParam = *pParam;
    CompleteParam(&tParam);
    const uint32_t dwSample = ACSampleBytes(tParam.wWidth, tParam.wFrameRate);
    // A frame must be whole samples and last no more than 100 ms: at 16000 Hz with 2-byte samples
    // the limit is 16000 * 2 / 10 = 3200 bytes.
    const uint64_t qwTenthSecond = (uint64_t)tParam.wHeight * dwSample / 10;
    if (tParam.dwDataLen % dwSample != 0 || tParam.dwDataLen > qwTenthSecond) {
        return VXAC_ERR_PARAM;
    }
    if (!BitrateFits(tParam)) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "input enc param bitrate invalid %d\n", tParam.wAudBitrate);
        return VXAC_ERR_PARAM;
    }
    TACStream *pt = ACMgrStream(0);
    if (pt == nullptr) {
        return AC_ERR_NO_MEMORY;
    }
    // Lowered before the close, so that ACMgrIsOpen reports 0 during the change and also after a
    // failed open.
    g_bAcOpen = 0;
    ACStreamClose(pt);
    const int nRet = ACStreamOpen(&tParam, pt, pfCallBack, pContext, szCapDeviceId, szRenDeviceId);
    if (nRet != 0) {
        // The stream is closed again after a failed open, and the error of the open, not of the
        // close, goes to the caller. The handle is left unwritten.
        ACStreamClose(pt);
        return nRet;
    }
    g_bAcOpen = 1;
    *pnHandle = 0;
    return 0;
}

int ACMgrCloseAudioRecord(void)
{
    TACStream *pt = ACMgrStream(0);
    g_bAcOpen = 0;
    return pt != nullptr ? ACStreamClose(pt) : 0;
}

// Unlike the mute, volume and close calls, which work on stream 0, this one takes any stream
// index.
int ACMgrSetAudioCapProcess(int nStream, int bSavePcm, int nEnableAGC, uint32_t dwAGCLevel, int bEnableSPE,
                            uint32_t dwSPELevel, int bAEC)
{
    TACStream *pt = ACMgrStream(nStream);
    if (pt == nullptr) {
        return VXAC_ERR_STREAM;
    }
    ACStreamSetProcess(pt, bSavePcm, nEnableAGC, (int)dwAGCLevel, bEnableSPE, (int)dwSPELevel, bAEC);
    return 0;
}

int ACMgrIsOpen(void)
{
    return g_bAcOpen.load();
}

int ACMgrGetMute(void)
{
    TACStream *pt = ACMgrStream(0);
    return pt != nullptr ? pt->bMute.load() : 0;
}

// Without streams the volume reads as full scale, while the mute above reads as off.
int ACMgrGetVolume(void)
{
    TACStream *pt = ACMgrStream(0);
    return pt != nullptr ? pt->nVolume.load() : AC_FULL_SCALE;
}

int ACMgrSetMute(int bMute)
{
    TACStream *pt = ACMgrStream(0);
    if (pt != nullptr) {
        pt->bMute = bMute;
    }
    return 0;
}

int ACMgrSetVolume(int nScale)
{
    TACStream *pt = ACMgrStream(0);
    if (pt != nullptr) {
        pt->nVolume = nScale;
    }
    return 0;
}

int VXAC_Startup(void)
{
    bool bExpected = false;
    // The exchange lets just one of several simultaneous callers through; the others get
    // VXAC_ERR_STARTED. Starts are not counted, so a single VXAC_Cleanup ends the module for all
    // users.
    if (!g_bAcStarted.compare_exchange_strong(bExpected, true)) {
        return VXAC_ERR_STARTED;
    }
    ACSetDumpDir(RdxModuleDir().c_str());
    // Without the engine's start-up the processing library's folder is not
    // known yet; it is the engine's.
    if (GetDllManageDirectory().empty()) {
        Dll_StartUp(RdxModuleHandle());
    }
    return 0;
}

// Only lowers the flag and closes no stream. Afterwards VXAC_CloseAudioRecord answers
// VXAC_ERR_NOT_STARTED, so a recording has to be closed before this call.
int VXAC_Cleanup(void)
{
    return AcStarted([] {
        g_bAcStarted = false;
        return 0;
    });
}

int VXAC_OpenAudioRecord(PFACCapCallBack pfCallBack, TACEncParam *pParam, void *pContext, int *pnHandle,
                         const char *szCapDeviceId, const char *szRenDeviceId)
{
    return AcStarted([=] {
        // The manager refuses a null handle pointer, whereas here pnHandle may be null; the local
        // takes the handle, and the caller's variable is written only on success.
        int nHandle = -1;
        const int nRet = ACMgrOpenAudioRecord(&nHandle, pfCallBack, pParam, pContext, szCapDeviceId, szRenDeviceId);
        if (nRet == 0 && pnHandle != nullptr) {
            *pnHandle = nHandle;
        }
        return nRet;
    });
}

int VXAC_CloseAudioRecord(void)
{
    return AcStarted([] { return ACMgrCloseAudioRecord(); });
}

int VXAC_SetAudioCapProcess(int nEnableAGC, uint32_t dwAGCLevel, int bEnableSPE, uint32_t dwSPELevel, int bAEC,
                            int bSavePcm)
{
    // The order of arguments differs between the two calls: bSavePcm is last here but comes right
    // after the stream index in the manager.
    return AcStarted(
        [=] { return ACMgrSetAudioCapProcess(0, bSavePcm, nEnableAGC, dwAGCLevel, bEnableSPE, dwSPELevel, bAEC); });
}

int VXAC_SetAudioCapMute(int bMute)
{
    return AcStarted([bMute] { return ACMgrSetMute(bMute); });
}

int VXAC_GetAudioCapMute(void)
{
    return AcStarted([] { return ACMgrGetMute(); });
}

int VXAC_SetAudioCapVolume(int nScale)
{
    return AcStarted([nScale] { return ACMgrSetVolume(nScale); });
}

int VXAC_GetAudioCapVolume(void)
{
    return AcStarted([] { return ACMgrGetVolume(); });
}

// Changes nothing; it only reports whether the module is started.
int VXAC_SetAudioRecScaling(void)
{
    return AcStarted([] { return 0; });
}

// Not the counterpart of the setter above: it hands on the playback module's result and does not
// ask whether capture is started.
int VXAC_GetAudioRecScaling(void)
{
    return VXAP_AdjustWaveAudio();
}

int VXAC_GetVersionEx(char *pBuf, int *pnLen)
{
    return AudGetVersionEx(kAcModuleName, kAcBuild, pBuf, pnLen);
}
