/*
 * Captures log output and runs Python scripts for comparison in tests. The constructor opens the
 * log levels and redirects standard output, and Text() hands back the text once, with the
 * destructor ending a capture still open. The log settings made here stay in force afterwards.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "apptesthelp.h"
#include "ulx/debuglog.h"

CAppLogCapture::CAppLogCapture() : m_bCapturing(true)
{
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_APPBASE);
    if (!pt->dwRegistered) {
        DebugLogRegist(DEBUGLOG_MOD_APPBASE, "appbase", "app");
    }
    pt->dwStdout = 1;
    pt->nStdoutLevel = 5;
    // The forward level lets every line past the filter; the flag keeps it off the console.
    pt->dwForward = 0;
    pt->nForwardLevel = 5;
    pt->nRecordLevel = -1;
    fflush(stdout);
    testing::internal::CaptureStdout();
}

CAppLogCapture::~CAppLogCapture()
{
    Text();
}

std::string CAppLogCapture::Text()
{
    if (!m_bCapturing) {
        return "";
    }
    m_bCapturing = false;
    // Pushes buffered lines into the capture before it is closed.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string PyRun(const std::string &strScript)
{
    char achPath[] = "/tmp/apporacleXXXXXX";
    int fd = mkstemp(achPath);
    if (fd < 0) {
        // An empty result also stands for a failed start, so tests must check that they could read
        // values from it.
        return "";
    }
    close(fd);
    {
        std::ofstream f(achPath);
        f << strScript;
    }
    std::string strCmd = std::string("/usr/bin/python3 ") + achPath;
    std::string strOut;
    FILE *p = popen(strCmd.c_str(), "r");
    if (p != nullptr) {
        char ach[4096];
        size_t n;
        while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
            strOut.append(ach, n);
        }
        pclose(p);
    }
    unlink(achPath);
    return strOut;
}
