// The activation, upgrade and external-device calls through NET_ against the
// demo recorder: tasks that progress (activation outcomes per device, an
// upgrade package sent in chunks whose CRC the recorder checks), their ends,
// external devices added, changed, listed and removed, outputs and window
// layouts written and read back, argument checks that send nothing, and no
// password in any log line.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "netsdkdevice.h"
#include "netsdkextdev.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Three tests drive the SDK's C calls against a demo recorder and check both ends: the request
// text the recorder logged and the record the call filled in. Each test logs in, then walks one
// life cycle in order (create or add, query or list, change, destroy), so a later step relies on
// the ids and state left by the earlier ones. Task states move on between two queries in a row,
// with no waiting. The closing part of each test passes bad arguments and then reads the request
// log to show that they never reached the recorder.
const char kActiveCreate[] = "/nvrcgi/chnmange/DevActive/CreateTask";
const char kActiveState[] = "/nvrcgi/chnmange/DevActive/State";
const char kUpgradeCreate[] = "/nvrcgi/chnmange/DevUpgrade/CreateTask";
const char kUpgradeUpload[] = "/nvrcgi/chnmange/DevUpgrade/Upload";
const char kExtAdd[] = "/nvrcgi/device/AddExtDev";
const char kExtLayoutSet[] = "/nvrcgi/device/SetExtDevLayoutStyle";
// The result when a request was sent and the recorder turned it down. ERR_NET_INVALID_PARAM stands
// for the other case, where the SDK stops the call itself, so the two tell a local check from a
// remote one.
const int kRefused = 201;

// Fills the whole record with one byte value. Zero gives an empty record to fill in; a pattern
// such as 0x5A shows which fields a call really writes, since an untouched int still reads
// 0x5A5A5A5A. T must be a plain struct, as memset overwrites every member.
template <class T>
std::unique_ptr<T> Cleared(int nByte = 0)
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), nByte, sizeof(T));
    return p;
}

// Builds one device entry with the remaining fields zero, dwIp among them. The copies are
// unbounded, so the texts given must fit szIp and szSecureCode with their terminators.
TNetDevActiveItem Found(const char *pszIp, u32 eProto, u16 wPort, const char *pszCode)
{
    TNetDevActiveItem t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szIp, pszIp);
    t.eProto = eProto;
    t.wPort = wPort;
    strcpy(t.szSecureCode, pszCode);
    return t;
}

class TasksRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read what the recorder received, passwords included
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    // Level-4 lines (the external-device documents) reach the captured output too.
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nStdoutLevel = 4;
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nRecordLevel = 4;
    }
};

