// Stored pictures through NET_ against the demo recorder: the Event each
// search condition sends after the event-type probe, the catalogue's pictures
// found page by page (sizes checked by stat and ffprobe), tables of malformed
// search answers, downloads compared with the served files (cmp, ffprobe) up
// to a picture of exactly 5 MB, the failures a download reports, and the
// camera session's paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkrecord.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Canned answers given to Answer() start with this declaration, so a table row or literal holds
// only the document that follows it.
const char kPicXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kQueryPath[] = "/nvrcgi/record/Image/Query";
const char kDownloadPath[] = "/nvrcgi/record/Image/Download";
const char kPicCapsPath[] = "/nvrcgi/record/GetRecCap";
// 5242880 bytes. It serves as the padded size of picture 15, as the caller's buffer capacity and
// as the expected nSize, so those checks move together if it changes.
const int kFiveMb = 5 * 1024 * 1024;

// Turns a UTC calendar time into epoch seconds. timegm ignores the time zone of the machine
// running the tests, where mktime would shift the result by it.
long long UtcOf(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    // struct tm counts years from 1900 and months from 0, so July 2023 is stored as 123 and 6.
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    return static_cast<long long>(timegm(&t));
}

// Channel 1 holds four pictures in July 2023 (one of exactly 5 MB), channel 2 one; times are UTC, the
// recorder's local time is UTC+2 in summer.
nlohmann::json PictureCatalogue()
{
    // Picture 12 is the one entry with several kinds and its own resolution, which lets one
    // picture serve the event, user-defined event and size checks. The search test expects 640x360
    // for the entries without "res". Changing an id, time or kind here means changing the
    // expectations of the search and download tests too.
    return {{"record",
             {{"pictures",
               {{{"id", 11}, {"chn", 1}, {"time", UtcOf(2023, 7, 3, 6, 0, 5)}, {"kind", "timer"}},
                {{"id", 12}, {"chn", 1}, {"time", UtcOf(2023, 7, 3, 7, 0, 0)}, {"kind", "md,trip_line,usrdef_4"},
                 {"res", "320x240"}},
                {{"id", 13}, {"chn", 1}, {"time", UtcOf(2023, 7, 20, 10, 0, 0)}, {"kind", "manual"}},
                {{"id", 14}, {"chn", 2}, {"time", UtcOf(2023, 7, 4, 9, 0, 0)}, {"kind", "pin"}},
                {{"id", 15}, {"chn", 1}, {"time", UtcOf(2023, 7, 28, 12, 0, 0)}, {"kind", "timer"},
                 {"pad_to", kFiveMb}}}}}}};
}

// The defaults ask for the whole of July 2023, from the first picture, up to 300 of them, with no
// event named. That window covers every entry of PictureCatalogue, so a test narrows a search only
// by the arguments it passes.
TNetQuerySnapPicCond PicCond(int nChn, u32 dwEvent = 0, int nUsrDef = 0, int nBegin = 1, int nNeed = 300)
{
    TNetQuerySnapPicCond t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    snprintf(t.szStartTime, sizeof(t.szStartTime), "%s", "2023-07-01T00:00:00");
    snprintf(t.szEndTime, sizeof(t.szEndTime), "%s", "2023-07-31T23:59:59");
    t.dwEventType = dwEvent;
    t.nBegin = nBegin;
    t.nNeedNum = nNeed;
    t.nUsrDefEvent = nUsrDef;
    return t;
}

// An empty time is enough for a recorder session: the tests download by channel and URI alone.
TNetGetSnapPic PicName(int nChn, const char *pszUri, const char *pszTime = "")
{
    TNetGetSnapPic t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    snprintf(t.szUri, sizeof(t.szUri), "%s", pszUri);
    snprintf(t.szTime, sizeof(t.szTime), "%s", pszTime);
    return t;
}

