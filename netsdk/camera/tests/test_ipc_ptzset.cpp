// PTZ settings, timed tasks, tele-zoom assistance and picture settings of a camera against the
// demo recorder in camera mode: the documents each write sends, what each read makes of
// well-formed and malformed answers, and what the demo camera keeps between a write and a read.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipcimage.h"
#include "camera/ipcptz.h"
#include "camera_recsim_fixture.h"

namespace {

class CameraPtzSettings : public CCameraRecSimTest {
protected:
    static std::string Child(const char *pszName, const std::string &strValue, const std::string &strIndent = "\t\t")
    {
        if (strValue.empty()) {
            return strIndent + "<" + pszName + "/>\n";
        }
        return strIndent + "<" + pszName + ">" + strValue + "</" + pszName + ">\n";
    }

    static std::string Doc(const std::string &strName, const std::string &strChildren)
    {
        return Open(strName) + strChildren + "\t</" + strName + ">\n";
    }

    // The one request of the last call: its line, and a body length that its head states.
    static nlohmann::json One(const std::string &strRequestLine)
    {
        const auto vReqs = Take();
        EXPECT_EQ(1u, vReqs.size());
        if (vReqs.size() != 1) {
            return nlohmann::json::object();
        }
        EXPECT_EQ(strRequestLine, vReqs[0]["request_line"]);
        if (strRequestLine.compare(0, 5, "POST ") == 0) {
            EXPECT_EQ(std::to_string(vReqs[0]["length"].get<int>()), Header(vReqs[0], "Content-Length"));
        }
        return vReqs[0];
    }

    template <typename T>
    static T Filled(int nByte = 0x5A)
    {
        T t;
        memset(&t, nByte, sizeof(t));
        return t;
    }
};

// ---------------------------------------------------------------- PTZ settings

TEST_F(CameraPtzSettings, WritesSendTheirDocumentAndReadsGetItBack)
{
    const TNetHandleInfo tHandle = Login();
    Take();

    _TNetPtzBase tBase = Filled<_TNetPtzBase>();
    SafeStrncpy(tBase.achPtzVersion, "V2 <b>", sizeof(tBase.achPtzVersion));
    tBase.wScanRate = 65535;
    tBase.bEnableDepth = 1;
    ASSERT_EQ(NET_OK, IPC_SetPtzBase(tHandle, tBase));
    EXPECT_EQ(Doc("ptzbaseinfo", Child("ptzversion", "V2 &lt;b&gt;") + Child("scanrate", "65535") +
                                     Child("enabledepth", "1")),
              Param(One("POST //vxsapi//video//ptz//base HTTP/1.1")));

    // The maintenance write goes where the maintenance read reads.
    _TNetPtzMainTain tMain = Filled<_TNetPtzMainTain>();
    SafeStrncpy(tMain.achOutageMemory, "preset", sizeof(tMain.achOutageMemory));
    tMain.wOutageTime = 90;
    tMain.wPreset = 7;
    tMain.bEnableOutage = 0;
    ASSERT_EQ(NET_OK, IPC_SetPtzMainTain(tHandle, tMain));
    EXPECT_EQ(Doc("ptzweihuinfo", Child("outagememery", "preset") + Child("outagetime", "90") +
                                      Child("preset", "7") + Child("enableoutage", "0")),
              Param(One("POST //vxsapi//video//ptz//maintain HTTP/1.1")));

    _TNetPtzWatchOn tWatch = Filled<_TNetPtzWatchOn>();
    SafeStrncpy(tWatch.achMode, "pathcruise", sizeof(tWatch.achMode));
    tWatch.bEnable = 1;
    tWatch.dwWaitTime = 4000000000u;
    tWatch.byPathCruise = 4;
    ASSERT_EQ(NET_OK, IPC_SetPtzWatchOn(tHandle, tWatch));
    One("POST //vxsapi//video//ptz//watchon HTTP/1.1");

    // The demo camera keeps what was written and answers with words for the flags.
    _TNetPtzBase tBaseRead = Filled<_TNetPtzBase>();
    ASSERT_EQ(NET_OK, IPC_GetPtzBase(tHandle, &tBaseRead));
    EXPECT_EQ("", One("GET //vxsapi//video//ptz//base HTTP/1.1").value("body", std::string("-")));
    EXPECT_STREQ("V2 <b>", tBaseRead.achPtzVersion);
    EXPECT_EQ(65535, tBaseRead.wScanRate);
    EXPECT_EQ(1u, tBaseRead.bEnableDepth);

    _TNetPtzMainTain tMainRead = Filled<_TNetPtzMainTain>();
    ASSERT_EQ(NET_OK, IPC_GetPtzMainTain(tHandle, &tMainRead));
    One("GET //vxsapi//video//ptz//maintain HTTP/1.1");
    EXPECT_EQ(0u, tMainRead.bEnableOutage);
    EXPECT_STREQ("preset", tMainRead.achOutageMemory);
    EXPECT_EQ(90, tMainRead.wOutageTime);
    EXPECT_EQ(7, tMainRead.wPreset);

    _TNetPtzWatchOn tWatchRead = Filled<_TNetPtzWatchOn>();
    ASSERT_EQ(NET_OK, IPC_GetPtzWatchOn(tHandle, &tWatchRead));
    One("GET //vxsapi//video//ptz//watchon HTTP/1.1");
    EXPECT_EQ(1u, tWatchRead.bEnable);
    EXPECT_STREQ("pathcruise", tWatchRead.achMode);
    EXPECT_EQ(4000000000u, tWatchRead.dwWaitTime);
    EXPECT_EQ(4, tWatchRead.byPathCruise);
    EXPECT_EQ(3, tWatchRead.wPreset);   // not written: the camera's own
    EXPECT_EQ(2, tWatchRead.bySyncScan);
}

TEST_F(CameraPtzSettings, WatchOnModeChoosesTheChildren)
{
    const TNetHandleInfo tHandle = Login();
    const std::string strWait = Child("waittime", "30");
    const struct {
        const char *pszMode;
        std::string strAfterEnable;
    } atCase[] = {
        {"preset", Child("mode", "preset") + strWait + Child("preset", "513")},
        {"pathcruise", Child("mode", "pathcruise") + strWait + Child("pathcruise", "6")},
        {"syncscan", Child("mode", "syncscan") + Child("syncscan", "9") + Child("pathcruise", "6")},
        {"hscan", Child("mode", "hscan") + strWait},
        {"vscan", Child("mode", "vscan") + strWait},
        {"framescan", Child("mode", "framescan") + strWait},
        {"randscan", Child("mode", "randscan") + strWait},
        {"fullviewscan", Child("mode", "fullviewscan") + strWait},
        {"Preset", ""},  // compared with case
        {"scan", ""},
        {"", ""},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszMode);
        _TNetPtzWatchOn tWatch = Filled<_TNetPtzWatchOn>();
        SafeStrncpy(tWatch.achMode, t.pszMode, sizeof(tWatch.achMode));
        tWatch.bEnable = 2;
        tWatch.dwWaitTime = 30;
        tWatch.wPreset = 513;
        tWatch.byPathCruise = 6;
        tWatch.bySyncScan = 9;
        Take();
        ASSERT_EQ(NET_OK, IPC_SetPtzWatchOn(tHandle, tWatch));
        EXPECT_EQ(Doc("watchoninfo", Child("enable", "2") + t.strAfterEnable),
                  Param(One("POST //vxsapi//video//ptz//watchon HTTP/1.1")));
    }
    // A mode without its terminator is cut to its field less one and matches no mode.
    _TNetPtzWatchOn tFull = Filled<_TNetPtzWatchOn>(0);
    memset(tFull.achMode, 'p', sizeof(tFull.achMode));
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPtzWatchOn(tHandle, tFull));
    EXPECT_EQ(Doc("watchoninfo", Child("enable", "0")), Param(One("POST //vxsapi//video//ptz//watchon HTTP/1.1")));
}

