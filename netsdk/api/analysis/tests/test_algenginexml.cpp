// The engine and big-data builders and parsers on their own: engine kinds
// found anywhere in their text, lists held to their arrays (records on the
// heap, so the sanitizer build sees any write past them), the chunk request
// with its Base64 text, and the big-data request with counts held to the
// record.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "api/analysis/algenginexml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

class AlgEngineXml : public ApiXmlTest {
};

// pszAttr goes into the list tag as it is, so a row can choose the attribute's name and value, or
// leave it out, independently of the real number of entries. The sizes count up from 1000 and show
// which entry ended up in which slot.
std::string Engines(const char *pszAttr, int nItems, const std::string &strName = "e", const char *pszSuppt = "")
{
    std::string str = std::string("<GetAlgEngineListResp><AlgEngineList ") + pszAttr + ">";
    for (int i = 0; i < nItems; i++) {
        str += "<Engine><Name>" + strName + "</Name><Size>" + std::to_string(1000 + i) + "</Size><SupptType>" +
               pszSuppt + "</SupptType></Engine>";
    }
    return str + "</AlgEngineList></GetAlgEngineListResp>";
}

TEST_F(AlgEngineXml, EngineListCountsKindsAndNames)
{
    // nNum is expected for failing rows as well: 3 remains when entries run out, and the seeded 77
    // remains when the list or its attribute is missing.
    struct TCase {
        std::string strAnswer;
        bool bOk;
        s32 nNum;
        u32 dwSuppt;
    };
    // "face_compare" sets the compare bit because the search is for the shorter "face_compar"
    // inside it. A num of 3 with no entry is an empty list, while with two entries it is an error.
    // A negative num is taken as zero.
    const TCase aCases[] = {
        {Engines("num=\"1\"", 1, "e", "face_detect,car_detect"), true, 1,
         ENGINESUPPT_FACE_DETECT | ENGINESUPPT_CAR_DETECT},
        {Engines("num=\"1\"", 1, "e", "face_compare"), true, 1, ENGINESUPPT_FACE_COMPAR},
        {Engines("count=\"20\"", 20), true, 16, 0},  // the first attribute, whatever its name
        {Engines("num=\"3\"", 2), false, 3, 0},
        {Engines("num=\"3\"", 0), true, 0, 0},
        {Engines("num=\"-1\"", 2), true, 0, 0},
        {Engines("", 1), false, 77, 0},
        {"<GetAlgEngineListResp/>", false, 77, 0},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer.substr(0, 100));
        std::unique_ptr<TNetAlgEngineList> p(new TNetAlgEngineList);
        memset(p.get(), 0, sizeof(*p));
        // No row gives a real count of 77, so finding it afterwards means that the parser left the
        // field alone.
        p->nNum = 77;
        EXPECT_EQ(t.bOk, ParseXmlGetAlgEngineList(Text(t.strAnswer), p.get()) != 0);
        EXPECT_EQ(t.nNum, p->nNum);
        EXPECT_EQ(t.dwSuppt, p->atAlgEngine[0].dwSupptType);
    }
    std::unique_ptr<TNetAlgEngineList> p(new TNetAlgEngineList);
    // Filling the record with a letter removes the zeros that would otherwise end a name, so the
    // parser has to write the terminators itself.
    memset(p.get(), 'x', sizeof(*p));
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    ASSERT_TRUE(ParseXmlGetAlgEngineList(Text(Engines("num=\"20\"", 20, std::string(100, 'n'))), p.get()));
    // The name of 100 characters is cut to 64, and slot 15 is the last one of the 16, so this also
    // covers the end of the array.
    EXPECT_EQ(std::string(64, 'n'), p->atAlgEngine[15].szName);
    EXPECT_EQ(1015u, p->atAlgEngine[15].dwSize);
    // The record still holds the long names from the parse above, so the empty name must be
    // written, not just left. The entry's element name does not matter either.
    ASSERT_TRUE(ParseXmlGetAlgEngineList(
        Text("<GetAlgEngineListResp><AlgEngineList num=\"1\"><E/></AlgEngineList></GetAlgEngineListResp>"), p.get()));
    EXPECT_STREQ("", p->atAlgEngine[0].szName);  // no Name: empty
}

