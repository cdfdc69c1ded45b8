// Recordings downloaded into MP4 files as the client does it: the network SDK
// makes the playback task and hands out its address (or has the camera send
// RTP), the decoding SDK writes what comes; ffprobe and mediainfo read the
// file against the recorder's own recording.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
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
    // The log comes back through pUser, so it has to outlive the download that was given its
    // address.
    static void CallBack(TDecRecDownloadInfo tInfo, void *pUser)
    {
        CStateLog *p = static_cast<CStateLog *>(pUser);
        std::lock_guard<std::mutex> lock(p->m_mtx);
        p->m_vStates.push_back(tInfo.dwState);
        p->m_vHandles.push_back(tInfo.dwHandle);
        p->m_cv.notify_all();
    }
    // Searches all states so far, not just new ones: a state reported before the call returns true
    // at once, and a timeout returns false. A test can therefore start a download first and wait
    // for its states afterwards.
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
    // Hands out a copy made under the lock, so a test can compare it while the SDK may still be
    // calling back.
    std::vector<uint32_t> States()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vStates;
    }
    // Entry i belongs to entry i of States(), because the callback appends both under one lock.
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
    // Zero also means "not read yet": Facts uses it to tell the first duration line from the
    // second.
    double dVideoDuration = 0;
    double dDuration = 0;
    std::string strInfoFormat;
    double dInfoDuration = 0;
};

// Gathers what both tools report. A value they do not print keeps its zero or empty default, so a
// test can call this repeatedly on a file that is still growing and simply see a duration of 0
// until there is one.
TFileFacts Facts(const std::string &strFile)
{
    TFileFacts t;
    // The nw=1 writer option drops the section wrappers, leaving plain key=value lines for the
    // loop below.
    const std::string strProbe = RunOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "stream=codec_name,width,height,duration:format=duration -of default=nw=1 '" +
                                           strFile + "'");
    size_t nAt = 0;
    while (nAt < strProbe.size()) {
        // A last line without a newline gives npos: it is taken to the end of the text, and nAt
        // then moves to the size, which ends the loop.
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
    // The tool ends its output with a line break, which would make a comparison with "AVC" fail.
    while (!t.strInfoFormat.empty() && (t.strInfoFormat.back() == '\n' || t.strInfoFormat.back() == '\r')) {
        t.strInfoFormat.pop_back();
    }
    // mediainfo gives the duration in milliseconds, so 4000 becomes 4.0, the unit ffprobe uses.
    // Empty output becomes 0.
    t.dInfoDuration = atof(RunOutput("mediainfo --Inform='General;%Duration%' '" + strFile + "'").c_str()) / 1000.0;
    return t;
}

bool FileExists(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
}


// The file transfer's statuses with their times, in order.
class CFtpLog {
public:
    // Status and time are appended under one lock, so both lists keep the same length and index i
    // names one report in both.
    static void CallBack(uint32_t dwStatus, uint32_t dwCurTime, void *pUser)
    {
        CFtpLog *p = static_cast<CFtpLog *>(pUser);
        std::lock_guard<std::mutex> lock(p->m_mtx);
        p->m_vStatus.push_back(dwStatus);
        p->m_vTimes.push_back(dwCurTime);
        p->m_cv.notify_all();
    }
    // Waits for a status that ends the transfer; 0 when none came.
    uint32_t WaitForEnd(int nTimeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        uint32_t dwEnd = 0;
        // The predicate leaves the first ending status in dwEnd as it searches. It also runs once
        // more at the timeout, so an end that came in just then still counts.
        m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
            for (uint32_t d : m_vStatus) {
                // Of the statuses the tests meet, 4, 5, 6, 1 and 7 belong to a running transfer
                // and are passed over. 14, the state after a stop half-way, is not listed either,
                // so a stopped transfer is checked through DEC_GetRecDownloadFtpState instead.
                if (d == 2 || d == 3 || d == 9 || d == 10 || d == 11 || d == 12 || d == 13) {
                    dwEnd = d;
                    return true;
                }
            }
            return false;
        });
        return dwEnd;
    }
    bool WaitFor(uint32_t dwStatus, int nTimeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
            for (uint32_t d : m_vStatus) {
                if (d == dwStatus) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<uint32_t> Status()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vStatus;
    }
    std::vector<uint32_t> Times()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vTimes;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vStatus.size();
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<uint32_t> m_vStatus;
    std::vector<uint32_t> m_vTimes;
};

