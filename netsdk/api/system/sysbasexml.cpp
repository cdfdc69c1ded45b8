// The recorder's basic settings: read without a credential, written with the session's.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/system/sysxml.h"
#include "core/memory/memmgr.h"
#include "core/xml/netlang.h"

namespace {

// Translates the recorder's basic settings between its XML and TNetSysBaseParam. The word tables
// pair the SDK's constants with the device's words, and the same tables serve reading and writing,
// so an entry added here works both ways. The parser clears the structure before it reads, which
// makes zero the value of whatever the answer leaves out.
const TApiWord kAutoLogout[] = {
    {NET_AUTOLOGOUT_NEVER, "never"}, {NET_AUTOLOGOUT_1MIN, "1min"},   {NET_AUTOLOGOUT_2MIN, "2min"},
    {NET_AUTOLOGOUT_5MIN, "5min"},   {NET_AUTOLOGOUT_10MIN, "10min"}, {NET_AUTOLOGOUT_20MIN, "20min"},
    {NET_AUTOLOGOUT_30MIN, "30min"},
};
const TApiWord kAudListen[] = {{NET_AUDLISTEN_CHN1, "chn1"}, {NET_AUDLISTEN_CHN2, "chn2"}, {NET_AUDLISTEN_ALL, "all"}};

// A decimal attribute of a number element; a missing one leaves the field.
template <class T>
void ReadAttr(const TXmlNode *ptNode, const char *pszName, T *ptField)
{
    // atoi gives 0 for a text without digits, and the cast cuts to the field's width: 300 in an
    // eight-bit field becomes 44.
    const char *pszValue = ApiAttr(ptNode, pszName);
    if (pszValue != nullptr) {
        *ptField = static_cast<T>(atoi(pszValue));
    }
}

}  // namespace

const TApiOp kOpGetSysBasicInfo = {"/nvrcgi/system/GetSysBasicInfo", nullptr, MEMTYPE_1K, nullptr};
// The same path as above with a larger memory type, for the call that goes through a session.
const TApiOp kOpGetSysBasicInfoEx2 = {"/nvrcgi/system/GetSysBasicInfo", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetSysBasicInfo = {"/nvrcgi/system/SetSysBasicInfo", "SetSysBasicInfoReq", MEMTYPE_1K, nullptr};

// These stand below their tables because objects in one source file are initialised in the order
// of their definitions.
const CApiWords kAutoLogoutWords(kAutoLogout);
const CApiWords kAudListenWords(kAudListen);

// DevNum, Language, AutoLogOut, MenuTran and AudListenType must be present, or the parse fails.
// DevName, the two flags and the min and max attributes may be missing. After a failure the
// structure can hold the values read so far, so callers should go by the result.
int ParseXmlGetSysBasicInfo(char *pszAnswer, TNetSysBaseParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    memset(ptParam, 0, sizeof(*ptParam));
    return ApiParse(pszAnswer, "GetSysBasicInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetText(ptRoot, "DevName", ptParam->szDevName, sizeof(ptParam->szDevName), CHARCONV_FAIL_CUT);
        const TXmlNode *ptNum = ApiChild(ptRoot, "DevNum");
        if (ptNum == nullptr) {
            return false;
        }
        ptParam->wDevNum = static_cast<u16>(atoi(ptNum->value()));
        ReadAttr(ptNum, "min", &ptParam->wDevNumMin);
        ReadAttr(ptNum, "max", &ptParam->wDevNumMax);
        // The offers stand in the elements' first attributes, whatever their names.
        const TXmlNode *ptLang = ApiChild(ptRoot, "Language");
        if (ptLang == nullptr) {
            return false;
        }
        // The attribute gives the languages on offer as a mask, the element's own text the one in
        // use; AutoLogOut below is built the same way.
        ptParam->dwLanguageCap = NetLangOffer(ApiFirstAttr(ptLang));
        ptParam->dwLanguage = NetLangFind(ptLang->value());
        const TXmlNode *ptLogout = ApiChild(ptRoot, "AutoLogOut");
        if (ptLogout == nullptr) {
            return false;
        }
        ptParam->dwAutoLogoutCap = kAutoLogoutWords.OfferMask(ApiFirstAttr(ptLogout));
        ptParam->dwAutoLogout = kAutoLogoutWords.FirstIn(ptLogout->value());
        const TXmlNode *ptTran = ApiChild(ptRoot, "MenuTran");
        if (ptTran == nullptr) {
            return false;
        }
        ptParam->byMenuTran = static_cast<u8>(atoi(ptTran->value()));
        ReadAttr(ptTran, "min", &ptParam->byMenuTranMin);
        ReadAttr(ptTran, "max", &ptParam->byMenuTranMax);
        if (!ApiGetWord(ptRoot, "AudListenType", kAudListenWords, &ptParam->eAudListenType)) {
            return false;
        }
        ApiGetFlag(ptRoot, "BootGuideEnable", &ptParam->bBootGuideEnable);
        ApiGetFlag(ptRoot, "OptPwdEnable", &ptParam->bOptPwdEnable);
        return true;
    });
}

// Writes the current values back. The limits and offer masks in the structure are the recorder's
// to tell and are not sent.
int BuildXmlSetSysBasicInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysBaseParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetSysBasicInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Text(r.Root(), "DevName", ptParam->szDevName, sizeof(ptParam->szDevName));
        r.U32(r.Root(), "DevNum", ptParam->wDevNum);
        const char *pszLang = NetLangWord(ptParam->dwLanguage);
        // A language without a word is left out of the request instead of being sent as an empty
        // element.
        if (pszLang != nullptr) {
            r.Raw(r.Root(), "Language", pszLang);
        }
        r.Word(r.Root(), "AutoLogOut", kAutoLogoutWords, ptParam->dwAutoLogout);
        r.Word(r.Root(), "AudListenType", kAudListenWords, ptParam->eAudListenType);
        r.U32(r.Root(), "MenuTran", ptParam->byMenuTran);
        r.Flag(r.Root(), "BootGuideEnable", ptParam->bBootGuideEnable);
        r.Flag(r.Root(), "OptPwdEnable", ptParam->bOptPwdEnable);
        return true;
    });
}
