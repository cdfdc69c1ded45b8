// The scene-mode group through its table: the requests its record makes (checked by xmllint) and the record
// its answers make, with the user-scene names converted and the other names passed as they are.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "api/image/ispgroups.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Holds one scene record that SetRequest writes out and Parse fills in, both through
// kIspSceneMode. Parse leaves other fields alone, so the tests can preset values and check what an
// answer did not touch.
class IspScene : public ApiXmlTest {
protected:
    // Table-driven tests call this again for each row to clear the record. Channel 2 is what Wrap
    // expects in every request.
    void SetUp() override
    {
        ApiXmlTest::SetUp();
        memset(&m_tCfg, 0, sizeof(m_tCfg));
        m_tCfg.nChnId = 2;
    }
    // Uses a 40K block, matching the 40K operations named in the group's table. Expects success
    // and well-formed XML before the text is returned.
    std::string SetRequest()
    {
        const TMsg t = Build(MEMTYPE_40K, [&](char *p, int n) {
            return BuildXmlSetIspGroupCfg(kIspSceneMode, kBlock, p, n, &m_tCfg);
        });
        EXPECT_EQ(1, t.nRet);
        EXPECT_TRUE(WellFormed(t.Body())) << t.Body();
        return t.Request();
    }
    // Supplies the outer elements, so rows write only what stands inside SceneMode. The result is
    // returned unchecked since many rows expect 0.
    int Parse(const std::string &strScene)
    {
        return ParseXmlGetIspGroupCfg(kIspSceneMode,
                                      Text("<GetIspCfgResp><SceneMode>" + strScene + "</SceneMode></GetIspCfgResp>"),
                                      &m_tCfg);
    }
    // A name makes the choice a user scene. eMode is stored in either case, which lets a test show
    // that the name wins over a valid word. The name is copied with strcpy and must fit achName.
    static void Choice(TNetIspSceneChoice *ptChoice, u32 eMode, const char *pszName = nullptr)
    {
        ptChoice->bCustom = pszName != nullptr ? 1 : 0;
        ptChoice->eMode = eMode;
        strcpy(ptChoice->achName, pszName != nullptr ? pszName : "");
    }
    TNetIspSceneModeCfg m_tCfg;
};

// The comparison is exact, so tabs and line breaks belong to the expected text.
std::string Wrap(const std::string &strScene)
{
    return "<SetIspCfgReq>\n\t<NvrChnID>2</NvrChnID>\n" + strScene + "</SetIspCfgReq>\n";
}

// fnFill works on a record just cleared by SetUp, so it sets only what matters for its row.
struct TSceneSetRow {
    const char *pszName;
    std::function<void(TNetIspSceneModeCfg &)> fnFill;
    std::string strWant;
};

