// How each call treats a text that GBK cannot hold whole, against the demo
// recorder's scripted answers: the rule of the call (the text before the
// failing character, the whole text as it came, or no conversion at all), the
// field's limit, and what a request carries when the caller's text does not
// convert. Then the Base64 secrets, decoded into records preset with a pattern:
// nothing of the pattern stays behind the decoded text.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdksecurity.h"
#include "netsdkrectag.h"
#include "sdkcallsuite.h"

namespace {

const char kXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const u8 kPattern = 0x5A;

// What is left of an answer text that GBK cannot hold whole.
enum ERule {
    CUT,   // the text before the failing character
    KEEP,  // the whole text as it came
    RAW,   // never converted
};

const char *RuleName(ERule e)
{
    return e == CUT ? "cut" : e == KEEP ? "kept" : "raw";
}

// A record of the caller's, preset with the pattern.
template <class T>
std::unique_ptr<T> Preset()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), kPattern, sizeof(T));
    return p;
}

// The text of a field (up to its terminator, or the field's end), or the call's result when it failed.
std::string Field(int nRet, const char *pszField, size_t nSize)
{
    return nRet != NET_OK ? "result " + std::to_string(nRet) : std::string(pszField, strnlen(pszField, nSize));
}

template <size_t N>
std::string Field(int nRet, const char (&achField)[N])
{
    return Field(nRet, achField, N);
}

struct TReadRow {
    const char *pszCall;
    ERule eRule;
    size_t nKept;  // the bytes of a text the field keeps
    const char *pszPath;
    std::string strHead;  // the answer up to the text
    std::string strTail;  // the answer after it
    std::function<std::string(u32 dwHandle)> fnRead;
    // Where no answer is scripted: puts the text into the recorder's own state (the SDK under eSetting after).
    std::function<void(u32 dwHandle, const std::string &strText, int eSetting)> fnPlant = nullptr;
};

// The text into a caller's field: terminated when there is room, else filling the field to its last byte.
template <size_t N>
void Put(char (&achField)[N], const std::string &strText)
{
    memset(achField, 0, N);
    memcpy(achField, strText.data(), strText.size() < N ? strText.size() : N);
}

// The OSD item that holds a text, as the recorder keeps it.
const int kOsdTextItem = 1;

void PlantOsdText(u32 dwHandle, const std::string &strText, int eSetting)
{
    // Sent unconverted, so that the recorder keeps the very bytes.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8));
    std::unique_ptr<TNetDevOsdCfg> p(new TNetDevOsdCfg());
    ASSERT_EQ(NET_OK, NET_GetDevOsdCfg(dwHandle, 1, p.get()));
    ASSERT_GT(p->nOsdParamNum, kOsdTextItem);
    Put(p->atOsdParam[kOsdTextItem].szContent, strText);
    EXPECT_EQ(NET_OK, NET_SetDevOsdCfg(dwHandle, 1, *p));
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(eSetting));
}

