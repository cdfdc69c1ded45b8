// The exported recording calls: capabilities, event types and the download service.
#include <string.h>

#include "api/frame/apicall.h"
#include "api/record/recxml.h"
#include "netsdkerrno.h"
#include "netsdkrecord.h"
#include "ulx/debuglog.h"

namespace {

// One capability read for the three event-type calls; a missing list is the call's result, not a parse failure.
s32 GetEventOffer(const char *pszName, u32 dwHandle, bool bArgsOk, bool bSnap, TRecEventOffer *ptOffer)
{
    // Two results are kept apart: nRet tells how the exchange went, nOffer what the parser found.
    // The starting value is not returned when the parser never ran, since nRet is then the
    // failure.
    s32 nOffer = ERR_NET_PARSE_FAILED;
    const s32 nRet = CApiCall(pszName, dwHandle).Check(bArgsOk).Get(kOpGetRecCap, [&](char *pszAnswer) {
        nOffer = ParseXmlGetRecEventOffer(pszAnswer, bSnap, ptOffer);
        // Anything but a parse failure counts as a good parse. With ERR_NET_NOT_FOUND, for
        // example, the chain gives NET_OK and the last line returns ERR_NET_NOT_FOUND.
        return nOffer != ERR_NET_PARSE_FAILED;
    });
    return nRet != NET_OK ? nRet : nOffer;
}

// Either output may be null and is then skipped. The search calls use this to probe with two
// nulls, where only the result matters.
s32 GetEventMasks(const char *pszName, u32 dwHandle, bool bSnap, u32 *pdwBase, u32 *pdwSmart)
{
    TRecEventOffer tOffer;
    const s32 nRet = GetEventOffer(pszName, dwHandle, true, bSnap, &tOffer);
    // The offer is read only on NET_OK; after a failure the caller's masks keep their old values.
    if (nRet == NET_OK) {
        if (pdwBase != nullptr) {
            *pdwBase = tOffer.dwBase;
        }
        if (pdwSmart != nullptr) {
            *pdwSmart = tOffer.dwSmart;
        }
    }
    return nRet;
}

}  // namespace

// Sends the same capability request as the event-type calls but parses another part of it into
// ptCap.
int NET_GetRecMgrCap(uint32_t dwHandle, TNetRecMgrCap *ptCap)
{
    return CApiCall("NET_GetRecMgrCap", dwHandle).Check(ptCap != nullptr).Get(kOpGetRecCap, [&](char *pszAnswer) {
        return ParseXmlGetRecMgrCap(pszAnswer, ptCap);
    });
}

// Passes false for bSnap, which selects the recording events in the capability answer.
int NET_GetRecEventType(uint32_t dwHandle, uint32_t *pdwBaseEvent, uint32_t *pdwSmartEvent)
{
    return GetEventMasks("NET_GetRecEventType", dwHandle, false, pdwBaseEvent, pdwSmartEvent);
}

// Same path with bSnap true, which selects the snapshot events.
int NET_GetSnapPicEventType(uint32_t dwHandle, uint32_t *pdwBaseEvent, uint32_t *pdwSmartEvent)
{
    return GetEventMasks("NET_GetSnapPicEventType", dwHandle, true, pdwBaseEvent, pdwSmartEvent);
}

int NET_GetRecEventTypeEx(uint32_t dwHandle, TNetRecEventTypeEx *ptEvent)
{
    if (ptEvent != nullptr) {
        // Cleared before the request, so a caller's record is all zeros after any failure, not
        // left with old values.
        memset(ptEvent, 0, sizeof(*ptEvent));
    }
    TRecEventOffer tOffer;
    // A null ptEvent is not refused here but passed on as a failed argument check, so the refusal
    // comes from the same chain as other errors. NET_OK then implies a non-null pointer, which the
    // copies below depend on.
    const s32 nRet = GetEventOffer("NET_GetRecEventTypeEx", dwHandle, ptEvent != nullptr, false, &tOffer);
    if (nRet == NET_OK) {
        ptEvent->dwBaseEvent = tOffer.dwBase;
        ptEvent->dwSmartEvent = tOffer.dwSmart;
        // The size is that of the destination, so abUsrDef in the offer must be at least as large
        // as abUsrDefEvent.
        memcpy(ptEvent->abUsrDefEvent, tOffer.abUsrDef, sizeof(ptEvent->abUsrDefEvent));
    }
    return nRet;
}

int NET_GetSnapPicEventTypeEx(uint32_t dwHandle, TNetRecEventTypeEx *ptEvent)
{
    return NET_GetRecEventTypeEx(dwHandle, ptEvent);
}

int NET_GetRecDownloadPort(uint32_t dwHandle, uint16_t *pwPort)
{
    // The end line names the port; a parse failure writes none.
    return CApiCall("NET_GetRecDownloadPort", dwHandle)
        .LoggedAs(nullptr, "[NET_GetRecDownloadPort] begin, dwHandle=%u\n", dwHandle)
        .Check(pwPort != nullptr)
        .AroundPost([](const TNetHandleInfo &) {},
                    [&](const TNetHandleInfo &, s32 nRet) {
                        if (nRet != ERR_NET_PARSE_FAILED) {
                            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetRecDownloadPort] end, dwHandle=%u, wPort=%u\n",
                                          dwHandle, static_cast<unsigned>(*pwPort));
                        }
                    })
        .Get(kOpGetCurDownLoadPort, [&](char *pszAnswer) { return ParseXmlGetCurDownLoadPort(pszAnswer, pwPort); });
}

// The port travels in the request body, so this call has a builder while keep and stop have none.
int NET_WebRecDownloadStart(uint32_t dwHandle, uint16_t wPort)
{
    return CApiCall("NET_WebRecDownloadStart", dwHandle)
        .LoggedAs(nullptr, "[NET_WebRecDownloadStart] begin, dwHandle=%u, wPort = %u\n", dwHandle,
                  static_cast<unsigned>(wPort))
        .Set(kOpDownloadStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDownloadStart(pszAuth, pszBuf, nLen, wPort);
        });
}

// Sends the operation without a builder: the handle is the only input.
int NET_WebRecDownloadKeep(uint32_t dwHandle)
{
    return CApiCall("NET_WebRecDownloadKeep", dwHandle)
        .LoggedAs(nullptr, "[NET_WebRecDownloadKeep] begin, dwHandle=%u\n", dwHandle)
        .Set(kOpDownloadKeep);
}

// Like the keep call, it names no port, so it takes nothing from the caller to say which one was
// started.
int NET_WebRecDownloadStop(uint32_t dwHandle)
{
    return CApiCall("NET_WebRecDownloadStop", dwHandle)
        .LoggedAs(nullptr, "[NET_WebRecDownloadStop] begin, dwHandle=%u\n", dwHandle)
        .Set(kOpDownloadStop);
}
