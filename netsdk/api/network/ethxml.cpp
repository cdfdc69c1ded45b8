// The recorder's Ethernet settings: working mode, the ports, the bonded port, the extra address and the
// service ports.
#include <string.h>

#include <string>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netxml.h"
#include "camera/ipctext.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"

// Converts the recorder's Ethernet settings between records and XML. One pair of helpers, AddPort
// and ReadPort, handles the port element for both the port list and the bonded port; they delegate
// the address parts to AddV4, AddV6, ReadV4 and ReadV6, and a bool tells them whether the element
// is a list entry. Word tables translate modes, speeds and link states, so request and answer use
// the same spelling. The service ports are driven by a table of names and member pointers that the
// reader and the writer both walk.
const TApiOp kOpGetNetWorkMode = {"/nvrcgi/network/GetNetWorkMode", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetNetWorkMode = {"/nvrcgi/network/SetNetWorkMode", "SetNetWorkModeReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetTcpIp = {"/nvrcgi/network/GetTcpIp", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetTcpIp = {"/nvrcgi/network/SetTcpIp", "SetTcpIpReq", MEMTYPE_4K, nullptr};
// The one query here with a request name: BuildXmlGetBondParam has to say for which mode the
// bonded port is wanted.
const TApiOp kOpGetBondParam = {"/nvrcgi/network/GetBondParam", "GetBondParamReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetBondParam = {"/nvrcgi/network/SetBondParam", "SetBondParamReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetExtIpList = {"/nvrcgi/network/GetExtIpList", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetExtIpList = {"/nvrcgi/network/SetExtIpList", "SetExtIpListReq", MEMTYPE_1K,
                                "[BuildXml::rapidxml::print] /nvrcgi/network/SetExtIpList\n"};
const TApiOp kOpGetProtoPort = {"/nvrcgi/network/GetProtoPort", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetProtoPort = {"/nvrcgi/network/SetProtoPort", "SetProtoPortReq", MEMTYPE_1K, nullptr};

namespace {
// The same words serve the Mode element, its "opt" attribute and the NetWorkMode of the bonded
// port's requests, so changing one affects all three.
const TApiWord kEthModeTable[] = {
    {ETHMODE_MULTIADDR, "multiaddr"},
    {ETHMODE_FAULTTOL, "faulttol"},
    {ETHMODE_LOADBAL, "loadbal"},
};
const TApiWord kEthSpeedTable[] = {
    {ETHSPEED_AUTO, "auto"},
    {ETHSPEED_10M, "10M"},
    {ETHSPEED_100M, "100M"},
    {ETHSPEED_1000M, "1000M"},
};
const TApiWord kLinkStateTable[] = {
    {LINKSTATE_LINK, "link"},
    {LINKSTATE_UNLINK, "unlink"},
    {LINKSTATE_UNKNOWN, "unknown"},
};
const TApiWord kV6ModeTable[] = {
    {V6ADDRMODE_AUTO, "auto"},
    {V6ADDRMODE_MANUAL, "manual"},
    {V6ADDRMODE_ROUTE, "route"},
};
}  // namespace

// These stand outside the unnamed namespace so that other sources can use them. A const object at
// this level is local to its source unless an extern declaration has been seen first.
const CApiWords kEthModeWords(kEthModeTable);
const CApiWords kEthSpeedWords(kEthSpeedTable);
const CApiWords kLinkStateWords(kLinkStateTable);
const CApiWords kV6ModeWords(kV6ModeTable);

namespace {

// Addresses in the records are in network byte order; the wire has their dotted text.
TXmlNode *AddIpv4(CApiReq &r, TXmlNode *ptParent, const char *pszName, u32 dwAddr)
{
    // The string from Ipv4ToStr is a temporary that ends with this statement, so its pointer must
    // not be kept beyond the call.
    return r.Raw(ptParent, pszName, Ipv4ToStr(dwAddr).c_str());
}

u32 ReadIpv4(const TXmlNode *ptNode)
{
    // Does not check the node, so callers make sure it exists and has a text before they come
    // here.
    return ApiInetAddr(ptNode->value());
}

// An address element that is present with a text; an empty one leaves the field.
void GetIpv4(const TXmlNode *ptParent, const char *pszName, u32 *pdwField)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    if (pt != nullptr && pt->value_size() > 0) {
        *pdwField = ReadIpv4(pt);
    }
}

void AddV4(CApiReq &r, TXmlNode *ptPort, const TNetEthIfInfo &t)
{
    TXmlNode *ptV4 = r.Group(ptPort, "V4");
    // With DHCP the stored address, mask and gateway are not sent, whatever the record holds.
    if (t.bDhcp != 0) {
        r.Raw(ptV4, "AddressType", "dynamic");
    } else {
        r.Raw(ptV4, "AddressType", "static");
        AddIpv4(r, ptV4, "IPAddr", t.dwIpAddr);
        AddIpv4(r, ptV4, "SubnetMask", t.dwSubnetMask);
        AddIpv4(r, ptV4, "DefaultGateway", t.dwGateway);
    }
    r.Flag(ptV4, "AutoDns", t.bAutoDns);
    // DNS is decided apart from DHCP: a port with a dynamic address can still carry fixed DNS
    // servers, and a static one can leave them to the recorder.
    if (t.bAutoDns == 0) {
        AddIpv4(r, ptV4, "FirstDns", t.dwFirstDns);
        AddIpv4(r, ptV4, "SecondDns", t.dwSecondDns);
    }
}

void AddV6(CApiReq &r, TXmlNode *ptPort, const TNetEthIfInfo &t)
{
    TXmlNode *ptV6 = r.Group(ptPort, "V6");
    // Only these two modes go without an address. Every other value, even one outside the table,
    // takes the branch below and is sent as "manual", so the request has a mode word in either
    // case.
    if (t.eV6AddrMode == V6ADDRMODE_AUTO || t.eV6AddrMode == V6ADDRMODE_ROUTE) {
        r.Word(ptV6, "AddrMode", kV6ModeWords, t.eV6AddrMode);
    } else {
        r.Word(ptV6, "AddrMode", kV6ModeWords, V6ADDRMODE_MANUAL);
        r.Raw(ptV6, "IPAddr", t.szV6IpAddr, sizeof(t.szV6IpAddr));
        r.Int(ptV6, "NetworkPrefix", t.nV6NetworkPrefix);
        // The recorder wants a gateway for a manual address: "::" stands for none.
        r.Raw(ptV6, "DefaultGateway", t.szV6Gateway[0] != '\0' ? t.szV6Gateway : "::", sizeof(t.szV6Gateway));
    }
    r.Flag(ptV6, "AutoDns", t.bV6AutoDns);
    // As with V4, the servers go only when automatic DNS is off, and independently of the address
    // mode above.
    if (t.bV6AutoDns == 0) {
        r.Raw(ptV6, "FirstDns", t.szV6FirstDns, sizeof(t.szV6FirstDns));
        r.Raw(ptV6, "SecondDns", t.szV6SecondDns, sizeof(t.szV6SecondDns));
    }
}

// The one port element of the port list and of the bonded port; only list entries carry their id.
void AddPort(CApiReq &r, TXmlNode *ptParent, const TNetEthIfInfo &t, bool bWithId)
{
    TXmlNode *ptPort = r.Group(ptParent, "NetIf");
    if (bWithId) {
        r.Attr(ptPort, "id", t.nId);
    }
    AddV4(r, ptPort, t);
    // A port without V6 support gets no V6 group. ReadPort sets this field from the answer, so a
    // record that was read and sent back keeps to what the port offers.
    if (t.bV6Support != 0) {
        AddV6(r, ptPort, t);
    }
    r.Word(ptPort, "Speed", kEthSpeedWords, t.eSpeed);
    r.Word(ptPort, "ActualSpeed", kEthSpeedWords, t.eActualSpeed);
}

bool ReadV4(const TXmlNode *ptV4, TNetEthIfInfo *pt)
{
    const TXmlNode *ptType = ApiChild(ptV4, "AddressType");
    if (ptType != nullptr) {
        // Only the exact text "dynamic" sets DHCP; another text, "static" included, gives 0.
        // Without the element the field is not changed.
        pt->bDhcp = strcmp(ptType->value(), "dynamic") == 0 ? 1 : 0;
    }
    ApiGetFlag(ptV4, "AutoDns", &pt->bAutoDns);
    const TXmlNode *ptIp = ApiChild(ptV4, "IPAddr");
    // The address is the one required part of V4, also for a dynamic port. The DHCP and DNS flags
    // are already stored when this fails.
    if (ptIp == nullptr || ptIp->value_size() == 0) {
        return false;
    }
    pt->dwIpAddr = ReadIpv4(ptIp);
    // These four are optional: GetIpv4 leaves a field alone when its element is missing or empty,
    // so a dynamic port without a gateway still reads successfully.
    GetIpv4(ptV4, "SubnetMask", &pt->dwSubnetMask);
    GetIpv4(ptV4, "DefaultGateway", &pt->dwGateway);
    GetIpv4(ptV4, "FirstDns", &pt->dwFirstDns);
    GetIpv4(ptV4, "SecondDns", &pt->dwSecondDns);
    return true;
}

bool ReadV6(const TXmlNode *ptV6, TNetEthIfInfo *pt)
{
    // Cleared first, so each early return below leaves a definite value.
    pt->bV6Support = 0;
    const char *pszSupport = ApiAttr(ptV6, "support");
    // A port that does not claim support is no error: the function succeeds with bV6Support at 0
    // and reads nothing more. The comparison is exact, so "1" or "TRUE" counts as no support.
    if (pszSupport == nullptr || strcmp(pszSupport, "true") != 0) {
        return true;
    }
    pt->bV6Support = 1;
    // Once support is claimed, a usable mode is required; the texts and numbers after it are
    // optional, and what their reads return is not checked.
    if (!ApiGetWord(ptV6, "AddrMode", kV6ModeWords, &pt->eV6AddrMode)) {
        return false;
    }
    ApiGetRawText(ptV6, "IPAddr", pt->szV6IpAddr, sizeof(pt->szV6IpAddr));
    XmlGetInt(ptV6, "NetworkPrefix", &pt->nV6NetworkPrefix);
    ApiGetRawText(ptV6, "DefaultGateway", pt->szV6Gateway, sizeof(pt->szV6Gateway));
    ApiGetFlag(ptV6, "AutoDns", &pt->bV6AutoDns);
    ApiGetRawText(ptV6, "FirstDns", pt->szV6FirstDns, sizeof(pt->szV6FirstDns));
    ApiGetRawText(ptV6, "SecondDns", pt->szV6SecondDns, sizeof(pt->szV6SecondDns));
    return true;
}

// A flag the recorder leaves out when it holds: absent reads as 1.
u32 TrueUnlessSaidOtherwise(const char *pszText)
{
    // The conditional applies to the whole || expression. A null pointer and "true" give 1;
    // "false", an empty text or "True" give 0.
    return pszText == nullptr || strcmp(pszText, "true") == 0 ? 1 : 0;
}

// One port element; bListEntry: an entry of the port list, which names its id and duplex.
bool ReadPort(const TXmlNode *ptPort, TNetEthIfInfo *pt, bool bListEntry)
{
    // The fields are stored as they are met, so a port refused further down is left partly filled.
    const char *pszName = ApiAttr(ptPort, "name");
    if (pszName != nullptr) {
        SafeStrncpy(pt->szName, pszName, sizeof(pt->szName));
    }
    pt->bRouterSup = TrueUnlessSaidOtherwise(ApiAttr(ptPort, "routersup"));
    ApiGetWord(ptPort, "Link", kLinkStateWords, &pt->eLinkState);
    const TXmlNode *ptV4 = ApiChild(ptPort, "V4");
    if (ptV4 != nullptr && !ReadV4(ptV4, pt)) {
        return false;
    }
    const TXmlNode *ptV6 = ApiChild(ptPort, "V6");
    // Needed for an answer without a V6 element, where ReadV6 does not run. The bonded port's
    // record is not cleared beforehand, so an old 1 would otherwise survive.
    pt->bV6Support = 0;
    if (ptV6 != nullptr && !ReadV6(ptV6, pt)) {
        return false;
    }
    ApiGetRawText(ptPort, "Mac", pt->szMac, sizeof(pt->szMac));
    // The element carries two things: its "opt" attribute lists the speeds on offer and becomes a
    // mask, and its text is the chosen speed. Without "opt" the mask is not changed.
    const TXmlNode *ptSpeed = ApiChild(ptPort, "Speed");
    if (ptSpeed != nullptr) {
        const char *pszOpt = ApiAttr(ptSpeed, "opt");
        if (pszOpt != nullptr) {
            pt->dwSpeedSupport = kEthSpeedWords.OfferMask(pszOpt);
        }
        kEthSpeedWords.Code(ptSpeed->value(), &pt->eSpeed);
    }
    ApiGetWord(ptPort, "ActualSpeed", kEthSpeedWords, &pt->eActualSpeed);
    const TXmlNode *ptCap = ApiChild(ptPort, "Cap");
    if (ptCap != nullptr) {
        ApiGetFlag(ptCap, "EthReadOnly", &pt->bEthReadOnly);
        ApiGetFlag(ptCap, "DNSReadOnly", &pt->bDnsReadOnly);
        ApiGetFlag(ptCap, "GateWayReadOnly", &pt->bGateWayReadOnly);
    }
    // The bonded port ends here, so nId and bDuplex keep the caller's values in that case.
    if (!bListEntry) {
        return true;
    }
    // A list entry without an id is refused, since AddPort writes nId back to tell the recorder
    // which port is meant.
    if (!ApiAttrInt(ptPort, "id", &pt->nId)) {
        return false;
    }
    const TXmlNode *ptDuplex = ApiChild(ptPort, "Duplex");
    // A missing Duplex is passed on as a null pointer and so reads as 1, by the same rule as
    // "routersup".
    pt->bDuplex = TrueUnlessSaidOtherwise(ptDuplex != nullptr ? ptDuplex->value() : nullptr);
    return true;
}

}  // namespace

// Both the Mode element and its "opt" attribute are required. The default route is optional and
// stays 0 when the answer does not give it.
int ParseXmlGetNetWorkMode(char *pszAnswer, TNetEthMode *ptMode)
{
    if (pszAnswer == nullptr || ptMode == nullptr) {
        return 0;
    }
    memset(ptMode, 0, sizeof(*ptMode));
    return ApiParse(pszAnswer, "GetNetWorkModeResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptWorkMode = ApiChild(ptRoot, "Mode");
        if (ptWorkMode == nullptr) {
            return false;
        }
        kEthModeWords.Code(ptWorkMode->value(), &ptMode->eMode);
        const char *pszOpt = ApiAttr(ptWorkMode, "opt");
        if (pszOpt == nullptr) {
            // The current mode is stored before this check, so eMode may be set although the call
            // returns 0.
            return false;
        }
        ptMode->dwSupportMode = kEthModeWords.OfferMask(pszOpt);
        XmlGetInt(ptRoot, "DefaultRouteEthID", &ptMode->nDefaultRouteEthID);
        return true;
    });
}

int BuildXmlSetNetWorkMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEthMode *ptMode)
{
    if (ptMode == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetNetWorkMode, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // An unknown mode still goes, as an empty request: the recorder judges it.
        r.Word(r.Root(), "Mode", kEthModeWords, ptMode->eMode);
        // The default route port is sent for the multi-address mode only; for the other modes
        // nDefaultRouteEthID is ignored.
        if (ptMode->eMode == ETHMODE_MULTIADDR) {
            r.Int(r.Root(), "DefaultRouteEthID", ptMode->nDefaultRouteEthID);
        }
        return true;
    });
}

int ParseXmlGetTcpIp(char *pszAnswer, TNetEthInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return 0;
    }
    // ReadPort leaves optional fields untouched when they are absent; clearing the whole record
    // here makes them zero for the list.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetTcpIpResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "NetIfList");
        if (ptList == nullptr) {
            return false;
        }
        // The count is the list's first attribute, whatever its name; a list holding no port reports none.
        s32 nAnnounced = 0;
        AnaFirstAttrNum(ptList, &nAnnounced);
        // Reading starts at the first child without asking for its name. The count passed on is
        // limited by NET_MAX_ETH_NUM, and an entry counts as good only when ReadPort accepts it,
        // id included.
        return AnaReadCounted(ApiFirstChild(ptList), nAnnounced, NET_MAX_ETH_NUM, &ptInfo->byNum,
                              [&](const TXmlNode *ptPort, u32 i) { return ReadPort(ptPort, &ptInfo->atNetIf[i], true); });
    });
}

