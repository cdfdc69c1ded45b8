// Platform access: Trel, the GB28181 application and client, ONVIF.
#include "api/network/platformxml.h"

#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "core/memory/memmgr.h"

// Turns the platform records into request XML and answers back into records. An operation entry
// holds a path, a request name (nullptr where the caller passes no builder) and a buffer size. The
// BuildXml functions add elements inside ApiBuild; the ParseXml functions read the tree that
// ApiParse gives their lambda, where returning false fails the parse. Parsers of settings clear
// the record first, so optional elements that are missing read as zero or empty, and a failed
// parse can leave a partly filled record.
const TApiOp kOpGetTrelAppCfg = {"/nvrcgi/network/GetTrelAppCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetTrelAppCfg = {"/nvrcgi/network/SetTrelAppCfg", "SetTrelAppCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetTrelAppRegStatus = {"/nvrcgi/network/GetTrelAppRegStatus", nullptr, MEMTYPE_1K, nullptr};
// The GB28181 settings carry two channel lists besides the plain fields, so both directions get
// 204800 bytes, which is 200 x 1024.
const TApiOp kOpGetGb28181AppCfg = {"/nvrcgi/network/GetGb28181AppCfg", "GetGb28181AppCfgReq", 204800, nullptr};
const TApiOp kOpSetGb28181AppCfg = {"/nvrcgi/network/SetGb28181AppCfg", "SetGb28181AppCfgReq", 204800, nullptr};
const TApiOp kOpGetGb28181AppRegStatus = {"/nvrcgi/network/GetGb28181AppRegStatus", "GetGb28181AppRegStatusReq",
                                          MEMTYPE_1K, nullptr};
const TApiOp kOpGetOnvifAppCfg = {"/nvrcgi/network/GetOnvifAppCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetOnvifAppCfg = {"/nvrcgi/network/SetOnvifAppCfg", "SetOnvifAppCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetGb28181CltCfg = {"/nvrcgi/network/GetGb28181CltCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetGb28181CltCfg = {"/nvrcgi/network/SetGb28181CltCfg", "SetGb28181CltCfgReq", MEMTYPE_4K, nullptr};

namespace {

// These words serve the reading of the value and of the offered levels as well as the writing, so
// a changed text changes both directions.
const TApiWord kGbSecLev[] = {
    {GBSECLEV_NO, "no"}, {GBSECLEV_CLASS_A, "class_a"}, {GBSECLEV_CLASS_B, "class_b"}, {GBSECLEV_CLASS_C, "class_c"}};
const TApiWord kOnvifAuth[] = {{ONVIFAUTH_NONE, "none"}, {ONVIFAUTH_DIGEST, "digest"}};

// The recorder sends some numbers as short texts: only their first seven characters count.
s32 ShortNumber(const TXmlNode *ptNode)
{
    // strncpy copies at most seven characters and the zeroed eighth ends the text. So "12345678"
    // gives 1234567, "30s" gives 30, and a text without digits gives 0.
    char achText[8] = {0};
    strncpy(achText, ptNode->value(), sizeof(achText) - 1);
    return static_cast<s32>(strtol(achText, nullptr, 10));
}

bool GetShortNumber(const TXmlNode *ptParent, const char *pszName, s32 *pnField)
{
    // A missing element leaves *pnField alone. Callers that ignore the result treat the number as
    // optional and keep the zero from the cleared record.
    const TXmlNode *ptChild = ApiChild(ptParent, pszName);
    if (ptChild == nullptr) {
        return false;
    }
    *pnField = ShortNumber(ptChild);
    return true;
}

// A required element: its text (converted when bConvert) and its "max".
bool TextWithMax(const TXmlNode *ptRoot, const char *pszName, bool bConvert, char *pszField, size_t nSize, s32 *pnMax)
{
    const TXmlNode *ptNode = ApiChild(ptRoot, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    // bConvert follows the builders: fields written with Text are read with conversion, and fields
    // written with Raw are read without it. Change both sides together.
    if (bConvert) {
        ApiCopyTextCut(ptNode, pszField, nSize, CHARCONV_FAIL_CUT);
    } else {
        ApiGetRawText(ptRoot, pszName, pszField, nSize);
    }
    // PlatIP passes nullptr here, as no maximum is kept for it.
    if (pnMax != nullptr) {
        *pnMax = ApiAttrNum(ptNode, "max");
    }
    return true;
}

// A required number with its "min" and "max".
bool SpanWithBounds(const TXmlNode *ptRoot, const char *pszName, s32 *pnValue, s32 *pnMin, s32 *pnMax)
{
    // Nothing is written when the element is missing. The value goes through ShortNumber and so is
    // cut at seven characters; the bounds are attributes and are not. The value is stored as it
    // comes and is not compared with them.
    const TXmlNode *ptNode = ApiChild(ptRoot, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    *pnValue = ShortNumber(ptNode);
    *pnMin = ApiAttrNum(ptNode, "min");
    *pnMax = ApiAttrNum(ptNode, "max");
    return true;
}

int ParseRegStatus(char *pszAnswer, const char *pszRoot, u32 *pbRegistered)
{
    // A null pointer ends the test before ApiParse runs, and the && turns the outcome into 1 or 0.
    return pbRegistered != nullptr && ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
               // An answer without Status fails and leaves *pbRegistered as it was. Text other
               // than exactly "reg_success", an empty one included, is a successful parse that
               // gives 0, so the return value and the flag must be read separately.
               const TXmlNode *ptStatus = ApiChild(ptRoot, "Status");
               if (ptStatus == nullptr) {
                   return false;
               }
               *pbRegistered = strcmp(ptStatus->value(), "reg_success") == 0 ? 1 : 0;
               return true;
           });
}

int BuildPlatIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex)
{
    // The settings request and the status request differ just in tOp; both name the platform by
    // this one element.
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "PlatIndex", nPlatIndex);
        return true;
    });
}

