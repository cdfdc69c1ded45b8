// Detection snapshots: pictures, upload states, the detection list and the
// recognised vehicles.
#include "wsmsgtestutil.h"

using namespace wsmsgtest;

namespace {

// Builds detection documents with pictures, upload states and lists, parses them and checks the
// resulting snapshot item. The type text selects the message type, while the list elements
// independently select the detection type and decide whether vehicles are read. Vehicle lists
// state their own item count, so the cases set that count apart from the items really present.
// After a failed parse the message buffer is still examined, since it and its pictures remain
// attached.
class WsMsgDetectTest : public WsMsgTest {};

// UploadState is written even when strUpload is empty, because a picture element without it fails
// the parse. Cases for that failure build the element by hand.
std::string File(const std::string &strName, const std::string &strPath, const std::string &strUpload)
{
    return Elem(strName, Elem("Path", strPath) + Elem("Data", PictureB64()) + Elem("UploadState", strUpload));
}

// The default "5" is what the table cases expect in dwTodayNum; FullVehicleSnapshot passes "17"
// instead.
std::string DetectDoc(const std::string &strType, const std::string &strInfo, const std::string &strTodayNum = "5")
{
    return AisDoc(strType, Elem("DetectInfo", Elem("ChnID", "3") + Elem("SnapTime", "2024-05-06T07:08:09") +
                                                  Elem("PicFormat", "jpeg") + strInfo),
                  strTodayNum);
}

// The index is worked into the plate and both rectangles, so item 1 has plate P1 and rectangles
// based on 101 and 201. A shifted item or swapped rectangles would change the numbers.
std::string CarInfo(int i)
{
    return Elem("CarInfo", Elem("PlateNumber", "P" + std::to_string(i)) + Elem("PlateColor", "blue") +
                               Rect("RectPos", 100 + i) + Rect("CarPos", 200 + i));
}

// strAttr is inserted as raw text and needs its own leading space. This lets a case state a count
// that disagrees with nItems, rename the attribute or leave it out.
std::string CarList(const std::string &strAttr, int nItems)
{
    std::string s;
    for (int i = 0; i < nItems; ++i) {
        s += CarInfo(i);
    }
    return "<CarList" + strAttr + ">" + s + "</CarList>";
}

}  // namespace

TEST_F(WsMsgDetectTest, FullVehicleSnapshot)
{
    ASSERT_EQ(Parse(DetectDoc("car", File("SmallFile", "/small.jpg", Elem("ftp", "uploaded")) +
                                         File("OrigFile", "/orig.jpg", Elem("pubsec2", "uploadfail")) +
                                         CarList(" num=\"2\"", 2),
                              "17")),
              1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_CAR_DETECT_SNAP);
    EXPECT_EQ(m_tMsg.dwTodayNum, 17u);
    const TNetDetectSnapItem &t = Body<TNetDetectSnapItem>();
    EXPECT_EQ(Val(t.nChnId), 3);
    EXPECT_STREQ(t.szSnapTime, "2024-05-06T07:08:09");
    EXPECT_EQ(Val(t.ePicFormat), PIC_FORMAT_JPEG);
    EXPECT_EQ(Val(t.eDetectType), DETECT_TYPE_CAR);
    EXPECT_STREQ(t.szSmallPicPath, "/small.jpg");
    EXPECT_STREQ(t.szOrigPicPath, "/orig.jpg");
    EXPECT_EQ(Bytes(t.pSmallPicData, t.nSmallPicLen), Picture());
    EXPECT_EQ(Bytes(t.pOrigPicData, t.nOrigPicLen), Picture());
    // Each upload target has its own state: "uploaded" gives 3 here and "uploadfail" gives 4 for
    // the other picture.
    EXPECT_EQ(Val(t.tSmallPicUploadState.tFtp.eUploadState), 3u);
    // The picture's path belongs in szSmallPicPath; the path inside the upload state stays empty
    // when just a target state is sent.
    EXPECT_EQ(Val(t.tSmallPicUploadState.szPath[0]), '\0');
    EXPECT_EQ(Val(t.tOrigPicUploadState.tPubSec2.eUploadState), 4u);
    // The count is asserted before the second item is examined, as the checks below depend on both
    // items having been read.
    ASSERT_EQ(Val(t.nCarNum), 2);
    EXPECT_STREQ(t.atCarInfo[1].szPlateNumber, "P1");
    EXPECT_STREQ(t.atCarInfo[1].szPlateColor, "blue");
    EXPECT_EQ(Val(t.atCarInfo[1].tRectPos.nX), 101);
    // Rect counts up from its base: for item 1 the base is 101, so the height is 101 + 3 = 104.
    // The width below is 201 + 2 = 203.
    EXPECT_EQ(Val(t.atCarInfo[1].tRectPos.nHeight), 104);
    EXPECT_EQ(Val(t.atCarInfo[1].tCarPos.nWidth), 203);
}

