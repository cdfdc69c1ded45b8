// Playback on a camera against the demo recorder in camera mode: start, address, key frame,
// control codes, progress and stop, with the requests as the camera received them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "camera/ipcplayback.h"
#include "camera_recsim_fixture.h"

namespace {

// Takes a playback on the camera through its whole life and checks the results, the requests and,
// in the last test, the media itself on loopback sockets. Task() and Ctrl() build the parameters,
// and Start() yields the playback id that the later calls need. The order is start, then the key
// frame call that also starts the stream, then control and progress, and last the stop, after
// which the id is unknown to the camera. As the recorder logs what it receives, tests empty the
// log with Take() before the call they look at.
class CameraPlayback : public CCameraRecSimTest {
protected:
    static TNetPlaybackTaskParam Task()
    {
        TNetPlaybackTaskParam tParam;
        memset(&tParam, 0, sizeof(tParam));
        tParam.nChnNum = 1;
        TNetPlaybackChnParam &tChn = tParam.atChn[0];
        // Channel 4 is not sent: the requests go to channel 1, and the answer is expected to name
        // channel 1 as well.
        tChn.nChnId = 4;
        tChn.dwRecFileId = 31;
        strcpy(tChn.szStartTime, "2014-08-08T09:55:00");
        // The end of the wanted span goes nowhere. The start request carries the recording's start
        // and end as starttime and endtime, and of the wanted span just the start, as playtime.
        strcpy(tChn.szEndTime, "2014-08-08T09:59:00");
        strcpy(tChn.szResStartTime, "2014-08-08T09:51:12");
        // A full field without its terminator goes as its 31 characters.
        memcpy(tChn.szResEndTime, "2014-08-08T10:01:12+abcdefghijklmnop", sizeof(tChn.szResEndTime));
        // inet_addr gives the address in network byte order, which is the order this field takes;
        // the request shows it as dotted text again.
        tChn.dwDstIpv4 = inet_addr("192.168.1.10");
        tChn.nVideoNum = 1;
        // RTP port, RTCP port and payload type. The two ports appear in the start request, the
        // payload type does not.
        tChn.atVideo[0] = {6000, 6001, 96};
        tChn.nAudioNum = 1;
        tChn.atAudio[0] = {6002, 6003, 8};
        return tParam;
    }

    // A started playback's id.
    static s32 Start(const TNetHandleInfo &tHandle)
    {
        // Stays -1 if the start fails. The check below is not fatal, because this method has to
        // return a value.
        s32 nTask = -1;
        TNetPlaybackTaskInfo tInfo{};
        EXPECT_EQ(NET_OK, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, &tInfo));
        return nTask;
    }

    static TNetPlaybackVcrCtrl Ctrl(s32 nTask, u32 eCmd, const char *pszSeek = "")
    {
        TNetPlaybackVcrCtrl tCtrl;
        memset(&tCtrl, 0, sizeof(tCtrl));
        tCtrl.nTaskId = nTask;
        tCtrl.nChnId = 4;
        // The direction, the frame mode, the skip time and the channel are set to values other
        // than zero although no request carries them, so a control request that began to send one
        // would differ from the expected text.
        tCtrl.bPlyReverse = 1;
        tCtrl.eCtrlCmd = eCmd;
        tCtrl.eFrameMode = 2;
        strcpy(tCtrl.szSeekTime, pszSeek);
        tCtrl.nSkipTime = 30000;
        return tCtrl;
    }
};