// A port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort()
{
    // Binding to port 0 lets the system choose a free port and getsockname tells which one. The
    // socket never listens and is closed again, so a connection there is refused. The port is not
    // reserved afterwards, so use it soon.
    const int nFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(sa);
    bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
    getsockname(nFd, reinterpret_cast<sockaddr *>(&sa), &nLen);
    close(nFd);
    return ntohs(sa.sin_port);
}

// A fresh empty folder among the artefacts.
std::string CleanFolder(const std::string &strName)
{
    const std::string strDir = ArtefactDir() + "/" + strName;
    // The name goes into a shell command with rm -rf, so it has to be non-empty and free of single
    // quotes. An empty one would clear the whole artefact folder.
    RunOutput("rm -rf '" + strDir + "' && mkdir -p '" + strDir + "'");
    return strDir;
}

std::string FolderList(const std::string &strDir)
{
    // Gives one name per line, hidden ones included, and an empty string for an empty folder.
    // Expected lists therefore end in a newline.
    return RunOutput("ls -A '" + strDir + "'");
}

class PalvexDownload : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // channel 1: four seconds (2023-07-03 06:00:00 UTC); channel 2: twenty seconds
        const std::string strState = ArtefactDir() + "/palvex-download-state.json";
        // The temporary stream closes at the end of this statement, so the state file is complete
        // on disk before the recorder is started with it.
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
        // Taken down in the reverse order of the set-up: both SDKs are finished before the
        // recorder they talk to goes away.
        DEC_Cleanup();
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // that checks for a zero login and task.
        ASSERT_TRUE(RecorderReady());
        m_dwLogin = PalvexNetLogin(s_pRec->Port());
        ASSERT_NE(0u, m_dwLogin);
    }
    void TearDown() override
    {
        // The task goes first, because destroying it needs the login it was made under. Tests that
        // make no task leave m_nTask at 0 and skip this.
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
        // The task is made from an all-zero record; channel and times go into the address request
        // below. The id is kept in m_nTask for the test to start and TearDown to destroy, so call
        // this once per test: a second call would overwrite the first id.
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
        // Zeroed beforehand, so a request that fills nothing in yields an empty address, which the
        // tests check for. The checks in here are EXPECT because gtest's ASSERT cannot be used in
        // a function that returns a value.
        memset(&tUrl, 0, sizeof(tUrl));
        EXPECT_EQ(NET_OK, NET_GetRtspPlaybackUrl(m_dwLogin, tUrlParam, &tUrl));
        return tUrl.szRtspUrl;
    }

    static TDecRecDownloadTcpParam TcpParam(const std::string &strUrl, const std::string &strFile, CStateLog *pLog)
    {
        TDecRecDownloadTcpParam t;
        memset(&t, 0, sizeof(t));
        // Stays 1 even for the test that downloads channel 2; there the address was made for that
        // channel.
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

    // The recorder's download service, as the new download scheme opens it.
    uint16_t DownloadService()
    {
        EXPECT_EQ(NET_OK, NET_WebRecDownloadStart(m_dwLogin, 0));
        // Stays 0 if the port is not filled in, and the tests assert that it is not 0 before going
        // on.
        uint16_t wPort = 0;
        EXPECT_EQ(NET_OK, NET_GetRecDownloadPort(m_dwLogin, &wPort));
        return wPort;
    }

    // Channel 1's recording in the download time base (UTC + 8 h).
    static const uint32_t kStart = 1688364000u + 28800u;
    // The default span is channel 1's whole recording: 1688364000 + 28800 = 1688392800 up to
    // 1688392804. The zeroed fields matter too: dwRecId stays 0 and appears in the request as
    // recordid=0.
    static TDecRecDownloadFtpParam FtpParam(uint16_t wPort, const std::string &strFolder, CFtpLog *pLog,
                                            uint32_t dwStart = kStart, uint32_t dwEnd = kStart + 4)
    {
        TDecRecDownloadFtpParam t;
        memset(&t, 0, sizeof(t));
        t.tDecLocalIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        t.tDecRemoteIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        // The port is in host byte order, unlike the address beside it, which goes through htonl.
        // ClosedPort and CIpv6Answer::Port return host order to match.
        t.tDecRemoteIpAddr.wPort = wPort;
        t.nChnId = 1;
        t.dwStartTime = dwStart;
        t.dwEndTime = dwEnd;
        t.dwPackSize = 512;
        snprintf(t.szSavePath, sizeof(t.szSavePath), "%s", strFolder.c_str());
        t.pfCallBack = &CFtpLog::CallBack;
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
    // A file left by an earlier run could otherwise satisfy the wait for the full duration below.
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
    // Guards the reference itself: with a duration of 0 the loop below would end at once, and the
    // duration checks would pass for a file that could not be read.
    ASSERT_GT(tRec.dDuration, 3.0);
    TFileFacts t;
    // Polls up to 300 times, 100 ms apart, until the file is at most one second short of the
    // recording. For four seconds that means a duration of 3.0 or more.
    for (int i = 0; i < 300 && t.dDuration + 1.0 < tRec.dDuration; ++i) {
        usleep(100 * 1000);
        t = Facts(strFile);
    }
    // The loop accepts a file that is still up to a second short, so give the rest time to be
    // written before stopping.
    usleep(1000 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    // The first stop used up the handle, so a second one has to be refused.
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopRecDownload(dwHandle));
    t = Facts(strFile);
    EXPECT_EQ("h264", t.strCodec);
    EXPECT_EQ(320, t.nWidth);
    EXPECT_EQ(240, t.nHeight);
    EXPECT_NEAR(tRec.dDuration, t.dDuration, 1.0);
    EXPECT_NEAR(tRec.dDuration, t.dVideoDuration, 1.0);
    EXPECT_EQ("AVC", t.strInfoFormat);
    EXPECT_NEAR(tRec.dDuration, t.dInfoDuration, 1.0);
    // The exact list also shows that neither the stream's end nor the stop reports a further
    // state.
    EXPECT_EQ((std::vector<uint32_t>{DEC_DOWNLOAD_READY, DEC_DOWNLOAD_WRITING}), log.States());
    EXPECT_EQ((std::vector<uint32_t>{dwHandle, dwHandle}), log.Handles());
    // the pictures are the recording's
    const auto vRec = FfmpegFrames(s_pRec->Dir() + "/media/rec-1-ch1.mp4", 320, 240);
    const auto vGot = FfmpegFrames(strFile, 320, 240);
    ASSERT_FALSE(vRec.empty());
    ASSERT_FALSE(vGot.empty());
    // The last picture is looked up among all the recorded ones rather than by position, so the
    // two files need not have equal picture counts.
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
    // After about two seconds of writing, the lower bound shows that something was kept, and the
    // upper one, well below the twenty seconds recorded, that the stop cut it short.
    EXPECT_GT(t.dDuration, 1.0);
    EXPECT_LT(t.dDuration, 15.0);
    // every picture written decodes: ffmpeg reads the file to its end without an error
    EXPECT_EQ("", RunOutput("ffmpeg -v error -i '" + strFile + "' -f null - 2>&1"));
    EXPECT_GE(FfmpegFrames(strFile, 320, 240).size(), 25u);
}

TEST_F(PalvexDownload, RefusedRecordsAndADownloadOfNothingLeaveNoFile)
{
    CStateLog log;
    // Starts at a value other than 0, so that the 0 checked after the first refusal shows the call
    // itself cleared it.
    uint32_t dwHandle = 7;
    TDecRecDownloadTcpParam t = TcpParam("rtsp://127.0.0.1:1/none", ArtefactDir() + "/download-none.mp4", &log);
    // a path filling its field has no end: refused, not cut
    TDecRecDownloadTcpParam tLong = t;
    // Overwrites every byte of the field, the terminating zero included.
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
    // Only the local video port is set; the device address and its ports stay zero, and that is
    // what gets the record refused.
    tRtp.tAddr.wLocalVideoRtpPort = 50000;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartRecDownloadRtp(tRtp, &dwHandle)) << "no sender named";
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopRecDownload(0));

    // nobody answers: the download ends with no state and no file
    remove(t.szFilePath);
    // The start succeeds although nothing can be reached: a failed connection is not reported by
    // its return value. The handle is valid and still has to be stopped.
    ASSERT_EQ(0, DEC_StartRecDownloadTcp(t, &dwHandle));
    usleep(500 * 1000);
    EXPECT_EQ(0, DEC_StopRecDownload(dwHandle));
    EXPECT_TRUE(log.States().empty());
    EXPECT_FALSE(FileExists(t.szFilePath));
}

