// The decode module's fixture: the module started fresh in the mode a test
// asks for, on the scripted codec library, with the PCM the callback
// receives and the log lines kept.
#ifndef RENDIX_AUDIO_DECODE_TESTS_ADFIXTURE_H
#define RENDIX_AUDIO_DECODE_TESTS_ADFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/decode/addecoder.h"
#include "core/ulxinit.h"
#include "rdxlog.h"
#include "scriptfixture.h"

// What the PCM callback received, frame by frame.
struct TAdGot {
    std::mutex tLock;
    std::vector<__tVXFrameInfo> atFrame;
    std::vector<std::vector<uint8_t>> aabyPcm;
    int nPort = -1;

    static void OnPcm(int nPort, __tVXFrameInfo *pFrame, void *pContext)
    {
        TAdGot *p = static_cast<TAdGot *>(pContext);
        std::lock_guard<std::mutex> g(p->tLock);
        p->nPort = nPort;
        p->atFrame.push_back(*pFrame);
        p->aabyPcm.emplace_back(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return atFrame.size();
    }
    std::vector<int> FrameIds()
    {
        std::lock_guard<std::mutex> g(tLock);
        std::vector<int> an;
        for (const __tVXFrameInfo &t : atFrame) {
            an.push_back(t.nFrameID);
        }
        return an;
    }
};

// A frame and its bytes: payload bytes all equal to byFill unless given.
struct TAdFrame {
    std::vector<uint8_t> aby;
    tagRawData t{};

    TAdFrame(uint32_t dwSize, int nMedia = 8, uint32_t dwId = 1, uint8_t byFill = 7)
        : aby(dwSize > 0 ? dwSize : 1, byFill)
    {
        t.pData = aby.data();
        t.dwDataSize = dwSize;
        t.byMediaType = static_cast<uint8_t>(nMedia);
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwId * 20;
        t.qwRawTimeStamp = 0x100000000ull + dwId;
        SetFormat(1, 8000, 16);
    }
    void SetFormat(int nChannels, int nRate, int nBits)
    {
        t.byFrameType = static_cast<uint8_t>(nChannels & 0xff);
        t.byFrameRate = static_cast<uint8_t>(nChannels >> 8);
        t.wWidth = static_cast<uint16_t>(nRate);
        t.wHeight = static_cast<uint16_t>(nBits);
    }
};

// A frame's codec parameters, and whether they reopen the codec after the row before.
struct TAdParamCase {
    const char *szName;
    int nMedia;
    int nChannels;
    int nRate;
    int nBits;
    bool bReopen;
};

class ADModule : public CScriptCodecTest {
protected:
    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        g_dwUlxQuitPauseMs = 0;
        LoadScript();
        NewLog();
    }
    void TearDown() override
    {
        if (m_hScript != nullptr) {
            Call<void (*)(int)>("ScriptHold")(0);
        }
        VXAD_Cleanup();
        ADSetNow(nullptr);
        ADSetThreadCreate(nullptr);
        m_pLog.reset();
        UnloadScript();
    }

    // A started module with one opened port whose callback fills m_tGot.
    int OpenPort(int nMode = VXAD_MODE_DIRECT)
    {
        EXPECT_EQ(0, VXAD_Startup(nMode));
        int nPort = -1;
        EXPECT_EQ(0, VXAD_Create(&nPort));
        EXPECT_EQ(0, VXAD_OpenAudio(nPort));
        EXPECT_EQ(0, VXAD_SetAudioCallBack(nPort, TAdGot::OnPcm, &m_tGot));
        return nPort;
    }
    TVDDecStatis Statis(int nPort)
    {
        TVDDecStatis t;
        memset(&t, 0xee, sizeof(t));
        EXPECT_EQ(0, VXAD_QueryAudioDecStatis(nPort, &t));
        return t;
    }

    TAdGot m_tGot;
};

#endif
