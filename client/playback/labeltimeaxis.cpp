/*
 * Maps recording times to pixels around one centre time, paints them, and searches for more
 * recordings as that centre moves. Mouse handling, play progress and the filter results each set
 * m_dwMidTime, from which the tick time is derived and which TimeToX and XToTime measure against.
 * QueryRec compares the centre with the range already asked for and starts the query thread on the
 * next stretch; the answers come back through OnAddChnRec into two parallel maps, items and spans,
 * which painting and the lookups walk by the same index. The centre must be set before QueryRec,
 * which picks its stretch from it.
 */
#include "labeltimeaxis.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include "clientlog.h"
#include "datamgr.h"
#include "loadingdialog.h"
#include "localtimetext.h"
#include "playbackplaywnd.h"
#include "queryrecthread.h"
#include "recordmetatypes.h"
#include "summertimemgr.h"

namespace {

const int kAxisBarHeight = 3;
const int kAxisSelRow = 8;
const int kAxisAllRow = 12;
const char kAxisAlarmColour[] = "#F5317B";
const char kAxisRecColour[] = "#1683DA";

// Midnight is that of the local zone, as QDateTime takes a date and time without a zone to be
// local.
uint32_t TodayMidnight()
{
    return static_cast<uint32_t>(QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch());
}

// An item's span, both ends inclusive.
void ItemSpan(const TNetChnRecItem &tItem, uint32_t *pdwStart, uint32_t *pdwEnd)
{
    *pdwStart = CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime);
    *pdwEnd = *pdwStart + tItem.dwDuration / 1000;
}

QString TwoDigits(int n)
{
    return n < 10 ? QString("0%1").arg(n) : QString("%1").arg(n);
}

QString FullTimeText(uint32_t dwTime)
{
    return QDateTime::fromSecsSinceEpoch(dwTime).toString("yyyy-MM-dd hh:mm:ss");
}

// Without a pane the list is empty, so a query then carries no conditions and the painting does
// not count several channels.
QVector<int> BoundChannels()
{
    QVector<int> vecChnId;
    if (IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane()) {
        pPane->GetBindChnList(vecChnId);
    }
    return vecChnId;
}

// szOut must have room for NET_TIME_TEXT_LEN bytes, since that length is passed on as the buffer
// size.
void AxisTimeText(uint32_t dwTime, char *szOut)
{
    SecToLocalTimeText(dwTime, szOut, NET_TIME_TEXT_LEN);
}

// Saturates instead of wrapping. At the top zoom on a 1200 pixel strip, a time 4,000,000,000
// seconds from the centre lies about 2,666,666,666 pixels away, which is more than an int holds.
int ClampToInt(int64_t ll)
{
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(ll, std::numeric_limits<int>::min()),
                                              std::numeric_limits<int>::max()));
}

}  // namespace

// Returns one of two constant arrays of this file, so callers here can tell the colours apart by
// comparing pointers. The code for all events counts as an alarm for a camera only; with bCamera
// false it gets the plain colour.
const char *TimeAxisBarColour(uint32_t dwEventType, bool bCamera)
{
    if (dwEventType == NET_RECEVENT_PIN || dwEventType == NET_RECEVENT_MOTIVE ||
        (bCamera && dwEventType == NET_RECEVENT_ALL)) {
        return kAxisAlarmColour;
    }
    // Each single intelligent event; a mask of several is no alarm of its own.
    for (uint32_t dwBit = NET_RECEVENT_COVER_IMAGE; dwBit <= NET_RECEVENT_HUMAN_DETECT; dwBit <<= 1) {
        if (dwEventType == dwBit) {
            return kAxisAlarmColour;
        }
    }
    return kAxisRecColour;
}

CLabelTimeAxis::CLabelTimeAxis(QWidget *pParent) : QLabel(pParent)
{
    // Queued signals can carry only argument types known to Qt's meta-object system, so the types
    // are registered before the thread is connected.
    RegisterRecordMetaTypes();
    qRegisterMetaType<TNetChnRecItem>("TNetChnRecItem");
    m_pQueryRecThread = new CQueryRecThread(this, false);
    connect(m_pQueryRecThread, &CQueryRecThread::SignalIsDone, this, &CLabelTimeAxis::OnQueryRecThreadDone);
    connect(m_pQueryRecThread, &CQueryRecThread::SignalMaxNum, this, &CLabelTimeAxis::OnQueryRecThreadMaxNum);
    connect(m_pQueryRecThread, &CQueryRecThread::SignalAddChnRec, this, &CLabelTimeAxis::OnAddChnRec);
    UpdateMidTime(false);
}

