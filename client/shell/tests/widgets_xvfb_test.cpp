// The widget kit as real windows under Xvfb: the message box and the dialog
// base against the data manager's lost-connection notice, title-bar dragging
// by a real pointer (xdotool, xwininfo), the collapse pane, the loading
// dialog, tips and the corner-click button. Screenshots are kept as artefacts.
#include <string.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "basedlg.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "collapsepane.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "iconfont.h"
#include "labelex.h"
#include "loadingdialog.h"
#include "pushbuttonex.h"
#include "statictip.h"
#include "uicatchers.h"
#include "x11compositing.h"

namespace {

// Every suite calls this before it makes a widget. EnsureQtApp() comes first because the font and
// the style sheet are applied to the application object.
void StartWidgetApp()
{
    EnsureQtApp();
    InitClientResources();
    QApplication *pApp = qobject_cast<QApplication *>(QApplication::instance());
    ApplyAppFont(*pApp);
    ApplyAppStyleSheet(*pApp);
    LoadIconFont();
}

// The window as the X server shows it, kept under strName.
QImage Screenshot(QWidget *pWindow, const QString &strName)
{
    // The wait runs the event loop, so pending paint events are handled before the X server's
    // picture is taken.
    QTest::qWait(150);
    const QString strShot = ArtefactPath(strName);
    // The window id goes to import in hexadecimal, so id 255 becomes 0xff. A failing command is
    // recorded without ending the test, and an unreadable picture comes back as a null image.
    EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pWindow->winId(), 0, 16).arg(strShot)));
    return QImage(strShot);
}

// The top-left corner of the X window, as xwininfo reads it.
QPoint XWindowPos(QWidget *pWindow)
{
    QString strOut;
    RunCommand(QString("xwininfo -id 0x%1").arg(pWindow->winId(), 0, 16), &strOut);
    // The coordinates are relative to the root window and may be negative when the window is
    // partly off screen. When a pattern does not match, its capture is empty and that coordinate
    // reads as 0.
    const QRegularExpression tX("Absolute upper-left X:\\s+(-?\\d+)");
    const QRegularExpression tY("Absolute upper-left Y:\\s+(-?\\d+)");
    return QPoint(tX.match(strOut).captured(1).toInt(), tY.match(strOut).captured(1).toInt());
}

// The texts of the answer buttons a message box shows.
QStringList ShownButtons(QWidget *pBox)
{
    QStringList listShown;
    for (QPushButton *pButton : pBox->findChildren<QPushButton *>()) {
        // isVisible() also needs the box itself to be shown, so this has to run while the box is
        // open. The title bar's close button is told apart by its object name, since it is no
        // answer.
        if (pButton->isVisible() && pButton->objectName() != "msgboxclose") {
            listShown.append(pButton->text());
        }
    }
    return listShown;
}

// Compares the whole text and returns the first match, or null when no button has it. Hidden
// buttons are found too.
QPushButton *ButtonWithText(QWidget *pParent, const QString &strText)
{
    for (QPushButton *pButton : pParent->findChildren<QPushButton *>()) {
        if (pButton->text() == strText) {
            return pButton;
        }
    }
    return nullptr;
}

// A dialog of the client: a form in the base's content widget.
class CSampleDlg : public CBaseDlg {
public:
    explicit CSampleDlg(bool bMovable)
    {
        // Set before the dialog is shown; the drag test compares both values.
        m_bMovable = bMovable;
        SetTitle("Sample dialog");
        // The layout belongs to the content widget, which also becomes the parent of the widgets
        // added below, so they are deleted with the dialog.
        auto *pLayout = new QVBoxLayout(GetContentWidget());
        pLayout->addWidget(new QLabel("Recorder address"));
        pLayout->addWidget(new QLineEdit("192.168.1.10"));
        auto *pOk = new QPushButton("OK");
        pLayout->addWidget(pOk);
        resize(360, 220);
    }
    QWidget *TitleBar() { return m_pTitleBar; }
    QWidget *Main() { return m_widgetMain; }
};

class MsgBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWidgetApp(); }
};