TEST_F(IspScene, SetRequests)
{
    const TSceneSetRow atRows[] = {
        {"mode 0 sends an empty group", [](TNetIspSceneModeCfg &) {}, Wrap("\t<SceneMode/>\n")},
        {"a user scene is loaded by its entry",
         [](TNetIspSceneModeCfg &t) {
             t.eMode = NET_SCENE_USER_LOAD;
             t.nCustomMax = 8;
             t.nCustomNum = 1;
             // Index is the entry's own number and has nothing to do with its position: entry 0 is
             // sent with 3. The second entry lies beyond nCustomNum and must not appear, and
             // neither must nCustomMax.
             t.atCustom[0].nIndex = 3;
             strcpy(t.atCustom[0].achName, "gate");
             t.atCustom[1].nIndex = 4;
         },
         Wrap("\t<SceneMode>\n\t\t<Mode>user_load</Mode>\n\t\t<CustomList num=\"1\">\n\t\t\t<Custom>\n"
              "\t\t\t\t<Index>3</Index>\n\t\t\t\t<Name>gate</Name>\n\t\t\t</Custom>\n\t\t</CustomList>\n"
              "\t</SceneMode>\n")},
        {"day/night switching has no time table",
         [](TNetIspSceneModeCfg &t) {
             t.eMode = NET_SCENE_DYNAMIC;
             t.eDynamicType = NET_SCENE_DYN_DAYNIGHT;
             // Filled but not expected in the request: the custom list needs a user-scene mode and
             // the week table the timelist type.
             t.nCustomNum = 2;
             t.nWeekNum = 1;
             Choice(&t.tDayMode, NET_SCENE_COURT);
             // Both a word and a name are given, and the request carries "gate", not "court".
             Choice(&t.tNightMode, NET_SCENE_COURT, "gate");
         },
         Wrap("\t<SceneMode>\n\t\t<Mode>dynamic</Mode>\n\t\t<Dynamic>\n\t\t\t<Type>daynight</Type>\n"
              "\t\t\t<Daynight>\n\t\t\t\t<DayMode>court</DayMode>\n\t\t\t\t<NightMode>gate</NightMode>\n"
              "\t\t\t</Daynight>\n\t\t</Dynamic>\n\t</SceneMode>\n")},
        {"time table: day 7 is index 1, an empty week gets the default period",
         [](TNetIspSceneModeCfg &t) {
             t.eMode = NET_SCENE_DYNAMIC;
             t.eDynamicType = NET_SCENE_DYN_TIMELIST;
             // 3 matches no single scene, so DayMode is missing from the expected Daynight block
             // while NightMode is still there.
             Choice(&t.tDayMode, 3);
             Choice(&t.tNightMode, NET_SCENE_FACE);
             t.nWeekNum = 2;
             // Scene weeks count differently from the day/night group: day 7 is index 1 here, and
             // index 0 there.
             t.atWeek[0].dwWeekDay = 7;
             t.atWeek[0].wTimeNum = 1;
             // Any value other than 0 is sent as true.
             t.atWeek[0].atTime[0].bEnable = 5;
             strcpy(t.atWeek[0].atTime[0].achStartTime, "08:00:00");
             strcpy(t.atWeek[0].atTime[0].achEndTime, "18:00:00");
             Choice(&t.atWeek[0].atTime[0].tMode, 0, "gate");
             // wTimeNum is still 0 from SetUp, so day 1, sent as index 2, gets the disabled
             // default period with the standard scene.
             t.atWeek[1].dwWeekDay = 1;
         },
         Wrap("\t<SceneMode>\n\t\t<Mode>dynamic</Mode>\n\t\t<Dynamic>\n\t\t\t<Type>timelist</Type>\n"
              "\t\t\t<Daynight>\n\t\t\t\t<NightMode>face</NightMode>\n\t\t\t</Daynight>\n"
              "\t\t\t<Timelist num=\"2\">\n\t\t\t\t<Week index=\"1\">\n\t\t\t\t\t<Time>\n"
              "\t\t\t\t\t\t<Enable>true</Enable>\n\t\t\t\t\t\t<StartTime>08:00:00</StartTime>\n"
              "\t\t\t\t\t\t<EndTime>18:00:00</EndTime>\n\t\t\t\t\t\t<DynamicMode>gate</DynamicMode>\n"
              "\t\t\t\t\t</Time>\n\t\t\t\t</Week>\n\t\t\t\t<Week index=\"2\">\n\t\t\t\t\t<Time>\n"
              "\t\t\t\t\t\t<Enable>false</Enable>\n\t\t\t\t\t\t<StartTime>00:00:00</StartTime>\n"
              "\t\t\t\t\t\t<EndTime>00:00:00</EndTime>\n\t\t\t\t\t\t<DynamicMode>standard</DynamicMode>\n"
              "\t\t\t\t\t</Time>\n\t\t\t\t</Week>\n\t\t\t</Timelist>\n\t\t</Dynamic>\n\t</SceneMode>\n")},
        {"another type sends neither type nor time table",
         [](TNetIspSceneModeCfg &t) {
             t.eMode = NET_SCENE_DYNAMIC;
             // timelist is 2, and 3 contains that bit, yet the table is not sent: sharing a bit
             // with the condition is not enough. Daynight carries no condition and appears, empty
             // because neither choice has a code.
             t.eDynamicType = 3;
             t.nWeekNum = 1;
         },
         Wrap("\t<SceneMode>\n\t\t<Mode>dynamic</Mode>\n\t\t<Dynamic>\n\t\t\t<Daynight/>\n\t\t</Dynamic>\n"
              "\t</SceneMode>\n")},
    };
    for (const TSceneSetRow &r : atRows) {
        SetUp();
        r.fnFill(m_tCfg);
        EXPECT_EQ(r.strWant, SetRequest()) << r.pszName;
    }
}

