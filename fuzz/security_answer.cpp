// The recorder's answers of the security calls: RTSP authentication, the security service, the
// plain and extended address filters, serial ports and aliases, and the security module. Each
// record sits alone on the heap, so the address checker sees a parser that writes past it.
#include <memory>

#include "api/security/securityxml.h"
#include "fuzztext.h"

namespace {

template <class TRecord>
void Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *))
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TRecord> pRecord(new TRecord());
    pfParse(vText.data(), pRecord.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    Run(pby, n, ParseXmlGetRtspAuthInfo);
    Run(pby, n, ParseXmlGetSecurityServiceInfo);
    Run(pby, n, ParseXmlGetIpAddrFilterCfg);
    Run(pby, n, ParseXmlGetAddrFilterCfg);
    Run(pby, n, ParseXmlGetDeviceCapability);
    Run(pby, n, ParseXmlGetSerialPortInfo);
    Run(pby, n, ParseXmlGetOvtrStatus);
    Run(pby, n, ParseXmlGetOvtrPwdMgrSrvInfo);
    Run(pby, n, ParseXmlGetOvtrUserInfo);
    Run(pby, n, ParseXmlOvtrSetResult);
    return 0;
}
