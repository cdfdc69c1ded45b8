// The snapshot searches through NET_ against the demo recorder: the requests
// (the recorder refuses other elements, orders and pictures whose Base64 text
// does not decode to PicDataLen bytes), the picture limit, paging through the
// stored snapshots, what the entries read, and the two 5 MB buffers a face
// search with a picture needs, alone and three at once.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memmgr.h"
#include "netsdkanalysis.h"
#include "netsdkerrno.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"
#include "ulx/debuglog.h"

namespace {

// Runs the face, person and car snapshot searches against a simulated recorder and checks both
// ends of a call: the request as the recorder logged it and the list the caller gets back. A test
// logs in, fills a zeroed condition record, passes a result list scribbled with 0x5A and then
// compares the outline of the logged request and the entries. The request log lasts beyond a
// single call, so a test that searches again clears it before asking for the one logged request.
// The 5 MB buffers come from one pool shared by the whole process, which is why several tests
// count the free buffers when their searches are over.
const char kFaceSnap[] = "/nvrcgi/ais/FaceSnapSearch";
const char kPersonSnap[] = "/nvrcgi/ais/PersonSnapSearch";
const char kCarSnap[] = "/nvrcgi/ais/CarSnapSearch";

// Returns a heap record with every byte set to 0x5A, so a field the call forgets to write shows up
// as nonsense and not as a lucky zero. A call that must leave the record alone can be checked by
// its first byte. T has to be a plain struct, since memset overwrites the whole object.
template <class T>
std::unique_ptr<T> Scribbled()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), 0x5A, sizeof(T));
    return p;
}

// Returns a record with every byte zero, so a test sets just the conditions it is about: counts
// are 0, texts empty and pointers null. T must not own anything or have virtual functions, because
// memset would wipe those too.
template <class T>
T ZeroCfg()
{
    T t;
    memset(static_cast<void *>(&t), 0, sizeof(t));
    return t;
}

// Bytes that look nothing like text: every value, in a scrambled order.
std::vector<u8> Picture(size_t nLen)
{
    std::vector<u8> v(nLen);
    // The fixed start value makes every call give the same bytes, so a shorter picture is the
    // beginning of a longer one. The shift and xor steps never lead from a non-zero state to zero,
    // but a start of 0 would yield zeros alone.
    u32 dw = 2463534242u;
    for (size_t i = 0; i < nLen; i++) {
        dw ^= dw << 13;
        dw ^= dw >> 17;
        dw ^= dw << 5;
        // The low byte of the state can be 0, which would cut the picture short wherever it was
        // handled as a C string.
        v[i] = static_cast<u8>(dw);
    }
    return v;
}

// Python's base64 decodes the PicData of the request body (stdin) and compares it with the picture's file:
// "same", or what differs.
std::string PicDataAgainst(const std::string &strBody, const std::vector<u8> &vPic)
{
    // mkstemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a literal pointer.
    char achPath[] = "/tmp/snapsearch_pic_XXXXXX";
    const int fd = mkstemp(achPath);
    if (fd < 0) {
        return "no file";
    }
    // A short write counts as a failure: Python is then not run, the answer is "not written", and
    // the file is still removed below.
    const bool bWritten = write(fd, vPic.data(), vPic.size()) == static_cast<ssize_t>(vPic.size());
    close(fd);
    // The body goes in on stdin and the picture through a file, because both can be megabytes
    // long, too much for a command line. validate=True makes Python raise on characters outside
    // the Base64 alphabet, which it would otherwise skip. print adds a line end, so callers
    // compare with "same" plus a newline.
    const std::string strOut =
        bWritten ? RunWithInput("python3 -c 'import sys, base64, xml.etree.ElementTree as E\n"
                                "r = E.fromstring(sys.stdin.read()).find(\"FaceSnapSearchReq\")\n"
                                "got = base64.b64decode(r.findtext(\"PicData\"), validate=True)\n"
                                "want = open(sys.argv[1], \"rb\").read()\n"
                                "print(\"same\" if got == want else \"differ %d %d\" % (len(got), len(want)))' " +
                                    std::string(achPath),
                                strBody)
                 : "not written";
    unlink(achPath);
    return strOut;
}

