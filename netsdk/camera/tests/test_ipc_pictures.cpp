// Stored pictures on a camera against the demo recorder in camera mode: the search and its
// answers, and the chunked download checked byte for byte, bounded by the block and the caller.
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipcpicture.h"
#include "camera_recsim_fixture.h"
#include "core/text/netsdkcodec.h"

namespace {

// Runs the camera picture search and download through a logged-in session and checks both ends:
// the structures the caller gets back and the request log of the demo recorder. A test logs in,
// empties the log with Take(), makes its call and takes the log again, so the second Take() holds
// just the requests of that call. Where the recorder's own answer will not do, AnswerOnce() or
// CodeOnce() arranges the next answer of a path, which has to happen before the call that meets
// it. The structures are filled with a known pattern first, so a field that was left alone can be
// told from one that was written.
const char kPicQuery[] = "/vxsapi/piccapture/1/picqueryex";
// These paths have single slashes, while the request lines expected below have doubled ones. The
// arranged answers still take effect on the single form, so the two spellings are not
// interchangeable here.
const char kPrepare[] = "/vxsapi/piccapture/1/preparedownload";
const char kChunk[] = "/vxsapi/piccapture/1/download";

class CameraPictures : public CCameraRecSimTest {
protected:
    static TNetQuerySnapPicCond Cond(u32 dwEventType)
    {
        TNetQuerySnapPicCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        // Channel 3 does not reach the camera: the search is expected on the path of channel 1 and
        // its parameter names no channel.
        tCond.nChnId = 3;
        strcpy(tCond.szStartTime, "2014-08-08T00:00:00");
        strcpy(tCond.szEndTime, "2014-08-09T00:00:00");
        tCond.dwEventType = dwEventType;
        tCond.nBegin = 1;  // the first picture, as the client asks
        tCond.nNeedNum = 10;
        return tCond;
    }

    // The uri is the picture's id as text and the time goes with it, since the preparation request
    // carries both as picid and snaptime.
    static TNetGetSnapPic Pic(const char *pszUri)
    {
        TNetGetSnapPic tPic;
        memset(&tPic, 0, sizeof(tPic));
        strcpy(tPic.szUri, pszUri);
        strcpy(tPic.szTime, "2014-08-08T09:51:12");
        return tPic;
    }

    static std::string Base64(const std::vector<u8> &vData)
    {
        // Four characters for each started group of three bytes, plus one for the terminator. For
        // 70000 bytes that is 23334 groups, so 93336 characters and a string of 93337.
        std::string str(4 * ((vData.size() + 2) / 3) + 1, '\0');
        Base64Encode(&str[0], vData.data(), vData.size());
        // Cuts the string to the text the encoder wrote, because a NUL left at the end would go
        // into the recorder's state with it.
        str.resize(strlen(str.c_str()));
        return str;
    }

