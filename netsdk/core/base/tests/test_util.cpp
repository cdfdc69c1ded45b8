// Share actions, rename, Base64 and MD5.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "apptesthelp.h"
#include "apputil.h"

namespace {
// Exercises four groups of helpers: a registry of callbacks run by key, file rename, Base64 and
// MD5. The callbacks here return values that tell which one ran, and LastCalled reads the
// registry's report through its print hook. Encoder and digest results are compared with what
// Python and md5sum print, so both tools must be present where the tests run. Registered actions
// outlive the test that added them, and the first test expects none, so it has to run before the
// others that register.
int32_t ActionSum(uintptr_t a, uintptr_t b, uintptr_t c)
{
    return static_cast<int32_t>(a + b + c);
}

// Returns a value that ActionSum does not give for the arguments used here, so a result shows
// which callback ran.
int32_t ActionOther(uintptr_t, uintptr_t, uintptr_t)
{
    return -7;
}

// Registers and runs another action from inside an action: no library lock is held.
int32_t ActionNested(uintptr_t, uintptr_t, uintptr_t)
{
    int32_t n = 0;
    AppRegisterShareAction("inner", ActionOther);
    AppRunShareAction("inner", 0, 0, 0, &n);
    // -7 * 2 = -14, which neither of the other callbacks returns in these tests, so the outer
    // result proves that the inner run took place.
    return n * 2;
}

// Collects the whole listing and keeps only its first line, the one that names the last action
// run. Text without a line break would come back whole.
std::string LastCalled()
{
    TAppPrinted t;
    AppShareActionShow(TAppPrinted::Print, &t);
    std::string s = t.All();
    return s.substr(0, s.find('\n'));
}
}  // namespace

TEST(AppShareAction, RegisterRunAndKeepFirst)
{
    // 101 is expected while there are no records at all; once some exist, a key that matches none
    // gives 103, as checked below.
    EXPECT_EQ(AppRunShareAction("start", 1, 2, 3, nullptr), 101u);  // nothing registered yet
    // No action has run yet, so no name stands between the two spaces.
    EXPECT_EQ(LastCalled(), "Last called action:  result 0");
    EXPECT_EQ(AppRegisterShareAction("start", ActionSum), 0u);
    EXPECT_EQ(AppRegisterBlockShareAction("start", ActionOther), 0u);  // keeps the first
    int32_t n = 0;
    EXPECT_EQ(AppRunShareAction("start", 1, 2, 3, &n), 0u);
    // 1 + 2 + 3 = 6 comes from ActionSum; -7 would mean that the second registration, though it
    // returned 0, had replaced the first.
    EXPECT_EQ(n, 6);
    EXPECT_EQ(LastCalled(), "Last called action: start result 6");
    EXPECT_EQ(AppRunShareAction("START", 1, 2, 3, &n), 103u);  // case matters
    EXPECT_EQ(AppRunShareAction("unknown", 1, 2, 3, &n), 103u);
    // The two failed lookups must leave the last-called record as it was.
    EXPECT_EQ(LastCalled(), "Last called action: start result 6");
    EXPECT_EQ(AppRegisterShareAction("nested", ActionNested), 0u);
    EXPECT_EQ(AppRunShareAction("nested", 0, 0, 0, &n), 0u);
    EXPECT_EQ(n, -14);
}

TEST(AppShareAction, KeyLengthAndNullCallback)
{
    // The longest key accepted is 63 characters; one more is refused and logged.
    std::string str63(63, 'k');
    std::string str64(64, 'k');
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppRegisterShareAction(str64.c_str(), ActionSum), 103u);
        EXPECT_NE(tLog.Text().find("[AB ERR] _AppRegisterShareAction: key {" + str64 + "} too long, len >= 64\n"),
                  std::string::npos);
    }
    EXPECT_EQ(AppRegisterShareAction(str63.c_str(), ActionSum), 0u);
    int32_t n = 0;
    EXPECT_EQ(AppRunShareAction(str63.c_str(), 2, 2, 2, &n), 0u);
    EXPECT_EQ(n, 6);
    // A record without callback counts as absent; registering again puts a real one in front.
    EXPECT_EQ(AppRegisterShareAction("empty", nullptr), 0u);
    EXPECT_EQ(AppRunShareAction("empty", 0, 0, 0, &n), 103u);
    EXPECT_EQ(AppRegisterShareAction("empty", ActionOther), 0u);
    EXPECT_EQ(AppRunShareAction("empty", 0, 0, 0, &n), 0u);
    EXPECT_EQ(n, -7);
}

