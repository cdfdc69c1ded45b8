/*
 * Gives dialogs a frameless window with a title bar, buttons and shadow of their own. The
 * constructor nests an outer layout, a bordered main widget, the title bar and an empty content
 * widget that derived dialogs fill through GetContentWidget. Without a system frame, moving the
 * window is done in eventFilter, which watches the title bar. The close button and the data
 * manager's disconnect signal both end in reject(), so a lost connection closes the dialog as a
 * cancel.
 */
#include "basedlg.h"

#include <QVariant>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "datamgr.h"
#include "iconfont.h"
#include "x11compositing.h"

// The drag state is shared by all dialogs, which works because one mouse can drag only one window
// at a time. The offset is meaningful only while s_bPressed is set.
bool CBaseDlg::s_bPressed = false;
QPoint CBaseDlg::s_tDragOffset;

namespace {
const int kShadowMargin = 8;
const int kTitleHeight = 45;
const int kTitleGlyphSize = 26;

// The button has no parent yet; the layout it is added to gives it one. Only the width is fixed
// here, the caller sets the height.
QPushButton *MakeTitleButton(int nGlyph)
{
    auto *pButton = new QPushButton;
    pButton->setFixedWidth(kTitleHeight);
    pButton->setFocusPolicy(Qt::NoFocus);
    SetIconfontBtn(pButton, nGlyph, kTitleGlyphSize);
    return pButton;
}
}  // namespace

// A shadow needs a see-through margin, and so a compositor. Wayland always has one, X11 only while
// a compositing manager runs; other platforms count as having none.
bool FramelessShadowAvailable()
{
    const QString strPlatform = QGuiApplication::platformName();
    if (strPlatform == QLatin1String("wayland")) {
        return true;
    }
    return strPlatform == QLatin1String("xcb") && X11CompositingActive();
}

// Without compositing the margin could not be transparent and would show as a solid border, so it
// is set to zero and the shadow is left out. Call this before the window is first shown, as
// translucency has to be known when the native window is created.
void SetupFramelessFrame(QWidget *pWindow, QLayout *pOuter, QWidget *pInner, int nMargin, bool bShadow)
{
    if (!FramelessShadowAvailable()) {
        pOuter->setContentsMargins(0, 0, 0, 0);
        return;
    }
    pWindow->setAttribute(Qt::WA_TranslucentBackground);
    pOuter->setContentsMargins(nMargin, nMargin, nMargin, nMargin);
    if (bShadow) {
        auto *pShadow = new QGraphicsDropShadowEffect(pInner);
        pShadow->setOffset(0, 0);
        pShadow->setColor(QColor(68, 68, 68, 127));
        // The blur reaches 8 pixels, which just fits the kShadowMargin of 8 that CBaseDlg passes;
        // a larger radius needs a larger margin or the shadow is cut off.
        pShadow->setBlurRadius(8);
        pInner->setGraphicsEffect(pShadow);
    }
}