// How many 5 MB pool buffers are free now (taken and given back).
int FreeFiveMegBuffers()
{
    std::vector<char *> vTaken;
    // Takes buffers until Alloc returns null, which leaves the pool empty for a moment. Call it
    // when no search is running, or that search would find no buffer.
    for (char *p; (p = CMemMgr::GetInstance()->Alloc(MEMTYPE_5M)) != nullptr;) {
        vTaken.push_back(p);
    }
    for (char *p : vTaken) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_5M);
    }
    return static_cast<int>(vTaken.size());
}

// Holds n of the 5 MB buffers for one scope.
struct CHeldBuffers {
    // Takes up to n buffers. A null from Alloc is not stored, so the size of m_vBuf tells how many
    // were really obtained, and a test checks it before it relies on the shortage.
    explicit CHeldBuffers(int n)
    {
        for (int i = 0; i < n; i++) {
            char *p = CMemMgr::GetInstance()->Alloc(MEMTYPE_5M);
            if (p != nullptr) {
                m_vBuf.push_back(p);
            }
        }
    }
    // Gives the buffers back at the end of the scope, also when a failed ASSERT leaves the test
    // early, so the next test does not start with a short pool.
    ~CHeldBuffers()
    {
        for (char *p : m_vBuf) {
            CMemMgr::GetInstance()->Free(p, MEMTYPE_5M);
        }
    }
    std::vector<char *> m_vBuf;
};

class SnapSearchRecorder : public CSdkCallSuite {};

}  // namespace

// Tries the four combinations of picture pointer and length. The picture elements go out when both
// are set; with one of them missing the search still succeeds, as a search without a picture.
TEST_F(SnapSearchRecorder, FaceRequestsWithAndWithoutPicture)
{
    const u32 dwHandle = Login();
    const std::vector<u8> vPic = Picture(3001);
    TNetFaceSnapCfg tCfg = ZeroCfg<TNetFaceSnapCfg>();
    // nChnNum tells how many entries of anChnId count: with 2, the ids 1 and 3 become
    // "NvrChnIDs=1,3".
    tCfg.nChnNum = 2;
    tCfg.anChnId[0] = 1;
    tCfg.anChnId[1] = 3;
    tCfg.nNeedNum = 10;
    strcpy(tCfg.szStartTime, "2026-05-03T00:00:00");
    strcpy(tCfg.szEndTime, "2026-05-04T00:00:00");
    // Set for all four cases, yet expected in the request just beside a picture.
    tCfg.nSimilar = 40;
    // Left without its closing bracket, so a case can add either the bracket or the picture
    // elements.
    const std::string strHead = "FaceSnapSearchReq(NvrChnIDs=1,3,StartIndex=0,NeedNum=10,"
                                "StartTime=2026-05-03T00:00:00,EndTime=2026-05-04T00:00:00";
    struct {
        const char *pszName;
        const u8 *pPic;
        s32 nLen;
        std::string strWant;
    } const atCases[] = {
        {"no picture", nullptr, 0, strHead + ")"},
        {"a pointer without a length", vPic.data(), 0, strHead + ")"},
        {"a length without a pointer", nullptr, 3001, strHead + ")"},
        {"a picture", vPic.data(), 3001, strHead + ",Similar=40,PicData=*,PicDataLen=3001)"},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        tCfg.pPicData = c.pPic;
        tCfg.nPicDataLen = c.nLen;
        auto pList = Scribbled<TNetFaceSnapList>();
        ASSERT_EQ(NET_OK, NET_FaceSnapSearch(dwHandle, tCfg, pList.get())) << c.pszName;
        const nlohmann::json tReq = Only(kFaceSnap);
        std::string strOutline = LoggedOutline(tReq);
        const size_t nPic = strOutline.find("PicData=");
        if (nPic != std::string::npos) {
            // Replaces the Base64 text by a star, from 8 characters past the match (the length of
            // "PicData=") up to the next comma. Base64 has no comma, so the cut ends at the right
            // place, and the equals sign keeps the search from stopping at "PicDataLen=".
            strOutline.replace(nPic + 8, strOutline.find(',', nPic) - nPic - 8, "*");
            EXPECT_EQ("same\n", PicDataAgainst(Body(tReq), vPic));
        }
        EXPECT_EQ(c.strWant, strOutline) << c.pszName;
        // An ASSERT, because dwItemNum - 1 is used as an index below and would wrap round for an
        // unsigned 0.
        ASSERT_GT(pList->dwItemNum, 0u) << c.pszName;
        for (u32 i = 0; i < pList->dwItemNum; i++) {
            EXPECT_TRUE(pList->atItem[i].nChnId == 1 || pList->atItem[i].nChnId == 3) << c.pszName;
        }
        if (c.nLen > 0 && c.pPic != nullptr) {
            // Ranked against the picture: best first, none below Similar.
            EXPECT_GE(pList->atItem[0].nScore, pList->atItem[pList->dwItemNum - 1].nScore);
            EXPECT_GE(pList->atItem[pList->dwItemNum - 1].nScore, 40);
        }
    }
    // tCfg still holds the accepted picture of the last case, so it is the null list that is
    // refused.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_FaceSnapSearch(dwHandle, tCfg, nullptr));
}

