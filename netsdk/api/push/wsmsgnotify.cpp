// The dispatcher of pushed documents, the two message parsers and the small
// bodies (upload state, positions, result, small-video report).
#include <stdlib.h>
#include <string.h>

#include "api/push/wsmsgparse.h"
#include "api/push/wsmsgread.h"

namespace {

// Longer than every kind's text, so a cut text never equals one.
const int kTypeTextSize = 64;

// The last two parameters are the shared ones: ptPush may be null, and the parser's result becomes
// the result of the whole message.
typedef int (*PFParseAisBody)(const TXmlNode *ptNotify, const char *pszType, const TXmlNode *ptPush,
                              TNetWsMsg *ptMsg);

// Parses the document and finds the named notification below WsMsg/Msg. When
// there is none, *pnRet tells a failure (0) from a word that stood elsewhere (1).
const TXmlNode *FindNotify(TXmlDoc &tDoc, char *pszText, const TNetWsMsg *ptMsg, const char *pszName, int *pnRet)
{
    *pnRet = 0;
    // The parse writes into pszText, and the nodes of tDoc point into it, so both must outlive the
    // returned node. That is why the caller supplies the document instead of having one created
    // here.
    if (pszText == nullptr || ptMsg == nullptr || !XmlSafeParse(&tDoc, pszText)) {
        return nullptr;
    }
    // XmlChild accepts a null node, so a missing WsMsg and a missing Msg end in the same check.
    const TXmlNode *ptMsgNode = XmlChild(tDoc.first_node("WsMsg", 0, true), "Msg");
    if (ptMsgNode == nullptr) {
        return nullptr;
    }
    *pnRet = 1;
    // A null from here on leaves *pnRet at 1: the document is well formed, but the word was found
    // by strstr somewhere else, such as inside a value.
    return XmlChild(ptMsgNode, pszName);
}

// The body is attached before any element is looked up, so a failed parse still leaves the kind
// set and a zero-filled body for FreeWsMsgBody to release.
int ParseUploadState(const TXmlNode *, const char *, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    auto *ptBody = static_cast<TNetPicUploadState *>(
        WsMsgAttachBody(ptMsg, WSMSG_PIC_UPLOAD_STATE, sizeof(TNetPicUploadState)));
    if (ptBody == nullptr) {
        return 0;
    }
    const TXmlNode *ptState = XmlChild(ptPush, "PicUploadState");
    if (ptState == nullptr) {
        return 0;
    }
    // The path is optional and its result is ignored; only a missing PicUploadState or UploadState
    // element fails the message.
    XmlGetStr(ptState, "Path", ptBody->szPath, sizeof(ptBody->szPath));
    const TXmlNode *ptUpload = XmlChild(ptState, "UploadState");
    if (ptUpload == nullptr) {
        return 0;
    }
    XmlGetUploadState(ptUpload, ptBody);
    return 1;
}

// Accepts each item it is given: a missing coordinate keeps the 0 of the zero-filled body, so the
// list fails only when items run out.
int ReadPosItem(const TXmlNode *ptItem, void *pvEntry)
{
    XmlGetRectPos(ptItem, static_cast<TNetRectPos *>(pvEntry));
    return 1;
}

// Car and face positions differ only in their element names and capacity.
template <typename TPosInfo>
int ParsePosInfo(const TXmlNode *ptPush, TNetWsMsg *ptMsg, EWsMsgType eType, const char *pszInfo,
                 const char *pszList, const char *pszItem)
{
    // TPosInfo must offer nChnId, nCapWidth, nCapHeight, nNum and an array atPos of TNetRectPos,
    // since those names are used for both instances.
    auto *ptBody = static_cast<TPosInfo *>(WsMsgAttachBody(ptMsg, eType, sizeof(TPosInfo)));
    if (ptBody == nullptr) {
        return 0;
    }
    const TXmlNode *ptInfo = XmlChild(ptPush, pszInfo);
    if (ptInfo == nullptr) {
        return 0;
    }
    ptBody->nChnId = XmlGetIntOr(ptInfo, "ChnID", 0);
    ptBody->nCapWidth = XmlGetIntOr(ptInfo, "CapWidth", 0);
    ptBody->nCapHeight = XmlGetIntOr(ptInfo, "CapHeight", 0);
    const TXmlNode *ptList = XmlChild(ptInfo, pszList);
    if (ptList == nullptr) {
        return 0;
    }
    // Taken from the declared array, so each of the two body types brings its own limit.
    const s32 nMost = static_cast<s32>(sizeof(ptBody->atPos) / sizeof(ptBody->atPos[0]));
    // The count comes from the attribute, not from counting elements. With num="5" and three
    // items, nNum stays 5, three entries are filled and the parse returns 0; with num="-2", nNum
    // is 0 and it returns 1.
    ptBody->nNum = WsMsgListCount(ptList->first_attribute("num", 0, true), nMost);
    const TXmlNode *ptFirst = XmlChild(ptList, pszItem);
    // A list without any item of that name keeps its count and reads no position.
    if (ptBody->nNum <= 0 || ptFirst == nullptr) {
        return 1;
    }
    // The name is checked for the first item only; the following ones are taken as the next
    // sibling elements, whatever they are called.
    return WsMsgReadCountedItems(ptFirst, ptBody->nNum, ptBody->atPos, sizeof(TNetRectPos), ReadPosItem);
}

int ParseCarPos(const TXmlNode *, const char *, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    return ParsePosInfo<TNetCarPosInfo>(ptPush, ptMsg, WSMSG_CAR_POS, "CarPosInfo", "CarPosList", "CarPos");
}

int ParseFacePos(const TXmlNode *, const char *, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    return ParsePosInfo<TNetFacePosInfo>(ptPush, ptMsg, WSMSG_FACE_POS, "FacePosInfo", "FacePosList", "FacePos");
}

int ParseResult(const TXmlNode *, const char *, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    auto *ptBody = static_cast<TNetAisResult *>(WsMsgAttachBody(ptMsg, WSMSG_RESULT, sizeof(TNetAisResult)));
    if (ptBody == nullptr) {
        return 0;
    }
    const TXmlNode *ptResult = XmlChild(ptPush, "Result");
    if (ptResult == nullptr) {
        return 0;
    }
    // The size passed is one short of the field, so the last byte keeps the 0 of the zero-filled
    // body.
    XmlGetStr(ptResult, "Type", ptBody->szType, sizeof(ptBody->szType) - 1);
    char achState[kTypeTextSize] = {0};
    // A missing State leaves the text empty, which does not equal the failure word and so gives
    // success.
    XmlGetStr(ptResult, "State", achState, sizeof(achState));
    // The recorder spells the failure "faild"; any other text counts as success.
    ptBody->eState = strcmp(achState, "faild") == 0 ? AIS_RESULT_FAILED : AIS_RESULT_SUCCESS;
    return 1;
}

// Passes the type text on, because three kinds share this parser and the text tells them apart.
int ParseDetectSnap(const TXmlNode *ptNotify, const char *pszType, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    return ParseXmlDetectSnapMsg(ptNotify, pszType, ptPush, ptMsg);
}

int ParseCmpAlarm(const TXmlNode *, const char *, const TXmlNode *ptPush, TNetWsMsg *ptMsg)
{
    return ParseXmlCmpAlarmMsg(ptPush, ptMsg);
}

struct TAisKind {
    const char *pszType;
    PFParseAisBody pfParse;
};

// A new kind needs one row here; the order does not matter, as whole texts are compared. A type
// without a row is still accepted, but gets no body.
const TAisKind g_atAisKind[] = {
    {"face", ParseDetectSnap},       {"car", ParseDetectSnap},          {"person", ParseDetectSnap},
    {"blacklist", ParseCmpAlarm},    {"whitelog", ParseCmpAlarm},       {"whitelist", ParseCmpAlarm},
    {"car_blacklist", ParseCmpAlarm}, {"car_whitelist", ParseCmpAlarm}, {"car_whitelog", ParseCmpAlarm},
    {"uploadstate", ParseUploadState}, {"car_pos", ParseCarPos},        {"face_pos", ParseFacePos},
    {"result", ParseResult},
};

}  // namespace

