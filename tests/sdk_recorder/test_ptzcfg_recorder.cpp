// The channel's PTZ configuration through NET_ against the demo recorder:
// requests checked on the wire and by xmllint, the log lines, the heap
// buffer that a full preset list needs, and the camera forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdklive.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char kPtzGet[] = "/nvrcgi/chnmange/GetPtzCfg";
const char kPtzSet[] = "/nvrcgi/chnmange/SetPtzCfg";

// Presets, cruises, position and azimuth are each called in a recorder session, and CameraSession
// repeats them against a device that poses as a camera.
class PtzCfgRecorder : public CSdkCallSuite {
protected:
    // Each byte starts as 0x5A, so a zero or a text that a test finds later was written by the
    // call and was not there before.
    static std::unique_ptr<TNetPtzPresetList> NewList()
    {
        std::unique_ptr<TNetPtzPresetList> p(new TNetPtzPresetList);
        memset(p.get(), 0x5A, sizeof(*p));
        return p;
    }
    // The device kind has to change before Login, so that the session is opened with a camera.
    // EXPECT stands here because an ASSERT cannot be used in a function that returns a value.
    u32 CameraSession()
    {
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
};

TEST_F(PtzCfgRecorder, SixHundredPresetsFillTheWholeList)
{
    const u32 dwHandle = Login();
    // The key "2" is the channel that the call below asks for, and 7 is the one preset id marked
    // as special.
    ASSERT_TRUE(s_pRec->SetState({{"ptzcfg", {{"2", {{"presets", 600}, {"max", 600}, {"special", {7}}}}}}}));
    std::unique_ptr<TNetPtzPresetList> p = NewList();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetPtzPresetAll(dwHandle, 2, p.get()));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzPresetAll] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzPresetAll] end, nRet=0\n"));
    const nlohmann::json tReq = Only(kPtzGet);
    EXPECT_EQ("<GetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<PtzPresetAll>true</PtzPresetAll>\n"
              "\t\t<Language>simplified_chinese</Language>\n\t</NeedMask>\n</GetPtzCfgReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ(600, p->nMaxNum);
    // The device has 600 presets but the list has room for 512: nMaxNum keeps the 600, while nNum
    // is cut to the entries really stored, so a loop up to nNum stays inside atPreset.
    EXPECT_EQ(512, p->nNum);
    EXPECT_EQ(512, p->atPreset[511].nPresetId);
    EXPECT_STREQ("预置点512", p->atPreset[511].achName); // the recorder's bytes, not converted
    // Ids start at 1, so special preset 7 sits at index 6 and index 7 is its ordinary neighbour.
    EXPECT_EQ(1u, p->atPreset[6].bSpecial);
    EXPECT_EQ(0u, p->atPreset[7].bSpecial);
    EXPECT_EQ(1u, p->atPreset[0].bEnable);
}

TEST_F(PtzCfgRecorder, ExFormSendsTheCallersLanguage)
{
    const u32 dwHandle = Login();
    // Each row gives the language code, the line it must add to the request and the first preset's
    // name in the answer.
    struct {
        u32 eLang;
        const char *pszLanguage;
        const char *pszFirstName;
    } atCases[] = {
        {NET_PTZ_LANG_ENGLISH, "\t\t<Language>english</Language>\n", "Preset 1"},
        {NET_PTZ_LANG_RUSSIAN, "\t\t<Language>russian</Language>\n", "Предустановка 1"},
        {3, "", "Preset 1"}, // no single language: none sent, the recorder's own
    };
    for (const auto &c : atCases) {
        // The log is emptied in each round; otherwise the request of the language before would
        // still be in it.
        ASSERT_TRUE(s_pRec->ClearLog());
        std::unique_ptr<TNetPtzPresetList> p = NewList();
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetPtzPresetAllEx(dwHandle, 2, c.eLang, p.get())) << c.eLang;
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetPtzPresetAllEx] begin, dwHandle=" +
                                                   std::to_string(dwHandle) + ", nChnId=2, eLangType=" +
                                                   std::to_string(c.eLang) + "\n"));
        // The language line is set between a fixed head and tail. With an empty pszLanguage the
        // mask holds PtzPresetAll and nothing else.
        EXPECT_EQ(std::string("<GetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<PtzPresetAll>true"
                              "</PtzPresetAll>\n") +
                      c.pszLanguage + "\t</NeedMask>\n</GetPtzCfgReq>\n",
                  Request(Only(kPtzGet)));
        EXPECT_EQ(3, p->nNum);
        EXPECT_STREQ(c.pszFirstName, p->atPreset[0].achName);
        // Three entries fill indexes 0 to 2, so index 3 is the first one past them; its 0x5A bytes
        // must be gone.
        EXPECT_EQ(0, p->atPreset[3].nPresetId); // zeroed past the entries
    }
}

