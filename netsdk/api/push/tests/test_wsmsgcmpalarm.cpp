// Comparison alarms: which list decides the fields, the library member with
// its labels, the vehicle records, the text tables and converted texts.
#include <stddef.h>

#include <gmock/gmock.h>

#include "wsmsgtestutil.h"

using namespace wsmsgtest;
using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Builds comparison-alarm documents from nested element helpers, feeds them to Parse and checks
// the return value and the item that Body reads out of the parsed message. The helpers supply
// complete member, vehicle and label elements, so a case varies just the list around them or a
// single text. Results live in the fixture's current message, which is why the cases call Body
// again after another Parse. Failure cases also inspect that message, because pictures attached
// before the error must still be reachable.
class WsMsgCmpAlarmTest : public WsMsgTest {};

// Channel 9, the alarm time and the png format are fixed here. strCmpInfo is placed after them as
// siblings, so a caller can pass several lists, or a SmallFile plus a list, by joining strings.
std::string CmpDoc(const std::string &strType, const std::string &strCmpInfo)
{
    return AisDoc(strType, Elem("CmpInfo", Elem("ChnID", "9") + Elem("AlarmTime", "2024-01-02T03:04:05") +
                                              Elem("PicFormat", "png") + strCmpInfo));
}

// The content is derived from the name, so Label("2", "vip") carries "vip-c" and a mix-up of the
// two fields shows. The index is text, which lets the error cases pass "0", "4" or "-1".
std::string Label(const std::string &strIndex, const std::string &strName)
{
    return Elem("Label", Elem("Index", strIndex) + Elem("LabelName", strName) + Elem("LabelContent", strName + "-c"));
}

// strLabels goes inside UsrDefineLabelList, which is present even when the argument is empty. The
// tag Opertor must keep this spelling, since the value expected in szOperator comes from it.
std::string FaceMember(const std::string &strLabels = "")
{
    return Elem("FaceLibMemberInfo",
                Elem("Name", "Lee") + Elem("SexType", "female") + Elem("IDType", "passport") +
                    Elem("IdNumber", "E1234567") +
                    Elem("BirthDate", Elem("Year", "1990") + Elem("Month", "12") + Elem("Day", "31")) +
                    Elem("Address", "Road 1") + Elem("PhoneCode", "5550100") +
                    Elem("UsrDefineLabelList", strLabels) + Elem("Opertor", "admin") +
                    Elem("AddTime", "2023-11-11T11:11:11"));
}

// The plate color is a parameter so that VehicleRecords can send "all", whose value does not
// follow the doubling of the other colors.
std::string CarSnap(const std::string &strNumber, const std::string &strPlateColor = "blue")
{
    return Elem("CarSnapInfo", Elem("ChnId", "2") + Elem("Time", "2024-02-03T04:05:06") +
                                   Elem("CarNumber", strNumber) + Elem("VehicleType", "large") +
                                   Elem("PlateColor", strPlateColor) + Elem("VehicleColor", "red") +
                                   Elem("CarBrand", "Brand") + Elem("Score", "93") + Elem("PicPath", "/car.jpg") +
                                   Elem("OrgPicUrl", "http://127.0.0.1/o.jpg"));
}

// The values differ from those of CarSnap (mini against large, brown against red, Make against
// Brand), so a field stored in the wrong vehicle record makes a check fail.
std::string CarMember(const std::string &strLabels = "")
{
    return Elem("CarLibMemberInfo", Elem("CarNo", "B-77") + Elem("VehicleType", "mini") +
                                        Elem("PlateColor", "yellow_green") + Elem("VehicleColor", "brown") +
                                        Elem("CarBrand", "Make") + Elem("CarContact", "Kim") +
                                        Elem("CarPhone", "5550199") + Elem("CarNote", "note") +
                                        Elem("UsrDefineLabelList", strLabels) + Elem("Opertor", "op") +
                                        Elem("AddTime", "2022-02-02T02:02:02"));
}

}  // namespace

