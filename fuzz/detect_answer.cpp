// The recorder's answers of the detection calls: warning lines, area rules,
// motion, shield and video-loss detection. Each record sits alone on the heap,
// so the address checker sees a parser that writes past it.
#include <memory>

#include "api/detect/detectxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetCordonCfg);
    for (u32 eKind : {NET_SMART_AREA_INVASION, NET_SMART_AREA_ENTER, NET_SMART_AREA_LEAVE, NET_SMART_OBJECT_TAKEN,
                      NET_SMART_OBJECT_LEFT}) {
        FuzzParseAlone(pby, n, ParseXmlGetAreaCfg, eKind);
    }
    FuzzParseAlone(pby, n, ParseXmlGetChnAlarmCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnShiledDetectCfg);
    std::vector<char> vText = FuzzText(pby, n);
    u32 bEnable = 0;
    s32 nCode = 0;
    ParseXmlGetChnVideoLostAlarmCfg(vText.data(), &bEnable, &nCode);
    return 0;
}