TEST_F(IspScene, UserSceneNamesAreEscapedAndConverted)
{
    m_tCfg.eMode = NET_SCENE_USER_SAVE;
    m_tCfg.nCustomNum = 1;
    // A name that would close its own element and open another one if it were written without
    // escaping.
    strcpy(m_tCfg.atCustom[0].achName, "a</Name><X>");
    const std::string strEscaped = SetRequest();
    EXPECT_NE(std::string::npos, strEscaped.find("<Name>a&lt;/Name&gt;&lt;X&gt;</Name>")) << strEscaped;
    // Counted by xmllint on the parsed document, independently of the text search above.
    EXPECT_EQ("1\n", RunWithInput("xmllint --xpath 'count(//Name)' -", strEscaped));

    // GBK in the record, UTF-8 on the wire; the day/night names go byte for byte
    const std::string strGbk = Gbk("\xe5\x9c\xba\xe6\x99\xaf");  // two CJK characters
    // Two characters at two bytes each; this confirms that the input really is GBK before the
    // conversion is judged.
    ASSERT_EQ(4u, strGbk.size());
    strcpy(m_tCfg.atCustom[0].achName, strGbk.c_str());
    // The expected text comes from the iconv tool, so the library's conversion is not compared
    // with itself.
    const std::string strUtf8 = RunWithInput("iconv -f GBK -t UTF-8", strGbk);
    EXPECT_NE(std::string::npos, SetRequest().find("<Name>" + strUtf8 + "</Name>"));
    m_tCfg.eMode = NET_SCENE_DYNAMIC;
    // The UTF-8 bytes are put into the record directly, as no conversion takes place for day and
    // night names.
    Choice(&m_tCfg.tDayMode, 0, strUtf8.c_str());
    EXPECT_NE(std::string::npos, SetRequest().find("<DayMode>" + strUtf8 + "</DayMode>"));
    // with the UTF-8 setting the user-scene names pass as they are too
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    m_tCfg.eMode = NET_SCENE_USER_SAVE;
    strcpy(m_tCfg.atCustom[0].achName, strUtf8.c_str());
    EXPECT_NE(std::string::npos, SetRequest().find("<Name>" + strUtf8 + "</Name>"));
}

struct TSceneGetRow {
    const char *pszName;
    std::string strAnswer;
    int nRet;
    std::function<void(const TNetIspSceneModeCfg &)> fnCheck;
};

// The current mode, court, is deliberately absent from the opt list: offers and mode are read
// separately, and one does not limit the other.
const std::string kModeOk = "<Mode opt=\"standard,user_save,user_load\">court</Mode>";
// The empty Timelist is needed even for day/night, because an answer without it fails.
const std::string kDynamicOk =
    "<Dynamic><Type opt=\"daynight\">daynight</Type><Daynight><DayMode>blc</DayMode>"
    "<NightMode>gate</NightMode></Daynight><Timelist num=\"0\"/></Dynamic>";

// Periods start at hours 0, 1, 2 and so on, which identifies each by its position. EndTime is left
// out so that the preset "x" can be seen to stay.
std::string Times(int nCount)
{
    std::string str;
    for (int i = 0; i < nCount; i++) {
        str += "<Time><Enable>true</Enable><StartTime>0" + std::to_string(i) +
               ":00:00</StartTime><DynamicMode>face</DynamicMode></Time>";
    }
    return str;
}

