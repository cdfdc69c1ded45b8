// The library and member parsers on tables of answers (well-formed, short,
// over-full, with bad label indexes and over-long texts) and the request
// counts held to the records' arrays.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/analysis/anaread.h"
#include "api/analysis/ctrllibxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

class CtrlLibXml : public ApiXmlTest {
};

// The label list, when given, goes between CompareAlg and Creater. The remaining values are fixed,
// and the field test below compares against them.
std::string LibEntry(const std::string &strName, const std::string &strLabels = "")
{
    return "<CtrlLib><LibName>" + strName + "</LibName><LibType>car</LibType><Number>7</Number>"
           "<CompareAlg>v2</CompareAlg>" + strLabels + "<Creater>admin</Creater>"
           "<CreaterUtcTime>2026-01-02T03:04:05Z</CreaterUtcTime><EgiErrNum>2</EgiErrNum></CtrlLib>";
}

// The XML declaration comes ahead of the root, so the parser has to get past it. The attribute
// text needs its own leading blank.
std::string LibList(const std::string &strAttr, const std::string &strEntries)
{
    return "<?xml version=\"1.0\"?><GetCtrlLibInfoResp><CtrlLibList" + strAttr + ">" + strEntries +
           "</CtrlLibList></GetCtrlLibInfoResp>";
}

std::string Repeat(const std::string &str, int n)
{
    std::string strAll;
    for (int i = 0; i < n; i++) {
        strAll += str;
    }
    return strAll;
}

TEST_F(CtrlLibXml, LibraryListsHoldTheirCountsToTheRecord)
{
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 nNum;
    };
    const std::string kOne = LibEntry("cars");
    // Counts are held to 32 before entries are read: 40 gives 32, and the huge count also becomes
    // 32 but then fails, because only two entries follow. A missing or negative count means an
    // empty list and succeeds. Without a usable list the count is not written at all.
    const std::vector<TCase> vCases = {
        {"count 40 fills 32", LibList(" num=\"40\"", Repeat(kOne, 40)), 1, 32},
        {"count 3, two entries", LibList(" num=\"3\"", Repeat(kOne, 2)), 0, 3},
        {"count 2, five entries", LibList(" num=\"2\"", Repeat(kOne, 5)), 1, 2},
        {"no attribute", LibList("", kOne), 1, 0},
        {"count 0", LibList(" size=\"0\"", kOne), 1, 0},
        {"negative count", LibList(" num=\"-4\"", kOne), 1, 0},
        {"count 3, no entry", LibList(" num=\"3\"", ""), 1, 0},
        {"huge count", LibList(" num=\"99999999999\"", Repeat(kOne, 2)), 0, 32},
        {"no list", "<GetCtrlLibInfoResp/>", 0, 1234},
        {"not xml", "<GetCtrlLibInfoResp><CtrlLibList num=\"1\">", 0, 1234},
        {"other root", "<responsestatus/>", 0, 1234},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetCtrlLibList> p(new TNetCtrlLibList);
        memset(p.get(), 0, sizeof(*p));
        // A value no case would produce; finding it again shows that the parser gave up before it
        // reached the count.
        p->nNum = 1234;
        EXPECT_EQ(t.nRet, ParseXmlGetCtrlLibList(Text(t.strAnswer), p.get()));
        EXPECT_EQ(t.nNum, p->nNum);
    }
}

