// Detection rules and alarms of a camera against the demo recorder in camera mode: motion and
// shield rules with their areas and link settings, the alarm-output count per camera, alarm
// inputs and the alarm output's hold time, with the requests as the camera received them.
#include <arpa/inet.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "camera/ipcalarm.h"
#include "camera/ipcdetect.h"
#include "camera_recsim_fixture.h"

namespace {

// Answers and codes are set up under this single-slash path, and they also apply to the read and
// write request lines, which differ in their slashes.
const char kDetect[] = "/vxsapi/event/detect/1";

// The helpers fall into two groups. Point and Area spell the text that a write must produce, tabs
// and line breaks included, because requests are compared byte for byte. DetectAnswer and
// AreaAnswer make up what the camera replies, and Cfg supplies the rule to write.
class CameraRules : public CCameraRecSimTest {
protected:
    static std::string Point(u32 dwX, u32 dwY)
    {
        return "\t\t\t\t<point>\n\t\t\t\t\t<x>" + std::to_string(dwX) + "</x>\n\t\t\t\t\t<y>" + std::to_string(dwY) +
               "</y>\n\t\t\t\t</point>\n";
    }

    // The area element of a rectangle as the camera receives it: its four corners.
    static std::string Area(s32 nX, s32 nY, s32 nW, s32 nH)
    {
        // The corners go round the rectangle from its origin. Area(10, 20, 30, 40) gives (10,20),
        // (40,20), (40,60) and (10,60).
        return "\t\t\t<area size=\"4\" type=\"rect\">\n" + Point(nX, nY) + Point(nX + nW, nY) +
               Point(nX + nW, nY + nH) + Point(nX, nY + nH) + "\t\t\t</area>\n";
    }

    // The values differ from those the recorder reports by itself: levels 2 to 9 instead of 1 to
    // 100, and an area limit of 6 instead of 4. A matching result must therefore come from this
    // text. strTail goes behind the areas and is used for link settings.
    static std::string DetectAnswer(const std::string &strAreas, const std::string &strTail = "")
    {
        return "<detectinfo><enabled>TRUE</enabled><vgawidth>352</vgawidth><vgaheight>288</vgaheight>"
               "<alllevel maxLevel=\"9\" minLevel=\"2\">5</alllevel><areas amax=\"6\">" +
               strAreas + "</areas>" + strTail + "</detectinfo>";
    }

    // AreaAnswer(1, 2, 11, 12) is read as the rectangle at (1,2) with width 10 and height 10, the
    // difference between the third corner and the first.
    static std::string AreaAnswer(int nX1, int nY1, int nX3, int nY3)
    {
        // The second and fourth corners are nonsense: only the first and third count.
        return "<area><point><x>" + std::to_string(nX1) + "</x><y>" + std::to_string(nY1) +
               "</y></point><point><x>999</x><y>999</y></point><point><x>" + std::to_string(nX3) + "</x><y>" +
               std::to_string(nY3) + "</y></point><point><x>7</x><y>7</y></point></area>";
    }

