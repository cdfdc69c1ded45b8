// User lists, adding, editing and deleting users, and password changes.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/user/userxml.h"
#include "core/memory/memmgr.h"

namespace {

// Used in both directions: builders turn a code into its word, parsers a word into its code. A
// changed word therefore affects requests and answers alike, and the capability and default
// permission parsing in userpermxml.cpp as well.
const TApiWord kUserType[] = {
    {NET_USERTYPE_ADMIN, "Admin"}, {NET_USERTYPE_OPERATOR, "Operator"}, {NET_USERTYPE_VIEWER, "Viewer"}};

// A field that fills its array without a terminator ends with the array.
template <size_t N>
size_t FieldLen(const char (&ach)[N])
{
    return strnlen(ach, N);
}

// The results of the reads are not tested, so an entry with missing elements is kept and those
// fields stay zero from the clearing in ParseUserList. Returning true keeps the list going.
bool ReadFullEntry(const TXmlNode *ptEntry, TNetUserInfo *pt)
{
    ApiGetText(ptEntry, "Name", pt->szUserName, sizeof(pt->szUserName), CHARCONV_FAIL_CUT);
    ApiGetFlag(ptEntry, "Disable", &pt->bDisable);
    XmlGetU16(ptEntry, "LoginTimes", &pt->wLoginTimes);
    ApiGetWord(ptEntry, "UserType", kUserTypeWords, &pt->eUserType);
    XmlGetInt(ptEntry, "UserGroupId", &pt->nUserGroupId);
    // One byte less than the array is offered, so the last byte keeps the zero from the clearing
    // and the group name is terminated in any case.
    ApiGetText(ptEntry, "GroupName", pt->szGroupName, sizeof(pt->szGroupName) - 1, CHARCONV_FAIL_CUT);
    return true;
}

// The list element of a list answer, read into the cleared record.
int ParseUserList(char *pszAnswer, const char *pszRoot, const char *pszList, TNetUserList *ptList,
                  bool (*pfnEntry)(const TXmlNode *, TNetUserInfo *))
{
    if (ptList == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a bad answer cannot leave entries of an earlier call behind.
    // After a failure the list may be partly filled, and only a result of 1 makes it usable.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
        // The two list calls differ only in element names and in pfnEntry. NET_MAX_USER_NUM bounds
        // the index i, so the callback can write to atUserInfo[i] without a check of its own.
        return ApiReadList(ApiChild(ptRoot, pszList), NET_MAX_USER_NUM, &ptList->wUserNum,
                           [&](const TXmlNode *ptEntry, u32 i) {
                               return pfnEntry(ptEntry, &ptList->atUserInfo[i]);
                           });
    });
}

}  // namespace