// Opens the same question once for each way of leaving it. ShowMsgBox() returns only after the box
// is closed, so the answerer has to exist before the call and does its work from inside it.
TEST_F(MsgBoxTest, YesNoShowsTwoButtonsAndEachWayOutHasItsValue)
{
    // The screenshots and xwininfo need real X window ids, which only the xcb platform gives.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    struct TCase {
        const char *szWay;
        int nExpected;
    };
    // The two ways to leave without an answer differ: the title bar's button returns
    // MSGBOX_CANCEL, although only yes and no were asked for, while Escape returns 0.
    const TCase atCases[] = {
        {"yes", MSGBOX_YES},
        {"no", MSGBOX_NO},
        {"title close", MSGBOX_CANCEL},
        {"escape", 0},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.szWay);
        QStringList listShown;
        const QString strWay = tCase.szWay;
        CModalAnswerer tAnswer([&](QWidget *pBox) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(pBox));
            listShown = ShownButtons(pBox);
            if (strWay == "yes") {
                const QImage tShot = Screenshot(pBox, "msgbox-yes-no.png");
                // The box is 360 by 150 for a short text. The sampled pixels are in its title bar,
                // at row 20, and in its body, at row 100.
                EXPECT_EQ(QSize(360, 150), tShot.size());
                // The dark title bar above the white body.
                EXPECT_EQ(QColor("#232740"), tShot.pixelColor(100, 20));
                EXPECT_EQ(QColor("#FFFFFF"), tShot.pixelColor(100, 100));
                QTest::mouseClick(ButtonWithText(pBox, "是"), Qt::LeftButton);
            } else if (strWay == "no") {
                QTest::mouseClick(ButtonWithText(pBox, "否"), Qt::LeftButton);
            } else if (strWay == "title close") {
                QTest::mouseClick(pBox->findChild<QPushButton *>("msgboxclose"), Qt::LeftButton);
            } else {
                QTest::keyClick(pBox, Qt::Key_Escape);
            }
        });
        const int nResult = CustomMsgBox::ShowMsgBox("Delete the channel group?", MSGBOX_YES | MSGBOX_NO, true);
        EXPECT_EQ(tCase.nExpected, nResult);
        // One box per round: a second box, or none at all, would show up in this count.
        EXPECT_EQ(1, tAnswer.Answered());
        EXPECT_EQ((QStringList{"是", "否"}), listShown);
    }
}

TEST_F(MsgBoxTest, OkAloneShowsOneButton)
{
    QStringList listShown;
    CModalAnswerer tAnswer([&](QWidget *pBox) {
        // The buttons are read before the click, because a closed box has no visible ones left.
        listShown = ShownButtons(pBox);
        QTest::mouseClick(ButtonWithText(pBox, "确定"), Qt::LeftButton);
    });
    EXPECT_EQ(MSGBOX_OK, CustomMsgBox::ShowMsgBox("Saved", MSGBOX_OK, true));
    EXPECT_EQ(QStringList{"确定"}, listShown);
}

// Follows a lost-connection notice from OnNvrStateNty() to its effects: the open message box
// returns as cancelled and both dialogs, the movable and the fixed one, are rejected. The data
// manager's thread runs for the whole test and is stopped at the end.
TEST_F(MsgBoxTest, LostConnectionClosesTheOpenBoxAndEveryDialog)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->start();
    CSampleDlg tFirst(false);
    CSampleDlg tSecond(true);
    tFirst.show();
    tSecond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tSecond));
    CModalAnswerer tAnswer([&](QWidget *pBox) {
        // The notice comes the way the SDK's state thread sends it; a box the
        // notice never reached ends the test after ten seconds.
        QTimer::singleShot(10000, pBox, [pBox]() { static_cast<QDialog *>(pBox)->done(-1); });
        TNetNvrState tState;
        // Cleared first, so that the lost bit is the only state the notice carries.
        memset(&tState, 0, sizeof(tState));
        tState.dwNvrStateMask = NVRSTATE_LOST;
        OnNvrStateNty(7, tState);
    });
    // The value tells the two endings apart: MSGBOX_CANCEL means the notice closed the box, while
    // -1 would come from the ten-second timer above.
    EXPECT_EQ(MSGBOX_CANCEL, CustomMsgBox::ShowMsgBox("Still there?", MSGBOX_YES | MSGBOX_NO));
    // The dialogs may close later than the box, so the event loop keeps running for up to five
    // seconds until both are hidden.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !tFirst.isVisible() && !tSecond.isVisible(); }, 5000));
    EXPECT_EQ(QDialog::Rejected, tFirst.result());
    EXPECT_EQ(QDialog::Rejected, tSecond.result());
    pMgr->StopThread();
}