    // nRegNum is taken as given, without a range check, so that tests can also ask for the refused
    // counts 9 and -1. The channel 9 and the error code 55 are there to show that neither reaches
    // the camera.
    static TNetChnDetectCfg Cfg(s32 nRegNum)
    {
        TNetChnDetectCfg tCfg;
        memset(&tCfg, 0, sizeof(tCfg));
        tCfg.nChnId = 9;
        tCfg.nErrCode = 55;
        tCfg.bEnable = 1;
        tCfg.nSensi = 60;
        tCfg.nSensiMin = 1;
        tCfg.nSensiMax = 100;
        tCfg.nRegNum = nRegNum;
        tCfg.nRegMax = 4;
        tCfg.nVgaWidth = 704;
        tCfg.nVgaHeight = 576;
        // All regions are filled whatever nRegNum says, and each starts one unit further right.
        // Region 1 is therefore recognised by its x of 11.
        for (int i = 0; i < NET_MAX_DETECT_REG_NUM; i++) {
            tCfg.atRegs[i] = TNetDetectRegion{10 + i, 20, 30, 40};
        }
        return tCfg;
    }
};

TEST_F(CameraRules, MotionReadFillsOneChannel)
{
    const TNetHandleInfo tHandle = Login();
    // Drops the login's requests, so that the next Take returns just what the call under test has
    // sent.
    Take();
    auto *ptList = new TNetChnDetectCfgList;
    memset(ptList, 0x5A, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_GetChnAlarmCfg(tHandle, ptList));
    EXPECT_EQ(1, ptList->nNum);
    const TNetChnDetectCfg &t = ptList->atItems[0];
    EXPECT_EQ(1, t.nChnId);
    EXPECT_EQ(0, t.nErrCode);
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(50, t.nSensi);
    EXPECT_EQ(1, t.nSensiMin);
    EXPECT_EQ(100, t.nSensiMax);
    EXPECT_EQ(2, t.nRegNum);
    EXPECT_EQ(4, t.nRegMax);
    EXPECT_EQ(704, t.nVgaWidth);
    EXPECT_EQ(576, t.nVgaHeight);
    EXPECT_EQ(10, t.atRegs[0].nX);
    EXPECT_EQ(20, t.atRegs[0].nY);
    EXPECT_EQ(30, t.atRegs[0].nWidth);
    EXPECT_EQ(40, t.atRegs[0].nHeight);
    EXPECT_EQ(200, t.atRegs[1].nWidth);
    EXPECT_EQ(0, t.atRegs[2].nWidth);
    EXPECT_EQ(0, ptList->atItems[1].nChnId); // the list was cleared
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//detect//1 HTTP/1.1", vReqs[0]["request_line"]);
    // A read is a POST like a write, but without a body.
    EXPECT_EQ(0, vReqs[0]["length"]);
    delete ptList;
}

TEST_F(CameraRules, MotionAnswers)
{
    const TNetHandleInfo tHandle = Login();
    const std::string strFour =
        AreaAnswer(1, 2, 11, 12) + AreaAnswer(3, 4, 23, 24) + AreaAnswer(5, 6, 35, 36) + AreaAnswer(7, 8, 47, 48);
    // An area with one point gets zeros for the missing third corner, so (5,6) gives a width of 0
    // - 5 = -5 and a height of -6. Bytes behind the closing tag do no harm, but the tag itself
    // must be there, and detectinfo must be the root and not a child. A fifth area is dropped.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 nRegNum;
        TNetDetectRegion tLast; // the last area read
    } atCase[] = {
        {"three areas", DetectAnswer(AreaAnswer(1, 2, 11, 12) + AreaAnswer(3, 4, 23, 24) + AreaAnswer(5, 6, 35, 36)),
         NET_OK, 3, {5, 6, 30, 30}},
        {"four areas", DetectAnswer(strFour), NET_OK, 4, {7, 8, 40, 40}},
        {"a fifth area is not read", DetectAnswer(strFour + AreaAnswer(9, 9, 10, 10)), NET_OK, 4, {7, 8, 40, 40}},
        {"corners missing at the end are zero", DetectAnswer("<area><point><x>5</x><y>6</y></point></area>"), NET_OK,
         1, {5, 6, -5, -6}},
        {"stray bytes after the rule", DetectAnswer(AreaAnswer(1, 2, 3, 4)) + "\x01<junk", NET_OK, 1, {1, 2, 2, 2}},
        {"no closing tag", "<detectinfo><enabled>true</enabled>", ERR_NET_PARSE_FAILED, 0, {0, 0, 0, 0}},
        {"another root", "<x><detectinfo></detectinfo></x>", ERR_NET_PARSE_FAILED, 0, {0, 0, 0, 0}},
        {"not XML", "</detectinfo>", ERR_NET_PARSE_FAILED, 0, {0, 0, 0, 0}},
    };
    auto *ptList = new TNetChnDetectCfgList;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce(kDetect, t.strAnswer);
        // The pattern is renewed in each pass, because a successful read overwrites the list and a
        // later failing row must find it unwritten.
        memset(ptList, 0x5A, sizeof(*ptList));
        ASSERT_EQ(t.nRet, IPC_GetChnAlarmCfg(tHandle, ptList));
        if (t.nRet != NET_OK) {
            EXPECT_EQ(0x5A5A5A5A, ptList->nNum); // left as the caller passed it
            continue;
        }
        const TNetChnDetectCfg &tCfg = ptList->atItems[0];
        EXPECT_EQ(t.nRegNum, tCfg.nRegNum);
        // The rows that get this far have at least one area, so the index is never below 0.
        const TNetDetectRegion &tRect = tCfg.atRegs[t.nRegNum - 1];
        EXPECT_EQ(t.tLast.nX, tRect.nX);
        EXPECT_EQ(t.tLast.nY, tRect.nY);
        EXPECT_EQ(t.tLast.nWidth, tRect.nWidth);
        EXPECT_EQ(t.tLast.nHeight, tRect.nHeight);
        // Levels by the names of their attributes, the area limit likewise.
        EXPECT_EQ(2, tCfg.nSensiMin);
        EXPECT_EQ(9, tCfg.nSensiMax);
        // The limit is handed on as the camera states it, 6, even though the row with five areas
        // shows that four are read.
        EXPECT_EQ(6, tCfg.nRegMax);
        // The answer spells the word "TRUE", so the letter case of the flag does not matter.
        EXPECT_EQ(1u, tCfg.bEnable);
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnAlarmCfg(tHandle, nullptr));
    delete ptList;
}

