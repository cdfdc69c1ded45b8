// The alarm calls through NET_ against the demo recorder: alarm inputs of the
// recorder and of a channel, output delays, the sound test, guard times,
// alarm-input copies, linkage, system alarms, linkage capabilities, active
// alarms and their removal. What went over the wire is read back from the
// recorder's log and checked against hand-written requests and xmllint; the
// recorder refuses requests whose elements are out of place. Counts above a
// record's arrays are refused before anything is sent, and malformed answers
// fail with the parse error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkalarm.h"
#include "netsdkdetect.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Paths as the recorder logs them. The same strings look up what was sent and choose which path
// gets a prepared answer, so a spelling that differs from the library's would show up as a request
// count of zero.
const char kNvrInGet[] = "/nvrcgi/event/GetAlarmInBasicParam";
const char kNvrInSet[] = "/nvrcgi/event/SetAlarmInBasicParam";
const char kChnInGet[] = "/nvrcgi/chnmange/GetAlarmInCfg";
const char kChnInSet[] = "/nvrcgi/chnmange/SetAlarmInCfg";
const char kOutSet[] = "/nvrcgi/event/SetNvrAlarmOutParam";
const char kSoundTest[] = "/nvrcgi/event/AlarmSoundTest";
const char kGuardGet[] = "/nvrcgi/event/GetAlarmGuardTime";
const char kGuardSet[] = "/nvrcgi/event/SetAlarmGuardTime";
const char kCopy[] = "/nvrcgi/event/AlarmParamCopy";
const char kLinkGet[] = "/nvrcgi/event/GetAlarmLinkParam";
const char kLinkSet[] = "/nvrcgi/event/SetAlarmLinkParam";
const char kSysGet[] = "/nvrcgi/event/GetSysAlarmParam";
const char kSysSet[] = "/nvrcgi/event/SetSysAlarmParam";
const char kNvrState[] = "/nvrcgi/event/GetNvrAlarmState";
const char kChnState[] = "/nvrcgi/event/GetChnAlarmState";
const char kRemove[] = "/nvrcgi/event/AlarmRemove";

// Gives a record on the heap with each byte zeroed, padding included. Fields a test leaves alone
// are therefore 0 or an empty string, and whole records can be compared with memcmp. The memset is
// valid only for plain C structs.
template <class T> std::unique_ptr<T> Cleared()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0, sizeof(T));
    return p;
}

// Builds an alarm source from the device name, "nvr" for the recorder itself or a channel number
// as text, the kind and the input number. Other fields, such as the smart type, stay 0 and are set
// by the caller where the kind needs them. The device name must fit szDevId, since strcpy does not
// check.
TNetAlarmSrc Source(const char *pszDev, s32 eKind, s32 nNum = 0)
{
    TNetAlarmSrc t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szDevId, pszDev);
    t.eAlmSrcType = eKind;
    t.nAlmInNum = nNum;
    return t;
}

// Adds a request count to the shared call suite. Comparing the count before and after a refused
// call shows that the refusal came from the library and not from the recorder.
class AlarmRecorder : public CSdkCallSuite
{
protected:
    // The number of requests the recorder got for that path (none when a call was refused beforehand).
    static size_t Sent(const char *pszPath) { return s_pRec->Requests(pszPath).size(); }
};

