/* The play port over a GA/T 669 decoder library: one library per company,
 * loaded once and kept by the company registry; each port holds one of the
 * library's 60 port numbers for its whole life and passes that number, not
 * the engine's, to the library. */
#ifndef RENDIX_CORE_ADAPTERS_GAT669PROXY_H
#define RENDIX_CORE_ADAPTERS_GAT669PROXY_H

#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "core/adapters/gat669api.h"
#include "rdxdevproxy.h"
#include "rdxplay.h"
#include "vxosdconfig.h"

#define GAT669_MAX_PORTS 60

/* The library's entry points (null when it lacks one) and its handle. */
struct TGat669Loader {
    void *hLib = nullptr;
    int nOneByOne = 0; /* 1 while stepping frame by frame */
    char szError[512] = {0};
#define GAT669_FIELD(name, ret, args) ret(*pf##name) args = nullptr;
    GAT669_ENTRY_POINTS(GAT669_FIELD)
    GAT669_HOOK_ENTRY_POINTS(GAT669_FIELD)
#undef GAT669_FIELD
    bool bHookLooked = false;
};

class CGat669Proxy : public IDevProxy {
public:
    /* szPath: a library file when it holds '/', else a company name whose
     * library is <engine>/gat669/<name>/libgat669_<name>.so. hLib: the
     * library when already loaded, else null. */
    CGat669Proxy(const char *szPath, void *hLib);
    ~CGat669Proxy() override;

    bool IsCreated() const { return m_bCreated; }
    void *LibraryHandle() const { return m_tLoader.hLib; }
    /* True when this object loaded the library itself. */
    bool LoadedHere() const { return m_bLoadedHere; }
    int Gat669Port() const { return m_nPort; }

    int GetVersion() override;
    int GetFileHeadLen() override;
    int GetLastError() override;
    int OpenStream(void *pHead, int nHeadLen, int nBufferLen) override;
    int SetStreamMode(int nMode) override;
    int StopStream() override;
    int PlaySound() override { return Unsupported(); }
    int PlaySoundEx(const char **, int) override { return Unsupported(); }
    int StopSound() override { return Unsupported(); }
    int StartFile(const char *szPath) override;
    int StopFile() override;
    int PlayWndStart(RDX_HWND hWnd) override;
    int PlayWndStop() override;
    int SetPlayTime(int nMs) override;
    int SetPlayPos(float fPos) override;
    int GetTotalFrameNum() override;
    int GetTotalTime() override;
    int SetFileEndCB(RDX_CALLBACK, void *) override { return Unsupported(); }
    int SetRunTimeInfoCallBack(RDX_CALLBACK, void *) override { return Unsupported(); }
    int GetKeyFramePos(int, int, void *) override { return Unsupported(); }
    int GetNextKeyFramePos(int, int, void *) override { return Unsupported(); }
    int GetCurrentFrameRate() override { return UnsupportedValue(); }
    float GetPlayPos() override;
    int GetPlayTime() override;
    int GetPlayedFrames() override { return UnsupportedValue(); }
    int StartLocalRecord(const char *szPath) override;
    int StartLocalRecordExt(const char *szPath, int, int, int, int) override { return StartLocalRecord(szPath); }
    int StopLocalRecord() override;
    int SetAudioVolume(int nVolume) override;
    int GetAudioVolume() override { return UnsupportedValue(); }
    /* Refused with 0 so that the refusal does not read as success; the code
     * stays for GetLastError. */
    int SetAudioMutex(int) override { return Unsupported(); }
    int AdjustWaveAudio(int) override { return Unsupported(); }
    int Snapshot(void *) override { return Unsupported(); }
    int SaveSnapshot(const char *szPath, int nType) override;
    int GetBmp(void *, int, int *) override { return Unsupported(); }
    int CatchResizePic(const char *, int, int, int) override { return Unsupported(); }
    int SetDrawCallBack(RDX_CALLBACK, void *) override { return Unsupported(); }
    int SetPlaySpeed(int nSpeed) override;
    int Fast() override;
    int Slow() override;
    int SetPlayPause(int nPause) override;
    int OneByOne() override;
    int PlayOneBack() override { return Unsupported(); }
    int RevertPlay() override { return Unsupported(); }
    int SetYUVDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) override;
    int SetDecInfoCallback(RDX_CALLBACK pfCallback, void *pUser) override;
    int SetPCMDataCallback(RDX_CALLBACK pfCallback, void *pUser, int nKind) override;
    int SetRawDataCallback(RDX_CALLBACK, void *) override { return Unsupported(); }
    int SetEncTypeChangeCallBack(RDX_CALLBACK, void *) override { return Unsupported(); }
    int InputStreamData(const unsigned char *pData, int nLength, int nFrameId) override;
    int InputVideoData(tagRawData *) override { return Unsupported(); }
    int InputAudioData(tagRawData *pFrame) override;
    int GetColor(int, int *, int *, int *, int *) override { return Unsupported(); }
    int SetColor(int, int, int, int, int) override { return Unsupported(); }
    int SetDisplayRegion(int nRegion, RDX_RECT *pSource, RDX_HWND hWnd, int nEnable) override;
    int RefreshPlay(int) override { return Unsupported(); }
    int VerticalSyncEnable(int) override { return Unsupported(); }
    int GetPictureSize(int *, int *) override { return Unsupported(); }
    int SetRotateAngle(int) override { return Unsupported(); }
    int GetDecoderStatis(void *) override { return Unsupported(); }
    int DenoiseFilter(int, int) override { return Unsupported(); }
    int ResetBuffer(int nType) override;
    int SetDecoderMode(int) override { return Unsupported(); }
    int SetOsdParam(void *pParam, int bOsdOn) override;
    int SetOsdParamEx(void *pConfig) override;
    int SetModuConfig(int, void *, int) override { return Unsupported(); }
    int SetModuRegion(int, void *) override { return Unsupported(); }
    int GetModuConfig(void *, void *) override { return Unsupported(); }
    int GetOsdParam(void *p1, void *p2, void *p3, void *p4, void *p5) override;

    /* The library's decoded-data callback, user = the proxy. */
    static void OnDecData(int nPort, const unsigned char *pBuf, int nSize, const TGat669FrameInfo *pInfo,
                          void *pUser);

