// Two-way audio calls through NET_ against the demo recorder and its camera mode: the start
// requests per call mode against hand-written texts and xmllint (the recorder checks the caller's
// address against its own dotted form), the answers' required elements, stop, and camera sessions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "netsdkerrno.h"
#include "netsdklive.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::StartsWith;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char kCallStart[] = "/nvrcgi/chnmange/AudCall/Start";
const char kCallStop[] = "/nvrcgi/chnmange/AudCall/Stop";

TNetCallParam CallParam(u32 eMode, u32 eType, u32 eEnc)
{
    TNetCallParam t;
    memset(&t, 0, sizeof(t));
    t.eCallMode = eMode;
    t.eCallType = eType;
    t.nChnId = 2;
    t.eEncType = eEnc;
    t.eSampleRate = 16;    // 48k
    t.eTransType = 4;      // rtp_over_rtsp_over_tcp
    t.ePackType = 1;       // PS
    const unsigned char abyIp[4] = {192, 168, 1, 10};
    memcpy(&t.dwRemoteIp, abyIp, sizeof(abyIp));
    t.wRemoteRtpPort = 65535;
    t.wRemoteRtcpPort = 5001;
    return t;
}

std::string StartDoc(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudCallStartResp>" + strInner + "</AudCallStartResp>\n";
}

class LiveCallRecorder : public CSdkCallSuite {
protected:
    void TearDown() override
    {
        EndSessions();
        CSdkCallSuite::TearDown();
    }
    std::string CallSent(const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        const nlohmann::json tReq = Only(kCallStart);
        EXPECT_TRUE(WellFormed(Body(tReq))) << Body(tReq);
        return Request(tReq);
    }
};

