/*
 * Lets the user set the volume of the selected live pane from a small pop-up. Slider and mute
 * button both end in SetVolume, which writes to the pane and then calls UpdateUi to read the level
 * back, so the controls show what the pane reports. The pop-up keeps no level of its own.
 */
#include "volumedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVariant>

#include "datamgr.h"
#include "iconfont.h"
#include "previewplaypane.h"

CVolumeDlg::CVolumeDlg(QWidget *pParent) : QWidget(pParent, Qt::Popup)
{
    setProperty("form", "toolbar");
    setFixedSize(160, 30);
    m_btnMute = new QPushButton(this);
    m_btnMute->setObjectName("m_btnMute");
    m_btnMute->setFixedSize(30, 30);
    SetIconfontBtn(m_btnMute, ICONFONT_ToolSpeaker, 20);
    m_sliderVolume = new QSlider(Qt::Horizontal, this);
    m_sliderVolume->setObjectName("m_sliderVolume");
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setSingleStep(1);
    m_labelVolume = new QLabel(this);
    m_labelVolume->setObjectName("m_labelVolume");
    m_labelVolume->setFixedSize(30, 30);
    m_labelVolume->setAlignment(Qt::AlignCenter);
    QHBoxLayout *pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_btnMute);
    pLayout->addWidget(m_sliderVolume);
    pLayout->addWidget(m_labelVolume);
    connect(m_sliderVolume, &QSlider::valueChanged, this, &CVolumeDlg::OnSliderValueChanged);
    connect(m_btnMute, &QPushButton::clicked, this, &CVolumeDlg::OnBtnMuteCliecked);
}

void CVolumeDlg::UpdateUi()
{
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    const int nVolume = pPane != nullptr ? pPane->GetSelVolume() : 0;
    // Moving the slider here must not set the volume again.
    m_bUpdating = true;
    // The slider emits valueChanged from within setValue, so the flag has to be up for just this
    // call.
    m_sliderVolume->setValue(nVolume);
    m_bUpdating = false;
    m_labelVolume->setText(QString("%1").arg(nVolume));
    SetIconfontBtn(m_btnMute, nVolume < 1 ? ICONFONT_ToolSpeakerMuted : ICONFONT_ToolSpeaker, 20);
}

// With no pane nothing is stored, and UpdateUi moves the slider back to 0.
void CVolumeDlg::SetVolume(int nValue)
{
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    if (pPane != nullptr) {
        pPane->SetVolume(nValue);
    }
    UpdateUi();
}

void CVolumeDlg::OnSliderValueChanged(int nValue)
{
    if (!m_bUpdating) {
        SetVolume(nValue);
    }
}

void CVolumeDlg::OnBtnMuteCliecked()
{
    // The level before muting is not kept: from 30 the first click gives 0 and the second gives
    // 50.
    SetVolume(m_sliderVolume->value() <= 0 ? 50 : 0);
}

void CVolumeDlg::showEvent(QShowEvent *pEvent)
{
    // Reads the level afresh, since the selected pane or its volume may have changed while the
    // pop-up was hidden.
    UpdateUi();
    QWidget::showEvent(pEvent);
}
