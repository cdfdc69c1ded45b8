// What a call shows on the console screen, for tests.
#ifndef ULX_TESTS_LOGTAP_H
#define ULX_TESTS_LOGTAP_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ulx/ulxlogtap.h"

template <class F>
std::string ScreenOf(F fn)
{
    CUlxScreenTap tTap;
    fn();
    return tTap.Text();
}

template <class F>
std::string StdoutOf(F fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// What a shell command printed.
inline std::string ShellOutput(const std::string &sCmd)
{
    std::string s;
    FILE *p = popen(sCmd.c_str(), "r");
    if (p == nullptr) {
        return s;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
        s.append(ach, n);
    }
    pclose(p);
    return s;
}

// Makes a file undeletable (or deletable again); false where that is not possible.
inline bool Immutable(const std::string &sPath, bool bOn)
{
    std::string sCmd = std::string("chattr ") + (bOn ? "+i" : "-i") + " '" + sPath + "' 2>/dev/null";
    return system(sCmd.c_str()) == 0;
}

inline std::string ReadFile(const std::string &sPath)
{
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

#endif
