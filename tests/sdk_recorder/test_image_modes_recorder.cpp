// The scene-mode and mode groups through NET_ against the demo recorder: what each Set sends (xmllint, the
// recorder's own reader), that the recorder's next Get returns it, the counts a Set refuses before sending,
// the user-scene names in GBK, and answers that the readers refuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "netsdkimage.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Checks the scene-mode, enhancement, exposure, lens, stabilizer and HDR groups by reading them
// from the recorder, changing them, sending them and in most cases reading them again. SentSet
// isolates and returns the request, so a test can look at the document as well as at the state it
// produces. The scene test is one long chain in which each Set builds on the record read before
// it, so its steps cannot be reordered. Two table-driven tests cover the failures: counts too
// large to send, and answers with a missing or broken group.
const char kModesGetPath[] = "/nvrcgi/chnmange/GetIspCfg";
const char kModesSetPath[] = "/nvrcgi/chnmange/SetIspCfg";

class ImageModesRecorder : public CSdkCallSuite {
protected:
    // nWant is the return code the call must give; a well-formed request is demanded whatever that
    // code is. The log is cleared first so that the request found belongs to fnCall.
    std::string SentSet(const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        const std::string strReq = Request(Only(kModesSetPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // Zeroing matters for the counts and for wTimeNum in every week, because a Set checks them
    // even when the test never fills those entries.
    static TNetIspSceneModeCfg Scene()
    {
        TNetIspSceneModeCfg tCfg;
        memset(&tCfg, 0, sizeof(tCfg));
        tCfg.nChnId = 1;
        return tCfg;
    }
};

TEST_F(ImageModesRecorder, SceneRoundTrip)
{
    const u32 dwHandle = Login();
    TNetIspSceneModeCfg tCfg = Scene();
    ASSERT_EQ(NET_OK, NET_GetIspSceneModeCfg(dwHandle, &tCfg));
    EXPECT_EQ(static_cast<u32>(NET_SCENE_STANDARD), tCfg.eMode);
    // The options are a bit mask: 0x1000, 0x800 and 0xFF together give 0x18FF, that is bits 0 to
    // 7, 11 and 12.
    EXPECT_EQ(0x1000u | 0x800 | 0xFF, tCfg.dwModeOpt);
    EXPECT_EQ(8, tCfg.nCustomMax);
    ASSERT_EQ(2, tCfg.nCustomNum);
    // achName holds GBK bytes, so the literal is converted before comparing. The plain ASCII name
    // in the next entry is the same in both encodings and needs no conversion.
    EXPECT_EQ(Gbk("夜间场景"), tCfg.atCustom[0].achName);
    EXPECT_STREQ("gate", tCfg.atCustom[1].achName);
    EXPECT_EQ(3u, tCfg.dwDynamicTypeOpt);
    EXPECT_EQ(static_cast<u32>(NET_SCENE_DYN_TIMELIST), tCfg.eDynamicType);
    EXPECT_EQ(1u, tCfg.tNightMode.bCustom);
    EXPECT_STREQ("gate", tCfg.tNightMode.achName);
    ASSERT_EQ(2, tCfg.nWeekNum);
    EXPECT_EQ(7u, tCfg.atWeek[0].dwWeekDay);
    ASSERT_EQ(2, tCfg.atWeek[0].wTimeNum);
    EXPECT_STREQ("18:00:00", tCfg.atWeek[0].atTime[1].achStartTime);
    EXPECT_EQ(static_cast<u32>(NET_SCENE_BLC), tCfg.atWeek[0].atTime[1].tMode.eMode);
    EXPECT_EQ(1u, tCfg.atWeek[1].dwWeekDay);

    // a changed time table: Monday gets an empty week, Sunday one period of a user scene
    tCfg.eMode = NET_SCENE_DYNAMIC;
    tCfg.atWeek[0].wTimeNum = 1;
    // Copies the whole mode, including bCustom and the name "gate", so the period refers to a user
    // scene and not to a built-in one.
    tCfg.atWeek[0].atTime[0].tMode = tCfg.tNightMode;
    // A week without periods is still written with one disabled Time element. The recorder stores
    // that element, which is why the later Get reports wTimeNum 1 and the standard mode for this
    // day, not 0.
    tCfg.atWeek[1].wTimeNum = 0;
    const std::string strSet = SentSet([&] { return NET_SetIspSceneModeCfg(dwHandle, tCfg); });
    // The index attribute counts from 1, so atWeek[1] is the week with index 2.
    EXPECT_THAT(strSet, HasSubstr("<Week index=\"2\">\n\t\t\t\t\t<Time>\n\t\t\t\t\t\t<Enable>false</Enable>"));
    EXPECT_THAT(strSet, Not(HasSubstr("CustomList")));
    TNetIspSceneModeCfg tBack = Scene();
    ASSERT_EQ(NET_OK, NET_GetIspSceneModeCfg(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_SCENE_DYNAMIC), tBack.eMode);
    EXPECT_EQ(1, tBack.atWeek[0].wTimeNum);
    EXPECT_STREQ("gate", tBack.atWeek[0].atTime[0].tMode.achName);
    EXPECT_EQ(1, tBack.atWeek[1].wTimeNum);
    EXPECT_EQ(static_cast<u32>(NET_SCENE_STANDARD), tBack.atWeek[1].atTime[0].tMode.eMode);
    EXPECT_EQ(2, tBack.nCustomNum);  // the list is only sent with a user-scene action

    // saving a user scene under a GBK name: UTF-8 on the wire, GBK again when read back
    const std::string strGbk = Gbk("走廊");
    // tBack carries the full state just read; only the action and the user list change, so the
    // rest of the document repeats what the recorder already has.
    tBack.eMode = NET_SCENE_USER_SAVE;
    tBack.nCustomNum = 1;
    tBack.atCustom[0].nIndex = 3;
    // Two characters take four bytes in GBK, plus the terminator.
    strcpy(tBack.atCustom[0].achName, strGbk.c_str());
    const std::string strSave = SentSet([&] { return NET_SetIspSceneModeCfg(dwHandle, tBack); });
    // The expected UTF-8 is produced by the iconv tool, independently of the SDK's own conversion,
    // so the machine running the test needs iconv.
    EXPECT_THAT(strSave, HasSubstr("<Name>" + RunWithInput("iconv -f GBK -t UTF-8", strGbk) + "</Name>"));
    EXPECT_THAT(strSave, Not(HasSubstr("listmax")));
    TNetIspSceneModeCfg tSaved = Scene();
    ASSERT_EQ(NET_OK, NET_GetIspSceneModeCfg(dwHandle, &tSaved));
    // The request did not carry listmax, so the 8 shows that the recorder keeps its own limit.
    EXPECT_EQ(8, tSaved.nCustomMax);
    // Two user scenes were stored before and one was sent: the sent list replaces the stored one
    // and is not added to it.
    ASSERT_EQ(1, tSaved.nCustomNum);
    EXPECT_EQ(strGbk, tSaved.atCustom[0].achName);
}

TEST_F(ImageModesRecorder, SceneCountsBeyondTheRecordSendNothing)
{
    const u32 dwHandle = Login();
    // Each row spoils one count in an otherwise acceptable record, so a failure points at the
    // check for that count. The name is printed with it.
    struct TRow {
        const char *pszName;
        std::function<void(TNetIspSceneModeCfg &)> fnSpoil;
    } atRows[] = {
        {"nCustomNum 9", [](TNetIspSceneModeCfg &t) { t.nCustomNum = 9; }},
        {"nWeekNum 9", [](TNetIspSceneModeCfg &t) { t.nWeekNum = 9; }},
        {"wTimeNum 11 in the last week", [](TNetIspSceneModeCfg &t) { t.atWeek[7].wTimeNum = 11; }},
    };
    for (const TRow &r : atRows) {
        TNetIspSceneModeCfg tCfg = Scene();
        // The same mode as in the accepted record further down, so the mode cannot be the reason
        // for the refusal.
        tCfg.eMode = NET_SCENE_STANDARD;
        r.fnSpoil(tCfg);
        // Cleared for each row, so the empty list below speaks for this row's call only.
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetIspSceneModeCfg(dwHandle, tCfg)) << r.pszName;
        EXPECT_TRUE(s_pRec->Requests(kModesSetPath).empty()) << r.pszName;
    }
    // the counts at their limits are sent
    TNetIspSceneModeCfg tFull = Scene();
    tFull.eMode = NET_SCENE_STANDARD;
    // 8, 8 and 10 are each one below the refused 9, 9 and 11, which fixes both sides of every
    // limit.
    tFull.nCustomNum = 8;
    tFull.nWeekNum = 8;
    tFull.atWeek[7].wTimeNum = 10;
    EXPECT_EQ(NET_OK, NET_SetIspSceneModeCfg(dwHandle, tFull));
}

TEST_F(ImageModesRecorder, ModeGroupsRoundTrip)
{
    const u32 dwHandle = Login();
    TNetIspImageEnhanceCfg tEnhance = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspImageEnhanceCfg(dwHandle, &tEnhance));
    // 31 is the five lowest bits set, one for each mode offered.
    EXPECT_EQ(31u, tEnhance.dwModeOpt);
    EXPECT_EQ(static_cast<u32>(NET_ENHANCE_ADAPTIVE), tEnhance.eMode);
    tEnhance.eMode = NET_ENHANCE_DEHAZE_OPTICS;
    tEnhance.nDefogLevel = 77;
    SentSet([&] { return NET_SetIspImageEnhanceCfg(dwHandle, tEnhance); });
    TNetIspImageEnhanceCfg tEnhanceBack = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspImageEnhanceCfg(dwHandle, &tEnhanceBack));
    EXPECT_EQ(static_cast<u32>(NET_ENHANCE_DEHAZE_OPTICS), tEnhanceBack.eMode);
    EXPECT_EQ(77, tEnhanceBack.nDefogLevel);

