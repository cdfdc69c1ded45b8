// The recorder's answers of the security calls: RTSP authentication, the security service, the
// plain and extended address filters, serial ports and aliases, and the security module. Each
// record sits alone on the heap, so the address checker sees a parser that writes past it.
#include <memory>

#include "api/security/securityxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetRtspAuthInfo);
    FuzzParseAlone(pby, n, ParseXmlGetSecurityServiceInfo);
    FuzzParseAlone(pby, n, ParseXmlGetIpAddrFilterCfg);
    FuzzParseAlone(pby, n, ParseXmlGetAddrFilterCfg);
    FuzzParseAlone(pby, n, ParseXmlGetDeviceCapability);
    FuzzParseAlone(pby, n, ParseXmlGetSerialPortInfo);
    FuzzParseAlone(pby, n, ParseXmlGetOvtrStatus);
    FuzzParseAlone(pby, n, ParseXmlGetOvtrPwdMgrSrvInfo);
    FuzzParseAlone(pby, n, ParseXmlGetOvtrUserInfo);
    FuzzParseAlone(pby, n, ParseXmlOvtrSetResult);
    return 0;
}
