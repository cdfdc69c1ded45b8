// The recorder's answers of the network calls: working mode, the ports, the bonded port, the extra
// address, the service ports, the Bluetooth settings, scan and paired lists, routes, multicast, PPPoE, port
// mapping, DDNS, and the diagnostics (interfaces, capture, ping, bandwidth). Each record sits alone
// on the heap, so the address checker sees a parser that writes past it; texts must stay terminated
// within their fields and counts within their arrays.
#include <stdlib.h>

#include <memory>
#include <vector>

#include "api/network/netxml.h"
#include "fuzztext.h"

namespace {

// Applied to each port in the TCP/IP answer and to the bonded port, which share this record type.
// A text passes when a zero byte lies anywhere within its field, so an empty text is fine and a
// field filled to its last byte aborts. The search is bounded by sizeof, so the check itself does
// not run into the next field.
void CheckPort(const TNetEthIfInfo &t)
{
    FuzzCheckTerminated(t.szName, sizeof(t.szName));
    FuzzCheckTerminated(t.szMac, sizeof(t.szMac));
    FuzzCheckTerminated(t.szV6IpAddr, sizeof(t.szV6IpAddr));
    FuzzCheckTerminated(t.szV6Gateway, sizeof(t.szV6Gateway));
    FuzzCheckTerminated(t.szV6FirstDns, sizeof(t.szV6FirstDns));
    FuzzCheckTerminated(t.szV6SecondDns, sizeof(t.szV6SecondDns));
}

// Both ends are tested because the counts are signed. A full array is allowed: with nMax 4, counts
// 0 to 4 pass, while -1 and 5 abort.
void CheckCount(s32 nNum, s32 nMax)
{
    if (nNum < 0 || nNum > nMax) {
        abort();
    }
}

// A template because the paired and scanned lists are separate types that share the member names
// nNum and atDev; both are held to the same device limit.
template <class TList>
void CheckDevs(const TList &t)
{
    if (t.nNum < 0 || t.nNum > NET_MAX_BLUETOOTH_DEV_NUM) {
        abort();
    }
    // Walks the whole array, not just the first nNum entries, so a text left unterminated beyond
    // the reported count is caught too.
    for (const auto &tDev : t.atDev) {
        FuzzCheckTerminated(tDev.szName, sizeof(tDev.szName));
        FuzzCheckTerminated(tDev.szAddress, sizeof(tDev.szAddress));
    }
}

}  // namespace

