// The channel builders against hand-written request texts, and the channel
// parsers on tables of answers, malformed ones included. Output arrays are
// exactly as large as the caller says, so a write past them is caught.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/channels/chnxml.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "apixmltest.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Compares whole request texts with the builders' output, and feeds the parsers answers put
// together by small helpers. Records are mostly filled with 0x5A before a parse, so a field that
// was written, one that was cleared and one that was left alone can be told apart. The helpers
// take the announced count separately from the entries, which lets a test make the two disagree.
// The fixture adds nothing to ApiXmlTest, whose Build and Text carry the buffers.
class ChnXml : public ApiXmlTest {};

// ---- requests ---------------------------------------------------------------------------------

std::string ChnListRequest(const char *pszIds, const char *pszStart, const char *pszEnd, const char *pszAlias,
                           const char *pszState, const char *pszDevInfo)
{
    // A null pszIds drops the NvrChnIDs element altogether. DevSrcID and DevCfg are fixed here
    // because the builder sends them the same way for every mask. Tabs and line breaks are part of
    // the comparison.
    return std::string("<GetNvrChnListReq>\n") +
           (pszIds != nullptr ? std::string("\t<NvrChnIDs>") + pszIds + "</NvrChnIDs>\n" : "") + "\t<ChnIDStart>" +
           pszStart + "</ChnIDStart>\n\t<ChnIDEnd>" + pszEnd + "</ChnIDEnd>\n\t<NeedMask>\n" + "\t\t<ChnAlias>" +
           pszAlias + "</ChnAlias>\n\t\t<ChnState>" + pszState + "</ChnState>\n" + "\t\t<DevInfo>" + pszDevInfo +
           "</DevInfo>\n\t\t<DevSrcID>true</DevSrcID>\n\t\t<DevCfg>false</DevCfg>\n" +
           "\t</NeedMask>\n</GetNvrChnListReq>\n";
}

TEST_F(ChnXml, ChannelListRequestAsksWhatTheMaskSays)
{
    // Bit 1 asks for the alias and bit 2 for the state. 254 lacks bit 1, so its alias is false.
    // 0x1FF has every bit of 255 but is not equal to it, so its DevInfo is false.
    struct {
        u32 dwMask;
        const char *pszAlias, *pszState, *pszDevInfo;
    } atCases[] = {
        {0, "false", "false", "false"},  {1, "true", "false", "false"}, {2, "false", "true", "false"},
        {3, "true", "true", "false"},    {255, "true", "true", "true"}, {0x1FF, "true", "true", "false"},
        {254, "false", "true", "false"},
    };
    for (const auto &t : atCases) {
        TNetNvrChnListParam tParam;
        // The zeroed szChnId is what keeps NvrChnIDs out of the expected text.
        memset(&tParam, 0, sizeof(tParam));
        tParam.dwNeedMask = t.dwMask;
        tParam.nChnIdStart = 1;
        tParam.nChnIdEnd = 32;
        const TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
            return BuildXmlGetNvrChnList(kBlock, psz, n, &tParam);
        });
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(ChnListRequest(nullptr, "1", "32", t.pszAlias, t.pszState, t.pszDevInfo), tMsg.Request()) << t.dwMask;
    }
    // With a channel text the range is still written, here as 0 to 0, since the builder does not
    // check it; that is done by the exported call.
    TNetNvrChnListParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwNeedMask = 255;
    strcpy(tParam.szChnId, "3,5,9");
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlGetNvrChnList(kBlock, psz, n, &tParam);
    });
    EXPECT_EQ(ChnListRequest("3,5,9", "0", "0", "true", "true", "true"), tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/GetNvrChnList HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // a text that fills its field without a terminator is sent up to the field's end
    memset(tParam.szChnId, '7', sizeof(tParam.szChnId));
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlGetNvrChnList(kBlock, psz, n, &tParam);
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<NvrChnIDs>" + std::string(256, '7') + "</NvrChnIDs>"));
    // A null parameter is refused before anything is built; the earlier message's buffer is only
    // lent for the call.
    EXPECT_EQ(0, BuildXmlGetNvrChnList(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, nullptr));
}