// What the caller copies of a found picture: its URI and time.
TNetGetSnapPic FoundName(int nChn, const TNetSnapPicInfo &tFound)
{
    TNetGetSnapPic t = PicName(nChn, "");
    // The length is that of the destination, so the fields of TNetSnapPicInfo must be at least as
    // large as those of TNetGetSnapPic.
    memcpy(t.szUri, tFound.szUri, sizeof(t.szUri));
    memcpy(t.szTime, tFound.szTime, sizeof(t.szTime));
    return t;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which then fails the size comparison rather than stopping the test here.
std::string ReadBytes(const std::string &strPath)
{
    std::ifstream tIn(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
}

// The caller's buffer of nCapacity bytes, filled with 0x5A so that anything copied shows.
struct TPicBuf {
    // Use a TPicBuf where it was built: tData.pszPicData points into this object's vData, and a
    // copy's pointer would still lead to the first object's bytes.
    explicit TPicBuf(int nCapacity) : vData(static_cast<size_t>(nCapacity), '\x5A')
    {
        memset(&tData, 0, sizeof(tData));
        tData.pszPicData = vData.data();
        // nPicDataLen works both ways: the capacity on the way in, the length of the picture on
        // the way out, or 0 when the download fails. Reusing the buffer after a call therefore
        // needs the capacity set again.
        tData.nPicDataLen = nCapacity;
    }
    // Meaningful only after a successful call. Before one, nPicDataLen is still the capacity and
    // the result is the 0x5A filling.
    std::string Got() const { return std::string(vData.data(), static_cast<size_t>(tData.nPicDataLen)); }
    // Looks at the whole vector, not at nPicDataLen bytes, because a failed download leaves that
    // length at 0 and would make a shorter check pass on nothing.
    bool Untouched() const
    {
        return std::all_of(vData.begin(), vData.end(), [](char c) { return c == '\x5A'; });
    }
    std::vector<char> vData;
    TNetPicData tData;
};

// Adds to CSdkCallSuite what the picture tests share: the normalised text of a request, the search
// request taken out of its envelope, and the file on disk that a catalogue picture is served from.
class SnapPicRecorder : public CSdkCallSuite {
protected:
    // Removes whitespace between tags so that expected strings do not depend on how the request is
    // indented. Text beside a word is left alone.
    static std::string Compact(const nlohmann::json &tReq)
    {
        return std::regex_replace(Request(tReq), std::regex(">\\s+<"), "><");
    }
    // The children of the search request a condition sends, "<none>" when the call sent none.
    std::string QuerySent(u32 dwHandle, const TNetQuerySnapPicCond &tCond, int *pnRet = nullptr)
    {
        // Only the requests of this call may be counted below. The log is left filled afterwards,
        // so a caller can still check what went out before the search.
        EXPECT_TRUE(s_pRec->ClearLog());
        // The list goes on the heap because it is large: the tests expect 300 items with URIs of
        // up to 512 characters, which is more than 150 KB.
        std::unique_ptr<TNetSnapPicList> pList(new TNetSnapPicList());
        const int nRet = NET_QuerySnapPic(dwHandle, tCond, pList.get());
        if (pnRet != nullptr) {
            *pnRet = nRet;
        }
        const std::vector<nlohmann::json> vReq = s_pRec->Requests(kQueryPath);
        if (vReq.size() != 1) {
            return "<none>";
        }
        const std::string str = Compact(vReq[0]);
        const size_t nOpen = str.find("<ImageQueryReq>");
        const size_t nClose = str.find("</ImageQueryReq>");
        // Without the envelope the whole text is returned, so the failing comparison shows what
        // was sent. Otherwise the opening tag's 15 characters are skipped: with tags at 40 and 100
        // the cut starts at 55 and is 100 - 40 - 15 = 45 long.
        return nOpen == std::string::npos || nClose == std::string::npos
                   ? str
                   : str.substr(nOpen + strlen("<ImageQueryReq>"), nClose - nOpen - strlen("<ImageQueryReq>"));
    }
    // Picture 12 of channel 1 is media/pic-12-ch1.jpg under the recorder's directory, the
    // counterpart of the URI /snap/pic-12-ch1.jpg that a search reports.
    std::string Served(int nId, int nChn) const
    {
        return s_pRec->Dir() + "/media/pic-" + std::to_string(nId) + "-ch" + std::to_string(nChn) + ".jpg";
    }
};

// ---- the search request ------------------------------------------------------------------------------------

TEST_F(SnapPicRecorder, QuerySendsTheConditionsEvent)
{
    const u32 dwHandle = Login();
    const std::string strHead = "<NvrChnID>1</NvrChnID><StartTime>2023-07-01T00:00:00</StartTime>"
                                "<EndTime>2023-07-31T23:59:59</EndTime>";
    // The comparison is exact, so the order of the thirteen words counts, and so does detect_face
    // standing twice.
    const std::string strSpelled =
        "trip_line,region_invasion,region_entering,region_leaving,object_left,object_taken,people_gather,"
        "detect_face,detect_face,shade,defocus,scene_change,audio_abnormal";
    // The rows fix an order of precedence. A user-defined number wins over dwEvent, with or
    // without a list from the recorder. Then comes the word for dwEvent, and 0 or an unknown code
    // sends no Event at all. Only the collective intelligent event depends on the probe's result.
    struct TCase {
        const char *pszName;
        u32 dwEvent;
        int nUsrDef;
        bool bOffer;  // the recorder lists its snapshot events (else the probe answers 235)
        std::string strEvent;  // "" for no Event element
    } atCase[] = {
        {"a user-defined event wins", NET_SNAPEVENT_MD, 5, true, "usrdef_5"},
        {"nothing named", 0, 0, true, ""},
        {"no code of the table", 0x12345, 0, true, ""},
        {"every picture", NET_SNAPEVENT_ALL, 0, true, "all_event"},
        {"one basic word", NET_SNAPEVENT_MD, 0, true, "md"},
        {"one intelligent word", NET_SNAPEVENT_HUMAN_DETECT, 0, true, "human_detect"},
        {"collective word known", NET_SNAPEVENT_ALL_SMART, 0, true, "all_smart_evt"},
        {"collective word spelled out", NET_SNAPEVENT_ALL_SMART, 0, false, strSpelled},
        {"user-defined event without a list", NET_SNAPEVENT_ALL_SMART, 3, false, "usrdef_3"},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        // The offered list does not contain all_smart_evt, yet that word is expected when the list
        // is there: what decides is that the recorder has a list, not what is in it. A null takes
        // the list away.
        const nlohmann::json tOffer = t.bOffer ? nlohmann::json("manual,timer,md") : nlohmann::json(nullptr);
        ASSERT_TRUE(s_pRec->SetState({{"record", {{"cap", {{"snap_event", tOffer}}}}}}));
        int nRet = -1;
        // 7 and 42 differ from each other and from PicCond's defaults, so swapped or ignored
        // paging fields show in the request.
        const std::string strSent = QuerySent(dwHandle, PicCond(1, t.dwEvent, t.nUsrDef, 7, 42), &nRet);
        EXPECT_EQ(NET_OK, nRet);
        const std::string strEvent = t.strEvent.empty() ? "" : "<Event>" + t.strEvent + "</Event>";
        // This pins the order of the elements as well as their values: channel, start, end, the
        // optional event, then the paging.
        EXPECT_EQ(strHead + strEvent + "<Begin>7</Begin><NeedNum>42</NeedNum>", strSent);
        // the probe goes first
        const std::vector<nlohmann::json> vAll = s_pRec->Requests();
        // Two requests in each row, the probe and the search, even where the event needs no list,
        // as with a user-defined number. The ASSERT also guards the index below.
        ASSERT_EQ(2u, vAll.size());
        EXPECT_EQ(kPicCapsPath, vAll[0].value("path", std::string()));
    }
    // A null list is refused as a bad parameter.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QuerySnapPic(dwHandle, PicCond(1), nullptr));
}

// A probe answered with 235 lets the search go on without a list, as the table above shows. These
// two failures do not: the call returns the probe's error and no search is sent.
TEST_F(SnapPicRecorder, AFailedProbeEndsTheSearch)
{
    const u32 dwHandle = Login();
    // The status code in the answer comes back unchanged as the return value.
    Answer(kPicCapsPath, std::string(kPicXml) + "<responsestatus><statuscode>231</statuscode></responsestatus>");
    int nRet = -1;
    EXPECT_EQ("<none>", QuerySent(dwHandle, PicCond(1, NET_SNAPEVENT_ALL_SMART), &nRet));
    EXPECT_EQ(231, nRet);
    // The expected root is there but SnapEvent is empty, which counts as a parse failure. The
    // condition names no event, so the probe's answer matters even when its list would not be
    // used.
    Answer(kPicCapsPath, std::string(kPicXml) + "<GetRecCapResp><SnapEvent/></GetRecCapResp>");
    EXPECT_EQ("<none>", QuerySent(dwHandle, PicCond(1), &nRet));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, nRet);
}

// ---- the search over the catalogue -------------------------------------------------------------------------

TEST_F(SnapPicRecorder, SearchFindsTheCataloguesPictures)
{
    ASSERT_TRUE(s_pRec->SetState(PictureCatalogue()));
    const u32 dwHandle = Login();
    std::unique_ptr<TNetSnapPicList> pList(new TNetSnapPicList());
    // Filling the list with 0x5A makes stale content visible. Without it the later check that item
    // 4 has size 0 would prove nothing, as the new list starts out zeroed.
    memset(pList.get(), 0x5A, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1, NET_SNAPEVENT_ALL), pList.get()));
    EXPECT_EQ(1u, pList->bIsFinished);
    // Channel 1 holds pictures 11, 12, 13 and 15; number 14 belongs to channel 2 and must not be
    // counted.
    EXPECT_EQ(4, pList->nTotalNum);
    ASSERT_EQ(4, pList->nNum);
    // Times are the recorder's local time: picture 11 was stored at 06:00:05 UTC and is reported
    // as 08:00:05. The user-defined event of picture 12 has no bit in dwEvent and is checked
    // separately.
    struct TWant {
        const char *pszUri;
        const char *pszTime;
        u32 dwEvent;
        int nId;
        const char *pszRes;
    } atWant[] = {
        {"/snap/pic-11-ch1.jpg", "2023-07-03T08:00:05", NET_SNAPEVENT_TIMER, 11, "640,360"},
        {"/snap/pic-12-ch1.jpg", "2023-07-03T09:00:00", NET_SNAPEVENT_MD | NET_SNAPEVENT_TRIP_LINE, 12, "320,240"},
        {"/snap/pic-13-ch1.jpg", "2023-07-20T12:00:00", NET_SNAPEVENT_MANUAL, 13, "640,360"},
        {"/snap/pic-15-ch1.jpg", "2023-07-28T14:00:00", NET_SNAPEVENT_TIMER, 15, "640,360"},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(atWant[i].pszUri);
        const TNetSnapPicInfo &t = pList->atSnapPicInfo[i];
        EXPECT_STREQ(atWant[i].pszUri, t.szUri);
        EXPECT_STREQ(atWant[i].pszTime, t.szTime);
        EXPECT_EQ(atWant[i].dwEvent, t.dwEventType);
        const std::string strFile = Served(atWant[i].nId, 1);
        EXPECT_EQ(static_cast<long long>(ReadBytes(strFile).size()), t.nSize);
        // The dimensions are checked twice against the same text: first as ffprobe reads them from
        // the served file, then as the search reported them.
        EXPECT_EQ(std::string(atWant[i].pszRes) + "\n",
                  RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                          strFile + "'"));
        EXPECT_EQ(std::to_string(t.nWidth) + "," + std::to_string(t.nHeight), atWant[i].pszRes);
    }
    // User-defined events count from 1 and the array from 0, so usrdef_4 sets index 3.
    EXPECT_EQ(1u, pList->atSnapPicInfo[1].abUsrDefEvent[3]);
    EXPECT_EQ(kFiveMb, pList->atSnapPicInfo[3].nSize);
    EXPECT_EQ(0, pList->atSnapPicInfo[4].nSize);  // cleared past the filled items

    // pages from 1: the second and third, the search not finished; an event narrows it
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1, 0, 0, 2, 2), pList.get()));
    // Two pictures from the second are 12 and 13; picture 15 is still to come, so the search is
    // not finished.
    EXPECT_EQ(0u, pList->bIsFinished);
    ASSERT_EQ(2, pList->nNum);
    EXPECT_STREQ("/snap/pic-12-ch1.jpg", pList->atSnapPicInfo[0].szUri);
    EXPECT_STREQ("/snap/pic-13-ch1.jpg", pList->atSnapPicInfo[1].szUri);
    // Of channel 1's pictures only 12 has an intelligent kind, trip_line, so the collective event
    // finds just that one.
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1, NET_SNAPEVENT_ALL_SMART), pList.get()));
    ASSERT_EQ(1, pList->nNum);
    EXPECT_STREQ("/snap/pic-12-ch1.jpg", pList->atSnapPicInfo[0].szUri);
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1, 0, 4), pList.get()));
    EXPECT_EQ(1, pList->nNum);
    // Channel 2's only picture is of kind pin. Finding nothing is a success with no items and a
    // finished search, not an error.
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(2, NET_SNAPEVENT_TIMER), pList.get()));
    EXPECT_EQ(0, pList->nNum);
    EXPECT_EQ(1u, pList->bIsFinished);
}

