/*
 * The strip of buttons under the live-view grid: page and layout buttons, and
 * the tools that act on the selected play window (snapshot, local recording,
 * talk, zoom, PTZ, stream, volume, statistics). It also runs the broadcast of
 * the operator's microphone to every channel of the recorder. Results show in
 * two transient tips, or in a message box when a tip does not fit.
 */
#ifndef SCENARA_PREVIEWTOOLBAR_H
#define SCENARA_PREVIEWTOOLBAR_H

#include <stdint.h>

#include <QString>
#include <QWidget>

#include "framestyle.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class CAudioChnDlg;
class CFrameStyleDlg;
class CPreviewPlayPane;
class CPushButtonEx;
class CStaticTip;
class CVideoViewInfoDlg;
class CVolumeDlg;

class CPreviewToolBar : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewToolBar(QWidget *pParent = nullptr);
    ~CPreviewToolBar() override;

    void Reset();
    bool StartBroadcast();
    bool StopBroadcast(bool bSilent);
    bool IsBroadcasting() const { return m_nCallId != -1; }

    // The widgets the layout and the tests look at.
    QPushButton *m_btnFullScreen;
    QPushButton *m_btnFrameStyle;
    QPushButton *m_btnPrev;
    QLabel *m_labelPage;
    QPushButton *m_btnNext;
    QPushButton *m_btnBroadcast;
    QPushButton *m_btnAiMode;
    QPushButton *m_btnUnbind;
    QPushButton *m_btnBitstreamChange;
    QPushButton *m_btnSnap;
    QPushButton *m_btnRecCtrl;
    CPushButtonEx *m_btnVolume;
    QPushButton *m_btnCall;
    QPushButton *m_btnDigitalZoom;
    QPushButton *m_btnStreamInfo;
    QPushButton *m_btnPtz;
    QPushButton *m_btnStartPlay;
    QPushButton *m_btnStop;

    CFrameStyleDlg *m_pFrameStyleDlg;
    CVolumeDlg *m_pVolumeDlg;
    CAudioChnDlg *m_pAudioChnDlg;
    CVideoViewInfoDlg *m_pVideoViewInfoDlg;
    CStaticTip *m_pLeftTip;
    CStaticTip *m_pRightTip;
    QHBoxLayout *m_pLayout;

signals:
    void SignalFullScreen();
    void SignalFrameStyleChange(EFrameStyle eFrameStyle);
    void SignalPageChange(bool bNext);
    void SignalUnbind();
    void SignalBitstreamChange(int nChnId, int nBitstreamId);
    void SignalStartPlay(int nChnId, int nBitstreamId);
    void SignalAiModeChange();

public slots:
    void OnFrameStyleChange(EFrameStyle eFrameStyle);
    void OnPageChange(int nCurPage, int nTotalPage);
    void OnSelGridChange(int nChnId, int nGridId);
    void OnLoginFinish();
    void OnBtnFullScreenClicked();
    void OnBtnFrameStyleClicked();
    void OnBtnPrevClicked();
    void OnBtnNextClicked();
    void OnBtnBroadcastClicked();
    void OnBtnAiModeClicked();
    void OnBtnUnbindClicked();
    void OnBtnBitstreamClicked();
    void OnBtnVolumeClicked();
    void OnBtnVolumeExAreaClicked();
    void OnBtnSnapClicked();
    void OnBtnRecClicked();
    void OnBtnCallClicked();
    void OnBtnStreamInfoClicked();
    void OnBtnDigitalZoomClicked();
    void OnBtnPtzClicked();
    void OnBtnStartPlayClicked();
    void OnSelPlayStateChange(int nChnId, bool bPlaying);
    void OnBindStateChange();
    void OnMainBitstreamClick();
    void OnSecondBitstreamClick();
    void OnThirdBitstreamClick();
    void OnIpcStartPlay();
    void OnShowTipInfo(QString strTip, bool bErr);

public:
    void RelayoutBtns();
    void UpdateBtnState();
    void UpdateToolTips();
    void ShowLeftTip(QString strTip, bool bErr);
    void ShowRightTip(QString strTip, bool bErr);
    void ShowBitstreamMenu();
    // The pane the page registered, connected to once it is there.
    CPreviewPlayPane *Pane();

private:
    int FreeTipSpace() const;
    void ShowTip(CStaticTip *pTip, CStaticTip *pOther, const QString &strTip, bool bErr);
    void PopUpOver(QWidget *pPopUp, QWidget *pButton);
    void ConnectPane();
    void EmitBitstreamChange(int nBitstreamId);

    uint32_t m_dwAudCapHandle = 0;
    int m_nCallId = -1;
    CPreviewPlayPane *m_pConnectedPane = nullptr;
};

// A camera logged in directly: one window and the camera's buttons.
bool IsCameraDevSession();

#endif
