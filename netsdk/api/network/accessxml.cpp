// Further platform accesses: public security, COI, Pigeon, Pdns and the cloud service.
#include "api/network/accessxml.h"

#include <stdint.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "core/memory/memmgr.h"

// Builds the requests and reads the answers for the settings and states of several platform
// accesses. A ParseXml function turns away a null pointer, then lets ApiParse run a Read helper on
// the answer's root; the helper returns false when a required element or attribute is missing, and
// what it stored until then stays in the record. The status calls for COI, Pigeon, Pdns and the
// cloud share ParseStatus and differ in root name and word table. Only the cloud settings parser
// clears its record first; the other settings parsers write over what the caller passes in, so
// some fields of absent elements keep their earlier values.
const TApiOp kOpGetPubSecAppRegStatus = {"/nvrcgi/network/GetPubSecAppRegStatus", "GetPubSecAppRegStatusReq",
                                         MEMTYPE_1K, nullptr};
const TApiOp kOpGetPubSecAppCfg = {"/nvrcgi/network/GetPubSecAppCfg", "GetPubSecAppCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetPubSecAppCfg = {"/nvrcgi/network/SetPubSecAppCfg", "SetPubSecAppCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetPubSecCltCfg = {"/nvrcgi/network/GetPubSecCltCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetPubSecCltCfg = {"/nvrcgi/network/SetPubSecCltCfg", "SetPubSecCltCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetCoiAppStatus = {"/nvrcgi/network/GetCoiAppStatus", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetCoiAppCfg = {"/nvrcgi/network/GetCoiAppCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetCoiAppCfg = {"/nvrcgi/network/SetCoiAppCfg", "SetCoiAppCfgReq", MEMTYPE_8K,
                                "[BuildXml::rapidxml::print] /nvrcgi/network/SetCoiAppCfg\n"};
const TApiOp kOpGetPigeonAppStatus = {"/nvrcgi/network/GetPigeonAppStatus", "GetPigeonAppStatusReq", MEMTYPE_1K,
                                      nullptr};
const TApiOp kOpGetPigeonAppCfg = {"/nvrcgi/network/GetPigeonAppCfg", "GetPigeonAppCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetPigeonAppCfg = {"/nvrcgi/network/SetPigeonAppCfg", "SetPigeonAppCfgReq", MEMTYPE_8K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/network/SetPigeonAppCfg\n"};
const TApiOp kOpGetPdnsAppStatus = {"/nvrcgi/network/GetPdnsAppStatus", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetPdnsAppCfg = {"/nvrcgi/network/GetPdnsAppCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetPdnsAppCfg = {"/nvrcgi/network/SetPdnsAppCfg", "SetPdnsAppCfgReq", MEMTYPE_8K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/network/SetPdnsAppCfg\n"};
// Four full pictures take 43,696 Base64 characters: a 40 KB class could never hold a valid answer.
const TApiOp kOpGetCloudCfg = {"/nvrcgi/network/GetCloudCfg", nullptr, 64 * 1024, nullptr};
const TApiOp kOpSetCloudCfg = {"/nvrcgi/network/SetCloudCfg", "SetCloudCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetCloudStatus = {"/nvrcgi/network/GetCloudStatus", nullptr, MEMTYPE_1K, nullptr};

namespace {

const TApiWord kCoiStatus[] = {{COISTATUS_NONE, "none"},
                               {COISTATUS_CONNING, "conning"},
                               {COISTATUS_CONN_BEGIN_FAIL, "conn_begin_fail"},
                               {COISTATUS_CONN_OK, "conn_ok"},
                               {COISTATUS_CONN_FAIL, "conn_fail"},
                               {COISTATUS_REGING, "reging"},
                               {COISTATUS_REG_OK, "reg_ok"},
                               {COISTATUS_REG_FAIL, "reg_fail"},
                               {COISTATUS_KPLV_TIMEOUT, "kplv_timeout"},
                               {COISTATUS_KPLV_ERR, "kplv_err"}};
const TApiWord kPigeonStatus[] = {{PIGEONSTATUS_NONE, "none"},
                                  {PIGEONSTATUS_CONNING, "conning"},
                                  {PIGEONSTATUS_CONN_OK, "conn_ok"},
                                  {PIGEONSTATUS_LOGIN_OK, "login_ok"},
                                  {PIGEONSTATUS_REG_OK, "reg_ok"}};
// Each platform has its own vocabulary: "reg_ok" is in the COI and Pigeon tables but not here,
// where the word is "ws_reg_ok". A status parser must therefore pass its own table.
const TApiWord kPdnsStatus[] = {{PDNSSTATUS_NONE, "none"},
                                {PDNSSTATUS_PDNS_REGING, "pdns_reging"},
                                {PDNSSTATUS_PDNS_REG_FAIL, "pdns_reg_fail"},
                                {PDNSSTATUS_WS_CONNING, "ws_conning"},
                                {PDNSSTATUS_WS_CONN_FAIL, "ws_conn_fail"},
                                {PDNSSTATUS_WS_REGING, "ws_reging"},
                                {PDNSSTATUS_WS_REG_OK, "ws_reg_ok"},
                                {PDNSSTATUS_WS_REG_FAIL, "ws_reg_fail"}};
// The spellings "begining" and "faild" are matched against the recorder's text. Correcting them
// here would make the lookup miss.
const TApiWord kCloudStatus[] = {{CLOUDSTATUS_NOTEXE, "con_notexe"},
                                 {CLOUDSTATUS_BEGINING, "con_begining"},
                                 {CLOUDSTATUS_SUCCESS, "con_success"},
                                 {CLOUDSTATUS_FAILD, "con_faild"}};
// The two codes also serve as bits in dwTransMethOpt, so they must stay distinct bits.
const TApiWord kPubSecTrans[] = {{TRANSMETH_HTTP, "HTTP"}, {TRANSMETH_HTTPS, "HTTPS"}};
const TApiWord kCloudBmp[] = {{CLOUDBMP_IOS, "bmp_ios"}, {CLOUDBMP_ANDROID, "bmp_android"}, {CLOUDBMP_SN, "bmp_sn"}};

// The attributes of a present element; bRequired: each must be there.
bool Bounds(const TXmlNode *ptNode, bool bRequired, s32 *pnMin, s32 *pnMax)
{
    // Both attributes are tested before either result is written, so a refusal leaves *pnMin and
    // *pnMax alone. A null pointer means that bound is not wanted and need not be there: with a
    // null pnMin only max is demanded.
    if (bRequired && ((pnMin != nullptr && ApiAttr(ptNode, "min") == nullptr) ||
                      (pnMax != nullptr && ApiAttr(ptNode, "max") == nullptr))) {
        return false;
    }
    // Without bRequired the result is still written when the attribute is absent, with whatever
    // ApiAttrNum gives for it.
    if (pnMin != nullptr) {
        *pnMin = ApiAttrNum(ptNode, "min");
    }
    if (pnMax != nullptr) {
        *pnMax = ApiAttrNum(ptNode, "max");
    }
    return true;
}

// A converted text that is always written: a missing element leaves it empty.
const TXmlNode *TextOrEmpty(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nSize)
{
    // The return value does two jobs: null tells the caller that no text was read and the field is
    // now empty, and anything else is the element, ready for its attributes to be read. nSize must
    // be at least 1 for the terminator written below.
    if (!ApiGetTextCut(ptParent, pszName, pszField, nSize, CHARCONV_FAIL_CUT)) {
        pszField[0] = '\0';
        return nullptr;
    }
    return ApiChild(ptParent, pszName);
}

// A required number with its bounds (both attributes required).
bool NumberWithBounds(const TXmlNode *ptParent, const char *pszName, s32 *pnValue, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    // Required means that the element and its two attributes are present. The number itself is not
    // tested, and *pnValue may already be changed when Bounds refuses.
    XmlGetInt(ptParent, pszName, pnValue);
    return Bounds(ptNode, true, pnMin, pnMax);
}

// The element is named "Status" in each answer that comes through here, so only root and table
// vary. A null pdwStatus gives 0 without parsing.
int ParseStatus(char *pszAnswer, const char *pszRoot, const CApiWords &tWords, u32 *pdwStatus)
{
    return pdwStatus != nullptr && ApiParse(pszAnswer, pszRoot, [&](const TXmlNode *ptRoot) {
               return ApiGetWord(ptRoot, "Status", tWords, pdwStatus);
           });
}

// UserName, Password, KeepAlive, ID, SetupAddress and CivilCode must be there; Enable, ServerIp,
// ServerPort, CollectorOrg, Interval and TransMeth may be missing. Reading stops at the first
// failure, so a record from a refused answer is partly new and partly old.
bool ReadPubSec(const TXmlNode *ptRoot, TNetPubSecCfg *pt)
{
    const TXmlNode *ptCfg = ApiChild(ptRoot, "PubSecRegisterCfg");
    if (ptCfg == nullptr) {
        return false;
    }
    ApiGetFlag(ptCfg, "Enable", &pt->bEnable);
    ApiGetRawText(ptCfg, "ServerIp", pt->szServerIp, sizeof(pt->szServerIp));
    XmlGetInt(ptCfg, "ServerPort", &pt->nServerPort);
    if (!ApiGetTextCut(ptCfg, "UserName", pt->szUserName, sizeof(pt->szUserName), CHARCONV_FAIL_CUT)) {
        return false;
    }
    // The element surely exists here, because its text has just been read. The max attribute is
    // not demanded, unlike in the readers that go through Bounds with bRequired set.
    pt->nUserNameMax = ApiAttrNum(ApiChild(ptCfg, "UserName"), "max");
    // The password travels as Base64 in both directions; BuildXmlSetPubSecAppCfg encodes it the
    // same way.
    if (!ApiGetBase64Text(ptCfg, "Password", SIZE_MAX, pt->szPassword, sizeof(pt->szPassword))) {
        return false;
    }
    pt->nPasswordMax = ApiAttrNum(ApiChild(ptCfg, "Password"), "max");
    // The element is looked up on its own because it is the presence test and is needed again for
    // its attributes; the result of XmlGetInt is not used.
    const TXmlNode *ptKeep = ApiChild(ptCfg, "KeepAlive");
    if (ptKeep == nullptr) {
        return false;
    }
    XmlGetInt(ptCfg, "KeepAlive", &pt->nKeepAlive);
    Bounds(ptKeep, false, &pt->nKeepAliveMin, &pt->nKeepAliveMax);
    if (!ApiGetRawText(ptCfg, "ID", pt->szID, sizeof(pt->szID))) {
        return false;
    }
    pt->nIDMax = ApiAttrNum(ApiChild(ptCfg, "ID"), "max");
    if (!ApiGetTextCut(ptCfg, "SetupAddress", pt->szSetupAddress, sizeof(pt->szSetupAddress), CHARCONV_FAIL_CUT)) {
        return false;
    }
    pt->nSetupAddressMax = ApiAttrNum(ApiChild(ptCfg, "SetupAddress"), "max");
    if (!ApiGetTextCut(ptCfg, "CivilCode", pt->szCivilCode, sizeof(pt->szCivilCode), CHARCONV_FAIL_CUT)) {
        return false;
    }
    pt->nCivilCodeMax = ApiAttrNum(ApiChild(ptCfg, "CivilCode"), "max");
    // This text may be missing, and nCollectorOrgMax then keeps its earlier value.
    if (ApiGetTextCut(ptCfg, "CollectorOrg", pt->szCollectorOrg, sizeof(pt->szCollectorOrg), CHARCONV_FAIL_CUT)) {
        pt->nCollectorOrgMax = ApiAttrNum(ApiChild(ptCfg, "CollectorOrg"), "max");
    }
    // Cleared first so that a missing Interval reads as not supported. There are four cases: no
    // element goes on with 0; an element without support is refused; support="false" goes on with
    // 0 and reads no value; support="true" reads the value and demands min and max.
    pt->bIntervalSupport = 0;
    const TXmlNode *ptInterval = ApiChild(ptCfg, "Interval");
    if (ptInterval != nullptr) {
        const char *pszSupport = ApiAttr(ptInterval, "support");
        if (pszSupport == nullptr) {
            return false;
        }
        // The comparison is exact: "True" or "1" counts as not supported.
        if (strcmp(pszSupport, "true") == 0) {
            pt->bIntervalSupport = 1;
            XmlGetInt(ptCfg, "Interval", &pt->nInterval);
            if (!Bounds(ptInterval, true, &pt->nIntervalMin, &pt->nIntervalMax)) {
                return false;
            }
        }
    }
    pt->dwTransMethOpt = 0;
    const TXmlNode *ptTrans = ApiChild(ptCfg, "TransMeth");
    if (ptTrans != nullptr) {
        // Once TransMeth is present, opt is required. The tests below respect case, so opt="HTTP"
        // sets one bit and opt="http" sets none.
        const char *pszOpt = ApiAttr(ptTrans, "opt");
        if (pszOpt == nullptr) {
            return false;
        }
        // Substring tests, as the recorder lists its transports: "HTTPS" alone offers both.
        pt->dwTransMethOpt = (strstr(pszOpt, "HTTP") != nullptr ? TRANSMETH_HTTP : 0) |
                             (strstr(pszOpt, "HTTPS") != nullptr ? TRANSMETH_HTTPS : 0);
        // Code writes through a u32 pointer, so the enum goes through a local copy. The copy
        // starts with the current method, which therefore survives if Code stores nothing for the
        // word.
        u32 dwTrans = static_cast<u32>(pt->eTransMeth);
        kPubSecTransWords.Code(ptTrans->value(), &dwTrans);
        pt->eTransMeth = static_cast<ENetPubSecTransMeth>(dwTrans);
    }
    return true;
}

// ServerPort with both bounds and Url with max are required. ServerIP, DevID and the two library
// texts may be missing and then become empty strings.
bool ReadCoi(const TXmlNode *ptRoot, TNetCoiCfg *pt)
{
    ApiGetFlag(ptRoot, "Enable", &pt->bEnable);
    TextOrEmpty(ptRoot, "ServerIP", pt->szServerIP, sizeof(pt->szServerIP));
    if (!NumberWithBounds(ptRoot, "ServerPort", &pt->nServerPort, &pt->nServerPortMin, &pt->nServerPortMax)) {
        return false;
    }
    const TXmlNode *ptUrl = TextOrEmpty(ptRoot, "Url", pt->szUrl, sizeof(pt->szUrl));
    if (ptUrl == nullptr || !Bounds(ptUrl, true, nullptr, &pt->nUrlMax)) {
        return false;
    }
    const TXmlNode *ptDev = TextOrEmpty(ptRoot, "DevID", pt->szDevID, sizeof(pt->szDevID));
    // DevID is optional as an element, but once present it must carry max. When it is absent
    // nDevIDMax is not touched.
    if (ptDev != nullptr && !Bounds(ptDev, true, nullptr, &pt->nDevIDMax)) {
        return false;
    }
    // Both library elements follow one rule, so they share a loop. The pointers lead into *pt,
    // which is why the table is built anew on each call.
    struct {
        const char *pszName;
        char *pszField;
        size_t nSize;
        u32 *pbSupport;
    } const atLibs[] = {{"BlackLib", pt->szBlackLib, sizeof(pt->szBlackLib), &pt->bBlackLibSupport},
                        {"WhiteLib", pt->szWhiteLib, sizeof(pt->szWhiteLib), &pt->bWhiteLibSupport}};
    for (const auto &tLib : atLibs) {
        const TXmlNode *ptLib = TextOrEmpty(ptRoot, tLib.pszName, tLib.pszField, tLib.nSize);
        const char *pszSupport = ApiAttr(ptLib, "support");
        // Without a support attribute the flag keeps its earlier value; only the exact word "true"
        // sets it to 1, and another word sets it to 0.
        if (pszSupport != nullptr) {
            *tLib.pbSupport = strcmp(pszSupport, "true") == 0 ? 1 : 0;
        }
    }
    return true;
}

// ServerPort with both bounds and UnitName are required; ServerIP and the other three texts become
// empty when missing.
bool ReadPigeon(const TXmlNode *ptRoot, TNetPigeonCfg *pt)
{
    ApiGetFlag(ptRoot, "Enable", &pt->bEnable);
    TextOrEmpty(ptRoot, "ServerIP", pt->szServerIP, sizeof(pt->szServerIP));
    if (!NumberWithBounds(ptRoot, "ServerPort", &pt->nServerPort, &pt->nServerPortMin, &pt->nServerPortMax)) {
        return false;
    }
    struct {
        const char *pszName;
        char *pszField;
        s32 *pnMin;
        s32 *pnMax;
    } const atTexts[] = {{"UnitName", pt->szUnitName, &pt->nUnitNameMin, &pt->nUnitNameMax},
                         {"UnitNumber", pt->szUnitNumber, &pt->nUnitNumberMin, &pt->nUnitNumberMax},
                         {"Username", pt->szUsername, &pt->nUsernameMin, &pt->nUsernameMax},
                         {"UserNumber", pt->szUserNumber, &pt->nUserNumberMin, &pt->nUserNumberMax}};
    for (const auto &tText : atTexts) {
        // sizeof on tText.pszField would give the size of a pointer, so the capacity is a constant
        // shared by the four fields. Each of these arrays must hold at least 257 bytes; shrinking
        // one would let the read run past it.
        const TXmlNode *ptNode = TextOrEmpty(ptRoot, tText.pszName, tText.pszField, 257);
        if (ptNode == nullptr) {
            // The entry is recognised by its address, not by its name or its place in the table,
            // so the rows may be reordered freely.
            if (tText.pszField == pt->szUnitName) {
                return false;
            }
            continue;
        }
        // max is demanded of a present element while min is optional. That is why null stands for
        // min here and min is read separately below; without it the earlier minimum stays.
        if (!Bounds(ptNode, true, nullptr, tText.pnMax)) {
            return false;
        }
        if (ApiAttr(ptNode, "min") != nullptr) {
            *tText.pnMin = ApiAttrNum(ptNode, "min");
        }
    }
    return true;
}

// All but Enable and SN is required here, including min and max of AppId, AppKey and Name and the
// max of ServerIP.
bool ReadPdns(const TXmlNode *ptRoot, TNetPdnsCfg *pt)
{
    ApiGetFlag(ptRoot, "Enable", &pt->bEnable);
    const TXmlNode *ptIp = TextOrEmpty(ptRoot, "ServerIP", pt->szServerIP, sizeof(pt->szServerIP));
    // The order of the tests matters: Bounds may look at ptIp only after the null test, and ||
    // stops at the first failure, so the port is not read when the address is refused.
    if (ptIp == nullptr || !Bounds(ptIp, true, nullptr, &pt->nServerIPMax) ||
        !NumberWithBounds(ptRoot, "ServerPort", &pt->nServerPort, &pt->nServerPortMin, &pt->nServerPortMax)) {
        return false;
    }
    // A missing SN is accepted, as the result is not tested. The limit is a constant, so szSN must
    // not become smaller than 256 bytes.
    ApiGetRawText(ptRoot, "SN", pt->szSN, 256);
    const TXmlNode *ptAppId = TextOrEmpty(ptRoot, "AppId", pt->szAppId, sizeof(pt->szAppId));
    if (ptAppId == nullptr || !Bounds(ptAppId, true, &pt->nAppIdMin, &pt->nAppIdMax)) {
        return false;
    }
    const TXmlNode *ptKey = ApiChild(ptRoot, "AppKey");
    // The key is decoded before its bounds are checked, so szAppKey may already be filled when the
    // answer is refused for a missing min or max.
    if (ptKey == nullptr || !ApiGetBase64Text(ptRoot, "AppKey", SIZE_MAX, pt->szAppKey, sizeof(pt->szAppKey)) ||
        !Bounds(ptKey, true, &pt->nAppKeyMin, &pt->nAppKeyMax)) {
        return false;
    }
    const TXmlNode *ptName = TextOrEmpty(ptRoot, "Name", pt->szName, sizeof(pt->szName));
    return ptName != nullptr && Bounds(ptName, true, &pt->nNameMin, &pt->nNameMax);
}

bool ReadCloud(const TXmlNode *ptRoot, TNetCloudCfg *pt)
{
    // Enable and UmID may be missing; BmpList may not, even when there are no pictures to report.
    ApiGetFlag(ptRoot, "Enable", &pt->bEnable);
    ApiGetRawText(ptRoot, "UmID", pt->szUmID, sizeof(pt->szUmID));
    const TXmlNode *ptList = ApiChild(ptRoot, "BmpList");
    if (ptList == nullptr) {
        return false;
    }
    // Starts at 0 so that the list counts as empty if ApiAttrInt stores nothing.
    s32 nNum = 0;
    ApiAttrInt(ptList, "num", &nNum);
    // The count comes from the answer and is later used to fill atBmp, so it is held between 0 and
    // the array's capacity: -1 gives 0, and a number above NET_CLOUD_MAX_BMP_NUM gives that
    // maximum. The lower limit also matters for the cast below, where -1 would become 4294967295.
    pt->nBmpNum = nNum < 0 ? 0 : nNum < NET_CLOUD_MAX_BMP_NUM ? nNum : NET_CLOUD_MAX_BMP_NUM;
    return ApiReadEntries(ptList, static_cast<u32>(pt->nBmpNum), [&](const TXmlNode *ptBmp, u32 i) {
        TNetCloudBmp &tBmp = pt->atBmp[i];
        const TXmlNode *ptType = ApiChild(ptBmp, "Type");
        const TXmlNode *ptData = ApiChild(ptBmp, "BmpData");
        // Type is tested before its value is used. BmpData is tested last, so an entry refused for
        // lacking it already has its type and length stored.
        if (ptType == nullptr) {
            return false;
        }
        // An entry whose word makes Code store nothing gets type 0.
        u32 dwType = 0;
        kCloudBmpWords.Code(ptType->value(), &dwType);
        tBmp.eType = static_cast<ENetCloudBmpType>(dwType);
        XmlGetInt(ptBmp, "BmpLen", &tBmp.nBmpLen);
        size_t nLen = 0;
        // By the count given at kOpGetCloudCfg a full picture is 43,696 / 4 = 10,924 characters,
        // that is 2,731 Base64 groups of up to three bytes. sizeof bounds what is written to the
        // entry.
        return ptData != nullptr && ApiCopyBase64Bytes(ptData, tBmp.abyBmpData, sizeof(tBmp.abyBmpData), &nLen);
    });
}

}  // namespace

// The helpers above already use some of these objects, so their names must be declared by an
// included header; the definitions can only follow the arrays they are built from.
const CApiWords kCoiStatusWords(kCoiStatus);
const CApiWords kPigeonStatusWords(kPigeonStatus);
const CApiWords kPdnsStatusWords(kPdnsStatus);
const CApiWords kCloudStatusWords(kCloudStatus);
const CApiWords kPubSecTransWords(kPubSecTrans);
const CApiWords kCloudBmpWords(kCloudBmp);

// The request root comes from tOp, so one builder can serve different operations whose request is
// just the platform index.
int BuildXmlPlatIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "PlatIndex", nPlatIndex);
        return true;
    });
}

// Reduces the status word to yes or no: "reg_success" gives 1, any other word gives 0, and both
// return 1. Without a Status element the function returns 0 and leaves *pbRegistered alone, so the
// return value must be looked at before the flag.
int ParseXmlGetPubSecAppRegStatus(char *pszAnswer, u32 *pbRegistered)
{
    return pbRegistered != nullptr && ApiParse(pszAnswer, "GetPubSecAppRegStatusResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptStatus = ApiChild(ptRoot, "Status");
               if (ptStatus == nullptr) {
                   return false;
               }
               *pbRegistered = strcmp(ptStatus->value(), "reg_success") == 0 ? 1 : 0;
               return true;
           });
}

