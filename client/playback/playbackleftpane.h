/*
 * The playback page's channel pane: the three search modes as tabs over a
 * stack (the ticked channels of time search, the filter searches, segment
 * playback), and the filter results as the toolbar and the axis ask for them.
 */
#ifndef SCENARA_PLAYBACKLEFTPANE_H
#define SCENARA_PLAYBACKLEFTPANE_H

#include <QWidget>

#include "playbackdatamgr.h"

class CFilteSearchPlaybackDlg;
class CPlayback;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

class CPlaybackLeftPane : public QWidget, public IPlaybackLeftPane {
    Q_OBJECT
public:
    // More channels cannot play at once.
    enum { MAX_BIND_CHN = 16 };

    // The page owns the pane and is told of mode changes.
    explicit CPlaybackLeftPane(CPlayback *pPage);
    ~CPlaybackLeftPane() override;

    void Reset();

    bool GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override;
    bool GetLockRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override;
    bool GetRecTagInfo(TNetRecTagInfo *ptTag) override;
    bool IsFirstItem() override;
    bool IsLastItem() override;

    QListWidget *ChnList() const { return m_listwidgetChnList; }
    QStackedWidget *Stack() const { return m_stackedwidget; }
    QPushButton *TabButton(int nMode) const;
    CFilteSearchPlaybackDlg *FilteSearchPage() const { return m_pFilteSearchPage; }

signals:
    void SignalBindChn(int nChnId);
    void SignalUnbindChn(int nChnId);
    void SignalPageChange();

public slots:
    void OnLoginFinish();
    void OnChnListChange(QString strChnId);
    void OnTabClick();
    void OnItemClicked(QListWidgetItem *item);
    void OnStartPlayNextEvent(bool bNext);
    void OnFilteSearchPageChange();

private:
    // Appends the recorder's channels to an empty list, else renews the
    // texts of the items it has.
    void UpdateChnList();
    void UncheckAllChn();
    // Tabs, stack page and the mode's page brought to the current mode.
    void UpdatePage();

    CPlayback *m_pPage;
    QWidget *m_widgetTab;
    QPushButton *m_btnTimeSearch;
    QPushButton *m_btnCondSearch;
    QPushButton *m_btnSegPlayback;
    QStackedWidget *m_stackedwidget;
    QListWidget *m_listwidgetChnList;
    CFilteSearchPlaybackDlg *m_pFilteSearchPage;
    QWidget *m_pSegPlaybackPage;
};

#endif
