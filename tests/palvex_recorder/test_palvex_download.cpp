// Recordings downloaded into MP4 files as the client does it: the network SDK
// makes the playback task and hands out its address (or has the camera send
// RTP), the decoding SDK writes what comes; ffprobe and mediainfo read the
// file against the recorder's own recording.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netsdk.h"
#include "netsdkplayback.h"
#include "palvex.h"
#include "palvexnetlogin.h"
#include "palvextestkit.h"
#include "recsim_suite.h"

using namespace palvextest;

namespace {

// The download callback's states, in order.
class CStateLog {
public:
    static void CallBack(TDecRecDownloadInfo tInfo, void *pUser)
    {
        CStateLog *p = static_cast<CStateLog *>(pUser);
        std::lock_guard<std::mutex> lock(p->m_mtx);
        p->m_vStates.push_back(tInfo.dwState);
        p->m_vHandles.push_back(tInfo.dwHandle);
        p->m_cv.notify_all();
    }
    bool WaitFor(uint32_t dwState, int nTimeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
            for (uint32_t d : m_vStates) {
                if (d == dwState) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<uint32_t> States()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vStates;
    }
    std::vector<uint32_t> Handles()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vHandles;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<uint32_t> m_vStates;
    std::vector<uint32_t> m_vHandles;
};

// What ffprobe and mediainfo say of a file's video.
struct TFileFacts {
    std::string strCodec;
    int nWidth = 0;
    int nHeight = 0;
    double dVideoDuration = 0;
    double dDuration = 0;
    std::string strInfoFormat;
    double dInfoDuration = 0;
};

TFileFacts Facts(const std::string &strFile)
{
    TFileFacts t;
    const std::string strProbe = RunOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "stream=codec_name,width,height,duration:format=duration -of default=nw=1 '" +
                                           strFile + "'");
    size_t nAt = 0;
    while (nAt < strProbe.size()) {
        const size_t nEnd = strProbe.find('\n', nAt);
        const std::string strLine = strProbe.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
        nAt = nEnd == std::string::npos ? strProbe.size() : nEnd + 1;
        const size_t nEq = strLine.find('=');
        if (nEq == std::string::npos) {
            continue;
        }
        const std::string strKey = strLine.substr(0, nEq);
        const std::string strValue = strLine.substr(nEq + 1);
        if (strKey == "codec_name") {
            t.strCodec = strValue;
        } else if (strKey == "width") {
            t.nWidth = atoi(strValue.c_str());
        } else if (strKey == "height") {
            t.nHeight = atoi(strValue.c_str());
        } else if (strKey == "duration") {
            // the video stream's comes before the file's
            (t.dVideoDuration == 0 ? t.dVideoDuration : t.dDuration) = atof(strValue.c_str());
        }
    }
    t.strInfoFormat = RunOutput("mediainfo --Inform='Video;%Format%' '" + strFile + "'");
    while (!t.strInfoFormat.empty() && (t.strInfoFormat.back() == '\n' || t.strInfoFormat.back() == '\r')) {
        t.strInfoFormat.pop_back();
    }
    t.dInfoDuration = atof(RunOutput("mediainfo --Inform='General;%Duration%' '" + strFile + "'").c_str()) / 1000.0;
    return t;
}

bool FileExists(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
}

class PalvexDownload : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // channel 1: four seconds (2023-07-03 06:00:00 UTC); channel 2: twenty seconds
        const std::string strState = ArtefactDir() + "/palvex-download-state.json";
        std::ofstream(strState) << R"({"record": {"recordings": [
            {"id": 1, "chn": 1, "start": 1688364000, "duration": 4, "kind": "timer", "locked": false},
            {"id": 2, "chn": 2, "start": 1688364000, "duration": 20, "kind": "timer", "locked": false}]}})";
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
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        m_dwLogin = PalvexNetLogin(s_pRec->Port());
        ASSERT_NE(0u, m_dwLogin);
    }
    void TearDown() override
    {
        if (m_nTask != 0) {
            NET_DestroyPlaybackTaskEx(m_dwLogin, m_nTask);
        }
        if (m_dwLogin != 0) {
            NET_Logout(m_dwLogin);
        }
    }

    // The playback task of one channel and its RTSP address, as the old download scheme makes them.
    std::string PlaybackUrl(int nChn, const char *pszEnd)
    {
        TNetPlaybackTaskParam tTask;
        memset(&tTask, 0, sizeof(tTask));
        TNetPlaybackTaskInfo tTaskInfo;
        EXPECT_EQ(NET_OK, NET_CreatePlaybackTaskEx(m_dwLogin, 6, 1, tTask, &m_nTask, &tTaskInfo));
        TNetRtspPlaybackParam tUrlParam;
        memset(&tUrlParam, 0, sizeof(tUrlParam));
        tUrlParam.nTaskId = m_nTask;
        tUrlParam.nChnId = nChn;
        snprintf(tUrlParam.szStartTime, sizeof(tUrlParam.szStartTime), "2023-07-03T08:00:00");
        snprintf(tUrlParam.szEndTime, sizeof(tUrlParam.szEndTime), "%s", pszEnd);
        tUrlParam.nVideoNum = 1;
        tUrlParam.anEncId[0] = 1;
        tUrlParam.nAudioNum = 1;
        tUrlParam.anSrcId[0] = 1;
        TNetRtspPlaybackUrl tUrl;
        memset(&tUrl, 0, sizeof(tUrl));
        EXPECT_EQ(NET_OK, NET_GetRtspPlaybackUrl(m_dwLogin, tUrlParam, &tUrl));
        return tUrl.szRtspUrl;
    }

    static TDecRecDownloadTcpParam TcpParam(const std::string &strUrl, const std::string &strFile, CStateLog *pLog)
    {
        TDecRecDownloadTcpParam t;
        memset(&t, 0, sizeof(t));
        t.nChnId = 1;
        t.nAudioNum = 1;
        snprintf(t.szFilePath, sizeof(t.szFilePath), "%s", strFile.c_str());
        strcpy(t.szUserName, "admin");
        strcpy(t.szPassword, "Demo@1234");
        snprintf(t.szUrl, sizeof(t.szUrl), "%s", strUrl.c_str());
        t.pfCallBack = &CStateLog::CallBack;
        t.pUser = pLog;
        return t;
    }

    uint32_t m_dwLogin = 0;
    int32_t m_nTask = 0;
};