TEST_F(CameraPtzSettings, ReadsOfMalformedAnswers)
{
    const TNetHandleInfo tHandle = Login();
    const char kBase[] = "/vxsapi/video/ptz/base";
    const struct {
        std::string strAnswer;
        s32 nRet;
        const char *pszVersion; // null: the record is left as it was
        u16 wScanRate;
        u32 bEnableDepth;
    } atCase[] = {
        {"<ptzbaseinfo><enabledepth>true</enabledepth></ptzbaseinfo>", NET_OK, "", 0x5A5A, 1},
        {"<ptzbaseinfo><enabledepth>TRUE</enabledepth><scanrate>12</scanrate></ptzbaseinfo>", NET_OK, "", 12, 1},
        {"<ptzbaseinfo><enabledepth>1</enabledepth></ptzbaseinfo>", NET_OK, "", 0x5A5A, 0},
        {"<ptzbaseinfo><ptzversion>" + std::string(40, 'v') + "</ptzversion></ptzbaseinfo>", NET_OK,
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv", 0x5A5A, 0},
        {"<ptzbaseinfo><scanrate>70000</scanrate></ptzbaseinfo>", NET_OK, "", 70000 & 0xFFFF, 0},
        {"<otherinfo><enabledepth>true</enabledepth></otherinfo>", ERR_NET_PARSE_FAILED, nullptr, 0, 0},
        {"<ptzbaseinfo><enabledepth>true</enable", ERR_NET_PARSE_FAILED, nullptr, 0, 0},
        {"", ERR_NET_PARSE_FAILED, nullptr, 0, 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strAnswer);
        AnswerOnce(kBase, t.strAnswer);
        _TNetPtzBase tBase = Filled<_TNetPtzBase>();
        ASSERT_EQ(t.nRet, IPC_GetPtzBase(tHandle, &tBase));
        if (t.pszVersion == nullptr) {
            const _TNetPtzBase tUntouched = Filled<_TNetPtzBase>();
            EXPECT_EQ(0, memcmp(&tUntouched, &tBase, sizeof(tBase)));
            continue;
        }
        EXPECT_STREQ(t.pszVersion, tBase.achPtzVersion);
        EXPECT_EQ(t.wScanRate, tBase.wScanRate);
        EXPECT_EQ(t.bEnableDepth, tBase.bEnableDepth);
    }

    // A watch-on mode of 20 characters keeps 15; a missing flag reads as 0.
    AnswerOnce("/vxsapi/video/ptz/watchon", "<watchoninfo><mode>" + std::string(20, 'm') + "</mode></watchoninfo>");
    _TNetPtzWatchOn tWatch = Filled<_TNetPtzWatchOn>();
    ASSERT_EQ(NET_OK, IPC_GetPtzWatchOn(tHandle, &tWatch));
    EXPECT_EQ(std::string(15, 'm'), tWatch.achMode);
    EXPECT_EQ(0u, tWatch.bEnable);
    EXPECT_EQ(0, tWatch.byPathCruise);

    // Each read asks for its own element: another setting's document is not taken for it.
    for (const char *pszPath : {"/vxsapi/video/ptz/maintain", "/vxsapi/video/ptz/watchon", "/vxsapi/video/ptz/limit"}) {
        SCOPED_TRACE(pszPath);
        AnswerOnce(pszPath, "<ptzbaseinfo><enabledepth>true</enabledepth></ptzbaseinfo>");
    }
    _TNetPtzMainTain tMain = Filled<_TNetPtzMainTain>();
    _TNetPtzLimit tLimit = Filled<_TNetPtzLimit>();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPtzMainTain(tHandle, &tMain));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPtzWatchOn(tHandle, &tWatch));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPtzLimit(tHandle, &tLimit));
}

