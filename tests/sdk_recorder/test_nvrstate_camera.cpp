// The state query of a camera session against the demo recorder in camera mode: the
// keep-alive, then the alarm state through the camera layer's calls, and the report.
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/state/nvrstatetask.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "recsim_suite.h"
#include "recsimlogin.h"
#include "testpaths.h"

namespace {

// Fixture around one recorder that the suite starts from the camera state file. Each test brings
// up the memory manager and the HTTP layer before it logs in, and gives the memory manager back
// afterwards. Login talks to the recorder directly, so the session table stays empty until the
// test creates a handle from the returned record.
class CameraStateAgainstRecorder : public CRecSimSuite<testing::Test> {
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
        ASSERT_TRUE(CMemMgr::GetInstance()->Init());
        CHttpApp::Init();
    }

    void TearDown() override { CMemMgr::GetInstance()->UnInit(); }

    // A logged-in camera session record, as the SDK core keeps it.
    static TNetHandleInfo Login()
    {
        TNetHandleInfo tHandle;
        // The record is zeroed as raw bytes, so each field not set below reads as 0 or an empty
        // string.
        memset(&tHandle, 0, sizeof(tHandle));
        tHandle.tConnectParm = RecSimTarget(s_pRec->Port());
        std::string strBlock;
        u32 bByGet = 9;
        EXPECT_EQ(NET_OK, RecSimIpcLogin(tHandle.tConnectParm, "admin", "Demo@1234", &strBlock, &bByGet));
        SafeStrncpy(tHandle.szAuthInfo, strBlock.c_str(), sizeof(tHandle.szAuthInfo));
        tHandle.eDevType = DEVTYPE_IPC;
        tHandle.bIpcAuthIdByGet = bByGet;
        return tHandle;
    }
};

std::mutex g_tCameraStateLock;
std::vector<TNetNvrState> g_vCameraStates;

int OnCameraState(u32, TNetNvrState tState)
{
    // The callback takes the same lock as the checks at the end of the test, which read the
    // vector.
    std::lock_guard<std::mutex> tGuard(g_tCameraStateLock);
    g_vCameraStates.push_back(tState);
    return 0;
}

TEST_F(CameraStateAgainstRecorder, StateQueryOfACameraSessionReportsItsAlarm)
{
    // The camera calls have to be hooked in before the query runs, because they carry the
    // keep-alive and the alarm request. The hook is taken out again after the query.
    NvrStateSetIpcCallsHook(IpcStateThreadCalls());
    CNetSdkData *pData = CNetSdkData::GetInstance();
    pData->Clear();
    const TNetHandleInfo tLogin = Login();
    u32 dwHandle = 0;
    ASSERT_TRUE(pData->CreateHandle(tLogin.tConnectParm.tIpAddr.dwIPv4, s_pRec->Port(), "admin", nullptr,
                                    tLogin.szAuthInfo, "", tLogin.tConnectParm, &dwHandle, DEVTYPE_IPC, 0));
    ASSERT_EQ(NET_OK, pData->RegNvrStateNty(dwHandle, OnCameraState));
    // The alarm is raised after the login, so the report below can only come from the query
    // itself.
    ASSERT_TRUE(s_pRec->SetState({{"camera", {{"alarm", true}}}}));
    // The SDK's own Host setting is for recorders; a camera request names the camera.
    ASSERT_EQ(NET_OK, NetSdkSetHttpHost("sdk.example"));
    // The query is called directly, without the state thread, so exactly one keep-alive and one
    // State request are expected in the recorder's log.
    pData->QueryNvrState(dwHandle);
    NetSdkSetHttpHost("127.0.0.1");
    NvrStateSetIpcCallsHook(nullptr);
    pData->Clear();
    auto vKeep = s_pRec->Requests("/vxsapi/system/keepalive");
    ASSERT_EQ(1u, vKeep.size());
    auto vAlarm = s_pRec->Requests("/vxsapi/system/State");
    ASSERT_EQ(1u, vAlarm.size());
    // Headers are logged as name and value pairs. Both requests must name the camera, although a
    // different Host was set just before the query.
    for (const auto &tReq : {vKeep[0], vAlarm[0]}) {
        for (const auto &tPair : tReq["headers"]) {
            if (tPair[0] == "Host") {
                EXPECT_EQ("127.0.0.1", tPair[1]);
            }
        }
    }
    EXPECT_EQ("session", vAlarm[0]["auth"]["result"]);
    std::lock_guard<std::mutex> tGuard(g_tCameraStateLock);
    ASSERT_EQ(1u, g_vCameraStates.size());
    EXPECT_EQ(1u, g_vCameraStates[0].bNvrAlm);
    // Only this one bit is tested, so the report may carry other bits as well.
    EXPECT_NE(0u, g_vCameraStates[0].dwNvrStateMask & 0x1000u);
}

}  // namespace
