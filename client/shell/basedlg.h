/*
 * The frameless dialog base of the client: a shadowed frame with a dark title
 * bar (title, minimise, maximise and close) over a content widget that each
 * subclass fills. Every open dialog closes as rejected when the recorder
 * connection is lost.
 */
#ifndef SCENARA_BASEDLG_H
#define SCENARA_BASEDLG_H

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QWidget;

// Window flags that frameless windows add to their own: frameless, system
// menu, minimise and maximise hints.
const Qt::WindowFlags kFramelessFlags =
    Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;

// Title-bar button bits, the Qt message-box values the callers already use.
enum {
    TITLEBTN_MIN = 0x4000,
    TITLEBTN_MAX = 0x8000,
    TITLEBTN_CLOSE = 0x8000000,
};

class QLayout;

// Whether frameless windows can keep a see-through margin with a shadow: only
// where a compositing manager blends them; without one it shows black.
bool FramelessShadowAvailable();
// The frame of a frameless window round its inner widget: a translucent outer
// margin of nMargin pixels, with the drop shadow when bShadow is set, where a
// compositing manager runs; else no margin, no translucency, no shadow.
void SetupFramelessFrame(QWidget *pWindow, QLayout *pOuter, QWidget *pInner, int nMargin, bool bShadow);

class CBaseDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBaseDlg(QWidget *pParent = nullptr);

    void SetTitle(QString strTitle);
    void SetTitleHeight(int nHeight);
    QWidget *GetContentWidget();
    void SetTitleButtons(int nFlags);

public slots:
    void OnBtnMinClicked();
    void OnBtnMaxClicked();
    void OnBtnCloseClicked();
    void OnDisconnected();

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

    // Subclasses allow dragging by the title bar.
    bool m_bMovable = false;

    QWidget *m_widgetMain;
    QWidget *m_pTitleBar;
    QLabel *m_pTitleLabel;
    QPushButton *m_pBtnMin;
    QPushButton *m_pBtnMax;
    QPushButton *m_pBtnClose;
    QWidget *m_pContent;

private:
    bool m_bMaximized = false;
    // One drag at a time across all dialogs: the mouse is one.
    static bool s_bPressed;
    static QPoint s_tDragOffset;
};

#endif
