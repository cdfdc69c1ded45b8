// The clip tip and the A-B dialog as real windows under Xvfb: their checks,
// where the tip sits and how long, and what its link opens. Screenshots are
// kept as artefacts.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "abplaydlg.h"
#include "cliptipdlg.h"
#include "clienttestenv.h"
#include "palvextestkit.h"
#include "uicatchers.h"

namespace {

// Message boxes read and closed.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        m_pBoxes.reset(new CMsgBoxReader());
    }

    void TearDown() override { m_pBoxes.reset(); }

    const std::vector<std::string> &BoxTexts() const { return m_pBoxes->m_vTexts; }
    std::unique_ptr<CMsgBoxReader> m_pBoxes;
};

TEST_F(DialogsTest, ABDialogWantsTheStartBeforeTheEnd)
{
    CABPlayDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QPushButton *pOk = dlg.m_btnBox->button(QDialogButtonBox::Ok);

    // both at 00:00:00 as opened: the message, and the dialog stays
    pOk->click();
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("开始时间须小于结束时间!")) << BoxTexts()[0];
    EXPECT_TRUE(dlg.isVisible());
    int nStart = 0;
    int nEnd = 0;
    dlg.GetABTime(&nStart, &nEnd);
    EXPECT_EQ(-1, nStart);

    dlg.m_timeeditATime->setTime(QTime(8, 0, 10));
    dlg.m_timeeditBTime->setTime(QTime(8, 0, 40));
    QTest::qWait(200);
    palvextest::Screenshot(static_cast<uint32_t>(dlg.winId()), "playback-abplay-dialog");
    pOk->click();
    EXPECT_EQ(QDialog::Accepted, dlg.result());
    dlg.GetABTime(&nStart, &nEnd);
    EXPECT_EQ(QTime(8, 0, 10).msecsSinceStartOfDay(), nStart);
    EXPECT_EQ(QTime(8, 0, 40).msecsSinceStartOfDay(), nEnd);
    EXPECT_EQ(1u, BoxTexts().size());

    // Cancel and the title bar's close reject without the check
    for (int i = 0; i < 2; i++) {
        CABPlayDlg other;
        other.show();
        if (i == 0) {
            other.m_btnBox->button(QDialogButtonBox::Cancel)->click();
        } else {
            other.OnBtnCloseClicked();
        }
        EXPECT_EQ(QDialog::Rejected, other.result());
        EXPECT_FALSE(other.isVisible());
    }
    EXPECT_EQ(1u, BoxTexts().size());
}

TEST_F(DialogsTest, ClipTipShowsThePathLiterallyAndOpensItsFolder)
{
    CClipTipDlg dlg;
    dlg.SetTipTime(8000);
    const QString strPath = "/tmp/clips/D1 Tom's & <Jerry>/D1_20230705080010.mp4";
    dlg.ShowTip(strPath);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // the markup keeps the name as it is
    QTextDocument tDoc;
    tDoc.setHtml(dlg.PathLabel()->text());
    EXPECT_EQ(strPath, tDoc.toPlainText());
    EXPECT_NE(-1, dlg.PathLabel()->text().indexOf("href='/tmp/clips/D1 Tom&#39;s &amp; &lt;Jerry&gt;/"));
    QTest::qWait(200);
    palvextest::Screenshot(static_cast<uint32_t>(dlg.winId()), "playback-cliptip");

    // in the bottom-right corner of the primary screen's free area
    const QRect rcAvail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(rcAvail.right() + 1 - dlg.width(), dlg.x());
    EXPECT_EQ(rcAvail.bottom() + 1 - dlg.height(), dlg.y());

    // the stored path's folder, whatever the link says
    CUrlCatcher tFile("file");
    emit dlg.PathLabel()->linkActivated("/elsewhere/x.mp4");
    ASSERT_EQ(1, tFile.m_listUrls.size());
    EXPECT_EQ(QUrl::fromLocalFile("/tmp/clips/D1 Tom's & <Jerry>"), tFile.m_listUrls[0]);

    // a second tip re-arms the time; at its end the tip closes
    QTest::qWait(300);
    const int nLeft = dlg.TipTimeLeft();
    EXPECT_LT(nLeft, 8000 - 250);
    dlg.ShowTip(strPath);
    EXPECT_GT(dlg.TipTimeLeft(), nLeft);
    dlg.SetTipTime(50);
    dlg.ShowTip(strPath);
    EXPECT_TRUE(QTest::qWaitFor([&dlg]() { return !dlg.isVisible(); }, 10000));
}

TEST_F(DialogsTest, ClipTipRealTimeStaysFiveSecondsAfterTheLastTip)
{
    CClipTipDlg dlg;
    dlg.ShowTip("/tmp/clips/a.mp4");
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(3000);
    dlg.ShowTip("/tmp/clips/b.mp4");
    QTest::qWait(3500);
    // 6.5 s after the first tip, 3.5 s after the second
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&dlg]() { return !dlg.isVisible(); }, 4000));
}

}  // namespace