TEST_F(CameraPlayback, StartNamesTheFirstChannelAndGivesItsPorts)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    s32 nTask = -1;
    TNetPlaybackTaskInfo tInfo;
    // The pattern shows which fields the call leaves alone; the two counts are expected to keep it
    // as 0x5A5A5A5A.
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, &tInfo));
    EXPECT_GT(nTask, 0);
    EXPECT_EQ(1, tInfo.atChn[0].nChnId);
    // the camera names its RTCP source ports (its own free pairs); the RTP ports are one below
    const TNetPlaybackChnInfo &tChnInfo = tInfo.atChn[0];
    // The camera picks these ports itself, so only their relation can be checked and not their
    // numbers.
    EXPECT_GT(tChnInfo.atVideo[0].wSrcRtpPort, 0);
    EXPECT_EQ(tChnInfo.atVideo[0].wSrcRtpPort + 1, tChnInfo.atVideo[0].wSrcRtcpPort);
    EXPECT_GT(tChnInfo.atAudio[0].wSrcRtpPort, 0);
    EXPECT_EQ(tChnInfo.atAudio[0].wSrcRtpPort + 1, tChnInfo.atAudio[0].wSrcRtcpPort);
    EXPECT_NE(tChnInfo.atVideo[0].wSrcRtcpPort, tChnInfo.atAudio[0].wSrcRtcpPort);
    EXPECT_EQ(0x5A5A5A5A, tInfo.nChnNum); // no counts are written
    EXPECT_EQ(0x5A5A5A5A, tInfo.atChn[0].nVideoNum);
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//rec//1//recstartplay HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("recplayparam") +
                  "\t\t<desip>192.168.1.10</desip>\n\t\t<rtpvideoport>6000</rtpvideoport>\n"
                  "\t\t<rtcpvideoport>6001</rtcpvideoport>\n\t\t<rtpaudioport>6002</rtpaudioport>\n"
                  "\t\t<rtcpaudioport>6003</rtcpaudioport>\n\t\t<starttime>2014-08-08T09:51:12</starttime>\n"
                  "\t\t<endtime>2014-08-08T10:01:12+abcdefghijk</endtime>\n"
                  "\t\t<playtime>2014-08-08T09:55:00</playtime>\n\t\t<id>31</id>\n"
                  "\t\t<isstartstream>false</isstartstream>\n\t</recplayparam>\n",
              Param(vReqs[0]));

    const char kStart[] = "/vxsapi/rec/1/recstartplay";
    // An answer with an id but without ports is accepted, and the id is taken from it.
    AnswerOnce(kStart, "<recplayinfo><playid>9</playid></recplayinfo>");
    ASSERT_EQ(NET_OK, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, &tInfo));
    EXPECT_EQ(9, nTask);
    // The RTP port is the named RTCP port less one in 16 bits, so 0 wraps to 65535. A caller sees
    // this value, and not 0, when the camera named no port.
    EXPECT_EQ(65535, tInfo.atChn[0].atVideo[0].wSrcRtpPort); // no port named: 0 less one
    AnswerOnce(kStart, "<recplay><playid>9</playid></recplay>");
    // A value the camera did not give, to show that an answer with the wrong outer element leaves
    // the caller's id alone.
    nTask = 77;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, &tInfo));
    EXPECT_EQ(77, nTask);
    CodeOnce(kStart, 210);
    EXPECT_EQ(210, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, &tInfo));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_CreatePlaybackTaskEx(tHandle, Task(), nullptr, &tInfo));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_CreatePlaybackTaskEx(tHandle, Task(), &nTask, nullptr));
}