TEST_F(PalvexDownload, CameraSectionByRtpAtEightTimesIntoOneFile)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    // SetUp logged in before the recorder was switched to a camera, so log in again. The new
    // handle replaces m_dwLogin, which lets TearDown log out the right one.
    NET_Logout(m_dwLogin);
    m_dwLogin = PalvexNetLogin(s_pRec->Port());
    ASSERT_NE(0u, m_dwLogin);
    const uint16_t wLocal = FreeUdpQuad();
    ASSERT_NE(0, wLocal);

    // a ten-second section sent to this machine's download ports
    TNetPlaybackTaskInfo tInfo;
    // This comes before the download's record is filled, because CameraRtpAddr takes the camera's
    // source ports from tInfo.
    ASSERT_EQ(NET_OK, CameraPlaybackTask(m_dwLogin, wLocal, "2023-07-03T08:00:10", &m_nTask, &tInfo));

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
    t.tAddr = CameraRtpAddr(wLocal, tInfo);
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, DEC_StartRecDownloadRtp(t, &dwHandle));
    // the ports are taken while it runs
    uint32_t dwSecond = 0;
    EXPECT_EQ(DEC_ERR_PORT_IN_USE, DEC_StartRecDownloadRtp(t, &dwSecond));
    ASSERT_TRUE(log.WaitFor(DEC_DOWNLOAD_READY, 30000));
    // Sent only once the download reports that it is ready, so that its ports are already
    // listening when the camera's pictures come.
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
        // The whole log is read again each round, and bEnded stays true once the event was seen.
        // The wait is at most about 30 seconds of sleeping.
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
    // At eight times the speed, ten seconds arrive in about 1.25. A duration near 10 shows that
    // the file keeps the recording's own timing and not that of arrival.
    EXPECT_NEAR(10.0, tFacts.dVideoDuration, 1.0);
    EXPECT_NEAR(10.0, tFacts.dDuration, 1.0);
    EXPECT_EQ("AVC", tFacts.strInfoFormat);
    EXPECT_EQ((std::vector<uint32_t>{DEC_DOWNLOAD_READY, DEC_DOWNLOAD_WRITING}), log.States());
}

