// The encode module's fixture: the module started fresh on the decode
// module's scripted codec library, with the frames the callback receives.
#ifndef RENDIX_AUDIO_ENCODE_TESTS_AEFIXTURE_H
#define RENDIX_AUDIO_ENCODE_TESTS_AEFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/encode/vxaeapi.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "scriptfixture.h"

// What the encoded-frame callback received.
struct TAeGot {
    std::vector<__tVXFrameInfo> atFrame;
    std::vector<std::vector<uint8_t>> aabyData;
    std::vector<int> anIndex;

    static void OnFrame(int nIndex, __tVXFrameInfo *pFrame, void *pContext)
    {
        TAeGot *p = static_cast<TAeGot *>(pContext);
        p->anIndex.push_back(nIndex);
        p->atFrame.push_back(*pFrame);
        p->aabyData.emplace_back(pFrame->pData, pFrame->pData + pFrame->dwDataLen);
    }
};

// A PCM frame and its bytes (byte i is i mod 251 unless filled).
struct TAePcm {
    std::vector<uint8_t> aby;
    __tVXFrameInfo t{};

    explicit TAePcm(uint32_t dwLen, int nMedia = 8, int nChannels = 1, int nRate = 8000, int nBits = 16)
        : aby(dwLen > 0 ? dwLen : 1)
    {
        for (size_t i = 0; i < aby.size(); i++) {
            aby[i] = static_cast<uint8_t>(i % 251);
        }
        t.pData = aby.data();
        t.dwDataLen = dwLen;
        t.dwPicFormat = static_cast<uint32_t>(nMedia);
        t.nFrameID = 7;
        t.qwTimeStamp = 0x500000123ull;
        t.qwRawTimeStamp = 0x99;
        t.wFrameRate = static_cast<uint16_t>(nChannels);
        t.wHeight = static_cast<uint16_t>(nRate);
        t.wWidth = static_cast<uint16_t>(nBits);
    }
};

class AEModule : public CScriptCodecTest {
protected:
    void SetUp() override
    {
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        LoadScript();
        NewLog();
    }
    void TearDown() override
    {
        VXAE_Cleanup();
        m_pLog.reset();
        UnloadScript();
    }
    // A started module with one encoder whose callback fills m_tGot.
    int OpenEncoder(int nMode = VXAE_MODE_DIRECT)
    {
        EXPECT_EQ(0, VXAE_Startup(nMode));
        int nIndex = -1;
        EXPECT_EQ(0, VXAE_OpenAudio(&nIndex));
        EXPECT_EQ(0, VXAE_SetAudioCallBack(nIndex, TAeGot::OnFrame, &m_tGot));
        return nIndex;
    }

    TAeGot m_tGot;
};

#endif