TEST_F(ChnXml, AliasRequests)
{
    // The alias query reuses the root of the channel list request but has a NeedMask of its own,
    // with ChnDevCfg in place of the state and device flags.
    TMsg tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetChnAlias(kBlock, psz, n, 1, 200);
    });
    EXPECT_EQ(
        "<GetNvrChnListReq>\n\t<ChnIDStart>1</ChnIDStart>\n\t<ChnIDEnd>200</ChnIDEnd>\n\t<NeedMask>\n"
        "\t\t<ChnAlias>true</ChnAlias>\n\t\t<ChnDevCfg>true</ChnDevCfg>\n\t</NeedMask>\n</GetNvrChnListReq>\n",
        tMsg.Request());

    // The list record holds 128 entries with their names, so it is kept on the heap.
    auto ptList = std::make_unique<TNetChnAliasList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    ptList->wChnNum = 2;
    // The last two values are bSetDevOsd and bSetDevName; the two entries use opposite settings so
    // that exchanged elements would show.
    ptList->atChnAlias[0] = {3, "", 1, 0};
    // The record holds GBK while the request is expected in UTF-8, so this entry also covers the
    // conversion.
    strcpy(ptList->atChnAlias[0].szChnAlias, Gbk("大门").c_str());
    // Any non-zero flag must go out as "true", hence the 7, and the ampersand must go out as an
    // entity.
    ptList->atChnAlias[1] = {4, "A&B", 0, 7};
    // This entry lies beyond wChnNum, so the builder must stop before it.
    ptList->atChnAlias[2] = {5, "never sent", 1, 1};
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlSetNvrChnAlias(kBlock, psz, n, ptList.get());
    });
    EXPECT_EQ(
        "<SetNvrChnAliasReq>\n\t<ChnList num=\"2\">\n"
        "\t\t<ChnInfo>\n\t\t\t<ChnID>3</ChnID>\n\t\t\t<ChnAlias>大门</ChnAlias>\n"
        "\t\t\t<SetDevOsd>true</SetDevOsd>\n\t\t\t<SetDevName>false</SetDevName>\n\t\t</ChnInfo>\n"
        "\t\t<ChnInfo>\n\t\t\t<ChnID>4</ChnID>\n\t\t\t<ChnAlias>A&amp;B</ChnAlias>\n"
        "\t\t\t<SetDevOsd>false</SetDevOsd>\n\t\t\t<SetDevName>true</SetDevName>\n\t\t</ChnInfo>\n"
        "\t</ChnList>\n</SetNvrChnAliasReq>\n",
        tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/SetNvrChnAlias HTTP/1.1", tMsg.Head());

    // The single-channel form sends the same root and a list of one, but without the SetDevOsd and
    // SetDevName elements.
    tMsg = Build(MEMTYPE_1K, [](char *psz, int n) {
        return BuildXmlSetChnAliasEx(kBlock, psz, n, 9, "Gate");
    });
    EXPECT_EQ(
        "<SetNvrChnAliasReq>\n\t<ChnList num=\"1\">\n\t\t<ChnInfo>\n\t\t\t<ChnID>9</ChnID>\n"
        "\t\t\t<ChnAlias>Gate</ChnAlias>\n\t\t</ChnInfo>\n\t</ChnList>\n</SetNvrChnAliasReq>\n",
        tMsg.Request());
    // a name too long for the 1 KB class is refused, not cut
    EXPECT_EQ(0, BuildXmlSetChnAliasEx(kBlock, tMsg.vBuf.data(), MEMTYPE_1K, 9, std::string(1000, 'n').c_str()));
    // A null alias gives 0 here too, independent of the check in the exported call.
    EXPECT_EQ(0, BuildXmlSetChnAliasEx(kBlock, tMsg.vBuf.data(), MEMTYPE_1K, 9, nullptr));
}

// Shows both sides of the 40 KB limit: 128 names of full length fit, while the same number of
// names made of ampersands does not.
TEST_F(ChnXml, FullAliasListFitsItsClassAndAnOverlongOneIsRefused)
{
    auto ptList = std::make_unique<TNetChnAliasList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    ptList->wChnNum = NET_MAX_CHN_ALIAS_NUM;
    // 48 Chinese characters: 96 GBK bytes, 144 bytes of UTF-8 on the wire
    std::string strName;
    for (int i = 0; i < 48; i++) {
        strName += "通";
    }
    const std::string strGbk = Gbk(strName);
    ASSERT_EQ(96u, strGbk.size());
    for (int i = 0; i < NET_MAX_CHN_ALIAS_NUM; i++) {
        ptList->atChnAlias[i].nChnId = i + 1;
        // 97 bytes are the 96 of the name and its terminator.
        memcpy(ptList->atChnAlias[i].szChnAlias, strGbk.c_str(), 97);
    }
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlSetNvrChnAlias(kBlock, psz, n, ptList.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    // The names alone take 128 * 144 = 18432 bytes; the element markup around them brings the body
    // above 30000, still below 40960.
    EXPECT_GT(tMsg.Body().size(), 30000u);
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<ChnID>128</ChnID>\n\t\t\t<ChnAlias>" + strName + "</ChnAlias>"));

    // "&" grows fivefold as an entity: 128 such names do not fit, and nothing is written past the class
    for (int i = 0; i < NET_MAX_CHN_ALIAS_NUM; i++) {
        // Byte 97 keeps the terminator from the first round. The names now need 128 * 96 * 5 =
        // 61440 bytes as entities, well above the 40960 available.
        memset(ptList->atChnAlias[i].szChnAlias, '&', 96);
    }
    // The refusal is also logged, so the output is captured to prove that the buffer size was the
    // reason for the 0.
    CaptureStdout();
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlSetNvrChnAlias(kBlock, psz, n, ptList.get());
    });
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildMsg] pszXmlOut too small, nBufLen=40960"));
    EXPECT_EQ(0, tMsg.nRet);
    // One entry too many is refused for its count; reading it would go past the array.
    ptList->wChnNum = NET_MAX_CHN_ALIAS_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetNvrChnAlias(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, ptList.get()));
}

