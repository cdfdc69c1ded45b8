// The recorder's routing and reachability: static routes, multicast, PPPoE, port mapping and DDNS.
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"

// Turns the recorder's answers about static routes, multicast, PPPoE, port mapping and DDNS into
// records, and turns records into the matching set requests. A parser refuses null arguments,
// hands the text and the expected root name to ApiParse, and fills the caller's record inside the
// callback, whose false result marks the answer as not usable. A builder goes the other way: it
// refuses a null record, and ApiBuild supplies the request object on which the callback adds
// elements under the root. The operation constants pair each call's path with its request root,
// and the word tables translate between enum values and the words of the protocol. Nothing is kept
// between calls; all results land in the caller's memory.
const TApiOp kOpGetStaticRouteList = {"/nvrcgi/network/GetStaticRouteList", nullptr, MEMTYPE_4K, nullptr};
// A set operation names the root element of its request here. The get operations leave that member
// null, and the root of their answers is named in the parsers instead.
const TApiOp kOpSetStaticRouteList = {"/nvrcgi/network/SetStaticRouteList", "SetStaticRouteListReq", MEMTYPE_4K,
                                      nullptr};
const TApiOp kOpGetMulticastCfg = {"/nvrcgi/network/GetMulticastCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetMulticastCfg = {"/nvrcgi/network/SetMulticastCfg", "SetMulticastCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetPppoe = {"/nvrcgi/network/PPPoE/Get", nullptr, MEMTYPE_1K, nullptr};
// The root is spelled with a lower-case "e" ("SetPPPoeReq"), unlike the path and unlike the root
// of the status answer. These names are protocol text, so keep the spelling as it stands.
const TApiOp kOpSetPppoe = {"/nvrcgi/network/PPPoE/Set", "SetPPPoeReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetPppoeStatus = {"/nvrcgi/network/PPPoE/Status", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetPortMapMode = {"/nvrcgi/network/GetPortMapMode", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetUpnp = {"/nvrcgi/network/UPnP/Get", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetUpnp = {"/nvrcgi/network/UPnP/Set", "SetUPnPReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetManualPortMap = {"/nvrcgi/network/GetManualPortMapParam", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetManualPortMap = {"/nvrcgi/network/SetManualPortMapParam", "SetManualPortMapParamReq", MEMTYPE_1K,
                                    nullptr};
const TApiOp kOpGetDdns = {"/nvrcgi/network/DDNS/Get", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetDdns = {"/nvrcgi/network/DDNS/Set", "SetDDNSReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetDdnsStatus = {"/nvrcgi/network/DDNS/Status", nullptr, MEMTYPE_4K, nullptr};

namespace {
// The strings are the words the recorder sends, "Dailing" included. Correcting the spelling here
// would stop that status from being matched.
const TApiWord kPppoeStatusTable[] = {
    {PPPOESTATUS_STOP, "Stop"},       {PPPOESTATUS_LINKUP, "LinkUp"},   {PPPOESTATUS_LINKDOWN, "LinkDown"},
    {PPPOESTATUS_DAILING, "Dailing"}, {PPPOESTATUS_AUTHERR, "AuthErr"}, {PPPOESTATUS_TIMEOUT, "TimeOut"},
    {PPPOESTATUS_NOISP, "NoISP"},     {PPPOESTATUS_SRVERR, "SrvErr"},
};
const TApiWord kPortMapModeTable[] = {
    {PORTMAPMODE_NONE, "none"},
    {PORTMAPMODE_UPNP, "upnp"},
    {PORTMAPMODE_MANUAL, "manual"},
};
const TApiWord kUpnpModeTable[] = {
    {UPNPMODE_AUTO, "Auto"},
    {UPNPMODE_MANUAL, "Manual"},
};
const TApiWord kMapTypeTable[] = {
    {MAPTYPE_HTTP, "HTTP"},
    {MAPTYPE_RTSP, "RTSP"},
    {MAPTYPE_HTTPS, "HTTPS"},
    {MAPTYPE_WEBSOCKET, "WEBSOCKET"},
};
// Letter case differs from entry to entry ("noip", "easyDNS", "CAMTRONICS") because the words are
// protocol text. The same list serves the current type, the offered types and the set request.
const TApiWord kDdnsTypeTable[] = {
    {DDNSTYPE_OARY, "Oary"},         {DDNSTYPE_DYNDNS, "DynDNS"},   {DDNSTYPE_DYNIP, "DynIP"},
    {DDNSTYPE_NOIP, "noip"},         {DDNSTYPE_CHANGEIP, "ChangeIP"}, {DDNSTYPE_EASYDNS, "easyDNS"},
    {DDNSTYPE_CAMTRONICS, "CAMTRONICS"},
};
// Map types and DDNS types are used for both reading and writing, so a new table entry takes
// effect in both directions. PPPoE status and port map mode are only read, and the UPnP mode words
// are only written, since the parser compares with "Auto" itself.
const CApiWords kPppoeStatusWords(kPppoeStatusTable);
const CApiWords kPortMapModeWords(kPortMapModeTable);
const CApiWords kUpnpModeWords(kUpnpModeTable);
const CApiWords kMapTypeWords(kMapTypeTable);
const CApiWords kDdnsTypeWords(kDdnsTypeTable);

// Length of a text that may fill its field completely. The search stops at nSize, so an
// unterminated field is not read past its end: "abc" in a 32-byte field gives 3, and 32 bytes
// without a terminator give 32.
size_t FieldLen(const char *psz, size_t nSize)
{
    const void *pEnd = memchr(psz, '\0', nSize);
    return pEnd != nullptr ? static_cast<size_t>(static_cast<const char *>(pEnd) - psz) : nSize;
}

// The PPPoE password: required, Base64, and it must fit its field with the terminator. A text shorter than
// one group leaves the field empty.
bool GetPppoePassword(const TXmlNode *ptParent, char *pszField, size_t nFieldSize)
{
    const TXmlNode *pt = ApiChild(ptParent, "Password");
    if (pt == nullptr) {
        return false;
    }
    // The length test comes first, so a text of 0 to 3 bytes counts as success without reaching
    // the decoder. The field is then empty only because the caller cleared the record beforehand.
    return pt->value_size() < 4 || AnaGetBase64(ptParent, "Password", pszField, nFieldSize);
}

}  // namespace

// Reads the route capacity and then the list. A missing capacity does not fail the call, but a
// missing StaticRouteList does.
int ParseXmlGetStaticRouteList(char *pszAnswer, TNetStaticRouteList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetStaticRouteListResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "StaticRouteCapNum", &ptList->nCapNum);
        const TXmlNode *ptRoutes = ApiChild(ptRoot, "StaticRouteList");
        if (ptRoutes == nullptr) {
            return false;
        }
        // Starts at zero so that the count has a defined value when the list element carries no
        // number.
        s32 nAnnounced = 0;
        AnaFirstAttrNum(ptRoutes, &nAnnounced);
        // The announced number comes from the recorder, so the array size is passed along with it
        // as the upper limit for the entries stored in atStaticRoute.
        return AnaReadCounted(ApiFirstChild(ptRoutes), nAnnounced, NET_MAX_STATIC_ROUTE_NUM, &ptList->nNum,
                              [&](const TXmlNode *ptRoute, u32 i) {
                                  TNetStaticRoute &t = ptList->atStaticRoute[i];
                                  ApiGetRawText(ptRoute, "IPAddr", t.szIpAddr, sizeof(t.szIpAddr));
                                  ApiGetRawText(ptRoute, "SubNetMask", t.szSubNetMask, sizeof(t.szSubNetMask));
                                  ApiGetRawText(ptRoute, "Gateway", t.szGateway, sizeof(t.szGateway));
                                  // The results of the three text reads are ignored, so a route
                                  // lacking one of its addresses does not make the list fail.
                                  return true;
                              });
    });
}

// Writes the routes of the record in array order. The capacity is the recorder's own figure and is
// not sent back.
int BuildXmlSetStaticRouteList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetStaticRouteList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Clamps the count to the array before it is used: -1 becomes 0, and anything above
    // NET_MAX_STATIC_ROUTE_NUM becomes that maximum. The list element and the loop both take this
    // value, so they agree and the loop stays inside atStaticRoute.
    const s32 nNum = ptList->nNum < 0 ? 0 : ptList->nNum > NET_MAX_STATIC_ROUTE_NUM ? NET_MAX_STATIC_ROUTE_NUM : ptList->nNum;
    return ApiBuild(kOpSetStaticRouteList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoutes = r.List(r.Root(), "StaticRouteList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            const TNetStaticRoute &t = ptList->atStaticRoute[i];
            TXmlNode *ptRoute = r.Group(ptRoutes, "StaticRoute");
            r.Raw(ptRoute, "IPAddr", t.szIpAddr, sizeof(t.szIpAddr));
            r.Raw(ptRoute, "SubNetMask", t.szSubNetMask, sizeof(t.szSubNetMask));
            r.Raw(ptRoute, "Gateway", t.szGateway, sizeof(t.szGateway));
        }
        return true;
    });
}

