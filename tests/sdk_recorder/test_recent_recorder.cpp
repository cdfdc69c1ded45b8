// The recent detection and comparison lists through NET_ against the demo
// recorder: what each asks (the recorder refuses anything else), what it reads,
// and that one event read from the list and from its push (the push parser as
// second reader) agrees on the fields both fill.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/push/wsmsgparse.h"
#include "netsdkanalysis.h"
#include "netsdkerrno.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"
#include "testpaths.h"

namespace {

// Each test hands one of these paths to Only() to pick out the request its NET_ call sent, then
// Body() and Children() reduce it to one comparable line.
const char kRecentDetect[] = "/nvrcgi/ais/GetRecentDetectPushMsg";
const char kRecentCmp[] = "/nvrcgi/ais/GetRecentCmpPushMsg";

// The request's elements below the root, "name=text" each, the session's block left out.
std::string Children(const std::string &strBody)
{
    // Names, texts and their order all count in the comparison, while attributes and deeper levels
    // don't show. A request with ChnIDs 3, MaxNum 10 and MsgType car prints as
    // "GetRecentDetectPushMsgReq ChnIDs=3 MaxNum=10 MsgType=car" plus the newline that print adds,
    // which is why the expected texts end in one. An empty element prints as its name and "=".
    return RunWithInput("python3 -c 'import sys, xml.etree.ElementTree as E\n"
                        "r = [c for c in E.fromstring(sys.stdin.read()) if c.tag != \"authenticationinfo\"][0]\n"
                        "print(r.tag, *[c.tag + \"=\" + (c.text or \"\") for c in r])'",
                        strBody);
}

// The recorder's push of a kind, parsed by the push channel's own parser.
struct CPushed {
    explicit CPushed(const char *pszKind)
    {
        // Cleared before anything can fail, because the destructor passes m_tMsg to FreeWsMsgBody
        // whatever the parser returned.
        memset(&m_tMsg, 0, sizeof(m_tMsg));
        // The directory change lets python import the recorder package. pszKind goes into the
        // command unquoted, so it must be a single plain word such as car or car_blacklist.
        std::string strText = RunWithInput("cd '" + SourcePath("tools/recsim") +
                                               "' && python3 -c 'import sys; from recorder import wsdocs; "
                                               "sys.stdout.write(wsdocs.push_text(sys.argv[1]))' " + pszKind,
                                           "");
        m_nRet = ParseXmlWsMsg(&strText[0], &m_tMsg);
    }
    ~CPushed() { FreeWsMsgBody(&m_tMsg); }
    // Nothing checks the type: T must be the struct that belongs to the kind given to the
    // constructor, and m_nRet must have been checked first. The reference points into the message,
    // so it ends with this object.
    template <class T>
    const T &Body() const { return *static_cast<const T *>(m_tMsg.pBuf); }

    TNetWsMsg m_tMsg;
    int m_nRet;
};

// Every byte is cleared, padding included, so T must be a plain struct; fields a call leaves alone
// then read as zero.
template <class T>
std::unique_ptr<T> Zeroed()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), 0, sizeof(T));
    return p;
}

class RecentRecorder : public CSdkCallSuite {};

}  // namespace