// The bodies are compared whole, which also proves that these two write calls add no link
// settings. Sending those is left to IpcWriteDetectRule.
TEST_F(CameraRules, MotionAndShieldWritesSendCornersAndNoLinkSettings)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    // The level goes out without its minimum and maximum, although Cfg sets both; a write sends
    // the value 60 alone.
    const std::string strHead = "\t\t<enabled>true</enabled>\n\t\t<alllevel>60</alllevel>\n"
                                "\t\t<vgawidth>704</vgawidth>\n\t\t<vgaheight>576</vgaheight>\n";
    // These are regions 0 and 1 of Cfg, which differ only in their x.
    const std::string strAreas = Area(10, 20, 30, 40) + Area(11, 20, 30, 40);
    ASSERT_EQ(NET_OK, IPC_SetChnAlarmCfg(tHandle, Cfg(2)));
    ASSERT_EQ(NET_OK, IPC_SetChnShiledDetectCfg(tHandle, Cfg(2)));
    ASSERT_EQ(NET_OK, IPC_SetChnAlarmCfg(tHandle, Cfg(0)));
    auto vReqs = Take();
    ASSERT_EQ(3u, vReqs.size());
    // The camera's write path has one slash before "detect".
    EXPECT_EQ("POST //vxsapi//event/detect//1 HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("detectinfo") + strHead + "\t\t<areas max=\"4\">\n" + strAreas + "\t\t</areas>\n\t</detectinfo>\n",
              Param(vReqs[0]));
    // The shield rule has a root element and path of its own, and its areas element carries the
    // number of areas as well as the limit; the motion rule sends the limit alone.
    EXPECT_EQ("POST //vxsapi//event//shieldalarm//1 HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ(Open("shieldalarminfo") + strHead + "\t\t<areas size=\"2\" max=\"4\">\n" + strAreas +
                  "\t\t</areas>\n\t</shieldalarminfo>\n",
              Param(vReqs[1]));
    // With no areas the element is still sent, closed in itself, so the limit reaches the camera.
    EXPECT_EQ(Open("detectinfo") + strHead + "\t\t<areas max=\"4\"/>\n\t</detectinfo>\n", Param(vReqs[2]));

    // What was written is what the camera reports.
    TNetChnDetectCfg tShield;
    memset(&tShield, 0x5A, sizeof(tShield));
    ASSERT_EQ(NET_OK, IPC_GetChnShiledDetectCfg(tHandle, &tShield));
    // Cfg asked for channel 9 and error code 55. The read sets its own 1 and 0, as a camera has
    // one channel.
    EXPECT_EQ(1, tShield.nChnId);
    EXPECT_EQ(0, tShield.nErrCode);
    EXPECT_EQ(2, tShield.nRegNum);
    EXPECT_EQ(11, tShield.atRegs[1].nX);
    EXPECT_EQ(40, tShield.atRegs[1].nHeight);
    EXPECT_EQ(60, tShield.nSensi);
    // Clears the log of the shield read, since the next check expects no request at all.
    Take();
    // Counts outside the range are refused before anything is sent, both above the limit and below
    // zero.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetChnAlarmCfg(tHandle, Cfg(9)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetChnShiledDetectCfg(tHandle, Cfg(-1)));
    EXPECT_TRUE(Take().empty());
    // A code from the camera passes through a write unchanged.
    CodeOnce("/vxsapi/event/detect/1", 210);
    EXPECT_EQ(210, IPC_SetChnAlarmCfg(tHandle, Cfg(1)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnShiledDetectCfg(tHandle, nullptr));
}

