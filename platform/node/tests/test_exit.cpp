// A process that ends with the platform still running: its tasks outlive
// the exit-time destructors (exit_peer.cpp).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {
// readlink() adds no terminator, so the string takes its length from the return value. On failure
// it is empty, rfind() + 1 wraps to 0, and the bare program name is left to the shell's PATH.
std::string PeerPath()
{
    char ach[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", ach, sizeof(ach) - 1);
    std::string s(ach, n > 0 ? static_cast<size_t>(n) : 0);
    return s.substr(0, s.rfind('/') + 1) + "ulx_exit_peer";
}
}  // namespace

TEST(NodeManExit, TaskHandlesAMessageAfterExitTimeDestructors)
{
    FILE *pPipe = popen((PeerPath() + " 2>&1").c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string sOut;
    char ach[512];
    while (fgets(ach, sizeof(ach), pPipe) != nullptr) {
        sOut += ach;
    }
    const int nStatus = pclose(pPipe);
    // A peer killed by a signal has no exit status, so the test stops here and shows its output.
    ASSERT_TRUE(WIFEXITED(nStatus)) << sOut;
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << sOut;
    EXPECT_NE(sOut.find("late message handled\n"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("late log written\n"), std::string::npos) << sOut;
}
