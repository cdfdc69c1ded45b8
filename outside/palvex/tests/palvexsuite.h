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

}  // namespace palvextest

#endif
