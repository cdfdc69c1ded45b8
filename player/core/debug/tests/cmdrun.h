// Runs the engine's debug commands by name through the console's table and
// keeps what they print to the console.
#ifndef RENDIX_CORE_DEBUG_TESTS_CMDRUN_H
#define RENDIX_CORE_DEBUG_TESTS_CMDRUN_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <mutex>
#include <string>

#include "core/api/rdxengine.h"
#include "core/debug/rdxdbgout.h"
#include "ulx/ulxcmd.h"

class CCmdRun {
public:
    CCmdRun() { RdxDbgSetTap(OnText, this); }
    ~CCmdRun() { RdxDbgSetTap(nullptr, nullptr); }
    CCmdRun(const CCmdRun &) = delete;
    CCmdRun &operator=(const CCmdRun &) = delete;

    // What the command printed; its result in m_nResult.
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
    // Everything printed since the last command began, threads' lines included.
    std::string Printed()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        return m_sOut;
    }
    int m_nResult = 0;

private:
    static void OnText(const char *sz, void *pv)
    {
        auto *p = static_cast<CCmdRun *>(pv);
        std::lock_guard<std::mutex> g(p->m_tLock);
        p->m_sOut += sz;
    }
    std::mutex m_tLock;
    std::string m_sOut;
};

#endif
