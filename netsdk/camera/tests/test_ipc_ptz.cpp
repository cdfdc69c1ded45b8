// PTZ on a camera against the demo recorder in camera mode: every command code as the camera
// receives it, the camera-only commands, and the list and position reads with tables of answers.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "camera/ipcptz.h"
#include "camera_recsim_fixture.h"

namespace {

class CameraPtz : public CCameraRecSimTest {
protected:
    static std::string Ptz(const std::string &strChildren)
    {
        return Open("ptzparam") + strChildren + "\t</ptzparam>\n";
    }

    static std::string Child(const char *pszName, const std::string &strValue)
    {
        return std::string("\t\t<") + pszName + ">" + strValue + "</" + pszName + ">\n";
    }
};

TEST_F(CameraPtz, EveryCommandCodeAsTheCameraReceivesIt)
{
    const TNetHandleInfo tHandle = Login();
    TNetPtzCmd tCmd;
    tCmd.nChnId = 6;
    tCmd.nIspSpeed = 0x10005; // speeds go as their low 16 bits
    tCmd.nPanSpeed = 65537;
    tCmd.nTilSpeed = 7;
    tCmd.nNumber = 0; // the camera counts from 1
    tCmd.nX = -1;
    tCmd.nY = 300;
    tCmd.nWidth = 640;
    tCmd.nHeight = 480;
    tCmd.nWinWidth = 9999;
    tCmd.nWinHeight = 8888;
    const std::string strSpeeds = Child("panspeed", "1") + Child("tilspeed", "7");
    const std::string strIsp = Child("ispspeed", "5");
    const std::string strOpen = Child("mode", "open");
    const std::string strClose = Child("mode", "close");
    const std::string strRect =
        Child("zoomwidth", "640") + Child("zoomheight", "480") + Child("x", "4294967295") + Child("y", "300");
    const struct {
        s32 eCode;
        std::string strArgs;
        const char *pszEvent; // null: 6016, nothing sent; "": an empty keyword
    } atCase[] = {
        {-1, "", ""},
        {0, "", ""},
        {1, strSpeeds, "moveup"},
        {2, strSpeeds, "movedown"},
        {3, strSpeeds, "moveleft"},
        {4, strSpeeds, "moveright"},
        {5, strSpeeds, "move_leftup"},
        {6, strSpeeds, "move_leftdown"},
        {7, strSpeeds, "move_rightup"},
        {8, strSpeeds, "move_rightdown"},
        {9, strSpeeds, "movestop"},
        {10, "", "ptz_reset"},
        {11, strIsp, "focusfar"},
        {12, strIsp, "focusnear"},
        {13, "", "focusauto"},
        {14, strIsp, "focusstop"},
        {15, "", "iris_plus"},
        {16, "", "iris_minus"},
        {17, "", "iris_auto"},
        {18, "", "iris_stop"},
        {19, strIsp, "zoomtele"},
        {20, strIsp, "zoomwide"},
        {21, strIsp, "zoomstop"},
        {22, "", nullptr},
        {23, "", nullptr},
        {24, strOpen, "wiper_set"},
        {25, strClose, "wiper_set"},
        {26, Child("preset", "1"), "preset_load"},
        {27, Child("preset", "1"), "preset_set"},
        {28, Child("preset", "1"), "preset_remove"},
        {29, Child("cruisepath", "1"), "path_cruise_start"},
        {30, "", "path_cruise_end"},
        {31, strRect, "zoompart"},
        {32, strRect, "zoomwhole"},
        {33, Child("x", "255") + Child("y", "44"), "gotopoint"},
        {34, strOpen, "horizon_scan"},
        {35, strClose, "horizon_scan"},
        {36, Child("x", "4294967295"), "panposion_set"},
        {37, Child("y", "300"), "tiltposion_set"},
        {38, "", ""},
        {39, "", ""},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.eCode);
        Take();
        tCmd.eCmdType = t.eCode;
        const s32 nRet = IPC_SendPtzCmd(tHandle, tCmd);
        const auto vReqs = Take();
        if (t.pszEvent == nullptr) {
            EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, nRet);
            EXPECT_TRUE(vReqs.empty());
            continue;
        }
        EXPECT_EQ(NET_OK, nRet);
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//video//ptz HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ(std::to_string(vReqs[0]["length"].get<int>()), Header(vReqs[0], "Content-Length"));
        // The keyword comes last, after the command's values.
        const std::string strEvent =
            t.pszEvent[0] == '\0' ? std::string("\t\t<ptzevent/>\n") : Child("ptzevent", t.pszEvent);
        EXPECT_EQ(Ptz(t.strArgs + strEvent), Param(vReqs[0]));
    }
}

