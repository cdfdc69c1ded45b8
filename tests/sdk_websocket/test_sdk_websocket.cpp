// The push channel from NET_LoginEx on: the access Url decides port, path and TLS, the
// subscription waits for the channel and follows reconnects, heartbeats keep their interval,
// pushed documents reach the message callback, and a logout keeps the record for the next login.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/push/websocket.h"
#include "core/session/netsdkdata.h"
#include "lwshelper.h"
#include "netsdk.h"
#include "netsdklogin.h"
#include "recsim_suite.h"
#include "ulx/debuglog.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Clock = std::chrono::steady_clock;

const char kAccessPath[] = "/nvrcgi/system/GetWebsocketAccess";

// What the callback saw: the record, and copies of the body and its pictures (the SDK frees
// them when the callback returns).
struct TReceived {
    TNetWsMsg tMsg;
    std::string strBody;
    std::string strPic1;
    std::string strPic2;
};

std::mutex g_tLock;
std::condition_variable g_tCond;
std::vector<TReceived> g_vecReceived;

std::string Bytes(const uint8_t *pby, int32_t nLen)
{
    return pby != nullptr && nLen > 0 ? std::string(reinterpret_cast<const char *>(pby), static_cast<size_t>(nLen))
                                      : std::string();
}

void OnMsg(TNetWsMsg tMsg)
{
    TReceived t{tMsg, {}, {}, {}};
    if (tMsg.pBuf != nullptr) {
        t.strBody.assign(static_cast<const char *>(tMsg.pBuf), tMsg.dwBufLen);
    }
    if (tMsg.eMsgType >= WSMSG_FACE_DETECT_SNAP && tMsg.eMsgType <= WSMSG_PERSON_DETECT_SNAP && tMsg.pBuf) {
        const TNetDetectSnapItem *p = static_cast<const TNetDetectSnapItem *>(tMsg.pBuf);
        t.strPic1 = Bytes(p->pSmallPicData, p->nSmallPicLen);
        t.strPic2 = Bytes(p->pOrigPicData, p->nOrigPicLen);
    } else if (tMsg.eMsgType == WSMSG_CMP_ALARM && tMsg.pBuf) {
        const TNetCmpAlarmItem *p = static_cast<const TNetCmpAlarmItem *>(tMsg.pBuf);
        t.strPic1 = Bytes(p->pSmallPicData, p->nSmallPicLen);
        t.strPic2 = Bytes(p->pLibPicData, p->nLibPicLen);
    }
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vecReceived.push_back(t);
    g_tCond.notify_all();
}

bool WaitReceived(size_t nCount, TReceived *pt)
{
    std::unique_lock<std::mutex> tGuard(g_tLock);
    if (!g_tCond.wait_for(tGuard, std::chrono::seconds(5), [&] { return g_vecReceived.size() >= nCount; })) {
        return false;
    }
    *pt = g_vecReceived[nCount - 1];
    return true;
}

// The body record of a received message, without its (freed) pointers in use.
template <typename T>
T Body(const TReceived &t)
{
    T tBody;
    memset(&tBody, 0, sizeof(tBody));
    memcpy(&tBody, t.strBody.data(), std::min(sizeof(tBody), t.strBody.size()));
    return tBody;
}

// Fields of packed records by value: gtest takes references, which must not be misaligned.
template <typename T>
T Val(T v)
{
    return v;
}

std::string Base64Decode(const std::string &strText)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    unsigned int nBits = 0;
    int nCount = 0;
    for (char c : strText) {
        const size_t n = kAlphabet.find(c);
        if (n == std::string::npos) {
            continue;
        }
        nBits = (nBits << 6) | static_cast<unsigned int>(n);
        nCount += 6;
        if (nCount >= 8) {
            nCount -= 8;
            strOut += static_cast<char>((nBits >> nCount) & 0xFF);
        }
    }
    return strOut;
}

// The text of the first element of that name in a document.
std::string ElementText(const std::string &strDoc, const std::string &strName)
{
    const size_t nStart = strDoc.find("<" + strName + ">");
    if (nStart == std::string::npos) {
        return "";
    }
    const size_t nText = nStart + strName.size() + 2;
    return strDoc.substr(nText, strDoc.find("</" + strName + ">", nText) - nText);
}

int OnState(uint32_t, TNetNvrState)
{
    return 0;
}

double Seconds(const nlohmann::json &tEntry)
{
    return tEntry["time"].get<double>();
}

