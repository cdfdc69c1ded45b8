/*
 * The strip above the playback buttons: the bound channels' recordings as
 * bars on a zoomable time scale whose centre line is the play position. A
 * click or a drag seeks; the recordings around the centre are searched on
 * the axis's own query thread as the centre moves. The play windows and the
 * pane ask it which recording covers a time.
 */
#ifndef SCENARA_LABELTIMEAXIS_H
#define SCENARA_LABELTIMEAXIS_H

#include <stdint.h>

#include <QColor>
#include <QLabel>
#include <QMap>
#include <QPoint>
#include <QVector>

#include "netsdkrecord.h"
#include "playbackdatamgr.h"

class CQueryRecThread;
class QPainter;

class CLabelTimeAxis : public QLabel, public IPlaybackToolBar {
    Q_OBJECT
public:
    enum { MIN_SCALE_LEVEL = 0, MAX_SCALE_LEVEL = 6, INIT_SCALE_LEVEL = 2, ONE_DAY = 86400 };

    explicit CLabelTimeAxis(QWidget *pParent = nullptr);
    ~CLabelTimeAxis() override;

    void QueryRec(bool bClearRec);
    void UpdatePlayProgress(QString strPlayTime);
    void SetQueryRecTime(QDateTime dtTime);
    void Reset();
    void SetScale(bool bEnlarge);
    void SetABTime(uint32_t dwA, uint32_t dwB);
    void SetSegTime(uint32_t dwStart, uint32_t dwEnd);
    void SetCurChnId(int nChnId) { m_nCurChnId = nChnId; }

    bool GetRecItemInfo(int nChnId, uint32_t dwTime, TNetChnRecItem *ptItem);
    bool GetNextRecItemInfo(int nChnId, const TNetChnRecItem &tCur, TNetChnRecItem *ptNext) override;
    bool GetRecFileId(uint32_t dwTime, uint32_t *pdwRecFileId) override;
    bool HasRecInRange(uint32_t dwBegin, uint32_t dwEnd) override;
    void SetSearchRecItem();
    void SetSearchTagTime();

    // The play windows' and the pane's questions.
    uint32_t GetMidTime() override { return m_dwMidTime; }
    bool GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem) override;

    int TimeToX(uint32_t dwTime) const;
    uint32_t XToTime(int nX) const;

    uint32_t GetTickTime() const { return m_dwTickTime; }
    int GetScaleLevel() const { return m_nScaleLevel; }
    int GetCurChnId() const { return m_nCurChnId; }
    void GetRecRange(uint32_t *pdwStart, uint32_t *pdwEnd) const;
    uint32_t GetATime() const { return m_dwATime; }
    uint32_t GetBTime() const { return m_dwBTime; }
    const QMap<int, QVector<TNetChnRecItem>> &ChnRec() const { return m_mapChnRec; }
    CQueryRecThread *QueryThread() const { return m_pQueryRecThread; }

signals:
    void SignalSeek(bool bDrag, uint dwSeekTime);

public slots:
    void OnQueryRecThreadDone();
    void OnQueryRecThreadMaxNum();
    void OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem);

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void enterEvent(QEvent *pEvent) override;
    void leaveEvent(QEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    // Minutes per tick and pixels between ticks at the current level and width.
    void GetScale(int *pnStepMin, int *pnTickPx) const;
    // bFromCursor: the time under the cursor line, else today 00:00:00.
    void UpdateMidTime(bool bFromCursor);
    void UpdateTickTime();
    void StopQuery();
    void ClearRec();
    void AppendRec(int nChnId, const QVector<TNetChnRecItem> &vecItems);

    void PaintBars(QPainter &tPainter);
    // The bar of one item on rows nTop..nTop + 2, its span clipped to [dwFrom, dwTo].
    void PaintBar(QPainter &tPainter, uint32_t dwStart, uint32_t dwEnd, uint32_t dwFrom, uint32_t dwTo,
                  const QColor &tColour, int nTop);
    void PaintScale(QPainter &tPainter);
    void PaintMarks(QPainter &tPainter);

    uint32_t m_dwMidTime = 0;
    uint32_t m_dwTickTime = 0;
    int m_nMidX = 0;
    int m_nScaleLevel = INIT_SCALE_LEVEL;
    int m_nCursorX = -1;
    int m_nCurChnId = -1;
    bool m_bPressed = false;
    bool m_bDragging = false;
    QPoint m_ptPress;
    QPoint m_ptLast;
    uint32_t m_dwRecStartTime = 0;
    uint32_t m_dwRecEndTime = 0;
    QMap<int, QVector<TNetChnRecItem>> m_mapChnRec;
    // The items' spans in the same order, worked out as they arrive: a paint
    // of thousands of items would otherwise convert every start text again.
    struct TSpan {
        uint32_t dwStart;
        uint32_t dwEnd;
    };
    QMap<int, QVector<TSpan>> m_mapChnSpan;
    uint32_t m_dwATime = 0;
    uint32_t m_dwBTime = 0;
    uint32_t m_dwSegStartTime = 0;
    uint32_t m_dwSegEndTime = 0;
    CQueryRecThread *m_pQueryRecThread = nullptr;
};

// The bar colour of a record event code ("#F5317B" alarms, else "#1683DA").
const char *TimeAxisBarColour(uint32_t dwEventType, bool bCamera);

#endif
