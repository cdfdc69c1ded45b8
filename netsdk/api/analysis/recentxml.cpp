// The recent detection snapshots and comparison alarms the recorder keeps.
#include "api/analysis/recentxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Writes the requests for the two recent lists and turns their XML answers into the caller's
// fixed-size records. Each parser takes the announced count, then lets AnaReadCounted hand every
// message to ReadDetectMsg or ReadCmpMsg, which fill one array slot. A false from these readers
// means a required element is missing or malformed, while optional elements leave their fields
// alone. The comparison reader first tries the face lists and then the car lists, so the car part
// can overrule the alarm type. CmpReadCarMember and CmpReadCarSnap are shared with the other
// searches.
static const char kCarLabelTagShared[] = "ParseXml-NET_CarLogAlarmSearch";

namespace {

const char kFaceLabelTag[] = "ParseXml-NET_GetRecentCmpAlarmList";
// Converted texts pass a 128-byte work field first.
const size_t kWorkCut = 127;

const TApiWord kMsgTypeW[] = {
    {ALGTYPE_FACE, "face"}, {ALGTYPE_CAR, "car"}, {ALGTYPE_PERSON, "person"}, {NET_RECENT_MSG_ALL, "all_detect"}};
const CApiWords kMsgTypeWords(kMsgTypeW);

// Only a missing rectangle element is a failure. The results of the four number reads are ignored,
// so a rectangle lacking "Width" still counts as read.
bool ReadRect(const TXmlNode *ptRect, TNetRectPos *pt)
{
    if (ptRect == nullptr) {
        return false;
    }
    XmlGetInt(ptRect, "X", &pt->nX);
    XmlGetInt(ptRect, "Y", &pt->nY);
    XmlGetInt(ptRect, "Width", &pt->nWidth);
    XmlGetInt(ptRect, "Height", &pt->nHeight);
    return true;
}

// "SmallFile" or "OrigFile": the path and the required upload states.
bool ReadPicFile(const TXmlNode *ptInfo, const char *pszName, char *pszPath, size_t nPathSize,
                 TNetUploadStateInfo *ptState)
{
    const TXmlNode *ptFile = ApiChild(ptInfo, pszName);
    if (ptFile == nullptr) {
        return false;
    }
    // The path is stored before the upload state is checked, so a failed read can leave the path
    // filled.
    ApiGetRawText(ptFile, "Path", pszPath, nPathSize);
    return AnaReadUploadState(ApiChild(ptFile, "UploadState"), ptState);
}

bool ReadCarList(const TXmlNode *ptCarList, TNetDetectSnapItem *pt)
{
    s32 nAnnounced = 0;
    // The count is taken without naming an attribute, unlike the "num" that
    // ParseXmlGetRecentDetect asks for. A list without a usable count fails the whole detection.
    if (!AnaFirstAttrNum(ptCarList, &nAnnounced)) {
        return false;
    }
    return AnaReadCounted(ApiChild(ptCarList, "CarInfo"), nAnnounced, NET_MAX_DETECT_CAR_NUM, &pt->nCarNum,
                          [&](const TXmlNode *ptCar, u32 i) {
                              // The index is used unchecked, so the limit handed to AnaReadCounted
                              // must not exceed the length of atCarInfo.
                              TNetDetectCarInfo &t = pt->atCarInfo[i];
                              ApiGetRawText(ptCar, "PlateNumber", t.szPlateNumber, sizeof(t.szPlateNumber));
                              ApiGetRawText(ptCar, "PlateColor", t.szPlateColor, sizeof(t.szPlateColor));
                              return ReadRect(ApiChild(ptCar, "RectPos"), &t.tRectPos);
                          });
}

// DetectInfo, PicFormat, both picture files and their upload states are required. The face, car
// and person lists are optional and only decide the detection type.
bool ReadDetectMsg(const TXmlNode *ptMsg, TNetDetectSnapItem *pt)
{
    const TXmlNode *ptInfo = ApiChild(ptMsg, "DetectInfo");
    if (ptInfo == nullptr) {
        return false;
    }
    XmlGetInt(ptInfo, "ChnID", &pt->nChnId);
    ApiGetRawText(ptInfo, "SnapTime", pt->szSnapTime, sizeof(pt->szSnapTime));
    // Presence is tested apart from the value: a missing element fails the message, while the
    // result of AnaGetEnum below is ignored.
    if (ApiChild(ptInfo, "PicFormat") == nullptr) {
        return false;
    }
    AnaGetEnum(ptInfo, "PicFormat", kAnaPicFormatWords, &pt->ePicFormat);
    // The small picture is read first, and if it fails the original is not read at all.
    if (!ReadPicFile(ptInfo, "SmallFile", pt->szSmallPicPath, sizeof(pt->szSmallPicPath),
                     &pt->tSmallPicUploadState) ||
        !ReadPicFile(ptInfo, "OrigFile", pt->szOrigPicPath, sizeof(pt->szOrigPicPath), &pt->tOrigPicUploadState)) {
        return false;
    }
    // A face detection reads nothing of plates even when the message names some.
    if (ApiChild(ptInfo, "FaceList") != nullptr) {
        pt->eDetectType = DETECT_TYPE_FACE;
    } else if (const TXmlNode *ptCars = ApiChild(ptInfo, "CarList")) {
        pt->eDetectType = DETECT_TYPE_CAR;
        return ReadCarList(ptCars, pt);
    } else if (ApiChild(ptInfo, "PersonList") != nullptr) {
        pt->eDetectType = DETECT_TYPE_PERSON;
    }
    // A message with none of the three lists is still good. Its eDetectType then keeps whatever
    // the record held before, because this path does not clear the item.
    return true;
}

// Similarity and the library picture hang directly on the list element, while the personal data
// sits one level down in FaceLibMemberInfo. The member must have SexType and IDType elements, but
// the birth date and the library picture may be absent.
bool ReadFaceMember(const TXmlNode *ptList, TNetCmpAlarmItem *pt)
{
    XmlGetInt(ptList, "Similarity", &pt->nSimilarity);
    const TXmlNode *ptMember = ApiChild(ptList, "FaceLibMemberInfo");
    if (ptMember == nullptr || ApiChild(ptMember, "SexType") == nullptr || ApiChild(ptMember, "IDType") == nullptr) {
        return false;
    }
    ApiGetTextCut(ptMember, "Name", pt->szName, sizeof(pt->szName), CHARCONV_FAIL_KEEP, kWorkCut);
    AnaGetEnum(ptMember, "SexType", kAnaSexWords, &pt->eSexType);
    AnaGetEnum(ptMember, "IDType", kAnaIdWords, &pt->eIdType);
    ApiGetRawText(ptMember, "IdNumber", pt->szIdNumber, sizeof(pt->szIdNumber));
    if (const TXmlNode *ptBirth = ApiChild(ptMember, "BirthDate")) {
        XmlGetInt(ptBirth, "Year", &pt->nBirthYear);
        XmlGetInt(ptBirth, "Month", &pt->nBirthMonth);
        XmlGetInt(ptBirth, "Day", &pt->nBirthDay);
    }
    ApiGetTextCut(ptMember, "Address", pt->szAddress, sizeof(pt->szAddress), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "PhoneCode", pt->szPhoneCode, sizeof(pt->szPhoneCode));
    // A label failure ends the read here, with the name, address and phone already stored but the
    // operator, the add time and the library picture not.
    if (!AnaReadLabels(ApiChild(ptMember, "UsrDefineLabelList"), pt->atLabel, &pt->nLabelNum, kFaceLabelTag,
                       kWorkCut)) {
        return false;
    }
    ApiGetTextCut(ptMember, "Opertor", pt->szOperator, sizeof(pt->szOperator), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "AddTime", pt->szAddTime, sizeof(pt->szAddTime));
    if (const TXmlNode *ptPic = ApiChild(ptList, "CtrlLibMemPic")) {
        ApiGetRawText(ptPic, "Path", pt->szLibPicPath, sizeof(pt->szLibPicPath));
    }
    return true;
}

// Runs after the face lists and overwrites what they set. With both BlackList and CarWhiteList
// present, the item ends as a car alarm of the white-list type, though the face fields stay
// filled.
bool ReadCarPart(const TXmlNode *ptCmpInfo, TNetCmpAlarmItem *pt)
{
    const TXmlNode *ptCar = ApiChild(ptCmpInfo, "CarBlackList");
    if (ptCar != nullptr) {
        pt->eLogAlarmType = LOG_ALARM_TYPE_BLACKLIST;
    } else if ((ptCar = ApiChild(ptCmpInfo, "CarWhiteLog")) != nullptr) {
        pt->eLogAlarmType = LOG_ALARM_TYPE_WHITELOG;
    }
    if (ptCar != nullptr) {
        pt->eAlarmType = ALARM_TYPE_CAR;
        const TXmlNode *ptMember = ApiChild(ptCar, "CarLibMemberInfo");
        // An absent member is accepted, but one that is present and cannot be read fails the
        // message.
        if (ptMember != nullptr && !CmpReadCarMember(ptMember, &pt->tCarLibMemberInfo)) {
            return false;
        }
        if (const TXmlNode *ptSnap = ApiChild(ptCar, "CarSnapInfo")) {
            CmpReadCarSnap(ptSnap, &pt->tCarSnapInfo);
        }
    }
    // A white-list match has the last word, also over a face list read before.
    if (const TXmlNode *ptWhite = ApiChild(ptCmpInfo, "CarWhiteList")) {
        pt->eAlarmType = ALARM_TYPE_CAR;
        pt->eLogAlarmType = LOG_ALARM_TYPE_WHITELIST;
        if (const TXmlNode *ptSnap = ApiChild(ptWhite, "CarSnapInfo")) {
            // If a black list or white log was read above, this second snapshot goes over the
            // first. Elements missing from the second keep the first one's values, and the library
            // member stays as read.
            CmpReadCarSnap(ptSnap, &pt->tCarSnapInfo);
        }
    }
    return true;
}

bool ReadCmpMsg(const TXmlNode *ptMsg, TNetCmpAlarmItem *pt)
{
    const TXmlNode *ptInfo = ApiChild(ptMsg, "CmpInfo");
    if (ptInfo == nullptr) {
        return false;
    }
    XmlGetInt(ptInfo, "ChnID", &pt->nChnId);
    ApiGetRawText(ptInfo, "AlarmTime", pt->szAlarmTime, sizeof(pt->szAlarmTime));
    if (ApiChild(ptInfo, "PicFormat") == nullptr) {
        return false;
    }
    AnaGetEnum(ptInfo, "PicFormat", kAnaPicFormatWords, &pt->ePicFormat);
    // Unlike in a detection message, the small picture is optional here and no upload state is
    // read.
    if (const TXmlNode *ptSmall = ApiChild(ptInfo, "SmallFile")) {
        ApiGetRawText(ptSmall, "Path", pt->szSmallPicPath, sizeof(pt->szSmallPicPath));
    }
    static const struct {
        const char *pszName;
        ELogAlarmType eType;
    } atFace[] = {{"BlackList", LOG_ALARM_TYPE_BLACKLIST},
                  {"WhiteLog", LOG_ALARM_TYPE_WHITELOG},
                  {"WhiteList", LOG_ALARM_TYPE_WHITELIST}};
    // The table order is the priority, and the break ends the search at the first list found. A
    // message with both WhiteLog and WhiteList is therefore a white log.
    for (const auto &t : atFace) {
        const TXmlNode *ptList = ApiChild(ptInfo, t.pszName);
        if (ptList == nullptr) {
            continue;
        }
        pt->eLogAlarmType = t.eType;
        pt->eAlarmType = ALARM_TYPE_FACE;
        // A white-list match sets only the two type fields; no member is read for it.
        if (t.eType != LOG_ALARM_TYPE_WHITELIST && !ReadFaceMember(ptList, pt)) {
            return false;
        }
        break;
    }
    // Reached with or without a face list, so a message naming neither faces nor cars succeeds
    // with its alarm types left at zero from the clearing.
    return ReadCarPart(ptInfo, pt);
}

// Zeroes an item but its picture pointers and lengths, which belong to whoever filled them.
void ClearCmpItem(TNetCmpAlarmItem *pt)
{
    // These four values are carried across the memset. Any further field owned by the push channel
    // has to be saved and restored here as well, or each parse would wipe it.
    u8 *pbySmall = pt->pSmallPicData, *pbyLib = pt->pLibPicData;
    const s32 nSmall = pt->nSmallPicLen, nLib = pt->nLibPicLen;
    memset(static_cast<void *>(pt), 0, sizeof(*pt));
    pt->pSmallPicData = pbySmall;
    pt->pLibPicData = pbyLib;
    pt->nSmallPicLen = nSmall;
    pt->nLibPicLen = nLib;
}

}  // namespace