// Sends the values only; the limits and support marks filled in by ReadPubSec are not sent back.
// Interval and TransMeth are written whatever bIntervalSupport and dwTransMethOpt say.
int BuildXmlSetPubSecAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex,
                            const TNetPubSecCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetPubSecAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetPubSecCfg &t = *ptCfg;
        r.Int(r.Root(), "PlatIndex", nPlatIndex);
        TXmlNode *ptCfgNode = r.Group(r.Root(), "PubSecRegisterCfg");
        r.Flag(ptCfgNode, "Enable", t.bEnable);
        // Raw and Text follow the reader: ServerIp and ID are raw on both sides, while UserName,
        // SetupAddress, CivilCode and CollectorOrg are converted. Changing one side alone would
        // break the round trip for converted characters.
        r.Raw(ptCfgNode, "ServerIp", t.szServerIp, sizeof(t.szServerIp));
        r.Int(ptCfgNode, "ServerPort", t.nServerPort);
        r.Text(ptCfgNode, "UserName", t.szUserName, sizeof(t.szUserName));
        // Base64 needs a byte count. strnlen stops at the terminator or at the end of the array,
        // so "abc" counts 3 bytes and travels as "YWJj", without the unused rest of the field.
        r.Base64(ptCfgNode, "Password", t.szPassword, strnlen(t.szPassword, sizeof(t.szPassword)));
        r.Int(ptCfgNode, "KeepAlive", t.nKeepAlive);
        r.Raw(ptCfgNode, "ID", t.szID, sizeof(t.szID));
        r.Text(ptCfgNode, "SetupAddress", t.szSetupAddress, sizeof(t.szSetupAddress));
        r.Text(ptCfgNode, "CivilCode", t.szCivilCode, sizeof(t.szCivilCode));
        r.Text(ptCfgNode, "CollectorOrg", t.szCollectorOrg, sizeof(t.szCollectorOrg));
        r.Int(ptCfgNode, "Interval", t.nInterval);
        r.Word(ptCfgNode, "TransMeth", kPubSecTransWords, static_cast<u32>(t.eTransMeth));
        return true;
    });
}

