// RTSP authentication, the security service and the plain and extended address filters.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/security/securityxml.h"
#include "core/memory/memmgr.h"

namespace {

// Reads and writes the recorder's RTSP authentication method, its security service settings and
// its address filters as XML. The parsers clear the caller's record, check the root name and fill
// fields through the helpers here; the builders check pointer and list counts first, then write
// the elements in a fixed order. The address filter exists in a plain form, lists of bare
// addresses, and an extended one, where an entry has its own mode, range and MAC fields. Both
// forms use the same device paths, and the extended parser tells them apart by the FilterModeCap
// element.
const TApiWord kRtspAuth[] = {
    {NET_RTSPAUTH_NONE, "none"}, {NET_RTSPAUTH_BASIC_DIGEST, "basic/digest"}, {NET_RTSPAUTH_DIGEST, "digest"}};
const TApiWord kIpFilterType[] = {{NET_IPFILTER_WHITE, "white"}, {NET_IPFILTER_BLACK, "black"}};
const TApiWord kFilterMode[] = {{NET_FILTERMODE_SINGLE, "ip_single"}, {NET_FILTERMODE_RANGE, "ip_list"}};

// An element that must carry its offer: its "opt" words give the mask, its text the value in force.
bool ReadOffer(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwMask, u32 *pdwValue)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    const char *pszOpt = ApiAttr(ptNode, "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwMask = tWords.OfferMask(pszOpt);
    // The value is optional for callers that want only the mask. The lookup result is not checked,
    // so a word missing from the table does not refuse the answer; only a missing "opt" does.
    if (pdwValue != nullptr) {
        tWords.Code(ptNode->value(), pdwValue);
    }
    return true;
}

// An element's own text, unconverted, at most nSize - 1 bytes of it.
void CopyRaw(const TXmlNode *ptNode, char *pszField, size_t nSize)
{
    // nSize must be at least 1, or nSize - 1 wraps around. With a 16-byte field, a 20-byte text is
    // cut to 15 bytes and the terminator goes to index 15.
    const size_t nLen = ptNode->value_size() < nSize - 1 ? ptNode->value_size() : nSize - 1;
    memcpy(pszField, ptNode->value(), nLen);
    pszField[nLen] = '\0';
}

// A list's "max" and "num", both required, held to the 64 entries a list has (a negative count reads none).
bool ReadListHead(const TXmlNode *ptList, u32 *pdwMax, u32 *pdwNum)
{
    const char *pszMax = ApiAttr(ptList, "max");
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszMax == nullptr || pszNum == nullptr) {
        return false;
    }
    // The two numbers are limited independently: "max" 32 with "num" 40 gives 32 and 40, and a
    // "num" of 100 becomes 64. Only the second one drives the reading, so its limit is what
    // protects the entry arrays.
    const long lMax = strtol(pszMax, nullptr, 10);
    const long lNum = strtol(pszNum, nullptr, 10);
    *pdwMax = lMax < 0 ? 0 : lMax > NET_MAX_ADDR_FILTER_NUM ? NET_MAX_ADDR_FILTER_NUM : static_cast<u32>(lMax);
    *pdwNum = lNum < 0 ? 0 : lNum > NET_MAX_ADDR_FILTER_NUM ? NET_MAX_ADDR_FILTER_NUM : static_cast<u32>(lNum);
    return true;
}

// dwNum entries from the first pszEntry child and the sibling elements after it (of pszEntry when bNamed).
bool ReadEntries(const TXmlNode *ptList, const char *pszEntry, bool bNamed, u32 dwNum,
                 TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptEntry = ApiChild(ptList, pszEntry);
    // With dwNum 0 the loop is skipped and the list is good even without a child. Otherwise
    // running out of entries early fails the read, while entries beyond dwNum are ignored.
    for (u32 i = 0; i < dwNum; i++) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, i)) {
            return false;
        }
        ptEntry = ApiNextSibling(ptEntry, bNamed ? pszEntry : nullptr);
    }
    return true;
}

