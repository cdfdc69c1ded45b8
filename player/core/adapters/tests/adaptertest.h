// What the adapter tests share: the engine started around each case with its
// log on the tap, the fixture libraries' places, and whether a library is
// mapped into the process.
#ifndef RENDIX_CORE_ADAPTERS_TESTS_ADAPTERTEST_H
#define RENDIX_CORE_ADAPTERS_TESTS_ADAPTERTEST_H

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/ulxinit.h"
#include "logcapture.h"
#include "rdxplay.h"

inline size_t CountLines(const COutputOrder &t, const std::string &s)
{
    size_t n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

inline std::string FixturePath(const std::string &sRelative)
{
    return RdxModuleDir() + "/" + sRelative;
}

/* True while the file is mapped into this process. */
inline bool Mapped(const std::string &sPath)
{
    std::ifstream tMaps("/proc/self/maps");
    std::string sLine;
    while (std::getline(tMaps, sLine)) {
        if (sLine.size() >= sPath.size() && sLine.compare(sLine.size() - sPath.size(), sPath.size(), sPath) == 0) {
            return true;
        }
    }
    return false;
}

/* An entry point of a fixture library that is loaded already; null when the
 * library is not. */
template <typename F>
F FixtureEntry(const std::string &sPath, const char *szName)
{
    void *h = dlopen(sPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) {
        return nullptr;
    }
    F pf = reinterpret_cast<F>(dlsym(h, szName));
    dlclose(h);
    return pf;
}

class CEngineCase : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        char achDir[] = "/tmp/rdxadaptXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDebugDir = achDir;
        RdxSetDebugDir(m_sDebugDir.c_str());
        PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, 15, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
    }
    void TearDown() override
    {
        while (RdxStartupCount() > 0) {
            PLAYVX_Cleanup();
        }
        RdxSetDebugDir(nullptr);
        EXPECT_EQ(0, rmdir(m_sDebugDir.c_str())) << "files left in " << m_sDebugDir;
    }
    std::string m_sDebugDir;
};

#endif