// Follows one list through read, edit, write and second read, first for the recorder's own inputs
// and then for those of channel 2.
TEST_F(AlarmRecorder, AlarmInputsWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto ptList = Cleared<TNetAlarmInList>();
    ASSERT_EQ(NET_OK, NET_GetNvrAlarmInCfg(dwHandle, "all", ptList.get()));
    // Checked here while this is the path's one request; the read-back further down adds a second.
    EXPECT_EQ("<GetAlarmInBasicParamReq>\n\t<AlmIns>all</AlmIns>\n</GetAlarmInBasicParamReq>\n",
              Request(Only(kNvrInGet)));
    // Fatal on purpose: the entries checked next mean nothing if the count is wrong.
    ASSERT_EQ(2, ptList->nNum);
    EXPECT_STREQ("Door", ptList->atItems[0].szName);
    EXPECT_EQ(NET_ALARMIN_CLOSE, ptList->atItems[1].eType);

    ptList->nNum = 3;
    ptList->atItems[2] = {3, 0, "", 1};
    // Records hold names in GBK while the request is expected to show the same characters as this
    // source literal, so the library has to convert on the way out and back again on the read.
    strcpy(ptList->atItems[2].szName, Gbk("车库").c_str());
    ASSERT_EQ(NET_OK, NET_SetNvrAlarmInCfg(dwHandle, *ptList));
    const nlohmann::json tReq = Only(kNvrInSet);
    // Each input goes out with its id as an attribute and just type and name as elements; the
    // enable flag is not part of the recorder's own request.
    EXPECT_EQ("<SetAlarmInBasicParamReq>\n\t<AlmInList num=\"3\">\n"
              "\t\t<AlmIn id=\"1\">\n\t\t\t<Type>open</Type>\n\t\t\t<Name>Door</Name>\n\t\t</AlmIn>\n"
              "\t\t<AlmIn id=\"2\">\n\t\t\t<Type>close</Type>\n\t\t\t<Name>Window</Name>\n\t\t</AlmIn>\n"
              "\t\t<AlmIn id=\"3\">\n\t\t\t<Type>close</Type>\n\t\t\t<Name>车库</Name>\n\t\t</AlmIn>\n"
              "\t</AlmInList>\n</SetAlarmInBasicParamReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    auto ptBack = Cleared<TNetAlarmInList>();
    ASSERT_EQ(NET_OK, NET_GetNvrAlarmInCfg(dwHandle, "all", ptBack.get()));
    ASSERT_EQ(3, ptBack->nNum);
    EXPECT_EQ(Gbk("车库"), ptBack->atItems[2].szName);

    // a channel's inputs, with the begin and end lines of the read
    CaptureStdout();
    // ptBack still holds the recorder's three inputs. The count of 1 checked below shows that a
    // read replaces the earlier count and does not add to it.
    ASSERT_EQ(NET_OK, NET_GetChnAlarmInCfg(dwHandle, 2, "1", ptBack.get()));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnAlarmInCfg] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnAlarmInCfg] end, nRet=0"));
    EXPECT_EQ("<GetAlarmInCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<AlmIns>1</AlmIns>\n</GetAlarmInCfgReq>\n",
              Request(Only(kChnInGet)));
    ASSERT_EQ(1, ptBack->nNum);
    EXPECT_EQ(1u, ptBack->atItems[0].bEnable);
    strcpy(ptBack->atItems[0].szName, "Fence");
    ASSERT_EQ(NET_OK, NET_SetChnAlarmInCfg(dwHandle, 2, *ptBack));
    // The channel number has to come before the list, as the recorder refuses elements out of
    // order.
    EXPECT_THAT(Request(Only(kChnInSet)), HasSubstr("<SetAlarmInCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<AlmInList"));
    ASSERT_EQ(NET_OK, NET_GetChnAlarmInCfg(dwHandle, 2, "1", ptBack.get()));
    EXPECT_STREQ("Fence", ptBack->atItems[0].szName);
    // a channel the recorder does not have
    EXPECT_NE(NET_OK, NET_SetChnAlarmInCfg(dwHandle, 99, *ptBack));

    // refused before anything is sent
    ptList->nNum = NET_MAX_ALARMIN_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetNvrAlarmInCfg(dwHandle, *ptList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnAlarmInCfg(dwHandle, 2, *ptList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrAlarmInCfg(dwHandle, nullptr, ptBack.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAlarmInCfg(dwHandle, 2, "1", nullptr));
    // A missing input selection gives a different code here than in the recorder's read two lines
    // up. Callers can tell the two apart, so the codes are pinned separately.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetChnAlarmInCfg(dwHandle, 2, nullptr, ptBack.get()));
    // The one request is the successful write at the start; the refused call added none.
    EXPECT_EQ(1u, Sent(kNvrInSet));
    // A handle that Login did not return is turned down before the path matters.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetNvrAlarmInCfg(dwHandle + 1000, "all", ptBack.get()));
}

TEST_F(AlarmRecorder, OutputDelayAndSoundTest)
{
    const u32 dwHandle = Login();
    // Delay and maximum start at 0, so the 10 and 600 checked below can only come from the
    // recorder's answer.
    TNetAlarmOutCfg tOut = {1, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetAlarmOutCfg(dwHandle, &tOut));
    EXPECT_EQ(1, tOut.nDevId);
    EXPECT_EQ(1u, tOut.bDelayTimeSup);
    EXPECT_EQ(10, tOut.nDelayTime);
    EXPECT_EQ(600, tOut.nDelayTimeMax);
    // 45 lies within the maximum of 600 just read. Only the device number and the delay are sent;
    // the support flag and the maximum are information from the recorder.
    tOut.nDelayTime = 45;
    ASSERT_EQ(NET_OK, NET_SetAlarmOutCfg(dwHandle, tOut));
    EXPECT_EQ("<SetNvrAlarmOutParamReq>\n\t<DevID>1</DevID>\n\t<AlarmOutDelayTime>45</AlarmOutDelayTime>\n"
              "</SetNvrAlarmOutParamReq>\n",
              Request(Only(kOutSet)));
    // Cleared so that the 45 below must come from the recorder and is not left over from the
    // write.
    tOut.nDelayTime = 0;
    ASSERT_EQ(NET_OK, NET_GetAlarmOutCfg(dwHandle, &tOut));
    EXPECT_EQ(45, tOut.nDelayTime);
    // the recorder's refusal is no success
    tOut.nDelayTime = 601;
    EXPECT_NE(NET_OK, NET_SetAlarmOutCfg(dwHandle, tOut));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_GetAlarmOutCfg(dwHandle, nullptr));

    // The 3 does not appear in the request: the body carries the text alone.
    TNetAlarmSoundTest tTest = {3, ""};
    strcpy(tTest.szText, Gbk("请离开").c_str());
    ASSERT_EQ(NET_OK, NET_AlarmSoundTest(dwHandle, tTest));
    nlohmann::json tReq = Only(kSoundTest);
    EXPECT_EQ("<AlarmSoundTestReq>\n\t<Text>请离开</Text>\n</AlarmSoundTestReq>\n", Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
}

TEST_F(AlarmRecorder, GuardTimeWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto ptTime = Cleared<TNetAlarmGuardTime>();
    // Times in the record are seconds since midnight and are sent as hh:mm:ss: 3600 becomes
    // 01:00:00 and 43200 becomes 12:00:00. Weekday 2 is sent as Tues, and the holiday entry takes
    // the place of a weekday.
    ptTime->tAlmSrc = Source("nvr", NET_ALMSRC_ALARMIN, 2);
    ptTime->nDayNum = 2;
    ptTime->atDays[0].eWeekDay = 2;
    ptTime->atDays[0].nSegNum = 2;
    ptTime->atDays[0].atSegs[0] = {0, 3600};
    // 86400 is the end of the day, which has no clock time of its own. It is sent as 23:59:59 and
    // so reads back as 86399, one second less than was set.
    ptTime->atDays[0].atSegs[1] = {43200, 86400};
    ptTime->atDays[1].eWeekDay = NET_GUARD_HOLIDAY;
    ptTime->atDays[1].nSegNum = 1;
    // Values below a minute check that seconds survive: 30 is sent as 00:00:30 and 90 as 00:01:30.
    ptTime->atDays[1].atSegs[0] = {30, 90};
    ASSERT_EQ(NET_OK, NET_SetAlarmGuardTime(dwHandle, *ptTime));
    const nlohmann::json tReq = Only(kGuardSet);
    EXPECT_EQ("<SetAlarmGuardTimeReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg>\n\t\t\t<AlmSrc>\n"
              "\t\t\t\t<DevID>nvr</DevID>\n\t\t\t\t<Type>AlmIn</Type>\n\t\t\t\t<Num>2</Num>\n\t\t\t</AlmSrc>\n"
              "\t\t\t<TimeList num=\"2\">\n\t\t\t\t<Time num=\"2\" week=\"Tues\">\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>00:00:00</Beg>\n\t\t\t\t\t\t<End>01:00:00</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>12:00:00</Beg>\n\t\t\t\t\t\t<End>23:59:59</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t</Time>\n\t\t\t\t<Time num=\"1\" week=\"Holiday\">\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>00:00:30</Beg>\n\t\t\t\t\t\t<End>00:01:30</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t</Time>\n\t\t\t</TimeList>\n\t\t</Cfg>\n\t</CfgList>\n</SetAlarmGuardTimeReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    auto ptBack = Cleared<TNetAlarmGuardTime>();
    ASSERT_EQ(NET_OK, NET_GetAlarmGuardTime(dwHandle, ptTime->tAlmSrc, ptBack.get()));
    // The byte comparison also covers the fields an alarm input does not use. It works because
    // both records were zeroed before they were filled.
    EXPECT_EQ(0, memcmp(&ptTime->tAlmSrc, &ptBack->tAlmSrc, sizeof(TNetAlarmSrc)));
    ASSERT_EQ(2, ptBack->nDayNum);
    EXPECT_EQ(2, ptBack->atDays[0].eWeekDay);
    EXPECT_EQ(86399u, ptBack->atDays[0].atSegs[1].dwEnd);
    EXPECT_EQ(90u, ptBack->atDays[1].atSegs[0].dwEnd);

    // a system source is named in the read only
    ASSERT_EQ(NET_OK, NET_GetAlarmGuardTime(dwHandle, Source("nvr", NET_ALMSRC_SYSTEM), ptBack.get()));
    // The path has been asked twice by now, so the latest request is picked from the log.
    EXPECT_THAT(Request(s_pRec->Requests(kGuardGet).back()), HasSubstr("<DevID>nvr</DevID>\n\t\t\t<Type>Sys</Type>\n"));
    EXPECT_EQ(7, ptBack->nDayNum);

    // refused before anything is sent: counts above the arrays, days without a week word
    const size_t nSent = Sent(kGuardSet);
    ptTime->atDays[1].eWeekDay = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetAlarmGuardTime(dwHandle, *ptTime));
    // The weekday is made valid again so that the next refusal can only be due to the segment
    // count.
    ptTime->atDays[1].eWeekDay = 1;
    ptTime->atDays[1].nSegNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetAlarmGuardTime(dwHandle, *ptTime));
    ptTime->nDayNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetAlarmGuardTime(dwHandle, *ptTime));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAlarmGuardTime(dwHandle, ptTime->tAlmSrc, nullptr));
    EXPECT_EQ(nSent, Sent(kGuardSet));

    // malformed answers fail the read
    for (const char *pszAnswer :
         {"<GetAlarmGuardTimeResp><CfgList num=\"2\"/></GetAlarmGuardTimeResp>",
          "<GetAlarmGuardTimeResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID><Type>AlmIn</Type><Num>1</Num>"
          "</AlmSrc><TimeList num=\"1\"><Time num=\"1\" week=\"Mon\"><Seg><Beg>07:05</Beg><End>08:00:00</End></Seg>"
          "</Time></TimeList></Cfg></CfgList></GetAlarmGuardTimeResp>",
          "<GetAlarmGuardTimeResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID><Type>AlmIn</Type><Num>1</Num>"
          "</AlmSrc><TimeList num=\"1\"><Time num=\"0\" week=\"Sat\"/></TimeList></Cfg></CfgList>"
          "</GetAlarmGuardTimeResp>"}) {
        // The prepared text replaces the recorder's own reply for this path. The answer is
        // streamed into the failure message to show which of the three was accepted.
        Answer(kGuardGet, pszAnswer, "GetAlarmGuardTimeReq");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetAlarmGuardTime(dwHandle, ptTime->tAlmSrc, ptBack.get())) << pszAnswer;
    }
}

