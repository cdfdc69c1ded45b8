/*
 * Catches the base library's log from standard output and runs outside programs whose output tests
 * compare with. The capture saves the log settings, opens the levels and redirects output; Text()
 * ends this, restores the settings and returns the text, once. The destructor calls Text(), so a
 * test that leaves early restores them too. PyRun puts its script into a temporary file and runs
 * it through ShellRun.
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
    m_tSaved = *pt;
    if (!pt->dwRegistered) {
        DebugLogRegist(DEBUGLOG_MOD_APPBASE, "appbase", "app");
    }
    pt->dwStdout = 1;
    pt->nStdoutLevel = 5;
    // The forward level lets every line past the filter; the flag keeps it off the console.
    pt->dwForward = 0;
    pt->nForwardLevel = 5;
    pt->nRecordLevel = -1;
    // Output still buffered from before would otherwise land in the captured text.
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
    fflush(stdout);
    std::string strText = testing::internal::GetCapturedStdout();
    *DebugLogModule(DEBUGLOG_MOD_APPBASE) = m_tSaved;
    return strText;
}

std::string PyRun(const std::string &strScript)
{
    char achPath[] = "/tmp/apporacleXXXXXX";
    int fd = mkstemp(achPath);
    if (fd < 0) {
        return "";
    }
    close(fd);
    {
        // The inner block closes the stream, so the script is completely on disk before Python
        // opens it.
        std::ofstream f(achPath);
        f << strScript;
    }
    std::string strOut = ShellRun(std::string("/usr/bin/python3 ") + achPath);
    unlink(achPath);
    return strOut;
}

std::string ShellRun(const std::string &strCommand)
{
    std::string strOut;
    FILE *p = popen(strCommand.c_str(), "r");
    if (p != nullptr) {
        char ach[4096];
        size_t n;
        while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
            strOut.append(ach, n);
        }
        pclose(p);
    }
    return strOut;
}

std::string TAppPrinted::All() const
{
    std::string s;
    for (const std::string &str : astrPieces) {
        s += str;
    }
    return s;
}

void TAppPrinted::Print(const char *szText, void *pArg)
{
    static_cast<TAppPrinted *>(pArg)->astrPieces.push_back(szText);
}