int BuildXmlSetTcpIp(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEthInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Caps the caller's count at the array's limit. The list's announced number and the loop both
    // use the capped value, so they cannot disagree.
    const u32 dwNum = ptInfo->byNum < NET_MAX_ETH_NUM ? ptInfo->byNum : NET_MAX_ETH_NUM;
    return ApiBuild(kOpSetTcpIp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "NetIfList", static_cast<s32>(dwNum));
        for (u32 i = 0; i < dwNum; i++) {
            AddPort(r, ptList, ptInfo->atNetIf[i], true);
        }
        return true;
    });
}

int BuildXmlGetBondParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode)
{
    return ApiBuild(kOpGetBondParam, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "NetWorkMode", kEthModeWords, eMode);
        return true;
    });
}

// The port is the first child of the root, whatever its name, and an answer without one fails. The
// record is not cleared, so optional fields that are missing keep the caller's values.
int ParseXmlGetBondParam(char *pszAnswer, TNetEthIfInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetBondParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPort = ApiFirstChild(ptRoot);
        return ptPort != nullptr && ReadPort(ptPort, ptInfo, false);
    });
}

int BuildXmlSetBondParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode, const TNetEthIfInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetBondParam, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "NetWorkMode", kEthModeWords, eMode);
        // Uses the same port element as the list but without an id, and places it directly below
        // the root, after the mode.
        AddPort(r, r.Root(), *ptInfo, false);
        return true;
    });
}