TEST_F(ChnXml, GroupAndChannelTextRequests)
{
    TMsg tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetChnGroupList(kBlock, psz, n, 2, 5);
    });
    EXPECT_EQ(
        "<GetChnGroupListReq>\n\t<GroupIDStart>2</GroupIDStart>\n\t<GroupIDEnd>5</GroupIDEnd>\n"
        "</GetChnGroupListReq>\n",
        tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/GetChnGroupList HTTP/1.1", tMsg.Head());

    auto ptList = std::make_unique<TNetChnGroupList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    ptList->wGroupNum = 2;
    ptList->atGroup[0].nGroupId = 1;
    strcpy(ptList->atGroup[0].szGroupAlias, Gbk("楼").c_str());
    ptList->atGroup[0].wChnNum = 2;
    ptList->atGroup[0].anChnId[0] = 5;
    // 5 comes before 3 on purpose: the channels must be sent in the order of the array, not
    // sorted.
    ptList->atGroup[0].anChnId[1] = 3;
    // The second group has neither name nor channels; both elements must still be sent, empty,
    // with a count of 0.
    ptList->atGroup[1].nGroupId = 2;
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) {
        return BuildXmlSetChnGroupList(kBlock, psz, n, ptList.get());
    });
    EXPECT_EQ(
        "<SetChnGroupListReq>\n\t<GroupList num=\"2\">\n"
        "\t\t<Group>\n\t\t\t<GroupID>1</GroupID>\n\t\t\t<GroupAlias>楼</GroupAlias>\n"
        "\t\t\t<ChnIDList num=\"2\">\n\t\t\t\t<ChnID>5</ChnID>\n\t\t\t\t<ChnID>3</ChnID>\n\t\t\t</ChnIDList>\n"
        "\t\t</Group>\n"
        "\t\t<Group>\n\t\t\t<GroupID>2</GroupID>\n\t\t\t<GroupAlias/>\n\t\t\t<ChnIDList num=\"0\"/>\n"
        "\t\t</Group>\n\t</GroupList>\n</SetChnGroupListReq>\n",
        tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // counts above the record's arrays are refused; what does not fit 4 KB is refused
    ptList->atGroup[1].wChnNum = NET_MAX_GROUP_CHN_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetChnGroupList(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, ptList.get()));
    // Now the count is legal and only the size is at fault: 256 ChnID elements of at least 16
    // characters make 4096 bytes before any indentation or header.
    ptList->atGroup[1].wChnNum = NET_MAX_GROUP_CHN_NUM;
    EXPECT_EQ(0, BuildXmlSetChnGroupList(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, ptList.get()));
    // Back to 0, so that the next refusal can come from the number of groups alone.
    ptList->atGroup[1].wChnNum = 0;
    ptList->wGroupNum = NET_MAX_CHN_GROUP_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetChnGroupList(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, ptList.get()));

    // the channel text goes byte for byte whatever the encoding setting
    const std::string strGbk = Gbk("通道");
    // The expected text contains the GBK bytes unchanged, where the alias requests above convert
    // theirs to UTF-8.
    tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) {
        return BuildXmlChnStr2ChnId(kBlock, psz, n, strGbk.c_str());
    });
    EXPECT_EQ("<GetChnStrConvertIDReq>\n\t<ChnStr>" + strGbk + "</ChnStr>\n</GetChnStrConvertIDReq>\n", tMsg.Request());
    // This operation lies under ais and not under chnmange like the other requests.
    EXPECT_EQ("POST /nvrcgi/ais/GetChnStrConvertID HTTP/1.1", tMsg.Head());
}

// ---- the channel list ---------------------------------------------------------------------------

std::string ChnEntry(int nId, const std::string &strInner, const char *pszAttr = "")
{
    // pszAttr is placed directly after the tag name, so a caller must begin it with a blank.
    return std::string("<Chn") + pszAttr + "><ChnID>" + std::to_string(nId) + "</ChnID>" + strInner + "</Chn>";
}

std::string ChnListAnswer(const char *pszNum, const std::string &strEntries)
{
    // The alias answers have the same root and list, so AliasList uses this helper as well.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetNvrChnListResp><ChnList num=\"") + pszNum +
           "\">" + strEntries + "</ChnList></GetNvrChnListResp>";
}

// VidLst is the one false flag among true ones, which exposes a parser that mixes up the alarm
// fields.
const char kState[] =
    "<ChnState><Connect>online</Connect><Rec>true</Rec><Alm><MD>true</MD><VidLst>false</VidLst><AlmIn>true</AlmIn>"
    "<Smart>true</Smart><AccessProtect>true</AccessProtect></Alm></ChnState>";
// The four counts are all different (3, 4, 1, 2), so a value stored in the wrong field is noticed.
const char kDevInfo[] =
    "<DevInfo><Proto>gb28181</Proto><Ip>192.0.2.7</Ip><Port>8080</Port><SSL>true</SSL><EncNum>3</EncNum>"
    "<MaxVirSrcNum>4</MaxVirSrcNum><AudEncNum>1</AudEncNum><AudDecNum>2</AudDecNum><DevModel>M-1</DevModel>"
    "<Manufa>Maker</Manufa><DevType>DVR</DevType><DevVer>V2</DevVer></DevInfo>";

// An array of exactly wNum entries, each filled with 0x5A.
std::unique_ptr<TNetNvrChnInfo[]> Entries(u16 wNum)
{
    // In a 32-bit field the fill reads as 0x5A5A5A5A, a value none of the answers contains.
    std::unique_ptr<TNetNvrChnInfo[]> p(new TNetNvrChnInfo[wNum]);
    memset(p.get(), 0x5A, sizeof(TNetNvrChnInfo) * wNum);
    return p;
}