TEST_F(TasksRecorder, ActivationTaskReportsEachDeviceAndEnds)
{
    // The handle from this login serves all calls of the test.
    const u32 dwHandle = Login();
    auto ptTask = Cleared<TNetDevActiveTaskParam>();
    ptTask->bAdminEmailFlag = 1;
    strcpy(ptTask->szPassword, "Str0ng#Pass");
    ptTask->wDevNum = 2;
    ptTask->atDev[0] = Found("192.0.2.65", NET_DEVPROTO_IPCSEARCH, 8000, "sc-65");
    ptTask->atDev[1] = Found("", NET_DEVPROTO_ONVIF, 80, "sc-64");
    ptTask->atDev[1].dwIp = inet_addr("192.0.2.64");
    int nTask = 0;
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CreateDevActiveTask(dwHandle, *ptTask, &nTask));
    EXPECT_EQ(1, nTask);
    nlohmann::json tReq = Only(kActiveCreate);
    // The password goes out in Base64: the 11 bytes of Str0ng#Pass become 16 characters, the last
    // one padding. Fields left empty are still sent, as empty Mac and ExtProtoVer elements.
    EXPECT_EQ("<DevActiveCreateTaskReq>\n\t<AdminPwdFlag>false</AdminPwdFlag>\n\t<AdminEmailFlag>true</AdminEmailFlag>\n"
              "\t<Password>U3RyMG5nI1Bhc3M=</Password>\n\t<DevList num=\"2\">\n"
              "\t\t<Dev>\n\t\t\t<Proto>ipcsearch</Proto>\n\t\t\t<Ip>192.0.2.65</Ip>\n\t\t\t<Port>8000</Port>\n"
              "\t\t\t<Mac/>\n\t\t\t<ExtProtoVer/>\n\t\t\t<SecureCode>sc-65</SecureCode>\n\t\t</Dev>\n"
              "\t\t<Dev>\n\t\t\t<Proto>onvif</Proto>\n\t\t\t<Ip>192.0.2.64</Ip>\n\t\t\t<Port>80</Port>\n"
              "\t\t\t<Mac/>\n\t\t\t<ExtProtoVer/>\n\t\t\t<SecureCode>sc-64</SecureCode>\n\t\t</Dev>\n"
              "\t</DevList>\n</DevActiveCreateTaskReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    auto ptAdd = Cleared<TNetDevActiveAddParam>();
    ptAdd->nTaskId = nTask;
    ptAdd->wDevNum = 1;
    // A device can join a task that already runs. This one has an IPv6 address and no secure code;
    // the final state below reports it as failed for an invalid argument.
    ptAdd->atDev[0] = Found("2001:db8::66", NET_DEVPROTO_GB28181, 5060, "");
    ASSERT_EQ(NET_OK, NET_AddDevToActiveTask(dwHandle, *ptAdd));

    ptAdd->wDevNum = 3;
    ptAdd->atDev[1] = ptTask->atDev[0];
    ptAdd->atDev[2] = ptTask->atDev[1];
    auto ptState = Cleared<TNetDevActiveStateList>();
    // Clears the log so that the state request read below is the one from this query.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get()));
    EXPECT_EQ("<DevActiveStateReq>\n\t<TaskId>1</TaskId>\n\t<DevList num=\"3\">\n"
              "\t\t<Dev>\n\t\t\t<Proto>gb28181</Proto>\n\t\t\t<Ip>2001:db8::66</Ip>\n\t\t\t<Port>5060</Port>\n\t\t</Dev>\n"
              "\t\t<Dev>\n\t\t\t<Proto>ipcsearch</Proto>\n\t\t\t<Ip>192.0.2.65</Ip>\n\t\t\t<Port>8000</Port>\n\t\t</Dev>\n"
              "\t\t<Dev>\n\t\t\t<Proto>onvif</Proto>\n\t\t\t<Ip>192.0.2.64</Ip>\n\t\t\t<Port>80</Port>\n\t\t</Dev>\n"
              "\t</DevList>\n</DevActiveStateReq>\n",
              Request(Only(kActiveState)));
    EXPECT_EQ(0u, ptState->bAllFinish);
    // Stops the test on a wrong count, because the loop and the checks after it index three
    // entries.
    ASSERT_EQ(3, ptState->wDevNum);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_DOING), ptState->atState[i].eState) << i;
    }
    // The same query again: the first one found all three devices in progress, this one finds the
    // task finished. A finished task does not mean success, as two of the three devices end in
    // failure.
    ASSERT_EQ(NET_OK, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get()));
    EXPECT_EQ(1u, ptState->bAllFinish);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_FAIL), ptState->atState[0].eState);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_ERR_INVALID_ARG), ptState->atState[0].eErrReason);
    // An IPv6 address has no 32-bit form, so dwIp holds all ones, the value inet_addr also gives
    // for text it cannot read. The address itself has to be taken from szIp.
    EXPECT_EQ(0xFFFFFFFFu, ptState->atState[0].tDev.dwIp);
    EXPECT_STREQ("2001:db8::66", ptState->atState[0].tDev.szIp);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_SUCCESS), ptState->atState[1].eState);
    EXPECT_EQ(inet_addr("192.0.2.65"), ptState->atState[1].tDev.dwIp);
    EXPECT_EQ(8000, ptState->atState[1].tDev.wPort);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_FAIL), ptState->atState[2].eState);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_ERR_ACTIVE_AGAIN), ptState->atState[2].eErrReason);
    EXPECT_EQ(NET_OK, NET_DestroyDevActiveTask(dwHandle, nTask));
    EXPECT_EQ(kRefused, NET_DestroyDevActiveTask(dwHandle, nTask)) << "the task is gone";

    // the recorder's administrator password (no Password sent); a weak own password fails the device
    ptTask->bAdminPwdFlag = 1;
    // With bAdminPwdFlag set an empty password is accepted, and the Password element is then left
    // out of the request instead of being sent empty.
    ptTask->szPassword[0] = '\0';
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CreateDevActiveTask(dwHandle, *ptTask, &nTask));
    EXPECT_THAT(Request(Only(kActiveCreate)), Not(HasSubstr("<Password>")));
    ASSERT_TRUE(s_pRec->SetState({{"devices", {{"found", {{{"ip", "192.0.2.70"}, {"act_cap", true}, {"act_stat", "no"},
                                                             {"secure_code", "sc-70"}}}}}}}));
    ptTask->bAdminPwdFlag = 0;
    strcpy(ptTask->szPassword, "weak#1");
    ptTask->wDevNum = 1;
    ptTask->atDev[0] = Found("192.0.2.70", NET_DEVPROTO_ONVIF, 80, "sc-70");
    ASSERT_EQ(NET_OK, NET_CreateDevActiveTask(dwHandle, *ptTask, &nTask));
    ptAdd->nTaskId = nTask;
    ptAdd->wDevNum = 1;
    ptAdd->atDev[0] = ptTask->atDev[0];
    ASSERT_EQ(NET_OK, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get()));
    // The first query is needed to move the task on; the failure reason is read from the second.
    ASSERT_EQ(NET_OK, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get()));
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_ERR_PWD_WEAK), ptState->atState[0].eErrReason);
    // Ends the capture, so the log text covers both the accepted tasks and the weak password, but
    // none of the argument checks below.
    const std::string strLog = GetCapturedStdout();
    // The Base64 form is searched without its padding character, so it is found however the log
    // would end it.
    for (const char *psz : {"Str0ng#Pass", "U3RyMG5nI1Bhc3M", "weak#1"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }

    // checks before anything is sent; task 0 may be asked about
    ASSERT_TRUE(s_pRec->ClearLog());
    // An empty password with bAdminPwdFlag at 0 leaves no password to activate with.
    ptTask->szPassword[0] = '\0';
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateDevActiveTask(dwHandle, *ptTask, &nTask));
    // The recorder's own password was accepted above with bAdminEmailFlag at 1. With both that
    // flag at 0 and the password empty, the call is refused.
    ptTask->bAdminPwdFlag = 1;
    ptTask->bAdminEmailFlag = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateDevActiveTask(dwHandle, *ptTask, &nTask));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateDevActiveTask(dwHandle, *ptTask, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DestroyDevActiveTask(dwHandle, 0));
    ptAdd->nTaskId = -1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddDevToActiveTask(dwHandle, *ptAdd));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get()));
    // Zero passes the local check for a query, unlike for NET_DestroyDevActiveTask above. The
    // query further down therefore reaches the recorder and comes back as its refusal.
    ptAdd->nTaskId = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryDevActiveState(dwHandle, *ptAdd, nullptr));
    ptAdd->wDevNum = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddDevToActiveTask(dwHandle, *ptAdd));
    EXPECT_TRUE(s_pRec->Requests(kActiveCreate).empty());
    ptAdd->wDevNum = 1;
    EXPECT_EQ(kRefused, NET_QueryDevActiveState(dwHandle, *ptAdd, ptState.get())) << "sent; no such task";
    // Exactly one state request was logged, so the queries with task -1 and with a null result
    // were stopped before sending.
    EXPECT_EQ(1u, s_pRec->Requests(kActiveState).size());
}

