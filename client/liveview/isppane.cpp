/*
 * Shows four image values of the selected channel as sliders and writes them back as one record.
 * OnUpdateUi reads the recorder and sets the sliders; their valueChanged slots refresh just the
 * number labels, so a refresh causes no write. Releasing a slider or making a page step calls
 * SetImageAdjust, which does the writing. Scene modes go through a separate record, m_tSceneCfg,
 * which ShowSceneMenu loads and SetSceneMode alters and sends. An update requested while the pane
 * is hidden is made up for in showEvent.
 */
#include "isppane.h"

#include <string.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include "clientlog.h"
#include "datamgr.h"
#include "netsdkerrno.h"

namespace {

// The bit serves twice: it is tested against the option mask dwModeOpt, and it is sent back as
// eMode when the item is chosen.
struct TSceneWord {
    uint32_t dwBit;
    const char *szTitle;
};

const TSceneWord g_atSceneWords[] = {
    {NET_SCENE_STANDARD, "标准模式"},      {NET_SCENE_COURT, "室内模式"},        {NET_SCENE_VEHICLE, "车载模式"},
    {NET_SCENE_SPEED_20_30, "20-30km/h"}, {NET_SCENE_SPEED_30_40, "30-40km/h"}, {NET_SCENE_SPEED_40_50, "40-50km/h"},
    {NET_SCENE_SPEED_50_60, "50-60km/h"}, {NET_SCENE_BLC, "背光模式"},          {NET_SCENE_FACE, "人脸模式"},
};

}  // namespace

// The scene record starts zeroed, so it offers no modes and no user scenes until one has been
// read. The grid has to be installed before the first AddRow, which fetches it back through
// layout() with an unchecked cast.
CIspPane::CIspPane(TSelChnFn fnSelChn, QWidget *pParent) : QWidget(pParent), m_fnSelChn(std::move(fnSelChn))
{
    memset(&m_tSceneCfg, 0, sizeof(m_tSceneCfg));
    auto *pGrid = new QGridLayout(this);
    m_sliderBright = AddRow(0, "Bright", "亮度", &m_labelBrightValue);
    m_sliderContrast = AddRow(1, "Contrast", "对比度", &m_labelContrastValue);
    m_sliderSaturation = AddRow(2, "Saturation", "饱和度", &m_labelSaturationValue);
    // This row is the sharpness: despite the slider's name, its value is loaded from and stored to
    // nSharpness.
    m_sliderHue = AddRow(3, "Hue", "锐度", &m_labelHueValue);
    m_btnSenceParam = new QPushButton(QString::fromUtf8("效果参数"), this);
    m_btnSenceParam->setObjectName("m_btnSenceParam");
    // Right-to-left direction puts the arrow icon to the right of the text.
    m_btnSenceParam->setLayoutDirection(Qt::RightToLeft);
    m_btnSenceParam->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    pGrid->addWidget(m_btnSenceParam, 4, 0, 1, 3);
    m_btnSenceParam->hide();

    connect(m_sliderBright, SIGNAL(valueChanged(int)), this, SLOT(OnSliderBrightValueChanged(int)));
    connect(m_sliderContrast, SIGNAL(valueChanged(int)), this, SLOT(OnSliderContrastValueChanged(int)));
    connect(m_sliderSaturation, SIGNAL(valueChanged(int)), this, SLOT(OnSliderSaturationValueChanged(int)));
    connect(m_sliderHue, SIGNAL(valueChanged(int)), this, SLOT(OnSliderHueValueChanged(int)));
    for (QSlider *pSlider : {m_sliderBright, m_sliderContrast, m_sliderSaturation, m_sliderHue}) {
        // A drag passes through many values but is written once, when the handle is let go.
        connect(pSlider, SIGNAL(sliderReleased()), this, SLOT(OnSliderReleased()));
        connect(pSlider, SIGNAL(actionTriggered(int)), this, SLOT(OnSliderActionTriggered(int)));
    }
    connect(m_btnSenceParam, SIGNAL(clicked()), this, SLOT(OnBtnSenceParamCliecked()));
}

QSlider *CIspPane::AddRow(int nRow, const char *szName, const char *szTitle, QLabel **ppValue)
{
    auto *pGrid = static_cast<QGridLayout *>(layout());
    auto *pName = new QLabel(QString::fromUtf8(szTitle), this);
    pName->setObjectName(QString("m_label%1").arg(szName));
    pName->setFixedWidth(60);
    auto *pSlider = new QSlider(Qt::Horizontal, this);
    pSlider->setObjectName(QString("m_slider%1").arg(szName));
    pSlider->setRange(0, 100);
    pSlider->installEventFilter(this);
    auto *pValue = new QLabel("0", this);
    pValue->setObjectName(QString("m_label%1Value").arg(szName));
    pValue->setFixedWidth(25);
    pGrid->addWidget(pName, nRow, 0);
    pGrid->addWidget(pSlider, nRow, 1);
    pGrid->addWidget(pValue, nRow, 2);
    *ppValue = pValue;
    return pSlider;
}

