// A play-port kind for the exported calls' tests: every operation of the
// interface writes "Name(arg,arg)" into its record and answers m_nAnswer, so
// a test sees which operation a call reached and with what.
#ifndef RENDIX_CORE_API_TESTS_RECPROXY_H
#define RENDIX_CORE_API_TESTS_RECPROXY_H

#include <stdio.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "rdxdevproxy.h"

// Stands in for a real port object and turns the calls made on it into text. The operations pass
// their name and arguments to Rec, which formats each argument with Text, appends the line to
// m_tCalls under m_tLock and returns m_nAnswer. A test sets the public fields first, makes its
// calls, and then collects the lines with Take. Pointers are recorded as addresses and what they
// point at is not read, so a test may pass made-up pointers to operations other than
// GetSourceBufferRemain, which writes through its own.
class CRecordingProxy : public IDevProxy {
public:
    // The marker is a member of the base class, so it is assigned in the body; an initializer list
    // cannot name it.
    explicit CRecordingProxy(uintptr_t dwOwner = RDX_OWNER_GAT669) { m_dwOwner = dwOwner; }

    // Read without m_tLock, so set it before other threads start calling.
    int m_nAnswer = 1;
    int m_nSleepMs = 0; /* how long Fast takes */
    int m_nRemain = 77; /* what GetSourceBufferRemain writes */

