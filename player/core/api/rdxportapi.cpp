// The exported calls on a play port, one line each: its descriptor (name,
// argument names for the log, flags), its failure value and the port's
// operation it runs. rdxportcall.h gives every line the same enter and quit
// lines, port lock and port check; a call's own checks sit in its operation.
#include "core/api/rdxportcall.h"
#include "core/proxy/vxdevproxy.h"
#include "audio/capture/vxacapi.h"
#include "rdxplay.h"
#include "video/player/vxvpapi.h"

namespace {
using P = IDevProxy *;

// Counting queries and the error query fail with their own values.
const int kNoCount = -1;
// The last-error query has a failure value of its own: a port that is not registered has no proxy
// to ask, so the call itself answers with this code.
const int kNoPortError = PLAYVX_ERR_NO_PORT;

// The interface's own last error, for checks the API makes itself.
int Refuse(P p, int nCode)
{
    // Keeps the reason in the proxy and returns 0, so a check can end with "return Refuse(...)"
    // and have the exported call fail in the same step. It needs a valid proxy, so it serves
    // checks that run after the port has been found.
    p->m_nLastError = nCode;
    return 0;
}

// The modules' order of checks; the first module out of range refuses the call.
int CheckModuConfig(P p, int nPort, int nModules, const PLAYVX_MODU_CONFIG *pt)
{
    static const char *const kName = "PLAYVX_SetModuConfig";
    int nBad = -1;
    // This pointer, not nBad, tells whether a rule was broken. The start value -1 of nBad is also
    // a possible bad value: nDenoise = -1 with its bit set is refused with nBad still reading -1.
    const char *szRule = nullptr;
    // A field is looked at only when its bit is set in nModules, so the caller may leave the
    // fields of unselected modules unfilled. With the denoise bit alone, nDenoise 255 passes, 256
    // is refused, and nFrc may hold anything.
    if ((nModules & PLAYVX_MODU_DENOISE) != 0 && (pt->nDenoise < 0 || pt->nDenoise > 255)) {
        nBad = pt->nDenoise, szRule = "denoise level[0,255]";
    } else if ((nModules & PLAYVX_MODU_FRC) != 0 && pt->nFrc != 1 && pt->nFrc != 2) {
        // Here 0 is no neutral value: only 1 and 2 pass, so a zeroed configuration with the FRC
        // bit set is refused. The enable flag is not passed to this function, so the rule holds
        // just as much when the module is being switched off. The stabilise check below works the
        // same way.
        nBad = pt->nFrc, szRule = "frc[cpu or gpu]";
    } else if ((nModules & PLAYVX_MODU_STABILISE) != 0 && pt->nStabilise != 1 && pt->nStabilise != 2) {
        nBad = pt->nStabilise, szRule = "stab[UPSCALE or BOXING]";
    } else if ((nModules & PLAYVX_MODU_SHARPEN) != 0 && (pt->nSharpen < 0 || pt->nSharpen > 255)) {
        nBad = pt->nSharpen, szRule = "sharp level[0,255]";
    }
    // No rule was broken. The last error is left as it was; a good configuration does not clear an
    // older code.
    if (szRule == nullptr) {
        return 1;
    }
    // One log line serves the four checks: the full module mask, the text of the broken rule and
    // the value that broke it. Because the checks form one else-if chain, a call with two bad
    // fields reports just the earlier one.
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> modu: 0x%x; %s %d", nPort, kName, nModules, szRule, nBad);
    return Refuse(p, PLAYVX_ERR_BAD_VALUE);
}

// Shared by the operations that need an output or configuration pointer. The exported name is
// passed in because the log line should name the call the user made, not this helper. Returns 0
// and leaves PLAYVX_ERR_NULL as the port's last error.
int NullPointer(P p, int nPort, const char *szName)
{
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> point null", nPort, szName);
    return Refuse(p, PLAYVX_ERR_NULL);
}

// Opens the record and gives the proxy its data pointer, size and frame number. Both refusals here
// return 0 and write a log line but do not set the port's last error, unlike those that go through
// Refuse.
int InputStream(P p, int nPort, tagRawData *pt)
{
    static const char *const kName = "PLAYVX_InputStreamData";
    // Has to come first, since the media check, the debug line and the call to the proxy all read
    // through pt.
    if (pt == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> pVData NULL", nPort, kName);
        return 0;
    }
    // The media type is tested only for the engine's own kind of port. Adapter and GAT669 ports
    // get the data whatever byMediaType says, and the type itself is not handed on to them.
    if (RdxOwnKind(p) != nullptr && pt->byMediaType != RDX_MEDIA_PS) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> MediaEnc: %d", nPort, kName, pt->byMediaType);
        return 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]input stream,data:%p,len:%d frameID;%d!", nPort,
                static_cast<void *>(pt->pData), static_cast<int>(pt->dwDataSize), static_cast<int>(pt->dwFrameID));
    return p->InputStreamData(pt->pData, static_cast<int>(pt->dwDataSize), static_cast<int>(pt->dwFrameID));
}

// Slot 28 with a value the kind may leave alone.
int BufferRemain(P p, int nType, bool bValueOnFailure)
{
    // Starts at 0 because the proxy may return without writing it; the caller then gets 0 and not
    // an undefined number.
    int nValue = 0;
    const int nRet = p->GetSourceBufferRemain(nType, &nValue);
    // The condition reads as (nRet != 0 || bValueOnFailure). If the proxy fails and leaves nValue
    // alone, true gives 0 and false gives -1; if it succeeds, both give nValue.
    return nRet != 0 || bValueOnFailure ? nValue : kNoCount;
}