// Takes the three fields one by one, so that the library member and the snapshot, which are
// different structures, can share it.
static void ReadVehicleWords(const TXmlNode *ptNode, EVehicleType *peType, EPlateColor *pePlate, EVehicleColor *peColor)
{
    AnaGetEnum(ptNode, "VehicleType", kAnaVehicleTypeWords, peType);
    AnaGetEnum(ptNode, "PlateColor", kAnaPlateColorWords, pePlate);
    AnaGetEnum(ptNode, "VehicleColor", kAnaVehicleColorWords, peColor);
}

// Nothing here is required, hence no result. ReadCarPart may call it twice on the same structure,
// and the car snapshot search uses it for its entries.
void CmpReadCarSnap(const TXmlNode *ptSnap, TNetCarSnapInfo *pt)
{
    XmlGetInt(ptSnap, "ChnId", &pt->nChnId);
    ApiGetRawText(ptSnap, "Time", pt->szTime, sizeof(pt->szTime));
    ApiGetRawText(ptSnap, "CarNumber", pt->szCarNumber, sizeof(pt->szCarNumber));
    ReadVehicleWords(ptSnap, &pt->eVehicleType, &pt->ePlateColor, &pt->eVehicleColor);
    ApiGetTextCut(ptSnap, "CarBrand", pt->szCarBrand, sizeof(pt->szCarBrand), CHARCONV_FAIL_KEEP, kWorkCut);
    XmlGetInt(ptSnap, "Score", &pt->nScore);
    ApiGetRawText(ptSnap, "PicPath", pt->szPicPath, sizeof(pt->szPicPath));
    ApiGetRawText(ptSnap, "OrgPicUrl", pt->szOrgPicUrl, sizeof(pt->szOrgPicUrl));
}

