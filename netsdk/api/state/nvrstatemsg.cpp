// The recorder state request and the parser of its answer.
#include "api/state/nvrstatemsg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "ulx/debuglog.h"

namespace {

// Builds the StateReq message that asks a recorder for its state and turns the StateResp answer
// into a TNetNvrState record. The parser clears the record, works on its own copy of the text and
// walks the answer block by block; small helpers set bits in dwNvrStateMask and copy texts into
// the record's fixed fields. Chn, Group and RecentLog must be present, and the first one missing
// ends the parse with what was filled so far. Values that need a comparison with the session, such
// as SysStatus, are stored without a mask bit, which the caller adds.
const int NVR_MAX_CHN = 512;
// "%d," for every channel 1 to 512 takes 1,940 characters: the list is built whole, then cut.
const int CHN_LIST_FULL_LEN = 2048;

// Null means the element is absent, while an empty element such as <CarSnap/> gives an empty text.
// ReadFlagText and the Group check rely on that difference.
const char *ChildValue(const TXmlNode *ptParent, const char *pszName)
{
    // The name must match in case as well, so "chn" is not taken for "Chn".
    const TXmlNode *ptChild = ptParent->first_node(pszName, 0, true);
    return ptChild != nullptr ? ptChild->value() : nullptr;
}

// Only the exact text "true" counts: "True", "1", an empty element and an absent one all give
// false.
bool ChildIsTrue(const TXmlNode *ptParent, const char *pszName)
{
    const char *psz = ChildValue(ptParent, pszName);
    return psz != nullptr && strcmp(psz, "true") == 0;
}

// Marks every channel 1 to 512 named in a comma-separated text; other numbers are ignored.
void MarkChannels(const char *pszText, bool *pbMarked)
{
    std::string strText(pszText);
    size_t nStart = 0;
    // The bound includes size() so that the piece after the last comma is still read. The final
    // piece sets nEnd to size(), which moves nStart past the end and stops the loop.
    while (nStart <= strText.size()) {
        size_t nEnd = strText.find(',', nStart);
        if (nEnd == std::string::npos) {
            nEnd = strText.size();
        }
        // Leading blanks are skipped and text without a number gives 0, which the range check
        // drops: "5,,  4,x" yields 5, 0, 4, 0 and marks only channels 5 and 4.
        const int nChn = atoi(strText.substr(nStart, nEnd - nStart).c_str());
        if (nChn >= 1 && nChn <= NVR_MAX_CHN) {
            pbMarked[nChn - 1] = true;
        }
        nStart = nEnd + 1;
    }
}

// Walking the marks in channel order makes the list sorted and free of repeats: marks from "3,1,3"
// and "2" come out as "1,2,3".
void WriteChannelList(const bool *pbMarked, char *pszChnList, int nListSize)
{
    char achFull[CHN_LIST_FULL_LEN];
    int nLen = 0;
    achFull[0] = '\0';
    for (int nChn = 1; nChn <= NVR_MAX_CHN; nChn++) {
        if (pbMarked[nChn - 1]) {
            nLen += snprintf(achFull + nLen, sizeof(achFull) - static_cast<size_t>(nLen), "%d,", nChn);
        }
    }
    if (nLen >= nListSize) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[Heartbeat-ParseXml] chnlist buf too small.\n");
    }
    // Drops the comma behind the last number; with no channel marked there is none, and index -1
    // must not be touched.
    if (nLen > 0) {
        achFull[nLen - 1] = '\0';
    }
    // A list longer than the field is cut by characters, not at a comma, so its last number can be
    // incomplete.
    SafeStrncpy(pszChnList, achFull, nListSize);
}

// Step of the Chn block: bit 0x2 and the list of changed channels.
void ParseChannels(const TXmlNode *ptChn, TNetNvrState *ptState)
{
    // One set of marks serves all three elements, so a channel named in both List and State is
    // listed once.
    bool abMarked[NVR_MAX_CHN] = {};
    for (const char *pszName : {"List", "Alias", "State"}) {
        const char *pszText = ChildValue(ptChn, pszName);
        if (pszText == nullptr || pszText[0] == '\0') {
            continue;
        }
        // Any non-empty text sets the bit, even if it names no valid channel: "0,513" gives the
        // bit with an empty list.
        ptState->dwNvrStateMask |= NVRSTATE_CHN;
        if (strcmp(pszName, "List") == 0) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "chnlist=%s\n", pszText);
        }
        MarkChannels(pszText, abMarked);
    }
    if ((ptState->dwNvrStateMask & NVRSTATE_CHN) != 0) {
        WriteChannelList(abMarked, ptState->szChnList, sizeof(ptState->szChnList));
    }
}

// An element that is present sets its flag and gives its text; true when it was there.
bool ReadFlagText(const TXmlNode *ptParent, const char *pszName, u32 *pbFlag, char *pszText, int nTextSize)
{
    const char *psz = ChildValue(ptParent, pszName);
    if (psz == nullptr) {
        return false;
    }
    *pbFlag = 1;
    SafeStrncpy(pszText, psz, nTextSize);
    return true;
}

void ParseAiu(const TXmlNode *ptResp, TNetNvrState *ptState)
{
    const TXmlNode *ptAiu = ptResp->first_node("AiuChg", 0, true);
    if (ptAiu == nullptr) {
        return;
    }
    // The results are joined with |= because || would stop at the first element found and leave
    // the later ones unread.
    bool bAny = ReadFlagText(ptAiu, "FaceSnap", &ptState->bFaceSnap, ptState->szFaceSnap, sizeof(ptState->szFaceSnap));
    bAny |= ReadFlagText(ptAiu, "CarSnap", &ptState->bCarSnap, ptState->szCarSnap, sizeof(ptState->szCarSnap));
    bAny |= ReadFlagText(ptAiu, "AiuCfg", &ptState->bAiuCfg, ptState->szAiuCfg, sizeof(ptState->szAiuCfg));
    if (bAny) {
        ptState->dwNvrStateMask |= NVRSTATE_AIU;
    }
}

