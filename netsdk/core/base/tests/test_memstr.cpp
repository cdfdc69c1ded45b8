// Memory, format and string helpers.
#include <gtest/gtest.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "appbase.h"
#include "apptesthelp.h"

// Checks the thin wrappers for memory, formatting and strings, above all where they differ from
// the C library: null arguments are accepted, cut text is reported, and some refusals are logged.
// Most tests make direct calls on small local buffers, while the compare and split tests run
// through tables. The hash test has a Python script compute the expected values, so the C++ code
// is not compared with itself.
TEST(AppMem, NullAndZeroArguments)
{
    char ach[4] = {'x', 'y', 'z', 'w'};
    EXPECT_EQ(AppMemzero(nullptr, 4), nullptr);
    EXPECT_EQ(AppMemzero(ach, 2), ach);
    EXPECT_EQ(ach[0], 0);
    EXPECT_EQ(ach[2], 'z');
    // A length of 0 returns null instead of the target and copies nothing, so the caller cannot
    // take the result as the target pointer in that case.
    EXPECT_EQ(AppMemcpy(ach, "ab", 0), nullptr);
    EXPECT_EQ(ach[0], 0);
    EXPECT_EQ(AppMemcpy(ach, "ab", 2), ach);
    EXPECT_EQ(ach[1], 'b');
    const unsigned char aby1[] = {1, 0x80};
    const unsigned char aby2[] = {1, 0x7F};
    EXPECT_EQ(AppMemcmp(aby1, aby2, 2), 1);  // unsigned bytes
    EXPECT_EQ(AppMemcmp(aby2, aby1, 2), -1);
    // The arrays differ in their second byte, which a length of 1 leaves out.
    EXPECT_EQ(AppMemcmp(aby1, aby2, 1), 0);
}

// Cut text gives -1 instead of the length it would have needed, yet the buffer still holds a
// terminated beginning. In 6 bytes "abcde" just fits with its terminator and returns 5.
TEST(AppMem, SnprintfReportsCutText)
{
    char ach[6];
    EXPECT_EQ(AppSnprintf(ach, sizeof(ach), "%s", "abcde"), 5);
    EXPECT_STREQ(ach, "abcde");
    EXPECT_EQ(AppSnprintf(ach, sizeof(ach), "%s", "abcdef"), -1);  // one short of its terminator
    EXPECT_STREQ(ach, "abcde");
    EXPECT_EQ(AppSnprintf(ach, sizeof(ach), "%d", 1234), 4);
    EXPECT_STREQ(ach, "1234");
    EXPECT_EQ(AppSnprintf(ach, sizeof(ach), "%s", "abcdefgh"), -1);
    EXPECT_STREQ(ach, "abcde");
    EXPECT_EQ(AppSnprintf(ach, 0, "x"), -1);
    EXPECT_EQ(AppSnprintf(nullptr, 4, "x"), -1);
}

