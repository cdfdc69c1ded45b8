/*
 * A scrolling list of sections, each a checkable header over a content widget
 * that the header shows and hides (the live-view side bar).
 */
#ifndef SCENARA_COLLAPSEPANE_H
#define SCENARA_COLLAPSEPANE_H

#include <QList>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

class CCollapsePane : public QWidget {
    Q_OBJECT
public:
    explicit CCollapsePane(QWidget *pParent = nullptr);

    // The new item count, or -1 for a null content. Items start collapsed.
    int AddItem(QString strTitle, QWidget *pContent, QVariant varData);
    // Indexes count from 1; others are ignored.
    void SetItemState(int nIndex, bool bExpand);
    void SetItemExpand(int nIndex, bool bShow);
    // Drops the headers; content widgets stay with their owners.
    void Clear();
    int GetScrollPos();
    void SetScrollPos(int nPos);

signals:
    void SignalItemStateChange(QVariant varData, bool bExpand);

public slots:
    void OnButtonClick();

private:
    struct TItem {
        QPushButton *pHeader;
        QWidget *pContent;
        QVariant varData;
    };
    void RebuildLayout();
    TItem *ItemAt(int nIndex);

    QScrollArea *m_pScrollArea;
    QWidget *m_widgetContent;
    QVBoxLayout *m_pContentLayout = nullptr;
    QPixmap m_tCollapsed;
    QPixmap m_tExpanded;
    QList<TItem> m_listItems;
};

#endif