// The length sent is that of the raw bytes, not of the Base64 text. With no data pointer the
// DataBuf element is left out and the length is still sent; empty data gives an empty element.
TEST_F(AlgEngineXml, ChunkRequestCarriesItsBase64AndLength)
{
    struct TCase {
        const char *pData;
        s32 nLen;
        const char *pszRequest;
    };
    const TCase aCases[] = {
        {"abc", 3, "<LoadAlgEngineUploadReq><TaskId>7</TaskId><DataBuf>YWJj</DataBuf><DateLen>3</DateLen>"},
        {"\xff", 1, "<LoadAlgEngineUploadReq><TaskId>7</TaskId><DataBuf>/w==</DataBuf><DateLen>1</DateLen>"},
        {"ab", 2, "<LoadAlgEngineUploadReq><TaskId>7</TaskId><DataBuf>YWI=</DataBuf><DateLen>2</DateLen>"},
        {nullptr, 5, "<LoadAlgEngineUploadReq><TaskId>7</TaskId><DateLen>5</DateLen>"},
        {"", 0, "<LoadAlgEngineUploadReq><TaskId>7</TaskId><DataBuf/><DateLen>0</DateLen>"},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.pszRequest);
        const TApiOp tOp = AlgEngineUploadOp(t.nLen);
        // Base64 turns 3 bytes into 4 characters, so twice the length covers it, and the 1024 is
        // for the header and the tags. A chunk of 3 bytes gets 1030.
        EXPECT_EQ(static_cast<u32>(t.nLen) * 2 + 1024, tOp.dwBufSize);
        // The request is built in a buffer of just the size that the operation asks for, so an
        // estimate that is too small would show as a failed build.
        TMsg tMsg = Build(static_cast<int>(tOp.dwBufSize), [&](char *pszBuf, int nLen) {
            return BuildXmlUploadAlgEngine(tOp, kBlock, pszBuf, nLen, 7, t.pData, t.nLen);
        });
        ASSERT_EQ(1, tMsg.nRet);
        std::string strReq = tMsg.Request();
        // Line breaks and tabs are taken out so that the expected text can stand on one line. The
        // Base64 text contains neither, so nothing in the data is lost.
        strReq.erase(std::remove_if(strReq.begin(), strReq.end(), [](char c) { return c == '\n' || c == '\t'; }),
                     strReq.end());
        EXPECT_EQ(0u, strReq.find(t.pszRequest)) << strReq;
        EXPECT_EQ("POST /nvrcgi/ais/LoadAlgEngine/Upload HTTP/1.1", tMsg.Head());
    }
    // The largest chunk still sizes its block within an int.
    EXPECT_EQ(static_cast<u32>(INT32_MAX) - 1, AlgEngineUploadOp(kAlgEngineMaxChunk).dwBufSize);
}

// The count comes from the caller and is held to the array at both ends: below zero nothing is
// listed, and above the limit the first 16 ids are.
TEST_F(AlgEngineXml, BigDataQueryNamesHeldChannels)
{
    TNetAisVAPDataQuery tQuery;
    memset(&tQuery, 0, sizeof(tQuery));
    struct TCase {
        s32 nChnNum;
        const char *pszIds;
    };
    for (s32 i = 0; i < NET_MAX_VAP_CHN_NUM; i++) {
        tQuery.anChnId[i] = i + 1;
    }
    // The third id repeats the fifth. In the longest row 5 appears twice, so the ids go out in
    // array order without removing duplicates.
    tQuery.anChnId[2] = 5;
    const TCase aCases[] = {{3, "<NvrChnIDs>1,2,5</NvrChnIDs>"},
                            {0, "<NvrChnIDs/>"},
                            {-2, "<NvrChnIDs/>"},
                            {40, "<NvrChnIDs>1,2,5,4,5,6,7,8,9,10,11,12,13,14,15,16</NvrChnIDs>"}};
    for (const TCase &t : aCases) {
        tQuery.nChnNum = t.nChnNum;
        // The lowest bit is set just for the count 3, so the first row asks for true and the other
        // three for false.
        tQuery.bGuardTime = static_cast<u32>(t.nChnNum & 1);
        TMsg tMsg = Build(MEMTYPE_8K, [&](char *pszBuf, int nLen) {
            return BuildXmlGetVAPDataCfg(kBlock, pszBuf, nLen, tQuery);
        });
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_NE(std::string::npos, tMsg.Request().find(t.pszIds)) << tMsg.Request();
        const char *pszGuard = tQuery.bGuardTime ? "<GuardTime>true</GuardTime>" : "<GuardTime>false</GuardTime>";
        EXPECT_NE(std::string::npos, tMsg.Request().find(pszGuard));
    }
}

