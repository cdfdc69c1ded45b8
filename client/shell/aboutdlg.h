/* The about dialog: name and version, and the open-source licences folder. */
#ifndef SCENARA_ABOUTDLG_H
#define SCENARA_ABOUTDLG_H

#include "basedlg.h"

class QLabel;
class QPushButton;

class CAboutDlg : public CBaseDlg {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *pParent = nullptr);

    // The licences folder below the program's directory.
    static QString LicenseDirPath();

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    QLabel *m_labelIcon;
    QLabel *m_labelNote;
    QLabel *m_labelOpenSrc;
    QPushButton *m_btnOk;
};

#endif