// The search is stopped here, while the maps that its results are added to still exist.
CLabelTimeAxis::~CLabelTimeAxis()
{
    StopQuery();
}

void CLabelTimeAxis::StopQuery()
{
    m_pQueryRecThread->Stop();
}

// Each level shows a shorter time across the strip. At 1200 pixels a twelfth is 100, so level 0
// has 50 pixels an hour and shows 24 hours, level 2 has 200 pixels an hour and shows 6, and level
// 6 has 200 pixels for 5 minutes and shows half an hour.
void CLabelTimeAxis::GetScale(int *pnStepMin, int *pnTickPx) const
{
    const int nTwelfth = width() / 12;
    int nStep = 60;
    int nPx = 2 * nTwelfth;
    switch (m_nScaleLevel) {
    case 0:
        nPx = nTwelfth / 2;
        break;
    case 1:
        nPx = nTwelfth;
        break;
    case 2:
        break;
    case 3:
        nStep = 30;
        break;
    case 4:
        nStep = 10;
        nPx = nTwelfth;
        break;
    case 5:
        nStep = 5;
        nPx = nTwelfth;
        break;
    default:
        nStep = 5;
        break;
    }
    *pnStepMin = nStep;
    // A strip narrower than 24 pixels would have no distance between ticks.
    *pnTickPx = std::max(1, nPx);
}

// The inverse of XToTime up to rounding. With 200 pixels an hour and the centre at x 600, a time
// 3600 seconds after the centre gives 3600 * 200 / 60 / 60 = 200, so x is 800.
int CLabelTimeAxis::TimeToX(uint32_t dwTime) const
{
    int nStep = 0;
    int nPx = 0;
    GetScale(&nStep, &nPx);
    // Widened to signed 64 bits first, because times before the centre must give a negative
    // difference and an unsigned subtraction would wrap.
    const int64_t llDiff = static_cast<int64_t>(dwTime) - m_dwMidTime;
    return ClampToInt(m_nMidX + (llDiff * nPx / nStep) / 60);
}

uint32_t CLabelTimeAxis::XToTime(int nX) const
{
    int nStep = 0;
    int nPx = 0;
    GetScale(&nStep, &nPx);
    // Multiplies before dividing to keep the seconds. With 200 pixels per 60 minutes one pixel is
    // 60 * 60 / 200 = 18 seconds, so x 590 with the centre at 600 is 180 seconds before the
    // centre.
    const int64_t llTime = m_dwMidTime + (static_cast<int64_t>(nX) - m_nMidX) * nStep * 60 / nPx;
    // Positions that fall before 1970 or past the 32-bit range stick to the nearest end instead of
    // wrapping round.
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(llTime, 0), UINT32_MAX));
}

// XToTime still measures from the old centre while the new one is worked out, so the time under
// m_nCursorX moves to the middle.
void CLabelTimeAxis::UpdateMidTime(bool bFromCursor)
{
    m_dwMidTime = bFromCursor ? XToTime(m_nCursorX) : TodayMidnight();
    UpdateTickTime();
}

void CLabelTimeAxis::UpdateTickTime()
{
    // Taken back from the centre itself, so that a centre in the hour that
    // repeats keeps its pass; steps divide the hour.
    int nStep = 0;
    int nPx = 0;
    GetScale(&nStep, &nPx);
    const QTime tTime = QDateTime::fromSecsSinceEpoch(m_dwMidTime).time();
    // Rounds the centre down to a whole step: 10:47:20 with a step of 30 minutes loses 17 * 60 +
    // 20 = 1040 seconds and gives a tick at 10:30:00.
    m_dwTickTime = m_dwMidTime - static_cast<uint32_t>((tTime.minute() % nStep) * 60 + tTime.second());
}