    // Random bytes that the camera holds as picture 12, handed out in chunks of nChunk bytes.
    static std::vector<u8> StorePicture(size_t nLen, int nChunk, unsigned nSeed)
    {
        // The engine's sequence is fixed by the C++ standard and no distribution is used, so a
        // seed gives the same picture on every run and a failed comparison can be repeated.
        std::mt19937 tGen(nSeed);
        std::vector<u8> v(nLen);
        for (u8 &by : v) {
            by = static_cast<u8>(tGen());
        }
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has to return the bytes.
        EXPECT_TRUE(s_pRec->SetState(
            {{"camera",
              {{"picture_chunk", nChunk},
               {"pictures", {{{"id", 12}, {"snaptime", "2014-08-08T09:51:12"}, {"data_b64", Base64(v)}}}}}}}));
        return v;
    }
};

TEST_F(CameraPictures, SearchListsTheCameraPictures)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    auto *ptList = new TNetSnapPicList;
    // The pattern is not zero, so the counts and the finished flag checked below must have been
    // written by the call.
    memset(ptList, 0x5A, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_QuerySnapPic(tHandle, Cond(NET_SNAPEVENT_ALL), ptList));
    // This test stores no pictures itself; 12 and 13 are those the recorder holds on its own.
    EXPECT_EQ(1u, ptList->bIsFinished);
    EXPECT_EQ(2, ptList->nTotalNum);
    EXPECT_EQ(2, ptList->nNum);
    EXPECT_STREQ("12", ptList->atSnapPicInfo[0].szUri);
    EXPECT_STREQ("2014-08-08T09:51:12", ptList->atSnapPicInfo[0].szTime);
    EXPECT_STREQ("13", ptList->atSnapPicInfo[1].szUri);
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//piccapture//1//picqueryex HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("picqueryparamex") +
                  "\t\t<starttime>2014-08-08T00:00:00</starttime>\n\t\t<endtime>2014-08-09T00:00:00</endtime>\n"
                  "\t\t<qurtype>all</qurtype>\n\t\t<qurstart>1</qurstart>\n\t\t<qurnumber>10</qurnumber>\n"
                  "\t</picqueryparamex>\n",
              Param(vReqs[0]));

    // The event word must match exactly.
    const struct {
        // The word is compared whole and not as a mask: 0x20000000 is alarm, but 0x20000001 has
        // the same bit set and still becomes all. Unknown words and 0 also fall back to all
        // instead of failing.
        u32 dwEvent;
        const char *pszKind;
    } atKind[] = {{0x1000000, "all"},     {0x4000000, "manual"}, {0x20000000, "alarm"},
                  {0x20000001, "all"},    {0x2000000, "all"},    {0, "all"}};
    for (const auto &t : atKind) {
        // Empties the log in each round, or the count of one request would include the query
        // before it.
        Take();
        ASSERT_EQ(NET_OK, IPC_QuerySnapPic(tHandle, Cond(t.dwEvent), ptList));
        const auto vOne = Take();
        ASSERT_EQ(1u, vOne.size());
        EXPECT_NE(std::string::npos, Param(vOne[0]).find(std::string("<qurtype>") + t.pszKind + "</qurtype>"))
            << t.dwEvent;
    }
    delete ptList;
}

// The number of entries is bounded three ways: by the size the answer claims, by the entries
// really there and by the 300 the list takes. The total comes from sum alone and keeps the
// caller's value when there is no sum.
TEST_F(CameraPictures, SearchAnswers)
{
    const TNetHandleInfo tHandle = Login();
    std::string str301;
    // One entry more than the list takes, under a claimed size of 500, so the 300 expected back
    // can come from neither the claim nor the entries sent.
    for (int i = 0; i < 301; i++) {
        str301 += "<pic><id>" + std::to_string(i) + "</id><snaptime>t</snaptime></pic>";
    }
    const std::string strLongId(70, '7');
    // The second case claims 5 and lists 2, one of them not named pic, and both count. Without a
    // size the count is 0 even though an entry is there. A wrong outer element is the one case
    // that fails, and it leaves both counts as they were.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 nNum;
        s32 nTotal;
    } atCase[] = {
        {"500 claimed, 300 entries", "<picqueryinfoex><sum>500</sum><piclist size=\"500\">" + str301 +
                                         "</piclist></picqueryinfoex>",
         NET_OK, 300, 500},
        {"more claimed than listed", "<picqueryinfoex><piclist size=\"5\"><pic><id>1</id></pic><x><id>2</id></x>"
                                     "</piclist></picqueryinfoex>",
         NET_OK, 2, 0x5A5A5A5A},
        {"no size", "<picqueryinfoex><piclist><pic><id>1</id></pic></piclist></picqueryinfoex>", NET_OK, 0,
         0x5A5A5A5A},
        {"no list", "<picqueryinfoex><sum>3</sum></picqueryinfoex>", NET_OK, 0, 3},
        {"a long id", "<picqueryinfoex><piclist size=\"1\"><pic><id>" + strLongId + "</id></pic></piclist>"
                      "</picqueryinfoex>",
         NET_OK, 1, 0x5A5A5A5A},
        {"another element", "<picqueryinfo><sum>3</sum></picqueryinfo>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A,
         0x5A5A5A5A},
    };
    auto *ptList = new TNetSnapPicList;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce(kPicQuery, t.strAnswer);
        // Filled again for each case, so that a count from the previous answer cannot pass for
        // this one.
        memset(ptList, 0x5A, sizeof(*ptList));
        ASSERT_EQ(t.nRet, IPC_QuerySnapPic(tHandle, Cond(0), ptList));
        EXPECT_EQ(t.nNum, ptList->nNum);
        EXPECT_EQ(t.nTotal, ptList->nTotalNum);
    }
    // Index 4 is the case with the long id, sent again to look at the stored text. A case put in
    // before it in the table would shift the index.
    AnswerOnce(kPicQuery, atCase[4].strAnswer);
    ASSERT_EQ(NET_OK, IPC_QuerySnapPic(tHandle, Cond(0), ptList));
    // An id of 70 characters is cut to 63 and the search still succeeds.
    EXPECT_EQ(strLongId.substr(0, 63), ptList->atSnapPicInfo[0].szUri);
    // A status code from the camera comes back to the caller unchanged.
    CodeOnce(kPicQuery, 231);
    EXPECT_EQ(231, IPC_QuerySnapPic(tHandle, Cond(0), ptList));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_QuerySnapPic(tHandle, Cond(0), nullptr));
    delete ptList;
}