TEST_F(SnapPicRecorder, MalformedSearchAnswers)
{
    const u32 dwHandle = Login();
    const auto Img = [](const std::string &strInner) { return "<Img>" + strInner + "</Img>"; };
    const std::string strFull = "<Uri>/u</Uri><Time>2023-07-03T08:00:05</Time><Event>timer</Event>"
                                "<Size>10</Size><Width>2</Width><Height>3</Height>";
    // 500 well-formed items, more than the 300 the caller gets. The surplus is dropped and the
    // call still succeeds.
    std::string strMany;
    for (int i = 0; i < 500; i++) {
        strMany += Img("<Uri>/u" + std::to_string(i) + "</Uri><Event>pin</Event>");
    }
    // The num attribute rules the parsing. It must be present; 0 or less means an empty list; a
    // number above the items really there fails the whole answer, as does an item without Event.
    // An nNum of -1 marks rows where the call fails and the count is not checked.
    struct TCase {
        const char *pszName;
        std::string strBody;
        int nRet;
        int nNum;
    } atCase[] = {
        {"announced and present", "<ImageQueryResp><ImgList num=\"1\">" + Img(strFull) + "</ImgList></ImageQueryResp>",
         NET_OK, 1},
        {"500 of 500", "<ImageQueryResp><ImgList num=\"500\">" + strMany + "</ImgList></ImageQueryResp>", NET_OK, 300},
        {"num 0", "<ImageQueryResp><ImgList num=\"0\"/></ImageQueryResp>", NET_OK, 0},
        {"num below 0", "<ImageQueryResp><ImgList num=\"-3\"/></ImageQueryResp>", NET_OK, 0},
        {"two announced, one there",
         "<ImageQueryResp><ImgList num=\"2\">" + Img(strFull) + "</ImgList></ImageQueryResp>", ERR_NET_PARSE_FAILED,
         -1},
        {"two announced, none there", "<ImageQueryResp><ImgList num=\"2\"></ImgList></ImageQueryResp>",
         ERR_NET_PARSE_FAILED, -1},
        {"an Img without Event",
         "<ImageQueryResp><ImgList num=\"1\">" + Img("<Uri>/u</Uri>") + "</ImgList></ImageQueryResp>",
         ERR_NET_PARSE_FAILED, -1},
        {"no num", "<ImageQueryResp><ImgList>" + Img(strFull) + "</ImgList></ImageQueryResp>", ERR_NET_PARSE_FAILED,
         -1},
        {"no ImgList", "<ImageQueryResp><TotalNum>3</TotalNum></ImageQueryResp>", ERR_NET_PARSE_FAILED, -1},
        {"another root", "<ImageQueryRsp><ImgList num=\"0\"/></ImageQueryRsp>", ERR_NET_PARSE_FAILED, -1},
        {"not XML", "<ImageQueryResp><ImgList num=\"1\"><Img>", ERR_NET_PARSE_FAILED, -1},
    };
    std::unique_ptr<TNetSnapPicList> pList(new TNetSnapPicList());
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        // Each row replaces the answer for the search path, so one login serves the whole table.
        Answer(kQueryPath, std::string(kPicXml) + t.strBody);
        EXPECT_EQ(t.nRet, NET_QuerySnapPic(dwHandle, PicCond(1), pList.get()));
        if (t.nNum >= 0) {
            EXPECT_EQ(t.nNum, pList->nNum);
        }
    }

    // an item's fields: the event words anywhere in the text, the user-defined events per piece, numbers 0
    // when missing, texts cut to their fields
    const std::string strLongUri(600, 'u');
    // The second child of ImgList is named Other and still becomes item 1: children are taken by
    // position, whatever their name. The 600-character URI is cut to 512.
    Answer(kQueryPath, std::string(kPicXml) + "<ImageQueryResp><IsFinished>true</IsFinished><TotalNum>9</TotalNum>"
                                              "<ImgList num=\"2\">" +
                           Img("<Uri>" + strLongUri + "</Uri><Event>md,trip_line,usrdef_4</Event>") + "<Other>" +
                           "<Event>all_event,xpin,usrdef_16,usrdef_17,usrdef_160</Event><Size>7</Size></Other>" +
                           "</ImgList></ImageQueryResp>");
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1), pList.get()));
    EXPECT_EQ(1u, pList->bIsFinished);
    EXPECT_EQ(9, pList->nTotalNum);
    ASSERT_EQ(2, pList->nNum);
    const TNetSnapPicInfo &tFirst = pList->atSnapPicInfo[0];
    // The literal pins the bit values themselves, which a comparison with the NET_SNAPEVENT_ names
    // would not do.
    EXPECT_EQ(0x28000002u, tFirst.dwEventType);
    EXPECT_EQ(strLongUri.substr(0, 512), tFirst.szUri);
    // All entries are checked, so usrdef_4 has to set index 3 and leave the others at 0.
    for (int i = 0; i < NET_MAX_USRDEF_EVENT_NUM; i++) {
        EXPECT_EQ(i == 3 ? 1u : 0u, tFirst.abUsrDefEvent[i]) << i;
    }
    EXPECT_EQ(0, tFirst.nSize);
    EXPECT_EQ(0, tFirst.nWidth);
    EXPECT_EQ(0, tFirst.nHeight);
    const TNetSnapPicInfo &tSecond = pList->atSnapPicInfo[1];
    // "xpin" still sets the pin bit, because event words are found anywhere in the text and not as
    // whole pieces.
    EXPECT_EQ(static_cast<u32>(NET_SNAPEVENT_ALL | NET_SNAPEVENT_PIN), tSecond.dwEventType);
    // The last entry checked follows the same rule of number minus one: usrdef_16 sets index 15.
    EXPECT_EQ(1u, tSecond.abUsrDefEvent[15]);
    EXPECT_EQ(7, tSecond.nSize);
}

