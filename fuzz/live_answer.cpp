// The recorder's live-view answers: a live stream's address, an output's volume, the talk volume, a
// call's start, the talk capabilities and a tablet call's settled parameters; the address texts must
// stay terminated inside their fields. Each record sits alone on the heap, so the address checker sees
// a write past it.
#include <memory>

#include "api/live/livexml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetRtspRealStreamUrl> pUrl(new TNetRtspRealStreamUrl());
        if (ParseXmlGetRtspRealStreamUrl(vText.data(), pUrl.get())) {
            FuzzCheckTerminated(pUrl->szRtspUrl, sizeof(pUrl->szRtspUrl) - 1);
        }
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetVolume> pVolume(new TNetVolume());
        ParseXmlGetVolume(vText.data(), pVolume.get());
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<s32> pnVolume(new s32(0));
        ParseXmlGetCallVolume(vText.data(), pnVolume.get());
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetCallInfo> pInfo(new TNetCallInfo());
        ParseXmlStartCall(vText.data(), pInfo.get());
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetCallOutParam> pOut(new TNetCallOutParam());
        ParseXmlStartCalleEx(vText.data(), pOut.get());
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetCallCap> pCap(new TNetCallCap());
        ParseXmlGetCallCap(vText.data(), pCap.get());
        if (pCap->wEncTypeNum > NET_CALL_ENC_TYPE_NUM) {
            abort();
        }
    }
    {
        std::unique_ptr<TNetCallInteractParam> pParam;
        if (FuzzParseKept(pby, n, &ParseXmlGetCallParam, &pParam, false) != nullptr) {
            FuzzCheckTerminated(pParam->szLocalIp, sizeof(pParam->szLocalIp));
        }
    }
    return 0;
}