TEST_F(CtrlLibXml, LibraryEntryFieldsAndLabels)
{
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    // The list claims 5 labels but has four, and the record keeps three. Only the first carries an
    // Index, so the labels here are placed by their order in the list, unlike those of a person,
    // which go by index.
    const std::string strLabels =
        "<UsrDefineLabelList count=\"5\"><LabelInfo><Index>1</Index><Enable>true</Enable><LabelName>colour</LabelName>"
        "</LabelInfo><LabelInfo><Enable>TRUE</Enable><LabelName>owner</LabelName></LabelInfo><LabelInfo>"
        "<Enable>true</Enable><LabelName>" + std::string(300, 'n') + "</LabelName></LabelInfo>"
        "<LabelInfo><Enable>true</Enable><LabelName>fourth</LabelName></LabelInfo></UsrDefineLabelList>";
    std::unique_ptr<TNetCtrlLibList> p(new TNetCtrlLibList);
    // A non-zero fill, so that zeros such as the second label's bEnable must be written by the
    // parser.
    memset(p.get(), 0x5A, sizeof(*p));
    const std::string strAnswer = LibList(" num=\"1\"", LibEntry(std::string(200, 'x'), strLabels));
    ASSERT_EQ(1, ParseXmlGetCtrlLibList(Text(strAnswer), p.get()));
    const TNetCtrlLibInfo &t = p->atCtrlLib[0];
    EXPECT_EQ(std::string(96, 'x'), t.szLibName);
    EXPECT_EQ(CTRLLIBTYPE_CAR, t.eLibType);
    EXPECT_EQ(7u, t.dwNumber);
    EXPECT_STREQ("v2", t.szCompareAlg);
    EXPECT_EQ(3, t.nLabelNum);
    EXPECT_EQ(1u, t.atLabel[0].bEnable);
    EXPECT_STREQ("colour", t.atLabel[0].szLabelName);
    // The match is case-sensitive: "TRUE" does not enable the label, and the flag is written as 0
    // instead of keeping its fill.
    EXPECT_EQ(0u, t.atLabel[1].bEnable);
    EXPECT_EQ(std::string(96, 'n'), t.atLabel[2].szLabelName);
    EXPECT_STREQ("admin", t.szCreater);
    EXPECT_STREQ("2026-01-02T03:04:05Z", t.szCreaterUtcTime);
    EXPECT_EQ(2u, t.dwEgiErrNum);
    // A list's other entries are not touched.
    EXPECT_EQ(0x5A5A5A5A, p->atCtrlLib[1].nLabelNum);

    // A short label list fails the whole answer, although the library list itself has the one
    // entry it announces.
    const std::string strShort = LibList(
        " num=\"1\"", LibEntry("a", "<UsrDefineLabelList num=\"2\"><LabelInfo><Enable>true</Enable></LabelInfo>"
                                    "</UsrDefineLabelList>"));
    EXPECT_EQ(0, ParseXmlGetCtrlLibList(Text(strShort), p.get()));
}

TEST_F(CtrlLibXml, EditTaskAnswers)
{
    s32 nTaskId = 77;
    EXPECT_EQ(1, ParseXmlCreateEditCtrlLibTask(Text("<EditCtrlLibCreatResp><TaskId>-3</TaskId></EditCtrlLibCreatResp>"),
                                               &nTaskId));
    EXPECT_EQ(-3, nTaskId);
    // An answer without TaskId still succeeds and keeps the previous id, so a caller can only tell
    // a new id from an old one by setting the variable first.
    EXPECT_EQ(1, ParseXmlCreateEditCtrlLibTask(Text("<EditCtrlLibCreatResp/>"), &nTaskId));
    EXPECT_EQ(-3, nTaskId);
    // The root decides here: a status answer is refused even with status code 0, as it is not the
    // expected response.
    EXPECT_EQ(0, ParseXmlCreateEditCtrlLibTask(Text("<responsestatus><statuscode>0</statuscode></responsestatus>"),
                                               &nTaskId));
    EXPECT_EQ(-3, nTaskId);

    TNetEditCtrlLibState tState = {EDITCTRLLIB_IDLE, 0, 0};
    EXPECT_EQ(1, ParseXmlGetEditCtrlLibState(Text("<EditCtrlLibProgressResp><State>over_sup_num</State><CurEditIndex>4"
                                                  "</CurEditIndex><TotalEditNum>9</TotalEditNum>"
                                                  "</EditCtrlLibProgressResp>"),
                                             &tState));
    EXPECT_EQ(EDITCTRLLIB_OVER_SUP_NUM, tState.eState);
    // "Done" matches no state word, so eState keeps its last value while both numbers are updated.
    // A caller that reuses the record can therefore see an old state next to new progress.
    EXPECT_EQ(1, ParseXmlGetEditCtrlLibState(Text("<EditCtrlLibProgressResp><State>Done</State><CurEditIndex>5"
                                                  "</CurEditIndex><TotalEditNum>6</TotalEditNum>"
                                                  "</EditCtrlLibProgressResp>"),
                                             &tState));
    EXPECT_EQ(EDITCTRLLIB_OVER_SUP_NUM, tState.eState);
    EXPECT_EQ(5, tState.nCurEditIndex);
    EXPECT_EQ(6, tState.nTotalEditNum);
}