bool ReadEncChns(const TXmlNode *ptRoot, TNetGb28181Cfg *ptCfg)
{
    // The list element itself is required, even when it holds no channels: a missing one fails the
    // whole settings parse.
    const TXmlNode *ptList = ApiChild(ptRoot, "EncChns");
    if (ptList == nullptr) {
        return false;
    }
    s32 nNum = 0;
    nNum = ApiAttrNum(ptList, "num");
    ptCfg->nEncChnMin = ApiAttrNum(ptList, "min");
    ptCfg->nEncChnMax = ApiAttrNum(ptList, "max");
    // Limits the count to what the array takes: num 5 asks for 5, num 0 or -3 asks for 0, and a
    // num at or above the limit asks for the limit. The sign is tested first, so that a negative
    // number is not cast to a huge unsigned one.
    const u32 dwWant = nNum <= 0 ? 0 : nNum < NET_GB_MAX_ENC_CHN_NUM ? static_cast<u32>(nNum) : NET_GB_MAX_ENC_CHN_NUM;
    // The count says what was found: a short list never reports entries it does not hold.
    u32 dwRead = 0;
    // The results of the field reads are ignored, so a channel that lacks a name or an ID still
    // counts, and its missing fields keep the zeros of the cleared record.
    ApiReadSiblings(ApiChild(ptList, "Chn"), nullptr, dwWant, &dwRead, [&](const TXmlNode *ptChn, u32 i) {
        TNetGbEncChn *pt = &ptCfg->atEncChn[i];
        GetShortNumber(ptChn, "EncID", &pt->nEncID);
        ApiGetRawText(ptChn, "ID", pt->szID, sizeof(pt->szID));
        ApiGetTextCut(ptChn, "Name", pt->szName, sizeof(pt->szName), CHARCONV_FAIL_CUT);
        XmlGetInt(ptChn, "ChnID", &pt->nChnID);
        return true;
    });
    // With num 5 but three Chn elements, this stores 3.
    ptCfg->nEncChnNum = static_cast<s32>(dwRead);
    return true;
}

