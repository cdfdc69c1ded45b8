// The snapshot searches on their own: the channel text at its 511-character
// limit, the picture's Base64 text, and a table of answers the paged walk must
// refuse or accept for each search, with what the entries read.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/analysis/snapsearchxml.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkcodec.h"
#include "netsdk.h"
#include "netsdklogcapture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string SnapRepeat(const std::string &str, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += str;
    }
    return s;
}

// nReturn is written as given and not derived from strEntries, which lets a row claim 2 and send
// 3. With bList false the entries are dropped together with the list element, so whatever was
// passed in strEntries does not appear.
std::string SnapPage(const char *pszRoot, const char *pszList, int nReturn, const std::string &strEntries,
                     bool bList = true)
{
    // Copied into strings because a literal and a plain char pointer cannot be joined with +.
    const std::string strRoot = pszRoot;
    const std::string strList = pszList;
    return "<" + strRoot + "><Finish>false</Finish><TotalNum>120</TotalNum><ReturnNum>" + std::to_string(nReturn) +
           "</ReturnNum>" + (bList ? "<" + strList + ">" + strEntries + "</" + strList + ">" : "") +
           "<LastResultTime>2026-05-03T11:00:00</LastResultTime></" + strRoot + ">";
}

// Small entries with just a few fields. The table only checks counting, so the fields left out
// also show that an entry does not need them to be accepted.
const char kFaceEntry[] = "<FacePicInfo><ChnId>3</ChnId><Time>t</Time></FacePicInfo>";
const char kPersonEntry[] = "<PersonPicInfo><ChnId>1</ChnId><PicPath>/p.jpg</PicPath></PersonPicInfo>";
const char kCarEntry[] = "<CarPicInfo><ChnId>2</ChnId><CarNumber>N</CarNumber></CarPicInfo>";

enum ESnapKind { SNAP_FACE, SNAP_PERSON, SNAP_CAR };

// One answer through the parser of its kind: the result and dwItemNum.
std::pair<int, u32> ParseSnap(ESnapKind eKind, std::string strText)
{
    switch (eKind) {
    case SNAP_FACE: {
        std::unique_ptr<TNetFaceSnapList> p(new TNetFaceSnapList);
        const int n = ParseXmlFaceSnapSearch(&strText[0], p.get());
        return {n, p->dwItemNum};
    }
    case SNAP_PERSON: {
        std::unique_ptr<TNetPersonSnapList> p(new TNetPersonSnapList);
        const int n = ParseXmlPersonSnapSearch(&strText[0], p.get());
        return {n, p->dwItemNum};
    }
    // Stands for SNAP_CAR and gives every path a return. A kind added to the enum needs a case of
    // its own, or its text would go to the car parser.
    default: {
        std::unique_ptr<TNetCarSnapList> p(new TNetCarSnapList);
        const int n = ParseXmlCarSnapSearch(&strText[0], p.get());
        return {n, p->dwItemNum};
    }
    }
}

// Ties the root and list names of one search together, as do the two helpers after it. Handing the
// result to another kind's parser gives the wrong-root case.
std::string Face(int nReturn, const std::string &strEntries, bool bList = true)
{
    return SnapPage("FaceSnapSearchResp", "FacePicInfoList", nReturn, strEntries, bList);
}
std::string Person(int nReturn, const std::string &strEntries, bool bList = true)
{
    return SnapPage("PersonSnapSearchResp", "PersonPicInfoList", nReturn, strEntries, bList);
}
std::string Car(int nReturn, const std::string &strEntries, bool bList = true)
{
    return SnapPage("CarSnapSearchResp", "CarPicInfoList", nReturn, strEntries, bList);
}

// The text of one element of a built request.
std::string ElementText(const std::string &strReq, const std::string &strName)
{
    if (strReq.find("<" + strName + "/>") != std::string::npos) {
        return "";
    }
    // Matches the bare tag only; an element with attributes would be reported as absent. With
    // several of the same name the first one is read.
    const size_t nStart = strReq.find("<" + strName + ">");
    if (nStart == std::string::npos) {
        return "<none>";
    }
    // The 2 stands for the angle brackets: NvrChnIDs has 9 characters, so its text starts 11 past
    // the tag's beginning.
    const size_t nFrom = nStart + strName.size() + 2;
    return strReq.substr(nFrom, strReq.find("</" + strName + ">") - nFrom);
}

