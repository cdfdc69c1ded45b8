/*
 * The live view's grid of play windows: it lays out the current page in one
 * of the layouts, pages through the windows, binds channels to them, keeps
 * the selected one (only it is heard), takes channels and windows dropped on
 * it, steers a PTZ camera from the keyboard in full screen, checks that the
 * visible windows still get data and saves the layout, page and bindings per
 * recorder.
 */
#ifndef SCENARA_PREVIEWPLAYPANE_H
#define SCENARA_PREVIEWPLAYPANE_H

#include <QList>
#include <QElapsedTimer>
#include <QWidget>

#include "framestyle.h"

class CPreviewPlayWnd;
class QDropEvent;
class QGridLayout;
class QTimer;

class CPreviewPlayPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewPlayPane(QWidget *pParent = nullptr);
    ~CPreviewPlayPane() override;

    // The window at a grid index, made (with those before it) when missing;
    // null for a negative index.
    CPreviewPlayWnd *GetWnd(int nIndex);
    void SetFrameStyle(EFrameStyle eFrameStyle);
    void Relayout();
    void ClearLayout();
    // nIndex counts within the current page.
    void SetSelGrid(int nIndex);
    void NextPage();
    void PrevPage();
    void ShowPipPane();
    void HidePipPane();
    void RelayoutPipPane();
    // Steers the selected window's camera from the keyboard and wheel while
    // it is full screen; only a PTZ camera's own session.
    void KeyboardPrzCtrl(QObject *pObj, QEvent *pEvent);
    // 0 the page, 1 the layout, 2 the bindings, anything else all three.
    void WriteIniPreviewInfo(int eType);
    // Back to the start: every window gone, the session's first layout.
    void Reset();
    // The windows' state on the console; from any thread.
    void PrintInfo();

    // The selected window's grid index.
    int GetSelIndex() const;

    // On the first window bound to the channel; 0 or false when none is.
    int GetChnBitstreamId(int nChnId);
    bool IsChnBindValid(int nChnId);
    bool IsChnRecording(int nChnId);

    // On the selected window; 0 or false while it does not exist.
    int GetSelChnId();
    int GetSelBitstreamId();
    int GetSelAudioNum();
    int GetSelAudioType();
    int GetSelVolume();
    bool IsSelPlaying();
    bool IsSelPause();
    bool IsSelCalling();
    bool IsSelDigitalZoom();
    bool IsSelPtz();
    bool IsSelLocalRecording();
    // pStat points to a TDecStatistics.
    bool GetSelDecStatisticsEx(void *pStat);
    bool Pause();
    bool Resume();
    bool SnapPic();
    bool SetAudioListen(int eAudioType);
    bool SetVolume(int nVolume);
    bool StartLocalRec();
    bool StopLocalRec();
    // -1 while any window talks: one talk at a time.
    int StartCall();
    int StopCall();
    // The window's result; -1 while the selected window does not exist.
    int StartDigitalZoom();
    int StopDigitalZoom();
    int StartPtz();
    int StopPtz();

signals:
    void SignalPageChange(int nCurPage, int nTotalPage);
    void SignalSelGridChange(int nChnId, int nGridId);
    void SignalBindStateChange();
    void SignalSelPlayStateChange(int nChnId, bool bPlaying);

public slots:
    void OnFrameStyleChange(EFrameStyle eFrameStyle);
    void OnPageChange(bool bNext);
    void OnBind(int nChnId, int nBitstreamId);
    void OnBind(int nGridId, int nChnId, int nBitstreamId);
    void OnBitstreamChange(int nChnId, int nBitstreamId);
    void OnUnBind();
    bool OnStartCurPagePlay();
    bool OnStopCurPagePlay();
    void OnFullScreen();
    void OnInitUi();
    void OnAutoPlay();

private slots:
    void OnGridPlayStateChange();
    void OnSelGridChange();
    void OnTimerCheckDecTimeOut();

protected:
    bool eventFilter(QObject *pObj, QEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    CPreviewPlayWnd *SelWnd() const;
    CPreviewPlayWnd *ChnWnd(int nChnId) const;
    // The settings group of the logged-in recorder; false when its address
    // cannot be written.
    bool PreviewIniGroup(QString *pstrGroup);
    void PlacePipPane();
    // A top-level on the page's screen, full screen; back into the grid.
    void ShowFullScreenOnPageScreen(QWidget *pWidget);
    void ShowInGrid(QWidget *pWidget);
    // Takes a channel record dragged within this program; false otherwise.
    bool AcceptDrag(QObject *pObj, QDropEvent *pEvent);
    void DropOnWnd(CPreviewPlayWnd *pWnd, QDropEvent *pEvent);
    // Exchanges the places of two windows; both go on playing.
    void SwapGrid(int nGridId, int nTarget);
    // Moves of the main window (or of the top level the pane is shown in)
    // carry the picture-in-picture pane along.
    void FollowTopLevel(QWidget *pTop);

public:
    EFrameStyle m_eFrameStyle = FRAMESTYLE_4;
    EFrameStyle m_eLastFrameStyle = FRAMESTYLE_4;
    QGridLayout *m_pGridLayout = nullptr;
    QList<CPreviewPlayWnd *> m_listPlayWnd;
    int m_nCurPage = 1;
    int m_nTotalPage = 0;
    int m_nWndNum = 0;
    int m_nChnNum = 0;
    int m_nSelIndex = 0;
    bool m_bFullScreen = false;
    int m_nLastSelGrid = 0;
    // monotonic, so that a clock change cannot swallow or let through a double click
    QElapsedTimer m_tFullScreenTime;
    int m_nPipGridId = 0;
    QTimer *m_pCheckDecTimer = nullptr;
    QWidget *m_pPipWndPane = nullptr;
};

#endif
