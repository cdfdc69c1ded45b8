// Logins that end up in the camera dialect: the recorder form of the authentication-id request
// brings no id, so the camera form is asked; and the two ways a camera session logs out.
#include <string.h>

#include <string>
#include <vector>

#include "core/xml/netsdkmsg.h"
#include "login_fixture.h"
#include "recsim_suite.h"
#include "testpaths.h"

namespace {

const char kNvrAuthIdPath[] = "/nvrcgi/system/GetAuthenticationid";
const char kIpcAuthIdPath[] = "/vxsapi/link/authenticationid";

class CameraLogin : public CRecSimSuite<LoginTest> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.strStateFile = SourcePath("tools/recsim/state/camera.json");
        StartRecorder(tOptions);
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        LoginTest::SetUp();
        s_vReports.clear();
    }

    static int OnState(u32 dwHandle, TNetNvrState tState)
    {
        s_vReports.push_back({dwHandle, tState});
        return 0;
    }

    struct TReport {
        u32 dwHandle;
        TNetNvrState tState;
    };
    static std::vector<TReport> s_vReports;
};
std::vector<CameraLogin::TReport> CameraLogin::s_vReports;

std::string HostOf(const nlohmann::json &tReq)
{
    for (const auto &tPair : tReq["headers"]) {
        if (tPair[0] == "Host") {
            return tPair[1];
        }
    }
    return "";
}

TEST_F(CameraLogin, NoRecorderIdFallsBackToTheCameraFormAndLogsOutThere)
{
    const struct {
        const char *pszWhat;
        int nNvrCode;  // 0: the camera's own page for an unknown path
    } atCase[] = {{"page without GetAuthenticationidResp", 0}, {"status 210", 210}};
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszWhat);
        ASSERT_TRUE(s_pRec->Reset());
        if (t.nNvrCode != 0) {
            ASSERT_GT(s_pRec->Misbehave(kNvrAuthIdPath, "statuscode", {{"code", t.nNvrCode}}), 0);
        }
        // The SDK's own Host setting is for recorders; every camera request names the camera.
        ASSERT_EQ(NET_OK, NetSdkSetHttpHost("sdk.example"));
        uint32_t dwHandle = 0;
        ASSERT_EQ(NET_OK, NET_Login(Info(s_pRec->Port(), "admin", "Demo@1234"), &dwHandle));
        const TNetHandleInfo tSession = Session(dwHandle);
        EXPECT_EQ(static_cast<u32>(DEVTYPE_IPC), tSession.eDevType);
        EXPECT_EQ(0u, tSession.bIpcAuthIdByGet);

        const std::vector<nlohmann::json> vReqs = s_pRec->Requests();
        ASSERT_EQ(3u, vReqs.size());
        EXPECT_EQ("POST //nvrcgi//system//GetAuthenticationid HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ("POST //vxsapi//link//authenticationid HTTP/1.1", vReqs[1]["request_line"]);
        EXPECT_EQ("loginparam", vReqs[2]["element"]);
        ASSERT_EQ(1u, s_pRec->Requests("/vxsapi/security/login").size());
        EXPECT_EQ("ok", vReqs[2]["auth"]["result"]);
        EXPECT_EQ("plain", vReqs[2]["auth"]["pwdtype"]);
        EXPECT_EQ(vReqs[2]["auth"]["authid"], tSession.szAuthenticationId);
        EXPECT_EQ("sdk.example", HostOf(vReqs[0]));
        EXPECT_EQ("127.0.0.1", HostOf(vReqs[1]));
        EXPECT_EQ("127.0.0.1", HostOf(vReqs[2]));

        // A watched session stays for the state thread, which is told to query it at once.
        ASSERT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
        const std::vector<nlohmann::json> vOut = s_pRec->Requests("/vxsapi/security/logout");
        NetSdkSetHttpHost("127.0.0.1");
        ASSERT_EQ(1u, vOut.size());
        EXPECT_EQ("session", vOut[0]["auth"]["result"]);
        EXPECT_EQ("127.0.0.1", HostOf(vOut[0]));
        EXPECT_EQ(1u, Session(dwHandle).dwHeartbeatInterval);
    }
}

TEST_F(CameraLogin, SessionWhoseIdCameByGetLogsOutWithoutTraffic)
{
    ASSERT_TRUE(s_pRec->SetState({{"camera", {{"authid_by_get", true}}}}));
    uint32_t dwHandle = 0;
    ASSERT_EQ(NET_OK, NET_Login(Info(s_pRec->Port(), "admin", "Demo@1234"), &dwHandle));
    EXPECT_EQ(1u, Session(dwHandle).bIpcAuthIdByGet);
    EXPECT_EQ("GET", s_pRec->Requests(kIpcAuthIdPath).at(1)["method"]);
    EXPECT_EQ("ok", s_pRec->Requests("/vxsapi/security/login").at(0)["auth"]["result"]);

    // Without a callback nothing is reported and the handle ends; with one, the session is
    // reported gone at once.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
    EXPECT_TRUE(s_vReports.empty());
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Logout(dwHandle));
    ASSERT_EQ(NET_OK, NET_Login(Info(s_pRec->Port(), "admin", "Demo@1234"), &dwHandle));
    ASSERT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
    EXPECT_TRUE(s_pRec->Requests().empty());
    ASSERT_EQ(1u, s_vReports.size());
    EXPECT_EQ(dwHandle, s_vReports[0].dwHandle);
    TNetNvrState tExpect;
    memset(&tExpect, 0, sizeof(tExpect));
    tExpect.dwNvrStateMask = NVRSTATE_LOST;
    EXPECT_EQ(0, memcmp(&tExpect, &s_vReports[0].tState, sizeof(tExpect)));
}

}  // namespace
