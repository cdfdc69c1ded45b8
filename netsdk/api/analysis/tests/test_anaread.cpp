// The analysis readers: word bits by substring and by comma piece, counted
// lists that claim only present entries, texts cut at character boundaries in
// both encodings, Base64 secrets, labels by index, upload states and the
// pages of failed member names.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/settings/netsdkglobal.h"
#include "netsdkctrlport.h"
#include "netsdkctrltask.h"
#include "netsdklogcapture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A parsed document that lives as long as the holder (rapidxml parses in place).
class CAnaDoc {
public:
    // The text is copied because in-place parsing writes into its buffer, and the nodes then point
    // into that copy. The pushed zero ends the text, since rapidxml finds the end of its input by
    // the terminator.
    explicit CAnaDoc(const std::string &strXml) : m_vText(strXml.begin(), strXml.end())
    {
        m_vText.push_back('\0');
        m_bOk = XmlSafeParse(&m_tDoc, m_vText.data()) != 0;
    }
    // A failed parse gives null rather than a half-built tree, so a reader under test may be
    // handed null here. The node stays valid only while the holder lives.
    const TXmlNode *Root() const { return m_bOk ? ApiFirstChild(&m_tDoc) : nullptr; }

private:
    std::vector<char> m_vText;
    TXmlDoc m_tDoc;
    bool m_bOk = false;
};

// Restores the encoding setting a test changed.
class CEncodingScope {
public:
    // Saves the global before overwriting it, and the destructor puts it back even when an ASSERT
    // leaves the test early. In the tables below 2 stands for UTF-8 and 1 for GBK.
    explicit CEncodingScope(int eEncode) : m_eSaved(g_eCharacterEncode) { g_eCharacterEncode = eEncode; }
    ~CEncodingScope() { g_eCharacterEncode = m_eSaved; }

private:
    int m_eSaved;
};

// Each word has a bit of its own, so results can be ORed. "person" is also the start of
// "person_snap": only matching whole pieces keeps bit 4 apart from bit 1.
const TApiWord kSearchWordsT[] = {{1, "person_snap"}, {2, "log_alarm"}, {4, "person"}, {8, "car_snap"}, {16, "car_alarm"}};
const CApiWords kSearchT(kSearchWordsT);

std::string Repeat(const std::string &str, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += str;
    }
    return s;
}

}  // namespace

TEST(AnaRead, WordBitsBySubstringAndByCommaPiece)
{
    EXPECT_EQ(12u, AnaSplitMask("person,car_snap", kSearchT));
    EXPECT_EQ(8u, AnaSplitMask("person ,car_snap", kSearchT));  // the blank belongs to the first piece
    EXPECT_EQ(0u, AnaSplitMask("", kSearchT));
    EXPECT_EQ(0u, AnaSplitMask(nullptr, kSearchT));
    // Empty pieces, between two commas or after the last one, add nothing. The result is 17,
    // without the 4 that a substring search would add for the "person" in "person_snap".
    EXPECT_EQ(16u | 1u, AnaSplitMask("car_alarm,,person_snap,", kSearchT));

    CAnaDoc tDoc("<R><Mode>ftp;xpubsec1y</Mode><Alg>face, person</Alg><Split>person ,car_snap</Split></R>");
    u32 dwBits = 0x80000000u;  // stale bits stay
    ASSERT_TRUE(AnaGetBits(tDoc.Root(), "Mode", kAnaUploadTypeWords, &dwBits));
    // AnaGetBits searches for words anywhere in the text, so "xpubsec1y" still counts as pubsec1
    // and the semicolon does not matter. Found bits are ORed onto what the caller left in the
    // variable, so callers start from 0.
    EXPECT_EQ(0x80000000u | UPLOADTYPE_PUBSEC1 | UPLOADTYPE_FTP, dwBits);
    u32 dwAlg = 0;
    ASSERT_TRUE(AnaGetBits(tDoc.Root(), "Alg", kAnaDetectAlgWords, &dwAlg));
    EXPECT_EQ(static_cast<u32>(ALGTYPE_FACE | ALGTYPE_PERSON), dwAlg);
    u32 dwSplit = 0;
    ASSERT_TRUE(AnaGetSplitBits(tDoc.Root(), "Split", kSearchT, &dwSplit));
    // Split matching is stricter: "person " with its blank is no word of the table, which leaves
    // only the 8 of car_snap.
    EXPECT_EQ(8u, dwSplit);
    // A missing element returns false and leaves the output alone, so a default set beforehand
    // survives.
    u32 dwUntouched = 5;
    EXPECT_FALSE(AnaGetBits(tDoc.Root(), "Missing", kSearchT, &dwUntouched));
    EXPECT_FALSE(AnaGetSplitBits(tDoc.Root(), "Missing", kSearchT, &dwUntouched));
    EXPECT_EQ(5u, dwUntouched);
}