TEST_F(WsMsgCmpAlarmTest, FaceBlackListAlarm)
{
    // Both pictures carry the same bytes, so the two paths are what tells the snapshot from the
    // library picture.
    ASSERT_EQ(Parse(CmpDoc("blacklist",
                           Elem("SmallFile", Elem("Path", "/snap.jpg") + Elem("Data", PictureB64())) +
                               Elem("BlackList", Elem("Similarity", "87") + FaceMember(Label("2", "vip")) +
                                                     Elem("CtrlLibMemPic", Elem("Path", "/lib.jpg") +
                                                                               Elem("Data", PictureB64()))))),
              1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_CMP_ALARM);
    EXPECT_EQ(m_tMsg.dwTodayNum, 0u);
    const TNetCmpAlarmItem &t = Body<TNetCmpAlarmItem>();
    EXPECT_EQ(Val(t.nChnId), 9);
    EXPECT_STREQ(t.szAlarmTime, "2024-01-02T03:04:05");
    EXPECT_EQ(Val(t.ePicFormat), PIC_FORMAT_PNG);
    EXPECT_EQ(Val(t.eAlarmType), ALARM_TYPE_FACE);
    EXPECT_EQ(Val(t.eLogAlarmType), LOG_ALARM_TYPE_BLACKLIST);
    EXPECT_EQ(Val(t.nSimilarity), 87);
    // One label was sent, yet the count is 3: it gives the number of label slots, not of labels
    // received. Code that walks the labels has to look at bEnable.
    EXPECT_EQ(Val(t.nLabelNum), 3);
    EXPECT_STREQ(t.szName, "Lee");
    EXPECT_EQ(Val(t.eSexType), SEX_TYPE_FEMALE);
    EXPECT_EQ(Val(t.eIdType), ID_TYPE_PASSPORT);
    EXPECT_STREQ(t.szIdNumber, "E1234567");
    EXPECT_EQ(Val(t.nBirthYear), 1990);
    EXPECT_EQ(Val(t.nBirthMonth), 12);
    EXPECT_EQ(Val(t.nBirthDay), 31);
    EXPECT_STREQ(t.szAddress, "Road 1");
    EXPECT_STREQ(t.szPhoneCode, "5550100");
    // Label indexes count from 1, so index 2 lands in atLabel[1].
    EXPECT_EQ(Val(t.atLabel[1].bEnable), 1u);
    EXPECT_STREQ(t.atLabel[1].szLabelName, "vip");
    EXPECT_STREQ(t.atLabel[1].szLabelContent, "vip-c");
    EXPECT_STREQ(t.szOperator, "admin");
    EXPECT_STREQ(t.szAddTime, "2023-11-11T11:11:11");
    EXPECT_STREQ(t.szSmallPicPath, "/snap.jpg");
    EXPECT_STREQ(t.szLibPicPath, "/lib.jpg");
    EXPECT_EQ(Bytes(t.pSmallPicData, t.nSmallPicLen), Picture());
    EXPECT_EQ(Bytes(t.pLibPicData, t.nLibPicLen), Picture());
    // A face list leaves the vehicle record empty.
    EXPECT_EQ(Val(t.tCarSnapInfo.szCarNumber[0]), '\0');
}