TEST_F(PtzCfgRecorder, ShortPresetAnswerFailsWithTheEntriesRead)
{
    const u32 dwHandle = Login();
    // The list announces three presets but carries two, with ids 4 and 5.
    Answer(kPtzGet,
           "<GetPtzCfgResp><PtzPresetAll><PresetList max=\"9\" num=\"3\">"
           "<PresetInfo><PresetId>4</PresetId></PresetInfo><PresetInfo><PresetId>5</PresetId></PresetInfo>"
           "</PresetList></PtzPresetAll></GetPtzCfgResp>",
           "GetPtzCfgReq");
    std::unique_ptr<TNetPtzPresetList> p = NewList();
    CaptureStdout();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPtzPresetAll(dwHandle, 2, p.get()));
    // The end line is written for a failed parse too, with the code the caller gets, because the
    // request did go out.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetPtzPresetAll] end, nRet=6003\n"));
    // After this failure nNum is the announced 3 and not the two entries read; the third slot is
    // zero. A caller must not take nNum as the count of filled entries unless the call returned
    // NET_OK.
    EXPECT_EQ(3, p->nNum);
    EXPECT_EQ(4, p->atPreset[0].nPresetId);
    EXPECT_EQ(5, p->atPreset[1].nPresetId);
    EXPECT_EQ(0, p->atPreset[2].nPresetId);
}

TEST_F(PtzCfgRecorder, ArgumentChecksComeInTheirOrder)
{
    const u32 dwHandle = Login();
    // One capture covers all the refused calls, so the missing lines can be checked for the whole
    // group at once.
    CaptureStdout();
    // the begin line comes before the null check, and no end line without a post
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPtzPresetAll(dwHandle, 2, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPtzPresetAllEx(dwHandle, 2, 4, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPathCruiseAll(dwHandle, 2, nullptr));
    // the coordinate's null check comes before the session lookup
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPtzCoordinateCfg(dwHandle + 100, 2, nullptr));
    // This call has no pointer to check, so the same unknown handle now gets as far as the session
    // lookup and gives the handle error.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetPtzAzimuthCfg(dwHandle + 100, 2));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzPresetAll] begin"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPtzPresetAllEx] begin"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPathCruiseAll] begin"));
    // The text "] end" follows the function name in an end line, so this one check covers the
    // three functions that log.
    EXPECT_THAT(strLog, Not(HasSubstr("] end")));
    // The coordinate and azimuth calls write no begin line either.
    EXPECT_THAT(strLog, Not(HasSubstr("Coordinate")));
    EXPECT_THAT(strLog, Not(HasSubstr("Azimuth")));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(PtzCfgRecorder, CruisesPositionAndAzimuth)
{
    const u32 dwHandle = Login();
    // The start value -1 shows that the 6 below comes from the answer.
    TNetPathCruiseList tCruise = {-1};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetPathCruiseAll(dwHandle, 2, &tCruise));
    std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPathCruiseAll] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetPathCruiseAll] end, nRet=0\n"));
    EXPECT_EQ(6, tCruise.nMaxNum);
    const nlohmann::json tCruiseReq = Only(kPtzGet);
    // The caller names no cruise, yet the request always asks for path 1 here; the answer still
    // brings the number of cruises.
    EXPECT_EQ("<GetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<PathCruise>\n\t\t\t<PathCruiseId>1"
              "</PathCruiseId>\n\t\t</PathCruise>\n\t</NeedMask>\n</GetPtzCfgReq>\n",
              Request(tCruiseReq));
    EXPECT_TRUE(WellFormed(Body(tCruiseReq)));

    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_TRUE(s_pRec->SetState({{"ptzcfg", {{"2", {{"coord", {-40, 55, 3}}}}}}}));
    TNetPtzCoordinate tCoord = {1, 2, 3};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetPtzCoordinateCfg(dwHandle, 2, &tCoord));
    // The coordinate request leaves the log here, before the azimuth request is looked up. The
    // capture goes on, so the empty output below stands for both calls.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetPtzAzimuthCfg(dwHandle, 2));
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ(-40, tCoord.nX);
    EXPECT_EQ(55, tCoord.nY);
    EXPECT_EQ(3, tCoord.nZ);
    const nlohmann::json tAzimuth = Only(kPtzSet);
    // The azimuth request carries no value, just the channel and an empty element.
    EXPECT_EQ("<SetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Azimuth/>\n</SetPtzCfgReq>\n", Request(tAzimuth));
    EXPECT_TRUE(WellFormed(Body(tAzimuth)));
    EXPECT_EQ(1, s_pRec->GetState()["ptzcfg"]["2"]["azimuth"]);

    // a missing "Z" keeps the caller's value; a missing list gives 0 cruises
    Answer(kPtzGet, "<GetPtzCfgResp><Coordinate><X>9</X><Y>8</Y></Coordinate>"
                    "<PathCruise/></GetPtzCfgResp>",
           "GetPtzCfgReq");
    ASSERT_EQ(NET_OK, NET_GetPtzCoordinateCfg(dwHandle, 2, &tCoord));
    EXPECT_EQ(9, tCoord.nX);
    // The 3 is left from the call before, as this answer has no Z.
    EXPECT_EQ(3, tCoord.nZ);
    // The same prepared body serves this call. Its PathCruise is empty, so the parse fails, and
    // the 6 read earlier is replaced by 0.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPathCruiseAll(dwHandle, 2, &tCruise));
    EXPECT_EQ(0, tCruise.nMaxNum);
    // a channel the recorder does not have is refused by it
    EXPECT_NE(NET_OK, NET_SetPtzAzimuthCfg(dwHandle, 99));
}

