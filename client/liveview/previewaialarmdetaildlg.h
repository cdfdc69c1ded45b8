/*
 * A person comparison alarm in full: the snapshot and the library member's
 * picture with their similarity, and the member's personal data.
 */
#ifndef SCENARA_PREVIEWAIALARMDETAILDLG_H
#define SCENARA_PREVIEWAIALARMDETAILDLG_H

#include "basedlg.h"
#include "netsdkwsmsg.h"

class QLabel;
class QPushButton;
class CLabelEx;

class CPreviewAiAlarmDetailDlg : public CBaseDlg {
    Q_OBJECT
public:
    // The record's pictures are read while the dialog is built, not kept.
    CPreviewAiAlarmDetailDlg(TNetCmpAlarmItem record, QWidget *parent);

    enum { ROW_TIME, ROW_CHN, ROW_TYPE, ROW_NAME, ROW_SEX, ROW_IDTYPE, ROW_IDNUMBER, ROW_BIRTH, ROW_ADDRESS,
           ROW_PHONE, ROW_COUNT };
    CLabelEx *CaptionLabel(int nRow) const { return m_apLabelCaption[nRow]; }
    CLabelEx *ValueLabel(int nRow) const { return m_apLabelValue[nRow]; }
    QLabel *PictureLabel() const { return m_labelPicture; }

private:
    void DrawPicture();
    void UpdateVisible();

    TNetCmpAlarmItem m_tItem;
    CLabelEx *m_apLabelCaption[ROW_COUNT];
    CLabelEx *m_apLabelValue[ROW_COUNT];
    QLabel *m_labelPicture;
    QPushButton *m_btnClose;
    QWidget *m_widgetPicture;
};

#endif