int ParseXmlGetPubSecAppCfg(char *pszAnswer, TNetPubSecCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetPubSecAppCfgResp", [&](const TXmlNode *ptRoot) {
               return ReadPubSec(ptRoot, ptCfg);
           });
}

int BuildXmlSetPubSecCltCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPubSecCltCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetPubSecCltCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "ServerPort", ptCfg->wServerPort);
        r.U32(r.Root(), "HttpsPort", ptCfg->wHttpsPort);
        r.Text(r.Root(), "UserName", ptCfg->szUserName, sizeof(ptCfg->szUserName));
        // An empty password leaves the element out altogether, whereas BuildXmlSetPubSecAppCfg
        // calls Base64 even for length 0.
        const size_t nPass = strnlen(ptCfg->szPassword, sizeof(ptCfg->szPassword));
        if (nPass > 0) {
            r.Base64(r.Root(), "Password", ptCfg->szPassword, nPass);
        }
        return true;
    });
}

int ParseXmlGetPubSecCltCfg(char *pszAnswer, TNetPubSecCltCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetPubSecCltCfgResp", [&](const TXmlNode *ptRoot) {
               // The ports are read without testing the result. UserName and Password decide
               // whether the answer is usable, and Password is not read once UserName has failed.
               XmlGetU16(ptRoot, "ServerPort", &ptCfg->wServerPort);
               XmlGetU16(ptRoot, "HttpsPort", &ptCfg->wHttpsPort);
               return ApiGetTextCut(ptRoot, "UserName", ptCfg->szUserName, sizeof(ptCfg->szUserName),
                                    CHARCONV_FAIL_CUT) &&
                      ApiGetBase64Text(ptRoot, "Password", SIZE_MAX, ptCfg->szPassword, sizeof(ptCfg->szPassword));
           });
}