TEST_F(CameraPtzSettings, LimitSwitchEvents)
{
    const TNetHandleInfo tHandle = Login();
    const struct {
        const char *pszEvent;
        u32 bKeyLimit;
        u32 bScanLimit;
        std::string strAfterEvent;
    } atCase[] = {
        {"manuallimitswitch_set", 1, 0, Child("mode", "open")},
        {"manuallimitswitch_set", 2, 1, Child("mode", "close")},  // only 1 opens
        {"scanlimitswitch_set", 0, 1, Child("mode", "open")},
        {"scanlimitswitch_set", 1, 0, Child("mode", "close")},
        {"Scanlimitswitch_set", 1, 1, ""},
        {"", 1, 1, ""},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(std::string(t.pszEvent) + " " + std::to_string(t.bKeyLimit));
        _TNetPtzLimit tLimit = Filled<_TNetPtzLimit>(0);
        SafeStrncpy(tLimit.achPtzEvent, t.pszEvent, sizeof(tLimit.achPtzEvent));
        tLimit.bKeyLimit = t.bKeyLimit;
        tLimit.bScanLimit = t.bScanLimit;
        Take();
        ASSERT_EQ(NET_OK, IPC_SetPtzLimit(tHandle, tLimit));
        EXPECT_EQ(Doc("ptzparam", Child("ptzevent", t.pszEvent) + t.strAfterEvent),
                  Param(One("POST //vxsapi//video//ptz HTTP/1.1")));
    }
    // The switches written last (manual open, scan closed) are read back; the read leaves the keyword.
    _TNetPtzLimit tLimit = Filled<_TNetPtzLimit>(0);
    SafeStrncpy(tLimit.achPtzEvent, "manuallimitswitch_set", sizeof(tLimit.achPtzEvent));
    tLimit.bKeyLimit = 1;
    ASSERT_EQ(NET_OK, IPC_SetPtzLimit(tHandle, tLimit));
    _TNetPtzLimit tRead = Filled<_TNetPtzLimit>();
    ASSERT_EQ(NET_OK, IPC_GetPtzLimit(tHandle, &tRead));
    EXPECT_EQ(1u, tRead.bKeyLimit);
    EXPECT_EQ(0u, tRead.bScanLimit);
    EXPECT_EQ(0x5A, static_cast<u8>(tRead.achPtzEvent[0]));
}

TEST_F(CameraPtzSettings, ZoomRatio)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    _TNetPtzRatio tRatio = Filled<_TNetPtzRatio>();
    ASSERT_EQ(NET_OK, IPC_GetPtzRatio(tHandle, &tRatio));
    // No blank ends the path.
    One("GET //vxsapi//video//ptz//zoomratio HTTP/1.1");
    EXPECT_EQ(12, tRatio.nZoomRatio);
    EXPECT_EQ(1, tRatio.anZoomRatioAttr[0]);
    EXPECT_EQ(30, tRatio.anZoomRatioAttr[1]);
    EXPECT_STREQ("", tRatio.achPtzEvent);

    const char kPath[] = "/vxsapi/video/ptz/zoomratio";
    const struct {
        std::string strAnswer;
        s32 anExpect[3];
    } atCase[] = {
        {"<ptzzoomratioinfo><zoomratio max=\"30\" min=\"1\">7</zoomratio></ptzzoomratioinfo>", {7, 30, 1}},
        {"<ptzzoomratioinfo><zoomratio a=\"-4\">4294967295</zoomratio></ptzzoomratioinfo>", {-1, -4, 0}},
        {"<ptzzoomratioinfo><zoomratio a=\"1\" b=\"2\" c=\"3\"/></ptzzoomratioinfo>", {0, 1, 2}},
        {"<ptzzoomratioinfo/>", {0, 0, 0}},
        {"<zoominfo><zoomratio a=\"5\">5</zoomratio></zoominfo>", {0, 0, 0}},  // zeros, not an error
        {"<ptzzoomratioinfo><zoomratio", {0, 0, 0}},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strAnswer);
        AnswerOnce(kPath, t.strAnswer);
        tRatio = Filled<_TNetPtzRatio>();
        ASSERT_EQ(NET_OK, IPC_GetPtzRatio(tHandle, &tRatio));
        EXPECT_EQ(t.anExpect[0], tRatio.nZoomRatio);
        EXPECT_EQ(t.anExpect[1], tRatio.anZoomRatioAttr[0]);
        EXPECT_EQ(t.anExpect[2], tRatio.anZoomRatioAttr[1]);
        EXPECT_STREQ("", tRatio.achPtzEvent);
    }

    // The write is a PTZ event; the ratio is signed on the wire.
    tRatio = Filled<_TNetPtzRatio>(0);
    tRatio.nZoomRatio = static_cast<s32>(4294967295u);
    SafeStrncpy(tRatio.achPtzEvent, "zoomratio_set", sizeof(tRatio.achPtzEvent));
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPtzRatio(tHandle, tRatio));
    EXPECT_EQ(Doc("ptzparam", Child("ptzevent", "zoomratio_set") + Child("zoomratio", "-1")),
              Param(One("POST //vxsapi//video//ptz HTTP/1.1")));
    // A keyword without its terminator is cut to the field less one, without reading past it.
    memset(tRatio.achPtzEvent, 'z', sizeof(tRatio.achPtzEvent));
    tRatio.nZoomRatio = 20;
    ASSERT_EQ(NET_OK, IPC_SetPtzRatio(tHandle, tRatio));
    EXPECT_EQ(Doc("ptzparam", Child("ptzevent", std::string(31, 'z')) + Child("zoomratio", "20")),
              Param(One("POST //vxsapi//video//ptz HTTP/1.1")));
    ASSERT_EQ(NET_OK, IPC_GetPtzRatio(tHandle, &tRatio));
    EXPECT_EQ(20, tRatio.nZoomRatio);
}

TEST_F(CameraPtzSettings, FailuresLeaveTheRecordAndTheBuffers)
{
    const TNetHandleInfo tHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzBase(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzMainTain(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzWatchOn(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzLimit(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzRatio(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAssTeleZoomInfo(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetIspCfg(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetIspInfraredCfg(tHandle, nullptr));
    Take();

    // The camera's refusal reaches the caller, and a read keeps the record.
    CodeOnce("/vxsapi/video/ptz/zoomratio", 210);
    _TNetPtzRatio tRatio = Filled<_TNetPtzRatio>();
    EXPECT_EQ(210, IPC_GetPtzRatio(tHandle, &tRatio));
    EXPECT_EQ(0x5A5A5A5A, tRatio.nZoomRatio);
    CodeOnce("/vxsapi/video/ptz/base", 210);
    EXPECT_EQ(210, IPC_SetPtzBase(tHandle, Filled<_TNetPtzBase>(0)));
    EXPECT_EQ(2u, Take().size());

    // A credential without its root builds nothing.
    TNetHandleInfo tBad = tHandle;
    strcpy(tBad.szAuthInfo, "<authenticationinfo/>");
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetPtzBase(tBad, Filled<_TNetPtzBase>(0)));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetPtzLimit(tBad, Filled<_TNetPtzLimit>(0)));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetAssTeleZoomInfo(tBad, Filled<_TNetTeleZoomParam>(0)));
    TNetIspCfg tIsp = Filled<TNetIspCfg>();
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_GetIspCfg(tBad, &tIsp));
    EXPECT_TRUE(Take().empty());

    {
        CPoolDrain cDrain(MEMTYPE_1K, 0);
        _TNetPtzWatchOn tWatch = Filled<_TNetPtzWatchOn>();
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_GetPtzWatchOn(tHandle, &tWatch));
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_SetPtzRatio(tHandle, Filled<_TNetPtzRatio>(0)));
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_SetIspCfg(tHandle, Filled<TNetIspCfg>(0)));
        // The infrared write takes a 4 KB buffer, not a 1 KB one.
        EXPECT_EQ(NET_OK, IPC_SetIspInfraredCfg(tHandle, Filled<TNetIspInfraredCfg>(0)));
    }
    {
        CPoolDrain cDrain(MEMTYPE_4K, 0);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_SetIspInfraredCfg(tHandle, Filled<TNetIspInfraredCfg>(0)));
    }
}