// Sends a picture one byte over the limit with a good and with an unknown handle. Both get
// ERR_NET_INVALID_PARAM, so the length is checked before the handle is looked up. The same bytes
// are then sent with a length exactly at the limit.
TEST_F(SnapSearchRecorder, PictureLimitCheckedBeforeTheSession)
{
    const u32 dwHandle = Login();
    const std::vector<u8> vPic = Picture(NET_MAX_FACE_SNAP_PIC_LEN + 1);
    TNetFaceSnapCfg tCfg = ZeroCfg<TNetFaceSnapCfg>();
    tCfg.nNeedNum = 5;
    tCfg.nStartIndex = 3;
    tCfg.pPicData = vPic.data();
    tCfg.nPicDataLen = NET_MAX_FACE_SNAP_PIC_LEN + 1;
    // The begin and end lines are level 4; lines pass the forward level first.
    DebugLogModule(DEBUGLOG_MOD_NETSDK)->nForwardLevel = 4;
    DebugLogModule(DEBUGLOG_MOD_NETSDK)->nStdoutLevel = 4;
    testing::internal::CaptureStdout();
    auto pList = Scribbled<TNetFaceSnapList>();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_FaceSnapSearch(0xFFFF, tCfg, pList.get())) << "before the session";
    const std::string strLog = testing::internal::GetCapturedStdout();
    // The begin line appears for a refused call too. 0xFFFF prints as 65535, and the length
    // 2097153 is the limit of 2,097,152 plus one.
    EXPECT_NE(std::string::npos, strLog.find("[NET_FaceSnapSearch] begin, dwHandle=65535, tFaceSnapCfg.nStartIndex=3, "
                                             "tFaceSnapCfg.nPicDataLen=2097153\n"))
        << strLog;
    // A list that had been cleared before the check would read 0 here.
    EXPECT_EQ(0x5A, reinterpret_cast<const u8 *>(pList.get())[0]) << "the record is untouched";
    EXPECT_TRUE(s_pRec->Requests(kFaceSnap).empty());

    // The largest picture goes whole: 2,796,204 characters of Base64 that decode to its bytes.
    tCfg.nPicDataLen = NET_MAX_FACE_SNAP_PIC_LEN;
    // 2,097,152 is 3 times 699,050 with 2 bytes left over, so Base64 needs 699,051 groups of 4
    // characters, which makes 2,796,204.
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
    const std::string strEnd = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, strEnd.find("[NET_FaceSnapSearch] end, nRet=0\n")) << strEnd;
    const std::string strBody = Body(Only(kFaceSnap));
    EXPECT_NE(std::string::npos, strBody.find("<PicDataLen>2097152</PicDataLen>"));
    // vPic is still one byte longer than what was sent, so its last byte is dropped for the
    // comparison.
    EXPECT_EQ("same\n", PicDataAgainst(strBody, std::vector<u8>(vPic.begin(), vPic.end() - 1)));
    EXPECT_EQ(MEMMGR_5M_NUM, FreeFiveMegBuffers());
}