// Only TTL is required here; address and port are read without checking the result.
int ParseXmlGetMulticastCfg(char *pszAnswer, TNetMulticastCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetMulticastCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "MultAddr", ptCfg->szMultAddr, sizeof(ptCfg->szMultAddr));
        XmlGetU16(ptRoot, "StartPort", &ptCfg->wStartPort);
        // The element itself is needed, not just its number, because the permitted range sits in
        // its "min" and "max" attributes.
        const TXmlNode *ptTtl = ApiChild(ptRoot, "TTL");
        if (ptTtl == nullptr) {
            return false;
        }
        XmlGetInt(ptRoot, "TTL", &ptCfg->nTTL);
        ApiAttrInt(ptTtl, "min", &ptCfg->nTTLMin);
        ApiAttrInt(ptTtl, "max", &ptCfg->nTTLMax);
        return true;
    });
}

// Sends the address, the port and the TTL. The TTL range from the get answer is not part of the
// request, and nTTL is written without being compared with it.
int BuildXmlSetMulticastCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetMulticastCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetMulticastCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "MultAddr", ptCfg->szMultAddr, sizeof(ptCfg->szMultAddr));
        r.U32(r.Root(), "StartPort", ptCfg->wStartPort);
        r.Int(r.Root(), "TTL", ptCfg->nTTL);
        // A fixed word, not taken from the record, so callers cannot choose another sending mode
        // through this function.
        r.Raw(r.Root(), "SndMode", "passive");
        return true;
    });
}

