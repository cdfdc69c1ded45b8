// The recorder's HTTPS service and its certificate.
#include "api/network/httpsxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Translates between the recorder's HTTPS and certificate messages and the SDK's records. Parsers
// hand ApiParse the expected root name and a lambda that copies elements into the record, and a
// false from that lambda rejects the answer. Builders hand ApiBuild an operation and a lambda that
// fills the request's root element. Operations whose second field is null have no builder here.
// Parsers do not clear their record, so a caller that needs defaults must set them beforehand.
const TApiOp kOpGetHttpsConCfg = {"/nvrcgi/network/GetHttpsConCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetHttpsCfg = {"/nvrcgi/network/GetHttpsCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetHttpsCfg = {"/nvrcgi/network/SetHttpsCfg", "SetHttpsCfgReq", MEMTYPE_4K, nullptr};
// A full answer of both subjects passes 1 KB.
const TApiOp kOpGetHttpsCrtDetails = {"/nvrcgi/network/GetHttpsCrtDetails", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpHttpsDelCrt = {"/nvrcgi/network/HttpsDelCrt", nullptr, MEMTYPE_1K, nullptr};
// The request carries the certificate and key texts in its body, hence a far larger memory type
// than its neighbours have.
const TApiOp kOpHttpsImportCrt = {"/nvrcgi/network/HttpsImportCrt", "HttpsImportCrtReq", MEMTYPE_5M,
                                  "[BuildXml::rapidxml::print] /nvrcgi/network/HttpsImportCrt\n"};
const TApiOp kOpHttpsCreateCrt = {"/nvrcgi/network/HttpsCreateCrt", "HttpsCreateCrtReq", MEMTYPE_4K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/network/HttpsCreateCrt\n"};

namespace {

// OfferMask looks for these words inside the offer text. None of the three is part of another, so
// one offered mode cannot be taken for a second; a new word has to keep that property.
const TApiWord kInstallModeTable[] = {
    {HTTPSINSTALL_PRIVATE, "private"}, {HTTPSINSTALL_SIGNED, "signed"}, {HTTPSINSTALL_CSR, "CSR"}};
const CApiWords kInstallModeWords(kInstallModeTable);

// The recorder sends subject texts of at most this many bytes; longer ones are cut before conversion.
const size_t kSubjectCut = 64;

// A subject block: a missing text reads as empty.
bool ReadSubject(const TXmlNode *ptBlock, TNetHttpsCrtInfo *ptInfo)
{
    if (ptBlock == nullptr) {
        return false;
    }
    const struct {
        const char *pszName;
        char *pszField;
    } atFields[] = {
        {"CountryName", ptInfo->szCountryName}, {"ProvinceName", ptInfo->szProvinceName},
        {"LocalityName", ptInfo->szLocalityName}, {"OrgName", ptInfo->szOrgName},
        {"UnitName", ptInfo->szUnitName}, {"CommonName", ptInfo->szCommonName},
        {"EmailAddress", ptInfo->szEmailAddress},
    };
    for (const auto &t : atFields) {
        if (!ApiGetTextCut(ptBlock, t.pszName, t.pszField, sizeof(ptInfo->szCountryName),
                           CHARCONV_FAIL_KEEP, kSubjectCut)) {
            // The record is not cleared by the parser, so without this a subject text from an
            // earlier certificate would remain and look current.
            t.pszField[0] = '\0';
        }
    }
    return true;
}

// A text taken as it came, never cut inside a character; a missing element leaves the field.
void ReadRaw(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode == nullptr) {
        return;
    }
    const char *pszText = ptNode->value();
    // The cut leaves one byte free for the terminator written below, so nFieldSize must be at
    // least 1.
    const size_t nLen = ApiUtf8Cut(pszText, strlen(pszText), nFieldSize - 1);
    memcpy(pszField, pszText, nLen);
    pszField[nLen] = '\0';
}

}  // namespace

int ParseXmlGetHttpsConCfg(char *pszAnswer, TNetHttpsConInfo *ptInfo)
{
    // The null test comes first and short-circuits, so the lambda never runs with a null record.
    // The other parsers and the builders here rely on the same order.
    return ptInfo != nullptr && ApiParse(pszAnswer, "GetHttpsConCfgResp", [&](const TXmlNode *ptRoot) {
               ApiGetFlag(ptRoot, "Enable", &ptInfo->bEnable);
               XmlGetInt(ptRoot, "HttpsPort", &ptInfo->nHttpsPort);
               return true;
           });
}

// Reads the switches first, then the install modes and the allowed ranges the recorder states
// under CapList. A gap in CapList rejects the answer although the earlier fields are already
// written.
int ParseXmlGetHttpsCfg(char *pszAnswer, TNetHttpsCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetHttpsCfgResp", [&](const TXmlNode *ptRoot) {
               ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
               ApiGetFlag(ptRoot, "CrtExist", &ptCfg->bCrtExist);
               const TXmlNode *ptCap = ApiChild(ptRoot, "CapList");
               const char *pszOpt = ApiAttr(ApiChild(ptCap, "InstallMode"), "opt");
               // Without an offer the supported modes are unknown, so the answer is refused rather
               // than reported with an empty mask.
               if (pszOpt == nullptr) {
                   return false;
               }
               ptCfg->dwInstallModeSupport = kInstallModeWords.OfferMask(pszOpt);
               const struct {
                   const char *pszName;
                   s32 *pnMin;
                   s32 *pnMax;
               } atLimits[] = {
                   {"CountryName", &ptCfg->nCountryNameMin, &ptCfg->nCountryNameMax},
                   {"ProvinceName", &ptCfg->nProvinceNameMin, &ptCfg->nProvinceNameMax},
                   {"LocalityName", &ptCfg->nLocalityNameMin, &ptCfg->nLocalityNameMax},
                   {"OrgName", &ptCfg->nOrgNameMin, &ptCfg->nOrgNameMax},
                   {"UnitName", &ptCfg->nUnitNameMin, &ptCfg->nUnitNameMax},
                   {"CommonName", &ptCfg->nCommonNameMin, &ptCfg->nCommonNameMax},
                   {"EmailAddress", &ptCfg->nEmailAddressMin, &ptCfg->nEmailAddressMax},
                   {"ValidDays", &ptCfg->nValidDaysMin, &ptCfg->nValidDaysMax},
                   {"Password", &ptCfg->nPasswordMin, &ptCfg->nPasswordMax},
               };
               // Both attributes are checked before either is stored, so a pair is not half
               // updated by a missing one. If OrgName lacks "max", for instance, the country,
               // province and locality limits are already new while those from OrgName on are
               // untouched.
               for (const auto &t : atLimits) {
                   const TXmlNode *ptLimit = ApiChild(ptCap, t.pszName);
                   if (ApiAttr(ptLimit, "min") == nullptr || ApiAttr(ptLimit, "max") == nullptr) {
                       return false;
                   }
                   ApiAttrInt(ptLimit, "min", t.pnMin);
                   ApiAttrInt(ptLimit, "max", t.pnMax);
               }
               return true;
           });
}

