// Decoding, display and the recorder's own snapshots through NET_ against the demo recorder: the paths per
// output and window, what the setters send (hand-written texts and xmllint) and the recorder keeps, the
// answers' rules (records not cleared, words outside the tables, counts) and the calls' own log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "module32log.h"
#include "netsdk.h"
#include "netsdkmonitor.h"
#include "netsdkoutput.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// Window and channel snapshots share this path. The SnapMode element in the body, Window or PuChn,
// tells them apart.
const char kDecSnap[] = "/nvrcgi/echo/Snapshot";
const char kDecSeries[] = "/nvrcgi/ais/SeriesSnap";

// SentTo expects exactly one logged request for the path. A test that calls the same setter twice
// must use ClearLog in between, or the earlier request is still in the log.
class MonitorDecRecorder : public CSdkCallSuite {
protected:
    // The only request of that path, checked by xmllint; its request element.
    std::string SentTo(const std::string &strPath)
    {
        const nlohmann::json tReq = Only(strPath);
        EXPECT_TRUE(WellFormed(LoggedBody(tReq))) << LoggedBody(tReq);
        return LoggedRequest(tReq);
    }
};

// Wraps strInner in a root element with an XML declaration. The inner text goes in unescaped, so a
// test can pass whole elements, and it has to be valid markup itself if the answer is meant to
// parse.
std::string DecDoc(const char *pszRoot, const std::string &strInner)
{
    return std::string("<?xml version=\"1.0\"?>\n<") + pszRoot + ">" + strInner + "</" + pszRoot + ">\n";
}

TEST_F(MonitorDecRecorder, DecodingModesAndZoom)
{
    const u32 dwHandle = Login();
    // Window 3 with a mode of 77, a value none of the checks below expects, so the realtime mode
    // must come from the answer.
    TNetDecMode tMode = {3, 77};
    ASSERT_EQ(NET_OK, NET_GetDecMode(dwHandle, NET_OUTPUT_HDMI1, &tMode));
    EXPECT_EQ(static_cast<u32>(NET_DECMODE_REALTIME), tMode.eDecMode);
    // The query names the window in the last path segment. The setter's path stops at the output,
    // and the window goes into the body as the DecMode id.
    const nlohmann::json tGet = Only("/nvrcgi/echo/DecMode/Get/HDMI/1/3");
    EXPECT_EQ("", LoggedRequest(tGet));  // the session block alone

    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetDecMode(dwHandle, NET_OUTPUT_HDMI1, {3, NET_DECMODE_SMOOTH}));
    EXPECT_EQ("<SetEchoDecModeReq>\n\t<DecModeList num=\"1\">\n\t\t<DecMode id=\"3\">Smooth</DecMode>\n\t</DecModeList>\n"
              "</SetEchoDecModeReq>\n",
              SentTo("/nvrcgi/echo/DecMode/Set/HDMI/1"));
    ASSERT_EQ(NET_OK, NET_GetDecMode(dwHandle, NET_OUTPUT_HDMI1, &tMode));
    EXPECT_EQ(static_cast<u32>(NET_DECMODE_SMOOTH), tMode.eDecMode);
    // Window 4 was not set and still reports realtime, so the recorder keeps the mode per window
    // and not per output.
    tMode.wGridId = 4;
    ASSERT_EQ(NET_OK, NET_GetDecMode(dwHandle, NET_OUTPUT_HDMI1, &tMode));
    EXPECT_EQ(static_cast<u32>(NET_DECMODE_REALTIME), tMode.eDecMode);

    // a word the SDK does not know keeps the caller's mode; a mode without a word is not sent
    Answer("/nvrcgi/echo/DecMode/Get/VGA/1/2", DecDoc("GetEchoDecModeResp", "<DecMode>Turbo</DecMode>"));
    // The preset mode is what must survive. An unknown word counts as success and leaves the field
    // as it was, so the caller cannot tell it from a real answer; an answer without the element,
    // tried next, is a failure.
    tMode = {2, NET_DECMODE_BALANCED};
    EXPECT_EQ(NET_OK, NET_GetDecMode(dwHandle, NET_OUTPUT_VGA, &tMode));
    EXPECT_EQ(static_cast<u32>(NET_DECMODE_BALANCED), tMode.eDecMode);
    Answer("/nvrcgi/echo/DecMode/Get/VGA/1/2", DecDoc("GetEchoDecModeResp", ""));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetDecMode(dwHandle, NET_OUTPUT_VGA, &tMode));
    ASSERT_TRUE(s_pRec->ClearLog());
    // Mode 3 has no word, so the request cannot be built. The call reports this as
    // ERR_NET_SEND_OUT_MEM, the same code as for a text that does not fit its buffer.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_SetDecMode(dwHandle, NET_OUTPUT_VGA, {2, 3}));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDecMode(dwHandle, NET_OUTPUT_VGA, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDecMode(dwHandle, NET_OUTPUT_BT1120, &tMode));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DigitalZoom(dwHandle, 8, {1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(s_pRec->Requests().empty());

    // With zoom off the rectangle 1, 2, 3, 4 is left out of the request, whatever the caller put
    // there. The window number 65535 goes out as given.
    ASSERT_EQ(NET_OK, NET_DigitalZoom(dwHandle, NET_OUTPUT_CVBS, {65535, 0, 1, 2, 3, 4}));
    EXPECT_EQ("<TelezoomReq>\n\t<WindowList num=\"1\">\n\t\t<TelezoomParam id=\"65535\">\n\t\t\t<Telezoom>false</Telezoom>\n"
              "\t\t</TelezoomParam>\n\t</WindowList>\n</TelezoomReq>\n",
              SentTo("/nvrcgi/echo/Telezoom/CVBS/1"));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_DigitalZoom(dwHandle, NET_OUTPUT_CVBS, {2, 1, -1, 2, 300, 400}));
    EXPECT_THAT(SentTo("/nvrcgi/echo/Telezoom/CVBS/1"),
                HasSubstr("<Telezoom>true</Telezoom>\n\t\t\t<X>-1</X>\n\t\t\t<Y>2</Y>\n\t\t\t<Width>300</Width>\n"
                          "\t\t\t<Height>400</Height>\n"));
    // The recorder files the zoom under output and window, as X, Y, width and height. The negative
    // X arrives unchanged.
    EXPECT_EQ((std::vector<int>{-1, 2, 300, 400}), s_pRec->GetState()["monitor"]["zoom"]["CVBS/1"]["2"].get<std::vector<int>>());
}