TEST_F(CameraPtz, PresetNumbersAndSavedPresets)
{
    const TNetHandleInfo tHandle = Login();
    TNetPtzCmd tCmd{};
    tCmd.eCmdType = NET_PTZCMD_PRESET_LOAD;
    tCmd.nNumber = 65535; // kept to 16 bits after adding 1
    Take();
    ASSERT_EQ(NET_OK, IPC_SendPtzCmd(tHandle, tCmd));
    EXPECT_NE(std::string::npos, Param(Take()[0]).find("<preset>0</preset>"));

    tCmd.eCmdType = NET_PTZCMD_PRESET_SAVE;
    tCmd.nNumber = 4;
    ASSERT_EQ(NET_OK, IPC_SendPtzCmd(tHandle, tCmd));
    auto *ptList = new TNetPtzPresetList;
    memset(ptList, 0, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    ASSERT_EQ(4, ptList->nNum);
    EXPECT_EQ(5, ptList->atPreset[2].nPresetId);
    EXPECT_STREQ("Preset 5", ptList->atPreset[2].achName);
    tCmd.eCmdType = NET_PTZCMD_PRESET_DEL;
    tCmd.nNumber = 0;
    ASSERT_EQ(NET_OK, IPC_SendPtzCmd(tHandle, tCmd));
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    EXPECT_EQ(3, ptList->nNum);
    EXPECT_EQ(2, ptList->atPreset[0].nPresetId);
    delete ptList;
    // A refusal reaches the caller as the camera's code.
    CodeOnce("/vxsapi/video/ptz", 210);
    EXPECT_EQ(210, IPC_SendPtzCmd(tHandle, tCmd));
}

TEST_F(CameraPtz, FactoryResetAzimuthAndDeviationCheck)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPtzRefactory(tHandle));
    ASSERT_EQ(NET_OK, IPC_SetPtzAzimuthCfg(tHandle));
    ASSERT_EQ(NET_OK, IPC_SetPtzDeviationCheck(tHandle));
    const auto vReqs = Take();
    ASSERT_EQ(3u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//video//ptz HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Ptz(Child("ptzevent", "restore_factory_settings")), Param(vReqs[0]));
    EXPECT_EQ("POST //vxsapi//video//ptz//azimuth HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ("POST //vxsapi//video//ptzdeviationcheck HTTP/1.1", vReqs[2]["request_line"]);
    // The credential alone, with its length.
    for (size_t i = 1; i < 3; i++) {
        EXPECT_EQ("", Param(vReqs[i]));
        EXPECT_EQ("session", vReqs[i]["auth"]["result"]);
        EXPECT_EQ(std::to_string(vReqs[i]["length"].get<int>()), Header(vReqs[i], "Content-Length"));
    }
    TNetHandleInfo tBad = tHandle;
    strcpy(tBad.szAuthInfo, "<authenticationinfo/>");
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetPtzAzimuthCfg(tBad));
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_SetPtzDeviationCheck(tBad));
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraPtz, AngleAndMoveEventsCarryValuesOnlyForTheirKeyword)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    _TNetPtzMerlonPtzAngle tAngle;
    memset(&tAngle, 0, sizeof(tAngle));
    tAngle.nX = 1200;
    tAngle.nY = -30;
    tAngle.nZoomRatio = -5;
    tAngle.byMultiple = 10;
    strcpy(tAngle.achPtzEvent, "merlon_set_ptzangle");
    ASSERT_EQ(NET_OK, IPC_SetPtzMerlonPTZAngle(tHandle, tAngle));
    strcpy(tAngle.achPtzEvent, "Merlon_set_ptzangle");
    ASSERT_EQ(NET_OK, IPC_SetPtzMerlonPTZAngle(tHandle, tAngle));

    _TNetPtzMerlonPtMove tMove;
    memset(&tMove, 0, sizeof(tMove));
    tMove.nX = 5;
    tMove.nY = 6;
    tMove.byMultiple = 100;
    tMove.dwPanSpeed = 0x12345;
    tMove.dwTilSpeed = 3;
    tMove.nZoomRatio = -1;
    strcpy(tMove.achPtzEvent, "merlon_set_ptmove");
    ASSERT_EQ(NET_OK, IPC_SetPtzMerlonPTMove(tHandle, tMove));
    // A keyword that fills its field is sent without running past it.
    memset(tMove.achPtzEvent, 'k', sizeof(tMove.achPtzEvent));
    ASSERT_EQ(NET_OK, IPC_SetPtzMerlonPTMove(tHandle, tMove));

    const auto vReqs = Take();
    ASSERT_EQ(4u, vReqs.size());
    EXPECT_EQ(Ptz(Child("ptzevent", "merlon_set_ptzangle") + "\t\t<x mutiple=\"10\">1200</x>\n" +
                  "\t\t<y mutiple=\"10\">-30</y>\n" + Child("zoomratio", "-5")),
              Param(vReqs[0]));
    EXPECT_EQ(Ptz(Child("ptzevent", "Merlon_set_ptzangle")), Param(vReqs[1]));
    EXPECT_EQ(Ptz(Child("ptzevent", "merlon_set_ptmove") + "\t\t<x mutiple=\"100\">5</x>\n" +
                  "\t\t<y mutiple=\"100\">6</y>\n" + Child("zoomratio", "-1") + Child("panspeed", "9029") +
                  Child("tilspeed", "3")),
              Param(vReqs[2]));
    EXPECT_EQ(Ptz(Child("ptzevent", std::string(34, 'k'))), Param(vReqs[3]));
    for (const auto &tReq : vReqs) {
        EXPECT_EQ("POST //vxsapi//video//ptz HTTP/1.1", tReq["request_line"]);
    }
}