TEST_F(MsgBoxTest, LongTextGrowsTheBoxAndShowsEveryLine)
{
    // bTaller tells whether the box must grow past its usual 150 pixels. The second text repeats a
    // sentence of 23 characters eight times, 184 in all, and needs more height; the long address
    // must fit without it.
    const struct {
        const char *szShot;
        QString strText;
        bool bTaller;
    } atCases[] = {
        {"msgbox-update-question.png", "此操作会向(http://127.0.0.1:38771/download)检测版本更新，是否继续？", false},
        {"msgbox-long.png", QString("录像下载失败，请检查磁盘空间和保存路径后重试。").repeated(8), true},
        {"msgbox-long-word.png", "http://[2001:db8::1234:5678:9abc:def0]:65535/download/ScenaraProSetup.exe", false},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szShot);
        CModalAnswerer tAnswer([&](QWidget *pBox) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(pBox));
            auto *pText = pBox->findChild<QLabel *>("msgboxtext");
            ASSERT_NE(nullptr, pText);
            EXPECT_GE(pBox->width(), 360);
            EXPECT_EQ(t.bTaller, pBox->height() > 150) << pBox->height();
            // Every line: the label is as tall as its text at its width, as
            // wide as its longest word, and lies wholly inside the box.
            EXPECT_GE(pText->height(), pText->heightForWidth(pText->width()));
            EXPECT_GE(pText->width(), pText->minimumSizeHint().width());
            // The label's own position is relative to its parent, so its corner is mapped into the
            // box before the two rectangles are compared.
            const QRect tInBox(pText->mapTo(pBox, QPoint(0, 0)), pText->size());
            EXPECT_TRUE(pBox->rect().contains(tInBox)) << tInBox.x() << "," << tInBox.y() << " " << tInBox.width()
                                                       << "x" << tInBox.height();
            // The buttons stay below the text.
            QPushButton *pYes = ButtonWithText(pBox, "是");
            // QRect::bottom() is the last row inside the rectangle: a label at y 60 with height 30
            // has its bottom at 89, so a button may start there or lower.
            EXPECT_GE(pYes->mapTo(pBox, QPoint(0, 0)).y(), tInBox.bottom());
            Screenshot(pBox, t.szShot);
            // This click also ends the modal call; the screenshot has to come before it.
            QTest::mouseClick(pYes, Qt::LeftButton);
        });
        EXPECT_EQ(MSGBOX_YES, CustomMsgBox::ShowMsgBox(t.strText, MSGBOX_YES | MSGBOX_NO, true));
        EXPECT_EQ(1, tAnswer.Answered());
    }
}

class BaseDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWidgetApp(); }
};