// The capture state of the process: 34 without a capture open, 4013 when the
// capture module is not started, else the value and 1.
int CaptureValue(P p, int nPort, const char *szName, int *pnValue, int (*pfValue)(void))
{
    // A null pointer is the one failure here that also sets the port's last error. The two state
    // codes below are returned directly, and since they are not zero, success has to be recognised
    // as exactly 1.
    if (pnValue == nullptr) {
        return NullPointer(p, nPort, szName);
    }
    // Tested before the module's start state, so when no capture is open the answer is this code
    // even if the module is not started either. The getter in pfValue runs only after both tests,
    // and *pnValue stays untouched when one of them fails.
    if (!ACMgrIsOpen()) {
        return PLAYVX_ERR_NOT_SUPPORTED;
    }
    if (!VXAC_IsStarted()) {
        return VXAC_ERR_NOT_STARTED;
    }
    *pnValue = pfValue();
    return 1;
}

// The switches by name; the dump switch stays as the debug command set it.
int CaptureProcess(int bNoise, int nNoiseLevel, int bGain, int nGainLevel, int bEcho)
{
    if (!ACMgrIsOpen()) {
        return PLAYVX_ERR_NOT_SUPPORTED;
    }
    // The stream is asked for only while the module is started; otherwise pt becomes null and the
    // call ends with 0. That differs from CaptureValue, which reports the same state with a code
    // of its own.
    const TACStream *pt = VXAC_IsStarted() ? ACMgrStream(0) : nullptr;
    if (pt == nullptr) {
        return 0;
    }
    // Mind the argument order: the manager takes gain before noise, while this function takes
    // noise before gain. Each switch is followed by its level, and the current bSavePcm is passed
    // back so that setting the others does not change it. The manager reports success as 0, which
    // is turned into the API's 1.
    return ACMgrSetAudioCapProcess(0, pt->bSavePcm, bGain, (uint32_t)nGainLevel, bNoise, (uint32_t)nNoiseLevel,
                                   bEcho) == 0
               ? 1
               : 0;
}

// Used in place of the interface's method of the same name to add the timestamp restart. The
// result is that of the buffer reset alone; the timestamps restart whether or not it succeeded.
int ResetBuffer(P p, int nType)
{
    const int nRet = p->ResetBuffer(nType);
    // The timestamps start again with the emptied buffer: video for 1, audio for 2.
    if (nType == 1 || nType == 2) {
        // The two operations count media differently: buffer type 1 becomes timestamp index 0 and
        // type 2 becomes index 1. Any other type empties its buffer without touching a timestamp.
        p->ResetTimeStamp(nType - 1);
    }
    return nRet;
}
}  // namespace

// Gives the engine's own class, or null for a null proxy or another kind of port. The owner marker
// is compared first, so the cast is not tried on objects made by an adapter library, whose marker
// is that library's handle. The marker is set before the port is registered, so a proxy found
// through the table already carries it.
CVXDevProxy *RdxOwnKind(IDevProxy *p)
{
    return p != nullptr && p->m_dwOwner == RDX_OWNER_OWN ? dynamic_cast<CVXDevProxy *>(p) : nullptr;
}

namespace rdxcall {
void LogOwnOnly(int nPort, const char *szName)
{
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> only vexa supportted", nPort, szName);
}

void LogNoPort(int nPort, const char *szText)
{
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]%s", nPort, szText);
}
}  // namespace rdxcall

// ---- Without a port ----

int PLAYVX_SetDrawMode(int nMode)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_SetDrawMode mode:%d ", nMode);
    // The mode belongs to no port, so there is no port lock, no port check and no last error to
    // set; a failure shows only in the log and the result.
    const int nRet = VXVP_SetDrawMode(nMode);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> failed, ret %d ", "CVXDevProxy_SetDrawMode", nRet);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_SetDrawMode mode:%d ", nMode);
    // The renderer's convention is the reverse of this API's: its 0 means success and becomes 1,
    // any other value becomes 0. The quit line above is written in both cases.
    return nRet == 0 ? 1 : 0;
}

// Both arguments are ignored: the answer is 1 for any port number, registered or not, and no state
// changes.
int PLAYVX_EnableCapAEC(int, int)
{
    return 1;
}

// The second argument is ignored and the answer is 0 for any port. Taking the lock still has an
// effect: the call waits until another one holding this port's lock has finished.
int PLAYVX_EnableAec(int nPort, int)
{
    CFuncLock tLock(nPort);
    return 0;
}

// ---- Port calls: one line each ----

// The port's kind and state
int PLAYVX_GetLastError(int n) { return RdxPortCall({"PLAYVX_GetLastError", "", RDX_CALL_QUIET}, kNoPortError, n, &IDevProxy::GetLastError); }
// Fails with -1 so that a length of 0 stays a real answer. The same holds for the other calls that
// use kNoCount.
int PLAYVX_GetFileHeadLen(int n) { return RdxPortCall({"PLAYVX_GetFileHeadLen", "", RDX_CALL_QUIET}, kNoCount, n, &IDevProxy::GetFileHeadLen); }

