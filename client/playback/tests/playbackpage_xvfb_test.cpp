// The playback page's grid and time axis together under Xvfb, against the
// demo recorder on a computer in Europe/Berlin: a binding makes the axis
// search that channel, a tile playing file by file takes its recording from
// the axis, and the tile's position moves the axis; a screenshot is kept.
#include <QTest>
#include <gtest/gtest.h>

#include "labeltimeaxis.h"
#include "playback.h"
#include "playbacktoolbar.h"
#include "playbacksuite.h"
#include "queryrecthread.h"

namespace {

// Recording 1 of the catalogue: channel 1, 2023-07-03 06:00:00 UTC, 12 s.
const uint32_t kPageRec1 = 1688364000;

class PlaybackPageTest : public CPlaybackSuite {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        StartSuite("playback-page");
    }
    static void TearDownTestSuite() { StopSuite(); }
};

TEST_F(PlaybackPageTest, BindingSearchesAndTheTilePlaysWhatTheAxisFound)
{
    // A recorder of the generation whose tasks are started, so that they move.
    Login(true, true);
    CPlayback tPage;
    CLabelTimeAxis *pAxis = tPage.TimeAxis();
    EXPECT_EQ(static_cast<IPlaybackToolBar *>(tPage.ToolBar()), PBDATAMGR->GetPlaybackToolBar());
    tPage.setGeometry(0, 0, 960, 600);
    tPage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPage));
    EXPECT_EQ(40, pAxis->height());

    pAxis->SetQueryRecTime(QDateTime::fromSecsSinceEpoch(kPageRec1 + 2));
    ASSERT_TRUE(s_pRec->ClearLog());
    tPage.PlayPane()->OnBindChn(1);
    ASSERT_TRUE(pAxis->QueryThread()->wait(120000));
    QCoreApplication::sendPostedEvents();
    const std::vector<nlohmann::json> vecSearch = s_pRec->Requests("/nvrcgi/record/CreateQueryTask");
    ASSERT_EQ(1u, vecSearch.size());
    const std::string strBody = vecSearch[0].value("body", "");
    EXPECT_NE(std::string::npos, strBody.find("<NvrChnID>1</NvrChnID>")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("2023-07-02T08:00:02")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("2023-07-04T08:00:02")) << strBody;
    ASSERT_FALSE(pAxis->ChnRec().value(1).isEmpty());
    // The grid selected the bound tile: the axis shows its channel.
    EXPECT_EQ(1, pAxis->GetCurChnId());

    // File by file: the tile asks the axis which recording covers the centre.
    tPage.PlayPane()->OnStartPlay();
    CPlaybackPlayWnd *pTile = nullptr;
    for (CPlaybackPlayWnd *pWnd : tPage.PlayPane()->PlayWnds()) {
        if (pWnd->m_nChnId == 1) {
            pTile = pWnd;
        }
    }
    ASSERT_NE(nullptr, pTile);
    EXPECT_STREQ("/record/rec-1-ch1.mp4", pTile->m_tCurChnRecItem.szRecUrl);
    ASSERT_TRUE(QTest::qWaitFor([pTile]() { return pTile->m_bRtspReady && pTile->m_bRendering.load(); }, 30000));
    // The tile's own position reaches the axis through the grid.
    ASSERT_TRUE(QTest::qWaitFor([pAxis]() { return pAxis->GetMidTime() > kPageRec1 + 2; }, 30000));
    EXPECT_LE(pAxis->GetMidTime(), kPageRec1 + 12);
    QTest::qWait(300);
    const palvextest::TShot shot = palvextest::Screenshot(static_cast<uint32_t>(tPage.winId()), "playback-page");
    EXPECT_EQ(tPage.width(), shot.nWidth);

    // The last channel unbound: the axis forgets what it showed.
    tPage.PlayPane()->OnStopPlay(-1, true);
    tPage.PlayPane()->OnUnbindChn(1);
    EXPECT_TRUE(pAxis->ChnRec().isEmpty());
    tPage.PlayPane()->StopAndUnbindAll();
}

}  // namespace
