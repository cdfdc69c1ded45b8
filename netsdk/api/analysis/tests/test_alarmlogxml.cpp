// The alarm-log searches on their own: the channel text cut after the last
// whole number, and a table of answers the paged walk must refuse or accept.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/analysis/alarmlogxml.h"
#include "api/analysis/searchxml.h"
#include "api/frame/apianswer.h"
#include "netsdklogcapture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string LogRepeat(const std::string &str, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += str;
    }
    return s;
}

// The argument replaces what is inside the member element; the channel and the time stay. A row
// that needs an entry without the member element has to write the entry itself.
std::string FaceEntry(const std::string &strMember = "<Name>Bo</Name><SexType>male</SexType>")
{
    return "<AlarmLogQuery><ChnId>2</ChnId><Time>t</Time><FaceLibMemberInfo>" + strMember +
           "</FaceLibMemberInfo></AlarmLogQuery>";
}

// Unlike the face entry, the argument replaces everything inside the entry. A row that leaves out
// one of the two groups must therefore supply the other, or it would fail for a second reason.
std::string CarEntry(const std::string &strInside = "<CarLibMemberInfo><CarNo>N</CarNo></CarLibMemberInfo>"
                                                    "<SnapInfo><CarSnapInfo><CarNumber>C</CarNumber></CarSnapInfo></SnapInfo>")
{
    return "<AlarmLogQuery>" + strInside + "</AlarmLogQuery>";
}

// With bList false the list element is missing altogether, which is not the same as a list without
// entries: the first fails, while the second succeeds and claims nothing. The total of 99 is
// independent of the entries on the page.
std::string Page(const std::string &strReturn, const std::string &strEntries, bool bList = true)
{
    return "<AlarmLogSearchResp><Finish>true</Finish><TotalNum>99</TotalNum>" + strReturn +
           (bList ? "<AlarmLogQueryList>" + strEntries + "</AlarmLogQueryList>" : "") +
           "<LastResultTime>2026-05-01</LastResultTime></AlarmLogSearchResp>";
}

std::string Returned(int n)
{
    return "<ReturnNum>" + std::to_string(n) + "</ReturnNum>";
}

// The table below reads log lines back from standard output, so it runs on the log fixture; the
// other tests here do without it.
class AlarmLogParse : public NetSdkLogTest {};

}  // namespace

// The id list has a length limit. The text must end on a complete number, because an id cut in the
// middle would name another channel.
TEST(AlarmLogRequest, ChannelTextCutAfterTheLastWholeNumber)
{
    TNetCarAlarmLogCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnNum = 200;  // held to 128
    for (int i = 0; i < NET_MAX_SEARCH_CHN_NUM; i++) {
        tCfg.anChnId[i] = 1000 + i;  // five characters each with the comma
    }
    std::string strBuf(40960, '\0');
    // The builder writes straight into the string's storage. The length passed has to match the
    // size that the string was created with.
    ASSERT_EQ(1, BuildXmlCarAlarmLogSearch("<authenticationinfo/>", &strBuf[0], 40960, &tCfg));
    // Going through c_str() drops the unused zeros behind the message, so the searches below see
    // just the request.
    const std::string strReq = strBuf.c_str();
    // The 11 is the length of the opening tag, so nStart points at the first digit.
    const size_t nStart = strReq.find("<NvrChnIDs>") + 11;
    const std::string strChn = strReq.substr(nStart, strReq.find("</NvrChnIDs>") - nStart);
    // 1000 + 50 pieces of ",10xx": 254 characters; one more would make 259.
    EXPECT_EQ(254u, strChn.size());
    // The first id is 1000 and 50 more follow, so the last one that fits is 1050.
    EXPECT_EQ(",1050", strChn.substr(strChn.size() - 5));
    // The config is zeroed apart from its channels, and the request must not carry a brand element
    // for the empty field.
    EXPECT_EQ(std::string::npos, strReq.find("CarBrand"));

    // The snapshot searches' limit: 511 characters.
    TXmlDoc tDoc;
    TXmlNode *ptRoot = tDoc.allocate_node(rapidxml::node_element, "R");
    tDoc.append_node(ptRoot);
    CApiReq r(&tDoc, ptRoot);
    const TXmlNode *ptChn = AnaChnIds(r, 128, tCfg.anChnId, 511);
    ASSERT_NE(nullptr, ptChn);
    // The last id that fits is 1101. One more piece of five characters would give 514, which is
    // over the 511 allowed.
    EXPECT_EQ(509u, strlen(ptChn->value()));  // 4 + 101 * 5
}

