// Ends itself by a fatal signal after installing the crash report, so that
// tests can read the report it leaves. Usage: crash_victim <folder> <mode>.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <thread>

#include "crashreport.h"

namespace {

volatile int *g_pNowhere = nullptr;

void OtherHandler(int) { _exit(3); }

} // namespace

__attribute__((noinline)) void CrashInNamedFunction()
{
    *g_pNowhere = 42;
}

int main(int argc, char **argv)
{
    if (argc < 3 || InstallExceptionFilter(argv[1]) != 0) {
        return 2;
    }
    const char *szMode = argv[2];
    if (strcmp(szMode, "segv") == 0) {
        CrashInNamedFunction();
    } else if (strcmp(szMode, "abort") == 0) {
        abort();
    } else if (strcmp(szMode, "fpe") == 0 || strcmp(szMode, "bus") == 0 || strcmp(szMode, "ill") == 0) {
        const int nSig = szMode[0] == 'f' ? SIGFPE : szMode[0] == 'b' ? SIGBUS : SIGILL;
        kill(getpid(), nSig);
    } else if (strcmp(szMode, "thread") == 0) {
        std::thread([] { CrashInNamedFunction(); }).join();
    } else if (strcmp(szMode, "taken") == 0 || strcmp(szMode, "relock") == 0) {
        // A library replaces the handler, as the embedded browser does.
        signal(SIGSEGV, OtherHandler);
        if (szMode[0] == 'r' && LockExceptionFilter() != 1) {
            return 4;
        }
        CrashInNamedFunction();
    } else if (strcmp(szMode, "wait") == 0) {
        if (write(STDOUT_FILENO, "r", 1) != 1) {
            return 5;
        }
        for (;;) {
            pause();
        }
    }
    return 0;
}
