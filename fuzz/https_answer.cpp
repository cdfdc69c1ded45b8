// The recorder's answers of the HTTPS service and certificate calls. Each record sits alone on the heap, so the
// address checker sees a parser that writes past it; every text must stay terminated within its field.
#include <memory>

#include "api/network/httpsxml.h"
#include "fuzztext.h"

namespace {

void CheckSubject(const TNetHttpsCrtInfo &t)
{
    FuzzCheckTerminated(t.szCountryName, sizeof(t.szCountryName));
    FuzzCheckTerminated(t.szProvinceName, sizeof(t.szProvinceName));
    FuzzCheckTerminated(t.szLocalityName, sizeof(t.szLocalityName));
    FuzzCheckTerminated(t.szOrgName, sizeof(t.szOrgName));
    FuzzCheckTerminated(t.szUnitName, sizeof(t.szUnitName));
    FuzzCheckTerminated(t.szCommonName, sizeof(t.szCommonName));
    FuzzCheckTerminated(t.szEmailAddress, sizeof(t.szEmailAddress));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetHttpsCrtDetails> pDetails;
    const TNetHttpsCrtDetails &t = *FuzzParseKept(pby, n, ParseXmlGetHttpsCrtDetails, &pDetails, false);
    CheckSubject(t.tIssuerInfo);
    CheckSubject(t.tIssueToInfo);
    FuzzCheckTerminated(t.szValidityFrom, sizeof(t.szValidityFrom));
    FuzzCheckTerminated(t.szValidityTo, sizeof(t.szValidityTo));
    FuzzParseAlone(pby, n, ParseXmlGetHttpsCfg);
    FuzzParseAlone(pby, n, ParseXmlGetHttpsConCfg);
    return 0;
}
