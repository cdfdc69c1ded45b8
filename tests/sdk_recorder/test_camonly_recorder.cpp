// The camera-only calls against the demo recorder and its camera mode: one row per call, refused on a
// recorder session before anything is sent, and on a camera session the camera's own request and result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "netsdk.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// One camera-only call, reduced to a function that needs nothing but the handle. Two tests run the
// same rows, once on a recorder session and once on a camera session. The name is more than a
// label: the tests look for it in brackets in the SDK's log, so it must be spelled as the call
// logs itself.
struct TDoorRow {
    const char *pszName;
    std::function<int(u32)> fnCall;
};

// Returns a zeroed record by value, so it can be passed straight into a call. T has to be a plain
// record without members that a bytewise fill would destroy.
template <class T>
T Zeroed()
{
    T t;
    memset(&t, 0, sizeof(t));
    return t;
}

// The table is built on first use and then shared by reference. Every row must succeed on the
// camera as it stands, so a setter whose record carries a mode or event text fills that in first,
// while the other records go out zeroed.
const std::vector<TDoorRow> &DoorRows()
{
    static const std::vector<TDoorRow> s_vRows = {
        {"NET_GetBasicPos", [](u32 h) { auto t = Zeroed<_TNetBasicPosInfo>(); return NET_GetBasicPos(h, &t); }},
        {"NET_GetPtzBase", [](u32 h) { auto t = Zeroed<_TNetPtzBase>(); return NET_GetPtzBase(h, &t); }},
        {"NET_SetPtzBase", [](u32 h) { return NET_SetPtzBase(h, Zeroed<_TNetPtzBase>()); }},
        {"NET_GetPtzMainTain", [](u32 h) { auto t = Zeroed<_TNetPtzMainTain>(); return NET_GetPtzMainTain(h, &t); }},
        {"NET_SetPtzMainTain", [](u32 h) { return NET_SetPtzMainTain(h, Zeroed<_TNetPtzMainTain>()); }},
        {"NET_SetPtzRefactory", [](u32 h) { return NET_SetPtzRefactory(h); }},
        {"NET_GetPtzWatchOn", [](u32 h) { auto t = Zeroed<_TNetPtzWatchOn>(); return NET_GetPtzWatchOn(h, &t); }},
        {"NET_SetPtzWatchOn",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzWatchOn>();
             strcpy(t.achMode, "preset");
             return NET_SetPtzWatchOn(h, t);
         }},
        {"NET_GetPtzLimit", [](u32 h) { auto t = Zeroed<_TNetPtzLimit>(); return NET_GetPtzLimit(h, &t); }},
        {"NET_SetPtzLimit",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzLimit>();
             strcpy(t.achPtzEvent, "manuallimitswitch_set");
             return NET_SetPtzLimit(h, t);
         }},
        {"NET_GetPtzTimeTask",
         [](u32 h) {
             auto t = Zeroed<_TNetTimeTask>();
             _TNetTimeTaskList atList[7];
             // Seven places are the least that give each weekday one entry, which makes this the
             // smallest table the call fills.
             memset(atList, 0, sizeof(atList));
             char achOpt[NET_PTZ_TIMETASK_MODEOPT_LEN];
             int32_t nLen = 0;
             return NET_GetPtzTimeTask(h, &t, atList, 7, 0, achOpt, &nLen);
         }},
        {"NET_SetPtzTimeTask", [](u32 h) { return NET_SetPtzTimeTask(h, Zeroed<_TNetTimeTask>(), nullptr, 0, 0); }},
        {"NET_GetPtzRatio", [](u32 h) { auto t = Zeroed<_TNetPtzRatio>(); return NET_GetPtzRatio(h, &t); }},
        {"NET_SetPtzRatio",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzRatio>();
             strcpy(t.achPtzEvent, "zoomratio_set");
             return NET_SetPtzRatio(h, t);
         }},
        {"NET_SetPtzMerlonPTZAngle",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzMerlonPtzAngle>();
             strcpy(t.achPtzEvent, "merlon_set_ptzangle");
             return NET_SetPtzMerlonPTZAngle(h, t);
         }},
        {"NET_SetPtzMerlonPTMove",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzMerlonPtMove>();
             strcpy(t.achPtzEvent, "merlon_set_ptmove");
             return NET_SetPtzMerlonPTMove(h, t);
         }},
        {"NET_GetPtzDevCheckRlt",
         [](u32 h) { auto t = Zeroed<_TNetPtzDevCheckRlt>(); return NET_GetPtzDevCheckRlt(h, &t); }},
        {"NET_SetPtzDeviationCheck", [](u32 h) { return NET_SetPtzDeviationCheck(h); }},
        {"NET_GetPtzPatternsInfo",
         [](u32 h) { auto t = Zeroed<_TNetPtzPatternsInfo>(); return NET_GetPtzPatternsInfo(h, &t); }},
        {"NET_SetPtzPatternEvt",
         [](u32 h) {
             auto t = Zeroed<_TNetPtzPatternEvt>();
             strcpy(t.achPtzEvent, "syncscan_preview");
             return NET_SetPtzPatternEvt(h, t);
         }},
        {"NET_GetPtzHVangle", [](u32 h) { auto t = Zeroed<_TNetPtzHVangle>(); return NET_GetPtzHVangle(h, &t); }},
        {"NET_GetAssTeleZoomInfo",
         [](u32 h) { auto t = Zeroed<_TNetTeleZoomParam>(); return NET_GetAssTeleZoomInfo(h, &t); }},
        {"NET_SetAssTeleZoomInfo", [](u32 h) { return NET_SetAssTeleZoomInfo(h, Zeroed<_TNetTeleZoomParam>()); }},
        {"NET_RecDownloadPrepare", [](u32 h) { return NET_RecDownloadPrepare(h); }},
        {"NET_GetRecScheduleCfg",
         [](u32 h) { auto t = Zeroed<TNetRecScheduleCfg>(); return NET_GetRecScheduleCfg(h, &t); }},
    };
    return s_vRows;
}

