// The recorder's image answers: the capability and every image-setting group through the shared group
// reader. Each record sits alone on the heap, so the address checker sees a reader that writes past it.
#include <stdlib.h>

#include <memory>
#include <vector>

#include "api/image/ispgroups.h"
#include "fuzztext.h"

namespace {

void RunGroup(const uint8_t *pby, size_t n, const TIspGroup &tGroup)
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<char[]> pRecord(new char[tGroup.nRecordSize]());
    ParseXmlGetIspGroupCfg(tGroup, vText.data(), pRecord.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetIspCap> pCap(new TNetIspCap());
        ParseXmlGetIspCap(vText.data(), pCap.get());
    }
    for (const TIspGroup *ptGroup :
         {&kIspImageParam, &kIspGain, &kIspIris, &kIspShutter, &kIspFreqMode, &kIspSceneMode, &kIspImageEnhance,
          &kIspStablizer, &kIspCombinHdr, &kIspDoubleLensMode, &kIspExpAllAuto, &kIspProExposure, &kIspFocus, &kIspWhiteBalance,
          &kIspDayNightSwitch, &kIspDenoise2D, &kIspDenoise3D, &kIspDynamicRegulate,
          &kIspFlipAndPlayBack, &kIspInfrared, &kIspLaser, &kIspLdc, &kIspDemist}) {
        RunGroup(pby, n, *ptGroup);
    }
    return 0;
}