void CLabelTimeAxis::GetRecRange(uint32_t *pdwStart, uint32_t *pdwEnd) const
{
    *pdwStart = m_dwRecStartTime;
    *pdwEnd = m_dwRecEndTime;
}

// The order matters: the background covers the whole strip first, and the scale and the marker
// lines go over the bars.
void CLabelTimeAxis::paintEvent(QPaintEvent *pEvent)
{
    (void)pEvent;
    QPainter tPainter(this);
    tPainter.fillRect(rect(), QColor("#171313"));
    PaintBars(tPainter);
    PaintScale(tPainter);
    PaintMarks(tPainter);
}

void CLabelTimeAxis::PaintBar(QPainter &tPainter, uint32_t dwStart, uint32_t dwEnd, uint32_t dwFrom, uint32_t dwTo,
                              const QColor &tColour, int nTop)
{
    // Both ranges include their ends, so an item that only touches the edge still gets a bar.
    if (dwEnd < dwFrom || dwStart > dwTo) {
        return;
    }
    const int nLeft = TimeToX(std::max(dwStart, dwFrom));
    const int nRight = TimeToX(std::min(dwEnd, dwTo));
    // A QRect made from two points includes both corners, so an item shorter than a pixel still
    // shows one column, and the height comes to exactly kAxisBarHeight rows.
    tPainter.fillRect(QRect(QPoint(nLeft, nTop), QPoint(nRight, nTop + kAxisBarHeight - 1)), tColour);
}

void CLabelTimeAxis::PaintBars(QPainter &tPainter)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CPlaybackDataMgr *pData = PBDATAMGR;
    const bool bMp4Replay = pMgr->GetDevCap().bMp4Replay != 0;
    const bool bCamera = pMgr->IsCameraSession();
    const bool bSync = pData->IsSyncMode();
    const uint32_t dwLeft = XToTime(0);
    const uint32_t dwRight = XToTime(width());
    const QColor tAlarm(kAxisAlarmColour);
    const QColor tRec(kAxisRecColour);
    auto Colour = [&](uint32_t dwEventType, bool bOfCamera) -> const QColor & {
        // Comparing the pointers is enough, as TimeAxisBarColour returns the array itself and not
        // a copy. It saves parsing a colour text for each item.
        return TimeAxisBarColour(dwEventType, bOfCamera) == kAxisAlarmColour ? tAlarm : tRec;
    };

    // The upper row shows the current channel by itself. It is drawn when the lower row, where the
    // channels are painted over each other, could not tell them apart or is left out.
    if (bMp4Replay || bSync || BoundChannels().size() > 1) {
        // A segment search limits the upper row to the chosen segment; otherwise the limits are
        // the times at the strip's edges.
        const bool bSeg = pData->m_nSearchMode == PBSEARCH_SEGMENT;
        const uint32_t dwFrom = bSeg ? m_dwSegStartTime : dwLeft;
        const uint32_t dwTo = bSeg ? m_dwSegEndTime : dwRight;
        const QVector<TNetChnRecItem> vecItems = m_mapChnRec.value(m_nCurChnId);
        const QVector<TSpan> vecSpans = m_mapChnSpan.value(m_nCurChnId);
        for (int i = 0; i < vecItems.size(); i++) {
            // The index is valid for both vectors because AppendRec and ClearRec change the two
            // maps together. Code that alters one list has to alter the other.
            PaintBar(tPainter, vecSpans[i].dwStart, vecSpans[i].dwEnd, dwFrom, dwTo,
                     Colour(vecItems[i].dwEventType, bCamera), kAxisSelRow);
        }
    }
    // In synchronous or MP4 replay mode the upper row stands alone.
    if (bSync || bMp4Replay) {
        return;
    }
    // Channels share the lower row in ascending channel order, so where bars overlap the higher
    // channel number covers the lower.
    for (auto it = m_mapChnRec.cbegin(); it != m_mapChnRec.cend(); ++it) {
        const QVector<TSpan> vecSpans = m_mapChnSpan.value(it.key());
        for (int i = 0; i < it.value().size(); i++) {
            PaintBar(tPainter, vecSpans[i].dwStart, vecSpans[i].dwEnd, dwLeft, dwRight,
                     Colour(it.value()[i].dwEventType, bCamera), kAxisAllRow);
        }
    }
    if (!bCamera) {
        return;
    }
    // Alarms stay visible over the plain recordings of a camera; its texts are
    // read without the summer-time rule.
    for (const QVector<TNetChnRecItem> &vecItems : m_mapChnRec) {
        for (const TNetChnRecItem &tItem : vecItems) {
            if (TimeAxisBarColour(tItem.dwEventType, true) != kAxisAlarmColour) {
                continue;
            }
            const uint32_t dwStart = LocalTimeTextToSec(tItem.szStartTime);
            PaintBar(tPainter, dwStart, dwStart + tItem.dwDuration / 1000, dwLeft, dwRight, tAlarm, kAxisAllRow);
        }
    }
}