TEST_F(CameraPtz, PatternEventsChooseTheirPathAndUnknownOnesAreRefused)
{
    const TNetHandleInfo tHandle = Login();
    const struct {
        const char *pszEvent;
        const char *pszPath; // null: refused, nothing sent
    } atCase[] = {
        {"syncscan_rec", "//vxsapi//video//ptz//patterns//stare"},
        {"syncscan_stoprec", "//vxsapi//video//ptz//patterns//stare"},
        {"syncscan_delete", "//vxsapi//video//ptz"},
        {"syncscan_preview", "//vxsapi//video//ptz"},
        {"syncscan_stoppreview", "//vxsapi//video//ptz"},
        {"syncscan_REC", nullptr},
        {"", nullptr},
        {"moveup", nullptr},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszEvent);
        Take();
        _TNetPtzPatternEvt tEvt;
        memset(&tEvt, 0, sizeof(tEvt));
        tEvt.byScanPath = 3;
        strcpy(tEvt.achPtzEvent, t.pszEvent);
        const s32 nRet = IPC_SetPtzPatternEvt(tHandle, tEvt);
        const auto vReqs = Take();
        if (t.pszPath == nullptr) {
            EXPECT_EQ(ERR_NET_INVALID_PARAM, nRet);
            EXPECT_TRUE(vReqs.empty());
            continue;
        }
        EXPECT_EQ(NET_OK, nRet);
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ(std::string("POST ") + t.pszPath + " HTTP/1.1", vReqs[0]["request_line"]);
        // Here the keyword comes first.
        EXPECT_EQ(Ptz(Child("ptzevent", t.pszEvent) + Child("scanpath", "3")), Param(vReqs[0]));
    }
}

