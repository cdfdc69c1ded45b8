/*
 * The strip under the playback grid: the time axis and one row of buttons
 * acting on the grid's selected tile. It re-reads the grid's state after
 * every action, and answers the tiles' record questions from the axis.
 */
#ifndef SCENARA_PLAYBACKTOOLBAR_H
#define SCENARA_PLAYBACKTOOLBAR_H

#include <stdint.h>

#include <QDate>
#include <QWidget>

#include "playbackdatamgr.h"

/* Forward declarations are enough because this header only stores and returns pointers to these
   types. A source file that calls into them needs their full headers. */
class QLabel;
class QPushButton;
class QSlider;
class CLabelTimeAxis;
class CPlaybackPlayPane;

/* QWidget has to stay the first base, since Qt's moc expects the QObject branch first. The second
   base lets a tile reach the bar through PBDATAMGR->GetPlaybackToolBar() without knowing this
   widget class. */
class CPlaybackToolBar : public QWidget, public IPlaybackToolBar {
    Q_OBJECT
public:
    explicit CPlaybackToolBar(CPlaybackPlayPane *pPlayPane, QWidget *pParent = nullptr);

    /* A tile's clip code turns this value into local time with QDateTime::fromTime_t, so it has to
       be in seconds since the start of 1970. It is read once when a clip starts and again when it
       stops, to build the file name. */
    uint32_t GetMidTime() override;
    bool GetRecFileId(uint32_t dwTime, uint32_t *pdwRecFileId) override;
    bool GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem) override;
    bool GetNextRecItemInfo(int nChnId, const TNetChnRecItem &tCur, TNetChnRecItem *ptNext) override;
    bool HasRecInRange(uint32_t dwBegin, uint32_t dwEnd) override;

    void ResetTimeAxis();
    void StartPlaySearchItem();
    void UpdateUi();

    CLabelTimeAxis *TimeAxis() const { return m_pTimeAxis; }
    bool IsLocking() const { return m_bLocking; }
    uint32_t LockStartTime() const { return m_dwLockStartTime; }

    /* These pointers have no initial value here, so they must be assigned during construction
       before UpdateUi or a slot reads them. */
    QPushButton *m_btnStop;
    QPushButton *m_btnPrevEvent;
    QPushButton *m_btnJumpBack;
    QPushButton *m_btnSlow;
    QPushButton *m_btnReverse;
    QPushButton *m_btnStart;
    QPushButton *m_btnSingleFrame;
    QPushButton *m_btnFast;
    QPushButton *m_btnJumpFront;
    QPushButton *m_btnNextEvent;
    QPushButton *m_btnABLoop;
    QPushButton *m_btnSync;
    QLabel *m_labelSpeed;
    QPushButton *m_btnSeg;
    QPushButton *m_btnSnap;
    QPushButton *m_btnClip;
    QPushButton *m_btnLock;
    QPushButton *m_btnTag;
    QPushButton *m_btnDigitalZoom;
    QPushButton *m_btnMute;
    QSlider *m_sliderVolume;
    QPushButton *m_btnDownload;
    QPushButton *m_btnScaleEnlarge;
    QPushButton *m_btnScaleReduce;

signals:
    void SignalStartPlay();
    void SignalStopPlay();
    void SignalStartPlayNextEvent(bool bNext);
    void SignalSyncModeChange();

public slots:
    void OnBindChange();
    void OnQueryRec();
    void OnDateChange(QDate date);
    void OnPlayStateChange();
    void OnUpdatePlayProgress(QString strPlayTime);
    void OnSeek(bool bDrag, uint dwSeekTime);
    void OnSelGridChange(int nChnId, int nGridId);

    void OnBtnClickedStopPlay();
    void OnBtnClickedPrevEvent();
    void OnBtnClickedJumpBack();
    void OnBtnClickedSlow();
    void OnBtnClickedReversePlay();
    void OnBtnClickedStartPlay();
    void OnBtnClickedSingleFrame();
    void OnBtnClickedFast();
    void OnBtnClickedJumpFront();
    void OnBtnClickedNextEvent();
    void OnBtnClickedABPlay();
    void OnBtnClickedSync();
    void OnBtnClickedSeg();
    void OnBtnClickedSnap();
    void OnBtnClickedClip();
    void OnBtnClickedLock();
    void OnBtnClickedTag();
    void OnBtnClickedDigitalZoom();
    void OnBtnClickedMute();
    void OnSliderValueChanged(int nValue);
    void OnBtnClickedRecDownload();
    void OnBtnClickedScaleEnlarge();
    void OnBtnClickedScaleReduce();

private slots:
    void OnSyncModeChanged();

private:
    QPushButton *MakeBtn(const char *szName, int nGlyph, const QString &strTip);
    void SetBtn(QPushButton *pBtn, int nGlyph, const QString &strTip);
    void UpdateVisibility();
    void SetABMarks();
    void StopClipIfRunning();

    /* Handed in separately from the Qt parent, so the bar may sit elsewhere in the widget tree
       than under the pane it works on. */
    CPlaybackPlayPane *m_pPlayPane;
    CLabelTimeAxis *m_pTimeAxis;
    /* The lock state has defaults, unlike the pointers above: a new bar has no lock open and a
       start time of 0. */
    bool m_bLocking = false;
    uint32_t m_dwLockStartTime = 0;
};

#endif