// The key is also used in the picture path, so each member can be told from the next by either
// field.
std::string Person(int nKey, const std::string &strLabels = "", const std::string &strName = "Ann")
{
    return "<Member><PrimaryKey>" + std::to_string(nKey) + "</PrimaryKey><Face><Name>" + strName +
           "</Name><SexType>female</SexType><IDType>passport</IDType><IdNumber>P1</IdNumber><BirthDate><Year>1990"
           "</Year><Month>2</Month><Day>3</Day></BirthDate><Address>Main St</Address><PhoneCode>555</PhoneCode>" +
           strLabels + "<Opertor>admin</Opertor><AddTime>2026-01-01 10:00:00</AddTime><PicPath>/pic/" +
           std::to_string(nKey) + ".jpg</PicPath><EgiErr>true</EgiErr></Face></Member>";
}

// ReturnNum is passed apart from the members, so the two can contradict each other. TotalNum is
// fixed at 99 and has no influence on how many members are read.
std::string Search(const std::string &strReturn, const std::string &strMembers)
{
    return "<SearchCtrlLibResp><Finish>true</Finish><TotalNum>99</TotalNum><ReturnNum>" + strReturn +
           "</ReturnNum><MemberInfoList>" + strMembers + "</MemberInfoList></SearchCtrlLibResp>";
}

// Takes the whole Index element instead of a number, so that an empty string leaves the element
// out.
std::string Label(const std::string &strIndex, const std::string &strContent)
{
    return "<LabelInfo>" + strIndex + "<LabelName>n</LabelName><LabelContent>" + strContent +
           "</LabelContent></LabelInfo>";
}

TEST_F(CtrlLibXml, PersonSearchAnswers)
{
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u32 dwReturnNum;
        const char *pszLog; /* a text the failure logs, or null */
    };
    // A page holds at most 36 persons, and unlike the library list an excess is refused, not cut,
    // whether it shows in ReturnNum or in the members. Two members for a ReturnNum of 3 fail at
    // nIndex=2, the first entry missing. An empty page succeeds and resets the count to 0.
    const std::vector<TCase> vCases = {
        {"two of two", Search("2", Person(1) + Person(2)), 1, 2, nullptr},
        {"ReturnNum 37", Search("37", Person(1)), 0, 37, "cgi data error, dwPersonItemNum=37"},
        {"37 members", Search("36", Repeat(Person(1), 37)), 0, 36, "[ParseXml-NET_SearchPersonLib] cgi data error.\n"},
        {"two members, ReturnNum 3", Search("3", Person(1) + Person(2)), 0, 3, "nIndex=2, dwPersonItemNum=3"},
        {"empty page", Search("5", ""), 1, 0, nullptr},
        {"no list", "<SearchCtrlLibResp><ReturnNum>1</ReturnNum></SearchCtrlLibResp>", 0, 1, nullptr},
        {"member without Face", Search("1", "<Member><PrimaryKey>1</PrimaryKey></Member>"), 0, 1, nullptr},
        {"label index 0", Search("1", Person(1, "<UsrDefineLabelList>" + Label("<Index>0</Index>", "c") +
                                                   "</UsrDefineLabelList>")),
         0, 1, "custom label index error, nLabelIndex=0"},
        {"label index 4", Search("1", Person(1, "<UsrDefineLabelList>" + Label("<Index>4</Index>", "c") +
                                                   "</UsrDefineLabelList>")),
         0, 1, "custom label index error, nLabelIndex=4"},
        {"label without index", Search("1", Person(1, "<UsrDefineLabelList>" + Label("", "c") +
                                                         "</UsrDefineLabelList>")),
         0, 1, "custom label index error, nLabelIndex=0"},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetPersonSearchResult> p(new TNetPersonSearchResult);
        memset(p.get(), 0, sizeof(*p));
        // ReturnNum is stored before the members are checked, so this value is replaced in the
        // failing cases as well.
        p->dwReturnNum = 1234;
        // Only the parse runs under the capture. It is ended before the checks, so their messages
        // still reach the console.
        testing::internal::CaptureStdout();
        EXPECT_EQ(t.nRet, ParseXmlSearchPersonLib(Text(t.strAnswer), p.get()));
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_EQ(t.dwReturnNum, p->dwReturnNum);
        if (t.pszLog != nullptr) {
            EXPECT_NE(std::string::npos, strLog.find(t.pszLog)) << strLog;
        }
    }
}

