// The play module under the started engine: the engine's start-up starts it
// (behind the decode module, on the engine's platform), a play port of the
// engine gets its six audio play ports, its play delay reaches them, and the
// engine's clean-up stops the module.
#include <gtest/gtest.h>

#include <set>

#include "audio/play/vxapapi.h"
#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/ulxinit.h"
#include "rdxlog.h"
#include "rdxplay.h"

namespace {
TEST(APEngine, APlayPortOfTheStartedEngineHasItsAudioPlayPorts)
{
    g_dwUlxQuitPauseMs = 0;
    PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
    ASSERT_EQ(0, VXAP_IsStarted());
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(1, VXAP_IsStarted());
    EXPECT_EQ(VXAP_ERR_STARTED, VXAP_Startup());
    EXPECT_FALSE(VXAP_OwnsPlatform()) << "the engine started the platform";

    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    IDevProxy *p = nullptr;
    ASSERT_EQ(1, CheckDecoder(&p, nPort));
    CVXDevProxy *pOwn = dynamic_cast<CVXDevProxy *>(p);
    ASSERT_NE(nullptr, pOwn);
    std::set<int> tAp;
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        const int nAp = pOwn->AudioPlayPort(i);
        ASSERT_GE(nAp, 0) << i;
        ASSERT_NE(nullptr, APMgrStreamAt(nAp)) << i;
        tAp.insert(nAp);
    }
    EXPECT_EQ(static_cast<size_t>(VXPROXY_AUDIO_PLAY_PORTS), tAp.size());

    ASSERT_EQ(1, p->SetDecodeDelay(300, 0, 240, 0));
    for (int nAp : tAp) {
        int nMs = -1;
        EXPECT_EQ(0, VXAP_GetPlayDelay(nAp, &nMs));
        EXPECT_EQ(240, nMs) << nAp;
    }
    int nVideo = -1;
    int nAudio = -1;
    ASSERT_EQ(1, pOwn->GetDecodeDelay(&nVideo, &nAudio));
    EXPECT_EQ(240, nAudio);
    // The player refuses a delay that it cannot take, and the ports keep theirs.
    ASSERT_EQ(1, p->SetDecodeDelay(300, 0, 1300, 0));
    ASSERT_EQ(1, pOwn->GetDecodeDelay(&nVideo, &nAudio));
    EXPECT_EQ(240, nAudio);

    PLAYVX_FreePort(nPort);
    for (int nAp : tAp) {
        EXPECT_EQ(nullptr, APMgrStreamAt(nAp)) << "freed with the port: " << nAp;
    }
    PLAYVX_Cleanup();
    EXPECT_EQ(0, VXAP_IsStarted());
}
}  // namespace