// The encoding setting for one scope.
struct CSnapEncoding {
    // The old setting is saved in the initialiser, before the body replaces it. The destructor
    // restores it on every way out of the test, a failed ASSERT included.
    explicit CSnapEncoding(int eEncode) : m_eSaved(g_eCharacterEncode) { g_eCharacterEncode = eEncode; }
    ~CSnapEncoding() { g_eCharacterEncode = m_eSaved; }
    int m_eSaved;
};

// A built request without the printer's line breaks and indentation.
std::string Compact(const char *psz)
{
    std::string s;
    for (; *psz != '\0'; psz++) {
        if (*psz != '\n' && *psz != '\t') {
            s += *psz;
        }
    }
    return s;
}

// A suite separate from SnapSearchEntries and SnapSearchRequest, since GoogleTest refuses to mix
// TEST and TEST_F under one name.
class SnapSearchParse : public NetSdkLogTest {};

}  // namespace

// Three refusals are told apart by their log lines: a ReturnNum above 36, a 37th entry while
// ReturnNum is within bounds, and a number of entries that differs from ReturnNum. A missing list
// is refused even when ReturnNum is 0, but a list that is there and empty is accepted.
TEST_F(SnapSearchParse, PagedAnswerTable)
{
    struct {
        const char *pszName;
        ESnapKind eKind;
        std::string strXml;
        int nRet;
        // A refused count stays in the record: ReturnNum 37 leaves 37, one more than atItem can
        // hold, so after a failure it must not be used to walk the array. An accepted empty list
        // resets the claim to 0, as with ReturnNum 7 and no entries.
        u32 dwItemNum;
        // Left at nullptr where the row makes no statement about the log; output is then neither
        // required nor forbidden.
        const char *pszLog;
    } const atCases[] = {
        {"face 36 of 36", SNAP_FACE, Face(36, SnapRepeat(kFaceEntry, 36)), 1, 36, nullptr},
        {"face ReturnNum 37", SNAP_FACE, Face(37, kFaceEntry), 0, 37,
         "[ParseXml-NET_FaceSnapSearch] cgi data error, dwItemNum=37\n"},
        {"face 37th entry", SNAP_FACE, Face(36, SnapRepeat(kFaceEntry, 37)), 0, 36,
         "[ParseXml-NET_FaceSnapSearch] cgi data error.\n"},
        {"face 3 entries, ReturnNum 2", SNAP_FACE, Face(2, SnapRepeat(kFaceEntry, 3)), 0, 2,
         "[ParseXml-NET_FaceSnapSearch] cgi data error, nIndex=3, dwPersonItemNum=2\n"},
        {"face no entries: none claimed", SNAP_FACE, Face(7, ""), 1, 0, nullptr},
        {"face no list", SNAP_FACE, Face(1, kFaceEntry, false), 0, 1, nullptr},
        {"face wrong root", SNAP_FACE, Person(1, kFaceEntry), 0, 0, nullptr},
        {"person 2 of 2", SNAP_PERSON, Person(2, SnapRepeat(kPersonEntry, 2)), 1, 2, nullptr},
        {"person ReturnNum 37", SNAP_PERSON, Person(37, ""), 0, 37,
         "[ParseXml-NET_PersonSnapSearch] cgi data error, dwItemNum=37\n"},
        {"person 37th entry", SNAP_PERSON, Person(36, SnapRepeat(kPersonEntry, 37)), 0, 36,
         "[ParseXml-NET_PersonSnapSearch] cgi data error.\n"},
        {"person 1 entry, ReturnNum 2", SNAP_PERSON, Person(2, kPersonEntry), 0, 2,
         "[ParseXml-NET_PersonSnapSearch] cgi data error, nIndex=1, dwPersonItemNum=2\n"},
        {"person no list", SNAP_PERSON, Person(0, "", false), 0, 0, nullptr},
        {"car 36 of 36", SNAP_CAR, Car(36, SnapRepeat(kCarEntry, 36)), 1, 36, nullptr},
        {"car ReturnNum 37", SNAP_CAR, Car(37, kCarEntry), 0, 37,
         "[ParseXml-NET_CarSnapSearch] cgi data error, dwItemNum=37\n"},
        {"car 37th entry", SNAP_CAR, Car(36, SnapRepeat(kCarEntry, 37)), 0, 36,
         "[ParseXml-NET_CarSnapSearch] cgi data error.\n"},
        {"car 3 entries, ReturnNum 2", SNAP_CAR, Car(2, SnapRepeat(kCarEntry, 3)), 0, 2,
         "[ParseXml-NET_CarSnapSearch] cgi data error, nIndex=3, dwPersonItemNum=2\n"},
        // Entries start at the first CarPicInfo; what follows it counts whatever its name.
        {"car skips what comes before", SNAP_CAR, Car(2, "<Note/><X/>" + std::string(kCarEntry) + "<Other/>"), 1, 2,
         nullptr},
        {"car without CarPicInfo: none", SNAP_CAR, Car(3, "<Other/><Other/>"), 1, 0, nullptr},
        {"car no list", SNAP_CAR, Car(1, "", false), 0, 1, nullptr},
    };
    for (const auto &c : atCases) {
        CaptureStdout();
        // Runs between opening and closing the capture, with the result kept for later. Checking
        // it right here would send a failure message into the captured text.
        const std::pair<int, u32> tGot = ParseSnap(c.eKind, c.strXml);
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(c.nRet, tGot.first) << c.pszName;
        EXPECT_EQ(c.dwItemNum, tGot.second) << c.pszName;
        if (c.pszLog != nullptr) {
            EXPECT_NE(std::string::npos, strLog.find(c.pszLog)) << c.pszName << ": " << strLog;
        }
    }
}