TEST_F(CtrlLibXml, PersonFieldsLabelsAndStaleWords)
{
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    // The labels come in the order 3, 1, and none has index 2, which tests placing by index and
    // the clearing of the gap at once.
    const std::string strLabels = "<UsrDefineLabelList>" + Label("<Index>3</Index>", "third") +
                                  Label("<Index>1</Index>", std::string(150, 'c')) + "</UsrDefineLabelList>";
    std::string strAnswer = Search("1", Person(42, strLabels));
    // Swaps the sex for a word the parser does not know; "female" has the 6 characters replaced
    // here.
    strAnswer.replace(strAnswer.find("female"), 6, "robot");
    std::unique_ptr<TNetPersonSearchResult> p(new TNetPersonSearchResult);
    memset(p.get(), 0, sizeof(*p));
    // Three leftovers with different fates: the unknown word keeps the old sex, the label without
    // an entry is switched off, and the picture length, which the answer does not carry, stays at
    // 99.
    p->atPerson[0].eSexType = SEX_TYPE_MALE;
    p->atPerson[0].atLabel[1].bEnable = 1;
    p->atPerson[0].nPicDataLen = 99;
    ASSERT_EQ(1, ParseXmlSearchPersonLib(Text(strAnswer), p.get()));
    const TNetPersonInfo &t = p->atPerson[0];
    EXPECT_EQ(1u, p->bFinish);
    EXPECT_EQ(99u, p->dwTotalNum);
    EXPECT_EQ(42u, t.dwPrimaryKey);
    EXPECT_STREQ("Ann", t.szName);
    EXPECT_EQ(SEX_TYPE_MALE, t.eSexType);
    EXPECT_EQ(ID_TYPE_PASSPORT, t.eIdType);
    EXPECT_EQ(1990, t.tBirthDate.nYear);
    EXPECT_EQ(3, t.tBirthDate.nDay);
    // Two labels were sent, yet the count is 3: it gives the number of slots, and bEnable tells
    // which of them are in use.
    EXPECT_EQ(3, t.nLabelNum);
    EXPECT_EQ(1u, t.atLabel[0].bEnable);
    EXPECT_EQ(std::string(96, 'c'), t.atLabel[0].szLabelContent);
    EXPECT_EQ(0u, t.atLabel[1].bEnable);
    EXPECT_STREQ("third", t.atLabel[2].szLabelContent);
    EXPECT_STREQ("/pic/42.jpg", t.szPicPath);
    EXPECT_EQ(1u, t.bEgiErr);
    EXPECT_EQ(99, t.nPicDataLen);
}