// The && fixes the order: ReadListHead has to store dwNum before it is passed to ReadEntries, and
// a list without its head is never walked.
bool ReadPlainList(const TXmlNode *ptRoot, const char *pszName, TNetIpAddrFilterList *pt)
{
    const TXmlNode *ptList = ApiChild(ptRoot, pszName);
    return ReadListHead(ptList, &pt->dwMaxNum, &pt->dwNum) &&
           ReadEntries(ptList, "IpAddr", true, pt->dwNum, [&](const TXmlNode *ptAddr, u32 i) {
               CopyRaw(ptAddr, pt->aszIpAddr[i], sizeof(pt->aszIpAddr[i]));
               return true;
           });
}

// The mode is the one required field, since it tells which of the addresses apply. The rest may be
// missing and then stay zero from the clearing in ParseXmlGetAddrFilterCfg.
bool ReadItem(const TXmlNode *ptEntry, TNetAddrFilterItem *pt)
{
    if (!ApiGetWord(ptEntry, "FilterMode", kFilterModeWords, &pt->eFilterMode)) {
        return false;
    }
    ApiGetFlag(ptEntry, "IpEnable", &pt->bIpEnable);
    // The size passed is one less than the field for each text here, so the last byte is out of
    // the reader's reach and keeps its zero.
    ApiGetRawText(ptEntry, "IpAddr", pt->szIpAddr, sizeof(pt->szIpAddr) - 1);
    ApiGetRawText(ptEntry, "StartAddr", pt->szStartAddr, sizeof(pt->szStartAddr) - 1);
    ApiGetRawText(ptEntry, "EndAddr", pt->szEndAddr, sizeof(pt->szEndAddr) - 1);
    ApiGetRawText(ptEntry, "Mask", pt->szMask, sizeof(pt->szMask) - 1);
    ApiGetFlag(ptEntry, "MacEnable", &pt->bMacEnable);
    ApiGetRawText(ptEntry, "Mac", pt->szMac, sizeof(pt->szMac) - 1);
    return true;
}

// Follows siblings of any name after the first pszEntry, unlike the plain list, which accepts only
// "IpAddr" elements.
bool ReadItemList(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry, TNetAddrFilterList *pt)
{
    const TXmlNode *ptList = ApiChild(ptRoot, pszList);
    return ReadListHead(ptList, &pt->dwMaxNum, &pt->dwNum) &&
           ReadEntries(ptList, pszEntry, false, pt->dwNum,
                       [&](const TXmlNode *ptEntry, u32 i) { return ReadItem(ptEntry, &pt->atItem[i]); });
}

// Relies on the caller having checked dwNum against NET_MAX_ADDR_FILTER_NUM, as the loop indexes
// aszIpAddr without a test. dwMaxNum is the device's own limit and is not sent back.
void AddPlainList(CApiReq &r, const char *pszName, const TNetIpAddrFilterList &t)
{
    TXmlNode *ptList = r.List(r.Root(), pszName, static_cast<s32>(t.dwNum));
    for (u32 i = 0; i < t.dwNum; i++) {
        r.Raw(ptList, "IpAddr", t.aszIpAddr[i], sizeof(t.aszIpAddr[i]));
    }
}

// The device reads a black entry's address fields by its mode, a white entry's all of them.
void AddItem(CApiReq &r, TXmlNode *ptEntry, const TNetAddrFilterItem &t, bool bBlack)
{
    r.Flag(ptEntry, "IpEnable", t.bIpEnable);
    r.Word(ptEntry, "FilterMode", kFilterModeWords, t.eFilterMode);
    // A black entry in range mode thus goes out with StartAddr, EndAddr and Mask but no IpAddr,
    // and one in single mode with IpAddr alone. A white entry carries all four in either mode.
    if (!bBlack || t.eFilterMode == NET_FILTERMODE_SINGLE) {
        r.Raw(ptEntry, "IpAddr", t.szIpAddr, sizeof(t.szIpAddr));
    }
    if (!bBlack || t.eFilterMode == NET_FILTERMODE_RANGE) {
        r.Raw(ptEntry, "StartAddr", t.szStartAddr, sizeof(t.szStartAddr));
        r.Raw(ptEntry, "EndAddr", t.szEndAddr, sizeof(t.szEndAddr));
        r.Raw(ptEntry, "Mask", t.szMask, sizeof(t.szMask));
    }
    r.Flag(ptEntry, "MacEnable", t.bMacEnable);
    r.Raw(ptEntry, "Mac", t.szMac, sizeof(t.szMac));
}