TEST_F(CameraRules, LinkSettingsReadAndWrittenBackWithTheRule)
{
    const TNetHandleInfo tHandle = Login();
    // The second argument of the rule calls chooses the rule: false is motion, true is shield.
    TIpcDetectInfo tInfo;
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
    ASSERT_EQ(NET_OK, IpcReadDetectRule(tHandle, false, &tInfo, atCorners));
    // This is a reference into tInfo, so it follows the changes made further down. The checks of
    // what was first read have to stay ahead of them.
    const TIpcLinkMode &tLink = tInfo.tLinkMode;
    EXPECT_EQ(1u, tLink.dwUploadCenter);
    EXPECT_EQ(0u, tLink.dwShowOsd);
    EXPECT_EQ(1u, tLink.dwSmtp);
    EXPECT_EQ(0u, tLink.dwCoi); // not read for motion
    EXPECT_EQ(1u, tLink.dwPtzEnable);
    EXPECT_EQ(3, tLink.byPtzAudioOut);
    EXPECT_EQ(2u, tLink.dwA1Num);
    EXPECT_EQ(1u, tLink.atA1[0].dwEnable);
    EXPECT_EQ(2, tLink.atA1[1].wIndex);
    EXPECT_EQ(1u, tLink.dwOtherPtzEnable);
    EXPECT_EQ(7, tLink.byOtherPtzPreset);
    EXPECT_EQ(1u, tLink.bAlarmAudio);
    EXPECT_STREQ("default", tLink.achAlarmAudioType);
    EXPECT_EQ(3u, tLink.dwPlayTimesBeforeAlarmCancle);
    // Reading a rule also stores its number of a1 entries for this camera, as a side effect that
    // later calls can query.
    EXPECT_EQ(2u, IpcRememberedA1Num(tHandle.tConnectParm));

    // A linkage write sends the rule as read with its link settings changed.
    tInfo.tLinkMode.dwSnap = 1;
    tInfo.tLinkMode.atA1[1].dwEnable = 1;
    Take();
    // The corners are passed beside the rule together with their count, taken from the read, so
    // the areas go back unchanged. The final TRUE is what puts the link settings into the request.
    ASSERT_EQ(NET_OK, IpcWriteDetectRule(tHandle, false, tInfo, atCorners, static_cast<int>(tInfo.dwAreaNum), TRUE));
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    const std::string strParam = Param(vReqs[0]);
    EXPECT_NE(std::string::npos,
              strParam.find("\t\t<linkmodes>\n\t\t\t<uploadcenter>true</uploadcenter>\n\t\t\t<showosd>false</showosd>\n"
                            "\t\t\t<audioout>true</audioout>\n\t\t\t<rec>true</rec>\n\t\t\t<snap>true</snap>\n"
                            "\t\t</linkmodes>\n\t\t<otherlinkmode>\n\t\t\t<a1list size=\"2\">\n"
                            "\t\t\t\t<a1>\n\t\t\t\t\t<enable>true</enable>\n\t\t\t\t\t<index>1</index>\n\t\t\t\t</a1>\n"
                            "\t\t\t\t<a1>\n\t\t\t\t\t<enable>true</enable>\n\t\t\t\t\t<index>2</index>\n\t\t\t\t</a1>\n"
                            "\t\t\t</a1list>\n\t\t</otherlinkmode>\n\t\t<alarmaudio>\n\t\t\t<type>default</type>\n"
                            "\t\t\t<customdata/>\n\t\t\t<playtimesbeforealarmcancle>3</playtimesbeforealarmcancle>\n"
                            "\t\t</alarmaudio>\n"))
        << strParam;
    // The read found dwSmtp set to 1, but a motion write does not name that flag, so the camera is
    // not told about it.
    EXPECT_EQ(std::string::npos, strParam.find("smtp"));
    TNetChnDetectCfgList *ptList = new TNetChnDetectCfgList;
    ASSERT_EQ(NET_OK, IPC_GetChnAlarmCfg(tHandle, ptList));
    EXPECT_EQ(50, ptList->atItems[0].nSensi); // the rule's own settings stay
    EXPECT_EQ(2, ptList->atItems[0].nRegNum);
    EXPECT_EQ(1u, ptList->atItems[0].bEnable);
    delete ptList;
    // A second read shows that the camera has kept both changed flags, not merely accepted the
    // request.
    ASSERT_EQ(NET_OK, IpcReadDetectRule(tHandle, false, &tInfo, atCorners));
    EXPECT_EQ(1u, tInfo.tLinkMode.dwSnap);
    EXPECT_EQ(1u, tInfo.tLinkMode.atA1[1].dwEnable);
}