TEST_F(ChnXml, ChannelListWithEverythingClearsEachEntryFirst)
{
    // Room for three with two announced: the count must drop to 2 and the third entry must keep
    // its fill.
    auto pt = Entries(3);
    TNetNvrChnList tList = {3, pt.get()};
    const std::string strAnswer =
        ChnListAnswer("2", ChnEntry(1, std::string("<DevId>11</DevId><ChnAlias>Gate</ChnAlias><DevSrcID>2</DevSrcID>") +
                                           kState + kDevInfo) +
                               ChnEntry(2, std::string("<ChnAlias>Hall</ChnAlias>") + kState));
    ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(strAnswer), &tList, 255));
    EXPECT_EQ(2, tList.wChnNum);
    const TNetNvrChnInfo &t = pt[0];
    EXPECT_EQ(1, t.nChnId);
    EXPECT_EQ(11, t.nDevId);
    EXPECT_STREQ("Gate", t.szChnAlias);
    EXPECT_EQ(2, t.nDevSrcId);
    EXPECT_EQ(0u, t.bNoStateInfo);
    EXPECT_EQ(0u, t.dwReserved1);
    EXPECT_EQ(1u, t.bOnline);
    EXPECT_EQ(1u, t.bRec);
    EXPECT_EQ(1u, t.bMdAlarm);
    EXPECT_EQ(0u, t.bVidLostAlarm);
    EXPECT_EQ(1u, t.bAlmInAlarm);
    EXPECT_EQ(1u, t.bSmartAlarm);
    EXPECT_EQ(1u, t.bAccessProtectAlarm);
    // The answer says "online", which sets no reason; the 0 comes from clearing the entry under
    // the full mask.
    EXPECT_EQ(0u, t.eOffReason);
    EXPECT_EQ(htonl(0xC0000207u), t.dwDevIp);
    EXPECT_STREQ("192.0.2.7", t.szDevIp);
    EXPECT_EQ(static_cast<u32>(NET_CHNPROTO_GB28181), t.eProto);
    EXPECT_EQ(8080, t.wPort);
    EXPECT_EQ(1u, t.bSsl);
    EXPECT_EQ(3, t.wEncNum);
    EXPECT_EQ(4, t.wMaxVirSrcNum);
    EXPECT_EQ(1, t.wAudEncNum);
    EXPECT_EQ(2, t.wAudDecNum);
    EXPECT_STREQ("M-1", t.szDevModel);
    EXPECT_STREQ("Maker", t.szManufacturer);
    EXPECT_EQ(static_cast<u32>(NET_CHNDEVTYPE_DVR), t.eDevType);
    EXPECT_STREQ("V2", t.szDevVer);
    // no device information: every device field 0, reserved bytes too
    const TNetNvrChnInfo &t2 = pt[1];
    // The second entry came without DevInfo and DevId, so these zeros can only come from the
    // memset that the full mask triggers.
    EXPECT_EQ(0u, t2.dwDevIp);
    EXPECT_EQ(0, t2.nDevId);
    EXPECT_EQ(0, t2.wPort);
    EXPECT_STREQ("", t2.szDevModel);
    EXPECT_EQ(std::string(317, '\0'), std::string(t2.achReserved3, sizeof(t2.achReserved3)));
    // the third entry was not due
    EXPECT_EQ(0x5A5A5A5A, pt[2].nChnId);
}

TEST_F(ChnXml, ChannelListWithoutDeviceInformationKeepsTheCallersFields)
{
    auto pt = Entries(1);
    TNetNvrChnList tList = {1, pt.get()};
    // Mask 3 asks for alias and state only. The answer carries DevInfo all the same, and the
    // parser must ignore it.
    ASSERT_EQ(1, ParseXmlGetNvrChnList(
                     Text(ChnListAnswer("1", ChnEntry(4, std::string("<ChnAlias>A</ChnAlias>") + kState + kDevInfo))),
                     &tList, 3));
    EXPECT_EQ(4, pt[0].nChnId);
    EXPECT_EQ(1u, pt[0].bOnline);
    EXPECT_EQ(0x5A5A5A5Au, pt[0].dwDevIp);
    EXPECT_EQ(0x5A5A5A5Au, pt[0].eProto);
    // DevId is read under every mask when present; this entry has none, and without the full mask
    // nothing clears the field.
    EXPECT_EQ(0x5A5A5A5A, pt[0].nDevId);

    // state only: no alias needed, and the alias is left alone
    pt = Entries(1);
    tList = {1, pt.get()};
    ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(4, kState))), &tList, 2));
    EXPECT_EQ('\x5A', pt[0].szChnAlias[0]);
    // an entry whose first attribute is "true" carries no state, which then is not looked for
    pt = Entries(1);
    tList = {1, pt.get()};
    // Alias and state are both asked for, yet the missing ChnState must not fail the parse,
    // because the entry is finished once the alias has been read.
    ASSERT_EQ(1,
              ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(4, "<ChnAlias>E</ChnAlias><DevSrcID>1</DevSrcID>",
                                                                     " nostateinfo=\"true\" x=\"false\""))),
                                    &tList, 3));
    EXPECT_EQ(1u, pt[0].bNoStateInfo);
    EXPECT_STREQ("E", pt[0].szChnAlias);
    // The state fields are left alone, not set to offline: a caller has to look at bNoStateInfo
    // before using them.
    EXPECT_EQ(0x5A5A5A5Au, pt[0].bOnline);
    EXPECT_EQ(0x5A5A5A5Au, pt[0].bRec);
    // only the first attribute counts
    ASSERT_EQ(1,
              ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(4, std::string("<ChnAlias>E</ChnAlias>") + kState,
                                                                     " a=\"false\" nostateinfo=\"true\""))),
                                    &tList, 3));
    // The array was not refilled after the previous parse, so this 0 also shows that bNoStateInfo
    // is rewritten and does not stick at 1.
    EXPECT_EQ(0u, pt[0].bNoStateInfo);
    EXPECT_EQ(1u, pt[0].bOnline);
}

