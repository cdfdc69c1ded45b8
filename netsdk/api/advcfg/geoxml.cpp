// The notification event types and the geographic position.
#include <stdlib.h>
#include <string.h>

#include "api/advcfg/advcfgxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// The words are matched and sent as spelled here. Changing one changes both what the setter writes
// and what the parser recognises.
const TApiWord kLocMode[] = {{NET_LOCMODE_GPS, "GPS"},
                             {NET_LOCMODE_BD, "BD"},
                             {NET_LOCMODE_GPS_BD, "GPS&BD"},
                             {NET_LOCMODE_GLONASS, "GOLNASS"},
                             {NET_LOCMODE_GPS_GLONASS, "GPS&GOLNASS"}};

// The modes are words that contain each other ("GPS" in "GPS&BD"): the offer is split at "," and each
// piece compared whole.
u32 LocModeOffer(const char *pszOpt)
{
    // For "GPS,GPS&BD" the first pass takes 3 characters, "GPS", and the second takes 6, "GPS&BD".
    // The mask then holds the codes of those two modes, without the code of "BD" alone being
    // added. A null offer gives 0.
    u32 dwMask = 0;
    for (const char *p = pszOpt; p != nullptr;) {
        const char *pszComma = strchr(p, ',');
        const size_t nLen = pszComma != nullptr ? static_cast<size_t>(pszComma - p) : strlen(p);
        char achPiece[32];
        // A piece of 32 characters or more is skipped, not cut, because a cut piece could be taken
        // for another word. The longest word in the table has 11 characters.
        if (nLen < sizeof(achPiece)) {
            memcpy(achPiece, p, nLen);
            achPiece[nLen] = '\0';
            u32 dwCode = 0;
            // A word the table does not know adds nothing, so a recorder offering a newer mode
            // still gets its known modes read.
            if (kLocModeWords.Code(achPiece, &dwCode)) {
                dwMask |= dwCode;
            }
        }
        // Null ends the loop after the last piece. A trailing comma leads to one more pass with an
        // empty piece of length 0.
        p = pszComma != nullptr ? pszComma + 1 : nullptr;
    }
    return dwMask;
}

// An element that must be there and carry "support".
const TXmlNode *SupportedChild(const TXmlNode *ptParent, const char *pszName, u32 *pbSup)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    const char *pszSupport = ApiAttr(ptNode, "support");
    // Null means that the required "support" was not found, and the callers then refuse the
    // answer. An element with support="false" is still returned, with *pbSup 0, so its value is
    // read as well; SupportedPart in the other half returns null for it.
    if (pszSupport == nullptr) {
        return nullptr;
    }
    *pbSup = strcmp(pszSupport, "true") == 0 ? 1 : 0;
    return ptNode;
}

// First named entry and its following siblings, whatever their names, for nCount entries.
bool ReadNamedEntries(const TXmlNode *ptList, const char *pszFirst, s32 nCount,
                      TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptEntry = ApiChild(ptList, pszFirst);
    // A list without its first entry is accepted as empty, even when the count says otherwise, and
    // so is a count of zero or less.
    if (ptEntry == nullptr || nCount <= 0) {
        return true;
    }
    // Once the first entry exists, all nCount must follow: a count of 3 with two entries reaches i
    // = 2 with a null entry and returns false. Entries beyond the count are ignored. The callback
    // uses i as an array index, so callers must limit nCount to their array first.
    for (s32 i = 0; i < nCount; i++, ptEntry = ApiNextSibling(ptEntry)) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, static_cast<u32>(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace

const CApiWords kLocModeWords(kLocMode);

const TApiOp kOpGetNvrNotifyEvt = {"/nvrcgi/event/GetNvrNotifyEvt", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpGetGeographyPosCfg = {"/nvrcgi/system/GetGeographyPosCfg", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetGeographyPosCfg = {"/nvrcgi/system/SetGeographyPosCfg", "SetGeographyPosCfgReq", MEMTYPE_8K,
                                      nullptr};

int ParseXmlGetNvrNotifyEvt(char *pszAnswer, TNetNvrNtyEventList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetNvrNotifyEvtResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptNotifies = ApiChild(ptRoot, "NotifyList");
        const char *pszNum = ApiAttr(ptNotifies, "num");
        if (pszNum == nullptr) {
            return false;
        }
        ptList->nEventNum = atoi(pszNum);
        // The log line comes before the limit is applied, so it shows the recorder's own number.
        // The limit must come before ReadNamedEntries, which would otherwise index past
        // aachEventType.
        if (ptList->nEventNum > NET_MAX_NTY_EVENT_NUM) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetNvrNotifyEvtResp] NotifyList num=%d\n", ptList->nEventNum);
            ptList->nEventNum = NET_MAX_NTY_EVENT_NUM;
        }
        return ReadNamedEntries(ptNotifies, "Notify", ptList->nEventNum, [&](const TXmlNode *ptEntry, u32 i) {
            // The result is ignored and the callback returns true, so an entry without a "Type"
            // does not reject the list.
            ApiGetRawText(ptEntry, "Type", ptList->aachEventType[i], sizeof(ptList->aachEventType[i]));
            return true;
        });
    });
}

int BuildXmlSetGeographyPosCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGeographyPosCfg *ptCfg)
{
    // A count equal to the limit is accepted; one above it would make the loop below read past
    // atPubSecUpload.
    if (ptCfg == nullptr || ptCfg->nPubSecUploadNum > NET_MAX_PUBSEC_UPLOAD_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetGeographyPosCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Word(r.Root(), "LocMode", kLocModeWords, ptCfg->dwLocMode);
        r.Flag(r.Root(), "EnhanceAgps", ptCfg->bEnhanceAgps);
        TXmlNode *ptGeneral = r.Group(r.Root(), "General");
        r.Flag(ptGeneral, "NtyIpc", ptCfg->bNtyIpc);
        // The list's count and the loop bound come from the same field, so the number announced
        // and the entries written agree.
        TXmlNode *ptUploads = r.List(ptGeneral, "PubSecUploadList", ptCfg->nPubSecUploadNum);
        for (s32 i = 0; i < ptCfg->nPubSecUploadNum; i++) {
            TXmlNode *ptUpload = r.Group(ptUploads, "PubSecUpload");
            r.Attr(ptUpload, "id", ptCfg->atPubSecUpload[i].nId);
            r.Flag(ptUpload, "Enable", ptCfg->atPubSecUpload[i].bEnable);
        }
        return true;
    });
}

int ParseXmlGetGeographyPosCfg(char *pszAnswer, TNetGeographyPosCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // On failure the record stays cleared or partly filled, because the fields are written as the
    // elements are reached; use it only after a return of 1.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetGeographyPosCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        const TXmlNode *ptMode = ApiChild(ptRoot, "LocMode");
        const char *pszOpt = ApiAttr(ptMode, "opt");
        // LocMode must carry its offer. The test also comes before ptMode is used for its text
        // below.
        if (pszOpt == nullptr) {
            return false;
        }
        // The offer goes through LocModeOffer instead of OfferMask because the mode words contain
        // each other. The current mode is a single word, so the table can look it up directly.
        ptCfg->dwLocModeCap = LocModeOffer(pszOpt);
        kLocModeWords.Code(ptMode->value(), &ptCfg->dwLocMode);
        const TXmlNode *ptAgps = SupportedChild(ptRoot, "EnhanceAgps", &ptCfg->bEnhanceAgpsSup);
        // EnhanceAgps has to be there with its "support" attribute, even on a recorder that does
        // not offer it.
        if (ptAgps == nullptr) {
            return false;
        }
        ptCfg->bEnhanceAgps = strcmp(ptAgps->value(), "true") == 0 ? 1 : 0;
        const TXmlNode *ptGeneral = SupportedChild(ptRoot, "General", &ptCfg->bGeneralSup);
        const TXmlNode *ptNty = SupportedChild(ptGeneral, "NtyIpc", &ptCfg->bNtyIpcSup);
        if (ptNty == nullptr) {
            return false;
        }
        ptCfg->bNtyIpc = strcmp(ptNty->value(), "true") == 0 ? 1 : 0;
        // The upload list sits under General, not under the root, matching where
        // BuildXmlSetGeographyPosCfg writes it.
        const TXmlNode *ptUploads = ApiChild(ptGeneral, "PubSecUploadList");
        const char *pszNum = ApiAttr(ptUploads, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        // The count is cut to the array size before any entry is read, here without a log line. A
        // count stored this way also passes the upper limit test in BuildXmlSetGeographyPosCfg.
        ptCfg->nPubSecUploadNum = nNum > NET_MAX_PUBSEC_UPLOAD_NUM ? NET_MAX_PUBSEC_UPLOAD_NUM : nNum;
        return ReadNamedEntries(ptUploads, "PubSecUpload", ptCfg->nPubSecUploadNum,
                                [&](const TXmlNode *ptEntry, u32 i) {
                                    const char *pszId = ApiAttr(ptEntry, "id");
                                    // An entry without "id" refuses the whole answer, while a
                                    // missing "Enable" does not.
                                    if (pszId == nullptr) {
                                        return false;
                                    }
                                    ptCfg->atPubSecUpload[i].nId = atoi(pszId);
                                    ApiGetFlag(ptEntry, "Enable", &ptCfg->atPubSecUpload[i].bEnable);
                                    return true;
                                });
    });
}