// ---------------------------------------------------------------- timed tasks

class CameraPtzTimeTask : public CameraPtzSettings {
protected:
    static std::vector<_TNetTimeTaskList> List(size_t nNum)
    {
        std::vector<_TNetTimeTaskList> v(nNum);
        memset(v.data(), 0x5A, sizeof(_TNetTimeTaskList) * nNum);
        return v;
    }

    static bool Cleared(const _TNetTimeTaskList &t)
    {
        const _TNetTimeTaskList tZero{};
        return memcmp(&t, &tZero, sizeof(t)) == 0;
    }

    // A table answer: for each week its "time" elements as given, under the week's attribute text.
    static std::string Answer(const std::string &strHead, const std::vector<std::string> &vWeeks)
    {
        std::string str = "<timetaskinfo>" + strHead + "<timeList>";
        for (size_t w = 0; w < vWeeks.size(); w++) {
            str += "<week index=\"" + std::to_string(w + 1) + "\">" + vWeeks[w] + "</week>";
        }
        return str + "</timeList></timetaskinfo>";
    }

    static std::string Span(int nIndex, const std::string &strEnable, const std::string &strMode = "preset",
                            int nPreset = 1)
    {
        return "<time index=\"" + std::to_string(nIndex) + "\"><enable>" + strEnable +
               "</enable><starttime>01:00</starttime><endtime>02:00</endtime><mode kind=\"" + strMode + "\">" +
               strMode + "</mode><preset>" + std::to_string(nPreset) + "</preset></time>";
    }
};

TEST_F(CameraPtzTimeTask, ReadFillsDayBlocks)
{
    const TNetHandleInfo tHandle = Login();
    const char kOpt[] = "<mode opt=\"preset,pathcruise,syncscan,hscan\" >";
    const struct {
        s32 nNum;
        int k;
    } atCase[] = {{14, 2}, {10, 1}, {20, 2}, {6, 0}, {0, 0}};
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.nNum);
        std::vector<_TNetTimeTaskList> v = List(static_cast<size_t>(t.nNum));
        _TNetTimeTask tTask = Filled<_TNetTimeTask>();
        char achOpt[NET_PTZ_TIMETASK_MODEOPT_LEN];
        memset(achOpt, 'x', sizeof(achOpt));
        s32 nOptLen = -1;
        Take();
        ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), t.nNum, achOpt, &nOptLen));
        One("GET //vxsapi//video//ptz//timetask HTTP/1.1");
        EXPECT_EQ(1u, tTask.bEnable);
        EXPECT_EQ(15u, tTask.dwWaitTime);
        EXPECT_EQ(t.k == 0 ? std::string() : std::string(kOpt), achOpt);
        EXPECT_EQ(static_cast<s32>(strlen(achOpt)), nOptLen);
        for (int d = 0; d < 7; d++) {
            for (int j = 0; j < t.k; j++) {
                SCOPED_TRACE(std::to_string(d) + "." + std::to_string(j));
                const _TNetTimeTaskList &e = v[static_cast<size_t>(d * t.k + j)];
                EXPECT_EQ(d + 1, e.byDay);
                EXPECT_EQ(j + 1, e.bySlot);
                EXPECT_EQ(j == 0 ? 1u : 0u, e.bEnable);
                EXPECT_STREQ(j == 0 ? "08:00:00" : "12:00:00", e.achStartTime);
                EXPECT_STREQ(j == 0 ? "preset" : "syncscan", e.achMode);
                EXPECT_EQ(j == 0 ? d + 1 : 0, e.wPreset);
                EXPECT_EQ(j == 0 ? 0 : 3, e.bySyncScan);
                // The record's own copy of the tag is cut to its field.
                EXPECT_EQ(std::string(kOpt).substr(0, 31), e.achModeOpt);
            }
        }
        // The entries past the seven blocks are cleared.
        for (size_t i = static_cast<size_t>(7 * t.k); i < v.size(); i++) {
            EXPECT_TRUE(Cleared(v[i])) << "entry " << i;
        }
    }
}

