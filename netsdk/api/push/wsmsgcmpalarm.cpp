// Comparison alarms: a detected face or vehicle matched a black list or a
// white list, with the matched library member and the pictures.
#include "api/push/wsmsgparse.h"
#include "api/push/wsmsgread.h"
#include "ulx/debuglog.h"

namespace {

// The log tags name the SDK calls whose lists share these records.
const char *const kFaceLabelTag = "[ParseXml-NET_GetRecentCmpAlarmList]";
const char *const kCarLabelTag = "[ParseXml-NET_CarLogAlarmSearch]";

// Slot i receives the label with index i + 1; any other index fails the message.
int ReadLabels(const TXmlNode *ptMember, TNetCustomLabel *atLabel, const char *pszLogTag)
{
    // Slots the message does not name must read as disabled, and a message without a list leaves
    // all of them so.
    for (int i = 0; i < NET_MAX_CUSTOM_LABEL_NUM; ++i) {
        atLabel[i].bEnable = 0;
    }
    const TXmlNode *ptList = XmlChild(ptMember, "UsrDefineLabelList");
    // With whitespace or a comment ahead of the first label, rapidxml may return a node that is
    // not an element, so the loop has to be moved on to the first real one.
    const TXmlNode *ptLabel = ptList != nullptr ? ptList->first_node() : nullptr;
    if (ptLabel != nullptr && ptLabel->type() != rapidxml::node_element) {
        ptLabel = XmlNextElement(ptLabel);
    }
    for (; ptLabel != nullptr; ptLabel = XmlNextElement(ptLabel)) {
        // A label without an index counts as index 0.
        const s32 nIndex = XmlGetIntOr(ptLabel, "Index", 0);
        // Checked before the index is used, as it comes from the device and selects the array
        // slot. Index 3 fills atLabel[2]; index 0 would address atLabel[-1]. Labels read before a
        // bad one stay in the array, but the 0 makes the whole message fail. If an index comes
        // twice, the later label is written over the earlier one.
        if (nIndex < 1 || nIndex > NET_MAX_CUSTOM_LABEL_NUM) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s custom label index error, nLabelIndex=%d\n", pszLogTag, nIndex);
            return 0;
        }
        TNetCustomLabel &tLabel = atLabel[nIndex - 1];
        tLabel.bEnable = 1;
        XmlGetConvStr(ptLabel, "LabelName", tLabel.szLabelName, sizeof(tLabel.szLabelName));
        XmlGetConvStr(ptLabel, "LabelContent", tLabel.szLabelContent, sizeof(tLabel.szLabelContent));
    }
    return 1;
}

// Fills the face fields that lie directly in the alarm item, whereas a vehicle's member has a
// record of its own. Returns 0 only when the labels are bad; the operator and the time of adding
// are then not read.
int ReadFaceMember(const TXmlNode *ptMember, TNetCmpAlarmItem *ptItem)
{
    XmlGetConvStr(ptMember, "Name", ptItem->szName, sizeof(ptItem->szName));
    // The field's present value is passed as the fallback, so a text that is not in the table
    // changes nothing. The numbers of the birth date below work the same way.
    ptItem->eSexType = static_cast<ESexType>(XmlGetTextValue(ptMember, "SexType", g_atWsSexType, ptItem->eSexType));
    ptItem->eIdType = static_cast<EIdType>(XmlGetTextValue(ptMember, "IDType", g_atWsIdType, ptItem->eIdType));
    XmlGetStr(ptMember, "IdNumber", ptItem->szIdNumber, sizeof(ptItem->szIdNumber));
    const TXmlNode *ptBirth = XmlChild(ptMember, "BirthDate");
    ptItem->nBirthYear = XmlGetIntOr(ptBirth, "Year", ptItem->nBirthYear);
    ptItem->nBirthMonth = XmlGetIntOr(ptBirth, "Month", ptItem->nBirthMonth);
    ptItem->nBirthDay = XmlGetIntOr(ptBirth, "Day", ptItem->nBirthDay);
    XmlGetConvStr(ptMember, "Address", ptItem->szAddress, sizeof(ptItem->szAddress));
    XmlGetStr(ptMember, "PhoneCode", ptItem->szPhoneCode, sizeof(ptItem->szPhoneCode));
    // This is the size of the label array, not the number of labels received; bEnable tells which
    // slots are filled.
    ptItem->nLabelNum = NET_MAX_CUSTOM_LABEL_NUM;
    if (!ReadLabels(ptMember, ptItem->atLabel, kFaceLabelTag)) {
        return 0;
    }
    XmlGetConvStr(ptMember, "Opertor", ptItem->szOperator, sizeof(ptItem->szOperator));
    XmlGetStr(ptMember, "AddTime", ptItem->szAddTime, sizeof(ptItem->szAddTime));
    return 1;
}