// Takes the Timelist as text, so rows can leave out its count or send fewer weeks than they
// announce.
std::string Dynamic(const std::string &strTimelist)
{
    return "<Dynamic><Type opt=\"daynight,timelist\">timelist</Type><Daynight><DayMode>standard</DayMode>"
           "<NightMode>court</NightMode></Daynight>" +
           strTimelist + "</Dynamic>";
}

TEST_F(IspScene, Answers)
{
    const TSceneGetRow atRows[] = {
        {"offers, mode and day/night choices", kModeOk + kDynamicOk, 1,
         [](const TNetIspSceneModeCfg &t) {
             // standard 1, user_save 8 and user_load 16 add up to 25.
             EXPECT_EQ(25u, t.dwModeOpt);
             EXPECT_EQ(static_cast<u32>(NET_SCENE_COURT), t.eMode);
             EXPECT_EQ(1u, t.dwDynamicTypeOpt);
             EXPECT_EQ(1u, t.eDynamicType);
             EXPECT_EQ(0u, t.tDayMode.bCustom);
             EXPECT_EQ(static_cast<u32>(NET_SCENE_BLC), t.tDayMode.eMode);
             EXPECT_EQ(1u, t.tNightMode.bCustom);
             EXPECT_STREQ("gate", t.tNightMode.achName);
             // The preset 7 is still there: a named scene sets the flag and the name but not the
             // code.
             EXPECT_EQ(7u, t.tNightMode.eMode);
             EXPECT_EQ(0, t.nWeekNum);
         }},
        {"list counts held to 8", kModeOk + "<CustomList listmax=\"12\" num=\"0\"><Custom><Index>5</Index></Custom>"
                                            "</CustomList>" + kDynamicOk, 1,
         [](const TNetIspSceneModeCfg &t) {
             // listmax 12 is cut to 8. With num 0 the Custom entry is passed over, so its index
             // keeps the preset 9 instead of becoming 5.
             EXPECT_EQ(8, t.nCustomMax);
             EXPECT_EQ(0, t.nCustomNum);
             EXPECT_EQ(9, t.atCustom[0].nIndex);
         }},
        {"custom entries of any name; a missing name is empty",
         kModeOk + "<CustomList listmax=\"4\" num=\"2\"><Custom><Index>5</Index><Name>a</Name></Custom>"
                   "<Other><Index>6</Index></Other></CustomList>" + kDynamicOk, 1,
         [](const TNetIspSceneModeCfg &t) {
             EXPECT_EQ(4, t.nCustomMax);
             EXPECT_EQ(2, t.nCustomNum);
             EXPECT_EQ(5, t.atCustom[0].nIndex);
             EXPECT_STREQ("a", t.atCustom[0].achName);
             // The second entry is called Other and still counts, since only the first has to be a
             // Custom.
             EXPECT_EQ(6, t.atCustom[1].nIndex);
             EXPECT_STREQ("", t.atCustom[1].achName);
         }},
        {"fewer custom entries than announced",
         kModeOk + "<CustomList listmax=\"8\" num=\"3\"><Custom><Index>5</Index></Custom></CustomList>" + kDynamicOk,
         0,
         [](const TNetIspSceneModeCfg &t) {
             // Three announced and one sent: the count and that one entry are stored before the
             // parse fails. The zero offers below show that Dynamic, next in the table, was no
             // longer read.
             EXPECT_EQ(3, t.nCustomNum);
             EXPECT_EQ(5, t.atCustom[0].nIndex);
             EXPECT_EQ(0u, t.dwDynamicTypeOpt);
         }},
        {"custom list without listmax", kModeOk + "<CustomList num=\"1\"/>" + kDynamicOk, 0,
         [](const TNetIspSceneModeCfg &t) { EXPECT_EQ(7, t.nCustomNum); }},
        {"week index rule and 12 periods held to 10",
         kModeOk + Dynamic("<Timelist num=\"3\"><Week index=\"1\">" + Times(12) + "</Week><Week index=\"2\"/>"
                           "<Week index=\"9\">" + Times(1) + "</Week></Timelist>"),
         1,
         [](const TNetIspSceneModeCfg &t) {
             EXPECT_EQ(2u, t.eDynamicType);
             EXPECT_EQ(3, t.nWeekNum);
             // Wire 1 becomes day 7 and replaces the preset 2.
             EXPECT_EQ(7u, t.atWeek[0].dwWeekDay);
             // Twelve periods arrive and ten are kept, so the last one stored is number 9,
             // starting at 09:00:00.
             EXPECT_EQ(10, t.atWeek[0].wTimeNum);
             EXPECT_EQ(1u, t.atWeek[0].atTime[9].bEnable);
             EXPECT_STREQ("09:00:00", t.atWeek[0].atTime[9].achStartTime);
             EXPECT_STREQ("x", t.atWeek[0].atTime[9].achEndTime);
             EXPECT_EQ(static_cast<u32>(NET_SCENE_FACE), t.atWeek[0].atTime[9].tMode.eMode);
             EXPECT_EQ(1u, t.atWeek[1].dwWeekDay);
             // The preset 99 is gone: a week without periods sets the count to 0 instead of
             // leaving it.
             EXPECT_EQ(0, t.atWeek[1].wTimeNum);
             // Index 9 is no day of the week, so the preset 33 stays, but the week counts and its
             // period is read.
             EXPECT_EQ(33u, t.atWeek[2].dwWeekDay);
             EXPECT_EQ(1, t.atWeek[2].wTimeNum);
         }},
        {"fewer weeks than announced",
         kModeOk + Dynamic("<Timelist num=\"2\"><Week index=\"4\">" + Times(1) + "</Week></Timelist>"), 0,
         [](const TNetIspSceneModeCfg &t) {
             // Keeps the announced number although only one week came; after a failed parse the
             // count does not tell how many weeks were filled.
             EXPECT_EQ(2, t.nWeekNum);
             EXPECT_EQ(3u, t.atWeek[0].dwWeekDay);
             EXPECT_EQ(1, t.atWeek[0].wTimeNum);
         }},
        {"a week without index", kModeOk + Dynamic("<Timelist num=\"1\"><Week/></Timelist>"), 0, nullptr},
        {"a period without its scene",
         kModeOk + Dynamic("<Timelist num=\"1\"><Week index=\"4\">" + Times(1) +
                           "<Time><Enable>no</Enable></Time></Week></Timelist>"),
         0,
         [](const TNetIspSceneModeCfg &t) {
             // The first period is complete and counts. The second lacks DynamicMode, which fails
             // the week, the list and the whole answer.
             EXPECT_EQ(1, t.atWeek[0].wTimeNum);
             EXPECT_EQ(0u, t.atWeek[0].atTime[1].bEnable);
         }},
        {"no time table even for day/night",
         kModeOk + "<Dynamic><Type opt=\"daynight\">daynight</Type><Daynight><DayMode>blc</DayMode>"
                   "<NightMode>face</NightMode></Daynight></Dynamic>",
         0, nullptr},
        {"time table without num", kModeOk + Dynamic("<Timelist/>"), 0, nullptr},
        {"no night scene",
         kModeOk + "<Dynamic><Type opt=\"\">x</Type><Daynight><DayMode>blc</DayMode></Daynight>"
                   "<Timelist num=\"0\"/></Dynamic>",
         0, nullptr},
        {"no dynamic block", kModeOk, 0, nullptr},
        {"dynamic type without opt", kModeOk + "<Dynamic><Type>daynight</Type></Dynamic>", 0, nullptr},
        {"mode without opt", "<Mode>court</Mode>" + kDynamicOk, 0, nullptr},
    };
    for (const TSceneGetRow &r : atRows) {
        // The presets that follow are values the answers do not produce, so a check can tell a
        // kept field from one read. They have to come after SetUp, which clears the record.
        SetUp();
        m_tCfg.nCustomNum = 7;
        m_tCfg.atCustom[0].nIndex = 9;
        m_tCfg.tNightMode.eMode = 7;
        for (TNetIspSceneWeek &tWeek : m_tCfg.atWeek) {
            tWeek.dwWeekDay = 33;
            tWeek.wTimeNum = 99;
            for (TNetIspSceneTime &tTime : tWeek.atTime) {
                strcpy(tTime.achEndTime, "x");
            }
        }
        // Differs from the other weeks to show that the first week's day is really overwritten.
        m_tCfg.atWeek[0].dwWeekDay = 2;
        EXPECT_EQ(r.nRet, Parse(r.strAnswer)) << r.pszName;
        // Holds for failed answers as well: parsing leaves the caller's channel alone.
        EXPECT_EQ(2, m_tCfg.nChnId) << r.pszName;
        if (r.fnCheck) {
            SCOPED_TRACE(r.pszName);
            r.fnCheck(m_tCfg);
        }
    }
}

