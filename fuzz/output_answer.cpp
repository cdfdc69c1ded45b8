// The recorder's answers of the monitor outputs, the zero channel, the
// advanced configuration, the notification events and the geographic
// position. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it.
#include <memory>

#include "api/advcfg/advcfgxml.h"
#include "api/output/outputxml.h"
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
    Run(pby, n, ParseXmlGetEchoPortParam);
    Run(pby, n, ParseXmlGetEchoOutput);
    Run(pby, n, ParseXmlGetZeroChnEnc);
    Run(pby, n, ParseXmlGetNetAdvancedCfg);
    Run(pby, n, ParseXmlGetSysAdvancedCfg);
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetNvrNtyEventList> pList(new TNetNvrNtyEventList());
    if (ParseXmlGetNvrNotifyEvt(vText.data(), pList.get())) {
        for (const char *psz : pList->aachEventType) {
            FuzzCheckTerminated(psz, NET_NTY_EVENT_TYPE_LEN);
        }
    }
    Run(pby, n, ParseXmlGetGeographyPosCfg);
    return 0;
}