bool CIspPane::eventFilter(QObject *pObj, QEvent *pEvent)
{
    // Every step is a write to the recorder: only the mouse moves a slider.
    const QEvent::Type eType = pEvent->type();
    if (eType == QEvent::KeyPress || eType == QEvent::KeyRelease || eType == QEvent::Wheel) {
        return true;
    }
    return QWidget::eventFilter(pObj, pEvent);
}

void CIspPane::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // The flag starts true, so the first show reads the recorder even if no update was requested.
    // Qt has already marked the widget visible at this point, so OnUpdateUi does not postpone
    // again.
    if (m_bUpdatePending) {
        OnUpdateUi();
    }
}

void CIspPane::OnUpdateUi()
{
    if (!isVisible()) {
        m_bUpdatePending = true;
        return;
    }
    // Cleared before the read, so a failed read is not repeated at the next show; the sliders fall
    // to 0 instead, as they do with no channel selected.
    m_bUpdatePending = false;
    TNetIspCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    if (tCfg.nChnId > 0) {
        const int nRet = NET_GetIspCfg(CDataMgr::GetInstance()->GetLoginHandle(), &tCfg);
        if (nRet == NET_OK) {
            // setValue clamps to the 0 to 100 range set in AddRow. An unchanged value emits no
            // valueChanged, which is fine because the label already shows it.
            m_sliderBright->setValue(tCfg.nBrightness);
            m_sliderContrast->setValue(tCfg.nContrast);
            m_sliderSaturation->setValue(tCfg.nSaturation);
            m_sliderHue->setValue(tCfg.nSharpness);
            return;
        }
        SCENARA_LOG(2, "NET_GetIspCfg failed, nRet=%d, nChnId=%d\n", nRet, tCfg.nChnId);
    }
    for (QSlider *pSlider : {m_sliderBright, m_sliderContrast, m_sliderSaturation, m_sliderHue}) {
        pSlider->setValue(0);
    }
}

void CIspPane::OnSliderBrightValueChanged(int nValue)
{
    m_labelBrightValue->setText(QString("%1").arg(nValue));
}

void CIspPane::OnSliderContrastValueChanged(int nValue)
{
    m_labelContrastValue->setText(QString("%1").arg(nValue));
}

void CIspPane::OnSliderSaturationValueChanged(int nValue)
{
    m_labelSaturationValue->setText(QString("%1").arg(nValue));
}

void CIspPane::OnSliderHueValueChanged(int nValue)
{
    m_labelHueValue->setText(QString("%1").arg(nValue));
}

void CIspPane::OnSliderReleased()
{
    SetImageAdjust();
}

// Qt emits actionTriggered after it has moved the slider position but before value() follows. The
// page step is therefore applied here, or SetImageAdjust would send the old value. With Qt's
// default page step of 10, 95 goes to 100 and 5 goes to 0.
void CIspPane::OnSliderActionTriggered(int nAction)
{
    auto *pSlider = qobject_cast<QSlider *>(sender());
    if (pSlider == nullptr) {
        return;
    }
    if (nAction == QAbstractSlider::SliderPageStepAdd) {
        pSlider->setValue(qMin(pSlider->value() + pSlider->pageStep(), 100));
    } else if (nAction == QAbstractSlider::SliderPageStepSub) {
        pSlider->setValue(qMax(pSlider->value() - pSlider->pageStep(), 0));
    } else {
        // Other actions, such as the moves of a drag, write nothing here; a drag is written by
        // OnSliderReleased.
        return;
    }
    SetImageAdjust();
}

// Sends the four values together, so moving one slider also rewrites the other three from what the
// pane shows. A failure is logged and the sliders keep their positions.
void CIspPane::SetImageAdjust()
{
    TNetIspCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    tCfg.nBrightness = m_sliderBright->value();
    tCfg.nContrast = m_sliderContrast->value();
    tCfg.nSaturation = m_sliderSaturation->value();
    tCfg.nSharpness = m_sliderHue->value();
    const int nRet = NET_SetIspCfg(CDataMgr::GetInstance()->GetLoginHandle(), tCfg);
    SCENARA_LOG(4, "NET_SetIspCfg, nRet=%d, nChnId=%d\n", nRet, tCfg.nChnId);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_SetIspCfg failed, nRet=%d, nChnId=%d\n", nRet, tCfg.nChnId);
    }
}