TEST_F(RecentRecorder, DetectionListAsksTheChannelsAndKind)
{
    const u32 dwHandle = Login();
    // Each row pairs a channel list and kind with the exact request expected, the number of items
    // answered and the type of the first. The last row passes a bare 2, for which the request
    // carries no MsgType at all, yet two items come back.
    struct {
        const char *pszChn;
        u32 eType;
        const char *pszAsked;
        s32 nNum;
        EDetectType eFirst;
    } const atCases[] = {
        {"1,2,3", NET_RECENT_MSG_ALL, "GetRecentDetectPushMsgReq ChnIDs=1,2,3 MaxNum=10 MsgType=all_detect\n", 3,
         DETECT_TYPE_FACE},
        {"3", ALGTYPE_CAR, "GetRecentDetectPushMsgReq ChnIDs=3 MaxNum=10 MsgType=car\n", 1, DETECT_TYPE_CAR},
        {"1,2", ALGTYPE_PERSON, "GetRecentDetectPushMsgReq ChnIDs=1,2 MaxNum=10 MsgType=person\n", 1,
         DETECT_TYPE_PERSON},
        {"2,3", 2, "GetRecentDetectPushMsgReq ChnIDs=2,3 MaxNum=10\n", 2, DETECT_TYPE_CAR},
    };
    for (const auto &c : atCases) {
        // Emptied per row, so that Only() sees just this row's request.
        ASSERT_TRUE(s_pRec->ClearLog());
        auto pt = Zeroed<TNetDetectSnapList>();
        EXPECT_EQ(NET_OK, NET_GetRecentDetectSnapList(dwHandle, c.pszChn, c.eType, pt.get())) << c.pszAsked;
        EXPECT_EQ(c.pszAsked, Children(Body(Only(kRecentDetect))));
        EXPECT_EQ(c.nNum, pt->nNum) << c.pszAsked;
        EXPECT_EQ(c.eFirst, pt->atDetectSnapItem[0].eDetectType) << c.pszAsked;
        // These totals are the same for every row, also where the kind or channels narrow the list
        // to one item.
        EXPECT_EQ(17, pt->nFaceNum);
        EXPECT_EQ(42, pt->nCarNum);
        EXPECT_EQ(5, pt->nPersonNum);
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecentDetectSnapList(dwHandle, nullptr, 1, Zeroed<TNetDetectSnapList>().get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecentDetectSnapList(dwHandle, "1", 1, nullptr));
}

TEST_F(RecentRecorder, ComparisonListReadsEveryKind)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    auto pt = Zeroed<TNetCmpAlarmList>();
    ASSERT_EQ(NET_OK, NET_GetRecentCmpAlarmList(dwHandle, pt.get()));
    EXPECT_EQ("GetRecentCmpPushMsgReq MaxNum=10\n", Children(Body(Only(kRecentCmp))));
    // Stops here on any other count, since the checks below read fixed positions in the list.
    ASSERT_EQ(6, pt->nNum);
    const TNetCmpAlarmItem &tBlack = pt->atCmpAlarmItem[0];
    EXPECT_EQ(LOG_ALARM_TYPE_BLACKLIST, tBlack.eLogAlarmType);
    EXPECT_EQ(ALARM_TYPE_FACE, tBlack.eAlarmType);
    EXPECT_STREQ("Demo Person", tBlack.szName);
    EXPECT_EQ(1u, tBlack.atLabel[2].bEnable);
    EXPECT_STREQ("Watch", tBlack.atLabel[2].szLabelContent);
    EXPECT_STREQ("/aiu/lib/face/member1.png", tBlack.szLibPicPath);
    EXPECT_EQ(nullptr, tBlack.pSmallPicData) << "the list carries paths only";
    EXPECT_EQ(LOG_ALARM_TYPE_WHITELOG, pt->atCmpAlarmItem[1].eLogAlarmType);
    EXPECT_EQ(LOG_ALARM_TYPE_WHITELIST, pt->atCmpAlarmItem[2].eLogAlarmType);
    const TNetCmpAlarmItem &tCarBlack = pt->atCmpAlarmItem[3];
    EXPECT_EQ(ALARM_TYPE_CAR, tCarBlack.eAlarmType);
    EXPECT_STREQ("Reported stolen", tCarBlack.tCarLibMemberInfo.szCarNote);
    EXPECT_STREQ("SCN-4711", tCarBlack.tCarSnapInfo.szCarNumber);
    EXPECT_STREQ("SCN-9999", pt->atCmpAlarmItem[4].tCarSnapInfo.szCarNumber);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecentCmpAlarmList(dwHandle, nullptr));
}

