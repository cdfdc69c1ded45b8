// The recorder's platform-access answers: Trel, the GB28181 application and
// client, ONVIF and the registration states. Each record sits alone on the
// heap, so the address checker sees a parser that writes past it.
#include <memory>

#include "api/network/platformxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetTrelAppCfg);
    FuzzParseAlone(pby, n, ParseXmlGetTrelAppRegStatus);
    FuzzParseAlone(pby, n, ParseXmlGetGb28181AppRegStatus);
    FuzzParseAlone(pby, n, ParseXmlGetOnvifAppCfg);
    FuzzParseAlone(pby, n, ParseXmlGetGb28181CltCfg);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetGb28181Cfg> pCfg(new TNetGb28181Cfg());
    if (ParseXmlGetGb28181AppCfg(vText.data(), pCfg.get())) {
        FuzzCheckTerminated(pCfg->szOwner, sizeof(pCfg->szOwner));
        FuzzCheckTerminated(pCfg->szExtendCfg, sizeof(pCfg->szExtendCfg));
        FuzzCheckTerminated(pCfg->szPassword, sizeof(pCfg->szPassword));
    }
    return 0;
}
