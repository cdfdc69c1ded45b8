// How the camera behind a channel follows the recorder's clock.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/time/timexml.h"
#include "core/memory/memmgr.h"

// Builds the requests that read and write a channel's time sync setting, and parses the read
// answer into TNetTimeSyncCfg. The builders pass one of these operations and a lambda that adds
// the elements to ApiBuild; the parser passes a root name and a lambda to ApiParse. One word table
// serves both directions, so a type is read back by the word it was sent with.
const TApiOp kOpGetTimeSyncCfg = {"/nvrcgi/chnmange/GetTimeSyncCfg", "GetTimeSyncCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetTimeSyncCfg = {"/nvrcgi/chnmange/SetTimeSyncCfg", "SetTimeSyncCfgReq", MEMTYPE_1K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/chnmange/SetTimeSyncCfg\n"};

namespace {
const TApiWord kTimeSyncTable[] = {
    {NET_TIMESYNC_CLOSE, "close"},
    {NET_TIMESYNC_TIMEANDZONE, "timeandzone"},
    {NET_TIMESYNC_LOCALTIME, "localtime"},
    {NET_TIMESYNC_UTCTIME, "utctime"},
};
}  // namespace

const CApiWords kTimeSyncWords(kTimeSyncTable);

int BuildXmlGetTimeSyncCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetTimeSyncCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        return true;
    });
}

int ParseXmlGetTimeSyncCfg(char *pszAnswer, TNetTimeSyncCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    // This clears nChnId too, so a caller must set the channel again before writing the record
    // back.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetTimeSyncCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptType = ApiChild(ptRoot, "SyncType");
        if (ptType == nullptr) {
            return false;
        }
        const rapidxml::xml_attribute<char> *ptOpt = ptType->first_attribute("opt");
        // opt is optional, and without it the mask is 0.
        ptCfg->dwSyncTypeSup = ptOpt != nullptr ? kTimeSyncWords.OfferMask(ptOpt->value()) : 0;
        // The result is not checked: an unknown word leaves eSyncType at 0 and the parse still
        // succeeds.
        kTimeSyncWords.Code(ptType->value(), &ptCfg->eSyncType);
        ApiGetFlag(ptRoot, "SyncTimeZone", &ptCfg->bSyncTimeZone);
        return true;
    });
}

int BuildXmlSetTimeSyncCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTimeSyncCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetTimeSyncCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptCfg->nChnId);
        TXmlNode *ptCfgNode = r.Group(r.Root(), "Cfg");
        r.Word(ptCfgNode, "SyncType", kTimeSyncWords, ptCfg->eSyncType);
        r.Flag(ptCfgNode, "SyncTimeZone", ptCfg->bSyncTimeZone);
        return true;
    });
}
