// The alias table: buckets, overflow chains and lookups through posts.
#include <string.h>

#include <string>

#include "app_fixture.h"

using namespace apptest;

namespace {
const u16 kAliasApp = 50;

// Two aliases (with their terminating zero) that land in the same of the ten buckets.
void SameBucketPair(std::string *ps1, std::string *ps2)
{
    for (int i = 1; i < 100; i++) {
        for (int j = i + 1; j < 100; j++) {
            std::string s1 = "svrInst" + std::to_string(i);
            std::string s2 = "svrInst" + std::to_string(j);
            if (AliasHash(s1.c_str(), static_cast<u8>(s1.size() + 1), 10) ==
                AliasHash(s2.c_str(), static_cast<u8>(s2.size() + 1), 10)) {
                *ps1 = s1;
                *ps2 = s2;
                return;
            }
        }
    }
}

u8 Len(const std::string &s)
{
    return static_cast<u8>(s.size() + 1);
}
}  // namespace

class AliasTest : public CUlxFixture {};

TEST_F(AliasTest, HashUsesSignedBytesAndMask)
{
    // h = h * 33 + byte, bytes signed: "\xff" is -1.
    EXPECT_EQ(AliasHash("a", 1, 16), static_cast<u32>('a') & 15u);
    EXPECT_EQ(AliasHash("ab", 2, 1024), (static_cast<u32>('a') * 33u + 'b') & 1023u);
    EXPECT_EQ(AliasHash("\xff", 1, 1024), 0xFFFFFFFFu & 1023u);
    // With ten buckets only 0, 1, 8 and 9 can come out.
    for (int i = 0; i < 200; i++) {
        std::string s = "x" + std::to_string(i);
        u32 b = AliasHash(s.c_str(), Len(s), 10);
        EXPECT_TRUE(b == 0 || b == 1 || b == 8 || b == 9) << s;
    }
}

TEST_F(AliasTest, TwoAliasesInOneBucketStayFindable)
{
    CTestApp10 *pApp = NewApp<CTestApp10>("alias", kAliasApp);
    ASSERT_NE(pApp, nullptr);
    std::string s1, s2;
    SameBucketPair(&s1, &s2);
    ASSERT_FALSE(s1.empty());
    ASSERT_TRUE(pApp->SetInstAlias(3, s1.c_str(), Len(s1)));
    ASSERT_TRUE(pApp->SetInstAlias(7, s2.c_str(), Len(s2)));
    EXPECT_EQ(pApp->m_dwOverflowUsed, 1u);
    EXPECT_EQ(pApp->FindInstByAlias(s1.c_str(), Len(s1)), pApp->GetInstance(3));
    EXPECT_EQ(pApp->FindInstByAlias(s2.c_str(), Len(s2)), pApp->GetInstance(7));
    EXPECT_EQ(pApp->FindInstByAlias("nobody", 7), nullptr);

    // Posts by alias reach the instance behind the overflow slot.
    ASSERT_EQ(UlxPostByAlias(s2.c_str(), Len(s2), kAliasApp, 0, kEvOther, "hi", 2, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].wIns, 7);

    // Clearing the bucket's entry moves the chain up; the other alias is still found.
    ASSERT_TRUE(pApp->ClearInstAlias(3, s1.c_str(), Len(s1)));
    EXPECT_EQ(pApp->m_dwOverflowUsed, 0u);
    EXPECT_EQ(pApp->FindInstByAlias(s2.c_str(), Len(s2)), pApp->GetInstance(7));
    EXPECT_FALSE(pApp->ClearInstAlias(3, s1.c_str(), Len(s1)));
}

TEST_F(AliasTest, DuplicateOrOverlongAliasAndDaemonAlias)
{
    CTestApp10 *pApp = NewApp<CTestApp10>("alias", kAliasApp);
    ASSERT_NE(pApp, nullptr);
    ASSERT_TRUE(pApp->SetInstAlias(1, "same", 5));
    EXPECT_FALSE(pApp->SetInstAlias(2, "same", 5));
    EXPECT_EQ(pApp->FindInstByAlias("same", 5), pApp->GetInstance(1));
    // Longer than the template's 20 bytes: never copied, never found.
    std::string sLong(21, 'L');
    EXPECT_TRUE(pApp->SetInstAlias(4, sLong.data(), 21));
    EXPECT_EQ(pApp->FindInstByAlias(sLong.data(), 21), nullptr);
    // The daemon's alias is compared first.
    ASSERT_TRUE(pApp->SetInstAlias(ULX_INS_DAEMON, "UlxServerDaemon", 16));
    EXPECT_EQ(pApp->FindInstByAlias("UlxServerDaemon", 16), pApp->GetInstance(ULX_INS_DAEMON));
}

TEST_F(AliasTest, PostByAliasRefusals)
{
    ASSERT_NE(NewApp<CTestApp10>("alias", kAliasApp), nullptr);
    EXPECT_EQ(UlxPostByAlias(nullptr, 3, kAliasApp, 0, kEvOther, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(UlxPostByAlias("abc", 0, kAliasApp, 0, kEvOther, nullptr, 0, 0, 0), 1);
    // Another node cannot resolve the alias: refused.
    EXPECT_EQ(UlxPostByAlias("abc", 4, kAliasApp, 3, kEvOther, nullptr, 0, 0, 0), 1);
    // An unknown alias is posted but finds nobody.
    EXPECT_EQ(UlxPostByAlias("abc", 4, kAliasApp, 0, kEvOther, nullptr, 0, 0, 0), 0);
    ASSERT_EQ(UlxPost(ULX_MAKEID(kAliasApp, ULX_INS_DAEMON), kEvOther, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All().size(), 1u);
}
