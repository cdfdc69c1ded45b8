// The play module started fresh on the audio-device layer's null outputs
// (every frame taken at once), with its log kept.
#ifndef RENDIX_AUDIO_PLAY_TESTS_APMGRFIXTURE_H
#define RENDIX_AUDIO_PLAY_TESTS_APMGRFIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "aptesthelp.h"
#include "audio/play/vxapapi.h"
#include "core/ulxinit.h"

class APMgrModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        setenv("SCENARA_AUDIO", "null", 1);
        setenv("SCENARA_AUDIO_DEVICES", "front,rear", 1);
    }
    void TearDown() override
    {
        VXAP_Cleanup();
        unsetenv("SCENARA_AUDIO_DEVICES");
        unsetenv("SCENARA_AUDIO");
    }
    int NewPort()
    {
        int nPort = -1;
        EXPECT_EQ(0, VXAP_Create(&nPort));
        return nPort;
    }
    // nFrames frames of 10 ms, 48 kHz stereo 16-bit, numbered from nFirst; each result.
    std::vector<int> Feed(int nPort, int nFrames, int nFirst = 0)
    {
        std::vector<int> an;
        for (int i = nFirst; i < nFirst + nFrames; i++) {
            std::vector<uint8_t> aby = APTestPattern(1920, static_cast<size_t>(i) * 1920);
            __tVXFrameInfo t = APTestFrame(aby, 48000, 2, 16, i, 10u * static_cast<uint64_t>(i));
            an.push_back(VXAP_InputAudioData(nPort, &t));
        }
        return an;
    }
    static bool HasDevice(int nPort)
    {
        TAPStream *pt = APMgrStreamAt(nPort);
        if (pt == nullptr) {
            return false;
        }
        CAutoLock tGuard(&pt->cDevLock);
        return pt->pDev != nullptr;
    }

    CAPTestLog m_tLog;
};

#endif
