/*
 * One detection snapshot of the snapshot pane in full, with buttons that step
 * to the pane's previous and next snapshots.
 */
#ifndef SCENARA_PREVIEWAIPICDETAILDLG_H
#define SCENARA_PREVIEWAIPICDETAILDLG_H

#include <QImage>

#include "basedlg.h"
#include "netsdkwsmsg.h"

class QPushButton;
class CAiPicDetailPane;

class CPreviewAiPicDetailDlg : public CBaseDlg {
    Q_OBJECT
public:
    // The parent is the snapshot pane whose rows the buttons step through.
    explicit CPreviewAiPicDetailDlg(QWidget *parent);

    // The record's pictures are read here, not kept.
    void SetSnapItem(TNetDetectSnapItem tItem);

    CAiPicDetailPane *DetailPane() const { return m_pDetailPane; }
    const TNetDetectSnapItem &SnapItem() const { return m_tItem; }

public slots:
    void OnBtnPreClicked();
    void OnBtnNextClicked();

private:
    TNetDetectSnapItem m_tItem;
    QImage m_tLarge;
    QImage m_tSmall;
    QPushButton *m_btnPre;
    QPushButton *m_btnNext;
    CAiPicDetailPane *m_pDetailPane;
};

#endif