TEST_F(ChnXml, ConnectionWordsSetOnlineAndTheOfflineReason)
{
    const struct {
        const char *pszWord;
        u32 bOnline;
        u32 eOffReason;
    } atCases[] = {
        {"online", 1, 77},     {"off_unknown", 0, 0},   {"off_linking", 0, 1},      {"off_unreach", 0, 2},
        {"off_autherr", 0, 3}, {"off_paramerr", 0, 4},  {"off_abnormal_err", 0, 5}, {"no_stream_err", 0, 6},
        {"no_register", 0, 7}, {"off_forbidden", 0, 8}, {"Online", 0, 77},          {"", 0, 77},
    };
    for (const auto &t : atCases) {
        TNetNvrChnInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        // 5 is neither of the two results, so the test sees that bOnline is written in both cases.
        tInfo.bOnline = 5;
        tInfo.eOffReason = 77;
        TNetNvrChnList tList = {1, &tInfo};
        // Only Connect and an empty Alm are given, the least that a state needs; Rec and the alarm
        // flags may be absent.
        const std::string strState = std::string("<ChnState><Connect>") + t.pszWord + "</Connect><Alm/></ChnState>";
        ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(1, strState))), &tList, 2)) << t.pszWord;
        EXPECT_EQ(t.bOnline, tInfo.bOnline) << t.pszWord;
        EXPECT_EQ(t.eOffReason, tInfo.eOffReason) << t.pszWord;
    }
}

TEST_F(ChnXml, ChannelDeviceTextsAndWords)
{
    // Parses one entry with the given device elements under the full mask. The entry is returned
    // by value because its array ends with the lambda.
    auto fnParse = [&](const std::string &strDevInfo) {
        auto pt = Entries(1);
        TNetNvrChnList tList = {1, pt.get()};
        // EXPECT is required here: the ASSERT macros return without a value, which a lambda that
        // returns a record does not allow.
        EXPECT_EQ(
            1, ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(1, "<ChnAlias/>" + std::string(kState) +
                                                                             "<DevInfo>" + strDevInfo + "</DevInfo>"))),
                                     &tList, 255));
        return pt[0];
    };
    TNetNvrChnInfo t = fnParse("<Ip>camera.local</Ip><Proto>ipcsearch</Proto><DevType>ipc</DevType>");
    // A name that is no address gives 0xFFFFFFFF, while its text is kept for the caller.
    EXPECT_EQ(0xFFFFFFFFu, t.dwDevIp);
    EXPECT_STREQ("camera.local", t.szDevIp);
    // Neither word is in its table ("ipc" differs from "IPC" in case), so both codes stay at the 0
    // of the cleared entry.
    EXPECT_EQ(0u, t.eProto);
    EXPECT_EQ(0u, t.eDevType);
    t = fnParse("<Ip></Ip><Port>70000</Port><EncNum>x</EncNum>");
    EXPECT_EQ(0u, t.dwDevIp);
    EXPECT_STREQ("", t.szDevIp);
    // The port keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<u16>(70000), t.wPort);
    EXPECT_EQ(0, t.wEncNum);
    // over-long texts arrive cut to their fields
    t = fnParse("<Ip>" + std::string(100, '1') + "</Ip><DevModel>" + std::string(50, 'm') + "</DevModel><Manufa>" +
                std::string(40, 'f') + "</Manufa><DevVer>" + std::string(100, 'v') + "</DevVer>");
    EXPECT_EQ(std::string(64, '1'), t.szDevIp);
    EXPECT_EQ(std::string(32, 'm'), t.szDevModel);
    EXPECT_EQ(std::string(32, 'f'), t.szManufacturer);
    EXPECT_EQ(std::string(63, 'v'), t.szDevVer);
    // The expected code is taken from the word table itself, so this loop proves that the parser
    // uses that table for Proto, not what the codes are.
    for (const char *pszWord : {"onvif", "gb28181", "rtsp", "trel", "lcam", "rtmp"}) {
        u32 dwCode = 0;
        ASSERT_TRUE(kChnProtoWords.Code(pszWord, &dwCode));
        EXPECT_EQ(dwCode, fnParse(std::string("<Proto>") + pszWord + "</Proto>").eProto) << pszWord;
    }
    for (const char *pszWord : {"IPC", "DVS", "DVR", "NVR", "SINGLE_SRC_FISHEYE", "SINGLE_SRC_UNICASTOV"}) {
        u32 dwCode = 0;
        ASSERT_TRUE(kChnDevTypeWords.Code(pszWord, &dwCode));
        EXPECT_EQ(dwCode, fnParse(std::string("<DevType>") + pszWord + "</DevType>").eDevType) << pszWord;
    }
}

TEST_F(ChnXml, ChannelAliasComesInTheCallersSetCutToItsField)
{
    std::string strLong;
    for (int i = 0; i < 60; i++) {
        strLong += "通";
    }
    auto pt = Entries(1);
    TNetNvrChnList tList = {1, pt.get()};
    ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(1, "<ChnAlias>" + strLong + "</ChnAlias>"))),
                                       &tList, 1));
    // 60 characters are 120 bytes in GBK; the first 96 of them are 48 whole characters.
    EXPECT_EQ(Gbk(strLong).substr(0, 96), pt[0].szChnAlias);
    // The encoding is a global setting and not an argument, so the same answer can be parsed again
    // with only this line changed.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("1", ChnEntry(1, "<ChnAlias>" + strLong + "</ChnAlias>"))),
                                       &tList, 1));
    // In UTF-8 the same name has 180 bytes, and the 96 kept are 32 whole characters.
    EXPECT_EQ(strLong.substr(0, 96), pt[0].szChnAlias);
}

