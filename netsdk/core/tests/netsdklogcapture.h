// Routes the SDK's debug-log module to standard output so tests can read its lines.
#ifndef NETSDK_CORE_TESTS_NETSDKLOGCAPTURE_H
#define NETSDK_CORE_TESTS_NETSDKLOGCAPTURE_H

#include <gtest/gtest.h>

#include "ulx/debuglog.h"

class NetSdkLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        DebugLogResetForTest();
        DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
        TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
        pt->dwForward = 0;
        pt->dwStdout = 1;
        pt->nStdoutLevel = 2;
    }
    void TearDown() override { DebugLogResetForTest(); }
};

#endif