// ---- downloads ---------------------------------------------------------------------------------------------

TEST_F(SnapPicRecorder, DownloadGivesTheServedBytes)
{
    ASSERT_TRUE(s_pRec->SetState(PictureCatalogue()));
    const u32 dwHandle = Login();
    std::unique_ptr<TNetSnapPicList> pList(new TNetSnapPicList());
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwHandle, PicCond(1, NET_SNAPEVENT_MD), pList.get()));
    ASSERT_EQ(1, pList->nNum);
    // The name comes from the search result, so this test covers the path a client takes: search,
    // copy URI and time, download.
    TNetGetSnapPic tName = FoundName(1, pList->atSnapPicInfo[0]);

    ASSERT_TRUE(s_pRec->ClearLog());
    TPicBuf tBuf(kFiveMb);
    // The call logs to stdout, so the capture starts before it. Googletest allows one stdout
    // capture at a time, and GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetSnapPic(dwHandle, tName, &tBuf.tData));
    const std::string strLog = testing::internal::GetCapturedStdout();
    const std::string strServed = Served(12, 1);
    const std::string strGot = tBuf.Got();
    EXPECT_EQ(ReadBytes(strServed).size(), strGot.size());
    // cmp reads the downloaded bytes from standard input. "same" is printed only when it exits
    // with 0, so a difference in content or length, or a missing file, fails the check.
    EXPECT_EQ("same\n", RunWithInput("(cmp - '" + strServed + "' && echo same)", strGot));
    // The bytes arrive through a pipe without a file name, so the input format is named
    // explicitly. ffprobe reports a JPEG's codec as mjpeg.
    EXPECT_EQ("mjpeg,320,240\n",
              RunWithInput("ffprobe -v error -f image2pipe -select_streams v:0 "
                           "-show_entries stream=codec_name,width,height -of csv=p=0 pipe:0",
                           strGot));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPic] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPic] end, nPicDatalen=" + std::to_string(strGot.size())));
    // The closing tag follows Uri directly: although tName carries the time found, a recorder
    // session does not send it.
    EXPECT_THAT(Compact(Only(kDownloadPath)),
                HasSubstr("<ImageDownloadReq><NvrChnID>1</NvrChnID><Uri>/snap/pic-12-ch1.jpg</Uri>"
                          "</ImageDownloadReq>"));
}