// Streams, play and stop
int PLAYVX_OpenStream(int n, void *pHead, int nHeadLen, int nBufLen)
{
    // The operation is a lambda because its log line needs the port number, which the proxy's
    // method does not receive; hence the capture of n. It is handed the proxy, so this line
    // appears only once the port has been found.
    return RdxPortCall({"PLAYVX_OpenStream", "head,headlen,buflen", 0, "open stream failed!"}, 0, n, [n](P p, void *h, int l, int b) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]open stream,head:%p,headlen:%d,buflen:%d!", n, h, l, b);
        return p->OpenStream(h, l, b);
    }, pHead, nHeadLen, nBufLen);
}
// A mode of 2, for example, returns 0 with the port's last error unchanged, so that error does not
// explain the refusal.
int PLAYVX_SetStreamMode(int n, int nMode)
{
    // Refused before anything else, port and log included.
    return nMode != 0 && nMode != 1 ? 0 : RdxPortCall({"PLAYVX_SetStreamMode", "mode"}, 0, n, &IDevProxy::SetStreamMode, nMode);
}
int PLAYVX_CloseStream(int n) { return RdxPortCall({"PLAYVX_CloseStream", ""}, 0, n, &IDevProxy::StopStream); }
// A null path is refused before the port is looked up and leaves no last error. An empty path is
// not null and goes on to StartFile.
int PLAYVX_OpenFile(int n, const char *szPath) { return szPath == nullptr ? 0 : RdxPortCall({"PLAYVX_OpenFile", "path"}, 0, n, &IDevProxy::StartFile, szPath); }
int PLAYVX_CloseFile(int n) { return RdxPortCall({"PLAYVX_CloseFile", ""}, 0, n, &IDevProxy::StopFile); }
int PLAYVX_SetPlayTime(int n, int nMs) { return RdxPortCall({"PLAYVX_SetPlayTime", "time"}, 0, n, &IDevProxy::SetPlayTime, nMs); }
int PLAYVX_SetPlayPos(int n, float fPos) { return RdxPortCall({"PLAYVX_SetPlayPos", "pos"}, 0, n, &IDevProxy::SetPlayPos, fPos); }
int PLAYVX_GetTotalFrameNum(int n) { return RdxPortCall({"PLAYVX_GetTotalFrameNum", ""}, kNoCount, n, &IDevProxy::GetTotalFrameNum); }
int PLAYVX_GetTotalTime(int n) { return RdxPortCall({"PLAYVX_GetTotalTime", ""}, kNoCount, n, &IDevProxy::GetTotalTime); }
int PLAYVX_GetKeyFramePos(int n, int nValue, int nType, void *pOut) { return RdxPortCall({"PLAYVX_GetKeyFramePos", "value,type,out"}, 0, n, &IDevProxy::GetKeyFramePos, nValue, nType, pOut); }
int PLAYVX_GetNextKeyFramePos(int n, int nValue, int nType, void *pOut) { return RdxPortCall({"PLAYVX_GetNextKeyFramePos", "value,type,out"}, 0, n, &IDevProxy::GetNextKeyFramePos, nValue, nType, pOut); }
// The failure value is a float like the result, and negative so that it differs from a position of
// 0 at the start.
float PLAYVX_GetPlayPos(int n) { return RdxPortCall({"PLAYVX_GetPlayPos", ""}, -1.0f, n, &IDevProxy::GetPlayPos); }
int PLAYVX_StartLocalRecordExt(int n, const char *szName, int nType, int nStreamType, int nLimitKB, int bFirstVideo) { return RdxPortCall({"PLAYVX_StartLocalRecordExt", "filename,recordtype,streamtype,filesize,firstvideo"}, 0, n, &IDevProxy::StartLocalRecordExt, szName, nType, nStreamType, nLimitKB, bFirstVideo); }
// The short form of PLAYVX_StartLocalRecordExt with fixed settings: record type 0, stream type 0,
// size -1 and first-video 0. The lambda leaves its int unnamed because nType does not influence
// the recording; it is passed along to match the argument names in the descriptor.
int PLAYVX_StartLocalRecord(int n, const char *szName, int nType) { return RdxPortCall({"PLAYVX_StartLocalRecord", "filename,type"}, 0, n, [](P p, const char *s, int) { return p->StartLocalRecordExt(s, 0, 0, -1, 0); }, szName, nType); }
int PLAYVX_StopLocalRecord(int n) { return RdxPortCall({"PLAYVX_StopLocalRecord", ""}, 0, n, &IDevProxy::StopLocalRecord); }
int PLAYVX_ConfigReEncode(int n, void *pRecord, int nType) { return RdxPortCall({"PLAYVX_ConfigReEncode", "param,type"}, 0, n, &IDevProxy::ConfigReEncode, pRecord, nType); }
int PLAYVX_Play(int n, RDX_HWND hWnd) { return RdxPortCall({"PLAYVX_Play", "hwnd"}, 0, n, &IDevProxy::PlayWndStart, hWnd); }
int PLAYVX_Stop(int n) { return RdxPortCall({"PLAYVX_Stop", ""}, 0, n, &IDevProxy::PlayWndStop); }
int PLAYVX_CachedDataTime(int n, int nTimeLen, int nBufLen) { return RdxPortCall({"PLAYVX_CachedDataTime", "timelen,buflen"}, 0, n, &IDevProxy::CachedDataTime, nTimeLen, nBufLen); }