// Which list elements are present decides the alarm and log types and what is read.
TEST_F(WsMsgCmpAlarmTest, ListChoices)
{
    // The last three columns show which elements were read: szName comes from the face member,
    // szCarNumber from the vehicle snapshot and szCarNo from the vehicle library member. An empty
    // string means that the element was absent or skipped.
    const struct {
        const char *szWhat;
        std::string strCmpInfo;
        EAlarmType eAlarm;
        ELogAlarmType eLog;
        // The face slot count is 3 as soon as a BlackList or WhiteLog is handled, even one without
        // a member. It stays 0 for a lone WhiteList, whose member is not read, and for rows with
        // vehicle lists alone.
        int32_t nLabelNum;
        const char *szName;
        const char *szCarNumber;
        const char *szCarNo;
    } atRow[] = {
        {"white log", Elem("WhiteLog", Elem("Similarity", "50") + FaceMember()), ALARM_TYPE_FACE,
         LOG_ALARM_TYPE_WHITELOG, 3, "Lee", "", ""},
        {"white list only: empty member", Elem("WhiteList", Elem("Similarity", "50") + FaceMember()),
         ALARM_TYPE_FACE, LOG_ALARM_TYPE_WHITELIST, 0, "", "", ""},
        {"black list before white list", Elem("WhiteList", "") + Elem("BlackList", FaceMember()), ALARM_TYPE_FACE,
         LOG_ALARM_TYPE_BLACKLIST, 3, "Lee", "", ""},
        {"black list without member", Elem("BlackList", Elem("Similarity", "1")), ALARM_TYPE_FACE,
         LOG_ALARM_TYPE_BLACKLIST, 3, "", "", ""},
        {"vehicle black list", Elem("CarBlackList", CarMember() + CarSnap("S-1")), ALARM_TYPE_CAR,
         LOG_ALARM_TYPE_BLACKLIST, 0, "", "S-1", "B-77"},
        {"vehicle white log", Elem("CarWhiteLog", CarSnap("S-2")), ALARM_TYPE_CAR, LOG_ALARM_TYPE_WHITELOG, 0, "",
         "S-2", ""},
        {"vehicle white list", Elem("CarWhiteList", CarSnap("S-3") + CarMember()), ALARM_TYPE_CAR,
         LOG_ALARM_TYPE_WHITELIST, 0, "", "S-3", ""},
        {"vehicle black list then white list",
         Elem("CarBlackList", CarMember() + CarSnap("S-1")) + Elem("CarWhiteList", CarSnap("S-3")), ALARM_TYPE_CAR,
         LOG_ALARM_TYPE_WHITELIST, 0, "", "S-3", "B-77"},
        {"face list and vehicle list: vehicle decides the types",
         Elem("BlackList", FaceMember()) + Elem("CarWhiteLog", CarSnap("S-4")), ALARM_TYPE_CAR,
         LOG_ALARM_TYPE_WHITELOG, 3, "Lee", "S-4", ""},
        {"no list", "", ALARM_TYPE_NONE, LOG_ALARM_TYPE_NONE, 0, "", "", ""},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        // The message type is "whitelist" for all rows, vehicle rows included, so the differing
        // alarm and log types can come from nothing but the list elements.
        ASSERT_EQ(Parse(CmpDoc("whitelist", r.strCmpInfo)), 1);
        const TNetCmpAlarmItem &t = Body<TNetCmpAlarmItem>();
        EXPECT_EQ(Val(t.eAlarmType), r.eAlarm);
        // With both vehicle lists present the white list is applied last: the log type becomes
        // white list although the black list was handled too.
        EXPECT_EQ(Val(t.eLogAlarmType), r.eLog);
        EXPECT_EQ(Val(t.nLabelNum), r.nLabelNum);
        EXPECT_STREQ(t.szName, r.szName);
        // In the row with two vehicle lists, S-3 from the white list replaces S-1 from the black
        // list.
        EXPECT_STREQ(t.tCarSnapInfo.szCarNumber, r.szCarNumber);
        // CarWhiteList does not read its library member, so that row expects an empty number. For
        // the same reason B-77 from a preceding CarBlackList survives when a white list follows.
        EXPECT_STREQ(t.tCarLibMemberInfo.szCarNo, r.szCarNo);
    }
    // A document with no CmpInfo at all is still a valid comparison alarm; it just has no alarm
    // type. Detection messages differ here, as they fail without their DetectInfo.
    ASSERT_EQ(Parse(AisDoc("car_blacklist", "")), 1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_CMP_ALARM);
    EXPECT_EQ(Val(Body<TNetCmpAlarmItem>().eAlarmType), ALARM_TYPE_NONE);
}

TEST_F(WsMsgCmpAlarmTest, VehicleRecords)
{
    ASSERT_EQ(Parse(CmpDoc("car_blacklist",
                           Elem("CarBlackList", CarMember(Label("1", "fleet")) + CarSnap("S-9", "all")))),
              1);
    const TNetCarSnapInfo &s = Body<TNetCmpAlarmItem>().tCarSnapInfo;
    EXPECT_EQ(Val(s.nChnId), 2);
    EXPECT_STREQ(s.szTime, "2024-02-03T04:05:06");
    EXPECT_EQ(Val(s.eVehicleType), VEHICLE_TYPE_LARGE);
    // "all" gives 65535 for a plate color, while the vehicle type and vehicle color tables give
    // "all" the next power of two.
    EXPECT_EQ(Val(s.ePlateColor), 65535);
    EXPECT_EQ(Val(s.eVehicleColor), VEHICLE_COLOR_RED);
    EXPECT_STREQ(s.szCarBrand, "Brand");
    EXPECT_EQ(Val(s.nScore), 93);
    EXPECT_STREQ(s.szPicPath, "/car.jpg");
    EXPECT_STREQ(s.szOrgPicUrl, "http://127.0.0.1/o.jpg");
    // the search-only tail stays zero in a push
    const auto *pbyTail = reinterpret_cast<const uint8_t *>(&s) + offsetof(TNetCarSnapInfo, eEventType);
    // The bytes are compared from eEventType to the end of the structure, so a field added behind
    // it is covered without a change here. A field moved in front of it would drop out of the
    // check.
    for (size_t i = 0; i < sizeof(s) - offsetof(TNetCarSnapInfo, eEventType); i++) {
        ASSERT_EQ(pbyTail[i], 0) << i;
    }
    const TNetCarLibMemberInfo &m = Body<TNetCmpAlarmItem>().tCarLibMemberInfo;
    EXPECT_EQ(Val(m.eVehicleType), VEHICLE_TYPE_MINI);
    EXPECT_EQ(Val(m.ePlateColor), PLATE_COLOR_YELLOW_GREEN);
    EXPECT_EQ(Val(m.eVehicleColor), VEHICLE_COLOR_BROWN);
    EXPECT_STREQ(m.szCarBrand, "Make");
    EXPECT_STREQ(m.szCarContact, "Kim");
    EXPECT_STREQ(m.szCarPhone, "5550199");
    EXPECT_STREQ(m.szCarNote, "note");
    // The vehicle member has its own slot count, separate from the face count in the item, which
    // is still 0 in this same message.
    EXPECT_EQ(Val(m.nLabelNum), 3);
    EXPECT_EQ(Val(m.atLabel[0].bEnable), 1u);
    EXPECT_STREQ(m.atLabel[0].szLabelName, "fleet");
    EXPECT_STREQ(m.szOperator, "op");
    EXPECT_STREQ(m.szAddTime, "2022-02-02T02:02:02");
    EXPECT_EQ(Val(Body<TNetCmpAlarmItem>().nLabelNum), 0) << "the face member was not looked at";
}

