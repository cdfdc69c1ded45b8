/*
 * The segment page of the channel pane: one channel and a number of
 * segments, which the play grid splits that channel's day into.
 */
#ifndef SCENARA_SEGPLAYBACKDLG_H
#define SCENARA_SEGPLAYBACKDLG_H

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

class CSegPlaybackDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSegPlaybackDlg(QWidget *pParent = nullptr);

    // The channel pane shows the page: the list is brought up to date and
    // the grid learns the choice.
    void Refresh();

    QListWidget *m_listwidgetChnList;
    QComboBox *m_comboSegNum;

signals:
    void SignalSegInfoChanged(int nChnId, int nSegNum, bool bReStartSegPlay);

public slots:
    void OnLoginFinish();
    void OnItemDoubleClickedChnList(QListWidgetItem *pItem);
    void OnItemSelectionChangedChnList();
    void OnCurrentIndexChangedSegNum(int nIndex);

private:
    void InitCtrl();
    void RefreshChnList();
    void EmitSegInfo(bool bRestart);
    bool IsSegPlaying();

    QLabel *m_labelSegNum;
};

#endif