CBaseDlg::CBaseDlg(QWidget *pParent) : QDialog(pParent)
{
    // Adding to the existing flags keeps the dialog type that QDialog has set.
    setWindowFlags(windowFlags() | kFramelessFlags);

    auto *pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(0);
    m_widgetMain = new QWidget;
    m_widgetMain->setObjectName("m_widgetMain");
    m_widgetMain->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border off the child widgets, which would otherwise inherit the
    // rule.
    m_widgetMain->setStyleSheet("QWidget#m_widgetMain{border: 1px solid #232740;}");
    SetupFramelessFrame(this, pOuter, m_widgetMain, kShadowMargin, true);
    pOuter->addWidget(m_widgetMain);

    auto *pMainLayout = new QVBoxLayout(m_widgetMain);
    pMainLayout->setSpacing(0);
    // One pixel on each side keeps the children from covering the border.
    pMainLayout->setContentsMargins(1, 1, 1, 1);

    m_pTitleBar = new QWidget;
    m_pTitleBar->setProperty("form", "title");
    m_pTitleBar->setAttribute(Qt::WA_StyledBackground);
    m_pTitleBar->setFixedHeight(kTitleHeight);
    auto *pTitleLayout = new QHBoxLayout(m_pTitleBar);
    pTitleLayout->setContentsMargins(11, 0, 0, 0);
    pTitleLayout->setSpacing(0);
    m_pTitleLabel = new QLabel;
    pTitleLayout->addWidget(m_pTitleLabel);
    pTitleLayout->addStretch();
    auto *pButtonBox = new QWidget;
    auto *pButtonLayout = new QHBoxLayout(pButtonBox);
    pButtonLayout->setContentsMargins(0, 0, 0, 0);
    pButtonLayout->setSpacing(0);
    m_pBtnMin = MakeTitleButton(ICONFONT_Minimize);
    m_pBtnMax = MakeTitleButton(ICONFONT_Maximize);
    m_pBtnClose = MakeTitleButton(ICONFONT_Close);
    for (QPushButton *pButton : {m_pBtnMin, m_pBtnMax, m_pBtnClose}) {
        pButton->setFixedHeight(kTitleHeight);
        pButtonLayout->addWidget(pButton);
    }
    pTitleLayout->addWidget(pButtonBox);
    pMainLayout->addWidget(m_pTitleBar);

    m_pContent = new QWidget;
    m_pContent->setProperty("form", "basedlg");
    m_pContent->setAttribute(Qt::WA_StyledBackground);
    pMainLayout->addWidget(m_pContent, 1);

    // These calls use the label and buttons, so they must follow their creation. Derived dialogs
    // can override both defaults later.
    SetTitle("Scenara Pro");
    SetTitleButtons(TITLEBTN_CLOSE);
    m_pTitleBar->installEventFilter(this);

    connect(m_pBtnMin, SIGNAL(clicked()), this, SLOT(OnBtnMinClicked()));
    connect(m_pBtnMax, SIGNAL(clicked()), this, SLOT(OnBtnMaxClicked()));
    connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    connect(CDataMgr::GetInstance(), SIGNAL(SignalDisconnected()), this, SLOT(OnDisconnected()));
}

void CBaseDlg::SetTitle(QString strTitle)
{
    m_pTitleLabel->setText(strTitle);
}

// Resizes the buttons along with the bar so that they stay square: a height of 30 makes them 30 by
// 30.
void CBaseDlg::SetTitleHeight(int nHeight)
{
    m_pTitleBar->setFixedHeight(nHeight);
    for (QPushButton *pButton : {m_pBtnMin, m_pBtnMax, m_pBtnClose}) {
        pButton->setFixedSize(nHeight, nHeight);
    }
}

QWidget *CBaseDlg::GetContentWidget()
{
    return m_pContent;
}

// Buttons whose flag is missing are hidden, so the flags replace the earlier set and do not add to
// it.
void CBaseDlg::SetTitleButtons(int nFlags)
{
    m_pBtnMin->setVisible((nFlags & TITLEBTN_MIN) != 0);
    m_pBtnMax->setVisible((nFlags & TITLEBTN_MAX) != 0);
    m_pBtnClose->setVisible((nFlags & TITLEBTN_CLOSE) != 0);
}

void CBaseDlg::OnBtnMinClicked()
{
    showMinimized();
}

// Toggles on m_bMaximized, which records what this button last did, not on the window's actual
// state.
void CBaseDlg::OnBtnMaxClicked()
{
    if (m_bMaximized) {
        setWindowState(Qt::WindowNoState);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    m_bMaximized = !m_bMaximized;
}

void CBaseDlg::OnBtnCloseClicked()
{
    reject();
}

void CBaseDlg::OnDisconnected()
{
    reject();
}

bool CBaseDlg::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // A maximized window is not dragged; its title bar events take the normal path.
    if (pWatched != m_pTitleBar || !m_bMovable || isMaximized()) {
        return QDialog::eventFilter(pWatched, pEvent);
    }
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        if (pMouse->button() != Qt::LeftButton) {
            break;
        }
        s_bPressed = true;
        // Remembers where the window was grabbed. With the window at (500, 300) and a press at
        // (510, 310) the offset is (10, 10); moving the mouse to (530, 315) then puts the window
        // at (520, 305).
        s_tDragOffset = pMouse->globalPos() - pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        // Move events carry the held buttons in buttons(), while button() is empty for them.
        // Testing it as well stops a drag whose release never arrived.
        if (!s_bPressed || !(pMouse->buttons() & Qt::LeftButton)) {
            break;
        }
        move(pMouse->globalPos() - s_tDragOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        s_bPressed = false;
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}