TEST_F(IspScene, OnlyUserSceneNamesComeBackConverted)
{
    const std::string strUtf8 = "\xe5\x9c\xba\xe6\x99\xaf";
    // A name the conversion cannot handle, to show that it is then kept whole, the letters around
    // the character included.
    const std::string strEmoji = "a\xf0\x9f\x98\x80z";  // GBK has no such character
    const std::string strAnswer = kModeOk + "<CustomList listmax=\"8\" num=\"2\"><Custom><Name>" + strUtf8 +
                                  "</Name></Custom><Custom><Name>" + strEmoji + "</Name></Custom></CustomList>" +
                                  "<Dynamic><Type opt=\"\">x</Type><Daynight><DayMode>" + strUtf8 +
                                  "</DayMode><NightMode>n</NightMode></Daynight><Timelist num=\"0\"/></Dynamic>";
    // The type word "x" is unknown and its opt list empty, yet the answer is accepted; only a
    // missing opt attribute makes Type fail.
    ASSERT_EQ(1, Parse(strAnswer));
    EXPECT_EQ(Gbk(strUtf8), m_tCfg.atCustom[0].achName);
    EXPECT_EQ(strEmoji, m_tCfg.atCustom[1].achName);
    // Same bytes as the first user scene, but not converted, because ReadChoice copies names as
    // they come.
    EXPECT_EQ(strUtf8, m_tCfg.tDayMode.achName);

    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    // Clears the record between the two parses, so the names below can only come from the second
    // one. The UTF-8 setting stays in force.
    SetUp();
    ASSERT_EQ(1, Parse(strAnswer));
    EXPECT_EQ(strUtf8, m_tCfg.atCustom[0].achName);
    EXPECT_EQ(strEmoji, m_tCfg.atCustom[1].achName);
}