TEST(SnapSearchEntries, FaceFieldsAndUploadSlots)
{
    // Three entries: a full one, one whose only field has the wrong case, and an empty one, which
    // is still a valid entry and counts towards ReturnNum.
    std::string strText = Face(
        3, "<FacePicInfo><ChnId>4</ChnId><Time>2026-05-03T11:00:07</Time><Age>31</Age><SexType>female</SexType>"
           "<PicPath>/f.jpg</PicPath><Score>77</Score><OrgPicUrl>/o.jpg</OrgPicUrl>"
           "<UploadState><pubsec2>uploaded</pubsec2></UploadState>"
           "<OrgPicUploadState><pubsec2>sent</pubsec2><pad>uploadfail</pad></OrgPicUploadState></FacePicInfo>"
           "<FacePicInfo><SexType>Female</SexType></FacePicInfo><FacePicInfo/>");
    std::unique_ptr<TNetFaceSnapList> p(new TNetFaceSnapList);
    // Every byte is made non-zero first, so each 0 expected below has to come from the parser and
    // not from fresh memory.
    memset(static_cast<void *>(p.get()), 0x5A, sizeof(*p));
    ASSERT_EQ(1, ParseXmlFaceSnapSearch(&strText[0], p.get()));
    EXPECT_EQ(0u, p->bFinish);
    EXPECT_EQ(120u, p->dwTotalNum);
    EXPECT_EQ(3u, p->dwItemNum);
    EXPECT_STREQ("2026-05-03T11:00:00", p->szLastResultTime);
    const TNetFaceSnapItem &t = p->atItem[0];
    EXPECT_EQ(4, t.nChnId);
    EXPECT_STREQ("2026-05-03T11:00:07", t.szTime);
    EXPECT_EQ(31, t.nAge);
    EXPECT_EQ(SEXTYPE_FEMALE, t.eSexType);
    EXPECT_STREQ("/f.jpg", t.szPicPath);
    EXPECT_STREQ("/o.jpg", t.szOrgPicUrl);
    EXPECT_EQ(77, t.nScore);
    // pubsec2 alone: slot 1 = (1, uploaded), the others (0, 0); an unknown word keeps its slot valid with 0.
    const TNetUploadState *atSnap = &t.tUploadState.tPubSec1;
    const TNetUploadState *atOrg = &t.tOrgPicUploadState.tPubSec1;
    // Each pair is bValid and eUploadState. The word uploaded gives 3 and uploadfail gives 4.
    const u32 adwSnap[4][2] = {{0, 0}, {1, 3}, {0, 0}, {0, 0}};
    // The word sent is not known, so slot 1 becomes (1, 0): named in the answer, but without a
    // state. The pad slot next to it is still read as (1, 4), so one unknown word does not stop
    // the others.
    const u32 adwOrg[4][2] = {{0, 0}, {1, 0}, {0, 0}, {1, 4}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(adwSnap[i][0], atSnap[i].bValid) << i;
        EXPECT_EQ(adwSnap[i][1], atSnap[i].eUploadState) << i;
        EXPECT_EQ(adwOrg[i][0], atOrg[i].bValid) << i;
        EXPECT_EQ(adwOrg[i][1], atOrg[i].eUploadState) << i;
    }
    EXPECT_EQ('\0', t.tUploadState.szPath[0]);
    // Words are compared in full and by case; a missing SexType leaves 0.
    EXPECT_EQ(0, static_cast<int>(p->atItem[1].eSexType));
    EXPECT_EQ(0, static_cast<int>(p->atItem[2].eSexType));
    EXPECT_EQ(0u, p->atItem[2].tUploadState.tPubSec2.bValid);
    // Past the entries the record is cleared.
    EXPECT_EQ(0, p->atItem[3].nChnId);
    // Index 35 is the last of the 36 slots, so the clearing reaches the end of the array.
    EXPECT_EQ(0, p->atItem[35].nScore);
}