// Pages through all snapshots by moving the start index on by the number received: 0, 36, 72, then
// a last page of 28, which makes 100 in all.
TEST_F(SnapSearchRecorder, FacePagesSeeEachSnapshotOnce)
{
    const u32 dwHandle = Login();
    TNetFaceSnapCfg tCfg = ZeroCfg<TNetFaceSnapCfg>();
    tCfg.nNeedNum = NET_MAX_SEARCH_ITEM_NUM;
    std::set<std::string> setSeen;
    std::vector<u32> vPages;
    // Three pages are expected. The bound of five ends the loop even if bFinish never comes.
    for (int nPage = 0; nPage < 5; nPage++) {
        auto pList = Scribbled<TNetFaceSnapList>();
        ASSERT_EQ(NET_OK, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
        EXPECT_EQ(100u, pList->dwTotalNum);
        vPages.push_back(pList->dwItemNum);
        for (u32 i = 0; i < pList->dwItemNum; i++) {
            // insert reports false for a path already in the set, so overlapping pages fail here,
            // while the set's final size of 100 shows that no snapshot was skipped.
            EXPECT_TRUE(setSeen.insert(pList->atItem[i].szPicPath).second) << pList->atItem[i].szPicPath;
        }
        ASSERT_GT(pList->dwItemNum, 0u);
        EXPECT_STREQ(pList->atItem[pList->dwItemNum - 1].szTime, pList->szLastResultTime);
        // Looks at the first entry behind the filled ones, which must read 0 and no longer 0x5A. A
        // full page is left out, since the index would then be NET_MAX_SEARCH_ITEM_NUM.
        if (pList->dwItemNum < NET_MAX_SEARCH_ITEM_NUM) {
            EXPECT_EQ(0, pList->atItem[pList->dwItemNum].nChnId) << "cleared first";
        }
        if (nPage == 0) {
            // Snapshot 0: a man on channel 1, its picture sent to pubsec2 alone, the source picture to pubsec1
            // and ftp.
            const TNetFaceSnapItem &t = pList->atItem[0];
            EXPECT_EQ(1, t.nChnId);
            EXPECT_EQ(SEXTYPE_MALE, t.eSexType);
            EXPECT_EQ(20, t.nAge);
            EXPECT_STREQ("/aiu/snap/face/o000.jpg", t.szOrgPicUrl);
            EXPECT_EQ(0u, t.tUploadState.tPubSec1.bValid);
            EXPECT_EQ(1u, t.tUploadState.tPubSec2.bValid);
            EXPECT_EQ(static_cast<u32>(UPLOADSTATE_UPLOADED), t.tUploadState.tPubSec2.eUploadState);
            EXPECT_EQ(static_cast<u32>(UPLOADSTATE_UPLOADFAIL), t.tOrgPicUploadState.tFtp.eUploadState);
            EXPECT_EQ(0u, pList->atItem[1].tUploadState.tPubSec2.bValid);
            EXPECT_EQ(SEXTYPE_FEMALE, pList->atItem[1].eSexType);
        }
        tCfg.nStartIndex += static_cast<s32>(pList->dwItemNum);
        if (pList->bFinish) {
            break;
        }
    }
    EXPECT_EQ((std::vector<u32>{36, 36, 28}), vPages);
    EXPECT_EQ(100u, setSeen.size());
}

// Starting at 5 with 20 matches leaves 15, fewer than a full page, so bFinish is set and entry 15
// is the first unused one.
TEST_F(SnapSearchRecorder, PersonSearchSendsTheHeadOnly)
{
    const u32 dwHandle = Login();
    TNetPersonSnapCfg tCfg = ZeroCfg<TNetPersonSnapCfg>();
    tCfg.nChnNum = 1;
    tCfg.anChnId[0] = 2;
    tCfg.nStartIndex = 5;
    tCfg.nNeedNum = 100;  // the recorder answers 36 at most
    // Junk in the reserved bytes must not show in the request, whose outline ends with EndTime.
    memset(tCfg.abyReserved, 'x', sizeof(tCfg.abyReserved));
    auto pList = Scribbled<TNetPersonSnapList>();
    ASSERT_EQ(NET_OK, NET_PersonSnapSearch(dwHandle, tCfg, pList.get()));
    EXPECT_EQ("PersonSnapSearchReq(NvrChnIDs=2,StartIndex=5,NeedNum=100,StartTime=,EndTime=)",
              LoggedOutline(Only(kPersonSnap)));
    EXPECT_EQ(20u, pList->dwTotalNum);
    EXPECT_EQ(15u, pList->dwItemNum);
    EXPECT_EQ(1u, pList->bFinish);
    EXPECT_EQ(2, pList->atItem[0].nChnId);
    EXPECT_STREQ("/aiu/snap/person/p11.jpg", pList->atItem[0].szPicPath);
    EXPECT_EQ(0, pList->atItem[15].nChnId);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_PersonSnapSearch(dwHandle, tCfg, nullptr));
}