TEST_F(PalvexDownload, RtspDownloadToTheStreamsEndHoldsTheWholeRecording)
{
    const std::string strUrl = PlaybackUrl(1, "2023-07-03T08:00:04");
    ASSERT_FALSE(strUrl.empty());
    const std::string strFile = ArtefactDir() + "/download-tcp.mp4";
    remove(strFile.c_str());
    CStateLog log;
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, DEC_StartRecDownloadTcp(TcpParam(strUrl, strFile, &log), &dwHandle));
    ASSERT_NE(0u, dwHandle);
    // the client starts the task once the stream is set up
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_READY, 30000));
    EXPECT_EQ(NET_OK, NET_StartPlaybackEx(m_dwLogin, m_nTask));
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_WRITING, 30000));

    // the stream ends with the recording: the file is finished without a stop
    const TFileFacts tRec = Facts(s_pRec->Dir() + "/media/rec-1-ch1.mp4");
    ASSERT_GT(tRec.dDuration, 3.0);
    TFileFacts t;
    for (int i = 0; i < 300 && t.dDuration + 1.0 < tRec.dDuration; ++i) {
        usleep(100 * 1000);
        t = Facts(strFile);
    }
    usleep(1000 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopRecDownload(dwHandle));
    t = Facts(strFile);
    EXPECT_EQ("h264", t.strCodec);
    EXPECT_EQ(320, t.nWidth);
    EXPECT_EQ(240, t.nHeight);
    EXPECT_NEAR(tRec.dDuration, t.dDuration, 1.0);
    EXPECT_NEAR(tRec.dDuration, t.dVideoDuration, 1.0);
    EXPECT_EQ("AVC", t.strInfoFormat);
    EXPECT_NEAR(tRec.dDuration, t.dInfoDuration, 1.0);
    EXPECT_EQ((std::vector<uint32_t>{DEC_DOWNLOAD_READY, DEC_DOWNLOAD_WRITING}), log.States());
    EXPECT_EQ((std::vector<uint32_t>{dwHandle, dwHandle}), log.Handles());
    // the pictures are the recording's
    const auto vRec = FfmpegFrames(s_pRec->Dir() + "/media/rec-1-ch1.mp4", 320, 240);
    const auto vGot = FfmpegFrames(strFile, 320, 240);
    ASSERT_FALSE(vRec.empty());
    ASSERT_FALSE(vGot.empty());
    EXPECT_GT(BestMatch(vGot.back(), vRec).second, 30);
}

