// One demo recorder for a suite of this folder's stream tests: started with
// the suite's channels (their live loops made at start) and the library
// started beside it; each test checks that both are there.
#ifndef PALVEX_TESTS_PALVEXSUITE_H
#define PALVEX_TESTS_PALVEXSUITE_H

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "palvex.h"
#include "palvextestkit.h"
#include "recsim_suite.h"

namespace palvextest {

class CPalvexSuite : public CRecSimSuite<> {
protected:
    // strName names the state file among the artefacts; pszState is the recorder's state.
    static void StartSuite(const std::string &strName, const char *pszState)
    {
        const std::string strStateFile = ArtefactDir() + "/" + strName + "-state.json";
        std::ofstream(strStateFile) << pszState;
        TRecSimOptions tOptions;
        tOptions.strStateFile = strStateFile;
        tOptions.bPrepareLive = true;
        StartRecorder(tOptions);
        DEC_Init();
    }
    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        StopRecorder();
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_GT(s_pRec->RtspPort(), 0) << "the recorder's RTSP service is off";
    }

    static std::string Url(int nChn) { return LiveUrl(s_pRec->RtspPort(), nChn); }
};

// A handle that plays into a window of its own until the test ends.
struct TPlaying {
    CTestWindow wnd;
    CEventLog log;
    uint32_t dw = 0;
    int nRet = -1;
    TPlaying(const std::string &strUrl, int nAudioNum = 0, int nW = 352, int nH = 288, int nX = -1, int nY = -1)
        : wnd(nW, nH, nX, nY)
    {
        TDecRtspTcpPlayParam t = LiveParam(strUrl, wnd.Id(), &CEventLog::CallBack, &log);
        t.nAudioNum = nAudioNum;
        nRet = DEC_StartPlayRtspTcp(t, &dw);
    }
    ~TPlaying()
    {
        if (dw != 0) {
            DEC_StopPlay(dw);
        }
    }
    TPlaying(const TPlaying &) = delete;
    TPlaying &operator=(const TPlaying &) = delete;
    bool Showing() { return nRet == 0 && wnd.Ok() && log.WaitFor(DEC_EVENT_SHOWN, 3, 30000); }
    // The number of the last picture shown that an event reported.
    uint32_t LastShown()
    {
        uint32_t dwLast = 0;
        for (const TEvent &t : log.Events()) {
            if (t.nEvent == DEC_EVENT_SHOWN) {
                dwLast = t.dwParam;
            }
        }
        return dwLast;
    }
};

}  // namespace palvextest

#endif
