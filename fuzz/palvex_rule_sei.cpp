// The payload of a user-data SEI message in a live stream, as the decoder
// hands it on beside a picture: read for the analysis rules it may carry.
// A record taken keeps its counts within its arrays and its texts terminated.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "fuzztext.h"
#include "rulesei.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    AVFrame *pFrame = av_frame_alloc();
    // The side data in a buffer of the payload's own size, so that a read past it is seen.
    AVFrameSideData *pSide = pFrame ? av_frame_new_side_data(pFrame, AV_FRAME_DATA_SEI_UNREGISTERED, n) : nullptr;
    if (pSide == nullptr) {
        abort();
    }
    if (n > 0) {
        memcpy(pSide->data, pby, n);
    }
    std::unique_ptr<TDecIntellRuleInfo> pInfo(new TDecIntellRuleInfo());
    pInfo->dwHandle = 7;
    if (palvex::FrameRules(pFrame, pInfo.get())) {
        const TDecIntellRuleInfo &t = *pInfo;
        if (t.dwHandle != 7 || t.nRuleNum < 0 || t.nRuleNum > 16) {
            abort();
        }
        for (int r = 0; r < t.nRuleNum; r++) {
            const TDecIntellRuleItem &tRule = t.atRule[r];
            if (tRule.dwShapeNum > 8) {
                abort();
            }
            for (uint32_t s = 0; s < tRule.dwShapeNum; s++) {
                const TDecIntellShape &tShape = tRule.atShape[s];
                if (tShape.nType == 5) {
                    FuzzCheckTerminated(tShape.tText.szText, sizeof(tShape.tText.szText));
                } else if (tShape.nType == 7 && tShape.tPolygon.wPointNum > 16) {
                    abort();
                }
            }
        }
    }
    av_frame_free(&pFrame);
    return 0;
}
