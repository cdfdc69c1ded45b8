// A recording played to its end: the network SDK makes the playback task and
// hands out its address, the decoding SDK plays it into a window. The events
// come as 1, 3 ..., 2, and nothing after the teardown. A camera's playback
// comes by RTP from the camera itself to the ports the task names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "netsdk.h"
#include "netsdkplayback.h"
#include "palvex.h"
#include "palvexnetlogin.h"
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

    static uint32_t Login() { return PalvexNetLogin(s_pRec->Port()); }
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

TEST_F(PalvexPlayback, ACameraPlaybackComesByRtpFromTheCameraIntoAWindow)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const uint32_t dwLogin = Login();
    ASSERT_NE(0u, dwLogin);
    const uint16_t wLocal = FreeUdpQuad();
    ASSERT_NE(0, wLocal);

    // a four-second section, to the playback window's ports on this machine
    TNetPlaybackTaskInfo tInfo;
    int32_t nPlay = 0;
    ASSERT_EQ(NET_OK, CameraPlaybackTask(dwLogin, wLocal, "2023-07-03T08:00:04", &nPlay, &tInfo));
    ASSERT_NE(0, tInfo.atChn[0].atVideo[0].wSrcRtcpPort);

    CTestWindow wnd(352, 288);
    ASSERT_TRUE(wnd.Ok());
    TDecRtpPlayParam tPlay;
    memset(&tPlay, 0, sizeof(tPlay));
    tPlay.nChnId = 1;
    tPlay.nAudioNum = 1;
    tPlay.tAddr = CameraRtpAddr(wLocal, tInfo);
    tPlay.dwWnd = wnd.Id();
    tPlay.nVideoNum = 1;
    tPlay.nTransport = 1;
    uint32_t dwPlay = 0;
    ASSERT_EQ(0, DEC_StartPlayRtp(tPlay, &dwPlay));
    CEventLog log;
    ASSERT_EQ(0, DEC_SetPlayCallBack(dwPlay, &CEventLog::CallBack, &log));
    // the camera sends once the decoder listens
    ASSERT_EQ(NET_OK, NET_PlaybackForceKeyFrame(dwLogin, nPlay, 1));

    // the camera makes its loop first (ffmpeg), then sends in real time
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 2, 60000)) << "no pictures";
    const TShot shot = Screenshot(wnd.Id(), "camera-rtp-playback");
    const auto vLoop = FfmpegFrames(s_pRec->Dir() + "/media/live-v1-ch1-s1-352x288.h264", 352, 288);
    ASSERT_FALSE(vLoop.empty());
    EXPECT_GT(BestMatch(shot.vRgb, vLoop).second, 30) << shot.strPng;

    // the section's end: the camera's BYEs end the play, and nothing follows
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_TEARDOWN, 1, 20000)) << "the section did not end";
    usleep(300 * 1000);
    const std::vector<TEvent> v = log.Events();
    EXPECT_EQ(0, log.Count(DEC_EVENT_READY)) << "RTP has no set-up to report";
    EXPECT_EQ(DEC_EVENT_TEARDOWN, v.back().nEvent);
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_ENDED), v.back().dwParam);
    // about four seconds at 25 pictures a second, all received and decoded
    ASSERT_GE(v.size(), 2u);
    EXPECT_GE(v[v.size() - 2].dwParam, 75u);
    TDecStatistics tStats;
    memset(&tStats, 0, sizeof(tStats));
    EXPECT_EQ(0, DEC_GetDecStatisticsEx(dwPlay, 2, &tStats));
    EXPECT_GE(tStats.dwVideoRecvFrame, 75u);
    EXPECT_EQ(0u, tStats.dwVideoLoseFrame);
    // the camera sent from the ports the task reported, to ours
    nlohmann::json tOpen;
    for (const nlohmann::json &t : s_pRec->ReadLog()) {
        if (t.value("event", "") == "rtp_play_open") {
            tOpen = t;
        }
    }
    EXPECT_EQ(nlohmann::json::parse("[[" + std::to_string(wLocal) + "," + std::to_string(wLocal + 1) + "],[" +
                                    std::to_string(wLocal + 2) + "," + std::to_string(wLocal + 3) + "]]"),
              tOpen["dest_ports"]);
    EXPECT_EQ(4, tOpen.value("seconds", 0));

    EXPECT_EQ(0, DEC_StopPlay(dwPlay));
    EXPECT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwLogin, nPlay));
    NET_Logout(dwLogin);
}

}  // namespace
