/*
 * Fills a fixed-size dialog from one record at a time, with the step buttons laid over the picture
 * pane. SetSnapItem decodes both pictures into images the dialog owns and composes the caption; it
 * runs before the dialog is shown and again after each successful step. The button slots ask the
 * parent pane for the neighbouring row, so the position is the pane's current row and the dialog
 * keeps no index of its own.
 */
#include "previewaipicdetaildlg.h"

#include <string.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "aidetailtext.h"
#include "aipicdetailpane.h"
#include "custommsgbox.h"
#include "iconfont.h"
#include "previewaisnappane.h"

namespace {

// A missing, empty or undecodable picture gives a null QImage. The returned image has its own
// pixels and does not depend on pData afterwards.
QImage DecodeAiPicture(const uint8_t *pData, int nLen)
{
    if (pData == nullptr || nLen <= 0) {
        return QImage();
    }
    return QImage::fromData(pData, nLen);
}

}  // namespace

CPreviewAiPicDetailDlg::CPreviewAiPicDetailDlg(QWidget *parent) : CBaseDlg(parent)
{
    // SnapItem() then returns a zeroed record until the first SetSnapItem.
    memset(&m_tItem, 0, sizeof(m_tItem));
    setFixedSize(580, 580);
    SetTitle(tr("详细信息"));
    m_pDetailPane = new CAiPicDetailPane;
    m_pDetailPane->setObjectName("m_widgetDetailPane");
    m_btnPre = new QPushButton;
    m_btnPre->setObjectName("m_btnPre");
    m_btnNext = new QPushButton;
    m_btnNext->setObjectName("m_btnNext");
    for (QPushButton *pButton : {m_btnPre, m_btnNext}) {
        pButton->setFixedSize(40, 128);
        pButton->setStyleSheet("background-color: rgb(77, 65, 50, 100); color: rgb(255, 255, 255);");
    }
    SetIconfontBtn(m_btnPre, ICONFONT_ArrowLeft, 32);
    SetIconfontBtn(m_btnNext, ICONFONT_ArrowRight, 32);

    auto *pOver = new QHBoxLayout(m_pDetailPane);
    pOver->setSpacing(6);
    pOver->setContentsMargins(0, 0, 0, 0);
    pOver->addWidget(m_btnPre);
    pOver->addStretch();
    pOver->addWidget(m_btnNext);
    auto *pContent = new QVBoxLayout(GetContentWidget());
    pContent->setSpacing(6);
    pContent->setContentsMargins(0, 0, 0, 0);
    pContent->addWidget(m_pDetailPane);

    connect(m_btnPre, SIGNAL(clicked()), this, SLOT(OnBtnPreClicked()));
    connect(m_btnNext, SIGNAL(clicked()), this, SLOT(OnBtnNextClicked()));
}

// m_tItem is a shallow copy: its picture pointers still belong to the pane's row and go stale when
// that row is removed, so later drawing has to use m_tLarge and m_tSmall.
void CPreviewAiPicDetailDlg::SetSnapItem(TNetDetectSnapItem tItem)
{
    m_tItem = tItem;
    m_tLarge = DecodeAiPicture(tItem.pOrigPicData, tItem.nOrigPicLen);
    m_tSmall = DecodeAiPicture(tItem.pSmallPicData, tItem.nSmallPicLen);
    const QString strAlias = AiChnAlias(tItem.nChnId);
    const QString strTime = AiTimeText(tItem.szSnapTime, sizeof(tItem.szSnapTime));
    const QString strPlate =
        tItem.nCarNum > 0 ? AiFieldText(tItem.atCarInfo[0].szPlateNumber, sizeof(tItem.atCarInfo[0].szPlateNumber))
                          : QString();
    QString strText;
    if (static_cast<int>(tItem.eDetectType) == 4 && !strPlate.isEmpty()) {
        // The first arg() fills %1 and the second fills %2 to %4 in a single pass, so a percent
        // sign in an alias is not expanded again. Channel 3 with alias Gate and plate A123 gives
        // A123, then D3-Gate, then the time.
        strText = QString("%4\nD%1-%2\n%3").arg(tItem.nChnId).arg(strAlias, strTime, strPlate);
    } else {
        strText = QString("D%1-%2\n%3").arg(tItem.nChnId).arg(strAlias, strTime);
    }
    m_pDetailPane->SetData(m_tLarge, m_tSmall, strText);
}

void CPreviewAiPicDetailDlg::OnBtnPreClicked()
{
    // With a parent of another type the cast gives null and the button does nothing.
    auto *pPane = qobject_cast<CPreviewAiSnapPane *>(parentWidget());
    if (pPane == nullptr) {
        return;
    }
    TNetDetectSnapItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    if (pPane->SelectPrevItem(&tItem)) {
        SetSnapItem(tItem);
    } else {
        CustomMsgBox::ShowMsgBox(tr("当前已为第一张!"), MSGBOX_OK);
    }
}

void CPreviewAiPicDetailDlg::OnBtnNextClicked()
{
    auto *pPane = qobject_cast<CPreviewAiSnapPane *>(parentWidget());
    if (pPane == nullptr) {
        return;
    }
    TNetDetectSnapItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    // The pane moves its current row before returning true; at the last row it changes nothing and
    // the shown picture stays.
    if (pPane->SelectNextItem(&tItem)) {
        SetSnapItem(tItem);
    } else {
        CustomMsgBox::ShowMsgBox(tr("当前已为最后一张!"), MSGBOX_OK);
    }
}