void CLabelTimeAxis::PaintScale(QPainter &tPainter)
{
    const int nW = width();
    const int nH = height();
    int nStep = 0;
    int nPx = 0;
    GetScale(&nStep, &nPx);
    const int64_t llX0 = TimeToX(m_dwTickTime);
    // Ticks 0, -1, ... until one lies left of 0, and 1, 2, ... until one lies
    // right of the width; only those whose label can show are drawn, so a
    // tick far outside costs nothing.
    const int64_t llFirst = llX0 < 0 ? 0 : -(llX0 / nPx + 1);
    const int64_t llLast = llX0 + nPx > nW ? 1 : (nW - llX0) / nPx + 1;
    const int64_t llVisibleFirst = (-100 - llX0) / nPx;
    const int64_t llVisibleLast = (nW + 100 - llX0) / nPx;
    // Takes the narrower of both limits. At 1200 pixels wide, 200 pixels a tick and tick 0 at x
    // 500, n runs from -3 to 4, from x -100 to 1300, so labels cut by an edge are drawn too.
    for (int64_t n = std::max(llFirst, llVisibleFirst); n <= std::min(llLast, llVisibleLast); n++) {
        const int nX = ClampToInt(llX0 + n * nPx);
        const QTime tTime = QDateTime::fromSecsSinceEpoch(m_dwTickTime + n * nStep * 60).time();
        tPainter.setPen(QColor("#7D7D7D"));
        tPainter.drawLine(nX, nH - 4, nX, nH);
        tPainter.setPen(QColor("#FFFFFF"));
        tPainter.drawText(QRect(nX - 50, 22, 100, 10), Qt::AlignCenter,
                          QString("%1:%2").arg(TwoDigits(tTime.hour()), TwoDigits(tTime.minute())));
    }
}

void CLabelTimeAxis::PaintMarks(QPainter &tPainter)
{
    const int nH = height();
    tPainter.setPen(QColor("#27AE61"));
    tPainter.drawLine(m_nMidX, 0, m_nMidX, nH);
    tPainter.drawText(QRect(m_nMidX - 100, 26, 200, 10), Qt::AlignCenter, FullTimeText(m_dwMidTime));
    // The cursor line is left out during a drag, when m_nCursorX holds a computed position rather
    // than the mouse's, and after leaveEvent has set it to -1.
    if (m_nCursorX > 0 && !m_bDragging) {
        tPainter.setPen(QColor("#7D7D7D"));
        tPainter.drawLine(m_nCursorX, 0, m_nCursorX, nH);
        tPainter.drawText(QRect(m_nCursorX - 100, 2, 200, 10), Qt::AlignCenter, FullTimeText(XToTime(m_nCursorX)));
    }
    // Both times at zero mean that no A-B range is set.
    if (m_dwATime == 0 && m_dwBTime == 0) {
        return;
    }
    const int nA = TimeToX(m_dwATime);
    const int nB = TimeToX(m_dwBTime);
    tPainter.setPen(QColor("#FF1E1E"));
    tPainter.drawLine(nA, 0, nA, nH);
    tPainter.drawLine(nB, 0, nB, nH);
    tPainter.drawText(QRect(QPoint(nA - 10, 0), QPoint(nA, nH)), Qt::AlignCenter, "A");
    tPainter.drawText(QRect(QPoint(nB, 0), QPoint(nB + 10, nH)), Qt::AlignCenter, "B");
}