TEST(AppMem, SscanfCountsAssignedFields)
{
    int a = 0, b = 0;
    EXPECT_EQ(AppSscanf(nullptr, "%d", &a), 0);
    // The second field meets "x", so just the first is assigned and counted.
    EXPECT_EQ(AppSscanf("7 x", "%d %d", &a, &b), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(AppSscanf("7 8", "%d %d", &a, &b), 2);
    EXPECT_EQ(b, 8);
}

TEST(AppMem, DumpShowsHexAndPrintableCharacters)
{
    unsigned char aby[18];
    // Fills in 'A' to 'R'. 18 bytes make one full line of 16 and a second line of 2.
    for (int i = 0; i < 18; i++) {
        aby[i] = static_cast<unsigned char>('A' + i);
    }
    aby[1] = ' ';
    // 0x7F is not printable and shows as a dot, while the blank before it is printable and stays a
    // blank.
    aby[2] = 0x7F;
    char ach[512];
    uint32_t dwLen = AppDumpMem(aby, sizeof(aby), ach, sizeof(ach));
    std::ostringstream os;
    char achHead[64];
    snprintf(achHead, sizeof(achHead), "ADDR:%p SIZE:18(12h)\n", static_cast<void *>(aby));
    // The second line starts at offset 10h. Its 14 missing bytes are filled with three blanks
    // each, so the character column stays in line.
    os << achHead << "       0h: 41 20 7F 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  | A..DEFGHIJKLMNOP\n"
       << "      10h: 51 52" << std::string(14 * 3, ' ') << "  | QR\n";
    EXPECT_EQ(std::string(ach), os.str());
    EXPECT_EQ(dwLen, strlen(ach));

    // A buffer too small for the second line keeps only the whole pieces before it.
    char achSmall[40];
    dwLen = AppDumpMem(aby, sizeof(aby), achSmall, sizeof(achSmall));
    EXPECT_EQ(dwLen, strlen(achSmall));
    EXPECT_LT(dwLen, sizeof(achSmall));
    // Whatever fitted must be an exact beginning of the full dump.
    EXPECT_EQ(std::string(achSmall), os.str().substr(0, dwLen));

    // No bytes, no source or no room gives length 0.
    EXPECT_EQ(AppDumpMem(aby, 0, ach, sizeof(ach)), 0u);
    EXPECT_EQ(AppDumpMem(nullptr, 4, ach, sizeof(ach)), 0u);
    EXPECT_EQ(AppDumpMem(aby, 4, ach, 0), 0u);
}

// Null counts as an empty string, so null and "" are equal and null sorts before "a". The byte
// 0xC0 is 192 unsigned and sorts after "a" with 97; as a signed char it would sort before.
TEST(AppString, CompareTable)
{
    struct Case {
        const char *a;
        const char *b;
        int32_t nCmp;
        int32_t nCaseCmp;
    } at[] = {
        {nullptr, "", 0, 0},   {nullptr, nullptr, 0, 0}, {nullptr, "a", -1, -1}, {"a", nullptr, 1, 1},
        {"", nullptr, 0, 0},   {"abc", "abd", -1, -1},   {"b", "a", 1, 1},       {"ABC", "abc", -1, 0},
        {"\xC0", "a", 1, 1},  // bytes compare unsigned
    };
    for (const Case &c : at) {
        // The name needs the replacement text because a std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(AppStrcmp(c.a, c.b), c.nCmp);
        // Reduced to its sign, because a caller may rely on the sign alone. AppStrcmp above is
        // held to exactly -1, 0 or 1.
        EXPECT_EQ(AppStrcasecmp(c.a, c.b) > 0 ? 1 : (AppStrcasecmp(c.a, c.b) < 0 ? -1 : 0), c.nCaseCmp);
        // 8 is more than the length of any string in the table, so the result must agree with the
        // unbounded compare.
        EXPECT_EQ(AppStrncmp(c.a, c.b, 8) > 0 ? 1 : (AppStrncmp(c.a, c.b, 8) < 0 ? -1 : 0), c.nCmp);
    }
    EXPECT_EQ(AppStrncmp("abcX", "abcY", 3), 0);
    EXPECT_EQ(AppStrncasecmp("ABCx", "abcY", 3), 0);
    EXPECT_EQ(AppStrncasecmp(nullptr, "a", 3), -1);
}

TEST(AppString, SearchWithNulls)
{
    const char *sz = "a,b,c";
    EXPECT_EQ(AppStrlen(nullptr), 0u);
    EXPECT_EQ(AppStrlen(sz), 5u);
    // A null or empty pattern is found at the start of the text, while a null text finds nothing.
    EXPECT_EQ(AppStrstr(sz, nullptr), sz);
    EXPECT_EQ(AppStrstr(sz, ""), sz);
    EXPECT_EQ(AppStrstr(nullptr, "a"), nullptr);
    EXPECT_EQ(AppStrstr(sz, "b,"), sz + 2);
    EXPECT_EQ(AppStrstr(sz, "x"), nullptr);
    EXPECT_EQ(AppStrchr(sz, ','), sz + 1);
    // Differs from strchr, which would return the address of the terminator.
    EXPECT_EQ(AppStrchr(sz, 0), nullptr);
    EXPECT_EQ(AppStrchr(nullptr, ','), nullptr);
    EXPECT_EQ(AppStrrchr(sz, ','), sz + 3);
    CAppLogCapture tLog;
    EXPECT_EQ(AppStrrchr(sz, 0), nullptr);
    std::string s = tLog.Text();
    EXPECT_NE(s.find("[AB ERR] AppStrrchr: invalid arg, szStr "), std::string::npos) << s;
    EXPECT_NE(s.find(", chToFind 0\n"), std::string::npos) << s;
}

TEST(AppString, BoundedCopyAndAppend)
{
    char ach[8];
    memset(ach, 'x', sizeof(ach));
    // The size includes the terminator, so 4 leaves room for three characters.
    EXPECT_EQ(AppStrncpy(ach, "abcdef", 4), ach);
    EXPECT_STREQ(ach, "abc");
    // A null source or a size of 0 leaves the target as it was.
    EXPECT_EQ(AppStrncpy(ach, nullptr, 4), ach);
    EXPECT_STREQ(ach, "abc");
    EXPECT_EQ(AppStrncpy(ach, "zz", 0), ach);
    EXPECT_STREQ(ach, "abc");

    char achCat[6] = "abc";
    EXPECT_STREQ(AppStrncat(achCat, "de", sizeof(achCat)), "abcde");
    char achCat2[6] = "abc";
    {
        CAppLogCapture tLog;
        // Text that does not fit is refused whole, not cut. The size is that of the whole buffer:
        // 6 bytes less "abc" and the terminator leave 2, and "def" needs 3.
        EXPECT_STREQ(AppStrncat(achCat2, "def", sizeof(achCat2)), "abc");
        EXPECT_NE(tLog.Text().find("[AB ERR] AppStrncat: dwStr2Len 3, dwRemain 2\n"), std::string::npos);
    }
    char achFull[4] = "abc";
    EXPECT_STREQ(AppStrncat(achFull, "", sizeof(achFull)), "abc");  // no room at all
    EXPECT_STREQ(AppStrncat(achCat2, nullptr, 6), "abc");
}

TEST(AppString, DuplicateFromHeap)
{
    EXPECT_EQ(AppStrndup(nullptr, "", 8), nullptr);
    EXPECT_EQ(AppStrndup(nullptr, nullptr, 8), nullptr);
    EXPECT_EQ(AppStrndup(nullptr, "abc", 0), nullptr);
    // The limit 4 counts the terminator, as in the copy above. The result belongs to the caller
    // and goes back through the pool's free call, even with a null pool.
    char *sz = AppStrndup(nullptr, "abcdef", 4);
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "abc");
    AppMemPoolFreeEx(sz, __func__, __LINE__);
}

