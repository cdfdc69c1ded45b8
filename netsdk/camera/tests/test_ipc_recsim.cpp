// Camera operations against the demo recorder in camera mode: login, keep-alive, alarm
// state, capabilities, device information, permissions and the codes that pass through.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_recsim_fixture.h"
#include "camera/ipccap.h"
#include "camera/ipcdevice.h"
#include "camera/ipcsession.h"
#include "camera/ipcxml.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

namespace {

// Requests are looked up by this path with single slashes, although the request line the camera
// receives carries doubled ones, as in "//vxsapi//link//authenticationid".
const char kAuthIdPath[] = "/vxsapi/link/authenticationid";

// The capability query written out by hand, in the order the camera expects.
const char kCapQuery[] =
    "/vxsapi/getcap?Active=true&videosourcenum=true&GroupNum=true&AlmInNum=true&GB28181=true&Trel=true&"
    "SerialNum=true&GB28181Clt=true&PubSecClt=true&Onvif=true&CloudSrv=true&ZeroChnEnc=true&AisAnalysis=true&"
    "Snmp=true&Pcap=true&Broadcast=true&IpFilter=true&SXTServer=true&AudDecVol=true&WirelessVeh=true&"
    "AisCtrlLib=true&SnapSup=true&AisSearch=true&Websocket=true&Ddns=true&DragCusCanvas=true&SysHealth=true&"
    "PubSec=true&Isp=true&Multicast=true&GpSecurity=true&Https=true&COIAPP=true&PigeonApp=true&PdnsApp=true&"
    "AlarmIn=true&AlarmOut=true&PubSecMax=true&ExtIp=true&EPTZPushFrame=true&AisDeal=true&AisEngine=true&"
    "AisLargeData=true&BlueTooth=true&Wifi=true&SimNum=true&DevType=true&JumpWebCfg=true&TollCfg=true&"
    "CarSnapIll=true&ChnGroup=true&ProfeIntel=true&ProfeFaceDetect=true&CarSnap=true&FaceDeploy=true&"
    "CarDeploy=true&ScenaraProShow=true&ptz=true&audioenc=true&audiodec=true&newaxessup=true";

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CameraAgainstRecorder : public CCameraRecSimTest {};


// One buffer serves keep-alive, alarm state and logout in turn. Post sends the request in it and
// leaves the answer in the same place, so a request has to be built again before it can be posted
// again.
TEST_F(CameraAgainstRecorder, SessionLifeFromAuthenticationIdToLogout)
{
    TNetHandleInfo tHandle = Login();
    // Zero because the first POST was answered. The flag becomes 1 when the id had to be fetched
    // by GET, as in the next test.
    EXPECT_EQ(0u, tHandle.bIpcAuthIdByGet);

    auto vIds = s_pRec->Requests(kAuthIdPath);
    ASSERT_EQ(1u, vIds.size());
    EXPECT_EQ("POST //vxsapi//link//authenticationid HTTP/1.1", vIds[0]["request_line"]);
    EXPECT_EQ("authenticationidreq", vIds[0]["element"]);
    EXPECT_NE(std::string::npos, vIds[0]["body"].get<std::string>().find("<keepalivesup>true</keepalivesup>"));
    EXPECT_EQ("Mozilla/4.0", Header(vIds[0], "User-agent"));
    EXPECT_EQ("ipcsdk", Header(vIds[0], "Referer"));
    auto vLogins = s_pRec->Requests("/vxsapi/security/login");
    ASSERT_EQ(1u, vLogins.size());
    EXPECT_EQ("ok", vLogins[0]["auth"]["result"]);
    EXPECT_EQ("loginparam", vLogins[0]["element"]);
    EXPECT_EQ("127.0.0.1", Header(vLogins[0], "Host"));

    // The logout below posts this same buffer with IPC_LOGIN_BUF_LEN as its length, so
    // IPC_STATE_BUF_LEN must not be the smaller of the two.
    std::vector<char> vBuf(IPC_STATE_BUF_LEN);
    ASSERT_EQ(NET_OK, BuildIPCKeepAlive(vBuf.data(), tHandle.szAuthInfo));
    EXPECT_EQ(NET_OK, Post(vBuf.data(), IPC_STATE_BUF_LEN));

    // Both states are tried, so a parser that returned a fixed answer would fail one of the two
    // passes.
    for (bool bAlarm : {false, true}) {
        ASSERT_TRUE(s_pRec->SetState({{"camera", {{"alarm", bAlarm}}}}));
        ASSERT_EQ(NET_OK, BuildIpcAlarmState(vBuf.data(), tHandle.szAuthInfo));
        ASSERT_EQ(NET_OK, Post(vBuf.data(), IPC_STATE_BUF_LEN));
        TNetNvrState tState;
        ASSERT_TRUE(Analvze_IpcAlarmState(vBuf.data(), &tState)) << vBuf.data();
        EXPECT_EQ(bAlarm ? 1u : 0u, tState.bNvrAlm);
        // The alarm is reported twice, as the flag and as bit 0x1000 of the mask. Comparing the
        // whole mask also shows that no other bit is set.
        EXPECT_EQ(bAlarm ? 0x1000u : 0u, tState.dwNvrStateMask);
    }
    EXPECT_EQ("StateReq", s_pRec->Requests("/vxsapi/system/State")[0]["element"]);

    ASSERT_EQ(NET_OK, IPC_Logout(vBuf.data(), tHandle.szAuthInfo));
    EXPECT_EQ(NET_OK, Post(vBuf.data(), IPC_LOGIN_BUF_LEN));
    // Building works from the stored credential alone, so it still succeeds after the logout; the
    // refusal comes from the camera when the request is posted.
    ASSERT_EQ(NET_OK, BuildIPCKeepAlive(vBuf.data(), tHandle.szAuthInfo));
    EXPECT_EQ(7, Post(vBuf.data(), IPC_STATE_BUF_LEN));  // the session is gone
}

// The camera refuses the POST and the same path is then asked by GET. The caller sees plain
// success plus bByGet, and the two logged requests show the order of the attempts.
TEST_F(CameraAgainstRecorder, AuthenticationIdByGetAfter210)
{
    ASSERT_TRUE(s_pRec->SetState({{"camera", {{"authid_by_get", true}}}}));
    char achBuf[IPC_LOGIN_BUF_LEN];
    char achId[IPC_AUTHID_LEN] = "";
    u32 eDevType = 0, bByGet = 0;
    const TConnectParm tParm = Target();
    ASSERT_EQ(NET_OK, IPC_GetAuthenticationid(&eDevType, &bByGet, achBuf, &tParm, achId));
    EXPECT_EQ(static_cast<u32>(DEVTYPE_IPC), eDevType);
    EXPECT_EQ(1u, bByGet);
    EXPECT_NE('\0', achId[0]);
    auto vReqs = s_pRec->Requests(kAuthIdPath);
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST", vReqs[0]["method"]);
    EXPECT_EQ("GET //vxsapi//link//authenticationid HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ(0, vReqs[1]["length"]);
    // A length of 0 would also fit a request that says "Content-Length: 0", so this checks that
    // the GET has no such header at all.
    EXPECT_EQ("<none>", Header(vReqs[1], "Content-Length"));
}

TEST_F(CameraAgainstRecorder, AuthenticationIdFailuresLeaveTheOutputs)
{
    // The retry depends on the code. With 210 for both attempts, the POST and the GET fail and 210
    // is returned after two requests. With 204 there is no second attempt, so one request is
    // logged.
    const struct {
        int nTimes;
        s32 nCode;
        s32 nExpect;
        size_t nRequests;
    } atCase[] = {{2, 210, 210, 2}, {1, 204, 204, 1}};
    for (const auto &t : atCase) {
        // The request count at the end of the pass belongs to this case alone, so the recorder
        // starts afresh.
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_GT(s_pRec->Misbehave(kAuthIdPath, "statuscode", {{"code", t.nCode}, {"times", t.nTimes}}), 0);
        char achBuf[IPC_LOGIN_BUF_LEN];
        // The outputs start with values that no success would leave here, so a write on the
        // failure path would show.
        char achId[IPC_AUTHID_LEN] = "old";
        u32 eDevType = 2, bByGet = 5;
        const TConnectParm tParm = Target();
        EXPECT_EQ(t.nExpect, IPC_GetAuthenticationid(&eDevType, &bByGet, achBuf, &tParm, achId));
        EXPECT_EQ(2u, eDevType);
        EXPECT_EQ(5u, bByGet);
        EXPECT_STREQ("old", achId);
        EXPECT_EQ(t.nRequests, s_pRec->Requests(kAuthIdPath).size());
    }
}

TEST_F(CameraAgainstRecorder, LongAuthenticationIdIsCutTo31)
{
    // The id has 40 characters: 26 letters, 10 digits and "abcd". Cut to 31 it keeps the letters
    // and "01234".
    const std::string strId = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", kAuthIdPath}, {"device", {"ipc"}}, {"auth", "none"},
                                   {"body", "<authenticationidinfo><authenticationid>" + strId +
                                                "</authenticationid></authenticationidinfo>"}}));
    char achBuf[IPC_LOGIN_BUF_LEN];
    // Left without a value on purpose: the comparison below reads up to the terminator, so it also
    // fails if the cut id is not terminated.
    char achId[IPC_AUTHID_LEN];
    u32 eDevType = 0, bByGet = 0;
    const TConnectParm tParm = Target();
    ASSERT_EQ(NET_OK, IPC_GetAuthenticationid(&eDevType, &bByGet, achBuf, &tParm, achId));
    EXPECT_EQ(strId.substr(0, 31), achId);
}

