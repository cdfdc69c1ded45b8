// The recorder's wireless links: the Wi-Fi module, its access point and status, and the mobile connection.
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "api/network/wifixml.h"
#include "core/memory/memmgr.h"

// Builds the request texts for the recorder's Wi-Fi and mobile calls and reads the answers into
// the caller's records. Word tables tie the codes in those records to the words on the wire, and
// builders and parsers share them. Each parser hands ApiParse a lambda that walks the answer from
// its root, and the access point parser leans on the Read helpers for its repeated groups. Fields
// are stored as they are met, so a parser returning 0 may already have changed part of the record.
// Apart from the two single-value gets and the mobile status, the parsers do not clear the record,
// so the caller decides what absent fields hold.
const TApiOp kOpSetWifiEnable = {"/nvrcgi/network/Wifi/SetEnable", "SetNetWifiEnableReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetWifiEnable = {"/nvrcgi/network/Wifi/GetEnable", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetWifiMode = {"/nvrcgi/network/Wifi/GetMode", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetWifiMode = {"/nvrcgi/network/Wifi/SetMode", "SetNetWifiModeReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetAPModeCfg = {"/nvrcgi/network/Wifi/GetAPModeCfg", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetAPModeCfg = {"/nvrcgi/network/Wifi/SetAPModeCfg", "SetNetWifiAPModeCfgReq", MEMTYPE_8K,
                                "[BuildXml::rapidxml::print] /nvrcgi/network/Wifi/SetAPModeCfg\n"};
const TApiOp kOpGetWifiStatus = {"/nvrcgi/network/Wifi/Status", nullptr, MEMTYPE_8K, nullptr};
// Unlike the Wi-Fi gets, the mobile gets name a request element, since their request has to carry
// the SIM card number; BuildXmlSimCardReq writes that body.
const TApiOp kOpGetMobileStatus = {"/nvrcgi/network/Mobile/Status", "GetMobileNetworkStatusReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetMobileCfg = {"/nvrcgi/network/Mobile/Set", "SetMobileNetworkCfgReq", MEMTYPE_8K,
                                "[BuildXml::rapidxml::print] /nvrcgi/network/Mobile/Set\n"};
const TApiOp kOpGetMobileCfg = {"/nvrcgi/network/Mobile/Get", "GetMobileNetworkCfgReq", MEMTYPE_8K, nullptr};

namespace {

const TApiWord kWifiModeTable[] = {{WIFIMODE_AP, "ap"}, {WIFIMODE_STATION, "station"}};
// The codes serve both as a single choice and as bits of an offer mask, so each needs a bit of its
// own. "wpa2_personal" is contained in "wpa2_personal_mixed": an offer of just the longer word
// yields 8 | 16 = 24.
const TApiWord kSecureTable[] = {{WIFISECURE_NULL, "null"},
                                 {WIFISECURE_WEP, "wep"},
                                 {WIFISECURE_WPA_PERSONAL, "wpa-personal"},
                                 {WIFISECURE_WPA2_PERSONAL, "wpa2_personal"},
                                 {WIFISECURE_WPA2_PERSONAL_MIXED, "wpa2_personal_mixed"}};
const TApiWord kEncryptTable[] = {{WIFIENCRYPT_AES, "AES"}, {WIFIENCRYPT_TKIP_AES, "TKIP_AES"}};
// Used just for the offer in opt, hence one bit per word; the switches themselves are separate
// child elements.
const TApiWord kProbeUploadTable[] = {{1, "pubsec1"}, {2, "pubsec2"}, {4, "pad"}, {8, "ftp"}};
// 0 is left free: the status parser clears the record first, so 0 there means that the recorder
// sent a word outside this table.
const TApiWord kSimTable[] = {{1, "insert"}, {2, "uninsert"}};
// Plain numbers, not bits, so this table does not suit a mask: 2g and 3g together would give 1 | 2
// = 3, which is 4g.
const TApiWord kMobileNetTable[] = {{0, "unknown"}, {1, "2g"}, {2, "3g"}, {3, "4g"}, {4, "5g"}};
// One bit per mode, because the offer is kept as a mask. "5g" is part of "5g_sa" and "5g_nsa", so
// this table must not be used with AttrOffer, which looks for words anywhere in the text.
const TApiWord kScanTable[] = {{MOBILESCAN_AUTO, "auto"}, {MOBILESCAN_2G, "2g"},     {MOBILESCAN_3G, "3g"},
                               {MOBILESCAN_4G, "4g"},     {MOBILESCAN_5G, "5g"},     {MOBILESCAN_5G_SA, "5g_sa"},
                               {MOBILESCAN_5G_NSA, "5g_nsa"}};

const CApiWords kWifiModeWords(kWifiModeTable);
const CApiWords kSecureWords(kSecureTable);
const CApiWords kEncryptWords(kEncryptTable);
const CApiWords kProbeUploadWords(kProbeUploadTable);
const CApiWords kSimWords(kSimTable);
const CApiWords kMobileNetWords(kMobileNetTable);
const CApiWords kScanWords(kScanTable);

// A "support" or "modify" attribute that the answer must carry: 1 exactly for "true".
bool AttrFlag(const TXmlNode *ptNode, const char *pszName, u32 *pbField)
{
    // Without the attribute the field keeps its old value. Present with other text, such as "1" or
    // "TRUE", it stores 0 and still succeeds.
    const char *psz = ApiAttr(ptNode, pszName);
    if (psz == nullptr) {
        return false;
    }
    *pbField = strcmp(psz, "true") == 0 ? 1 : 0;
    return true;
}

// An offer in the element's "opt", words found anywhere in it; required when the element is there.
bool AttrOffer(const TXmlNode *ptNode, const CApiWords &tWords, u32 *pdwField)
{
    // An empty opt passes, since just a missing one is refused.
    const char *psz = ApiAttr(ptNode, "opt");
    if (psz == nullptr) {
        return false;
    }
    *pdwField = tWords.OfferMask(psz);
    return true;
}

// Reads one band into t. A band that is absent is fine and leaves t alone; one that is present
// must carry support and a usable Password, while Enable, SSID and SSIDBroadCast may be missing.
// There is no rollback: a refusal at the key comes after the flags, the SSID and the types have
// been stored.
bool ReadBand(const TXmlNode *ptBand, TNetWifiBandCfg &t)
{
    if (ptBand == nullptr) {
        return true;
    }
    if (!AttrFlag(ptBand, "support", &t.bSupport)) {
        return false;
    }
    ApiGetFlag(ptBand, "Enable", &t.bEnable);
    ApiGetRawText(ptBand, "SSID", t.szSSID, sizeof(t.szSSID));
    if (const TXmlNode *pt = ApiChild(ptBand, "SecureType")) {
        // The result is ignored on purpose of the rule that an unlisted word keeps the old code
        // and does not fail the answer; what the element must have is its opt, checked next.
        ApiGetWord(ptBand, "SecureType", kSecureWords, &t.eSecureType);
        if (!AttrOffer(pt, kSecureWords, &t.dwSecureTypeSupport)) {
            return false;
        }
    }
    if (const TXmlNode *pt = ApiChild(ptBand, "EncryptType")) {
        ApiGetWord(ptBand, "EncryptType", kEncryptWords, &t.eEncryptType);
        if (!AttrOffer(pt, kEncryptWords, &t.dwEncryptTypeSupport)) {
            return false;
        }
    }
    // The key is required and never cut: one that does not fit its field fails the answer.
    if (!ApiGetBase64Text(ptBand, "Password", SIZE_MAX, t.szPassword, sizeof(t.szPassword))) {
        // A missing Password ends here as well as one that is not Base64 or is too long. In these
        // cases szPassword keeps its former content.
        return false;
    }
    ApiGetFlag(ptBand, "SSIDBroadCast", &t.bSSIDBroadCast);
    return true;
}

// Reads one optional address of the access point. The text is stored before modify is checked, so
// an address without that attribute fails the answer but has already replaced the old one.
bool ReadAddr(const TXmlNode *ptRoot, const char *pszName, u32 *pbModify, char *pszField, size_t nFieldSize)
{
    const TXmlNode *pt = ApiChild(ptRoot, pszName);
    if (pt == nullptr) {
        return true;
    }
    ApiGetRawText(ptRoot, pszName, pszField, nFieldSize);
    return AttrFlag(pt, "modify", pbModify);
}

// Reads the MAC white list. The group needs support and a WhiteList with both max and num. The
// announced number is clipped to the size of the array: 100 announced with 64 held gives 64. A
// list holding some entries but fewer than the clipped number is refused, and the count then
// already shows that number: 3 announced with 2 held returns false with nWhiteNum at 3. Callers
// should use the count just after a success.
bool ReadWhiteFilter(const TXmlNode *ptFilter, TNetWifiAPModeCfg *ptCfg)
{
    if (!AttrFlag(ptFilter, "support", &ptCfg->bMacWhiteFilterSupport)) {
        return false;
    }
    ApiGetFlag(ptFilter, "Enable", &ptCfg->bMacWhiteFilterEnable);
    const TXmlNode *ptList = ApiChild(ptFilter, "WhiteList");
    s32 nAnnounced = 0;
    // The checks run left to right, so a list without max is refused before num is read and
    // nWhiteNum stays as it was.
    if (ptList == nullptr || !ApiAttrInt(ptList, "max", &ptCfg->nWhiteMax) || !ApiAttrInt(ptList, "num", &nAnnounced)) {
        return false;
    }
    // A list that announces entries but holds none claims none.
    return AnaReadCounted(ApiChild(ptList, "WhiteInfo"), nAnnounced, NET_MAX_WIFI_WHITE_NUM, &ptCfg->nWhiteNum,
                          [&](const TXmlNode *ptInfo, u32 i) {
                              ApiGetRawText(ptInfo, "Mac", ptCfg->aszWhiteMac[i], sizeof(ptCfg->aszWhiteMac[i]));
                              return true;
                          });
}

// Reads which encryptions go with which security type. This list announces no count, so surplus
// entries are dropped without an error: 7 entries fill the 5 slots and the answer stays usable.
bool ReadSecureCaps(const TXmlNode *ptList, TNetWifiAPModeCfg *ptCfg)
{
    if (!AttrOffer(ptList, kSecureWords, &ptCfg->dwSecureCapSupport)) {
        return false;
    }
    ptCfg->nSecureCapNum = 0;
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ApiChild(ptList, "SecureCap"), nullptr, NET_MAX_WIFI_SECURECAP_NUM, &dwRead,
                                     [&](const TXmlNode *ptCap, u32 i) {
                                         TNetWifiSecureCap &t = ptCfg->atSecureCap[i];
                                         // type is required on each entry that is read. A missing
                                         // one stops the reading and fails the whole answer.
                                         const char *pszType = ApiAttr(ptCap, "type");
                                         if (pszType == nullptr) {
                                             return false;
                                         }
                                         // A type word outside the table does not refuse the
                                         // entry, as the result is not looked at.
                                         kSecureWords.Code(pszType, &t.eSecureType);
                                         // Encrypt may be absent, but when it is there its opt
                                         // must be too.
                                         const TXmlNode *ptEnc = ApiChild(ptCap, "Encrypt");
                                         return ptEnc == nullptr ||
                                                AttrOffer(ptEnc, kEncryptWords, &t.dwEncryptTypeSupport);
                                     });
    // Stored before the result is returned, so the count is set on a refusal as well: a first
    // entry without type leaves 0.
    ptCfg->nSecureCapNum = static_cast<s32>(dwRead);
    return bOk;
}

// Writes one band under the root, the counterpart of ReadBand. support and the two offer masks
// describe what the recorder can do, so they are read but not sent back.
void BuildBand(CApiReq &r, const char *pszName, const TNetWifiBandCfg &t)
{
    TXmlNode *ptBand = r.Group(r.Root(), pszName);
    r.Flag(ptBand, "Enable", t.bEnable);
    r.Raw(ptBand, "SSID", t.szSSID, sizeof(t.szSSID));
    // A code outside the table writes no element, so eSecureType must be a single code of the
    // table and not an offer mask such as dwSecureTypeSupport.
    r.Word(ptBand, "SecureType", kSecureWords, t.eSecureType);
    r.Word(ptBand, "EncryptType", kEncryptWords, t.eEncryptType);
    // strnlen keeps the read inside the field: a key that fills it to the last byte, with no
    // terminator, is sent at full field length.
    r.Base64(ptBand, "Password", t.szPassword, strnlen(t.szPassword, sizeof(t.szPassword)));
    r.Flag(ptBand, "SSIDBroadCast", t.bSSIDBroadCast);
}

}  // namespace

int BuildXmlSetNetWifiEnable(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bEnable)
{
    return ApiBuild(kOpSetWifiEnable, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", bEnable);
        return true;
    });
}