// The strings travel as hex digits, so blanks and bytes above 127 reach Python unchanged.
TEST(AppString, HashMatchesIndependentComputation)
{
    const std::vector<std::string> astr = {"a", "start", "key with blanks", "\xE4\xB8\xAD\xE6\x96\x87", "x9_Z"};
    std::string strScript = "import sys\nfor s in [";
    for (const std::string &s : astr) {
        strScript += "bytes.fromhex('";
        for (unsigned char c : s) {
            char ach[3];
            snprintf(ach, sizeof(ach), "%02x", c);
            strScript += ach;
        }
        strScript += "'),";
    }
    // Bytes count as signed chars, the sum and the multiplier wrap at 32 bits, and the multiplier
    // changes after each byte. The top bit is cleared at the end. For "a" this gives 0 * 63689 +
    // 97 = 97.
    strScript +=
        "]:\n  h=0; m=63689\n  for c in s:\n    c = c - 256 if c > 127 else c\n"
        "    h=(h*m+c)%2**32; m=(m*378551)%2**32\n  print(h & 0x7fffffff)\n";
    std::istringstream is(PyRun(strScript));
    for (const std::string &s : astr) {
        uint32_t dwExpected = 0;
        // The script prints one number per string in the order of the vector. A missing line ends
        // the test here.
        ASSERT_TRUE(is >> dwExpected);
        EXPECT_EQ(AppStringHash(s.c_str()), dwExpected) << s;
    }
    EXPECT_EQ(AppStringHash(nullptr), 0u);
    EXPECT_EQ(AppStringHash(""), 0u);
}

// A leading or doubled separator gives an empty part, but one at the end does not: "a,b," has two
// parts. Still, "a," with room for one part is refused with 107. A separator of 0 leaves the text
// whole.
TEST(AppString, SplitTable)
{
    struct Case {
        const char *szText;
        char chSep;
        uint32_t dwRoom;
        uint32_t dwRet;
        std::vector<std::string> astrParts;
    } at[] = {
        {"a,,b", ',', 3, 0, {"a", "", "b"}},
        {"a,b", ',', 1, 107, {"a"}},
        {"a,", ',', 1, 107, {"a"}},
        {"", ',', 3, 0, {}},
        {"a,b,", ',', 5, 0, {"a", "b"}},
        {",a", ',', 5, 0, {"", "a"}},
        {"a,b", '\0', 5, 0, {"a,b"}},
        {"abc", ';', 1, 0, {"abc"}},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(std::string(c.szText) + " room " + std::to_string(c.dwRoom));
        std::string strCopy = c.szText;
        // The split takes writable text, so each case works on its own copy, which stays alive
        // while the parts are compared.
        std::vector<char> ach(strCopy.begin(), strCopy.end());
        ach.push_back('\0');
        char *asz[8] = {};
        // Holds the room on entry and the number of parts after success. A refusal for lack of
        // room leaves it unchanged.
        uint32_t dwNum = c.dwRoom;
        CAppLogCapture tLog;
        EXPECT_EQ(AppSplitString(ach.data(), c.chSep, asz, &dwNum), c.dwRet);
        if (c.dwRet == 0) {
            ASSERT_EQ(dwNum, c.astrParts.size());
        } else {
            EXPECT_EQ(dwNum, c.dwRoom);
            EXPECT_NE(tLog.Text().find("[AB ERR] AppSplitString: dwCount"), std::string::npos);
        }
        // Runs for refused cases too: the parts that did fit are already in place.
        for (size_t i = 0; i < c.astrParts.size(); i++) {
            EXPECT_EQ(std::string(asz[i]), c.astrParts[i]);
        }
    }
    char ach[] = "a";
    char *asz[1];
    uint32_t dwZero = 0;
    EXPECT_EQ(AppSplitString(ach, ',', asz, &dwZero), 103u);
    EXPECT_EQ(AppSplitString(nullptr, ',', asz, &dwZero), 103u);
}