TEST_F(RecentRecorder, ListAndPushAgreeOnOneEvent)
{
    const u32 dwHandle = Login();
    auto ptDetect = Zeroed<TNetDetectSnapList>();
    ASSERT_EQ(NET_OK, NET_GetRecentDetectSnapList(dwHandle, "3", ALGTYPE_CAR, ptDetect.get()));
    ASSERT_EQ(1, ptDetect->nNum);
    CPushed tCar("car");
    ASSERT_EQ(1, tCar.m_nRet);
    const TNetDetectSnapItem &tList = ptDetect->atDetectSnapItem[0];
    const TNetDetectSnapItem &tPush = tCar.Body<TNetDetectSnapItem>();
    EXPECT_EQ(tPush.nChnId, tList.nChnId);
    EXPECT_EQ(tPush.eDetectType, tList.eDetectType);
    EXPECT_EQ(tPush.ePicFormat, tList.ePicFormat);
    EXPECT_STREQ(tPush.szSmallPicPath, tList.szSmallPicPath);
    EXPECT_STREQ(tPush.szOrigPicPath, tList.szOrigPicPath);
    // Compares four upload states in one go, starting at tSmallPicUploadState, which relies on the
    // four lying next to each other in TNetDetectSnapItem.
    EXPECT_EQ(0, memcmp(&tPush.tSmallPicUploadState, &tList.tSmallPicUploadState, 4 * sizeof(TNetUploadTargetState)));
    // Must match before the loop, which indexes both arrays by the list's count.
    ASSERT_EQ(tPush.nCarNum, tList.nCarNum);
    for (int i = 0; i < tList.nCarNum; i++) {
        EXPECT_STREQ(tPush.atCarInfo[i].szPlateNumber, tList.atCarInfo[i].szPlateNumber);
        EXPECT_STREQ(tPush.atCarInfo[i].szPlateColor, tList.atCarInfo[i].szPlateColor);
        EXPECT_EQ(0, memcmp(&tPush.atCarInfo[i].tRectPos, &tList.atCarInfo[i].tRectPos, sizeof(TNetRectPos)));
    }

    auto ptCmp = Zeroed<TNetCmpAlarmList>();
    ASSERT_EQ(NET_OK, NET_GetRecentCmpAlarmList(dwHandle, ptCmp.get()));
    CPushed tBlack("car_blacklist");
    ASSERT_EQ(1, tBlack.m_nRet);
    // Position 3 is the entry that ComparisonListReadsEveryKind reads as SCN-4711; the push of
    // kind car_blacklist must describe the same event.
    const TNetCmpAlarmItem &tAlarm = ptCmp->atCmpAlarmItem[3];
    const TNetCmpAlarmItem &tPushed = tBlack.Body<TNetCmpAlarmItem>();
    EXPECT_EQ(tPushed.eAlarmType, tAlarm.eAlarmType);
    EXPECT_EQ(tPushed.eLogAlarmType, tAlarm.eLogAlarmType);
    EXPECT_STREQ(tPushed.szSmallPicPath, tAlarm.szSmallPicPath);
    // A byte comparison also covers what follows the end of each string, so both readers have to
    // leave those unused bytes alike.
    EXPECT_EQ(0, memcmp(&tPushed.tCarLibMemberInfo, &tAlarm.tCarLibMemberInfo, sizeof(TNetCarLibMemberInfo)));
    EXPECT_STREQ(tPushed.tCarSnapInfo.szCarNumber, tAlarm.tCarSnapInfo.szCarNumber);
    EXPECT_EQ(tPushed.tCarSnapInfo.nScore, tAlarm.tCarSnapInfo.nScore);
    EXPECT_STREQ(tPushed.tCarSnapInfo.szOrgPicUrl, tAlarm.tCarSnapInfo.szOrgPicUrl);
}