std::vector<TReadRow> ReadRows()
{
    const std::string strChnCfg = "<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>1</ChnID><DevCfg><![CDATA[<DevCfg>";
    return {
        {"NET_GetQueryRecTagResult", KEEP, 96, "/nvrcgi/record/Label/GetSearchResult",
         "<GetLabelSearchResultResp><LabelList num=\"1\"><Label><Time>2023-07-01T08:05:09</Time><Name>",
         "</Name></Label></LabelList></GetLabelSearchResultResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetRecTagList>();
             return Field(NET_GetQueryRecTagResult(dwHandle, 7, 0, 200, p.get()), p->atRecTagInfo[0].szName);
         }},
        {"NET_QueryHistroyRecTag", KEEP, 96, "/nvrcgi/record/Label/GetRecentlyLab",
         "<GetRecentlyLabelResp><LabelList num=\"1\"><Label><Name>", "</Name></Label></LabelList></GetRecentlyLabelResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetRecentRecTagList>();
             return Field(NET_QueryHistroyRecTag(dwHandle, p.get()), p->atRecTagInfo[0].szName);
         }},
        {"NET_GetChnAlias", KEEP, 96, "/nvrcgi/chnmange/GetNvrChnList",
         "<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>1</ChnID><ChnAlias>",
         "</ChnAlias><ChnDevCfg/></Chn></ChnList></GetNvrChnListResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetChnAliasList>();
             return Field(NET_GetChnAlias(dwHandle, 1, 1, p.get()), p->atChnAlias[0].szChnAlias);
         }},
        {"NET_GetNvrChnList", KEEP, 96, "/nvrcgi/chnmange/GetNvrChnList",
         "<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>1</ChnID><ChnAlias>", "</ChnAlias></Chn></ChnList></GetNvrChnListResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetNvrChnInfo>();
             TNetNvrChnList tList = {1, p.get()};
             TNetNvrChnListParam tParam;
             memset(&tParam, 0, sizeof(tParam));
             tParam.dwNeedMask = NET_CHNLIST_NEED_ALIAS;
             tParam.nChnIdStart = 1;
             tParam.nChnIdEnd = 1;
             return Field(NET_GetNvrChnList(dwHandle, tParam, &tList), p->szChnAlias);
         }},
        {"NET_GetChnGroupList", KEEP, 96, "/nvrcgi/chnmange/GetChnGroupList",
         "<GetChnGroupListResp><GroupList num=\"1\"><Group><GroupID>1</GroupID><GroupAlias>",
         "</GroupAlias><ChnIDList num=\"1\"><ChnID>1</ChnID></ChnIDList></Group></GroupList></GetChnGroupListResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetChnGroupList>();
             return Field(NET_GetChnGroupList(dwHandle, 1, 1, p.get()), p->atGroup[0].szGroupAlias);
         }},
        {"NET_GetNvrAlarmInCfg", KEEP, 48, "/nvrcgi/event/GetAlarmInBasicParam",
         "<GetAlarmInBasicParamResp><AlmInList num=\"1\"><AlmIn id=\"1\"><Type>open</Type><Name>",
         "</Name></AlmIn></AlmInList></GetAlarmInBasicParamResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetAlarmInList>();
             return Field(NET_GetNvrAlarmInCfg(dwHandle, "1", p.get()), p->atItems[0].szName);
         }},
        {"NET_GetAlarmLinkCfg", KEEP, 127, "/nvrcgi/event/GetAlarmLinkParam",
         "<GetAlarmLinkParamResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID><Type>MovDetect</Type></AlmSrc>"
         "<LinkPar><Regular/><PtzList/><AlarmSound><SoundSelect>x</SoundSelect><Text>",
         "</Text></AlarmSound></LinkPar></Cfg></CfgList></GetAlarmLinkParamResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetAlarmLinkCfg>();
             return Field(NET_GetAlarmLinkCfg(dwHandle, p.get()), p->szText);
         }},
        {"NET_GetNvrAlarmState", KEEP, 31, "/nvrcgi/event/GetNvrAlarmState",
         "<GetNvrAlarmStateResp><AlmList num=\"1\"><Alm><AlmSrc><DevID>0</DevID><Type>Sys</Type><Num>DiskFault</Num>"
         "</AlmSrc><SysAlmParam name=\"",
         "\">2</SysAlmParam></Alm></AlmList></GetNvrAlarmStateResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetAlarmStateList>();
             return Field(NET_GetNvrAlarmState(dwHandle, p.get()), p->atItems[0].szSysAlmParamName);
         }},
        {"NET_GetChnCfg", KEEP, 128, "/nvrcgi/chnmange/GetNvrChnList",
         strChnCfg + "<RtmpCfg><StreamUrls num=\"1\"><StreamUrl>",
         "</StreamUrl></StreamUrls></RtmpCfg></DevCfg>]]></DevCfg></Chn></ChnList></GetNvrChnListResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetChnDevCfg>();
             p->nChnId = 1;
             return Field(NET_GetChnCfg(dwHandle, p.get()), p->aszRtmpStreamUrl[0]);
         }},
        {"NET_GetExtDevList", KEEP, 95, "/nvrcgi/device/GetExtDevList",
         "<GetExtDevListResp><ExtDevList num=\"1\"><ExtDevInfo><Index>1</Index><Alias>",
         "</Alias><ChnState><Connect>online</Connect></ChnState></ExtDevInfo></ExtDevList></GetExtDevListResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetExtDevList>();
             return Field(NET_GetExtDevList(dwHandle, p.get()), p->atDev[0].achAlias);
         }},
        {"NET_GetExtUserInfo", KEEP, 192, "/nvrcgi/system/GetVxmUserInfo", "<GetVxmUserInfoResp><UnitName>",
         "</UnitName></GetVxmUserInfoResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetExtUserInfo>();
             return Field(NET_GetExtUserInfo(dwHandle, p.get()), p->achUnitName);
         }},
        {"NET_GetExtProfeIntelFaceCfg", KEEP, 96, "/nvrcgiext/ptzevent/GetProfeIntelCfg",
         "<GetProfeIntelCfgResp><FaceDeploy><Mode opt=\"black,white\">black</Mode><LibName>",
         "</LibName></FaceDeploy></GetProfeIntelCfgResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetExtProfeIntelCfg>();
             return Field(NET_GetExtProfeIntelFaceCfg(dwHandle, 1, p.get()), p->achLibName);
         }},
        {"NET_GetSystemTimeParamEx", KEEP, 64, "/nvrcgi/system/GetSysTimeInfo",
         "<GetSysTimeInfoRsp><Ntp><Enable>true</Enable><ServerIP>", "</ServerIP></Ntp></GetSysTimeInfoRsp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetSystemTimeParamEx>();
             return Field(NET_GetSystemTimeParamEx(dwHandle, p.get()), p->achNtpServerIP);
         }},
        {"NET_GetPppoeCfg", KEEP, 127, "/nvrcgi/network/PPPoE/Get", "<GetPPPoeResp><Username>",
         "</Username><Password/></GetPPPoeResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetPppoeCfg>();
             return Field(NET_GetPppoeCfg(dwHandle, p.get()), p->szUsername);
         }},
        {"NET_GetDevOsdCfg", KEEP, 127, "", "", "",
         [](u32 dwHandle) {
             auto p = Preset<TNetDevOsdCfg>();
             return Field(NET_GetDevOsdCfg(dwHandle, 1, p.get()), p->atOsdParam[kOsdTextItem].szContent);
         },
         PlantOsdText},
        // the texts of Parts that give no rule of their own: cut before the failing character
        {"NET_GetSysBaseParamEx2", CUT, 96, "/nvrcgi/system/GetSysBasicInfo", "<GetSysBasicInfoResp><DevName>",
         "</DevName><DevNum>1</DevNum><Language opt=\"english\">english</Language><AutoLogOut>0</AutoLogOut>"
         "<MenuTran>0</MenuTran><AudListenType>all</AudListenType></GetSysBasicInfoResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetSysBaseParam>();
             return Field(NET_GetSysBaseParamEx2(dwHandle, p.get()), p->szDevName);
         }},
        // texts that are never converted
        {"NET_GetUploadPubsecInfo", RAW, 510, "/nvrcgi/ais/GetUpdPubsecInfo", "<GetUpdPubsecInfoResp><UintNo>",
         "</UintNo></GetUpdPubsecInfoResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetUploadPubsecInfo>();
             return Field(NET_GetUploadPubsecInfo(dwHandle, p.get()), p->szUintNo);
         }},
        {"NET_GetDDNSState", RAW, 511, "/nvrcgi/network/DDNS/Status", "<GetDDNSStatusResp><StatusMsg>",
         "</StatusMsg></GetDDNSStatusResp>",
         [](u32 dwHandle) {
             auto p = Preset<TNetDdnsState>();
             return Field(NET_GetDDNSState(dwHandle, p.get()), p->szStatusMsg);
         }},
    };
}