TEST_F(PalvexDownload, FileTransferGivesItsStatusesAndTheServicesBytes)
{
    const uint16_t wPort = DownloadService();
    ASSERT_NE(0, wPort);
    const std::string strDir = CleanFolder("ftp-whole");
    CFtpLog log;
    ASSERT_EQ(0, DEC_StartRecDownloadFtp(FtpParam(wPort, strDir, &log)));
    ASSERT_EQ(10u, log.WaitForEnd(30000));
    uint32_t dwState = 0;
    EXPECT_EQ(0, DEC_GetRecDownloadFtpState(&dwState));
    EXPECT_EQ(10u, dwState);

    // 4, 5, 6, 1, then rising progress up to the end, then 10 at the end time
    const std::vector<uint32_t> v = log.Status();
    const std::vector<uint32_t> vTimes = log.Times();
    // Four opening statuses, at least one progress report and the end. This also keeps the begin()
    // + 4 below within the list.
    ASSERT_GE(v.size(), 6u);
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 1}), std::vector<uint32_t>(v.begin(), v.begin() + 4));
    uint32_t dwLast = kStart;
    // Leaves out the last entry, which is the end status. With 4, 5, 6, 1, 7, 7, 10 it visits
    // indexes 4 and 5. As dwLast starts at kStart, even the first progress has to lie beyond the
    // start.
    for (size_t i = 4; i + 1 < v.size(); ++i) {
        EXPECT_EQ(7u, v[i]) << i;
        EXPECT_GT(vTimes[i], dwLast) << i;
        EXPECT_LE(vTimes[i], kStart + 4) << i;
        dwLast = vTimes[i];
    }
    EXPECT_EQ(kStart + 4, dwLast) << "the progress reaches the end";
    EXPECT_EQ(10u, v.back());

    // the file is named by the transfer and holds exactly what the service gives curl
    const std::string strFile = strDir + "/1_" + std::to_string(kStart) + "_" + std::to_string(kStart + 4) + ".mp4";
    // The full listing is compared, so a leftover .part file would fail here as well.
    EXPECT_EQ("1_" + std::to_string(kStart) + "_" + std::to_string(kStart + 4) + ".mp4\n", FolderList(strDir));
    const std::string strCurl = ArtefactDir() + "/ftp-whole-curl.mp4";
    RunOutput("curl -s -o '" + strCurl + "' 'http://127.0.0.1:" + std::to_string(wPort) +
              "/download/record?chnid=1&starttime=" + std::to_string(kStart) + "&endtime=" +
              std::to_string(kStart + 4) + "&packsize=512&recordid=0'");
    // cmp prints nothing and "same" is echoed only on equal files, so a missing file fails too.
    EXPECT_EQ("same", RunOutput("cmp -s '" + strFile + "' '" + strCurl + "' && echo -n same"));
    // Keeps two equally short answers from passing as a download.
    EXPECT_GT(FileBytes(strFile).size(), 1000u);
    // what the request asked, as the service logged it
    const std::vector<nlohmann::json> vReq = s_pRec->Requests("/download/record");
    ASSERT_FALSE(vReq.empty());
    EXPECT_EQ("/download/record?chnid=1&starttime=" + std::to_string(kStart) + "&endtime=" +
                  std::to_string(kStart + 4) + "&packsize=512&recordid=0",
              vReq.front().value("path", ""));

    // stopping a finished transfer keeps its file
    EXPECT_EQ(0, DEC_StopRecDownloadFtp());
    EXPECT_TRUE(FileExists(strFile));
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopRecDownloadFtp());
}