// Every parser gets the same input, whatever answer it was meant for, and each works on a fresh
// copy since parsing may alter the text. The owners declared at this level keep their records
// alive until the return, but the text copy is gone once FuzzParseKept returns, so the checks read
// only what the parser stored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetEthMode> pMode;
    // The result is dropped: this record has no text or count to check here, so the call only
    // exercises the parser's memory accesses.
    FuzzParseKept(pby, n, ParseXmlGetNetWorkMode, &pMode, true);
    std::unique_ptr<TNetEthInfo> pInfo;
    // With false the record comes back even when the parser refused the answer, so a half-filled
    // record must keep the same rules. The pointer is then never null, and the condition merely
    // scopes pt.
    if (const TNetEthInfo *pt = FuzzParseKept(pby, n, ParseXmlGetTcpIp, &pInfo, false)) {
        if (pt->byNum > NET_MAX_ETH_NUM) {
            abort();
        }
        for (const TNetEthIfInfo &t : pt->atNetIf) {
            CheckPort(t);
        }
    }
    std::unique_ptr<TNetEthIfInfo> pBond;
    // Dereferenced without a null test, which holds only while the last argument is false; with
    // true, a refused answer would give null.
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
    std::unique_ptr<TNetStaticRouteList> pRoutes;
    if (const TNetStaticRouteList *pt = FuzzParseKept(pby, n, ParseXmlGetStaticRouteList, &pRoutes, false)) {
        CheckCount(pt->nNum, NET_MAX_STATIC_ROUTE_NUM);
        for (const TNetStaticRoute &t : pt->atStaticRoute) {
            FuzzCheckTerminated(t.szIpAddr, sizeof(t.szIpAddr));
            FuzzCheckTerminated(t.szSubNetMask, sizeof(t.szSubNetMask));
            FuzzCheckTerminated(t.szGateway, sizeof(t.szGateway));
        }
    }
    std::unique_ptr<TNetMulticastCfg> pMulticast;
    if (const TNetMulticastCfg *pt = FuzzParseKept(pby, n, ParseXmlGetMulticastCfg, &pMulticast, false)) {
        FuzzCheckTerminated(pt->szMultAddr, sizeof(pt->szMultAddr));
    }
    std::unique_ptr<TNetPppoeCfg> pPppoe;
    if (const TNetPppoeCfg *pt = FuzzParseKept(pby, n, ParseXmlGetPPPoe, &pPppoe, false)) {
        FuzzCheckTerminated(pt->szUsername, sizeof(pt->szUsername));
        FuzzCheckTerminated(pt->szPassword, sizeof(pt->szPassword));
    }
    std::unique_ptr<TNetPppoeStatus> pStatus;
    if (const TNetPppoeStatus *pt = FuzzParseKept(pby, n, ParseXmlGetPPPoEStatus, &pStatus, false)) {
        FuzzCheckTerminated(pt->szIp, sizeof(pt->szIp));
    }
    std::unique_ptr<u32> pMapMode;
    FuzzParseKept(pby, n, ParseXmlGetPortMapMode, &pMapMode, true);
    // This parser takes a third argument, which FuzzParseKept cannot pass, so its steps are
    // written out here. Text and record are made anew in each round, so the second mode sees
    // neither text altered nor values left by the first.
    for (const bool bUpnp : {true, false}) {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetPortMapCfg> pMap(new TNetPortMapCfg());
        ParseXmlGetPortMapParam(vText.data(), pMap.get(), bUpnp);
        CheckCount(pMap->nMapNum, NET_MAX_PORTMAP_NUM);
        FuzzCheckTerminated(pMap->szAlias, sizeof(pMap->szAlias));
        FuzzCheckTerminated(pMap->szExIp, sizeof(pMap->szExIp));
    }
    std::unique_ptr<TNetDdnsCfg> pDdns;
    if (const TNetDdnsCfg *pt = FuzzParseKept(pby, n, ParseXmlGetDDNS, &pDdns, false)) {
        FuzzCheckTerminated(pt->szUsername, sizeof(pt->szUsername));
        FuzzCheckTerminated(pt->szPassword, sizeof(pt->szPassword));
        FuzzCheckTerminated(pt->szDomainName, sizeof(pt->szDomainName));
        FuzzCheckTerminated(pt->szSrvAddr, sizeof(pt->szSrvAddr));
        FuzzCheckTerminated(pt->szDevMac, sizeof(pt->szDevMac));
    }
    std::unique_ptr<TNetDdnsState> pDdnsState;
    if (const TNetDdnsState *pt = FuzzParseKept(pby, n, ParseXmlGetDDNSStatus, &pDdnsState, false)) {
        FuzzCheckTerminated(pt->szStatusMsg, sizeof(pt->szStatusMsg));
    }
    std::unique_ptr<TNetInterFaceList> pFaces;
    if (const TNetInterFaceList *pt = FuzzParseKept(pby, n, ParseXmlGetAllInterFaceParam, &pFaces, false)) {
        CheckCount(pt->nNum, NET_MAX_INTERFACE_NUM);
        for (const TNetInterFaceItem &t : pt->atInterFace) {
            FuzzCheckTerminated(t.szAlias, sizeof(t.szAlias));
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
        }
    }
    std::unique_ptr<TNetCaptureFile> pFile;
    if (const TNetCaptureFile *pt = FuzzParseKept(pby, n, ParseXmlCaptureStop, &pFile, false)) {
        FuzzCheckTerminated(pt->szFileName, sizeof(pt->szFileName));
    }
    std::unique_ptr<TNetCaptureState> pCapture;
    if (const TNetCaptureState *pt = FuzzParseKept(pby, n, ParseXmlCaptureState, &pCapture, false)) {
        CheckCount(pt->nInterFaceNum, NET_MAX_INTERFACE_NUM);
        // The limit here is the byte size of the ID text itself, cast to match the signed count: a
        // 32-byte field would allow 0 to 32.
        CheckCount(pt->nNetAdapterNum, static_cast<s32>(sizeof(pt->szNetAdapterIDs)));
        FuzzCheckTerminated(pt->szNetAdapterIDs, sizeof(pt->szNetAdapterIDs));
        FuzzCheckTerminated(pt->szFilePath, sizeof(pt->szFilePath));
        FuzzCheckTerminated(pt->szIp, sizeof(pt->szIp));
        FuzzCheckTerminated(pt->szPort, sizeof(pt->szPort));
    }
    std::unique_ptr<s32> pTaskId;
    FuzzParseKept(pby, n, ParseXmlPingStart, &pTaskId, true);
    std::unique_ptr<TNetPingResult> pPing;
    CheckCount(FuzzParseKept(pby, n, ParseXmlPingResult, &pPing, false)->nResultNum, NET_MAX_PING_RESULT_NUM);
    std::unique_ptr<TNetBandInfo> pBand;
    CheckCount(FuzzParseKept(pby, n, ParseXmlGetNetBandInfo, &pBand, false)->nNum, NET_MAX_NETBAND_NUM);
    // Reached only when every check held, since a failed one aborts the process, which is how the
    // fuzzer learns of it.
    return 0;
}
