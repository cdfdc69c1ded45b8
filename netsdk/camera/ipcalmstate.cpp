/*
 * Asks the camera for its active alarms and turns the XML answer into the recorder's alarm-state
 * list. IPC_GetChnAlarmState hands IpcSessionOp one callback that builds the request and one that
 * parses the answer; the second walks the "Alm" elements and calls ReadAlarm for each. ReadAlarm
 * maps the camera's words to SDK codes through the two tables, passes smart rules to ReadSmartRule
 * and the time to TimeText. Each entry starts from what the caller's list already holds, so
 * unreported fields survive.
 */
#include "camera/ipcalmstate.h"

#include <stdlib.h>
#include <string.h>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkdetect.h"
#include "netsdkerrno.h"

namespace {

struct TWord {
    const char *pszWord;
    u32 dwCode;
};

const TWord kSourceTypes[] = {{"AlmIn", NET_ALMSRC_ALARMIN},
                              {"MovDetect", NET_ALMSRC_MOTION},
                              {"Smart", NET_ALMSRC_SMART},
                              {"VidLost", NET_ALMSRC_VIDEO_LOST},
                              {"AccessProtect", NET_ALMSRC_ACCESS_PROTECT}};

const TWord kSmartKinds[] = {
    {"WarningLine", NET_SMART_WARNING_LINE}, {"AreaInvade", NET_SMART_AREA_INVASION},
    {"EnterArea", NET_SMART_AREA_ENTER},     {"LeaveArea", NET_SMART_AREA_LEAVE},
    {"ShieldDetect", NET_SMART_SHIELD},      {"TakeAway", NET_SMART_OBJECT_TAKEN},
    {"LeaveBehind", NET_SMART_OBJECT_LEFT},  {"VirtualFocus", NET_SMART_VIRTUAL_FOCUS},
    {"Gather", NET_SMART_PEOPLE_GATHER},     {"SceneChange", NET_SMART_SCENE_CHANGE},
    {"AudioExcep", NET_SMART_AUDIO_EXCEPTION}, {"FaceDetect", NET_SMART_FACE_DETECT},
};

const char kUserRule[] = "usrdef_";
const int kUserRuleMax = 16;

// Exact, case-sensitive match; N is deduced from the table, so a new row needs no other change. A
// null result means an unknown word, which the callers tolerate.
template <size_t N>
const TWord *Find(const TWord (&atWords)[N], const char *pszWord)
{
    for (const TWord &t : atWords) {
        if (strcmp(pszWord, t.pszWord) == 0) {
            return &t;
        }
    }
    return nullptr;
}

// The smart kind of "Num", or the number of a user rule ("usrdef_" and 1 to 16).
void ReadSmartRule(const char *pszNum, TNetAlarmStateItem *ptItem)
{
    const TWord *ptKind = Find(kSmartKinds, pszNum);
    if (ptKind != nullptr) {
        ptItem->eSmartType = ptKind->dwCode;
        return;
    }
    const char *pszUser = strstr(pszNum, kUserRule);
    if (pszUser != nullptr) {
        // "usrdef_3" gives 3. "usrdef_17" is out of range and a bare "usrdef_" reads as 0, so both
        // leave nUsrDefId as it was.
        const int nRule = atoi(pszUser + strlen(kUserRule));
        if (nRule >= 1 && nRule <= kUserRuleMax) {
            ptItem->nUsrDefId = nRule;
        }
    }
}

// "2024-05-01T08:30:15.000" as "2024-05-01 08:30:15": the four characters after the
// first 19 go, and the first "T" becomes a blank; a shorter text keeps what it has.
void TimeText(const char *pszTime, char (&achOut)[32])
{
    SafeStrncpy(achOut, pszTime, sizeof(achOut));
    const size_t nLen = strlen(achOut);
    // With 24 characters, "2024-05-01T08:30:15.000Z", nCut is 4 and the move takes 2 bytes, the
    // "Z" and the terminator. With 21 characters nCut is 2 and just the terminator moves, so the
    // copy never starts beyond the text.
    if (nLen > 19) {
        const size_t nCut = nLen - 19 < 4 ? nLen - 19 : 4;
        memmove(achOut + 19, achOut + 19 + nCut, nLen - 19 - nCut + 1);
    }
    char *pszT = strchr(achOut, 'T');
    if (pszT != nullptr) {
        *pszT = ' ';
    }
}

// One "Alm" into the entry; false when an element it needs is missing.
bool ReadAlarm(const TXmlNode *ptAlm, TNetAlarmStateItem *ptItem)
{
    const TXmlNode *ptSrc = ptAlm->first_node("AlmSrc");
    if (ptSrc == nullptr) {
        return false;
    }
    Analvze_XmlStr(ptSrc, "DevID", ptItem->szDevId, sizeof(ptItem->szDevId));
    char achText[IPC_READ_COPY_LEN];
    if (!Analvze_XmlStr(ptSrc, "Type", achText, sizeof(achText))) {
        return false;
    }
    const TWord *ptType = Find(kSourceTypes, achText);
    // A type outside the table is no error: the entry still counts and eAlmSrcType keeps its
    // former value.
    if (ptType != nullptr) {
        ptItem->eAlmSrcType = ptType->dwCode;
        if (ptType->dwCode == NET_ALMSRC_ALARMIN) {
            // Seeded with the entry's present number, so that number is what goes back when the
            // answer has no "Num".
            u32 dwInput = static_cast<u32>(ptItem->nAlmInNum);
            Analvze_XmlU32(ptSrc, "Num", &dwInput);
            ptItem->nAlmInNum = static_cast<s32>(dwInput);
        } else if (ptType->dwCode == NET_ALMSRC_SMART) {
            if (!Analvze_XmlStr(ptSrc, "Num", achText, sizeof(achText))) {
                return false;
            }
            ReadSmartRule(achText, ptItem);
        }
    }
    Analvze_XmlStr(ptAlm, "Time", achText, sizeof(achText));
    TimeText(achText, ptItem->szTime);
    return true;
}

}  // namespace

