// The data manager against the demo recorder: the channel table filled in
// blocks after a login and in part on the recorder's notices, what a failed
// fetch leaves, entries that name no slot, the order of queued notices, and
// the services the pages call.
#include <arpa/inet.h>
#include <string.h>

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localcfg.h"
#include "recsim_suite.h"

namespace {

const char kChnListPath[] = "/nvrcgi/chnmange/GetNvrChnList";

std::string Name(int nChnId)
{
    TNetNvrChnInfo tInfo;
    if (!CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo)) {
        return "<none>";
    }
    return tInfo.szChnAlias;
}

// The data manager's signals as a page receives them: queued to this (the
// GUI) thread, read there.
class CSignalLog : public QObject {
public:
    // Create it before the step that causes the signals: only later ones are recorded. The slots
    // run in this object's thread while events are processed, so the members need no lock, but
    // they change only during a wait such as qWait.
    explicit CSignalLog(CDataMgr *pMgr)
    {
        connect(pMgr, &CMsgQueue::SignalChnListChange, this, [this](QString str) { m_listChanges << str; },
                Qt::QueuedConnection);
        connect(pMgr, &CMsgQueue::SignalDisconnected, this, [this]() { m_nLost++; }, Qt::QueuedConnection);
    }
    QStringList m_listChanges;
    int m_nLost = 0;
};

class DataMgrTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // The order follows the dependencies: queued signals need the Qt application, and the SDK
        // should find a recorder running before the data manager's thread starts to work.
        EnsureQtApp();
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }

    static void TearDownTestSuite()
    {
        // The reverse of the start: first the thread that calls the SDK, then the SDK that talks
        // to the recorder, then the recorder.
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    void SetUp() override { ASSERT_TRUE(RecorderReady()); }

    // As the client does: after a logout, wait for the SDK to report the
    // session lost, so that the notice does not reach the next test's session.
    void TearDown() override
    {
        // Some tests only feed the data manager and never log in; there is no session to end for
        // them.
        if (m_dwHandle == 0) {
            return;
        }
        // Connected before the logout, so that a quick notice is counted too.
        CSignalLog tLog(CDataMgr::GetInstance());
        NET_Logout(m_dwHandle);
        QElapsedTimer tTimer;
        tTimer.start();
        while (tLog.m_nLost == 0 && tTimer.elapsed() < 5000) {
            QTest::qWait(20);
        }
        EXPECT_NE(0, tLog.m_nLost) << "no lost-session notice after the logout";
    }

    void Login(const nlohmann::json &tState = nlohmann::json::object())
    {
        // An empty state leaves the recorder as it is, with its own channel names. A failed ASSERT
        // leaves only this helper, and the test goes on after it.
        if (!tState.empty()) {
            ASSERT_TRUE(s_pRec->SetState(tState));
        }
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
    }

    // Renames channels in the recorder's state (the others keep theirs).
    void Rename(int nCount, const std::map<int, std::string> &mapNames)
    {
        // The list is sent whole, with the plain "Camera <id>" name for each channel not in the
        // map, so nCount should be the count the test logged in with. The client's table does not
        // change until it fetches again.
        nlohmann::json tState = ChannelsState(nCount);
        for (auto &tChn : tState["channels"]) {
            auto it = mapNames.find(tChn["id"].get<int>());
            if (it != mapNames.end()) {
                tChn["name"] = it->second;
            }
        }
        ASSERT_TRUE(s_pRec->SetState(tState));
    }

    // Waits (events processed) until a channel change with that text arrived.
    static bool WaitForChange(CSignalLog &tLog, const QString &strIds, int nMs = 5000)
    {
        QElapsedTimer tTimer;
        tTimer.start();
        while (tTimer.elapsed() < nMs) {
            // Looks through all changes since tLog was made, so an earlier one with the same text
            // counts as well. The whole text has to match: "3,7" does not find "7,3".
            if (tLog.m_listChanges.contains(strIds)) {
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

    // Set by the login and used by TearDown, which ends the session. 0 means no login.
    uint32_t m_dwHandle = 0;
};

// A channel count and the inclusive id ranges that the client should ask for, in order.
struct TBlockCase {
    int nChannels;
    std::vector<std::string> vecRanges;
};

class DataMgrBlocks : public DataMgrTest, public testing::WithParamInterface<TBlockCase> {};

TEST_P(DataMgrBlocks, FetchesTheTableInBlocksOf32)
{
    const TBlockCase &t = GetParam();
    // The counter is not reset between tests, so only its growth counts.
    const int nBefore = CDataMgr::GetInstance()->ChnListRequestCount();
    Login(ChannelsState(t.nChannels));
    EXPECT_EQ(t.vecRanges, ChnListRequests(*s_pRec));
    // The client's own count has to agree with the requests that the recorder logged.
    EXPECT_EQ(static_cast<int>(t.vecRanges.size()), CDataMgr::GetInstance()->ChnListRequestCount() - nBefore);
    EXPECT_EQ("Camera 1", Name(1));
    EXPECT_EQ("Camera " + std::to_string(t.nChannels), Name(t.nChannels));
    // One past the last channel has no entry.
    EXPECT_EQ("<none>", Name(t.nChannels + 1));
}

// Less than one block, one channel more than a block, and eight full blocks (256 / 32).
INSTANTIATE_TEST_SUITE_P(Counts, DataMgrBlocks,
                         testing::Values(TBlockCase{16, {"1-16"}}, TBlockCase{33, {"1-32", "33-33"}},
                                         TBlockCase{256, {"1-32", "33-64", "65-96", "97-128", "129-160", "161-192",
                                                          "193-224", "225-256"}}));

TEST_F(DataMgrTest, NoChannelsMakeOneRefusedRequestAndLeaveTheTableEmpty)
{
    Login();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetNvrCap tCap = pMgr->GetDevCap();
    // Changed only in the client's copy. The recorder still has channels, so an empty channel list
    // cannot be the recorder's answer.
    tCap.nChnNum = 0;
    pMgr->SetDevCap(&tCap);
    pMgr->m_nCompositeChnNum = 0;
    // The login above has fetched the list already; its requests must not be counted here.
    ASSERT_TRUE(s_pRec->ClearLog());
    const int nBefore = pMgr->ChnListRequestCount();
    pMgr->OnLoginSuc();
    // The counter also counts a request that is refused before it is sent, so it grows by one
    // while the recorder's log stays empty.
    EXPECT_EQ(nBefore + 1, pMgr->ChnListRequestCount());
    EXPECT_TRUE(s_pRec->Requests(kChnListPath).empty());  // refused before it left
    TNetNvrChnInfo tInfo;
    EXPECT_FALSE(pMgr->GetFirstChnInfo(&tInfo));
    EXPECT_FALSE(pMgr->GetChnInfo(1, &tInfo));
}

TEST_F(DataMgrTest, FailingSecondBlockLeavesTheTableUnchanged)
{
    Login(ChannelsState(33));
    ASSERT_EQ("Camera 1", Name(1));
    // One new name in each block. If the first block went into the table before the second had
    // arrived, channel 1 would show "Renamed 1".
    Rename(33, {{1, "Renamed 1"}, {33, "Renamed 33"}});
    // Newest first: the first request passes unchanged, the second is refused.
    ASSERT_NE(0, s_pRec->Misbehave(kChnListPath, "statuscode", {{"code", 201}}));
    // The delay of 1 ms changes nothing in the answer. With "times" 1 this rule is used up by the
    // block 1-32, and 33-33 then meets the status code rule set before it.
    ASSERT_NE(0, s_pRec->Misbehave(kChnListPath, "delay", {{"delay_ms", 1}, {"times", 1}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    CDataMgr::GetInstance()->OnLoginSuc();
    EXPECT_EQ((std::vector<std::string>{"1-32", "33-33"}), ChnListRequests(*s_pRec));
    EXPECT_EQ("Camera 1", Name(1));
    EXPECT_EQ("Camera 33", Name(33));
}

// A notice as the SDK would deliver it: zeroed, with the given marks and a comma-separated id
// list, which is cut if it is longer than the field.
TNetNvrState Notice(uint32_t dwMask, const char *szChnList = "")
{
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = dwMask;
    snprintf(tState.szChnList, sizeof(tState.szChnList), "%s", szChnList);
    return tState;
}

TEST_F(DataMgrTest, RecorderNoticeOfThreeAndSevenReplacesEntriesTwoAndSixOnly)
{
    Login(ChannelsState(16));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CSignalLog tSpy(pMgr);
    // Channel 4 gets a new name too but is left out of the notice. Its old name below shows that
    // only the ids in the notice are fetched.
    Rename(16, {{3, "New 3"}, {4, "New 4"}, {7, "New 7"}});
    ASSERT_TRUE(s_pRec->ClearLog());
    // The recorder reports the change to the SDK's state thread at its next query.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"chn", {{"list", "3,7"}}}}}}));
    // An interval of 1 makes the next query come soon, instead of after the usual interval.
    ASSERT_EQ(0, NET_SetHeartbeatInterval(m_dwHandle, 1));
    ASSERT_TRUE(WaitForChange(tSpy, "3,7", 15000));
    // Emptied, so that the recorder does not go on reporting the same change.
    ASSERT_TRUE(s_pRec->SetState({{"nvrstate", {{"chn", {{"list", ""}}}}}}));
    // Only the first request is compared, so a repeated notice does no harm.
    EXPECT_EQ("ids:3,7", ChnListRequests(*s_pRec).at(0));
    EXPECT_EQ("New 3", Name(3));
    EXPECT_EQ("New 7", Name(7));
    EXPECT_EQ("Camera 4", Name(4));
    // Guards against a shift by one: ids count from 1 and table entries from 0, so a wrong index
    // would put "New 3" in a neighbour's place.
    EXPECT_EQ("Camera 2", Name(2));
}

TEST_F(DataMgrTest, EntryWhoseIdNamesNoSlotIsSkipped)
{
    nlohmann::json tState = ChannelsState(15);
    // Fifteen channels and this one make 16, but id 9999 lies outside the table.
    tState["channels"].push_back({{"id", 9999}, {"name", "Stray"}, {"online", true}});
    Login(tState);
    tState["channels"][2]["name"] = "New 3";
    ASSERT_TRUE(s_pRec->SetState(tState));
    CSignalLog tSpy(CDataMgr::GetInstance());
    // Handed over directly, without waiting for the recorder to be queried. The stray id comes
    // first, so the update of channel 3 shows that skipping it does not end the work on the rest.
    OnNvrStateNty(m_dwHandle, Notice(NVRSTATE_CHN, "9999,3"));
    ASSERT_TRUE(WaitForChange(tSpy, "9999,3"));
    EXPECT_EQ("New 3", Name(3));
    for (int nId = 1; nId <= 16; nId++) {
        EXPECT_NE("Stray", Name(nId)) << nId;
    }
}

TEST_F(DataMgrTest, NoticeWithMoreIdsThanChannelsAsksForTheFirstOnes)
{
    Login(ChannelsState(4));
    ASSERT_TRUE(s_pRec->ClearLog());
    CSignalLog tSpy(CDataMgr::GetInstance());
    // Eight ids for a table of four channels. The request takes the first four in the notice's
    // order, while the signal still carries the whole text.
    OnNvrStateNty(m_dwHandle, Notice(NVRSTATE_CHN, "4,3,2,1,5,6,7,8"));
    ASSERT_TRUE(WaitForChange(tSpy, "4,3,2,1,5,6,7,8"));
    EXPECT_EQ((std::vector<std::string>{"ids:4,3,2,1"}), ChnListRequests(*s_pRec));
}

TEST_F(DataMgrTest, NoticeOfManyIdsGoesInGroupsOf32)
{
    Login(ChannelsState(40));
    ASSERT_TRUE(s_pRec->ClearLog());
    std::string strIds;
    // Counting down makes the order visible: the groups have to follow the notice and not the
    // sorted ids.
    for (int i = 40; i >= 1; i--) {
        strIds += std::to_string(i) + (i > 1 ? "," : "");
    }
    CSignalLog tSpy(CDataMgr::GetInstance());
    OnNvrStateNty(m_dwHandle, Notice(NVRSTATE_CHN, strIds.c_str()));
    ASSERT_TRUE(WaitForChange(tSpy, QString::fromStdString(strIds)));
    const std::vector<std::string> vec = ChnListRequests(*s_pRec);
    ASSERT_EQ(2u, vec.size());
    // The first 32 ids are 40 down to 9. The search finds the comma after the 9, and the text
    // before it is the first group; ids such as 38 do not match because of the leading comma.
    EXPECT_EQ("ids:" + strIds.substr(0, strIds.find(",8,")), vec[0]);
    EXPECT_EQ("ids:8,7,6,5,4,3,2,1", vec[1]);
    EXPECT_EQ("Camera 40", Name(40));
}

TEST_F(DataMgrTest, LostSessionIsHandledBeforeTheChannelChange)
{
    Login();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // Signals may still come after the test; what they touch outlives it.
    struct TOrder {
        std::mutex tLock;
        std::vector<std::string> vec;
    };
    auto ptOrder = std::make_shared<TOrder>();
    QObject tContext;
    // A direct connection notes the order in which the signals are sent, in the sending thread.
    // The list is therefore shared between threads and needs the lock.
    QObject::connect(pMgr, &CMsgQueue::SignalDisconnected, &tContext, [ptOrder]() {
        std::lock_guard<std::mutex> tGuard(ptOrder->tLock);
        ptOrder->vec.push_back("lost");
    }, Qt::DirectConnection);
    QObject::connect(pMgr, &CMsgQueue::SignalChnListChange, &tContext, [ptOrder](QString str) {
        std::lock_guard<std::mutex> tGuard(ptOrder->tLock);
        ptOrder->vec.push_back("chn " + str.toStdString());
    }, Qt::DirectConnection);
    // Both marks in one notice, so their order is the data manager's choice and not that of two
    // calls.
    OnNvrStateNty(m_dwHandle, Notice(NVRSTATE_LOST | NVRSTATE_CHN, "2"));
    std::vector<std::string> vecOrder;
    QElapsedTimer tTimer;
    tTimer.start();
    while (vecOrder.size() < 2 && tTimer.elapsed() < 5000) {
        QTest::qWait(10);
        // Taken after the wait and released at the end of each pass, so the data manager's thread
        // can add its entries while this thread sleeps.
        std::lock_guard<std::mutex> tGuard(ptOrder->tLock);
        vecOrder = ptOrder->vec;
    }
    // Has to stop the test, since the next lines read the first two entries. More may have come by
    // now.
    ASSERT_GE(vecOrder.size(), 2u);
    EXPECT_EQ("lost", vecOrder[0]);
    EXPECT_EQ("chn 2", vecOrder[1]);
    EXPECT_FALSE(pMgr->IsLogin());
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    EXPECT_EQ('\0', tInfo.szUserName[0]);
    // The channel table stays until the next login.
    EXPECT_EQ("Entrance", Name(1));
}

TEST_F(DataMgrTest, LateLostNoticeOfAnEarlierSessionLeavesTheCurrentOne)
{
    Login();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CSignalLog tLog(pMgr);
    // The earlier session's notice comes first, then a channel notice that
    // shows the queue has been worked past it.
    OnNvrStateNty(m_dwHandle + 1000, Notice(NVRSTATE_LOST));
    OnNvrStateNty(m_dwHandle, Notice(NVRSTATE_CHN, "2"));
    ASSERT_TRUE(WaitForChange(tLog, "2"));
    // Pages are not told either: a lost notice with a foreign handle raises no signal.
    EXPECT_EQ(0, tLog.m_nLost);
    EXPECT_TRUE(pMgr->IsLogin());
    EXPECT_EQ(m_dwHandle, pMgr->GetLoginHandle());
}

TEST_F(DataMgrTest, NoticeIsHandledWithinAboutASecondRealTime)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CSignalLog tSpy(pMgr);
    QTest::qWait(1500);  // the thread is asleep on an empty queue
    QElapsedTimer tTimer;
    tTimer.start();
    // Needs no login. A group notice shows up as a channel change with an empty text.
    OnNvrStateNty(0, Notice(NVRSTATE_GROUP));
    ASSERT_TRUE(WaitForChange(tSpy, "", 5000));
    // Looser than the second in the test's name, to leave room for a loaded machine and the 20 ms
    // steps of the wait.
    EXPECT_LT(tTimer.elapsed(), 2500);
}

TEST_F(DataMgrTest, ChannelBoundsCountCompositeChannels)
{
    nlohmann::json tState = ChannelsState(16);
    // Takes the id after the 16 cameras. The table then has 16 + 1 entries, and ids 1 to 17 are
    // valid.
    tState["composite_channels"] = {{{"id", 17}, {"type", "composite"}}};
    Login(tState);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    ASSERT_EQ(1, pMgr->m_nCompositeChnNum.load());
    const struct {
        int nId;
        bool bInTable;
        bool bComposite;
    } atCase[] = {{0, false, false}, {1, true, false}, {16, true, false}, {17, true, true}, {18, false, false}};
    for (const auto &t : atCase) {
        TNetNvrChnInfo tInfo;
        EXPECT_EQ(t.bInTable, pMgr->GetChnInfo(t.nId, &tInfo)) << t.nId;
        EXPECT_EQ(t.bComposite, pMgr->IsCompositeChn(t.nId)) << t.nId;
    }
    TNetNvrChnInfo tFirst;
    ASSERT_TRUE(pMgr->GetFirstChnInfo(&tFirst));
    EXPECT_EQ(1, tFirst.nChnId);
}

TEST_F(DataMgrTest, UdpPlaybackOnlyForACameraWithoutTcp)
{
    CScopedDocuments tDocs;
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const struct {
        uint32_t eConnDevType;
        const char *szProto;
        bool bUdp;
    } atCase[] = {{2, "udp", false}, {2, "tcp", false}, {1, "udp", true}, {1, "tcp", false}, {1, "TCP", true}};
    for (const auto &t : atCase) {
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        tCap.eConnDevType = t.eConnDevType;
        pMgr->SetDevCap(&tCap);
        ASSERT_TRUE(CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, t.szProto));
        EXPECT_EQ(t.bUdp, pMgr->IsUdpPlayback()) << t.eConnDevType << " " << t.szProto;
    }
}

TEST_F(DataMgrTest, TesselFromTheSoftwareVersion)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const struct {
        const char *szVer;
        bool bTessel;
    } atCase[] = {{"7.0.1.20230101", true}, {"1.0.0 demo", false}, {"", false}, {" 7.0", false}};
    for (const auto &t : atCase) {
        TNetNvrDevInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        snprintf(tInfo.szDevSoftVer, sizeof(tInfo.szDevSoftVer), "%s", t.szVer);
        pMgr->SetDevInfo(&tInfo);
        EXPECT_EQ(t.bTessel, pMgr->IsTessel()) << t.szVer;
    }
}

TEST_F(DataMgrTest, PermissionCheckAsksTheRecorderEachTime)
{
    nlohmann::json tState = ChannelsState(4);
    tState["users"] = {{{"name", "operator"},
                        {"password", "Operator@1234"},
                        {"role", "operator"},
                        {"chn_perm", {{"1", {"View", "LT"}}, {"2", {"LT", "PTZ"}}}}}};
    ASSERT_TRUE(s_pRec->SetState(tState));
    // Not through Login(), which uses the default user. The handle still goes to m_dwHandle, so
    // that TearDown ends this session.
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle, "operator", "Operator@1234"));
    ASSERT_TRUE(s_pRec->ClearLog());
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // One granted bit of the mask is enough: channel 2 has LT but not PB, and the check for both
    // together succeeds. Channel 99 has no rights at all.
    const struct {
        int nChnId;
        int nPerm;
        bool bAllowed;
    } atCase[] = {{1, CHNPERMTYPE_LT, true},   {1, CHNPERMTYPE_PTZ, false}, {2, CHNPERMTYPE_PTZ, true},
                  {2, CHNPERMTYPE_LT | CHNPERMTYPE_PB, true}, {99, CHNPERMTYPE_LT, false}};
    for (const auto &t : atCase) {
        EXPECT_EQ(t.bAllowed, pMgr->UserChnPermCheck(t.nChnId, t.nPerm)) << t.nChnId << " " << t.nPerm;
    }
    const auto vecReq = s_pRec->Requests("/nvrcgi/security/GetUserInfo");
    // Five checks, five requests: no answer is kept for the next check, and the unknown channel 99
    // is asked for as well.
    ASSERT_EQ(std::size(atCase), vecReq.size());
    for (const auto &tReq : vecReq) {
        EXPECT_NE(std::string::npos, tReq.value("body", "").find("<UserName>operator</UserName>"));
    }
}

TEST_F(DataMgrTest, LocalAddressOfTheConnectionToTheRecorder)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    QTcpServer tServer4;
    // Port 0 lets the system pick a free one, so the test does not clash with other programs.
    // serverPort() returns host order, hence the htons below.
    ASSERT_TRUE(tServer4.listen(QHostAddress::LocalHost, 0));
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tParm.tIpAddr.dwIPv4 = inet_addr("127.0.0.1");
    tParm.tIpAddr.wPort = htons(tServer4.serverPort());
    pMgr->SetLocalIp(tParm);
    EXPECT_EQ(inet_addr("127.0.0.1"), pMgr->GetLocalIp());

    // An IPv6 session has no IPv4 address toward the recorder.
    QTcpServer tServer6;
    if (!tServer6.listen(QHostAddress::LocalHostIPv6, 0)) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    tParm.tIpAddr.dwIPv4 = 0;
    // The other bytes are zero from the memset, so this makes ::1.
    tParm.tIpAddr.abyIPv6[15] = 1;
    tParm.tIpAddr.wPort = htons(tServer6.serverPort());
    pMgr->SetLocalIp(tParm);
    // The IPv4 address found above must not remain; 0 stands for none.
    EXPECT_EQ(0u, pMgr->GetLocalIp());
}

