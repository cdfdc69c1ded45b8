// Playback tasks through NET_ against the demo recorder: the request forms
// (checked by hand and by xmllint), tables of answers, the argument checks,
// a task whose play position follows the commands on the recorder's hand-moved
// clock, the log lines, one task over HTTPS, the camera session's paths, and
// an address played over RTSP by ffprobe.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "netsdk.h"
#include "netsdkplayback.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const char kPbXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kPb = "/nvrcgi/record/PlayTask/";

std::string FlatRequest(const std::string &str) { return std::regex_replace(str, std::regex("[\\n\\t]"), ""); }

TNetPlaybackChnParam PbChn(int nChn, int nVideo = 1, int nAudio = 1)
{
    TNetPlaybackChnParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    snprintf(t.szStartTime, sizeof(t.szStartTime), "2023-07-03T08:00:02");
    snprintf(t.szResStartTime, sizeof(t.szResStartTime), "2023-07-03T08:00:00");
    t.dwDstIpv4 = htonl(0xC0000205);  // 192.0.2.5
    t.nVideoNum = nVideo;
    t.nAudioNum = nAudio;
    for (int i = 0; i < NET_MAX_PLAYBACK_STREAM_NUM; i++) {
        t.atVideo[i] = {static_cast<u16>(60000 + 2 * i), static_cast<u16>(60001 + 2 * i), 96};
        t.atAudio[i] = {static_cast<u16>(60100 + 2 * i), static_cast<u16>(60101 + 2 * i), 8};
    }
    return t;
}

TNetPlaybackTaskParam PbTask(std::initializer_list<TNetPlaybackChnParam> l)
{
    TNetPlaybackTaskParam t;
    memset(&t, 0, sizeof(t));
    for (const TNetPlaybackChnParam &c : l) {
        t.atChn[t.nChnNum++] = c;
    }
    return t;
}

TNetPlaybackVcrCtrl Vcr(s32 nTask, u32 eCmd, u32 bReverse = 0, const char *pszSeek = "", s32 nSkip = 30000,
                        u32 eFrame = 1)
{
    TNetPlaybackVcrCtrl t;
    memset(&t, 0, sizeof(t));
    t.nTaskId = nTask;
    t.nChnId = 1;
    t.bPlyReverse = bReverse;
    t.eCtrlCmd = eCmd;
    t.eFrameMode = eFrame;
    snprintf(t.szSeekTime, sizeof(t.szSeekTime), "%s", pszSeek);
    t.nSkipTime = nSkip;
    return t;
}

class PlaybackRecorder : public CSdkCallSuite {
protected:
    void TearDown() override
    {
        s_pRec->SetState({{"playback", {{"clock_ms", nullptr}}}});
        CSdkCallSuite::TearDown();
    }
    // The one request to strOp that fnCall sent (flattened).
    std::string Sent(const std::string &strOp, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strOp;
        const nlohmann::json tReq = Only(kPb + strOp);
        EXPECT_TRUE(WellFormed(Body(tReq)));
        return FlatRequest(Request(tReq));
    }
    u32 CameraLogin()
    {
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
    static void Clock(double dMs) { ASSERT_TRUE(s_pRec->SetState({{"playback", {{"clock_ms", dMs}}}})); }
};

// ---- requests ----------------------------------------------------------------------------------------------

TEST_F(PlaybackRecorder, CreateRequestForms)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    TNetPlaybackChnParam tFull = PbChn(2, 0, 2);
    snprintf(tFull.szEndTime, sizeof(tFull.szEndTime), "2023-07-03T08:00:10");
    TNetPlaybackChnParam tV6 = PbChn(3);
    tV6.bDstIpv6 = 1;
    const u8 abyV6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    memcpy(tV6.abyDstIpv6, abyV6, 16);

    // "more": the play type and the condition alone, whatever the record holds
    TNetPlaybackTaskParam tMany = PbTask({PbChn(1)});
    tMany.nChnNum = 17;
    EXPECT_EQ("<PlayTaskCreateReq><PBType>time_scale</PBType><AddChnPlayCondType>more</AddChnPlayCondType>"
              "</PlayTaskCreateReq>",
              Sent("Create", [&] { return NET_CreatePlaybackTaskEx(dwHandle, 6, 1, tMany, &nTask, &tInfo); }));
    EXPECT_GT(nTask, 0);
    EXPECT_EQ(0, tInfo.nChnNum);
    for (u32 eType : {0u, 9u}) {
        EXPECT_EQ("<PlayTaskCreateReq><AddChnPlayCondType>more</AddChnPlayCondType></PlayTaskCreateReq>",
                  Sent("Create", [&] { return NET_CreatePlaybackTaskEx(dwHandle, eType, 1, tMany, &nTask, &tInfo); }));
    }

    // a channel list: StartTime always, other times only when given, IPv6 as text, empty video list
    const std::string strReq = Sent("Create", [&] {
        return NET_CreatePlaybackTaskEx(dwHandle, 8, 0, PbTask({tFull, tV6}), &nTask, &tInfo);
    });
    EXPECT_EQ("<PlayTaskCreateReq><PBType>by_time</PBType><ChnList num=\"2\"><Chn chnid=\"2\"><StartTime>"
              "2023-07-03T08:00:02</StartTime><EndTime>2023-07-03T08:00:10</EndTime><ResStartTime>2023-07-03T08:00:00"
              "</ResStartTime><DstIP>192.0.2.5</DstIP><TransType>rtp_over_udp</TransType><VideoList num=\"0\"/>"
              "<AudioList num=\"2\"><Audio><DstRtpPort>60100</DstRtpPort><DstRtcpPort>60101</DstRtcpPort><Payload>8"
              "</Payload><Interleaved>0</Interleaved></Audio><Audio><DstRtpPort>60102</DstRtpPort><DstRtcpPort>60103"
              "</DstRtcpPort><Payload>8</Payload><Interleaved>0</Interleaved></Audio></AudioList></Chn>",
              strReq.substr(0, strReq.find("<Chn chnid=\"3\">")));
    EXPECT_THAT(strReq, HasSubstr("<Chn chnid=\"3\"><StartTime>2023-07-03T08:00:02</StartTime><ResStartTime>"));
    EXPECT_THAT(strReq, HasSubstr("<DstIP>2001:db8::5</DstIP>"));
    EXPECT_EQ("2\n", RunWithInput("xmllint --xpath 'string(//Chn[1]/AudioList/@num)' - 2>/dev/null", strReq));
    // the recorder's source ports per channel
    ASSERT_EQ(2, tInfo.nChnNum);
    EXPECT_EQ(2, tInfo.atChn[0].nChnId);
    EXPECT_EQ(0, tInfo.atChn[0].nVideoNum);
    EXPECT_EQ(2, tInfo.atChn[0].nAudioNum);
    EXPECT_EQ(41022, tInfo.atChn[0].atAudio[1].wSrcRtpPort);
    EXPECT_EQ(41023, tInfo.atChn[0].atAudio[1].wSrcRtcpPort);
    EXPECT_EQ(1, tInfo.atChn[1].nVideoNum);
    EXPECT_EQ(40030, tInfo.atChn[1].atVideo[0].wSrcRtpPort);
}

