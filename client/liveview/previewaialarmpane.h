/*
 * The recorder's newest comparison alarms, persons and vehicles each in a
 * table of its own, newest on top: filled once from the recorder's recent
 * list into empty tables, then from pushed records that a refresh timer moves
 * into the tables together.
 *
 * A record's picture buffers are malloc'ed blocks owned by the record
 * (pending or in a row); whoever removes the record frees them. A pushed body
 * and its pictures are malloc'ed by the sender and taken over by OnCmpAlarm.
 */
#ifndef SCENARA_PREVIEWAIALARMPANE_H
#define SCENARA_PREVIEWAIALARMPANE_H

#include <stdint.h>

#include <mutex>

#include <QList>
#include <QMetaType>
#include <QModelIndex>
#include <QWidget>

#include "netsdkanalysis.h"

class QStandardItemModel;
class QTableView;
class QTimer;

Q_DECLARE_METATYPE(TNetCmpAlarmItem)

enum {
    AIALARM_ROLE_ITEM = Qt::UserRole + 1,  // the row's TNetCmpAlarmItem
    AIALARM_MAX_NUM = 50,
};

class CPreviewAiAlarmPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewAiAlarmPane(QWidget *pParent = nullptr);
    ~CPreviewAiAlarmPane() override;

    void Reset();
    void Activate();
    void PushItem(const TNetCmpAlarmItem &tItem);

    QStandardItemModel *FaceModel() const { return m_model; }
    QStandardItemModel *CarModel() const { return m_modelCar; }
    QTableView *FaceTable() const { return m_tableFace; }
    QTableView *CarTable() const { return m_tableCar; }
    QTimer *RefreshTimer() const { return m_pUpdateTimer; }
    int PendingCount();
    // The rows' pictures, for tests that check what the pane owns.
    static TNetCmpAlarmItem RowItem(QStandardItemModel *pModel, int nRow);

public slots:
    void OnSnapPaneSizeChange(int nAiSnapPaneWidth);
    void OnCmpAlarm(void *pBuf, uint dwBufLen);
    void OnUpdateAlarmList();
    void OnFaceCurrentRowChanged(QModelIndex current, QModelIndex previous);
    void OnCarCurrentRowChanged(QModelIndex current, QModelIndex previous);
    void OnFaceTableClicked(QModelIndex index);
    void OnCarTableClicked(QModelIndex index);
    void OnFilterTypeChange(uint32_t eAlgType);
    void OnGetRecentAlarmSnapList();

private:
    void AppendPendingLocked(TNetCmpAlarmItem *ptItem);
    void BuildRows(QStandardItemModel *pModel, QTableView *pView, int eAlarmType);
    void RemoveRow(QStandardItemModel *pModel, int nRow);
    void ShowCurrentTable();

    QStandardItemModel *m_model;
    QStandardItemModel *m_modelCar;
    QTableView *m_tableFace;
    QTableView *m_tableCar;
    QTimer *m_pUpdateTimer;
    std::mutex m_mtxList;
    QList<TNetCmpAlarmItem *> m_listPending;
    bool m_bNeedUpdate = false;
    int m_nCurTable = 1;
};

#endif
