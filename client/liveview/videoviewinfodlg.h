/* The stream statistics pop-up: twelve figures of the stream the selected
 * live window decodes, refreshed once a second while shown. */
#ifndef SCENARA_VIDEOVIEWINFODLG_H
#define SCENARA_VIDEOVIEWINFODLG_H

#include <QTimer>

#include "basedlg.h"
#include "palvex.h"

class QLabel;

enum { VIDEOVIEWINFO_ROWS = 12 };

class CVideoViewInfoDlg : public CBaseDlg {
    Q_OBJECT
public:
    explicit CVideoViewInfoDlg(QWidget *pParent = nullptr);

    // Fills the figures from a record; the refresh passes the window's.
    void ShowStatistics(int nChnId, const TDecStatistics &tStat);

    QTimer m_tTimer;
    TDecStatistics m_tDecStatistics;
    QLabel *m_apNameLabel[VIDEOVIEWINFO_ROWS];
    QLabel *m_apValueLabel[VIDEOVIEWINFO_ROWS];

public slots:
    void OnTimeOut();

protected:
    void showEvent(QShowEvent *pEvent) override;
    void hideEvent(QHideEvent *pEvent) override;

private:
    void Refresh();
};

#endif
