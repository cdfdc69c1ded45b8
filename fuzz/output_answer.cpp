// The recorder's answers of the monitor outputs, the zero channel, the
// advanced configuration, the notification events and the geographic
// position. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it.
#include <memory>

#include "api/advcfg/advcfgxml.h"
#include "api/output/outputxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetEchoPortParam);
    FuzzParseAlone(pby, n, ParseXmlGetEchoOutput);
    FuzzParseAlone(pby, n, ParseXmlGetZeroChnEnc);
    FuzzParseAlone(pby, n, ParseXmlGetNetAdvancedCfg);
    FuzzParseAlone(pby, n, ParseXmlGetSysAdvancedCfg);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetNvrNtyEventList> pList(new TNetNvrNtyEventList());
    if (ParseXmlGetNvrNotifyEvt(vText.data(), pList.get())) {
        for (const char *psz : pList->aachEventType) {
            FuzzCheckTerminated(psz, NET_NTY_EVENT_TYPE_LEN);
        }
    }
    FuzzParseAlone(pby, n, ParseXmlGetGeographyPosCfg);
    return 0;
}
