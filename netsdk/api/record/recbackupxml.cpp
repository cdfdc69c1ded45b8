// Record and picture backup tasks: requests and the recorder's answers.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/record/recbackupxml.h"
#include "core/memory/memmgr.h"

namespace {

// Writes the requests of the record and picture backup tasks and reads the recorder's answers. The
// two kinds run in parallel: a create request carries a first list, add requests extend the task
// by its id, start names the destination, progress queries return one state per entry, and destroy
// ends it. List writers and the progress reader are shared, with small differences passed in as a
// flag or a callback. The builders check list counts before the writers run, because the writers
// themselves trust the count they are given.
const TApiWord kState[] = {{NET_BACKUP_STATE_IDLE, "idle"},
                           {NET_BACKUP_STATE_RUN, "run"},
                           {NET_BACKUP_STATE_FAIL, "fail"},
                           {NET_BACKUP_STATE_DONE, "done"},
                           {NET_BACKUP_STATE_UNKNOWN, "unknown"}};
const TApiWord kBackupType[] = {{NET_RECBACKUP_TYPE_BACKUP, "rec_backup"}, {NET_RECBACKUP_TYPE_CLIP, "rec_clip"}};
const CApiWords kStateWords(kState);
const CApiWords kBackupTypeWords(kBackupType);

// One Sec per entry of the first nNum; a count of 0 or less sends an empty list with that count.
void WriteSections(CApiReq &r, const TNetRecBackupSecList &tList)
{
    TXmlNode *ptList = r.List(r.Root(), "SecList", tList.nNum);
    for (s32 i = 0; i < tList.nNum; i++) {
        const TNetRecBackupSec &tSec = tList.atSec[i];
        TXmlNode *ptSec = r.Group(ptList, "Sec");
        r.Int(ptSec, "ChnID", tSec.nChnId);
        r.Raw(ptSec, "StartTime", tSec.szStartTime, sizeof(tSec.szStartTime));
        r.Raw(ptSec, "EndTime", tSec.szEndTime, sizeof(tSec.szEndTime));
    }
}

// Pictures go out under the same SecList and Sec names as record sections, with a Uri in place of
// the time range. bWithChannel is true for create and add and false for the progress query, which
// names a picture by its Uri alone.
void WritePictures(CApiReq &r, const TNetPicBackupList &tList, bool bWithChannel)
{
    TXmlNode *ptList = r.List(r.Root(), "SecList", tList.nNum);
    for (s32 i = 0; i < tList.nNum; i++) {
        const TNetPicBackupItem &tPic = tList.atPic[i];
        TXmlNode *ptSec = r.Group(ptList, "Sec");
        if (bWithChannel) {
            r.Int(ptSec, "ChnID", tPic.nChnId);
        }
        r.Raw(ptSec, "Uri", tPic.szUri, sizeof(tPic.szUri));
    }
}

// Body of both destroy requests, which consist of the task id alone and differ only in the
// operation.
int BuildTaskOnly(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", nTaskId);
        return true;
    });
}

// Time of day of "date T h:m:s.ms" in ms; false without the "T", either ":" or the ".".
bool DayMs(const char *pszText, u64 *pqwMs)
{
    // The date before the "T" is skipped. Each search starts just behind the mark found before it,
    // so the marks must appear in this order. For example, "2024-01-02T01:02:03.004" gives ((1 *
    // 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    const char *pszHour = strchr(pszText, 'T');
    const char *pszMin = pszHour != nullptr ? strchr(pszHour + 1, ':') : nullptr;
    const char *pszSec = pszMin != nullptr ? strchr(pszMin + 1, ':') : nullptr;
    const char *pszMs = pszSec != nullptr ? strchr(pszSec + 1, '.') : nullptr;
    // One test covers all four marks, because a miss makes every later pointer null as well.
    // *pqwMs is not written in that case.
    if (pszMs == nullptr) {
        return false;
    }
    // unsigned arithmetic: absurd parts give an absurd value, never an overflow
    const u64 qwHour = static_cast<u64>(strtoll(pszHour + 1, nullptr, 10));
    // strtoll stops at the first character that is not a digit, so the parts need no cutting at
    // the next mark. A part without digits counts as 0 and is not an error.
    const u64 qwMin = static_cast<u64>(strtoll(pszMin + 1, nullptr, 10));
    const u64 qwSec = static_cast<u64>(strtoll(pszSec + 1, nullptr, 10));
    *pqwMs = ((qwHour * 60 + qwMin) * 60 + qwSec) * 1000 + static_cast<u64>(strtoll(pszMs + 1, nullptr, 10));
    return true;
}