void CLabelTimeAxis::resizeEvent(QResizeEvent *pEvent)
{
    QLabel::resizeEvent(pEvent);
    // TimeToX, XToTime and the centre line take their middle from this value, so it has to follow
    // the width.
    m_nMidX = width() / 2;
}

void CLabelTimeAxis::enterEvent(QEvent *pEvent)
{
    QLabel::enterEvent(pEvent);
    // Without tracking Qt sends move events only while a button is down, and the cursor line needs
    // them without one.
    setMouseTracking(true);
}

void CLabelTimeAxis::leaveEvent(QEvent *pEvent)
{
    QLabel::leaveEvent(pEvent);
    setMouseTracking(false);
    m_nCursorX = -1;
    update();
}

void CLabelTimeAxis::mousePressEvent(QMouseEvent *pEvent)
{
    m_bPressed = true;
    m_ptPress = pEvent->pos();
    m_ptLast = pEvent->pos();
}

// Works in three stages: with no button down it moves the cursor line, after a press it waits for
// a real movement, and then it drags the scale.
void CLabelTimeAxis::mouseMoveEvent(QMouseEvent *pEvent)
{
    if (!hasMouseTracking()) {
        return;
    }
    const QPoint tPos = pEvent->pos();
    if (!m_bPressed) {
        m_nCursorX = tPos.x();
        update();
        return;
    }
    if (!m_bDragging) {
        // A movement of less than 2 pixels in both directions is taken as a shaky click and starts
        // no drag.
        if (abs(tPos.x() - m_ptPress.x()) < 2 && abs(tPos.y() - m_ptPress.y()) < 2) {
            return;
        }
        m_bDragging = true;
        // Time 0 marks the start of a drag; the time to seek to follows from mouseReleaseEvent.
        // m_ptLast still holds the press position, so the next move also covers the distance up to
        // here.
        emit SignalSeek(true, 0);
        return;
    }
    // Dragging right brings earlier times under the centre.
    m_nCursorX = m_nMidX + m_ptLast.x() - tPos.x();
    UpdateMidTime(true);
    // The centre has already taken in this movement, so the next one is measured from here;
    // measuring from the press point would add the same distance again.
    m_ptLast = tPos;
    update();
}

void CLabelTimeAxis::mouseReleaseEvent(QMouseEvent *pEvent)
{
    if (!m_bPressed) {
        return;
    }
    if (m_bDragging) {
        m_bDragging = false;
        m_ptLast = QPoint(0, 0);
        // A drag has moved the centre along the way, so its time is sent as it stands. The query
        // comes after, to load recordings around the place reached.
        emit SignalSeek(true, m_dwMidTime);
        QueryRec(false);
        update();
    } else if (pEvent->pos() == m_ptPress) {
        m_nCursorX = pEvent->pos().x();
        UpdateMidTime(true);
        emit SignalSeek(false, m_dwMidTime);
        QueryRec(false);
        update();
    }
    m_bPressed = false;
    m_ptPress = QPoint(0, 0);
}