TEST_F(CameraPtzTimeTask, ReadOfAnswersOfEveryShape)
{
    const TNetHandleInfo tHandle = Login();
    const char kPath[] = "/vxsapi/video/ptz/timetask";
    const std::string strTrue = "<enable>true</enable><waittime>9</waittime>";

    // A span's switch is a number, the table's a word.
    AnswerOnce(kPath, Answer(strTrue, {Span(1, "true") + Span(2, "1")}));
    std::vector<_TNetTimeTaskList> v = List(14);
    _TNetTimeTask tTask = Filled<_TNetTimeTask>();
    char achOpt[NET_PTZ_TIMETASK_MODEOPT_LEN] = "old";
    s32 nOptLen = 99;
    ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 14, achOpt, &nOptLen));
    EXPECT_EQ(1u, tTask.bEnable);
    EXPECT_EQ(9u, tTask.dwWaitTime);
    EXPECT_EQ(0u, v[0].bEnable);
    EXPECT_EQ(1u, v[1].bEnable);
    EXPECT_STREQ("<mode kind=\"preset\" >", achOpt);
    EXPECT_EQ(21, nOptLen);
    // One week only: the other six blocks stay cleared.
    for (size_t i = 2; i < 14; i++) {
        EXPECT_TRUE(Cleared(v[i])) << "entry " << i;
    }

    AnswerOnce(kPath, Answer("<enable>1</enable>", {"", Span(1, "1") + Span(2, "1") + Span(3, "1", "hscan", 7)}));
    v = List(14);
    ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 14, achOpt, &nOptLen));
    EXPECT_EQ(0u, tTask.bEnable);  // "1" is no word
    EXPECT_EQ(0u, tTask.dwWaitTime);
    EXPECT_TRUE(Cleared(v[0]) && Cleared(v[1]));
    // Three spans for two places: the first two.
    EXPECT_EQ(2, v[2].byDay);
    EXPECT_EQ(2, v[3].bySlot);
    EXPECT_TRUE(Cleared(v[4]));
    EXPECT_STREQ("<mode kind=\"preset\" >", achOpt);

    // Weeks and spans without attributes read as 0; the numbers beyond their fields are cut.
    AnswerOnce(kPath, "<timetaskinfo><timeList><week><time><enable>1</enable><mode>pathcruise</mode>"
                      "<pathcruise>300</pathcruise><preset>70000</preset><starttime>" +
                          std::string(40, 's') + "</starttime></time></week></timeList></timetaskinfo>");
    v = List(7);
    ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 7, achOpt, &nOptLen));
    EXPECT_EQ(0, v[0].byDay);
    EXPECT_EQ(0, v[0].bySlot);
    EXPECT_EQ(300 & 0xFF, v[0].byPathCruise);
    EXPECT_EQ(70000 & 0xFFFF, v[0].wPreset);
    EXPECT_EQ(std::string(31, 's'), v[0].achStartTime);
    EXPECT_STREQ("<mode >", achOpt);
    EXPECT_EQ(7, nOptLen);
    for (size_t i = 1; i < 7; i++) {
        EXPECT_TRUE(Cleared(v[i])) << "entry " << i;
    }

    // Without the table: everything cleared, the text outputs as they were.
    for (const std::string &strAnswer : {std::string("<otherinfo/>"), std::string("<timetaskinfo"), std::string()}) {
        SCOPED_TRACE(strAnswer);
        AnswerOnce(kPath, strAnswer);
        v = List(14);
        tTask = Filled<_TNetTimeTask>();
        SafeStrncpy(achOpt, "kept", sizeof(achOpt));
        nOptLen = 4;
        ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 14, achOpt, &nOptLen));
        EXPECT_EQ(0u, tTask.bEnable);
        EXPECT_EQ(0u, tTask.dwWaitTime);
        EXPECT_STREQ("kept", achOpt);
        EXPECT_EQ(4, nOptLen);
        for (size_t i = 0; i < v.size(); i++) {
            EXPECT_TRUE(Cleared(v[i])) << "entry " << i;
        }
    }

    // A start tag longer than the text output is cut to it.
    AnswerOnce(kPath, Answer(strTrue, {"<time index=\"1\"><mode a=\"" + std::string(600, 'a') + "\">x</mode></time>"}));
    v = List(7);
    ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 7, achOpt, &nOptLen));
    EXPECT_EQ(NET_PTZ_TIMETASK_MODEOPT_LEN - 1, static_cast<int>(strlen(achOpt)));
    EXPECT_EQ(NET_PTZ_TIMETASK_MODEOPT_LEN - 1, nOptLen);
}

TEST_F(CameraPtzTimeTask, WriteSendsSevenWeeksOfBlocks)
{
    const TNetHandleInfo tHandle = Login();
    _TNetTimeTask tTask{};
    tTask.bEnable = 3;
    tTask.dwWaitTime = 4294967295u;
    const std::string strHead = Child("enable", "true") + Child("waittime", "4294967295");

    // Fewer than seven entries: seven empty weeks.
    std::vector<_TNetTimeTaskList> v = List(6);
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPtzTimeTask(tHandle, v.data(), 6, tTask));
    std::string strWeeks;
    for (int d = 1; d <= 7; d++) {
        strWeeks += "\t\t\t<week index=\"" + std::to_string(d) + "\">information</week>\n";
    }
    EXPECT_EQ(Doc("timetaskinfo", strHead + "\t\t<timeList>\n" + strWeeks + "\t\t</timeList>\n"),
              Param(One("POST //vxsapi//video//ptz//timetask HTTP/1.1")));

    // Ten entries: one span a day from the first seven; the day and span numbers are the loops'.
    v = List(10);
    const char *const apszMode[] = {"preset", "pathcruise", "syncscan", "hscan", "Preset", "", "syncscan"};
    for (int i = 0; i < 7; i++) {
        _TNetTimeTaskList &e = v[static_cast<size_t>(i)];
        e.byDay = 9;
        e.bySlot = 9;
        e.bEnable = static_cast<u32>(i % 2);
        SafeStrncpy(e.achStartTime, "10:00:00", sizeof(e.achStartTime));
        SafeStrncpy(e.achEndTime, "11:00:00", sizeof(e.achEndTime));
        SafeStrncpy(e.achMode, apszMode[i], sizeof(e.achMode));
        e.wPreset = 300;
        e.byPathCruise = 4;
        e.bySyncScan = 5;
    }
    memset(v[6].achEndTime, 'e', sizeof(v[6].achEndTime));  // no terminator: cut to the field less one
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPtzTimeTask(tHandle, v.data(), 10, tTask));
    const char *const apszFurther[] = {"\t\t\t\t\t<preset>300</preset>\n", "\t\t\t\t\t<pathcruise>4</pathcruise>\n",
                                       "\t\t\t\t\t<syncscan>5</syncscan>\n", "", "", "",
                                       "\t\t\t\t\t<syncscan>5</syncscan>\n"};
    strWeeks.clear();
    for (int d = 1; d <= 7; d++) {
        const std::string strIn = "\t\t\t\t\t";
        strWeeks += "\t\t\t<week index=\"" + std::to_string(d) + "\">\n\t\t\t\t<time index=\"1\">\n" +
                    Child("enable", d % 2 == 0 ? "true" : "false", strIn) + Child("starttime", "10:00:00", strIn) +
                    Child("endtime", d == 7 ? std::string(31, 'e') : std::string("11:00:00"), strIn) +
                    Child("mode", apszMode[d - 1], strIn) + apszFurther[d - 1] + "\t\t\t\t</time>\n\t\t\t</week>\n";
    }
    EXPECT_EQ(Doc("timetaskinfo", strHead + "\t\t<timeList>\n" + strWeeks + "\t\t</timeList>\n"),
              Param(One("POST //vxsapi//video//ptz//timetask HTTP/1.1")));
}

