/*
 * A push button whose bottom-right quarter can act as a second button (the
 * small corner arrow of tool-bar buttons).
 */
#ifndef SCENARA_PUSHBUTTONEX_H
#define SCENARA_PUSHBUTTONEX_H

#include <QPushButton>
#include <QVariant>

class CPushButtonEx : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    QVariant m_varData{0};
    bool m_bEnableExArea = false;

signals:
    void SignalClicked();
    void SignalClickedExArea();

protected:
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
};

#endif