TEST_F(CameraPlayback, AddressOfThePlayback)
{
    const TNetHandleInfo tHandle = Login();
    const s32 nTask = Start(tHandle);
    Take();
    TNetRtspPlaybackParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nTaskId = nTask;
    tParam.nChnId = 4;
    tParam.dwRecFileId = 31;
    strcpy(tParam.szStartTime, "2014-08-08T09:55:00");
    strcpy(tParam.szEndTime, "2014-08-08T09:59:00");
    strcpy(tParam.szResStartTime, "2014-08-08T09:51:12");
    strcpy(tParam.szResEndTime, "2014-08-08T10:01:12");
    tParam.nVideoNum = 1;
    // The 2 in the low bits is what the camera gets as the encoder, at the end of the rtspinfo
    // path, and it is in the address too; the id as a whole, 65538, is not sent.
    tParam.anEncId[0] = 0x10002;
    TNetRtspPlaybackUrl tUrl;
    memset(&tUrl, 0x5A, sizeof(tUrl));
    ASSERT_EQ(NET_OK, IPC_GetRtspPlaybackUrl(tHandle, tParam, &tUrl));
    // A recorder without an RTSP port of its own reports 0, and then the standard port 554 is
    // expected in the address.
    const int nRtsp = s_pRec->RtspPort() ? s_pRec->RtspPort() : 554;
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(nRtsp) + "/video1/2/audio1/play" + std::to_string(nTask),
              tUrl.szRtspUrl);
    EXPECT_EQ(nRtsp, tUrl.nPort);
    auto vReqs = Take();
    // Two requests in a fixed order: the audio source list has to come first, because its result
    // decides whether the second one carries an audioportlist.
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST /vxsapi/audio/enc/sourcelist HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("POST //vxsapi//video//1//rtspinfo//2 HTTP/1.1", vReqs[1]["request_line"]);
    // This part is the same with and without audio. As in the start request, the recording's times
    // are the span and the wanted start is playtime.
    const std::string strTail = "\t\t<playid>" + std::to_string(nTask) +
                                "</playid>\n\t\t<starttime>2014-08-08T09:51:12</starttime>\n"
                                "\t\t<endtime>2014-08-08T10:01:12</endtime>\n\t\t<playtime>2014-08-08T09:55:00</playtime>\n"
                                "\t\t<fileid>31</fileid>\n\t</videortspparam>\n";
    EXPECT_EQ("\t<videortspparam>\n\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>1</chnid>\n\t\t</audioportlist>\n" +
                  strTail,
              Param(vReqs[1]));

    // Without a source list the same request goes without audio.
    CodeOnce("/vxsapi/audio/enc/sourcelist", 210);
    // A refused source list is not an error of the call: it costs the audio part of the request
    // and nothing else.
    ASSERT_EQ(NET_OK, IPC_GetRtspPlaybackUrl(tHandle, tParam, &tUrl));
    vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("\t<videortspparam>\n" + strTail, Param(vReqs[1]));
    AnswerOnce("/vxsapi/video/1/rtspinfo/2", "<videortspinfo><url></url></videortspinfo>");
    // Filled again, since the successful calls wrote a port; the pattern must survive an answer
    // whose url is empty.
    memset(&tUrl, 0x5A, sizeof(tUrl));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetRtspPlaybackUrl(tHandle, tParam, &tUrl));
    EXPECT_EQ(0x5A5A5A5A, tUrl.nPort);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetRtspPlaybackUrl(tHandle, tParam, nullptr));
}