TEST(AppShareAction, LongShowIsHandedOverInPiecesWithoutRepeats)
{
    // Must be large enough that the listing needs more than one piece, or the check on the piece
    // count fails.
    const int kCount = 60;
    for (int i = 0; i < kCount; i++) {
        char ach[64];
        snprintf(ach, sizeof(ach), "share-action-key-number-%03d", i);
        ASSERT_EQ(AppRegisterShareAction(ach, ActionSum), 0u);
    }
    TAppPrinted t;
    AppShareActionShow(TAppPrinted::Print, &t);
    EXPECT_GT(t.astrPieces.size(), 1u);
    for (const std::string &s : t.astrPieces) {
        EXPECT_LE(s.size(), 3071u);
    }
    std::string strAll = t.All();
    for (int i = 0; i < kCount; i++) {
        char ach[64];
        snprintf(ach, sizeof(ach), "Key share-action-key-number-%03d Addr", i);
        size_t nAt = strAll.find(ach);
        ASSERT_NE(nAt, std::string::npos) << ach;
        // A second hit would mean that a record was handed over twice, for instance at the border
        // between two pieces.
        EXPECT_EQ(strAll.find(ach, nAt + 1), std::string::npos) << ach;
    }
    // Newest first, counted from 1.
    EXPECT_NE(strAll.find("[1/"), std::string::npos);
    EXPECT_LT(strAll.find("number-059"), strAll.find("number-000"));
    // The first separator must start right after the first line break, which makes it the second
    // line of the listing.
    EXPECT_EQ(strAll.find("========================================\n"), strAll.find('\n') + 1);
    AppShareActionShow(nullptr, nullptr);  // nothing to print to
}

TEST(AppFile, RenameNeverReplaces)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char achDir[] = "/tmp/apprenameXXXXXX";
    ASSERT_NE(mkdtemp(achDir), nullptr);
    std::string strA = std::string(achDir) + "/a", strB = std::string(achDir) + "/b", strC = std::string(achDir) + "/c";
    // Each temporary stream closes at the end of its statement, so the text is on disk before the
    // rename.
    std::ofstream(strA) << "first";
    std::ofstream(strB) << "second";
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppFSRename(strA.c_str(), strB.c_str()), 101u);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppFSRename: rename failed -1, errno "), std::string::npos);
    }
    std::string s;
    std::ifstream(strB) >> s;
    EXPECT_EQ(s, "second");
    EXPECT_EQ(AppFSRename(strA.c_str(), strC.c_str()), 0u);
    // s still holds "second" here, so a target that could not be opened would fail the comparison
    // below.
    std::ifstream(strC) >> s;
    EXPECT_EQ(s, "first");
    EXPECT_NE(access(strA.c_str(), F_OK), 0);
    EXPECT_EQ(AppFSRename(nullptr, strC.c_str()), 103u);
    // rmdir removes only an empty directory; the first file is already gone through the rename.
    unlink(strB.c_str());
    unlink(strC.c_str());
    rmdir(achDir);
}