TEST_F(CameraAgainstRecorder, CapabilitiesOfTheCameraForm)
{
    // The recorder form of the query finds no capabilities on a camera ...
    std::vector<char> vBuf(8192);
    // BuildHttpHead is checked against 1 for success, where the other request builders are checked
    // against NET_OK.
    ASSERT_EQ(1, BuildHttpHead(vBuf.data(), 8192, "POST", "/nvrcgi/getcap?Active=true&ChnNum=true", 0));
    // The camera answers this query without an error code, so the return value cannot tell the two
    // forms apart. The missing "capinfo" in the answer is what does.
    ASSERT_EQ(NET_OK, Post(vBuf.data(), 8192));
    EXPECT_EQ(nullptr, strstr(vBuf.data(), "capinfo"));

    // ... so the camera form is asked.
    TNetNvrCap tCap;
    // With every byte set to 0x5A, the zeros and the empty string expected below must have been
    // written by the call.
    memset(&tCap, 0x5A, sizeof(tCap));
    TIpcCapEx tCapEx;
    const TConnectParm tParm = Target();
    ASSERT_EQ(NET_OK, IPC_GetNvrCapEx(&tCapEx, &tCap, &tParm));
    EXPECT_EQ(1, tCap.nChnNum);
    EXPECT_EQ(1u, tCap.bActive);
    EXPECT_EQ(1, tCap.nAlmInNum);
    EXPECT_EQ(1u, tCap.bOnvif);
    EXPECT_EQ(1u, tCap.bIsp);
    EXPECT_EQ(0u, tCap.bWebsocket);
    EXPECT_EQ(static_cast<u32>(NET_DEVCLASS_IPC), tCap.eDevClass);
    EXPECT_EQ(static_cast<u32>(DEVTYPE_IPC), tCap.eConnDevType);
    // The query has no item for bRec or szDevModel, so their zero values come from the call
    // clearing the structure and not from the camera's answer.
    EXPECT_EQ(0u, tCap.bRec);
    EXPECT_STREQ("", tCap.szDevModel);
    EXPECT_EQ(0u, tCapEx.bPtz);
    EXPECT_EQ(1u, tCapEx.dwAudEncNum);
    EXPECT_EQ(1u, tCapEx.bAudDec);

    auto vReqs = s_pRec->Requests("/vxsapi/getcap");
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ(std::string("POST ") + kCapQuery + " HTTP/1.1", vReqs[0]["request_line"]);
    // The whole query is sent twice, once in the request line and once more as the body.
    EXPECT_EQ(kCapQuery, vReqs[0]["body"]);
    // The query takes connection parameters instead of a login handle, so it carries no credential
    // and works before any login.
    EXPECT_EQ("<none>", Header(vReqs[0], "authenticationinfo"));
}