// Enable is not required here. An answer without it returns 1 with the flag at 0, the same flag
// value a refused answer leaves.
int ParseXmlGetNetWifiEnable(char *pszAnswer, u32 *pbEnable)
{
    if (pbEnable == nullptr) {
        return 0;
    }
    *pbEnable = 0;
    return ApiParse(pszAnswer, "GetNetWifiEnableResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", pbEnable);
        return true;
    });
}

int BuildXmlSetNetWifiMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode)
{
    return ApiBuild(kOpSetWifiMode, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "Mode", kWifiModeWords, eMode);
        return true;
    });
}

int ParseXmlGetNetWifiMode(char *pszAnswer, u32 *peMode)
{
    if (peMode == nullptr) {
        return 0;
    }
    *peMode = 0;
    // The return value tells whether Mode was there, not whether its word was known: an unlisted
    // word returns 1 and leaves the cleared 0.
    return ApiParse(pszAnswer, "GetNetWifiModeResp", [&](const TXmlNode *ptRoot) {
        return ApiGetWord(ptRoot, "Mode", kWifiModeWords, peMode);
    });
}

// Reads the groups in a fixed order and stops at the first one that is refused; the groups before
// it are then already stored and those after it keep their old values. The groups are optional, so
// an empty root returns 1 and changes nothing, but a group that is present must be complete. Clear
// the record before the first call if absent groups should read as 0.
int ParseXmlGetNetWifiAPModeCfg(char *pszAnswer, TNetWifiAPModeCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetNetWifiAPModeCfgResp", [&](const TXmlNode *ptRoot) {
        if (!ReadBand(ApiChild(ptRoot, "DualFrequency"), ptCfg->tDualFrequency)) {
            return false;
        }
        ApiGetFlag(ptRoot, "Mutex", &ptCfg->bMutex);
        // The || chain stops at the first false. Since both helpers return true for a missing
        // element, just a malformed one ends the parse here.
        if (!ReadBand(ApiChild(ptRoot, "Frequency2_4g"), ptCfg->tFrequency2_4g) ||
            !ReadBand(ApiChild(ptRoot, "Frequency5g"), ptCfg->tFrequency5g) ||
            !ReadAddr(ptRoot, "IPAddr", &ptCfg->bIPAddrModify, ptCfg->szIPAddr, sizeof(ptCfg->szIPAddr)) ||
            !ReadAddr(ptRoot, "SubnetMask", &ptCfg->bSubnetMaskModify, ptCfg->szSubnetMask,
                      sizeof(ptCfg->szSubnetMask)) ||
            !ReadAddr(ptRoot, "DhcpPoolStart", &ptCfg->bDhcpPoolStartModify, ptCfg->szDhcpPoolStart,
                      sizeof(ptCfg->szDhcpPoolStart)) ||
            !ReadAddr(ptRoot, "DhcpPoolEnd", &ptCfg->bDhcpPoolEndModify, ptCfg->szDhcpPoolEnd,
                      sizeof(ptCfg->szDhcpPoolEnd))) {
            return false;
        }
        // pt is needed for the attribute, while the switch is the text of the same element, read
        // by name from the root.
        if (const TXmlNode *pt = ApiChild(ptRoot, "WifiProbe")) {
            if (!AttrFlag(pt, "support", &ptCfg->bWifiProbeSupport)) {
                return false;
            }
            ApiGetFlag(ptRoot, "WifiProbe", &ptCfg->bWifiProbe);
        }
        // Here the offer sits on the group and the switches are its children, so the flags are
        // read from pt and not from the root.
        if (const TXmlNode *pt = ApiChild(ptRoot, "WifiProbeUpload")) {
            if (!AttrOffer(pt, kProbeUploadWords, &ptCfg->dwWifiProbeUploadSupport)) {
                return false;
            }
            ApiGetFlag(pt, "Pubsec1", &ptCfg->bPubsec1);
            ApiGetFlag(pt, "Pubsec2", &ptCfg->bPubsec2);
            ApiGetFlag(pt, "Ftp", &ptCfg->bFtp);
        }
        const TXmlNode *ptFilter = ApiChild(ptRoot, "MacWhiteFilter");
        if (ptFilter != nullptr && !ReadWhiteFilter(ptFilter, ptCfg)) {
            return false;
        }
        const TXmlNode *ptCaps = ApiChild(ptRoot, "SecureCapList");
        // The last group decides the result, so anything optional added later has to be read
        // before this return.
        return ptCaps == nullptr || ReadSecureCaps(ptCaps, ptCfg);
    });
}

