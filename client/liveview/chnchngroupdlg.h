/*
 * The channel groups tab of the live view: the recorder's channel groups,
 * each a collapsible section of channel rows. The groups are read from the
 * recorder only while the tab shows; a burst of channel changes reloads them
 * once.
 */
#ifndef SCENARA_CHNCHNGROUPDLG_H
#define SCENARA_CHNCHNGROUPDLG_H

#include <QMap>
#include <QMutex>
#include <QVariant>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QTimer;
class CCollapsePane;

class CChnChnGroupDlg : public QWidget {
    Q_OBJECT
public:
    explicit CChnChnGroupDlg(QWidget *pParent = nullptr);
    ~CChnChnGroupDlg() override;

    void ShowGroups();
    void HideGroups();

    // The list of a group seen so far, else null.
    QListWidget *GroupList(int nGroupId) const;
    bool IsGroupExpanded(int nGroupId) const;
    CCollapsePane *CollapsePane() const { return m_pCollapsePane; }
    QTimer *UpdateTimer() const { return m_pTimerUpdate; }

signals:
    void SignalStartPlay(int nChnId, int nBitstreamId);
    void SignalBitstreamChange(int nChnId, int nBitstreamId);

public slots:
    void OnUpdateChnGroupList();
    void OnSelGridChange(int nChnId, int nGridId);
    void OnInitUi();
    void OnChnListChange(QString strChnId);
    void OnItemStateChange(QVariant varData, bool bExpand);
    void OnItemDoubleClicked(QListWidgetItem *item);
    void OnChnBitstreamChange(int nChnId, int nBitstreamId);
    void OnTimerUpdateTimeout();

private:
    struct TGroupState {
        bool bExpand = false;
        QListWidget *pList = nullptr;
    };
    QListWidget *NewGroupList();
    void ReleaseGroupLists();

    CCollapsePane *m_pCollapsePane;
    QMap<int, TGroupState> m_mapGroup;
    bool m_bShown = false;
    bool m_bNeedUpdate = false;
    QTimer *m_pTimerUpdate;
    QMutex m_mtxUpdate;
};

#endif
