// The error texts: the resources built from the table, read as the client
// reads them, checked against the SDK's header and, independently, by iconv.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "clientresources.h"
#include "clienttestenv.h"
#include "errcodemgr.h"
#include "testpaths.h"

namespace {

// Compares the client's error texts with the table they are built from, which each test reads
// afresh as its reference. The fixture's tests need the resources and the code manager set up,
// which happens once for the whole group. The parser tests need neither: they feed header text
// from memory into a map of their own. The last test holds a text from one thread while another
// asks for its own.
struct TRow {
    std::string strName;
    int nValue;
    std::string strZh;
    std::string strEn;
};

std::vector<TRow> ReadTable()
{
    std::vector<TRow> vec;
    // If the file cannot be opened the list is empty, and the header test then reports each code
    // as missing.
    std::ifstream tFile(SourcePath("client/resources/errorcode/netsdkerrno.tsv"));
    std::string strLine;
    while (std::getline(tFile, strLine)) {
        if (strLine.empty() || strLine[0] == '#') {
            continue;
        }
        // Columns are split at tabs, so spaces inside a text survive. The row with value 10 yields
        // 用户已登录 as strZh and User Already Logged In as strEn.
        std::istringstream tLine(strLine);
        TRow t;
        std::string strValue;
        std::getline(tLine, t.strName, '\t');
        std::getline(tLine, strValue, '\t');
        std::getline(tLine, t.strZh, '\t');
        std::getline(tLine, t.strEn, '\t');
        // stoi throws on a value that does not start with a number, so blank and comment lines
        // must be skipped before this point.
        t.nValue = std::stoi(strValue);
        vec.push_back(t);
    }
    return vec;
}

class ErrCodeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        // The resources are put in place before Init, so that the texts are there when the manager
        // starts.
        InitClientResources();
        CErrCodeMgr::Init();
    }
};

TEST_F(ErrCodeTest, KnownCodeGivesItsChineseTextAndValue)
{
    EXPECT_STREQ("用户已登录(10)", CErrCodeMgr::ErrCodeToString(10, __func__, __LINE__));
    EXPECT_STREQ("成功(0)", CErrCodeMgr::ErrCodeToString(0, __func__, __LINE__));
    EXPECT_EQ("User Already Logged In(10)", CErrCodeMgr::ErrCodeToEnglish(10));
    // A code without a text falls back to its bare number, and a negative one keeps its sign.
    EXPECT_STREQ("errorcode(999999)", CErrCodeMgr::ErrCodeToString(999999, __func__, __LINE__));
    EXPECT_STREQ("errorcode(-1)", CErrCodeMgr::ErrCodeToString(-1, __func__, __LINE__));
}

TEST_F(ErrCodeTest, EveryRowOfTheTableIsRead)
{
    for (const TRow &t : ReadTable()) {
        EXPECT_EQ(t.strZh + "(" + std::to_string(t.nValue) + ")",
                  CErrCodeMgr::ErrCodeToString(t.nValue, __func__, __LINE__))
            << t.strName;
        EXPECT_EQ(t.strEn + "(" + std::to_string(t.nValue) + ")", CErrCodeMgr::ErrCodeToEnglish(t.nValue)) << t.strName;
    }
}

// A code the SDK can return but the table lacks would show only its number.
TEST_F(ErrCodeTest, TableHasEveryCodeOfTheSdkHeader)
{
    std::ifstream tHeader(SourcePath("netsdk/include/netsdkerrno.h"));
    ASSERT_TRUE(tHeader.good());
    const std::vector<TRow> vecTable = ReadTable();
    // Captures the name and the decimal value: "#define ERR_A 5" gives ERR_A and 5. The include
    // guard does not match, as its name starts differently and has no number.
    const std::regex tDefine("^#define\\s+(NET_OK|ERR_\\w+)\\s+([0-9]+)");
    std::string strLine;
    int nCodes = 0;
    while (std::getline(tHeader, strLine)) {
        std::smatch m;
        if (!std::regex_search(strLine, m, tDefine)) {
            continue;
        }
        nCodes++;
        bool bFound = false;
        for (const TRow &t : vecTable) {
            // Name and value must agree in the same row, so a code that was renumbered in only one
            // place is reported too.
            bFound |= t.strName == m[1].str() && t.nValue == std::stoi(m[2].str());
        }
        EXPECT_TRUE(bFound) << m[1].str() << " " << m[2].str() << " is missing from netsdkerrno.tsv";
    }
    // If the pattern stopped matching the header, the loop would check nothing and pass; this
    // lower bound makes that fail.
    EXPECT_GT(nCodes, 20);
}