TEST(AnaRead, CountedListsClaimOnlyEntriesThatAreThere)
{
    // llAnnounced is the count the answer claims, nEntries the elements really present and
    // dwCapacity the size of the caller's array. With 200 announced and room for 128, 128 are
    // read. With 3 announced and two present the read fails, yet the count stays 3; with none
    // present it succeeds with 0.
    struct {
        const char *pszName;
        long long llAnnounced;
        int nEntries;
        u32 dwCapacity;
        int nCount;
        bool bOk;
    } const atCases[] = {
        {"cut to the array", 200, 200, 128, 128, true},
        {"fewer entries than announced", 3, 2, 3, 3, false},
        {"no entry at all", 3, 0, 3, 0, true},
        {"negative count", -4, 2, 3, 0, true},
        {"zero count", 0, 2, 3, 0, true},
        {"more entries than announced", 1, 5, 3, 1, true},
    };
    for (const auto &c : atCases) {
        // Head stands before the first E. Reading starts at the node ApiChild finds, so elements
        // ahead of it are not counted as entries.
        std::string strXml = "<L num=\"x\"><Head/>";
        for (int i = 0; i < c.nEntries; i++) {
            // Names alternate between E and Other, and v holds the entry's position, so the
            // callback can tell whether siblings were skipped or taken out of order.
            strXml += i % 2 ? "<Other v=\"" + std::to_string(i) + "\"/>" : "<E v=\"" + std::to_string(i) + "\"/>";
        }
        CAnaDoc tDoc(strXml + "</L>");
        // Starting from -1 proves that a count of 0 was written by the reader.
        s32 nCount = -1;
        std::vector<int> vRead;
        const bool bOk = AnaReadCounted(ApiChild(tDoc.Root(), "E"), c.llAnnounced, c.dwCapacity, &nCount,
                                        [&](const TXmlNode *pt, u32 i) {
                                            vRead.push_back(atoi(ApiAttr(pt, "v")));
                                            return vRead.back() == static_cast<int>(i);  // siblings of any name
                                        });
        EXPECT_EQ(c.bOk, bOk) << c.pszName;
        EXPECT_EQ(c.nCount, nCount) << c.pszName;
        // In the failing case the count says 3 while the list holds two entries, so it is not
        // compared with the number read.
        if (c.bOk) {
            EXPECT_EQ(static_cast<size_t>(c.nCount), vRead.size()) << c.pszName;
        }
    }
    CAnaDoc tAttr("<L size=\"7\" num=\"2\"/>");
    // The first attribute is taken whatever its name: size gives 7 although num follows with 2. An
    // element without attributes returns false and keeps the earlier 7.
    s32 nFirst = 0;
    ASSERT_TRUE(AnaFirstAttrNum(tAttr.Root(), &nFirst));
    EXPECT_EQ(7, nFirst);
    CAnaDoc tBare("<L/>");
    EXPECT_FALSE(AnaFirstAttrNum(tBare.Root(), &nFirst));
    EXPECT_EQ(7, nFirst);
}