// Input
int PLAYVX_InputStreamData(int n, tagRawData *pt) { return RdxPortCall({"PLAYVX_InputStreamData", "", RDX_CALL_QUIET}, 0, n, [n](P p, tagRawData *f) { return InputStream(p, n, f); }, pt); }
// Unlike PLAYVX_InputStreamData, this hands the record over whole and unchecked, null included, so
// its fields are for the proxy's operation to examine.
int PLAYVX_InputVideoData(int n, tagRawData *pt) { return RdxPortCall({"PLAYVX_InputVideoData", "", RDX_CALL_QUIET}, 0, n, &IDevProxy::InputVideoData, pt); }
// The flag leaves out the port lock, so this input does not wait for another call on the port. In
// return nothing here holds off PLAYVX_FreePort: the caller has to keep the port open until the
// call returns.
int PLAYVX_InputVideoDataExt(int n, void *pa, void *pb) { return RdxPortCall({"PLAYVX_InputVideoDataExt", "", RDX_CALL_QUIET | RDX_CALL_UNLOCKED}, 0, n, &IDevProxy::InputVideoDataExt, pa, pb); }
int PLAYVX_InputAudioData(int n, tagRawData *pt) { return RdxPortCall({"PLAYVX_InputAudioData", "", RDX_CALL_QUIET}, 0, n, &IDevProxy::InputAudioData, pt); }
int PLAYVX_SetTSSampleRate(int n, int nType, int nRate) { return RdxPortCall({"PLAYVX_SetTSSampleRate", "mediatype,rate", RDX_CALL_OWN_SILENT}, 0, n, &IDevProxy::SetTSSampleRate, nType, nRate); }
int PLAYVX_NotifyRtpNTP(int n, int nId, int nRtp, int64_t llNtp) { return RdxPortCall({"PLAYVX_NotifyRtpNTP", "id,rtp,ntp"}, 0, n, &IDevProxy::NotifyRtpNTP, nId, nRtp, llNtp); }
// The cast is needed because the interface takes a non-const pointer. The exported call promises
// not to change the state record, so an implementation must only read it.
int PLAYVX_SetMrtcRecvState(int n, const PLAYVX_MRTC_RECV_STATE *pt) { return RdxPortCall({"PLAYVX_SetMrtcRecvState", "state"}, 0, n, [](P p, const PLAYVX_MRTC_RECV_STATE *s) { return p->SetMrtcRecvState(const_cast<PLAYVX_MRTC_RECV_STATE *>(s)); }, pt); }
int PLAYVX_SetAudioStream(int n, int nId) { return RdxPortCall({"PLAYVX_SetAudioStream", "streamid"}, 0, n, &IDevProxy::SetAudioStream, nId); }
int PLAYVX_SetDemuxAdpcm(int n, int nValue) { return RdxPortCall({"PLAYVX_SetDemuxAdpcm", "value"}, 0, n, &IDevProxy::SetDemuxAdpcm, nValue); }
int PLAYVX_GetDemuxAdpcm(int n, int *pnValue) { return RdxPortCall({"PLAYVX_GetDemuxAdpcm", "value"}, 0, n, &IDevProxy::GetDemuxAdpcm, pnValue); }

// Sound
int PLAYVX_PlaySound(int n) { return RdxPortCall({"PLAYVX_PlaySound", ""}, 0, n, &IDevProxy::PlaySound); }
int PLAYVX_PlaySoundEx(int n, const char **ppszDevices, int nCount) { return RdxPortCall({"PLAYVX_PlaySoundEx", "devices,count"}, 0, n, &IDevProxy::PlaySoundEx, ppszDevices, nCount); }
int PLAYVX_StopSound(int n) { return RdxPortCall({"PLAYVX_StopSound", ""}, 0, n, &IDevProxy::StopSound); }
int PLAYVX_SetAudioVolume(int n, int nVolume) { return RdxPortCall({"PLAYVX_SetAudioVolume", "volume"}, 0, n, &IDevProxy::SetAudioVolume, nVolume); }
int PLAYVX_GetAudioVolume(int n) { return RdxPortCall({"PLAYVX_GetAudioVolume", ""}, kNoCount, n, &IDevProxy::GetAudioVolume); }
int PLAYVX_SetAudioMutex(int n, int bMutex) { return RdxPortCall({"PLAYVX_SetAudioMutex", "mutex"}, 0, n, &IDevProxy::SetAudioMutex, bMutex); }
int PLAYVX_AdjustWaveAudio(int n, int nCoefficient) { return RdxPortCall({"PLAYVX_AdjustWaveAudio", "coefficient"}, 0, n, &IDevProxy::AdjustWaveAudio, nCoefficient); }
int PLAYVX_EnableMixerAudio(int n, int bEnable) { return RdxPortCall({"PLAYVX_EnableMixerAudio", "enable"}, 0, n, &IDevProxy::EnableMixerAudio, bEnable); }