TEST_F(AlarmLogParse, PagedAnswerTable)
{
    // dwItemNum is checked for failing rows too. It keeps the number that the answer claimed, even
    // the 37 that is refused, so callers must look at the return value before they use the count.
    // A null pszLog means that the output is not checked.
    struct {
        const char *pszName;
        bool bCar;
        std::string strXml;
        int nRet;
        u32 dwItemNum;
        const char *pszLog;
    } const atCases[] = {
        {"36 of 36", false, Page(Returned(36), LogRepeat(FaceEntry(), 36)), 1, 36, nullptr},
        {"ReturnNum 37", false, Page(Returned(37), FaceEntry()), 0, 37,
         "[ParseXml-NET_AlarmLogSearch] cgi data error, dwItemNum=37\n"},
        {"a 37th entry", false, Page(Returned(36), LogRepeat(FaceEntry(), 37)), 0, 36,
         "[ParseXml-NET_AlarmLogSearch] cgi data error.\n"},
        {"3 entries, ReturnNum 2", false, Page(Returned(2), LogRepeat(FaceEntry(), 3)), 0, 2,
         "[ParseXml-NET_AlarmLogSearch] cgi data error, nIndex=3, dwPersonItemNum=2\n"},
        {"no entries: none claimed", false, Page(Returned(5), ""), 1, 0, nullptr},
        {"no list", false, Page(Returned(1), "", false), 0, 1, nullptr},
        {"face entry without member", false, Page(Returned(1), "<AlarmLogQuery/>"), 0, 1, nullptr},
        {"label index 4", false,
         Page(Returned(1), FaceEntry("<UsrDefineLabelList><L><Index>4</Index></L></UsrDefineLabelList>")), 0, 1,
         "[ParseXml-NET_AlarmLogSearch] custom label index error, nLabelIndex=4\n"},
        {"car page", true, Page(Returned(2), CarEntry() + CarEntry()), 1, 2, nullptr},
        {"car entries start at AlarmLogQuery", true, Page(Returned(1), "<Other/>" + CarEntry()), 1, 1, nullptr},
        {"car without member", true, Page(Returned(1), CarEntry("<SnapInfo><CarSnapInfo/></SnapInfo>")), 0, 1, nullptr},
        {"car without SnapInfo", true, Page(Returned(1), CarEntry("<CarLibMemberInfo/><CarSnapInfo/>")), 0, 1, nullptr},
        {"car without CarSnapInfo", true, Page(Returned(1), CarEntry("<CarLibMemberInfo/><SnapInfo/>")), 0, 1, nullptr},
        {"car label index missing", true,
         Page(Returned(1), CarEntry("<CarLibMemberInfo><UsrDefineLabelList><L/></UsrDefineLabelList></CarLibMemberInfo>"
                                    "<SnapInfo><CarSnapInfo/></SnapInfo>")),
         0, 1, "[ParseXml-NET_CarLogAlarmSearch] custom label index error, nLabelIndex=0\n"},
    };
    for (const auto &c : atCases) {
        // The parser needs writable text and the table is const, so it works on a copy.
        std::string strText = c.strXml;
        CaptureStdout();
        int nRet = 0;
        u32 dwItemNum = 0;
        if (c.bCar) {
            std::unique_ptr<TNetCarAlarmLogList> pt(new TNetCarAlarmLogList);
            nRet = ParseXmlCarAlarmLogSearch(&strText[0], pt.get());
            // The count is copied out because the record is freed at the end of the branch.
            dwItemNum = pt->dwItemNum;
        } else {
            std::unique_ptr<TNetAlarmLogList> pt(new TNetAlarmLogList);
            nRet = ParseXmlAlarmLogSearch(&strText[0], pt.get());
            dwItemNum = pt->dwItemNum;
        }
        // The capture has to end before the checks run. While it is active, a failure message
        // would land in the captured text instead of on the console.
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(c.nRet, nRet) << c.pszName;
        EXPECT_EQ(c.dwItemNum, dwItemNum) << c.pszName;
        if (c.pszLog != nullptr) {
            EXPECT_NE(std::string::npos, strLog.find(c.pszLog)) << c.pszName << ": " << strLog;
        }
    }
}

TEST(AlarmLogEntries, MissingFieldsStayEmptyAndNamesCutOnACharacter)
{
    // 40 characters of two bytes are more than the name field takes. The 64 bytes that remain
    // below are 32 whole characters.
    const std::string strLong = LogRepeat("\xC3\xA9", 40);  // 80 bytes of two-byte characters
    std::string strText = Page(Returned(2), FaceEntry("<Name>" + strLong + "</Name><SexType>female</SexType>"
                                                      "<UsrDefineLabelList><L><Index>3</Index></L><L><Index>1</Index>"
                                                      "</L></UsrDefineLabelList>") +
                                                FaceEntry("<IDType>id</IDType>"));
    std::unique_ptr<TNetAlarmLogList> pt(new TNetAlarmLogList);
    ASSERT_EQ(1, ParseXmlAlarmLogSearch(&strText[0], pt.get()));
    EXPECT_EQ(64u, strlen(pt->atItem[0].szName));
    EXPECT_EQ(SEX_TYPE_FEMALE, pt->atItem[0].eSexType);
    // Labels are placed by their Index, which starts at 1, and not by their order in the list: 3
    // comes first in the text and goes to slot 2, and 1 goes to slot 0. Slot 1 stays off because
    // no label names it.
    EXPECT_EQ(1u, pt->atItem[0].atLabel[2].bEnable);
    EXPECT_EQ(0u, pt->atItem[0].atLabel[1].bEnable);
    EXPECT_EQ(1u, pt->atItem[0].atLabel[0].bEnable);
    EXPECT_STREQ("", pt->atItem[1].szName);
    EXPECT_EQ(0, static_cast<int>(pt->atItem[1].eSexType));
    // The second entry has no label list, and the count is still 3, so it gives the number of
    // slots. Whether a label is in use is told by its bEnable.
    EXPECT_EQ(3, pt->atItem[1].nLabelNum);
    EXPECT_STREQ("2026-05-01", pt->szLastResultTime);
    EXPECT_EQ(1u, pt->bFinish);
    // The total comes from the answer and is not compared with the two entries on this page.
    EXPECT_EQ(99u, pt->dwTotalNum);
}