TEST_F(CameraPtzTimeTask, WrittenTableIsReadBack)
{
    const TNetHandleInfo tHandle = Login();
    std::vector<_TNetTimeTaskList> v = List(21);
    for (size_t i = 0; i < v.size(); i++) {
        _TNetTimeTaskList &e = v[i];
        memset(&e, 0, sizeof(e));
        e.bEnable = i % 3 == 0 ? 1 : 0;
        SafeStrncpy(e.achStartTime, ("0" + std::to_string(i % 10) + ":00").c_str(), sizeof(e.achStartTime));
        SafeStrncpy(e.achEndTime, "23:59", sizeof(e.achEndTime));
        SafeStrncpy(e.achMode, i % 2 == 0 ? "pathcruise" : "syncscan", sizeof(e.achMode));
        e.byPathCruise = static_cast<u8>(i);
        e.bySyncScan = static_cast<u8>(i + 100);
    }
    _TNetTimeTask tTask{0, 77};
    ASSERT_EQ(NET_OK, IPC_SetPtzTimeTask(tHandle, v.data(), 21, tTask));
    std::vector<_TNetTimeTaskList> vRead = List(21);
    _TNetTimeTask tRead = Filled<_TNetTimeTask>();
    ASSERT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tRead, vRead.data(), 21, nullptr, nullptr));
    EXPECT_EQ(0u, tRead.bEnable);
    EXPECT_EQ(77u, tRead.dwWaitTime);
    for (size_t i = 0; i < v.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i / 3 + 1, vRead[i].byDay);
        EXPECT_EQ(i % 3 + 1, vRead[i].bySlot);
        EXPECT_EQ(v[i].bEnable, vRead[i].bEnable);
        EXPECT_STREQ(v[i].achStartTime, vRead[i].achStartTime);
        EXPECT_STREQ(v[i].achMode, vRead[i].achMode);
        // Only the mode's own number travels.
        EXPECT_EQ(i % 2 == 0 ? v[i].byPathCruise : 0, vRead[i].byPathCruise);
        EXPECT_EQ(i % 2 == 0 ? 0 : v[i].bySyncScan, vRead[i].bySyncScan);
    }
}

TEST_F(CameraPtzTimeTask, Refusals)
{
    const TNetHandleInfo tHandle = Login();
    _TNetTimeTask tTask{};
    std::vector<_TNetTimeTaskList> v = List(14);
    Take();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzTimeTask(tHandle, nullptr, v.data(), 14, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzTimeTask(tHandle, &tTask, nullptr, 14, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), -7, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPtzTimeTask(tHandle, nullptr, 7, tTask));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPtzTimeTask(tHandle, v.data(), -1, tTask));
    EXPECT_TRUE(Take().empty());
    // No array is needed for no entries.
    EXPECT_EQ(NET_OK, IPC_GetPtzTimeTask(tHandle, &tTask, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(1u, Take().size());

    // A table that no request buffer holds is not sent.
    std::vector<_TNetTimeTaskList> vBig(7 * 200);
    memset(vBig.data(), 0, sizeof(_TNetTimeTaskList) * vBig.size());
    for (auto &e : vBig) {
        memset(e.achStartTime, '1', sizeof(e.achStartTime));
        memset(e.achEndTime, '2', sizeof(e.achEndTime));
    }
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetPtzTimeTask(tHandle, vBig.data(), static_cast<s32>(vBig.size()), tTask));
    EXPECT_TRUE(Take().empty());

    // A refused read leaves the caller's table.
    CodeOnce("/vxsapi/video/ptz/timetask", 210);
    tTask = Filled<_TNetTimeTask>();
    EXPECT_EQ(210, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 14, nullptr, nullptr));
    EXPECT_EQ(0x5A5A5A5Au, tTask.dwWaitTime);
    EXPECT_EQ(0x5A, v[13].byDay);
    {
        CPoolDrain cDrain(MEMTYPE_40K, 0);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_GetPtzTimeTask(tHandle, &tTask, v.data(), 14, nullptr, nullptr));
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_SetPtzTimeTask(tHandle, v.data(), 14, tTask));
    }
}

// ---------------------------------------------------------------- tele-zoom and picture

TEST_F(CameraPtzSettings, TeleZoomRead)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    _TNetTeleZoomParam tParam = Filled<_TNetTeleZoomParam>();
    ASSERT_EQ(NET_OK, IPC_GetAssTeleZoomInfo(tHandle, &tParam));
    // A POST of the credential alone.
    const nlohmann::json tReq = One("POST //vxsapi//assist//telezoom//1 HTTP/1.1");
    EXPECT_EQ("", Param(tReq));
    EXPECT_EQ("session", tReq["auth"]["result"]);
    EXPECT_EQ(1, tParam.byMode);
    EXPECT_EQ(1, tParam.byLevel);
    EXPECT_EQ(7u, tParam.dwAdjHigh);
    EXPECT_EQ(40u, tParam.dwTeleZoomInRatio);
    EXPECT_EQ(2u, tParam.dwTeleCurLevel);
    EXPECT_EQ(3u, tParam.dwTeleMultVal);
    EXPECT_EQ(10u, tParam.dwWideRatio);
    EXPECT_EQ(640u, tParam.dwMidWidth);
    EXPECT_EQ(360u, tParam.dwMidHeight);
    EXPECT_FLOAT_EQ(1.5f, tParam.fWideScale);
    EXPECT_EQ(0, tParam.abyReserved[0]);

    const char kPath[] = "/vxsapi/assist/telezoom/1";
    const struct {
        std::string strChildren;
        u8 byMode;
        u8 byLevel;
        float fScale;
    } atCase[] = {
        {"<mode>open</mode><level>high</level><widescale>150</widescale>", 1, 0, 1.5f},
        {"<mode>reopened</mode><level>highest</level>", 1, 0, 0},  // the words are found inside others
        {"<mode>close</mode><level>low</level><widescale>4294967295</widescale>", 0, 2, 42949672.95f},
        {"<mode>OPEN</mode><level>custom</level>", 0, 3, 0},
        {"<level>lowmiddle</level>", 0, 1, 0},  // middle is looked for before low
        {"<level>none</level><widescale>x</widescale>", 0, 0, 0},
        {"<mode>" + std::string(30, 'x') + "open</mode>", 0, 0, 0},  // beyond the 19 characters kept
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strChildren);
        AnswerOnce(kPath, "<asstelezoominfo>" + t.strChildren + "</asstelezoominfo>");
        tParam = Filled<_TNetTeleZoomParam>();
        ASSERT_EQ(NET_OK, IPC_GetAssTeleZoomInfo(tHandle, &tParam));
        EXPECT_EQ(t.byMode, tParam.byMode);
        EXPECT_EQ(t.byLevel, tParam.byLevel);
        EXPECT_FLOAT_EQ(t.fScale, tParam.fWideScale);
        EXPECT_EQ(0u, tParam.dwMidHeight);
    }
    // Without the setting: a cleared record.
    for (const std::string &strAnswer : {std::string("<teleinfo><mode>open</mode></teleinfo>"), std::string("<a")}) {
        AnswerOnce(kPath, strAnswer);
        tParam = Filled<_TNetTeleZoomParam>();
        ASSERT_EQ(NET_OK, IPC_GetAssTeleZoomInfo(tHandle, &tParam));
        const _TNetTeleZoomParam tZero = Filled<_TNetTeleZoomParam>(0);
        EXPECT_EQ(0, memcmp(&tParam, &tZero, sizeof(tParam)));
    }
}