TEST_F(CameraAgainstRecorder, CapabilityRulesForPtzChannelsAndLetterCase)
{
    // Row 2 has ptz set but no video source, so class and device type stay 0. In rows 1 and 3 the
    // source count is above 0 and ptz makes the class NET_DEVCLASS_PTZ. "TRUE" and "True" count as
    // true whatever their case, while "yes" does not. bDragCusCanvas follows newaxessup in all
    // three rows.
    const struct {
        const char *pszCaps;
        s32 nChnNum;
        u32 eDevClass;
        u32 eConnDevType;
        u32 bAudDec;
        u32 bDragCusCanvas;
    } atCase[] = {
        {R"({"videosourcenum": 1, "ptz": true, "audiodec": "TRUE", "newaxessup": true})", 1, NET_DEVCLASS_PTZ,
         DEVTYPE_IPC, 1, 1},
        {R"({"videosourcenum": 0, "ptz": true, "audiodec": "yes", "newaxessup": false})", 0, 0, 0, 0, 0},
        {R"({"videosourcenum": 2, "ptz": "True", "audiodec": false, "newaxessup": "TRUE"})", 2, NET_DEVCLASS_PTZ,
         DEVTYPE_IPC, 0, 1},
    };
    for (const auto &t : atCase) {
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState({{"camera", {{"capabilities", nlohmann::json::parse(t.pszCaps)}}}}));
        TNetNvrCap tCap;
        TIpcCapEx tCapEx;
        const TConnectParm tParm = Target();
        ASSERT_EQ(NET_OK, IPC_GetNvrCapEx(&tCapEx, &tCap, &tParm)) << t.pszCaps;
        EXPECT_EQ(t.nChnNum, tCap.nChnNum) << t.pszCaps;
        EXPECT_EQ(t.eDevClass, tCap.eDevClass) << t.pszCaps;
        EXPECT_EQ(t.eConnDevType, tCap.eConnDevType) << t.pszCaps;
        EXPECT_EQ(t.bAudDec, tCapEx.bAudDec) << t.pszCaps;
        EXPECT_EQ(t.bDragCusCanvas, tCap.bDragCusCanvas) << t.pszCaps;
    }
    // The HTTP status is a good 200 here; the parse fails because the body has a different root
    // element.
    ASSERT_TRUE(s_pRec->Misbehave("/vxsapi/getcap", "status", {{"status", 200}, {"body", "<other/>"}}) > 0);
    TNetNvrCap tCap;
    const TConnectParm tParm = Target();
    // The null first argument is accepted: the call gets as far as the answer and reports a parse
    // failure. Null connection parameters, below, are refused as invalid.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetNvrCapEx(nullptr, &tCap, &tParm));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetNvrCapEx(nullptr, &tCap, nullptr));
}

