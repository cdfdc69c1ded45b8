/*
 * The client's message box: frameless, with the title bar of the dialogs and
 * up to four buttons, answering with Qt's standard-button values. A lost
 * recorder connection closes an open box as cancelled.
 */
#ifndef SCENARA_CUSTOMMSGBOX_H
#define SCENARA_CUSTOMMSGBOX_H

#include <QDialog>

class QLabel;
class QLayout;
class QPushButton;

// The button bits and results (QMessageBox::StandardButton values).
enum {
    MSGBOX_OK = 0x400,
    MSGBOX_YES = 0x4000,
    MSGBOX_NO = 0x10000,
    MSGBOX_CANCEL = 0x400000,
};

class CustomMsgBox : public QDialog {
    Q_OBJECT
public:
    // Shows the box modally over the live-view page (no parent with
    // bNoParent) with the buttons of nType; the value of the button pressed,
    // MSGBOX_CANCEL for the title's close and a lost connection, 0 for Escape.
    static int ShowMsgBox(QString strText, int nType, bool bNoParent = false);

public slots:
    void OnBtnOkClicked();
    void OnBtnYesClicked();
    void OnBtnNoClicked();
    void OnBtnCloseClicked();
    void OnDisconnected();

private:
    CustomMsgBox(QWidget *pParent, QString strText, int nType);
    void FitToText(QLayout *pOuter);

    QLabel *m_pTitleLabel;
    QLabel *m_pTextLabel;
    QPushButton *m_pBtnOk;
    QPushButton *m_pBtnYes;
    QPushButton *m_pBtnNo;
    QPushButton *m_pBtnCancel;
};

#endif
