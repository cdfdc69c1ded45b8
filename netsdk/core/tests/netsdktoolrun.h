// Runs an outside tool (base64, iconv, md5sum ...) as a test oracle.
#ifndef NETSDK_CORE_TESTS_NETSDKTOOLRUN_H
#define NETSDK_CORE_TESTS_NETSDKTOOLRUN_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// Output of a shell command fed with the given bytes on its standard input;
// empty when the input cannot be staged or the command cannot start.
inline std::string RunWithInput(const std::string &strCmd, const std::string &strInput)
{
    char achPath[] = "/tmp/netsdk_tool_XXXXXX";
    const int fd = mkstemp(achPath);
    if (fd < 0) {
        return "";
    }
    const bool bWritten = write(fd, strInput.data(), strInput.size()) == static_cast<ssize_t>(strInput.size());
    close(fd);
    std::string strOut;
    if (bWritten) {
        FILE *pf = popen((strCmd + " < " + achPath).c_str(), "r");
        if (pf != nullptr) {
            char ach[4096];
            size_t n;
            while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
                strOut.append(ach, n);
            }
            pclose(pf);
        }
    }
    unlink(achPath);
    return strOut;
}

#endif