// Keeps the time asked for so far as one unbroken range and widens it by at least a day when the
// centre reaches or passes an end. Zero for both ends means nothing has been asked for yet. With
// bClearRec the old range and items go even if the filter check below then ends the call.
void CLabelTimeAxis::QueryRec(bool bClearRec)
{
    SCENARA_LOG(4, "bClearRec=%d, m_dwRecStartTime=%u, m_dwRecEndTime=%u\n", bClearRec ? 1 : 0, m_dwRecStartTime,
                m_dwRecEndTime);
    if (bClearRec) {
        m_dwRecStartTime = 0;
        m_dwRecEndTime = 0;
        ClearRec();
    }
    CPlaybackDataMgr *pData = PBDATAMGR;
    // In these two filters the axis shows the single item put there by SetSearchRecItem, and a
    // search would add others to it.
    if (pData->m_nSearchMode == PBSEARCH_FILTER &&
        (pData->m_nFilterType == PBFILTER_EVENT || pData->m_nFilterType == PBFILTER_LOCKED)) {
        return;
    }
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    if (pData->m_nSearchMode == PBSEARCH_SEGMENT) {
        SCENARA_LOG(4, "seg mode, call query rec.\n");
        // A segment search loads one day, once; a range that is already set means that day was
        // asked for.
        if (m_dwRecStartTime != 0) {
            SCENARA_LOG(4, "seg mode, not need query rec.\n");
            return;
        }
        const QDate tDay = QDateTime::fromSecsSinceEpoch(m_dwMidTime).date();
        dwStart = static_cast<uint32_t>(QDateTime(tDay, QTime(0, 0)).toSecsSinceEpoch());
        dwEnd = dwStart + ONE_DAY - 1;
    } else if (m_dwRecStartTime == 0 && m_dwRecEndTime == 0) {
        // The first search covers a day on each side of the centre.
        dwStart = m_dwMidTime - ONE_DAY;
        dwEnd = m_dwMidTime + ONE_DAY;
    } else if (m_dwMidTime <= m_dwRecStartTime) {
        dwEnd = m_dwRecStartTime;
        // The stretch ends where the known range starts, so no gap is left. With a range from
        // 500000 and the centre at 450000 it asks for 413600 to 500000; a centre more than a day
        // before the range becomes the start itself.
        dwStart = m_dwRecStartTime - m_dwMidTime > ONE_DAY ? m_dwMidTime : m_dwRecStartTime - ONE_DAY;
    } else if (m_dwMidTime < m_dwRecEndTime) {
        SCENARA_LOG(4, "not need query rec, m_dwMidTime=%u\n", m_dwMidTime);
        return;
    } else {
        dwStart = m_dwRecEndTime;
        dwEnd = m_dwMidTime - m_dwRecEndTime > ONE_DAY ? m_dwMidTime : m_dwRecEndTime + ONE_DAY;
    }

    if (CLoadingDialog *pLoading = CLoadingDialog::GetInstance()) {
        pLoading->Start(0);
    }
    // The running search is stopped before the thread gets new conditions and is started again.
    StopQuery();

    const bool bCamera = CDataMgr::GetInstance()->IsCameraSession();
    QVector<TNetQueryRecCond> vecCond;
    for (int nChnId : BoundChannels()) {
        TNetQueryRecCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        tCond.nChnId = nChnId;
        AxisTimeText(dwStart, tCond.szStartTime);
        AxisTimeText(dwEnd, tCond.szEndTime);
        tCond.dwEventType = bCamera ? 0 : NET_RECEVENT_ALL;
        vecCond.append(tCond);
    }
    m_pQueryRecThread->SetQueryCond(vecCond, false);
    m_pQueryRecThread->start(QThread::InheritPriority);

    // The range grows when the search starts, not when it ends, so a call made meanwhile with the
    // centre inside it does not search again.
    if (m_dwRecStartTime == 0 && m_dwRecEndTime == 0) {
        m_dwRecStartTime = dwStart;
        m_dwRecEndTime = dwEnd;
    } else {
        m_dwRecStartTime = std::min(m_dwRecStartTime, dwStart);
        m_dwRecEndTime = std::max(m_dwRecEndTime, dwEnd);
    }
}

void CLabelTimeAxis::OnQueryRecThreadDone()
{
    if (CLoadingDialog *pLoading = CLoadingDialog::GetInstance()) {
        pLoading->Stop(false);
    }
    update();
}

// Reaching the maximum ends the wait like a normal finish, and the items received so far stay on
// the axis.
void CLabelTimeAxis::OnQueryRecThreadMaxNum()
{
    OnQueryRecThreadDone();
}

void CLabelTimeAxis::OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem)
{
    SCENARA_LOG(4, "nChnId=%d, vecChnRecItem.size=%d\n", nChnId, vecChnRecItem.size());
    AppendRec(nChnId, vecChnRecItem);
    update();
}

void CLabelTimeAxis::ClearRec()
{
    m_mapChnRec.clear();
    m_mapChnSpan.clear();
}

// Adds items and their spans in the same order, which keeps index i of both lists on the same
// recording.
void CLabelTimeAxis::AppendRec(int nChnId, const QVector<TNetChnRecItem> &vecItems)
{
    // A second search over the same time appends again: the lists are the
    // searches' answers as they came.
    m_mapChnRec[nChnId] += vecItems;
    QVector<TSpan> &vecSpans = m_mapChnSpan[nChnId];
    for (const TNetChnRecItem &tItem : vecItems) {
        TSpan tSpan;
        ItemSpan(tItem, &tSpan.dwStart, &tSpan.dwEnd);
        vecSpans.append(tSpan);
    }
}

