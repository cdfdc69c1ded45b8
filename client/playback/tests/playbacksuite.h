// What the playback suites under Xvfb share: the demo recorder with the
// client's SDK and the decoding library's trace, a stand-in for the toolbar's
// time axis, message boxes read and closed, and the trace's lines.
#ifndef SCENARA_PLAYBACKSUITE_H
#define SCENARA_PLAYBACKSUITE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localcfg.h"
#include "palvex.h"
#include "palvextestkit.h"
#include "playbackdatamgr.h"
#include "recsim_suite.h"
#include "uicatchers.h"

// One recording the axis shows.
struct TAxisRec {
    int nChnId;
    uint32_t dwStart;
    uint32_t dwLen;
    std::string strUrl;
};

// The time axis as the toolbar hands it on: a centre and the recordings it found.
class CFakeToolBar : public IPlaybackToolBar {
public:
    uint32_t GetMidTime() override { return m_dwMid; }
    // Every seek finds a recording.
    bool HasRecInRange(uint32_t, uint32_t) override { return true; }
    bool GetRecFileId(uint32_t, uint32_t *pdwId) override
    {
        *pdwId = m_dwRecFileId;
        return m_bHasFileId;
    }
    bool GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem) override
    {
        memset(ptItem, 0, sizeof(*ptItem));
        for (const TAxisRec &t : m_vRecs) {
            if (t.nChnId == nChnId && dtTime.toTime_t() >= t.dwStart && dtTime.toTime_t() < t.dwStart + t.dwLen) {
                SecToText(t.dwStart, ptItem->szStartTime);
                ptItem->dwDuration = t.dwLen * 1000;
                snprintf(ptItem->szRecUrl, sizeof(ptItem->szRecUrl), "%s", t.strUrl.c_str());
                return true;
            }
        }
        return false;
    }
    bool GetNextRecItemInfo(int nChnId, const TNetChnRecItem &, TNetChnRecItem *ptNext) override
    {
        // the channel's first file again stands for the next one
        m_nNext++;
        for (const TAxisRec &t : m_vRecs) {
            if (t.nChnId == nChnId) {
                return GetRecItemInfo(nChnId, QDateTime::fromTime_t(t.dwStart), ptNext);
            }
        }
        return false;
    }
    static void SecToText(uint32_t dwSec, char *szOut)
    {
        const QByteArray ba = QDateTime::fromTime_t(dwSec).toString("yyyy-MM-ddThh:mm:ss").toLatin1();
        snprintf(szOut, NET_TIME_TEXT_LEN, "%s", ba.constData());
    }
    uint32_t m_dwMid = 0;
    uint32_t m_dwRecFileId = 1;
    bool m_bHasFileId = true;
    std::vector<TAxisRec> m_vRecs;
    int m_nNext = 0;
};

class CPlaybackSuite : public CRecSimSuite<> {
protected:
    static void StartSuite(const std::string &strName)
    {
        EnsureQtApp();
        s_pDocs = new CScopedDocuments();
        s_strTrace = palvextest::ArtefactDir() + "/" + strName + "-trace.txt";
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        palvextest::UseTestSoundDevices(palvextest::ArtefactDir() + "/" + strName + "-sound", 1000);
        StartRecorder(TRecSimOptions());
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        DEC_Init();
    }

    static void StopSuite()
    {
        DEC_Cleanup();
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
        s_pDocs = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
        CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        CPlaybackDataMgr *pData = PBDATAMGR;
        pData->SetPlaybackToolBar(&m_tToolBar);
        pData->m_nSearchMode = PBSEARCH_TIME;
        pData->SetSyncMode(false);
        // a message box would wait for a click: each is read and closed
        m_pBoxes.reset(new CMsgBoxReader());
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_bBoxesExpected || m_pBoxes->m_vTexts.empty()) << m_pBoxes->m_vTexts.front();
        m_pBoxes.reset();
        if (m_dwLogin != 0) {
            ClientLogout(m_dwLogin);
        }
        PBDATAMGR->SetPlaybackToolBar(nullptr);
    }

    // Logs in with the recorder's Mp4Replay capability as the case wants it.
    // A version beginning "7" is the generation whose tasks the client starts.
    void Login(bool bMp4Replay, bool bTessel = false, const std::string &strHost = "192.0.2.7")
    {
        ASSERT_TRUE(s_pRec->SetState({{"rtsp", {{"advertised_host", strHost}}},
                                      {"device", {{"firmware", bTessel ? "7.0.1 demo" : "1.0.0 demo"}}},
                                      {"capabilities", {{"Mp4Replay", bMp4Replay}}}}));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        ASSERT_TRUE(QTest::qWaitFor([]() { return CDataMgr::GetInstance()->GetLoginHandle() != 0; }, 30000));
        ASSERT_EQ(bMp4Replay, CDataMgr::GetInstance()->GetDevCap().bMp4Replay != 0);
    }

    static std::vector<std::string> TraceLines(const std::string &strCall)
    {
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        while (std::getline(in, strLine)) {
            if (strLine.find(strCall + "(") != std::string::npos) {
                v.push_back(strLine);
            }
        }
        return v;
    }

    static std::string Field(const std::string &strLine, const std::string &strName)
    {
        const size_t n = strLine.find(", " + strName + "=");
        if (n == std::string::npos) {
            return "?";
        }
        const size_t nStart = n + strName.size() + 3;
        return strLine.substr(nStart, strLine.find_first_of(",)", nStart) - nStart);
    }

    // Non-black pixels of a screenshot.
    static int LitPixels(const palvextest::TShot &shot)
    {
        int n = 0;
        for (size_t i = 0; i + 2 < shot.vRgb.size(); i += 3) {
            n += shot.vRgb[i] + shot.vRgb[i + 1] + shot.vRgb[i + 2] > 60;
        }
        return n;
    }

    CFakeToolBar m_tToolBar;
    std::unique_ptr<CMsgBoxReader> m_pBoxes;
    // the texts of the boxes shown, in order
    const std::vector<std::string> &BoxTexts() const { return m_pBoxes->m_vTexts; }
    uint32_t m_dwLogin = 0;
    bool m_bBoxesExpected = false;
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
};

#endif
