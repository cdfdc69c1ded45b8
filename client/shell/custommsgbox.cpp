/*
 * A modal question or notice is built, sized to its text and run until something answers it. The
 * constructor creates all four answer buttons and shows those asked for; each slot ends the box
 * through done(), whose value comes back from exec() and so from ShowMsgBox(). The size is worked
 * out once, after the whole layout is in place, and then fixed.
 */
#include "custommsgbox.h"

#include <QVariant>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "basedlg.h"
#include "datamgr.h"
#include "iconfont.h"
#include "preview.h"

namespace {
const char *const kTitle = "Scenara Pro";
const int kShadowMargin = 8;
// These sizes are for the whole window, shadow margin included: at 360 wide with 8 pixels on
// either side, the visible frame gets 344.
const int kMinWidth = 360;
const int kMinHeight = 150;
const int kMaxWidth = 640;

QPushButton *MakeAnswerButton(const QString &strText, bool bShown)
{
    auto *pButton = new QPushButton(strText);
    pButton->setMinimumWidth(80);
    pButton->setIconSize(QSize(18, 18));
    pButton->setFocusPolicy(Qt::StrongFocus);
    // A button hidden explicitly stays hidden when the box opens, and the layout gives it no room.
    pButton->setVisible(bShown);
    return pButton;
}
}  // namespace

int CustomMsgBox::ShowMsgBox(QString strText, int nType, bool bNoParent)
{
    QWidget *pParent = bNoParent ? nullptr : CDataMgr::GetInstance()->m_pPreview;
    // The box lives on the stack, which works because exec() does not return until the box is
    // closed.
    CustomMsgBox tBox(pParent, strText, nType);
    return tBox.exec();
}

