/*
 * The client's one holder of the login session: the SDK handle, the login
 * record, the recorder's capabilities and device information, the channel
 * table and the local address toward the recorder. Pages ask it for the
 * handle before an SDK call and for channels when they draw; its thread turns
 * the SDK's state notices into signals.
 */
#ifndef SCENARA_DATAMGR_H
#define SCENARA_DATAMGR_H

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "msgqueue.h"
#include "netsdk.h"
#include "netsdkuser.h"

class CMainWnd;
class CPreview;
class CPreviewPlayPane;
class CPlayback;
class CPlaybackPlayPane;
class CPlaybackDataMgr;
class CPortManager;

// The capacity of the channel table beyond the recorder's channel count.
enum { CHN_TABLE_SPARE = 16, CHNLIST_BLOCK = 32 };

class CDataMgr : public CMsgQueue {
    Q_OBJECT
public:
    // The process-wide instance, made on the first call (on the GUI thread).
    static CDataMgr *GetInstance();
    // The instance when one exists, else null; never makes one.
    static CDataMgr *Existing();
    // The end of the process: the session logged out, the thread stopped and
    // the shared port tables left. The object stays for late readers.
    void Shutdown();

    uint32_t GetLoginHandle();
    bool IsLogin();
    void GetLoginInfo(TNetLoginInfo *ptInfo);
    bool GetChnInfo(int nChnId, TNetNvrChnInfo *ptInfo);
    bool GetFirstChnInfo(TNetNvrChnInfo *ptInfo);
    bool IsCompositeChn(int nChnId);
    bool IsTessel();
    bool IsUdpPlayback();
    // The login is a direct session with a camera, not with a recorder.
    bool IsCameraSession();
    // Network byte order; 0 until learned.
    uint32_t GetLocalIp();
    // Four free ports from 60000 (+ 6 when bMark is set), audio two above
    // video; the local address facing the device (host-order arguments) in
    // network byte order.
    void GetVideoPlayPort(uint16_t *pwVideo, uint16_t *pwAudio, uint32_t *pdwLocalIp, uint32_t dwDevIp,
                          uint16_t wDevPort, uint8_t bMark);
    uint16_t GetDownloadPort();
    void ReleaseDownloadPort();
    // Asks the recorder afresh whether the session's user has one of the
    // permission bits on the channel.
    bool UserChnPermCheck(int nChnId, int nPermMask);

    void SetDevCap(const TNetNvrCap *ptCap);
    void SetDevInfo(const TNetNvrDevInfo *ptInfo);
    void SetLoginHandle(uint32_t dwHandle);
    void SetLoginInfo(const TNetLoginInfo *ptInfo);
    // Learns the local address of a connection to the recorder (login thread).
    void SetLocalIp(TConnectParm tParm);

    // Copies for readers that are not under the login lock.
    TNetNvrCap GetDevCap();
    // Channels the table holds: ChnNum + composite channels.
    int GetChnCount();

    // Written by the login paths.
    std::atomic<int> m_nCompositeChnNum{0};

    // Page pointers, each written once by its owner.
    CMainWnd *m_pMainWnd = nullptr;
    CPreview *m_pPreview = nullptr;
    CPreviewPlayPane *m_pPreviewPlayPane = nullptr;
    CPlayback *m_pPlayback = nullptr;
    CPlaybackPlayPane *m_pPlaybackPlayPane = nullptr;
    CPlaybackDataMgr *m_pPlaybackDataMgr = nullptr;
    CPortManager *m_pPortManager = nullptr;

    // The channel-list requests made so far (tests).
    int ChnListRequestCount() const { return m_nChnListRequests; }

signals:
    void SignalLoginFinish();

public slots:
    void OnLoginSuc();

protected:
    void UpdateNvrChnList(const char *szChnId) override;
    bool OnDisconnect(uint32_t dwHandle) override;

private:
    CDataMgr();
    ~CDataMgr() override;
    // One request into the temporary array; the handle is read just before.
    int FetchChnBlock(TNetNvrChnListParam &tParam, TNetNvrChnInfo *ptAt, uint16_t wCount);
    // Copies fetched entries to the slots their ChnID names.
    void StoreChnEntries(const TNetNvrChnInfo *ptFetched, int nCount);

    TNetNvrCap m_tNvrCap;
    TNetNvrDevInfo m_tNvrDevInfo;
    uint32_t m_dwLoginHandle = 0;
    TNetLoginInfo m_tLoginInfo;
    TNetNvrChnInfo *m_ptChnInfo = nullptr;
    int m_nChnCapacity = 0;
    std::mutex m_tChnLock;
    std::mutex m_tLoginLock;
    bool m_bPortTime = true;
    uint16_t m_wDownloadPort = 0;
    std::atomic<uint32_t> m_dwLocalIp{0};
    std::atomic<int> m_nChnListRequests{0};
};

// The SDK's state callback: queues what the record reports for the data
// manager's thread (runs on the SDK's state thread).
extern "C" int OnNvrStateNty(uint32_t dwHandle, TNetNvrState tState);

#endif
