/*
 * One window of the live-view grid: bound to a channel and stream of the
 * recorder, it asks for the stream's address, has the decoding library show
 * the stream in its own X window, watches that data keeps coming, stops and
 * reconnects when it does not, and paints its error text.
 */
#ifndef SCENARA_PREVIEWPLAYWND_H
#define SCENARA_PREVIEWPLAYWND_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <QLabel>
#include <QMetaType>
#include <QPoint>
#include <QRect>

#include "netsdkptz.h"
#include "palvex.h"

class CPreviewPlayPane;
class QDrag;
class QImage;
class QPainter;
class QTimer;

Q_DECLARE_METATYPE(TDecCallBackInfo)
Q_DECLARE_METATYPE(TDecIntellRuleInfo)

enum EPlayErrInfo {
    PLAYERRINFO_NONE = 0,
    PLAYERRINFO_NOSTREAM_ERR = 1,
    PLAYERRINFO_STARTPLAY_ERR = 2,
};

class CPreviewPlayWnd : public QLabel {
    Q_OBJECT
public:
    explicit CPreviewPlayWnd(CPreviewPlayPane *pPane);
    ~CPreviewPlayWnd() override;

    void SetGridId(int nGridId);
    bool SetBindInfo(int nChnId, int nBitstreamId);
    bool Unbind();
    bool StartPlay();
    bool StopPlay(bool bKeepReconnectCount);
    void CheckDecTimeOut();

    bool Pause();
    bool Resume();
    bool StartPlayAudio();
    bool StopPlayAudio();
    bool SetAudioListen(int eAudioType);
    // 0 to 100.
    bool SetVolume(int nVolume);
    bool SetMute(bool bMute);
    bool SnapPic();
    bool StartLocalRec();
    bool StopLocalRec();
    // 0, or the failing step's code (network SDK or decoder).
    int StartCall();
    int StopCall();
    // The decoder's statistics result; zoom mode is entered all the same.
    int StartDigitalZoom();
    // Shows the dragged region inside the one shown, or (bReset) the whole picture.
    bool SetDigitalZoom(bool bReset);
    int StopDigitalZoom();
    bool IsDigitalZoom() const;
    // 0, or ERR_NET_NO_POWER without the channel's PTZ right.
    int StartPtz();
    int StopPtz();
    bool IsPtz() const;
    // The area zoom of the dragged rectangle; the centring on a point.
    bool SetPtz();
    void SetPtzCenterPos(QPoint pos);

    bool IsBindValid() const;
    bool IsCalling() const;
    bool IsLocalRecording() const;
    // pStat points to a TDecStatistics.
    bool GetDecStatisticsEx(void *pStat);

    // A channel alias as a file name part: no character a path or a shell
    // line could take as its own.
    static QString FileNameOfAlias(const QString &strAlias);

    // Milliseconds on a monotonic clock; tests put their own in place.
    using TClock = std::function<int64_t()>;
    void SetClock(TClock pfnNow);
    QTimer *ReconnectTimer() const { return m_pReconnectTimer; }
    // Runs a window drag (QDrag::exec with copy proposed); tests look at the drag instead.
    using TDragRun = std::function<Qt::DropAction(QDrag *)>;
    void SetDragRunner(TDragRun pfnRun);

    static void DecCallBack(TDecCallBackInfo tInfo);
    // The decoder's rule records (its thread): a changed one is kept and drawn.
    static void DecIntellRuleInfoCallBack(TDecIntellRuleInfo tInfo, void *pUser);
    // Lays the rules, the dragged rectangle and the recording dot over the
    // video; false when the decoder did not take the picture.
    bool DrawOsd();
    // A 32-bit BMP file of the picture, rows bottom first, into a buffer of
    // width x height x 4 + 58 bytes; its length, 0 on failure.
    static int EncodeOsdBmp(const QImage &tImage, std::vector<uint8_t> *pBuf);

signals:
    void SignalPlayStateChange();
    void SignalDecCallBackInfo(TDecCallBackInfo tCallBackInfo);
    void SignalRepaintOsd();

public slots:
    void OnTimerReconnectTimeOut();
    void OnChnListChange(QString strChnId);
    void OnDecCallBackInfo(TDecCallBackInfo tCallBackInfo);
    void OnRedrawLastFrame();
    void OnDecIntellRuleInfoCallBack();

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *pEvent) override;

private:
    bool StartFail(int nErrCode);
    bool FillUdpPorts(TDecRtspUdpPlayParam *ptParam, uint32_t dwDevIp, uint16_t wDevPort);
    void PutCredentials(char *szUser, char *szPassword, const QString &strUrl, const QString &strLoginHost);
    int64_t Now() const;
    // The folder of the setting, made when missing, and the file of this
    // channel and moment in it; empty when the folder cannot be made.
    QString LocalFilePath(int eFolderKey, const char *pszExt) const;
    int CallFail(int nRet);
    void StartWndDrag();
    // The recorder's PTZ coordinate scale: 10000 points, or the older 254.
    static int PtzScale();
    void SendPtz(const TNetPtzCmd &tCmd);

public:
    int m_nGridId = 0;
    int m_nChnId = 0;
    int m_nBitstreamId = 0;
    int m_nAudioNum = 0;
    bool m_bPlaying = false;
    bool m_bSameBind = true;
    // Read by the decoder's thread in DecCallBack.
    std::atomic<uint32_t> m_dwDecHandle{0};
    int m_eAudioType = 2;
    int m_nVolume = 50;
    uint32_t m_dwAudCapHandle = 0;
    int m_nCallId = -1;
    bool m_bAudioPlay = false;
    // Monotonic milliseconds of the last data event, so that midnight or a
    // clock change times out no window.
    int64_t m_tLastDataTime = 0;
    EPlayErrInfo m_ePlayErrInfo = PLAYERRINFO_NONE;
    bool m_bDigitalZoom = false;
    QRect m_rcZoom;
    bool m_bPtz = false;
    bool m_bRubberBand = false;
    bool m_bMoved = false;
    QPoint m_ptStart;
    QPoint m_ptEnd;
    bool m_bPause = false;
    QTimer *m_pReconnectTimer = nullptr;
    uint32_t m_dwReconnectCount = 0;
    TDecStatistics m_tDecStatistics{};
    int m_nErrCode = 0;
    bool m_bDragReady = false;
    std::mutex m_mtxIntellRule;
    TDecIntellRuleInfo m_tIntellRuleInfo{};

private:
    CPreviewPlayPane *m_pPane;
    TClock m_pfnNow;
    TDragRun m_pfnDragRun;
};

#endif
