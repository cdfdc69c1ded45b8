// A started engine with one registered port of a test kind, the console's
// text tapped, and the commands run by name through the engine's table.
#ifndef RENDIX_CORE_DEBUG_TESTS_DBGFIXTURE_H
#define RENDIX_CORE_DEBUG_TESTS_DBGFIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "cmdrun.h"
#include "rdxplay.h"

template <class TPort>
class CDbgFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, PLAYVX_Startup());
        m_nPort = PlayPortRegister(&m_tPort);
        ASSERT_GE(m_nPort, 0);
        m_pCmd.reset(new CCmdRun);
    }
    void TearDown() override
    {
        m_pCmd.reset();
        RdxSetDecPrintLevel(0);
        PlayPortUnregister(&m_tPort);
        PLAYVX_Cleanup();
    }
    // Runs a command found by name in the engine's table; what it printed.
    // Strings go as pointers, as the console passes them.
    template <typename... A>
    std::string Run(const char *szName, A... a)
    {
        if (m_pCmd == nullptr) {
            ADD_FAILURE() << "no engine for " << szName;
            return "";
        }
        const std::string s = m_pCmd->Run(szName, a...);
        m_nResult = m_pCmd->m_nResult;
        return s;
    }
    std::string Printed() { return m_pCmd != nullptr ? m_pCmd->Printed() : std::string(); }
    std::string P() const { return "[" + std::to_string(m_nPort) + "]"; }

    TPort m_tPort;
    int m_nPort = -1;
    int m_nResult = 0;

private:
    std::unique_ptr<CCmdRun> m_pCmd;
};

#endif