TEST_F(WsMsgDetectTest, KindsAndDetectionLists)
{
    // eType follows the type text and eDetect follows the list, so the two may disagree: a "car"
    // message holding a face list is a vehicle message with a face detection type.
    const struct {
        const char *szWhat;
        std::string strDoc;
        EWsMsgType eType;
        EDetectType eDetect;
        int32_t nCarNum;
    } atRow[] = {
        {"person list", DetectDoc("person", Elem("PersonList", "")), WSMSG_PERSON_DETECT_SNAP, DETECT_TYPE_PERSON, 0},
        {"face list", DetectDoc("face", Elem("FaceList", Elem("Face", ""))), WSMSG_FACE_DETECT_SNAP,
         DETECT_TYPE_FACE, 0},
        {"face list wins over car list", DetectDoc("car", CarList(" num=\"1\"", 1) + Elem("FaceList", "")),
         WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_FACE, 0},
        {"car list wins over person list", DetectDoc("person", Elem("PersonList", "") + CarList(" n=\"1\"", 1)),
         WSMSG_PERSON_DETECT_SNAP, DETECT_TYPE_CAR, 1},
        {"no list", DetectDoc("car", ""), WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_NONE, 0},
        {"count cut to 32", DetectDoc("car", CarList(" num=\"40\"", 40)), WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_CAR, 32},
        {"count from the first attribute, whatever its name", DetectDoc("car", CarList(" total=\"2\" num=\"9\"", 2)),
         WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_CAR, 2},
        {"no attribute", DetectDoc("car", CarList("", 2)), WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_CAR, 0},
        {"negative count", DetectDoc("car", CarList(" num=\"-3\"", 2)), WSMSG_CAR_DETECT_SNAP, DETECT_TYPE_CAR, 0},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        ASSERT_EQ(Parse(r.strDoc), 1);
        EXPECT_EQ(m_tMsg.eMsgType, r.eType);
        EXPECT_EQ(m_tMsg.dwTodayNum, 5u);
        EXPECT_EQ(Val(Body<TNetDetectSnapItem>().eDetectType), r.eDetect);
        // The count comes from the first attribute, not from the items: total="2" wins over
        // num="9", and a list without an attribute gives 0 despite two items. 40 is limited to 32
        // and -3 becomes 0.
        EXPECT_EQ(Val(Body<TNetDetectSnapItem>().nCarNum), r.nCarNum);
    }
    ASSERT_EQ(Parse(DetectDoc("car", CarList(" num=\"40\"", 40))), 1);
    // P31 is the last vehicle kept of the 40 sent; items 32 to 39 are dropped without failing the
    // parse.
    EXPECT_STREQ(Body<TNetDetectSnapItem>().atCarInfo[31].szPlateNumber, "P31");
}

TEST_F(WsMsgDetectTest, Failures)
{
    // CarPos is present and RectPos is missing. That order matters, since a vehicle needs RectPos
    // but may lack CarPos.
    const std::string strNoRect =
        Elem("CarInfo", Elem("PlateNumber", "X") + Rect("CarPos", 1));
    const struct {
        const char *szWhat;
        std::string strDoc;
    } atRow[] = {
        {"no DetectInfo", AisDoc("face", Elem("Other", ""))},
        {"no PushMsg", WsMsgDoc(Elem("AisMsgNotify", Elem("Type", "face")))},
        {"count above the items", DetectDoc("car", CarList(" num=\"2\"", 1))},
        {"count and no CarInfo", DetectDoc("car", "<CarList num=\"1\"></CarList>")},
        {"item without RectPos", DetectDoc("car", "<CarList num=\"1\">" + strNoRect + "</CarList>")},
        {"small picture without UploadState",
         DetectDoc("face", Elem("SmallFile", Elem("Path", "/s") + Elem("Data", PictureB64())))},
        {"original picture without UploadState", DetectDoc("face", Elem("OrigFile", Elem("Path", "/o")))},
        {"picture decoding to nothing", DetectDoc("face", Elem("OrigFile", Elem("Data", "====") +
                                                                                Elem("UploadState", "")))},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        EXPECT_EQ(Parse(r.strDoc), 0);
        // Failure does not release the message body. Even a document without PushMsg leaves a
        // full-sized buffer that the caller has to free.
        EXPECT_NE(m_tMsg.pBuf, nullptr);
        EXPECT_EQ(m_tMsg.dwBufLen, sizeof(TNetDetectSnapItem));
    }
    // The small picture read before a later failure stays attached for the caller to free.
    ASSERT_EQ(Parse(DetectDoc("face", File("SmallFile", "/s", "") + Elem("OrigFile", Elem("Path", "/o")))), 0);
    EXPECT_EQ(Bytes(Body<TNetDetectSnapItem>().pSmallPicData, Body<TNetDetectSnapItem>().nSmallPicLen), Picture());
}

