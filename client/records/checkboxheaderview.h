/*
 * A horizontal table header that draws a check box in one section: the
 * select-all box of the channel and result tables. A press on that section
 * toggles the box and reports the new state.
 */
#ifndef SCENARA_CHECKBOXHEADERVIEW_H
#define SCENARA_CHECKBOXHEADERVIEW_H

#include <QHeaderView>

class CCheckBoxHeaderView : public QHeaderView {
    Q_OBJECT
public:
    CCheckBoxHeaderView(int nColumn, QWidget *pParent = nullptr);

    void SetChecked(bool bChecked);
    bool IsChecked() const { return m_bChecked; }

signals:
    void SignalSelectAllItem(bool bAllItem);

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void paintSection(QPainter *pPainter, const QRect &rect, int nLogicalIndex) const override;

private:
    int m_nColumn;
    bool m_bChecked = false;
};

#endif
