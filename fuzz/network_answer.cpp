// The recorder's answers of the network calls: working mode, the ports, the bonded port, the extra
// address, the service ports, and the Bluetooth settings, scan and paired lists. Each record sits alone
// on the heap, so the address checker sees a parser that writes past it; texts must stay terminated
// within their fields and counts within their arrays.
#include <stdlib.h>

#include <memory>

#include "api/network/netxml.h"
#include "fuzztext.h"

namespace {

void CheckPort(const TNetEthIfInfo &t)
{
    FuzzCheckTerminated(t.szName, sizeof(t.szName));
    FuzzCheckTerminated(t.szMac, sizeof(t.szMac));
    FuzzCheckTerminated(t.szV6IpAddr, sizeof(t.szV6IpAddr));
    FuzzCheckTerminated(t.szV6Gateway, sizeof(t.szV6Gateway));
    FuzzCheckTerminated(t.szV6FirstDns, sizeof(t.szV6FirstDns));
    FuzzCheckTerminated(t.szV6SecondDns, sizeof(t.szV6SecondDns));
}

template <class TList>
void CheckDevs(const TList &t)
{
    if (t.nNum < 0 || t.nNum > NET_MAX_BLUETOOTH_DEV_NUM) {
        abort();
    }
    for (const auto &tDev : t.atDev) {
        FuzzCheckTerminated(tDev.szName, sizeof(tDev.szName));
        FuzzCheckTerminated(tDev.szAddress, sizeof(tDev.szAddress));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetEthMode> pMode;
    FuzzParseKept(pby, n, ParseXmlGetNetWorkMode, &pMode, true);
    std::unique_ptr<TNetEthInfo> pInfo;
    if (const TNetEthInfo *pt = FuzzParseKept(pby, n, ParseXmlGetTcpIp, &pInfo, false)) {
        if (pt->byNum > NET_MAX_ETH_NUM) {
            abort();
        }
        for (const TNetEthIfInfo &t : pt->atNetIf) {
            CheckPort(t);
        }
    }
    std::unique_ptr<TNetEthIfInfo> pBond;
    CheckPort(*FuzzParseKept(pby, n, ParseXmlGetBondParam, &pBond, false));
    std::unique_ptr<TNetIpExpandInfo> pExt;
    if (const TNetIpExpandInfo *pt = FuzzParseKept(pby, n, ParseXmlGetExtIpList, &pExt, false)) {
        FuzzCheckTerminated(pt->szIpAddr, sizeof(pt->szIpAddr));
        FuzzCheckTerminated(pt->szSubNetMask, sizeof(pt->szSubNetMask));
    }
    std::unique_ptr<TNetServerPort> pPort;
    FuzzParseKept(pby, n, ParseXmlGetProtoPort, &pPort, true);
    std::unique_ptr<TNetBlueToothCfg> pCfg;
    if (const TNetBlueToothCfg *pt = FuzzParseKept(pby, n, ParseXmlGetBlueToothCfg, &pCfg, false)) {
        FuzzCheckTerminated(pt->szDevName, sizeof(pt->szDevName));
    }
    std::unique_ptr<TNetBlueToothPairedList> pPaired;
    CheckDevs(*FuzzParseKept(pby, n, ParseXmlGetBlueToothPairedList, &pPaired, false));
    std::unique_ptr<TNetBlueToothScanList> pScan;
    CheckDevs(*FuzzParseKept(pby, n, ParseXmlGetBlueToothScanList, &pScan, false));
    return 0;
}