TEST(AnaRead, TextsAreNeverCutInsideACharacter)
{
    const std::string strZhong = "\xE4\xB8\xAD";  // U+4E2D in UTF-8; GBK D6 D0
    // nField includes the terminator. nPreCut limits the UTF-8 bytes before conversion, and
    // SIZE_MAX means no such limit. A limit of 6 on "a" plus three-byte characters keeps 1 + 3 = 4
    // bytes, as the next character would end at byte 7.
    struct {
        const char *pszName;
        int eEncode;
        std::string strText;
        size_t nField;
        size_t nPreCut;
        std::string strWant;
    } const atCases[] = {
        {"utf-8 kept, cut before the split character", 2, Repeat("\xC3\xA9", 10), 10, SIZE_MAX, Repeat("\xC3\xA9", 4)},
        {"utf-8 pre-cut at a boundary", 2, "a" + Repeat(strZhong, 3), 97, 6, "a" + strZhong},
        {"gbk whole, cut after a two-byte character", 1, "a" + Repeat(strZhong, 5), 10, SIZE_MAX,
         "a" + Repeat("\xD6\xD0", 4)},
        {"gbk, the last character does not fit", 1, "a" + Repeat(strZhong, 5), 9, SIZE_MAX,
         "a" + Repeat("\xD6\xD0", 3)},
        {"gbk after a 127-byte pre-cut", 1, Repeat(strZhong, 60), 97, 127, Repeat("\xD6\xD0", 42)},
        {"no conversion: kept as it came, cut at a boundary", 1, "ab\xF0\x9F\x98\x80" + Repeat(strZhong, 3), 8,
         SIZE_MAX, "ab\xF0\x9F\x98\x80"},
        {"empty", 1, "", 8, SIZE_MAX, ""},
    };
    // A GBK field of 10 holds "a" and four pairs, 9 bytes; a field of 9 holds only three pairs,
    // since a fourth would leave no room for the terminator. A pre-cut of 127 keeps 42 characters,
    // 126 bytes. The emoji has no GBK form, so that text stays UTF-8 and is cut after 6 bytes.
    for (const auto &c : atCases) {
        CEncodingScope tEncode(c.eEncode);
        CAnaDoc tDoc("<R><T>" + c.strText + "</T></R>");
        std::vector<char> vField(c.nField, 'Z');
        ASSERT_TRUE(ApiGetTextCut(tDoc.Root(), "T", vField.data(), vField.size(),
                                  CHARCONV_FAIL_KEEP, c.nPreCut)) << c.pszName;
        EXPECT_EQ(c.strWant, std::string(vField.data())) << c.pszName;
    }
    // An absent element returns false and does not even empty the field.
    char achKeep[4] = "old";
    CAnaDoc tDoc("<R/>");
    EXPECT_FALSE(ApiGetTextCut(tDoc.Root(), "T", achKeep, sizeof(achKeep), CHARCONV_FAIL_KEEP));
    EXPECT_STREQ("old", achKeep);
}