TEST_F(LiveCallRecorder, StartRequestsPerCallMode)
{
    const u32 dwHandle = Login();
    const std::string strRemote =
        "\t<RemoteCallParam>\n\t\t<EncType>G711</EncType>\n\t\t<SampleRate>48k</SampleRate>\n"
        "\t\t<TransType>rtp_over_rtsp_over_tcp</TransType>\n\t\t<PackType>PS</PackType>\n"
        "\t\t<TCPConnType>listen</TCPConnType>\n\t\t<RemoteIP>192.168.1.10</RemoteIP>\n"
        "\t\t<RemoteRtpPort>65535</RemoteRtpPort>\n\t\t<RemoteRtcpPort>5001</RemoteRtcpPort>\n\t</RemoteCallParam>\n";
    struct {
        u32 eMode;
        std::string strLocal;  // Local and, for NET_StartCall, NvrChnID
        std::string strExChn;  // NvrChnID of NET_StartCalleEx
    } const atCases[] = {
        {1, "\t<Local>true</Local>\n\t<CallType>chn</CallType>\n\t<NvrChnID>2</NvrChnID>\n", "\t<NvrChnID>2</NvrChnID>\n"},
        {2, "\t<Local>true</Local>\n\t<CallType>chn</CallType>\n\t<NvrChnID>all</NvrChnID>\n", "\t<NvrChnID>all</NvrChnID>\n"},
        {3, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", "\t<NvrChnID>2</NvrChnID>\n"},
        {4, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", "\t<NvrChnID>all</NvrChnID>\n"},
        {5, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", ""},
    };
    for (const auto &c : atCases) {
        TNetCallInfo tInfo = {-1, c.eMode, NET_CALLTYPE_CHN, 2};
        EXPECT_EQ("<AudCallStartReq>\n" + c.strLocal + "</AudCallStartReq>\n",
                  CallSent([&] { return NET_StartCall(dwHandle, &tInfo); }))
            << c.eMode;
        EXPECT_GT(tInfo.nCallId, 0) << c.eMode;
        TNetCallOutParam tOut = {-1, 0, 0};
        const std::string strHead = c.strLocal.substr(0, c.strLocal.find("\t<NvrChnID>"));
        EXPECT_EQ("<AudCallStartReq>\n" + strHead + c.strExChn + strRemote + "</AudCallStartReq>\n",
                  CallSent([&] { return NET_StartCalleEx(dwHandle, CallParam(c.eMode, NET_CALLTYPE_CHN, 1), &tOut); }))
            << c.eMode;
        EXPECT_GT(tOut.nCallId, 0) << c.eMode;
        EXPECT_EQ(40000, tOut.wRecvRtpPort) << c.eMode;
        EXPECT_EQ(40001, tOut.wRecvRtcpPort) << c.eMode;
        EXPECT_EQ(NET_OK, NET_StopCall(dwHandle, tOut.nCallId)) << c.eMode;
    }
    // call type 1 and two encoding bits send neither element
    TNetCallOutParam tOut = {0, 0, 0};
    const std::string strReq = CallSent([&] { return NET_StartCalleEx(dwHandle, CallParam(3, 1, 3), &tOut); });
    EXPECT_EQ(std::string::npos, strReq.find("CallType")) << strReq;
    EXPECT_EQ(std::string::npos, strReq.find("EncType")) << strReq;
    // the recorder refuses a call it does not hold
    EXPECT_EQ(201, NET_StopCall(dwHandle, 9999));
    EXPECT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_StopCall(dwHandle, -3));
    EXPECT_EQ("<AudCallStopReq>\n\t<CallID>-3</CallID>\n</AudCallStopReq>\n", Request(Only(kCallStop)));
}

TEST_F(LiveCallRecorder, StartAnswersNeedTheirElements)
{
    const u32 dwHandle = Login();
    TNetCallInfo tInfo = {-1, 1, 0, 2};
    Answer(kCallStart, StartDoc("<Other>1</Other>"), "AudCallStartReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_StartCall(dwHandle, &tInfo));
    struct {
        const char *pszName;
        std::string strInner;
        int nRet;
        TNetCallOutParam tWant;
    } const atCases[] = {
        {"no id", "<RemoteCallOutParam><RecvRtpPort>7</RecvRtpPort></RemoteCallOutParam>", NET_OK, {-1, 7, 0}},
        {"no remote part", "<CallID>5</CallID>", ERR_NET_PARSE_FAILED, {5, 0, 0}},
        {"whole", "<CallID>6</CallID><RemoteCallOutParam><RecvRtpPort>65535</RecvRtpPort>"
                  "<RecvRtcpPort>2</RecvRtcpPort></RemoteCallOutParam>", NET_OK, {6, 65535, 2}},
    };
    for (const auto &c : atCases) {
        Answer(kCallStart, StartDoc(c.strInner), "AudCallStartReq");
        TNetCallOutParam tOut = {-1, 0, 0};
        EXPECT_EQ(c.nRet, NET_StartCalleEx(dwHandle, CallParam(3, 0, 1), &tOut)) << c.pszName;
        EXPECT_EQ(c.tWant.nCallId, tOut.nCallId) << c.pszName;
        EXPECT_EQ(c.tWant.wRecvRtpPort, tOut.wRecvRtpPort) << c.pszName;
        EXPECT_EQ(c.tWant.wRecvRtcpPort, tOut.wRecvRtcpPort) << c.pszName;
    }
}

TEST_F(LiveCallRecorder, RefusalsLogLinesAndCameraSessions)
{
    const u32 dwHandle = Login();
    CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartCall(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartCalleEx(dwHandle, CallParam(3, 0, 1), nullptr));
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(std::string::npos, strLog.find("[NET_StartCall] begin")) << strLog;
    EXPECT_THAT(strLog, HasSubstr("[NET_StartCalleEx] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2\n"));
    EndSessions();

    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetCallOutParam tOut = {0, 0, 0};
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, NET_StartCalleEx(dwCamera, CallParam(4, 0, 1), &tOut));
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(NET_OK, NET_StartCalleEx(dwCamera, CallParam(3, 0, 1), &tOut));
    EXPECT_GE(s_pRec->Requests().size(), 2u);  // the camera's prepare and start
    EXPECT_TRUE(s_pRec->Requests(kCallStart).empty());
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_StopCall(dwCamera, tOut.nCallId != 0 ? tOut.nCallId : 1));
    EXPECT_EQ(1u, s_pRec->Requests().size());
    EXPECT_TRUE(s_pRec->Requests(kCallStop).empty());
}

}  // namespace