TEST_F(SnapPicRecorder, FiveMegabytePictureFitsFiveMegabytes)
{
    ASSERT_TRUE(s_pRec->SetState(PictureCatalogue()));
    const u32 dwHandle = Login();
    const TNetGetSnapPic tName = PicName(1, "/snap/pic-15-ch1.jpg");
    // The capacity equals the picture's size, so the limit is inclusive and no spare byte for a
    // terminator is needed.
    TPicBuf tBuf(kFiveMb);
    ASSERT_EQ(NET_OK, NET_GetSnapPic(dwHandle, tName, &tBuf.tData));
    ASSERT_EQ(kFiveMb, tBuf.tData.nPicDataLen);
    const std::string strServed = Served(15, 1);
    EXPECT_EQ("same\n", RunWithInput("(cmp - '" + strServed + "' && echo same)", tBuf.Got()));
    EXPECT_EQ("mjpeg,640,360\n",
              RunWithInput("ffprobe -v error -f image2pipe -select_streams v:0 "
                           "-show_entries stream=codec_name,width,height -of csv=p=0 pipe:0",
                           tBuf.Got()));

    // one byte short: nothing copied, the length 0, the capacity logged, and the code says why
    TPicBuf tShort(kFiveMb - 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, NET_GetSnapPic(dwHandle, tName, &tShort.tData));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, tShort.tData.nPicDataLen);
    EXPECT_TRUE(tShort.Untouched());
    // The text is matched letter for letter, "to low" included. The capacity must be logged before
    // nPicDataLen is set to 0, or this line would show 0.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPic] ptGetPicData->nPicDataLen to low, ptGetPicData->nPicDataLen = " +
                                  std::to_string(kFiveMb - 1)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPic] end, nPicDatalen=0"));
}