class TextRuleRecorder : public CSdkCallSuite {
protected:
    // The tag search's key word is a "Key": the log keeps it only so.
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;
        StartSuite(tOptions);
    }
};

// Per call: a character GBK cannot hold, a text GBK can, and a text as long as the field.
TEST_F(TextRuleRecorder, AnswerTextsFollowTheirCallsRule)
{
    const u32 dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    const std::string strEmoji = "a😀b";
    const std::string strChinese = "中文";
    for (const TReadRow &t : ReadRows()) {
        SCOPED_TRACE(std::string(t.pszCall) + " (" + RuleName(t.eRule) + ")");
        const std::string strFull(t.nKept + 1, 'x');
        const struct {
            std::string strText;
            std::string strStored;
        } atCases[] = {
            {strEmoji, t.eRule == CUT ? "a" : strEmoji},
            {strChinese, t.eRule == RAW ? strChinese : Gbk(strChinese)},
            {strFull, strFull.substr(0, t.nKept)},
        };
        for (const auto &c : atCases) {
            if (t.fnPlant) {
                t.fnPlant(dwHandle, c.strText, CHARACTER_ENCODE_GBK);
            } else {
                Answer(t.pszPath, kXml + t.strHead + c.strText + t.strTail);
            }
            EXPECT_EQ(c.strStored, t.fnRead(dwHandle)) << c.strText;
        }
    }
}