// Capture
int PLAYVX_OpenCaptureAudio(int n, PFPLAYVXCapCallBack pf, __tVXFrameInfo *pt, void *pUser) { return pt == nullptr ? 0 : RdxPortCall({"PLAYVX_OpenCaptureAudio", "cb,param,user", RDX_CALL_OWN}, 0, n, [](P p, PFPLAYVXCapCallBack f, __tVXFrameInfo *r, void *u) { return RdxOwnKind(p)->OpenCatureAudio(f, r, u, nullptr, nullptr); }, pf, pt, pUser); }
// RdxOwnKind is used without a null test in the capture calls, which relies on RDX_CALL_OWN
// keeping other kinds of port out; dropping that flag would lead to a call through null. The
// version without Ex passes null for both device names.
int PLAYVX_OpenCaptureAudioEx(int n, PFPLAYVXCapCallBack pf, __tVXFrameInfo *pt, void *pUser, const char *szCap, const char *szRen) { return pt == nullptr ? 0 : RdxPortCall({"PLAYVX_OpenCaptureAudioEx", "cb,param,user,cap,ren", RDX_CALL_OWN}, 0, n, [](P p, PFPLAYVXCapCallBack f, __tVXFrameInfo *r, void *u, const char *c, const char *d) { return RdxOwnKind(p)->OpenCatureAudio(f, r, u, c, d); }, pf, pt, pUser, szCap, szRen); }
int PLAYVX_CloseCaptureAudio(int n) { return RdxPortCall({"PLAYVX_CloseCaptureAudio", "", RDX_CALL_OWN}, 0, n, [](P p) { return RdxOwnKind(p)->CloseCatureAudio(); }); }
int PLAYVX_SetAudCapMute(int n, int bMute) { return RdxPortCall({"PLAYVX_SetAudCapMute", "mute", RDX_CALL_OWN}, 0, n, [](P p, int b) { return RdxOwnKind(p)->SetAudioCapMute(b); }, bMute); }
int PLAYVX_SetAudCapVolume(int n, int nVolume) { return RdxPortCall({"PLAYVX_SetAudCapVolume", "volume", RDX_CALL_OWN}, 0, n, [](P p, int v) { return RdxOwnKind(p)->SetAudioCapVolume(v); }, nVolume); }
int PLAYVX_GetAudCapMute(int n, int *pnValue) { return RdxPortCall({"PLAYVX_GetAudCapMute", "value", RDX_CALL_OWN}, 0, n, [n](P p, int *v) { return CaptureValue(p, n, "PLAYVX_GetAudCapMute", v, ACMgrGetMute); }, pnValue); }
// The getter is passed as a function and not as a value, so the capture manager is asked only
// after CaptureValue has checked the pointer and the capture state.
int PLAYVX_GetAudCapVolume(int n, int *pnValue) { return RdxPortCall({"PLAYVX_GetAudCapVolume", "value", RDX_CALL_OWN}, 0, n, [n](P p, int *v) { return CaptureValue(p, n, "PLAYVX_GetAudCapVolume", v, ACMgrGetVolume); }, pnValue); }
// The proxy parameter has no name because the settings go to the process's capture stream 0, not
// to the port. The port serves only for the checks and the lock, so calls through two ports change
// the same stream.
int PLAYVX_SetAudCapProcess(int n, int bNoise, int nNoiseLevel, int bGain, int nGainLevel, int bEcho) { return RdxPortCall({"PLAYVX_SetAudCapProcess", "noise,noiselevel,gain,gainlevel,echo", RDX_CALL_OWN}, 0, n, [](P, int a, int b, int c, int d, int e) { return CaptureProcess(a, b, c, d, e); }, bNoise, nNoiseLevel, bGain, nGainLevel, bEcho); }

int PLAYVX_SyncToAudio(int n, int bSync, int nArg) { return RdxPortCall({"PLAYVX_SyncToAudio", "sync,arg"}, 0, n, &IDevProxy::SyncToAudio, bSync, nArg); }