TEST_F(SnapPicRecorder, FailedDownloadsSayWhy)
{
    ASSERT_TRUE(s_pRec->SetState(PictureCatalogue()));
    const u32 dwHandle = Login();
    TPicBuf tBuf(64 * 1024);
    // a picture the channel does not hold: the recorder's code
    testing::internal::CaptureStdout();
    // Picture 12 exists, but on channel 1. Asking channel 2 for its URI makes the recorder answer
    // 201, which is returned as it is.
    EXPECT_EQ(201, NET_GetSnapPic(dwHandle, PicName(2, "/snap/pic-12-ch1.jpg"), &tBuf.tData));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_GetSnapPic] end, nPicDatalen=0"));
    EXPECT_EQ(0, tBuf.tData.nPicDataLen);
    EXPECT_TRUE(tBuf.Untouched());

    // an HTTP refusal without a status document is no picture either
    ASSERT_GT(s_pRec->Misbehave(kDownloadPath, "status", {{"status", 404}, {"body", "<html>gone</html>"}}), 0);
    // The failed call before this one set the length to 0, so the capacity is restored first.
    // Otherwise the buffer would count as having no room.
    tBuf.tData.nPicDataLen = static_cast<int>(tBuf.vData.size());
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_GetSnapPic(dwHandle, PicName(1, "/snap/pic-12-ch1.jpg"), &tBuf.tData));
    EXPECT_EQ(0, tBuf.tData.nPicDataLen);
    EXPECT_TRUE(tBuf.Untouched());
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());

    // missing record or buffer: nothing sent, no end line
    ASSERT_TRUE(s_pRec->ClearLog());
    // A length of 100 with a null data pointer: the missing pointer alone must be enough to refuse
    // the call.
    TNetPicData tNoBuf;
    memset(&tNoBuf, 0, sizeof(tNoBuf));
    tNoBuf.nPicDataLen = 100;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSnapPic(dwHandle, PicName(1, "/snap/pic-12-ch1.jpg"), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSnapPic(dwHandle, PicName(1, "/snap/pic-12-ch1.jpg"), &tNoBuf));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE,
              NET_GetSnapPic(dwHandle + 1000, PicName(1, "/snap/pic-12-ch1.jpg"), &tBuf.tData));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSnapPic] begin"));
    // One capture covers all three calls, so none of them may write the end line, though the begin
    // line does appear.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetSnapPic] end")));
    EXPECT_TRUE(s_pRec->Requests(kDownloadPath).empty());
}