TEST_F(PalvexDownload, FileTransferFailuresEndWithTheirStatusAndLeaveNoFile)
{
    const uint16_t wPort = DownloadService();
    ASSERT_NE(0, wPort);
    const std::string strNotFolder = ArtefactDir() + "/ftp-not-a-folder";
    // A plain file stands where a folder is needed. A folder below it cannot be made whatever
    // rights the tests run with, which would not hold for a folder that is merely write-protected.
    std::ofstream(strNotFolder) << "x";
    struct TCase {
        const char *pszName;
        uint16_t wPort;
        uint32_t dwStart;
        const char *pszFolder;  // null: a clean folder of the case's name
        uint32_t dwStatus;
    } aCases[] = {
        {"ftp-no-recording", wPort, kStart + 86400 * 30, nullptr, 13},
        {"ftp-no-service", ClosedPort(), kStart, nullptr, 2},
        {"ftp-unwritable", wPort, kStart, "", 9},
    };
    for (const TCase &c : aCases) {
        // A null pszFolder asks for a clean folder. Otherwise its text is not used; the path below
        // the plain file is taken.
        const std::string strDir = c.pszFolder == nullptr ? CleanFolder(c.pszName) : strNotFolder + "/sub";
        CFtpLog log;
        // Each of these starts returns 0; the failure arrives only as a status through the
        // callback.
        ASSERT_EQ(0, DEC_StartRecDownloadFtp(FtpParam(c.wPort, strDir, &log, c.dwStart, c.dwStart + 4))) << c.pszName;
        EXPECT_EQ(c.dwStatus, log.WaitForEnd(30000)) << c.pszName;
        uint32_t dwState = 0;
        EXPECT_EQ(0, DEC_GetRecDownloadFtpState(&dwState));
        EXPECT_EQ(c.dwStatus, dwState) << c.pszName;
        EXPECT_EQ(0, DEC_StopRecDownloadFtp()) << c.pszName;
        // a stop after the end keeps the end's state
        EXPECT_EQ(0, DEC_GetRecDownloadFtpState(&dwState));
        EXPECT_EQ(c.dwStatus, dwState) << c.pszName;
        // The unwritable case has no folder to list.
        if (c.pszFolder == nullptr) {
            EXPECT_EQ("", FolderList(strDir)) << c.pszName;
        }
    }

    // refused by the service (a status of 400 or more other than 404)
    ASSERT_NE(0, s_pRec->Misbehave("/download/record*", "status", {{"status", 403}}));
    {
        const std::string strDir = CleanFolder("ftp-refused");
        CFtpLog log;
        ASSERT_EQ(0, DEC_StartRecDownloadFtp(FtpParam(wPort, strDir, &log)));
        EXPECT_EQ(3u, log.WaitForEnd(30000));
        EXPECT_EQ(0, DEC_StopRecDownloadFtp());
        EXPECT_EQ("", FolderList(strDir));
    }
    // Has to go before the next case, or the 403 would still answer its request.
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());

    // broken half-way: only the partial file, until the stop removes it
    ASSERT_NE(0, s_pRec->Misbehave("/download/record*", "close_early", {{"close_after", "mid"}}));
    {
        const std::string strDir = CleanFolder("ftp-broken");
        CFtpLog log;
        ASSERT_EQ(0, DEC_StartRecDownloadFtp(FtpParam(wPort, strDir, &log)));
        EXPECT_EQ(12u, log.WaitForEnd(30000));
        // The data is collected under the .part name, so a file with the plain .mp4 name is a
        // finished one.
        EXPECT_EQ("1_" + std::to_string(kStart) + "_" + std::to_string(kStart + 4) + ".mp4.part\n", FolderList(strDir));
        EXPECT_EQ(0, DEC_StopRecDownloadFtp());
        EXPECT_EQ("", FolderList(strDir));
    }
}