// Sends the whole record: all three bands go out whatever their bSupport says, and so do the
// addresses, whatever their modify flags say. A caller that wants to change one setting should
// fill the record with ParseXmlGetNetWifiAPModeCfg first.
int BuildXmlSetNetWifiAPModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetWifiAPModeCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetAPModeCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        BuildBand(r, "DualFrequency", ptCfg->tDualFrequency);
        BuildBand(r, "Frequency2_4g", ptCfg->tFrequency2_4g);
        BuildBand(r, "Frequency5g", ptCfg->tFrequency5g);
        r.Raw(r.Root(), "IPAddr", ptCfg->szIPAddr, sizeof(ptCfg->szIPAddr));
        r.Raw(r.Root(), "SubnetMask", ptCfg->szSubnetMask, sizeof(ptCfg->szSubnetMask));
        r.Raw(r.Root(), "DhcpPoolStart", ptCfg->szDhcpPoolStart, sizeof(ptCfg->szDhcpPoolStart));
        r.Raw(r.Root(), "DhcpPoolEnd", ptCfg->szDhcpPoolEnd, sizeof(ptCfg->szDhcpPoolEnd));
        r.Flag(r.Root(), "WifiProbe", ptCfg->bWifiProbe);
        TXmlNode *ptUpload = r.Group(r.Root(), "WifiProbeUpload");
        r.Flag(ptUpload, "Pubsec1", ptCfg->bPubsec1);
        r.Flag(ptUpload, "Pubsec2", ptCfg->bPubsec2);
        r.Flag(ptUpload, "Ftp", ptCfg->bFtp);
        TXmlNode *ptFilter = r.Group(r.Root(), "MacWhiteFilter");
        r.Flag(ptFilter, "Enable", ptCfg->bMacWhiteFilterEnable);
        // nWhiteNum comes from the caller and bounds the loop over a fixed array, so it is
        // clamped: -1 becomes 0 and 100 becomes 64.
        const s32 nNum = ptCfg->nWhiteNum < 0                        ? 0
                         : ptCfg->nWhiteNum > NET_MAX_WIFI_WHITE_NUM ? NET_MAX_WIFI_WHITE_NUM
                                                                     : ptCfg->nWhiteNum;
        // The list gets the clamped number, which is also the number of entries the loop adds, so
        // the announced count and the content agree.
        TXmlNode *ptList = r.List(ptFilter, "WhiteList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            r.Raw(r.Group(ptList, "WhiteInfo"), "Mac", ptCfg->aszWhiteMac[i], sizeof(ptCfg->aszWhiteMac[i]));
        }
        return true;
    });
}