TEST_F(IspScene, LongNamesAreCut)
{
    // Longer than any of the text fields it is put into, so each of them has to cut it.
    const std::string strLong(100, 'n');
    ASSERT_EQ(1, Parse(kModeOk + "<CustomList listmax=\"8\" num=\"1\"><Custom><Name>" + strLong +
                       "</Name></Custom></CustomList><Dynamic><Type opt=\"\">x</Type><Daynight><DayMode>" +
                       strLong + "</DayMode><NightMode>n</NightMode></Daynight><Timelist num=\"1\"><Week "
                       "index=\"2\"><Time><StartTime>" + strLong + "</StartTime><DynamicMode>" + strLong +
                       "</DynamicMode></Time></Week></Timelist></Dynamic>"));
    // One byte of each field is kept for the terminating zero, hence 63 characters in the names
    // and 31 in the time. A cut text does not fail the answer, nor does the period's missing
    // Enable or EndTime.
    EXPECT_EQ(std::string(63, 'n'), m_tCfg.atCustom[0].achName);
    EXPECT_EQ(std::string(63, 'n'), m_tCfg.tDayMode.achName);
    EXPECT_EQ(std::string(31, 'n'), m_tCfg.atWeek[0].atTime[0].achStartTime);
    EXPECT_EQ(std::string(63, 'n'), m_tCfg.atWeek[0].atTime[0].tMode.achName);
}

}  // namespace