// Enable and NetAdapterID are optional, while Username and Password decide the result. The
// password is read only after the user name has succeeded.
int ParseXmlGetPPPoe(char *pszAnswer, TNetPppoeCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    // Clearing first gives absent elements a zero value and leaves the password empty when its
    // text is too short to decode.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetPPPoeResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        XmlGetInt(ptRoot, "NetAdapterID", &ptCfg->nNetAdapterID);
        return ApiGetTextCut(ptRoot, "Username", ptCfg->szUsername, sizeof(ptCfg->szUsername), CHARCONV_FAIL_KEEP) &&
               GetPppoePassword(ptRoot, ptCfg->szPassword, sizeof(ptCfg->szPassword));
    });
}

int BuildXmlSetPPPoe(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPppoeCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetPppoe, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Int(r.Root(), "NetAdapterID", ptCfg->nNetAdapterID);
        r.Text(r.Root(), "Username", ptCfg->szUsername, sizeof(ptCfg->szUsername));
        // The length is limited to the field, so a password that occupies it completely without a
        // terminator is still encoded in full.
        const size_t nPwd = FieldLen(ptCfg->szPassword, sizeof(ptCfg->szPassword));
        // An empty password leaves the element out altogether instead of sending an empty one.
        if (nPwd > 0) {
            r.Base64(r.Root(), "Password", ptCfg->szPassword, nPwd);
        }
        return true;
    });
}

// The status word is required and decides whether the address is looked at. In any state other
// than link-up szIp stays empty from the clearing, even if the answer contains an IP element.
int ParseXmlGetPPPoEStatus(char *pszAnswer, TNetPppoeStatus *ptStatus)
{
    if (pszAnswer == nullptr || ptStatus == nullptr) {
        return 0;
    }
    memset(ptStatus, 0, sizeof(*ptStatus));
    return ApiParse(pszAnswer, "GetPPPoEStatusResp", [&](const TXmlNode *ptRoot) {
        if (!ApiGetWord(ptRoot, "Status", kPppoeStatusWords, &ptStatus->eStatus)) {
            return false;
        }
        // The address is the dialled one only while the link is up.
        if (ptStatus->eStatus == PPPOESTATUS_LINKUP) {
            ApiGetRawText(ptRoot, "IP", ptStatus->szIp, sizeof(ptStatus->szIp));
        }
        return true;
    });
}

