// The exported user calls.
#include <string.h>

#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/user/userxml.h"
#include "camera/ipcdevice.h"
#include "core/session/netsdkdata.h"
#include "netsdkerrno.h"
#include "netsdkuser.h"
#include "ulx/debuglog.h"

namespace {

// Only the first byte of each password is looked at, so a password that fills its array without a
// terminator passes too. An empty old or new password fails the check in both password calls.
bool PasswordsGiven(const TNetUserPwdInfo &t)
{
    return t.szOldPassword[0] != '\0' && t.szNewPassword[0] != '\0';
}

// Whether a change names the session's own user: an empty name does, as the recorder takes it so.
bool NamesSessionUser(const TNetUserPwdInfo &tPwd, const TNetHandleInfo &tSession)
{
    // The compare is bounded by the request's array, so a name that fills it without a terminator
    // is not read past its end. A shorter name must match in full, because the compare includes
    // the terminator.
    return tPwd.szUserName[0] == '\0' ||
           strncmp(tPwd.szUserName, tSession.szUserName, sizeof(tPwd.szUserName)) == 0;
}

// Sets or clears the session's mark that a password change is under way. A failure is only logged:
// the caller gets no result, so the outcome of the password call does not depend on the mark.
void MarkPasswordChange(u32 dwHandle, BOOL bChanging)
{
    if (!CNetSdkData::GetInstance()->SetHandleChangePwd(dwHandle, bChanging)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_ModifyUserPwd] SetHandleChangePwd %s failed, dwHandle=%u \n",
                      bChanging ? "TRUE" : "FALSE", dwHandle);
    }
}

// After the exchange: the session takes the new password when its own user's changed, and the change ends.
void EndPasswordChange(u32 dwHandle, const TNetHandleInfo &tSession, const TNetUserPwdInfo &tPwd, s32 nRet)
{
    // Both conditions matter: after a failed exchange the old password still holds, and a change
    // for another user must not replace the password this session logs in with.
    if (nRet == NET_OK && NamesSessionUser(tPwd, tSession)) {
        // One zero byte more than the field, so that a new password using the whole array still
        // ends with a terminator when it is handed on as a string.
        char achNew[sizeof(tPwd.szNewPassword) + 1] = {0};
        memcpy(achNew, tPwd.szNewPassword, sizeof(tPwd.szNewPassword));
        if (!CNetSdkData::GetInstance()->UpdateHandlePwd(dwHandle, achNew)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_ModifyUserPwd] SetHandlePassword failed, dwHandle=%u \n",
                          dwHandle);
        }
        // A plain memset just before the array goes out of scope may be optimised away;
        // explicit_bzero is not, so no clear copy of the password stays on the stack.
        explicit_bzero(achNew, sizeof(achNew));
    }
    // Runs whatever nRet is, or a failed change would leave the session marked for good. It comes
    // after the password update, so the mark still stands while the stored password is being
    // replaced.
    MarkPasswordChange(dwHandle, FALSE);
}

}  // namespace

// Works without a session handle: the recorder and the login come from tConnectParm alone. The
// chain only collects settings until Get, whose result is the result of the call.
int NET_GetLightUserListEx(TConnectParm tConnectParm, TNetUserList *ptUserList)
{
    return CApiBareCall("NET_GetLightUserListEx", tConnectParm)
        .Logged()
        .Check(ptUserList != nullptr)
        .DumpFailedPost()
        .Get(kOpGetLightUserList, [&](char *pszAnswer) {
            return ParseXmlGetLightUserList(pszAnswer, ptUserList);
        });
}

// The IPv4 form of the call: the address and port become a TConnectParm, and the Ex call does the
// work with it.
int NET_GetLightUserList(uint32_t dwNvrIp, uint16_t wPort, TNetUserList *ptUserList)
{
    return ApiIpv4Call("NET_GetLightUserList", dwNvrIp, wPort, ptUserList != nullptr, [&](const TConnectParm &t) {
        return NET_GetLightUserListEx(t, ptUserList);
    });
}

// The session's counterpart of the light list. Its entries also carry the type, group, login count
// and disabled flag, where the light list fills in names alone.
int NET_GetUserList(uint32_t dwHandle, TNetUserList *ptUserList)
{
    return CApiCall("NET_GetUserList", dwHandle)
        .Check(ptUserList != nullptr)
        .Get(kOpGetTotalUserInfo, [&](char *pszAnswer) {
            return ParseXmlGetTotalUserInfo(pszAnswer, ptUserList);
        });
}

// The record comes by value, so the wipe below clears this call's copy and the caller stays
// responsible for its own.
int NET_AddUser(uint32_t dwHandle, TNetUserAddInfo tUserInfo)
{
    const s32 nRet = CApiCall("NET_AddUser", dwHandle)
                         .Set(kOpAddUser, [&](const char *pszAuth, char *pszBuf, int nLen) {
                             return BuildXmlAddUser(pszAuth, pszBuf, nLen, &tUserInfo);
                         });
    // Must follow Set, because the builder reads the password through a reference to this record.
    explicit_bzero(tUserInfo.szPassword, sizeof(tUserInfo.szPassword));
    return nRet;
}