TEST_F(PlaybackRecorder, AddDeleteAndTaskRequests)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    const std::string strTask = "<TaskID>" + std::to_string(nTask) + "</TaskID>";
    TNetPlaybackChnParam tV6 = PbChn(4, 1, 0);
    tV6.bDstIpv6 = 1;
    tV6.abyDstIpv6[15] = 1;
    EXPECT_EQ("<PlayTaskAddChnReq>" + strTask + "<ChnList num=\"1\"><Chn chnid=\"4\"><StartTime>2023-07-03T08:00:02"
              "</StartTime><EndTime/><ResStartTime>2023-07-03T08:00:00</ResStartTime><ResEndTime/>"
              "<DstIP>192.0.2.5</DstIP><TransType>rtp_over_udp</TransType><VideoList num=\"1\"><Video><DstRtpPort>60000"
              "</DstRtpPort><DstRtcpPort>60001</DstRtcpPort><Payload>96</Payload><Interleaved>0</Interleaved></Video>"
              "</VideoList><AudioList num=\"0\"/></Chn></ChnList></PlayTaskAddChnReq>",
              Sent("AddChn", [&] { return NET_AddPlaybackChnEx(dwHandle, nTask, PbTask({tV6}), &tInfo); }));
    EXPECT_EQ(1, tInfo.nChnNum);
    EXPECT_EQ(4, tInfo.atChn[0].nChnId);

    const s32 anChn[] = {4, 9};
    EXPECT_EQ("<PlayTaskDelChnReq>" + strTask + "<ChnList num=\"0\"/></PlayTaskDelChnReq>",
              Sent("DelChn", [&] { return NET_DelPlaybackChnEx(dwHandle, nTask, anChn, 0); }));
    EXPECT_EQ("<PlayTaskDelChnReq>" + strTask + "<ChnList num=\"2\"><Chn chnid=\"4\"/><Chn chnid=\"9\"/></ChnList>"
              "</PlayTaskDelChnReq>",
              Sent("DelChn", [&] { return NET_DelPlaybackChnEx(dwHandle, nTask, anChn, 2); }));
    EXPECT_EQ("<PlayTaskStartReq>" + strTask + "<NvrChnID>1</NvrChnID></PlayTaskStartReq>",
              Sent("Start", [&] { return NET_StartPlaybackEx(dwHandle, nTask); }));
    EXPECT_EQ("<PlayTaskSetSyncPropReq>" + strTask + "<Sync>true</Sync><RefChnID>3</RefChnID></PlayTaskSetSyncPropReq>",
              Sent("SetSyncProp", [&] { return NET_SetPlaybackSyncProp(dwHandle, nTask, 5, 3); }));
    TNetEventCyclePlayback tAB = {nTask, 1, "2023-07-03T08:00:01", "2023-07-03T08:00:05", 1};
    EXPECT_EQ("<PlayTaskStartABPlayReq>" + strTask + "<NvrChnID>1</NvrChnID><StartTime>2023-07-03T08:00:01</StartTime>"
              "<EndTime>2023-07-03T08:00:05</EndTime><Mp4Play>true</Mp4Play></PlayTaskStartABPlayReq>",
              Sent("StartABPlay", [&] { return NET_StartEventCyclePlayback(dwHandle, tAB); }));
    EXPECT_EQ("<PlayTaskStopABPlayReq>" + strTask + "<NvrChnID>1</NvrChnID></PlayTaskStopABPlayReq>",
              Sent("StopABPlay", [&] { return NET_StopEventCyclePlayback(dwHandle, nTask, 1); }));
    EXPECT_EQ("<PlayTaskStopReq>" + strTask + "<NvrChnID>2</NvrChnID></PlayTaskStopReq>",
              Sent("Stop", [&] { return NET_StopPlaybackEx(dwHandle, nTask, 2); }));
    EXPECT_EQ("<PlayTaskDestroyReq>" + strTask + "</PlayTaskDestroyReq>",
              Sent("Destroy", [&] { return NET_DestroyPlaybackTaskEx(dwHandle, nTask); }));
    // the id is gone: the recorder's refusal comes back
    EXPECT_EQ(201, NET_StartPlaybackEx(dwHandle, nTask));
    EXPECT_EQ(201, NET_DestroyPlaybackTaskEx(dwHandle, nTask));
}

TEST_F(PlaybackRecorder, ControlRequestForms)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    const std::string strHead = "<PlayTaskVcrCtrlReq><TaskID>" + std::to_string(nTask) + "</TaskID><NvrChnID>1</NvrChnID>";
    struct TCase {
        TNetPlaybackVcrCtrl tCtrl;
        std::string strTail;
    } atCase[] = {
        {Vcr(nTask, 0), "<PlyReverse>false</PlyReverse><CtrlCmd><FrameMode>all</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 18, 1, "", 0, 2), "<PlyReverse>true</PlyReverse><CtrlCmd><FrameMode>intra</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 1, 0, "2023-07-03T08:00:04", 30000, 0),
         "<PlyReverse>false</PlyReverse><CtrlCmd><CmdType>normal</CmdType><SeekTime>2023-07-03T08:00:04</SeekTime>"
         "<FrameMode>all</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 16, 0, "", 30000, 4),
         "<PlyReverse>false</PlyReverse><CtrlCmd><CmdType>skipf</CmdType><SkipTime>30000</SkipTime><FrameMode>all"
         "</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 17, 0, "", -5, 3),
         "<PlyReverse>false</PlyReverse><CtrlCmd><CmdType>skipb</CmdType><SkipTime>-5</SkipTime><FrameMode>predicted"
         "</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 15, 0, "2023-07-03T08:00:04"),
         "<PlyReverse>false</PlyReverse><CtrlCmd><CmdType>drag</CmdType><SeekTime>2023-07-03T08:00:04</SeekTime>"
         "<FrameMode>all</FrameMode></CtrlCmd>"},
        {Vcr(nTask, 13), "<PlyReverse>false</PlyReverse><CtrlCmd><CmdType>16xslow</CmdType><FrameMode>all</FrameMode>"
                         "</CtrlCmd>"},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.strTail);
        EXPECT_EQ(strHead + t.strTail + "</PlayTaskVcrCtrlReq>",
                  Sent("VcrCtrl", [&] { return NET_PlaybackVcrCtrl(dwHandle, t.tCtrl); }));
    }
    EXPECT_EQ("<PlayTaskQueryProgReq><TaskID>" + std::to_string(nTask) + "</TaskID><NvrChnID>1</NvrChnID>"
              "</PlayTaskQueryProgReq>",
              Sent("QueryProg", [&] {
                  TNetPlaybackState tState;
                  return NET_QueryPlaybackProgress(dwHandle, nTask, 1, &tState);
              }));
    NET_DestroyPlaybackTaskEx(dwHandle, nTask);
}