TEST_F(PalvexDownload, OneFileTransferAtATimeAndNothingAfterItsStop)
{
    const uint16_t wPort = DownloadService();
    ASSERT_NE(0, wPort);
    // the service holds its answer, so that the transfer is still running
    ASSERT_NE(0, s_pRec->Misbehave("/download/record*", "delay", {{"delay_ms", 3000}}));
    const std::string strDir = CleanFolder("ftp-stopped");
    CFtpLog log;
    ASSERT_EQ(0, DEC_StartRecDownloadFtp(FtpParam(wPort, strDir, &log)));
    CFtpLog other;
    // The refused start gets its own log, which has to be still empty at the end of the test.
    EXPECT_EQ(DEC_ERR_BUSY, DEC_StartRecDownloadFtp(FtpParam(wPort, CleanFolder("ftp-second"), &other)));
    ASSERT_TRUE(log.WaitFor(5, 30000));
    EXPECT_EQ(0, DEC_StopRecDownloadFtp());
    // Counted after the stop has returned: from here on one more callback would be an error.
    const size_t nAtStop = log.Count();
    uint32_t dwState = 0;
    EXPECT_EQ(0, DEC_GetRecDownloadFtpState(&dwState));
    EXPECT_EQ(14u, dwState);
    // the service's late answer reaches nobody
    usleep(4000 * 1000);
    // The four-second sleep outlasts the three seconds for which the service holds its answer, so
    // the late answer has had its chance to show up.
    EXPECT_EQ(nAtStop, log.Count());
    EXPECT_EQ(0u, other.Count());
    EXPECT_EQ("", FolderList(strDir));
}