TEST_F(AlarmRecorder, AlarmInputCopy)
{
    const u32 dwHandle = Login();
    auto ptCopy = Cleared<TNetAlarmInCopy>();
    strcpy(ptCopy->szDevId, "nvr");
    ptCopy->nAlmInNum = 1;
    ptCopy->nDstNum = 2;
    // Destinations may mix devices: input 2 of the recorder and input 1 of channel 3. The record
    // has no alarm kind, so the library writes AlmIn for the source and for each destination.
    ptCopy->atDst[0] = {"nvr", 2};
    ptCopy->atDst[1] = {"3", 1};
    ASSERT_EQ(NET_OK, NET_AlarmInCopy(dwHandle, *ptCopy));
    const nlohmann::json tReq = Only(kCopy);
    EXPECT_EQ("<AlarmParamCopyReq>\n\t<AlmSrc>\n\t\t<DevID>nvr</DevID>\n\t\t<Type>AlmIn</Type>\n\t\t<Num>1</Num>\n"
              "\t</AlmSrc>\n\t<CpyDstList num=\"2\">\n"
              "\t\t<AlmSrc>\n\t\t\t<DevID>nvr</DevID>\n\t\t\t<Type>AlmIn</Type>\n\t\t\t<Num>2</Num>\n\t\t</AlmSrc>\n"
              "\t\t<AlmSrc>\n\t\t\t<DevID>3</DevID>\n\t\t\t<Type>AlmIn</Type>\n\t\t\t<Num>1</Num>\n\t\t</AlmSrc>\n"
              "\t</CpyDstList>\n</AlarmParamCopyReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // The two filled destinations remain valid; only the count exceeds the array.
    ptCopy->nDstNum = NET_MAX_ALARM_COPY_DST_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AlarmInCopy(dwHandle, *ptCopy));
    EXPECT_EQ(1u, Sent(kCopy));
}

