// The debug-command table: registration rules and lookup by module and name.
#include <gtest/gtest.h>

#include <string>

#include "ulx/ulxcmd.h"

namespace {
// Adds 1 where CmdTwo adds 2, so calling a found command with 1 tells by the result, 2 or 3, which
// function was registered.
int CmdOne(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return static_cast<int>(a) + 1;
}
int CmdTwo(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return static_cast<int>(a) + 2;
}
}  // namespace

TEST(UlxCmdTable, RegisterAndFind)
{
    EXPECT_EQ(UlxCmdRegister("cmdtest", "cmdone", CmdOne, "adds one"), 1);
    EXPECT_EQ(UlxCmdRegister("cmdtest", "cmdone", CmdTwo, nullptr), 0);  // name taken in that module
    // Names need to be unique only within a module, so the same command name is accepted under
    // another one.
    EXPECT_EQ(UlxCmdRegister("cmdtest2", "cmdone", CmdTwo, nullptr), 1);
    EXPECT_EQ(UlxCmdRegister(nullptr, "x", CmdOne, nullptr), 0);
    EXPECT_EQ(UlxCmdRegister("cmdtest", "", CmdOne, nullptr), 0);
    EXPECT_EQ(UlxCmdRegister("cmdtest", "nofn", nullptr, nullptr), 0);
    // A name of exactly ULX_CMD_NAME_LEN characters is already too long and is refused, not cut.
    EXPECT_EQ(UlxCmdRegister("cmdtest", std::string(ULX_CMD_NAME_LEN, 'n').c_str(), CmdOne, nullptr), 0);

    PFUlxCmd pf = UlxCmdFind("cmdtest", "cmdone");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf(1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 2);
    pf = UlxCmdFind("cmdtest2", "cmdone");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf(1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 3);
    // A null module matches any module. Both modules have a "cmdone", so the order of registration
    // decides.
    EXPECT_EQ(UlxCmdFind(nullptr, "cmdone"), reinterpret_cast<PFUlxCmd>(CmdOne));  // first registered wins
    EXPECT_EQ(UlxCmdFind("cmdtest", "missing"), nullptr);
    EXPECT_EQ(UlxCmdFind("nomodule", "cmdone"), nullptr);

    bool bSeen = false;
    // The entry is searched for rather than expected at a fixed index, so other registered
    // commands do not disturb the test.
    for (u32 i = 0; i < UlxCmdCount(); i++) {
        const TUlxCmdEntry *p = UlxCmdAt(i);
        if (std::string(p->achModule) == "cmdtest" && std::string(p->achName) == "cmdone") {
            EXPECT_STREQ(p->achHelp, "adds one");
            bSeen = true;
        }
    }
    EXPECT_TRUE(bSeen);
    // Valid indexes end at the count minus one; the count itself yields null.
    EXPECT_EQ(UlxCmdAt(UlxCmdCount()), nullptr);
}