// Every text of every table, and texts that only look like one.
TEST_F(WsMsgCmpAlarmTest, EnumerationTables)
{
    // A dwValue of 0 stands for a text that the table does not hold; the parse still succeeds for
    // it.
    struct Entry {
        const char *szText;
        uint32_t dwValue;
    };
    // Known texts take successive powers of two. Matching is exact: "mide" is the text that gives
    // 4, while "medium" and the capitalized "Mini" give 0.
    const std::vector<Entry> vVehicleType = {{"mini", 1},   {"small", 2}, {"mide", 4},   {"large", 8},
                                             {"other", 16}, {"all", 32},  {"medium", 0}, {"Mini", 0}};
    // The doubling runs up to 64 for "yellow_green", then "all" jumps to 65535 instead of 128. A
    // space in place of the underscore is no match.
    const std::vector<Entry> vPlateColor = {{"black", 1},   {"white", 2},         {"blue", 4},
                                            {"yellow", 8},  {"green", 16},        {"other", 32},
                                            {"yellow_green", 64}, {"all", 65535}, {"Blue", 0}, {"yellow green", 0}};
    // Here "all" continues the doubling with 2048, so the numeric value of "all" cannot be shared
    // between the tables.
    const std::vector<Entry> vVehicleColor = {{"white", 1},  {"gray", 2},    {"yellow", 4},  {"pink", 8},
                                              {"red", 16},   {"purple", 32}, {"green", 64},  {"blue", 128},
                                              {"brown", 256}, {"black", 512}, {"other", 1024}, {"all", 2048},
                                              {"grey", 0}};
    for (const Entry &e : vVehicleType) {
        SCOPED_TRACE(e.szText);
        // The snapshot is read from a CarWhiteList, so this minimal document with one field is
        // enough to reach the table.
        ASSERT_EQ(Parse(CmpDoc("car_whitelist", Elem("CarWhiteList", Elem("CarSnapInfo", Elem("VehicleType", e.szText))))), 1);
        EXPECT_EQ(static_cast<uint32_t>(Body<TNetCmpAlarmItem>().tCarSnapInfo.eVehicleType), e.dwValue);
    }
    for (const Entry &e : vPlateColor) {
        SCOPED_TRACE(e.szText);
        ASSERT_EQ(Parse(CmpDoc("car_whitelist", Elem("CarWhiteList", Elem("CarSnapInfo", Elem("PlateColor", e.szText))))), 1);
        EXPECT_EQ(static_cast<uint32_t>(Body<TNetCmpAlarmItem>().tCarSnapInfo.ePlateColor), e.dwValue);
    }
    for (const Entry &e : vVehicleColor) {
        SCOPED_TRACE(e.szText);
        // This table is reached through the library member, which needs CarWhiteLog: a
        // CarWhiteList would skip the member and leave 0 for each color.
        ASSERT_EQ(Parse(CmpDoc("car_whitelog", Elem("CarWhiteLog", Elem("CarLibMemberInfo", Elem("VehicleColor", e.szText))))), 1);
        EXPECT_EQ(static_cast<uint32_t>(Body<TNetCmpAlarmItem>().tCarLibMemberInfo.eVehicleColor), e.dwValue);
    }
    const std::vector<Entry> vSex = {{"male", 1}, {"female", 2}, {"unlimited", 4}, {"Male", 0}, {"", 0}};
    for (const Entry &e : vSex) {
        SCOPED_TRACE(e.szText);
        ASSERT_EQ(Parse(CmpDoc("blacklist", Elem("BlackList", Elem("FaceLibMemberInfo", Elem("SexType", e.szText))))), 1);
        // Unknown texts come after known ones on purpose of order: "Male" follows "unlimited" and
        // must give 0, so a value of 4 left over from the preceding parse would be noticed.
        EXPECT_EQ(static_cast<uint32_t>(Body<TNetCmpAlarmItem>().eSexType), e.dwValue);
    }
    const std::vector<Entry> vId = {{"id", 1},     {"officer", 2},    {"passport", 4},
                                    {"other", 8},  {"unlimited", 16}, {"ID", 0}};
    for (const Entry &e : vId) {
        SCOPED_TRACE(e.szText);
        // BlackList is used because the member inside a lone WhiteList is not read, which would
        // make all the values 0.
        ASSERT_EQ(Parse(CmpDoc("blacklist", Elem("BlackList", Elem("FaceLibMemberInfo", Elem("IDType", e.szText))))), 1);
        EXPECT_EQ(static_cast<uint32_t>(Body<TNetCmpAlarmItem>().eIdType), e.dwValue);
    }
}

