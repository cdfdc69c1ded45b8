// The whole playback page under Xvfb against the demo recorder: the page
// made and shown per case, the login it hears of, ticks as the list gives
// them, the axis's searches waited for, and the calendar's marks read.
#ifndef SCENARA_PLAYBACKPAGESUITE_H
#define SCENARA_PLAYBACKPAGESUITE_H

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "canlendar.h"
#include "clientresources.h"
#include "iconfont.h"
#include "labeltimeaxis.h"
#include "playback.h"
#include "playbackleftpane.h"
#include "playbackrightpane.h"
#include "playbacksuite.h"
#include "queryrecthread.h"

const char kMonthMapPath[] = "/nvrcgi/record/GetMonthMap";

class CPlaybackPageSuite : public CPlaybackSuite {
protected:
    static void StartPageSuite(const std::string &strName)
    {
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        StartSuite(strName);
        // the screenshots show the client's own look
        InitClientResources();
        ApplyAppFont(*qobject_cast<QApplication *>(QApplication::instance()));
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        LoadIconFont();
    }
    void SetUp() override
    {
        CPlaybackSuite::SetUp();
        ASSERT_TRUE(s_pRec->SetState(ChannelsState(16)));
        m_pPage.reset(new CPlayback);
        CDataMgr::GetInstance()->m_pPlayback = m_pPage.get();
        m_pPage->setGeometry(0, 0, 1280, 720);
        m_pPage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPage.get()));
    }

    void TearDown() override
    {
        WaitAxis();
        m_pPage->PlayPane()->StopAndUnbindAll();
        CDataMgr::GetInstance()->m_pPlayback = nullptr;
        m_pPage.reset();
        CPlaybackSuite::TearDown();
    }

    // The page hears of the login as the main window's pages do.
    void LoginPage(const nlohmann::json &tState)
    {
        ASSERT_TRUE(s_pRec->SetState(tState));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return m_pPage->Calls().nLoginFinish > 0; }, 30000));
    }

    void WaitAxis()
    {
        m_pPage->TimeAxis()->QueryThread()->wait(120000);
        QCoreApplication::sendPostedEvents();
    }

    QListWidgetItem *Item(int nChnId) const { return m_pPage->LeftPane()->ChnList()->item(nChnId - 1); }

    // A tick as the list's check box gives it.
    void Tick(int nChnId, bool bOn)
    {
        QListWidgetItem *pItem = Item(nChnId);
        pItem->setCheckState(bOn ? Qt::Checked : Qt::Unchecked);
        emit m_pPage->LeftPane()->ChnList()->itemClicked(pItem);
        WaitAxis();
    }

    QVector<int> Bound() const
    {
        QVector<int> vec;
        m_pPage->PlayPane()->GetBindChnList(vec);
        return vec;
    }

    // The days of the shown month the calendar marks.
    static QList<int> MarkedDays(Canlendar *pCal)
    {
        QList<int> list;
        for (int i = pCal->FirstCell(); i <= pCal->LastCell(); i++) {
            if (pCal->DayButton(i)->property("form").toString() == "highlight") {
                list << pCal->GridDate(i).day();
            }
        }
        return list;
    }

    static uint32_t MonthMask(int nChnId, int nYear, int nMonth)
    {
        TNetChnMonthRecCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        tCond.nChnNum = 1;
        tCond.anChnId[0] = nChnId;
        tCond.nYear = nYear;
        tCond.nMonth = nMonth;
        TNetChnMonthRec tMonth;
        memset(&tMonth, 0, sizeof(tMonth));
        EXPECT_EQ(0, NET_GetChnMonthRec(CDataMgr::GetInstance()->GetLoginHandle(), tCond, &tMonth));
        return tMonth.atChnMonthRec[0].dwDayMask;
    }

    std::unique_ptr<CPlayback> m_pPage;
};

#endif