// Checks the frame by properties and by pixels, then the title bar's buttons. Closing comes last,
// as the earlier checks need the dialog on screen.
TEST_F(BaseDlgTest, FrameTitleAndButtons)
{
    CSampleDlg tDlg(true);
    tDlg.move(60, 60);
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    EXPECT_TRUE(tDlg.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ("title", tDlg.TitleBar()->property("form").toString());
    EXPECT_EQ(45, tDlg.TitleBar()->height());
    EXPECT_EQ("basedlg", tDlg.GetContentWidget()->property("form").toString());
    const QImage tShot = Screenshot(&tDlg, "basedlg-sample.png");
    ASSERT_FALSE(tShot.isNull());
    // The 8 allows for a shadow margin. Row 13 lies in the 45-pixel title bar either way: it
    // covers rows 0 to 44 without a margin and rows 8 to 52 with one. Row 158 is below it in both
    // cases.
    EXPECT_EQ(QColor("#232740"), tShot.pixelColor(200, 8 + 5));  // title bar
    EXPECT_EQ(QColor("#FFFFFF"), tShot.pixelColor(300, 8 + 150));   // content

    // Close only, then all three; the close button rejects.
    auto listButtons = tDlg.TitleBar()->findChildren<QPushButton *>();
    ASSERT_EQ(3, listButtons.size());
    auto fnShown = [&]() {
        int nShown = 0;
        for (QPushButton *p : listButtons) {
            // isVisible() adds 0 or 1, and the count is taken anew at each call, so it follows the
            // change made between the two checks.
            nShown += p->isVisible();
        }
        return nShown;
    };
    EXPECT_EQ(1, fnShown());
    tDlg.SetTitleButtons(TITLEBTN_MIN | TITLEBTN_MAX | TITLEBTN_CLOSE);
    EXPECT_EQ(3, fnShown());
    // Taking the last child as the close button depends on the order the title bar made them in;
    // the glyph check below confirms it before the click.
    QPushButton *pClose = listButtons.last();
    EXPECT_EQ(QString(QChar(ICONFONT_Close)), pClose->text());
    QTest::mouseClick(pClose, Qt::LeftButton);
    EXPECT_FALSE(tDlg.isVisible());
    EXPECT_EQ(QDialog::Rejected, tDlg.result());
}

// Runs the same dialog without and with a compositor. Each half makes a new dialog once the
// compositing state is settled, so nothing here covers a dialog that is already open when that
// state changes.
TEST_F(BaseDlgTest, ShadowMarginOnlyWhereACompositorBlends)
{
    // Xvfb alone blends nothing: a see-through margin would show black.
    ASSERT_FALSE(X11CompositingActive());
    {
        CSampleDlg tDlg(false);
        tDlg.move(40, 40);
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        EXPECT_FALSE(tDlg.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(QMargins(), tDlg.layout()->contentsMargins());
        EXPECT_EQ(nullptr, tDlg.Main()->graphicsEffect());
        const QImage tShot = Screenshot(&tDlg, "basedlg-no-compositor.png");
        EXPECT_EQ(QColor("#232740"), tShot.pixelColor(0, 0)) << "the frame starts at the window's edge";
        // The opposite corner has the frame's colour too, so the frame fills the window on all
        // sides and leaves no margin.
        EXPECT_EQ(QColor("#232740"), tShot.pixelColor(tShot.width() - 1, tShot.height() - 1));
    }
    // Declared in the test's own scope: if an assertion returns early, the destructor of QProcess
    // kills the compositor.
    QProcess tCompositor;
    tCompositor.start("xcompmgr", QStringList());
    if (!tCompositor.waitForStarted(5000)) {
        // Skipping leaves the test here, but the half without a compositor has already been
        // checked.
        GTEST_SKIP() << "no xcompmgr";
    }
    QElapsedTimer tTimer;
    tTimer.start();
    // A started process is not yet a working compositor, so its effect is polled every 50 ms for
    // up to ten seconds.
    while (!X11CompositingActive() && tTimer.elapsed() < 10000) {
        QTest::qWait(50);
    }
    ASSERT_TRUE(X11CompositingActive());
    {
        CSampleDlg tDlg(false);
        tDlg.move(40, 40);
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        EXPECT_TRUE(tDlg.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(QMargins(8, 8, 8, 8), tDlg.layout()->contentsMargins());
        EXPECT_NE(nullptr, tDlg.Main()->graphicsEffect());
        Screenshot(&tDlg, "basedlg-compositor.png");
    }
    // The compositor must be gone before the test ends, because this test starts by asserting that
    // none is active and a repeated run would fail there.
    tCompositor.terminate();
    EXPECT_TRUE(tCompositor.waitForFinished(5000));
}

// Drags with the X server's own pointer rather than with events made by Qt, once for a movable
// dialog and once for a fixed one. Both must end where the X server and Qt agree they are.
TEST_F(BaseDlgTest, RealPointerDragMovesOnlyAMovableDialog)
{
    for (bool bMovable : {true, false}) {
        SCOPED_TRACE(bMovable ? "movable" : "fixed");
        CSampleDlg tDlg(bMovable);
        tDlg.move(100, 100);
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        QTest::qWait(100);
        const QPoint tBefore = XWindowPos(&tDlg);
        // The grab point and the expected end position are both worked out from this start, so a
        // dialog placed elsewhere ends the test.
        ASSERT_EQ(QPoint(100, 100), tBefore);
        // Press on the title bar, away from its buttons, and drag by (120, 60).
        const QPoint tGrab = tBefore + QPoint(8 + 60, 8 + 20);
        QProcess tDrag;
        // The drag is made in two steps, 40 + 80 across and 20 + 40 down, with pauses so that the
        // dialog sees movement while the button is held and not just the end point.
        tDrag.start("xdotool", {"mousemove", QString::number(tGrab.x()), QString::number(tGrab.y()), "mousedown", "1",
                                "sleep", "0.2", "mousemove_relative", "--", "40", "20", "sleep", "0.2",
                                "mousemove_relative", "--", "80", "40", "sleep", "0.2", "mouseup", "1"});
        // The dialog moves while the pointer does: keep its events flowing.
        QElapsedTimer tTimer;
        tTimer.start();
        // waitForFinished() would block this thread's event loop and the dialog could not follow.
        // The time limit ends the loop if xdotool hangs.
        while (tDrag.state() != QProcess::NotRunning && tTimer.elapsed() < 10000) {
            QTest::qWait(20);
        }
        ASSERT_EQ(0, tDrag.exitCode());
        // A fixed dialog meets its expected position at once, so this wait gives a wrong move time
        // to show.
        QTest::qWait(200);
        // The start plus the drag: 100 + 120 = 220 and 100 + 60 = 160. The result of the wait
        // below is dropped, because the checks after it report the actual position.
        const QPoint tExpected = bMovable ? QPoint(220, 160) : QPoint(100, 100);
        (void)QTest::qWaitFor([&]() { return XWindowPos(&tDlg) == tExpected; }, 3000);
        EXPECT_EQ(tExpected, XWindowPos(&tDlg));
        EXPECT_EQ(tExpected, tDlg.pos());
    }
}

class CollapsePaneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWidgetApp(); }
};

// A text of exactly nWidth pixels in the metrics, made of narrow and wide
// letters; empty when none is found.
QString TextOfWidth(const QFontMetrics &tMetrics, int nWidth)
{
    // Tries the fewest wide letters first. If W were 15 pixels and l were 4, a width of 180 would
    // be met by 45 narrow letters alone, and 181 by three wide and 34 narrow ones (45 + 136).
    for (int nWide = 0; nWide < 60; nWide++) {
        for (int nNarrow = 0; nNarrow < 120; nNarrow++) {
            const QString strText = QString(nWide, 'W') + QString(nNarrow, 'l');
            if (tMetrics.horizontalAdvance(strText) == nWidth) {
                return strText;
            }
        }
    }
    // A second pair of letters has other widths and may reach a sum the first pair cannot.
    for (int nMid = 0; nMid < 60; nMid++) {
        for (int nNarrow = 0; nNarrow < 120; nNarrow++) {
            const QString strText = QString(nMid, 'a') + QString(nNarrow, '.');
            if (tMetrics.horizontalAdvance(strText) == nWidth) {
                return strText;
            }
        }
    }
    return QString();
}

// Checks both sides of the 180-pixel limit with texts made to measure. A text of 180 is shown
// whole and has no tip; one of 181 is shortened and keeps its full text in the tip.
TEST_F(CollapsePaneTest, TitleToolTipFrom181PixelsAndElisionAt180)
{
    CCollapsePane tPane;
    // An item without content is refused with -1 and uses up no number: the next one still gets 1.
    EXPECT_EQ(-1, tPane.AddItem("No content", nullptr, 0));
    ASSERT_EQ(1, tPane.AddItem("Probe", new QLabel("x"), 0));
    // The metrics come from a real header, as its font may differ from the application's. The
    // probe item exists only for this.
    const QFontMetrics tMetrics = tPane.findChild<QPushButton *>("collapseItemTitle")->fontMetrics();
    const QString strAt180 = TextOfWidth(tMetrics, 180);
    const QString strAt181 = TextOfWidth(tMetrics, 181);
    ASSERT_FALSE(strAt180.isEmpty());
    ASSERT_FALSE(strAt181.isEmpty());
    // Numbering starts again after this, so the next item is 1, and the count of two headers below
    // shows that the probe's header is already gone.
    tPane.Clear();
    ASSERT_EQ(1, tPane.AddItem(strAt180, new QLabel("a"), 1));
    ASSERT_EQ(2, tPane.AddItem(strAt181, new QLabel("b"), 2));
    const auto listHeaders = tPane.findChildren<QPushButton *>("collapseItemTitle");
    ASSERT_EQ(2, listHeaders.size());
    EXPECT_EQ(strAt180, listHeaders[0]->text());
    EXPECT_EQ("", listHeaders[0]->toolTip());
    EXPECT_EQ(strAt181, listHeaders[1]->toolTip());
    EXPECT_NE(strAt181, listHeaders[1]->text());
    EXPECT_LE(tMetrics.horizontalAdvance(listHeaders[1]->text()), 180);
    EXPECT_EQ("collapsepanebtn", listHeaders[0]->property("form").toString());
}

// Walks one pane through its states in a fixed order; each signal count builds on the steps before
// it. Items are numbered from 1, so listHeaders[1] and apContent[1] belong to item 2.
TEST_F(CollapsePaneTest, HeadersExpandAndSetItemExpandSignalsOnlyChanges)
{
    QWidget tWindow;
    auto *pLayout = new QVBoxLayout(&tWindow);
    auto *pPane = new CCollapsePane;
    pLayout->addWidget(pPane);
    QLabel *apContent[3];
    const char *aszTitles[] = {"PTZ control", "Picture settings", "Intelligent rules"};
    for (int i = 0; i < 3; i++) {
        apContent[i] = new QLabel(QString("Content of %1").arg(aszTitles[i]));
        apContent[i]->setFixedHeight(120);
        // The third argument is the item's own id, which the state signal carries back as its
        // first argument.
        ASSERT_EQ(i + 1, pPane->AddItem(aszTitles[i], apContent[i], QString("item%1").arg(i + 1)));
    }
    tWindow.resize(280, 520);
    tWindow.move(40, 40);
    tWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tWindow));
    // The spy is made after the items are added, so it counts only what the steps below cause.
    QSignalSpy tSpy(pPane, SIGNAL(SignalItemStateChange(QVariant, bool)));
    const auto listHeaders = pPane->findChildren<QPushButton *>("collapseItemTitle");
    ASSERT_EQ(3, listHeaders.size());
    EXPECT_FALSE(apContent[1]->isVisible());

    // A real click on the second header opens its content.
    QTest::mouseClick(listHeaders[1], Qt::LeftButton);
    EXPECT_TRUE(apContent[1]->isVisible());
    ASSERT_EQ(1, tSpy.count());
    EXPECT_EQ("item2", tSpy.at(0).at(0).toString());
    EXPECT_TRUE(tSpy.at(0).at(1).toBool());
    const QImage tShot = Screenshot(&tWindow, "collapsepane-expanded.png");
    EXPECT_FALSE(tShot.isNull());

    // Showing a shown header, or hiding a hidden one, says nothing.
    pPane->SetItemExpand(1, true);
    EXPECT_EQ(1, tSpy.count());
    // Hiding an expanded item takes away its header and its content together, and sends one signal
    // with false.
    pPane->SetItemExpand(2, false);
    EXPECT_FALSE(listHeaders[1]->isVisible());
    EXPECT_FALSE(apContent[1]->isVisible());
    ASSERT_EQ(2, tSpy.count());
    EXPECT_FALSE(tSpy.at(1).at(1).toBool());
    pPane->SetItemExpand(2, false);
    EXPECT_EQ(2, tSpy.count());
    pPane->SetItemExpand(2, true);
    EXPECT_TRUE(listHeaders[1]->isVisible());
    // Showing the header again does not expand the item: it comes back unchecked, though the
    // change itself is signalled.
    EXPECT_FALSE(listHeaders[1]->isChecked());
    EXPECT_EQ(3, tSpy.count());

    // State changes show content without a signal; bad indexes do nothing.
    pPane->SetItemState(3, true);
    EXPECT_TRUE(apContent[2]->isVisible());
    EXPECT_TRUE(listHeaders[2]->isChecked());
    // With three items the valid numbers are 1 to 3, so 0, 4 and 9 lie outside on both sides.
    pPane->SetItemState(0, true);
    pPane->SetItemState(4, true);
    pPane->SetItemExpand(9, false);
    EXPECT_EQ(3, tSpy.count());

    // Clear drops the headers, not the content widgets.
    pPane->Clear();
    EXPECT_TRUE(pPane->findChildren<QPushButton *>("collapseItemTitle").isEmpty());
    EXPECT_EQ("Content of PTZ control", apContent[0]->text());
}

