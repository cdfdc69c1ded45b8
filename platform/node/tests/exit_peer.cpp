// Starts the platform and ends the process without stopping it, as a host
// may. An object destroyed after every other static one, the platform's
// included, then hands the node manager two messages and waits until its
// task has taken the second: by then it has handled the first, on an
// object that must still be whole. It then has the log task write lines and
// lets the timer task fire once more, all on objects that must still be
// whole (a thread sanitizer run sees no race). Exit status 0 and a last line
// for each when they have.
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/ulxapp.h"
#include "node/ulxnode.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxmsg.h"

namespace {
const u16 kIgnoredEvent = 1000;

class CLateCheck {
public:
    ~CLateCheck()
    {
        if (!m_bArmed) {
            return;
        }
        CApp *pApp = UlxGetApp(ULX_NODEMAN_APP);
        if (pApp == nullptr) {
            _exit(2);
        }
        const u32 dwBefore = __atomic_load_n(&pApp->msgProcessed, __ATOMIC_SEQ_CST);
        for (int i = 0; i < 2; i++) {
            if (UlxPost(ULX_MAKEID(ULX_NODEMAN_APP, 1), kIgnoredEvent, nullptr, 0, 0, 0, 0) != 0) {
                _exit(3);
            }
        }
        const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (__atomic_load_n(&pApp->msgProcessed, __ATOMIC_SEQ_CST) - dwBefore < 2) {
            if (std::chrono::steady_clock::now() >= tDeadline) {
                _exit(4);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        printf("late message handled\n");
        // The log task too takes lines after the exit-time destructors.
        for (int i = 0; i < 50; i++) {
            UlxLog(1, "late log line %d\n", i);
            UlxPrintf(TRUE, FALSE, "late screen line %d\n", i);
        }
        if (!UlxLogWaitIdle(20000)) {
            _exit(5);
        }
        printf("late log written\n");
        // and the timer task fires the node manager's second timer once more
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        fflush(stdout);
    }
    bool m_bArmed = false;
};
// Built before, so destroyed after, every static object of default priority.
__attribute__((init_priority(101))) CLateCheck g_tLateCheck;
}  // namespace

int main()
{
    if (!UlxInit(FALSE, 2400, nullptr, 512, 1024)) {
        return 1;
    }
    g_tLateCheck.m_bArmed = true;
    return 0;
}