TEST_F(CameraPtz, PresetListsAndTheirAnswers)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    auto *ptList = new TNetPtzPresetList;
    memset(ptList, 0x5A, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    EXPECT_EQ(3, ptList->nMaxNum);
    EXPECT_EQ(3, ptList->nNum);
    EXPECT_EQ(1, ptList->atPreset[0].nPresetId);
    EXPECT_EQ(1u, ptList->atPreset[0].bEnable);
    EXPECT_STREQ("Gate", ptList->atPreset[0].achName);
    EXPECT_EQ(0u, ptList->atPreset[1].bEnable);
    EXPECT_STREQ("", ptList->atPreset[1].achName);
    EXPECT_EQ(33, ptList->atPreset[2].nPresetId);
    EXPECT_EQ(1u, ptList->atPreset[2].bSpecial);
    EXPECT_EQ(0x5A5A5A5A, ptList->atPreset[3].nPresetId); // entries after them are not touched
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET //vxsapi//video//ptz//preset HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);

    std::string str600;
    for (int i = 1; i <= 600; i++) {
        str600 += "<info><presetsn>" + std::to_string(i) + "</presetsn></info>";
    }
    const std::string strLong(70, 'n');
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 nNum;
    } atCase[] = {
        {"600 presets, 512 fit", "<presetinfo><presetlist>" + str600 + "</presetlist></presetinfo>", NET_OK, 512},
        {"the first info starts the list, what follows counts",
         "<presetinfo><presetlist><x/><info><presetsn>4</presetsn></info><y><presetsn>9</presetsn></y>"
         "</presetlist></presetinfo>",
         NET_OK, 2},
        {"no info", "<presetinfo><presetlist><x/></presetlist></presetinfo>", NET_OK, 0},
        {"a long name", "<presetinfo><presetlist><info><name>" + strLong + "</name></info></presetlist></presetinfo>",
         NET_OK, 1},
        {"no list", "<presetinfo></presetinfo>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A},
        {"another element", "<preset><presetlist/></preset>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/video/ptz/preset", t.strAnswer);
        memset(ptList, 0x5A, sizeof(*ptList));
        ASSERT_EQ(t.nRet, IPC_GetPtzPresetAll(tHandle, ptList));
        EXPECT_EQ(t.nNum, ptList->nNum);
        EXPECT_EQ(t.nNum, ptList->nMaxNum);
    }
    AnswerOnce("/vxsapi/video/ptz/preset", atCase[1].strAnswer);
    memset(ptList, 0x5A, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    EXPECT_EQ(4, ptList->atPreset[0].nPresetId);
    EXPECT_EQ(0x5A5A5A5Au, ptList->atPreset[0].bEnable); // a missing flag leaves the field
    EXPECT_STREQ("", ptList->atPreset[0].achName);       // a missing name leaves it empty
    EXPECT_EQ(9, ptList->atPreset[1].nPresetId);
    AnswerOnce("/vxsapi/video/ptz/preset", atCase[3].strAnswer);
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    EXPECT_EQ(strLong.substr(0, 63), ptList->atPreset[0].achName);
    AnswerOnce("/vxsapi/video/ptz/preset", atCase[0].strAnswer);
    ASSERT_EQ(NET_OK, IPC_GetPtzPresetAll(tHandle, ptList));
    EXPECT_EQ(512, ptList->atPreset[511].nPresetId);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzPresetAll(tHandle, nullptr));
    delete ptList;
}