void CIspPane::OnBtnSenceParamCliecked()
{
    ShowSceneMenu();
}

void CIspPane::ShowSceneMenu()
{
    // The menu offers what the channel offers now, so the record is read first;
    // the user scenes a choice writes back are the channel's own.
    const int nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    if (nChnId > 0) {
        // Read into a record of its own and copied on success, so a failed call cannot leave
        // m_tSceneCfg partly filled.
        auto *ptRead = new TNetIspSceneModeCfg;
        memset(ptRead, 0, sizeof(*ptRead));
        ptRead->nChnId = nChnId;
        const int nRet = NET_GetIspSceneModeCfg(CDataMgr::GetInstance()->GetLoginHandle(), ptRead);
        if (nRet == NET_OK) {
            m_tSceneCfg = *ptRead;
            m_tSceneCfg.nChnId = nChnId;
        } else {
            SCENARA_LOG(2, "NET_GetIspSceneModeCfg fail, nRet = %d, chnid = %d\n", nRet, nChnId);
        }
        delete ptRead;
    }
    QMenu tMenu(this);
    tMenu.setObjectName("m_menuScene");
    tMenu.setFixedWidth(m_btnSenceParam->width());
    for (const TSceneWord &tWord : g_atSceneWords) {
        if ((m_tSceneCfg.dwModeOpt & tWord.dwBit) != 0) {
            tMenu.addAction(QString::fromUtf8(tWord.szTitle))->setData(static_cast<int>(tWord.dwBit));
        }
    }
    // The count comes from the recorder and is bounded by the array size before it is used as a
    // loop limit.
    const int nCustom = qBound(0, m_tSceneCfg.nCustomNum, NET_SCENE_CUSTOM_MAX);
    for (int i = 0; i < nCustom; i++) {
        // User scenes carry their negated index as item data while built-in modes carry their
        // positive bit, which lets SetSceneMode tell them apart: index 3 is stored as -3.
        const TNetIspSceneCustom &tCustom = m_tSceneCfg.atCustom[i];
        tMenu.addAction(QString::fromUtf8(tCustom.achName, strnlen(tCustom.achName, sizeof(tCustom.achName))))
            ->setData(-tCustom.nIndex);
    }
    // exec blocks until the menu closes, so the slot runs while this local menu and its actions
    // still exist.
    connect(&tMenu, SIGNAL(triggered(QAction *)), this, SLOT(OnMenuItemClicked(QAction *)));
    const QPoint ptBottomRight = m_btnSenceParam->mapToGlobal(m_btnSenceParam->rect().bottomRight());
    tMenu.exec(QPoint(ptBottomRight.x() - tMenu.width(), ptBottomRight.y() - 1));
}

void CIspPane::OnMenuItemClicked(QAction *pAction)
{
    SetSceneMode(pAction->data().toInt());
}

// Data of 1 or more is a built-in mode bit. Anything else names a user scene by its negated index:
// for -3 the entry with nIndex 3 is copied to slot 0 and the count becomes 1, so the record sent
// names that one scene. This shrinks m_tSceneCfg, which ShowSceneMenu reads afresh for a selected
// channel before the next choice.
void CIspPane::SetSceneMode(int nData)
{
    if (nData >= 1) {
        m_tSceneCfg.eMode = static_cast<uint32_t>(nData);
    } else {
        const int nCustom = qBound(0, m_tSceneCfg.nCustomNum, NET_SCENE_CUSTOM_MAX);
        for (int i = 0; i < nCustom; i++) {
            if (m_tSceneCfg.atCustom[i].nIndex == -nData) {
                m_tSceneCfg.eMode = NET_SCENE_USER_LOAD;
                m_tSceneCfg.nCustomNum = 1;
                m_tSceneCfg.atCustom[0] = m_tSceneCfg.atCustom[i];
                break;
            }
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int nRet = NET_SetIspSceneModeCfg(CDataMgr::GetInstance()->GetLoginHandle(), m_tSceneCfg);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_SetIspSceneModeCfg fail, nRet = %d, chnid = %d\n", nRet, m_tSceneCfg.nChnId);
    }
    // The sliders are read again whether or not the write succeeded, under the same wait cursor;
    // each override needs its matching restore.
    OnUpdateUi();
    QApplication::restoreOverrideCursor();
}
