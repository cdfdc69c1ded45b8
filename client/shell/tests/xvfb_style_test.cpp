// A real window under Xvfb in the client's style: a title bar with icon-font
// buttons, captured by ImageMagick from the X server and kept as an artefact.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "iconfont.h"

// Checks that the style sheet and the icon font really reach the screen, by reading pixels of a
// screenshot instead of widget properties. Application, resources, style sheet and font are set up
// first; then a title bar and a body are stacked in one window, shown, and captured into a file
// that is loaded again. The pixel checks depend on the fixed sizes used here, so a change of
// layout must move the sampled points too.
TEST(XvfbStyleTest, TitleBarWithIconFontButtons)
{
    EnsureQtApp();
    // The capture needs a real X window to read, which a platform such as offscreen does not give.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    InitClientResources();
    ASSERT_TRUE(ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance())));
    ASSERT_TRUE(LoadIconFont());

    QWidget tWindow;
    tWindow.setWindowFlags(Qt::FramelessWindowHint);
    auto *pLayout = new QVBoxLayout(&tWindow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    auto *pTitle = new QWidget;
    pTitle->setProperty("form", "title");
    pTitle->setAttribute(Qt::WA_StyledBackground);
    pTitle->setFixedHeight(45);
    auto *pTitleLayout = new QHBoxLayout(pTitle);
    pTitleLayout->setContentsMargins(11, 0, 0, 0);
    pTitleLayout->addWidget(new QLabel("Scenara Pro"));
    pTitleLayout->addStretch();
    QList<QPushButton *> listButtons;
    for (int nGlyph : {ICONFONT_Minimize, ICONFONT_Maximize, ICONFONT_Close}) {
        auto *pButton = new QPushButton;
        QFont tFont = GetIconFont();
        tFont.setPixelSize(26);
        pButton->setFont(tFont);
        pButton->setText(QString(QChar(nGlyph)));
        pButton->setProperty("class", "IconfontBtn");
        pButton->setFixedSize(45, 45);
        pTitleLayout->addWidget(pButton);
        listButtons.append(pButton);
    }
    pLayout->addWidget(pTitle);
    auto *pBody = new QWidget;
    pBody->setProperty("form", "basedlg");
    pBody->setAttribute(Qt::WA_StyledBackground);
    pBody->setFixedHeight(80);
    pLayout->addWidget(pBody);
    // The height is exactly 45 + 80 with no margins or spacing, so rows 0 to 44 are title bar and
    // rows 45 to 124 are body.
    tWindow.resize(420, 125);
    tWindow.move(40, 40);
    tWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tWindow));
    QTest::qWait(200);

    const QString strShot = ArtefactPath("xvfb-title-bar.png");
    // The window id goes out in base 16 behind 0x, so 4194311 becomes 0x400007.
    ASSERT_EQ(RunCommand(QString("import -window 0x%1 '%2'").arg(tWindow.winId(), 0, 16).arg(strShot)), 0);
    QImage tShot(strShot);
    ASSERT_FALSE(tShot.isNull());
    EXPECT_EQ(tShot.pixelColor(200, 5), QColor("#232740"));  // title bar
    EXPECT_EQ(tShot.pixelColor(200, 100), QColor("#FFFFFF"));  // body
    // The close glyph draws white strokes inside its button.
    const QRect tClose = listButtons.last()->geometry();
    // The button's geometry is relative to the title bar, which starts at the window's top left
    // corner, so it indexes the shot directly. The bar colour has a grey value of 41, far below
    // the limit of 200.
    int nWhite = 0;
    for (int y = tClose.top(); y <= tClose.bottom(); y++) {
        for (int x = tClose.left(); x <= tClose.right(); x++) {
            nWhite += qGray(tShot.pixel(x, y)) > 200;
        }
    }
    EXPECT_GT(nWhite, 40);
}