TEST_F(MonitorDecRecorder, StreamStatistics)
{
    const u32 dwHandle = Login();
    // The fields are frame rate, bit rate, encoding, width and height. Each preset differs from
    // the value expected below except the encoding's order of magnitude, so a field the call
    // skipped would show.
    TNetVideoStreamInfo tInfo = {-1, -1, 99, 1, 1};
    ASSERT_EQ(NET_OK, NET_GetVideoStreamInfo(dwHandle, NET_OUTPUT_HDMI2, 7, &tInfo));
    EXPECT_EQ(25, tInfo.nFrameRate);
    EXPECT_EQ(4096, tInfo.nBitRate);
    EXPECT_EQ(1u, tInfo.eVidEncType);
    EXPECT_EQ(1920, tInfo.wWidth);
    EXPECT_EQ(1080, tInfo.wHeight);
    Only("/nvrcgi/echo/GetVidDecStatInfo/HDMI/2/7");

    const char kStats[] = "/nvrcgi/echo/GetVidDecStatInfo/VGA/1/1";
    Answer(kStats, DecDoc("GetVidDecStatInfoResp", "<EncType>SVAC</EncType><Resolution>1920x1080</Resolution>"));
    // The presets show what a failed call leaves behind. Encoding and width are replaced, to 16
    // and 1920, while the frame rate keeps 5 and the height keeps 33: the resolution is written
    // with a small "x", and only the number before it is taken.
    tInfo = {5, 6, 1, 0, 33};
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetVideoStreamInfo(dwHandle, NET_OUTPUT_VGA, 1, &tInfo));
    EXPECT_EQ(5, tInfo.nFrameRate);  // never cleared
    EXPECT_EQ(16u, tInfo.eVidEncType);
    EXPECT_EQ(1920, tInfo.wWidth);
    EXPECT_EQ(33, tInfo.wHeight);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetVideoStreamInfo(dwHandle, NET_OUTPUT_VGA, 1, nullptr));
}