TEST_F(CameraAgainstRecorder, DeviceInformationFillsOneChannel)
{
    TNetHandleInfo tHandle = Login();
    // Three entries are offered although a camera has one channel, so both the lowered count and
    // the untouched second entry can be checked.
    std::vector<TNetNvrChnInfo> vChn(3);
    memset(vChn.data(), 0x5A, vChn.size() * sizeof(TNetNvrChnInfo));
    // The count works in both directions: it goes in as the room in the array, 3, and comes back
    // as the number of entries filled, 1.
    TNetNvrChnList tList{static_cast<u16>(vChn.size()), vChn.data()};
    ASSERT_EQ(NET_OK, IPC_GetDeviceInfo(tHandle, &tList));
    EXPECT_EQ(1, tList.wChnNum);
    const TNetNvrChnInfo &t = vChn[0];
    EXPECT_EQ(1, t.nChnId);
    EXPECT_STREQ("Demo camera", t.szChnAlias);
    EXPECT_EQ(0u, t.bNoStateInfo);
    EXPECT_EQ(0u, t.dwReserved1);
    EXPECT_EQ(1u, t.bOnline);
    EXPECT_STREQ("SCN-C4 demo camera", t.szDevModel);
    EXPECT_STREQ("1.0.0 demo", t.szDevVer);
    EXPECT_EQ(1, t.wMaxVirSrcNum);
    EXPECT_EQ(static_cast<u32>(NET_CHNDEVTYPE_IPC), t.eDevType);
    // The audio counts and wEncNum do not come from the device information itself but from
    // follow-up queries. When getcap and multivideo fail, as in the next test, wAudEncNum and
    // wEncNum are 0.
    EXPECT_EQ(1, t.wAudEncNum);
    EXPECT_EQ(1, t.wAudDecNum);
    EXPECT_EQ(2, t.wEncNum);
    EXPECT_EQ(0u, t.dwDevIp);
    EXPECT_EQ(0x5A5A5A5A, vChn[1].nChnId);  // only the first entry is written

    auto vInfo = s_pRec->Requests("/vxsapi/system/deviceinfo");
    ASSERT_EQ(1u, vInfo.size());
    // The device information is asked for with an empty body; the path alone names what is wanted.
    EXPECT_EQ(0, vInfo[0]["length"]);
    auto vModes = s_pRec->Requests("/vxsapi/video/1/multivideo");
    ASSERT_EQ(1u, vModes.size());
    EXPECT_EQ("session", vModes[0]["auth"]["result"]);
}