TEST_F(CameraPlayback, ControlCodesBecomeTheCameraRequests)
{
    const TNetHandleInfo tHandle = Login();
    const s32 nTask = Start(tHandle);
    // The time expected with every command sent except the seek. The control structure does not
    // carry it, as its seek time is empty in those cases.
    const char *const kFixed = "2014-08-08T09:51:12";
    const struct {
        u32 eCmd;
        const char *pszSeek;
        const char *pszCtrl; // null: nothing sent, ERR_NET_HANDLE_NOT_IPC
        const char *pszRate;
        // Three meanings: null expects the fixed time, an empty text expects an empty time
        // element, and other text is expected as it stands. A seek without a time is therefore
        // still sent, with nothing in it.
        const char *pszTimeLine;
    } atCase[] = {
        {1, "", "rate", "rate1", nullptr},      {2, "", "pause", "rate_1", nullptr},
        {3, "", "continue", "rate_1", nullptr}, {4, "", "rate", "rate2", nullptr},
        {5, "", "rate", "rate4", nullptr},      {6, "", "rate", "rate8", nullptr},
        {7, "", "rate", "rate16", nullptr},     {8, "", "rate", "rate1", nullptr},
        {9, "", "rate", "rate1", nullptr},      {10, "", "rate", "rate1_2", nullptr},
        {11, "", "rate", "rate1_4", nullptr},   {12, "", "rate", "rate1_8", nullptr},
        {13, "", "rate", "rate1", nullptr},     {15, "2014-08-08T09:58:00", "pos", "rate1", "2014-08-08T09:58:00"},
        {15, "", "pos", "rate1", ""},           {14, "", nullptr, nullptr, nullptr},
        {16, "", nullptr, nullptr, nullptr},    {17, "", nullptr, nullptr, nullptr},
        {0, "", nullptr, nullptr, nullptr},     {99, "", nullptr, nullptr, nullptr},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.eCmd);
        // Empties the log first, so that an empty log after an unsupported code proves that this
        // code sent nothing.
        Take();
        const s32 nRet = IPC_PlaybackVcrCtrl(tHandle, Ctrl(nTask, t.eCmd, t.pszSeek));
        const auto vReqs = Take();
        if (t.pszCtrl == nullptr) {
            // Codes without a camera counterpart, such as 14, 16 or 99, are refused by the client
            // itself; the camera is not asked.
            EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, nRet);
            EXPECT_TRUE(vReqs.empty());
            continue;
        }
        EXPECT_EQ(NET_OK, nRet);
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//rec//1//recplayctrl HTTP/1.1", vReqs[0]["request_line"]);
        // Picks the time line by the three meanings of pszTimeLine. Null has to be tested first,
        // because the second test reads the first character.
        const std::string strTime = t.pszTimeLine == nullptr ? std::string("\t\t<time>") + kFixed + "</time>\n"
                                    : t.pszTimeLine[0] == '\0'
                                        ? std::string("\t\t<time/>\n")
                                        : std::string("\t\t<time>") + t.pszTimeLine + "</time>\n";
        EXPECT_EQ(Open("recplayctrlparam") + "\t\t<playid>" + std::to_string(nTask) + "</playid>\n\t\t<ctrltype>" +
                      t.pszCtrl + "</ctrltype>\n\t\t<rate>" + t.pszRate + "</rate>\n" + strTime +
                      "\t</recplayctrlparam>\n",
                  Param(vReqs[0]));
    }
    // The answer is not read beyond its status.
    CodeOnce("/vxsapi/rec/1/recplayctrl", 201);
    EXPECT_EQ(201, IPC_PlaybackVcrCtrl(tHandle, Ctrl(nTask, 1)));
}

TEST_F(CameraPlayback, ProgressPauseAndStop)
{
    const TNetHandleInfo tHandle = Login();
    const s32 nTask = Start(tHandle);
    Take();
    TNetPlaybackState tState;
    memset(&tState, 0, sizeof(tState));
    // Set beforehand to show that the progress call does not touch the RTP time.
    tState.nRtpTime = 1234;
    ASSERT_EQ(NET_OK, IPC_QueryPlaybackProgress(tHandle, nTask, &tState));
    EXPECT_EQ(static_cast<u32>(PLAYBACKSTATE_PLAY), tState.ePlaybackState);
    // This is 09:51:12 as milliseconds of the day: 9 * 3600 + 51 * 60 + 12 = 35472 seconds. It is
    // the start of the recording, while the text beside it gives the position, 09:55:00.
    EXPECT_EQ(35472000u, tState.qwSysTimeMs);
    EXPECT_STREQ("2014-08-08T09:55:00", tState.szSysTime);
    EXPECT_EQ(1234, tState.nRtpTime);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//rec//1//recplaystate HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("recplaystateparam") + "\t\t<playid>" + std::to_string(nTask) + "</playid>\n\t</recplaystateparam>\n",
              Param(vReqs[0]));

    // Paused: the state stays as the caller had it, the time is written.
    ASSERT_EQ(NET_OK, IPC_PlaybackVcrCtrl(tHandle, Ctrl(nTask, NET_PBCTRL_DRAG, "2014-08-08T09:58:00")));
    // The seek above has to come before the pause: the position then rests at 09:58:00 and can be
    // compared exactly.
    ASSERT_EQ(NET_OK, IPC_PlaybackVcrCtrl(tHandle, Ctrl(nTask, NET_PBCTRL_PAUSE)));
    tState.ePlaybackState = 9;
    // More than 32 bits are set, so a write of the low half alone would leave the upper bits
    // behind and fail the check below.
    tState.qwSysTimeMs = 0xFFFFFFFFFFFFull;
    ASSERT_EQ(NET_OK, IPC_QueryPlaybackProgress(tHandle, nTask, &tState));
    EXPECT_EQ(9u, tState.ePlaybackState);
    // Unchanged by the seek: the number still gives the recording's start, and only the text has
    // moved to 09:58:00.
    EXPECT_EQ(35472000u, tState.qwSysTimeMs);
    EXPECT_STREQ("2014-08-08T09:58:00", tState.szSysTime);

    Take();
    // The stop has no path of its own. It is a control request of type stop and, unlike the other
    // control requests, has no time element.
    ASSERT_EQ(NET_OK, IPC_DestroyPlaybackTaskEx(tHandle, nTask));
    vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//rec//1//recplayctrl HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("recplayctrlparam") + "\t\t<playid>" + std::to_string(nTask) +
                  "</playid>\n\t\t<ctrltype>stop</ctrltype>\n\t\t<rate>rate1</rate>\n\t</recplayctrlparam>\n",
              Param(vReqs[0]));
    // The 201 comes from the camera, which shows that the stop really ended the playback there.
    EXPECT_EQ(201, IPC_QueryPlaybackProgress(tHandle, nTask, &tState)); // the camera knows it no more
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_QueryPlaybackProgress(tHandle, nTask, nullptr));
}

