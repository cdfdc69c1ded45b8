/*
 * The live view's AI snapshot pane: the recorder's newest detection pictures
 * (faces, vehicles, pedestrians) of the chosen kind and channels, newest
 * first, filled once from the recorder's recent list and then from pushed
 * records that a refresh timer moves into the list together.
 *
 * A record's picture buffers are malloc'ed blocks owned by the record (pending
 * or in a row); whoever removes the record frees them. A pushed body and its
 * pictures are malloc'ed by the sender and taken over by the push slots.
 */
#ifndef SCENARA_PREVIEWAISNAPPANE_H
#define SCENARA_PREVIEWAISNAPPANE_H

#include <stdint.h>

#include <mutex>

#include <QList>
#include <QMetaType>
#include <QModelIndex>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include "netsdkanalysis.h"

class CPreviewAiSelChnPane;
class QComboBox;
class QListView;
class QPushButton;
class QStandardItemModel;
class QTimer;

Q_DECLARE_METATYPE(TNetDetectSnapItem)

enum {
    AISNAP_ROLE_ITEM = Qt::UserRole + 1,   // the row's TNetDetectSnapItem
    AISNAP_ROLE_IMAGE = Qt::UserRole + 2,  // its decoded full picture
    AISNAP_MAX_NUM = 16,
    AISNAP_PICBUF_LEN = 5242880,
    AISNAP_ALL_KINDS = 0xffff,
};

// Draws a row: the full picture and, under it, the channel and time.
class CPreviewAiSnapItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *pPainter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class CPreviewAiSnapPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewAiSnapPane(QWidget *pParent = nullptr);
    ~CPreviewAiSnapPane() override;

    void Reset();
    void Activate();
    void Deactivate();
    void ClearList();
    bool SelectPrevItem(TNetDetectSnapItem *ptItem);
    bool SelectNextItem(TNetDetectSnapItem *ptItem);
    // Takes the record and its pictures (the caller's copy no longer owns them).
    void PushItem(const TNetDetectSnapItem &tItem);

    // The channel filter as the fetch sends it: whole ids, at most 1,023 characters.
    QString ChnText();
    uint32_t CurAlgType() const { return m_eAlgType; }
    int PendingCount();
    QStandardItemModel *Model() const { return m_model; }
    QListView *ListView() const { return m_listView; }
    CPreviewAiSelChnPane *SelChnPane() const { return m_pSelChnPane; }

signals:
    void SignalSizeChange(int nWidth);
    void SignalFilterTypeChange(uint32_t eAlgType);

public slots:
    void OnLoginFinish();
    void OnComboBoxTypeCurrentIndexChanged(int nIndex);
    void OnBtnSelectChnClicked();
    void OnBtnClearClicked();
    void OnSelChnChange();
    void OnItemClicked(QModelIndex index);
    void OnItemDoubleClicked(QModelIndex index);
    void OnUpdateSnapList();
    void OnGetRecentDetectSnapList();
    void OnFaceDetectSnap(void *pBuf, uint dwBufLen);
    void OnCarDetectSnap(void *pBuf, uint dwBufLen);
    void OnPersonDetectSnap(void *pBuf, uint dwBufLen);

protected:
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    void UpdateTypeCombo();
    void UpdateListVisible();
    void TakePushed(void *pBuf, uint dwBufLen);
    // Appends under the list lock, drops the oldest beyond the limit, starts the refresh.
    void AppendPendingLocked(TNetDetectSnapItem *ptItem);
    void RemoveRow(int nRow);

    QComboBox *m_comboType;
    QPushButton *m_btnSelectChn;
    QPushButton *m_btnClear;
    QListView *m_listView;
    QWidget *m_widgetEmpty;
    QStandardItemModel *m_model;
    QTimer *m_pUpdateTimer;
    CPreviewAiSelChnPane *m_pSelChnPane;
    TNetAiProcessCap m_tAiProcessCap;
    uint32_t m_eAlgType = 0;
    std::mutex m_mtxFilter;
    QSet<int> m_setFilterChn;
    std::mutex m_mtxList;
    QList<TNetDetectSnapItem *> m_listPending;
    bool m_bNeedUpdate = false;
};

#endif