TEST(AnaRead, Base64SecretsBoundedByTheField)
{
    // nField counts the terminator: "secret" has 6 bytes and needs 7. A refused text leaves the
    // old value in place instead of a partial one. An empty element clears the field, while an
    // absent one succeeds and keeps it.
    struct {
        const char *pszName;
        const char *pszXml;
        size_t nField;
        bool bOk;
        const char *pszWant;
    } const atCases[] = {
        {"fits with its terminator", "<R><P>c2VjcmV0</P></R>", 7, true, "secret"},
        {"one byte short", "<R><P>c2VjcmV0</P></R>", 6, false, "old"},
        {"padding", "<R><P>YWI=</P></R>", 3, true, "ab"},
        {"no base64", "<R><P>c2V*cmV0</P></R>", 16, false, "old"},
        {"length not a multiple of four", "<R><P>c2VjcmV</P></R>", 16, false, "old"},
        {"padding inside the text", "<R><P>YQ==c2Vj</P></R>", 16, false, "old"},
        {"empty", "<R><P></P></R>", 16, true, ""},
        {"absent", "<R/>", 16, true, "old"},
    };
    for (const auto &c : atCases) {
        CAnaDoc tDoc(c.pszXml);
        std::vector<char> vField(c.nField, '\0');
        // The vector is zeroed and one byte is held back, so the old value is terminated in every
        // size; a field of 3 starts as "ol".
        strncpy(vField.data(), "old", c.nField - 1);
        EXPECT_EQ(c.bOk, AnaGetBase64(tDoc.Root(), "P", vField.data(), vField.size())) << c.pszName;
        EXPECT_STREQ(c.pszWant, vField.data()) << c.pszName;
    }
}

// Both error pages (import and batch-add) are read by one reader: capped at the record, a name cut before
// conversion; an entry without a name is emptied (batch-add) or left as it was (import).
template <class TPage>
void CheckErrNamePage(bool bEmptyWithoutName)
{
    CEncodingScope tEncode(2);
    // Entry 0 has an over-long name, entry 1 has none, and each later entry is named after its
    // position, so a shifted slot would show.
    std::string strXml = "<R><TotalNum>150</TotalNum><MemberInfoList num=\"150\">";
    strXml += "<MemberInfo><Name>" + Repeat("x", 200) + "</Name></MemberInfo><MemberInfo/>";
    for (int i = 2; i < 150; i++) {
        strXml += "<MemberInfo><Name>m" + std::to_string(i) + "</Name></MemberInfo>";
    }
    strXml += "</MemberInfoList></R>";
    CAnaDoc tDoc(strXml);
    // The Z bytes make a slot the reader never wrote distinguishable from one it emptied.
    std::vector<char> vPage(sizeof(TPage), 'Z');
    TPage *pt = reinterpret_cast<TPage *>(vPage.data());
    ASSERT_TRUE(AnaReadErrNamePage(tDoc.Root(), pt, bEmptyWithoutName));
    EXPECT_EQ(150u, pt->dwTotalNum);
    // Only the list is capped at 100; dwTotalNum keeps the 150 of the answer, so the two may
    // differ.
    ASSERT_EQ(100, pt->nNum);
    EXPECT_EQ(Repeat("x", 64), pt->aszName[0]);
    // An untouched slot has no terminator among its first 64 bytes, hence the bounded length
    // instead of a plain C string read.
    EXPECT_EQ(bEmptyWithoutName ? "" : std::string(64, 'Z'), std::string(pt->aszName[1], strnlen(pt->aszName[1], 64)));
    // The nameless entry still uses up slot 1, so position and slot stay equal to the end of the
    // page.
    EXPECT_STREQ("m99", pt->aszName[99]);
    // A total without a list is refused, even though TotalNum itself can be read.
    CAnaDoc tNoList("<R><TotalNum>3</TotalNum></R>");
    EXPECT_FALSE(AnaReadErrNamePage(tNoList.Root(), pt, bEmptyWithoutName));
}

TEST(AnaRead, FailedNamePagesOfImportAndBatchReadAlike)
{
    CheckErrNamePage<TNetCtrlLibImportErrInfo>(false);
    CheckErrNamePage<TNetCtrlLibBatchErrInfo>(true);
}

class AnaLabels : public NetSdkLogTest {
};