TEST_F(CameraPictures, DownloadAssemblesTheChunksByteForByte)
{
    // 70000 bytes in chunks of 24000 make 24000, 24000 and 22000, so the last chunk is a short
    // one.
    const std::vector<u8> vPicture = StorePicture(70000, 24000, 7);
    const TNetHandleInfo tHandle = Login();
    Take();
    // One byte more than the picture, the smallest buffer that is accepted, because a terminator
    // is written after the data.
    std::vector<char> vBuf(vPicture.size() + 1, 'X');
    TNetPicData tData;
    memset(&tData, 0, sizeof(tData));
    tData.pszPicData = vBuf.data();
    // The length works both ways: it goes in as the room in the buffer, here 70001, and comes back
    // as the picture's 70000 without the terminator. It has to be set again before a further call.
    tData.nPicDataLen = static_cast<s32>(vBuf.size());
    // The id is sent as a number: "0012" is expected in the request as 12.
    ASSERT_EQ(NET_OK, IPC_GetSnapPic(tHandle, Pic("0012"), &tData));
    EXPECT_EQ(70000, tData.nPicDataLen);
    EXPECT_EQ(0, memcmp(vPicture.data(), vBuf.data(), vPicture.size()));
    EXPECT_EQ('\0', vBuf[vPicture.size()]);

    const auto vReqs = Take();
    ASSERT_EQ(4u, vReqs.size()); // the preparation and three chunks
    EXPECT_EQ("POST //vxsapi//piccapture//1//preparedownload HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("preparedownparam") +
                  "\t\t<snaptime>2014-08-08T09:51:12</snaptime>\n\t\t<picid>12</picid>\n\t</preparedownparam>\n",
              Param(vReqs[0]));
    for (size_t i = 1; i < vReqs.size(); i++) {
        EXPECT_EQ("POST //vxsapi//piccapture//1//download HTTP/1.1", vReqs[i]["request_line"]);
        // No offset is sent, so the place in the picture is kept by the camera under the download
        // id, and the client appends what comes in the order it asked.
        EXPECT_EQ(Param(vReqs[1]), Param(vReqs[i])); // the same download id every time
    }
    EXPECT_NE(std::string::npos, Param(vReqs[1]).find("<downloadid>"));

    // A buffer without room for the terminator takes nothing.
    std::vector<char> vSmall(vPicture.size(), 'X');
    tData.pszPicData = vSmall.data();
    // Exactly 70000, one byte short of what the picture and its terminator need.
    tData.nPicDataLen = static_cast<s32>(vSmall.size());
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    EXPECT_EQ(0, tData.nPicDataLen);
    EXPECT_EQ('X', vSmall[0]);
    // A negative length must count as no room and not turn into a huge unsigned one.
    tData.nPicDataLen = -1;
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    tData.nPicDataLen = 100;
    // The camera's own 201 is what the caller sees when it refuses the preparation.
    EXPECT_EQ(201, IPC_GetSnapPic(tHandle, Pic("99"), &tData)); // no such picture
    tData.pszPicData = nullptr;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSnapPic(tHandle, Pic("12"), nullptr));
}

