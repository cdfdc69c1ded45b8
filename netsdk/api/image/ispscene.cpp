// The scene-mode group: the scene word, the user-scene list and dynamic switching (day/night or a week table).
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/image/ispgroups.h"
#include "core/text/netsdkstr.h"
#include "netsdkimage.h"

namespace {

// The codes combine as bits, so one table serves both a single mode and the opt list of offered
// modes: "standard,user_save,user_load" reads as 1 + 8 + 16 = 25. It also separates words from
// names: ReadChoice takes any text without an entry here for the name of a user scene.
const TApiWord katSceneWords[] = {
    {NET_SCENE_STANDARD, "standard"},       {NET_SCENE_COURT, "court"},
    {NET_SCENE_DYNAMIC, "dynamic"},         {NET_SCENE_USER_SAVE, "user_save"},
    {NET_SCENE_USER_LOAD, "user_load"},     {NET_SCENE_USER_DEL, "user_del"},
    {NET_SCENE_VEHICLE, "vehicle"},         {NET_SCENE_SPEED_20_30, "speed_20_30"},
    {NET_SCENE_SPEED_30_40, "speed_30_40"}, {NET_SCENE_SPEED_40_50, "speed_40_50"},
    {NET_SCENE_SPEED_50_60, "speed_50_60"}, {NET_SCENE_BLC, "blc"},
    {NET_SCENE_FACE, "face"},
};
const TApiWord katDynamicWords[] = {{NET_SCENE_DYN_DAYNIGHT, "daynight"}, {NET_SCENE_DYN_TIMELIST, "timelist"}};

const CApiWords kSceneWords(katSceneWords);
const CApiWords kDynamicWords(katDynamicWords);

// Wire "1" is day 7, wire k day k - 1.
const TIspWeekRule kSceneWeek = {1, 1};

// The request carries CustomList under any one of these three modes. Under the others, dynamic
// included, the list stays in the record and is not sent.
const u32 kUserSceneActions = NET_SCENE_USER_SAVE | NET_SCENE_USER_LOAD | NET_SCENE_USER_DEL;

// Limits a count from the wire from above only: with a cap of 8, "12" gives 8, text that is no
// number gives 0, and "-3" stays -3. Callers therefore test for <= 0 before they cast the result
// to u32.
s32 Capped(const char *pszText, s32 nCap)
{
    const s32 n = atoi(pszText);
    return n >= nCap ? nCap : n;
}

// A scene word, or else the name of a user scene (kept as it came).
bool ReadChoice(const TXmlNode *ptParent, const char *pszName, TNetIspSceneChoice *ptChoice)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    // The element is required: its absence fails the hook and with it the whole answer.
    if (ptNode == nullptr) {
        return false;
    }
    u32 dwMode = 0;
    if (kSceneWords.Code(ptNode->value(), &dwMode)) {
        ptChoice->bCustom = 0;
        ptChoice->eMode = dwMode;
    } else {
        // eMode keeps its old value for a named scene, just as achName does for a word, so readers
        // of the record must look at bCustom first.
        ptChoice->bCustom = 1;
        SafeStrncpy(ptChoice->achName, ptNode->value(), sizeof(ptChoice->achName) - 1);
    }
    return true;
}

// The counterpart of ReadChoice: bCustom alone decides, and eMode is ignored once a name is set. A
// code without a word, such as 3, writes no element at all.
void WriteChoice(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetIspSceneChoice &tChoice)
{
    if (tChoice.bCustom != 0) {
        r.Raw(ptParent, pszName, tChoice.achName, sizeof(tChoice.achName));
    } else {
        r.Word(ptParent, pszName, kSceneWords, tChoice.eMode);
    }
}