// ---- answers and checks -----------------------------------------------------------------------------------

TEST_F(PlaybackRecorder, AnswerTables)
{
    const u32 dwHandle = Login();
    std::string str20;
    for (int i = 1; i <= 20; i++) {
        str20 += "<Chn chnid=\"" + std::to_string(i) + "\"/>";
    }
    const std::string strVideo = "<VideoList num=\"2\"><Video><SrcRtpPort>5000</SrcRtpPort><SrcRtcpPort>5001</SrcRtcpPort>"
                                 "</Video><Video><SrcRtpPort>5002</SrcRtpPort></Video></VideoList>";
    struct TCase {
        const char *pszName;
        std::string strInner;
        int nCreate;  // create (TaskID read)
        int nAdd;     // add (the same ChnList under its own root)
        s32 nChnNum;
    } atCase[] = {
        {"no ChnList", "", NET_OK, ERR_NET_PARSE_FAILED, 0},
        {"20 of 20", "<ChnList num=\"20\">" + str20 + "</ChnList>", NET_OK, NET_OK, 16},
        {"3 announced, 2 there", "<ChnList num=\"3\"><Chn chnid=\"1\"/><Chn chnid=\"2\"/></ChnList>",
         ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED, 3},
        {"count 0", "<ChnList num=\"0\"/>", NET_OK, NET_OK, 0},
        {"count by another name", "<ChnList size=\"1\"><Chn id=\"7\">" + strVideo + "</Chn></ChnList>", NET_OK, NET_OK,
         1},
        {"fewer Video", "<ChnList num=\"1\"><Chn chnid=\"7\"><VideoList num=\"2\"><Video/></VideoList></Chn></ChnList>",
         ERR_NET_PARSE_FAILED, ERR_NET_PARSE_FAILED, 1},
        {"video count over 4", "<ChnList num=\"1\"><Chn chnid=\"7\"><VideoList num=\"9\"><Video/><Video/><Video/><Video/>"
                               "</VideoList></Chn></ChnList>",
         NET_OK, NET_OK, 1},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kPb + "Create", std::string(kPbXml) + "<PlayTaskCreateResp><TaskID>77</TaskID>" + t.strInner +
                                   "</PlayTaskCreateResp>");
        Answer(kPb + "AddChn", std::string(kPbXml) + "<PlayTaskAddChnResp>" + t.strInner + "</PlayTaskAddChnResp>");
        s32 nTask = 5;
        TNetPlaybackTaskInfo tInfo;
        memset(&tInfo, 0x5A, sizeof(tInfo));
        EXPECT_EQ(t.nCreate, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
        EXPECT_EQ(77, nTask);
        EXPECT_EQ(t.nChnNum, tInfo.nChnNum);
        memset(&tInfo, 0x5A, sizeof(tInfo));
        EXPECT_EQ(t.nAdd, NET_AddPlaybackChnEx(dwHandle, 77, PbTask({PbChn(1)}), &tInfo));
    }
    // the ports of the one with another count name
    Answer(kPb + "AddChn", std::string(kPbXml) + "<PlayTaskAddChnResp>" + atCase[4].strInner + "</PlayTaskAddChnResp>");
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_AddPlaybackChnEx(dwHandle, 77, PbTask({PbChn(1)}), &tInfo));
    EXPECT_EQ(7, tInfo.atChn[0].nChnId);
    EXPECT_EQ(2, tInfo.atChn[0].nVideoNum);
    EXPECT_EQ(5001, tInfo.atChn[0].atVideo[0].wSrcRtcpPort);
    EXPECT_EQ(5002, tInfo.atChn[0].atVideo[1].wSrcRtpPort);
    EXPECT_EQ(0, tInfo.atChn[0].atVideo[1].wSrcRtcpPort);
    // a create answer without TaskID leaves the caller's value
    Answer(kPb + "Create", std::string(kPbXml) + "<PlayTaskCreateResp></PlayTaskCreateResp>");
    s32 nTask = 5;
    EXPECT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    EXPECT_EQ(5, nTask);

    struct TProg {
        const char *pszName;
        std::string strInner;
        int nRet;
        u32 eState;
        u64 qwMs;
    } atProg[] = {
        {"fraction", "<State>pause</State><Systime>2000-01-01T01:02:03.456</Systime><RtpTime>12</RtpTime>", NET_OK,
         PLAYBACKSTATE_PAUSE, 3723456u},
        {"unknown state", "<State>paused</State><Systime>2023-07-03T01:02:03.456 DST</Systime>", NET_OK, 0, 3723456u},
        {"every state word", "<State>chn_no_stream</State><Systime>2023-07-03T00:00:00.001</Systime>", NET_OK,
         PLAYBACKSTATE_CHN_NO_STREAM, 1u},
        {"no fraction", "<State>play</State><Systime>2023-07-03T01:02:03</Systime>", ERR_NET_PARSE_FAILED,
         PLAYBACKSTATE_PLAY, 0},
        {"no Systime", "<State>play</State>", ERR_NET_PARSE_FAILED, PLAYBACKSTATE_PLAY, 0},
        {"no State", "<Systime>2023-07-03T01:02:03.4</Systime>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const TProg &t : atProg) {
        SCOPED_TRACE(t.pszName);
        Answer(kPb + "QueryProg",
               std::string(kPbXml) + "<PlayTaskQueryProgResp>" + t.strInner + "</PlayTaskQueryProgResp>");
        TNetPlaybackState tState;
        memset(&tState, 0x5A, sizeof(tState));
        EXPECT_EQ(t.nRet, NET_QueryPlaybackProgress(dwHandle, 1, 1, &tState));
        EXPECT_EQ(t.eState, tState.ePlaybackState);
        EXPECT_EQ(t.qwMs, tState.qwSysTimeMs);
    }
}