// With the setting 2, answers are stored as they come whatever the call's rule.
TEST_F(TextRuleRecorder, Utf8SettingStoresAnswersAsTheyCome)
{
    const u32 dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8));
    for (const TReadRow &t : ReadRows()) {
        if (t.fnPlant) {
            t.fnPlant(dwHandle, "a😀中", CHARACTER_ENCODE_UTF8);
        } else {
            Answer(t.pszPath, kXml + t.strHead + "a😀中" + t.strTail);
        }
        EXPECT_EQ("a😀中", t.fnRead(dwHandle)) << t.pszCall;
    }
}

struct TSendRow {
    const char *pszCall;
    ERule eRule;  // KEEP: converted (sent as given should that fail); RAW: never converted
    size_t nField;  // bytes of the caller's field
    const char *pszPath;
    const char *pszElement;
    std::function<int(u32 dwHandle, const std::string &strText)> fnSend;
};

std::vector<TSendRow> SendRows()
{
    return {
        {"NET_RecTagOperate", KEEP, 97, "/nvrcgi/record/Label/Operate", "Name",
         [](u32 dwHandle, const std::string &strText) {
             TNetRecTagOperate t;
             memset(&t, 0, sizeof(t));
             t.eOperType = NET_RECTAG_OPER_ADD;
             t.tRecTag.nChnId = 1;
             Put(t.tRecTag.szTime, "2023-07-01T08:05:09");
             Put(t.tRecTag.szName, strText);
             return NET_RecTagOperate(dwHandle, t);
         }},
        {"NET_CreateQueryRecTagTask", KEEP, 97, "/nvrcgi/record/Label/CreateSearchTask", "Key",
         [](u32 dwHandle, const std::string &strText) {
             TNetQueryRecTagCond t;
             memset(&t, 0, sizeof(t));
             t.nChnId = 1;
             Put(t.szStartTime, "2023-07-01T00:00:00");
             Put(t.szEndTime, "2023-07-31T23:59:59");
             Put(t.szKey, strText);
             u32 dwTask = 0;
             return NET_CreateQueryRecTagTask(dwHandle, t, &dwTask);
         }},
        {"NET_SetChnAlias", KEEP, 97, "/nvrcgi/chnmange/SetNvrChnAlias", "ChnAlias",
         [](u32 dwHandle, const std::string &strText) {
             std::unique_ptr<TNetChnAliasList> p(new TNetChnAliasList());
             p->wChnNum = 1;
             p->atChnAlias[0].nChnId = 1;
             Put(p->atChnAlias[0].szChnAlias, strText);
             return NET_SetChnAlias(dwHandle, *p);
         }},
        {"NET_SetPppoeCfg", KEEP, 128, "/nvrcgi/network/PPPoE/Set", "Username",
         [](u32 dwHandle, const std::string &strText) {
             TNetPppoeCfg t;
             memset(&t, 0, sizeof(t));
             Put(t.szUsername, strText);
             return NET_SetPppoeCfg(dwHandle, t);
         }},
        {"NET_SetUploadPubsecInfo", RAW, 512, "/nvrcgi/ais/SetUpdPubsecInfo", "UintNo",
         [](u32 dwHandle, const std::string &strText) {
             TNetUploadPubsecInfo t;
             memset(&t, 0, sizeof(t));
             Put(t.szUintNo, strText);
             return NET_SetUploadPubsecInfo(dwHandle, t);
         }},
        {"NET_SetExtUserInfo", RAW, 193, "/nvrcgi/system/SetVxmUserInfo", "UnitNumber",
         [](u32 dwHandle, const std::string &strText) {
             TNetExtUserInfo t;
             memset(&t, 0, sizeof(t));
             Put(t.achUnitNumber, strText);
             return NET_SetExtUserInfo(dwHandle, t);
         }},
    };
}

// A caller's GBK text goes out in UTF-8 where the call converts, byte for byte where it never does; a field
// filled to its last byte, without a terminator, goes out whole and no further.
TEST_F(TextRuleRecorder, RequestTextsFollowTheirCallsRule)
{
    const u32 dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    const std::string strGbk = Gbk("中文");
    for (const TSendRow &t : SendRows()) {
        SCOPED_TRACE(std::string(t.pszCall) + " (" + RuleName(t.eRule) + ")");
        const std::string strFull(t.nField, 'y');
        const struct {
            std::string strText;
            std::string strSent;
        } atCases[] = {
            {strGbk, t.eRule == KEEP ? "中文" : strGbk},
            {strFull + "z", strFull},
        };
        for (const auto &c : atCases) {
            ASSERT_TRUE(s_pRec->ClearLog());
            t.fnSend(dwHandle, c.strText);
            const std::string strElement = "<" + std::string(t.pszElement) + ">" + c.strSent + "</" + t.pszElement + ">";
            const std::string strRequest = Request(Only(t.pszPath));
            EXPECT_NE(std::string::npos, strRequest.find(strElement)) << strRequest;
        }
    }
}