    // Swapping with an empty vector hands over the lines and clears the record in one step under
    // the lock. A second Take therefore shows only the calls made since the first.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        std::vector<std::string> t;
        t.swap(m_tCalls);
        return t;
    }

    // An operation without arguments still gets its brackets: "GetVersion()".
    int GetVersion() override { return Rec("GetVersion"); }
    int GetFileHeadLen() override { return Rec("GetFileHeadLen"); }
    // The one operation that does not answer m_nAnswer: it gives the stored error and clears it.
    // With 5 stored, the first call returns 5 and the next 0, and both are recorded.
    int GetLastError() override
    {
        Rec("GetLastError");
        const int n = m_nLastError;
        m_nLastError = 0;
        return n;
    }
    int OpenStream(void *p, int n, int m) override { return Rec("OpenStream", p, n, m); }
    int SetStreamMode(int n) override { return Rec("SetStreamMode", n); }
    int CachedDataTime(int n, int m) override { return Rec("CachedDataTime", n, m); }
    int StopStream() override { return Rec("StopStream"); }
    int PlaySound() override { return Rec("PlaySound"); }
    // Records the address of the array, not the strings in it.
    int PlaySoundEx(const char **p, int n) override { return Rec("PlaySoundEx", p, n); }
    int StopSound() override { return Rec("StopSound"); }
    int SetTSSampleRate(int n, int m) override { return Rec("SetTSSampleRate", n, m); }
    // The path appears as an address, not as its characters, because Text prints a const char *
    // with %p. A test has to compare with its own pointer printed the same way.
    int StartFile(const char *p) override { return Rec("StartFile", p); }
    int StopFile() override { return Rec("StopFile"); }
    int PlayWndStart(RDX_HWND h) override { return Rec("PlayWndStart", h); }
    int PlayWndStop() override { return Rec("PlayWndStop"); }
    int SetPlayTime(int n) override { return Rec("SetPlayTime", n); }
    // Goes through the floating-point branch of Text, so 0.5 is recorded as "SetPlayPos(0.5)".
    int SetPlayPos(float f) override { return Rec("SetPlayPos", f); }
    int GetTotalFrameNum() override { return Rec("GetTotalFrameNum"); }
    int GetTotalTime() override { return Rec("GetTotalTime"); }
    int SetFileEndCB(RDX_CALLBACK pf, void *p) override { return Rec("SetFileEndCB", pf, p); }
    int SetRunTimeInfoCallBack(RDX_CALLBACK pf, void *p) override { return Rec("SetRunTimeInfoCallBack", pf, p); }
    int GetKeyFramePos(int n, int m, void *p) override { return Rec("GetKeyFramePos", n, m, p); }
    int GetNextKeyFramePos(int n, int m, void *p) override { return Rec("GetNextKeyFramePos", n, m, p); }
    int GetCurrentFrameRate() override { return Rec("GetCurrentFrameRate"); }
    // The int answer is converted, so 1 comes back as 1.0f and a fraction cannot be set up.
    float GetPlayPos() override { return static_cast<float>(Rec("GetPlayPos")); }
    int GetPlayTime() override { return Rec("GetPlayTime"); }
    int GetPlayedFrames() override { return Rec("GetPlayedFrames"); }
    // p must point at a valid int, as it is written without a check. It is left out of the record,
    // so a call with n = 3 reads "GetSourceBufferRemain(3)" wherever the caller's variable lies.
    int GetSourceBufferRemain(int n, int *p) override
    {
        *p = m_nRemain;
        return Rec("GetSourceBufferRemain", n);
    }
    int StartLocalRecord(const char *p) override { return Rec("StartLocalRecord", p); }
    int StartLocalRecordExt(const char *p, int a, int b, int c, int d) override
    {
        return Rec("StartLocalRecordExt", p, a, b, c, d);
    }
    int StopLocalRecord() override { return Rec("StopLocalRecord"); }
    int SetAudioVolume(int n) override { return Rec("SetAudioVolume", n); }
    int GetAudioVolume() override { return Rec("GetAudioVolume"); }
    int SetAudioMutex(int n) override { return Rec("SetAudioMutex", n); }
    int AdjustWaveAudio(int n) override { return Rec("AdjustWaveAudio", n); }
    int EnableMixerAudio(int n) override { return Rec("EnableMixerAudio", n); }
    int SetAudioStream(int n) override { return Rec("SetAudioStream", n); }
    int SyncToAudio(int n, int m) override { return Rec("SyncToAudio", n, m); }
    // The 64-bit value is recorded in full: 5000000000 is not cut to 32 bits.
    int NotifyRtpNTP(int n, int m, int64_t ll) override { return Rec("NotifyRtpNTP", n, m, ll); }
    int SetMrtcRecvState(void *p) override { return Rec("SetMrtcRecvState", p); }
    int Snapshot(void *p) override { return Rec("Snapshot", p); }
    int SaveSnapshot(const char *p, int n) override { return Rec("SaveSnapshot", p, n); }
    // Neither the buffer nor q is written; the record holds their addresses and the caller's
    // memory keeps its content.
    int GetBmp(void *p, int n, int *q) override { return Rec("GetBmp", p, n, q); }
    int CatchResizePic(const char *p, int a, int b, int c) override { return Rec("CatchResizePic", p, a, b, c); }
    int SetDrawCallBack(RDX_CALLBACK pf, void *p) override { return Rec("SetDrawCallBack", pf, p); }
    int SetPlaySpeed(int n) override { return Rec("SetPlaySpeed", n); }
    int SetDecodeFrameType(int n) override { return Rec("SetDecodeFrameType", n); }
    // Unlike GetSourceBufferRemain, this leaves *p as it was, so a test can learn only that its
    // pointer was handed on.
    int GetDecodeFrameType(int *p) override { return Rec("GetDecodeFrameType", p); }
    int SetDecodeState(int n, const int32_t *p) override { return Rec("SetDecodeState", n, p); }
    int Fast() override
    {
        // The sleep comes before Rec, so the line appears only when the call is about to end, and
        // m_tLock stays free for Take meanwhile. A port call that holds its port's lock keeps it
        // for this long, which lets a test make another thread wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nSleepMs));
        return Rec("Fast");
    }
    int Slow() override { return Rec("Slow"); }
    int SetPlayPause(int n) override { return Rec("SetPlayPause", n); }
    int OneByOne() override { return Rec("OneByOne"); }
    int PlayOneBack() override { return Rec("PlayOneBack"); }
    int RevertPlay() override { return Rec("RevertPlay"); }
    int SetReversePlay(int a, int b, int c, int d) override { return Rec("SetReversePlay", a, b, c, d); }
    int SetAllocateMMCallback(RDX_CALLBACK pf, void *p) override { return Rec("SetAllocateMMCallback", pf, p); }
    int SetYUVDataCallback(RDX_CALLBACK pf, void *p, int n) override { return Rec("SetYUVDataCallback", pf, p, n); }
    int SetYUVDataCallbackEx(RDX_CALLBACK pf, void *p) override { return Rec("SetYUVDataCallbackEx", pf, p); }
    int SetDecInfoCallback(RDX_CALLBACK pf, void *p) override { return Rec("SetDecInfoCallback", pf, p); }
    int SetReEncodeCallback(RDX_CALLBACK pf, void *p) override { return Rec("SetReEncodeCallback", pf, p); }
    int SetPCMDataCallback(RDX_CALLBACK pf, void *p, int n) override { return Rec("SetPCMDataCallback", pf, p, n); }
    int SetRawDataCallback(RDX_CALLBACK pf, void *p) override { return Rec("SetRawDataCallback", pf, p); }
    int SetEncTypeChangeCallBack(RDX_CALLBACK pf, void *p) override { return Rec("SetEncTypeChangeCallBack", pf, p); }
    // The stream bytes are neither read nor copied; only the address and the two numbers reach the
    // record.
    int InputStreamData(const unsigned char *p, int n, int m) override { return Rec("InputStreamData", p, n, m); }
    int InputVideoData(tagRawData *p) override { return Rec("InputVideoData", p); }
    int SetSourceCallback(int n, RDX_CALLBACK pf, void *p) override { return Rec("SetSourceCallback", n, pf, p); }
    int InputVideoDataExt(void *p, void *q) override { return Rec("InputVideoDataExt", p, q); }
    int InputAudioData(tagRawData *p) override { return Rec("InputAudioData", p); }
    // The four outputs stay unwritten and show up as addresses after n.
    int GetColor(int n, int *a, int *b, int *c, int *d) override { return Rec("GetColor", n, a, b, c, d); }
    int SetColor(int n, int a, int b, int c, int d) override { return Rec("SetColor", n, a, b, c, d); }
    int SetDisplayRegion(int n, RDX_RECT *p, RDX_HWND h, int m) override { return Rec("SetDisplayRegion", n, p, h, m); }
    int RefreshPlay(int n) override { return Rec("RefreshPlay", n); }
    int VerticalSyncEnable(int n) override { return Rec("VerticalSyncEnable", n); }
    // Writes no size: both variables keep the values the caller gave them.
    int GetPictureSize(int *p, int *q) override { return Rec("GetPictureSize", p, q); }
    int SetRotateAngle(int n) override { return Rec("SetRotateAngle", n); }
    int GetDecoderStatis(void *p) override { return Rec("GetDecoderStatis", p); }
    int GetDecoderStatisEx(void *p) override { return Rec("GetDecoderStatisEx", p); }
    int DenoiseFilter(int n, int m) override { return Rec("DenoiseFilter", n, m); }
    int ResetBuffer(int n) override { return Rec("ResetBuffer", n); }
    int SetDecoderMode(int n) override { return Rec("SetDecoderMode", n); }
    int EnableHwAcceleration(int n) override { return Rec("EnableHwAcceleration", n); }
    int SetDecodeDelay(int a, int b, int c, int d) override { return Rec("SetDecodeDelay", a, b, c, d); }
    int ConfigReEncode(void *p, int n) override { return Rec("ConfigReEncode", p, n); }
    int SetOsdParam(void *p, int n) override { return Rec("SetOsdParam", p, n); }
    int SetOsdParamEx(void *p) override { return Rec("SetOsdParamEx", p); }
    int SetModuConfig(int n, void *p, int m) override { return Rec("SetModuConfig", n, p, m); }
    int SetModuRegion(int n, void *p) override { return Rec("SetModuRegion", n, p); }
    int GetModuConfig(void *p, void *q) override { return Rec("GetModuConfig", p, q); }
    int GetOsdParam(void *a, void *b, void *c, void *d, void *e) override { return Rec("GetOsdParam", a, b, c, d, e); }
    int GetDisplayBuf(void *p, void *q) override { return Rec("GetDisplayBuf", p, q); }
    int SetDisplayBuf(int n) override { return Rec("SetDisplayBuf", n); }
    int SetDemuxAdpcm(int n) override { return Rec("SetDemuxAdpcm", n); }
    int GetDemuxAdpcm(int *p) override { return Rec("GetDemuxAdpcm", p); }
    int ConfigRenderState(int n, int m) override { return Rec("ConfigRenderState", n, m); }
    int ResetTimeStamp(int n) override { return Rec("ResetTimeStamp", n); }
    // Only recorded; the number is not kept in this class.
    int SetPort(int n) override { return Rec("SetPort", n); }
    int FEC_Open(void *p, void *q) override { return Rec("FEC_Open", p, q); }
    int FEC_CallBack(RDX_CALLBACK pf, void *p) override { return Rec("FEC_CallBack", pf, p); }
    int FEC_SetParam(void *p, void *q) override { return Rec("FEC_SetParam", p, q); }
    int FEC_GetParam(void *p, void *q) override { return Rec("FEC_GetParam", p, q); }
    int FEC_Snap(void *p, void *q) override { return Rec("FEC_Snap", p, q); }
    int FEC_Close() override { return Rec("FEC_Close"); }

