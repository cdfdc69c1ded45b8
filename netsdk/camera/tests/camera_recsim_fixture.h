/*
 * The demo recorder in camera mode for the camera operation tests: one
 * recorder per suite, a logged-in camera session record, the request log
 * read as the camera received it, and answers set per case.
 */
#ifndef NETSDK_CAMERA_TESTS_CAMERA_RECSIM_FIXTURE_H
#define NETSDK_CAMERA_TESTS_CAMERA_RECSIM_FIXTURE_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "recsim_suite.h"
#include "recsimlogin.h"
#include "testpaths.h"

class CCameraRecSimTest : public CRecSimSuite<testing::Test> {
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

    void TearDown() override
    {
        // Every operation gives back each buffer it took.
        for (u32 dwSize : {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K, MEMTYPE_5M}) {
            EXPECT_EQ(PoolSize(dwSize), FreeCount(dwSize)) << "buffers of " << dwSize << " bytes not given back";
        }
        CMemMgr::GetInstance()->UnInit();
    }

    static int PoolSize(u32 dwSize)
    {
        switch (dwSize) {
        case MEMTYPE_1K: return MEMMGR_1K_NUM;
        case MEMTYPE_4K: return MEMMGR_4K_NUM;
        case MEMTYPE_8K: return MEMMGR_8K_NUM;
        case MEMTYPE_40K: return MEMMGR_40K_NUM;
        default: return MEMMGR_5M_NUM;
        }
    }

    // Free buffers of the class, counted by taking them all (and giving them back).
    static int FreeCount(u32 dwSize)
    {
        std::vector<char *> v;
        for (char *p = CMemMgr::GetInstance()->Alloc(dwSize); p != nullptr; p = CMemMgr::GetInstance()->Alloc(dwSize)) {
            v.push_back(p);
        }
        for (char *p : v) {
            CMemMgr::GetInstance()->Free(p, dwSize);
        }
        return static_cast<int>(v.size());
    }

    // Holds all free buffers of a class but nLeave until the test ends.
    class CPoolDrain {
    public:
        CPoolDrain(u32 dwSize, int nLeave) : m_dwSize(dwSize)
        {
            for (char *p = CMemMgr::GetInstance()->Alloc(dwSize); p != nullptr;
                 p = CMemMgr::GetInstance()->Alloc(dwSize)) {
                m_v.push_back(p);
            }
            for (int i = 0; i < nLeave && !m_v.empty(); i++) {
                CMemMgr::GetInstance()->Free(m_v.back(), dwSize);
                m_v.pop_back();
            }
        }
        ~CPoolDrain()
        {
            for (char *p : m_v) {
                CMemMgr::GetInstance()->Free(p, m_dwSize);
            }
        }

    private:
        u32 m_dwSize;
        std::vector<char *> m_v;
    };

    static TConnectParm Target()
    {
        TConnectParm tParm{};
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        tParm.tIpAddr.wPort = htons(s_pRec->Port());
        tParm.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        return tParm;
    }

    static s32 Post(char *pszBuf, int nLen)
    {
        CHttpApp cHttp;
        return cHttp.Post(Target(), pszBuf, nLen, nullptr, TRUE);
    }

    // A logged-in camera session record, as the SDK core keeps it; the log is emptied after the login.
    static TNetHandleInfo Login(const char *pszUser = "admin", const char *pszPwd = "Demo@1234")
    {
        TNetHandleInfo tHandle;
        memset(&tHandle, 0, sizeof(tHandle));
        tHandle.tConnectParm = Target();
        std::string strBlock;
        u32 bByGet = 9;
        EXPECT_EQ(NET_OK, RecSimIpcLogin(Target(), pszUser, pszPwd, &strBlock, &bByGet));
        SafeStrncpy(tHandle.szAuthInfo, strBlock.c_str(), sizeof(tHandle.szAuthInfo));
        tHandle.eDevType = DEVTYPE_IPC;
        tHandle.bIpcAuthIdByGet = bByGet;
        return tHandle;
    }

    static std::string Header(const nlohmann::json &tReq, const std::string &strName)
    {
        for (const auto &tPair : tReq["headers"]) {
            if (tPair[0] == strName) {
                return tPair[1];
            }
        }
        return "<none>";
    }

    // The requests since the last call, in the order the camera received them.
    static std::vector<nlohmann::json> Take()
    {
        std::vector<nlohmann::json> v = s_pRec->Requests();
        s_pRec->ClearLog();
        return v;
    }

    // What follows the session's credential in a request body, up to "</contentroot>":
    // the parameter element as printed (tabs and line ends included).
    static std::string Param(const nlohmann::json &tReq)
    {
        const std::string strBody = tReq.value("body", std::string());
        const std::string strAuthEnd = "</authenticationinfo>\n";
        const size_t nFrom = strBody.find(strAuthEnd);
        const size_t nTo = strBody.rfind("</contentroot>");
        if (nFrom == std::string::npos || nTo == std::string::npos || nTo < nFrom) {
            return "<no credential document>";
        }
        return strBody.substr(nFrom + strAuthEnd.size(), nTo - nFrom - strAuthEnd.size());
    }

    // The start tag of a parameter element with the dialect's two attributes.
    static std::string Open(const std::string &strName)
    {
        return "\t<" + strName + "  version=\"1.0\" xmlns=\"http://www.scenara.example/ver10/XMLSchema\">\n";
    }

    // The next request to the path gets this body (HTTP 200) once.
    static void AnswerOnce(const std::string &strPath, const std::string &strBody, int nTimes = 1)
    {
        ASSERT_GT(s_pRec->Misbehave(strPath, "status", {{"status", 200}, {"body", strBody}, {"times", nTimes}}), 0);
    }

    static void CodeOnce(const std::string &strPath, int nCode, int nTimes = 1)
    {
        ASSERT_GT(s_pRec->Misbehave(strPath, "statuscode", {{"code", nCode}, {"times", nTimes}}), 0);
    }
};

#endif