// The three enumerated vehicle fields, kept when the text is missing or unknown.
template <typename TRecord>
void ReadVehicleEnums(const TXmlNode *ptNode, TRecord *ptRecord)
{
    // A template because the library member and the snapshot are unrelated types that share these
    // three field names. Each field is its own fallback, which matters when a snapshot is read a
    // second time over an earlier one.
    ptRecord->eVehicleType =
        static_cast<EVehicleType>(XmlGetTextValue(ptNode, "VehicleType", g_atWsVehicleType, ptRecord->eVehicleType));
    ptRecord->ePlateColor =
        static_cast<EPlateColor>(XmlGetTextValue(ptNode, "PlateColor", g_atWsPlateColor, ptRecord->ePlateColor));
    ptRecord->eVehicleColor = static_cast<EVehicleColor>(
        XmlGetTextValue(ptNode, "VehicleColor", g_atWsVehicleColor, ptRecord->eVehicleColor));
}

// The vehicle counterpart of ReadFaceMember: bad labels are again the one cause of a 0.
int ReadCarMember(const TXmlNode *ptMember, TNetCarLibMemberInfo *ptInfo)
{
    XmlGetConvStr(ptMember, "CarNo", ptInfo->szCarNo, sizeof(ptInfo->szCarNo));
    ReadVehicleEnums(ptMember, ptInfo);
    XmlGetConvStr(ptMember, "CarBrand", ptInfo->szCarBrand, sizeof(ptInfo->szCarBrand));
    XmlGetConvStr(ptMember, "CarContact", ptInfo->szCarContact, sizeof(ptInfo->szCarContact));
    XmlGetStr(ptMember, "CarPhone", ptInfo->szCarPhone, sizeof(ptInfo->szCarPhone));
    XmlGetConvStr(ptMember, "CarNote", ptInfo->szCarNote, sizeof(ptInfo->szCarNote));
    ptInfo->nLabelNum = NET_MAX_CUSTOM_LABEL_NUM;
    if (!ReadLabels(ptMember, ptInfo->atLabel, kCarLabelTag)) {
        return 0;
    }
    XmlGetConvStr(ptMember, "Opertor", ptInfo->szOperator, sizeof(ptInfo->szOperator));
    XmlGetStr(ptMember, "AddTime", ptInfo->szAddTime, sizeof(ptInfo->szAddTime));
    return 1;
}

// Cannot fail. ReadCarLists may call it twice on the same record, so the channel and the score
// fall back to what the record already holds.
void ReadCarSnap(const TXmlNode *ptSnap, TNetCarSnapInfo *ptInfo)
{
    ptInfo->nChnId = XmlGetIntOr(ptSnap, "ChnId", ptInfo->nChnId);
    XmlGetStr(ptSnap, "Time", ptInfo->szTime, sizeof(ptInfo->szTime));
    XmlGetStr(ptSnap, "CarNumber", ptInfo->szCarNumber, sizeof(ptInfo->szCarNumber));
    ReadVehicleEnums(ptSnap, ptInfo);
    XmlGetConvStr(ptSnap, "CarBrand", ptInfo->szCarBrand, sizeof(ptInfo->szCarBrand));
    ptInfo->nScore = XmlGetIntOr(ptSnap, "Score", ptInfo->nScore);
    XmlGetStr(ptSnap, "PicPath", ptInfo->szPicPath, sizeof(ptInfo->szPicPath));
    XmlGetStr(ptSnap, "OrgPicUrl", ptInfo->szOrgPicUrl, sizeof(ptInfo->szOrgPicUrl));
}

// The first of the names that the element holds, or null; *pnWhich is its position.
const TXmlNode *FirstPresent(const TXmlNode *ptNode, const char *const *apszName, int nNum, int *pnWhich)
{
    // The order of apszName is the order of preference. When none is present *pnWhich is left
    // alone, so callers test the returned node before using the position.
    for (int i = 0; i < nNum; ++i) {
        if (const TXmlNode *ptFound = XmlChild(ptNode, apszName[i])) {
            *pnWhich = i;
            return ptFound;
        }
    }
    return nullptr;
}

int ReadFaceList(const TXmlNode *ptCmpInfo, TNetCmpAlarmItem *ptItem)
{
    // The two arrays run in parallel and must be changed together, along with the count of 3
    // below. An alarm holding both WhiteLog and WhiteList stops at position 1 and becomes
    // LOG_ALARM_TYPE_WHITELOG.
    static const char *const apszList[] = {"BlackList", "WhiteLog", "WhiteList"};
    static const ELogAlarmType aeLogType[] = {LOG_ALARM_TYPE_BLACKLIST, LOG_ALARM_TYPE_WHITELOG,
                                              LOG_ALARM_TYPE_WHITELIST};
    int nWhich = 0;
    const TXmlNode *ptList = FirstPresent(ptCmpInfo, apszList, 3, &nWhich);
    // No face list is not an error: the alarm may be about a vehicle, which ReadCarLists looks for
    // next.
    if (ptList == nullptr) {
        return 1;
    }
    ptItem->eLogAlarmType = aeLogType[nWhich];
    ptItem->eAlarmType = ALARM_TYPE_FACE;
    // A white-list alarm ends here with just its two types set; similarity, library member and
    // library picture are read for the other two lists.
    if (aeLogType[nWhich] == LOG_ALARM_TYPE_WHITELIST) {
        return 1;
    }
    ptItem->nSimilarity = XmlGetIntOr(ptList, "Similarity", ptItem->nSimilarity);
    if (!ReadFaceMember(XmlChild(ptList, "FaceLibMemberInfo"), ptItem)) {
        return 0;
    }
    const TXmlNode *ptLibPic = XmlChild(ptList, "CtrlLibMemPic");
    if (ptLibPic == nullptr) {
        return 1;
    }
    u8 *pbyData = nullptr;
    s32 nLen = 0;
    const int bOk = XmlGetPicFile(ptLibPic, ptItem->szLibPicPath, sizeof(ptItem->szLibPicPath), &pbyData, &nLen);
    // The buffer is stored before bOk is returned, so that FreeWsMsgBody, which the event code
    // calls after a failed parse too, can reach it.
    ptItem->pLibPicData = pbyData;
    ptItem->nLibPicLen = nLen;
    return bOk;
}

