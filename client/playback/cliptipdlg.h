/*
 * The toast that names where a playback clip was saved, in the bottom-right
 * corner of the screen, with a link that opens the folder. It closes itself
 * a few seconds after the last clip.
 */
#ifndef SCENARA_CLIPTIPDLG_H
#define SCENARA_CLIPTIPDLG_H

#include <QString>
#include <QTimer>

#include "basedlg.h"

class QLabel;

class CClipTipDlg : public CBaseDlg {
    Q_OBJECT
public:
    explicit CClipTipDlg(QWidget *pParent = nullptr);

    void ShowTip(QString strPath);
    // How long the tip stays; tests shorten it.
    void SetTipTime(int nMs) { m_tTimer.setInterval(nMs); }
    int TipTimeLeft() const { return m_tTimer.remainingTime(); }
    QLabel *PathLabel() const { return m_labelPath; }

public slots:
    void OnLabelLinkActivated(QString strLink);
    void OnTimeOut();

private:
    QLabel *m_labelPath;
    QString m_strPath;
    QTimer m_tTimer;
};

#endif
