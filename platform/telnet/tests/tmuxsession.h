// The system's telnet client driven in a detached tmux session, for tests of
// a console: keys typed, the screen read back.
#ifndef ULX_TELNET_TESTS_TMUXSESSION_H
#define ULX_TELNET_TESTS_TMUXSESSION_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tmuxsession {
inline std::string Run(const std::string &strCmd)
{
    std::string strOut;
    FILE *p = popen(strCmd.c_str(), "r");
    if (p == nullptr) {
        return strOut;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
        strOut.append(ach, n);
    }
    pclose(p);
    return strOut;
}

class CTmux {
public:
    CTmux() : m_strTmux("tmux -L ulxtel" + std::to_string(getpid())) {}
    ~CTmux() { Run(m_strTmux + " kill-server 2>/dev/null"); }

    bool Start(const std::string &strCmd)
    {
        // The pane outlives the command, so the last screen can still be read.
        return system((m_strTmux + " -f /dev/null new-session -d -x 160 -y 60 '" + strCmd + "; sleep 30'").c_str()) ==
               0;
    }
    void Keys(const std::string &strKeys) { Run(m_strTmux + " send-keys " + strKeys); }
    std::string Screen() { return Run(m_strTmux + " capture-pane -p -J -S -500 2>/dev/null"); }

    // The screen once it shows strText, or the last screen after 30 s (a loaded
    // machine took more than 10 for the telnet prompt).
    std::string WaitFor(const std::string &strText)
    {
        auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string str;
        while (std::chrono::steady_clock::now() < tDeadline) {
            str = Screen();
            if (str.find(strText) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return str;
    }

private:
    std::string m_strTmux;
};
}  // namespace tmuxsession

using tmuxsession::CTmux;

#endif
