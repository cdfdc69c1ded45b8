/*
 * Shows one channel as a state picture, a shortened name and a stream button, and lets the
 * operator pick its stream or drag it. SetChnId and resizing run UpdateUi, which reads the channel
 * anew from the data manager and preview pane; an id below 1 marks a blank row that ignores
 * refreshes. m_nBitstreamId is shared by the menu, the pane's signals and the drag data. Only
 * ChooseBitstream emits SignalChnBitstreamChange, so following the pane does not send its own
 * change back to it.
 */
#include "chnlistitem.h"

#include <string.h>

#include <QCursor>
#include <QDrag>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "bitstreammenu.h"
#include "datamgr.h"
#include "dragchninfo.h"
#include "iconfont.h"
#include "localcfg.h"
#include "netsdkchn.h"
#include "previewplaypane.h"
#include "pushbuttonex.h"

namespace {

const char *const kszStateOnline = ":/image/image/pv_chnstate_online.png";
const char *const kszStateOffline = ":/image/image/pv_chnstate_offline.png";
const char *const kszStateRecod = ":/image/image/pv_chnstate_recod.png";
const char *const kszStatePlay = ":/image/image/pv_chnstate_play.png";
const char *const kszStateRecording = ":/image/image/pv_chnstate_recording.png";
const char *const kszStateAlarm = ":/image/image/pv_chnstate_alarm.png";
const int kStatePictureSize = 24;
const int kStreamGlyphSize = 24;
const int kDragDelayMs = 10;

CPreviewPlayPane *PlayPane()
{
    return CDataMgr::GetInstance()->m_pPreviewPlayPane;
}

// The entry is zeroed before the lookup, so an id below 1 leaves the caller with zeros, which
// GetBitstreamId relies on as it ignores the result.
bool ReadChnEntry(int nChnId, TNetNvrChnInfo *ptInfo)
{
    memset(ptInfo, 0, sizeof(*ptInfo));
    if (nChnId < 1 || !CDataMgr::GetInstance()->GetChnInfo(nChnId, ptInfo)) {
        return false;
    }
    // RowText reads the alias as a terminated string, so the last byte is forced to zero.
    ptInfo->szChnAlias[sizeof(ptInfo->szChnAlias) - 1] = '\0';
    return true;
}

QString RowText(const TNetNvrChnInfo &tInfo, int nChnId)
{
    return QString("D%1 %2").arg(nChnId).arg(QString::fromUtf8(tInfo.szChnAlias));
}

}  // namespace

CChnListItem::CChnListItem(QWidget *pParent) : QWidget(pParent)
{
    m_labelState = new QLabel(this);
    m_labelState->setObjectName("m_labelState");
    m_labelState->setFixedSize(30, 30);
    m_labelState->setAlignment(Qt::AlignCenter);
    m_labelName = new QLabel(this);
    m_labelName->setObjectName("m_labelName");
    m_labelName->setMinimumWidth(1);
    // With the size hint ignored, a long name cannot widen the row; the label takes the space left
    // over and UpdateUi shortens the text to fit.
    m_labelName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_btnBitstream = new CPushButtonEx(this);
    m_btnBitstream->setObjectName("m_btnBitstream");
    m_btnBitstream->setFixedSize(30, 30);
    m_btnBitstream->setStyleSheet("border:none");
    m_btnBitstream->setFocusPolicy(Qt::NoFocus);
    // the style sheet picks the glyph's colour by the class it sets
    SetIconfontBtn(m_btnBitstream, ICONFONT_MainStream, kStreamGlyphSize);

    auto *pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 0, 0, 0);
    pLayout->addWidget(m_labelState);
    pLayout->addWidget(m_labelName, 1);
    pLayout->addWidget(m_btnBitstream);

    connect(m_btnBitstream, SIGNAL(clicked()), this, SLOT(OnBitstreamClick()));
    CPreviewPlayPane *pPane = PlayPane();
    if (pPane != nullptr) {
        connect(pPane, SIGNAL(SignalSelPlayStateChange(int, bool)), this, SLOT(OnSelPlayStateChange(int, bool)));
        connect(pPane, SIGNAL(SignalBindStateChange()), this, SLOT(OnBindStateChange()));
    }
}

// Offline outranks everything and takes no overlays. Online, recorded and shown gives the recod
// base with play at the right; recorded but not shown gives the online base with recording at the
// right. An alarm adds only the left overlay, so it can go with either.
TChnStatePicture CChnListItem::ChooseStatePicture(bool bOnline, bool bAlarm, bool bRecorded, bool bShown)
{
    TChnStatePicture tPicture;
    if (!bOnline) {
        tPicture.strBase = kszStateOffline;
        return tPicture;
    }
    tPicture.strBase = (bRecorded && bShown) ? kszStateRecod : kszStateOnline;
    if (bShown) {
        tPicture.strRight = kszStatePlay;
    } else if (bRecorded) {
        tPicture.strRight = kszStateRecording;
    }
    if (bAlarm) {
        tPicture.strLeft = kszStateAlarm;
    }
    return tPicture;
}