TEST_F(AlarmRecorder, LinkageWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    auto ptCfg = Cleared<TNetAlarmLinkCfg>();
    ptCfg->tAlmSrc = Source("2", NET_ALMSRC_SMART);
    // For a smart source the Num element carries the word for the smart type, here WarningLine,
    // and not the input number, which stays 0.
    ptCfg->tAlmSrc.eSmartType = NET_SMART_WARNING_LINE;
    // One bit per linked action. Bits of the same family are gathered into one element: HDMI1 and
    // HDMI2 give 1,2, while VGA with no bit set is still sent as an empty element.
    ptCfg->dwRegular = NET_ALARMLINK_AUDIO | NET_ALARMLINK_HDMI1 | NET_ALARMLINK_HDMI2 | NET_ALARMLINK_OSD;
    ptCfg->nAlarmLinkOutNum = 1;
    ptCfg->atLinkOut[0] = {"1", "nvr:1"};
    strcpy(ptCfg->szRec, "2,3");
    ptCfg->nAlarmLinkPtzNum = 3;
    ptCfg->atLinkPtz[0] = {2, NET_ALARMLINK_PTZ_PRESET, 4};
    // An entry without an action in the middle of the list. It is skipped when sending, so three
    // entries become two and the cruise of channel 4 moves from index 2 to index 1 in the
    // read-back.
    ptCfg->atLinkPtz[1] = {3, NET_ALARMLINK_PTZ_NONE, 5};
    ptCfg->atLinkPtz[2] = {4, NET_ALARMLINK_PTZ_CRUISE, 1};
    ptCfg->bBeep = 1;
    ptCfg->eSoundSelect = NET_SOUND_TTS;
    strcpy(ptCfg->szText, "Intruder");
    ptCfg->nAlarmTimes = 3;
    ptCfg->nAlarmInterval = 10;
    ASSERT_EQ(NET_OK, NET_SetAlarmLinkCfg(dwHandle, *ptCfg));
    const nlohmann::json tReq = Only(kLinkSet);
    EXPECT_THAT(Request(tReq), HasSubstr("<AlmSrc>\n\t\t\t\t<DevID>2</DevID>\n\t\t\t\t<Type>Smart</Type>\n"
                                         "\t\t\t\t<Num>WarningLine</Num>\n\t\t\t</AlmSrc>\n"));
    EXPECT_THAT(Request(tReq), HasSubstr("<HDMI>1,2</HDMI>\n\t\t\t\t\t<VGA/>\n"));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    auto ptBack = Cleared<TNetAlarmLinkCfg>();
    // This read takes its source from the record it fills, unlike the guard time read, which has a
    // separate argument. The source must therefore be set before the call.
    ptBack->tAlmSrc = ptCfg->tAlmSrc;
    ASSERT_EQ(NET_OK, NET_GetAlarmLinkCfg(dwHandle, ptBack.get()));
    EXPECT_EQ("<GetAlarmLinkParamReq>\n\t<AlmSrcList num=\"1\">\n\t\t<AlmSrc>\n\t\t\t<DevID>2</DevID>\n"
              "\t\t\t<Type>Smart</Type>\n\t\t\t<Num>WarningLine</Num>\n\t\t</AlmSrc>\n\t</AlmSrcList>\n"
              "</GetAlarmLinkParamReq>\n",
              Request(Only(kLinkGet)));
    // The bits are rebuilt from the lists in the answer, so equality shows that no action was lost
    // or added in either direction.
    EXPECT_EQ(ptCfg->dwRegular, ptBack->dwRegular);
    EXPECT_EQ(NET_SMART_WARNING_LINE, ptBack->tAlmSrc.eSmartType);
    ASSERT_EQ(1, ptBack->nAlarmLinkOutNum);
    EXPECT_STREQ("nvr:1", ptBack->atLinkOut[0].szOut);
    EXPECT_STREQ("2,3", ptBack->szRec);
    // the empty entry was not sent
    ASSERT_EQ(2, ptBack->nAlarmLinkPtzNum);
    EXPECT_EQ(4, ptBack->atLinkPtz[1].nId);
    EXPECT_EQ(NET_ALARMLINK_PTZ_CRUISE, ptBack->atLinkPtz[1].ePtzType);
    EXPECT_EQ(NET_SOUND_TTS, ptBack->eSoundSelect);
    EXPECT_STREQ("Intruder", ptBack->szText);
    EXPECT_EQ(10, ptBack->nAlarmInterval);

    // every output in use outgrows the request's class: it goes whole in the next
    ptCfg->nAlarmLinkOutNum = NET_MAX_ALARM_LINK_OUT_NUM;
    // With the count at the array's size each entry is sent, so each needs a valid id and output.
    // The same pair is repeated because only the length matters.
    for (auto &t : ptCfg->atLinkOut) {
        strcpy(t.szId, "1");
        strcpy(t.szOut, "nvr:1");
    }
    // Checks only that the request did not run out of room; whether the recorder accepts so many
    // equal outputs is left open. The count of two below proves that it was sent.
    EXPECT_NE(ERR_NET_SEND_OUT_MEM, NET_SetAlarmLinkCfg(dwHandle, *ptCfg));
    ptCfg->nAlarmLinkPtzNum = NET_MAX_ALARM_LINK_PTZ_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetAlarmLinkCfg(dwHandle, *ptCfg));
    // The first write and the full one; the call with too many PTZ entries sent nothing.
    EXPECT_EQ(2u, Sent(kLinkSet));

    // An empty Regular element, a PtzList without its count, and a document that ends before its
    // root is closed: the first two are valid XML lacking required content, the last is not XML at
    // all.
    for (const char *pszAnswer : {"<GetAlarmLinkParamResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID>"
                                  "<Type>MovDetect</Type></AlmSrc><LinkPar><Regular/></LinkPar></Cfg></CfgList>"
                                  "</GetAlarmLinkParamResp>",
                                  "<GetAlarmLinkParamResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID>"
                                  "<Type>MovDetect</Type></AlmSrc><LinkPar><PtzList/></LinkPar></Cfg></CfgList>"
                                  "</GetAlarmLinkParamResp>",
                                  "<GetAlarmLinkParamResp>"}) {
        Answer(kLinkGet, pszAnswer, "GetAlarmLinkParamReq");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetAlarmLinkCfg(dwHandle, ptBack.get())) << pszAnswer;
    }
}