// Only the custom labels can fail a member. The fields above them are already stored by then,
// while the operator and the add time are not.
bool CmpReadCarMember(const TXmlNode *ptMember, TNetCarLibMemberInfo *pt)
{
    ApiGetTextCut(ptMember, "CarNo", pt->szCarNo, sizeof(pt->szCarNo), CHARCONV_FAIL_KEEP, kWorkCut);
    ReadVehicleWords(ptMember, &pt->eVehicleType, &pt->ePlateColor, &pt->eVehicleColor);
    ApiGetTextCut(ptMember, "CarBrand", pt->szCarBrand, sizeof(pt->szCarBrand), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetTextCut(ptMember, "CarContact", pt->szCarContact, sizeof(pt->szCarContact), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "CarPhone", pt->szCarPhone, sizeof(pt->szCarPhone));
    ApiGetTextCut(ptMember, "CarNote", pt->szCarNote, sizeof(pt->szCarNote), CHARCONV_FAIL_KEEP, kWorkCut);
    // The same tag is passed whichever caller came here, so trouble in a recent list is also
    // labelled NET_CarLogAlarmSearch.
    if (!AnaReadLabels(ApiChild(ptMember, "UsrDefineLabelList"), pt->atLabel, &pt->nLabelNum, kCarLabelTagShared,
                       kWorkCut)) {
        return false;
    }
    ApiGetTextCut(ptMember, "Opertor", pt->szOperator, sizeof(pt->szOperator), CHARCONV_FAIL_KEEP, kWorkCut);
    ApiGetRawText(ptMember, "AddTime", pt->szAddTime, sizeof(pt->szAddTime));
    return true;
}


// The extern declarations in the header make these two visible to other sources; a const at
// namespace scope would otherwise be local to this one.
const TApiOp kOpGetRecentDetectPushMsg = {"/nvrcgi/ais/GetRecentDetectPushMsg", "GetRecentDetectPushMsgReq",
                                          MEMTYPE_40K, nullptr};
const TApiOp kOpGetRecentCmpPushMsg = {"/nvrcgi/ais/GetRecentCmpPushMsg", "GetRecentCmpPushMsgReq", MEMTYPE_40K,
                                       nullptr};

int BuildXmlGetRecentDetect(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnIds,
                            u32 eMsgType)
{
    return ApiBuild(kOpGetRecentDetectPushMsg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "ChnIDs", pszChnIds);
        // The number asked for is separate from NET_MAX_RECENT_DETECT_NUM, the limit used when the
        // answer is read. Raising one calls for a look at the other.
        r.Raw(r.Root(), "MaxNum", "10");
        r.Word(r.Root(), "MsgType", kMsgTypeWords, eMsgType);
        return true;
    });
}