bool ReadAlmChns(const TXmlNode *ptRoot, TNetGb28181Cfg *ptCfg)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "AlmChns");
    if (ptList == nullptr) {
        return false;
    }
    s32 nNum = 0;
    nNum = ApiAttrNum(ptList, "num");
    // The minimum is fixed at 0 here, while the encoder list takes its minimum from the answer.
    ptCfg->nAlmChnMin = 0;
    ptCfg->nAlmChnMax = ApiAttrNum(ptList, "max");
    // The same limiting as in ReadEncChns, against the alarm channel limit; dwRead again counts
    // the entries found.
    const u32 dwWant = nNum <= 0 ? 0 : nNum < NET_GB_MAX_ALM_CHN_NUM ? static_cast<u32>(nNum) : NET_GB_MAX_ALM_CHN_NUM;
    u32 dwRead = 0;
    ApiReadSiblings(ApiChild(ptList, "Chn"), nullptr, dwWant, &dwRead, [&](const TXmlNode *ptChn, u32 i) {
        TNetGbAlmChn *pt = &ptCfg->atAlmChn[i];
        ApiGetRawText(ptChn, "ID", pt->szID, sizeof(pt->szID));
        ApiGetTextCut(ptChn, "Name", pt->szName, sizeof(pt->szName), CHARCONV_FAIL_CUT);
        ApiGetRawText(ptChn, "Source", pt->szSource, sizeof(pt->szSource));
        XmlGetInt(ptChn, "AlarmNum", &pt->nAlarmNum);
        return true;
    });
    ptCfg->nAlmChnNum = static_cast<s32>(dwRead);
    return true;
}

