// The exported record and picture backup calls.
#include "api/frame/apicall.h"
#include "api/record/recbackupxml.h"
#include "netsdkrecbackup.h"

namespace {

// Exports the backup of recordings and of pictures as two parallel families of calls, each going
// through one CApiCall chain: arguments are checked, a builder writes the request XML and, where
// there is something to return, a parser fills the caller's outputs. Creating a task yields the id
// that the add, start, query and destroy calls then send back. Record sections arrive by value and
// picture lists by pointer, which is why they have separate limit checks.
bool SectionsFit(const TNetRecBackupSecList &tList)
{
    // A list filled exactly to the limit passes, and so does an empty one.
    return tList.nNum <= NET_MAX_BACKUP_SEC_NUM;
}

// The null test must come first, as it guards the read of nNum.
bool PicturesFit(const TNetPicBackupList *ptList)
{
    return ptList != nullptr && ptList->nNum <= NET_MAX_BACKUP_PIC_NUM;
}

// Refuses both a null pointer and an empty string, so a start request always names a destination.
bool PathGiven(const char *pszDstPath)
{
    return pszDstPath != nullptr && pszDstPath[0] != '\0';
}

}  // namespace

// The task id and the total size come from the same answer, so both outputs are required. The
// section list is this call's own copy, which lets the builder take its address while the chain
// runs.
int NET_CreateRecBackupTask(uint32_t dwHandle, TNetRecBackupSecList tList, int32_t *pnTaskId, uint64_t *pqwTotalSize)
{
    return CApiCall("NET_CreateRecBackupTask", dwHandle)
        .Check(pnTaskId != nullptr && pqwTotalSize != nullptr && SectionsFit(tList))
        .Get(
            kOpBackUpCreateTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBackUpCreateTask(pszAuth, pszBuf, nLen, &tList);
            },
            [&](char *pszAnswer) { return ParseXmlBackUpCreateTask(pszAnswer, pnTaskId, pqwTotalSize); });
}

// Uses Get rather than Set because the answer carries a total size; the output is therefore
// required. The task id is sent as given, without a local check.
int NET_AddRecBackupData(uint32_t dwHandle, int32_t nTaskId, TNetRecBackupSecList tList, uint64_t *pqwTotalSize)
{
    return CApiCall("NET_AddRecBackupData", dwHandle)
        .Check(pqwTotalSize != nullptr && SectionsFit(tList))
        .Get(
            kOpBackUpAddSection,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBackUpAddSection(pszAuth, pszBuf, nLen, nTaskId, &tList);
            },
            [&](char *pszAnswer) { return ParseXmlBackUpAddSection(pszAnswer, pqwTotalSize); });
}

// Only the path is checked here; eType goes into the request unchanged.
int NET_StartRecBackupTask(uint32_t dwHandle, int32_t nTaskId, uint32_t eType, const char *pszDstPath)
{
    return CApiCall("NET_StartRecBackupTask", dwHandle)
        .Check(PathGiven(pszDstPath))
        .Set(kOpBackUpStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBackUpStart(pszAuth, pszBuf, nLen, nTaskId, eType, pszDstPath);
        });
}

// Sends the sections along with the task id, so the same size limit applies as when they were
// added. Progress is written by the parser alone.
int NET_QueryRecBackupState(uint32_t dwHandle, int32_t nTaskId, TNetRecBackupSecList tList,
                            TNetRecBackupProgress *ptProgress)
{
    return CApiCall("NET_QueryRecBackupState", dwHandle)
        .Check(ptProgress != nullptr && SectionsFit(tList))
        .Get(
            kOpBackUpQueryProg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBackUpQueryProg(pszAuth, pszBuf, nLen, nTaskId, &tList);
            },
            [&](char *pszAnswer) { return ParseXmlBackUpQueryProg(pszAnswer, ptProgress); });
}

// Needs nothing but the id, hence no check and no parser.
int NET_DestroyRecBackupTask(uint32_t dwHandle, int32_t nTaskId)
{
    return CApiCall("NET_DestroyRecBackupTask", dwHandle)
        .Set(kOpBackUpDestroyTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBackUpDestroyTask(pszAuth, pszBuf, nLen, nTaskId);
        });
}

// Reads the caller's list through the pointer while the request is built, so the list must stay
// unchanged until the call returns. Unlike the record version it reports no total size.
int NET_CreatePicBackupTask(uint32_t dwHandle, const TNetPicBackupList *ptList, int32_t *pnTaskId)
{
    return CApiCall("NET_CreatePicBackupTask", dwHandle)
        .Check(PicturesFit(ptList) && pnTaskId != nullptr)
        .Get(
            kOpImgBackUpCreateTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlImgBackUpCreateTask(pszAuth, pszBuf, nLen, ptList);
            },
            [&](char *pszAnswer) { return ParseXmlImgBackUpCreateTask(pszAnswer, pnTaskId); });
}

// Has no output, so it goes through Set where the record counterpart uses Get.
int NET_AddPicBackupData(uint32_t dwHandle, int32_t nTaskId, const TNetPicBackupList *ptList)
{
    return CApiCall("NET_AddPicBackupData", dwHandle)
        .Check(PicturesFit(ptList))
        .Set(kOpImgBackUpAddSection, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlImgBackUpAddSection(pszAuth, pszBuf, nLen, nTaskId, ptList);
        });
}

// Takes no type argument, unlike the start of a record backup.
int NET_StartPicBackupTask(uint32_t dwHandle, int32_t nTaskId, const char *pszDstPath)
{
    return CApiCall("NET_StartPicBackupTask", dwHandle)
        .Check(PathGiven(pszDstPath))
        .Set(kOpImgBackUpStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlImgBackUpStart(pszAuth, pszBuf, nLen, nTaskId, pszDstPath);
        });
}

// The list and the state are both required: one goes into the request, the other receives the
// answer.
int NET_QueryPicBackupState(uint32_t dwHandle, int32_t nTaskId, const TNetPicBackupList *ptList,
                            TNetPicBackupState *ptState)
{
    return CApiCall("NET_QueryPicBackupState", dwHandle)
        .Check(PicturesFit(ptList) && ptState != nullptr)
        .Get(
            kOpImgBackUpQueryProg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlImgBackUpQueryProg(pszAuth, pszBuf, nLen, nTaskId, ptList);
            },
            [&](char *pszAnswer) { return ParseXmlImgBackUpQueryProg(pszAnswer, ptState); });
}

int NET_DestroyPicBackupTask(uint32_t dwHandle, int32_t nTaskId)
{
    return CApiCall("NET_DestroyPicBackupTask", dwHandle)
        .Set(kOpImgBackUpDestroyTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlImgBackUpDestroyTask(pszAuth, pszBuf, nLen, nTaskId);
        });
}