// Runs after ReadFaceList on the same item, so if an alarm carries lists of both kinds, the
// vehicle's alarm and log types replace the face's while the face fields stay filled.
int ReadCarLists(const TXmlNode *ptCmpInfo, TNetCmpAlarmItem *ptItem)
{
    static const char *const apszList[] = {"CarBlackList", "CarWhiteLog"};
    static const ELogAlarmType aeLogType[] = {LOG_ALARM_TYPE_BLACKLIST, LOG_ALARM_TYPE_WHITELOG};
    int nWhich = 0;
    if (const TXmlNode *ptList = FirstPresent(ptCmpInfo, apszList, 2, &nWhich)) {
        ptItem->eLogAlarmType = aeLogType[nWhich];
        ptItem->eAlarmType = ALARM_TYPE_CAR;
        if (const TXmlNode *ptMember = XmlChild(ptList, "CarLibMemberInfo")) {
            if (!ReadCarMember(ptMember, &ptItem->tCarLibMemberInfo)) {
                return 0;
            }
        }
        if (const TXmlNode *ptSnap = XmlChild(ptList, "CarSnapInfo")) {
            ReadCarSnap(ptSnap, &ptItem->tCarSnapInfo);
        }
    }
    // Read whatever came before: a white-list alarm has the last word on the snapshot.
    if (const TXmlNode *ptWhite = XmlChild(ptCmpInfo, "CarWhiteList")) {
        // With CarWhiteLog and CarWhiteList both present, the log type goes from
        // LOG_ALARM_TYPE_WHITELOG to LOG_ALARM_TYPE_WHITELIST, and the library member read above
        // stays in the item.
        ptItem->eAlarmType = ALARM_TYPE_CAR;
        ptItem->eLogAlarmType = LOG_ALARM_TYPE_WHITELIST;
        if (const TXmlNode *ptSnap = XmlChild(ptWhite, "CarSnapInfo")) {
            ReadCarSnap(ptSnap, &ptItem->tCarSnapInfo);
        }
    }
    return 1;
}

}  // namespace

// Attaches the body first and fills it step by step, so a return of 0 can leave a partly filled
// body on the message. The caller has to free it whatever the result, as DeliverMsg does.
int ParseXmlCmpAlarmMsg(const TXmlNode *ptPushMsg, TNetWsMsg *ptMsg)
{
    if (ptMsg == nullptr) {
        return 0;
    }
    auto *ptItem = static_cast<TNetCmpAlarmItem *>(WsMsgAttachBody(ptMsg, WSMSG_CMP_ALARM, sizeof(TNetCmpAlarmItem)));
    if (ptItem == nullptr) {
        return 0;
    }
    const TXmlNode *ptCmpInfo = XmlChild(ptPushMsg, "CmpInfo");
    // An alarm without CmpInfo still counts as parsed and goes to the application, unlike a
    // detection message, which fails without its DetectInfo.
    if (ptCmpInfo == nullptr) {
        return 1;
    }
    ptItem->nChnId = XmlGetIntOr(ptCmpInfo, "ChnID", 0);
    XmlGetStr(ptCmpInfo, "AlarmTime", ptItem->szAlarmTime, sizeof(ptItem->szAlarmTime));
    ptItem->ePicFormat = static_cast<EPicFormat>(XmlGetTextValue(ptCmpInfo, "PicFormat", g_atWsPicFormat, 0));
    if (const TXmlNode *ptSmall = XmlChild(ptCmpInfo, "SmallFile")) {
        u8 *pbyData = nullptr;
        s32 nLen = 0;
        const int bOk =
            XmlGetPicFile(ptSmall, ptItem->szSmallPicPath, sizeof(ptItem->szSmallPicPath), &pbyData, &nLen);
        ptItem->pSmallPicData = pbyData;
        ptItem->nSmallPicLen = nLen;
        if (!bOk) {
            return 0;
        }
    }
    // Faces come before vehicles on purpose: both readers set the alarm and log types, and the
    // later one wins.
    if (!ReadFaceList(ptCmpInfo, ptItem)) {
        return 0;
    }
    return ReadCarLists(ptCmpInfo, ptItem);
}