// Reads the optional list of user scenes. Without the element the counts keep what the caller had
// in them; with it, both attributes must be there before either count is stored.
bool ReadCustomList(const TXmlNode *ptGroup, void *pvRecord)
{
    TNetIspSceneModeCfg *ptCfg = static_cast<TNetIspSceneModeCfg *>(pvRecord);
    const TXmlNode *ptList = ApiChild(ptGroup, "CustomList");
    if (ptList == nullptr) {
        return true;
    }
    const char *pszMax = ApiAttr(ptList, "listmax");
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszMax == nullptr || pszNum == nullptr) {
        return false;
    }
    ptCfg->nCustomMax = Capped(pszMax, NET_SCENE_CUSTOM_MAX);
    ptCfg->nCustomNum = Capped(pszNum, NET_SCENE_CUSTOM_MAX);
    const TXmlNode *ptFirst = ApiChild(ptList, "Custom");
    // With num="0" the entries are not read even if some are present.
    if (ptFirst == nullptr || ptCfg->nCustomNum <= 0) {
        return true;
    }
    const u32 dwWant = static_cast<u32>(ptCfg->nCustomNum);
    u32 dwRead = 0;
    // The null name lets any sibling after the first Custom count as an entry. i stays below
    // dwWant, which Capped has held to NET_SCENE_CUSTOM_MAX.
    ApiReadSiblings(ptFirst, nullptr, dwWant, &dwRead, [&](const TXmlNode *ptEntry, u32 i) {
        TNetIspSceneCustom &tCustom = ptCfg->atCustom[i];
        // Seeded with the old value, which goes back unchanged if XmlGetInt stores nothing. Its
        // result is not looked at, so an entry without Index is still accepted.
        s32 nIndex = tCustom.nIndex;
        XmlGetInt(ptEntry, "Index", &nIndex);
        tCustom.nIndex = nIndex;
        // Cleared first, so that an entry without Name ends up empty instead of keeping an older
        // name.
        tCustom.achName[0] = '\0';
        // User-scene names are converted to the caller's character set; one that cannot be
        // converted is kept as it came.
        ApiCopyText(ApiChild(ptEntry, "Name"), tCustom.achName, sizeof(tCustom.achName) - 1, CHARCONV_FAIL_KEEP);
        return true;
    });
    // Fewer entries than announced fail the answer, but those already read remain in the record.
    // The comparison uses the capped count: num="12" asks for 8.
    return dwRead == dwWant;
}

// Only the first nCustomNum entries go out, and nCustomMax is not sent. A count of 0 or less gives
// an empty list; the upper limit is checked in SceneCountsFit, not here.
bool WriteCustomList(CApiReq &r, TXmlNode *ptGroup, const void *pvRecord)
{
    const TNetIspSceneModeCfg *ptCfg = static_cast<const TNetIspSceneModeCfg *>(pvRecord);
    TXmlNode *ptList = r.List(ptGroup, "CustomList", ptCfg->nCustomNum);
    for (s32 i = 0; i < ptCfg->nCustomNum; i++) {
        TXmlNode *ptEntry = r.Group(ptList, "Custom");
        r.Int(ptEntry, "Index", ptCfg->atCustom[i].nIndex);
        r.Text(ptEntry, "Name", ptCfg->atCustom[i].achName, sizeof(ptCfg->atCustom[i].achName));
    }
    return true;
}

// The scene choices need hooks because one element fills either of two fields, the code or the
// name, which a plain word field cannot express.
bool ReadDayMode(const TXmlNode *ptDaynight, void *pvRecord)
{
    return ReadChoice(ptDaynight, "DayMode", &static_cast<TNetIspSceneModeCfg *>(pvRecord)->tDayMode);
}
bool WriteDayMode(CApiReq &r, TXmlNode *ptDaynight, const void *pvRecord)
{
    WriteChoice(r, ptDaynight, "DayMode", static_cast<const TNetIspSceneModeCfg *>(pvRecord)->tDayMode);
    return true;
}
bool ReadNightMode(const TXmlNode *ptDaynight, void *pvRecord)
{
    return ReadChoice(ptDaynight, "NightMode", &static_cast<TNetIspSceneModeCfg *>(pvRecord)->tNightMode);
}
bool WriteNightMode(CApiReq &r, TXmlNode *ptDaynight, const void *pvRecord)
{
    WriteChoice(r, ptDaynight, "NightMode", static_cast<const TNetIspSceneModeCfg *>(pvRecord)->tNightMode);
    return true;
}
// pvEntry is a single period here, not the group record, since katTimeFields is run on one atTime
// element at a time.
bool ReadTimeMode(const TXmlNode *ptTime, void *pvEntry)
{
    return ReadChoice(ptTime, "DynamicMode", &static_cast<TNetIspSceneTime *>(pvEntry)->tMode);
}
bool WriteTimeMode(CApiReq &r, TXmlNode *ptTime, const void *pvEntry)
{
    WriteChoice(r, ptTime, "DynamicMode", static_cast<const TNetIspSceneTime *>(pvEntry)->tMode);
    return true;
}