TEST_F(WsMsgDetectTest, MissingPartsLeaveFieldsEmpty)
{
    // This is the opposite of the failing item: RectPos is there and CarPos is missing, which is
    // accepted and leaves that rectangle zero.
    const std::string strNoCarPos =
        Elem("CarInfo", Elem("PlateNumber", "Y") + Rect("RectPos", 5));
    ASSERT_EQ(Parse(DetectDoc("car", Elem("SmallFile", Elem("Path", "/s") + Elem("UploadState", "")) +
                                         "<CarList num=\"1\">" + strNoCarPos + "</CarList>")),
              1);
    const TNetDetectSnapItem &t = Body<TNetDetectSnapItem>();
    // A path without Data gives no picture, but the element still needs its UploadState, here an
    // empty one.
    EXPECT_EQ(Val(t.pSmallPicData), nullptr);
    EXPECT_EQ(Val(t.nSmallPicLen), 0);
    EXPECT_STREQ(t.szSmallPicPath, "/s");
    EXPECT_EQ(Val(t.pOrigPicData), nullptr);
    EXPECT_EQ(Val(t.atCarInfo[0].tRectPos.nX), 5);
    EXPECT_EQ(Val(t.atCarInfo[0].tCarPos.nX), 0);
    EXPECT_EQ(Val(t.atCarInfo[0].tCarPos.nHeight), 0);
}

TEST_F(WsMsgDetectTest, OriginalPictureUploadStates)
{
    ASSERT_EQ(Parse(DetectDoc("face", File("OrigFile", "/o", Elem("pubsec1", "uploading") + Elem("pad", "noupload")))),
              1);
    const TNetPicUploadState &t = Body<TNetDetectSnapItem>().tOrigPicUploadState;
    // bValid marks a target named in the document, which separates an absent target from one that
    // is present with a state.
    EXPECT_EQ(Val(t.tPubSec1.bValid), 1u);
    EXPECT_EQ(Val(t.tPubSec1.eUploadState), 2u);
    EXPECT_EQ(Val(t.tPad.bValid), 1u);
    // Together with the full snapshot this covers the four states: noupload 1, uploading 2,
    // uploaded 3 and uploadfail 4. The value 0 remains for targets that were not sent.
    EXPECT_EQ(Val(t.tPad.eUploadState), 1u);
    EXPECT_EQ(Val(t.tPubSec2.bValid), 0u);
    EXPECT_EQ(Val(t.tFtp.bValid), 0u);
    EXPECT_EQ(Val(t.tFtp.eUploadState), 0u);
}

TEST_F(WsMsgDetectTest, PictureFormats)
{
    // Matching is exact and case-sensitive, so "jpg" and "JPEG" are unknown while "jpeg" is found.
    // An unknown format does not fail the parse.
    const struct {
        const char *szText;
        EPicFormat eFormat;
    } atRow[] = {{"bmp", PIC_FORMAT_BMP},      {"jpeg", PIC_FORMAT_JPEG}, {"png", PIC_FORMAT_PNG},
                 {"yuv420", PIC_FORMAT_YUV420}, {"gif", PIC_FORMAT_GIF},   {"jpg", PIC_FORMAT_UNKNOWN},
                 {"JPEG", PIC_FORMAT_UNKNOWN},  {"", PIC_FORMAT_UNKNOWN}};
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szText);
        // DetectInfo holds nothing but the format, which shows that the channel, time, pictures
        // and lists are optional.
        ASSERT_EQ(Parse(AisDoc("face", Elem("DetectInfo", Elem("PicFormat", r.szText)))), 1);
        EXPECT_EQ(Val(Body<TNetDetectSnapItem>().ePicFormat), r.eFormat);
    }
}

TEST_F(WsMsgDetectTest, TextsAreCutAndNotConverted)
{
    // The literal is split because a hex escape takes all hex digits that follow: without the
    // break, "A12345" would be swallowed by \xAC.
    const std::string strUtf8Plate = "\xE4\xBA\xAC" "A12345";  // a plate with a Chinese province character
    ASSERT_EQ(Parse(DetectDoc("car", Elem("SmallFile", Elem("Path", std::string(200, 'p')) + Elem("UploadState", "")) +
                                         "<CarList num=\"1\">" +
                                         Elem("CarInfo", Elem("PlateNumber", strUtf8Plate) +
                                                             Elem("PlateColor", std::string(40, 'c')) +
                                                             Rect("RectPos", 1)) +
                                         "</CarList>")),
              1);
    const TNetDetectSnapItem &t = Body<TNetDetectSnapItem>();
    // Of the 200 path characters 127 are kept, and the cut is not an error.
    EXPECT_EQ(std::string(t.szSmallPicPath), std::string(127, 'p'));
    // The plate keeps its UTF-8 bytes, unlike szCarNo of a comparison alarm, which comes out as
    // GBK until the encoding setting is changed.
    EXPECT_EQ(std::string(t.atCarInfo[0].szPlateNumber), strUtf8Plate);
    // The color text has a tighter limit than the path: 31 of 40 characters remain.
    EXPECT_EQ(std::string(t.atCarInfo[0].szPlateColor), std::string(31, 'c'));
}