TEST_F(CameraPtz, CruisesCoordinatesAndBasicPosition)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetPathCruiseList tCruise{0};
    ASSERT_EQ(NET_OK, IPC_GetPathCruiseAll(tHandle, &tCruise));
    EXPECT_EQ(8, tCruise.nMaxNum);
    TNetPtzCoordinate tCoord{1, 2, 77};
    ASSERT_EQ(NET_OK, IPC_GetPtzCoordinateCfg(tHandle, &tCoord));
    EXPECT_EQ(1800, tCoord.nX);
    EXPECT_EQ(450, tCoord.nY);
    EXPECT_EQ(77, tCoord.nZ); // the camera does not fill it
    _TNetBasicPosInfo tPos{};
    ASSERT_EQ(NET_OK, IPC_GetBasicPos(tHandle, &tPos));
    EXPECT_EQ(3600u, tPos.dwHPos);
    EXPECT_EQ(900u, tPos.dwVPos);
    EXPECT_EQ(12u, tPos.dwZoomValue);
    const auto vReqs = Take();
    ASSERT_EQ(3u, vReqs.size());
    EXPECT_EQ("GET //vxsapi//video//ptz//pathcruise HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("GET //vxsapi//video//ptz//coordinate HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ("GET //vxsapi//video//ptz//basicpos HTTP/1.1", vReqs[2]["request_line"]);

    const struct {
        const char *pszPath;
        const char *pszAnswer;
    } atRefused[] = {
        {"/vxsapi/video/ptz/pathcruise", "<pathcruiseinfo><cruiselist num=\"8\"/></pathcruiseinfo>"},
        {"/vxsapi/video/ptz/pathcruise", "<pathcruiseinfo/>"},
        {"/vxsapi/video/ptz/coordinate", "<coordinateinfo><x>1</x></coordinateinfo>"},
        {"/vxsapi/video/ptz/basicpos", "<basicpos><hpos>1</hpos></basicpos>"},
    };
    for (const auto &t : atRefused) {
        AnswerOnce(t.pszPath, t.pszAnswer);
    }
    tCruise.nMaxNum = 3;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPathCruiseAll(tHandle, &tCruise));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPathCruiseAll(tHandle, &tCruise));
    EXPECT_EQ(3, tCruise.nMaxNum);
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPtzCoordinateCfg(tHandle, &tCoord));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetBasicPos(tHandle, &tPos));
    AnswerOnce("/vxsapi/video/ptz/coordinate", "<ptzcoordinateinfo><x>-20</x></ptzcoordinateinfo>");
    ASSERT_EQ(NET_OK, IPC_GetPtzCoordinateCfg(tHandle, &tCoord));
    EXPECT_EQ(-20, tCoord.nX);
    EXPECT_EQ(450, tCoord.nY); // a missing value leaves the field
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPathCruiseAll(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzCoordinateCfg(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetBasicPos(tHandle, nullptr));
}