// Builds one Python script that encodes every sample with a zero byte appended, then compares its
// output line by line with the encoder's.
TEST(AppBase64, EncodeIncludesTerminatorAndMatchesOracle)
{
    const char *asz[] = {"", "a", "ab", "abc", "abcd", "hello", "hello world, 1234567890", "\xE4\xB8\xAD"};
    std::string strScript = "import base64\nfor h in [";
    for (const char *sz : asz) {
        strScript += "'";
        // Samples travel as hex, so no byte needs quoting in the script. The unsigned type
        // matters: a signed 0xE4 would be widened to ffffffe4 and cut to "ff" by the buffer.
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(sz); *p; p++) {
            char ach[3];
            snprintf(ach, sizeof(ach), "%02x", *p);
            strScript += ach;
        }
        strScript += "',";
    }
    strScript += "]:\n  print(base64.b64encode(bytes.fromhex(h) + b'\\0').decode())\n";
    std::istringstream is(PyRun(strScript));
    for (const char *sz : asz) {
        SCOPED_TRACE(sz);
        std::string strExpected;
        // Read before the size check below: skipping a case without taking its line would pair all
        // later samples with the wrong answer.
        ASSERT_TRUE(is >> strExpected);
        size_t nLen = strlen(sz);
        // The destination is taken to hold twice the text with its terminator: 0, 1 and 3 characters do not fit.
        bool bFits = !(nLen == 0 || nLen == 1 || nLen == 3);
        // Exactly the size the encoder assumes. "ab" has 6 bytes for 4 characters and a
        // terminator; "abc" has 8, but needs 8 characters and a terminator. The filler makes a
        // missing terminator show up in the comparison.
        std::string strBuf(2 * (nLen + 1), '\x7F');
        uint32_t dwLen = 99;
        uint32_t dwRet = AppBase64EncodeString(sz, &strBuf[0], &dwLen);
        if (!bFits) {
            EXPECT_EQ(dwRet, 101u);
            continue;
        }
        ASSERT_EQ(dwRet, 0u);
        EXPECT_EQ(dwLen, strExpected.size());
        EXPECT_EQ(std::string(strBuf.c_str()), strExpected);
    }
    char ach[16];
    uint32_t dwLen = 0;
    ASSERT_EQ(AppBase64EncodeString("hello", ach, &dwLen), 0u);
    // Five letters and the terminator are six bytes, which give eight characters without padding.
    EXPECT_STREQ(ach, "aGVsbG8A");
    EXPECT_EQ(dwLen, 8u);
    EXPECT_EQ(AppBase64EncodeString(nullptr, ach, &dwLen), 103u);
    EXPECT_EQ(AppBase64EncodeString("hello", nullptr, &dwLen), 103u);
}

TEST(AppBase64, LenientDecoding)
{
    // The expected output is a std::string because some results end in a zero byte, which needs an
    // explicit length to be kept.
    struct Case {
        const char *szIn;
        std::string strOut;
    } at[] = {
        {"aGVsbG8A", std::string("hello\0", 6)},
        {"aGVs\nbG8A", std::string("hello\0", 6)},
        {" aG Vs bG 8A ", std::string("hello\0", 6)},
        {"aGVsbG8", "hello"},
        {"aGVsbA==", "hell"},
        {"aGVsbA", "hell"},
        {"aGVsb", "hel"},  // a single leftover character gives nothing
        {"-_-_", "\xFB\xFF\xBF"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"===", ""},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(c.szIn);
        uint8_t aby[32];
        // A non-zero filler, so the zero found after the output must have been written by the
        // decoder.
        memset(aby, 0xEE, sizeof(aby));
        uint32_t dwLen = 99;
        ASSERT_EQ(AppBase64DecodeString(c.szIn, aby, &dwLen), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(aby), dwLen), c.strOut);
        EXPECT_EQ(aby[dwLen], 0);
    }
    uint8_t aby[4];
    uint32_t dwLen = 0;
    EXPECT_EQ(AppBase64DecodeString("", aby, &dwLen), 101u);
    EXPECT_EQ(AppBase64DecodeString(nullptr, aby, &dwLen), 103u);
    EXPECT_EQ(AppBase64DecodeString("aGVs", aby, nullptr), 103u);
}

TEST(AppMd5, DigestMatchesMd5sum)
{
    const char *asz[] = {"", "a", "The quick brown fox jumps over the lazy dog"};
    for (const char *sz : asz) {
        SCOPED_TRACE(sz);
        // md5sum prints 32 hex digits and then a file name, which substr drops. The sample stands
        // in single quotes, so it must not contain one; '%s' adds no line break that would change
        // the digest.
        std::string strExpected = ShellRun(std::string("printf '%s' '") + sz + "' | md5sum").substr(0, 32);
        char achDigest[33];
        memset(achDigest, 'x', sizeof(achDigest));
        ASSERT_EQ(AppMD5(reinterpret_cast<const uint8_t *>(sz), static_cast<uint32_t>(strlen(sz)), achDigest), 0u);
        EXPECT_EQ(std::string(achDigest), strExpected);
    }
    char achDigest[33];
    // A null pointer is refused even when the length is 0.
    EXPECT_EQ(AppMD5(nullptr, 0, achDigest), 101u);
    EXPECT_EQ(AppMD5(reinterpret_cast<const uint8_t *>("a"), 1, nullptr), 101u);
}