TEST_F(ChnXml, ChannelListCountsAndMalformedAnswers)
{
    std::string strForty;
    for (int i = 1; i <= 40; i++) {
        strForty += ChnEntry(i, "<ChnAlias>c</ChnAlias>");
    }
    auto pt = Entries(33);
    TNetNvrChnList tList = {33, pt.get()};
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("40", strForty)), &tList, 1));
    // The line is logged before the count is reduced, so it shows both the announced 40 and the
    // room for 33.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("NET_GetNvrChnList, wChnNum=40, ptNvrChnList->wChnNum=33"));
    EXPECT_EQ(33, tList.wChnNum);
    // The last entry with room is filled, so the limit is not one too low.
    EXPECT_EQ(33, pt[32].nChnId);

    // five announced, four held: the four stay read and the parse fails
    pt = Entries(8);
    tList = {8, pt.get()};
    std::string strFour;
    for (int i = 1; i <= 4; i++) {
        strFour += ChnEntry(i, "");
    }
    // Mask 0 leaves ChnID as the only required element, so the shortage of entries is the sole
    // cause of the failure.
    EXPECT_EQ(0, ParseXmlGetNvrChnList(Text(ChnListAnswer("5", strFour)), &tList, 0));
    // The count was set before the entries were read. After a failed parse it says 5 although only
    // four entries were filled, so it must not be used then.
    EXPECT_EQ(5, tList.wChnNum);
    EXPECT_EQ(4, pt[3].nChnId);
    EXPECT_EQ(0x5A5A5A5A, pt[4].nChnId);
    // a list without entries
    tList = {8, pt.get()};
    // A list with no entries at all passes with its announced count, unlike one that holds only
    // some of them. After success the count alone therefore does not prove that entries were
    // filled.
    EXPECT_EQ(1, ParseXmlGetNvrChnList(Text(ChnListAnswer("3", "")), &tList, 255));
    EXPECT_EQ(3, tList.wChnNum);

    // The first six rows lack an element their mask needs: ChnID, the alias, the whole state,
    // Connect, Alm, and a ChnState around the last two. The others have no ChnList, a wrong outer
    // root, text that breaks off, a foreign document and nothing at all.
    const struct {
        u32 dwMask;
        std::string strAnswer;
    } atBad[] = {
        {0, ChnListAnswer("1", "<Chn><DevId>1</DevId></Chn>")},
        {1, ChnListAnswer("1", ChnEntry(1, ""))},
        {2, ChnListAnswer("1", ChnEntry(1, ""))},
        {2, ChnListAnswer("1", ChnEntry(1, "<ChnState><Alm/></ChnState>"))},
        {2, ChnListAnswer("1", ChnEntry(1, "<ChnState><Connect>online</Connect></ChnState>"))},
        {2, ChnListAnswer("1", ChnEntry(1, "<Connect>online</Connect><Alm/>"))},
        {0, "<GetNvrChnListResp/>"},
        {0, "<Other><GetNvrChnListResp><ChnList num=\"0\"/></GetNvrChnListResp></Other>"},
        {0, "<GetNvrChnListResp><ChnList num=\"1\"><Chn><ChnID>1</ChnID></Chn>"},
        {0, "<html><body>404</body></html>"},
        {0, ""},
    };
    for (const auto &t : atBad) {
        // A fresh array and count for each row, because a failed parse may have changed both.
        pt = Entries(2);
        tList = {2, pt.get()};
        EXPECT_EQ(0, ParseXmlGetNvrChnList(Text(t.strAnswer), &tList, t.dwMask)) << t.strAnswer;
    }
    tList = {2, nullptr};
    // A missing entry array is refused even when no entry is announced.
    EXPECT_EQ(0, ParseXmlGetNvrChnList(Text(ChnListAnswer("0", "")), &tList, 0));
    EXPECT_EQ(0, ParseXmlGetNvrChnList(nullptr, &tList, 0));
}

// ---- composite capabilities, aliases, groups, channel texts -----------------------------------