int ParseXmlGetHttpsCrtDetails(char *pszAnswer, TNetHttpsCrtDetails *ptDetails)
{
    return ptDetails != nullptr && ApiParse(pszAnswer, "GetHttpsCrtDetailsResp", [&](const TXmlNode *ptRoot) {
               // The issuer is read first and the test short-circuits: without IssuerInfo neither
               // the subject it was issued to nor the validity texts are touched.
               if (!ReadSubject(ApiChild(ptRoot, "IssuerInfo"), &ptDetails->tIssuerInfo) ||
                   !ReadSubject(ApiChild(ptRoot, "IssueToInfo"), &ptDetails->tIssueToInfo)) {
                   return false;
               }
               // Both dates are optional. A missing one leaves the field as the caller passed it
               // and still gives success.
               ReadRaw(ptRoot, "ValidityFrom", ptDetails->szValidityFrom, sizeof(ptDetails->szValidityFrom));
               ReadRaw(ptRoot, "ValidityTo", ptDetails->szValidityTo, sizeof(ptDetails->szValidityTo));
               return true;
           });
}

int BuildXmlSetHttpsCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetHttpsCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Flag(r.Root(), "Enable", ptCfg->bEnable);
               return true;
           });
}

// Certificate and key are independent, so either can be sent alone; each text travels together
// with its length element or not at all.
int BuildXmlHttpsImportCrt(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCrtData *ptData)
{
    return ptData != nullptr && ApiBuild(kOpHttpsImportCrt, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               if (ptData->pCrtData != nullptr) {
                   // Raw gets no length here, so nCrtDataLen is only reported to the recorder and
                   // does not limit how much text is taken.
                   r.Raw(ptRoot, "CrtData", ptData->pCrtData);
                   r.Int(ptRoot, "CrtDataLen", ptData->nCrtDataLen);
               }
               if (ptData->pKeyData != nullptr) {
                   r.Raw(ptRoot, "KeyData", ptData->pKeyData);
                   r.Int(ptRoot, "KeyDataLen", ptData->nKeyDataLen);
               }
               return true;
           });
}

int BuildXmlHttpsCreateCrt(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCrtInfo *ptInfo)
{
    return ptInfo != nullptr && ApiBuild(kOpHttpsCreateCrt, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               const TNetHttpsCrtInfo &t = *ptInfo;
               r.Text(ptRoot, "CountryName", t.szCountryName, sizeof(t.szCountryName));
               r.Text(ptRoot, "LocalityName", t.szLocalityName, sizeof(t.szLocalityName));
               r.Text(ptRoot, "ProvinceName", t.szProvinceName, sizeof(t.szProvinceName));
               r.Text(ptRoot, "OrgName", t.szOrgName, sizeof(t.szOrgName));
               r.Text(ptRoot, "CommonName", t.szCommonName, sizeof(t.szCommonName));
               r.Text(ptRoot, "UnitName", t.szUnitName, sizeof(t.szUnitName));
               r.Text(ptRoot, "EmailAddress", t.szEmailAddress, sizeof(t.szEmailAddress));
               r.Int(ptRoot, "ValidDays", t.nValidDays);
               // The password goes through Raw, unlike the subject texts above, so that it reaches
               // the recorder without character conversion.
               r.Raw(ptRoot, "Password", t.szPassword, sizeof(t.szPassword));
               return true;
           });
}
