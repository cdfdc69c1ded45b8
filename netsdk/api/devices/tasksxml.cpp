// The activation and firmware-upgrade tasks that run on the recorder.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkcodec.h"
#include "ulx/debuglog.h"

// Translates the activation and firmware-upgrade tasks between public records and the recorder's
// XML. Creating either task returns a TaskId, which later requests carry to add devices, upload
// package data, ask for progress or destroy the task. Requests that need nothing but the id share
// one builder, and both create answers share one parser. The state parsers limit the announced
// count to the record's array and then demand that many entries, with an error reason wherever the
// state reports a failure.
const TApiOp kOpCreateDevActiveTask = {"/nvrcgi/chnmange/DevActive/CreateTask", "DevActiveCreateTaskReq",
                                       MEMTYPE_40K, nullptr};
const TApiOp kOpAddDevToActiveTask = {"/nvrcgi/chnmange/DevActive/AddDev", "DevActiveAddDevReq", MEMTYPE_40K,
                                      nullptr};
const TApiOp kOpQueryDevActiveState = {"/nvrcgi/chnmange/DevActive/State", "DevActiveStateReq", MEMTYPE_40K,
                                       nullptr};
// "DestoryTask" is spelled this way in both the path and the request name. It is text that goes to
// the recorder, so correcting it here would change the request.
const TApiOp kOpDestroyDevActiveTask = {"/nvrcgi/chnmange/DevActive/DestoryTask", "DevActiveDestoryTaskReq",
                                        MEMTYPE_1K, nullptr};
const TApiOp kOpCreateDevUpgradeTask = {"/nvrcgi/chnmange/DevUpgrade/CreateTask", "DevUpgradeCreateTaskReq",
                                        MEMTYPE_8K, nullptr};
const TApiOp kOpUploadDevUpgradePkg = {"/nvrcgi/chnmange/DevUpgrade/Upload", "DevUpgradeUploadReq", 2097152,
                                       nullptr};
const TApiOp kOpQueryDevUpgradeState = {"/nvrcgi/chnmange/DevUpgrade/State", "DevUpgradeStateReq", MEMTYPE_40K,
                                        nullptr};
const TApiOp kOpDestroyDevUpgradeTask = {"/nvrcgi/chnmange/DevUpgrade/DestoryTask", "DevUpgradeDestoryTaskReq",
                                         MEMTYPE_1K, nullptr};

namespace {

// "Fail" is the one state that makes ReadActiveState require an error reason as well.
const TApiWord kActiveStates[] = {{NET_DEVACTIVE_NONE, "None"},
                                  {NET_DEVACTIVE_DOING, "Doing"},
                                  {NET_DEVACTIVE_SUCCESS, "Success"},
                                  {NET_DEVACTIVE_FAIL, "Fail"}};
// The upgrade table below spells similar reasons differently, such as "Auth_fail" and "Timeout"
// against "Auth_Fail" and "TimeOut" here, so the two tables cannot simply be merged.
const TApiWord kActiveErrs[] = {{NET_DEVACTIVE_ERR_UNKNOWN, "Unknown"},
                                {NET_DEVACTIVE_ERR_AUTH_FAIL, "Auth_Fail"},
                                {NET_DEVACTIVE_ERR_FORBIDDEN, "Forbidden"},
                                {NET_DEVACTIVE_ERR_TIMEOUT, "TimeOut"},
                                {NET_DEVACTIVE_ERR_ACTIVE_AGAIN, "Active_Again"},
                                {NET_DEVACTIVE_ERR_NOSUPPORT_VER, "NoSupport_Ver"},
                                {NET_DEVACTIVE_ERR_INVALID_ARG, "Invalid_Arg"},
                                {NET_DEVACTIVE_ERR_PWD_WEAK, "PwdWeak"}};
// The words follow no single style, "dev_notexist" among them, and must be kept letter for letter
// because answers are matched against them.
const TApiWord kUpgradeStates[] = {{NET_DEVUPGRADE_PREPARING, "Preparing"}, {NET_DEVUPGRADE_SENDING, "Sending"},
                                   {NET_DEVUPGRADE_CHECKING, "Checking"},   {NET_DEVUPGRADE_DONE, "Done"},
                                   {NET_DEVUPGRADE_ERROR, "Error"},         {NET_DEVUPGRADE_NOSUPPORT, "NoSupport"},
                                   {NET_DEVUPGRADE_DEV_NOTEXIST, "dev_notexist"}};
const TApiWord kUpgradeErrs[] = {{NET_DEVUPGRADE_ERR_AUTH_FAIL, "Auth_fail"},
                                 {NET_DEVUPGRADE_ERR_PREPARE, "Prepare_err"},
                                 {NET_DEVUPGRADE_ERR_UPLOAD, "Upload_err"},
                                 {NET_DEVUPGRADE_ERR_TIMEOUT, "Timeout"},
                                 {NET_DEVUPGRADE_ERR_CHECK, "Check_err"}};
// Each wrapper takes one table above; a new code needs a row in its table before an answer can be
// translated to it.
const CApiWords kActiveStateWords(kActiveStates);
const CApiWords kActiveErrWords(kActiveErrs);
const CApiWords kUpgradeStateWords(kUpgradeStates);
const CApiWords kUpgradeErrWords(kUpgradeErrs);

// Room of the channels as text.
constexpr size_t kChnTextMax = 255;
// The largest head accepted, one byte short of the array's length. NET_CreateDevUpgradeTask tests
// the same limit as "< NET_UPGRADE_HEAD_LEN".
constexpr s32 kHeadMax = NET_UPGRADE_HEAD_LEN - 1;

// Writes the DevList shared by the create, add and query requests. bFull is passed through to
// DevAddItem: the create and add requests set it, the state query does not.
void AddDevList(CApiReq &r, u16 wDevNum, const TNetDevActiveItem *patDev, bool bFull)
{
    // The count goes as the caller gave it; the devices stop at the record's end.
    TXmlNode *ptList = r.List(r.Root(), "DevList", wDevNum);
    // The second condition keeps the loop inside patDev when wDevNum is larger than the array.
    for (u32 i = 0; i < wDevNum && i < NET_MAX_ACTIVE_DEV_NUM; i++) {
        DevAddItem(r, r.Group(ptList, "Dev"), patDev[i], bFull);
    }
}

// Builds a request whose only element of its own is TaskId. It serves both destroy requests and
// the upgrade state query; the operation passed in decides which one is built.
int TaskIdOnly(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        return true;
    });
}