TEST_F(SnapSearchRecorder, CarSearchSendsSetConditionsAndReadsWholeSnapshots)
{
    const u32 dwHandle = Login();  // the suite's setting: texts converted to and from GBK
    TNetCarSnapCfg tCfg = ZeroCfg<TNetCarSnapCfg>();
    tCfg.nNeedNum = 10;
    tCfg.eVehicleType = VEHICLETYPE_SMALL;
    tCfg.ePlateColor = PLATECOLOR_BLUE;
    tCfg.eVehicleColor = static_cast<ENetVehicleColor>(3);  // no word: left out
    tCfg.eEventType = ILLPARKEVT_ALL;
    auto pList = Scribbled<TNetCarSnapList>();
    ASSERT_EQ(NET_OK, NET_CarSnapSearch(dwHandle, tCfg, pList.get()));
    EXPECT_EQ("CarSnapSearchReq(NvrChnIDs=,StartIndex=0,NeedNum=10,StartTime=,EndTime=,VehicleType=small,"
              "PlateColor=blue,EventType=all)",
              LoggedOutline(Only(kCarSnap)));
    ASSERT_EQ(2u, pList->dwItemNum);
    const TNetCarSnapItem &t = pList->atItem[0];
    // The plate comes byte for byte, the brand converted.
    EXPECT_STREQ("\xe4\xba\xac" "A12345", t.szCarNumber);
    EXPECT_EQ(Gbk("\xe5\xa4\xa7\xe4\xbc\x97"), t.szCarBrand);
    EXPECT_EQ(6000000001ull, t.qwFileId);
    EXPECT_EQ(VEHICLECOLOR_WHITE, t.eVehicleColor);
    EXPECT_EQ(ILLPARKEVT_PARK, t.eEventType);
    EXPECT_STREQ("Parked on the crossing", t.szEventDesc);
    EXPECT_EQ(88, t.nScore);
    EXPECT_EQ(1u, t.tUploadState.tPubSec2.bValid);
    EXPECT_EQ(0u, t.tUploadState.tPubSec1.bValid);
    EXPECT_EQ(1u, t.tOrgPicUploadState.tPad.bValid);
    EXPECT_EQ(static_cast<u32>(UPLOADSTATE_NOUPLOAD), t.tOrgPicUploadState.tPad.eUploadState);
    // This id is 2 to the power of 32, which would read as 0 if it passed through a 32-bit
    // variable.
    EXPECT_EQ(4294967296ull, pList->atItem[1].qwFileId);
    EXPECT_STREQ("2026-05-05T09:20:00", pList->szLastResultTime);

    // Texts go converted and only when set; a plate with a brand narrows to one car.
    tCfg = ZeroCfg<TNetCarSnapCfg>();
    tCfg.nNeedNum = 10;
    strcpy(tCfg.szCarNo, "SCN");
    strcpy(tCfg.szCarBrand, "Demo");
    tCfg.nChnNum = 1;
    tCfg.anChnId[0] = 2;
    tCfg.eEventType = ILLPARKEVT_TRAFFIC;
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CarSnapSearch(dwHandle, tCfg, pList.get()));
    EXPECT_EQ("CarSnapSearchReq(NvrChnIDs=2,StartIndex=0,NeedNum=10,StartTime=,EndTime=,CarNo=SCN,CarBrand=Demo,"
              "EventType=ill_traffic)",
              LoggedOutline(Only(kCarSnap)));
    ASSERT_EQ(1u, pList->dwItemNum);
    EXPECT_STREQ("SCN-0002", pList->atItem[0].szCarNumber);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CarSnapSearch(dwHandle, tCfg, nullptr));
}