// The device information query decides the result. A failed follow-up costs only its counts, while
// an unreadable device information answer fails the call and leaves the caller's list alone.
TEST_F(CameraAgainstRecorder, DeviceInformationFailuresAndFollowUps)
{
    TNetHandleInfo tHandle = Login();
    std::vector<TNetNvrChnInfo> vChn(1);
    memset(vChn.data(), 0x5A, sizeof(TNetNvrChnInfo));
    TNetNvrChnList tList{1, vChn.data()};

    // The follow-up queries fail: the channel is still reported, with their counts 0.
    ASSERT_GT(s_pRec->Misbehave("/vxsapi/video/1/multivideo", "statuscode", {{"code", 210}}), 0);
    ASSERT_GT(s_pRec->Misbehave("/vxsapi/getcap", "statuscode", {{"code", 210}}), 0);
    ASSERT_EQ(NET_OK, IPC_GetDeviceInfo(tHandle, &tList));
    EXPECT_EQ(0, vChn[0].wEncNum);
    EXPECT_EQ(0, vChn[0].wAudEncNum);

    // The earlier failures are removed first, so the next result can come only from the device
    // information answer.
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    // The devicename element is complete but the closing deviceinfo tag is missing. The answer is
    // refused as a whole and the name is not used.
    ASSERT_GT(s_pRec->Misbehave("/vxsapi/system/deviceinfo", "status",
                                {{"status", 200}, {"body", "<deviceinfo><devicename>x</devicename>"}}),
              0);
    // The first call filled the entry, so the pattern has to be laid down again before "untouched"
    // can be checked.
    memset(vChn.data(), 0x5A, sizeof(TNetNvrChnInfo));
    tList.wChnNum = 1;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetDeviceInfo(tHandle, &tList));
    EXPECT_EQ(1, tList.wChnNum);
    EXPECT_EQ(0x5A5A5A5A, vChn[0].nChnId);

    // The array pointer is valid here, so it is the count of 0, no room for even one channel, that
    // is refused.
    TNetNvrChnList tEmpty{0, vChn.data()};
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetDeviceInfo(tHandle, &tEmpty));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetDeviceInfo(tHandle, nullptr));
}

TEST_F(CameraAgainstRecorder, AnswersPassThroughAsTheirCodes)
{
    TNetHandleInfo tHandle = Login();
    // A status code in the answer is returned as it is, 210 or 7. The HTTP status 500 is not
    // returned: its HTML page cannot be parsed, which gives ERR_NET_PARSE_FAILED. A redirect is
    // not followed but comes back as 302.
    const struct {
        const char *pszKind;
        nlohmann::json tParams;
        s32 nExpect;
    } atCase[] = {
        {"statuscode", {{"code", 210}}, 210},
        {"statuscode", {{"code", 7}}, 7},
        {"status",
         {{"status", 500}, {"body", "<html><body><h1>500 Internal Server Error</h1></body></html>"}},
         ERR_NET_PARSE_FAILED},
        {"redirect", {{"location", "http://127.0.0.1:1/"}}, 302},
    };
    for (const auto &t : atCase) {
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        ASSERT_GT(s_pRec->Misbehave("/vxsapi/video/1/multivideo", t.pszKind, t.tParams), 0);
        // The camera's real mode is 2, so a 99 that survives shows that a failed query leaves the
        // output alone.
        u32 dwMode = 99;
        EXPECT_EQ(t.nExpect, IPC_GetMultiVideoMode(tHandle, &dwMode)) << t.pszKind;
        EXPECT_EQ(99u, dwMode);
    }
    // The same handle works again once the failures are removed, so none of the codes above ended
    // the session.
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    u32 dwMode = 0;
    ASSERT_EQ(NET_OK, IPC_GetMultiVideoMode(tHandle, &dwMode));
    EXPECT_EQ(2u, dwMode);
}