TEST_F(WsMsgCmpAlarmTest, LabelSlots)
{
    // The labels arrive as 3 then 1, which shows that the slot is the index minus one and not the
    // position in the document.
    ASSERT_EQ(Parse(CmpDoc("blacklist", Elem("BlackList", FaceMember(Label("3", "c") + Label("1", "a"))))), 1);
    const TNetCmpAlarmItem &t = Body<TNetCmpAlarmItem>();
    EXPECT_EQ(Val(t.atLabel[2].bEnable), 1u);
    EXPECT_STREQ(t.atLabel[2].szLabelName, "c");
    EXPECT_EQ(Val(t.atLabel[0].bEnable), 1u);
    EXPECT_STREQ(t.atLabel[0].szLabelContent, "a-c");
    // No label named index 2, so its slot stays disabled and empty between two used ones.
    EXPECT_EQ(Val(t.atLabel[1].bEnable), 0u);
    EXPECT_EQ(Val(t.atLabel[1].szLabelName[0]), '\0');

    // A later label of the same index wins; labels need not be named "Label".
    ASSERT_EQ(Parse(CmpDoc("blacklist", Elem("BlackList", FaceMember(Label("2", "old") +
                                                                     Elem("Tag", Elem("Index", "2") +
                                                                                     Elem("LabelName", "new")))))),
              1);
    EXPECT_STREQ(Body<TNetCmpAlarmItem>().atLabel[1].szLabelName, "new");
    // The later label replaces the whole slot: it has no LabelContent, and "old-c" from the
    // earlier one must not remain beside the name "new".
    EXPECT_EQ(Val(Body<TNetCmpAlarmItem>().atLabel[1].szLabelContent[0]), '\0');
}

TEST_F(WsMsgCmpAlarmTest, LabelIndexErrors)
{
    // Valid indexes are 1 to 3. A missing Index element counts as 0 and is therefore rejected like
    // a written 0.
    const struct {
        const char *szWhat;
        std::string strCmpInfo;
        // The expected text ends with the newline, so index 4 cannot match a longer number such as
        // 40. The bracketed prefix differs between face and vehicle members.
        const char *szLine;
    } atRow[] = {
        {"face index 4", Elem("BlackList", FaceMember(Label("1", "a") + Label("4", "d"))),
         "[ParseXml-NET_GetRecentCmpAlarmList] custom label index error, nLabelIndex=4\n"},
        {"vehicle index 0", Elem("CarBlackList", CarMember(Label("0", "z"))),
         "[ParseXml-NET_CarLogAlarmSearch] custom label index error, nLabelIndex=0\n"},
        {"face label without index", Elem("WhiteLog", FaceMember(Elem("Label", Elem("LabelName", "n")))),
         "[ParseXml-NET_GetRecentCmpAlarmList] custom label index error, nLabelIndex=0\n"},
        {"vehicle index -1", Elem("CarWhiteLog", CarMember(Label("-1", "z"))),
         "[ParseXml-NET_CarLogAlarmSearch] custom label index error, nLabelIndex=-1\n"},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        CaptureStdout();
        // The result is stored rather than asserted at once, because the capture has to be ended
        // before a check may leave the test. The valid SmallFile ensures that a picture is already
        // attached when the label fails.
        const int nRet = Parse(CmpDoc("blacklist", Elem("SmallFile", Elem("Data", PictureB64())) + r.strCmpInfo));
        const std::string strOut = GetCapturedStdout();
        // One bad index fails the whole message, even after a good label, as with indexes 1 and 4
        // in the first row.
        EXPECT_EQ(nRet, 0);
        EXPECT_THAT(strOut, HasSubstr(r.szLine));
        // The snapshot read before the failure stays attached for the caller to free.
        EXPECT_EQ(Bytes(Body<TNetCmpAlarmItem>().pSmallPicData, Body<TNetCmpAlarmItem>().nSmallPicLen), Picture());
    }
}

