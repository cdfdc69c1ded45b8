/* The audio-channel pop-up of the live-view toolbar: which of the channel's
 * two audio inputs the selected window plays. */
#ifndef SCENARA_AUDIOCHNDLG_H
#define SCENARA_AUDIOCHNDLG_H

#include <QWidget>

class QCheckBox;
class QListWidget;

class CAudioChnDlg : public QWidget {
    Q_OBJECT
public:
    explicit CAudioChnDlg(QWidget *pParent = nullptr);

    void UpdateUi();

    QListWidget *m_listAudio;
    QCheckBox *m_checkBoxAudio1;
    QCheckBox *m_checkBoxAudio2;

public slots:
    void OnCheckBoxAudio1StateChanged(int nValue);
    void OnCheckBoxAudio2StateChanged(int nValue);

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void ApplyListenMode();

    bool m_bUpdating = false;
};

#endif