TEST_F(CameraPlayback, ProgressAnswers)
{
    const TNetHandleInfo tHandle = Login();
    // The state word is compared whole and with its case: neither Running nor running12345 is
    // taken, and the state keeps its 9. A time or timestamp that is not in the answer is written
    // as empty or 0. The largest 32-bit timestamp, 4294967295, stays positive. The wrong outer
    // element fails and writes nothing.
    const struct {
        const char *pszAnswer;
        s32 nRet;
        u32 eState;
        u64 qwMs;
        const char *pszTime;
    } atCase[] = {
        {"<recplaystateinfo><state>over</state><time>t</time><timestamp>5</timestamp></recplaystateinfo>", NET_OK,
         PLAYBACKSTATE_OVER, 5, "t"},
        {"<recplaystateinfo><state>Running</state></recplaystateinfo>", NET_OK, 9, 0, ""},
        {"<recplaystateinfo><state>running12345</state><timestamp>4294967295</timestamp></recplaystateinfo>", NET_OK,
         9, 4294967295u, ""},
        {"<recplaystate><state>over</state></recplaystate>", ERR_NET_PARSE_FAILED, 9, 77, "old"},
    };
    for (const auto &t : atCase) {
        AnswerOnce("/vxsapi/rec/1/recplaystate", t.pszAnswer);
        TNetPlaybackState tState;
        memset(&tState, 0, sizeof(tState));
        // These three values stand for what the caller had before, and differ from anything the
        // first three answers bring.
        tState.ePlaybackState = 9;
        tState.qwSysTimeMs = 77;
        strcpy(tState.szSysTime, "old");
        // The id need not belong to a started playback, as the arranged answer is given in any
        // case.
        EXPECT_EQ(t.nRet, IPC_QueryPlaybackProgress(tHandle, 1, &tState)) << t.pszAnswer;
        EXPECT_EQ(t.eState, tState.ePlaybackState) << t.pszAnswer;
        EXPECT_EQ(t.qwMs, tState.qwSysTimeMs) << t.pszAnswer;
        EXPECT_STREQ(t.pszTime, tState.szSysTime) << t.pszAnswer;
    }
}