// Reads the single word that tells which kind of mapping is in use; the call succeeds only if that
// word can be read. The parameters of the mapping come from ParseXmlGetPortMapParam.
int ParseXmlGetPortMapMode(char *pszAnswer, u32 *peMode)
{
    if (pszAnswer == nullptr || peMode == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetPortMapModeResp", [&](const TXmlNode *ptRoot) {
        return ApiGetWord(ptRoot, "Mode", kPortMapModeWords, peMode);
    });
}

// One parser for two answers that share most of their layout. bUpnp selects the expected root and
// adds Mode, Alias and the per-entry State; for a manual mapping those fields stay zero. It must
// match the operation that produced the answer, otherwise the wrong root is looked for.
int ParseXmlGetPortMapParam(char *pszAnswer, TNetPortMapCfg *ptCfg, bool bUpnp)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, bUpnp ? "GetUPnPResp" : "GetManualPortMapParamResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetRawText(ptRoot, "ExIp", ptCfg->szExIp, sizeof(ptCfg->szExIp));
        if (bUpnp) {
            const TXmlNode *ptMode = ApiChild(ptRoot, "Mode");
            if (ptMode == nullptr) {
                return false;
            }
            // Any text other than exactly "Auto" is taken as manual, so an unfamiliar mode word
            // does not fail the call. Only a missing Mode element does.
            ptCfg->eMode = strcmp(ptMode->value(), "Auto") == 0 ? UPNPMODE_AUTO : UPNPMODE_MANUAL;
            if (!ApiGetTextCut(ptRoot, "Alias", ptCfg->szAlias, sizeof(ptCfg->szAlias), CHARCONV_FAIL_KEEP)) {
                return false;
            }
        }
        const TXmlNode *ptMaps = ApiChild(ptRoot, "MapTypeList");
        if (ptMaps == nullptr) {
            return false;
        }
        s32 nAnnounced = 0;
        ApiAttrInt(ptMaps, "num", &nAnnounced);
        // The announced number is bounded by NET_MAX_PORTMAP_NUM, the limit that the builder also
        // applies to atMap.
        return AnaReadCounted(ApiFirstChild(ptMaps), nAnnounced, NET_MAX_PORTMAP_NUM, &ptCfg->nMapNum,
                              [&](const TXmlNode *ptMap, u32 i) {
                                  TNetPortMapItem &t = ptCfg->atMap[i];
                                  // The type tells which service the ports belong to, so an entry
                                  // whose type cannot be read is reported as failed. The ports
                                  // after it are optional.
                                  if (!ApiGetWord(ptMap, "MapType", kMapTypeWords, &t.eMapType)) {
                                      return false;
                                  }
                                  XmlGetU16(ptMap, "LocalPort", &t.wLocalPort);
                                  XmlGetU16(ptMap, "ExPort", &t.wExPort);
                                  if (bUpnp) {
                                      ApiGetFlag(ptMap, "State", &t.bState);
                                  }
                                  return true;
                              });
    });
}

// Counterpart of ParseXmlGetPortMapParam, with bUpnp choosing the operation as well as the extra
// elements. LocalPort and State are read from the recorder but not written back; an entry is sent
// as its type and external port.
int BuildXmlSetPortMapParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPortMapCfg *ptCfg, bool bUpnp)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // Same clamping as for the routes: a negative count sends an empty list, and a count that is
    // too large is cut to the size of atMap.
    const s32 nNum = ptCfg->nMapNum < 0 ? 0 : ptCfg->nMapNum > NET_MAX_PORTMAP_NUM ? NET_MAX_PORTMAP_NUM : ptCfg->nMapNum;
    return ApiBuild(bUpnp ? kOpSetUpnp : kOpSetManualPortMap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        if (bUpnp) {
            r.Word(r.Root(), "Mode", kUpnpModeWords, ptCfg->eMode);
            r.Text(r.Root(), "Alias", ptCfg->szAlias, sizeof(ptCfg->szAlias));
        }
        r.Raw(r.Root(), "ExIp", ptCfg->szExIp, sizeof(ptCfg->szExIp));
        TXmlNode *ptMaps = r.List(r.Root(), "MapTypeList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            TXmlNode *ptMap = r.Group(ptMaps, "Map");
            r.Word(ptMap, "MapType", kMapTypeWords, ptCfg->atMap[i].eMapType);
            r.U32(ptMap, "ExPort", ptCfg->atMap[i].wExPort);
        }
        return true;
    });
}

