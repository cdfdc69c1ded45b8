// Permission capabilities and one user's permissions.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/user/userxml.h"
#include "core/memory/memmgr.h"

namespace {

// One table serves reading and writing: OfferMask turns the words of an answer into bits, and Mask
// turns bits back into words. A permission missing here is lost when a user's rights are read and
// then written back.
const TApiWord kSysPerm[] = {
    {NET_SYSPERM_ADMIN, "Admin"},       {NET_SYSPERM_RECSNAP, "RecSnap"},   {NET_SYSPERM_CHN, "Chn"},
    {NET_SYSPERM_NET, "Net"},           {NET_SYSPERM_SYS, "Sys"},           {NET_SYSPERM_DISK, "Disk"},
    {NET_SYSPERM_GUI, "GUI"},           {NET_SYSPERM_SHUTDOWN, "Shutdown"}, {NET_SYSPERM_SCENARIO, "Scenario"},
    {NET_SYSPERM_CAMERA, "Camera"},     {NET_SYSPERM_EVENT, "Event"},       {NET_SYSPERM_INTELL, "Intell"},
};
// The channel counterpart, applied to each channel entry, to the default permissions and to the
// capability offer.
const TApiWord kChnPerm[] = {
    {CHNPERMTYPE_VIEW, "View"}, {CHNPERMTYPE_LT, "LT"}, {CHNPERMTYPE_PB, "PB"},
    {CHNPERMTYPE_BD, "BD"},     {CHNPERMTYPE_IS, "IS"}, {CHNPERMTYPE_PTZ, "PTZ"},
};

// The creatable user types of an offer: every type but the administrator, as bit 1 << (type - 1).
u32 UserTypeCapOf(const char *pszOpt)
{
    u32 dwCap = 0;
    // The administrator is left out on purpose, so an offer that names "Admin" sets no bit for it.
    // For a type whose code is 2, the bit is 1 << 1 = 2.
    for (u32 eType : {NET_USERTYPE_OPERATOR, NET_USERTYPE_VIEWER}) {
        const char *pszWord = kUserTypeWords.Word(eType);
        // The word is searched for anywhere in the offer, so the separator does not matter. This
        // works only as long as no type word is part of another.
        if (pszWord != nullptr && strstr(pszOpt, pszWord) != nullptr) {
            dwCap |= 1u << (eType - 1);
        }
    }
    return dwCap;
}

// The offer of an element that must carry one in its attribute "opt".
bool ReadOffer(const TXmlNode *ptParent, const char *pszName, const char **ppszOpt)
{
    *ppszOpt = ApiAttr(ApiChild(ptParent, pszName), "opt");
    // Only the pointer is tested, not the text. ReadCap ends with failure when this is false.
    return *ppszOpt != nullptr;
}

bool ReadDefaultPerm(const TXmlNode *ptEntry, TNetDefaultPerm *pt)
{
    const char *pszType = ApiAttr(ptEntry, "type");
    const TXmlNode *ptSys = ApiChild(ptEntry, "SysPerm");
    const TXmlNode *ptChn = ApiChild(ptEntry, "ChnPerm");
    // The type attribute and both permission elements must be present, or the entry is refused.
    // They are checked before anything is written to the record.
    if (pszType == nullptr || ptSys == nullptr || ptChn == nullptr) {
        return false;
    }
    // The result is not tested, so a type word missing from the table does not refuse the entry;
    // its permissions are still read.
    kUserTypeWords.Code(pszType, &pt->eUserType);
    // A default entry has its words in the element's text, where the capability elements have them
    // in the attribute "opt".
    pt->dwSysPerm = kSysPermWords.OfferMask(ptSys->value());
    pt->dwChnPerm = kChnPermWords.OfferMask(ptChn->value());
    return true;
}

// Plain numbers and flags are optional and stay zero when missing. The three offers, Perm and
// DefaultPermList are required, and the first one missing ends the reading. What was read up to
// then stays in the record, so it counts only when true is returned.
bool ReadCap(const TXmlNode *ptRoot, TNetUserPermCap *ptCap)
{
    XmlGetInt(ptRoot, "UserMaxNum", &ptCap->nUserMaxNum);
    XmlGetInt(ptRoot, "UserNameMaxLen", &ptCap->nUserNameMaxLen);
    XmlGetInt(ptRoot, "PasswordMinLen", &ptCap->nPasswordMinLen);
    XmlGetInt(ptRoot, "PasswordMaxLen", &ptCap->nPasswordMaxLen);
    ApiGetFlag(ptRoot, "DisableUserSup", &ptCap->bDisableUserSup);
    const char *pszOpt = nullptr;
    if (!ReadOffer(ptRoot, "UserTypeCap", &pszOpt)) {
        return false;
    }
    ptCap->dwUserTypeCap = UserTypeCapOf(pszOpt);
    const TXmlNode *ptPerm = ApiChild(ptRoot, "Perm");
    if (ptPerm == nullptr) {
        return false;
    }
    ApiGetFlag(ptPerm, "PermSup", &ptCap->bPermSup);
    ApiGetFlag(ptPerm, "SysPermSup", &ptCap->bSysPermSup);
    if (!ReadOffer(ptPerm, "SysPerm", &pszOpt)) {
        return false;
    }
    ptCap->dwSysPermCap = kSysPermWords.OfferMask(pszOpt);
    ApiGetFlag(ptPerm, "ChnPermSup", &ptCap->bChnPermSup);
    if (!ReadOffer(ptPerm, "ChnPerm", &pszOpt)) {
        return false;
    }
    ptCap->dwChnPermCap = kChnPermWords.OfferMask(pszOpt);
    ApiGetFlag(ptPerm, "RmtCtrlSup", &ptCap->bRmtCtrlSup);
    XmlGetInt(ptPerm, "RmtIpStrMaxLen", &ptCap->nRmtIpStrMaxLen);
    const TXmlNode *ptDefaults = ApiChild(ptRoot, "DefaultPermList");
    if (ptDefaults == nullptr) {
        return false;
    }
    // The reader counts in 32 bits while the record holds 16, hence the detour. The count cannot
    // exceed NET_MAX_DEFAULT_PERM_NUM, the bound passed in, which also keeps i inside
    // atDefaultPerm.
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ApiChild(ptDefaults, "DefaultPerm"), "DefaultPerm", NET_MAX_DEFAULT_PERM_NUM,
                                     &dwRead, [&](const TXmlNode *ptEntry, u32 i) {
                                         return ReadDefaultPerm(ptEntry, &ptCap->atDefaultPerm[i]);
                                     });
    // Stored before bOk is returned, so the count is set on failure as well.
    ptCap->wDefaultPermNum = static_cast<u16>(dwRead);
    return bOk;
}

}  // namespace