TEST_F(CameraPictures, DownloadAnswers)
{
    const TNetHandleInfo tHandle = Login();
    std::vector<char> vBuf(64, 'X');
    TNetPicData tData;
    memset(&tData, 0, sizeof(tData));
    tData.pszPicData = vBuf.data();

    // No length: an empty picture.
    AnswerOnce(kPrepare, "<preparedownloadinfo><downloadid>1</downloadid></preparedownloadinfo>");
    tData.nPicDataLen = static_cast<s32>(vBuf.size());
    Take();
    ASSERT_EQ(NET_OK, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    EXPECT_EQ(0, tData.nPicDataLen);
    EXPECT_EQ('\0', vBuf[0]);
    // With a length of 0 the preparation is the only request; no chunk is asked for, yet the
    // terminator is still written.
    EXPECT_EQ(1u, Take().size());

    const std::string strPrepare10 =
        "<preparedownloadinfo><downloadid>1</downloadid><filelength>10</filelength></preparedownloadinfo>";
    // The block holds 5242880 bytes. A length of 5242881 is refused after the preparation, while
    // 5242880 passes and the chunk claiming one byte more is refused. That chunk is requested
    // although the caller has only 64 bytes, so the caller's room does not stop the download
    // before it starts.
    const struct {
        const char *pszCase;
        std::string strPrepare;
        std::string strChunk; // empty: the chunk request answers 210
        size_t nRequests;
    } atCase[] = {
        {"above the assembly block",
         "<preparedownloadinfo><downloadid>1</downloadid><filelength>5242881</filelength></preparedownloadinfo>", "",
         1},
        {"a chunk that brings nothing", strPrepare10,
         "<downloadinfo><datalen>0</datalen><data></data></downloadinfo>", 2},
        {"a chunk without data", strPrepare10, "<downloadinfo><datalen>10</datalen></downloadinfo>", 2},
        {"a chunk that is not Base64", strPrepare10,
         "<downloadinfo><datalen>10</datalen><data>@@@@</data></downloadinfo>", 2},
        {"another element", strPrepare10, "<download><datalen>10</datalen><data>AAAA</data></download>", 2},
        {"a refused chunk", strPrepare10, "", 2},
        {"a chunk beyond the block",
         "<preparedownloadinfo><downloadid>1</downloadid><filelength>5242880</filelength></preparedownloadinfo>",
         "<downloadinfo><datalen>5242881</datalen><data>AAAA</data></downloadinfo>", 2},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // The first case ends before its chunk request and leaves its arranged 210 unused. Without
        // this the next case would meet that 210 instead of its own chunk.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        AnswerOnce(kPrepare, t.strPrepare);
        if (t.strChunk.empty()) {
            CodeOnce(kChunk, 210);
        } else {
            AnswerOnce(kChunk, t.strChunk);
        }
        Take();
        tData.nPicDataLen = static_cast<s32>(vBuf.size());
        // A fresh pattern, so that an X in the first byte shows that the failed download copied
        // nothing out.
        memset(vBuf.data(), 'X', vBuf.size());
        // A refused chunk also ends as a parse failure and its 210 is lost, unlike a refused
        // preparation, whose code is returned as it is.
        EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
        EXPECT_EQ('X', vBuf[0]);
        EXPECT_EQ(t.nRequests, Take().size());
    }
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    CodeOnce(kPrepare, 7);
    EXPECT_EQ(7, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
}

TEST_F(CameraPictures, ShortChunksLeaveZerosNotWhatTheBlockHeldBefore)
{
    // A first download fills the assembly block with a picture ...
    StorePicture(4096, 4096, 3);
    const TNetHandleInfo tHandle = Login();
    std::vector<char> vBuf(8192, 'X');
    TNetPicData tData;
    memset(&tData, 0, sizeof(tData));
    tData.pszPicData = vBuf.data();
    tData.nPicDataLen = static_cast<s32>(vBuf.size());
    ASSERT_EQ(NET_OK, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    // ... then a camera claims 10 bytes but sends 3 ("AAEC" decodes to 00 01 02).
    AnswerOnce(kPrepare, "<preparedownloadinfo><downloadid>1</downloadid><filelength>10</filelength>"
                         "</preparedownloadinfo>");
    AnswerOnce(kChunk, "<downloadinfo><datalen>10</datalen><data>AAEC</data></downloadinfo>");
    // The first download left 4096 here as its result, so the room is given anew.
    tData.nPicDataLen = static_cast<s32>(vBuf.size());
    ASSERT_EQ(NET_OK, IPC_GetSnapPic(tHandle, Pic("12"), &tData));
    // The claimed 10 counts as the length, not the 3 bytes that were decoded.
    ASSERT_EQ(10, tData.nPicDataLen);
    const char kExpect[10] = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    // The caller's buffer also still holds the first picture, so the seven zeros must have been
    // copied out and not merely left off.
    EXPECT_EQ(0, memcmp(kExpect, vBuf.data(), sizeof(kExpect)));
}

}  // namespace