TEST_F(AlarmRecorder, SystemAlarmsAndCapabilities)
{
    const u32 dwHandle = Login();
    auto ptCfg = Cleared<TNetSysAlarmCfg>();
    ASSERT_EQ(NET_OK, NET_GetSysAlarmCfg(dwHandle, ptCfg.get()));
    // An empty type list in the request brings back the settings of both system alarms the
    // recorder holds.
    EXPECT_EQ("<GetSysAlarmParamReq>\n\t<SysAlmTypes/>\n</GetSysAlarmParamReq>\n", Request(Only(kSysGet)));
    ASSERT_EQ(2, ptCfg->nNum);
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_DISK_FAULT), ptCfg->atItems[0].dwSysAlmType);
    EXPECT_EQ(NET_SOUND_DEFAULT, ptCfg->atItems[0].eSoundSelect);
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_IP_CONFLICT), ptCfg->atItems[1].dwSysAlmType);
    EXPECT_EQ(1u, ptCfg->atItems[1].bLight);

    // The second entry stays in the array but lies beyond the count, so it is not sent. The
    // read-back of one entry shows that a write replaces the recorder's whole list.
    ptCfg->nNum = 1;
    // The values appear in the request in this same order: audio alarm off, mail and light on,
    // beep off, sound output on, sound from file, text, two times, interval 8.
    ptCfg->atItems[0] = {NET_SYSALM_RAID_FAILED, 0, 1, 1, 0, 1, NET_SOUND_FILE, "", 2, 8};
    ASSERT_EQ(NET_OK, NET_SetSysAlarmCfg(dwHandle, *ptCfg));
    const nlohmann::json tReq = Only(kSysSet);
    EXPECT_EQ("<SetSysAlarmParamReq>\n\t<AlmParList num=\"1\">\n\t\t<AlmPar type=\"RaidFailed\">\n"
              "\t\t\t<AudAlm>false</AudAlm>\n\t\t\t<Mail>true</Mail>\n\t\t\t<Light>true</Light>\n"
              "\t\t\t<AlarmSound>\n\t\t\t\t<Beep>false</Beep>\n\t\t\t\t<SoundOut>true</SoundOut>\n"
              "\t\t\t\t<SoundSelect>file</SoundSelect>\n\t\t\t\t<Text/>\n\t\t\t\t<AlarmTimes>2</AlarmTimes>\n"
              "\t\t\t\t<AlarmInterval>8</AlarmInterval>\n\t\t\t</AlarmSound>\n\t\t</AlmPar>\n\t</AlmParList>\n"
              "</SetSysAlarmParamReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    auto ptBack = Cleared<TNetSysAlarmCfg>();
    ASSERT_EQ(NET_OK, NET_GetSysAlarmCfg(dwHandle, ptBack.get()));
    ASSERT_EQ(1, ptBack->nNum);
    // Compares the whole item at once. The record read into was zeroed first, so bytes the answer
    // does not fill are 0.
    EXPECT_EQ(0, memcmp(&ptCfg->atItems[0], &ptBack->atItems[0], sizeof(TNetSysAlarmItem)));

    // Two bits at once. The system alarm types are flags that can be combined in the capabilities,
    // but a setting belongs to one alarm and has one type word.
    ptCfg->atItems[0].dwSysAlmType = 0x3;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetSysAlarmCfg(dwHandle, *ptCfg));
    // A valid type again, so that the next refusal is due to the count alone.
    ptCfg->atItems[0].dwSysAlmType = NET_SYSALM_NO_REC;
    ptCfg->nNum = NET_MAX_SYS_ALARM_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetSysAlarmCfg(dwHandle, *ptCfg));
    EXPECT_EQ(1u, Sent(kSysSet));

    auto ptCap = Cleared<TNetAlarmLinkCap>();
    ASSERT_EQ(NET_OK, NET_GetAlarmLinkCap(dwHandle, ptCap.get()));
    // the request is the session's block alone
    EXPECT_EQ("", Request(Only("/nvrcgi/event/GetAlarmCap")));
    // The recorder's list of alarm words comes back as one mask with a bit for each alarm it
    // supports.
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_DISK_FAULT | NET_SYSALM_REC_FULL | NET_SYSALM_IP_CONFLICT |
                               NET_SYSALM_RAID_DEGRADE),
              ptCap->dwSysAlmTypes);
    // Sound choices are kept apart for ordinary and system alarms: here speech is offered only for
    // the former and a file only for the latter.
    EXPECT_EQ(static_cast<u32>(NET_SOUND_DEFAULT | NET_SOUND_TTS), ptCap->dwSoundSelect);
    EXPECT_EQ(static_cast<u32>(NET_SOUND_DEFAULT | NET_SOUND_FILE), ptCap->dwSysSoundSelect);
    EXPECT_EQ(255, ptCap->nPresetNumMax);
    EXPECT_EQ(1u, ptCap->bCruise);
    EXPECT_EQ(static_cast<u32>(NET_ALARM_UPLOAD_PUBSEC1), ptCap->dwUploadType);
    // The outputs stay a text list here, while the linkage settings express them as bits.
    EXPECT_STREQ("1,2", ptCap->szHdmi);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetAlarmLinkCap(dwHandle, nullptr));
}

