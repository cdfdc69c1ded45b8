// The exported external-device calls.
#include "api/devices/devxml.h"
#include "api/frame/apicall.h"
#include "netsdkerrno.h"
#include "netsdkextdev.h"

namespace {

// Tells whether the caller supplied a configuration text that is neither null nor empty. Adding
// and modifying an external device both use it as their precondition; the pointer test comes
// first, so a null text is never dereferenced.
bool HasDocument(const TNetAddExtDevCfg &tCfg)
{
    return tCfg.pszChnCfgInfo != nullptr && tCfg.pszChnCfgInfo[0] != '\0';
}

}  // namespace

// Sends no body of its own: this form of Get takes only the operation and the parse lambda, which
// fills ptCap.
int NET_GetExtDevCap(uint32_t dwHandle, TNetExtDevCap *ptCap)
{
    return CApiCall("NET_GetExtDevCap", dwHandle).Check(ptCap != nullptr).Get(kOpGetExtDevCap, [&](char *pszAnswer) {
        return ParseXmlGetExtDevCap(pszAnswer, ptCap);
    });
}

int NET_GetExtDevList(uint32_t dwHandle, TNetExtDevList *ptList)
{
    return CApiCall("NET_GetExtDevList", dwHandle).Check(ptList != nullptr).Get(kOpGetExtDevList, [&](char *pszAnswer) {
        return ParseXmlGetExtDevList(pszAnswer, ptList);
    });
}

// Makes the result optional. A null ptResult selects Set, which reads nothing back, while a record
// selects Get with ParseXmlAddExtDev. The configuration text is required on both paths.
int NET_AddExtDev(uint32_t dwHandle, TNetAddExtDevCfg tCfg, TNetExtDevCfgInfo *ptResult)
{
    CApiCall tCall("NET_AddExtDev", dwHandle);
    // Checked on the named call object before the branch, so the rule covers Set and Get alike.
    tCall.Check(HasDocument(tCfg));
    auto fnBuild = [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlAddExtDev(pszAuth, pszBuf, nLen, &tCfg);
    };
    if (ptResult == nullptr) {
        return tCall.Set(kOpAddExtDev, fnBuild);
    }
    return tCall.Get(kOpAddExtDev, fnBuild, [&](char *pszAnswer) { return ParseXmlAddExtDev(pszAnswer, ptResult); });
}

// Follows NET_AddExtDev step by step, with the device's index added to the request. The answer
// goes through the same ParseXmlAddExtDev, so a change to that parser affects both calls.
int NET_ModifyExtDev(uint32_t dwHandle, int nIndex, TNetAddExtDevCfg tCfg, TNetExtDevCfgInfo *ptResult)
{
    CApiCall tCall("NET_ModifyExtDev", dwHandle);
    tCall.Check(HasDocument(tCfg));
    auto fnBuild = [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlModifyExtDev(pszAuth, pszBuf, nLen, nIndex, &tCfg);
    };
    if (ptResult == nullptr) {
        return tCall.Set(kOpModifyExtDev, fnBuild);
    }
    return tCall.Get(kOpModifyExtDev, fnBuild, [&](char *pszAnswer) { return ParseXmlAddExtDev(pszAnswer, ptResult); });
}

// Requires at least one index; a list whose nNum is 0 or negative fails the check.
int NET_DelExtDev(uint32_t dwHandle, TNetExtDevIndexList tList)
{
    return CApiCall("NET_DelExtDev", dwHandle)
        .Check(tList.nNum > 0)
        .Set(kOpDelExtDev, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelExtDev(pszAuth, pszBuf, nLen, &tList);
        });
}

// nDevIndex goes into the request without a range check here; only the output pointer is checked.
int NET_GetExtDevOutputIf(uint32_t dwHandle, int nDevIndex, TNetExtDevOutputIfList *ptList)
{
    return CApiCall("NET_GetExtDevOutputIf", dwHandle)
        .Check(ptList != nullptr)
        .Get(
            kOpGetExtDevOutputIf,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetExtDevOutputIf(pszAuth, pszBuf, nLen, nDevIndex);
            },
            [&](char *pszAnswer) { return ParseXmlGetExtDevOutputIf(pszAnswer, ptList); });
}

// Needs two indexes, the device's and that of one of its interfaces, and hands both to the builder
// unchecked.
int NET_GetExtDevLayoutStyle(uint32_t dwHandle, int nDevIndex, int nIfIndex, TNetExtDevLayoutStyle *ptStyle)
{
    return CApiCall("NET_GetExtDevLayoutStyle", dwHandle)
        .Check(ptStyle != nullptr)
        .Get(
            kOpGetExtDevLayoutStyle,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetExtDevLayoutStyle(pszAuth, pszBuf, nLen, nDevIndex, nIfIndex);
            },
            [&](char *pszAnswer) { return ParseXmlGetExtDevLayoutStyle(pszAnswer, ptStyle); });
}

// Has no Check of its own: the style record arrives by value, so there is no pointer to test, and
// its fields go to the builder as given.
int NET_SetExtDevLayoutStyle(uint32_t dwHandle, TNetExtDevLayoutStyle tStyle)
{
    return CApiCall("NET_SetExtDevLayoutStyle", dwHandle)
        .Set(kOpSetExtDevLayoutStyle, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetExtDevLayoutStyle(pszAuth, pszBuf, nLen, &tStyle);
        });
}
