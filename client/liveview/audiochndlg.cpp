/*
 * Shows a two-row check-box pop-up that mirrors the selected preview window's listening mode. On
 * show, UpdateUi reads the channel's audio count and the window's mode and sets rows and boxes
 * from them. In the other direction, a toggled box runs ApplyListenMode, which folds both boxes
 * into one mode and passes it to the preview pane. m_bUpdating keeps the first direction from
 * setting off the second.
 */
#include "audiochndlg.h"

#include <string.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <QVariant>

#include "datamgr.h"
#include "previewplaypane.h"

namespace {

const int kAudioRowHeight = 30;

// The item appends itself to the list it is built with, so the order of calls fixes the row
// numbers UpdateUi relies on: item 0 is the first box, item 1 the second.
QCheckBox *AddAudioRow(QListWidget *pList, const char *szText, const char *szName)
{
    QWidget *pRow = new QWidget(pList);
    QHBoxLayout *pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(8, 0, 0, 0);
    pLayout->setSpacing(0);
    QCheckBox *pBox = new QCheckBox(QString::fromUtf8(szText), pRow);
    pBox->setObjectName(szName);
    pLayout->addWidget(pBox);
    QListWidgetItem *pItem = new QListWidgetItem(pList);
    pItem->setSizeHint(QSize(0, kAudioRowHeight));
    pList->setItemWidget(pItem, pRow);
    return pBox;
}

} // namespace

CAudioChnDlg::CAudioChnDlg(QWidget *pParent) : QWidget(pParent, Qt::Popup)
{
    setProperty("form", "toolbar");
    resize(100, 60);
    m_listAudio = new QListWidget(this);
    m_listAudio->setObjectName("m_listAudio");
    m_listAudio->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listAudio->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_checkBoxAudio1 = AddAudioRow(m_listAudio, "声道1", "m_checkBoxAudio1");
    m_checkBoxAudio2 = AddAudioRow(m_listAudio, "声道2", "m_checkBoxAudio2");
    QVBoxLayout *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    // The rows decide the height, not the list's own minimum.
    pLayout->setSizeConstraint(QLayout::SetNoConstraint);
    pLayout->addWidget(m_listAudio);
    connect(m_checkBoxAudio1, &QCheckBox::stateChanged, this, &CAudioChnDlg::OnCheckBoxAudio1StateChanged);
    connect(m_checkBoxAudio2, &QCheckBox::stateChanged, this, &CAudioChnDlg::OnCheckBoxAudio2StateChanged);
}

void CAudioChnDlg::UpdateUi()
{
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    if (pPane != nullptr) {
        // Without a pane the entry stays zeroed, so both rows are hidden and the height becomes 0.
        CDataMgr::GetInstance()->GetChnInfo(pPane->GetSelChnId(), &tChn);
    }
    m_listAudio->item(0)->setHidden(tChn.wAudEncNum == 0);
    m_listAudio->item(1)->setHidden(tChn.wAudEncNum < 2);
    // One audio input gives one row and 30 pixels, two or more give two rows and 60.
    const int nRows = (tChn.wAudEncNum == 0 ? 0 : 1) + (tChn.wAudEncNum < 2 ? 0 : 1);
    setFixedSize(100, kAudioRowHeight * nRows);

    const int eMode = pPane != nullptr ? pPane->GetSelAudioType() : 0;
    // Mode 1 is neither box, 2 the first, 3 the second and 4 both. Another value leaves the boxes
    // as they were.
    if (eMode >= 1 && eMode <= 4) {
        // Taking the window's mode is no operator's choice.
        m_bUpdating = true;
        // setChecked emits stateChanged at once. Without the flag, going from mode 2 to 3 would
        // clear the first box and send mode 1 to the pane before the second box is set.
        m_checkBoxAudio1->setChecked(eMode == 2 || eMode == 4);
        m_checkBoxAudio2->setChecked(eMode == 3 || eMode == 4);
        m_bUpdating = false;
    }
}

void CAudioChnDlg::ApplyListenMode()
{
    if (m_bUpdating) {
        return;
    }
    const bool b1 = m_checkBoxAudio1->isChecked();
    const bool b2 = m_checkBoxAudio2->isChecked();
    const int eMode = b1 && b2 ? 4 : b1 ? 2 : b2 ? 3 : 1;
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    if (pPane != nullptr) {
        pPane->SetAudioListen(eMode);
    }
}

void CAudioChnDlg::OnCheckBoxAudio1StateChanged(int)
{
    ApplyListenMode();
}

void CAudioChnDlg::OnCheckBoxAudio2StateChanged(int)
{
    ApplyListenMode();
}

void CAudioChnDlg::showEvent(QShowEvent *pEvent)
{
    // The selected window may have changed while the pop-up was closed, so its state is read again
    // on showing.
    UpdateUi();
    QWidget::showEvent(pEvent);
}