// Reads the status of the mode the recorder is in: for station the joined network, for ap the
// connected devices. The group of the other mode is ignored even if the answer carries it, and its
// fields keep their old values.
int ParseXmlGetNetWifiStatus(char *pszAnswer, TNetWifiStatus *ptStatus)
{
    if (ptStatus == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetNetWifiStatusResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptStatus->bEnable);
        // Mode must be present, but an unlisted word passes and keeps the eMode the caller had in
        // the record. That kept value then picks the group below, so set it to a value that is no
        // mode before calling.
        if (!ApiGetWord(ptRoot, "Mode", kWifiModeWords, &ptStatus->eMode)) {
            return false;
        }
        // The recorder spells the station group so.
        if (ptStatus->eMode == WIFIMODE_STATION) {
            if (const TXmlNode *pt = ApiChild(ptRoot, "WalnModeStatus")) {
                ApiGetRawText(pt, "SSID", ptStatus->szStaSSID, sizeof(ptStatus->szStaSSID));
                ApiGetRawText(pt, "IPAddr", ptStatus->szStaIPAddr, sizeof(ptStatus->szStaIPAddr));
            }
            return true;
        }
        // A mode that is neither station nor ap ends as nullptr, just like a missing ApModeStatus,
        // and both count as success with no devices read.
        const TXmlNode *ptAp = ptStatus->eMode == WIFIMODE_AP ? ApiChild(ptRoot, "ApModeStatus") : nullptr;
        if (ptAp == nullptr) {
            return true;
        }
        if (!AttrFlag(ptAp, "support", &ptStatus->bApStatusSupport)) {
            return false;
        }
        // Without the list nConDevNum is not written, so a success does not by itself mean that
        // the count is fresh.
        const TXmlNode *ptList = ApiChild(ptAp, "ConDevInfoList");
        if (ptList == nullptr) {
            return true;
        }
        // num is required once the list is there. The same counting rule as for the white list
        // follows: 40 announced with 32 held gives 32, 4 announced with none gives 0, and 3
        // announced with 2 is refused.
        s32 nAnnounced = 0;
        return ApiAttrInt(ptList, "num", &nAnnounced) &&
               AnaReadCounted(ApiChild(ptList, "ConDevInfo"), nAnnounced, NET_MAX_WIFI_CONDEV_NUM,
                              &ptStatus->nConDevNum, [&](const TXmlNode *ptDev, u32 i) {
                                  TNetWifiConDev &t = ptStatus->atConDev[i];
                                  ApiGetRawText(ptDev, "DevName", t.szDevName, sizeof(t.szDevName));
                                  ApiGetRawText(ptDev, "IPAddr", t.szIPAddr, sizeof(t.szIPAddr));
                                  XmlGetInt(ptDev, "ConTime", &t.nConTime);
                                  return true;
                              });
    });
}