TEST_F(CtrlLibXml, CarSearchReadsCarsAndLogsThePersonTexts)
{
    const std::string strCar =
        "<Member><PrimaryKey>9</PrimaryKey><Car><CarNo>AB123</CarNo><VehicleType>large</VehicleType><PlateColor>"
        "yellow_green</PlateColor><VehicleColor>brown</VehicleColor><CarBrand>brand</CarBrand><CarContact>Bo"
        "</CarContact><CarPhone>12</CarPhone><CarNote>" + std::string(400, 'q') + "</CarNote><Opertor>op</Opertor>"
        "<AddTime>t</AddTime></Car></Member>";
    std::unique_ptr<TNetCarSearchResult> p(new TNetCarSearchResult);
    memset(p.get(), 0, sizeof(*p));
    ASSERT_EQ(1, ParseXmlSearchCarLib(Text(Search("1", strCar)), p.get()));
    const TNetCarInfo &t = p->atCar[0];
    EXPECT_EQ(9u, t.dwPrimaryKey);
    EXPECT_STREQ("AB123", t.szCarNo);
    EXPECT_EQ(VEHICLE_TYPE_LARGE, t.eVehicleType);
    EXPECT_EQ(PLATE_COLOR_YELLOW_GREEN, t.ePlateColor);
    EXPECT_EQ(VEHICLE_COLOR_BROWN, t.eVehicleColor);
    // The note has its own limit of 192 characters, twice that of the names.
    EXPECT_EQ(std::string(192, 'q'), t.szCarNote);
    // Even without a label list the count is 3, so code that walks the labels has to look at
    // bEnable.
    EXPECT_EQ(3, t.nLabelNum);

    testing::internal::CaptureStdout();
    // The car parser refuses more than 36 entries just like the person parser and logs under the
    // person search's tag, so that tag in a log does not tell which of the two searches failed.
    EXPECT_EQ(0, ParseXmlSearchCarLib(Text(Search("37", strCar)), p.get()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("[ParseXml-NET_SearchPersonLib] cgi data error, dwPersonItemNum=37"));
}

// Over-long texts keep whole characters: a GBK pair or a UTF-8 sequence is never split at the field's end.
TEST_F(CtrlLibXml, LongTextsAreCutBetweenCharacters)
{
    const std::string strHan = "\xe4\xb8\xad";  // one Han character: three bytes in UTF-8, two in GBK
    std::string strName;
    for (int i = 0; i < 60; i++) {
        strName += strHan;
    }
    for (int nEncode : {CHARACTER_ENCODE_GBK, CHARACTER_ENCODE_UTF8}) {
        SCOPED_TRACE(nEncode);
        g_eCharacterEncode = nEncode;
        std::unique_ptr<TNetPersonSearchResult> p(new TNetPersonSearchResult);
        memset(p.get(), 0, sizeof(*p));
        // The leading "a" matters: without it 48 pairs or 32 sequences would fill 96 bytes
        // exactly, and a cut by bytes would pass unnoticed.
        ASSERT_EQ(1, ParseXmlSearchPersonLib(Text(Search("1", Person(1, "", "a" + strName))), p.get()));
        const std::string strGot = p->atPerson[0].szName;
        if (nEncode == CHARACTER_ENCODE_GBK) {
            EXPECT_EQ(95u, strGot.size());  // "a" and 47 pairs: a 48th would need byte 97
            EXPECT_EQ("a" + Gbk(strName).substr(0, 94), strGot);
        } else {
            EXPECT_EQ(94u, strGot.size());  // "a" and 31 sequences
            // 31 sequences are 93 bytes, 94 with the "a". A 32nd would end at byte 97, one past
            // the limit.
            EXPECT_EQ("a" + strName.substr(0, 93), strGot);
        }
    }
}

TEST_F(CtrlLibXml, RequestCountsStopAtTheRecordsArrays)
{
    std::unique_ptr<TNetCtrlLibInfo> pLib(new TNetCtrlLibInfo);
    memset(pLib.get(), 0, sizeof(*pLib));
    // Far beyond the label array. The builder has to hold the count itself, or it would read past
    // the record.
    pLib->nLabelNum = 1000;
    TMsg tLib = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlCtrlLib(kBlock, pszBuf, nLen, "src", pLib.get());
    });
    ASSERT_EQ(1, tLib.nRet);
    EXPECT_NE(std::string::npos, tLib.Request().find("<Index>3</Index>"));
    // The labels are written with 1-based indexes, so 3 is the last one allowed and a 4 would mean
    // a read behind the array.
    EXPECT_EQ(std::string::npos, tLib.Request().find("<Index>4</Index>"));

    TNetDelMemberList tList;
    memset(&tList, 0, sizeof(tList));
    tList.nNum = 500;
    for (int i = 0; i < NET_MAX_CTRLLIB_MEMBER_NUM; i++) {
        // Keys run from 100, so the last one that fits is 100 + 35 = 135, and finding it shows
        // that the list was filled to its end.
        tList.adwPrimaryKey[i] = 100 + i;
    }
    TMsg tDel = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) { return BuildXmlDelPerson(kBlock, pszBuf, nLen, &tList); });
    ASSERT_EQ(1, tDel.nRet);
    const std::string strReq = tDel.Request();
    size_t nKeys = 0;
    // Searching for the opening tag counts each key once, as the closing tag has a slash. Going on
    // from n + 1 keeps the loop from finding the same place again.
    for (size_t n = strReq.find("<PrimaryKey>"); n != std::string::npos; n = strReq.find("<PrimaryKey>", n + 1)) {
        nKeys++;
    }
    EXPECT_EQ(36u, nKeys);
    EXPECT_NE(std::string::npos, strReq.find("<PrimaryKey>135</PrimaryKey>")) << strReq;
    // A negative count is treated as 0: the request is still written, with an empty list element
    // and no keys.
    tList.nNum = -2;
    tDel = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) { return BuildXmlDelPerson(kBlock, pszBuf, nLen, &tList); });
    EXPECT_NE(std::string::npos, tDel.Request().find("<DelMemBerList/>")) << tDel.Request();
}

}  // namespace