int BuildXmlGetRecentCmp(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetRecentCmpPushMsg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "MaxNum", "10");
        return true;
    });
}

// The record is not cleared, so a caller that reuses it will find old values wherever a message
// omits an optional element.
int ParseXmlGetRecentDetect(char *pszAnswer, TNetDetectSnapList *ptList)
{
    return ApiParse(pszAnswer, "GetRecentDetectPushMsgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptMsgs = ApiChild(ptRoot, "PushMsgList");
        s32 nAnnounced = 0;
        if (!ApiAttrInt(ptMsgs, "num", &nAnnounced)) {
            return false;
        }
        // The day's totals are required as an element and are read before the messages, so they
        // are already stored if a message fails later. A single missing total is not an error.
        const TXmlNode *ptToday = ApiChild(ptMsgs, "ToadayNum");
        if (ptToday == nullptr) {
            return false;
        }
        XmlGetInt(ptToday, "Face", &ptList->nFaceNum);
        XmlGetInt(ptToday, "Car", &ptList->nCarNum);
        XmlGetInt(ptToday, "Person", &ptList->nPersonNum);
        return AnaReadCounted(ApiChild(ptMsgs, "PushMsg"), nAnnounced, NET_MAX_RECENT_DETECT_NUM, &ptList->nNum,
                              [&](const TXmlNode *ptMsg, u32 i) {
                                  return ReadDetectMsg(ptMsg, &ptList->atDetectSnapItem[i]);
                              });
    });
}

int ParseXmlGetRecentCmp(char *pszAnswer, TNetCmpAlarmList *ptList)
{
    // The clearing comes before the answer is looked at, so an unusable answer also leaves no old
    // alarms behind. It goes item by item because a memset of the whole list would lose the
    // picture pointers.
    ptList->nNum = 0;
    for (TNetCmpAlarmItem &t : ptList->atCmpAlarmItem) {
        ClearCmpItem(&t);
    }
    return ApiParse(pszAnswer, "GetRecentCmpPushMsgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptMsgs = ApiChild(ptRoot, "PushMsgList");
        s32 nAnnounced = 0;
        if (!AnaFirstAttrNum(ptMsgs, &nAnnounced)) {
            return false;
        }
        // Entries start at the first child whatever its name, whereas the detection list looks for
        // "PushMsg".
        return AnaReadCounted(ApiFirstChild(ptMsgs), nAnnounced, NET_MAX_RECENT_CMP_NUM, &ptList->nNum,
                              [&](const TXmlNode *ptMsg, u32 i) { return ReadCmpMsg(ptMsg, &ptList->atCmpAlarmItem[i]); });
    });
}