// Reads the account, the server and the type with its offer. User name, domain name, server
// address, DDNSType and its "opt" attribute are required; the other elements may be absent and
// then keep the zero from the clearing.
int ParseXmlGetDDNS(char *pszAnswer, TNetDdnsCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDDNSResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        // User name, password and domain name are read with one byte less than the field holds, so
        // the last byte keeps the zero set by memset.
        if (!ApiGetTextCut(ptRoot, "Username", ptCfg->szUsername, sizeof(ptCfg->szUsername) - 1, CHARCONV_FAIL_KEEP)) {
            return false;
        }
        // Taken as the recorder gives it: the recorder's own form, not decoded.
        ApiGetRawText(ptRoot, "Password", ptCfg->szPassword, sizeof(ptCfg->szPassword) - 1);
        if (!ApiGetTextCut(ptRoot, "DomainName", ptCfg->szDomainName, sizeof(ptCfg->szDomainName) - 1,
                           CHARCONV_FAIL_KEEP)) {
            return false;
        }
        XmlGetInt(ptRoot, "Port", &ptCfg->nPort);
        if (!ApiGetTextCut(ptRoot, "SrvAddr", ptCfg->szSrvAddr, sizeof(ptCfg->szSrvAddr), CHARCONV_FAIL_KEEP)) {
            return false;
        }
        ApiGetRawText(ptRoot, "DevMac", ptCfg->szDevMac, sizeof(ptCfg->szDevMac));
        const TXmlNode *ptType = ApiChild(ptRoot, "DDNSType");
        if (ptType == nullptr) {
            return false;
        }
        // The outcome of this lookup is not examined, so an answer with an unfamiliar current type
        // can still succeed and deliver the list of offered types.
        kDdnsTypeWords.Code(ptType->value(), &ptCfg->eDdnsType);
        const char *pszOpt = ApiAttr(ptType, "opt");
        if (pszOpt == nullptr) {
            return false;
        }
        // "opt" lists the types the recorder offers; OfferMask turns the list into a mask, which
        // is kept apart from the current type in eDdnsType.
        ptCfg->dwSupportType = kDdnsTypeWords.OfferMask(pszOpt);
        return true;
    });
}

// The type chosen in the record decides which elements are sent. For example, DDNSTYPE_OARY sends
// only the account and the type, DDNSTYPE_NOIP adds DomainName, DDNSTYPE_CAMTRONICS adds
// DomainName and SrvAddr, and DDNSTYPE_EASYDNS adds DomainName, Port and SrvAddr. A new type gets
// DomainName unless it is excluded here.
int BuildXmlSetDDNS(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDdnsCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    const u32 eType = ptCfg->eDdnsType;
    return ApiBuild(kOpSetDdns, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Text(r.Root(), "Username", ptCfg->szUsername, sizeof(ptCfg->szUsername));
        // The last byte of the field is left out of the search, in line with the parser, which
        // does not fill it either.
        const size_t nPwd = FieldLen(ptCfg->szPassword, sizeof(ptCfg->szPassword) - 1);
        if (nPwd > 0) {
            r.Base64(r.Root(), "Password", ptCfg->szPassword, nPwd);
        }
        r.Word(r.Root(), "DDNSType", kDdnsTypeWords, eType);
        // What each provider needs besides the account.
        if (eType != DDNSTYPE_OARY) {
            r.Text(r.Root(), "DomainName", ptCfg->szDomainName, sizeof(ptCfg->szDomainName));
        }
        if (eType == DDNSTYPE_EASYDNS) {
            r.Int(r.Root(), "Port", ptCfg->nPort);
        }
        if (eType == DDNSTYPE_EASYDNS || eType == DDNSTYPE_CAMTRONICS) {
            r.Text(r.Root(), "SrvAddr", ptCfg->szSrvAddr, sizeof(ptCfg->szSrvAddr));
        }
        return true;
    });
}

// Succeeds whenever the callback is reached: a missing StatusMsg is no error and leaves an empty
// string, so callers should be ready for an empty message.
int ParseXmlGetDDNSStatus(char *pszAnswer, TNetDdnsState *ptState)
{
    if (pszAnswer == nullptr || ptState == nullptr) {
        return 0;
    }
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "GetDDNSStatusResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "StatusMsg", ptState->szStatusMsg, sizeof(ptState->szStatusMsg));
        return true;
    });
}
