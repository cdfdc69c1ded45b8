// The comparison alarm-log searches through NET_ against the demo recorder:
// the requests (the recorder refuses a white-list search with conditions and
// a car search naming a brand), paging through the stored log, and what the
// entries read.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <set>
#include <string>

#include "netsdkanalysis.h"
#include "netsdkerrno.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

namespace {

const char kAlarmLog[] = "/nvrcgi/ais/AlarmLogSearch";

// The request's element paths below its root with their texts, the session's block left out.
std::string Outline(const std::string &strBody)
{
    // Python drops the session's block, takes the first remaining child and walks it parent first,
    // printing one "path=text" line per element. An element without text still gets a line, which
    // is why a bare container reads "SearchCond=". Attributes and the name of the chosen child are
    // not printed, so the expected texts cannot check those.
    return RunWithInput("python3 -c 'import sys, xml.etree.ElementTree as E\n"
                        "r = [c for c in E.fromstring(sys.stdin.read()) if c.tag != \"authenticationinfo\"][0]\n"
                        "def walk(n, p):\n"
                        "    for c in n:\n"
                        "        print(p + c.tag + \"=\" + (c.text or \"\").strip()); walk(c, p + c.tag + \"/\")\n"
                        "walk(r, \"\")'",
                        strBody);
}

// Makes a record already full of 0x5A, so a field the call leaves untouched stands out instead of
// passing for a zero. T has to be a plain record that may be filled bytewise.
template <class T>
std::unique_ptr<T> Fresh()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), 0x5A, sizeof(T));
    return p;
}

class AlarmLogRecorder : public CSdkCallSuite {};

}  // namespace

TEST_F(AlarmLogRecorder, FaceSearchConditionsByLogKind)
{
    const u32 dwHandle = Login();
    TNetAlarmLogCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    strcpy(tCfg.szLibName, "faces");
    tCfg.nChnNum = 2;
    tCfg.anChnId[0] = 1;
    tCfg.anChnId[1] = 2;
    tCfg.nNeedNum = 5;
    // One row per log kind, with the whole request expected for it. The white list sends an empty
    // SearchCond, while the other two send every condition even though none is set, with dates as
    // zeros. For the value 3 the LogType line is left out altogether and the conditions still go.
    struct {
        ENetAlarmLogType eType;
        std::string strWant;
    } const atCases[] = {
        {ALARMLOG_WHITELIST, "LibName=faces\nNvrChnIDs=1,2\nLogType=whitelist\nStartIndex=0\nNeedNum=5\nStartTime=\n"
                             "EndTime=\nSearchCond=\n"},
        {ALARMLOG_BLACKLIST, "LibName=faces\nNvrChnIDs=1,2\nLogType=blacklist\nStartIndex=0\nNeedNum=5\nStartTime=\n"
                             "EndTime=\nSearchCond=\nSearchCond/Name=\nSearchCond/IdNumber=\nSearchCond/Address=\n"
                             "SearchCond/PhoneCode=\nSearchCond/BirthDate=\nSearchCond/BirthDate/Year=0\n"
                             "SearchCond/BirthDate/Month=0\nSearchCond/BirthDate/Day=0\nSearchCond/EndBirthDate=\n"
                             "SearchCond/EndBirthDate/Year=0\nSearchCond/EndBirthDate/Month=0\n"
                             "SearchCond/EndBirthDate/Day=0\n"},
        {static_cast<ENetAlarmLogType>(3), "LibName=faces\nNvrChnIDs=1,2\nStartIndex=0\nNeedNum=5\nStartTime=\n"
                                           "EndTime=\nSearchCond=\nSearchCond/Name=\nSearchCond/IdNumber=\n"
                                           "SearchCond/Address=\nSearchCond/PhoneCode=\nSearchCond/BirthDate=\n"
                                           "SearchCond/BirthDate/Year=0\nSearchCond/BirthDate/Month=0\n"
                                           "SearchCond/BirthDate/Day=0\nSearchCond/EndBirthDate=\n"
                                           "SearchCond/EndBirthDate/Year=0\nSearchCond/EndBirthDate/Month=0\n"
                                           "SearchCond/EndBirthDate/Day=0\n"},
    };
    for (const auto &c : atCases) {
        // Emptied for each row, so that the request read back below is this row's own.
        ASSERT_TRUE(s_pRec->ClearLog());
        tCfg.eLogType = c.eType;
        auto pt = Fresh<TNetAlarmLogList>();
        EXPECT_EQ(NET_OK, NET_LogAlarmSearch(dwHandle, tCfg, pt.get())) << c.eType;
        EXPECT_EQ(c.strWant, Outline(Body(Only(kAlarmLog))));
    }
    // tCfg still holds the last row's valid search here, so the missing result record is the only
    // reason for the refusal.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_LogAlarmSearch(dwHandle, tCfg, nullptr));
}

