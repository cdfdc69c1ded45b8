/*
 * The filter searches of the playback page: a combo box choosing the event,
 * locked-record or tag search page, and the selected result as the toolbar
 * and the time axis ask for it.
 */
#ifndef SCENARA_FILTESEARCHPLAYBACKDLG_H
#define SCENARA_FILTESEARCHPLAYBACKDLG_H

#include <QWidget>

#include "netsdkrecord.h"
#include "netsdkrectag.h"

class CEventSearchPlaybackDlg;
class QComboBox;
class QStackedWidget;

class CFilteSearchPlaybackDlg : public QWidget {
    Q_OBJECT
public:
    explicit CFilteSearchPlaybackDlg(QWidget *pParent);

    void UpdateFilterType();
    void Reset();
    bool GetEventRecItemInfo(int &nChnId, TNetChnRecItem &item);
    bool GetLockRecItemInfo(int &nChnId, TNetChnRecItem &item);
    bool GetRecTagInfo(TNetRecTagInfo &tag);
    bool IsFirstItem();
    bool IsLastItem();
    bool PlayNextItem();
    bool PlayPrevItem();

    QComboBox *TypeCombo() const { return m_comboType; }
    QStackedWidget *Stack() const { return m_stackedWidget; }
    CEventSearchPlaybackDlg *EventPage() const { return m_pEventPage; }

signals:
    void SignalPageChange();

public slots:
    void OnComboxTypeCurrentIndexChanged(int nIndex);
    void OnLoginFinish();

private:
    void AddTypeRow(int nType);
    void ResetPage(int nType);
    // The event page in filter mode with the event type, else null; the
    // locked-record page joins here.
    CEventSearchPlaybackDlg *NavPage();
    // The navigated page's row count and current row; false without one.
    bool GetNavPos(int &nRows, int &nCurRow);

    QComboBox *m_comboType;
    CEventSearchPlaybackDlg *m_pEventPage;
    QWidget *m_pLockPage;
    QWidget *m_pTagPage;
    QStackedWidget *m_stackedWidget;
};

#endif