const char kUploads[] = "<NotUseMobileNet>true</NotUseMobileNet><UploadList num=\"1\"><Upload><Enable>true</Enable>"
                        "<Mode>ftp</Mode></Upload></UploadList>";

const char kOneEvent[] = "<EventList num=\"1\"><Event><Name>md</Name></Event></EventList>";
const char kSatGuard[] = "<GuardTime><TimeList num=\"1\"><Time num=\"1\" week=\"Sat\"><Seg><Beg>01:00:00</Beg>"
                         "<End>02:00:00</End></Seg></Time></TimeList></GuardTime>";

// An empty string for strEvents or strGuard removes that group. The defaults make a complete
// channel, so a row changes one thing at a time. The four media groups share the same upload list.
std::string Chn(int nId, const std::string &strEvents = kOneEvent, const std::string &strGuard = kSatGuard)
{
    return "<Chn chnid=\"" + std::to_string(nId) + "\"><EventVideo>" + kUploads + strEvents +
           "</EventVideo><CommonVideo>" + kUploads + "</CommonVideo><CommonAudio>" + kUploads +
           "</CommonAudio><CommonPic>" + kUploads + "</CommonPic>" + strGuard + "</Chn>";
}

// The num is text of its own, so a row can claim more channels than it holds.
std::string BigData(const char *pszNum, const std::string &strChns)
{
    return std::string("<GetAisBigDataCfgResp><ChnList num=\"") + pszNum + "\">" + strChns +
           "</ChnList></GetAisBigDataCfgResp>";
}

TEST_F(AlgEngineXml, BigDataAnswersAreHeldToTheRecord)
{
    // Too many events and names that are too long come together: 30 events against 16 slots, and
    // 120 characters against 96.
    std::string strManyEvents = "<EventList num=\"30\">";
    for (int i = 0; i < 30; i++) {
        strManyEvents += "<Event><Name>" + std::string(120, 'e') + "</Name></Event>";
    }
    strManyEvents += "</EventList>";
    std::string strManyChns;
    for (int i = 0; i < 20; i++) {
        strManyChns += Chn(i + 1);
    }
    struct TCase {
        std::string strAnswer;
        bool bOk;
        s32 nNum;
    };
    // The list rules match those of the engine list: too few entries fail, too many are cut to 16,
    // and none at all is an empty list. A channel without events or guard time fails, and so does
    // a time written without colons.
    const TCase aCases[] = {
        {BigData("2", Chn(1) + Chn(2)), true, 2},
        {BigData("2", Chn(1)), false, 2},
        {BigData("30", strManyChns), true, 16},
        {BigData("5", ""), true, 0},
        {BigData("1", Chn(1, strManyEvents)), true, 1},
        {BigData("1", Chn(1, "")), false, 1},
        {BigData("1", Chn(1, "<EventList num=\"0\"/>", "")), false, 1},
        {BigData("1", Chn(1, "<EventList num=\"0\"/>", "<GuardTime><TimeList num=\"1\"><Time num=\"1\" week=\"Sat\">"
                                                       "<Seg><Beg>0100</Beg><End>02:00:00</End></Seg></Time>"
                                                       "</TimeList></GuardTime>")),
         false, 1},
        {"<GetAisBigDataCfgResp><ChnList>" + Chn(1) + "</ChnList></GetAisBigDataCfgResp>", false, 77},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer.substr(0, 200));
        std::unique_ptr<TNetAisVAPDataCfgList> p(new TNetAisVAPDataCfgList);
        memset(p.get(), 0, sizeof(*p));
        p->nNum = 77;
        EXPECT_EQ(t.bOk, ParseXmlGetVAPDataCfg(Text(t.strAnswer), p.get()) != 0);
        EXPECT_EQ(t.nNum, p->nNum);
        // This has to hold for the failing rows as well, because the event count could be left
        // over the limit when a parse stops halfway.
        EXPECT_LE(p->atVAPDataCfg[0].tEventVideo.nEventNum, NET_MAX_VAP_EVENT_NUM);
    }
    std::unique_ptr<TNetAisVAPDataCfgList> p(new TNetAisVAPDataCfgList);
    memset(p.get(), 0, sizeof(*p));
    // The crowded channel is the second one, so the checks below also show that its data went to
    // its own slot.
    ASSERT_TRUE(ParseXmlGetVAPDataCfg(Text(BigData("2", Chn(4) + Chn(9, strManyEvents))), p.get()));
    const TNetAisVAPDataCfg &t = p->atVAPDataCfg[1];
    EXPECT_EQ(9, t.nChnId);
    EXPECT_EQ(16, t.tEventVideo.nEventNum);
    EXPECT_EQ(std::string(96, 'e'), t.tEventVideo.aszEventName[15]);
    EXPECT_EQ(1u, t.tCommonPic.bNotUseMobileNet);
    ASSERT_EQ(1, t.tCommonAudio.nUploadNum);
    EXPECT_EQ(UPLOADTYPE_FTP, t.tCommonAudio.atUpload[0].eMode);
    ASSERT_EQ(1, t.tGuardTime.nNum);
    EXPECT_EQ(NET_WEEKDAY_SAT, t.tGuardTime.atDayTime[0].nWeekDay);
    // 02:00:00 is kept as seconds since midnight: 2 times 3600 is 7200.
    EXPECT_EQ(7200u, t.tGuardTime.atDayTime[0].atSeg[0].dwEnd);
}

