/*
 * A vehicle comparison alarm in full: the snapshot, what was captured and
 * what the vehicle library holds, drawn to the canvas's size.
 */
#ifndef SCENARA_PREVIEWCARAIALARMDETAILDLG_H
#define SCENARA_PREVIEWCARAIALARMDETAILDLG_H

#include "basedlg.h"
#include "netsdkwsmsg.h"

class QLabel;
class QPushButton;

class CPreviewCarAiAlarmDetailDlg : public CBaseDlg {
    Q_OBJECT
public:
    CPreviewCarAiAlarmDetailDlg(TNetCmpAlarmItem record, QWidget *parent);

    QLabel *Canvas() const { return m_labelCanvas; }
    // The two texts the canvas shows.
    QString CaptureText() const;
    QString ControlText() const;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void DrawInfo();

    TNetCmpAlarmItem m_tItem;
    QLabel *m_labelCanvas;
    QPushButton *m_btnClose;
};

#endif