// Both tests share one main window and the one dialog instance made here, so each has to leave the
// start count at zero for the next.
class LoadingDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application has to exist before the first QWidget is made.
        StartWidgetApp();
        s_pMain = new QWidget;
        s_pMain->resize(800, 600);
        s_pMain->move(20, 20);
        s_pMain->show();
        CLoadingDialog::CreateInstance(s_pMain);
    }
    static void TearDownTestSuite() { delete s_pMain; }
    static QWidget *s_pMain;
};
QWidget *LoadingDialogTest::s_pMain = nullptr;

// Starts are counted: loading ends when as many plain stops have come, or at once with a forced
// stop.
TEST_F(LoadingDialogTest, NestedStartsNeedAsManyStopsOrOneForcedStop)
{
    CLoadingDialog *pDlg = CLoadingDialog::GetInstance();
    ASSERT_NE(nullptr, pDlg);
    EXPECT_FALSE(pDlg->IsLoading());
    QSignalSpy tFinish(pDlg, SIGNAL(SignalFinish()));
    QSignalSpy tLoading(pDlg, SIGNAL(SignalLoading()));

    pDlg->Start();
    pDlg->Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg));
    // Centred over the main window.
    EXPECT_EQ(s_pMain->mapToGlobal(QPoint(0, 0)) + QPoint((800 - 250) / 2, (600 - 200) / 2), pDlg->pos());
    const QImage tShot = Screenshot(pDlg, "loading-dialog.png");
    EXPECT_EQ(QSize(250, 200), tShot.size());
    pDlg->Stop(false);
    EXPECT_TRUE(pDlg->IsLoading());
    EXPECT_EQ(0, tFinish.count());
    pDlg->Stop(false);
    EXPECT_FALSE(pDlg->IsLoading());
    // The finish signal comes once, with the stop that ends the loading, whereas the loading
    // signal came for both starts.
    EXPECT_EQ(1, tFinish.count());
    EXPECT_EQ(2, tLoading.count());

    pDlg->Start();
    pDlg->Start();
    pDlg->Start();
    pDlg->Stop(true);
    EXPECT_FALSE(pDlg->IsLoading());
    EXPECT_EQ(0, pDlg->StartCount());
    // A later plain stop does not drive the count below zero.
    pDlg->Stop(false);
    pDlg->Start();
    EXPECT_TRUE(pDlg->IsLoading());
    pDlg->Stop(false);
    EXPECT_FALSE(pDlg->IsLoading());
}