TEST_F(ChnXml, CompositeCapabilities)
{
    // The numbers run from 17 to 36, so they differ from the array index: the sixteenth entry,
    // index 15, has 17 + 15 = 32.
    std::string strEntries;
    for (int i = 0; i < 20; i++) {
        strEntries += "<Chn id=\"" + std::to_string(17 + i) +
                      "\"><DisplayFirst>true</DisplayFirst><ChnType>ip</ChnType><RecSup>false</RecSup>"
                      "<RenameSup>true</RenameSup></Chn>";
    }
    TNetCompositeChnCap tCap;
    memset(&tCap, 0x5A, sizeof(tCap));
    CaptureStdout();
    ASSERT_EQ(1, ParseXmlGetNvrCompositeChnCap(Text("<GetCompositeChnCapResp><ChnList num=\"20\">" + strEntries +
                                                    "</ChnList></GetCompositeChnCapResp>"),
                                               &tCap));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[GetCompositeChnCapResp] wChnNum=20"));
    // The record has room for 16, so the last four entries are dropped without an error, while the
    // log still names 20.
    EXPECT_EQ(16, tCap.wChnNum);
    EXPECT_EQ(32, tCap.atChnCap[15].nChnId);
    EXPECT_EQ(static_cast<u32>(NET_CHNTYPE_IP), tCap.atChnCap[15].eChnType);
    EXPECT_EQ(1u, tCap.atChnCap[15].bDisplayFirst);
    EXPECT_EQ(0u, tCap.atChnCap[15].bRecSup);
    EXPECT_EQ(1u, tCap.atChnCap[15].bRenameSup);

    memset(&tCap, 0x5A, sizeof(tCap));
    // The first entry has no id attribute and must get 0. The second has a type word outside the
    // table, which is accepted and leaves the type at 0.
    ASSERT_EQ(1, ParseXmlGetNvrCompositeChnCap(
                     Text("<GetCompositeChnCapResp><ChnList num=\"2\"><Chn><ChnType>from_remote</ChnType></Chn>"
                          "<Chn id=\"3\"><ChnType>virtual</ChnType></Chn></ChnList></GetCompositeChnCapResp>"),
                     &tCap));
    EXPECT_EQ(0, tCap.atChnCap[0].nChnId);
    EXPECT_EQ(static_cast<u32>(NET_CHNTYPE_FROM_REMOTE), tCap.atChnCap[0].eChnType);
    EXPECT_EQ(0u, tCap.atChnCap[1].eChnType);
    EXPECT_EQ(0u, tCap.atChnCap[2].bRecSup);  // cleared

    // In turn: an entry without ChnType, one entry where two are announced, no ChnList, and a root
    // that lacks the "Resp" ending.
    for (const char *psz : {"<GetCompositeChnCapResp><ChnList num=\"1\"><Chn id=\"1\"><RecSup>true</RecSup></Chn>"
                            "</ChnList></GetCompositeChnCapResp>",
                            "<GetCompositeChnCapResp><ChnList num=\"2\"><Chn><ChnType>ip</ChnType></Chn></ChnList>"
                            "</GetCompositeChnCapResp>",
                            "<GetCompositeChnCapResp/>", "<GetCompositeChnCap/>"}) {
        EXPECT_EQ(0, ParseXmlGetNvrCompositeChnCap(Text(psz), &tCap)) << psz;
    }
    EXPECT_EQ(0, ParseXmlGetNvrCompositeChnCap(Text("<GetCompositeChnCapResp/>"), nullptr));
}

std::string AliasEntry(int nId, const char *pszName, const char *pszCfg)
{
    // pszCfg is inserted as it stands, so a caller can give full settings, an empty ChnDevCfg or
    // none.
    return "<Chn><ChnID>" + std::to_string(nId) + "</ChnID><ChnAlias>" + pszName + "</ChnAlias>" + pszCfg + "</Chn>";
}

TEST_F(ChnXml, AliasList)
{
    auto ptList = std::make_unique<TNetChnAliasList>();
    // wChnNum is filled as well: this parser takes no capacity from the caller and is limited by
    // its fixed array alone.
    memset(ptList.get(), 0x5A, sizeof(*ptList));
    std::string strEntries;
    for (int i = 1; i <= 200; i++) {
        strEntries +=
            AliasEntry(i, "n", "<ChnDevCfg><SetDevOsd>true</SetDevOsd><SetDevName>false</SetDevName></ChnDevCfg>");
    }
    ASSERT_EQ(1, ParseXmlGetChnAlias(Text(ChnListAnswer("200", strEntries)), ptList.get()));
    // 200 entries are cut to the 128 of the record, and the last one kept is checked with its two
    // different flags.
    EXPECT_EQ(NET_MAX_CHN_ALIAS_NUM, ptList->wChnNum);
    EXPECT_EQ(128, ptList->atChnAlias[127].nChnId);
    EXPECT_EQ(1u, ptList->atChnAlias[127].bSetDevOsd);
    EXPECT_EQ(0u, ptList->atChnAlias[127].bSetDevName);

    // five announced, four held; the record is not cleared first
    memset(ptList.get(), 0x5A, sizeof(*ptList));
    strEntries.clear();
    for (int i = 1; i <= 4; i++) {
        // An empty ChnDevCfg satisfies the parser; the two flags under it are optional.
        strEntries += AliasEntry(i, "n", "<ChnDevCfg/>");
    }
    EXPECT_EQ(0, ParseXmlGetChnAlias(Text(ChnListAnswer("5", strEntries)), ptList.get()));
    EXPECT_EQ(4, ptList->atChnAlias[3].nChnId);
    // A flag missing from the answer keeps its old value, so a caller has to clear the record
    // beforehand to get defined flags.
    EXPECT_EQ(0x5A5A5A5Au, ptList->atChnAlias[3].bSetDevOsd);
    EXPECT_EQ(0x5A5A5A5A, ptList->atChnAlias[4].nChnId);
    // every entry needs its number, name and device settings
    for (const std::string &str : {AliasEntry(1, "n", ""), std::string("<Chn><ChnAlias>n</ChnAlias><ChnDevCfg/></Chn>"),
                                   std::string("<Chn><ChnID>1</ChnID><ChnDevCfg/></Chn>")}) {
        EXPECT_EQ(0, ParseXmlGetChnAlias(Text(ChnListAnswer("1", str)), ptList.get())) << str;
    }
    EXPECT_EQ(0, ParseXmlGetChnAlias(Text("<GetNvrChnListResp/>"), ptList.get()));
}

