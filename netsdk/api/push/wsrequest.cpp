// Heartbeat and subscription requests of the WebSocket channel.
#include "api/push/wsrequest.h"

#include <stdio.h>
#include <string.h>

#include <exception>

#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "ulx/debuglog.h"

namespace {

// Counts the terminating zero, so the text itself holds at most 511 characters.
const int kChnTextLen = 512;

// "all", or the ids as "%d" joined by ","; an id whose piece would bring the
// text to kChnTextLen characters ends it.
void FormChnText(const TNetSubscribeItem &tItem, char *pszText)
{
    // No channel count, or a negative one, asks for every channel, and the id array is not read.
    if (tItem.nChnNum <= 0) {
        snprintf(pszText, kChnTextLen, "all");
        return;
    }
    int nLen = 0;
    pszText[0] = '\0';
    // Keeps the loop inside anChnId even when the record was not passed through
    // WsSubscribeMsgIsValid first.
    const int nNum = tItem.nChnNum < NET_MAX_SUBSCRIBE_CHN_NUM ? tItem.nChnNum : NET_MAX_SUBSCRIBE_CHN_NUM;
    for (int i = 0; i < nNum; i++) {
        // Holds the longest piece: a comma and "-2147483648" make 12 characters, plus the
        // terminating zero.
        char achPiece[16];
        const int nPiece = snprintf(achPiece, sizeof(achPiece), i == 0 ? "%d" : ",%d", tItem.anChnId[i]);
        // An id is added whole or not at all. At 508 characters the piece ",123" would reach 512,
        // so the text ends there and the ids after it are dropped too.
        if (nLen + nPiece >= kChnTextLen) {
            break;
        }
        snprintf(pszText + nLen, static_cast<size_t>(kChnTextLen - nLen), "%s", achPiece);
        nLen += nPiece;
    }
}

// One element of the request: its name, what text it carries and whether it asks for pictures.
struct TSubscribeElem {
    const char *pszName;
    bool bChnText; // the channel text; else "true"
    bool bNeedPic; // need_pic_data="true"
};

// The elements that one entry adds, by message kind; an empty list adds nothing.
int ElemsOfType(int eMsgType, const TSubscribeElem **pptElems)
{
    static const TSubscribeElem atFace[] = {{"Face", true, true}};
    static const TSubscribeElem atCar[] = {{"Car", true, true}};
    static const TSubscribeElem atPerson[] = {{"Person", true, true}};
    // A single entry of this kind expands to six elements, all with the same channel text.
    static const TSubscribeElem atCmp[] = {{"BlackListAlarm", true, true},    {"WhiteListLog", true, true},
                                           {"WhiteListAlarm", true, true},    {"CarBlackListAlarm", true, true},
                                           {"CarWhiteListLog", true, true},   {"CarWhiteListAlarm", true, true}};
    // Not tied to channels: the element carries "true", so the entry's channel ids have no effect
    // on it.
    static const TSubscribeElem atUpload[] = {{"UploadState", false, false}};
    static const TSubscribeElem atCarPos[] = {{"CarPos", true, false}};
    static const TSubscribeElem atResult[] = {{"Result", false, false}};
    static const TSubscribeElem atFacePos[] = {{"FacePos", true, false}};
    struct TKind {
        int eMsgType;
        const TSubscribeElem *ptElems;
        int nNum;
    };
// Takes the element count from sizeof, so the second argument must be the array itself; a pointer
// would give a wrong number. The arrays are static, which keeps the returned pointer valid after
// the call.
#define KIND(e, a) {e, a, static_cast<int>(sizeof(a) / sizeof(a[0]))}
    static const TKind atKinds[] = {KIND(WSMSG_FACE_DETECT_SNAP, atFace),  KIND(WSMSG_CAR_DETECT_SNAP, atCar),
                                    KIND(WSMSG_PERSON_DETECT_SNAP, atPerson), KIND(WSMSG_CMP_ALARM, atCmp),
                                    KIND(WSMSG_PIC_UPLOAD_STATE, atUpload), KIND(WSMSG_CAR_POS, atCarPos),
                                    KIND(WSMSG_RESULT, atResult),          KIND(WSMSG_FACE_POS, atFacePos)};
#undef KIND
    // For an unknown kind *pptElems stays untouched and the count is 0, so the caller's loop does
    // not run and the entry is skipped without failing the request.
    for (const TKind &t : atKinds) {
        if (t.eMsgType == eMsgType) {
            *pptElems = t.ptElems;
            return t.nNum;
        }
    }
    return 0;
}

// The document "Msg" with its "MsgID"; the request element is added to the returned "Msg".
TXmlNode *AddMsg(TXmlDoc *ptDoc, const char *pszMsgId)
{
    TXmlNode *ptMsg = XmlAddRootNode(ptDoc, "Msg");
    if (ptMsg == nullptr || XmlAddNodeStr(ptDoc, ptMsg, "MsgID", pszMsgId) == nullptr) {
        return nullptr;
    }
    return ptMsg;
}

}  // namespace