TEST_F(TasksRecorder, UpgradePackageGoesUpInChunksAndIsChecked)
{
    // One full chunk plus 1000 bytes, 1049576 in all, so the package needs exactly two uploads.
    std::vector<char> vecPkg(NET_UPGRADE_CHUNK_MAX + 1000);
    for (size_t i = 0; i < vecPkg.size(); i++) {
        // The i / 7 term keeps the second chunk from repeating the first. The byte at 1048576 is
        // 36 while the byte at 0 is 0; with i * 31 alone both would be 0, and a chunk sent from
        // the wrong offset could go unnoticed.
        vecPkg[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
    }
    const uLong dwCrc = crc32(0, reinterpret_cast<const Bytef *>(vecPkg.data()), static_cast<uInt>(vecPkg.size()));
    const u32 dwHandle = Login();
    auto ptInfo = Cleared<TNetCreateDevUpgradeTaskInfo>();
    ptInfo->wChnNum = 3;
    ptInfo->anNvrChnId[0] = 3;
    ptInfo->anNvrChnId[1] = 5;
    ptInfo->anNvrChnId[2] = 9;
    // The head starts with the bytes 0, 31 and 62. As the first is zero, the SDK must go by
    // nPkgHeadSize and not treat the head as a terminated text.
    memcpy(ptInfo->szPkgHead, vecPkg.data(), 3);
    ptInfo->nPkgHeadSize = 3;
    ptInfo->nPkgTotalSize = static_cast<s32>(vecPkg.size());
    // Both rounds send the same bytes; the second only makes the recorder expect a CRC that is one
    // higher, so it must fail at the check and nowhere earlier.
    for (bool bGoodCrc : {true, false}) {
        SCOPED_TRACE(bGoodCrc ? "package as sent" : "recorder expects another package");
        ASSERT_TRUE(s_pRec->SetState({{"devices", {{"upgrade_crc", bGoodCrc ? dwCrc : dwCrc + 1}}}}));
        int nTask = -1;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_CreateDevUpgradeTask(dwHandle, *ptInfo, &nTask));
        // The second round creates another task, so the id is checked for being valid and not for
        // a fixed value.
        ASSERT_GE(nTask, 1);
        const std::string strHead = RunWithInput("base64 -w0", std::string(vecPkg.data(), 3));
        EXPECT_EQ("<DevUpgradeCreateTaskReq>\n\t<NvrChnIDs>3,5,9</NvrChnIDs>\n\t<PkgHead>" + strHead +
                      "</PkgHead>\n\t<PkgHeadSize>3</PkgHeadSize>\n\t<PkgTotalSize>1049576</PkgTotalSize>\n"
                      "</DevUpgradeCreateTaskReq>\n",
                  Request(Only(kUpgradeCreate)));
        // The pattern makes sure that the count, states and finish flag read below were written by
        // the call.
        auto ptState = Cleared<TNetDevUpgradeStateList>(0x5A);
        ASSERT_EQ(NET_OK, NET_QueryDevUpgradeState(dwHandle, nTask, ptState.get()));
        ASSERT_EQ(3, ptState->nNum);
        EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_PREPARING), ptState->atState[0].eState);
        EXPECT_EQ(9, ptState->atState[2].nNvrChnId);

        ASSERT_EQ(NET_OK, NET_UploadDevUpgradePkg(dwHandle, nTask, 0, NET_UPGRADE_CHUNK_MAX, vecPkg.data()));
        const nlohmann::json tReq = Only(kUpgradeUpload);
        // Only the start and the end of the upload request are compared, not the long Base64 text
        // between them.
        EXPECT_EQ(0u, Request(tReq).find("<DevUpgradeUploadReq>\n\t<TaskId>" + std::to_string(nTask) +
                                         "</TaskId>\n\t<DataStartPos>0</DataStartPos>\n\t<DataBuf>"));
        // The length counts the raw bytes, 1048576, not the 1398104 characters of their Base64
        // form.
        EXPECT_THAT(Request(tReq), HasSubstr("</DataBuf>\n\t<DateLen>1048576</DateLen>\n</DevUpgradeUploadReq>\n"));
        ASSERT_EQ(NET_OK, NET_QueryDevUpgradeState(dwHandle, nTask, ptState.get()));
        EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_SENDING), ptState->atState[1].eState);
        EXPECT_EQ(0u, ptState->bAllFinish);
        // a chunk out of place is the recorder's refusal
        EXPECT_EQ(kRefused, NET_UploadDevUpgradePkg(dwHandle, nTask, 0, 1000, vecPkg.data()));
        // Accepted at the position right after the first chunk, so the refused upload before it
        // did not move the recorder's place in the package.
        ASSERT_EQ(NET_OK, NET_UploadDevUpgradePkg(dwHandle, nTask, NET_UPGRADE_CHUNK_MAX, 1000,
                                                  vecPkg.data() + NET_UPGRADE_CHUNK_MAX));
        // The package is complete at 1048576 + 1000 = 1049576 bytes. The first query after that
        // sees the check running, the second sees its outcome.
        ASSERT_EQ(NET_OK, NET_QueryDevUpgradeState(dwHandle, nTask, ptState.get()));
        EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_CHECKING), ptState->atState[0].eState);
        ASSERT_EQ(NET_OK, NET_QueryDevUpgradeState(dwHandle, nTask, ptState.get()));
        EXPECT_EQ(1u, ptState->bAllFinish);
        if (bGoodCrc) {
            EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_DONE), ptState->atState[2].eState);
        } else {
            // With the wrong CRC every upload still returned NET_OK. The failure shows only in the
            // state, so a caller has to query to the end to learn of it.
            EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_ERROR), ptState->atState[2].eState);
            EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_ERR_CHECK), ptState->atState[2].eErrReason);
        }
        EXPECT_EQ(NET_OK, NET_DestroyDevUpgradeTask(dwHandle, nTask));
        // A destroyed task can no longer be queried, and its id gets the recorder's refusal.
        EXPECT_EQ(kRefused, NET_QueryDevUpgradeState(dwHandle, nTask, ptState.get()));
    }

    // refused before anything is sent
    ASSERT_TRUE(s_pRec->ClearLog());
    int nTask = 0;
    auto ptState = Cleared<TNetDevUpgradeStateList>();
    // One byte over the chunk limit. The buffer really holds that many bytes, so it is the size
    // alone that is refused.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevUpgradePkg(dwHandle, 1, 0, NET_UPGRADE_CHUNK_MAX + 1, vecPkg.data()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevUpgradePkg(dwHandle, 1, 0, 0, vecPkg.data()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevUpgradePkg(dwHandle, 1, 0, 10, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadDevUpgradePkg(dwHandle, -1, 0, 10, vecPkg.data()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryDevUpgradeState(dwHandle, -1, ptState.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryDevUpgradeState(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DestroyDevUpgradeTask(dwHandle, 0));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateDevUpgradeTask(dwHandle, *ptInfo, nullptr));
    ptInfo->nPkgHeadSize = 513;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateDevUpgradeTask(dwHandle, *ptInfo, &nTask));
    EXPECT_TRUE(s_pRec->Requests(kUpgradeUpload).empty());
    EXPECT_TRUE(s_pRec->Requests(kUpgradeCreate).empty());
}