TEST_F(AlarmRecorder, ActiveAlarmsAndRemoval)
{
    const u32 dwHandle = Login();
    auto ptList = Cleared<TNetAlarmStateList>();
    CaptureStdout();
    // The result is kept and asserted only after the capture has ended, because a fatal assertion
    // in between would leave the test with stdout still captured.
    const int nRet = NET_GetNvrAlarmState(dwHandle, ptList.get());
    const std::string strLog = GetCapturedStdout();
    ASSERT_EQ(NET_OK, nRet);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrAlarmState] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrAlarmState] end, nRet=0"));
    EXPECT_EQ("", Request(Only(kNvrState)));
    ASSERT_EQ(2, ptList->nNum);
    EXPECT_EQ(NET_ALMSRC_ALARMIN, ptList->atItems[0].eAlmSrcType);
    EXPECT_STREQ("2023-07-01 12:34:56+08:00", ptList->atItems[0].szTime);
    // A reference into the list, not a copy. It is read only before the list is changed and used
    // again below.
    const TNetAlarmStateItem &tSys = ptList->atItems[1];
    EXPECT_EQ(NET_ALMSRC_SYSTEM, tSys.eAlmSrcType);
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_DISK_FAULT), tSys.dwSysAlmType);
    // The parameter tells which disk is meant, and the name gives the same as text for display.
    EXPECT_EQ(2, tSys.nSysAlmParam);
    EXPECT_STREQ("Disk 2", tSys.szSysAlmParamName);
    EXPECT_STREQ("2023-07-01 12:40:00+08:00", tSys.szTime);

    // the system alarm goes, the input stays
    TNetAlarmStateList *ptRemove = ptList.get();
    // Removal takes the same list type that the read fills, so the request is built in place: the
    // system alarm is copied over the input alarm at the front and the count is cut to 1.
    ptRemove->atItems[0] = ptRemove->atItems[1];
    ptRemove->nNum = 1;
    ASSERT_EQ(NET_OK, NET_AlarmRemove(dwHandle, *ptRemove));
    const nlohmann::json tReq = Only(kRemove);
    // Only what identifies the alarm is sent: its source, with the system alarm's word as Num, and
    // the parameter 2 for the disk. Time and name are left out.
    EXPECT_EQ("<AlarmRemoveReq>\n\t<AlarmList num=\"1\">\n\t\t<Alarm>\n\t\t\t<AlmSrc>\n\t\t\t\t<DevID>nvr</DevID>\n"
              "\t\t\t\t<Type>Sys</Type>\n\t\t\t\t<Num>DiskFault</Num>\n\t\t\t</AlmSrc>\n"
              "\t\t\t<SysAlmParam>2</SysAlmParam>\n\t\t</Alarm>\n\t</AlarmList>\n</AlarmRemoveReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // The list is filled afresh, so index 0 now holds the input alarm that the copy above had
    // overwritten.
    ASSERT_EQ(NET_OK, NET_GetNvrAlarmState(dwHandle, ptList.get()));
    ASSERT_EQ(1, ptList->nNum);
    EXPECT_EQ(NET_ALMSRC_ALARMIN, ptList->atItems[0].eAlmSrcType);
    ptList->nNum = NET_MAX_ALARM_STATE_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AlarmRemove(dwHandle, *ptList));
    EXPECT_EQ(1u, Sent(kRemove));

    // channels 1..16 have no active alarm yet
    ASSERT_TRUE(s_pRec->SetState(
        {{"alarms",
          {{"active",
            {{{"dev", "3"}, {"type", "MovDetect"}, {"time", "2023-07-01T01:02:03.000+08:00"}},
             {{"dev", "3"}, {"type", "Smart"}, {"num", "HumanDetect"}, {"time", "2023-07-01T01:02:04+08:00"}},
             {{"dev", "20"}, {"type", "VidLost"}, {"time", "2023-07-01T01:02:05+08:00"}}}}}}}));
    // Of the three alarms just set, two belong to channel 3 and one to channel 20, which is
    // outside 1 to 16, so two are expected. The count left over from the refused removal is
    // replaced.
    ASSERT_EQ(NET_OK, NET_GetChnAlarmState(dwHandle, 1, 16, ptList.get()));
    EXPECT_EQ("<GetChnAlarmStateReq>\n\t<ChnIDStart>1</ChnIDStart>\n\t<ChnIDEnd>16</ChnIDEnd>\n"
              "</GetChnAlarmStateReq>\n",
              Request(Only(kChnState)));
    ASSERT_EQ(2, ptList->nNum);
    EXPECT_EQ(NET_ALMSRC_MOTION, ptList->atItems[0].eAlmSrcType);
    EXPECT_EQ(NET_ALMSRC_SMART, ptList->atItems[1].eAlmSrcType);
    // HumanDetect is reported with smart type 0, and the alarm still takes its place in the list.
    EXPECT_EQ(0, ptList->atItems[1].eSmartType);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnAlarmState(dwHandle, 1, 16, nullptr));

    // malformed answers
    std::string str200;
    // A long answer is no error: the read succeeds with exactly as many entries as the array
    // holds. The calls that send a list refuse a count above that instead.
    for (int i = 0; i < 200; i++) {
        str200 += "<Alm><AlmSrc><DevID>" + std::to_string(i) + "</DevID><Type>AlmIn</Type><Num>1</Num></AlmSrc></Alm>";
    }
    Answer(kNvrState, "<GetNvrAlarmStateResp><AlmList num=\"200\">" + str200 + "</AlmList></GetNvrAlarmStateResp>");
    ASSERT_EQ(NET_OK, NET_GetNvrAlarmState(dwHandle, ptList.get()));
    EXPECT_EQ(NET_MAX_ALARM_STATE_NUM, ptList->nNum);
    // The list announces three alarms but holds one, whose source has no Num.
    Answer(kNvrState, "<GetNvrAlarmStateResp><AlmList num=\"3\"><Alm><AlmSrc><DevID>1</DevID><Type>AlmIn</Type>"
                      "</AlmSrc></Alm></AlmList></GetNvrAlarmStateResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetNvrAlarmState(dwHandle, ptList.get()));
}

