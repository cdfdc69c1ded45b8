/*
 * The playback grid: sixteen tiles made once, channels bound to them and laid
 * out in a square, the selected tile, and the way a playback runs: one
 * recorder task shared by every tile, one per tile, one per recording file
 * or one per time segment. It starts and stops the tiles, follows the shared
 * task's position and answers the toolbar about the selected tile.
 */
#ifndef SCENARA_PLAYBACKPLAYPANE_H
#define SCENARA_PLAYBACKPLAYPANE_H

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QVector>
#include <QWidget>

#include "netsdkrecord.h"
#include "playbackdatamgr.h"
#include "playbackplaywnd.h"

class QGridLayout;
class CWaitDlg;

// The toolbar's control codes.
enum EPlayCtrl {
    PLAYCTRL_SKIPB = 1,
    PLAYCTRL_SLOW = 2,
    PLAYCTRL_PAUSE = 3,
    PLAYCTRL_PLAY = 4,
    PLAYCTRL_REVERSE = 5,
    PLAYCTRL_REVERSE_PAUSE = 6,
    PLAYCTRL_REVERSE_RESUME = 7,
    PLAYCTRL_FRAME = 8,
    PLAYCTRL_FAST = 9,
    PLAYCTRL_SKIPF = 10,
};

class CPlaybackPlayPane : public QWidget, public IPlaybackPane {
    Q_OBJECT
public:
    enum { PLAYWND_NUM = 16 };

    explicit CPlaybackPlayPane(QWidget *pParent = nullptr);
    ~CPlaybackPlayPane() override;

    // The grid's side for n bindings; 0 places nothing.
    static int LayoutSide(int nBindNum);

    CPlaybackPlayWnd *GetSelPlayWnd() override { return m_pSelPlayWnd; }
    TNetPlaybackTaskInfo GetPlaybackTaskInfo() override { return m_tPlaybackTaskInfo; }
    void SegAddPlayTaskId(int nPlayTaskId) override;
    void SegDelPlayTaskId(int nPlayTaskId) override;

    void UpdateLayout();
    void StopAndUnbindAll();
    void StopAndResetBind();
    void GetBindChnList(QVector<int> &vChnId) override;

    bool IsTaskValid();
    bool IsPlaying();
    bool IsClipping();
    bool IsDigitalZoom();
    // The toolbar's tools act on the selected tile.
    void Snap();
    void StartClip();
    void StopClip();
    void StartDigitalZoom();
    void StopDigitalZoom();
    bool IsPause();
    bool IsReversePlay();
    bool IsReversePause();
    bool IsSingleFrame();
    int GetPlaySpeed();

    void VcrCtrl(int ePlayCtrl);
    void SetPlaySpeed(int ePlaySpeed);
    void Seek(bool bDrag, uint32_t dwSeekTime);
    bool StartABPlay(QDateTime &dtA, QDateTime &dtB);
    void StopABPlay();
    bool IsABPlay();
    void GetABTime(QDateTime &dtA, QDateTime &dtB);
    void RestartSegPlay(int nChnId, int nSegNum, bool bRecursive);
    void StartSegPlay();
    bool IsSegPlaying();

    // The progress poll's period; tests shorten it.
    void SetProgressPeriod(int nMs) { m_nProgressMs = nMs; }
    const QList<CPlaybackPlayWnd *> &PlayWnds() const { return m_listPlayWnd; }
    const QMap<int, int> &Bindings() const { return m_mapBind; }
    int PlayTaskId() const { return m_nPlayTaskId; }
    bool IsDragTimeAxis() const { return m_bDragTimeAxis; }
    int SegLength() const { return m_nSegLength; }
    bool IsSegLongEnough() const { return m_bSegLongEnough; }

signals:
    void SignalBindChange();
    void SignalPlayStateChange();
    void SignalUpdatePlayProgress(QString strPlayTime);
    void SignalSelGridChange(int nChnId, int nGridId);

public slots:
    void OnBindChn(int nChnId);
    void OnUnbindChn(int nChnId);
    void OnStartPlay();
    void OnStopPlay(int nGridId = -1, bool bStopAll = false);
    void OnDateChange(QDate date);
    void OnSyncModeChange();
    void OnSegInfoChanged(int nChnId, int nSegNum, bool bReStartSegPlay);
    void OnGridPlayStateChange();
    void OnRtspReady();
    void OnRtspTearDown(int nGridId);
    void OnGridUpdatePlayProgress(QString strPlayTime);
    void OnSelGridChange(int nChnId, int nGridId);
    void OnPlayStateChange();

protected:
    bool eventFilter(QObject *pObj, QEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
    void timerEvent(QTimerEvent *pEvent) override;

private:
    // Where a command goes and which state it reads and writes.
    struct TCtrlContext {
        int nTaskId = 0;
        int nChnId = 0;
        int *pePlayState = nullptr;
        int *pePlaySpeed = nullptr;
        TPlayInfo *ptSegInfo = nullptr;
    };

    void SortBindChn();
    void UpdatePlayProgress();
    void DestroyPlaybackTask();
    void KillProgressTimer();
    void StartProgressTimer();
    void TogglePause();
    void SelectWnd(CPlaybackPlayWnd *pWnd);
    void ToggleFullScreen();
    // The native window changes with full screen: the decoder moves to the new one.
    void RestartOnNewWnd(CPlaybackPlayWnd *pWnd, WId tOld);
    CPlaybackPlayWnd *WndOfGrid(int nGridId);
    CPlaybackPlayWnd *FreeWnd();
    bool IsBound(const CPlaybackPlayWnd *pWnd) const;
    bool AnyBoundReady();
    bool OwnWay() const;
    uint32_t MidTime();
    bool GetContext(TCtrlContext *ptCtx);
    void SyncSelWndState();
    bool SendVcr(TNetPlaybackVcrCtrl &tCtrl);
    void SetSegInfo(int nChnId, int nSegNum, bool bRecursive);
    TPlayInfo *SegInfoOfSel();

    QGridLayout *m_pGridLayout = nullptr;
    QList<CPlaybackPlayWnd *> m_listPlayWnd;
    CPlaybackPlayWnd *m_pSelPlayWnd = nullptr;
    QMap<int, int> m_mapBind;
    int m_nPlayTaskId = -1;
    TNetPlaybackTaskInfo m_tPlaybackTaskInfo{};
    int m_ePlayState = 0;
    int m_ePlaySpeed = 5;
    int m_nTimerId = 0;
    int m_nProgressMs = 1000;
    bool m_bDragTimeAxis = false;
    bool m_bABPlay = false;
    QDateTime m_dtA;
    QDateTime m_dtB;
    QMap<int, TPlayInfo> m_mapSegPlayInfo;
    int m_nSegChnId = -1;
    int m_nCurSegNum = 0;
    int m_nSegTotalTime = 0;
    int m_nSegLength = 0;
    bool m_bSegLongEnough = false;
    CWaitDlg *m_pWaitDlg = nullptr;
};

#endif