TEST_F(PalvexDownload, StoppedHalfWayTheFileIsCompleteAsFarAsItGot)
{
    const std::string strUrl = PlaybackUrl(2, "2023-07-03T08:00:20");
    ASSERT_FALSE(strUrl.empty());
    const std::string strFile = ArtefactDir() + "/download-stopped.mp4";
    remove(strFile.c_str());
    CStateLog log;
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, DEC_StartRecDownloadTcp(TcpParam(strUrl, strFile, &log), &dwHandle));
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_WRITING, 30000));
    usleep(2000 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    const TFileFacts t = Facts(strFile);
    EXPECT_EQ("h264", t.strCodec);
    EXPECT_GT(t.dDuration, 1.0);
    EXPECT_LT(t.dDuration, 15.0);
    // every picture written decodes: ffmpeg reads the file to its end without an error
    EXPECT_EQ("", RunOutput("ffmpeg -v error -i '" + strFile + "' -f null - 2>&1"));
    EXPECT_GE(FfmpegFrames(strFile, 320, 240).size(), 25u);
}

TEST_F(PalvexDownload, RefusedRecordsAndADownloadOfNothingLeaveNoFile)
{
    CStateLog log;
    uint32_t dwHandle = 7;
    TDecRecDownloadTcpParam t = TcpParam("rtsp://127.0.0.1:1/none", ArtefactDir() + "/download-none.mp4", &log);
    // a path filling its field has no end: refused, not cut
    TDecRecDownloadTcpParam tLong = t;
    memset(tLong.szFilePath, 'a', sizeof(tLong.szFilePath));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadTcp(tLong, &dwHandle));
    EXPECT_EQ(0u, dwHandle);
    TDecRecDownloadTcpParam tNoPath = t;
    tNoPath.szFilePath[0] = '\0';
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadTcp(tNoPath, &dwHandle));
    TDecRecDownloadTcpParam tBadUrl = t;
    strcpy(tBadUrl.szUrl, "http://127.0.0.1/x");
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadTcp(tBadUrl, &dwHandle));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadTcp(t, nullptr));
    TDecRecDownloadRtpParam tRtp;
    memset(&tRtp, 0, sizeof(tRtp));
    strcpy(tRtp.szFilePath, "/tmp/x.mp4");
    tRtp.tAddr.wLocalVideoRtpPort = 50000;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadRtp(tRtp, &dwHandle)) << "no sender named";
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopRecDownload(0));

    // nobody answers: the download ends with no state and no file
    remove(t.szFilePath);
    ASSERT_EQ(0, DEC_StartRecDownloadTcp(t, &dwHandle));
    usleep(500 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    EXPECT_TRUE(log.States().empty());
    EXPECT_FALSE(FileExists(t.szFilePath));
}