// Offsets count from the start of a period. On reading only DynamicMode is required; a missing
// EndTime, for example, leaves the old text in place.
const TIspField katTimeFields[] = {
    IspFlag("Enable", offsetof(TNetIspSceneTime, bEnable)),
    IspRaw("StartTime", offsetof(TNetIspSceneTime, achStartTime), sizeof(TNetIspSceneTime::achStartTime)),
    IspRaw("EndTime", offsetof(TNetIspSceneTime, achEndTime), sizeof(TNetIspSceneTime::achEndTime)),
    IspHook(ReadTimeMode, WriteTimeMode),
};

// What a week without periods sends, so that the device still gets one period per week.
const TNetIspSceneTime kDefaultTime = {0, "00:00:00", "00:00:00", {0, "", NET_SCENE_STANDARD}};

bool ReadWeek(const TXmlNode *ptWeek, TNetIspSceneWeek *ptEntry)
{
    const char *pszIndex = ApiAttr(ptWeek, "index");
    if (pszIndex == nullptr) {
        return false;
    }
    // Seeded with the present day because an index outside the rule, such as "9", leaves it as it
    // is. "1" gives day 7 and "4" gives day 3.
    u32 dwDay = ptEntry->dwWeekDay;
    IspWeekDayFromWire(kSceneWeek, pszIndex, &dwDay);
    ptEntry->dwWeekDay = dwDay;
    // The callback counts upward, so the old count has to go first. A week without any Time is
    // valid and ends with 0.
    ptEntry->wTimeNum = 0;
    return ApiReadSiblings(ApiChild(ptWeek, "Time"), nullptr, NET_SCENE_TIME_MAX, nullptr,
                           [&](const TXmlNode *ptTime, u32 i) {
                               if (!IspReadFields(ptTime, katTimeFields, IspCount(katTimeFields),
                                                  &ptEntry->atTime[i])) {
                                   // A period that fails is not counted, though some of its fields
                                   // may already be stored.
                                   return false;
                               }
                               ptEntry->wTimeNum++;
                               return true;
                           });
}

// Runs for every answer, whatever the dynamic type, because IspSendIf limits sending only. A
// missing Timelist fails even a day/night answer.
bool ReadTimelist(const TXmlNode *ptDynamic, void *pvRecord)
{
    TNetIspSceneModeCfg *ptCfg = static_cast<TNetIspSceneModeCfg *>(pvRecord);
    const TXmlNode *ptList = ApiChild(ptDynamic, "Timelist");
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszNum == nullptr) {
        return false;
    }
    ptCfg->nWeekNum = Capped(pszNum, NET_SCENE_WEEK_MAX);
    const TXmlNode *ptFirst = ApiChild(ptList, "Week");
    if (ptFirst == nullptr || ptCfg->nWeekNum <= 0) {
        return true;
    }
    const u32 dwWant = static_cast<u32>(ptCfg->nWeekNum);
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ptFirst, nullptr, dwWant, &dwRead, [&](const TXmlNode *ptWeek, u32 i) {
        return ReadWeek(ptWeek, &ptCfg->atWeek[i]);
    });
    // Both tests are needed: bOk reports a week that could not be read, the count a list that
    // ended too early.
    return bOk && dwRead == dwWant;
}