TEST_F(PlaybackRecorder, ArgumentChecksSendNothing)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    TNetPlaybackTaskParam tMany = PbTask({PbChn(1)});
    tMany.nChnNum = 17;
    TNetPlaybackTaskParam tVideo = PbTask({PbChn(1, 5, 0)});
    TNetPlaybackTaskParam tAudio = PbTask({PbChn(1, 0, 5)});
    TNetEventCyclePlayback tAB = {-1, 1, "", "", 0};
    // before the session is looked up: an unknown handle changes nothing
    for (u32 dwH : {dwHandle, dwHandle + 1000}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePlaybackTaskEx(dwH, 6, 0, tMany, &nTask, &tInfo));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePlaybackTaskEx(dwH, 6, 0, tVideo, &nTask, &tInfo));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPlaybackChnEx(dwH, 1, tAudio, &tInfo));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPlaybackChnEx(dwH, 1, tMany, &tInfo));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePlaybackTaskEx(dwH, 6, 1, tMany, nullptr, &tInfo));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePlaybackTaskEx(dwH, 6, 1, tMany, &nTask, nullptr));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelPlaybackChnEx(dwH, 1, nullptr, 0));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryPlaybackProgress(dwH, 1, 1, nullptr));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartEventCyclePlayback(dwH, tAB));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StopEventCyclePlayback(dwH, -1, 1));
    }
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_StartPlaybackEx(dwHandle + 1000, 1));
    // the counts are not read with "more"
    EXPECT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, tMany, &nTask, &tInfo));
    // a recorder sends key frames by itself
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_PlaybackForceKeyFrame(dwHandle, nTask, 1));
    EXPECT_TRUE(s_pRec->Requests().empty());
    NET_DestroyPlaybackTaskEx(dwHandle, nTask);
}

// ---- a task on the recorder ---------------------------------------------------------------------------------

TEST_F(PlaybackRecorder, ProgressFollowsTheCommands)
{
    const u32 dwHandle = Login();
    Clock(0);
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    TNetPlaybackState tState;
    auto Progress = [&]() -> u64 {
        EXPECT_EQ(NET_OK, NET_QueryPlaybackProgress(dwHandle, nTask, 1, &tState));
        return tState.qwSysTimeMs;
    };
    // channel 1's recordings begin 2023-07-03 08:00:00 recorder time
    const u64 qwStart = 8 * 3600 * 1000u;
    EXPECT_EQ(qwStart, Progress());
    EXPECT_EQ(static_cast<u32>(PLAYBACKSTATE_NOTSTART), tState.ePlaybackState);
    ASSERT_EQ(NET_OK, NET_StartPlaybackEx(dwHandle, nTask));
    Clock(1500);
    EXPECT_EQ(qwStart + 1500, Progress());
    EXPECT_EQ(static_cast<u32>(PLAYBACKSTATE_PLAY), tState.ePlaybackState);
    EXPECT_STREQ("2023-07-03T08:00:01.500", tState.szSysTime);
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_2XFAST)));
    Clock(2500);
    EXPECT_EQ(qwStart + 3500, Progress());
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_PAUSE)));
    Clock(9000);
    EXPECT_EQ(qwStart + 3500, Progress());
    EXPECT_EQ(static_cast<u32>(PLAYBACKSTATE_PAUSE), tState.ePlaybackState);
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_DRAG, 0, "2023-07-03T08:10:00")));
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_NORMAL)));
    Clock(10000);
    EXPECT_EQ(qwStart + 600000 + 1000, Progress());
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_SKIPB, 0, "", 30000)));
    EXPECT_EQ(qwStart + 571000, Progress());
    // backwards at 1x
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_NORMAL, 1)));
    Clock(12000);
    EXPECT_EQ(qwStart + 569000, Progress());
    // an A-B section loops forwards
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, NET_PBCTRL_NORMAL, 0)));
    TNetEventCyclePlayback tAB = {nTask, 1, "2023-07-03T08:00:00", "2023-07-03T08:00:10", 0};
    ASSERT_EQ(NET_OK, NET_StartEventCyclePlayback(dwHandle, tAB));
    Clock(12000 + 25000);
    const u64 qwLooped = Progress();
    EXPECT_GE(qwLooped, qwStart);
    EXPECT_LT(qwLooped, qwStart + 10000);
    ASSERT_EQ(NET_OK, NET_StopEventCyclePlayback(dwHandle, nTask, 1));
    // past the end of the channel's recordings: over
    Clock(1e12);
    Progress();
    EXPECT_EQ(static_cast<u32>(PLAYBACKSTATE_OVER), tState.ePlaybackState);
    ASSERT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwHandle, nTask));
    EXPECT_EQ(201, NET_QueryPlaybackProgress(dwHandle, nTask, 1, &tState));
}

TEST_F(PlaybackRecorder, LogLinesOfTheTaskCalls)
{
    const u32 dwHandle = Login();
    const std::string strH = std::to_string(dwHandle);
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    const s32 nChn = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    ASSERT_EQ(NET_OK, NET_AddPlaybackChnEx(dwHandle, nTask, PbTask({PbChn(1)}), &tInfo));
    ASSERT_EQ(NET_OK, NET_StartPlaybackEx(dwHandle, nTask));
    ASSERT_EQ(NET_OK, NET_StopPlaybackEx(dwHandle, nTask, 1));
    ASSERT_EQ(NET_OK, NET_DelPlaybackChnEx(dwHandle, nTask, &nChn, 1));
    ASSERT_EQ(NET_OK, NET_PlaybackForceKeyFrame(dwHandle, nTask, 1));
    ASSERT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwHandle, Vcr(nTask, 1)));
    ASSERT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwHandle, nTask));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelPlaybackChnEx(dwHandle, nTask, nullptr, 1));
    const std::string strLog = testing::internal::GetCapturedStdout();
    for (const char *pszCall : {"NET_CreatePlaybackTaskEx", "NET_AddPlaybackChnEx", "NET_StartPlaybackEx",
                                "NET_StopPlaybackEx", "NET_DelPlaybackChnEx", "NET_DestroyPlaybackTaskEx"}) {
        EXPECT_THAT(strLog, HasSubstr(std::string("[") + pszCall + "] begin, dwHandle=" + strH)) << pszCall;
        EXPECT_THAT(strLog, HasSubstr(std::string("[") + pszCall + "] end, nRet=0")) << pszCall;
    }
    EXPECT_THAT(strLog, HasSubstr("[NET_PlaybackForceKeyFrame] begin, dwHandle=" + strH));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_PlaybackForceKeyFrame] end")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_PlaybackVcrCtrl]")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_DelPlaybackChnEx] end, nRet=6002")));
}