class CamOnlyRecorder : public CSdkCallSuite {
protected:
    u32 CameraSession()
    {
        // The kind has to change before the login, so that the session is opened on a device that
        // already presents itself as a camera. EXPECT is used because an ASSERT cannot return from
        // a function that yields a value.
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
};

TEST_F(CamOnlyRecorder, EveryDoorRefusesARecorderSession)
{
    const u32 dwHandle = Login();
    // Pins the size of the table, so a row that is added or dropped has to be reflected here.
    ASSERT_EQ(25u, DoorRows().size());
    for (const TDoorRow &r : DoorRows()) {
        ASSERT_TRUE(s_pRec->ClearLog());
        CaptureStdout();
        // Only the call runs while stdout is captured; the checks wait until the capture is over,
        // so their messages are not swallowed.
        const int nRet = r.fnCall(dwHandle);
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, nRet) << r.pszName;
        EXPECT_THAT(strLog, HasSubstr(std::string("[") + r.pszName + "] begin, dwHandle=" + std::to_string(dwHandle)))
            << r.pszName;
        // The refusal leaves a begin line without an end line, and the empty request list below
        // shows that it was decided inside the SDK.
        EXPECT_THAT(strLog, Not(HasSubstr("] end"))) << r.pszName;
        EXPECT_TRUE(s_pRec->Requests().empty()) << r.pszName;
    }
    // the schedule's record is checked first, the time task's header only on a camera
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecScheduleCfg(dwHandle, nullptr));
    // Every pointer is null, yet the answer names the kind of session, so that check comes first.
    // The same arguments on a camera session give the parameter error in the next test.
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, NET_GetPtzTimeTask(dwHandle, nullptr, nullptr, 0, 0, nullptr, nullptr));
    // No session has this number. The record is null as well, so the handle is evidently looked at
    // before the record.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetPtzBase(dwHandle + 1000, nullptr));
}

