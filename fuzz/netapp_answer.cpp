// The recorder's answers of the position fix and the SNMP calls. The record sits alone on the heap, so the address checker
// sees a parser that writes past it; every text must stay terminated within its field.
#include <memory>

#include "api/network/netappxml.h"
#include "fuzztext.h"

namespace {

void CheckUser(const TNetSnmpV3User &t)
{
    FuzzCheckTerminated(t.szUserName, sizeof(t.szUserName));
    FuzzCheckTerminated(t.szAuthentPass, sizeof(t.szAuthentPass));
    FuzzCheckTerminated(t.szPrivateKeyPass, sizeof(t.szPrivateKeyPass));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetSnmpCfg> pSnmp;
    const TNetSnmpCfg &t = *FuzzParseKept(pby, n, ParseXmlGetSnmpParam, &pSnmp, false);
    FuzzCheckTerminated(t.szReadUnionName, sizeof(t.szReadUnionName));
    FuzzCheckTerminated(t.szWriteUnionName, sizeof(t.szWriteUnionName));
    FuzzCheckTerminated(t.szTrapAddr, sizeof(t.szTrapAddr));
    FuzzCheckTerminated(t.szTrapName, sizeof(t.szTrapName));
    FuzzCheckTerminated(t.szPuId, sizeof(t.szPuId));
    CheckUser(t.tReadParam);
    CheckUser(t.tWriteParam);
    std::unique_ptr<TNetGpsInfo> pGps;
    FuzzCheckTerminated(FuzzParseKept(pby, n, ParseXmlGetGpsInfo, &pGps, false)->szTime, sizeof(pGps->szTime));
    return 0;
}