bool WriteTimelist(CApiReq &r, TXmlNode *ptDynamic, const void *pvRecord)
{
    const TNetIspSceneModeCfg *ptCfg = static_cast<const TNetIspSceneModeCfg *>(pvRecord);
    TXmlNode *ptList = r.List(ptDynamic, "Timelist", ptCfg->nWeekNum);
    for (s32 w = 0; w < ptCfg->nWeekNum; w++) {
        const TNetIspSceneWeek &tWeek = ptCfg->atWeek[w];
        TXmlNode *ptWeek = r.Group(ptList, "Week");
        r.Attr(ptWeek, "index", IspWeekDayToWire(kSceneWeek, tWeek.dwWeekDay));
        for (u32 t = 0; t < tWeek.wTimeNum; t++) {
            IspWriteFields(r, r.Group(ptWeek, "Time"), katTimeFields, IspCount(katTimeFields), &tWeek.atTime[t]);
        }
        // The loop above wrote nothing in this case, so the default is the week's only period.
        if (tWeek.wTimeNum == 0) {
            IspWriteFields(r, r.Group(ptWeek, "Time"), katTimeFields, IspCount(katTimeFields), &kDefaultTime);
        }
    }
    return true;
}

// Goes through the whole week array, also past nWeekNum, so a left-over wTimeNum above
// NET_SCENE_TIME_MAX in an unused week refuses the record too. Negative counts pass; the write
// loops then add no entries.
bool SceneCountsFit(const void *pvRecord)
{
    const TNetIspSceneModeCfg *ptCfg = static_cast<const TNetIspSceneModeCfg *>(pvRecord);
    if (ptCfg->nCustomNum > NET_SCENE_CUSTOM_MAX || ptCfg->nWeekNum > NET_SCENE_WEEK_MAX) {
        return false;
    }
    for (const TNetIspSceneWeek &tWeek : ptCfg->atWeek) {
        if (tWeek.wTimeNum > NET_SCENE_TIME_MAX) {
            return false;
        }
    }
    return true;
}

const TIspField katDaynightFields[] = {
    IspHook(ReadDayMode, WriteDayMode),
    IspHook(ReadNightMode, WriteNightMode),
};

// Daynight has no send condition and goes out with a time table as well; only Timelist depends on
// the type.
const TIspField katDynamicFields[] = {
    IspWord("Type", offsetof(TNetIspSceneModeCfg, eDynamicType), offsetof(TNetIspSceneModeCfg, dwDynamicTypeOpt),
            kDynamicWords),
    IspNest("Daynight", katDaynightFields),
    IspSendIf(IspHook(ReadTimelist, WriteTimelist), offsetof(TNetIspSceneModeCfg, eDynamicType),
              NET_SCENE_DYN_TIMELIST),
};

// Fields are read and written in table order, and the first one that fails on reading stops the
// rest: a bad CustomList leaves Dynamic unread. Dynamic is required in every answer, yet sent only
// in dynamic mode. Mode 0 has no word and sends an empty SceneMode.
const TIspField katSceneFields[] = {
    IspWord("Mode", offsetof(TNetIspSceneModeCfg, eMode), offsetof(TNetIspSceneModeCfg, dwModeOpt), kSceneWords),
    IspSendIf(IspHook(ReadCustomList, WriteCustomList), offsetof(TNetIspSceneModeCfg, eMode), kUserSceneActions),
    IspSendIf(IspNest("Dynamic", katDynamicFields), offsetof(TNetIspSceneModeCfg, eMode), NET_SCENE_DYNAMIC),
};

}  // namespace

// Ties the field table, the record size, the two operations and the count check together for the
// generic group calls. The labels lack the "Isp" found in the exported names
// NET_GetIspSceneModeCfg and NET_SetIspSceneModeCfg.
const TIspGroup kIspSceneMode = {NET_ISP_SCENEMODE, "SceneMode", sizeof(TNetIspSceneModeCfg), &kOpGetIspCfg40K,
                                 &kOpSetIspCfg40K, "NET_GetSceneModeCfg", "NET_SetSceneModeCfg", katSceneFields,
                                 IspCount(katSceneFields), SceneCountsFit};
