#include "core/proxy/vxtsconv.h"

#include <string.h>

#include "core/api/rdxengine.h"
#include "core/util/rdxclock.h"
#include "rdxlog.h"

namespace {
// A step back this small (as an unsigned difference) is a reordered frame,
// not a wrap, and adds nothing.
const uint32_t kStepBackLimit = 0xFF000000u;
// Below this the second video frame's distance from the first reads as ms.
const uint32_t kDetectMsLimit = 650;
// Arrival-clock frames closer than this to the last output are spread out.
const int64_t kArrivalMinGapMs = 15;
const int64_t kArrivalMaxStepMs = 20;

int64_t NowMs()
{
    return RdxPerfCounter() / 1000000;
}

// Ticks to ms. Rates under 1000 ticks a second have no whole ticks per ms.
int64_t TicksToMs(int64_t llTicks, int32_t nRate)
{
    if (nRate >= 1000) {
        return llTicks / (nRate / 1000);
    }
    return nRate > 0 ? llTicks * 1000 / nRate : llTicks;
}

void StartRun(TVXTsConv *pt, uint32_t dwTs)
{
    pt->dwBase = dwTs;
    pt->llAccum = 0;
}

// Milliseconds and ticks: accumulate forward steps of the same source.
int64_t Accumulate(TVXTsConv *pt, uint32_t dwTs, uint32_t dwSsrc, uint32_t *pdwDiff)
{
    if (pt->llAccum == VX_TS_UNSET || dwSsrc != pt->dwLastSsrc) {
        if (pt->nRate != VX_TS_RATE_MS) {
            pt->dwBase = dwTs;
        }
        pt->llAccum = 0;
        *pdwDiff = 0;
        return 0;
    }
    uint32_t dwDiff = dwTs - pt->dwLastIn;
    if (dwDiff > kStepBackLimit) {
        dwDiff = 0;
    }
    *pdwDiff = dwDiff;
    pt->llAccum += dwDiff;
    return pt->nRate == VX_TS_RATE_MS ? pt->llAccum : TicksToMs(pt->llAccum, pt->nRate);
}
}  // namespace

void TsConvInit(TVXTsConv *pt)
{
    *pt = TVXTsConv();
}

void TsConvReset(TVXTsConv *pt)
{
    const int32_t nRate = pt->nRate;
    TsConvInit(pt);
    pt->nRate = nRate;
}

bool TsConvIsUnset(const TVXTsConv *pt)
{
    return pt->llAccum == VX_TS_UNSET;
}

int TsConvConvert(TVXTsConv *pt, const tagRawData *ptIn, bool bVideo, int64_t llDetectValue, tagRawData *ptOut)
{
    if (pt == nullptr || ptIn == nullptr || ptOut == nullptr) {
        return 36;
    }
    memcpy(ptOut, ptIn, sizeof(*ptOut));
    const uint32_t dwTs = ptIn->dwTimeStamp;
    const uint32_t dwSsrc = ptIn->dwSSRC;
    const bool bNewRun = pt->llAccum == VX_TS_UNSET || dwSsrc != pt->dwLastSsrc;
    uint32_t dwDiff = 0;
    int64_t llOut = 0;
    if (pt->nRate == VX_TS_RATE_DETECT) {
        if (!bVideo) {
            llOut = llDetectValue;
            if (bNewRun) {
                StartRun(pt, dwTs);
            }
        } else if (bNewRun) {
            StartRun(pt, dwTs);
        } else if (dwTs != pt->dwBase) {
            const uint32_t dwFromBase = dwTs - pt->dwBase;
            pt->nRate = dwFromBase < kDetectMsLimit ? VX_TS_RATE_MS : VX_TS_RATE_90K;
            llOut = Accumulate(pt, dwTs, dwSsrc, &dwDiff);
        }
    } else if (pt->nRate == VX_TS_RATE_ARRIVAL) {
        const int64_t llNow = NowMs();
        if (bNewRun) {
            pt->dwBase = dwTs;
            pt->llAccum = llNow;
        } else {
            llOut = llNow - pt->llAccum;
            if (bVideo && llOut <= pt->llLastOut + kArrivalMinGapMs) {
                int64_t llStep = 1000 / (ptIn->byFrameRate != 0 ? ptIn->byFrameRate : 25);
                if (llStep > kArrivalMaxStepMs) {
                    llStep = kArrivalMaxStepMs;
                }
                llOut = pt->llLastOut + llStep;
            }
        }
    } else {
        llOut = Accumulate(pt, dwTs, dwSsrc, &dwDiff);
    }
    pt->dwLastIn = dwTs;
    pt->dwLastSsrc = dwSsrc;
    pt->llLastOut = llOut;
    // Both fields carry the milliseconds: the decode stream paces pictures by
    // the 32-bit one.
    ptOut->qwRawTimeStamp = static_cast<uint64_t>(llOut);
    ptOut->dwTimeStamp = static_cast<uint32_t>(llOut);
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "ts convert:%p,frame id:%d,frame ssrc:%d,ts:%d,after convert raw ts:%llu,i64TimeStamp:%llu,ts diff:%d",
                static_cast<void *>(pt), static_cast<int>(ptIn->dwFrameID), static_cast<int>(dwSsrc),
                static_cast<int>(dwTs), static_cast<unsigned long long>(ptOut->qwRawTimeStamp),
                static_cast<unsigned long long>(pt->llAccum), static_cast<int>(dwDiff));
    return 0;
}

uint32_t TsConvRtpToMs(const TVXTsConv *pt, uint32_t dwRtp)
{
    // The arrival clock has no relation to the source's RTP clock.
    if (pt->nRate == VX_TS_RATE_DETECT || pt->nRate == VX_TS_RATE_ARRIVAL) {
        return 0;
    }
    if (pt->nRate == VX_TS_RATE_MS) {
        return dwRtp;
    }
    return static_cast<uint32_t>(TicksToMs(static_cast<int64_t>(dwRtp - pt->dwBase), pt->nRate));
}

uint64_t VxNtpToMs(uint32_t dwSeconds, uint32_t dwFraction)
{
    return static_cast<uint64_t>(dwSeconds) * 1000u + static_cast<uint64_t>(dwFraction / 4294967.296 + 0.5);
}