TEST_F(AlarmRecorder, CameraSessionsTakeTheCameraPaths)
{
    // The device kind is set before the login so that the session is opened against a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwHandle = Login();
    auto ptList = Cleared<TNetAlarmStateList>();
    // The caller uses the same function for both kinds of device; the session decides which path
    // is asked, and the recorder's path stays untouched.
    ASSERT_EQ(NET_OK, NET_GetChnAlarmState(dwHandle, 5, 9, ptList.get()));
    EXPECT_EQ(1u, Sent("/vxsapi/event/GetChnAlarmState"));
    EXPECT_EQ(0u, Sent(kChnState));

    auto ptIn = Cleared<TNetAlarmInList>();
    CaptureStdout();
    // On a camera session this call logs its begin line but no end line, and it does not use the
    // recorder's path.
    const int nRet = NET_GetChnAlarmInCfg(dwHandle, 7, "1", ptIn.get());
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nRet);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetChnAlarmInCfg] begin, dwHandle="));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetChnAlarmInCfg] end")));
    EXPECT_EQ(0u, Sent(kChnInGet));
    // The list was zeroed beforehand, so a count above 0 shows that the camera's answer did reach
    // it.
    EXPECT_GT(ptIn->nNum, 0);
}

TEST_F(AlarmRecorder, NoCredentialReachesTheLog)
{
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Raises the output level so that the building of requests is logged too, which is where
    // credentials could show up.
    pt->nStdoutLevel = 6;
    const u32 dwHandle = Login();
    auto ptCfg = Cleared<TNetAlarmLinkCfg>();
    ptCfg->tAlmSrc = Source("nvr", NET_ALMSRC_ALARMIN, 1);
    ptCfg->nAlarmLinkPtzNum = 1;
    ptCfg->atLinkPtz[0] = {1, NET_ALARMLINK_PTZ_PRESET, 1};
    ptCfg->eSoundSelect = NET_SOUND_DEFAULT;
    // Starts after the login, so the checks below cover the output of the two calls and not that
    // of the login itself.
    CaptureStdout();
    const int nSet = NET_SetAlarmLinkCfg(dwHandle, *ptCfg);
    // Makes the recorder close the connection after the head of its next state answer, once. The
    // log is thus checked for a failed call as well as for a successful one.
    const bool bMisbehave = s_pRec->Misbehave(kNvrState, "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    auto ptList = Cleared<TNetAlarmStateList>();
    const int nState = NET_GetNvrAlarmState(dwHandle, ptList.get());
    const std::string strLog = GetCapturedStdout();
    ASSERT_TRUE(bMisbehave);
    EXPECT_EQ(NET_OK, nSet);
    EXPECT_NE(NET_OK, nState);
    // This line and the next prove that both calls were logged in detail. Without them the checks
    // for missing text would also pass on an empty log.
    EXPECT_THAT(strLog, HasSubstr("[CgiSysMgr::BuildXml]"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetNvrAlarmState] end, nRet="));
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
    EXPECT_THAT(strLog, Not(HasSubstr("<password>")));
    // Written without the opening bracket, so it matches opening and closing tags alike, with or
    // without a namespace prefix.
    EXPECT_THAT(strLog, Not(HasSubstr("authenticationid>")));
}

} // namespace