CustomMsgBox::CustomMsgBox(QWidget *pParent, QString strText, int nType) : QDialog(pParent)
{
    setWindowFlags(windowFlags() | kFramelessFlags);
    setWindowTitle(kTitle);

    auto *pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(0);
    auto *pMain = new QWidget;
    pMain->setObjectName("m_widgetMain");
    pMain->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the border off the child widgets.
    pMain->setStyleSheet("QWidget#m_widgetMain{border: 1px solid #232740;}");
    SetupFramelessFrame(this, pOuter, pMain, kShadowMargin, true);
    pOuter->addWidget(pMain);
    auto *pMainLayout = new QVBoxLayout(pMain);
    // One pixel is left free on each side for the border drawn by the style sheet above.
    pMainLayout->setContentsMargins(1, 1, 1, 1);
    pMainLayout->setSpacing(0);

    auto *pTitleBar = new QWidget;
    pTitleBar->setProperty("form", "title");
    pTitleBar->setAttribute(Qt::WA_StyledBackground);
    pTitleBar->setMinimumHeight(30);
    auto *pTitleLayout = new QHBoxLayout(pTitleBar);
    pTitleLayout->setContentsMargins(4, 0, 0, 0);
    pTitleLayout->setSpacing(0);
    m_pTitleLabel = new QLabel(kTitle);
    m_pTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pTitleLayout->addWidget(m_pTitleLabel);
    pTitleLayout->addStretch();
    auto *pBtnClose = new QPushButton;
    pBtnClose->setObjectName("msgboxclose");
    pBtnClose->setFlat(true);
    pBtnClose->setFixedWidth(30);
    // The close button takes no keyboard focus, so Tab moves among the answer buttons.
    pBtnClose->setFocusPolicy(Qt::NoFocus);
    SetIconfontBtn(pBtnClose, ICONFONT_Close, 26);
    pTitleLayout->addWidget(pBtnClose);
    pMainLayout->addWidget(pTitleBar);

    auto *pBody = new QWidget;
    pBody->setProperty("form", "messagebox");
    pBody->setAttribute(Qt::WA_StyledBackground);
    auto *pBodyLayout = new QVBoxLayout(pBody);
    pBodyLayout->setContentsMargins(5, 5, 5, 5);
    pBodyLayout->setSpacing(5);
    auto *pFrame = new QFrame;
    auto *pFrameLayout = new QHBoxLayout(pFrame);
    auto *pIcon = new QLabel;
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(30, 30));
    pIcon->setFixedSize(30, 30);
    m_pTextLabel = new QLabel(strText);
    m_pTextLabel->setObjectName("msgboxtext");
    // Wrapping makes the label's height depend on its width, which FitToText() relies on when it
    // asks for the height at a given width.
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setMinimumHeight(33);
    pFrameLayout->addWidget(pIcon);
    pFrameLayout->addWidget(m_pTextLabel, 1);
    pBodyLayout->addWidget(pFrame, 1);

    auto *pButtonRow = new QHBoxLayout;
    pButtonRow->addStretch();
    // Each bit of nType shows one button: MSGBOX_YES | MSGBOX_NO is 0x14000, which shares no bit
    // with MSGBOX_OK (0x400) or MSGBOX_CANCEL (0x400000), so only Yes and No appear.
    m_pBtnOk = MakeAnswerButton(tr("确定"), (nType & MSGBOX_OK) != 0);
    m_pBtnYes = MakeAnswerButton(tr("是"), (nType & MSGBOX_YES) != 0);
    m_pBtnNo = MakeAnswerButton(tr("否"), (nType & MSGBOX_NO) != 0);
    m_pBtnCancel = MakeAnswerButton(tr("取消"), (nType & MSGBOX_CANCEL) != 0);
    for (QPushButton *pButton : {m_pBtnOk, m_pBtnYes, m_pBtnNo, m_pBtnCancel}) {
        pButtonRow->addWidget(pButton);
    }
    pBodyLayout->addLayout(pButtonRow);
    pMainLayout->addWidget(pBody, 1);

    // Measuring comes after the last widget is added and the frame margins are set, as both count
    // towards the size.
    FitToText(pOuter);

    connect(m_pBtnOk, SIGNAL(clicked()), this, SLOT(OnBtnOkClicked()));
    connect(m_pBtnYes, SIGNAL(clicked()), this, SLOT(OnBtnYesClicked()));
    connect(m_pBtnNo, SIGNAL(clicked()), this, SLOT(OnBtnNoClicked()));
    connect(m_pBtnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    // The title's close button answers MSGBOX_CANCEL even in a box without a Cancel button, so
    // callers have to expect that value whatever nType they pass.
    connect(pBtnClose, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    connect(CDataMgr::GetInstance(), SIGNAL(SignalDisconnected()), this, SLOT(OnDisconnected()));
}

void CustomMsgBox::FitToText(QLayout *pOuter)
{
    // 360 x 150 holds a line or two; a longer text makes the box taller (and a
    // word that cannot wrap, wider) rather than cut off.
    pOuter->activate();
    // A needed width of 300 becomes 360, 500 stays, and 700 is cut to 640. The height is then
    // taken for that final width, since the text wraps differently at each, and never falls below
    // 150.
    const int nWidth = qBound(kMinWidth, pOuter->minimumSize().width(), kMaxWidth);
    const int nHeight = qMax(kMinHeight, pOuter->totalHeightForWidth(nWidth));
    setFixedSize(nWidth, nHeight);
}

void CustomMsgBox::OnBtnOkClicked()
{
    // exec() returns this bit rather than QDialog::Accepted, so callers compare the result with
    // the MSGBOX_ values. As it is neither Accepted nor Rejected, done() emits finished() but not
    // accepted() or rejected().
    done(MSGBOX_OK);
}

void CustomMsgBox::OnBtnYesClicked()
{
    done(MSGBOX_YES);
}

void CustomMsgBox::OnBtnNoClicked()
{
    done(MSGBOX_NO);
}

void CustomMsgBox::OnBtnCloseClicked()
{
    done(MSGBOX_CANCEL);
}

void CustomMsgBox::OnDisconnected()
{
    // Ending the box here also ends its exec(), so the caller waiting in ShowMsgBox() continues
    // without a click.
    done(MSGBOX_CANCEL);
}