TEST_F(PalvexDownload, CameraSectionByRtpAtEightTimesIntoOneFile)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    NET_Logout(m_dwLogin);
    m_dwLogin = PalvexNetLogin(s_pRec->Port());
    ASSERT_NE(0u, m_dwLogin);
    const uint16_t wLocal = FreeUdpQuad();
    ASSERT_NE(0, wLocal);

    // a ten-second section sent to this machine's download ports
    TNetPlaybackTaskParam tTask;
    memset(&tTask, 0, sizeof(tTask));
    tTask.nChnNum = 1;
    TNetPlaybackChnParam &tChn = tTask.atChn[0];
    tChn.nChnId = 1;
    tChn.dwRecFileId = 1;
    snprintf(tChn.szStartTime, sizeof(tChn.szStartTime), "2023-07-03T08:00:00");
    snprintf(tChn.szResStartTime, sizeof(tChn.szResStartTime), "2023-07-03T08:00:00");
    snprintf(tChn.szResEndTime, sizeof(tChn.szResEndTime), "2023-07-03T08:00:10");
    tChn.dwDstIpv4 = htonl(INADDR_LOOPBACK);
    tChn.nVideoNum = 1;
    tChn.atVideo[0] = {wLocal, static_cast<uint16_t>(wLocal + 1), 96};
    tChn.nAudioNum = 1;
    tChn.atAudio[0] = {static_cast<uint16_t>(wLocal + 2), static_cast<uint16_t>(wLocal + 3), 8};
    TNetPlaybackTaskInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(m_dwLogin, 6, 0, tTask, &m_nTask, &tInfo));
    const TNetPlaybackChnInfo &tSrc = tInfo.atChn[0];

    const std::string strFile = ArtefactDir() + "/download-rtp.mp4";
    remove(strFile.c_str());
    CStateLog log;
    TDecRecDownloadRtpParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = 1;
    t.nAudioNum = 1;
    snprintf(t.szFilePath, sizeof(t.szFilePath), "%s", strFile.c_str());
    t.pfCallBack = &CStateLog::CallBack;
    t.pUser = &log;
    t.tAddr.dwLocalIp = htonl(INADDR_LOOPBACK);
    t.tAddr.wLocalVideoRtpPort = wLocal;
    t.tAddr.wLocalVideoRtcpPort = static_cast<uint16_t>(wLocal + 1);
    t.tAddr.wLocalAudioRtpPort = static_cast<uint16_t>(wLocal + 2);
    t.tAddr.wLocalAudioRtcpPort = static_cast<uint16_t>(wLocal + 3);
    t.tAddr.dwDeviceIp = htonl(INADDR_LOOPBACK);
    t.tAddr.wDeviceVideoRtpPort = tSrc.atVideo[0].wSrcRtpPort;
    t.tAddr.wDeviceVideoRtcpPort = tSrc.atVideo[0].wSrcRtcpPort;
    t.tAddr.wDeviceAudioRtpPort = tSrc.atAudio[0].wSrcRtpPort;
    t.tAddr.wDeviceAudioRtcpPort = tSrc.atAudio[0].wSrcRtcpPort;
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, DEC_StartRecDownloadRtp(t, &dwHandle));
    // the ports are taken while it runs
    uint32_t dwSecond = 0;
    EXPECT_EQ(DEC_ERR_PORT_IN_USE, DEC_StartRecDownloadRtp(t, &dwSecond));
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_READY, 30000));
    ASSERT_EQ(NET_OK, NET_PlaybackForceKeyFrame(m_dwLogin, m_nTask, 1));
    TNetPlaybackVcrCtrl tCtrl;
    memset(&tCtrl, 0, sizeof(tCtrl));
    tCtrl.nTaskId = m_nTask;
    tCtrl.nChnId = 1;
    tCtrl.eCtrlCmd = 6;  // 8xfast
    tCtrl.eFrameMode = 1;
    EXPECT_EQ(NET_OK, NET_PlaybackVcrCtrl(m_dwLogin, tCtrl));
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_WRITING, 30000));

    // the camera's BYEs end the section; the file then holds it whole
    bool bEnded = false;
    for (int i = 0; i < 300 && !bEnded; ++i) {
        usleep(100 * 1000);
        for (const nlohmann::json &e : s_pRec->ReadLog()) {
            bEnded = bEnded || e.value("event", "") == "rtp_play_end";
        }
    }
    ASSERT_TRUE(bEnded);
    usleep(1500 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    const TFileFacts tFacts = Facts(strFile);
    EXPECT_EQ("h264", tFacts.strCodec);
    EXPECT_EQ(352, tFacts.nWidth);
    EXPECT_EQ(288, tFacts.nHeight);
    EXPECT_NEAR(10.0, tFacts.dVideoDuration, 1.0);
    EXPECT_NEAR(10.0, tFacts.dDuration, 1.0);
    EXPECT_EQ("AVC", tFacts.strInfoFormat);
    EXPECT_EQ((std::vector<uint32_t>{DEC_DOWNLOAD_READY, DEC_DOWNLOAD_WRITING}), log.States());
}

}  // namespace