// The resource is GB2312 as the client expects: iconv alone gives the table back.
TEST_F(ErrCodeTest, IconvReadsTheChineseResourceBackToTheTable)
{
    QFile tRes(":/errorcode/errorcode/netsdkerrno.h");
    ASSERT_TRUE(tRes.open(QIODevice::ReadOnly));
    QTemporaryDir tDir;
    const QString strFile = tDir.path() + "/netsdkerrno.h";
    QFile tOut(strFile);
    ASSERT_TRUE(tOut.open(QIODevice::WriteOnly));
    tOut.write(tRes.readAll());
    // Closing flushes the copy, so iconv sees all of it. The copy is needed because a path in Qt's
    // resources means nothing to another program.
    tOut.close();
    QString strUtf8;
    ASSERT_EQ(0, RunCommand("iconv -f GB2312 -t UTF-8 '" + strFile + "'", &strUtf8));
    const std::string str = strUtf8.toStdString();
    EXPECT_NE(std::string::npos, str.find("#define _NETSDKERRNO_H_\n"));
    for (const TRow &t : ReadTable()) {
        // The line breaks at both ends tie the match to one whole line, so extra text after the
        // Chinese fails. Any number of spaces may pad the columns.
        const std::regex tLine("\\n#define " + t.strName + " +" + std::to_string(t.nValue) + " +///< " + t.strZh + "\\n");
        EXPECT_TRUE(std::regex_search(str, tLine)) << t.strName;
    }
}

// The map must match in full, so an entry too many fails a case just as a missing one does.
struct TParseCase {
    const char *szName;
    std::string strText;
    std::map<int, std::string> mapWant;
};

TEST(ErrCodeParse, HeaderLines)
{
    const std::string strLong(600, 'x');
    const std::string strNear(252, 'y');  // with the value "17": 254 bytes
    // The length cases show where the number is still added: 251 letters plus "(18)" make 255
    // bytes and get it, while 252 plus "(17)" would make 256 and stay bare, as the 600 do. The
    // separator case shows tab, =, +, / and < all parting the fields, while the space inside "x y"
    // is kept.
    const TParseCase atCase[] = {
        {"guard line", "#ifndef _NETSDKERRNO_H_\n#define _NETSDKERRNO_H_\n#endif\n", {}},
        {"comment form", "#define ERR_A 5 ///< text a\n", {{5, "text a(5)"}}},
        {"separators", "#define\tERR_B=7+/<x y\n", {{7, "x y(7)"}}},
        {"CR LF and runs", "\r\n\r\n#define ERR_C 8 ///< c\r\n\r\n#define ERR_D 9 ///< d", {{8, "c(8)"}, {9, "d(9)"}}},
        {"no text", "#define ERR_E 11\n#define ERR_F 12 ///< \n", {}},
        {"slashes separate", "// #define ERR_G 13 ///< g\n", {{13, "g(13)"}}},
        {"not a define", "#defined ERR_H 14 ///< h\n#ifdef ERR_I 15 ///< i\n", {}},
        {"short line", "#def\n", {}},
        {"later wins", "#define ERR_I 15 ///< first\n#define ERR_J 15 ///< second\n", {{15, "second(15)"}}},
        {"line over 511 bytes", "#define ERR_K 16 ///< " + strLong + "\n", {{16, strLong}}},
        {"text near the limit", "#define ERR_L 17 ///< " + strNear + "\n", {{17, strNear}}},
        {"text below the limit", "#define ERR_M 18 ///< " + strNear.substr(0, 251) + "\n",
         {{18, strNear.substr(0, 251) + "(18)"}}},
    };
    for (const TParseCase &t : atCase) {
        // A new map for each case keeps the entries of one from showing up in the next.
        std::map<int, std::string> map;
        CErrCodeMgr::ParseHeader(QByteArray::fromStdString(t.strText), map);
        EXPECT_EQ(t.mapWant, map) << t.szName;
    }
}

// Each thread reads its own fallback text, however the calls interleave.
TEST(ErrCodeParse, FallbackTextBelongsToTheCallingThread)
{
    EnsureQtApp();
    // The pointer is kept, not copied, across the other thread's call: with one shared buffer it
    // would read 1000002 afterwards.
    const char *pFirst = CErrCodeMgr::ErrCodeToString(1000001, __func__, __LINE__);
    std::string strOther;
    std::thread tOther([&]() {
        const char *p = CErrCodeMgr::ErrCodeToString(1000002, __func__, __LINE__);
        // Copied inside the thread, because the text belongs to that thread and may not outlast
        // it.
        strOther = p;
    });
    tOther.join();
    EXPECT_STREQ("errorcode(1000001)", pFirst);
    EXPECT_EQ("errorcode(1000002)", strOther);
}

}  // namespace