private:
    bool LoadLibrary(const char *szPath, void *hLib);
    bool IsOpen() const { return m_bStreamOpen || m_bFileOpen; }
    int Fail(int nError)
    {
        m_nLastError = nError;
        return 0;
    }
    int UnsupportedValue()
    {
        m_nLastError = RDX_ERR_NOT_SUPPORTED;
        return -1;
    }
    /* "errcode=..,errstr=.." from the library into szOut; the library's code. */
    int LibraryError(char *szOut, size_t nCapacity);
    int LibraryError() { return LibraryError(m_tLoader.szError, sizeof(m_tLoader.szError)); }
    int SetDataCallback(RDX_CALLBACK pfCallback, void *pUser, RDX_CALLBACK *ppfMine, void **ppMine,
                        RDX_CALLBACK pfOther);

    /* OSD (gat669osd.cpp) */
    void OsdOff();
    void OsdAtPlayWnd(RDX_HWND hWnd);
    int HookSetOsdParam(RDX_HWND hWnd, void *pParam, int nOn);
    int HookSetOsdParamEx(RDX_HWND hWnd, void *pConfig);
    bool HookEntries();

    /* Play by file (gat669spool.cpp) */
    int StartPlayByFile();
    void StopPlayByFile();
    int Input2File(const unsigned char *pData, int nLength);
    bool OpenSpoolFiles();
    void CloseSpoolFiles();
    void Read2DecTask();

    TGat669Loader m_tLoader;
    bool m_bLoadedHere = false;
    bool m_bCreated = false;

    std::recursive_mutex m_tCallbackLock; /* the callback fields against the library's thread */
    RDX_CALLBACK m_pfYuv = nullptr;
    void *m_pYuvUser = nullptr;
    RDX_CALLBACK m_pfDecInfo = nullptr;
    void *m_pDecInfoUser = nullptr;
    RDX_CALLBACK m_pfPcm = nullptr;
    void *m_pPcmUser = nullptr;

    PLAYVX_OSD_PARAM m_tOsdParam{};
    uint8_t *m_pOsdBmp = nullptr;
    int m_nOsdBmpLen = 0;
    int m_bOsdSet = 0;
    int m_nOsdKind = 0; /* 0 none, 1 SetOsdParam, 2 SetOsdParamEx */
    VX_OSD_MODECONFIG m_tOsdConfig{};
    char m_szFontPath[513] = {0};

    RDX_HWND m_hWnd = 0;
    bool m_bStreamOpen = false;
    bool m_bFileOpen = false;
    int m_nSpeed = 0;

    int m_nStreamMode = 0;
    std::thread m_tReader;
    std::mutex m_tSpoolLock; /* the spool files against the reader */
    FILE *m_pFileWrite = nullptr;
    FILE *m_pFileRead = nullptr;
    std::string m_sSpoolName;
    std::atomic<bool> m_bReadThreadFinish{true};
};

/* The console commands. */
RDX_API int gat669ver(void);
RDX_API int gat669help(void);
void Gat669RegistDebugCmds(const char *szModule);

#endif
