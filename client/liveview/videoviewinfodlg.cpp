/*
 * Shows the decoding figures of the selected live pane as a two-column grid of names and values.
 * Showing the dialog fills the grid and starts a one-second timer; each tick goes through Refresh,
 * and hiding the dialog stops the timer. Refresh reads the pane's record into m_tDecStatistics and
 * passes it to ShowStatistics, which turns it into texts and writes them to the value labels.
 */
#include "videoviewinfodlg.h"

#include <string.h>

#include <QGridLayout>
#include <QLabel>

#include "datamgr.h"
#include "previewplaypane.h"

namespace {

// The row number is the only link between a name and its figure, so this order must match
// astrValues in ShowStatistics.
const char *const kStatNames[VIDEOVIEWINFO_ROWS] = {
    "视频解码帧率", "视频解码码率", "视频格式", "视频分辨率", "收到的视频帧数", "丢失的视频帧数",
    "视频丢失率", "音频解码码率", "音频格式", "收到的音频帧数", "丢失的音频帧数", "音频丢失率",
};

// The record's texts are the library's; never read past their fields.
QString FixedText(const char *szText, size_t nSize)
{
    // strnlen stops at the field's size, so a text that fills its field with no closing zero still
    // ends there.
    return QString::fromUtf8(szText, static_cast<int>(strnlen(szText, nSize)));
}

} // namespace

CVideoViewInfoDlg::CVideoViewInfoDlg(QWidget *pParent) : CBaseDlg(pParent)
{
    setObjectName("CVideoViewInfoDlg");
    setFixedSize(250, 350);
    SetTitleHeight(30);
    m_bMovable = true;
    memset(&m_tDecStatistics, 0, sizeof(m_tDecStatistics));
    QGridLayout *pGrid = new QGridLayout(GetContentWidget());
    pGrid->setContentsMargins(20, 8, 8, 8);
    for (int i = 0; i < VIDEOVIEWINFO_ROWS; i++) {
        m_apNameLabel[i] = new QLabel(QString::fromUtf8(kStatNames[i]), GetContentWidget());
        m_apValueLabel[i] = new QLabel(GetContentWidget());
        m_apValueLabel[i]->setObjectName(QString("m_labelValue%1").arg(i));
        pGrid->addWidget(m_apNameLabel[i], i, 0);
        pGrid->addWidget(m_apValueLabel[i], i, 1);
    }
    connect(&m_tTimer, &QTimer::timeout, this, &CVideoViewInfoDlg::OnTimeOut);
    // Gives the labels and the title their texts before the dialog is first shown.
    Refresh();
}

void CVideoViewInfoDlg::Refresh()
{
    // Cleared on each pass, so without a pane the grid shows zeros and channel 0 instead of the
    // last tick's figures.
    memset(&m_tDecStatistics, 0, sizeof(m_tDecStatistics));
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    int nChnId = 0;
    if (pPane != nullptr) {
        pPane->GetSelDecStatisticsEx(&m_tDecStatistics);
        nChnId = pPane->GetSelChnId();
    }
    ShowStatistics(nChnId, m_tDecStatistics);
}

void CVideoViewInfoDlg::ShowStatistics(int nChnId, const TDecStatistics &t)
{
    const QString strTitle = QString::fromUtf8("通道D%1码流统计").arg(nChnId);
    SetTitle(strTitle);
    setWindowTitle(strTitle);
    // One text per row, in the order of kStatNames. A width of 1920 and a height of 1080 give
    // "1920*1080"; in "%1%" the last percent sign has no digit after it and stays as text, so 3
    // gives "3%".
    const QString astrValues[VIDEOVIEWINFO_ROWS] = {
        QString("%1").arg(t.byVideoFrameRate),
        QString("%1").arg(t.wVideoBitRate),
        QString("%1").arg(FixedText(t.szVideoFormat, sizeof(t.szVideoFormat))),
        QString("%1*%2").arg(t.dwWidth).arg(t.dwHeight),
        QString("%1").arg(t.dwVideoRecvFrame),
        QString("%1").arg(t.dwVideoLoseFrame),
        QString("%1%").arg(t.wVideoLoseRatio),
        QString("%1").arg(t.wAudioBitRate),
        QString("%1").arg(FixedText(t.szAudioFormat, sizeof(t.szAudioFormat))),
        QString("%1").arg(t.dwAudioRecvFrame),
        QString("%1").arg(t.dwAudioLoseFrame),
        QString("%1%").arg(t.wAudioLoseRatio),
    };
    for (int i = 0; i < VIDEOVIEWINFO_ROWS; i++) {
        m_apValueLabel[i]->setText(astrValues[i]);
    }
}

void CVideoViewInfoDlg::OnTimeOut()
{
    Refresh();
}

void CVideoViewInfoDlg::showEvent(QShowEvent *pEvent)
{
    // A show event that comes while the timer runs changes nothing. Otherwise the figures are read
    // at once, as the first tick is a full second away.
    if (!m_tTimer.isActive()) {
        Refresh();
        m_tTimer.start(1000);
    }
    CBaseDlg::showEvent(pEvent);
}

void CVideoViewInfoDlg::hideEvent(QHideEvent *pEvent)
{
    // A hidden dialog stops polling the pane; the next show event finds the timer idle and starts
    // it again.
    if (m_tTimer.isActive()) {
        m_tTimer.stop();
    }
    CBaseDlg::hideEvent(pEvent);
}
