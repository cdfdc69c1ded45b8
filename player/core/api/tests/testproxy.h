// A play-port kind for tests: supports everything trivially and keeps every
// default of the interface, so the defaults and the port table can be seen.
#ifndef RENDIX_CORE_API_TESTS_TESTPROXY_H
#define RENDIX_CORE_API_TESTS_TESTPROXY_H

#include "rdxdevproxy.h"

// Answers play-port calls without a device, file or stream behind it. Commands, setters and inputs
// report success with 1, and queries whose return value is itself the number asked for report -1,
// GetVersion aside. Arguments are ignored: nothing is stored, no output pointer is written and no
// callback is called. The one piece of state is the inherited m_nLastError, which GetLastError
// hands over once and clears. Whatever is not overridden here behaves as the base interface
// defines it.
class CTestProxy : public IDevProxy {
public:
    int GetVersion() override { return 1; }
    int GetFileHeadLen() override { return -1; }
    // Reading clears the error, so the copy has to be taken before the reset. With 5 stored, the
    // first call returns 5 and the next returns 0; a test that needs the value twice must keep it.
    int GetLastError() override
    {
        int n = m_nLastError;
        m_nLastError = 0;
        return n;
    }
    int OpenStream(void *, int, int) override { return 1; }
    int SetStreamMode(int) override { return 1; }
    int StopStream() override { return 1; }
    int PlaySound() override { return 1; }
    int PlaySoundEx(const char **, int) override { return 1; }
    int StopSound() override { return 1; }
    int StartFile(const char *) override { return 1; }
    int StopFile() override { return 1; }
    int PlayWndStart(RDX_HWND) override { return 1; }
    int PlayWndStop() override { return 1; }
    int SetPlayTime(int) override { return 1; }
    int SetPlayPos(float) override { return 1; }
    int GetTotalFrameNum() override { return -1; }
    int GetTotalTime() override { return -1; }
    // The callback is dropped although 1 is returned, so a test must not wait for it to fire.
    int SetRunTimeInfoCallBack(RDX_CALLBACK, void *) override { return 1; }
    int GetKeyFramePos(int, int, void *) override { return 1; }
    int GetNextKeyFramePos(int, int, void *) override { return 1; }
    int GetCurrentFrameRate() override { return -1; }
    // The int -1 converts to exactly -1.0f, so a test may compare for equality.
    float GetPlayPos() override { return -1; }
    int GetPlayTime() override { return -1; }
    int GetPlayedFrames() override { return -1; }
    int StartLocalRecord(const char *) override { return 1; }
    int StopLocalRecord() override { return 1; }
    int SetAudioVolume(int) override { return 1; }
    int GetAudioVolume() override { return -1; }
    int SetAudioMutex(int) override { return 1; }
    int AdjustWaveAudio(int) override { return 1; }
    int Snapshot(void *) override { return 1; }
    int SaveSnapshot(const char *, int) override { return 1; }
    int GetBmp(void *, int, int *) override { return 1; }
    int CatchResizePic(const char *, int, int, int) override { return 1; }
    int SetDrawCallBack(RDX_CALLBACK, void *) override { return 1; }
    int SetPlaySpeed(int) override { return 1; }
    int Fast() override { return 1; }
    int Slow() override { return 1; }
    int SetPlayPause(int) override { return 1; }
    int OneByOne() override { return 1; }
    int PlayOneBack() override { return 1; }
    int RevertPlay() override { return 1; }
    int SetYUVDataCallback(RDX_CALLBACK, void *, int) override { return 1; }
    int SetDecInfoCallback(RDX_CALLBACK, void *) override { return 1; }
    int SetPCMDataCallback(RDX_CALLBACK, void *, int) override { return 1; }
    int SetRawDataCallback(RDX_CALLBACK, void *) override { return 1; }
    int SetEncTypeChangeCallBack(RDX_CALLBACK, void *) override { return 1; }
    // The bytes are neither read nor kept, so the caller may reuse its buffer at once, and a null
    // pointer or zero length is accepted as well.
    int InputStreamData(const unsigned char *, int, int) override { return 1; }
    int InputVideoData(tagRawData *) override { return 1; }
    int InputAudioData(tagRawData *) override { return 1; }
    int GetColor(int, int *, int *, int *, int *) override { return 1; }
    int SetColor(int, int, int, int, int) override { return 1; }
    int SetDisplayRegion(int, RDX_RECT *, RDX_HWND, int) override { return 1; }
    int RefreshPlay(int) override { return 1; }
    int VerticalSyncEnable(int) override { return 1; }
    // Reports success but leaves both sizes as they were, so the caller has to set them before the
    // call.
    int GetPictureSize(int *, int *) override { return 1; }
    int SetRotateAngle(int) override { return 1; }
    int GetDecoderStatis(void *) override { return 1; }
    int DenoiseFilter(int, int) override { return 1; }
    int ResetBuffer(int) override { return 1; }
    int SetDecoderMode(int) override { return 1; }
};

#endif