// Reads the TaskId of either create answer, with pszRoot naming the expected root element. The
// callback returns true without checking that the id was read.
int ParseTaskId(char *pszAnswer, const char *pszRoot, s32 *pnTaskId)
{
    if (pszAnswer == nullptr || pnTaskId == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskId", pnTaskId);
        return true;
    });
}

// Reads one device's activation state and is stricter than the search parser: protocol, a
// non-empty address and a known state word are all required. Any of them missing returns false to
// the sibling reader.
bool ReadActiveState(const TXmlNode *ptEntry, TNetDevActiveState *pt)
{
    const TXmlNode *ptDev = ApiChild(ptEntry, "Dev");
    const TXmlNode *ptIp = ApiChild(ptDev, "Ip");
    // The null test on ptIp has to come before value_size, which would otherwise be called through
    // a null pointer.
    if (!ApiGetWord(ptDev, "Proto", kDevAddrProtoWords, &pt->tDev.eProto) || ptIp == nullptr ||
        ptIp->value_size() == 0) {
        return false;
    }
    pt->tDev.dwIp = ApiInetAddr(ptIp->value());
    ApiGetRawText(ptDev, "Ip", pt->tDev.szIp, sizeof(pt->tDev.szIp) - 1);
    XmlGetU16(ptDev, "Port", &pt->tDev.wPort);
    if (!ApiGetWord(ptEntry, "State", kActiveStateWords, &pt->eState)) {
        return false;
    }
    // A reason is read only after a failure. "Success" without ErrReason is accepted, while "Fail"
    // without a known reason rejects the entry.
    return pt->eState != NET_DEVACTIVE_FAIL || ApiGetWord(ptEntry, "ErrReason", kActiveErrWords, &pt->eErrReason);
}

}  // namespace

// Builds the create request with the flags first and then only the credentials the flags do not
// replace, followed by the devices in full form. A null record returns 0 before anything is built.
int BuildXmlCreateDevActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveTaskParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpCreateDevActiveTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        r.Flag(ptReq, "AdminPwdFlag", ptParam->bAdminPwdFlag);
        r.Flag(ptReq, "AdminEmailFlag", ptParam->bAdminEmailFlag);
        // A set flag leaves the password out altogether, which is why NET_CreateDevActiveTask
        // accepts an empty one in that case.
        if (!ptParam->bAdminPwdFlag) {
            // The length is measured within the array, so a password that fills it without a
            // terminator is encoded whole and nothing beyond it is read.
            r.Base64(ptReq, "Password", ptParam->szPassword, strnlen(ptParam->szPassword, sizeof(ptParam->szPassword)));
        }
        if (!ptParam->bAdminEmailFlag) {
            r.Raw(ptReq, "Email", ptParam->szEmail, sizeof(ptParam->szEmail));
        }
        AddDevList(r, ptParam->wDevNum, ptParam->atDev, true);
        return true;
    });
}