void CChnListItem::ShowState(bool bOnline, bool bAlarm, bool bRecorded, bool bShown)
{
    const TChnStatePicture tPicture = ChooseStatePicture(bOnline, bAlarm, bRecorded, bShown);
    SetLabelOverlayPixmap(m_labelState, tPicture.strBase, tPicture.strRight, tPicture.strLeft, kStatePictureSize);
}

void CChnListItem::SetChnId(int nChnId)
{
    m_nChnId = nChnId;
    m_btnBitstream->m_varData = nChnId;
    UpdateUi();
}

// Resets the row for reuse. Id 0 makes refreshes and pane signals return early, stream 0 has no
// glyph and so lets UpdateUi pick a default next time, and dropping m_bPressed keeps an old press
// from starting a drag for the next channel.
void CChnListItem::Clear()
{
    m_nChnId = 0;
    m_nBitstreamId = 0;
    m_btnBitstream->m_varData = 0;
    m_bPressed = false;
    m_labelState->clear();
    m_labelName->clear();
    m_strFullText.clear();
    m_labelName->setToolTip(QString());
    m_btnBitstream->hide();
}

bool CChnListItem::IsOnline()
{
    TNetNvrChnInfo tInfo;
    return ReadChnEntry(m_nChnId, &tInfo) && tInfo.bOnline != 0;
}

// False leaves the old glyph in place and tells UpdateUi that the id is not a usable stream.
bool CChnListItem::ShowBitstreamGlyph(int nBitstreamId)
{
    const int nGlyph = BitstreamGlyph(nBitstreamId);
    if (nGlyph == 0) {
        return false;
    }
    SetIconfontBtn(m_btnBitstream, nGlyph, kStreamGlyphSize);
    return true;
}

void CChnListItem::UpdateUi()
{
    if (m_nChnId < 1) {
        return;
    }
    TNetNvrChnInfo tInfo;
    const bool bRead = ReadChnEntry(m_nChnId, &tInfo);
    const bool bOnline = bRead && tInfo.bOnline != 0;
    const bool bAlarm = tInfo.bMdAlarm || tInfo.bVidLostAlarm || tInfo.bAlmInAlarm || tInfo.bSmartAlarm ||
                        tInfo.bAccessProtectAlarm;
    CPreviewPlayPane *pPane = PlayPane();
    const bool bShown = pPane != nullptr && pPane->IsChnBindValid(m_nChnId);
    const bool bRecorded = pPane != nullptr && pPane->IsChnRecording(m_nChnId);
    ShowState(bOnline, bAlarm, bRecorded, bShown);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!bOnline) {
        m_btnBitstream->hide();
    } else if (pMgr->IsCompositeChn(m_nChnId)) {
        // A composite channel is held to stream 1, so there is nothing to choose.
        m_nBitstreamId = 1;
        m_btnBitstream->hide();
    } else {
        m_btnBitstream->show();
        // The stream the pane reports for the channel comes first, then the row's own earlier
        // choice. If neither has a glyph, the configured default applies: "2" gives stream 2 with
        // two or more encodings, but stream 1 with a single one.
        if (tInfo.wEncNum > 0) {
            const int nBound = pPane != nullptr ? pPane->GetChnBitstreamId(m_nChnId) : 0;
            if (nBound > 0) {
                m_nBitstreamId = nBound;
            }
            if (!ShowBitstreamGlyph(m_nBitstreamId)) {
                QString strType;
                CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, strType);
                m_nBitstreamId = (strType == "2" && tInfo.wEncNum > 1) ? 2 : 1;
                ShowBitstreamGlyph(m_nBitstreamId);
            }
        }
    }

    const QString strText = RowText(tInfo, m_nChnId);
    m_strFullText = strText;
    const QFontMetrics tMetrics(m_labelName->font());
    const int nWidth = m_labelName->width();
    // The tooltip carries the full text only when the label is too narrow for it.
    m_labelName->setToolTip(tMetrics.horizontalAdvance(strText) > nWidth ? strText : QString());
    m_labelName->setText(tMetrics.elidedText(strText, Qt::ElideRight, nWidth));
}

int CChnListItem::GetBitstreamId()
{
    TNetNvrChnInfo tInfo;
    ReadChnEntry(m_nChnId, &tInfo);
    // A stream the encoder does not offer falls back to the first: id 3 with two encodings becomes
    // 1. This corrects the stored id too, but not the glyph.
    if (tInfo.wEncNum < m_nBitstreamId) {
        m_nBitstreamId = 1;
    }
    return m_nBitstreamId;
}

void CChnListItem::OnBitstreamClick()
{
    ShowBitstreamMenu();
}