// The credential is well-formed XML but lacks the root element that the request is built around.
// The call therefore fails while the request is put together, before anything reaches the network.
TEST_F(CameraAgainstRecorder, CredentialWithoutContentRootIsNeverPosted)
{
    TNetHandleInfo tHandle = Login();
    strcpy(tHandle.szAuthInfo, "<authenticationinfo><username>admin</username></authenticationinfo>");
    // Login has left its own requests in the log, which would make the check for an empty log
    // fail.
    ASSERT_TRUE(s_pRec->ClearLog());
    u32 dwMode = 0;
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_GetMultiVideoMode(tHandle, &dwMode));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(CameraAgainstRecorder, UserPermissionsByLevel)
{
    ASSERT_TRUE(s_pRec->SetState(nlohmann::json::parse(R"({"users": [
        {"name": "admin", "password": "Demo@1234", "role": "administrator"},
        {"name": "operator", "password": "x", "role": "operator", "powertype": "view,ptz"},
        {"name": "op2", "password": "x", "role": "operator",
         "powertype": "admin,system,reboot,memory,paramset,recandpic"},
        {"name": "op3", "password": "x", "role": "operator", "powertype": "nothing"},
        {"name": "viewer", "password": "x", "role": "viewer"},
        {"name": "Boss", "password": "x", "camera_level": "Administrator"},
        {"name": "a/b c", "password": "x", "role": "viewer"}]})")));
    TNetHandleInfo tHandle = Login();
    // The operator rows share channel bit 0x2. "view,ptz" adds 0x21 to give 0x23, op2's words add
    // 0x4 to give 0x6, and op3's unknown word adds nothing. Boss gets no rights because the level
    // word is written with a capital letter. In the last name the slash becomes %2F and the space
    // %20, since otherwise they would split the path and the request line.
    const struct {
        const char *pszUser;
        u32 dwSysPerm;
        u32 dwChnPerm;
        const char *pszPath;
    } atCase[] = {
        {"admin", 0xF6BF, 0xEF, "//vxsapi//security//userinfo//admin"},
        {"operator", 0x200, 0x23, "//vxsapi//security//userinfo//operator"},
        {"op2", 0xBB, 0x6, "//vxsapi//security//userinfo//op2"},
        {"op3", 0, 0x2, "//vxsapi//security//userinfo//op3"},
        {"viewer", 0x200, 0x1, "//vxsapi//security//userinfo//viewer"},
        {"Boss", 0, 0, "//vxsapi//security//userinfo//Boss"},
        {"a/b c", 0x200, 0x1, "//vxsapi//security//userinfo//a%2Fb%20c"},
    };
    for (const auto &t : atCase) {
        // Exactly one request is expected per user, so those of the login and of the previous pass
        // are dropped.
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetUserPermInfo tPerm;
        // The fill has to come before the name is copied in, because the user name is an input of
        // the call. It also makes the zero id of the second channel entry below meaningful.
        memset(&tPerm, 0x5A, sizeof(tPerm));
        strcpy(tPerm.szUserName, t.pszUser);
        ASSERT_EQ(NET_OK, IPC_GetUserPermInfo(tHandle, &tPerm)) << t.pszUser;
        EXPECT_STREQ(t.pszUser, tPerm.szUserName);
        EXPECT_EQ(t.dwSysPerm, tPerm.dwSysPerm) << t.pszUser;
        EXPECT_EQ(1, tPerm.wChnNum);
        EXPECT_EQ(1, tPerm.atChnPermInfo[0].nId);
        EXPECT_EQ(t.dwChnPerm, tPerm.atChnPermInfo[0].dwPerm) << t.pszUser;
        EXPECT_EQ(0, tPerm.atChnPermInfo[1].nId);
        auto vReqs = s_pRec->Requests();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ(std::string("POST ") + t.pszPath + " HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ("session", vReqs[0]["auth"]["result"]);
    }
    // An unknown user is refused by the camera, and its code 201 is handed on; a null output is
    // refused by the call itself.
    TNetUserPermInfo tPerm{};
    strcpy(tPerm.szUserName, "nobody");
    EXPECT_EQ(201, IPC_GetUserPermInfo(tHandle, &tPerm));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetUserPermInfo(tHandle, nullptr));
}

}  // namespace
