// The record manager's capability answer, its event lists, and the download service's requests.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/record/recxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"

namespace {

// Reads the GetRecCapResp answer in two separate ways, once for the record manager's general
// abilities and once for the events offered for recording or snapshots. It also reads the current
// download port and builds the request that starts a download on a given port. Lists of words in
// "opt" attributes become bit masks through word tables.
const TApiWord kRecMode[] = {{NET_RECMODE_AUTO, "auto"}, {NET_RECMODE_START, "start"}, {NET_RECMODE_STOP, "stop"}};
const TApiWord kRecStream[] = {{NET_RECCAP_STREAM_MAIN, "main_pri"}, {NET_RECCAP_STREAM_SECOND, "2nd_pri"}};
const CApiWords kRecModeWords(kRecMode);
const CApiWords kRecStreamWords(kRecStream);

// The offer of a required element's "opt"; false without the element or the attribute.
bool ReadOffer(const TXmlNode *ptRoot, const char *pszName, const CApiWords &tWords, u32 *pdwMask)
{
    const char *pszOpt = ApiAttr(ApiChild(ptRoot, pszName), "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwMask = tWords.OfferMask(pszOpt);
    return true;
}

}  // namespace

const TApiOp kOpGetRecCap = {"/nvrcgi/record/GetRecCap", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetCurDownLoadPort = {"/nvrcgi/record/GetCurDownLoadPort", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpDownloadStart = {"/nvrcgi/record/Download/Start", "DownloadStartReq", MEMTYPE_1K, nullptr};
const TApiOp kOpDownloadKeep = {"/nvrcgi/record/Download/Keeplive", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpDownloadStop = {"/nvrcgi/record/Download/Stop", nullptr, MEMTYPE_1K, nullptr};

int ParseXmlGetRecMgrCap(char *pszAnswer, TNetRecMgrCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "GetRecCapResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "RecAudCap", &ptCap->bRecAudCap);
        ApiGetFlag(ptRoot, "StartAnrCap", &ptCap->bStartAnrCap);
        ApiGetFlag(ptRoot, "HolidayCap", &ptCap->bHolidayCap);
        XmlGetInt(ptRoot, "HolidayNum", &ptCap->nHolidayNum);
        ApiGetFlag(ptRoot, "ThumbnailSup", &ptCap->bThumbnailSup);
        ApiGetFlag(ptRoot, "RecSlowRecover", &ptCap->bRecSlowRecover);
        XmlGetInt(ptRoot, "MaxCutPlayNum", &ptCap->nMaxSegPlayNum);
        // This flag starts at 1, while the others start at 0 from the memset. The preset has to
        // come before the read, or it would overwrite the recorder's own value.
        ptCap->bRecQueryEvent = 1;
        ApiGetFlag(ptRoot, "RecQueryEvent", &ptCap->bRecQueryEvent);
        // Mode and Stream are the only items that can fail the answer. If Mode is missing, Stream
        // is not read and its mask stays 0.
        return ReadOffer(ptRoot, "Mode", kRecModeWords, &ptCap->dwRecModeMask) &&
               ReadOffer(ptRoot, "Stream", kRecStreamWords, &ptCap->dwStreamMask);
    });
}

// Returns an error code instead of 1 or 0, so that an answer without the event list can be told
// from an unusable one.
s32 ParseXmlGetRecEventOffer(char *pszAnswer, bool bSnap, TRecEventOffer *ptOffer)
{
    if (ptOffer == nullptr) {
        return ERR_NET_PARSE_FAILED;
    }
    memset(ptOffer, 0, sizeof(*ptOffer));
    // Starts as a failure because the callback may not run at all. The result of ApiParse is
    // ignored; the callback reports through nRet.
    s32 nRet = ERR_NET_PARSE_FAILED;
    ApiParse(pszAnswer, "GetRecCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, bSnap ? "SnapEvent" : "RecEvent");
        if (ptList == nullptr) {
            nRet = ERR_NET_NOT_FOUND;
            return false;
        }
        const char *pszOpt = ApiAttr(ptList, "opt");
        if (pszOpt == nullptr) {
            return false;
        }
        // The same opt text is read three times, for base events, smart events and user-defined
        // ones. bSnap must pick the tables here just as it picked the element above.
        ptOffer->dwBase = (bSnap ? kSnapBaseOfferWords : kRecBaseOfferWords).OfferMask(pszOpt);
        ptOffer->dwSmart = (bSnap ? kSnapSmartOfferWords : kRecSmartOfferWords).OfferMask(pszOpt);
        RecReadUsrDef(pszOpt, ptOffer->abUsrDef);
        nRet = NET_OK;
        return true;
    });
    return nRet;
}

int ParseXmlGetCurDownLoadPort(char *pszAnswer, u16 *pwPort)
{
    // Nothing is written ahead of the parse, so a refused answer leaves the caller's port
    // unchanged.
    return pwPort != nullptr && ApiParse(pszAnswer, "GetCurDownLoadPortResp", [&](const TXmlNode *ptRoot) {
               XmlGetU16(ptRoot, "Port", pwPort);
               return true;
           });
}

int BuildXmlDownloadStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, u16 wPort)
{
    return ApiBuild(kOpDownloadStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // A null from U32 makes the callback report failure, so a request without its port is not
        // passed off as built.
        return r.U32(r.Root(), "Port", wPort) != nullptr;
    });
}
