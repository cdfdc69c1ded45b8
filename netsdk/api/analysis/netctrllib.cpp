// The exported library, member and picture calls.
#include <string>

#include "api/analysis/ctrllibxml.h"
#include "api/frame/apicall.h"
#include "netsdkctrllib.h"
#include "netsdkerrno.h"

namespace {

// A member picture the call may send: a length within 0..2 MB, and data behind any positive length.
bool PictureOk(const TNetPersonInfo &t, bool bAdd)
{
    // The upper limit is tested first and holds for adding and editing alike, even when there is
    // no data. A length of exactly NET_MAX_MEMBER_PIC_LEN is still accepted.
    if (t.nPicDataLen > NET_MAX_MEMBER_PIC_LEN) {
        return false;
    }
    // A negative length with data would make the encoder read from before the picture.
    if (t.pszPicData != nullptr && t.nPicDataLen < 0) {
        return false;
    }
    // Just an add insists on data behind a positive length. With null data, a length of 1000 fails
    // for an add but passes for an edit; a length of 0 or below with null data passes for both.
    return !bAdd || t.nPicDataLen <= 0 || t.pszPicData != nullptr;
}

// Common path of NET_AddPerson and NET_EditPerson. bAdd decides three things together: how strict
// PictureOk is, what the builder writes and whether the answer is parsed. It has to agree with
// tOp.
int PersonMember(const char *pszName, const TApiOp &tOp, uint32_t dwHandle, const char *pszLibName,
                 const TNetPersonInfo &tInfo, bool bAdd)
{
    CApiCall tCall(pszName, dwHandle);
    // The options are set on the named call first, so that either ending below can finish the same
    // object. HeapBuffer is used because the request may carry a whole picture.
    tCall.LogLevel(4).Logged().Check(pszLibName != nullptr && PictureOk(tInfo, bAdd)).HeapBuffer();
    // Held in a variable because Set and Get both need the same builder. It captures by reference,
    // which holds since both endings are called before this function returns.
    auto fnBuild = [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlPersonMember(pszAuth, pszBuf, nLen, pszLibName, &tInfo, bAdd);
    };
    // An edit has nothing to read back and ends in Set.
    if (!bAdd) {
        return tCall.Set(tOp, fnBuild);
    }
    // The parser gets no output pointer, so what it finds in the answer reaches the caller only as
    // its return value.
    return tCall.Get(tOp, fnBuild, [](char *pszAnswer) { return ParseXmlAddMember(pszAnswer); });
}

}  // namespace

int NET_GetCtrlLibList(uint32_t dwHandle, TNetCtrlLibList *ptList)
{
    return CApiCall("NET_GetCtrlLibList", dwHandle)
        .LogLevel(4).Logged()
        .Check(ptList != nullptr)
        .Get(kOpGetCtrlLibList, [&](char *pszAnswer) { return ParseXmlGetCtrlLibList(pszAnswer, ptList); });
}

int NET_CreateCtrlLib(uint32_t dwHandle, TNetCtrlLibInfo tInfo)
{
    return CApiCall("NET_CreateCtrlLib", dwHandle)
        .LogLevel(4)
        .Logged()
        .Set(kOpCreateCtrlLib, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The null stands where a source library name would go. NET_CreateEditCtrlLibTask uses
            // the same builder with a name there, so this argument is what separates a new library
            // from an edit.
            return BuildXmlCtrlLib(pszAuth, pszBuf, nLen, nullptr, &tInfo);
        });
}

int NET_DelCtrlLib(uint32_t dwHandle, const char *pszLibName)
{
    // The name is the whole request, so a null one is refused before the builder is named.
    return CApiCall("NET_DelCtrlLib", dwHandle)
        .LogLevel(4).Logged()
        .Check(pszLibName != nullptr)
        .Set(kOpDelCtrlLib, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelCtrlLib(pszAuth, pszBuf, nLen, pszLibName);
        });
}