const TApiOp kOpGetUserInfoCap = {"/nvrcgi/security/GetUserInfoCap", nullptr, MEMTYPE_4K, nullptr};
// The largest memory class of the three, for an answer that carries a list of channels besides the
// user's own permissions.
const TApiOp kOpGetUserInfo = {"/nvrcgi/security/GetUserInfo", "GetUserInfoReq", MEMTYPE_40K, nullptr};
// Goes to the same path as kOpEditUser, but with permission elements in place of BaseInfo.
const TApiOp kOpSetUserPerm = {"/nvrcgi/security/SetUserInfo", "SetUserInfoReq", MEMTYPE_8K, nullptr};

const CApiWords kSysPermWords(kSysPerm);
const CApiWords kChnPermWords(kChnPerm);

int ParseXmlGetUserInfoCap(char *pszAnswer, TNetUserPermCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "GetUserInfoCapResp", [&](const TXmlNode *ptRoot) {
        return ReadCap(ptRoot, ptCap);
    });
}

int BuildXmlGetUserPerm(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszUserName)
{
    if (pszUserName == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetUserInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The bound is that of the record's name field, because NET_GetUserPermInfo passes exactly
        // that array and it may lack a terminator.
        r.Text(r.Root(), "UserName", pszUserName, sizeof(TNetUserPermInfo::szUserName));
        TXmlNode *ptMask = r.Group(r.Root(), "Mask");
        // The mask asks for the three parts that ParseXmlGetUserPerm reads and declines BaseInfo,
        // which it does not read. The two functions have to change together.
        r.Flag(ptMask, "BaseInfo", 0);
        r.Flag(ptMask, "RemoteCtrl", 1);
        r.Flag(ptMask, "SysPerm", 1);
        r.Flag(ptMask, "ChnPermList", 1);
        return true;
    });
}