class SdkWebSocket : public CRecSimSuite<testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bExtraHttps = true;  // certificates, so the push channel has its TLS port too
        tOptions.bLogSecrets = true;  // frames are logged exactly as they came
        StartRecorder(tOptions);
        NET_Init();
        LwsHelperSetCaFilePath(s_pRec->CaFile().c_str());
        NET_RegMsgNty(OnMsg);
        TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
        ptMod->dwStdout = 1;
        ptMod->nStdoutLevel = 2;
    }

    static void TearDownTestSuite()
    {
        NET_Cleanup();
        LwsHelperSetCaFilePath(nullptr);
        StopRecorder();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_bStarted) << s_pRec->LastError();
        std::lock_guard<std::mutex> tGuard(g_tLock);
        g_vecReceived.clear();
    }

    void TearDown() override
    {
        for (uint32_t dwHandle : m_vecHandles) {
            NET_Logout(dwHandle);
        }
    }

    uint32_t Login(bool bPush = true)
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
        tInfo.wPort = htons(s_pRec->Port());
        strcpy(tInfo.szUserName, "admin");
        strcpy(tInfo.szPassword, "Demo@1234");
        tInfo.eLanguage = 4;
        tInfo.bEnableWebsocket = bPush ? 1 : 0;
        uint32_t dwHandle = 0;
        TNetLoginErrInfo tErr;
        memset(&tErr, 0, sizeof(tErr));
        EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, &tErr));
        if (dwHandle != 0) {
            m_vecHandles.push_back(dwHandle);
        }
        return dwHandle;
    }

    void Logout(uint32_t dwHandle)
    {
        EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
        m_vecHandles.erase(std::remove(m_vecHandles.begin(), m_vecHandles.end(), dwHandle), m_vecHandles.end());
    }

    // The authentication block that the session's requests carry (the access request holds nothing else).
    std::string AuthBlock()
    {
        std::vector<nlohmann::json> vec = s_pRec->Requests(kAccessPath);
        if (vec.empty()) {
            return "";
        }
        const std::string strBody = vec.back()["body"].get<std::string>();
        const std::string strOpen = "<contentroot>", strClose = "</contentroot>";
        return strBody.substr(strOpen.size(), strBody.size() - strOpen.size() - strClose.size());
    }

    // The accepted handshakes, once nCount arrived (the connect task tries every 2 s).
    std::vector<nlohmann::json> WaitOpen(size_t nCount)
    {
        return s_pRec->WaitForWsEvents(nCount, "ws_open", 10000);
    }

    static std::string Dump()
    {
        CaptureStdout();
        wsdump();
        return GetCapturedStdout();
    }

    // The wsdump line of one handle, "" when it is not listed.
    static std::string DumpLine(const std::string &strDump, uint32_t dwHandle)
    {
        const std::string strKey = "[CWebSocket::HandleDump] dwHandle=" + std::to_string(dwHandle) + ",";
        const size_t n = strDump.find(strKey);
        return n == std::string::npos ? "" : strDump.substr(n, strDump.find('\n', n) - n);
    }

    std::vector<uint32_t> m_vecHandles;
};


TNetSubscribeItem Item(EWsMsgType eType, std::vector<int32_t> vecChn = {})
{
    TNetSubscribeItem t;
    memset(&t, 0, sizeof(t));
    t.eMsgType = eType;
    t.nChnNum = static_cast<int32_t>(vecChn.size());
    std::copy(vecChn.begin(), vecChn.end(), t.anChnId);
    return t;
}

TNetSubscribeMsg Subscription(std::vector<TNetSubscribeItem> vecItems)
{
    TNetSubscribeMsg t;
    memset(&t, 0, sizeof(t));
    t.nNum = static_cast<int32_t>(vecItems.size());
    std::copy(vecItems.begin(), vecItems.end(), t.atSubscribeItem);
    return t;
}

}  // namespace