void CChnListItem::ShowBitstreamMenu()
{
    TNetNvrChnInfo tInfo;
    if (!ReadChnEntry(m_nChnId, &tInfo)) {
        return;
    }
    const int nChosen = ExecBitstreamMenu(tInfo.wEncNum, QCursor::pos());
    // 0 means the menu was closed without a choice, and the stream stays as it is.
    if (nChosen > 0) {
        ChooseBitstream(nChosen);
    }
}

void CChnListItem::OnMainBitstreamClick()
{
    ChooseBitstream(1);
}

void CChnListItem::OnSecondBitstreamClick()
{
    ChooseBitstream(2);
}

void CChnListItem::OnThirdBitstreamClick()
{
    ChooseBitstream(3);
}

void CChnListItem::ChooseBitstream(int nBitstreamId)
{
    // Picking the current stream again emits nothing, so receivers are not asked to switch to what
    // they already have.
    if (m_nBitstreamId == nBitstreamId) {
        return;
    }
    // Stored before the signal, so a receiver that asks this row for its stream gets the new one.
    m_nBitstreamId = nBitstreamId;
    ShowBitstreamGlyph(nBitstreamId);
    emit SignalChnBitstreamChange(m_nChnId, nBitstreamId);
}

void CChnListItem::OnBindStateChange()
{
    CPreviewPlayPane *pPane = PlayPane();
    if (m_nChnId < 1 || pPane == nullptr) {
        return;
    }
    const int nBound = pPane->GetChnBitstreamId(m_nChnId);
    // An id without a glyph, such as 0, leaves the row's own choice alone. Nothing is emitted, as
    // the change came from the pane.
    if (BitstreamGlyph(nBound) != 0) {
        m_nBitstreamId = nBound;
        ShowBitstreamGlyph(nBound);
    }
}

void CChnListItem::OnSelPlayStateChange(int nChnId, bool bPlaying)
{
    (void)bPlaying;
    CPreviewPlayPane *pPane = PlayPane();
    // Each row is connected to this signal, so it must pick out its own channel; the stream read
    // next belongs to the selected window.
    if (m_nChnId < 1 || nChnId != m_nChnId || pPane == nullptr) {
        return;
    }
    const int nSel = pPane->GetSelBitstreamId();
    if (BitstreamGlyph(nSel) != 0) {
        m_nBitstreamId = nSel;
        ShowBitstreamGlyph(nSel);
    }
}

void CChnListItem::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    // The name is shortened to the label's width, so a new width needs the text worked out again.
    UpdateUi();
}

void CChnListItem::mousePressEvent(QMouseEvent *pEvent)
{
    // Only a left press on an online channel arms a drag.
    if (pEvent->button() == Qt::LeftButton && IsOnline()) {
        m_bPressed = true;
    }
    // the list selects the row
    QWidget::mousePressEvent(pEvent);
}

void CChnListItem::mouseReleaseEvent(QMouseEvent *pEvent)
{
    m_bPressed = false;
    QWidget::mouseReleaseEvent(pEvent);
}

void CChnListItem::mouseMoveEvent(QMouseEvent *pEvent)
{
    QWidget::mouseMoveEvent(pEvent);
    // Moves keep arriving during the delay and the drag; m_bDragging stops them from starting a
    // second one.
    if (!m_bPressed || m_bDragging) {
        return;
    }
    TNetNvrChnInfo tInfo;
    // Read again because the channel may have gone offline since the press.
    if (!ReadChnEntry(m_nChnId, &tInfo) || tInfo.bOnline == 0) {
        return;
    }
    TDragChnInfo tDrag;
    tDrag.nChnId = m_nChnId;
    tDrag.nBitstreamId = m_nBitstreamId;
    // Data and picture are made now and copied into the lambda, so a row given another channel
    // during the delay still drags the one that was pressed.
    const QByteArray byteData = DragChnInfoToBytes(tDrag);
    const QPixmap tPixmap = CreateTextPixmap(RowText(tInfo, m_nChnId));
    m_bDragging = true;
    // exec runs its own event loop, in which the row may be deleted, so the flags are reset only
    // if it still exists. If the row goes before the timer fires, its role as context object
    // cancels the call.
    QPointer<CChnListItem> pSelf(this);
    QTimer::singleShot(kDragDelayMs, this, [pSelf, byteData, tPixmap]() {
        auto *pMime = new QMimeData;
        pMime->setData(g_szDragChnMime, byteData);
        auto *pDrag = new QDrag(pSelf);
        pDrag->setMimeData(pMime);
        pDrag->setPixmap(tPixmap);
        pDrag->setHotSpot(QPoint(tPixmap.width() / 2, tPixmap.height() / 2));
        pDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        if (pSelf != nullptr) {
            pSelf->m_bDragging = false;
            // the release went to the drop target
            pSelf->m_bPressed = false;
        }
    });
}