int NET_CreateEditCtrlLibTask(uint32_t dwHandle, const char *pszSrcLibName, TNetCtrlLibInfo tInfo, int32_t *pnTaskId)
{
    // An edit runs as a task: the call returns an id through pnTaskId, which the caller passes on
    // to the state and destroy calls below.
    return CApiCall("NET_CreateEditCtrlLibTask", dwHandle)
        .LogLevel(4).Logged()
        .Check(pszSrcLibName != nullptr && pnTaskId != nullptr)
        .Get(
            kOpCreateEditCtrlLibTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // pszSrcLibName names the library to edit, while tInfo holds the new settings.
                return BuildXmlCtrlLib(pszAuth, pszBuf, nLen, pszSrcLibName, &tInfo);
            },
            [&](char *pszAnswer) { return ParseXmlCreateEditCtrlLibTask(pszAnswer, pnTaskId); });
}

int NET_GetEditCtrlLibState(uint32_t dwHandle, int32_t nTaskId, TNetEditCtrlLibState *ptState)
{
    return CApiCall("NET_GetEditCtrlLibState", dwHandle)
        .LogLevel(4).Logged()
        .Check(ptState != nullptr)
        .Get(
            kOpGetEditCtrlLibState,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The op appears both here and as Get's first argument. The builder is shared with
                // the destroy call, so the two must stay the same.
                return BuildXmlEditCtrlLibTaskId(kOpGetEditCtrlLibState, pszAuth, pszBuf, nLen, nTaskId);
            },
            [&](char *pszAnswer) { return ParseXmlGetEditCtrlLibState(pszAnswer, ptState); });
}

int NET_DestroyEditCtrlLibTask(uint32_t dwHandle, int32_t nTaskId)
{
    // The extra format and its argument add the task id to the logged text; the leading comma
    // belongs to the format because it continues a line.
    return CApiCall("NET_DestroyEditCtrlLibTask", dwHandle)
        .LogLevel(4).Logged(", nTaskId=%d", nTaskId)
        .Set(kOpDestroyEditCtrlLibTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlEditCtrlLibTaskId(kOpDestroyEditCtrlLibTask, pszAuth, pszBuf, nLen, nTaskId);
        });
}

int NET_SearchPersonLib(uint32_t dwHandle, TNetPersonSearchCond tCond, TNetPersonSearchResult *ptResult)
{
    // Person and car searches send the same op, kOpSearchCtrlLib. The condition type, builder and
    // result parser make the difference and have to be kept in matching sets.
    return CApiCall("NET_SearchPersonLib", dwHandle)
        .LogLevel(4).Logged()
        .Check(ptResult != nullptr)
        .Get(
            kOpSearchCtrlLib,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlSearchPersonLib(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlSearchPersonLib(pszAnswer, ptResult); });
}

int NET_SearchCarLib(uint32_t dwHandle, TNetCarSearchCond tCond, TNetCarSearchResult *ptResult)
{
    return CApiCall("NET_SearchCarLib", dwHandle)
        .LogLevel(4).Logged()
        .Check(ptResult != nullptr)
        .Get(
            kOpSearchCtrlLib,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlSearchCarLib(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlSearchCarLib(pszAnswer, ptResult); });
}

int NET_AddPerson(uint32_t dwHandle, const char *pszLibName, TNetPersonInfo tInfo)
{
    // The op comes before the handle in PersonMember's arguments. kOpAddPerson goes with true and
    // kOpEditPerson with false; swapping one without the other would send one kind of body under
    // the other op.
    return PersonMember("NET_AddPerson", kOpAddPerson, dwHandle, pszLibName, tInfo, true);
}

int NET_EditPerson(uint32_t dwHandle, const char *pszLibName, TNetPersonInfo tInfo)
{
    return PersonMember("NET_EditPerson", kOpEditPerson, dwHandle, pszLibName, tInfo, false);
}