TEST_F(PlaybackRecorder, TaskOverHttps)
{
    const u32 dwHandle = Login(true);
    Clock(0);
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 0, PbTask({PbChn(2)}), &nTask, &tInfo));
    EXPECT_EQ(2, tInfo.atChn[0].nChnId);
    ASSERT_EQ(NET_OK, NET_StartPlaybackEx(dwHandle, nTask));
    Clock(700);
    TNetPlaybackState tState;
    ASSERT_EQ(NET_OK, NET_QueryPlaybackProgress(dwHandle, nTask, 2, &tState));
    EXPECT_STREQ("2023-07-03T08:00:02.700", tState.szSysTime);
    EXPECT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwHandle, nTask));
    EXPECT_EQ("https", s_pRec->Requests(kPb + "Destroy").at(0).value("listener", std::string("https")));
}

// ---- camera sessions ------------------------------------------------------------------------------------

TEST_F(PlaybackRecorder, CameraSessionTakesTheCameraPaths)
{
    const u32 dwCamera = CameraLogin();
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_StartPlaybackEx(dwCamera, 3));
    EXPECT_EQ(NET_OK, NET_StopPlaybackEx(dwCamera, 3, 1));
    EXPECT_TRUE(s_pRec->Requests().empty());

    s32 nPlay = 0;
    TNetPlaybackTaskInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    TNetPlaybackChnParam tChn = PbChn(1);
    tChn.dwRecFileId = 1;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwCamera, 6, 0, PbTask({tChn}), &nPlay, &tInfo));
    EXPECT_EQ(1, tInfo.atChn[0].nChnId);
    TNetPlaybackState tState;
    EXPECT_EQ(NET_OK, NET_QueryPlaybackProgress(dwCamera, nPlay, 1, &tState));
    EXPECT_EQ(NET_OK, NET_PlaybackVcrCtrl(dwCamera, Vcr(nPlay, NET_PBCTRL_PAUSE)));
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, NET_PlaybackVcrCtrl(dwCamera, Vcr(nPlay, NET_PBCTRL_FRAME)));
    EXPECT_EQ(NET_OK, NET_PlaybackForceKeyFrame(dwCamera, nPlay, 1));
    EXPECT_EQ(NET_OK, NET_DestroyPlaybackTaskEx(dwCamera, nPlay));
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", std::string()), Not(HasSubstr("/nvrcgi/"))) << tReq.dump();
    }
    for (const char *pszPath : {"/vxsapi/rec/1/recstartplay", "/vxsapi/rec/1/recplaystate", "/vxsapi/rec/1/recplayctrl"}) {
        EXPECT_FALSE(s_pRec->Requests(pszPath).empty()) << pszPath;
    }
    // the others send the recorder request all the same
    ASSERT_TRUE(s_pRec->ClearLog());
    NET_SetPlaybackSyncProp(dwCamera, nPlay, 1, 1);
    EXPECT_EQ(1u, s_pRec->Requests(kPb + "SetSyncProp").size());
}

// ---- playback addresses and record file information ------------------------------------------------------

TNetRtspPlaybackParam UrlParam(s32 nTask, s32 nChn, const char *pszStart, s32 nVideo = 1, s32 nAudio = 1)
{
    TNetRtspPlaybackParam t;
    memset(&t, 0, sizeof(t));
    t.nTaskId = nTask;
    t.nChnId = nChn;
    snprintf(t.szStartTime, sizeof(t.szStartTime), "%s", pszStart);
    snprintf(t.szEndTime, sizeof(t.szEndTime), "2023-07-03T08:00:10");
    t.nVideoNum = nVideo;
    t.nAudioNum = nAudio;
    for (int i = 0; i < NET_MAX_PLAYBACK_STREAM_NUM; i++) {
        t.anEncId[i] = i + 1;
        t.anSrcId[i] = 10 + i;
    }
    return t;
}

TEST_F(PlaybackRecorder, AddressRequestsAndAnswers)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    const std::string strHead = "<GetRtspUrlReplayReq><TaskID>" + std::to_string(nTask) + "</TaskID><NvrChnID>1</NvrChnID>";
    TNetRtspPlaybackUrl tUrl;
    const std::string strPath = "/nvrcgi/record/GetRtspUrlReplay";
    auto SentUrl = [&](const TNetRtspPlaybackParam &t, int nWant) {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, NET_GetRtspPlaybackUrl(dwHandle, t, &tUrl));
        return FlatRequest(Request(Only(strPath)));
    };
    // no video ids: no list at all; six: all six announced, four sent; only the times given
    EXPECT_EQ(strHead + "<StartTime>2023-07-03T08:00:02</StartTime><EndTime>2023-07-03T08:00:10</EndTime>"
                        "<AudioList num=\"1\"><SrcID>10</SrcID></AudioList></GetRtspUrlReplayReq>",
              SentUrl(UrlParam(nTask, 1, "2023-07-03T08:00:02", 0, 1), NET_OK));
    EXPECT_EQ(strHead + "<StartTime>2023-07-03T08:00:02</StartTime><EndTime>2023-07-03T08:00:10</EndTime>"
                        "<VideoList num=\"6\"><EncID>1</EncID><EncID>2</EncID><EncID>3</EncID><EncID>4</EncID></VideoList>"
                        "</GetRtspUrlReplayReq>",
              SentUrl(UrlParam(nTask, 1, "2023-07-03T08:00:02", 6, 0), NET_OK));
    // the recorder's address of the channel, passed on unchanged
    memset(&tUrl, 0x5A, sizeof(tUrl));
    ASSERT_EQ(NET_OK, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, "2023-07-03T08:00:02"), &tUrl));
    const int nRtspPort = s_pRec->GetState().value(nlohmann::json::json_pointer("/playback/rtsp_port"), 8554);
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(nRtspPort) + "/replay/task" + std::to_string(nTask) + "/chn1",
              std::string(tUrl.szRtspUrl));
    EXPECT_EQ(nRtspPort, tUrl.nPort);
    // a time without a recording, or a task the recorder does not know: its status code, the record as passed
    memset(&tUrl, 0x5A, sizeof(tUrl));
    EXPECT_EQ(201, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, "2023-07-04T08:00:00"), &tUrl));
    EXPECT_EQ(201, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask + 100, 1, "2023-07-03T08:00:02"), &tUrl));
    EXPECT_EQ(0x5A5A5A5A, tUrl.nPort);
    ASSERT_GT(s_pRec->Misbehave(strPath, "reset", {{"times", 1}}), 0);
    EXPECT_NE(NET_OK, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, "2023-07-03T08:00:02"), &tUrl));
    EXPECT_EQ(0x5A5A5A5A, tUrl.nPort);

    struct TCase {
        const char *pszName;
        std::string strBody;
        int nRet;
        size_t nUrlLen;
        s32 nPort;
    } atCase[] = {
        {"300 characters", "<GetRtspUrlReplayResp><RtspUrl>rtsp://" + std::string(293, 'a') + "</RtspUrl><Port>554</Port>"
                           "</GetRtspUrlReplayResp>",
         NET_OK, 255, 554},
        {"no children", "<GetRtspUrlReplayResp/>", NET_OK, 0, 0},
        {"no answer element", "<Other><RtspUrl>rtsp://x</RtspUrl></Other>", ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(strPath, std::string(kPbXml) + t.strBody);
        memset(&tUrl, 0x5A, sizeof(tUrl));
        EXPECT_EQ(t.nRet, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, ""), &tUrl));
        EXPECT_EQ(t.nUrlLen, strnlen(tUrl.szRtspUrl, sizeof(tUrl.szRtspUrl)));
        EXPECT_EQ(t.nPort, tUrl.nPort);
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, ""), nullptr));
    NET_DestroyPlaybackTaskEx(dwHandle, nTask);
}