// Only counts are checked, not kinds or ids. A record with no entries is valid, and so is a
// negative channel count, which FormChnText turns into "all".
int WsSubscribeMsgIsValid(const TNetSubscribeMsg *ptSubscribe)
{
    if (ptSubscribe == nullptr || ptSubscribe->nNum < 0 || ptSubscribe->nNum > NET_MAX_SUBSCRIBE_ITEM_NUM) {
        return 0;
    }
    for (int i = 0; i < ptSubscribe->nNum; i++) {
        if (ptSubscribe->atSubscribeItem[i].nChnNum > NET_MAX_SUBSCRIBE_CHN_NUM) {
            return 0;
        }
    }
    return 1;
}

int BuildXmlWsHeartBeat(char *pszOut, const char *pszAuthInfo)
{
    if (pszOut == nullptr || pszAuthInfo == nullptr) {
        return 0;
    }
    // The document's pool allocates; nothing may leave the builder as an exception.
    try {
        // The document owns each node and frees them together on any way out, so it has to live
        // until BuildWsMsgXml has returned.
        TXmlDoc tDoc;
        TXmlNode *ptMsg = AddMsg(&tDoc, "1");
        if (ptMsg == nullptr || XmlAddNode(&tDoc, ptMsg, "HeartBeatReq") == nullptr) {
            return 0;
        }
        return BuildWsMsgXml(pszOut, WS_HEARTBEAT_XML_LEN, pszAuthInfo, ptMsg);
    } catch (const std::exception &) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[BuildXmlWsHeartBeat::rapidxml::print] error.\n");
        return 0;
    }
}

// Builds the tree first and writes pszOut last, so running out of nodes returns 0 before any text
// is written. Each entry adds its elements below one SubscribeAisMsgReq, in the order of the
// record.
int CgiLogin::BuildXmlSubscribeMsg(char *pszOut, const char *pszAuthInfo, const TNetSubscribeMsg *ptSubscribe)
{
    if (pszOut == nullptr || pszAuthInfo == nullptr || ptSubscribe == nullptr) {
        return 0;
    }
    try {
        TXmlDoc tDoc;
        TXmlNode *ptMsg = AddMsg(&tDoc, "2");
        // A failed AddMsg also leaves ptReq null, so the one check below covers both steps.
        TXmlNode *ptReq = ptMsg != nullptr ? XmlAddNode(&tDoc, ptMsg, "SubscribeAisMsgReq") : nullptr;
        if (ptReq == nullptr) {
            return 0;
        }
        // Bounds the reads to atSubscribeItem. A count of 0 or less skips the loop, and the
        // request goes out without any element.
        const int nNum = ptSubscribe->nNum < NET_MAX_SUBSCRIBE_ITEM_NUM ? ptSubscribe->nNum : NET_MAX_SUBSCRIBE_ITEM_NUM;
        for (int i = 0; i < nNum; i++) {
            const TNetSubscribeItem &tItem = ptSubscribe->atSubscribeItem[i];
            char achChn[kChnTextLen];
            FormChnText(tItem, achChn);
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CgiLogin::BuildXmlSubscribeMsg] szNeedChn=%s\n", achChn);
            const TSubscribeElem *ptElems = nullptr;
            // Callers may put any number in the field, not only the enumeration's values.
            int32_t nMsgType = 0;
            // Copied as bytes so that an odd number is not read through the enumeration type; this
            // expects the field to be four bytes wide.
            memcpy(&nMsgType, &tItem.eMsgType, sizeof(nMsgType));
            const int nElems = ElemsOfType(nMsgType, &ptElems);
            for (int j = 0; j < nElems; j++) {
                TXmlNode *ptNode =
                    XmlAddNodeStr(&tDoc, ptReq, ptElems[j].pszName, ptElems[j].bChnText ? achChn : "true");
                if (ptNode == nullptr) {
                    return 0;
                }
                if (ptElems[j].bNeedPic) {
                    // rapidxml keeps the pointers it is given and does not copy the texts. String
                    // literals outlive the document; a local buffer would have to be copied into
                    // the pool first.
                    ptNode->append_attribute(tDoc.allocate_attribute("need_pic_data", "true"));
                }
            }
        }
        return BuildWsMsgXml(pszOut, WS_SUBSCRIBE_XML_LEN, pszAuthInfo, ptMsg);
    } catch (const std::exception &) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[BuildXmlSubscribeMsg::rapidxml::print] error.\n");
        return 0;
    }
}