private:
    // Guards m_tCalls alone, since calls may come from several threads while the test takes the
    // record.
    std::mutex m_tLock;
    std::vector<std::string> m_tCalls;

    // Chooses the format from the argument's type at compile time, so branches that would not
    // compile for a type are dropped.
    template <typename T>
    static std::string Text(T v)
    {
        // Room enough for the longest 64-bit number, 20 characters with its sign.
        char ach[40];
        // Has to be tested before the plain pointer case, which a function pointer would match
        // too; static_cast to const void * does not accept functions.
        if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
            snprintf(ach, sizeof(ach), "%p", reinterpret_cast<void *>(v));
        } else if constexpr (std::is_pointer_v<T>) {
            snprintf(ach, sizeof(ach), "%p", static_cast<const void *>(v));
        } else if constexpr (std::is_floating_point_v<T>) {
            // %g drops trailing zeros and keeps six significant digits: 0.25 stays "0.25",
            // 0.1234567 becomes "0.123457".
            snprintf(ach, sizeof(ach), "%g", static_cast<double>(v));
        } else {
            snprintf(ach, sizeof(ach), "%lld", static_cast<long long>(v));
        }
        return ach;
    }
    // Builds "Name(arg,arg)" from any number of arguments, appends it to the record and gives the
    // answer that the operation returns.
    template <typename... A>
    int Rec(const char *szName, A... a)
    {
        std::string s;
        ((s += "," + Text(a)), ...);
        // Each argument was added with a comma in front, so the first comma is cut: 3 and 4 give
        // ",3,4", then "3,4", and the line "SyncToAudio(3,4)". Without arguments s is empty and
        // substr(1) would throw, hence the test.
        s = std::string(szName) + "(" + (s.empty() ? s : s.substr(1)) + ")";
        // Taken only once the text is complete, so threads wait for each other just for the
        // append.
        std::lock_guard<std::mutex> g(m_tLock);
        m_tCalls.push_back(s);
        return m_nAnswer;
    }
};

#endif