TEST_F(SdkWebSocket, ChannelFollowsTheAccessUrl)
{
    struct TCase {
        const char *pszScheme;
        uint16_t wPort;
    };
    for (const TCase &r : {TCase{"ws", s_pRec->WsPort()}, TCase{"wss", s_pRec->WssPort()}}) {
        SCOPED_TRACE(r.pszScheme);
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState({{"websocket", {{"scheme", r.pszScheme}}}}));
        const uint32_t dwHandle = Login();
        ASSERT_NE(0u, dwHandle);
        ASSERT_EQ(1u, WaitOpen(1).size());
        std::vector<nlohmann::json> vecShakes = s_pRec->WsEvents("ws_handshake");
        ASSERT_EQ(1u, vecShakes.size());  // no refused attempt before it
        const nlohmann::json &t = vecShakes[0];
        const std::string strPath = t["path"];
        // the port is the one in the Url, and the Url is the request target, whole
        EXPECT_EQ(0u, strPath.find(std::string(r.pszScheme) + "://127.0.0.1:" + std::to_string(r.wPort) +
                                   "/websocket/"))
            << strPath;
        EXPECT_EQ("GET " + strPath + " HTTP/1.1", t["request_line"]);
        EXPECT_EQ("absolute", t["target_form"]);
        EXPECT_EQ(r.pszScheme, t["listener"]);
        EXPECT_EQ(std::string(r.pszScheme) == "wss", t["tls"].get<bool>());
        std::string strOffered;
        for (const auto &tHeader : t["headers"]) {
            if (strcasecmp(tHeader[0].get<std::string>().c_str(), "Sec-WebSocket-Protocol") == 0) {
                strOffered = tHeader[1];
            }
        }
        EXPECT_EQ("tessel-cgi", strOffered);
        EXPECT_EQ("tessel-cgi", s_pRec->WsEvents("ws_open")[0]["subprotocol"]);
        Logout(dwHandle);
    }
}

TEST_F(SdkWebSocket, SubscriptionWaitsForTheChannelAndIsSentAgainAfterADrop)
{
    // The recorder refuses the channel until told otherwise, however long the login takes.
    ASSERT_EQ(200, s_pRec->Control("POST", "ws/refuse", "{\"ms\": 600000}"));
    const uint32_t dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    const TNetSubscribeMsg tSub = Subscription({Item(WSMSG_FACE_DETECT_SNAP)});
    const auto tStart = Clock::now();
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_SubscribeMsg(dwHandle, tSub));
    const auto nWaitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tStart).count();
    EXPECT_GE(nWaitedMs, 4500);
    EXPECT_LE(nWaitedMs, 8000);
    EXPECT_TRUE(s_pRec->WsFrames().empty());
    ASSERT_EQ(200, s_pRec->Control("POST", "ws/refuse", "{\"ms\": 0}"));

    // Once the channel is up, the kept subscription goes out unasked, soon after the connection.
    std::vector<nlohmann::json> vecSubs = s_pRec->WaitForWsFrames(1, "SubscribeAisMsgReq", 12000);
    ASSERT_EQ(1u, vecSubs.size());
    std::vector<nlohmann::json> vecOpen = s_pRec->WsEvents("ws_open");
    ASSERT_EQ(1u, vecOpen.size());
    EXPECT_EQ(vecOpen[0]["conn"], vecSubs[0]["conn"]);
    EXPECT_LT(Seconds(vecSubs[0]) - Seconds(vecOpen[0]), 3.5);
    bool bRefused = false;
    for (const nlohmann::json &t : s_pRec->WsEvents("ws_handshake")) {
        bRefused = bRefused || t.value("status", 0) == 503;
    }
    EXPECT_TRUE(bRefused);

    // The recorder drops the channel: it reconnects and sends the subscription again.
    ASSERT_EQ(1, s_pRec->WsDrop());
    vecOpen = WaitOpen(2);
    ASSERT_EQ(2u, vecOpen.size());
    vecSubs = s_pRec->WaitForWsFrames(2, "SubscribeAisMsgReq", 8000);
    ASSERT_EQ(2u, vecSubs.size());
    EXPECT_EQ(vecOpen[1]["conn"], vecSubs[1]["conn"]);
    EXPECT_EQ(vecSubs[0]["text"], vecSubs[1]["text"]);
    EXPECT_EQ("session", vecSubs[1]["auth"]["result"]);

    // On an open channel a new subscription goes out at once.
    EXPECT_EQ(NET_OK, NET_SubscribeMsg(dwHandle, Subscription({Item(WSMSG_CAR_POS, {2})})));
    EXPECT_EQ(3u, s_pRec->WaitForWsFrames(3, "SubscribeAisMsgReq", 2000).size());
}

