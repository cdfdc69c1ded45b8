/* Asks for the start and end time of day of an A-B repeat section. */
#ifndef SCENARA_ABPLAYDLG_H
#define SCENARA_ABPLAYDLG_H

#include "basedlg.h"

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QTimeEdit;

class CABPlayDlg : public CBaseDlg {
    Q_OBJECT
public:
    explicit CABPlayDlg(QWidget *pParent = nullptr);

    // Milliseconds since midnight; -1 until accepted.
    void GetABTime(int *pnStart, int *pnEnd) const;

    QTimeEdit *m_timeeditATime;
    QTimeEdit *m_timeeditBTime;
    QDialogButtonBox *m_btnBox;

public slots:
    void OnBtnBoxClicked(QAbstractButton *pBtn);

private:
    QLabel *m_labelATime;
    QLabel *m_labelBTime;
    int m_nStartTime = -1;
    int m_nEndTime = -1;
};

#endif
