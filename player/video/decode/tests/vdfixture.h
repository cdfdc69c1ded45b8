// The decode module fixture: a fresh module per test on a machine without
// display adapters, so the hardware choices answer the same everywhere.
#ifndef RENDIX_VIDEO_DECODE_TESTS_VDFIXTURE_H
#define RENDIX_VIDEO_DECODE_TESTS_VDFIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/ulxinit.h"
#include "rdxlog.h"
#include "video/decode/vxvdapi.h"

// Every test starts from a fresh module on a machine without display
// adapters, so the hardware choices answer the same everywhere.
class VDModule : public testing::Test {
protected:
    void SetUp() override
    {
        // one file per process: test programs running side by side write their own adapters
        m_sDevices = testing::TempDir() + "vdstream_devices." + std::to_string(getpid()) + ".txt";
        std::ofstream(m_sDevices).close();
        setenv("RDX_DISPLAY_DEVICES_FILE", m_sDevices.c_str(), 1);
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        g_dwUlxQuitPauseMs = 0;
        ASSERT_EQ(0, VXVD_Startup());
    }
    void TearDown() override
    {
        VXVD_Cleanup();
        VDSetWaitLimitMs(0);
        VDSetThreadCreate(nullptr);
        VDSetNow(nullptr);
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        unlink(m_sDevices.c_str());
    }

    // A port in the wanted status, by the ordinary calls; a render mode of
    // -1 keeps the one a new stream has (1).
    int PortIn(int nStatus, int nKindSetting = 0, uint32_t dwBufSize = 64 * 1024, int nRenderMode = -1)
    {
        int nPort = -1;
        EXPECT_EQ(0, VXVD_Create(nKindSetting, &nPort));
        if (nRenderMode >= 0) {
            EXPECT_EQ(0, VXVD_SetRenderMode(nPort, nRenderMode));
        }
        if (nStatus >= VD_STATUS_OPENED) {
            EXPECT_EQ(0, VXVD_Open(nPort, dwBufSize));
        }
        if (nStatus == VD_STATUS_STARTED || nStatus == VD_STATUS_PAUSED) {
            EXPECT_EQ(0, VXVD_StartVideoDec(nPort));
        }
        if (nStatus == VD_STATUS_PAUSED) {
            EXPECT_EQ(0, VXVD_PauseVideoDec(nPort));
        }
        EXPECT_EQ(nStatus, VXVD_StreamAt(nPort)->GetStatus());
        return nPort;
    }

    // One picture of a 25 fps 320 x 240 stream, its time from its id.
    static int FeedPicture(int nPort, const uint8_t *pby, size_t nLen, uint32_t dwId, bool bKey,
                           uint32_t dwTimeStamp, uint8_t byMedia = RDX_MEDIA_H264)
    {
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(pby);
        t.dwDataSize = static_cast<uint32_t>(nLen);
        t.byMediaType = byMedia;
        t.byFrameType = bKey ? 0 : 1;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwTimeStamp;
        t.qwRawTimeStamp = dwTimeStamp;
        t.byFrameRate = 25;
        t.wWidth = 320;
        t.wHeight = 240;
        return VXVD_InputVideoData(nPort, &t);
    }

    // Until fnDone, checked every 10 ms, at most nTries times.
    template <class F>
    static void WaitUntil(F fnDone, int nTries)
    {
        for (int i = 0; i < nTries && !fnDone(); ++i) {
            usleep(10000);
        }
    }

    std::string m_sDevices;
};

#endif