TEST_F(SdkWebSocket, SubscriptionDocumentAsReceived)
{
    const uint32_t dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    ASSERT_EQ(1u, WaitOpen(1).size());
    const TNetSubscribeMsg tSub =
        Subscription({Item(WSMSG_FACE_DETECT_SNAP), Item(WSMSG_CMP_ALARM, {3, 5}), Item(WSMSG_SMALLVIDEO_REPORT_RES),
                      Item(WSMSG_CAR_POS, {2}), Item(WSMSG_RESULT, {1})});
    // The connect task may still be marking the handle connected: at most one pass.
    ASSERT_EQ(NET_OK, NET_SubscribeMsg(dwHandle, tSub));
    std::vector<nlohmann::json> vec = s_pRec->WaitForWsFrames(1, "SubscribeAisMsgReq");
    ASSERT_EQ(1u, vec.size());
    std::string strAlarms;
    for (const char *psz : {"BlackListAlarm", "WhiteListLog", "WhiteListAlarm", "CarBlackListAlarm", "CarWhiteListLog",
                            "CarWhiteListAlarm"}) {
        strAlarms += std::string("\t\t<") + psz + " need_pic_data=\"true\">3,5</" + psz + ">\n";
    }
    const std::string strExpected = "<WsMsg>" + AuthBlock() +
                                    "<Msg>\n\t<MsgID>2</MsgID>\n\t<SubscribeAisMsgReq>\n"
                                    "\t\t<Face need_pic_data=\"true\">all</Face>\n" +
                                    strAlarms +
                                    "\t\t<CarPos>2</CarPos>\n"
                                    "\t\t<Result>true</Result>\n"
                                    "\t</SubscribeAisMsgReq>\n</Msg>\n</WsMsg>";
    EXPECT_EQ(strExpected, vec[0]["text"]);
    EXPECT_EQ("session", vec[0]["auth"]["result"]);
    EXPECT_EQ(0, vec[0]["answer"]["statuscode"]);
}

// Real time: the heartbeat interval is 20 s, so this test takes up to about 45 s.
TEST_F(SdkWebSocket, HeartbeatsEveryTwentySeconds)
{
    const uint32_t dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    std::vector<nlohmann::json> vec = s_pRec->WaitForWsFrames(2, "HeartBeatReq", 50000);
    ASSERT_EQ(2u, vec.size());
    const double dInterval = Seconds(vec[1]) - Seconds(vec[0]);
    EXPECT_GT(dInterval, 17.0);
    EXPECT_LT(dInterval, 25.0);
    const std::string strExpected =
        "<WsMsg>" + AuthBlock() + "<Msg>\n\t<MsgID>1</MsgID>\n\t<HeartBeatReq/>\n</Msg>\n</WsMsg>";
    for (const nlohmann::json &t : vec) {
        EXPECT_EQ(strExpected, t["text"]);
        EXPECT_EQ("session", t["auth"]["result"]);
        EXPECT_EQ("tessel-cgi", t["subprotocol"]);
    }
}