// Both texts are optional and the record is not cleared, so a caller that needs to notice a
// missing address empties the fields first.
int ParseXmlGetExtIpList(char *pszAnswer, TNetIpExpandInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetExtIpListResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "IPAddr", ptInfo->szIpAddr, sizeof(ptInfo->szIpAddr));
        ApiGetRawText(ptRoot, "SubNetMask", ptInfo->szSubNetMask, sizeof(ptInfo->szSubNetMask));
        return true;
    });
}

int BuildXmlSetExtIpList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIpExpandInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetExtIpList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "IPAddr", ptInfo->szIpAddr, sizeof(ptInfo->szIpAddr));
        r.Raw(r.Root(), "SubNetMask", ptInfo->szSubNetMask, sizeof(ptInfo->szSubNetMask));
        return true;
    });
}

namespace {
// The service ports, in the order the recorder expects them.
struct TPortField {
    const char *pszName;
    // A pointer to a member, applied to a record as ptPort->*t.pwField. It lets one loop handle
    // the fields, so a further port needs just a row in the table and a u16 in the record.
    u16 TNetServerPort::*pwField;
};
// The rows fix the order of the elements in the request; reading looks each one up by name and
// does not depend on it.
const TPortField kPortFields[] = {
    {"HttpPort", &TNetServerPort::wHttpPort},   {"RtspPort", &TNetServerPort::wRtspPort},
    {"NcpPort", &TNetServerPort::wNcpPort},     {"HttpsPort", &TNetServerPort::wHttpsPort},
    {"WebsocketPort", &TNetServerPort::wWebsocketPort},
};
}  // namespace

int ParseXmlGetProtoPort(char *pszAnswer, TNetServerPort *ptPort)
{
    if (pszAnswer == nullptr || ptPort == nullptr) {
        return 0;
    }
    memset(ptPort, 0, sizeof(*ptPort));
    return ApiParse(pszAnswer, "GetProtoPortResp", [&](const TXmlNode *ptRoot) {
        for (const TPortField &t : kPortFields) {
            // Read into a local first, so the record changes only when XmlGetU16 reports success;
            // otherwise the port keeps the 0 from the memset.
            u16 wPort = 0;
            if (XmlGetU16(ptRoot, t.pszName, &wPort)) {
                ptPort->*t.pwField = wPort;
            }
        }
        return true;
    });
}

// Sends the five ports unconditionally, a 0 included. The caller therefore fills the whole record,
// best by reading the current ports first and changing only those that should differ.
int BuildXmlSetProtoPort(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetServerPort *ptPort)
{
    if (ptPort == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetProtoPort, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        for (const TPortField &t : kPortFields) {
            r.U32(r.Root(), t.pszName, ptPort->*t.pwField);
        }
        return true;
    });
}