TEST_F(MonitorDecRecorder, DisplayModes)
{
    const u32 dwHandle = Login();
    // HDMI paths end with the port's number, while VGA and BT1120 have none. The setter uses one
    // path for all outputs and names the port in its body.
    struct {
        int eOutput;
        const char *pszPath;
    } const atPaths[] = {
        {NET_OUTPUT_VGA, "/nvrcgi/echo/Port/Param/Get/VGA"},
        {NET_OUTPUT_HDMI1, "/nvrcgi/echo/Port/Param/Get/HDMI/1"},
        {NET_OUTPUT_HDMI2, "/nvrcgi/echo/Port/Param/Get/HDMI/2"},
        {NET_OUTPUT_BT1120, "/nvrcgi/echo/Port/Param/Get/BT1120"},
    };
    for (const auto &c : atPaths) {
        ASSERT_TRUE(s_pRec->ClearLog());
        // The record is allocated without being initialised, so the custom entry's 0 has to be
        // written by the call and is no leftover of the test's own.
        std::unique_ptr<TNetDisMode> p(new TNetDisMode);
        ASSERT_EQ(NET_OK, NET_GetDisMode(dwHandle, c.eOutput, p.get())) << c.eOutput;
        Only(c.pszPath);
        EXPECT_EQ(static_cast<u32>(NET_DISMODE_STANDARD), p->eDisModeType) << c.eOutput;
        EXPECT_EQ(70, p->atDisModeParam[NET_DISMODE_BRIGHT].nBrightness) << c.eOutput;
        EXPECT_EQ(60, p->atDisModeParam[NET_DISMODE_FRESH].nContrast) << c.eOutput;
        EXPECT_EQ(0, p->atDisModeParam[NET_DISMODE_CUSTOM].nBrightness) << c.eOutput;
    }

    // a preset choice sends the mode alone; the custom one its four values ("Contast" spelled so)
    ASSERT_TRUE(s_pRec->ClearLog());
    // The values 1 to 4 are given but must not be sent, because the soft preset has its own on the
    // recorder. With the custom mode below, the same four fields do go out, and -12 keeps its
    // sign.
    ASSERT_EQ(NET_OK, NET_SetDisMode(dwHandle, NET_OUTPUT_HDMI2, {NET_DISMODE_SOFT, 1, 2, 3, 4}));
    EXPECT_EQ("<SetEchoPortParamReq>\n\t<PortParamList num=\"1\">\n\t\t<PortParam porttype=\"HDMI\" id=\"2\">\n"
              "\t\t\t<DisModeType>soft</DisModeType>\n\t\t</PortParam>\n\t</PortParamList>\n</SetEchoPortParamReq>\n",
              SentTo("/nvrcgi/echo/Port/Param/Set"));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetDisMode(dwHandle, NET_OUTPUT_BT1120, {NET_DISMODE_CUSTOM, 11, -12, 13, 14}));
    EXPECT_EQ("<SetEchoPortParamReq>\n\t<PortParamList num=\"1\">\n\t\t<PortParam porttype=\"BT1120\" id=\"1\">\n"
              "\t\t\t<DisModeType>custom</DisModeType>\n\t\t\t<Brightness>11</Brightness>\n\t\t\t<Contast>-12</Contast>\n"
              "\t\t\t<Saturation>13</Saturation>\n\t\t\t<Hue>14</Hue>\n\t\t</PortParam>\n\t</PortParamList>\n"
              "</SetEchoPortParamReq>\n",
              SentTo("/nvrcgi/echo/Port/Param/Set"));
    std::unique_ptr<TNetDisMode> p(new TNetDisMode);
    // Reads back what the setter stored for BT1120. Entries are indexed by mode, with custom at
    // index 4, so the four custom values are found there. HDMI 2 must still report soft, since
    // each output keeps its own choice.
    ASSERT_EQ(NET_OK, NET_GetDisMode(dwHandle, NET_OUTPUT_BT1120, p.get()));
    EXPECT_EQ(static_cast<u32>(NET_DISMODE_CUSTOM), p->eDisModeType);
    EXPECT_EQ(static_cast<u32>(NET_DISMODE_CUSTOM), p->atDisModeParam[4].eDisModeType);
    EXPECT_EQ(-12, p->atDisModeParam[4].nContrast);
    EXPECT_EQ(14, p->atDisModeParam[4].nHue);
    ASSERT_EQ(NET_OK, NET_GetDisMode(dwHandle, NET_OUTPUT_HDMI2, p.get()));
    EXPECT_EQ(static_cast<u32>(NET_DISMODE_SOFT), p->eDisModeType);

    // a recorder that lists only "bright" and "custom": entry 1 alone, and the custom values
    ASSERT_TRUE(s_pRec->SetState({{"monitor", {{"presets", {{{"type", "bright"}, {"b", 8}, {"c", 9}, {"s", 10}, {"h", 11}},
                                                            {{"type", "custom"}, {"b", 1}, {"c", 1}, {"s", 1}, {"h", 1}}}},
                                               {"dis_modes", {{"VGA", {{"mode", "custom"}, {"custom", {{"b", 21}, {"c", 22}, {"s", 23}, {"h", 24}}}}}}}}}}));
    // The record is overwritten so that the zeros expected in the entries the answer does not list
    // can only come from the call.
    memset(p.get(), 0x5A, sizeof(*p));
    ASSERT_EQ(NET_OK, NET_GetDisMode(dwHandle, NET_OUTPUT_VGA, p.get()));
    const TNetDisModeParam tZero = {0, 0, 0, 0, 0};
    // Entries 0, 2 and 3 are compared as whole records, type field included. An unlisted mode thus
    // reads as type 0 with all values 0, and its index alone says which mode it is.
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(0, memcmp(&tZero, &p->atDisModeParam[i], sizeof(tZero))) << i;
    }
    EXPECT_EQ(1u, p->atDisModeParam[1].eDisModeType);
    EXPECT_EQ(11, p->atDisModeParam[1].nHue);
    EXPECT_EQ(4u, p->atDisModeParam[4].eDisModeType);
    // The preset list gives custom a brightness of 1, but VGA's own custom values hold 21. The
    // output's value is the one reported.
    EXPECT_EQ(21, p->atDisModeParam[4].nBrightness);

    // the output ports' own reader still reads the same answer
    TNetEchoPortParamList tPorts;
    ASSERT_EQ(NET_OK, NET_GetDisplayPortVgaParamEx(Target(), &tPorts));
    EXPECT_EQ(1, tPorts.wPortNum);

    ASSERT_TRUE(s_pRec->ClearLog());
    // CVBS has no display mode path, so reading and setting are both refused before anything is
    // sent, as is a null record.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDisMode(dwHandle, NET_OUTPUT_CVBS, p.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetDisMode(dwHandle, NET_OUTPUT_CVBS, {NET_DISMODE_SOFT, 0, 0, 0, 0}));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDisMode(dwHandle, NET_OUTPUT_VGA, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(MonitorDecRecorder, DecoderStates)
{
    const u32 dwHandle = Login();
    // Window states are keyed by window number. Window 300 gets a failure on purpose: it lies
    // beyond the 256 states the record can keep.
    ASSERT_TRUE(s_pRec->SetState({{"monitor", {{"dec_states", {{"VGA/1", {{"2", "dec_cap_over"}, {"300", "stream_pre_failed"}}}}}}}}));
    std::unique_ptr<TNetDecStateList> p(new TNetDecStateList);
    ASSERT_EQ(NET_OK, NET_GetDecState(dwHandle, NET_OUTPUT_VGA, {1, 3}, p.get()));
    EXPECT_EQ("<GetMpuDecWinStatusReq>\n\t<WinIDStart>1</WinIDStart>\n\t<WinIDEnd>3</WinIDEnd>\n</GetMpuDecWinStatusReq>\n",
              SentTo("/nvrcgi/echo/MpuDecWin/Status/VGA/1"));
    // The range includes both ends, so 1 to 3 gives three states. The index counts from the start
    // of the range: window 2 is entry 1.
    ASSERT_EQ(3, p->nNum);
    EXPECT_EQ(static_cast<u32>(NET_DECSTATE_DEC_CAP_OVER), p->aeDecState[1]);
    // 300 windows answered, 256 kept
    ASSERT_EQ(NET_OK, NET_GetDecState(dwHandle, NET_OUTPUT_VGA, {1, 300}, p.get()));
    // 300 states are answered and the count is cut to 256 along with the list. The last one kept
    // belongs to window 256 and is normal.
    EXPECT_EQ(256, p->nNum);
    EXPECT_EQ(static_cast<u32>(NET_DECSTATE_NORMAL), p->aeDecState[255]);

    const char kStates[] = "/nvrcgi/echo/MpuDecWin/Status/HDMI/1";
    const std::string strTwo = "<WindowDecStatus><Status>zoom_cap_over</Status></WindowDecStatus>"
                               "<WindowDecStatus><Status>zoom_cap_over</Status></WindowDecStatus>";
    // Three states are announced and two are present, which fails the call. A count below the true
    // number is treated differently, as the next answer shows.
    Answer(kStates, DecDoc("GetMpuDecWinStatusResp", "<WindowDecStatusList num=\"3\">" + strTwo + "</WindowDecStatusList>"), "GetMpuDecWinStatusReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetDecState(dwHandle, NET_OUTPUT_HDMI1, {1, 3}, p.get()));
    Answer(kStates, DecDoc("GetMpuDecWinStatusResp", "<WindowDecStatusList num=\"-1\">" + strTwo + "</WindowDecStatusList>"), "GetMpuDecWinStatusReq");
    ASSERT_EQ(NET_OK, NET_GetDecState(dwHandle, NET_OUTPUT_HDMI1, {1, 3}, p.get()));
    // An announced count of -1 is a success and is handed on as it is. No state is read and entry
    // 0 is 0, though the answer holds two. A caller must expect a negative nNum before using it as
    // a size.
    EXPECT_EQ(-1, p->nNum);
    EXPECT_EQ(0u, p->aeDecState[0]);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDecState(dwHandle, NET_OUTPUT_HDMI1, {1, 3}, nullptr));
}