bool ReadGb28181(const TXmlNode *ptRoot, TNetGb28181Cfg *ptCfg)
{
    // Enable and LocalPort are optional: their results are not tested, and a missing one stays 0.
    ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
    GetShortNumber(ptRoot, "LocalPort", &ptCfg->nLocalPort);
    // The chain stops at the first failure, so the fields after it stay cleared. The size of
    // szDevID is given as the number 32 and not by sizeof, so that array must not become shorter
    // than 32 bytes.
    if (!TextWithMax(ptRoot, "DevID", false, ptCfg->szDevID, 32, &ptCfg->nDevIDMax) ||
        !TextWithMax(ptRoot, "DevName", true, ptCfg->szDevName, sizeof(ptCfg->szDevName), &ptCfg->nDevNameMax) ||
        !TextWithMax(ptRoot, "PlatID", false, ptCfg->szPlatID, sizeof(ptCfg->szPlatID), &ptCfg->nPlatIDMax) ||
        !TextWithMax(ptRoot, "PlatIP", true, ptCfg->szPlatIP, sizeof(ptCfg->szPlatIP), nullptr) ||
        !TextWithMax(ptRoot, "UserName", true, ptCfg->szUserName, sizeof(ptCfg->szUserName), &ptCfg->nUserNameMax) ||
        !ApiGetBase64Text(ptRoot, "Password", 127, ptCfg->szPassword, sizeof(ptCfg->szPassword))) {
        return false;
    }
    // The password comes in Base64 and has its own reader above, not TextWithMax, so its maximum
    // is fetched separately.
    ptCfg->nPasswordMax = ApiAttrNum(ApiChild(ptRoot, "Password"), "max");
    GetShortNumber(ptRoot, "PlatPort", &ptCfg->nPlatPort);
    // From here on both channel lists, the three spans and the four texts are required. An AlmChns
    // with num 0 passes with a count of 0, but a missing AlmChns fails the parse.
    if (!ReadEncChns(ptRoot, ptCfg) || !ReadAlmChns(ptRoot, ptCfg) ||
        !SpanWithBounds(ptRoot, "ReletSpan", &ptCfg->nReletSpan, &ptCfg->nReletSpanMin, &ptCfg->nReletSpanMax) ||
        !SpanWithBounds(ptRoot, "KplvSpan", &ptCfg->nKplvSpan, &ptCfg->nKplvSpanMin, &ptCfg->nKplvSpanMax) ||
        !SpanWithBounds(ptRoot, "KplvTimeOutMaxTimes", &ptCfg->nKplvTimeOutMaxTimes,
                        &ptCfg->nKplvTimeOutMaxTimesMin, &ptCfg->nKplvTimeOutMaxTimesMax) ||
        !TextWithMax(ptRoot, "Owner", true, ptCfg->szOwner, sizeof(ptCfg->szOwner), &ptCfg->nOwnerMax) ||
        !TextWithMax(ptRoot, "CivilCode", false, ptCfg->szCivilCode, sizeof(ptCfg->szCivilCode),
                     &ptCfg->nCivilCodeMax) ||
        !TextWithMax(ptRoot, "PoliceRgn", false, ptCfg->szPoliceRgn, sizeof(ptCfg->szPoliceRgn),
                     &ptCfg->nPoliceRgnMax) ||
        !TextWithMax(ptRoot, "SetupAddress", true, ptCfg->szSetupAddress, sizeof(ptCfg->szSetupAddress),
                     &ptCfg->nSetupAddressMax)) {
        return false;
    }
    ApiGetTextCut(ptRoot, "ExtendCfg", ptCfg->szExtendCfg, sizeof(ptCfg->szExtendCfg), CHARCONV_FAIL_CUT);
    ApiGetRawText(ptRoot, "GbOrder", ptCfg->szGbOrder, sizeof(ptCfg->szGbOrder));
    // The text was read above without testing the result; the element is looked up again for its
    // attributes, and this is where a missing ExtendCfg fails the parse.
    const TXmlNode *ptExtend = ApiChild(ptRoot, "ExtendCfg");
    if (ptExtend == nullptr) {
        return false;
    }
    ptCfg->nExtendCfgMax = ApiAttrNum(ptExtend, "max");
    const char *pszExtendOpt = ApiAttr(ptExtend, "opt");
    // A missing opt is stored as an empty text. strncpy may fill all but the last byte without
    // ending the text, so the closing zero comes from the clearing in ParseXmlGetGb28181AppCfg.
    strncpy(ptCfg->szExtendCfgOpt, pszExtendOpt != nullptr ? pszExtendOpt : "", sizeof(ptCfg->szExtendCfgOpt) - 1);
    const TXmlNode *ptSecLev = ApiChild(ptRoot, "SecurityLev");
    // SecurityLev is optional: without it the support flag, the offered levels and the level stay
    // 0. When it is present, both attributes are required.
    if (ptSecLev != nullptr) {
        const char *pszSupport = ApiAttr(ptSecLev, "support");
        const char *pszOpt = ApiAttr(ptSecLev, "opt");
        if (pszSupport == nullptr || pszOpt == nullptr) {
            return false;
        }
        ptCfg->bSecurityLevSupport = strcmp(pszSupport, "true") == 0 ? 1 : 0;
        ptCfg->dwSecurityLevOpt = kGbSecurityLevWords.OfferMask(pszOpt);
        // The result of Code is ignored, so an unknown word does not fail the parse; if Code
        // stores nothing, the level is 0. The ONVIF Auth word is treated more strictly.
        u32 dwLev = 0;
        kGbSecurityLevWords.Code(ptSecLev->value(), &dwLev);
        ptCfg->eSecurityLev = static_cast<ENetGbSecurityLev>(dwLev);
    }
    // GbOrder is required too, but it is tested last: a record can be almost fully filled and the
    // parse still return 0.
    const TXmlNode *ptOrder = ApiChild(ptRoot, "GbOrder");
    if (ptOrder == nullptr) {
        return false;
    }
    const char *pszOrderOpt = ApiAttr(ptOrder, "opt");
    strncpy(ptCfg->szGbOrderOpt, pszOrderOpt != nullptr ? pszOrderOpt : "", sizeof(ptCfg->szGbOrderOpt) - 1);
    return true;
}

}  // namespace

// ReadGb28181 uses this table above its definition, so it depends on a declaration from an
// included header.
const CApiWords kGbSecurityLevWords(kGbSecLev);
const CApiWords kOnvifAuthWords(kOnvifAuth);

int BuildXmlSetTrelAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTrelCfg *ptCfg)
{
    // The lambda reads through ptCfg without a test of its own, so null has to be turned away
    // before the build starts.
    if (ptCfg == nullptr) {
        return 0;
    }
    // The limits in the record, such as nUUIDMax and nPlatPortMin, are not sent: they are filled
    // from the device's answer.
    return ApiBuild(kOpSetTrelAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Flag(ptRoot, "Enable", ptCfg->bEnable);
        r.Raw(ptRoot, "AddressType", ptCfg->szAddressType, sizeof(ptCfg->szAddressType));
        r.Raw(ptRoot, "PlatAddr", ptCfg->szPlatAddr, sizeof(ptCfg->szPlatAddr));
        r.Raw(ptRoot, "PlatDomain", ptCfg->szPlatDomain, sizeof(ptCfg->szPlatDomain));
        r.Int(ptRoot, "PlatPort", ptCfg->nPlatPort);
        r.Flag(ptRoot, "SendNatPack", ptCfg->bSendNatPack);
        r.Raw(ptRoot, "UUID", ptCfg->szUUID, sizeof(ptCfg->szUUID));
        // The platform takes this password as it is.
        r.Raw(ptRoot, "Password", ptCfg->szPassword, sizeof(ptCfg->szPassword));
        r.Flag(ptRoot, "ReportSlaveChn", ptCfg->bReportSlaveChn);
        r.Flag(ptRoot, "ReportZeroChn", ptCfg->bReportZeroChn);
        return true;
    });
}

int ParseXmlGetTrelAppCfg(char *pszAnswer, TNetTrelCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // Clearing comes before the parse, so even an answer that cannot be read wipes what the caller
    // had in the record.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetTrelAppCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "AddressType", ptCfg->szAddressType, sizeof(ptCfg->szAddressType));
        // PlatAddr may be missing, and the result of TextWithMax is dropped. UUID and Password
        // below are required.
        if (ApiChild(ptRoot, "PlatAddr") != nullptr) {
            TextWithMax(ptRoot, "PlatAddr", false, ptCfg->szPlatAddr, sizeof(ptCfg->szPlatAddr),
                        &ptCfg->nPlatAddrMax);
        }
        ApiGetRawText(ptRoot, "PlatDomain", ptCfg->szPlatDomain, sizeof(ptCfg->szPlatDomain));
        if (!TextWithMax(ptRoot, "UUID", false, ptCfg->szUUID, sizeof(ptCfg->szUUID), &ptCfg->nUUIDMax) ||
            !TextWithMax(ptRoot, "Password", false, ptCfg->szPassword, sizeof(ptCfg->szPassword),
                         &ptCfg->nPasswordMax)) {
            return false;
        }
        // The flags are read after the required texts, so when UUID or Password is missing,
        // bEnable stays 0 whatever the answer says.
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetFlag(ptRoot, "SendNatPack", &ptCfg->bSendNatPack);
        // Here the port is required and comes with its bounds; in the GB28181 settings PlatPort is
        // optional and has none.
        if (!SpanWithBounds(ptRoot, "PlatPort", &ptCfg->nPlatPort, &ptCfg->nPlatPortMin, &ptCfg->nPlatPortMax)) {
            return false;
        }
        ApiGetFlag(ptRoot, "ReportSlaveChn", &ptCfg->bReportSlaveChn);
        ApiGetFlag(ptRoot, "ReportZeroChn", &ptCfg->bReportZeroChn);
        return true;
    });
}

int ParseXmlGetTrelAppRegStatus(char *pszAnswer, u32 *pbRegistered)
{
    return ParseRegStatus(pszAnswer, "GetTrelAppRegStatusResp", pbRegistered);
}

int ParseXmlGetGb28181AppRegStatus(char *pszAnswer, u32 *pbRegistered)
{
    // The reading is shared with Trel; the root name differs, so the answer of one call is not
    // accepted for the other.
    return ParseRegStatus(pszAnswer, "GetGb28181AppRegStatusResp", pbRegistered);
}

int BuildXmlGetGb28181AppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex)
{
    return BuildPlatIndex(kOpGetGb28181AppCfg, pszAuthInfo, pszBuf, nBufLen, nPlatIndex);
}

int BuildXmlGetGb28181AppRegStatus(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex)
{
    return BuildPlatIndex(kOpGetGb28181AppRegStatus, pszAuthInfo, pszBuf, nBufLen, nPlatIndex);
}