struct TBase64Row {
    const char *pszCall;
    size_t nField;  // bytes of the record's field
    bool bCleared;  // the parser clears the whole record first
    const char *pszPath;
    std::string strHead;
    std::string strTail;
    // The call on a record preset with the pattern: its result and the field's bytes.
    std::function<int(u32 dwHandle, std::string *pstrField)> fnRead;
};

template <size_t N>
std::string Bytes(const char (&achField)[N])
{
    return std::string(achField, N);
}

std::vector<TBase64Row> Base64Rows()
{
    return {
        {"NET_GetPubSecCltCfg", 33, false, "/nvrcgi/network/GetPubSecCltCfg", "<GetPubSecCltCfgResp><UserName>u</UserName><Password>",
         "</Password></GetPubSecCltCfgResp>",
         [](u32 dwHandle, std::string *pstr) {
             auto p = Preset<TNetPubSecCltCfg>();
             const int nRet = NET_GetPubSecCltCfg(dwHandle, p.get());
             *pstr = Bytes(p->szPassword);
             return nRet;
         }},
        {"NET_GetChnCfg", 65, false, "/nvrcgi/chnmange/GetNvrChnList",
         "<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>1</ChnID><DevCfg><![CDATA[<DevCfg><OnvifCfg>"
         "<Username>u</Username><Password>",
         "</Password><TransProto>auto</TransProto></OnvifCfg></DevCfg>]]></DevCfg></Chn></ChnList></GetNvrChnListResp>",
         [](u32 dwHandle, std::string *pstr) {
             auto p = Preset<TNetChnDevCfg>();
             p->nChnId = 1;
             const int nRet = NET_GetChnCfg(dwHandle, p.get());
             *pstr = Bytes(p->szOnvifPassword);
             return nRet;
         }},
        {"NET_GetPppoeCfg", 64, true, "/nvrcgi/network/PPPoE/Get", "<GetPPPoeResp><Username>u</Username><Password>",
         "</Password></GetPPPoeResp>",
         [](u32 dwHandle, std::string *pstr) {
             auto p = Preset<TNetPppoeCfg>();
             const int nRet = NET_GetPppoeCfg(dwHandle, p.get());
             *pstr = Bytes(p->szPassword);
             return nRet;
         }},
        {"NET_GetOvtrUserInfo", 65, true, "/nvrcgi/system/GetOvtrLoginInfo",
         "<GetOvtrLoginInfoResp><UserName>u</UserName><Password>", "</Password></GetOvtrLoginInfoResp>",
         [](u32 dwHandle, std::string *pstr) {
             auto p = Preset<TNetOvtrUserInfo>();
             const int nRet = NET_GetOvtrUserInfo(dwHandle, p.get());
             *pstr = Bytes(p->achPassword);
             return nRet;
         }},
    };
}

std::string Base64Of(const std::string &str)
{
    return RunWithInput("base64 -w0", str);
}

// Every Base64 secret clears its whole field before the decoded text goes in; one that would not fit with its
// terminator is refused and the field keeps what it held.
TEST_F(TextRuleRecorder, Base64SecretsClearTheirWholeField)
{
    const u32 dwHandle = Login();
    ASSERT_NE(0u, dwHandle);
    for (const TBase64Row &t : Base64Rows()) {
        SCOPED_TRACE(t.pszCall);
        const std::string strFits(t.nField - 1, 'p');
        const struct {
            std::string strSecret;
            int nRet;
            std::string strField;
        } atCases[] = {
            {"secret", NET_OK, "secret" + std::string(t.nField - 6, '\0')},
            {strFits, NET_OK, strFits + std::string(1, '\0')},
            {strFits + "p", ERR_NET_PARSE_FAILED, std::string(t.nField, t.bCleared ? '\0' : static_cast<char>(kPattern))},
        };
        for (const auto &c : atCases) {
            Answer(t.pszPath, kXml + t.strHead + Base64Of(c.strSecret) + t.strTail);
            std::string strField;
            EXPECT_EQ(c.nRet, t.fnRead(dwHandle, &strField)) << c.strSecret;
            EXPECT_EQ(c.strField, strField) << c.strSecret;
        }
    }
}

}  // namespace