// The timeout of the first start ends the loading although two untimed starts are still open, and
// it clears the whole count.
TEST_F(LoadingDialogTest, TimedStartEndsItWithStartsPending)
{
    CLoadingDialog *pDlg = CLoadingDialog::GetInstance();
    QElapsedTimer tTimer;
    // Started before the dialog's own timer, so the elapsed time covers the whole 500 ms; the
    // check below allows 10 ms less.
    tTimer.start();
    pDlg->Start(500);
    pDlg->Start();
    pDlg->Start();
    EXPECT_TRUE(pDlg->IsLoading());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pDlg->IsLoading(); }, 10000));
    // A timer never fires early.
    EXPECT_GE(tTimer.elapsed(), 490);
    EXPECT_EQ(0, pDlg->StartCount());
}

class SmallWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWidgetApp(); }
};

TEST_F(SmallWidgetsTest, TipWidthFollowsTheTextUpTo200AndTheTipHidesItself)
{
    QWidget tWindow;
    tWindow.resize(460, 120);
    tWindow.move(40, 40);
    tWindow.setStyleSheet("background: #FFFFFF;");
    tWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tWindow));
    struct TCase {
        int nType;
        QString strText;
        const char *szShot;
    };
    const TCase atCases[] = {
        {STATICTIP_SUCCESS, "Snapshot saved", "tip-success.png"},
        {STATICTIP_ERROR, "Recording failed: the save folder cannot be written, choose another one",
         "tip-error.png"},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.szShot);
        CStaticTip tTip(&tWindow);
        tTip.move(20, 40);
        tTip.setFixedHeight(30);
        // A minute is long enough for the tip to stay up through the measuring and the screenshot.
        tTip.ShowTip(tCase.strText, tCase.nType, 60000);
        const int nText = tTip.fontMetrics().horizontalAdvance(tCase.strText);
        // The tip is 26 pixels wider than its text and stops at 200: a text of 100 gives 126,
        // while 174 and anything wider give 200.
        EXPECT_EQ(nText + 26 > 174 + 26 ? 200 : nText + 26, tTip.width());
        EXPECT_TRUE(tTip.isVisible());
        // The parent window is captured, so the picture shows the tip in place on the white
        // background.
        const QImage tShot = Screenshot(&tWindow, tCase.szShot);
        EXPECT_FALSE(tShot.isNull());
        // A new tip restarts the timer: a short one hides it.
        tTip.ShowTip(tCase.strText, tCase.nType, 50);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !tTip.isVisible(); }, 5000));
    }
    CStaticTip tLong(&tWindow);
    // A single word with no place to break must not push the width past the limit either.
    tLong.ShowTip(QString(200, 'W'), STATICTIP_ERROR, 60000);
    EXPECT_EQ(200, tLong.width());
}

