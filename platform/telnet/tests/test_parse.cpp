// The command-line parser, the telnet negotiation filter and the terminal
// window, without a console client.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "telnet/ulxtelpriv.h"
#include "telnet/ulxtelwin.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// An expected argument: a number, a character code, or a text (szText set).
struct TArg {
    u32 eKind;
    // Compared only when szText is null.
    intptr_t nValue;
    // Decides which comparison is made: null selects nValue, anything else a string compare. An
    // expected empty text must therefore be "" and not null.
    const char *szText;
};
TArg Num(intptr_t n) { return TArg{ULX_TEL_ARG_NUMBER, n, nullptr}; }
TArg Chr(intptr_t n) { return TArg{ULX_TEL_ARG_CHAR, n, nullptr}; }
TArg Txt(const char *sz) { return TArg{ULX_TEL_ARG_TEXT, 0, sz}; }
}  // namespace

TEST(ConsoleParser, WordsNumbersLiteralsAndQuotes)
{
    // The cases fix these rules: blanks, tabs, commas and parentheses separate words, and a quoted
    // part joins the text it touches, so a"b c"d is one argument. A word that begins with a number
    // keeps just that number (007 gives 7, 0abc gives 0, 12abc gives 12), while abc0 stays text.
    // Quoted digits are text, '' is character 0, and of twelve arguments the first ten are kept.
    struct {
        const char *szLine;
        const char *szCmd;
        std::vector<TArg> vecArg;
    } atCase[] = {
        {"cmd", "cmd", {}},
        {"cmd word 0 12 'a' \"12\"", "cmd", {Txt("word"), Num(0), Num(12), Chr(97), Txt("12")}},
        {"f(1,2)", "f", {Num(1), Num(2)}},
        {"f\t\"a b\"  c", "f", {Txt("a b"), Txt("c")}},
        {"f a\"b c\"d", "f", {Txt("ab cd")}},
        {"f \"\"", "f", {Txt("")}},
        {"f -5 007 0abc abc0 12abc", "f", {Num(-5), Num(7), Num(0), Txt("abc0"), Num(12)}},
        {"f '' ' '", "f", {Chr(0), Chr(32)}},
        {"f 1 2 3 4 5 6 7 8 9 10 11 12", "f", {Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7), Num(8), Num(9),
                                               Num(10)}},
        {"bye", "bye", {}},
    };
    for (const auto &c : atCase) {
        std::string strLine = c.szLine;
        // The parser takes a writable, zero-terminated line, so each case is copied. The copy
        // stays in scope until the checks are done, because text arguments come back as pointers.
        std::vector<char> vecBuf(strLine.begin(), strLine.end());
        vecBuf.push_back('\0');
        TUlxTelCmdLine t;
        ASSERT_TRUE(UlxTelParseLine(vecBuf.data(), &t)) << c.szLine;
        ASSERT_NE(nullptr, t.szCmd) << c.szLine;
        EXPECT_STREQ(c.szCmd, t.szCmd) << c.szLine;
        ASSERT_EQ(c.vecArg.size(), t.dwArgNum) << c.szLine;
        for (size_t i = 0; i < c.vecArg.size(); ++i) {
            EXPECT_EQ(c.vecArg[i].eKind, t.aeKind[i]) << c.szLine << " argument " << i;
            if (c.vecArg[i].szText != nullptr) {
                EXPECT_STREQ(c.vecArg[i].szText, reinterpret_cast<const char *>(t.anArg[i])) << c.szLine;
            } else {
                EXPECT_EQ(c.vecArg[i].nValue, t.anArg[i]) << c.szLine << " argument " << i;
            }
        }
        // The command runner passes ten slots however few were typed, so a leftover value here
        // would reach the command as an argument.
        for (size_t i = c.vecArg.size(); i < ULX_TEL_MAX_ARGS; ++i) {
            EXPECT_EQ(0, t.anArg[i]) << c.szLine;  // missing arguments are 0
        }
    }
}

TEST(ConsoleParser, RefusesUnbalancedQuotesAndBadLiterals)
{
    // Each line has one cause of refusal: an open double quote, alone or after a closed pair, a
    // literal of two characters, or a literal that is never closed.
    for (const char *sz : {"f \"odd", "f \"a\" \"b", "f 'ab'", "f 'a", "f '"}) {
        std::string str = sz;
        TUlxTelCmdLine t;
        EXPECT_FALSE(UlxTelParseLine(&str[0], &t)) << sz;
    }
}

TEST(ConsoleFilter, ConsumesNegotiationAndReportsIllegalSequences)
{
    struct {
        // Built with explicit lengths, because a sequence may contain a zero byte that would end a
        // C string. The literals are split after an escape such as \x01 so that a following letter
        // like a or b is not read as another hex digit.
        std::string strIn;
        std::string strKept;
        std::string strStdout;
    } atCase[] = {
        {"ab", "ab", ""},
        {std::string("\xFF\xFB\x01" "a\xFF\xFE\x22" "b", 8), "ab", ""},
        {std::string("\xFF\xFA\x18\x00\x01\xFF\xF0" "c", 8), "c", ""},
        {std::string("\xFF\xF1" "d\xFF\xF9" "e", 6), "de", ""},
        {std::string("\xFF\xFF" "f", 3), "f", "illegal command.\n"},
        {std::string("\xFF\xF0" "g", 3), "g", " illegal sub end.\n"},
        {std::string("\xFF\xFA\x18\xFF\xFA\x01\xFF\xF0" "h", 9), "h", " illegal sub negotiation.\n"},
        {std::string("\xFF\xFA\x18\xFF\xFB\x01\xFF\xF0" "i", 9), "i",
         " illegal negotiation.\n illegal sub end.\n"},  // WILL still opens its negotiation
        {std::string("\xFF\xFA\x18\xFF\xF1" "j", 6), "j", "illegal command.\n"},
        // an unterminated subnegotiation stops swallowing after 100 bytes
        {std::string("\xFF\xFA", 2) + std::string(100, 'x') + "k", "k", ""},
    };
    for (const auto &c : atCase) {
        // Sequences span several calls and their state lives in the filter, so each case starts
        // with a fresh, reset one.
        TUlxTelFilter tFilter;
        UlxTelFilterReset(&tFilter);
        std::string strKept;
        CaptureStdout();
        for (char ch : c.strIn) {
            if (UlxTelFilterByte(&tFilter, static_cast<u8>(ch))) {
                strKept += ch;
            }
        }
        EXPECT_EQ(c.strStdout, GetCapturedStdout()) << c.strKept;
        EXPECT_EQ(c.strKept, strKept);
    }
}

TEST(ConsoleWindow, ReportsATerminalThatCannotBeStarted)
{
    // Copied into a string first, since the pointer from getenv may not survive the setenv below.
    std::string strPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", "/nonexistent-ulx-path", 1);
    CaptureStdout();
    UlxTelOpenWindow();
    std::string strOut = GetCapturedStdout();
    // Put back before the checks, so that later tests of this process find their programs again.
    setenv("PATH", strPath.c_str(), 1);
    // The 2 is ENOENT: no program can be found through a directory that does not exist.
    EXPECT_NE(std::string::npos, strOut.find("Ulx: create process for shell failed 2.\n")) << strOut;
    // No window to end: returns at once. The console itself stays open for the other tests of this process.
    UlxTelCloseWindow();
}