TEST_F(CameraPtzSettings, TeleZoomWrite)
{
    const TNetHandleInfo tHandle = Login();
    _TNetTeleZoomParam tParam = Filled<_TNetTeleZoomParam>(0);
    tParam.byMode = 2;
    tParam.byLevel = 7;
    tParam.dwAdjHigh = 1;
    tParam.dwTeleZoomInRatio = 2;
    tParam.dwTeleCurLevel = 3;
    tParam.dwTeleMultVal = 4;
    tParam.dwWideRatio = 5;
    tParam.dwMidWidth = 6;
    tParam.dwMidHeight = 4294967295u;
    tParam.fWideScale = 1.234f;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetAssTeleZoomInfo(tHandle, tParam));
    EXPECT_EQ(Doc("asstelezoominfo", Child("mode", "open") + Child("level", "custom") + Child("adjhigh", "1") +
                                         Child("telezoominratio", "2") + Child("telecurlevel", "3") +
                                         Child("telemultval", "4") + Child("wideratio", "5") + Child("midwidth", "6") +
                                         Child("midheight", "4294967295") +
                                         "\t\t<widescale mutiple=\"2\">123</widescale>\n"),
              Param(One("POST //vxsapi//assist//telezoom//1 HTTP/1.1")));

    const struct {
        u8 byMode;
        u8 byLevel;
        float fScale;
        const char *pszMode;
        const char *pszLevel;
        const char *pszScale;
    } atCase[] = {
        {0, 0, 2.5f, "close", "high", "250"},    {1, 1, 0.004f, "open", "middle", "0"},
        {1, 2, 0.006f, "open", "low", "1"},      {0, 3, -1.0f, "close", "custom", "4294967197"},
        {0, 255, 1e30f, "close", "custom", "0"},  // no integer holds it
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszScale);
        tParam.byMode = t.byMode;
        tParam.byLevel = t.byLevel;
        tParam.fWideScale = t.fScale;
        Take();
        ASSERT_EQ(NET_OK, IPC_SetAssTeleZoomInfo(tHandle, tParam));
        const std::string strParam = Param(One("POST //vxsapi//assist//telezoom//1 HTTP/1.1"));
        EXPECT_NE(std::string::npos, strParam.find(Child("mode", t.pszMode) + Child("level", t.pszLevel)));
        EXPECT_NE(std::string::npos, strParam.find(std::string(">") + t.pszScale + "</widescale>"));
    }

    // The demo camera keeps the write.
    tParam.byMode = 1;
    tParam.byLevel = 2;
    tParam.fWideScale = 3.25f;
    ASSERT_EQ(NET_OK, IPC_SetAssTeleZoomInfo(tHandle, tParam));
    _TNetTeleZoomParam tRead = Filled<_TNetTeleZoomParam>();
    ASSERT_EQ(NET_OK, IPC_GetAssTeleZoomInfo(tHandle, &tRead));
    EXPECT_EQ(1, tRead.byMode);
    EXPECT_EQ(2, tRead.byLevel);
    EXPECT_EQ(4294967295u, tRead.dwMidHeight);
    EXPECT_FLOAT_EQ(3.25f, tRead.fWideScale);
}

TEST_F(CameraPtzSettings, ImageColour)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetIspCfg tCfg = Filled<TNetIspCfg>();
    ASSERT_EQ(NET_OK, IPC_GetIspCfg(tHandle, &tCfg));
    EXPECT_EQ("", Param(One("POST //vxsapi//image//1//color HTTP/1.1")));
    EXPECT_EQ(1, tCfg.nChnId);
    EXPECT_EQ(128, tCfg.nBrightness);
    EXPECT_EQ(100, tCfg.nContrast);
    EXPECT_EQ(90, tCfg.nSaturation);
    EXPECT_EQ(50, tCfg.nSharpness);  // the hue

    // Each value as its low 8 bits; the channel is not sent.
    tCfg = TNetIspCfg{7, 300, -1, 255, 256};
    ASSERT_EQ(NET_OK, IPC_SetIspCfg(tHandle, tCfg));
    EXPECT_EQ(Doc("colorinfo", Child("brightnesslevel", "44") + Child("contrastlevel", "255") +
                                   Child("saturationlevel", "255") + Child("huelevel", "0")),
              Param(One("POST //vxsapi//image//1//color HTTP/1.1")));
    tCfg = Filled<TNetIspCfg>();
    ASSERT_EQ(NET_OK, IPC_GetIspCfg(tHandle, &tCfg));
    EXPECT_EQ(44, tCfg.nBrightness);
    EXPECT_EQ(0, tCfg.nSharpness);

    const char kPath[] = "/vxsapi/image/1/color";
    AnswerOnce(kPath, "<colorinfo><huelevel>999</huelevel><contrastlevel>x</contrastlevel></colorinfo>");
    tCfg = Filled<TNetIspCfg>();
    ASSERT_EQ(NET_OK, IPC_GetIspCfg(tHandle, &tCfg));
    EXPECT_EQ(1, tCfg.nChnId);
    EXPECT_EQ(0, tCfg.nBrightness);
    EXPECT_EQ(0, tCfg.nContrast);
    EXPECT_EQ(999 & 0xFF, tCfg.nSharpness);
    // Only the colour read fails on an answer without its setting.
    for (const std::string &strAnswer : {std::string("<imageinfo/>"), std::string("<colorinfo>")}) {
        AnswerOnce(kPath, strAnswer);
        tCfg = Filled<TNetIspCfg>();
        EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetIspCfg(tHandle, &tCfg));
        EXPECT_EQ(0x5A5A5A5A, tCfg.nChnId);
    }
}