// The record to be sent comes from the caller, so its counts can lie outside the arrays. The
// builder must hold them to the arrays and still produce well-formed XML.
TEST_F(AlgEngineXml, BigDataSetHoldsItsCountsToTheRecord)
{
    std::unique_ptr<TNetAisVAPDataCfg> p(new TNetAisVAPDataCfg);
    memset(p.get(), 0, sizeof(*p));
    p->nChnId = 3;
    // The count claims 20, but the loop below fills just the slots that exist, and the request
    // must name 16.
    p->tEventVideo.nUploadNum = 20;
    for (TNetVAPUpload &t : p->tEventVideo.atUpload) {
        t = {1, UPLOADTYPE_PAD};
    }
    // A mode without a word must not produce an empty Mode element. The upload itself is still
    // written and counts towards the 17 below.
    p->tEventVideo.atUpload[0].eMode = static_cast<ENetUploadType>(3);  // no word
    p->tEventVideo.nEventNum = -1;
    p->tCommonPic.nUploadNum = 1;
    p->tCommonPic.atUpload[0] = {0, UPLOADTYPE_PUBSEC2};
    p->tGuardTime.nNum = 1;
    // The segment ends at 86400, a full day. As a clock time this would be 24:00:00, and the
    // builder must write 23:59:59 instead.
    p->tGuardTime.atDayTime[0] = {NET_WEEKDAY_HOLIDAY, 1, {{0, 86400}}};
    TMsg tMsg =
        Build(MEMTYPE_8K, [&](char *pszBuf, int nLen) { return BuildXmlSetVAPDataCfg(kBlock, pszBuf, nLen, *p); });
    ASSERT_EQ(1, tMsg.nRet);
    const std::string strReq = tMsg.Request();
    EXPECT_NE(std::string::npos, strReq.find("<ChnList num=\"1\">")) << strReq;
    EXPECT_NE(std::string::npos, strReq.find("<Chn chnid=\"3\">"));
    EXPECT_NE(std::string::npos, strReq.find("<UploadList num=\"16\">"));
    EXPECT_NE(std::string::npos, strReq.find("<EventList num=\"0\"/>"));
    // 16 uploads come from the event video and one from the common pictures; the other two groups
    // have a count of zero. The closing bracket in the search text keeps UploadList from being
    // counted.
    EXPECT_EQ(17u, [&] {
        size_t n = 0;
        for (size_t i = strReq.find("<Upload>"); i != std::string::npos; i = strReq.find("<Upload>", i + 1)) {
            n++;
        }
        return n;
    }());
    EXPECT_EQ(std::string::npos, strReq.find("<Mode></Mode>"));
    EXPECT_NE(std::string::npos, strReq.find("<Beg>00:00:00</Beg>"));
    EXPECT_NE(std::string::npos, strReq.find("<End>23:59:59</End>"));
    EXPECT_TRUE(WellFormed(tMsg.Body()));
}

}  // namespace
