// The recorder's answers of the further platform accesses: public security, COI, Pigeon, Pdns and the
// cloud with its Base64 pictures. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it.
#include <memory>

#include "api/network/accessxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetPubSecAppRegStatus);
    FuzzParseAlone(pby, n, ParseXmlGetCoiAppStatus);
    FuzzParseAlone(pby, n, ParseXmlGetPigeonAppStatus);
    FuzzParseAlone(pby, n, ParseXmlGetPdnsAppStatus);
    FuzzParseAlone(pby, n, ParseXmlGetCloudStatus);
    FuzzParseAlone(pby, n, ParseXmlGetPubSecCltCfg);
    FuzzParseAlone(pby, n, ParseXmlGetCoiAppCfg);
    FuzzParseAlone(pby, n, ParseXmlGetPigeonAppCfg);
    FuzzParseAlone(pby, n, ParseXmlGetPdnsAppCfg);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetPubSecCfg> pPubSec(new TNetPubSecCfg());
    if (ParseXmlGetPubSecAppCfg(vText.data(), pPubSec.get())) {
        FuzzCheckTerminated(pPubSec->szPassword, sizeof(pPubSec->szPassword));
        FuzzCheckTerminated(pPubSec->szUserName, sizeof(pPubSec->szUserName));
    }
    vText = FuzzText(pby, n);
    std::unique_ptr<TNetCloudCfg> pCloud(new TNetCloudCfg());
    if (ParseXmlGetCloudCfg(vText.data(), pCloud.get()) &&
        (pCloud->nBmpNum < 0 || pCloud->nBmpNum > NET_CLOUD_MAX_BMP_NUM)) {
        __builtin_trap();
    }
    return 0;
}