TEST_F(PtzCfgRecorder, CameraSessionTakesTheCamerasForms)
{
    const u32 dwHandle = CameraSession();
    std::unique_ptr<TNetPtzPresetList> p = NewList();
    ASSERT_EQ(NET_OK, NET_GetPtzPresetAll(dwHandle, 1, p.get()));
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/video/ptz/preset").size());
    EXPECT_EQ(3, p->nMaxNum);
    EXPECT_EQ(3, p->nNum);
    EXPECT_STREQ("Park", p->atPreset[2].achName);

    TNetPathCruiseList tCruise = {0};
    ASSERT_EQ(NET_OK, NET_GetPathCruiseAll(dwHandle, 1, &tCruise));
    EXPECT_EQ(8, tCruise.nMaxNum);
    // 77 is a marker: it must survive, while the two zeros must be overwritten.
    TNetPtzCoordinate tCoord = {0, 0, 77};
    ASSERT_EQ(NET_OK, NET_GetPtzCoordinateCfg(dwHandle, 1, &tCoord));
    EXPECT_EQ(1800, tCoord.nX);
    EXPECT_EQ(450, tCoord.nY);
    EXPECT_EQ(77, tCoord.nZ); // the camera's form fills X and Y only
    ASSERT_EQ(NET_OK, NET_SetPtzAzimuthCfg(dwHandle, 1));
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/video/ptz/azimuth").size());
    // These two checks must stay ahead of the Ex call below, which does send a request to the
    // kPtzGet path.
    EXPECT_TRUE(s_pRec->Requests(kPtzGet).empty());
    EXPECT_TRUE(s_pRec->Requests(kPtzSet).empty());

    // the Ex form has no camera form: the recorder request goes to the camera as it is
    std::unique_ptr<TNetPtzPresetList> pEx = NewList();
    // The return value is left unchecked; the test is about where the request goes, not how a
    // camera answers it.
    NET_GetPtzPresetAllEx(dwHandle, 1, NET_PTZ_LANG_ENGLISH, pEx.get());
    EXPECT_EQ(1u, s_pRec->Requests(kPtzGet).size());
}

} // namespace