    TNetIspProExposureCfg tExp;
    memset(&tExp, 0, sizeof(tExp));
    tExp.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspProExposureCfg(dwHandle, &tExp));
    EXPECT_EQ(1920, tExp.tExposureWindow.nWidth);
    EXPECT_EQ(1080, tExp.tExposureWindow.nHeight);
    // X, Y, width, height in the record, but X, Y, H, W in the document; 300 and 200 differ so
    // that a swap shows up.
    tExp.tExposureWindow = {10, 20, 300, 200};
    const std::string strExp = SentSet([&] { return NET_SetIspProExposureCfg(dwHandle, tExp); });
    EXPECT_THAT(strExp, HasSubstr("<ExposureWindow>\n\t\t\t<X>10</X>\n\t\t\t<Y>20</Y>\n\t\t\t<H>200</H>\n"
                                  "\t\t\t<W>300</W>\n\t\t</ExposureWindow>"));
    TNetIspProExposureCfg tExpBack;
    memset(&tExpBack, 0, sizeof(tExpBack));
    tExpBack.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspProExposureCfg(dwHandle, &tExpBack));
    EXPECT_EQ(300, tExpBack.tExposureWindow.nWidth);
    EXPECT_EQ(200, tExpBack.tExposureWindow.nHeight);

    TNetIspDoubleLensModeCfg tLens = {1, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspDoubleLensModeCfg(dwHandle, &tLens));
    EXPECT_EQ(static_cast<u32>(NET_ISP_SWITCH_OPEN), tLens.eMode);
    // Sent back unchanged: the switch value read as open has to be written as the same word.
    EXPECT_THAT(SentSet([&] { return NET_SetIspDoubleLensModeCfg(dwHandle, tLens); }), HasSubstr("<Mode>open</Mode>"));

    TNetIspStablizerCfg tStab = {1, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspStablizerCfg(dwHandle, &tStab));
    tStab.eMode = NET_ISP_SWITCH_OPEN;
    // No Get follows, so what is checked is the return code and that one well-formed request went
    // out.
    SentSet([&] { return NET_SetIspStablizerCfg(dwHandle, tStab); });
    TNetIspCombinHdrCfg tHdr = {1, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspCombinHdrCfg(dwHandle, &tHdr));
    EXPECT_EQ(7u, tHdr.dwModeOpt);
    // a mode the channel does not offer is refused by the recorder, its code passed on
    tHdr.eMode = NET_HDR_MODE3;
    // Called directly because SentSet compares with one known code, while here anything other than
    // NET_OK will do.
    EXPECT_NE(NET_OK, NET_SetIspCombinHdrCfg(dwHandle, tHdr));
    TNetIspExpAllAutoCfg tAuto = {1, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspExpAllAutoCfg(dwHandle, &tAuto));
    EXPECT_EQ(static_cast<u32>(NET_ISP_SWITCH_CLOSE), tAuto.eMode);
    EXPECT_EQ(NET_OK, NET_SetIspExpAllAutoCfg(dwHandle, tAuto));
}