TEST_F(CameraPlayback, KeyFrameThenStreamStartAndDownloadSpeed)
{
    const TNetHandleInfo tHandle = Login();
    const s32 nTask = Start(tHandle);
    Take();
    // A refused key frame does not stop the stream start, whose result counts.
    CodeOnce("/vxsapi/video/keyframequr", 210);
    ASSERT_EQ(NET_OK, IPC_PlaybackForceKeyFrame(tHandle, nTask));
    auto vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//video//keyframequr HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_NE(std::string::npos, Param(vReqs[0]).find("<direct>"));
    EXPECT_EQ("POST //vxsapi//rec//startstream HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ(Open("startstreamparam") + "\t\t<playid>" + std::to_string(nTask) + "</playid>\n\t</startstreamparam>\n",
              Param(vReqs[1]));
    // The camera does not know this id, and its 201 reaches the caller through the stream start.
    EXPECT_EQ(201, IPC_PlaybackForceKeyFrame(tHandle, nTask + 1000));

    Take();
    ASSERT_EQ(NET_OK, IPC_RecDownloadPrepare(tHandle));
    vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//rec//1//downloadspeed HTTP/1.1", vReqs[0]["request_line"]);
    // The request has no parameter, but it still has to be sent under the login session.
    EXPECT_EQ("session", vReqs[0]["auth"]["result"]);
    EXPECT_EQ("", Param(vReqs[0]));
}

// A UDP socket on a free loopback port; closes with the test.
struct CUdpPort {
    int nFd = socket(AF_INET, SOCK_DGRAM, 0);
    // Stays 0 when the bind or the lookup of the port fails.
    u16 wPort = 0;
    CUdpPort()
    {
        sockaddr_in tAddr{};
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLen = sizeof(tAddr);
        // The port in the address is 0, so the system picks a free one at the bind. Only after
        // that can getsockname read it back.
        if (bind(nFd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) == 0 &&
            getsockname(nFd, reinterpret_cast<sockaddr *>(&tAddr), &nLen) == 0) {
            wPort = ntohs(tAddr.sin_port);
        }
    }
    ~CUdpPort() { close(nFd); }
    // The next datagram within nMs: its bytes and the sender's port; empty on none.
    std::string Next(int nMs, u16 *pwFrom)
    {
        pollfd tPoll = {nFd, POLLIN, 0};
        // 0 is a timeout and -1 an error; both count as no datagram. The sender's port is then
        // left as it was, which the BYE check below relies on.
        if (poll(&tPoll, 1, nMs) != 1) {
            return std::string();
        }
        // Larger than any UDP payload over IPv4, so a datagram is not cut.
        char achBuf[65536];
        sockaddr_in tFrom{};
        socklen_t nLen = sizeof(tFrom);
        const ssize_t n = recvfrom(nFd, achBuf, sizeof(achBuf), 0, reinterpret_cast<sockaddr *>(&tFrom), &nLen);
        *pwFrom = ntohs(tFrom.sin_port);
        return n > 0 ? std::string(achBuf, static_cast<size_t>(n)) : std::string();
    }
};

// Whether a compound RTCP datagram holds a BYE (packet type 203).
bool HasRtcpBye(const std::string &str)
{
    // Walks from packet to packet inside the datagram and stops when fewer than the 4 bytes of a
    // header are left.
    for (size_t nAt = 0; nAt + 4 <= str.size();) {
        // The cast is needed where char is signed: 203 would read as -53 and never match.
        if (static_cast<u8>(str[nAt + 1]) == 203) {
            return true;
        }
        // The length field counts 32-bit words without the first one. A length of 6 gives a step
        // of 4 + 24 = 28 bytes. The step is at least 4, so the loop comes to an end even on a
        // length of 0.
        nAt += 4 + 4 * ((static_cast<u8>(str[nAt + 2]) << 8) | static_cast<u8>(str[nAt + 3]));
    }
    return false;
}