// State is required, while SysTime may be absent, which leaves its text empty and its milliseconds
// at 0 from the caller's memset. A SysTime that is present must have the form DayMs expects.
bool ReadSecState(const TXmlNode *ptSec, TNetRecBackupSecState *ptState)
{
    if (!ApiGetWord(ptSec, "State", kStateWords, &ptState->eState)) {
        return false;
    }
    const TXmlNode *ptTime = ApiChild(ptSec, "SysTime");
    if (ptTime == nullptr) {
        return true;
    }
    ApiGetRawText(ptSec, "SysTime", ptState->szSysTime, sizeof(ptState->szSysTime));
    // Works on the node's own text rather than the copy in szSysTime, so the size of that field
    // has no influence on the result. The date is lost in the number: times on different days
    // cannot be ordered by qwSysTimeMs alone.
    return DayMs(ptTime->value(), &ptState->qwSysTimeMs);
}

// The counted Sec list of a progress answer: the count (held to the record) and each entry read in turn.
template <class TCount>
bool ReadProgress(const TXmlNode *ptRoot, TCount *pnNum, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "SecList");
    u16 wNum = 0;
    // A list without a usable num fails before *pnNum is written, so the count stays 0 from the
    // caller's memset.
    if (!ApiAttrCount(ptList, "num", &wNum)) {
        return false;
    }
    *pnNum = wNum < NET_MAX_BACKUP_SEC_NUM ? wNum : NET_MAX_BACKUP_SEC_NUM;
    const TXmlNode *ptSec = ApiChild(ptList, "Sec");
    // An answer without any Sec is refused even when num is 0.
    if (ptSec == nullptr) {
        return false;
    }
    // The count comes from a u16 and is capped above, so it is never negative and the cast changes
    // nothing, whichever integer type TCount is.
    for (u32 i = 0; i < static_cast<u32>(*pnNum); i++, ptSec = ApiNextSibling(ptSec)) {
        // A list shorter than its num, or one entry refused by the callback, fails the whole
        // answer. By then *pnNum already holds the full count, so it must not be used after a
        // failure.
        if (ptSec == nullptr || !fnEntry(ptSec, i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Operations that carry a list or return its progress use MEMTYPE_40K; start and destroy, with a
// few fields only, use MEMTYPE_1K.
const TApiOp kOpBackUpCreateTask = {"/nvrcgi/record/BackUp/CreateTask", "BackUpCreateTaskReq", MEMTYPE_40K, nullptr};
const TApiOp kOpBackUpAddSection = {"/nvrcgi/record/BackUp/AddSection", "BackUpAddSectionReq", MEMTYPE_40K, nullptr};
const TApiOp kOpBackUpStart = {"/nvrcgi/record/BackUp/Start", "BackUpStartReq", MEMTYPE_1K, nullptr};
const TApiOp kOpBackUpQueryProg = {"/nvrcgi/record/BackUp/QueryProg", "BackUpQueryProgReq", MEMTYPE_40K, nullptr};
const TApiOp kOpBackUpDestroyTask = {"/nvrcgi/record/BackUp/DestroyTask", "BackUpDestroyTaskReq", MEMTYPE_1K,
                                     nullptr};
const TApiOp kOpImgBackUpCreateTask = {"/nvrcgi/record/Img/BackUp/CreateTask", "ImgBackUpCreateTaskReq",
                                       MEMTYPE_40K, nullptr};
// The path ends in AddImg while the request is named AddSection, so the one cannot be derived from
// the other as it can for the record task.
const TApiOp kOpImgBackUpAddSection = {"/nvrcgi/record/Img/BackUp/AddImg", "ImgBackUpAddSectionReq", MEMTYPE_40K,
                                       nullptr};
const TApiOp kOpImgBackUpStart = {"/nvrcgi/record/Img/BackUp/Start", "ImgBackUpStartReq", MEMTYPE_1K, nullptr};
const TApiOp kOpImgBackUpQueryProg = {"/nvrcgi/record/Img/BackUp/QueryProg", "ImgBackUpQueryProgReq", MEMTYPE_40K,
                                      nullptr};
const TApiOp kOpImgBackUpDestroyTask = {"/nvrcgi/record/Img/BackUp/DestroyTask", "ImgBackUpDestroyTaskReq",
                                        MEMTYPE_1K, nullptr};

int BuildXmlBackUpCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecBackupSecList *ptList)
{
    // The upper limit is tested before ApiBuild, since WriteSections walks atSec up to nNum
    // without a check of its own. A null list or a larger count returns 0 with nothing built.
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_SEC_NUM &&
           ApiBuild(kOpBackUpCreateTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               WriteSections(r, *ptList);
               return true;
           });
}

int BuildXmlBackUpAddSection(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                             const TNetRecBackupSecList *ptList)
{
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_SEC_NUM &&
           ApiBuild(kOpBackUpAddSection, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The task id ties these sections to a task that already exists; the rest of the
               // body equals that of the create request.
               r.Int(r.Root(), "TaskID", nTaskId);
               WriteSections(r, *ptList);
               return true;
           });
}

int BuildXmlBackUpQueryProg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                            const TNetRecBackupSecList *ptList)
{
    // A progress query repeats the section list and does not rely on the task id alone, so the
    // caller has to keep the list for polling.
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_SEC_NUM &&
           ApiBuild(kOpBackUpQueryProg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               WriteSections(r, *ptList);
               return true;
           });
}

int BuildXmlBackUpStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 eType,
                        const char *pszDstPath)
{
    return pszDstPath != nullptr && ApiBuild(kOpBackUpStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // eType chooses between the words "rec_backup" and "rec_clip". The picture start
               // request has no such choice.
               r.Word(r.Root(), "RBType", kBackupTypeWords, eType);
               r.Int(r.Root(), "TaskID", nTaskId);
               r.Raw(r.Root(), "DstPath", pszDstPath);
               return true;
           });
}

int BuildXmlBackUpDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return BuildTaskOnly(kOpBackUpDestroyTask, pszAuthInfo, pszBuf, nBufLen, nTaskId);
}

int ParseXmlBackUpCreateTask(char *pszAnswer, s32 *pnTaskId, u64 *pqwTotalSize)
{
    // Both outputs are mandatory. They are zeroed before the parse, so a refused answer cannot
    // leave values from an earlier call behind.
    if (pnTaskId == nullptr || pqwTotalSize == nullptr) {
        return 0;
    }
    *pnTaskId = 0;
    *pqwTotalSize = 0;
    return ApiParse(pszAnswer, "BackUpCreateTaskResp", [&](const TXmlNode *ptRoot) {
        // Neither read is checked, so a return of 1 says that the answer was accepted, not that it
        // held a task id or a size.
        XmlGetInt(ptRoot, "TaskID", pnTaskId);
        XmlGetU64(ptRoot, "TotalSize", pqwTotalSize);
        return true;
    });
}

int ParseXmlBackUpAddSection(char *pszAnswer, u64 *pqwTotalSize)
{
    if (pqwTotalSize == nullptr) {
        return 0;
    }
    *pqwTotalSize = 0;
    // The answer is read for the size alone; the caller already has the task id from the create
    // call.
    return ApiParse(pszAnswer, "BackUpAddSectionResp", [&](const TXmlNode *ptRoot) {
        XmlGetU64(ptRoot, "TotalSize", pqwTotalSize);
        return true;
    });
}

int ParseXmlBackUpQueryProg(char *pszAnswer, TNetRecBackupProgress *ptProgress)
{
    if (ptProgress == nullptr) {
        return 0;
    }
    memset(ptProgress, 0, sizeof(*ptProgress));
    return ApiParse(pszAnswer, "BackUpQueryProgResp", [&](const TXmlNode *ptRoot) {
        // ReadProgress keeps i below the count it stored in nNum. The entries are stored by
        // position, and neither channel nor time range is read, so the caller can match them to
        // its sections only by order.
        return ReadProgress(ptRoot, &ptProgress->nNum, [&](const TXmlNode *ptSec, u32 i) {
            return ReadSecState(ptSec, &ptProgress->atSecState[i]);
        });
    });
}

int BuildXmlImgBackUpCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPicBackupList *ptList)
{
    // Same guard as for record sections, but against the picture limit, because WritePictures also
    // trusts nNum.
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_PIC_NUM &&
           ApiBuild(kOpImgBackUpCreateTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               WritePictures(r, *ptList, true);
               return true;
           });
}

int BuildXmlImgBackUpAddSection(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                                const TNetPicBackupList *ptList)
{
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_PIC_NUM &&
           ApiBuild(kOpImgBackUpAddSection, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               WritePictures(r, *ptList, true);
               return true;
           });
}

int BuildXmlImgBackUpStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, const char *pszDstPath)
{
    return pszDstPath != nullptr && ApiBuild(kOpImgBackUpStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               r.Raw(r.Root(), "DstPath", pszDstPath);
               return true;
           });
}

int BuildXmlImgBackUpQueryProg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                               const TNetPicBackupList *ptList)
{
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_PIC_NUM &&
           ApiBuild(kOpImgBackUpQueryProg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               // This is the one picture request that leaves out the channel.
               WritePictures(r, *ptList, false);
               return true;
           });
}

int BuildXmlImgBackUpDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return BuildTaskOnly(kOpImgBackUpDestroyTask, pszAuthInfo, pszBuf, nBufLen, nTaskId);
}

int ParseXmlImgBackUpCreateTask(char *pszAnswer, s32 *pnTaskId)
{
    if (pnTaskId == nullptr) {
        return 0;
    }
    *pnTaskId = 0;
    // Only the id is read; the create answer of a record task is also read for a total size.
    return ApiParse(pszAnswer, "ImgBackUpCreateTaskResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskID", pnTaskId);
        return true;
    });
}

int ParseXmlImgBackUpQueryProg(char *pszAnswer, TNetPicBackupState *ptState)
{
    if (ptState == nullptr) {
        return 0;
    }
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "ImgBackUpQueryProgResp", [&](const TXmlNode *ptRoot) {
        return ReadProgress(ptRoot, &ptState->nNum, [&](const TXmlNode *ptSec, u32 i) {
            // A picture entry has only a state word, so ReadSecState with its time handling is not
            // used here. Both kinds of task share the same state words.
            return ApiGetWord(ptSec, "State", kStateWords, &ptState->aeState[i]);
        });
    });
}
