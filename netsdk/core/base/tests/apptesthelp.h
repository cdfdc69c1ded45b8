// Helpers shared by the base library's tests: the log of module 14 caught
// from standard output, and Python as an independent oracle.
#ifndef NETSDK_CORE_BASE_TESTS_APPTESTHELP_H
#define NETSDK_CORE_BASE_TESTS_APPTESTHELP_H

#include <string>
#include <vector>

#include "ulx/debuglog.h"

// Shows every level of module 14 on standard output and catches it until Text().
class CAppLogCapture {
public:
    CAppLogCapture();
    ~CAppLogCapture();
    std::string Text();

private:
    bool m_bCapturing;
    TDebugLogModule m_tSaved;  // the module's settings before, put back afterwards
};

// Runs the script with /usr/bin/python3 and returns what it printed.
std::string PyRun(const std::string &strScript);
// Runs a shell command and returns what it printed.
std::string ShellRun(const std::string &strCommand);

// Collects the pieces that a show operation hands to its print callback.
struct TAppPrinted {
    std::vector<std::string> astrPieces;
    std::string All() const;
    static void Print(const char *szText, void *pArg);
};

#endif