TEST_F(WsMsgCmpAlarmTest, PictureFailures)
{
    EXPECT_EQ(Parse(CmpDoc("blacklist", Elem("SmallFile", Elem("Data", "====")))), 0);
    // The pointer is set although the data decodes to nothing, so after a failed parse the caller
    // still has a buffer to release.
    EXPECT_NE(Val(Body<TNetCmpAlarmItem>().pSmallPicData), nullptr);
    // The snapshot succeeds and the library picture fails, which leaves two attached buffers after
    // one error.
    EXPECT_EQ(Parse(CmpDoc("blacklist", Elem("SmallFile", Elem("Data", PictureB64())) +
                                            Elem("BlackList", Elem("CtrlLibMemPic", Elem("Data", "!!!!"))))),
              0);
    EXPECT_NE(Val(Body<TNetCmpAlarmItem>().pSmallPicData), nullptr);
    EXPECT_NE(Val(Body<TNetCmpAlarmItem>().pLibPicData), nullptr);
    // A picture element with a path but no Data is not an error. The pointer stays null and the
    // path is kept.
    EXPECT_EQ(Parse(CmpDoc("blacklist", Elem("SmallFile", Elem("Path", "/s")) +
                                            Elem("BlackList", Elem("CtrlLibMemPic", Elem("Path", "/l"))))),
              1);
    EXPECT_EQ(Val(Body<TNetCmpAlarmItem>().pSmallPicData), nullptr);
    EXPECT_STREQ(Body<TNetCmpAlarmItem>().szLibPicPath, "/l");
}

TEST_F(WsMsgCmpAlarmTest, ConvertedAndCutTexts)
{
    std::string strName;
    for (int i = 0; i < 10; ++i) {
        strName += "\xE5\xBC\xA0\xE4\xBC\x9F";  // two Chinese characters, 6 bytes of UTF-8
    }
    // Ten rounds of 6 bytes make 60 bytes for 20 characters. At 2 bytes each in GBK they shrink to
    // 40, which is the size checked below.
    ASSERT_EQ(strName.size(), 60u);
    const std::string strGbkName = GbkOf(strName);
    ASSERT_EQ(strGbkName.size(), 40u);
    const std::string strNote(150, 'n');
    // A face list and a vehicle list are combined so that one parse covers the texts of both
    // members.
    const std::string strDoc =
        CmpDoc("blacklist", Elem("BlackList", Elem("FaceLibMemberInfo", Elem("Name", strName) +
                                                                            Elem("IdNumber", std::string(40, '7')))) +
                                Elem("CarBlackList", Elem("CarLibMemberInfo", Elem("CarNote", strNote) +
                                                                                  Elem("CarNo", strName))));

    ASSERT_EQ(Parse(strDoc), 1);
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().szName), strGbkName);
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().tCarLibMemberInfo.szCarNo), strGbkName);
    // The 150 characters of the note are cut to 127 and the parse still succeeds.
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().tCarLibMemberInfo.szCarNote), std::string(127, 'n'));
    // The identity number has a shorter limit: 32 of its 40 digits remain.
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().szIdNumber), std::string(32, '7'));
    EXPECT_EQ(Val(Body<TNetCmpAlarmItem>().szAddress[0]), '\0');

    // The same document is parsed again, so the changed output shows that the encoding setting
    // takes effect at parse time. The name now keeps its full 60 bytes.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    ASSERT_EQ(Parse(strDoc), 1);
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().szName), strName);
    EXPECT_EQ(std::string(Body<TNetCmpAlarmItem>().tCarLibMemberInfo.szCarNo), strName);
}