// The op is an argument because calls that differ just in path and request name share this body of
// one field.
int BuildXmlSimCardReq(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nSimCardId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "SimCardId", nSimCardId);
        return true;
    });
}

int ParseXmlGetMobileNetworkStatus(char *pszAnswer, TNetMobileNetworkStatus *ptStatus)
{
    if (ptStatus == nullptr) {
        return 0;
    }
    // Cleared before parsing, so even an answer that cannot be read leaves zeros and not the
    // values of an earlier call or another SIM card.
    memset(ptStatus, 0, sizeof(*ptStatus));
    return ApiParse(pszAnswer, "GetMobileNetworkStatusResp", [&](const TXmlNode *ptRoot) {
        // The element is required, its word is not: "registering" is in no table, so the code
        // stays 0 and the parser returns 1.
        if (ApiChild(ptRoot, "SimStatus") == nullptr) {
            return false;
        }
        ApiGetWord(ptRoot, "SimStatus", kSimWords, &ptStatus->eSimStatus);
        ApiGetRawText(ptRoot, "NetOperators", ptStatus->szNetOperators, sizeof(ptStatus->szNetOperators));
        // The second required element is checked halfway, when SIM state and operator are already
        // stored; a refusal here leaves those two filled and the rest 0.
        if (ApiChild(ptRoot, "NetModeType") == nullptr) {
            return false;
        }
        // 0 can mean the word "unknown" or an unlisted word such as "lte"; the record does not
        // tell them apart.
        ApiGetWord(ptRoot, "NetModeType", kMobileNetWords, &ptStatus->eNetModeType);
        ApiGetFlag(ptRoot, "Connect", &ptStatus->bConnect);
        XmlGetInt(ptRoot, "Signal", &ptStatus->nSignal);
        ApiGetRawText(ptRoot, "IpAddr", ptStatus->szIpAddr, sizeof(ptStatus->szIpAddr));
        ApiGetRawText(ptRoot, "DnsAddr", ptStatus->szDnsAddr, sizeof(ptStatus->szDnsAddr));
        ApiGetRawText(ptRoot, "IMEI", ptStatus->szIMEI, sizeof(ptStatus->szIMEI));
        return true;
    });
}