void AddItemList(CApiReq &r, const char *pszList, const char *pszEntry, const TNetAddrFilterList &t, bool bBlack)
{
    // Writes the count into the list element first, then one group per entry; as with the plain
    // list, the caller must have checked dwNum.
    TXmlNode *ptList = r.List(r.Root(), pszList, static_cast<s32>(t.dwNum));
    for (u32 i = 0; i < t.dwNum; i++) {
        AddItem(r, r.Group(ptList, pszEntry), t.atItem[i], bBlack);
    }
}

}  // namespace

const TApiOp kOpGetRtspAuth = {"/nvrcgi/security/GetRtspAuthMethod", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetRtspAuth = {"/nvrcgi/security/SetRtspAuthMethod", "SetRtspAuthMethodReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetSecurityCfg = {"/nvrcgi/security/GetSecurityCfg", nullptr, MEMTYPE_1K, nullptr};
// The device's own root name ends in a blank, in both tags.
const TApiOp kOpSetSecurityCfg = {"/nvrcgi/security/SetSecurityCfg", "SetSecurityCfgReq ", MEMTYPE_1K, nullptr};
const TApiOp kOpGetIpFilter = {"/nvrcgi/security/GetIpFilterCfg", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetIpFilter = {"/nvrcgi/security/SetIpFilterCfg", "SetIpFilterCfgReq", MEMTYPE_8K, nullptr};
// Same path as the plain filter operation, but with a larger buffer class, because an extended
// entry has many more fields than a bare address.
const TApiOp kOpGetAddrFilter = {"/nvrcgi/security/GetIpFilterCfg", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetAddrFilter = {"/nvrcgi/security/SetIpFilterCfg", "SetIpFilterCfgReq", MEMTYPE_40K, nullptr};

// The helpers above already use some of these tables, which works because they run only when a
// parser or builder is called, after the tables have been set up.
const CApiWords kRtspAuthWords(kRtspAuth);
const CApiWords kIpFilterTypeWords(kIpFilterType);
const CApiWords kFilterModeWords(kFilterMode);

int ParseXmlGetRtspAuthInfo(char *pszAnswer, TNetRtspAuthInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetRtspAuthMethodResp", [&](const TXmlNode *ptRoot) {
        return ReadOffer(ptRoot, "AuthMethod", kRtspAuthWords, &ptInfo->dwAuthMethodCap, &ptInfo->eAuthMethod);
    });
}

int BuildXmlSetRtspAuthInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRtspAuthInfo *ptInfo)
{
    // The null test must stay in front: the callback dereferences ptInfo, and && keeps ApiBuild
    // from running without it.
    return ptInfo != nullptr && ApiBuild(kOpSetRtspAuth, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "AuthMethod", kRtspAuthWords, ptInfo->eAuthMethod);
        return true;
    });
}

int ParseXmlGetSecurityServiceInfo(char *pszAnswer, TNetSecurityServiceInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    // The answer is recognised by a root name ending in "Req", as are both filter answers below;
    // only the RTSP answer ends in "Resp". A root with another name is not accepted.
    return ApiParse(pszAnswer, "GetSecurityCfgReq", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "SshEnable", &ptInfo->bSshEnable);
        ApiGetFlag(ptRoot, "IllegalLogInLock", &ptInfo->bIllegalLogInLock);
        ApiGetRawText(ptRoot, "AdminEmail", ptInfo->szAdminEmail, sizeof(ptInfo->szAdminEmail) - 1);
        XmlGetInt(ptRoot, "LoginTimeMax", &ptInfo->nLoginTimeMax);
        XmlGetInt(ptRoot, "LockTime", &ptInfo->nLockTime);
        // No element is required here. Whatever the answer leaves out keeps its zero, so a 1 does
        // not show that each setting was present.
        return true;
    });
}

int BuildXmlSetSecurityServiceInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetSecurityServiceInfo *ptInfo)
{
    return ptInfo != nullptr && ApiBuild(kOpSetSecurityCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "SshEnable", ptInfo->bSshEnable);
        r.Flag(r.Root(), "IllegalLogInLock", ptInfo->bIllegalLogInLock);
        r.Raw(r.Root(), "AdminEmail", ptInfo->szAdminEmail, sizeof(ptInfo->szAdminEmail));
        r.Int(r.Root(), "LoginTimeMax", ptInfo->nLoginTimeMax);
        r.Int(r.Root(), "LockTime", ptInfo->nLockTime);
        return true;
    });
}

int ParseXmlGetIpAddrFilterCfg(char *pszAnswer, TNetIpAddrFilterCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetIpFilterCfgReq", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        // Read strictly in turn, and the first failure ends it: the filter type with its offer,
        // then the black and the white list. Both lists must be present, even when empty, and a
        // refused answer can leave the record partly filled.
        return ReadOffer(ptRoot, "IpFilterType", kIpFilterTypeWords, &ptCfg->dwIpFilterTypeCap,
                         &ptCfg->eIpFilterType) &&
               ReadPlainList(ptRoot, "Black", &ptCfg->tBlack) && ReadPlainList(ptRoot, "White", &ptCfg->tWhite);
    });
}

int BuildXmlSetIpAddrFilterCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIpAddrFilterCfg *ptCfg)
{
    // Rejects a null record and oversized lists before any XML is built, which is the check
    // AddPlainList depends on.
    if (ptCfg == nullptr || ptCfg->tBlack.dwNum > NET_MAX_ADDR_FILTER_NUM ||
        ptCfg->tWhite.dwNum > NET_MAX_ADDR_FILTER_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetIpFilter, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Word(r.Root(), "IpFilterType", kIpFilterTypeWords, ptCfg->eIpFilterType);
        AddPlainList(r, "Black", ptCfg->tBlack);
        AddPlainList(r, "White", ptCfg->tWhite);
        return true;
    });
}

int ParseXmlGetAddrFilterCfg(char *pszAnswer, TNetAddrFilterCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetIpFilterCfgReq", [&](const TXmlNode *ptRoot) {
        // A recorder that knows only the plain form answers without the entry modes.
        if (ApiChild(ptRoot, "FilterModeCap") == nullptr) {
            // This still counts as success, with the rest of the record zero. Callers must look at
            // bFilterModeCap before using the lists, or they would take an unsupported form for an
            // empty filter.
            return true;
        }
        // Set before the remaining elements are checked, so it can be 1 in a refused record; it
        // means something only together with a result of 1.
        ptCfg->bFilterModeCap = 1;
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        if (!ReadOffer(ptRoot, "IpFilterType", kIpFilterTypeWords, &ptCfg->dwIpFilterTypeCap, &ptCfg->eIpFilterType)) {
            return false;
        }
        ApiGetFlag(ptRoot, "MacSupCap", &ptCfg->bMacSupCap);
        // FilterModeCap is read for its offer alone, hence the null value pointer; the mode in
        // force belongs to each entry and is read by ReadItem.
        return ReadOffer(ptRoot, "FilterModeCap", kFilterModeWords, &ptCfg->dwFilterModeCap, nullptr) &&
               ReadItemList(ptRoot, "BlackList", "Black", &ptCfg->tBlackList) &&
               ReadItemList(ptRoot, "WhiteList", "White", &ptCfg->tWhiteList);
    });
}

int BuildXmlSetAddrFilterCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddrFilterCfg *ptCfg)
{
    if (ptCfg == nullptr || ptCfg->tBlackList.dwNum > NET_MAX_ADDR_FILTER_NUM ||
        ptCfg->tWhiteList.dwNum > NET_MAX_ADDR_FILTER_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetAddrFilter, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Word(r.Root(), "IpFilterType", kIpFilterTypeWords, ptCfg->eIpFilterType);
        // The last argument selects the field rule in AddItem, so it has to match the list: true
        // trims the address fields by mode, false sends them all.
        AddItemList(r, "BlackList", "Black", ptCfg->tBlackList, true);
        AddItemList(r, "WhiteList", "White", ptCfg->tWhiteList, false);
        return true;
    });
}
