// Detection snapshots: a face, vehicle or person found on a channel, with its
// pictures and, for vehicles, the recognised plates.
#include <string.h>

#include "api/push/wsmsgparse.h"
#include "api/push/wsmsgread.h"

namespace {

// One picture of the snapshot ("SmallFile" or "OrigFile"); an absent one reads nothing.
int ReadSnapFile(const TXmlNode *ptFile, char *pszPath, size_t nPathSize, u8 **ppbyData, s32 *pnLen,
                 TNetPicUploadState *ptState)
{
    if (ptFile == nullptr) {
        return 1;
    }
    // The picture comes out through ppbyData and pnLen before UploadState is looked for. A return
    // of 0 can therefore still hand over a buffer, which the caller must store before it checks
    // the result.
    if (!XmlGetPicFile(ptFile, pszPath, static_cast<int>(nPathSize), ppbyData, pnLen)) {
        return 0;
    }
    const TXmlNode *ptUpload = XmlChild(ptFile, "UploadState");
    if (ptUpload == nullptr) {
        return 0;
    }
    XmlGetUploadState(ptUpload, ptState);
    return 1;
}

// Called by WsMsgReadCountedItems for an entry of atCarInfo. The plate's rectangle is required and
// its absence fails the entry; the vehicle's own position is optional.
int ReadCarItem(const TXmlNode *ptItem, void *pvEntry)
{
    auto *ptCar = static_cast<TNetDetectCarInfo *>(pvEntry);
    XmlGetStr(ptItem, "PlateNumber", ptCar->szPlateNumber, sizeof(ptCar->szPlateNumber));
    XmlGetStr(ptItem, "PlateColor", ptCar->szPlateColor, sizeof(ptCar->szPlateColor));
    const TXmlNode *ptRect = XmlChild(ptItem, "RectPos");
    if (ptRect == nullptr) {
        return 0;
    }
    XmlGetRectPos(ptRect, &ptCar->tRectPos);
    const TXmlNode *ptCarPos = XmlChild(ptItem, "CarPos");
    if (ptCarPos != nullptr) {
        XmlGetRectPos(ptCarPos, &ptCar->tCarPos);
    }
    return 1;
}

int ReadCarList(const TXmlNode *ptCarList, TNetDetectSnapItem *ptItem)
{
    // The count is taken from the list's first attribute, whatever its name. Zero or less means no
    // vehicles, which is a valid message. With a count of 2, atCarInfo[0] and atCarInfo[1] are
    // filled, the reader stepping by the entry size passed to it.
    ptItem->nCarNum = WsMsgListCount(ptCarList->first_attribute(), NET_MAX_DETECT_CAR_NUM);
    if (ptItem->nCarNum <= 0) {
        return 1;
    }
    // Unlike positions, an announced vehicle that is missing fails the message.
    return WsMsgReadCountedItems(XmlChild(ptCarList, "CarInfo"), ptItem->nCarNum, ptItem->atCarInfo,
                                 sizeof(TNetDetectCarInfo), ReadCarItem);
}

// The comparison is exact and there is no error value: any text other than "face" or "car", even
// "Car", is treated as a person.
EWsMsgType DetectMsgType(const char *pszType)
{
    if (strcmp(pszType, "face") == 0) {
        return WSMSG_FACE_DETECT_SNAP;
    }
    if (strcmp(pszType, "car") == 0) {
        return WSMSG_CAR_DETECT_SNAP;
    }
    return WSMSG_PERSON_DETECT_SNAP;
}

}  // namespace

int ParseXmlDetectSnapMsg(const TXmlNode *ptAisMsgNotify, const char *pszType, const TXmlNode *ptPushMsg,
                          TNetWsMsg *ptMsg)
{
    if (ptMsg == nullptr || pszType == nullptr) {
        return 0;
    }
    auto *ptItem = static_cast<TNetDetectSnapItem *>(
        WsMsgAttachBody(ptMsg, DetectMsgType(pszType), sizeof(TNetDetectSnapItem)));
    if (ptItem == nullptr) {
        return 0;
    }
    // The day's count stands beside the pushed message, not in its DetectInfo, and is kept in the
    // message itself, so it is set before DetectInfo is required.
    ptMsg->dwTodayNum = XmlGetU32Or(ptAisMsgNotify, "TodayNum", 0);
    const TXmlNode *ptInfo = XmlChild(ptPushMsg, "DetectInfo");
    if (ptInfo == nullptr) {
        return 0;
    }
    ptItem->nChnId = XmlGetIntOr(ptInfo, "ChnID", 0);
    XmlGetStr(ptInfo, "SnapTime", ptItem->szSnapTime, sizeof(ptItem->szSnapTime));
    ptItem->ePicFormat = static_cast<EPicFormat>(XmlGetTextValue(ptInfo, "PicFormat", g_atWsPicFormat, 0));

    // Picture buffers go into the body before any check, so a failed parse still frees them.
    u8 *pbySmall = nullptr, *pbyOrig = nullptr;
    s32 nSmallLen = 0, nOrigLen = 0;
    int bOk = ReadSnapFile(XmlChild(ptInfo, "SmallFile"), ptItem->szSmallPicPath, sizeof(ptItem->szSmallPicPath),
                           &pbySmall, &nSmallLen, &ptItem->tSmallPicUploadState);
    ptItem->pSmallPicData = pbySmall;
    ptItem->nSmallPicLen = nSmallLen;
    if (!bOk) {
        return 0;
    }
    bOk = ReadSnapFile(XmlChild(ptInfo, "OrigFile"), ptItem->szOrigPicPath, sizeof(ptItem->szOrigPicPath),
                       &pbyOrig, &nOrigLen, &ptItem->tOrigPicUploadState);
    ptItem->pOrigPicData = pbyOrig;
    ptItem->nOrigPicLen = nOrigLen;
    if (!bOk) {
        return 0;
    }

    // The detect type follows the list that is present, independently of the message type, which
    // came from pszType. FaceList is preferred to CarList, and CarList to PersonList. Only the
    // vehicle list has its entries read; the other two are just tested for presence. With none of
    // them the message still succeeds and eDetectType is not set here.
    if (XmlChild(ptInfo, "FaceList") != nullptr) {
        ptItem->eDetectType = DETECT_TYPE_FACE;
    } else if (const TXmlNode *ptCarList = XmlChild(ptInfo, "CarList")) {
        ptItem->eDetectType = DETECT_TYPE_CAR;
        return ReadCarList(ptCarList, ptItem);
    } else if (XmlChild(ptInfo, "PersonList") != nullptr) {
        ptItem->eDetectType = DETECT_TYPE_PERSON;
    }
    return 1;
}