int NET_DelUser(uint32_t dwHandle, const char *pszUserName)
{
    // The empty name is refused here because BuildXmlDelUser tests for null alone and would put an
    // empty UserName into the request.
    return CApiCall("NET_DelUser", dwHandle)
        .Check(pszUserName != nullptr && pszUserName[0] != '\0')
        .Set(kOpDelUser, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelUser(pszAuth, pszBuf, nLen, pszUserName);
        });
}

int NET_EditUser(uint32_t dwHandle, TNetUserEditInfo tUserInfo)
{
    const s32 nRet = CApiCall("NET_EditUser", dwHandle)
                         .Set(kOpEditUser, [&](const char *pszAuth, char *pszBuf, int nLen) {
                             return BuildXmlEditUser(pszAuth, pszBuf, nLen, &tUserInfo);
                         });
    explicit_bzero(tUserInfo.szPassword, sizeof(tUserInfo.szPassword));
    return nRet;
}

int NET_ModifyUserPwd(uint32_t dwHandle, TNetUserPwdInfo tPwdInfo)
{
    // The two callbacks of AroundPost belong together: the first marks the session before the
    // exchange, the second stores the new password if it succeeded and lifts the mark. Without the
    // second, the mark of the first would stay.
    const s32 nRet = CApiCall("NET_ModifyUserPwd", dwHandle)
                         .Check(PasswordsGiven(tPwdInfo))
                         .AroundPost([dwHandle](const TNetHandleInfo &) { MarkPasswordChange(dwHandle, TRUE); },
                                     [&](const TNetHandleInfo &tSession, s32 nResult) {
                                         EndPasswordChange(dwHandle, tSession, tPwdInfo, nResult);
                                     })
                         .Set(kOpSetUserPwd, [&](const char *pszAuth, char *pszBuf, int nLen) {
                             return BuildXmlSetUserPwd(pszAuth, pszBuf, nLen, &tPwdInfo);
                         });
    // Clears both passwords at once. It cannot move up, since the builder and EndPasswordChange
    // both read tPwdInfo by reference.
    explicit_bzero(&tPwdInfo, sizeof(tPwdInfo));
    return nRet;
}

// The change for a caller without a session. There is no handle to mark and no stored password to
// replace, so AroundPost is not needed; the old password travels in the message body as in the
// other call.
int NET_ModifyUserPwdEx(TConnectParm tConnectParm, TNetUserPwdInfo tPwdInfo)
{
    const s32 nRet = CApiBareCall("NET_ModifyUserPwdEx", tConnectParm)
                         .Logged(", eIpVersion=%d", static_cast<int>(tConnectParm.tIpAddr.eIpVersion))
                         .Check(PasswordsGiven(tPwdInfo))
                         .Set(kOpSetUserPwd, [&](char *pszBuf, int nLen) {
                             return BuildXmlSetUserPwd("", pszBuf, nLen, &tPwdInfo);
                         });
    explicit_bzero(&tPwdInfo, sizeof(tPwdInfo));
    return nRet;
}

int NET_GetUserPermCapInfo(uint32_t dwHandle, TNetUserPermCap *ptCap)
{
    return CApiCall("NET_GetUserPermCapInfo", dwHandle)
        .Check(ptCap != nullptr)
        .Get(kOpGetUserInfoCap, [&](char *pszAnswer) {
            return ParseXmlGetUserInfoCap(pszAnswer, ptCap);
        });
}

int NET_GetUserPermInfo(uint32_t dwHandle, TNetUserPermInfo *ptPerm)
{
    // The record is both input and output: szUserName says whose permissions are wanted, the rest
    // is filled in. That is why an empty name is refused along with a null record.
    return CApiCall("NET_GetUserPermInfo", dwHandle)
        .Check(ptPerm != nullptr && ptPerm->szUserName[0] != '\0')
        .Camera([ptPerm](const TNetHandleInfo &tInfo) {
            return IPC_GetUserPermInfo(tInfo, ptPerm);
        })
        .Get(
            kOpGetUserInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The name goes into the request before the answer is parsed. The order matters,
                // as the parser clears the record the name is stored in; a caller that needs the
                // name afterwards must keep its own copy.
                return BuildXmlGetUserPerm(pszAuth, pszBuf, nLen, ptPerm->szUserName);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetUserPerm(pszAnswer, ptPerm);
            });
}

int NET_SetUserPermInfo(uint32_t dwHandle, TNetUserPermInfo tPerm)
{
    // More channel entries than the record holds would be read past its end.
    return CApiCall("NET_SetUserPermInfo", dwHandle)
        .GrowBuffer()
        .Check(tPerm.wChnNum <= NET_MAX_CHNPERM_NUM && tPerm.szUserName[0] != '\0')
        .Set(kOpSetUserPerm, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The request grows with wChnNum, one ChnPerm element for each entry, unlike the other
            // user requests with their fixed set of elements.
            return BuildXmlSetUserPerm(pszAuth, pszBuf, nLen, &tPerm);
        });
}