// A release in the bottom-right corner sends SignalClickedExArea() instead of SignalClicked(),
// while Qt's own clicked() comes in every case.
TEST_F(SmallWidgetsTest, CornerReleaseEmitsTheExtraAreaSignal)
{
    CPushButtonEx tButton("Record");
    tButton.setFixedSize(80, 40);
    tButton.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tButton));
    struct TCase {
        bool bEnabled;
        QPoint tAt;
        int nExArea;
        int nPlain;
    };
    // Integer division sets the corner: 79 / 4 * 3 = 57 and 39 / 4 * 3 = 27. Both coordinates must
    // reach it, so (56, 27) and (57, 26) are plain clicks. On a button with the area disabled, the
    // corner sends neither of the two signals.
    const TCase atCases[] = {
        {true, QPoint(79, 39), 1, 0},  // bottom-right pixel
        {true, QPoint(40, 20), 0, 1},  // centre
        {true, QPoint(57, 27), 1, 0},  // the area's top-left: (79 / 4 * 3, 39 / 4 * 3)
        {true, QPoint(56, 27), 0, 1},
        {true, QPoint(57, 26), 0, 1},
        {false, QPoint(79, 39), 0, 0},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(testing::Message() << tCase.bEnabled << " " << tCase.tAt.x() << "," << tCase.tAt.y());
        tButton.m_bEnableExArea = tCase.bEnabled;
        // New spies for each case start their counts at zero.
        QSignalSpy tEx(&tButton, SIGNAL(SignalClickedExArea()));
        QSignalSpy tPlain(&tButton, SIGNAL(SignalClicked()));
        QSignalSpy tClicked(&tButton, SIGNAL(clicked()));
        QTest::mouseClick(&tButton, Qt::LeftButton, Qt::NoModifier, tCase.tAt);
        EXPECT_EQ(tCase.nExArea, tEx.count());
        EXPECT_EQ(tCase.nPlain, tPlain.count());
        EXPECT_EQ(1, tClicked.count());
    }
}