TEST(SnapSearchEntries, CarFieldsFileIdAndTextLimits)
{
    // The lengths expected below are UTF-8 byte counts, so the setting is fixed here instead of
    // being taken from whatever ran before.
    const CSnapEncoding cUtf8(CHARACTER_ENCODE_UTF8);
    const std::string strDesc = SnapRepeat("\xe4\xb8\xad", 140);  // 420 bytes of three-byte characters
    const std::string strBrand = SnapRepeat("\xc3\xa9", 30);      // 60 bytes
    // The two file ids probe the width of the conversion: the first is the largest unsigned 64-bit
    // number, which a signed read could not hold, and the second is 2 to the power 32, which a
    // 32-bit read would turn into 0.
    std::string strText = Car(
        2, "<CarPicInfo><ChnId>2</ChnId><Time>t2</Time><CarNumber>\xe4\xba\xac" "A12345</CarNumber>"
           "<VehicleType>large</VehicleType><PlateColor>all</PlateColor><VehicleColor>brown</VehicleColor>"
           "<CarBrand>" + strBrand + "</CarBrand><Score>66</Score><PicPath>/c.jpg</PicPath><OrgPicUrl>/co.jpg"
           "</OrgPicUrl><EventType>ill_combination</EventType><EventDesc>" + strDesc + "</EventDesc>"
           "<FileId>18446744073709551615</FileId><UploadState><ftp>uploading</ftp></UploadState></CarPicInfo>"
           "<CarPicInfo><FileId>4294967296</FileId><VehicleType>3</VehicleType></CarPicInfo>");
    std::unique_ptr<TNetCarSnapList> p(new TNetCarSnapList);
    ASSERT_EQ(1, ParseXmlCarSnapSearch(&strText[0], p.get()));
    const TNetCarSnapItem &t = p->atItem[0];
    EXPECT_EQ(2, t.nChnId);
    EXPECT_STREQ("\xe4\xba\xac" "A12345", t.szCarNumber);
    EXPECT_EQ(VEHICLETYPE_LARGE, t.eVehicleType);
    EXPECT_EQ(PLATECOLOR_ALL, t.ePlateColor);
    EXPECT_EQ(VEHICLECOLOR_BROWN, t.eVehicleColor);
    EXPECT_EQ(ILLPARKEVT_COMBINATION, t.eEventType);
    EXPECT_EQ(66, t.nScore);
    EXPECT_STREQ("/co.jpg", t.szOrgPicUrl);
    EXPECT_EQ(18446744073709551615ull, t.qwFileId);
    EXPECT_EQ(1u, t.tUploadState.tFtp.bValid);
    // The entry has no OrgPicUploadState, and that group must read as not valid instead of
    // repeating the ftp slot of the snapshot's own group.
    EXPECT_EQ(0u, t.tOrgPicUploadState.tFtp.bValid);
    // 384 bytes taken, never a character cut: 128 whole characters; the brand fills 48 bytes, 24 characters.
    EXPECT_EQ(384u, strlen(t.szEventDesc));
    EXPECT_EQ(48u, strlen(t.szCarBrand));
    EXPECT_EQ(4294967296ull, p->atItem[1].qwFileId);
    // The parser looks for a word, so the digit 3 is not taken as an enum value and the type stays
    // 0.
    EXPECT_EQ(0, static_cast<int>(p->atItem[1].eVehicleType));
}