// Reads the settings of the mobile connection without clearing the record. NtyIpcNet and
// MobileNetScanMode may be absent, but when present they need their attributes: support on both,
// and opt on the scan mode.
int ParseXmlGetMobileNetworkCfg(char *pszAnswer, TNetMobileNetworkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetMobileNetworkCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "DataSrvEnable", &ptCfg->bDataSrvEnable);
        ApiGetFlag(ptRoot, "NtyIpcNet", &ptCfg->bNtyIpcNet);
        const TXmlNode *ptNty = ApiChild(ptRoot, "NtyIpcNet");
        if (ptNty != nullptr && !AttrFlag(ptNty, "support", &ptCfg->bNtyIpcNetSupport)) {
            return false;
        }
        const TXmlNode *ptScan = ApiChild(ptRoot, "MobileNetScanMode");
        if (ptScan == nullptr) {
            return true;
        }
        const char *pszOpt = ApiAttr(ptScan, "opt");
        // support is evaluated first and so is stored even when a missing opt then refuses the
        // answer; mask and mode stay untouched in that case.
        if (!AttrFlag(ptScan, "support", &ptCfg->bScanModeSupport) || pszOpt == nullptr) {
            return false;
        }
        // Whole comma pieces here: "5g" must not also claim "5g_sa".
        ptCfg->dwScanModeSupport = AnaSplitMask(pszOpt, kScanWords);
        // The current mode is a single code, unlike the mask before it. An unlisted word such as
        // "6g" keeps the old mode and still succeeds.
        ApiGetWord(ptRoot, "MobileNetScanMode", kScanWords, &ptCfg->dwScanMode);
        return true;
    });
}

int BuildXmlSetMobileNetworkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nSimCardId,
                                const TNetMobileNetworkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetMobileCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "SimCardId", nSimCardId);
        r.Flag(r.Root(), "DataSrvEnable", ptCfg->bDataSrvEnable);
        r.Flag(r.Root(), "NtyIpcNet", ptCfg->bNtyIpcNet);
        // Takes one code of the table, not a mask of several like dwScanModeSupport; a code
        // outside the table sends no scan mode at all.
        r.Word(r.Root(), "MobileNetScanMode", kScanWords, ptCfg->dwScanMode);
        return true;
    });
}