TEST_F(CameraRules, LinkFlagsAndAlarmOutputCounts)
{
    const TNetHandleInfo tHandle = Login();
    std::string strTwo;
    std::string strSix;
    // strSix grows by one entry per turn, and strTwo is a copy taken after the second, so it holds
    // the entries 1 and 2.
    for (int i = 1; i <= 6; i++) {
        strSix += "<a1><enable>true</enable><index>" + std::to_string(i) + "</index></a1>";
        if (i == 2) {
            strTwo = strSix;
        }
    }
    // Link flags are read as numbers: "true" gives 0 and "1" gives 1. The a1 count comes from the
    // attribute, whatever its name, and not from the entries. 3 with two entries stays 3 and
    // leaves the third empty, 9 is cut to 5, and -4 becomes 0. In bAlarmAudio, 0x5A marks rows
    // whose answer does not set the flag.
    const struct {
        const char *pszCase;
        std::string strTail;
        u32 dwRec;
        u32 dwSnap;
        u32 dwA1Num;
        u16 wLastIndex; // of entry dwA1Num - 1
        u32 bAlarmAudio;
    } atCase[] = {
        {"numbers, not words", "<linkmodes><rec>true</rec><snap>1</snap></linkmodes><alarmaudio x=\"false\"/>", 0, 1,
         0, 0, 0},
        {"a count above the entries", "<otherlinkmode><a1list size=\"3\">" + strTwo +
                                          "</a1list></otherlinkmode><alarmaudio on=\"maybe\"/>",
         0, 0, 3, 0, 0x5A},
        {"a count above the record", "<otherlinkmode><a1list n=\"9\">" + strSix + "</a1list></otherlinkmode>", 0, 0,
         5, 5, 0x5A},
        {"a negative count", "<otherlinkmode><a1list n=\"-4\">" + strSix + "</a1list></otherlinkmode>", 0, 0, 0, 0,
         0x5A},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce(kDetect, DetectAnswer("", t.strTail));
        TIpcDetectInfo tInfo;
        TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
        memset(&tInfo, 0x5A, sizeof(tInfo));
        ASSERT_EQ(NET_OK, IpcReadDetectRule(tHandle, false, &tInfo, atCorners));
        EXPECT_EQ(t.dwRec, tInfo.tLinkMode.dwRec);
        EXPECT_EQ(t.dwSnap, tInfo.tLinkMode.dwSnap);
        EXPECT_EQ(t.dwA1Num, tInfo.tLinkMode.dwA1Num);
        // The remembered count follows every read, downwards too: over the four rows it is 0, 3, 5
        // and 0.
        EXPECT_EQ(t.dwA1Num, IpcRememberedA1Num(tHandle.tConnectParm));
        // The rows with index 0 are skipped. Two of them have a count of 0, where dwA1Num - 1
        // would wrap round to a huge index.
        if (t.wLastIndex != 0) {
            EXPECT_EQ(t.wLastIndex, tInfo.tLinkMode.atA1[t.dwA1Num - 1].wIndex);
        }
        // The record was cleared before the parse; an attribute other than true or false leaves the flag.
        EXPECT_EQ(t.bAlarmAudio == 0x5A ? 0u : t.bAlarmAudio, tInfo.tLinkMode.bAlarmAudio);
    }
    // Nine outputs claimed: a write with link settings sends the five the record holds.
    AnswerOnce(kDetect, DetectAnswer("", "<otherlinkmode><a1list n=\"9\">" + strSix + "</a1list></otherlinkmode>"));
    TIpcDetectInfo tInfo;
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
    ASSERT_EQ(NET_OK, IpcReadDetectRule(tHandle, false, &tInfo, atCorners));
    Take();
    // The rule was read as motion and is written as shield, so one record serves both kinds.
    // Passing 0 areas keeps the request down to what is checked here.
    ASSERT_EQ(NET_OK, IpcWriteDetectRule(tHandle, true, tInfo, atCorners, 0, TRUE));
    const std::string strParam = Param(Take()[0]);
    EXPECT_NE(std::string::npos, strParam.find("<a1list size=\"5\">"));
    size_t nA1 = 0;
    // The search text ends in ">", so "<a1list" is not counted. Starting again at n + 1 moves past
    // the entry just found.
    for (size_t n = strParam.find("<a1>"); n != std::string::npos; n = strParam.find("<a1>", n + 1)) {
        nA1++;
    }
    EXPECT_EQ(5u, nA1);
    // The shield rule names its link flags in its own order.
    EXPECT_NE(std::string::npos, strParam.find("<uploadcenter>false</uploadcenter>\n\t\t\t<audioout>false</audioout>\n"
                                               "\t\t\t<snap>false</snap>\n\t\t\t<showosd>false</showosd>\n"
                                               "\t\t\t<rec>false</rec>\n\t\t</linkmodes>"))
        << strParam;

    // Counts are the camera's own: another camera has none remembered.
    TConnectParm tOther = tHandle.tConnectParm;
    // The port is kept in network byte order and has to be converted before 1 is added. On a
    // little-endian machine, adding to the stored value of port 80 would give port 336 instead of
    // 81.
    tOther.tIpAddr.wPort = htons(static_cast<u16>(ntohs(tOther.tIpAddr.wPort) + 1));
    // The same address with another port counts as another camera.
    EXPECT_EQ(0u, IpcRememberedA1Num(tOther));
    // The limit of 5 applies when a count is stored directly as well, not just when it comes from
    // a parsed answer.
    IpcRememberA1Num(tOther, 9);
    EXPECT_EQ(5u, IpcRememberedA1Num(tOther));
    EXPECT_EQ(5u, IpcRememberedA1Num(tHandle.tConnectParm));
    // Storing a new count for one camera must leave the count of the other as it was.
    IpcRememberA1Num(tOther, 1);
    EXPECT_EQ(5u, IpcRememberedA1Num(tHandle.tConnectParm));
}

