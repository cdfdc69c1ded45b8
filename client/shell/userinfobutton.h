/*
 * The user button of the main window's tool bar: the logged-in user's name
 * and a menu with log-out, the client's version check and about.
 */
#ifndef SCENARA_USERINFOBUTTON_H
#define SCENARA_USERINFOBUTTON_H

#include <QTime>
#include <QWidget>

class QLabel;
class QMenu;

class CUserInfoButton : public QWidget {
    Q_OBJECT
public:
    explicit CUserInfoButton(QWidget *pParent = nullptr);

    void UpdateUi();
    // The open menu (tests), else null.
    QMenu *OpenMenu() const { return m_pMenu; }

signals:
    void SignalLogout();

public slots:
    void OnBtnOperateClicked();
    void OnMenuLogoutClicked();
    void OnMenuCheckUpdateClicked();
    void OnMenuAboutClicked();
    void OnLoginFinish();
    void OnDisconnected();

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;

private:
    void ShowMenu();

    QLabel *m_labelUserIcon;
    QLabel *m_labelUserName;
    QLabel *m_labelOperte;
    QMenu *m_pMenu = nullptr;
    bool m_bPressed = false;
    bool m_bMenuClosedOnce = false;
    QTime m_timeCreateMenu;
};

#endif