// Decoding and its pace
int PLAYVX_SetDecodeDelay(int n, unsigned dwVideo, int nFast, unsigned dwAudio)
{
    // Refused before the port's lock; the audio play delay rides 360 ms above its start.
    if (dwVideo > PLAYVX_MAX_START_DELAY || dwAudio > PLAYVX_MAX_START_DELAY) {
        // The delays are unsigned, so a negative number from the caller is caught here too: -1
        // arrives as 4294967295 and is above the limit. Both have to pass; one bad delay leaves
        // the other unset as well.
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> delay %u/%u above %d", n, "PLAYVX_SetDecodeDelay", dwVideo, dwAudio, PLAYVX_MAX_START_DELAY);
        return 0;
    }
    return RdxPortCall({"PLAYVX_SetDecodeDelay", "video,fast,audio"}, 0, n, [](P p, unsigned v, int f, unsigned a) {
        // The last argument is derived and not chosen by the caller: an audio delay of 0 gives a
        // start of 0 and a play delay of 360.
        return p->SetDecodeDelay(static_cast<int>(v), f, static_cast<int>(a), static_cast<int>(a) + 360);
    }, dwVideo, nFast, dwAudio);
}
int PLAYVX_SetDecoderMode(int n, int nMode) { return RdxPortCall({"PLAYVX_SetDecoderMode", "mode"}, 0, n, &IDevProxy::SetDecoderMode, nMode); }
// PLAYVX_GetPort ends with this call for the engine's own kind of port and returns its result, so
// a change of the return value here also changes what opening a port reports.
int PLAYVX_EnableHwAcceleration(int n, int bEnable) { return RdxPortCall({"PLAYVX_EnableHwAcceleration", "enable"}, 0, n, &IDevProxy::EnableHwAcceleration, bEnable); }
int PLAYVX_SetDecodeFrameType(int n, int nType) { return RdxPortCall({"PLAYVX_SetDecodeFrameType", "type"}, 0, n, &IDevProxy::SetDecodeFrameType, nType); }
int PLAYVX_GetDecodeFrameType(int n, int *pnType) { return RdxPortCall({"PLAYVX_GetDecodeFrameType", "type"}, 0, n, &IDevProxy::GetDecodeFrameType, pnType); }
int PLAYVX_SetDecodeState(int n, int nType, const int32_t *pnValue) { return RdxPortCall({"PLAYVX_SetDecodeState", "type,value"}, 0, n, &IDevProxy::SetDecodeState, nType, pnValue); }
// This names the helper above, not the interface's method. Replacing it with the method pointer
// would still compile in meaning but lose the restart of the timestamps.
int PLAYVX_ResetBuffer(int n, int nType) { return RdxPortCall({"PLAYVX_ResetBuffer", "type"}, 0, n, ResetBuffer, nType); }
int PLAYVX_SetPlaySpeed(int n, int nSpeed) { return RdxPortCall({"PLAYVX_SetPlaySpeed", "speed"}, 0, n, &IDevProxy::SetPlaySpeed, nSpeed); }
int PLAYVX_Fast(int n) { return RdxPortCall({"PLAYVX_Fast", ""}, 0, n, &IDevProxy::Fast); }
int PLAYVX_Slow(int n) { return RdxPortCall({"PLAYVX_Slow", ""}, 0, n, &IDevProxy::Slow); }
int PLAYVX_Pause(int n, int bPause) { return RdxPortCall({"PLAYVX_Pause", "pause"}, 0, n, &IDevProxy::SetPlayPause, bPause); }
int PLAYVX_OneByOne(int n) { return RdxPortCall({"PLAYVX_OneByOne", ""}, 0, n, &IDevProxy::OneByOne); }
int PLAYVX_PlayOneBack(int n) { return RdxPortCall({"PLAYVX_PlayOneBack", ""}, 0, n, &IDevProxy::PlayOneBack); }
int PLAYVX_ReversePlay(int n, int bSet, int nTs, int bAll, int nMode) { return RdxPortCall({"PLAYVX_ReversePlay", "set,ts,allframes,streammode"}, 0, n, &IDevProxy::SetReversePlay, bSet, nTs, bAll, nMode); }
int PLAYVX_RevertPlay(int n) { return RdxPortCall({"PLAYVX_RevertPlay", ""}, 0, n, &IDevProxy::RevertPlay); }
int PLAYVX_Snapshot(int n, void *pArg) { return RdxPortCall({"PLAYVX_Snapshot", "arg"}, 0, n, &IDevProxy::Snapshot, pArg); }
int PLAYVX_SaveSnapshot(int n, const char *szPath, int nType) { return RdxPortCall({"PLAYVX_SaveSnapshot", "path,type"}, 0, n, &IDevProxy::SaveSnapshot, szPath, nType); }
int PLAYVX_GetBmp(int n, void *pBuffer, int nSize, int *pnOutSize) { return RdxPortCall({"PLAYVX_GetBmp", "buf,size,outsize"}, 0, n, &IDevProxy::GetBmp, pBuffer, nSize, pnOutSize); }
int PLAYVX_CatchResizePic(int n, const char *szPath, int nWidth, int nHeight, int nType) { return RdxPortCall({"PLAYVX_CatchResizePic", "path,width,height,type"}, 0, n, &IDevProxy::CatchResizePic, szPath, nWidth, nHeight, nType); }

// Figures
int PLAYVX_GetCurrentFrameRate(int n) { return RdxPortCall({"PLAYVX_GetCurrentFrameRate", ""}, kNoCount, n, &IDevProxy::GetCurrentFrameRate); }
int PLAYVX_GetPlayTime(int n) { return RdxPortCall({"PLAYVX_GetPlayTime", ""}, kNoCount, n, &IDevProxy::GetPlayTime); }
int PLAYVX_GetPlayedFrames(int n) { return RdxPortCall({"PLAYVX_GetPlayedFrames", ""}, kNoCount, n, &IDevProxy::GetPlayedFrames); }
// Asks for type 2 and takes the value even when the proxy reports failure, so a found port whose
// proxy writes nothing gives 0, while a port that is not registered gives -1.
int PLAYVX_GetSourceBufferRemain(int n) { return RdxPortCall({"PLAYVX_GetSourceBufferRemain", ""}, kNoCount, n, [](P p) { return BufferRemain(p, 2, true); }); }
// Here a failure of the proxy counts: it gives -1, the same answer as for a missing port, and the
// two cannot be told apart by the result.
int PLAYVX_GetSourceBufferRemainEx(int n, int nType) { return RdxPortCall({"PLAYVX_GetSourceBufferRemainEx", "type"}, kNoCount, n, [](P p, int t) { return BufferRemain(p, t, false); }, nType); }