TEST_F(CameraPtzSettings, InfraredLamps)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetIspInfraredCfg tCfg = Filled<TNetIspInfraredCfg>(0);
    tCfg.nChnId = 5;
    tCfg.dwModeOpt = NET_IR_MODE_MANUAL;  // kept: the caller's bits stay
    tCfg.nLevelMin = 11;
    ASSERT_EQ(NET_OK, IPC_GetIspInfraredCfg(tHandle, &tCfg));
    One("GET //vxsapi//image//1//infrared HTTP/1.1");
    EXPECT_EQ(0, tCfg.nChnId);
    EXPECT_EQ(static_cast<u32>(NET_IR_MODE_AUTO), tCfg.eMode);
    // "exnearlamp" offers the near lamp too.
    EXPECT_EQ(static_cast<u32>(NET_IR_MODE_MANUAL | NET_IR_MODE_AUTO | NET_IR_MODE_EXTRA_NEAR | NET_IR_MODE_NEAR |
                               NET_IR_MODE_FAR | NET_IR_MODE_CLOSE),
              tCfg.dwModeOpt);
    EXPECT_EQ(0u, tCfg.bSingleLevel);
    EXPECT_EQ(40, tCfg.nNear);
    EXPECT_EQ(80, tCfg.nFar);
    EXPECT_EQ(0, tCfg.nLevel);
    EXPECT_EQ(11, tCfg.nLevelMin);  // ranges are never filled

    const char kPath[] = "/vxsapi/image/1/infrared";
    const struct {
        std::string strAnswer;
        u32 eMode;
        u32 dwModeOpt;
        u32 bSingleLevel;
        s32 anLevel[3]; // level, far, near
    } atCase[] = {
        // The single level wins over the two.
        {"<infraredinfo><contrlmode opt=\"middlelamp\">manual</contrlmode><level>300</level>"
         "<nearinfared>9</nearinfared></infraredinfo>",
         NET_IR_MODE_MANUAL, NET_IR_MODE_MIDDLE, 1, {300 & 0xFF, 0, 0}},
        // An unknown word leaves the mode; "Auto" is not "auto".
        {"<infraredinfo><contrlmode>Auto</contrlmode><farinfared>3</farinfared></infraredinfo>", 0x5A5A5A5A, 0, 0,
         {0, 3, 0}},
        // The offer is read from the start tag, cut to 127 characters.
        {"<infraredinfo><contrlmode a=\"" + std::string(100, 'x') + "\" b=\"farlamp\" c=\"close\">farlamp</contrlmode>"
         "</infraredinfo>",
         NET_IR_MODE_FAR, NET_IR_MODE_FAR, 0, {0, 0, 0}},
        {"<infraredinfo/>", 0x5A5A5A5A, 0, 0, {0, 0, 0}},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strAnswer);
        AnswerOnce(kPath, t.strAnswer);
        tCfg = Filled<TNetIspInfraredCfg>();
        tCfg.dwModeOpt = 0;
        ASSERT_EQ(NET_OK, IPC_GetIspInfraredCfg(tHandle, &tCfg));
        EXPECT_EQ(t.eMode, tCfg.eMode);
        EXPECT_EQ(t.dwModeOpt, tCfg.dwModeOpt);
        EXPECT_EQ(t.bSingleLevel, tCfg.bSingleLevel);
        EXPECT_EQ(t.anLevel[0], tCfg.nLevel);
        EXPECT_EQ(t.anLevel[1], tCfg.nFar);
        EXPECT_EQ(t.anLevel[2], tCfg.nNear);
        EXPECT_EQ(0x5A5A5A5A, tCfg.nFarMax);
    }
    // Without the setting: 0 and the record as it was.
    for (const std::string &strAnswer : {std::string("<lampinfo/>"), std::string("<infraredinfo><level>")}) {
        AnswerOnce(kPath, strAnswer);
        tCfg = Filled<TNetIspInfraredCfg>();
        ASSERT_EQ(NET_OK, IPC_GetIspInfraredCfg(tHandle, &tCfg));
        const TNetIspInfraredCfg tUntouched = Filled<TNetIspInfraredCfg>();
        EXPECT_EQ(0, memcmp(&tCfg, &tUntouched, sizeof(tCfg)));
    }
}

TEST_F(CameraPtzSettings, InfraredWrite)
{
    const TNetHandleInfo tHandle = Login();
    const struct {
        u32 eMode;
        u32 bSingleLevel;
        std::string strChildren;
    } atCase[] = {
        {NET_IR_MODE_EXTRA_NEAR, 1, Child("contrlmode", "exnearlamp") + Child("level", "44")},
        {NET_IR_MODE_MANUAL, 0, Child("contrlmode", "manual") + Child("farinfared", "255") + Child("nearinfared", "7")},
        {3, 0, Child("contrlmode", "") + Child("farinfared", "255") + Child("nearinfared", "7")},
        {0, 2, Child("contrlmode", "") + Child("level", "44")},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.eMode);
        TNetIspInfraredCfg tCfg = Filled<TNetIspInfraredCfg>();
        tCfg.eMode = t.eMode;
        tCfg.bSingleLevel = t.bSingleLevel;
        tCfg.nLevel = 300;
        tCfg.nFar = -1;
        tCfg.nNear = 7;
        Take();
        ASSERT_EQ(NET_OK, IPC_SetIspInfraredCfg(tHandle, tCfg));
        EXPECT_EQ(Doc("infraredinfo", t.strChildren), Param(One("POST //vxsapi//image//1//infrared HTTP/1.1")));
    }
    // The demo camera keeps the write.
    TNetIspInfraredCfg tCfg = Filled<TNetIspInfraredCfg>(0);
    tCfg.eMode = NET_IR_MODE_FAR;
    tCfg.bSingleLevel = 1;
    tCfg.nLevel = 66;
    ASSERT_EQ(NET_OK, IPC_SetIspInfraredCfg(tHandle, tCfg));
    TNetIspInfraredCfg tRead = Filled<TNetIspInfraredCfg>(0);
    ASSERT_EQ(NET_OK, IPC_GetIspInfraredCfg(tHandle, &tRead));
    EXPECT_EQ(static_cast<u32>(NET_IR_MODE_FAR), tRead.eMode);
    EXPECT_EQ(1u, tRead.bSingleLevel);
    EXPECT_EQ(66, tRead.nLevel);
}

}  // namespace
