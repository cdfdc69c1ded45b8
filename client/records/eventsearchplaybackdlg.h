/*
 * The playback page's event search: recordings of the ticked channels in a
 * time range, of one event kind, found on a worker thread and played from
 * the result list.
 */
#ifndef SCENARA_EVENTSEARCHPLAYBACKDLG_H
#define SCENARA_EVENTSEARCHPLAYBACKDLG_H

#include <stdint.h>

#include <QVector>

#include "netsdkrecord.h"
#include "searchpageframe.h"

class CQueryRecThread;
class QComboBox;

class CEventSearchPlaybackDlg : public CSearchPageFrame {
    Q_OBJECT
public:
    enum : uint32_t { EVENT_ALL = 0x1, EVENT_SMART = 0x10000000 };

    explicit CEventSearchPlaybackDlg(QWidget *pParent);
    ~CEventSearchPlaybackDlg() override;

    void Reset();
    void Activate();
    bool GetSelRecItem(int &nChnId, TNetChnRecItem &item);
    bool PlayNextRow();
    bool PlayPrevRow();

    QComboBox *EventTypeCombo() const { return m_comboEventType; }
    QComboBox *EventSubTypeCombo() const { return m_comboEventSubType; }
    CQueryRecThread *QueryThread() const { return m_pQueryRecThread; }
    uint32_t SmartEventMask() const { return m_dwSmartEvent; }

public slots:
    void OnComboEventTypeCurrentIndexChanged(int nIndex);
    void OnInitUi();
    void OnBtnSearchClicked();
    void OnQueryRecThreadDone();
    void OnQueryRecThreadMaxNum();
    void OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem);

protected:
    void UpdateSearchView() override;

private:
    void FillEventTypeCombo();
    void StartSearch();

    QComboBox *m_comboEventType;
    QComboBox *m_comboEventSubType;
    uint32_t m_dwSmartEvent = 0;
    CQueryRecThread *m_pQueryRecThread;
};

#endif