TEST_F(SdkWebSocket, PushedMessagesReachTheCallback)
{
    const uint32_t dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    ASSERT_EQ(1u, WaitOpen(1).size());

    // A face snapshot with both pictures.
    nlohmann::json tOut = s_pRec->WsPush(
        "face", {{"AisMsgNotify", {{"TodayNum", 17}, {"PushMsg", {{"DetectInfo", {{"ChnID", 7}}}}}}}});
    ASSERT_EQ(1u, tOut["sent"].size());
    const std::string strPicture = Base64Decode(ElementText(tOut["text"], "Data"));
    ASSERT_GT(strPicture.size(), 8u);
    TReceived t;
    ASSERT_TRUE(WaitReceived(1, &t));
    EXPECT_EQ(dwHandle, t.tMsg.dwHandle);
    EXPECT_EQ(WSMSG_FACE_DETECT_SNAP, t.tMsg.eMsgType);
    EXPECT_EQ(sizeof(TNetDetectSnapItem), t.tMsg.dwBufLen);
    EXPECT_EQ(17u, t.tMsg.dwTodayNum);
    const TNetDetectSnapItem tSnap = Body<TNetDetectSnapItem>(t);
    EXPECT_EQ(7, Val(tSnap.nChnId));
    EXPECT_EQ(DETECT_TYPE_FACE, Val(tSnap.eDetectType));
    EXPECT_EQ(PIC_FORMAT_PNG, Val(tSnap.ePicFormat));
    EXPECT_STREQ("/aiu/snap/chn1/face_small.png", tSnap.szSmallPicPath);
    EXPECT_EQ(strPicture, t.strPic1);
    EXPECT_EQ(strPicture, t.strPic2);
    EXPECT_EQ(UPLOAD_STATE_UPLOADED, Val(tSnap.tSmallPicUploadState.tFtp.eUploadState));
    EXPECT_EQ(UPLOAD_STATE_UPLOADING, Val(tSnap.tOrigPicUploadState.tPubSec1.eUploadState));

    // A vehicle snapshot, a comparison alarm and an upload state, in that order.
    for (const char *psz : {"car", "blacklist", "uploadstate"}) {
        ASSERT_EQ(1u, s_pRec->WsPush(psz)["sent"].size()) << psz;
    }
    ASSERT_TRUE(WaitReceived(2, &t));
    EXPECT_EQ(WSMSG_CAR_DETECT_SNAP, t.tMsg.eMsgType);
    const TNetDetectSnapItem tCar = Body<TNetDetectSnapItem>(t);
    EXPECT_EQ(2, Val(tCar.nCarNum));
    EXPECT_STREQ("SCN-4711", tCar.atCarInfo[0].szPlateNumber);
    EXPECT_EQ(310, Val(tCar.atCarInfo[0].tRectPos.nX));

    ASSERT_TRUE(WaitReceived(3, &t));
    EXPECT_EQ(WSMSG_CMP_ALARM, t.tMsg.eMsgType);
    EXPECT_EQ(sizeof(TNetCmpAlarmItem), t.tMsg.dwBufLen);
    const TNetCmpAlarmItem tAlarm = Body<TNetCmpAlarmItem>(t);
    EXPECT_EQ(ALARM_TYPE_FACE, Val(tAlarm.eAlarmType));
    EXPECT_EQ(LOG_ALARM_TYPE_BLACKLIST, Val(tAlarm.eLogAlarmType));
    EXPECT_EQ(87, Val(tAlarm.nSimilarity));
    EXPECT_STREQ("Demo Person", tAlarm.szName);
    EXPECT_EQ(strPicture, t.strPic1);
    EXPECT_EQ(strPicture, t.strPic2);

    ASSERT_TRUE(WaitReceived(4, &t));
    EXPECT_EQ(WSMSG_PIC_UPLOAD_STATE, t.tMsg.eMsgType);
    const TNetPicUploadState tUpload = Body<TNetPicUploadState>(t);
    EXPECT_EQ(1u, Val(tUpload.tFtp.bValid));
    EXPECT_EQ(0u, Val(tUpload.tPad.bValid));
    EXPECT_STREQ("/aiu/snap/chn1/face_orig.png", tUpload.szPath);
}

TEST_F(SdkWebSocket, LogoutKeepsTheRecordAndANewLoginReusesIt)
{
    const uint32_t dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    // A session with a state callback is watched by the state thread, which lets it go after the logout.
    ASSERT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
    ASSERT_EQ(1u, WaitOpen(1).size());
    Logout(dwHandle);
    const std::string strDump = Dump();
    EXPECT_NE(std::string::npos, DumpLine(strDump, dwHandle).find("bValid=0, nConnectId=-1, eConState=0")) << strDump;
    EXPECT_EQ(1u, s_pRec->WaitForWsEvents(1, "ws_close").size());  // the logout closed the connection

    // The state thread lets the logged-out session go; the next login takes its number again.
    TNetHandleInfo tInfo;
    const auto tDeadline = Clock::now() + std::chrono::seconds(10);
    while (CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo) && Clock::now() < tDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    CaptureStdout();
    const uint32_t dwAgain = Login();
    const std::string strLogin = GetCapturedStdout();
    ASSERT_EQ(dwHandle, dwAgain);
    EXPECT_NE(std::string::npos, strLogin.find("[CWebSocket::CreateHandle] bNewCreate=0, handlecount=1\n")) << strLogin;
    ASSERT_EQ(2u, WaitOpen(2).size());
    const auto tUp = Clock::now() + std::chrono::seconds(3);
    std::string strLine;
    do {
        strLine = DumpLine(Dump(), dwHandle);
    } while (strLine.find("eConState=2") == std::string::npos && Clock::now() < tUp);
    EXPECT_NE(std::string::npos, strLine.find("bValid=1, nConnectId=")) << strLine;
    EXPECT_NE(std::string::npos, strLine.find("eConState=2")) << strLine;
}