// The address plays: ffprobe over RTSP/TCP sees the recording's own H.264 stream.
TEST_F(PlaybackRecorder, AddressPlaysTheRecordingOverRtsp)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    TNetRtspPlaybackUrl tUrl;
    ASSERT_EQ(NET_OK, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, "2023-07-03T08:00:02"), &tUrl));
    const int nPort = s_pRec->GetState().value(nlohmann::json::json_pointer("/playback/rtsp_port"), 0);
    ASSERT_GT(nPort, 0) << "the recorder's RTSP playback service is off (GStreamer RTSP server missing?)";
    const std::string strUrl = tUrl.szRtspUrl;
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(nPort) + "/replay/task" + std::to_string(nTask) + "/chn1", strUrl);
    EXPECT_EQ(nPort, tUrl.nPort);

    // bounded: the socket time-out, and the whole probe
    auto Probe = [](const std::string &strWhat, const char *pszRtsp) {
        return RunWithInput(std::string("timeout 90 ffprobe -v error ") + pszRtsp +
                                "-select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                                strWhat + "' 2>/dev/null",
                            "");
    };
    // the service asks for the recorder's credentials, as the client adds them
    const std::string strWithUser = "rtsp://admin:Demo%401234@" + strUrl.substr(7);
    EXPECT_EQ("", Probe(strUrl, "-rtsp_transport tcp -timeout 30000000 "));
    const std::string strServed = Probe(strWithUser, "-rtsp_transport tcp -timeout 30000000 ");
    const std::string strFile = Probe(s_pRec->Dir() + "/media/rec-1-ch1.mp4", "");
    EXPECT_EQ("h264,320,240\n", strFile);
    EXPECT_EQ(strFile, strServed);

    // a channel the task holds no section of plays nothing
    const std::string strOther = "rtsp://admin:Demo%401234@127.0.0.1:" + std::to_string(nPort) + "/replay/task" +
                                 std::to_string(nTask) + "/chn2";
    EXPECT_EQ("", Probe(strOther, "-rtsp_transport tcp -timeout 30000000 "));
    NET_DestroyPlaybackTaskEx(dwHandle, nTask);
}

// One RTSP request on a connection and the head of its answer (the DESCRIBE's body too), within 20 s.
std::string RtspAsk(int s, const std::string &strRequest)
{
    send(s, strRequest.data(), strRequest.size(), MSG_NOSIGNAL);
    std::string str;
    size_t nWant = std::string::npos;
    for (int i = 0; i < 200; i++) {
        const size_t nHead = str.find("\r\n\r\n");
        if (nHead != std::string::npos && nWant == std::string::npos) {
            std::smatch m;
            const std::string strHead = str.substr(0, nHead);
            nWant = nHead + 4 + (std::regex_search(strHead, m, std::regex("Content-Length: *(\\d+)", std::regex::icase))
                                     ? std::stoul(m[1].str())
                                     : 0);
        }
        if (nWant != std::string::npos && str.size() >= nWant) {
            return str.substr(0, nWant);
        }
        pollfd tFd{s, POLLIN, 0};
        if (poll(&tFd, 1, 100) <= 0) {
            continue;
        }
        char ach[4096];
        const ssize_t n = recv(s, ach, sizeof(ach), 0);
        if (n <= 0) {
            break;
        }
        str.append(ach, static_cast<size_t>(n));
    }
    return str;
}

// A playback address starts at the time it was asked for, not at the start of the recording: the
// answer to a player's PLAY (which asks for 0) names where it started, and only what lies after it
// arrives. Recording 1 of channel 1 runs from 08:00:00 for 12 s, a key frame each second.
TEST_F(PlaybackRecorder, AddressStartsAtTheAskedTime)
{
    const u32 dwHandle = Login();
    s32 nTask = 0;
    TNetPlaybackTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_CreatePlaybackTaskEx(dwHandle, 6, 1, PbTask({}), &nTask, &tInfo));
    TNetRtspPlaybackUrl tUrl;
    ASSERT_EQ(NET_OK, NET_GetRtspPlaybackUrl(dwHandle, UrlParam(nTask, 1, "2023-07-03T08:00:09"), &tUrl));
    ASSERT_GT(tUrl.nPort, 0) << "the recorder's RTSP service is off (GStreamer RTSP server missing?)";
    const std::string strUrl = tUrl.szRtspUrl;
    // the recorder's credential, as the client adds it
    const std::string strAuth = "Authorization: Basic YWRtaW46RGVtb0AxMjM0\r\n";  // admin:Demo@1234

    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_port = htons(static_cast<uint16_t>(tUrl.nPort));
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
    const std::string strSdp = RtspAsk(s, "DESCRIBE " + strUrl + " RTSP/1.0\r\nCSeq: 1\r\n" + strAuth +
                                              "Accept: application/sdp\r\n\r\n");
    ASSERT_THAT(strSdp, HasSubstr("RTSP/1.0 200")) << strSdp;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strSdp, m, std::regex("a=control:(stream=\\d+)"))) << strSdp;
    const std::string strSetup = RtspAsk(s, "SETUP " + strUrl + "/" + m[1].str() + " RTSP/1.0\r\nCSeq: 2\r\n" + strAuth +
                                         "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    ASSERT_TRUE(std::regex_search(strSetup, m, std::regex("Session: *([^;\\r]+)"))) << strSetup;
    const std::string strPlay = RtspAsk(s, "PLAY " + strUrl + " RTSP/1.0\r\nCSeq: 3\r\n" + strAuth +
                                        "Session: " + m[1].str() + "\r\nRange: npt=0.000-\r\n\r\n");
    close(s);
    EXPECT_THAT(strPlay, HasSubstr("RTSP/1.0 200")) << strPlay;
    ASSERT_TRUE(std::regex_search(strPlay, m, std::regex("Range: *npt=([0-9.]+)-"))) << strPlay;
    EXPECT_NEAR(9.0, std::stod(m[1].str()), 0.05) << strPlay;

    // a player gets the last three seconds: 75 pictures at 25 per second (bounded: the probe, its socket)
    const std::string strCount = RunWithInput("timeout 90 ffprobe -v error -rtsp_transport tcp -timeout 30000000 "
                                              "-select_streams v:0 -count_packets -show_entries stream=nb_read_packets "
                                              "-of csv=p=0 'rtsp://admin:Demo%401234@" + strUrl.substr(7) + "' 2>/dev/null",
                                              "");
    EXPECT_EQ("75\n", strCount);
    NET_DestroyPlaybackTaskEx(dwHandle, nTask);
}

