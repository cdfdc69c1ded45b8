// The placeholder pages in a real window under Xvfb: after a login at the
// demo recorder the live-view page lists its channels; the screenshot is kept.
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "playback.h"
#include "preview.h"
#include "recsim_suite.h"

namespace {

class PagesTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }

    static void TearDownTestSuite()
    {
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    void SetUp() override { ASSERT_TRUE(RecorderReady()); }
};

TEST_F(PagesTest, LiveViewPageListsTheRecordersChannels)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    CPreview tPage;
    tPage.resize(900, 560);
    tPage.move(30, 30);
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    EXPECT_TRUE(tPage.ListedChannels().isEmpty());

    uint32_t dwHandle = 0;
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &dwHandle));
    // The login's signal reaches the page through its connection by name.
    // Qt's QTRY macros cannot fail a gtest case: they only return
    ASSERT_TRUE(QTest::qWaitFor([&tPage]() { return tPage.Calls().nLoginFinish.load() == 1; }, 5000));
    const QStringList listShown = tPage.ListedChannels();
    ASSERT_EQ(16, listShown.size()) << listShown.join("|").toStdString();
    EXPECT_EQ("D1 Entrance", listShown[0]);
    EXPECT_EQ("D2 Lobby", listShown[1]);
    EXPECT_EQ("D8 Server room", listShown[7]);
    EXPECT_EQ("D16 Channel 16", listShown[15]);
    QTest::qWait(300);

    const QString strShot = ArtefactPath("liveview-channel-list.png");
    ASSERT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(tPage.winId(), 0, 16).arg(strShot)));
    QImage tShot(strShot);
    ASSERT_FALSE(tShot.isNull());
    EXPECT_EQ(tPage.width(), tShot.width());
    // The list shows dark text on its light background; the play pane is dark.
    int nDark = 0;
    for (int y = 40; y < 300; y++) {
        for (int x = 20; x < 200; x++) {
            nDark += qGray(tShot.pixel(x, y)) < 100;
        }
    }
    EXPECT_GT(nDark, 200);
    EXPECT_LT(qGray(tShot.pixel(700, 300)), 60);

    // A renamed channel shows after the recorder's notice.
    nlohmann::json tChannels = s_pRec->GetState()["channels"];
    tChannels[1]["name"] = "Lobby east";
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = NVRSTATE_CHN;
    strcpy(tState.szChnList, "2");
    OnNvrStateNty(dwHandle, tState);
    ASSERT_TRUE(QTest::qWaitFor([&tPage]() { return tPage.ListedChannels().value(1) == "D2 Lobby east"; }, 5000));

    tPage.Reset();
    EXPECT_EQ(1, tPage.Calls().nReset.load());
    NET_Logout(dwHandle);
}

TEST_F(PagesTest, PlaybackPageBindsTheCamerasOnlyChannel)
{
    CPlayback tPage;
    QSignalSpy tBind(&tPage, SIGNAL(SignalBindChn(int)));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    EXPECT_NE(nullptr, pMgr->m_pPlaybackDataMgr);
    EXPECT_NE(nullptr, pMgr->m_pPlaybackPlayPane);
    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    tCap.eConnDevType = 2;
    pMgr->SetDevCap(&tCap);
    tPage.Activate();
    EXPECT_EQ(0, tBind.count());
    tCap.eConnDevType = 1;
    pMgr->SetDevCap(&tCap);
    tPage.Activate();
    ASSERT_EQ(1, tBind.count());
    EXPECT_EQ(1, tBind.at(0).at(0).toInt());
    emit pMgr->SignalLoginFinish();
    EXPECT_EQ(1, tPage.Calls().nLoginFinish.load());
    tPage.Reset();
    EXPECT_EQ(1, tPage.Calls().nReset.load());
    EXPECT_EQ(2, tPage.Calls().nActivate.load());
}

}  // namespace