// Names an existing task by id and appends devices in the same full form as the create request.
int BuildXmlAddDevToActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveAddParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpAddDevToActiveTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", ptParam->nTaskId);
        AddDevList(r, ptParam->wDevNum, ptParam->atDev, true);
        return true;
    });
}

// Uses the same record as the add request but writes the devices in the short form, with bFull
// false.
int BuildXmlQueryDevActiveState(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveAddParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpQueryDevActiveState, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", ptParam->nTaskId);
        AddDevList(r, ptParam->wDevNum, ptParam->atDev, false);
        return true;
    });
}

int BuildXmlDestroyDevActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return TaskIdOnly(kOpDestroyDevActiveTask, pszAuthInfo, pszBuf, nBufLen, nTaskId);
}

int ParseXmlCreateDevActiveTask(char *pszAnswer, s32 *pnTaskId)
{
    return ParseTaskId(pszAnswer, "DevActiveCreateTaskResp", pnTaskId);
}

// Reads the progress of the queried devices. ActiveStateList has to be present, yet a list without
// any ActiveState element is accepted and no entry is read.
int ParseXmlQueryDevActiveState(char *pszAnswer, TNetDevActiveStateList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "DevActiveStateResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "AllFinish", &ptList->bAllFinish);
        const TXmlNode *ptStates = ApiChild(ptRoot, "ActiveStateList");
        if (ptStates == nullptr) {
            return false;
        }
        const u16 wAnnounced = ApiListCount(ptStates);
        // Limits the count to the size of atState, so the entry index used below stays inside the
        // array.
        ptList->wDevNum = wAnnounced < NET_MAX_ACTIVE_DEV_NUM ? wAnnounced : NET_MAX_ACTIVE_DEV_NUM;
        const TXmlNode *ptFirst = ApiChild(ptStates, "ActiveState");
        if (ptFirst == nullptr) {
            return true;
        }
        u32 dwRead = 0;
        // Both conditions must hold, and dwRead is looked at only after the read has finished. If
        // three states are announced but two are present, dwRead ends at 2 and the answer fails.
        return ApiReadSiblings(ptFirst, "ActiveState", ptList->wDevNum, &dwRead,
                               [&](const TXmlNode *ptEntry, u32 i) {
                                   return ReadActiveState(ptEntry, &ptList->atState[i]);
                               }) &&
               dwRead >= ptList->wDevNum;
    });
}

// Checks the head size and the channel text before building, so a refused request returns 0 with
// pszBuf untouched. The range test repeats the one in NET_CreateDevUpgradeTask and protects direct
// callers of the builder.
int BuildXmlCreateDevUpgradeTask(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetCreateDevUpgradeTaskInfo *ptInfo)
{
    if (ptInfo == nullptr || ptInfo->nPkgHeadSize < 0 || ptInfo->nPkgHeadSize > kHeadMax) {
        return 0;
    }
    // The first channel goes always, the others up to the record's end.
    std::string strChns = std::to_string(ptInfo->anNvrChnId[0]);
    // Starts at 1 because the first id is already in the text. Three channels 1, 2 and 5 give
    // "1,2,5", and a wChnNum of 0 or 1 sends the first id alone.
    for (u32 i = 1; i < ptInfo->wChnNum && i < NET_MAX_UPGRADE_CHN_NUM; i++) {
        strChns += "," + std::to_string(ptInfo->anNvrChnId[i]);
    }
    // Refuses text that is too long instead of cutting it, since a cut could drop channels or
    // shorten an id into a different one.
    if (strChns.size() > kChnTextMax) {
        return 0;
    }
    return ApiBuild(kOpCreateDevUpgradeTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        r.Raw(ptReq, "NvrChnIDs", strChns.c_str());
        // Encodes by the given size, not up to a terminator, so a package head containing zero
        // bytes goes out whole. The cast is sound because negative sizes were refused above.
        TXmlNode *ptHead = r.Base64(ptReq, "PkgHead", ptInfo->szPkgHead, static_cast<size_t>(ptInfo->nPkgHeadSize));
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                      "[BuildXml] base64buf=%s,tCreateDevUpgradeTaskInfo.szPkgHead=%.*s,"
                      "tCreateDevUpgradeTaskInfo.nPkgHeadSize=%d\n",
                      ptHead != nullptr ? ptHead->value() : "",
                      static_cast<int>(strnlen(ptInfo->szPkgHead, sizeof(ptInfo->szPkgHead))), ptInfo->szPkgHead,
                      ptInfo->nPkgHeadSize);
        // States the size before encoding: a 30-byte head is sent as 40 Base64 characters with a
        // PkgHeadSize of 30.
        r.Int(ptReq, "PkgHeadSize", ptInfo->nPkgHeadSize);
        r.Int(ptReq, "PkgTotalSize", ptInfo->nPkgTotalSize);
        return true;
    });
}