TEST_F(DataMgrTest, PlayPortsComeInBlocks)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    uint16_t wVideo = 0, wAudio = 0;
    uint32_t dwLocal = 1;
    // The address goes in here in host order, unlike the network order that GetLocalIp returns.
    pMgr->GetVideoPlayPort(&wVideo, &wAudio, &dwLocal, ntohl(inet_addr("127.0.0.1")), 80, 0);
    EXPECT_GE(wVideo, 60000);
    // The audio port lies two above the video port: 60000 goes with 60002.
    EXPECT_EQ(wVideo + 2, wAudio);
    uint16_t wMarked = 0;
    pMgr->GetVideoPlayPort(&wMarked, &wAudio, &dwLocal, ntohl(inet_addr("127.0.0.1")), 80, 1);
    EXPECT_GE(wMarked, 60006);
    // With the last argument 1 the ports lie 6 higher. Without that offset the distance from 60000
    // has to be even: 60008 leaves 2.
    EXPECT_EQ(0, (wMarked - 6 - 60000) % 2) << wMarked;
    EXPECT_EQ(wMarked + 2, wAudio);
    EXPECT_GT(pMgr->GetDownloadPort(), 10003);
}

// Notices from several threads while the GUI thread reads and rebuilds the
// table: every notice turns into its signals, nothing is lost or doubled.
TEST_F(DataMgrTest, FloodOfNoticesFromSeveralThreads)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // Shared with the slot, because a signal may still be on its way when the test returns.
    // Atomic, because the direct connection counts in the sending thread.
    auto pnChanges = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> &nChanges = *pnChanges;
    QObject tContext;
    QObject::connect(pMgr, &CMsgQueue::SignalChnListChange, &tContext, [pnChanges](QString) { (*pnChanges)++; },
                     Qt::DirectConnection);
    const int kThreads = 4;
    const int kEach = 300;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; t++) {
        vecThreads.emplace_back([t]() {
            for (int i = 0; i < kEach; i++) {
                // Two marks in one notice make two signals, so 4 threads with 300 notices each
                // should give 2400.
                OnNvrStateNty(0, Notice(NVRSTATE_CHN | NVRSTATE_GROUP, std::to_string(t + 1).c_str()));
            }
        });
    }
    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    tCap.nChnNum = 8;
    // The results do not matter. The loop sets the capabilities and reads the table while the
    // notices are being worked on, so that missing locking has a chance to show.
    for (int i = 0; i < 200; i++) {
        pMgr->SetDevCap(&tCap);
        TNetNvrChnInfo tInfo;
        pMgr->GetChnInfo(1, &tInfo);
        pMgr->IsCompositeChn(9);
    }
    // Joined before the count is awaited: from here on every notice has been handed over, and only
    // the data manager's thread still has work.
    for (auto &t : vecThreads) {
        t.join();
    }
    QElapsedTimer tTimer;
    tTimer.start();
    while (nChanges < 2 * kThreads * kEach && tTimer.elapsed() < 60000) {
        QTest::qWait(50);
    }
    // Exact, so a signal sent twice fails as well as a missing one.
    EXPECT_EQ(2 * kThreads * kEach, nChanges.load());
    EXPECT_EQ(0, pMgr->PendingCount());
}

// Holds only in a process where nothing has created the data manager yet. The fixture above does
// so through GetInstance, so this test cannot follow its tests in the same process. The handler
// must answer 0 and must not create the instance itself.
TEST(DataMgrAlone, NoticeBeforeTheDataManagerExistsIsDropped)
{
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = NVRSTATE_LOST;
    EXPECT_EQ(0, OnNvrStateNty(1, tState));
    EXPECT_EQ(nullptr, CDataMgr::Existing());
}

}  // namespace