// No name check: a missing library name fails the build.
int NET_AddCar(uint32_t dwHandle, const char *pszLibName, TNetCarInfo tInfo)
{
    return CApiCall("NET_AddCar", dwHandle)
        .LogLevel(4).Logged()
        .Get(
            kOpAddCar,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // true selects an add, as in PersonMember, and the same answer parser serves
                // people and cars.
                return BuildXmlCarMember(pszAuth, pszBuf, nLen, pszLibName, &tInfo, true);
            },
            [](char *pszAnswer) { return ParseXmlAddMember(pszAnswer); });
}

int NET_EditCar(uint32_t dwHandle, const char *pszLibName, TNetCarInfo tInfo)
{
    // Here the library name is checked up front, and since an edit brings no value back the chain
    // ends in Set.
    return CApiCall("NET_EditCar", dwHandle)
        .LogLevel(4).Logged()
        .Check(pszLibName != nullptr)
        .Set(kOpEditCar, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCarMember(pszAuth, pszBuf, nLen, pszLibName, &tInfo, false);
        });
}

int NET_DelPerson(uint32_t dwHandle, TNetDelMemberList tList)
{
    // The count is logged as the caller gave it; checking it against the list is left to the
    // builder.
    return CApiCall("NET_DelPerson", dwHandle)
        .LogLevel(4).Logged(", nNum=%d", tList.nNum)
        .Set(kOpDelMember, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelPerson(pszAuth, pszBuf, nLen, &tList);
        });
}

int NET_DelAllPerson(uint32_t dwHandle, const char *pszCtrlLibName)
{
    // A named call is needed because the begin line with the library name is written between
    // setting up the log and checking the argument.
    CApiCall tCall("NET_DelAllPerson", dwHandle);
    tCall.LogLevel(4).Logged();
    // Passing null to %s is undefined, so the name is printed only when there is one. A null name
    // still goes on to the Check below.
    if (pszCtrlLibName != nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[NET_DelAllPerson] begin, pszCtrlLibName=%s\n", pszCtrlLibName);
    }
    return tCall.Check(pszCtrlLibName != nullptr)
        .Set(kOpDelAllMember, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelAllPerson(pszAuth, pszBuf, nLen, pszCtrlLibName);
        });
}

int NET_GetPicData(uint32_t dwHandle, const char *pszPicPath, TNetPicData *ptPicData)
{
    // The tests run left to right, so ptPicData's fields are read only once it is known not to be
    // null. The buffer must hold at least NET_MIN_PICDATA_BUF_LEN because the request is written
    // into it before the picture arrives.
    const bool bOk = pszPicPath != nullptr && ptPicData != nullptr && ptPicData->pszPicData != nullptr &&
                     ptPicData->nPicDataLen >= NET_MIN_PICDATA_BUF_LEN;
    CApiCall tCall("NET_GetPicData", dwHandle);
    // The tail is a lambda so that the length is read when it runs, not when it is registered.
    // After a successful fetch it can thus show the picture's size instead of the buffer's.
    tCall.Logged().Check(bOk).EndTail(
        [ptPicData]() { return ", nPicDatalen=" + std::to_string(ptPicData->nPicDataLen); });
    // This has to return before InCallerBuffer: its arguments dereference ptPicData as soon as the
    // call is written out, whatever Check has recorded.
    if (!bOk) {
        return tCall.Local(NET_OK);
    }
    // The picture arrives in the caller's buffer, where the request was built.
    return tCall.InCallerBuffer(ptPicData->pszPicData, ptPicData->nPicDataLen)
        .Fetch(
            kOpGetPicData,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetPicData(pszAuth, pszBuf, nLen, pszPicPath);
            },
            [&](s32 nRet, const char *, int nLen) {
                // nPicDataLen enters as the buffer's capacity and leaves as the picture's length,
                // but only on success. A 500000-byte buffer that receives 120000 bytes comes back
                // as 120000, so a caller reusing the record must restore the capacity; after a
                // failure it is unchanged.
                if (nRet == NET_OK) {
                    ptPicData->nPicDataLen = nLen;
                }
                // The code is passed on as received, so storing the length never turns a failure
                // into a success.
                return nRet;
            });
}