// A null pdwStatus is handled in ParseStatus, so this wrapper and the three after it need no test
// of their own.
int ParseXmlGetCoiAppStatus(char *pszAnswer, u32 *pdwStatus)
{
    return ParseStatus(pszAnswer, "GetCoiAppStatusResp", kCoiStatusWords, pdwStatus);
}

int ParseXmlGetPigeonAppStatus(char *pszAnswer, u32 *pdwStatus)
{
    return ParseStatus(pszAnswer, "GetPigeonAppStatusResp", kPigeonStatusWords, pdwStatus);
}

int ParseXmlGetPdnsAppStatus(char *pszAnswer, u32 *pdwStatus)
{
    return ParseStatus(pszAnswer, "GetPdnsAppStatusResp", kPdnsStatusWords, pdwStatus);
}

int ParseXmlGetCloudStatus(char *pszAnswer, u32 *pdwStatus)
{
    return ParseStatus(pszAnswer, "GetCloudStatusResp", kCloudStatusWords, pdwStatus);
}

// Unlike the PubSec and Pigeon requests, this one has no PlatIndex. ServerIP is written as
// converted text here, matching TextOrEmpty in ReadCoi.
int BuildXmlSetCoiAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCoiCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetCoiAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetCoiCfg &t = *ptCfg;
        r.Flag(r.Root(), "Enable", t.bEnable);
        r.Text(r.Root(), "ServerIP", t.szServerIP, sizeof(t.szServerIP));
        r.Int(r.Root(), "ServerPort", t.nServerPort);
        r.Text(r.Root(), "Url", t.szUrl, sizeof(t.szUrl));
        r.Text(r.Root(), "DevID", t.szDevID, sizeof(t.szDevID));
        r.Text(r.Root(), "BlackLib", t.szBlackLib, sizeof(t.szBlackLib));
        r.Text(r.Root(), "WhiteLib", t.szWhiteLib, sizeof(t.szWhiteLib));
        return true;
    });
}