void CLabelTimeAxis::UpdatePlayProgress(QString strPlayTime)
{
    const QByteArray byteTime = strPlayTime.toUtf8();
    const uint32_t dwTime = CSummerTimeMgr::GetInstance()->TimeStrToSec(byteTime.constData());
    // Zero is taken as unreadable text, and the centre then stays where it was.
    if (dwTime == 0) {
        SCENARA_LOG(2, "strPlayTime=%s, err\n", byteTime.constData());
        return;
    }
    // Set before QueryRec, which works from the centre.
    m_dwMidTime = dwTime;
    if (dwTime < m_dwRecStartTime || dwTime > m_dwRecEndTime) {
        SCENARA_LOG(4, "strPlayTime=%s m_dwMidTime=%u m_dwRecStartTime=%u m_dwRecEndTime=%u\n", byteTime.constData(),
                    m_dwMidTime, m_dwRecStartTime, m_dwRecEndTime);
        QueryRec(false);
    }
    UpdateTickTime();
    update();
}

// Moves the centre without starting a search; a caller that wants recordings there has to call
// QueryRec.
void CLabelTimeAxis::SetQueryRecTime(QDateTime dtTime)
{
    const uint32_t dwTime = static_cast<uint32_t>(dtTime.toSecsSinceEpoch());
    if (dwTime == m_dwMidTime) {
        SCENARA_LOG(4, "time equal.\n");
        return;
    }
    m_dwMidTime = dwTime;
    UpdateTickTime();
    update();
}

// Forgets channel, recordings and marks, and the zeroed range makes the next QueryRec start
// afresh. The zoom level is kept.
void CLabelTimeAxis::Reset()
{
    StopQuery();
    m_nCurChnId = -1;
    ClearRec();
    m_dwRecStartTime = 0;
    m_dwRecEndTime = 0;
    m_dwATime = 0;
    m_dwBTime = 0;
    m_dwSegStartTime = 0;
    m_dwSegEndTime = 0;
    m_dwMidTime = TodayMidnight();
}

void CLabelTimeAxis::SetScale(bool bEnlarge)
{
    m_nScaleLevel = std::min<int>(MAX_SCALE_LEVEL, std::max<int>(MIN_SCALE_LEVEL, m_nScaleLevel + (bEnlarge ? 1 : -1)));
    update();
}

void CLabelTimeAxis::SetABTime(uint32_t dwA, uint32_t dwB)
{
    m_dwATime = dwA;
    m_dwBTime = dwB;
    update();
}

void CLabelTimeAxis::SetSegTime(uint32_t dwStart, uint32_t dwEnd)
{
    m_dwSegStartTime = dwStart;
    m_dwSegEndTime = dwEnd;
}

// Prefers the first item that covers the time, else falls back to the channel's earliest item,
// however far away. With spans 100-200 and 300-400, time 350 gives the second and 250 the first.
// False means the channel has no items, and *ptItem is then untouched.
bool CLabelTimeAxis::GetRecItemInfo(int nChnId, uint32_t dwTime, TNetChnRecItem *ptItem)
{
    const QVector<TNetChnRecItem> vecItems = m_mapChnRec.value(nChnId);
    const QVector<TSpan> vecSpans = m_mapChnSpan.value(nChnId);
    int nEarliest = -1;
    for (int i = 0; i < vecItems.size(); i++) {
        if (vecSpans[i].dwStart <= dwTime && dwTime <= vecSpans[i].dwEnd) {
            *ptItem = vecItems[i];
            return true;
        }
        if (nEarliest < 0 || vecSpans[i].dwStart < vecSpans[nEarliest].dwStart) {
            nEarliest = i;
        }
    }
    if (nEarliest < 0) {
        return false;
    }
    *ptItem = vecItems[nEarliest];
    return true;
}

bool CLabelTimeAxis::GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem)
{
    return GetRecItemInfo(nChnId, static_cast<uint32_t>(dtTime.toSecsSinceEpoch()), ptItem);
}