TEST_F(PlaybackRecorder, RecordFileInformation)
{
    const u32 dwHandle = Login();
    const std::string strPath = "/nvrcgi/echo/ReplayStream/GetRecFileInfo";
    TNetRecFileInfo tInfo;
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetRecFileInfo(dwHandle, "/record/rec-3-ch2.mp4", &tInfo));
    EXPECT_EQ("<GetRecFileInfoReq><RecFullName>/record/rec-3-ch2.mp4</RecFullName></GetRecFileInfoReq>",
              FlatRequest(Request(Only(strPath))));
    EXPECT_STREQ("/record/rec-3-ch2.mp4", tInfo.szRecFullName);
    EXPECT_EQ(static_cast<u32>(NET_RECMEDIA_H264), tInfo.eMediaType);
    EXPECT_EQ(1689327000u, tInfo.qwStartTime);  // 2023-07-14 09:30:00 UTC, read as a number
    // the served file's own size and length
    const std::string strFile = s_pRec->Dir() + "/media/rec-3-ch2.mp4";
    EXPECT_EQ(std::to_string(tInfo.qwTotalSize) + "\n", RunWithInput("stat -c %s '" + strFile + "'", ""));
    const double dProbe =
        atof(RunWithInput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + strFile + "'", "").c_str());
    EXPECT_EQ(static_cast<s32>(dProbe * 1000 + 0.5), tInfo.nDuration);
    EXPECT_EQ(201, NET_GetRecFileInfo(dwHandle, "/record/rec-99-ch2.mp4", &tInfo));

    struct TCase {
        const char *pszType;
        u32 eType;
    } atCase[] = {{"H265", NET_RECMEDIA_H265}, {"MPEG4", NET_RECMEDIA_MPEG4}, {"h264", 0}, {"unknown", 0}, {"", 0}};
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszType);
        Answer(strPath, std::string(kPbXml) + "<GetRecFileInfoResp><TotalSize>18446744073709551615</TotalSize>"
                                              "<StartTime>2023</StartTime><MediaType>" +
                            t.pszType + "</MediaType></GetRecFileInfoResp>");
        memset(&tInfo, 0x5A, sizeof(tInfo));
        ASSERT_EQ(NET_OK, NET_GetRecFileInfo(dwHandle, "x", &tInfo));
        EXPECT_EQ(t.eType, tInfo.eMediaType);
        EXPECT_EQ(2023u, tInfo.qwStartTime);
        EXPECT_EQ(18446744073709551615ull, tInfo.qwTotalSize);
        EXPECT_EQ(0, tInfo.nDuration);
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecFileInfo(dwHandle, "", &tInfo));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecFileInfo(dwHandle, nullptr, &tInfo));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecFileInfo(dwHandle, "x", nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(PlaybackRecorder, CameraAddressFromTheCameraFileInfoFromTheRecorderRequest)
{
    const u32 dwCamera = CameraLogin();
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetRtspPlaybackUrl tUrl;
    memset(&tUrl, 0, sizeof(tUrl));
    TNetRtspPlaybackParam tParam = UrlParam(1, 1, "2023-07-03T08:00:02");
    tParam.dwRecFileId = 1;
    EXPECT_EQ(NET_OK, NET_GetRtspPlaybackUrl(dwCamera, tParam, &tUrl));
    EXPECT_THAT(tUrl.szRtspUrl, HasSubstr("rtsp://"));
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", std::string()), Not(HasSubstr("/nvrcgi/"))) << tReq.dump();
    }
    TNetRecFileInfo tInfo;
    NET_GetRecFileInfo(dwCamera, "/record/rec-1-ch1.mp4", &tInfo);
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/echo/ReplayStream/GetRecFileInfo").size());
}

// ---- playback on the recorder's monitor outputs -------------------------------------------------------------

std::unique_ptr<TNetReplayWndList> WndList(int nNum)
{
    std::unique_ptr<TNetReplayWndList> p(new TNetReplayWndList());
    memset(p.get(), 0, sizeof(*p));
    p->nNum = nNum;
    for (int i = 0; i < NET_MAX_REPLAY_WND_NUM; i++) {
        TNetReplayWndParam &t = p->atWnd[i];
        t.nWndId = i + 1;
        t.nChnId = i % 16 + 1;
        snprintf(t.szStartTime, sizeof(t.szStartTime), "2023-07-03T08:00:00");
        snprintf(t.szResEndTime, sizeof(t.szResEndTime), "2023-07-03T08:00:12");
        snprintf(t.szUri, sizeof(t.szUri), "/record/rec-%d.mp4", i + 1);
    }
    return p;
}