int ParseXmlGetCoiAppCfg(char *pszAnswer, TNetCoiCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetCoiAppCfgResp", [&](const TXmlNode *ptRoot) {
               return ReadCoi(ptRoot, ptCfg);
           });
}

// The platform index is taken from the record, not from an argument. ReadPigeon does not fill
// nPlatIndex, so a caller who reads the settings, changes them and sends them back must set it.
int BuildXmlSetPigeonAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPigeonCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetPigeonAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetPigeonCfg &t = *ptCfg;
        r.Int(r.Root(), "PlatIndex", t.nPlatIndex);
        r.Flag(r.Root(), "Enable", t.bEnable);
        r.Text(r.Root(), "ServerIP", t.szServerIP, sizeof(t.szServerIP));
        r.Int(r.Root(), "ServerPort", t.nServerPort);
        r.Text(r.Root(), "UnitName", t.szUnitName, sizeof(t.szUnitName));
        r.Text(r.Root(), "UnitNumber", t.szUnitNumber, sizeof(t.szUnitNumber));
        r.Text(r.Root(), "Username", t.szUsername, sizeof(t.szUsername));
        r.Text(r.Root(), "UserNumber", t.szUserNumber, sizeof(t.szUserNumber));
        return true;
    });
}

int ParseXmlGetPigeonAppCfg(char *pszAnswer, TNetPigeonCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetPigeonAppCfgResp", [&](const TXmlNode *ptRoot) {
               return ReadPigeon(ptRoot, ptCfg);
           });
}

