// A terminal window running the telnet client on the console, for a
// developer who starts a deliverable with its console window switched on.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <mutex>

#include "telnet/ulxtelwin.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"

// Starts a terminal emulator that runs telnet against the console's port on localhost, and ends it
// again. Opening tries x-terminal-emulator, then xterm, and stores the child's pid under the lock.
// Closing takes the same lock, signals the child if it still runs, reaps it and clears the pid.
extern char **environ;

namespace {
std::mutex g_tWinLock;
pid_t g_nWinPid = 0;

int Spawn(const char *szTerminal, u16 wPort, pid_t *pnPid)
{
    char achPort[8];
    // The longest port, 65535, takes five digits and a terminator, so it fits the eight bytes.
    snprintf(achPort, sizeof(achPort), "%u", wPort);
    char *apszArgv[] = {const_cast<char *>(szTerminal), const_cast<char *>("-e"), const_cast<char *>("telnet"),
                        const_cast<char *>("localhost"), achPort, nullptr};
    return posix_spawnp(pnPid, szTerminal, nullptr, nullptr, apszArgv, environ);
}
}  // namespace

void UlxTelOpenWindow(void)
{
    u16 wPort = UlxTelPort();
    pid_t nPid = 0;
    int nErr = Spawn("x-terminal-emulator", wPort, &nPid);
    if (nErr != 0) {
        UlxLog(1, "Ulx: create process for shell failed %u.try sysnative \n", static_cast<unsigned>(nErr));
        nErr = Spawn("xterm", wPort, &nPid);
        if (nErr != 0) {
            UlxLog(1, "Ulx: create process for shell failed %u. \n", static_cast<unsigned>(nErr));
            printf("Ulx: create process for shell failed %u.\n", static_cast<unsigned>(nErr));
            fflush(stdout);
            return;
        }
    }
    std::lock_guard<std::mutex> tGuard(g_tWinLock);
    g_nWinPid = nPid;
}

void UlxTelCloseWindow(void)
{
    std::lock_guard<std::mutex> tGuard(g_tWinLock);
    if (g_nWinPid <= 0) {
        return;
    }
    // WNOHANG yields 0 while the child still runs. A child that has already exited is reaped right
    // here and gets no signal.
    if (waitpid(g_nWinPid, nullptr, WNOHANG) == 0) {
        kill(g_nWinPid, SIGTERM);
        waitpid(g_nWinPid, nullptr, 0);
    }
    // Zero means no window, so a second close returns early.
    g_nWinPid = 0;
}