TEST_F(CameraRules, AlarmInputReadAndWrite)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetAlarmInList tCfg;
    // The fill shows which entries the read leaves alone; the first is the one it writes.
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, IPC_GetChnAlarmInCfg(tHandle, "1", &tCfg));
    // The camera reports two inputs, yet one is described per request. nNum is therefore not the
    // number of entries filled.
    EXPECT_EQ(2, tCfg.nNum);
    EXPECT_EQ(1, tCfg.atItems[0].nId);
    EXPECT_EQ(static_cast<u32>(NET_ALARMIN_OPEN), tCfg.atItems[0].eType);
    EXPECT_STREQ("Door", tCfg.atItems[0].szName);
    EXPECT_EQ(1u, tCfg.atItems[0].bEnable);
    EXPECT_EQ(0x5A5A5A5A, tCfg.atItems[1].nId); // only the first entry is filled
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//alarmin//1 HTTP/1.1", vReqs[0]["request_line"]);
    // The input's number travels in the body. The path ends in 1 whichever input is asked for,
    // which is why the next test can read input 3 through an answer set for that path.
    EXPECT_EQ(Open("alarminparam") + "\t\t<alarmnum>1</alarmnum>\n\t</alarminparam>\n", Param(vReqs[0]));

    // The alarm input's link settings, for the linkage.
    TIpcAlarmInInfo tIn;
    ASSERT_EQ(NET_OK, IpcReadAlarmIn(tHandle, "1", &tIn));
    EXPECT_EQ(1u, tIn.tLinkMode.dwPtzEnable);
    EXPECT_EQ(5, tIn.tLinkMode.byPtzAudioOut); // "ptz" > "preset" of an input
    EXPECT_EQ(1u, tIn.tLinkMode.dwA1Num);
    EXPECT_EQ(2u, tIn.tLinkMode.dwPlayTimesBeforeAlarmCancle);

    // A write: the contact kind as its word, the name cut to the camera's 32 characters.
    tCfg.atItems[0].eType = NET_ALARMIN_CLOSE;
    // With no terminator in the field, the write has to limit itself by length. It sends 32
    // characters and must not run on into the next member.
    memset(tCfg.atItems[0].szName, 'n', sizeof(tCfg.atItems[0].szName)); // no terminator
    tCfg.atItems[0].bEnable = 0;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetChnAlarmInCfg(tHandle, tCfg));
    // 3 is neither of the two contact kinds. The write does not fail but sends an empty alarmtype
    // element.
    tCfg.atItems[0].eType = 3;
    ASSERT_EQ(NET_OK, IPC_SetChnAlarmInCfg(tHandle, tCfg));
    vReqs = Take();
    // Each write sends one request for the first entry, although nNum is still 2 from the read.
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//alarmin//1 HTTP/1.1", vReqs[0]["request_line"]);
    const std::string strName(32, 'n');
    EXPECT_EQ(Open("alarmininfo") + "\t\t<enabled>false</enabled>\n\t\t<alarmnum>1</alarmnum>\n\t\t<alarmname>" + strName +
                  "</alarmname>\n\t\t<alarmtype>close</alarmtype>\n\t</alarmininfo>\n",
              Param(vReqs[0]));
    EXPECT_NE(std::string::npos, Param(vReqs[1]).find("\t\t<alarmtype/>\n"));
    // Cleared so that the name and flag checked next must have come from the camera.
    memset(&tCfg, 0, sizeof(tCfg));
    ASSERT_EQ(NET_OK, IPC_GetChnAlarmInCfg(tHandle, "1", &tCfg));
    EXPECT_EQ(strName, tCfg.atItems[0].szName);
    EXPECT_EQ(0u, tCfg.atItems[0].bEnable);

    // The number is passed on unchecked, and the camera refuses it with 201. Null arguments are
    // refused by the call itself.
    EXPECT_EQ(201, IPC_GetChnAlarmInCfg(tHandle, "7", &tCfg)); // no such input
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnAlarmInCfg(tHandle, nullptr, &tCfg));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnAlarmInCfg(tHandle, "1", nullptr));
}