// What the camera sends comes from the source ports the task's answer gave the caller (the RTP port
// is the one below the named RTCP port), to the ports the task asked for, once the stream is started;
// the stop ends it with an RTCP BYE and nothing after it.
TEST_F(CameraPlayback, MediaComesFromTheAnsweredSourcePorts)
{
    const TNetHandleInfo tHandle = Login();
    // The index gives the use: 0 and 1 are video RTP and RTCP, 2 and 3 are audio RTP and RTCP.
    CUdpPort atPort[4];
    TNetPlaybackTaskParam tParam = Task();
    TNetPlaybackChnParam &tChn = tParam.atChn[0];
    // The camera must send to this machine, so the address from Task() is replaced, and the ports
    // below by those really bound.
    tChn.dwDstIpv4 = htonl(INADDR_LOOPBACK);
    tChn.atVideo[0] = {atPort[0].wPort, atPort[1].wPort, 96};
    tChn.atAudio[0] = {atPort[2].wPort, atPort[3].wPort, 8};
    s32 nTask = -1;
    TNetPlaybackTaskInfo tInfo{};
    ASSERT_EQ(NET_OK, IPC_CreatePlaybackTaskEx(tHandle, tParam, &nTask, &tInfo));
    u16 wFrom = 0;
    EXPECT_EQ("", atPort[0].Next(300, &wFrom)) << "nothing before the stream starts";
    // Despite its name this is the call that starts the stream; until then the camera is expected
    // to send nothing.
    ASSERT_EQ(NET_OK, IPC_PlaybackForceKeyFrame(tHandle, nTask));
    TNetPlaybackVcrCtrl tFast{};
    tFast.nTaskId = nTask;
    tFast.nChnId = 1;
    tFast.eCtrlCmd = NET_PBCTRL_8XFAST;
    EXPECT_EQ(NET_OK, IPC_PlaybackVcrCtrl(tHandle, tFast));
    const struct {
        // An index into atPort and not a port number; the source port and payload type beside it
        // are what a packet there must show.
        int nPort;
        u16 wSrc;
        int nPayload;
    } atWant[] = {{0, tInfo.atChn[0].atVideo[0].wSrcRtpPort, 96}, {2, tInfo.atChn[0].atAudio[0].wSrcRtpPort, 8}};
    for (const auto &w : atWant) {
        // A bound, not a figure: on two busy cores under the sanitizer the first packet took more than 5 s.
        const std::string strPacket = atPort[w.nPort].Next(30000, &wFrom);
        // 12 bytes is the fixed part of an RTP header. It is a fatal check because the second byte
        // is read right after it.
        ASSERT_GE(strPacket.size(), 12u) << w.nPort;
        EXPECT_EQ(w.wSrc, wFrom) << w.nPort;
        // The top bit of this byte is the marker, so a marked packet of type 96 has 224 here and
        // is masked back to 96.
        EXPECT_EQ(w.nPayload, strPacket[1] & 0x7F) << w.nPort;
    }
    ASSERT_EQ(NET_OK, IPC_DestroyPlaybackTaskEx(tHandle, nTask));
    // drain to the BYE on each RTCP port; it comes from the answered RTCP port
    for (int nRtcp : {1, 3}) {
        bool bBye = false;
        // Reports sent before the stop may still be queued, so one without a BYE is passed over.
        // After the BYE the step reads once more before the loop ends; if nothing follows, wFrom
        // still holds the port the BYE came from.
        for (std::string str = atPort[nRtcp].Next(2000, &wFrom); !str.empty() && !bBye;
             str = atPort[nRtcp].Next(2000, &wFrom)) {
            bBye = HasRtcpBye(str);
        }
        EXPECT_TRUE(bBye) << nRtcp;
        EXPECT_EQ(nRtcp == 1 ? tInfo.atChn[0].atVideo[0].wSrcRtcpPort : tInfo.atChn[0].atAudio[0].wSrcRtcpPort, wFrom);
    }
    // Packets sent before the stop may still wait in the sockets. A wait of 0 returns at once when
    // a queue is empty, so this removes them without a delay.
    for (auto &tPort : atPort) {
        while (!tPort.Next(0, &wFrom).empty()) {
        }
    }
    // The queue is empty by now, so a datagram within this second would have arrived after the
    // stop. Only the video RTP port is listened to.
    EXPECT_EQ("", atPort[0].Next(1000, &wFrom)) << "nothing after the stop";
}

}  // namespace
