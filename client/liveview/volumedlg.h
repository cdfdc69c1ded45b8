/* The volume pop-up of the live-view toolbar: mute, slider, figure. */
#ifndef SCENARA_VOLUMEDLG_H
#define SCENARA_VOLUMEDLG_H

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

class CVolumeDlg : public QWidget {
    Q_OBJECT
public:
    explicit CVolumeDlg(QWidget *pParent = nullptr);

    /* Takes the level from the selected pane, or 0 without one, and sets slider, figure and icon. */
    void UpdateUi();

    QPushButton *m_btnMute;
    QSlider *m_sliderVolume;
    QLabel *m_labelVolume;

public slots:
    void OnSliderValueChanged(int nValue);
    void OnBtnMuteCliecked();

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void SetVolume(int nValue);

    /* True just while UpdateUi moves the slider, so OnSliderValueChanged ignores that move. */
    bool m_bUpdating = false;
};

#endif