TEST_F(ChnXml, GroupList)
{
    auto ptList = std::make_unique<TNetChnGroupList>();
    memset(ptList.get(), 0x5A, sizeof(*ptList));
    // no groups held: the announced count, everything cleared
    ASSERT_EQ(1, ParseXmlGetChnGroupList(Text("<GetChnGroupListResp><GroupList num=\"3\"/></GetChnGroupListResp>"),
                                         ptList.get()));
    EXPECT_EQ(3, ptList->wGroupNum);
    EXPECT_EQ(0, ptList->atGroup[0].nGroupId);
    // This is the very last channel of the last group, so the clearing reaches the end of the
    // record.
    EXPECT_EQ(0, ptList->atGroup[15].anChnId[255]);

    std::string strChns;
    for (int i = 1; i <= 300; i++) {
        // The elements are named C and not ChnID: the parser takes the children of ChnIDList
        // whatever they are called.
        strChns += "<C>" + std::to_string(i) + "</C>";
    }
    std::string strGroups;
    for (int i = 1; i <= 20; i++) {
        // Both limits are exceeded at once, 20 groups for 16 places and 300 channels for 256, and
        // GroupAlias is left out.
        strGroups += "<Group><GroupID>" + std::to_string(i) + "</GroupID><ChnIDList num=\"300\">" + strChns +
                     "</ChnIDList></Group>";
    }
    ASSERT_EQ(1, ParseXmlGetChnGroupList(Text("<GetChnGroupListResp><GroupList num=\"20\">" + strGroups +
                                              "</GroupList></GetChnGroupListResp>"),
                                         ptList.get()));
    EXPECT_EQ(NET_MAX_CHN_GROUP_NUM, ptList->wGroupNum);
    EXPECT_EQ(16, ptList->atGroup[15].nGroupId);
    EXPECT_EQ(NET_MAX_GROUP_CHN_NUM, ptList->atGroup[15].wChnNum);
    // The channels are numbered from 1, so the last place holds 256; the 44 beyond it are dropped.
    EXPECT_EQ(256, ptList->atGroup[15].anChnId[255]);
    // A group without a name is valid and gets an empty one.
    EXPECT_STREQ("", ptList->atGroup[15].szGroupAlias);

    // a long Chinese name is converted whole, then cut to the field
    std::string strName;
    // 49 characters are 147 bytes in UTF-8 and 98 in GBK, so the cut to 96 leaves 48 characters.
    // Cutting before the conversion would have left only 32.
    for (int i = 0; i < 49; i++) {
        strName += "楼";
    }
    ASSERT_EQ(1, ParseXmlGetChnGroupList(
                     Text("<GetChnGroupListResp><GroupList num=\"1\"><Group><GroupID>1</GroupID><GroupAlias>" +
                          strName + "</GroupAlias><ChnIDList num=\"0\"/></Group></GroupList></GetChnGroupListResp>"),
                     ptList.get()));
    EXPECT_EQ(Gbk(strName).substr(0, 96), ptList->atGroup[0].szGroupAlias);
    EXPECT_EQ(0, ptList->atGroup[0].wChnNum);

    // The first row shows that an empty channel list must not announce channels, although an empty
    // group list may announce groups. The rest have too few channels, no ChnIDList, no GroupID,
    // too few groups and no GroupList.
    const char *apszBad[] = {
        "<GetChnGroupListResp><GroupList num=\"1\"><Group><GroupID>1</GroupID><ChnIDList num=\"3\"/></Group>"
        "</GroupList></GetChnGroupListResp>",
        "<GetChnGroupListResp><GroupList num=\"1\"><Group><GroupID>1</GroupID><ChnIDList num=\"3\"><C>1</C></ChnIDList>"
        "</Group></GroupList></GetChnGroupListResp>",
        "<GetChnGroupListResp><GroupList num=\"1\"><Group><GroupID>1</GroupID></Group></GroupList>"
        "</GetChnGroupListResp>",
        "<GetChnGroupListResp><GroupList num=\"1\"><Group><ChnIDList num=\"0\"/></Group></GroupList>"
        "</GetChnGroupListResp>",
        "<GetChnGroupListResp><GroupList num=\"2\"><Group><GroupID>1</GroupID><ChnIDList num=\"0\"/></Group>"
        "</GroupList></GetChnGroupListResp>",
        "<GetChnGroupListResp/>",
    };
    for (const char *psz : apszBad) {
        EXPECT_EQ(0, ParseXmlGetChnGroupList(Text(psz), ptList.get())) << psz;
    }
}

TEST_F(ChnXml, ChannelTextLookUp)
{
    // 77 is in none of the answers, so the 12 must have been read.
    s32 nId = 77;
    ASSERT_EQ(1,
              ParseXmlChnStr2ChnId(Text("<GetChnStrConvertIDResp><ChnID>12</ChnID></GetChnStrConvertIDResp>"), &nId));
    EXPECT_EQ(12, nId);
    ASSERT_EQ(1, ParseXmlChnStr2ChnId(Text("<GetChnStrConvertIDResp/>"), &nId));
    // The 12 is left from the parse before: an answer with the right root but no ChnID succeeds
    // and writes nothing.
    EXPECT_EQ(12, nId);
    // The root decides, not the status inside: even a status code of 0 is no usable answer here.
    EXPECT_EQ(0, ParseXmlChnStr2ChnId(Text("<responsestatus><statuscode>0</statuscode></responsestatus>"), &nId));
    EXPECT_EQ(0, ParseXmlChnStr2ChnId(Text("<GetChnStrConvertIDResp/>"), nullptr));
}

}  // namespace
