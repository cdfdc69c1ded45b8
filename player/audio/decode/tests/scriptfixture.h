// The scripted codec library as the audio modules' tests drive it: loaded
// from its own folder and handed to the engine's binding, with the calls it
// wrote down and the failures it is told to give; and the engine log's lines.
#ifndef RENDIX_AUDIO_DECODE_TESTS_SCRIPTFIXTURE_H
#define RENDIX_AUDIO_DECODE_TESTS_SCRIPTFIXTURE_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logcapture.h"
#include "rdxdllmanage.h"
#include "testpaths.h"

class CScriptCodecTest : public testing::Test {
protected:
    // Loads the library afresh, with no calls written down.
    void LoadScript()
    {
        m_hScript = dlopen(BinaryPath("player/audio/decode/tests/scripted/libvxaudcodec.so").c_str(),
                           RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_hScript) << dlerror();
        Dll_StartUp(m_hScript);
        Call<void (*)()>("ScriptReset")();
    }
    void UnloadScript()
    {
        Dll_CleanUp();
        if (m_hScript != nullptr) {
            dlclose(m_hScript);
            m_hScript = nullptr;
        }
    }

    template <class F>
    F Call(const char *szName)
    {
        return reinterpret_cast<F>(dlsym(m_hScript, szName));
    }
    // The calls so far, one a line; they are taken.
    std::string TakeCalls()
    {
        std::vector<char> ach(65536);
        Call<int (*)(char *, int)>("ScriptTakeCalls")(ach.data(), static_cast<int>(ach.size()));
        return ach.data();
    }
    // The n-th open fails; decodes and encodes on one handle fail; closes of one handle fail (0: none).
    void Fail(int nOpenAt, int nCodeOn, int nCloseOn)
    {
        Call<void (*)(int, int, int)>("ScriptFail")(nOpenAt, nCodeOn, nCloseOn);
    }

    // Starts the log record afresh (the old record's end would stop the new one).
    void NewLog()
    {
        m_pLog.reset();
        m_pLog.reset(new COutputOrder);
    }
    int LogLines(const std::string &s)
    {
        int n = 0;
        for (const std::string &sLine : m_pLog->m_tLines) {
            n += sLine.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    void *m_hScript = nullptr;
    std::unique_ptr<COutputOrder> m_pLog;
};

#endif