TEST_F(MonitorDecRecorder, Snapshots)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_Snap(dwHandle, NET_OUTPUT_HDMI2, 4));
    EXPECT_EQ("<SnapEchoReq>\n\t<SnapList num=\"1\">\n\t\t<SnapParam>\n\t\t\t<SnapMode>Window</SnapMode>\n"
              "\t\t\t<PortType>HDMI</PortType>\n\t\t\t<PortID>2</PortID>\n\t\t\t<WinID>4</WinID>\n\t\t</SnapParam>\n"
              "\t</SnapList>\n</SnapEchoReq>\n",
              SentTo(kDecSnap));
    // an output without a port sends the window alone
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_Snap(dwHandle, 8, 5));
    EXPECT_EQ("<SnapEchoReq>\n\t<SnapList num=\"1\">\n\t\t<SnapParam>\n\t\t\t<SnapMode>Window</SnapMode>\n"
              "\t\t\t<WinID>5</WinID>\n\t\t</SnapParam>\n\t</SnapList>\n</SnapEchoReq>\n",
              SentTo(kDecSnap));

    TNetSnapResult atResults[3];
    memset(atResults, 0, sizeof(atResults));
    // nNum works both ways: on entry it is the room in atResults, on return the number of
    // pictures. It has to be set again before each call, because the previous one overwrites it.
    s32 nNum = 3;
    ASSERT_EQ(NET_OK, NET_ChnSnap(dwHandle, {2, NET_SNAPEVT_MANUAL, 3}, atResults, &nNum));
    EXPECT_EQ(3, nNum);
    // The recorder numbers the pictures of one request in sequence, so the third file id is the
    // first plus 2.
    EXPECT_EQ(atResults[0].qwFileId + 2, atResults[2].qwFileId);
    ASSERT_TRUE(s_pRec->ClearLog());
    nNum = 3;
    // Zero pictures is a valid wish. The request still goes out, with SnapNum 0 and without an
    // element for event 0, and the count comes back as 0.
    ASSERT_EQ(NET_OK, NET_ChnSnap(dwHandle, {2, 0, 0}, atResults, &nNum));
    EXPECT_EQ(0, nNum);
    EXPECT_EQ("<SnapEchoReq>\n\t<SnapList num=\"1\">\n\t\t<SnapParam>\n\t\t\t<SnapMode>PuChn</SnapMode>\n"
              "\t\t\t<NvrChnID>2</NvrChnID>\n\t\t\t<SnapNum>0</SnapNum>\n\t\t</SnapParam>\n\t</SnapList>\n</SnapEchoReq>\n",
              SentTo(kDecSnap));

    // more wanted than room: refused before the session is looked at
    nNum = 2;
    ASSERT_TRUE(s_pRec->ClearLog());
    // Three pictures are wanted with room for two. The invalid handle 0xDEAD would give another
    // error, so the room is checked first.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ChnSnap(0xDEAD, {2, 0, 3}, atResults, &nNum));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ChnSnap(dwHandle, {2, 0, 1}, nullptr, &nNum));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_ChnSnap(dwHandle, {2, 0, 1}, atResults, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    // the recorder's verdicts per picture
    Answer(kDecSnap, DecDoc("SnapEchoResp", "<SnapList num=\"3\"><SnapParam result=\"ok\"><FileID>11</FileID></SnapParam>"
                                            "<SnapParam result=\"fail\" errcode=\"35\"/>"
                                            "<SnapParam result=\"ok\"><FileID>13</FileID></SnapParam></SnapList>"), "SnapEchoReq");
    memset(atResults, 0, sizeof(atResults));
    nNum = 3;
    ASSERT_EQ(NET_OK, NET_ChnSnap(dwHandle, {2, 0, 3}, atResults, &nNum));
    // A refused picture does not fail the call. Its entry carries the error code 35 and no file
    // id, and the pictures around it keep their places, so a caller must check each entry.
    EXPECT_EQ(11u, atResults[0].qwFileId);
    EXPECT_EQ(35, atResults[1].nErrCode);
    EXPECT_EQ(0u, atResults[1].qwFileId);
    EXPECT_EQ(13u, atResults[2].qwFileId);
    // The scripted answer still lists three pictures while two were asked for. The mismatch is a
    // parse failure, and nNum keeps the 2 it had on entry.
    nNum = 2;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_ChnSnap(dwHandle, {2, 0, 2}, atResults, &nNum));
    EXPECT_EQ(2, nNum);
    // a window's picture: its verdict is the result; none listed is a success
    Answer(kDecSnap, DecDoc("SnapEchoResp", "<SnapList num=\"1\"><SnapParam result=\"fail\" errcode=\"35\"/></SnapList>"), "SnapEchoReq");
    // For a window snapshot there is no result record, so the picture's error code 35 becomes the
    // return value itself.
    EXPECT_EQ(35, NET_Snap(dwHandle, NET_OUTPUT_VGA, 1));
    Answer(kDecSnap, DecDoc("SnapEchoResp", "<SnapList num=\"0\"/>"), "SnapEchoReq");
    EXPECT_EQ(NET_OK, NET_Snap(dwHandle, NET_OUTPUT_VGA, 1));
    Answer(kDecSnap, DecDoc("SnapEchoResp", "<SnapList num=\"2\"/>"), "SnapEchoReq");
    // Two pictures are announced and none is present. That is a failure, in contrast to an
    // announced count of 0.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_Snap(dwHandle, NET_OUTPUT_VGA, 1));
}

