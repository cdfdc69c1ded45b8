// What the engine log writes, for tests: standard output captured around a
// call, and the order in which the outputs received a line.
#ifndef RENDIX_CORE_UTIL_TESTS_LOGCAPTURE_H
#define RENDIX_CORE_UTIL_TESTS_LOGCAPTURE_H

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/util/rdxlogtap.h"

template <class F>
std::string StdoutOf(F fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// Records (output, line) pairs while it lives; read them once logging is done.
class COutputOrder {
public:
    COutputOrder() { RdxLogSetTap(OnLine, this); }
    ~COutputOrder() { RdxLogSetTap(nullptr, nullptr); }
    std::vector<unsigned> m_tOutputs;
    std::vector<std::string> m_tLines;

private:
    std::mutex m_tLock;
    static void OnLine(unsigned dwOutput, const char *szLine, void *pCtx)
    {
        COutputOrder *p = static_cast<COutputOrder *>(pCtx);
        std::lock_guard<std::mutex> tGuard(p->m_tLock);
        p->m_tOutputs.push_back(dwOutput);
        p->m_tLines.push_back(szLine);
    }
};

#endif
