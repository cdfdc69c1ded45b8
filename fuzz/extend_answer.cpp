// The recorder's answers of the extension services: PTZ extensions and deployment, their
// on-screen texts, report counts, platform, identity, remote control and the traffic services.
// Each record sits alone on the heap, so the address checker sees a parser that writes past it.
#include <memory>

#include "api/extend/extendxml.h"
#include "fuzztext.h"

namespace {

template <class TRecord, class F>
void Run(const uint8_t *pby, size_t n, F fnParse)
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TRecord> pRecord(new TRecord());
    fnParse(vText.data(), pRecord.get());
}

template <class TRecord>
void Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *))
{
    Run<TRecord>(pby, n, [pfParse](char *psz, TRecord *pt) { return pfParse(psz, pt); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    Run(pby, n, ParseXmlGetPtzCapEx);
    Run(pby, n, ParseXmlGetPtzWlanDrvParam);
    Run(pby, n, ParseXmlSetPtzWlanDrvParam);
    Run(pby, n, ParseXmlGetPtzPtzRarkingRecParam);
    Run(pby, n, ParseXmlGetExtDetectSensorCfg);
    for (bool bFace : {true, false}) {
        Run<TNetExtProfeIntelCfg>(pby, n, [bFace](char *psz, TNetExtProfeIntelCfg *pt) {
            return ParseXmlGetExtProfeIntelCfg(psz, pt, bFace);
        });
    }
    Run(pby, n, ParseXmlGetPtzPtzRarkingRecCfg);
    Run(pby, n, ParseXmlGetPtzViolationSnapCfg);
    Run(pby, n, ParseXmlGetPtzCheckPointOsdCfg);
    Run(pby, n, ParseXmlGetExtReportStatistics);
    Run(pby, n, ParseXmlGetExtPlatConfig);
    Run(pby, n, ParseXmlGetExtUserInfo);
    Run(pby, n, ParseXmlGetRemoteCtrlServerCfg);
    Run(pby, n, ParseXmlSubmitCarPicForRecognize);
    Run(pby, n, ParseXmlGetCarPicCombinationList);
    Run(pby, n, ParseXmlGetIllegalActivitySnapCfg);
    Run(pby, n, ParseXmlGetTrafficPlatCfg);
    Run(pby, n, ParseXmlGetViolationCode);
    Run(pby, n, ParseXmlGetViolationPlace);
    return 0;
}