TEST_F(SmallWidgetsTest, IconFontPicturesAndButtons)
{
    const QImage tGlyph = CreateIconfontPixmap("#FF0000", ICONFONT_Close, 26, 30, 30).toImage();
    ASSERT_EQ(QSize(30, 30), tGlyph.size());
    EXPECT_EQ(0, qAlpha(tGlyph.pixel(0, 0)));
    int nRed = 0;
    for (int y = 0; y < 30; y++) {
        for (int x = 0; x < 30; x++) {
            const QRgb c = tGlyph.pixel(x, y);
            // Only fully opaque red pixels count; the blended ones at the glyph's edges do not.
            // More than 20 of them show that a glyph was really drawn.
            nRed += qAlpha(c) == 255 && qRed(c) == 255 && qGreen(c) == 0;
        }
    }
    EXPECT_GT(nRed, 20);

    QPushButton tButton;
    SetIconfontBtn(&tButton, ICONFONT_Minimize, 26);
    EXPECT_EQ("IconfontBtn", tButton.property("class").toString());
    EXPECT_EQ(QString(QChar(ICONFONT_Minimize)), tButton.text());
    EXPECT_EQ(26, tButton.font().pixelSize());
    // A null button must be accepted without a crash; the call has no result to check.
    SetIconfontBtn(nullptr, ICONFONT_Minimize, 26);
    SetIconfontBtnIcon(&tButton, ICONFONT_User, "#FFFFFF", 18);
    EXPECT_EQ(QSize(18, 18), tButton.iconSize());
    QLabel tLabel;
    SetIconfontLabel(&tLabel, ICONFONT_About, 20);
    EXPECT_EQ(Qt::AlignCenter, tLabel.alignment());
    QStandardItem tItem;
    SetIconfontItemText(&tItem, ICONFONT_Update, 16);
    EXPECT_EQ(QString(QChar(ICONFONT_Update)), tItem.text());

    // Overlays sit in their corners at their own size over the scaled base.
    QTemporaryDir tDir;
    // Writes a square picture of one colour and returns its path, since the pictures to compose
    // are passed as files. The folder lasts until the test ends.
    auto fnSolid = [&](const char *szName, QColor tColour, int nSize) {
        QImage tImage(nSize, nSize, QImage::Format_ARGB32);
        tImage.fill(tColour);
        const QString strPath = tDir.path() + "/" + szName;
        tImage.save(strPath);
        return strPath;
    };
    const QImage tComposed = ComposeOverlayPixmap(fnSolid("base.png", Qt::blue, 8), fnSolid("right.png", Qt::red, 10),
                                                  fnSolid("left.png", Qt::green, 10), 40, 40)
                                 .toImage();
    // The 8-pixel base fills all 40 by 40. The overlays keep their 10 pixels and cover rows 30 to
    // 39, the right one in columns 30 to 39 and the left one in columns 0 to 9, so (20, 35)
    // between them still shows the base.
    EXPECT_EQ(QColor(Qt::blue), tComposed.pixelColor(20, 5));
    EXPECT_EQ(QColor(Qt::red), tComposed.pixelColor(35, 35));
    EXPECT_EQ(QColor(Qt::green), tComposed.pixelColor(4, 35));
    EXPECT_EQ(QColor(Qt::blue), tComposed.pixelColor(20, 35));

    const QImage tText = CreateTextPixmap("Channel 12").toImage();
    const QFontMetrics tMetrics(QApplication::font());
    // The picture is the text's size in the application font plus 10 pixels each way. The pixels
    // below show a border one pixel wide: (0, 0) has its colour and (1, 1) already has the fill.
    EXPECT_EQ(QSize(tMetrics.horizontalAdvance("Channel 12") + 10, tMetrics.height() + 10), tText.size());
    EXPECT_EQ(QColor(65, 70, 98), tText.pixelColor(0, 0));
    EXPECT_EQ(QColor(61, 119, 218), tText.pixelColor(1, 1));
    EXPECT_EQ(QColor(61, 119, 218), tText.pixelColor(tText.width() - 2, tText.height() - 2));
    EXPECT_EQ(QColor(65, 70, 98), tText.pixelColor(tText.width() - 1, tText.height() - 1));
}

// The label remembers the full text: after one SetElidedText() call, a resize alone is enough to
// work out again what is shown.
TEST_F(SmallWidgetsTest, ElidedLabelFollowsItsWidth)
{
    CLabelEx tLabel;
    const QString strFull = "Camera 07 - north parking entrance, second floor";
    tLabel.resize(80, 24);
    tLabel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tLabel));
    tLabel.SetElidedText(strFull);
    EXPECT_NE(strFull, tLabel.text());
    // 0x2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(tLabel.text().endsWith(QChar(0x2026)));
    EXPECT_EQ(strFull, tLabel.toolTip());
    // Growing the label brings the whole text back and drops the tip.
    tLabel.resize(tLabel.fontMetrics().horizontalAdvance(strFull) + 20, 24);
    EXPECT_EQ(strFull, tLabel.text());
    EXPECT_EQ("", tLabel.toolTip());
}

}  // namespace