TEST_F(ImageModesRecorder, AnswersTheReadersRefuse)
{
    const u32 dwHandle = Login();
    // Each body is read by both the scene and the exposure Get. A row aimed at one group leaves
    // the other out, so the second reader fails on a missing group.
    struct TRow {
        const char *pszName;
        std::string strBody;
    } atRows[] = {
        {"scene without a time table",
         "<GetIspCfgResp><SceneMode><Mode opt=\"\">blc</Mode><Dynamic><Type opt=\"daynight\">daynight</Type>"
         "<Daynight><DayMode>a</DayMode><NightMode>b</NightMode></Daynight></Dynamic></SceneMode></GetIspCfgResp>"},
        {"scene not closed", "<GetIspCfgResp><SceneMode><Mode opt=\"\">blc</Mode></GetIspCfgResp>"},
        {"exposure without its window",
         "<GetIspCfgResp><ProExposure><Mode opt=\"open\">open</Mode></ProExposure></GetIspCfgResp>"},
        {"no group", "<GetIspCfgResp/>"},
    };
    for (const TRow &r : atRows) {
        Answer(kModesGetPath, r.strBody, "GetIspCfgReq");
        TNetIspSceneModeCfg tScene = Scene();
        TNetIspProExposureCfg tExp;
        memset(&tExp, 0, sizeof(tExp));
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspSceneModeCfg(dwHandle, &tScene)) << r.pszName;
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspProExposureCfg(dwHandle, &tExp)) << r.pszName;
    }
    // The last prepared answer would give a parse error, so this code shows that the null pointer
    // is caught before any answer is read.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIspSceneModeCfg(dwHandle, nullptr));
}

}  // namespace