// A one-shot server on ::1 that answers with a body and no length, then closes.
class CIpv6Answer {
public:
    explicit CIpv6Answer(const std::string &strBody) : m_strBody(strBody)
    {
        // The socket listens before the constructor returns, so a client may connect right away.
        // If a step fails, the port stays 0 and no thread is started; the test checks the port
        // first.
        m_nFd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 sa = {};
        sa.sin6_family = AF_INET6;
        sa.sin6_addr = in6addr_loopback;
        socklen_t nLen = sizeof(sa);
        if (m_nFd < 0 || bind(m_nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || listen(m_nFd, 1) != 0 ||
            getsockname(m_nFd, reinterpret_cast<sockaddr *>(&sa), &nLen) != 0) {
            return;
        }
        m_wPort = ntohs(sa.sin6_port);
        m_thread = std::thread([this] {
            pollfd pfd = {m_nFd, POLLIN, 0};
            // The limit keeps the destructor's join from waiting forever when nobody connects.
            if (poll(&pfd, 1, 30000) <= 0) {
                return;
            }
            const int nConn = accept(m_nFd, nullptr, nullptr);
            char ach[4096];
            // A request may arrive in pieces, so read on until the blank line that ends its
            // headers. A timeout, an error or a closed connection ends the reading, and the answer
            // is sent all the same.
            while (m_strRequest.find("\r\n\r\n") == std::string::npos) {
                pollfd pc = {nConn, POLLIN, 0};
                const ssize_t n = poll(&pc, 1, 10000) > 0 ? recv(nConn, ach, sizeof(ach), 0) : -1;
                if (n <= 0) {
                    break;
                }
                m_strRequest.append(ach, static_cast<size_t>(n));
            }
            const std::string strAnswer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\n" + m_strBody;
            // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and end
            // the whole test program.
            send(nConn, strAnswer.data(), strAnswer.size(), MSG_NOSIGNAL);
            // With no Content-Length in the answer, this close is what marks the end of the body.
            close(nConn);
        });
    }
    ~CIpv6Answer()
    {
        // Joined before the listening socket is closed, because the thread polls and accepts on
        // it.
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_nFd >= 0) {
            close(m_nFd);
        }
    }
    uint16_t Port() const { return m_wPort; }
    // After the transfer ended.
    std::string Request() const { return m_strRequest; }

private:
    std::string m_strBody;
    int m_nFd = -1;
    uint16_t m_wPort = 0;
    // Written by the thread without a lock. It is complete before the answer is sent, so it is to
    // be read only once the client has received that answer.
    std::string m_strRequest;
    std::thread m_thread;
};

TEST_F(PalvexDownload, FileTransferOverIpv6WithoutALengthEndsAtTheClose)
{
    std::string strBody(200000, '\0');
    for (size_t i = 0; i < strBody.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern as it goes on. Byte
        // 0 is 0, but byte 256 is 1792 + 1, which is 1 as a char, so a lost or doubled block would
        // show.
        strBody[i] = static_cast<char>(i * 7 + i / 251);
    }
    CIpv6Answer server(strBody);
    ASSERT_NE(0, server.Port());
    const std::string strDir = CleanFolder("ftp-ipv6");
    CFtpLog log;
    TDecRecDownloadFtpParam t = FtpParam(server.Port(), strDir, &log);
    t.tDecRemoteIpAddr.dwIPv4 = 0;
    t.tDecRemoteIpAddr.bEnableIPv6 = 1;
    memcpy(t.tDecRemoteIpAddr.awIPv6, &in6addr_loopback, sizeof(t.tDecRemoteIpAddr.awIPv6));
    // FtpParam filled in the IPv4 loopback as the local address, which does not fit an IPv6
    // service.
    t.tDecLocalIpAddr.dwIPv4 = 0;
    // Channel and recording id differ from FtpParam's values, so the file name and the request
    // below show that they are really passed on.
    t.nChnId = 2;
    t.dwRecId = 9;
    ASSERT_EQ(0, DEC_StartRecDownloadFtp(t));
    EXPECT_EQ(11u, log.WaitForEnd(30000));
    EXPECT_EQ(0, DEC_StopRecDownloadFtp());
    // no length, so no progress: the statuses up to the first bytes, then the end
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 1, 11}), log.Status());
    EXPECT_EQ(strBody, FileBytes(strDir + "/2_" + std::to_string(kStart) + "_" + std::to_string(kStart + 4) + ".mp4"));
    // A position of 0 means that the request starts with exactly this line.
    EXPECT_EQ(0u, server.Request().find("GET /download/record?chnid=2&starttime=" + std::to_string(kStart) +
                                        "&endtime=" + std::to_string(kStart + 4) +
                                        "&packsize=512&recordid=9 HTTP/1.1\r\n"))
        << server.Request();
}

}  // namespace