TEST_F(PlaybackRecorder, MonitorOutputTask)
{
    const u32 dwHandle = Login();
    const std::string strR = "/nvrcgi/echo/ReplayStream/";
    s32 nTask = -1;
    EXPECT_EQ("<CreateTaskReq><PBType>by_file</PBType></CreateTaskReq>",
              FlatRequest(Request(([&] {
                  EXPECT_TRUE(s_pRec->ClearLog());
                  EXPECT_EQ(NET_OK, NET_CreatePlaybackTask(dwHandle, 7, &nTask));
                  return Only(strR + "CreateTask");
              })())));
    ASSERT_GT(nTask, 0);
    const std::string strTask = "<TaskID>" + std::to_string(nTask) + "</TaskID>";
    std::unique_ptr<TNetReplayWndList> pList = WndList(2);
    pList->atWnd[1].szUri[0] = '\0';

    // the output in the path; a window without a Uri has none
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_VGA1, nTask, *pList));
    EXPECT_EQ("<StartReplayReq>" + strTask + "<WindowDecParamList num=\"2\"><WindowDecParam id=\"1\"><NvrChnID>1"
              "</NvrChnID><StartTime>2023-07-03T08:00:00</StartTime><ResEndTime>2023-07-03T08:00:12</ResEndTime><Uri>"
              "/record/rec-1.mp4</Uri></WindowDecParam><WindowDecParam id=\"2\"><NvrChnID>2</NvrChnID><StartTime>"
              "2023-07-03T08:00:00</StartTime><ResEndTime>2023-07-03T08:00:12</ResEndTime></WindowDecParam>"
              "</WindowDecParamList></StartReplayReq>",
              FlatRequest(Request(Only(strR + "Start/VGA/1"))));
    ASSERT_EQ(NET_OK, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_CVBS1, nTask, *pList));
    EXPECT_EQ(1u, s_pRec->Requests(strR + "Start/CVBS/1").size());
    // stop names the windows alone; add sends neither window id nor Uri
    ASSERT_TRUE(s_pRec->ClearLog());
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_StopPlayback(dwHandle, NET_REPLAY_OUT_HDMI2, nTask, *pList));
    EXPECT_EQ("<StopReplayReq>" + strTask + "<WindowIDList num=\"2\"><WindowDecParam id=\"1\"><NvrChnID>1</NvrChnID>"
              "</WindowDecParam><WindowDecParam id=\"2\"><NvrChnID>2</NvrChnID></WindowDecParam></WindowIDList>"
              "</StopReplayReq>",
              FlatRequest(Request(Only(strR + "Stop/HDMI/2"))));
    ASSERT_EQ(NET_OK, NET_AddPlaybackChn(dwHandle, nTask, *pList));
    EXPECT_EQ("<AddReplayChnReq>" + strTask + "<ChnList num=\"2\"><Chn chnid=\"1\"><StartTime>2023-07-03T08:00:00"
              "</StartTime><ResEndTime>2023-07-03T08:00:12</ResEndTime></Chn><Chn chnid=\"2\"><StartTime>"
              "2023-07-03T08:00:00</StartTime><ResEndTime>2023-07-03T08:00:12</ResEndTime></Chn></ChnList>"
              "</AddReplayChnReq>",
              FlatRequest(Request(Only(strR + "AddChn"))));
    ASSERT_EQ(NET_OK, NET_DelPlaybackChn(dwHandle, nTask, *pList));
    EXPECT_EQ("<DelReplayChnReq>" + strTask + "<ChnList num=\"2\"><Chn chnid=\"1\"/><Chn chnid=\"2\"/></ChnList>"
              "</DelReplayChnReq>",
              FlatRequest(Request(Only(strR + "DelChn"))));
    // the checks: nothing sent, but the begin lines of stop and delete are written
    ASSERT_TRUE(s_pRec->ClearLog());
    std::unique_ptr<TNetReplayWndList> pNone = WndList(0);
    std::unique_ptr<TNetReplayWndList> pMany = WndList(33);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StopPlayback(dwHandle, NET_REPLAY_OUT_VGA1, nTask, *pNone));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelPlaybackChn(dwHandle, nTask, *pNone));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_VGA1, nTask, *pNone));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPlaybackChn(dwHandle, nTask, *pNone));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartPlayback(dwHandle, 8, nTask, *pList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StopPlayback(dwHandle, 3, nTask, *pList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreatePlaybackTask(dwHandle, 6, nullptr));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_HDMI1, nTask, *pMany));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_DelPlaybackChn(dwHandle, nTask, *pMany));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // 32 windows go whole
    std::unique_ptr<TNetReplayWndList> pAll = WndList(32);
    ASSERT_EQ(NET_OK, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_HDMI1, nTask, *pAll));
    EXPECT_EQ("32\n", RunWithInput("xmllint --xpath 'count(//WindowDecParam)' - 2>/dev/null",
                                   Request(Only(strR + "Start/HDMI/1"))));
    // destroy: the id in the path, an envelope without a request element; a second time the recorder refuses
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_DestroyPlaybackTask(dwHandle, nTask));
    EXPECT_EQ("", Request(Only(strR + "DestoryTask/" + std::to_string(nTask))));
    EXPECT_EQ(201, NET_DestroyPlaybackTask(dwHandle, nTask));
    EXPECT_EQ(201, NET_StartPlayback(dwHandle, NET_REPLAY_OUT_VGA1, nTask, *pList));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_StopPlayback] end, nRet=0"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DelPlaybackChn] end, nRet=0"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DestroyPlaybackTask] end, nRet=0"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DestroyPlaybackTask] end, nRet=201"));
    EXPECT_THAT(strLog, Not(HasSubstr("end, nRet=6002")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_StartPlayback]")));
    size_t nBegins = 0;
    for (size_t n = strLog.find("[NET_StopPlayback] begin"); n != std::string::npos;
         n = strLog.find("[NET_StopPlayback] begin", n + 1)) {
        nBegins++;
    }
    EXPECT_EQ(3u, nBegins);  // also on the refused calls

    // create answers: no TaskID gives 0, no answer element 6003
    Answer(strR + "CreateTask", std::string(kPbXml) + "<CreateTaskResp/>");
    nTask = 9;
    EXPECT_EQ(NET_OK, NET_CreatePlaybackTask(dwHandle, 0, &nTask));
    EXPECT_EQ(0, nTask);
    Answer(strR + "CreateTask", std::string(kPbXml) + "<Other><TaskID>4</TaskID></Other>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_CreatePlaybackTask(dwHandle, 0, &nTask));

    // a camera session posts the recorder requests all the same
    const u32 dwCamera = CameraLogin();
    ASSERT_TRUE(s_pRec->ClearLog());
    NET_CreatePlaybackTask(dwCamera, 6, &nTask);
    NET_DestroyPlaybackTask(dwCamera, 3);
    EXPECT_EQ(1u, s_pRec->Requests(strR + "CreateTask").size());
    EXPECT_EQ(1u, s_pRec->Requests(strR + "DestoryTask/3").size());
}

}  // namespace