TEST_F(CameraPtz, AnglesDeviationCheckAndPatterns)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    _TNetPtzHVangle tAngle;
    memset(&tAngle, 0x5A, sizeof(tAngle));
    ASSERT_EQ(NET_OK, IPC_GetPtzHVangle(tHandle, &tAngle));
    EXPECT_EQ(58, tAngle.nX);
    EXPECT_EQ(33, tAngle.nY);
    EXPECT_EQ(2, tAngle.anXAttr[0]);
    EXPECT_EQ(60, tAngle.anXAttr[1]);
    EXPECT_EQ(1, tAngle.anYAttr[0]);
    EXPECT_EQ(40, tAngle.anYAttr[1]);
    _TNetPtzDevCheckRlt tRlt;
    memset(&tRlt, 0x5A, sizeof(tRlt));
    ASSERT_EQ(NET_OK, IPC_GetPtzDevCheckRlt(tHandle, &tRlt));
    EXPECT_STREQ("00:11:22:33:44:55", tRlt.achMac);
    EXPECT_EQ(3u, tRlt.dwHValue);
    EXPECT_EQ(4u, tRlt.dwVValue);
    EXPECT_EQ(1u, tRlt.bFinish);
    _TNetPtzPatternsInfo tPatterns;
    memset(&tPatterns, 0x5A, sizeof(tPatterns));
    ASSERT_EQ(NET_OK, IPC_GetPtzPatternsInfo(tHandle, &tPatterns));
    EXPECT_STREQ("idle", tPatterns.achState);
    EXPECT_EQ(2, tPatterns.wScanIndex);
    const u32 adwDefault[4] = {1, 2, 0, 4};
    EXPECT_EQ(0, memcmp(adwDefault, tPatterns.adwPattern, sizeof(adwDefault)));
    const auto vReqs = Take();
    ASSERT_EQ(3u, vReqs.size());
    EXPECT_EQ("GET //vxsapi//video//ptz//zoomangle HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("GET //vxsapi//video//getcheckresult HTTP/1.1", vReqs[1]["request_line"]);
    // One blank between the path and the protocol.
    EXPECT_EQ("GET //vxsapi//video//ptz//patterns//info HTTP/1.1", vReqs[2]["request_line"]);

    // Answers without their element give cleared records and 0.
    AnswerOnce("/vxsapi/video/ptz/zoomangle", "<zoomangle/>");
    AnswerOnce("/vxsapi/video/getcheckresult", "<checkinfo/>");
    AnswerOnce("/vxsapi/video/ptz/patterns/info", "not xml <");
    memset(&tAngle, 0x5A, sizeof(tAngle));
    memset(&tRlt, 0x5A, sizeof(tRlt));
    memset(&tPatterns, 0x5A, sizeof(tPatterns));
    ASSERT_EQ(NET_OK, IPC_GetPtzHVangle(tHandle, &tAngle));
    ASSERT_EQ(NET_OK, IPC_GetPtzDevCheckRlt(tHandle, &tRlt));
    ASSERT_EQ(NET_OK, IPC_GetPtzPatternsInfo(tHandle, &tPatterns));
    const _TNetPtzHVangle tNoAngle{};
    const _TNetPtzDevCheckRlt tNoRlt{};
    const _TNetPtzPatternsInfo tNoPatterns{};
    EXPECT_EQ(0, memcmp(&tNoAngle, &tAngle, sizeof(tAngle)));
    EXPECT_EQ(0, memcmp(&tNoRlt, &tRlt, sizeof(tRlt)));
    EXPECT_EQ(0, memcmp(&tNoPatterns, &tPatterns, sizeof(tPatterns)));

    AnswerOnce("/vxsapi/video/ptz/zoomangle", "<ptzzoomangle><x lo=\"7\">5</x><y>6</y></ptzzoomangle>");
    ASSERT_EQ(NET_OK, IPC_GetPtzHVangle(tHandle, &tAngle));
    EXPECT_EQ(7, tAngle.anXAttr[0]);
    EXPECT_EQ(0, tAngle.anXAttr[1]);
    EXPECT_EQ(0, tAngle.anYAttr[0]);
    AnswerOnce("/vxsapi/video/getcheckresult", "<getcheckinfo><finish>TRUE</finish></getcheckinfo>");
    ASSERT_EQ(NET_OK, IPC_GetPtzDevCheckRlt(tHandle, &tRlt));
    EXPECT_EQ(1u, tRlt.bFinish);

    const std::string strSix = "<pattern>11</pattern><pattern>12</pattern><pattern>13</pattern>"
                               "<pattern>14</pattern><pattern>15</pattern><pattern>16</pattern>";
    const struct {
        std::string strAnswer;
        u32 adwPattern[4];
        const char *pszState;
    } atCase[] = {
        {"<patternsinfo><patternslist n=\"6\">" + strSix + "</patternslist></patternsinfo>", {11, 12, 13, 14}, ""},
        {"<patternsinfo><patternslist n=\"2\">" + strSix + "</patternslist></patternsinfo>", {11, 12, 0, 0}, ""},
        {"<patternsinfo><patternslist>" + strSix + "</patternslist></patternsinfo>", {0, 0, 0, 0}, ""},
        {"<patternsinfo><state>recording-a-long-state</state><patternslist n=\"9\"><x>1</x><pattern>21</pattern>"
         "</patternslist></patternsinfo>",
         {21, 0, 0, 0},
         "recording-a-lon"},
    };
    for (const auto &t : atCase) {
        AnswerOnce("/vxsapi/video/ptz/patterns/info", t.strAnswer);
        memset(&tPatterns, 0x5A, sizeof(tPatterns));
        ASSERT_EQ(NET_OK, IPC_GetPtzPatternsInfo(tHandle, &tPatterns)) << t.strAnswer;
        EXPECT_EQ(0, memcmp(t.adwPattern, tPatterns.adwPattern, sizeof(t.adwPattern))) << t.strAnswer;
        EXPECT_STREQ(t.pszState, tPatterns.achState) << t.strAnswer;
    }

    // A failed exchange leaves the records as they were.
    CodeOnce("/vxsapi/video/ptz/zoomangle", 210);
    memset(&tAngle, 0x5A, sizeof(tAngle));
    EXPECT_EQ(210, IPC_GetPtzHVangle(tHandle, &tAngle));
    EXPECT_EQ(0x5A5A5A5A, tAngle.nX);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzHVangle(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzDevCheckRlt(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPtzPatternsInfo(tHandle, nullptr));
}

}  // namespace