// Builds the request for one piece of the package. The length and pointer rules are the same as in
// NET_UploadDevUpgradePkg, so both places need changing if the chunk limit moves.
int BuildXmlUploadDevUpgradePkg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 dwStartPos,
                                u32 dwLen, const void *pData)
{
    if (dwLen < 1 || dwLen > NET_UPGRADE_CHUNK_MAX || pData == nullptr) {
        return 0;
    }
    return ApiBuild(kOpUploadDevUpgradePkg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        r.Int(ptReq, "TaskId", nTaskId);
        r.Int(ptReq, "DataStartPos", static_cast<s32>(dwStartPos));
        // Base64 makes the data a third longer, so a 3000-byte piece takes 4000 characters in the
        // buffer. Raising NET_UPGRADE_CHUNK_MAX has to allow for that growth.
        r.Base64(ptReq, "DataBuf", pData, dwLen);
        // Carries the length before encoding, under the element name "DateLen" exactly as spelled.
        r.Int(ptReq, "DateLen", static_cast<s32>(dwLen));
        return true;
    });
}

// The query covers the whole task; unlike the activation query it names no devices.
int BuildXmlQueryDevUpgradeState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return TaskIdOnly(kOpQueryDevUpgradeState, pszAuthInfo, pszBuf, nBufLen, nTaskId);
}

int BuildXmlDestroyDevUpgradeTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return TaskIdOnly(kOpDestroyDevUpgradeTask, pszAuthInfo, pszBuf, nBufLen, nTaskId);
}

// Differs from the activation create answer only in the root element it expects.
int ParseXmlCreateDevUpgradeTask(char *pszAnswer, s32 *pnTaskId)
{
    return ParseTaskId(pszAnswer, "DevUpgradeCreateTaskResp", pnTaskId);
}

// Reads the upgrade state of each channel into a cleared record. UpgradeStateList is required, but
// a count of zero or a list with no entries counts as a valid answer.
int ParseXmlQueryDevUpgradeState(char *pszAnswer, TNetDevUpgradeStateList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "DevUpgradeStateResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "AllFinish", &ptList->bAllFinish);
        const TXmlNode *ptStates = ApiChild(ptRoot, "UpgradeStateList");
        if (ptStates == nullptr) {
            return false;
        }
        const char *pszNum = ApiAttr(ptStates, "num");
        // A missing "num" counts as 0, and atoi also gives 0 for text that is not a number, so
        // both end in the early return below.
        const s32 nNum = pszNum != nullptr ? atoi(pszNum) : 0;
        ptList->nNum = nNum < NET_MAX_UPGRADE_CHN_NUM ? nNum : NET_MAX_UPGRADE_CHN_NUM;
        const TXmlNode *ptFirst = ApiChild(ptStates, "UpgradeState");
        // Stopping at counts of 0 and below also protects the cast to unsigned that follows, where
        // -1 would turn into a huge number of entries.
        if (ptFirst == nullptr || ptList->nNum <= 0) {
            return true;
        }
        u32 dwRead = 0;
        const u32 dwNum = static_cast<u32>(ptList->nNum);
        return ApiReadSiblings(ptFirst, "UpgradeState", dwNum, &dwRead,
                               [&](const TXmlNode *ptEntry, u32 i) {
                                   TNetDevUpgradeState &t = ptList->atState[i];
                                   const char *pszId = ApiAttr(ptEntry, "id");
                                   // An entry without an id is kept with channel 0; only the state
                                   // and its reason can reject an entry.
                                   t.nNvrChnId = pszId != nullptr ? atoi(pszId) : 0;
                                   if (!ApiGetWord(ptEntry, "State", kUpgradeStateWords, &t.eState)) {
                                       return false;
                                   }
                                   // Only NET_DEVUPGRADE_ERROR needs a reason. "NoSupport" and
                                   // "dev_notexist" are accepted without one, though they too mean
                                   // that no upgrade took place.
                                   return t.eState != NET_DEVUPGRADE_ERROR ||
                                          ApiGetWord(ptEntry, "ErrReason", kUpgradeErrWords, &t.eErrReason);
                               }) &&
               dwRead >= dwNum;
    });
}