TEST_F(TasksRecorder, ExternalDevicesAddedListedLaidOutAndRemoved)
{
    const u32 dwHandle = Login();
    TNetExtDevCap tCap = {0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetExtDevCap(dwHandle, &tCap));
    EXPECT_EQ(1, tCap.nAliasLenMin);
    EXPECT_EQ(64, tCap.nAliasLenMax);
    EXPECT_EQ(8, tCap.nExtDevMaxNum);

    TNetAddExtDevCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    strcpy(tCfg.achAlias, "Lobby wall");
    tCfg.wConnPort = 8001;
    // The configuration is a text of its own with the password in the clear, and the record only
    // points to it, so it must live until the call returns. The request below shows that the SDK
    // does not pass it on as it came: TransProto now stands before Pwd, and the password is in
    // Base64.
    tCfg.pszChnCfgInfo = "<DevCfg><GB28181Cfg><DevId>34020000001320000077</DevId><Pwd>Ext@Pass9</Pwd>"
                         "<TransProto>rtp_over_udp</TransProto></GB28181Cfg></DevCfg>";
    auto ptResult = Cleared<TNetExtDevCfgInfo>();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_AddExtDev(dwHandle, tCfg, ptResult.get()));
    const nlohmann::json tReq = Only(kExtAdd);
    EXPECT_EQ("<AddExtDevReq>\n\t<DevInfo>\n\t\t<Alias>Lobby wall</Alias>\n\t\t<ConnPort>8001</ConnPort>\n"
              "\t\t<Desc>\n\t\t\t<![CDATA[<DevCfg>\n\t<GB28181Cfg>\n\t\t<DevId>34020000001320000077</DevId>\n"
              "\t\t<TransProto>rtp_over_udp</TransProto>\n\t\t<Pwd>RXh0QFBhc3M5</Pwd>\n\t</GB28181Cfg>\n</DevCfg>\n"
              "]]>\n\t\t</Desc>\n\t</DevInfo>\n</AddExtDevReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_STREQ("Lobby wall", ptResult->achAlias);
    EXPECT_EQ(8001, ptResult->wConnPort);
    // The caller gave no platform id, so this value comes from the recorder's answer.
    EXPECT_STREQ("34020000002000000002", ptResult->tGbCfg.szPlatId);
    // The answer record gives the password back in the clear, though the request carried it
    // encoded.
    EXPECT_STREQ("Ext@Pass9", ptResult->tGbCfg.szPwd);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_RTP_OVER_UDP), ptResult->tGbCfg.eTransProto);
    EXPECT_EQ(2, ptResult->tGbCfg.atNvrChn[0].nEncIdNum);

    // a change without an answer record; then the list shows both
    strcpy(tCfg.achAlias, "Lobby wall 2");
    // The change also swaps the kind of configuration, from GB28181 to ONVIF. The result record is
    // optional here: null is accepted.
    tCfg.pszChnCfgInfo = "<DevCfg><OnvifCfg><DevIp>192.0.2.42</DevIp><Password>Ext@Pass8</Password></OnvifCfg></DevCfg>";
    ASSERT_EQ(NET_OK, NET_ModifyExtDev(dwHandle, 2, tCfg, nullptr));
    auto ptList = Cleared<TNetExtDevList>();
    ASSERT_EQ(NET_OK, NET_GetExtDevList(dwHandle, ptList.get()));
    ASSERT_EQ(2, ptList->nNum);
    // Index 0 is a device the recorder already had, so the one added above got index 2, the number
    // used for the change and for the removal later.
    EXPECT_EQ(1u, ptList->atDev[0].bOnline);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_LCAM), ptList->atDev[0].eProto);
    EXPECT_EQ(2, ptList->atDev[1].nIndex);
    EXPECT_STREQ("Lobby wall 2", ptList->atDev[1].achAlias);
    EXPECT_EQ(0u, ptList->atDev[1].bOnline);
    EXPECT_EQ(1u, ptList->atDev[1].eOffState);
    const std::string strLog = GetCapturedStdout();
    // These two lines show that the configuration documents did reach the captured log. Without
    // them, the search for passwords below could pass just because nothing was logged.
    EXPECT_THAT(strLog, HasSubstr("[NET_AddExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=<DevCfg>"));
    EXPECT_THAT(strLog, HasSubstr("[NET_ModifyExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=<DevCfg>"));
    for (const char *psz : {"Ext@Pass9", "Ext@Pass8", "RXh0QFBhc3M5"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }

    auto ptIfs = Cleared<TNetExtDevOutputIfList>();
    ASSERT_EQ(NET_OK, NET_GetExtDevOutputIf(dwHandle, 1, ptIfs.get()));
    EXPECT_EQ(3, ptIfs->nCrtIfIndex);
    ASSERT_EQ(4, ptIfs->nNum);
    const u32 adwPorts[] = {NET_EXTDEV_PORT_HDMI1, NET_EXTDEV_PORT_HDMI2, NET_EXTDEV_PORT_VGA, NET_EXTDEV_PORT_LINEOUT};
    for (int i = 0; i < 4; i++) {
        // The interface indexes start at 3, so they are not positions in the list: the first HDMI
        // port is 3 and the line out is 6.
        EXPECT_EQ(3 + i, ptIfs->atIf[i].nIfIndex);
        EXPECT_EQ(adwPorts[i], ptIfs->atIf[i].ePortType);
    }
    EXPECT_EQ(static_cast<u32>(NET_EXTDEV_MEDIA_AUDIO), ptIfs->atIf[3].eMediaType);

    auto ptStyle = Cleared<TNetExtDevLayoutStyle>();
    ASSERT_EQ(NET_OK, NET_GetExtDevLayoutStyle(dwHandle, 1, 3, ptStyle.get()));
    EXPECT_EQ(4u, ptStyle->dwStyle);
    EXPECT_STREQ("1,4,6,8,9,16,25,36,49,64", ptStyle->achStyleOpt);
    EXPECT_EQ(4, ptStyle->wWindowNum);
    // The read does not fill in the device index, as the pattern check further down shows, so the
    // target has to be set before the record is sent back.
    ptStyle->nDevIndex = 1;
    ptStyle->nIfIndex = 3;
    ptStyle->dwStyle = 9;
    ptStyle->wWindowNum = 2;
    // The first value is the window id, then come the channel and its encoder id; the fourth is
    // not part of the request. Ids may have gaps (1 and 5), and a layout of 9 may carry just two
    // windows.
    ptStyle->atWindow[0] = {1, 7, 0, 0};
    ptStyle->atWindow[1] = {5, 8, 1, 0};
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetExtDevLayoutStyle(dwHandle, *ptStyle));
    EXPECT_EQ("<SetExtDevLayoutStyleReq>\n\t<DevIndex>1</DevIndex>\n\t<IfIndex>3</IfIndex>\n\t<Style>9</Style>\n"
              "\t<WindowDecParamList num=\"2\">\n"
              "\t\t<WindowDecParam id=\"1\">\n\t\t\t<NvrChnID>7</NvrChnID>\n\t\t\t<NvrChnEncID>0</NvrChnEncID>\n"
              "\t\t</WindowDecParam>\n"
              "\t\t<WindowDecParam id=\"5\">\n\t\t\t<NvrChnID>8</NvrChnID>\n\t\t\t<NvrChnEncID>1</NvrChnEncID>\n"
              "\t\t</WindowDecParam>\n\t</WindowDecParamList>\n</SetExtDevLayoutStyleReq>\n",
              Request(Only(kExtLayoutSet)));
    // without a style the layout keeps its own
    ptStyle->dwStyle = 0;
    // The list sent replaces the old one: of the windows 1 and 5 only the first is left when the
    // layout is read back.
    ptStyle->wWindowNum = 1;
    ASSERT_EQ(NET_OK, NET_SetExtDevLayoutStyle(dwHandle, *ptStyle));
    auto ptRead = Cleared<TNetExtDevLayoutStyle>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetExtDevLayoutStyle(dwHandle, 1, 3, ptRead.get()));
    EXPECT_EQ(9u, ptRead->dwStyle);
    ASSERT_EQ(1, ptRead->wWindowNum);
    EXPECT_EQ(7, ptRead->atWindow[0].nNvrChnID);
    EXPECT_EQ(0, ptRead->atWindow[0].nDecErrCode);
    // Still the pattern, so the call left this field alone.
    EXPECT_EQ(0x5A5A5A5A, ptRead->nDevIndex);
    // 12 is not among the styles the recorder offered above. The SDK does not check this itself,
    // so the refusal comes from the recorder.
    ptStyle->dwStyle = 12;
    EXPECT_EQ(kRefused, NET_SetExtDevLayoutStyle(dwHandle, *ptStyle)) << "no such layout";

    TNetExtDevIndexList tDel;
    memset(&tDel, 0, sizeof(tDel));
    // An empty list is stopped in the SDK.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelExtDev(dwHandle, tDel));
    tDel.nNum = 1;
    tDel.anIndex[0] = 2;
    ASSERT_EQ(NET_OK, NET_DelExtDev(dwHandle, tDel));
    ASSERT_EQ(NET_OK, NET_GetExtDevList(dwHandle, ptList.get()));
    EXPECT_EQ(1, ptList->nNum);
    // Deleting index 2 a second time is sent and refused, as the list no longer has it.
    EXPECT_EQ(kRefused, NET_DelExtDev(dwHandle, tDel));

    ASSERT_TRUE(s_pRec->ClearLog());
    // An empty configuration text is treated like a null one, for adding and changing alike.
    tCfg.pszChnCfgInfo = "";
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddExtDev(dwHandle, tCfg, ptResult.get()));
    tCfg.pszChnCfgInfo = nullptr;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ModifyExtDev(dwHandle, 1, tCfg, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetExtDevCap(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetExtDevList(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetExtDevOutputIf(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetExtDevLayoutStyle(dwHandle, 1, 3, nullptr));
    EXPECT_TRUE(s_pRec->Requests(kExtAdd).empty());
}

}  // namespace