int BuildXmlSetGb28181AppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex,
                             const TNetGb28181Cfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetGb28181AppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The index stands at the root and the settings go into a Cfg group below it. The answer
        // is not laid out this way: ReadGb28181 finds the same fields directly under the root, so
        // a change to one side's layout does not carry over to the other.
        r.Int(r.Root(), "PlatIndex", nPlatIndex);
        TXmlNode *ptCfgNode = r.Group(r.Root(), "Cfg");
        const TNetGb28181Cfg &t = *ptCfg;
        r.Flag(ptCfgNode, "Enable", t.bEnable);
        r.Int(ptCfgNode, "LocalPort", t.nLocalPort);
        r.Raw(ptCfgNode, "DevID", t.szDevID, sizeof(t.szDevID));
        r.Text(ptCfgNode, "DevName", t.szDevName, sizeof(t.szDevName));
        r.Raw(ptCfgNode, "PlatID", t.szPlatID, sizeof(t.szPlatID));
        r.Text(ptCfgNode, "PlatIP", t.szPlatIP, sizeof(t.szPlatIP));
        r.Int(ptCfgNode, "PlatPort", t.nPlatPort);
        r.Text(ptCfgNode, "UserName", t.szUserName, sizeof(t.szUserName));
        // Base64 takes a length, and strnlen keeps it within the array even when the password has
        // no closing zero. "abc" has length 3 and goes out as "YWJj".
        r.Base64(ptCfgNode, "Password", t.szPassword, strnlen(t.szPassword, sizeof(t.szPassword)));
        TXmlNode *ptEnc = r.List(ptCfgNode, "EncChns", t.nEncChnNum);
        // The second condition keeps i within the limit when the caller's count is larger; a count
        // of 0 or less writes no Chn elements.
        for (s32 i = 0; i < t.nEncChnNum && i < NET_GB_MAX_ENC_CHN_NUM; i++) {
            const TNetGbEncChn &tChn = t.atEncChn[i];
            TXmlNode *ptChn = r.Group(ptEnc, "Chn");
            r.Raw(ptChn, "ID", tChn.szID, sizeof(tChn.szID));
            r.Text(ptChn, "Name", tChn.szName, sizeof(tChn.szName));
            r.Int(ptChn, "EncID", tChn.nEncID);
            r.Int(ptChn, "ChnID", tChn.nChnID);
        }
        TXmlNode *ptAlm = r.List(ptCfgNode, "AlmChns", t.nAlmChnNum);
        // Bounded like the encoder loop, by the count and by the alarm channel limit.
        for (s32 i = 0; i < t.nAlmChnNum && i < NET_GB_MAX_ALM_CHN_NUM; i++) {
            const TNetGbAlmChn &tChn = t.atAlmChn[i];
            TXmlNode *ptChn = r.Group(ptAlm, "Chn");
            r.Raw(ptChn, "ID", tChn.szID, sizeof(tChn.szID));
            r.Text(ptChn, "Name", tChn.szName, sizeof(tChn.szName));
            r.Raw(ptChn, "Source", tChn.szSource, sizeof(tChn.szSource));
            r.Int(ptChn, "AlarmNum", tChn.nAlarmNum);
        }
        r.Int(ptCfgNode, "ReletSpan", t.nReletSpan);
        r.Int(ptCfgNode, "KplvSpan", t.nKplvSpan);
        r.Int(ptCfgNode, "KplvTimeOutMaxTimes", t.nKplvTimeOutMaxTimes);
        r.Text(ptCfgNode, "Owner", t.szOwner, sizeof(t.szOwner));
        r.Raw(ptCfgNode, "CivilCode", t.szCivilCode, sizeof(t.szCivilCode));
        r.Raw(ptCfgNode, "PoliceRgn", t.szPoliceRgn, sizeof(t.szPoliceRgn));
        r.Text(ptCfgNode, "SetupAddress", t.szSetupAddress, sizeof(t.szSetupAddress));
        r.Text(ptCfgNode, "ExtendCfg", t.szExtendCfg, sizeof(t.szExtendCfg));
        // The level goes out as its word, for example GBSECLEV_CLASS_A as "class_a". It is written
        // whatever bSecurityLevSupport holds.
        r.Word(ptCfgNode, "SecurityLev", kGbSecurityLevWords, static_cast<u32>(t.eSecurityLev));
        r.Raw(ptCfgNode, "GbOrder", t.szGbOrder, sizeof(t.szGbOrder));
        return true;
    });
}

