// A started engine with one registered port of a test kind, the console's
// text tapped, and the commands run by name through the engine's table.
#ifndef RENDIX_CORE_DEBUG_TESTS_DBGFIXTURE_H
#define RENDIX_CORE_DEBUG_TESTS_DBGFIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <mutex>
#include <string>

#include "core/api/rdxengine.h"
#include "core/debug/rdxdbgout.h"
#include "rdxplay.h"
#include "ulx/ulxcmd.h"

template <class TPort>
class CDbgFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, PLAYVX_Startup());
        m_nPort = PlayPortRegister(&m_tPort);
        ASSERT_GE(m_nPort, 0);
        RdxDbgSetTap(OnText, this);
    }
    void TearDown() override
    {
        RdxDbgSetTap(nullptr, nullptr);
        RdxSetDecPrintLevel(0);
        PlayPortUnregister(&m_tPort);
        PLAYVX_Cleanup();
    }
    // Runs a command found by name in the engine's table; what it printed.
    // Strings go as pointers, as the console passes them.
    template <typename... A>
    std::string Run(const char *szName, A... a)
    {
        PFUlxCmd pf = UlxCmdFind(RDX_MODULE_NAME, szName);
        EXPECT_NE(nullptr, pf) << szName;
        if (pf == nullptr) {
            return "";
        }
        intptr_t an[10] = {(intptr_t)(a)...};
        {
            std::lock_guard<std::mutex> g(m_tLock);
            m_sOut.clear();
        }
        m_nResult = pf(an[0], an[1], an[2], an[3], an[4], an[5], an[6], an[7], an[8], an[9]);
        return Printed();
    }
    std::string Printed()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        return m_sOut;
    }
    std::string P() const { return "[" + std::to_string(m_nPort) + "]"; }

    TPort m_tPort;
    int m_nPort = -1;
    int m_nResult = 0;

private:
    static void OnText(const char *sz, void *pv)
    {
        auto *p = static_cast<CDbgFixture *>(pv);
        std::lock_guard<std::mutex> g(p->m_tLock);
        p->m_sOut += sz;
    }
    std::mutex m_tLock;
    std::string m_sOut;
};

#endif