TEST_F(CameraRules, AlarmInputAnswers)
{
    const TNetHandleInfo tHandle = Login();
    const std::string strLong(40, 'L');
    // nNum comes from the attribute of alarmnum, not from the 3 inside it: "4" gives 4, no
    // attribute gives 0, and 25 is cut to 20. "Open" with a capital is not recognised, so eType
    // keeps the caller's 9. A missing name empties szName. Without the closing tag nothing is
    // written, so the old name and the pattern in nNum remain.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 nNum;
        u32 eType;
        std::string strName;
    } atCase[] = {
        {"a contact word in other case", "<alarmininfo><alarmnum n=\"4\">3</alarmnum><alarmtype>Open</alarmtype>"
                                         "</alarmininfo>",
         NET_OK, 4, 9, ""},
        {"no count attribute", "<alarmininfo><alarmnum>3</alarmnum><alarmtype>close</alarmtype></alarmininfo>",
         NET_OK, 0, NET_ALARMIN_CLOSE, ""},
        {"a count above the list", "<alarmininfo><alarmnum n=\"25\">3</alarmnum></alarmininfo>", NET_OK, 20, 9, ""},
        {"a long name", "<alarmininfo><alarmnum n=\"1\">3</alarmnum><alarmname>" + strLong + "</alarmname>"
                        "</alarmininfo>",
         NET_OK, 1, 9, strLong.substr(0, 32)},
        {"no closing tag", "<alarmininfo><alarmnum>3</alarmnum>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A, 9, "old"},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/event/alarmin/1", t.strAnswer);
        TNetAlarmInList tCfg;
        memset(&tCfg, 0x5A, sizeof(tCfg));
        // 9 stands for "left as it was", since it is neither of the contact kinds the read can
        // set. It has to be set after the fill, which would overwrite it.
        tCfg.atItems[0].eType = 9;
        strcpy(tCfg.atItems[0].szName, "old");
        ASSERT_EQ(t.nRet, IPC_GetChnAlarmInCfg(tHandle, "3", &tCfg));
        EXPECT_EQ(t.nNum, tCfg.nNum);
        EXPECT_EQ(t.eType, tCfg.atItems[0].eType);
        EXPECT_EQ(t.strName, tCfg.atItems[0].szName);
    }
}