// Finds the current item by its record URL. The next one is its neighbour in the order of arrival,
// not by start time, and the first match decides if the item is listed twice.
bool CLabelTimeAxis::GetNextRecItemInfo(int nChnId, const TNetChnRecItem &tCur, TNetChnRecItem *ptNext)
{
    const QVector<TNetChnRecItem> vecItems = m_mapChnRec.value(nChnId);
    for (int i = 0; i < vecItems.size(); i++) {
        if (strncmp(vecItems[i].szRecUrl, tCur.szRecUrl, sizeof(tCur.szRecUrl)) != 0) {
            continue;
        }
        if (i + 1 >= vecItems.size()) {
            return false;
        }
        *ptNext = vecItems[i + 1];
        return true;
    }
    return false;
}

// Falls back to the first listed item that starts after the time, so unlike GetRecItemInfo it
// fails when only earlier recordings exist.
bool CLabelTimeAxis::GetRecFileId(uint32_t dwTime, uint32_t *pdwRecFileId)
{
    // A camera has its one channel, numbered 1.
    const QVector<TNetChnRecItem> vecItems = m_mapChnRec.value(1);
    const QVector<TSpan> vecSpans = m_mapChnSpan.value(1);
    int nAfter = -1;
    for (int i = 0; i < vecItems.size(); i++) {
        if (vecSpans[i].dwStart <= dwTime && dwTime <= vecSpans[i].dwEnd) {
            *pdwRecFileId = vecItems[i].dwRecId;
            return true;
        }
        if (nAfter < 0 && vecSpans[i].dwStart > dwTime) {
            nAfter = i;
        }
    }
    if (nAfter < 0) {
        return false;
    }
    *pdwRecFileId = vecItems[nAfter].dwRecId;
    return true;
}

bool CLabelTimeAxis::HasRecInRange(uint32_t dwBegin, uint32_t dwEnd)
{
    int nChnId = m_nCurChnId;
    if (IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane()) {
        // The channel of the selected play window goes before the axis's own current channel.
        if (CPlaybackPlayWnd *pWnd = pPane->GetSelPlayWnd()) {
            nChnId = pWnd->m_nChnId;
        }
    }
    for (const TSpan &tSpan : m_mapChnSpan.value(nChnId)) {
        // Two spans overlap when each starts no later than the other ends; touching at a single
        // second counts.
        if (tSpan.dwStart <= dwEnd && tSpan.dwEnd >= dwBegin) {
            return true;
        }
    }
    return false;
}

// Replaces what is shown by the one item chosen in the left pane and centres on its start. If the
// pane has none to give, the axis stays unchanged.
void CLabelTimeAxis::SetSearchRecItem()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    IPlaybackLeftPane *pLeft = pData->GetPlaybackLeftPane();
    if (pLeft == nullptr) {
        return;
    }
    int nChnId = 0;
    TNetChnRecItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    bool bGot = false;
    if (pData->m_nFilterType == PBFILTER_EVENT) {
        bGot = pLeft->GetEventRecItemInfo(&nChnId, &tItem);
    } else if (pData->m_nFilterType == PBFILTER_LOCKED) {
        bGot = pLeft->GetLockRecItemInfo(&nChnId, &tItem);
    }
    if (!bGot) {
        return;
    }
    ClearRec();
    AppendRec(nChnId, QVector<TNetChnRecItem>(1, tItem));
    m_dwMidTime = CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime);
    UpdateTickTime();
    update();
}

// Moves the centre to the chosen tag and leaves the loaded recordings alone.
void CLabelTimeAxis::SetSearchTagTime()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    IPlaybackLeftPane *pLeft = pData->GetPlaybackLeftPane();
    if (pData->m_nSearchMode != PBSEARCH_FILTER || pData->m_nFilterType != PBFILTER_TAG || pLeft == nullptr) {
        return;
    }
    TNetRecTagInfo tTag;
    memset(&tTag, 0, sizeof(tTag));
    if (!pLeft->GetRecTagInfo(&tTag)) {
        return;
    }
    m_dwMidTime = CSummerTimeMgr::GetInstance()->TimeStrToSec(tTag.szTime);
    UpdateTickTime();
    update();
}
