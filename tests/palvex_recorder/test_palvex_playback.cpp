// A recording played to its end: the network SDK makes the playback task and
// hands out its address, the decoding SDK plays it into a window. The events
// come as 1, 3 ..., 2, and nothing after the teardown.
#include <arpa/inet.h>
#include <string.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "netsdk.h"
#include "netsdkplayback.h"
#include "palvex.h"
#include "palvextestkit.h"
#include "recsim_suite.h"

using namespace palvextest;

namespace {

class PalvexPlayback : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // one recording of channel 1, three seconds long (2023-07-03 06:00:00 UTC)
        const std::string strState = ArtefactDir() + "/palvex-playback-state.json";
        std::ofstream(strState) << R"({"record": {"recordings": [
            {"id": 1, "chn": 1, "start": 1688364000, "duration": 3, "kind": "timer", "locked": false}]}})";
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        StartRecorder(tOptions);
        NET_Init();
        DEC_Init();
    }
    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override { ASSERT_TRUE(RecorderReady()); }

    static uint32_t Login()
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
        tInfo.wPort = htons(s_pRec->Port());
        strcpy(tInfo.szUserName, "admin");
        strcpy(tInfo.szPassword, "Demo@1234");
        tInfo.eLanguage = 4;
        uint32_t dwHandle = 0;
        EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr));
        return dwHandle;
    }
};

TEST_F(PalvexPlayback, ARecordingPlaysToItsEnd)
{
    const uint32_t dwLogin = Login();
    ASSERT_NE(0u, dwLogin);
    TNetPlaybackTaskParam tTask;
    memset(&tTask, 0, sizeof(tTask));
    TNetPlaybackTaskInfo tTaskInfo;
    int32_t nTask = 0;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwLogin, 6, 1, tTask, &nTask, &tTaskInfo));
    TNetRtspPlaybackParam tUrlParam;
    memset(&tUrlParam, 0, sizeof(tUrlParam));
    tUrlParam.nTaskId = nTask;
    tUrlParam.nChnId = 1;
    snprintf(tUrlParam.szStartTime, sizeof(tUrlParam.szStartTime), "2023-07-03T08:00:00");
    snprintf(tUrlParam.szEndTime, sizeof(tUrlParam.szEndTime), "2023-07-03T08:00:03");
    tUrlParam.nVideoNum = 1;
    tUrlParam.anEncId[0] = 1;
    tUrlParam.nAudioNum = 1;
    tUrlParam.anSrcId[0] = 1;
    TNetRtspPlaybackUrl tUrl;
    memset(&tUrl, 0, sizeof(tUrl));
    ASSERT_EQ(NET_OK, NET_GetRtspPlaybackUrl(dwLogin, tUrlParam, &tUrl));

    // the record as the playback window fills it: settings 1, 0, 0, 2, no
    // callback in the record, which comes with DEC_SetPlayCallBack at once
    CTestWindow wnd(320, 240);
    ASSERT_TRUE(wnd.Ok());
    TDecRtspTcpPlayParam tPlay;
    memset(&tPlay, 0, sizeof(tPlay));
    tPlay.nChnId = 1;
    tPlay.nAudioNum = 1;
    strcpy(tPlay.szUserName, "admin");
    strcpy(tPlay.szPassword, "Demo@1234");
    snprintf(tPlay.szUrl, sizeof(tPlay.szUrl), "%s", tUrl.szRtspUrl);
    tPlay.dwWnd = wnd.Id();
    tPlay.nVideoNum = 1;
    tPlay.nTransport = 2;
    uint32_t dwPlay = 0;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(tPlay, &dwPlay));
    CEventLog log;
    ASSERT_EQ(0, DEC_SetPlayCallBack(dwPlay, &CEventLog::CallBack, &log));

    ASSERT_TRUE(log.WaitFor(DEC_EVENT_TEARDOWN, 1, 60000)) << "the recording did not end";
    const TShot shot = Screenshot(wnd.Id(), "playback-end");
    usleep(1000 * 1000);
    const std::vector<TEvent> v = log.Events();
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(DEC_EVENT_READY, v.front().nEvent);
    EXPECT_EQ(DEC_EVENT_TEARDOWN, v.back().nEvent);
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_ENDED), v.back().dwParam);
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        EXPECT_EQ(DEC_EVENT_SHOWN, v[i].nEvent) << i;
        EXPECT_EQ(dwPlay, v[i].dwHandle);
    }
    // about three seconds of pictures, shown as they came
    EXPECT_GE(v.back().dAt - v.front().dAt, 2.0);
    EXPECT_GE(v[v.size() - 2].dwParam, 50u);
    // the last picture stays in the window
    ASSERT_EQ(320, shot.nWidth);
    const auto vFile = FfmpegFrames(s_pRec->Dir() + "/media/rec-1-ch1.mp4", 320, 240);
    ASSERT_FALSE(vFile.empty());
    EXPECT_GT(BestMatch(shot.vRgb, vFile).second, 30) << shot.strPng;

    EXPECT_EQ(0, DEC_StopPlay(dwPlay));
    EXPECT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwLogin, nTask));
    NET_Logout(dwLogin);
}

}  // namespace