// The plain text search must run before parsing, because parsing changes the text. It looks at the
// whole text, so a document holding both words goes to the first parser and is not tried with the
// second.
int ParseXmlWsMsg(char *pszText, TNetWsMsg *ptMsg)
{
    if (pszText == nullptr) {
        return 0;
    }
    if (strstr(pszText, "AisMsgNotify") != nullptr) {
        return ParseXmlAisMsgNotify(pszText, ptMsg);
    }
    if (strstr(pszText, "SmallvideoReportResNotify") != nullptr) {
        return ParseXmlSmallvideoReportResNotify(pszText, ptMsg);
    }
    return 0;
}

// The nodes die with tDoc at the return, so a body parser has to copy what it wants to keep in
// ptMsg.
int ParseXmlAisMsgNotify(char *pszText, TNetWsMsg *ptMsg)
{
    TXmlDoc tDoc;
    int nRet = 0;
    const TXmlNode *ptNotify = FindNotify(tDoc, pszText, ptMsg, "AisMsgNotify", &nRet);
    if (ptNotify == nullptr) {
        return nRet;
    }
    char achType[kTypeTextSize] = {0};
    // A notification without a Type fails with 0, whereas a Type that is merely unknown gives 1
    // below.
    if (!XmlGetStr(ptNotify, "Type", achType, sizeof(achType))) {
        return 0;
    }
    // Not checked here, since a null PushMsg is left to the body parser.
    const TXmlNode *ptPush = XmlChild(ptNotify, "PushMsg");
    for (const TAisKind &tKind : g_atAisKind) {
        if (strcmp(tKind.pszType, achType) == 0) {
            return tKind.pfParse(ptNotify, achType, ptPush, ptMsg);
        }
    }
    return 1;
}