TEST_F(CameraRules, AlarmOutputHoldTimes)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetAlarmOutCfg tOut;
    memset(&tOut, 0, sizeof(tOut));
    // The device number belongs to the caller. The read leaves it in place while filling in the
    // hold times.
    tOut.nDevId = 77;
    ASSERT_EQ(NET_OK, IPC_GetAlarmOutCfg(tHandle, &tOut));
    EXPECT_EQ(77, tOut.nDevId);
    EXPECT_EQ(1u, tOut.bDelayTimeSup);
    EXPECT_EQ(10, tOut.nDelayTime);
    EXPECT_EQ(0, tOut.nDelayTimeMin);
    EXPECT_EQ(600, tOut.nDelayTimeMax);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//alarmout//1 HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("alarmoutparam") + "\t\t<type>all</type>\n\t</alarmoutparam>\n", Param(vReqs[0]));

    // The camera knows a few words, so the seconds are fitted to them. Below a minute the next
    // larger step is taken, up to 30s: 6 gives 10s and 11 gives 30s, but 59 also stays at 30s.
    // From 60 on, whole minutes decide: 179 is 2 minutes and gives 2m, 180 is 3 and gives 5m, 360
    // is 6 and gives 10m. Larger values stay at 10m.
    const struct {
        s32 nSeconds;
        const char *pszWord;
        s32 nRead; // what the camera then reports
    } atCase[] = {{0, "none", 0},    {1, "5s", 5},     {5, "5s", 5},       {6, "10s", 10},   {11, "30s", 30},
                  {59, "30s", 30},   {60, "1m", 60},   {179, "2m", 120},   {180, "5m", 300}, {300, "5m", 300},
                  {359, "5m", 300},  {360, "10m", 600}, {3600, "10m", 600}, {-3, "-3s", -3}};
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.nSeconds);
        // tOut is carried from pass to pass, so the value must be set afresh here; the read below
        // replaces it with the step the camera holds.
        tOut.nDelayTime = t.nSeconds;
        ASSERT_EQ(NET_OK, IPC_SetAlarmOutCfg(tHandle, tOut));
        vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ(Open("alarmoutinfo") + "\t\t<type>all</type>\n\t\t<delay>" + t.pszWord + "</delay>\n\t</alarmoutinfo>\n",
                  Param(vReqs[0]));
        // A word outside the table ("-3s") leaves the value as the caller had it.
        ASSERT_EQ(NET_OK, IPC_GetAlarmOutCfg(tHandle, &tOut));
        EXPECT_EQ(t.nRead, tOut.nDelayTime);
        // Drops the request of the read, which would otherwise be counted with the write of the
        // next pass.
        Take();
    }
    // The loop ended with -3 in nDelayTime, so 120 can only come from this answer.
    AnswerOnce("/vxsapi/event/alarmout/1", "<alarmoutinfo><delay>2m</delay></alarmoutinfo>");
    ASSERT_EQ(NET_OK, IPC_GetAlarmOutCfg(tHandle, &tOut));
    EXPECT_EQ(120, tOut.nDelayTime);
    // The delay element is complete, but without the closing root tag the answer as a whole is
    // refused.
    AnswerOnce("/vxsapi/event/alarmout/1", "<alarmoutinfo><delay>2m</delay>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetAlarmOutCfg(tHandle, &tOut));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAlarmOutCfg(tHandle, nullptr));
}

// These conversions are plain arithmetic, so the test uses no fixture and needs no recorder.
TEST(CameraRuleGeometry, RectanglesCornersAndPointPairs)
{
    TIpcAreaCorners tCorners;
    // The far edges are sums: 10 + 30 = 40 for x and 20 + 40 = 60 for y.
    IpcRectToCorners(TNetRect{10, 20, 30, 40}, &tCorners);
    const u32 adwX[4] = {10, 40, 40, 10};
    const u32 adwY[4] = {20, 20, 60, 60};
    EXPECT_EQ(0, memcmp(adwX, tCorners.adwX, sizeof(adwX)));
    EXPECT_EQ(0, memcmp(adwY, tCorners.adwY, sizeof(adwY)));
    TNetRect tRect{};
    // Turning the corners back must give the rectangle that was put in.
    IpcCornersToRect(tCorners, &tRect);
    EXPECT_EQ(10, tRect.nX);
    EXPECT_EQ(40, tRect.nH);
    TIpcPoint tP1, tP2;
    // Two points are enough for a rectangle: its origin and the opposite corner.
    IpcRectToPoints(TNetRect{10, 20, 30, 40}, &tP1, &tP2);
    EXPECT_EQ(10u, tP1.dwX);
    EXPECT_EQ(20u, tP1.dwY);
    EXPECT_EQ(40u, tP2.dwX);
    EXPECT_EQ(60u, tP2.dwY);
    // With the points swapped the width is 10 - 40 in unsigned 32-bit arithmetic, 4294967266,
    // which reads as -30 when stored as a signed value.
    IpcPointsToRect(tP2, tP1, &tRect); // wraps on 32 bits
    EXPECT_EQ(-30, tRect.nW);
    // An x of -1 becomes 4294967295 as an unsigned corner, and adding the width of 2 wraps it
    // round to 1.
    IpcRectToCorners(TNetRect{-1, 0, 2, 0}, &tCorners);
    EXPECT_EQ(1u, tCorners.adwX[1]);
}

}  // namespace