s32 IPC_GetChnAlarmState(const TNetHandleInfo &tHandle, TNetAlarmStateList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_40K, "Build ChnAlarmState failed\n",
        [](char *pszBuf, int nBufLen) {
            return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", "//vxsapi//event//GetChnAlarmState") == TRUE;
        },
        [ptList](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            const TXmlNode *ptResp = IpcAnswerNode(&tDoc, pszAnswer, "GetChnAlarmStateResp");
            const TXmlNode *ptAlmList = ptResp != nullptr ? ptResp->first_node("AlmList") : nullptr;
            // An answer without the list or its count still succeeds, and the caller's list, nNum
            // included, keeps what it held.
            if (ptAlmList == nullptr || ptAlmList->first_attribute("num") == nullptr) {
                return NET_OK;
            }
            const int nClaimed = atoi(ptAlmList->first_attribute("num")->value());
            // A claim of 200 is cut to the array's size; zero, a negative number or text that is
            // no number lets the loop fill nothing.
            const int nMax = nClaimed > NET_MAX_ALARM_STATE_NUM ? NET_MAX_ALARM_STATE_NUM : nClaimed;
            // Only the entries filled are counted: the list never reports an entry it did not read.
            int nFilled = 0;
            for (const TXmlNode *ptAlm = ptAlmList->first_node("Alm"); ptAlm != nullptr && nFilled < nMax;
                 ptAlm = ptAlm->next_sibling("Alm")) {
                // Works on a copy, so an alarm that ReadAlarm refuses halfway leaves the caller's
                // entry unchanged.
                TNetAlarmStateItem tItem = ptList->atItems[nFilled];
                if (!ReadAlarm(ptAlm, &tItem)) {
                    break;
                }
                ptList->atItems[nFilled++] = tItem;
            }
            ptList->nNum = nFilled;
            return NET_OK;
        });
}