// Sessions that end leave nothing behind: every login of a run of login/logout cycles takes the
// same record and handle again, with and without its push channel (which comes up each time).
TEST_F(SdkWebSocket, LoginLogoutCyclesReuseOneRecord)
{
    TWsTiming tFast = CWebSocket::Timing();
    tFast.dwConnectPassMs = 50;
    CWebSocket::SetTimingForTest(&tFast);
    for (bool bPush : {false, true}) {
        SCOPED_TRACE(bPush ? "with the push channel" : "without");
        ASSERT_TRUE(s_pRec->Reset());
        uint32_t dwFirst = 0;
        u32 dwRecords = 0;
        u32 dwWsRecords = 0;
        for (int i = 0; i < 50; ++i) {
            const uint32_t dwHandle = Login(bPush);
            ASSERT_NE(0u, dwHandle);
            if (i == 0) {
                dwFirst = dwHandle;
                dwRecords = CNetSdkData::GetInstance()->HandleCount();
                dwWsRecords = CWebSocket::GetInstance()->HandleCount();
            }
            ASSERT_EQ(dwFirst, dwHandle) << "cycle " << i;
            if (bPush) {
                ASSERT_EQ(static_cast<size_t>(i + 1), s_pRec->WaitForWsEvents(i + 1, "ws_open", 10000).size())
                    << "cycle " << i;
            }
            Logout(dwHandle);
        }
        EXPECT_EQ(dwRecords, CNetSdkData::GetInstance()->HandleCount());
        EXPECT_EQ(dwWsRecords, CWebSocket::GetInstance()->HandleCount());
        EXPECT_EQ(50u, s_pRec->Requests("/nvrcgi/system/Logout").size());
        if (bPush) {
            EXPECT_EQ(50u, s_pRec->WaitForWsEvents(50, "ws_close").size());
        }
    }
    CWebSocket::SetTimingForTest(nullptr);
}

// The access Url names the session: no line of the SDK's log holds its token, not the received
// access answer (level 5), not the channel's dump, not the client layer's.
TEST_F(SdkWebSocket, NoLogLineHoldsTheAccessToken)
{
    TDebugLogModule *ptSdk = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    TDebugLogModule *ptLws = DebugLogModule(DEBUGLOG_MOD_LWSHELPER);
    const TDebugLogModule tSdkWas = *ptSdk;
    const TDebugLogModule tLwsWas = *ptLws;
    // The client layer sets its module up at its first stack: the second round has every line.
    auto AllLines = [&] {
        for (TDebugLogModule *pt : {ptSdk, ptLws}) {
            pt->dwForward = 0;
            pt->nRecordLevel = 6;
            pt->dwStdout = 1;
            pt->nStdoutLevel = 6;
        }
    };
    std::string strLines;
    std::vector<std::string> vecTokens;
    for (const char *pszScheme : {"ws", "wss"}) {
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState({{"websocket", {{"scheme", pszScheme}}}}));
        AllLines();
        CaptureStdout();
        const uint32_t dwHandle = Login();
        AllLines();
        const bool bOpen = WaitOpen(1).size() == 1;
        wsdump();
        lwshelperclientshow();
        Logout(dwHandle);
        strLines += GetCapturedStdout();
        ASSERT_TRUE(bOpen) << pszScheme;
        const std::string strPath = s_pRec->WsEvents("ws_handshake").at(0)["path"];
        vecTokens.push_back(strPath.substr(strPath.rfind('/') + 1));
    }
    *ptSdk = tSdkWas;
    *ptLws = tLwsWas;
    // The lines were written: the answer and both dumps, with the token masked.
    EXPECT_NE(std::string::npos, strLines.find("<Url>ws://127.0.0.1:" + std::to_string(s_pRec->WsPort()) +
                                               "/websocket/***</Url>"))
        << strLines;
    EXPECT_NE(std::string::npos, strLines.find("szHttpUrlPath=wss://127.0.0.1:" + std::to_string(s_pRec->WssPort()) +
                                               "/websocket/***,"));
    EXPECT_NE(std::string::npos, strLines.find("achHttpPath {ws://127.0.0.1:"));
    for (const std::string &strToken : vecTokens) {
        ASSERT_GE(strToken.size(), 8u);
        EXPECT_EQ(std::string::npos, strLines.find(strToken)) << strToken;
    }
}