TEST(SnapSearchRequest, ChannelsPictureAndConditions)
{
    ASSERT_TRUE(CMemMgr::GetInstance()->Init());  // the picture's text takes a pool buffer
    std::unique_ptr<TNetFaceSnapCfg> pFace(new TNetFaceSnapCfg);
    // Clears the picture pointer, its length and every condition, so the request contains only
    // what the test sets afterwards.
    memset(pFace.get(), 0, sizeof(*pFace));
    // More channels than the text can take. The builder is expected to stop at a whole number and
    // still return 1, so the surplus channels are dropped without an error.
    pFace->nChnNum = 128;
    for (int i = 0; i < NET_MAX_SEARCH_CHN_NUM; i++) {
        pFace->anChnId[i] = 1000 + i;  // five characters each with the comma
    }
    std::vector<char> vBuf(MEMTYPE_5M);
    ASSERT_EQ(1, BuildXmlFaceSnapSearch("<authenticationinfo/>", vBuf.data(), MEMTYPE_5M, pFace.get()));
    std::string strReq = Compact(vBuf.data());
    // 4 + 101 * 5 = 509 characters; one more number would make 514.
    EXPECT_EQ(509u, ElementText(strReq, "NvrChnIDs").size());
    // 504 is 509 less the five characters of the last piece. It ends in 1101, the 102nd number
    // counting from 1000, so no number is cut in half.
    EXPECT_EQ(",1101", ElementText(strReq, "NvrChnIDs").substr(504));
    // nSimilar is 0 here, and a 0 leaves the element out; the later request with 70 has it.
    EXPECT_EQ("<none>", ElementText(strReq, "Similar"));

    // A set pointer without a length sends no picture.
    const u8 abyPic[] = {0xFF, 0xD8, 0x00, 0x3C, 0x3E, 0x26, 0x7F};
    pFace->nChnNum = 0;
    // The configuration only points at the array, so abyPic has to outlive each build that
    // follows.
    pFace->pPicData = abyPic;
    ASSERT_EQ(1, BuildXmlFaceSnapSearch("<authenticationinfo/>", vBuf.data(), MEMTYPE_5M, pFace.get()));
    strReq = Compact(vBuf.data());
    // With no channels the element is still sent, but empty, unlike PicData, which disappears.
    EXPECT_EQ("", ElementText(strReq, "NvrChnIDs"));
    EXPECT_EQ("<none>", ElementText(strReq, "PicData"));

    pFace->nPicDataLen = sizeof(abyPic);
    pFace->nSimilar = 70;
    ASSERT_EQ(1, BuildXmlFaceSnapSearch("<authenticationinfo/>", vBuf.data(), MEMTYPE_5M, pFace.get()));
    strReq = Compact(vBuf.data());
    // The match runs from EndTime to the closing tag, so it fixes the order and rules out extra
    // elements in between. PicDataLen is the raw length 7, not the 12 characters of the text.
    EXPECT_NE(std::string::npos,
              strReq.find("<EndTime/><Similar>70</Similar><PicData>/9gAPD4mfw==</PicData><PicDataLen>7"
                          "</PicDataLen></FaceSnapSearchReq>"))
        << strReq;
    // One byte over the limit makes the build fail. The array behind the pointer has just seven
    // bytes, so the length must be refused before any of the picture is read.
    pFace->nPicDataLen = NET_MAX_FACE_SNAP_PIC_LEN + 1;
    EXPECT_EQ(0, BuildXmlFaceSnapSearch("<authenticationinfo/>", vBuf.data(), MEMTYPE_5M, pFace.get()));

    // Car conditions: texts when set, kinds and colours when they have a word (3 has none).
    std::unique_ptr<TNetCarSnapCfg> pCar(new TNetCarSnapCfg);
    memset(pCar.get(), 0, sizeof(*pCar));
    strcpy(pCar->szCarBrand, "Demo");
    // The cast brings in a value without a word. It must leave no trace: in the expected text
    // PlateColor follows EndTime directly.
    pCar->eVehicleType = static_cast<ENetVehicleType>(3);
    pCar->ePlateColor = PLATECOLOR_ALL;
    pCar->eEventType = ILLPARKEVT_TRAFFIC;
    // Passes a smaller capacity than the buffer has, as no picture is involved. The buffer still
    // holds the last face request; Compact stops at the first null, so only the new text is
    // compared.
    ASSERT_EQ(1, BuildXmlCarSnapSearch("<authenticationinfo/>", vBuf.data(), MEMTYPE_40K, pCar.get()));
    strReq = Compact(vBuf.data());
    EXPECT_NE(std::string::npos, strReq.find("<EndTime/><PlateColor>all</PlateColor><CarBrand>Demo"
                                             "</CarBrand><EventType>ill_traffic</EventType></CarSnapSearchReq>"))
        << strReq;
}