int ParseXmlGetGb28181AppCfg(char *pszAnswer, TNetGb28181Cfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // ReadGb28181 depends on this clearing, both for its optional fields and for the closing zeros
    // of the two option texts.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetGb28181AppCfgResp", [&](const TXmlNode *ptRoot) {
        return ReadGb28181(ptRoot, ptCfg);
    });
}

int BuildXmlSetOnvifAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOnvifCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // The Url of the record is not sent; it is filled by the parser alone.
    return ApiBuild(kOpSetOnvifAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Word(r.Root(), "Auth", kOnvifAuthWords, static_cast<u32>(ptCfg->eAuth));
        return true;
    });
}

int ParseXmlGetOnvifAppCfg(char *pszAnswer, TNetOnvifCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetOnvifAppCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetRawText(ptRoot, "Url", ptCfg->szUrl, sizeof(ptCfg->szUrl));
        u32 dwAuth = 0;
        // A missing or unknown word fails the parse here, after Enable and Url have already been
        // stored.
        if (!ApiGetWord(ptRoot, "Auth", kOnvifAuthWords, &dwAuth)) {
            return false;
        }
        ptCfg->eAuth = static_cast<ENetOnvifAuth>(dwAuth);
        return true;
    });
}

int BuildXmlSetGb28181CltCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGb28181CltCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // These fields go directly under the root, without the Cfg group that the application settings
    // use.
    return ApiBuild(kOpSetGb28181CltCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "GbID", ptCfg->szGbID, sizeof(ptCfg->szGbID));
        r.Int(r.Root(), "LocalPort", ptCfg->nLocalPort);
        r.Int(r.Root(), "KplvSpan", ptCfg->nKplvSpan);
        r.Int(r.Root(), "KplvTimeOutMaxTimes", ptCfg->nKplvTimeOutMaxTimes);
        return true;
    });
}

int ParseXmlGetGb28181CltCfg(char *pszAnswer, TNetGb28181CltCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetGb28181CltCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptGbId = ApiChild(ptRoot, "GbID");
        // GbID may be missing, but when it is present both its bounds must be readable. ApiAttrInt
        // is used because its result can be tested.
        if (ptGbId != nullptr) {
            ApiGetRawText(ptRoot, "GbID", ptCfg->szGbID, sizeof(ptCfg->szGbID));
            if (!ApiAttrInt(ptGbId, "min", &ptCfg->nGbIDMin) || !ApiAttrInt(ptGbId, "max", &ptCfg->nGbIDMax)) {
                return false;
            }
        }
        XmlGetInt(ptRoot, "LocalPort", &ptCfg->nLocalPort);
        const TXmlNode *ptKplv = ApiChild(ptRoot, "KplvSpan");
        const TXmlNode *ptTimes = ApiChild(ptRoot, "KplvTimeOutMaxTimes");
        // The null test comes first, so the attribute reads run just when the element exists.
        // Unlike SpanWithBounds, this fails when a bound cannot be read and does not cut the value
        // at seven characters.
        if (ptKplv == nullptr || !XmlGetInt(ptRoot, "KplvSpan", &ptCfg->nKplvSpan) ||
            !ApiAttrInt(ptKplv, "min", &ptCfg->nKplvSpanMin) || !ApiAttrInt(ptKplv, "max", &ptCfg->nKplvSpanMax)) {
            return false;
        }
        // The last required group decides the result: the element, its number and both bounds must
        // all be there, tested from left to right so that ptTimes is known to be non-null before
        // its attributes are read.
        return ptTimes != nullptr && XmlGetInt(ptRoot, "KplvTimeOutMaxTimes", &ptCfg->nKplvTimeOutMaxTimes) &&
               ApiAttrInt(ptTimes, "min", &ptCfg->nKplvTimeOutMaxTimesMin) &&
               ApiAttrInt(ptTimes, "max", &ptCfg->nKplvTimeOutMaxTimesMax);
    });
}
