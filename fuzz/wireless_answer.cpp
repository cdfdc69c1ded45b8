// The recorder's answers of the Wi-Fi and mobile calls: the access point, the Wi-Fi status, the switch and
// mode, and the mobile state and settings. Each record sits alone on the heap, so the address checker sees
// a parser that writes past it; texts must stay terminated within their fields and counts within their arrays.
#include <stdlib.h>

#include <memory>

#include "api/network/wifixml.h"
#include "fuzztext.h"

namespace {

void CheckRange(s32 nNum, s32 nMax)
{
    if (nNum < 0 || nNum > nMax) {
        abort();
    }
}

void CheckBand(const TNetWifiBandCfg &t)
{
    FuzzCheckTerminated(t.szSSID, sizeof(t.szSSID));
    FuzzCheckTerminated(t.szPassword, sizeof(t.szPassword));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetWifiAPModeCfg> pAp;
    if (const TNetWifiAPModeCfg *pt = FuzzParseKept(pby, n, ParseXmlGetNetWifiAPModeCfg, &pAp, true)) {
        CheckBand(pt->tDualFrequency);
        CheckBand(pt->tFrequency2_4g);
        CheckBand(pt->tFrequency5g);
        FuzzCheckTerminated(pt->szSubnetMask, sizeof(pt->szSubnetMask));
        CheckRange(pt->nSecureCapNum, NET_MAX_WIFI_SECURECAP_NUM);
        if (pt->bMacWhiteFilterSupport) {
            CheckRange(pt->nWhiteNum, NET_MAX_WIFI_WHITE_NUM);
            for (s32 i = 0; i < pt->nWhiteNum; i++) {
                FuzzCheckTerminated(pt->aszWhiteMac[i], sizeof(pt->aszWhiteMac[i]));
            }
        }
    }
    std::unique_ptr<TNetWifiStatus> pStatus;
    if (const TNetWifiStatus *pt = FuzzParseKept(pby, n, ParseXmlGetNetWifiStatus, &pStatus, true)) {
        if (pt->bApStatusSupport) {
            CheckRange(pt->nConDevNum, NET_MAX_WIFI_CONDEV_NUM);
            for (s32 i = 0; i < pt->nConDevNum; i++) {
                FuzzCheckTerminated(pt->atConDev[i].szDevName, sizeof(pt->atConDev[i].szDevName));
            }
        }
    }
    std::unique_ptr<u32> pFlag;
    FuzzParseKept(pby, n, ParseXmlGetNetWifiEnable, &pFlag, false);
    FuzzParseKept(pby, n, ParseXmlGetNetWifiMode, &pFlag, false);
    std::unique_ptr<TNetMobileNetworkStatus> pMobile;
    if (const TNetMobileNetworkStatus *pt = FuzzParseKept(pby, n, ParseXmlGetMobileNetworkStatus, &pMobile, false)) {
        FuzzCheckTerminated(pt->szIpAddr, sizeof(pt->szIpAddr));
        FuzzCheckTerminated(pt->szDnsAddr, sizeof(pt->szDnsAddr));
        FuzzCheckTerminated(pt->szIMEI, sizeof(pt->szIMEI));
    }
    std::unique_ptr<TNetMobileNetworkCfg> pCfg;
    FuzzParseKept(pby, n, ParseXmlGetMobileNetworkCfg, &pCfg, false);
    return 0;
}