int ParseXmlGetUserPerm(char *pszAnswer, TNetUserPermInfo *ptPerm)
{
    if (ptPerm == nullptr) {
        return 0;
    }
    memset(ptPerm, 0, sizeof(*ptPerm));
    return ApiParse(pszAnswer, "GetUserInfoResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptRemote = ApiChild(ptRoot, "RemoteCtrl");
        // Remote control is optional: without the element its fields stay zero. SysPerm below is
        // required, and an answer without it is refused.
        if (ptRemote != nullptr) {
            ApiGetFlag(ptRemote, "Enable", &ptPerm->bRemoteCtrlEnable);
            ApiGetRawText(ptRemote, "IPInfo", ptPerm->szRemoteIpInfo, sizeof(ptPerm->szRemoteIpInfo));
        }
        const TXmlNode *ptSys = ApiChild(ptRoot, "SysPerm");
        if (ptSys == nullptr) {
            return false;
        }
        ptPerm->dwSysPerm = kSysPermWords.OfferMask(ptSys->value());
        return ApiReadList(ApiChild(ptRoot, "ChnPermList"), NET_MAX_CHNPERM_NUM, &ptPerm->wChnNum,
                           [&](const TXmlNode *ptEntry, u32 i) {
                               // The channel number is the first attribute, whatever its name. A
                               // missing attribute gives 0, and so does one that does not start
                               // with a number.
                               const char *pszId = ApiFirstAttr(ptEntry);
                               ptPerm->atChnPermInfo[i].nId = pszId != nullptr ? atoi(pszId) : 0;
                               ptPerm->atChnPermInfo[i].dwPerm = kChnPermWords.OfferMask(ptEntry->value());
                               return true;
                           });
    });
}

int BuildXmlSetUserPerm(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserPermInfo *ptPerm)
{
    // NET_SetUserPermInfo checks the count as well. The test is repeated here because the loop
    // below relies on it to stay inside atChnPermInfo, whoever calls the builder.
    if (ptPerm == nullptr || ptPerm->wChnNum > NET_MAX_CHNPERM_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetUserPerm, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Text(r.Root(), "OldUserName", ptPerm->szUserName, sizeof(ptPerm->szUserName));
        // ParseXmlGetUserPerm leaves this flag at zero, so a record that was read and is sent back
        // does not touch remote control. The caller has to set the flag for Enable and IPInfo to
        // be written.
        if (ptPerm->bRemoteCtrlSet != 0) {
            TXmlNode *ptRemote = r.Group(r.Root(), "RemoteCtrl");
            r.Flag(ptRemote, "Enable", ptPerm->bRemoteCtrlEnable);
            // Written raw, as the counterpart of the raw read in ParseXmlGetUserPerm, so the text
            // keeps one form both ways.
            r.Raw(ptRemote, "IPInfo", ptPerm->szRemoteIpInfo, sizeof(ptPerm->szRemoteIpInfo));
        }
        r.Mask(r.Root(), "SysPerm", kSysPermWords, ptPerm->dwSysPerm);
        TXmlNode *ptList = r.List(r.Root(), "ChnPermList", ptPerm->wChnNum);
        for (u32 i = 0; i < ptPerm->wChnNum; i++) {
            const TNetChnPermInfo &t = ptPerm->atChnPermInfo[i];
            // Mask returns the element it has added, and Attr puts the channel number on it. With
            // two entries for channels 3 and 7, the list gets two ChnPerm elements with the ids 3
            // and 7, in the order of the array.
            r.Attr(r.Mask(ptList, "ChnPerm", kChnPermWords, t.dwPerm), "id", t.nId);
        }
        return true;
    });
}
