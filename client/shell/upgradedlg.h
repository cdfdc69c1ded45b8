/*
 * The client upgrade dialog: shows what the check found, downloads the
 * installer with its signature on request, and starts it only when the
 * signature verifies; the client then ends.
 */
#ifndef SCENARA_UPGRADEDLG_H
#define SCENARA_UPGRADEDLG_H

#include <QString>
#include <QTimer>

#include "basedlg.h"

// Works as a small state machine: the slots for buttons, timer, check and downloads choose the
// next EUpgradeState, and SetState stores it and lets UpdateUi adapt the widgets. The installer
// and its signature arrive separately, so a flag for each records its end. OnInitUi starts the
// manual check and is not called by the background one.
class QLabel;
class QPushButton;
class QTextEdit;
class CCheckUpgradeThread;
class CHttpDownloader;
class CWaitDlg;

// CHECKING and DOWNLOADING are the busy states; in the others the logo and a title text are shown.
enum EUpgradeState {
    UPGRADE_CHECKING = 0,
    UPGRADE_UP_TO_DATE = 1,
    UPGRADE_CHECK_FAILED = 2,
    UPGRADE_DOWNLOAD_FAILED = 3,
    UPGRADE_DOWNLOADING = 4,
    UPGRADE_TIMEOUT = 5,
    UPGRADE_START_FAILED = 6,
    UPGRADE_NEW_VERSION = 7,
};

class CUpgradeDlg : public CBaseDlg {
    Q_OBJECT
public:
    // bAuto selects the background check, which uses strDownUrl as given; a manual check replaces
    // it with the address it finds.
    CUpgradeDlg(QWidget *pParent, bool bAuto, QString strDownUrl);
    ~CUpgradeDlg() override;

    int State() const { return m_nState; }

public slots:
    void OnInitUi();
    void OnBtnOkClicked();
    void OnBtnIgnoreClicked();
    void OnBtnCloseClicked();
    void OnTimerOut();
    void OnHttpError(int nCode);
    void OnDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void OnDownloadDone();
    void OnExeHttpError(int nCode);
    void OnExeDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void OnExeDownloadDone();
    void OnHasNewVersion(QString strVer, QString strDownUrl);
    void OnNoNewVersion();

private:
    void BuildForm();
    void CheckVersion();
    void LoadReleaseNote();
    void SetState(int nState);
    void UpdateUi();
    // The installer verified: made executable and started without a shell.
    bool StartInstaller();

    QLabel *m_labelLogo;
    QLabel *m_labelTitle;
    QLabel *m_labelVer;
    QTextEdit *m_textEditReleaseNote;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QPushButton *m_btnIgnore;
    CWaitDlg *m_pWaitDlg;
    // Besides limiting the time, its active flag tells the slots whether a result is still wanted.
    QTimer m_tTimer;
    CHttpDownloader *m_pIniDownloader;
    CHttpDownloader *m_pExeDownloader;
    CHttpDownloader *m_pSigDownloader;
    CCheckUpgradeThread *m_pCheckThread = nullptr;
    QString m_strLocalIni;
    QString m_strLocalExe;
    QString m_strLocalSig;
    QString m_strDownUrl;
    bool m_bAuto;
    int m_nState = UPGRADE_CHECKING;
    // Means that the transfer completed; m_bSigDone is also set when the signature's transfer
    // failed.
    bool m_bExeDone = false;
    bool m_bSigDone = false;
};

#endif