// SN goes out raw and AppKey as Base64, as ReadPdns expects them; the limits in the record are not
// sent.
int BuildXmlSetPdnsAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPdnsCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetPdnsAppCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        const TNetPdnsCfg &t = *ptCfg;
        r.Flag(r.Root(), "Enable", t.bEnable);
        r.Text(r.Root(), "ServerIP", t.szServerIP, sizeof(t.szServerIP));
        r.Int(r.Root(), "ServerPort", t.nServerPort);
        r.Raw(r.Root(), "SN", t.szSN, sizeof(t.szSN));
        r.Text(r.Root(), "AppId", t.szAppId, sizeof(t.szAppId));
        r.Base64(r.Root(), "AppKey", t.szAppKey, strnlen(t.szAppKey, sizeof(t.szAppKey)));
        r.Text(r.Root(), "Name", t.szName, sizeof(t.szName));
        return true;
    });
}

int ParseXmlGetPdnsAppCfg(char *pszAnswer, TNetPdnsCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetPdnsAppCfgResp", [&](const TXmlNode *ptRoot) {
               return ReadPdns(ptRoot, ptCfg);
           });
}

// Enable is the one cloud setting that can be written; UmID and the pictures are only ever read.
int BuildXmlSetCloudCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bEnable)
{
    return ApiBuild(kOpSetCloudCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", bEnable);
        return true;
    });
}

int ParseXmlGetCloudCfg(char *pszAnswer, TNetCloudCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // ReadCloud leaves entries beyond nBmpNum untouched, so this is what makes them zero. nBmpNum
    // is stored before the entries are read: if num is 3 and the second entry has no BmpData, the
    // record still says 3, so its pictures may be used only after a return of 1.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetCloudCfgResp", [&](const TXmlNode *ptRoot) {
        return ReadCloud(ptRoot, ptCfg);
    });
}