// ---- camera sessions ---------------------------------------------------------------------------------------

TEST_F(SnapPicRecorder, CameraSessionTakesTheCameraPaths)
{
    // The device kind is set before Login, so the session opened next is a camera session.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    // Drops the requests made by the login, so the path check at the end sees only searches and
    // downloads.
    ASSERT_TRUE(s_pRec->ClearLog());
    std::unique_ptr<TNetSnapPicList> pList(new TNetSnapPicList());
    // The camera's pictures lie in August 2014, outside PicCond's default month, so both ends of
    // the window are overwritten.
    auto CameraCond = [](int nBegin, int nNeed) {
        TNetQuerySnapPicCond t = PicCond(1, NET_SNAPEVENT_ALL, 0, nBegin, nNeed);
        snprintf(t.szStartTime, sizeof(t.szStartTime), "%s", "2014-08-01T00:00:00");
        snprintf(t.szEndTime, sizeof(t.szEndTime), "%s", "2014-08-31T23:59:59");
        return t;
    };
    // The camera holds pictures 12 and 13 and counts them from 1, as the client's first index does.
    const struct {
        int nBegin;
        int nNeed;
        std::vector<std::string> vUri;
        u32 bFinished;
    } atPage[] = {
        {1, 300, {"12", "13"}, 1}, {1, 1, {"12"}, 0}, {2, 1, {"13"}, 1}, {2, 300, {"13"}, 1}, {3, 300, {}, 1},
    };
    for (const auto &t : atPage) {
        SCOPED_TRACE(testing::Message() << "begin " << t.nBegin << ", need " << t.nNeed);
        ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwCamera, CameraCond(t.nBegin, t.nNeed), pList.get()));
        std::vector<std::string> vUri;
        // The second bound keeps the loop within 300 items should nNum come back too large.
        for (int i = 0; i < pList->nNum && i < 300; i++) {
            vUri.push_back(pList->atSnapPicInfo[i].szUri);
        }
        EXPECT_EQ(t.vUri, vUri);
        // The total counts all matching pictures whatever the page, even for the empty one.
        EXPECT_EQ(2, pList->nTotalNum);
        EXPECT_EQ(t.bFinished, pList->bIsFinished);
    }
    // There is no picture 0.
    EXPECT_NE(NET_OK, NET_QuerySnapPic(dwCamera, CameraCond(0, 300), pList.get()));

    // The refused search just above used the same list, so it is filled again before item 0 is
    // read for the download.
    ASSERT_EQ(NET_OK, NET_QuerySnapPic(dwCamera, CameraCond(1, 300), pList.get()));

    TNetGetSnapPic tName = FoundName(1, pList->atSnapPicInfo[0]);
    TPicBuf tBuf(1024);
    ASSERT_EQ(NET_OK, NET_GetSnapPic(dwCamera, tName, &tBuf.tData));
    // The expected bytes are a PNG signature followed by plain text, so they are compared directly
    // and not given to ffprobe. They contain no zero byte, so the literal is compared in full.
    EXPECT_EQ("\x89PNG\r\n\x1a\ndemo picture 12", tBuf.Got());
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", std::string()), Not(HasSubstr("/nvrcgi/"))) << tReq.dump();
    }
    // Without this the loop above would also pass on an empty log.
    EXPECT_FALSE(s_pRec->Requests().empty());
}

}  // namespace