void ParseAlarm(const TXmlNode *ptResp, TNetNvrState *ptState)
{
    const TXmlNode *ptAlm = ptResp->first_node("AlmStatus", 0, true);
    if (ptAlm == nullptr) {
        return;
    }
    if (ChildIsTrue(ptAlm, "NvrAlm")) {
        ptState->bNvrAlm = 1;
    }
    // Presence alone raises the channel alarm, whatever the text, whereas NvrAlm above has to say
    // "true".
    ReadFlagText(ptAlm, "ChnAlm", &ptState->bChnAlm, ptState->szChnAlm, sizeof(ptState->szChnAlm));
    if (ptState->bNvrAlm != 0 || ptState->bChnAlm != 0) {
        ptState->dwNvrStateMask |= NVRSTATE_ALARM;
    }
}

}  // namespace

bool BuildXmlQueryNvrState(const char *pszAuthInfo, char *pszXmlOut, u32 dwLogTimeStamp)
{
    if (pszAuthInfo == nullptr || pszXmlOut == nullptr) {
        return false;
    }
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "StateReq");
    // RecentLog has children of its own and stands between CfgMod and SysStatus, so the plain
    // "true" elements are added in two loops to keep that order.
    for (const char *pszName : {"Chn", "Group", "CfgMod"}) {
        XmlAddNodeStr(&tDoc, ptReq, pszName, "true");
    }
    TXmlNode *ptLog = XmlAddNode(&tDoc, ptReq, "RecentLog");
    XmlAddNodeU32(&tDoc, ptLog, "TimeStamp", dwLogTimeStamp);
    XmlAddNodeStr(&tDoc, ptLog, "LogParam", "2");
    for (const char *pszName : {"SysStatus", "DiskChg", "NotifyEvt", "NetStatus", "AiuChg", "AlmStatus",
                                "AudCallStatus"}) {
        XmlAddNodeStr(&tDoc, ptReq, pszName, "true");
    }
    if (!BuildMsgXml(pszXmlOut, NVRSTATE_BUF_LEN, NVRSTATE_PATH, "POST", pszAuthInfo, ptReq)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[BuildXmlQueryNvrState::rapidxml::print] /nvrcgi/system/State\n");
        return false;
    }
    return true;
}

bool ParseXmlQueryNvrState(u32 *pdwNormalLogNum, int *pnNotifyEvt, const char *pszBuf, TNetNvrState *ptNvrState,
                           u32 *pdwLogTimeStamp)
{
    if (pdwNormalLogNum == nullptr || pnNotifyEvt == nullptr || pszBuf == nullptr || ptNvrState == nullptr ||
        pdwLogTimeStamp == nullptr) {
        return false;
    }
    // Cleared before parsing, so that even text that is not XML leaves an empty record instead of
    // the caller's old contents.
    memset(ptNvrState, 0, sizeof(*ptNvrState));
    std::string strText(pszBuf);  // the parser works in place; the caller's answer stays as it was
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, &strText[0])) {
        return false;
    }
    const TXmlNode *ptResp = tDoc.first_node("StateResp", 0, true);
    const TXmlNode *ptChn = ptResp != nullptr ? ptResp->first_node("Chn", 0, true) : nullptr;
    if (ptChn == nullptr) {
        return false;
    }
    ParseChannels(ptChn, ptNvrState);

    const char *pszGroup = ChildValue(ptResp, "Group");
    if (pszGroup == nullptr) {
        return false;
    }
    if (strcmp(pszGroup, "true") == 0) {
        ptNvrState->dwNvrStateMask |= NVRSTATE_GROUP;
    }
    // No mask bit is set here: TakeNvrAnswer compares the value with the session's copy and adds
    // NVRSTATE_SYS only on a difference.
    XmlGetU32(ptResp, "SysStatus", &ptNvrState->dwSysStatus);
    if (ChildIsTrue(ptResp, "DiskChg")) {
        ptNvrState->dwNvrStateMask |= NVRSTATE_DISK;
    }
    const TXmlNode *ptLog = ptResp->first_node("RecentLog", 0, true);
    if (ptLog == nullptr) {
        return false;
    }
    // An absent TimeStamp leaves the caller's value standing, which is why TakeNvrAnswer passes in
    // the session's current stamp.
    XmlGetU32(ptLog, "TimeStamp", pdwLogTimeStamp);
    const TXmlNode *ptNum = ptLog->first_node("Num", 0, true);
    if (ptNum != nullptr) {
        XmlGetU32(ptNum, "Normal", pdwNormalLogNum);
    }
    XmlGetInt(ptResp, "NotifyEvt", pnNotifyEvt);
    if (ChildIsTrue(ptResp, "NetStatus")) {
        ptNvrState->dwNvrStateMask |= NVRSTATE_NET;
    }
    ParseAiu(ptResp, ptNvrState);
    ParseAlarm(ptResp, ptNvrState);
    const TXmlNode *ptAud = ptResp->first_node("AudCallStatus", 0, true);
    // Like SysStatus, this is a state and not a change; the caller sets NVRSTATE_AUDCALL when it
    // differs from the session's.
    if (ptAud != nullptr && ChildIsTrue(ptAud, "Start")) {
        ptNvrState->bEnableAudCall = 1;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CgiLogin.ParseXml] ptNvrState->bEnableAudCall=%d\n",
                  static_cast<int>(ptNvrState->bEnableAudCall));
    return true;
}
