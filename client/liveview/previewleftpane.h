/*
 * The left column of the live view: the recorder's channels as a flat list
 * and, on a second tab, by channel group. A row starts its channel in the
 * selected play window on a double click or when dragged onto a window. The
 * column folds into a narrow strip of three buttons.
 */
#ifndef SCENARA_PREVIEWLEFTPANE_H
#define SCENARA_PREVIEWLEFTPANE_H

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class CChnChnGroupDlg;
class CChnListItem;

class CPreviewLeftPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewLeftPane(QWidget *pParent = nullptr);

    void Reset();

    QListWidget *ChnList() const { return m_listChn; }
    CChnChnGroupDlg *ChnGroupDlg() const { return m_pChnGroupDlg; }
    // The row widget of a list row, else null.
    CChnListItem *RowItem(int nRow) const;
    int CurrentTab() const { return m_nCurTab; }
    bool IsCollapsed() const { return m_bCollapsed; }

signals:
    void SignalStartPlay(int nChnId, int nBitstreamId);
    void SignalBitstreamChange(int nChnId, int nBitstreamId);

public slots:
    void OnSelGridChange(int nChnId, int nGridId);
    void OnInitUi();
    void OnTabButtonClick();
    void OnItemClicked(QListWidgetItem *item);
    void OnItemDoubleClicked(QListWidgetItem *item);
    void OnChnListChange(QString strChnId);
    void OnChnBitstreamChange(int nChnId, int nBitstreamId);
    void OnBtnCollapseClicked();
    void OnBtnExpandClicked();
    void OnBtnCollapseChnListClicked();
    void OnBtnCollapseChnGroupCicked();
    void OnUpdateChnList();
    void OnChnGroupStartPlay(int nChnId, int nBitstreamId);
    void OnChnGroupBitstreamChange(int nChnId, int nBitstreamId);

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void ApplyTab();
    void ApplyCollapse();
    void EnsureRows(int nRows);

    QWidget *m_widgetExpand;
    QWidget *m_widgetTab;
    QPushButton *m_btnChnList;
    QPushButton *m_btnChnGroup;
    QPushButton *m_btnCollapse;
    QStackedWidget *m_stackedWidget;
    QWidget *m_widgetCollapse;
    QPushButton *m_btnExpand;
    QPushButton *m_btnCollapseChnList;
    QPushButton *m_btnCollapseChnGroup;
    QListWidget *m_listChn;
    CChnChnGroupDlg *m_pChnGroupDlg;
    int m_nCurTab = 0;
    bool m_bCollapsed = false;
};

#endif