// The two list reads name no request element, as they send no parameters of their own. The full
// list has a larger memory class than the names alone.
const TApiOp kOpGetLightUserList = {"/nvrcgi/system/GetUserList", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetTotalUserInfo = {"/nvrcgi/security/GetTotalUserInfo", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpAddUser = {"/nvrcgi/security/AddUser", "AddUserReq", MEMTYPE_1K, nullptr};
const TApiOp kOpDelUser = {"/nvrcgi/security/DelUser", "DelUserReq", MEMTYPE_1K, nullptr};
// Path and request element are the same as those of kOpSetUserPerm in userpermxml.cpp. The two
// requests differ only in the elements they carry, so a change of the path has to be made in both
// places.
const TApiOp kOpEditUser = {"/nvrcgi/security/SetUserInfo", "SetUserInfoReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetUserPwd = {"/nvrcgi/security/SetUserPwd", "SetUserPwdReq", MEMTYPE_1K, nullptr};

const CApiWords kUserTypeWords(kUserType);

int ParseXmlGetLightUserList(char *pszAnswer, TNetUserList *ptList)
{
    return ParseUserList(pszAnswer, "GetUserListResp", "UserList", ptList, [](const TXmlNode *ptEntry,
                                                                             TNetUserInfo *pt) {
        // Here the entry's own text is the name, where a full entry has a Name child. All other
        // fields stay zero, so a caller must not take the zero type or group for a value sent by
        // the recorder.
        ApiCopyText(ptEntry, pt->szUserName, sizeof(pt->szUserName), CHARCONV_FAIL_CUT);
        return true;
    });
}

int ParseXmlGetTotalUserInfo(char *pszAnswer, TNetUserList *ptList)
{
    return ParseUserList(pszAnswer, "GetTotalUserInfoResp", "UserInfoList", ptList, ReadFullEntry);
}

int BuildXmlAddUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserAddInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    return ApiBuild(kOpAddUser, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptBase = r.Group(r.Root(), "BaseInfo");
        // An empty name is left out of the message, while the password below is sent even when
        // empty.
        if (FieldLen(ptInfo->szUserName) > 0) {
            r.Text(ptBase, "UserName", ptInfo->szUserName, sizeof(ptInfo->szUserName));
        }
        // Base64 only makes the bytes fit for XML and hides nothing. FieldLen gives the length
        // because the password may fill its array without a terminator.
        r.Base64(ptBase, "Password", ptInfo->szPassword, FieldLen(ptInfo->szPassword));
        r.Flag(ptBase, "Disable", 0);
        r.Word(ptBase, "UserType", kUserTypeWords, ptInfo->eUserType);
        // A new user starts enabled and with the default permissions of its type; neither is a
        // choice of the caller. Other permissions take a later NET_SetUserPermInfo.
        r.Flag(r.Root(), "UseDefPerm", 1);
        r.Int(r.Root(), "UserGroupId", ptInfo->nUserGroupId);
        r.Flag(r.Root(), "RegularUpdatePassword", ptInfo->bRegularUpdatePassword);
        r.Int(r.Root(), "PasswordCycle", ptInfo->nPasswordCycle);
        return true;
    });
}

int BuildXmlDelUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszUserName)
{
    if (pszUserName == nullptr) {
        return 0;
    }
    return ApiBuild(kOpDelUser, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // No size is given, unlike for the names held in records: pszUserName is a plain string
        // and must be terminated.
        r.Text(r.Root(), "UserName", pszUserName);
        return true;
    });
}

int BuildXmlEditUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserEditInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    return ApiBuild(kOpEditUser, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The old name picks the account and is written even if empty; the name under BaseInfo is
        // the new one. With szOldUserName "guest" and an empty szUserName, the message holds
        // OldUserName "guest" and no UserName, so nothing asks for a rename.
        r.Text(r.Root(), "OldUserName", ptInfo->szOldUserName, sizeof(ptInfo->szOldUserName));
        r.Flag(r.Root(), "ResetPassword", ptInfo->bResetPassword);
        TXmlNode *ptBase = r.Group(r.Root(), "BaseInfo");
        if (FieldLen(ptInfo->szUserName) > 0) {
            r.Text(ptBase, "UserName", ptInfo->szUserName, sizeof(ptInfo->szUserName));
        }
        // An empty password is left out, so other fields can be edited without sending one.
        // ResetPassword is written independently of this, straight from the caller's flag.
        if (FieldLen(ptInfo->szPassword) > 0) {
            r.Base64(ptBase, "Password", ptInfo->szPassword, FieldLen(ptInfo->szPassword));
        }
        r.Flag(ptBase, "Disable", ptInfo->bDisable);
        r.Word(ptBase, "UserType", kUserTypeWords, ptInfo->eUserType);
        r.Int(r.Root(), "UserGroupId", ptInfo->nUserGroupId);
        r.Flag(r.Root(), "RegularUpdatePassword", ptInfo->bRegularUpdatePassword);
        r.Int(r.Root(), "PasswordCycle", ptInfo->nPasswordCycle);
        return true;
    });
}

int BuildXmlSetUserPwd(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserPwdInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Built under a name of its own, because the calls with and without a session share this
    // builder.
    return ApiBuildAs("BuildXml-NET_ModifyUserPwd", kOpSetUserPwd, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // A missing UserName means the session's own user. NamesSessionUser in netuser.cpp relies
        // on the same rule when it decides whether the session's stored password has to change.
        if (FieldLen(ptInfo->szUserName) > 0) {
            r.Text(r.Root(), "UserName", ptInfo->szUserName, sizeof(ptInfo->szUserName));
        }
        // Both passwords are written without a test for empty ones; PasswordsGiven has refused
        // those in the exported calls.
        r.Base64(r.Root(), "OldPassword", ptInfo->szOldPassword, FieldLen(ptInfo->szOldPassword));
        r.Base64(r.Root(), "NewPassword", ptInfo->szNewPassword, FieldLen(ptInfo->szNewPassword));
        return true;
    });
}