TEST_F(MonitorDecRecorder, SnapshotSettingsAndSeries)
{
    CModule32File cLog;
    const u32 dwHandle = Login();
    TNetSnapCfg tCfg = {-9, -9};
    ASSERT_EQ(NET_OK, NET_GetSnapCfg(dwHandle, &tCfg));
    EXPECT_EQ(5, tCfg.nTimerInterval);
    EXPECT_EQ(3, tCfg.nSnapNum);
    ASSERT_TRUE(s_pRec->ClearLog());
    // Negative settings are sent and stored without a range check, and the recorder gives the
    // interval back as -1.
    ASSERT_EQ(NET_OK, NET_SetSnapCfg(dwHandle, {-1, -2}));
    EXPECT_EQ("<SetSnapCfgReq>\n\t<TimerInterval>-1</TimerInterval>\n\t<SnapNum>-2</SnapNum>\n</SetSnapCfgReq>\n",
              SentTo("/nvrcgi/ais/SetSnapCfg"));
    ASSERT_EQ(NET_OK, NET_GetSnapCfg(dwHandle, &tCfg));
    EXPECT_EQ(-1, tCfg.nTimerInterval);
    Answer("/nvrcgi/ais/GetSnapCfg", DecDoc("GetSnapCfgResp", "<SnapNum>4</SnapNum>"));
    ASSERT_EQ(NET_OK, NET_GetSnapCfg(dwHandle, &tCfg));
    // The answer carries only SnapNum, and the interval still holds -1 from the call before. A
    // caller who needs to know whether a value arrived has to preset the record.
    EXPECT_EQ(-1, tCfg.nTimerInterval);  // not cleared
    EXPECT_EQ(4, tCfg.nSnapNum);

    TNetSeriesSnapParam tSeries;
    memset(&tSeries, 0, sizeof(tSeries));
    tSeries.nChnId = 3;
    tSeries.nEncId = 1;
    tSeries.ePicType = NET_PICTYPE_MANUAL_SNAP;
    snprintf(tSeries.szEventName, sizeof(tSeries.szEventName), "door");
    // The description contains a closing tag on purpose. It must go out escaped, so that it cannot
    // end its element early, and reach the recorder as the original text.
    snprintf(tSeries.szDesc, sizeof(tSeries.szDesc), "a</Desc><X>");
    s32 nId = -1;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SeriesSnap(dwHandle, tSeries, &nId));
    EXPECT_EQ(1, nId);
    EXPECT_EQ("<SeriesSnapReq>\n\t<ChnID>3</ChnID>\n\t<EncID>1</EncID>\n\t<PicType>manual_snap</PicType>\n\t<ManualSnap>\n"
              "\t\t<DescInfo>\n\t\t\t<EventName>door</EventName>\n\t\t\t<Desc>a&lt;/Desc&gt;&lt;X&gt;</Desc>\n\t\t</DescInfo>\n"
              "\t</ManualSnap>\n</SeriesSnapReq>\n",
              SentTo(kDecSeries));
    EXPECT_EQ("a</Desc><X>", s_pRec->GetState()["monitor"]["series"][0]["desc"]);
    // texts without their terminator end with their field
    memset(tSeries.szEventName, 'e', sizeof(tSeries.szEventName));
    // Neither text has a terminator now. 49 and 129 characters arrive, so reading stops with each
    // field and does not run on into the memory behind it.
    memset(tSeries.szDesc, 'd', sizeof(tSeries.szDesc));
    ASSERT_EQ(NET_OK, NET_SeriesSnap(dwHandle, tSeries, &nId));
    EXPECT_EQ(std::string(49, 'e'), s_pRec->GetState()["monitor"]["series"][1]["event"]);
    EXPECT_EQ(std::string(129, 'd'), s_pRec->GetState()["monitor"]["series"][1]["desc"]);
    // another kind: no manual part; a kind outside the table: no kind either
    for (u32 eKind : {static_cast<u32>(NET_PICTYPE_CAR_NO), 65u}) {
        // The event name and description are still filled from before, yet they must not be sent
        // for these kinds. Only the manual snapshot carries a ManualSnap part.
        tSeries.ePicType = eKind;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_SeriesSnap(dwHandle, tSeries, &nId)) << eKind;
        const std::string strReq = SentTo(kDecSeries);
        EXPECT_EQ(std::string::npos, strReq.find("ManualSnap")) << eKind;
        // One comparison serves both rounds: for 65 the PicType element must be missing, for
        // NET_PICTYPE_CAR_NO it must be there.
        EXPECT_EQ(eKind == 65u, strReq.find("PicType") == std::string::npos) << eKind;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SeriesSnap(dwHandle, tSeries, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SeriesSnap(0xDEAD, tSeries, &nId));

    const std::string strLog = cLog.Text();
    // The log text spells the setting nTimerInternal, with spaces round the equals sign, unlike
    // the field nTimerInterval. The check holds the line to exactly that wording.
    EXPECT_THAT(strLog, HasSubstr("[NET_SetSnapCfg] begin, dwHandle=" + std::to_string(dwHandle) + ", nTimerInternal = -1\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SeriesSnap] ERR_NET_INVALID_PARAM\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SeriesSnap] ERR_NET_INVALID_HANDLE\n"));
}

}  // namespace
