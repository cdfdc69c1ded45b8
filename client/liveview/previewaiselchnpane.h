/*
 * The channel pop-up of the AI snapshot pane: a table of the recorder's
 * analysis channels with a select-all header; OK hands the checked channels
 * to the pane's filter.
 */
#ifndef SCENARA_PREVIEWAISELCHNPANE_H
#define SCENARA_PREVIEWAISELCHNPANE_H

#include <QSet>

#include "basedlg.h"

class CCheckBoxHeaderView;
class QPushButton;
class QTableWidget;

class CPreviewAiSelChnPane : public CBaseDlg {
    Q_OBJECT
public:
    explicit CPreviewAiSelChnPane(QWidget *pParent = nullptr);

    // Refills the table from the recorder's analysis channels.
    void UpdateCtrlText();
    void SetSelection(const QSet<int> &setChn) { m_setSelChn = setChn; }
    QSet<int> Selection() const { return m_setSelChn; }

    QTableWidget *Table() const { return m_tableChn; }
    CCheckBoxHeaderView *Header() const { return m_pHeader; }

signals:
    void SignalSelChnChange();

public slots:
    void OnBtnOkClicked();
    void OnSelectAllItem(bool bAllItem);
    void OnTablewidgetChnListCellChanged(int nRow, int nColumn);

private:
    void UpdateHeaderCheck();

    QTableWidget *m_tableChn;
    CCheckBoxHeaderView *m_pHeader;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QSet<int> m_setSelChn;
};

#endif