TEST_F(AnaLabels, LabelsGoToTheSlotOfTheirIndex)
{
    TNetLabelInfo atLabel[NET_MAX_LABEL_NUM];
    memset(atLabel, 0, sizeof(atLabel));
    // No entry below has index 2, so the reader has to switch this slot off by itself; otherwise a
    // label of an earlier read would stay enabled.
    atLabel[1].bEnable = 1;
    strcpy(atLabel[1].szLabelName, "stale");
    s32 nNum = 0;
    // Indexes are 1-based and come out of order: 3 goes to slot 2, and both entries with index 1
    // go to slot 0.
    CAnaDoc tDoc("<L num=\"3\"><LabelInfo><Index>3</Index><LabelName>c</LabelName><LabelContent>cc</LabelContent>"
                 "</LabelInfo><LabelInfo><Index>1</Index><LabelName>a</LabelName></LabelInfo>"
                 "<LabelInfo><Index>1</Index><LabelName>a2</LabelName><LabelContent>x</LabelContent></LabelInfo></L>");
    ASSERT_TRUE(AnaReadLabels(tDoc.Root(), atLabel, &nNum, "T"));
    EXPECT_EQ(3, nNum);
    EXPECT_EQ(1u, atLabel[0].bEnable);
    EXPECT_STREQ("a2", atLabel[0].szLabelName);  // the later entry of an index wins
    EXPECT_STREQ("x", atLabel[0].szLabelContent);
    EXPECT_EQ(0u, atLabel[1].bEnable);
    EXPECT_EQ(1u, atLabel[2].bEnable);
    EXPECT_STREQ("cc", atLabel[2].szLabelContent);

    ASSERT_TRUE(AnaReadLabels(nullptr, atLabel, &nNum, "T"));  // no list: no labels
    EXPECT_EQ(0u, atLabel[0].bEnable | atLabel[2].bEnable);

    // Index 4 lies past the last slot, and a missing Index is reported as 0. Both fail the read
    // and log the number, under the tag given as the last argument.
    for (const char *pszEntry : {"<LabelInfo><Index>4</Index></LabelInfo>", "<LabelInfo/>"}) {
        CAnaDoc tBad(std::string("<L>") + pszEntry + "</L>");
        CaptureStdout();
        EXPECT_FALSE(AnaReadLabels(tBad.Root(), atLabel, &nNum, "ParseXml-NET_X"));
        const std::string strLog = GetCapturedStdout();
        EXPECT_NE(std::string::npos,
                  strLog.find(std::string("[ParseXml-NET_X] custom label index error, nLabelIndex=") +
                              (strstr(pszEntry, "4") ? "4" : "0")))
            << strLog;
    }
}

TEST(AnaRead, UploadStatesByDestination)
{
    TNetUploadStateInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    // Stale state: the answer has no pubsec2, so the reader must clear this flag, while szPath is
    // not part of the answer and must survive.
    tInfo.tPubSec2.bValid = 1;
    strcpy(tInfo.szPath, "kept");
    // Destinations are matched by element name, not by order. An unknown word such as "sideways"
    // still marks the destination valid, with its state at 0.
    CAnaDoc tDoc("<S><pad>uploadfail</pad><pubsec1>uploaded</pubsec1><ftp>sideways</ftp></S>");
    ASSERT_TRUE(AnaReadUploadState(tDoc.Root(), &tInfo));
    EXPECT_EQ(1u, tInfo.tPubSec1.bValid);
    EXPECT_EQ(static_cast<u32>(UPLOADSTATE_UPLOADED), tInfo.tPubSec1.eUploadState);
    EXPECT_EQ(0u, tInfo.tPubSec2.bValid);
    EXPECT_EQ(1u, tInfo.tFtp.bValid);
    EXPECT_EQ(0u, tInfo.tFtp.eUploadState);
    EXPECT_EQ(1u, tInfo.tPad.bValid);
    EXPECT_EQ(static_cast<u32>(UPLOADSTATE_UPLOADFAIL), tInfo.tPad.eUploadState);
    EXPECT_STREQ("kept", tInfo.szPath);
    EXPECT_FALSE(AnaReadUploadState(nullptr, &tInfo));
}