TEST_F(CamOnlyRecorder, EveryDoorSendsTheCamerasRequest)
{
    const u32 dwHandle = CameraSession();
    // Must match the whole request line: a method, one path without blanks, and the HTTP version.
    // A path with a stray blank in it would fail.
    const std::regex reLine("(GET|POST) [^ ]+ HTTP/1\\.1");
    for (const TDoorRow &r : DoorRows()) {
        ASSERT_TRUE(s_pRec->ClearLog());
        CaptureStdout();
        const int nRet = r.fnCall(dwHandle);
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(NET_OK, nRet) << r.pszName;
        const std::vector<nlohmann::json> tReqs = s_pRec->Requests();
        ASSERT_FALSE(tReqs.empty()) << r.pszName;
        // A call may send more than one request, so each of them is checked and not just the
        // first.
        for (const nlohmann::json &tReq : tReqs) {
            const std::string strLine = tReq["request_line"];
            EXPECT_TRUE(std::regex_match(strLine, reLine)) << r.pszName << ": " << strLine;
            EXPECT_THAT(strLine, Not(HasSubstr("/nvrcgi/"))) << r.pszName;
        }
        // These calls log no end line even when they succeed, so its absence in the refusal test
        // does not by itself tell a refusal from a success.
        EXPECT_THAT(strLog, Not(HasSubstr(std::string("[") + r.pszName + "] end"))) << r.pszName;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPtzTimeTask(dwHandle, nullptr, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecScheduleCfg(dwHandle, nullptr));
}

TEST_F(CamOnlyRecorder, ScheduleStreamPacking)
{
    const u32 dwHandle = CameraSession();
    // The tag is compared with regard to case: only "es" gives 2, while "ES" falls back to 1 just
    // as "ps" does.
    for (const auto &tRow : {std::make_pair("es", 2u), std::make_pair("ps", 1u), std::make_pair("ES", 1u)}) {
        ASSERT_TRUE(s_pRec->SetState({{"camera", {{"recschedule", {{"esps", tRow.first}}}}}}));
        TNetRecScheduleCfg tCfg = Zeroed<TNetRecScheduleCfg>();
        ASSERT_EQ(NET_OK, NET_GetRecScheduleCfg(dwHandle, &tCfg)) << tRow.first;
        EXPECT_EQ(tRow.second, tCfg.eStreamPackType) << tRow.first;
    }
}

TEST_F(CamOnlyRecorder, TimeTasksFillWholeWeekdaysOnly)
{
    const u32 dwHandle = CameraSession();
    _TNetTimeTaskList atList[14];
    // The call shares the places out evenly over seven days. 14 gives two entries per day, while 6
    // gives not even one, so no entry is filled and the call still succeeds.
    for (s32 nNum : {14, 6}) {
        // The fill makes clearing visible: an entry the call did not touch would read 0x5A and not
        // 0.
        memset(atList, 0x5A, sizeof(atList));
        _TNetTimeTask tTask = Zeroed<_TNetTimeTask>();
        char achOpt[NET_PTZ_TIMETASK_MODEOPT_LEN];
        int32_t nLen = -1;
        ASSERT_EQ(NET_OK, NET_GetPtzTimeTask(dwHandle, &tTask, atList, nNum, 0, achOpt, &nLen)) << nNum;
        if (nNum == 14) {
            // two entries of each of the seven days, in the camera's order
            for (int i = 0; i < 14; i++) {
                // i - i % 2 is the first entry of the same day, so slots are compared within a
                // pair. Entry 5 must be one slot after entry 4, and entry 4 is compared with
                // itself, giving 0.
                EXPECT_EQ(i % 2, atList[i].bySlot - atList[i - i % 2].bySlot) << i;
                if (i >= 2) {
                    // Two places back is the same slot of the day before, so this catches a day
                    // that fills more than its two places.
                    EXPECT_NE(atList[i - 2].byDay, atList[i].byDay) << i;
                }
            }
            // The length reported leaves out the closing zero. It started at -1, so the call has
            // to have written it.
            EXPECT_EQ(static_cast<int32_t>(strlen(achOpt)), nLen);
        } else {
            for (int i = 0; i < 6; i++) {
                EXPECT_EQ(0, atList[i].byDay) << i;  // cleared, not filled
            }
        }
    }
    // no place for the mode's tag, nor for its length: the call still reads the table
    _TNetTimeTask tTask = Zeroed<_TNetTimeTask>();
    EXPECT_EQ(NET_OK, NET_GetPtzTimeTask(dwHandle, &tTask, atList, 14, 0, nullptr, nullptr));
}

}  // namespace