// A face search with a picture needs two 5 MB buffers at once. With one free, the second
// allocation fails and gives ERR_NET_SEND_OUT_MEM; with none free, the first fails and gives
// ERR_NET_ALLOC_MEM_FAILED.
TEST_F(SnapSearchRecorder, PictureNeedsASecondFiveMegBuffer)
{
    const u32 dwHandle = Login();
    const std::vector<u8> vPic = Picture(1000);
    TNetFaceSnapCfg tCfg = ZeroCfg<TNetFaceSnapCfg>();
    tCfg.nNeedNum = 1;
    tCfg.pPicData = vPic.data();
    tCfg.nPicDataLen = 1000;
    auto pList = Scribbled<TNetFaceSnapList>();
    {
        CHeldBuffers cHeld(MEMMGR_5M_NUM - 1);
        // Fails if a buffer was already missing from the pool, in which case the counts below
        // would prove nothing.
        ASSERT_EQ(MEMMGR_5M_NUM - 1, static_cast<int>(cHeld.m_vBuf.size()));
        EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
        EXPECT_EQ(0x5A, reinterpret_cast<const u8 *>(pList.get())[0]) << "the record is untouched";
        // nPicDataLen stays 1000: the null pointer alone turns this into a search without a
        // picture.
        tCfg.pPicData = nullptr;
        EXPECT_EQ(NET_OK, NET_FaceSnapSearch(dwHandle, tCfg, pList.get())) << "one buffer is enough without";
        tCfg.pPicData = vPic.data();
    }
    {
        // The first holder has ended with its scope, so the pool is full again and all of its
        // buffers can be taken here.
        CHeldBuffers cHeld(MEMMGR_5M_NUM);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
    }
    EXPECT_EQ(1u, s_pRec->Requests(kFaceSnap).size()) << "only the search without a picture was sent";
    EXPECT_EQ(MEMMGR_5M_NUM, FreeFiveMegBuffers());
    // The same search that failed twice succeeds once the buffers are back.
    EXPECT_EQ(NET_OK, NET_FaceSnapSearch(dwHandle, tCfg, pList.get()));
}

TEST_F(SnapSearchRecorder, ThreeFaceSearchesWithPicturesAtOnce)
{
    const u32 dwHandle = Login();
    const std::vector<u8> vPic = Picture(NET_MAX_FACE_SNAP_PIC_LEN);
    TNetFaceSnapCfg tCfg = ZeroCfg<TNetFaceSnapCfg>();
    tCfg.nNeedNum = 36;
    tCfg.pPicData = vPic.data();
    tCfg.nPicDataLen = NET_MAX_FACE_SNAP_PIC_LEN;
    // Answers held back, so the searches overlap while they hold their buffers.
    ASSERT_NE(0, s_pRec->Misbehave(kFaceSnap, "delay", {{"delay_ms", 300}}));
    // Starts at a value that is none of the accepted results, so a thread that stored nothing
    // would be noticed.
    s32 anRet[3] = {-1, -1, -1};
    std::vector<std::unique_ptr<TNetFaceSnapList>> vList;
    std::vector<std::thread> vThreads;
    for (int i = 0; i < 3; i++) {
        // All lists exist before the first thread starts, because push_back may move the vector's
        // storage while a thread reads it.
        vList.push_back(Scribbled<TNetFaceSnapList>());
    }
    for (int i = 0; i < 3; i++) {
        // i is captured by value, since the loop changes it while the threads run. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go away. Each thread writes its own result and list, and tCfg is just read, so no lock
        // is needed.
        vThreads.emplace_back([&, i] { anRet[i] = NET_FaceSnapSearch(dwHandle, tCfg, vList[i].get()); });
    }
    for (std::thread &t : vThreads) {
        t.join();
    }
    int nOk = 0;
    for (int i = 0; i < 3; i++) {
        // How many searches get both buffers depends on timing, so either shortage code is
        // accepted beside success, and at least one search must succeed.
        EXPECT_TRUE(anRet[i] == NET_OK || anRet[i] == ERR_NET_ALLOC_MEM_FAILED || anRet[i] == ERR_NET_SEND_OUT_MEM)
            << anRet[i];
        if (anRet[i] == NET_OK) {
            nOk++;
            EXPECT_GT(vList[i]->dwItemNum, 0u);
        }
    }
    EXPECT_GE(nOk, 1);
    // A search that finds no buffer fails before it sends, so the recorder has seen exactly the
    // successful ones.
    EXPECT_EQ(static_cast<size_t>(nOk), s_pRec->Requests(kFaceSnap).size());
    EXPECT_EQ(MEMMGR_5M_NUM, FreeFiveMegBuffers()) << "the pool is whole afterwards";
}