TEST_F(AlarmLogRecorder, FacePagesSeeEachEntryOnce)
{
    const u32 dwHandle = Login();
    TNetAlarmLogCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.eLogType = ALARMLOG_BLACKLIST;
    tCfg.nNeedNum = NET_MAX_SEARCH_ITEM_NUM;
    std::set<std::string> setSeen;
    u32 dwTotal = 0;
    // Five rounds are only a limit, so that a recorder which never reports the end cannot keep the
    // test running; normally bFinish ends the loop.
    for (int nPage = 0; nPage < 5; nPage++) {
        auto pt = Fresh<TNetAlarmLogList>();
        ASSERT_EQ(NET_OK, NET_LogAlarmSearch(dwHandle, tCfg, pt.get()));
        dwTotal = pt->dwTotalNum;
        // insert() reports false for a picture path met before, which exposes pages that overlap.
        // Pages that leave a gap show up after the loop, where the set must hold all 100 paths.
        for (u32 i = 0; i < pt->dwItemNum; i++) {
            EXPECT_TRUE(setSeen.insert(pt->atItem[i].szPicPath).second) << pt->atItem[i].szPicPath;
        }
        EXPECT_STREQ(pt->atItem[pt->dwItemNum - 1].szTime, pt->szLastResultTime);
        // Moves on by the number of entries received, not by the number asked for, so a short page
        // does not skip any.
        tCfg.nStartIndex += static_cast<s32>(pt->dwItemNum);
        if (pt->bFinish) {
            break;
        }
    }
    EXPECT_EQ(100u, dwTotal);
    EXPECT_EQ(100u, setSeen.size());

    // Asks for a single entry from the middle of the log. Start index 7 must give "Member 7",
    // which shows that the index counts entries from zero and not pages.
    tCfg.nStartIndex = 7;
    tCfg.nNeedNum = 1;
    auto pt = Fresh<TNetAlarmLogList>();
    ASSERT_EQ(NET_OK, NET_LogAlarmSearch(dwHandle, tCfg, pt.get()));
    const TNetAlarmLogItem &t = pt->atItem[0];
    EXPECT_STREQ("Member 7", t.szName);
    EXPECT_EQ(4, t.nChnId);
    EXPECT_EQ(SEX_TYPE_MALE, t.eSexType);
    EXPECT_EQ(1980, t.tBirthDate.nYear);
    EXPECT_EQ(3, t.nLabelNum);
    EXPECT_EQ(1u, t.atLabel[1].bEnable);
    EXPECT_STREQ("B7", t.atLabel[1].szLabelContent);
    EXPECT_STREQ("/aiu/lib/face/m7.png", t.szMemberPicPath);
    // Only one entry was asked for, so the second one would still read 0x5A5A5A5A had the call not
    // cleared the record.
    EXPECT_EQ(0, pt->atItem[1].nChnId) << "the record is cleared past the entries";
}

// Unlike the face search, which writes out empty conditions, the car search sends just the ones
// that are set. The brand is the exception: "Demo" is filled in below, yet no element for it
// appears in the expected request. The same ALARMLOG_BLACKLIST value is written as "car_blacklist"
// here.
TEST_F(AlarmLogRecorder, CarSearchSendsSetConditionsOnly)
{
    const u32 dwHandle = Login();
    TNetCarAlarmLogCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    strcpy(tCfg.szLibName, "cars");
    strcpy(tCfg.szCarBrand, "Demo");
    strcpy(tCfg.szCarNote, "stolen");
    tCfg.eVehicleType = VEHICLE_TYPE_SMALL;
    tCfg.eLogType = ALARMLOG_BLACKLIST;
    tCfg.nNeedNum = 10;
    auto pt = Fresh<TNetCarAlarmLogList>();
    ASSERT_EQ(NET_OK, NET_CarLogAlarmSearch(dwHandle, tCfg, pt.get()));
    EXPECT_EQ("LibName=cars\nNvrChnIDs=\nLogType=car_blacklist\nStartIndex=0\nNeedNum=10\nStartTime=\nEndTime=\n"
              "CarSearchCond=\nCarSearchCond/VehicleType=small\nCarSearchCond/CarNote=stolen\n",
              Outline(Body(Only(kAlarmLog))));
    // The two arrays run in parallel: index 0 of atCarLibMember is the library's entry and index 0
    // of atCarSnap the snapshot that matched it, so both must show the same plate.
    ASSERT_EQ(1u, pt->dwItemNum);
    EXPECT_STREQ("SCN-4711", pt->atCarLibMember[0].szCarNo);
    EXPECT_STREQ("Reported stolen", pt->atCarLibMember[0].szCarNote);
    EXPECT_EQ(3, pt->atCarLibMember[0].nLabelNum);
    EXPECT_STREQ("SCN-4711", pt->atCarSnap[0].szCarNumber);
    EXPECT_EQ(91, pt->atCarSnap[0].nScore);
    // The record started out as 0x5A bytes, so these zeros were written by the call and are not
    // left over from the test.
    EXPECT_EQ(0u, pt->atCarSnap[0].qwFileId);
    EXPECT_EQ(0u, pt->atCarSnap[0].tUploadState.tPubSec1.bValid);
}