// Callbacks
int PLAYVX_SetYUVDataCallback(int n, PFPLAYVXYuvCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetYUVDataCallback", "cb,user"}, 0, n, &IDevProxy::SetYUVDataCallback, pf, pUser, 0); }
// Runs the same operation as PLAYVX_SetYUVDataCallback. The last argument, 1 here and 0 there, is
// all that tells the proxy which of the two was called.
int PLAYVX_SetVisableCallback(int n, PFPLAYVXYuvCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetVisableCallback", "cb,user"}, 0, n, &IDevProxy::SetYUVDataCallback, pf, pUser, 1); }
int PLAYVX_SetYUVDataCallbackExt(int n, PFPLAYVXYuvExtCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetYUVDataCallbackExt", "cb,user"}, 0, n, &IDevProxy::SetYUVDataCallbackEx, pf, pUser); }
int PLAYVX_SetDecInfoCallback(int n, PFPLAYVXDecInfoCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetDecInfoCallback", "cb,user"}, 0, n, &IDevProxy::SetDecInfoCallback, pf, pUser); }
int PLAYVX_SetPCMDataCallback(int n, PFPLAYVXPcmCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetPCMDataCallback", "cb,user"}, 0, n, &IDevProxy::SetPCMDataCallback, pf, pUser, 1); }
int PLAYVX_SetAllocateMMCallback(int n, PFPLAYVXAllocateMMCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetAllocateMMCallback", "cb,user"}, 0, n, &IDevProxy::SetAllocateMMCallback, pf, pUser); }
// The descriptor's name lacks the PLAYVX_ prefix, so look for the short name in the log.
int PLAYVX_SetRawDataCallback(int n, PFPLAYVXRawDataCallBack pf, void *pUser) { return RdxPortCall({"SetRawDataCallback", "cb,user"}, 0, n, &IDevProxy::SetRawDataCallback, pf, pUser); }
// Named SetReEncCallback in the descriptor, which differs from the exported name by more than the
// prefix.
int PLAYVX_SetReEncodeCallback(int n, PFPLAYVXReEncodeCallBack pf, void *pUser) { return RdxPortCall({"SetReEncCallback", "cb,user"}, 0, n, &IDevProxy::SetReEncodeCallback, pf, pUser); }
int PLAYVX_SetEncTypeChangeCallBack(int n, PFPLAYVXEncTypeCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetEncTypeChangeCallBack", "cb,user"}, 0, n, &IDevProxy::SetEncTypeChangeCallBack, pf, pUser); }
int PLAYVX_SetSourceCallback(int n, int nFlag, PFPLAYVXSourceCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetSourceCallback", "flag,cb,user"}, 0, n, &IDevProxy::SetSourceCallback, nFlag, pf, pUser); }
int PLAYVX_SetFileEndCB(int n, PFPLAYVXFileEndCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetFileEndCB", "cb,user"}, 0, n, &IDevProxy::SetFileEndCB, pf, pUser); }
int PLAYVX_SetRunTimeInfoCallBack(int n, PFPLAYVXRunTimeCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetRunTimeInfoCallBack", "cb,user"}, 0, n, &IDevProxy::SetRunTimeInfoCallBack, pf, pUser); }
int PLAYVX_SetDrawCallBack(int n, PFPLAYVXDrawCallBack pf, void *pUser) { return RdxPortCall({"PLAYVX_SetDrawCallBack", "cb,user"}, 0, n, &IDevProxy::SetDrawCallBack, pf, pUser); }

// Display
int PLAYVX_SetColor(int n, int nRegion, int nB, int nC, int nS, int nH) { return RdxPortCall({"PLAYVX_SetColor", "region,brightness,contrast,saturation,hue"}, 0, n, &IDevProxy::SetColor, nRegion, nB, nC, nS, nH); }
int PLAYVX_GetColor(int n, int nRegion, int *pnB, int *pnC, int *pnS, int *pnH) { return RdxPortCall({"PLAYVX_GetColor", "region"}, 0, n, &IDevProxy::GetColor, nRegion, pnB, pnC, pnS, pnH); }
int PLAYVX_SetDisplayRegion(int n, int nRegion, RDX_RECT *prc, RDX_HWND hWnd, int bEnable) { return RdxPortCall({"PLAYVX_SetDisplayRegion", "region,rect,hwnd,enable"}, 0, n, &IDevProxy::SetDisplayRegion, nRegion, prc, hWnd, bEnable); }
int PLAYVX_RefreshPlay(int n, int nRegion) { return RdxPortCall({"PLAYVX_RefreshPlay", "region"}, 0, n, &IDevProxy::RefreshPlay, nRegion); }
int PLAYVX_VerticalSyncEnable(int n, int bEnable) { return RdxPortCall({"PLAYVX_VerticalSyncEnable", "enable"}, 0, n, &IDevProxy::VerticalSyncEnable, bEnable); }
// Carries no own-kind flag, so other kinds of port do get here and the null test is needed. For
// them there is nothing to clear and the call answers 1.
int PLAYVX_ClearWindow(int n, int nMode) { return RdxPortCall({"PLAYVX_ClearWindow", "mode"}, 0, n, [](P p, int m) { CVXDevProxy *o = RdxOwnKind(p); return o != nullptr ? o->ClearWindow(m) : 1; }, nMode); }
int PLAYVX_GetPictureSize(int n, int *pnWidth, int *pnHeight) { return RdxPortCall({"PLAYVX_GetPictureSize", ""}, 0, n, &IDevProxy::GetPictureSize, pnWidth, pnHeight); }
int PLAYVX_SetRotateAngle(int n, int nAngle) { return RdxPortCall({"PLAYVX_SetRotateAngle", "angle"}, 0, n, &IDevProxy::SetRotateAngle, nAngle); }
// Asks one port's proxy, whereas PLAYVX_SetDrawMode takes no port at all.
int PLAYVX_GetDrawMode(int n, int *pnMode) { return RdxPortCall({"PLAYVX_GetDrawMode", "", RDX_CALL_OWN}, 0, n, [](P p, int *m) { return RdxOwnKind(p)->GetDrawMode(m); }, pnMode); }
int PLAYVX_SetDisplayBuf(int n, int nCount) { return RdxPortCall({"PLAYVX_SetDisplayBuf", "count"}, 0, n, &IDevProxy::SetDisplayBuf, nCount); }
int PLAYVX_GetDisplayBuf(int n, int *pnCount, int *pnSurfaces) { return RdxPortCall({"PLAYVX_GetDisplayBuf", ""}, 0, n, &IDevProxy::GetDisplayBuf, pnCount, pnSurfaces); }
int PLAYVX_ConfigRenderState(int n, int nItem, int nState) { return RdxPortCall({"PLAYVX_ConfigRenderState", "item,state", RDX_CALL_OWN}, 0, n, &IDevProxy::ConfigRenderState, nItem, nState); }
// A second exported name for the same call. It forwards to the full one, so the log shows
// PLAYVX_ConfigRenderState for both.
int rdxrndstate(int n, int nItem, int nState) { return PLAYVX_ConfigRenderState(n, nItem, nState); }
int PLAYVX_FEC_Open(int n, void *p, void *q) { return RdxPortCall({"PLAYVX_FEC_Open", "param,ptz"}, 0, n, &IDevProxy::FEC_Open, p, q); }
int PLAYVX_FEC_CallBack(int n, void (*pf)(int, void *, void *, void *), void *pUser)
{
    // The callback travels as the general RDX_CALLBACK type. The receiver must cast it back to
    // this exact signature before calling it, since C++ leaves a call through a different function
    // type undefined.
    return RdxPortCall({"PLAYVX_FEC_CallBack", "cb,user"}, 0, n, &IDevProxy::FEC_CallBack, reinterpret_cast<RDX_CALLBACK>(pf), pUser);
}
int PLAYVX_FEC_SetParam(int n, void *p, void *q) { return RdxPortCall({"PLAYVX_FEC_SetParam", "param,ptz"}, 0, n, &IDevProxy::FEC_SetParam, p, q); }
int PLAYVX_FEC_GetParam(int n, void *p, void *q) { return RdxPortCall({"PLAYVX_FEC_GetParam", "param,ptz"}, 0, n, &IDevProxy::FEC_GetParam, p, q); }
int PLAYVX_FEC_Snap(int n, int nView, const char *sz)
{
    // The operation takes two untyped pointers, so the view number is carried as a pointer value:
    // view 2 becomes the address 2, to be turned back into a number and not dereferenced. Widening
    // to intptr_t first matches the size of a pointer. The path loses its const only to fit the
    // parameter and must not be written to.
    return RdxPortCall({"PLAYVX_FEC_Snap", "view,path"}, 0, n, &IDevProxy::FEC_Snap, reinterpret_cast<void *>(static_cast<intptr_t>(nView)), const_cast<void *>(static_cast<const void *>(sz)));
}
int PLAYVX_FEC_Close(int n) { return RdxPortCall({"PLAYVX_FEC_Close", ""}, 0, n, &IDevProxy::FEC_Close); }
int PLAYVX_SetOsdParam(int n, PLAYVX_OSD_PARAM *pt, int bOn) { return RdxPortCall({"PLAYVX_SetOsdParam", "param,on"}, 0, n, &IDevProxy::SetOsdParam, pt, bOn); }
int PLAYVX_SetOsdParamEx(int n, VX_OSD_MODECONFIG *pt) { return RdxPortCall({"PLAYVX_SetOsdParamEx", "config"}, 0, n, &IDevProxy::SetOsdParamEx, pt); }
int PLAYVX_SetModuConfig(int n, int nModules, PLAYVX_MODU_CONFIG *pt, int bEnable)
{
    return RdxPortCall({"PLAYVX_SetModuConfig", "modu,config,enable"}, 0, n, [n](P p, int m, PLAYVX_MODU_CONFIG *c, int e) {
        // The order matters: CheckModuConfig reads through c, so null has to be ruled out first.
        // The proxy sees only a configuration that passed both tests, and each refusal returns 0
        // with its own last error.
        return c == nullptr ? NullPointer(p, n, "PLAYVX_SetModuConfig") : !CheckModuConfig(p, n, m, c) ? 0 : p->SetModuConfig(m, c, e);
    }, nModules, pt, bEnable);
}
int PLAYVX_SetModuRegion(int n, int nRegion, void *pRegion) { return RdxPortCall({"PLAYVX_SetModuRegion", "region,param"}, 0, n, &IDevProxy::SetModuRegion, nRegion, pRegion); }
int PLAYVX_GetModuConfig(int n, int *pnModules, PLAYVX_MODU_CONFIG *pt)
{
    return RdxPortCall({"PLAYVX_GetModuConfig", "modu,config"}, 0, n, [n](P p, int *m, PLAYVX_MODU_CONFIG *c) {
        // Both outputs are required; if either is null, neither is written and the proxy is not
        // asked.
        return m == nullptr || c == nullptr ? NullPointer(p, n, "PLAYVX_GetModuConfig") : p->GetModuConfig(m, c);
    }, pnModules, pt);
}
int PLAYVX_DenoiseFilter(int n, int bEnable, int nType) { return RdxPortCall({"PLAYVX_DenoiseFilter", "enable,type"}, 0, n, &IDevProxy::DenoiseFilter, bEnable, nType); }

// Statistics
int PLAYVX_GetDecoderStatis(int n, PLAYVX_DEC_STATIS *pt) { return RdxPortCall({"PLAYVX_GetDecoderStatis", "statis"}, 0, n, &IDevProxy::GetDecoderStatis, static_cast<void *>(pt)); }
// The interface takes an untyped pointer, so the compiler no longer checks the record past this
// point. The operation has to fill a PLAYVX_DEC_STATIS_EX, not the plain record of
// PLAYVX_GetDecoderStatis.
int PLAYVX_GetDecoderStatisEx(int n, PLAYVX_DEC_STATIS_EX *pt) { return RdxPortCall({"PLAYVX_GetDecoderStatisEx", "statis"}, 0, n, &IDevProxy::GetDecoderStatisEx, static_cast<void *>(pt)); }
