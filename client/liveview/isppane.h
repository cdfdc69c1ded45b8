/*
 * The image section of the live view's right column: brightness, contrast,
 * saturation and sharpness of the selected window's channel, read from the
 * recorder and written back when the operator lets go of a slider; and a
 * scene-mode button (hidden) with its menu.
 */
#ifndef SCENARA_ISPPANE_H
#define SCENARA_ISPPANE_H

#include <QWidget>

#include "netsdkimage.h"
#include "ptzpane.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;

class CIspPane : public QWidget {
    Q_OBJECT
public:
    explicit CIspPane(TSelChnFn fnSelChn, QWidget *pParent = nullptr);

    void SetImageAdjust();
    void ShowSceneMenu();
    void SetSceneMode(int nData);

public slots:
    void OnUpdateUi();
    void OnSliderBrightValueChanged(int nValue);
    void OnSliderContrastValueChanged(int nValue);
    void OnSliderSaturationValueChanged(int nValue);
    void OnSliderHueValueChanged(int nValue);
    void OnSliderReleased();
    void OnSliderActionTriggered(int nAction);
    void OnBtnSenceParamCliecked();
    void OnMenuItemClicked(QAction *pAction);

protected:
    bool eventFilter(QObject *pObj, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    QSlider *AddRow(int nRow, const char *szName, const char *szTitle, QLabel **ppValue);

    QSlider *m_sliderBright;
    QSlider *m_sliderContrast;
    QSlider *m_sliderSaturation;
    QSlider *m_sliderHue;
    QLabel *m_labelBrightValue;
    QLabel *m_labelContrastValue;
    QLabel *m_labelSaturationValue;
    QLabel *m_labelHueValue;
    QPushButton *m_btnSenceParam;
    bool m_bUpdatePending = true;
    TNetIspSceneModeCfg m_tSceneCfg;
    TSelChnFn m_fnSelChn;
};

#endif