int ParseXmlSmallvideoReportResNotify(char *pszText, TNetWsMsg *ptMsg)
{
    TXmlDoc tDoc;
    int nRet = 0;
    const TXmlNode *ptNotify = FindNotify(tDoc, pszText, ptMsg, "SmallvideoReportResNotify", &nRet);
    if (ptNotify == nullptr) {
        return nRet;
    }
    auto *ptBody = static_cast<TNetSmallvideoReportRes *>(
        WsMsgAttachBody(ptMsg, WSMSG_SMALLVIDEO_REPORT_RES, sizeof(TNetSmallvideoReportRes)));
    if (ptBody == nullptr) {
        return 0;
    }
    // Only the number 1 means success; a missing Res or a value such as 2 gives 0.
    ptBody->bResult = XmlGetIntOr(ptNotify, "Res", 0) == 1 ? 1 : 0;
    return 1;
}

// Relies on eMsgType still naming the kind under which the body was attached, because the cast
// follows from it. Pictures go before the body that holds their pointers; those never filled are
// null, which free ignores. Clearing pBuf makes a second call return at once.
void FreeWsMsgBody(TNetWsMsg *ptMsg)
{
    if (ptMsg == nullptr || ptMsg->pBuf == nullptr) {
        return;
    }
    switch (ptMsg->eMsgType) {
    case WSMSG_FACE_DETECT_SNAP:
    case WSMSG_CAR_DETECT_SNAP:
    case WSMSG_PERSON_DETECT_SNAP: {
        auto *ptItem = static_cast<TNetDetectSnapItem *>(ptMsg->pBuf);
        free(ptItem->pSmallPicData);
        free(ptItem->pOrigPicData);
        break;
    }
    case WSMSG_CMP_ALARM: {
        auto *ptItem = static_cast<TNetCmpAlarmItem *>(ptMsg->pBuf);
        free(ptItem->pSmallPicData);
        free(ptItem->pLibPicData);
        break;
    }
    // These kinds release the body alone. A new kind whose body owns further buffers needs its own
    // case above.
    default:
        break;
    }
    free(ptMsg->pBuf);
    ptMsg->pBuf = nullptr;
    ptMsg->dwBufLen = 0;
}
