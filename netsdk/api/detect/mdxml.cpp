// Motion, video-loss and shield detection of the recorder's channels.
#include <stdlib.h>
#include <string.h>

#include "api/detect/detectxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// Builds and reads the alarm settings for motion, video loss and shielding, which share the same
// pair of commands and are told apart by the kind words below. Motion and shield settings use one
// record with a sensitivity and rectangles, so BuildDetectSet writes both and ReadDetect reads
// both; video loss is a bare on/off flag. Set requests go through DetectBuildSet and are logged
// once built. The parsers for the shared record clear it first, and the readers below them count
// on that, because they skip what an answer does not hold.
const char kMotion[] = "MD";
const char kShield[] = "OverlayArea";
const char kVideoLost[] = "VidLost";

// Logs the request document that a builder wrote, without the envelope and its credential.
void LogRequest(const char *pszLabel, const char *pszBuf, const char *pszRoot)
{
    // Cuts from the request's opening tag up to, but not including, "</contentroot>". If either
    // mark is missing, nothing is logged. The buffer must be a terminated string, so call this
    // only after a successful build.
    const char *pszStart = strstr(pszBuf, pszRoot);
    const char *pszEnd = pszStart != nullptr ? strstr(pszStart, "</contentroot>") : nullptr;
    if (pszEnd != nullptr) {
        // The text is not terminated at pszEnd, so its length is passed as the precision, which
        // printf-style formats take as an int.
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] xml =%.*s\n", pszLabel, static_cast<int>(pszEnd - pszStart),
                      pszStart);
    }
}

int BuildDetectSet(const TApiOp &tOp, const char *pszLabel, const char *pszKind, const char *pszAuthInfo, char *pszBuf,
                   int nBufLen, const TNetChnDetectCfg *ptCfg)
{
    // Rejects a count outside 0 to NET_MAX_DETECT_REG_NUM before anything is built, because the
    // loop below indexes atRegs with it. Zero is allowed and gives an empty "RegList".
    if (ptCfg == nullptr || ptCfg->nRegNum < 0 || ptCfg->nRegNum > NET_MAX_DETECT_REG_NUM) {
        return 0;
    }
    // ptCfg supplies both the channel for the frame and the settings for the callback. The lambda
    // captures by reference, which works because it is used up within this call.
    const int nRet = DetectBuildSet(tOp, pszAuthInfo, pszBuf, nBufLen, true, ptCfg->nChnId, pszKind,
                                    [&](CApiReq &r, TXmlNode *ptKind) {
                                        r.Flag(ptKind, "Enable", ptCfg->bEnable);
                                        r.Int(ptKind, "Sensi", ptCfg->nSensi);
                                        TXmlNode *ptList = r.List(ptKind, "RegList", ptCfg->nRegNum);
                                        // "max" echoes the record's own limit and is not checked
                                        // against nRegNum.
                                        r.Attr(ptList, "max", ptCfg->nRegMax);
                                        for (s32 i = 0; i < ptCfg->nRegNum; i++) {
                                            const TNetDetectRegion &t = ptCfg->atRegs[i];
                                            TXmlNode *ptReg = r.Group(ptList, "Reg");
                                            r.Int(ptReg, "X", t.nX);
                                            r.Int(ptReg, "Y", t.nY);
                                            r.Int(ptReg, "W", t.nWidth);
                                            r.Int(ptReg, "H", t.nHeight);
                                        }
                                        return true;
                                    });
    // Only a successful build leaves a complete document worth logging.
    if (nRet != 0) {
        // The tag has to match the request name in the kOpSet constants; if that name changes
        // alone, the log line silently disappears.
        LogRequest(pszLabel, pszBuf, "<SetAlmCfgReq>");
    }
    return nRet;
}

// The per-channel code of an entry: 0 for "result" "ok", else its "errcode"; false when neither says.
bool MdEntryCode(const TXmlNode *ptEntry, s32 *pnCode)
{
    const char *pszResult = ApiAttr(ptEntry, "result");
    if (pszResult != nullptr && strcmp(pszResult, "ok") == 0) {
        *pnCode = 0;
        return true;
    }
    const char *pszCode = ApiAttr(ptEntry, "errcode");
    // Stricter than the shield parser, which accepts an entry with neither attribute. *pnCode
    // stays unwritten here.
    if (pszCode == nullptr) {
        return false;
    }
    *pnCode = atoi(pszCode);
    return true;
}

// Brings a count from the answer into the range of atRegs: -1 gives 0, and a value above
// NET_MAX_DETECT_REG_NUM gives that maximum.
s32 Limited(s32 n)
{
    return n < 0 ? 0 : n > NET_MAX_DETECT_REG_NUM ? NET_MAX_DETECT_REG_NUM : n;
}

// The detection element of one entry: attributes are told apart by what their names contain.
bool ReadDetect(const TXmlNode *ptDetect, TNetChnDetectCfg *pt)
{
    const TXmlNode *ptSensi = ApiChild(ptDetect, "Sensi");
    const TXmlNode *ptList = ApiChild(ptDetect, "RegList");
    // Both elements are needed before anything is stored, so a refusal here leaves the settings in
    // the record untouched.
    if (ptSensi == nullptr || ptList == nullptr) {
        return false;
    }
    ApiGetFlag(ptDetect, "Enable", &pt->bEnable);
    pt->nSensi = atoi(ptSensi->value());
    for (const rapidxml::xml_attribute<char> *pa = ptSensi->first_attribute(); pa != nullptr;
         pa = pa->next_attribute()) {
        // A substring match, so "min" and a longer name containing it both count. "min" is tested
        // first and would win for a name that held both words.
        if (strstr(pa->name(), "min") != nullptr) {
            pt->nSensiMin = atoi(pa->value());
        } else if (strstr(pa->name(), "max") != nullptr) {
            pt->nSensiMax = atoi(pa->value());
        }
    }
    XmlGetInt(ptDetect, "VgaWidth", &pt->nVgaWidth);
    XmlGetInt(ptDetect, "VgaHeight", &pt->nVgaHeight);
    for (const rapidxml::xml_attribute<char> *pa = ptList->first_attribute(); pa != nullptr;
         pa = pa->next_attribute()) {
        // The count and the limit are found by the same substring rule. If neither attribute is
        // present, both fields keep the 0 from the parser's memset.
        if (strstr(pa->name(), "num") != nullptr) {
            pt->nRegNum = atoi(pa->value());
        } else if (strstr(pa->name(), "max") != nullptr) {
            pt->nRegMax = atoi(pa->value());
        }
    }
    // Must come before the loop, since nRegNum bounds the index into atRegs. Both numbers are
    // limited separately, so nRegNum can still be larger than nRegMax.
    pt->nRegNum = Limited(pt->nRegNum);
    pt->nRegMax = Limited(pt->nRegMax);
    // Fewer rectangles than announced leave the rest 0.
    const TXmlNode *ptReg = ApiChild(ptList, "Reg");
    // Rectangles beyond nRegNum are ignored, and a short list is no error, unlike in
    // DetectRegions.
    for (s32 j = 0; ptReg != nullptr && j < pt->nRegNum; j++, ptReg = ApiNextSibling(ptReg)) {
        XmlGetInt(ptReg, "X", &pt->atRegs[j].nX);
        XmlGetInt(ptReg, "Y", &pt->atRegs[j].nY);
        XmlGetInt(ptReg, "W", &pt->atRegs[j].nWidth);
        XmlGetInt(ptReg, "H", &pt->atRegs[j].nHeight);
    }
    return true;
}

bool ReadEntry(const TXmlNode *ptEntry, const char *pszKind, TNetChnDetectCfg *pt)
{
    const char *pszId = ApiAttr(ptEntry, "id");
    // An entry must have an id and a usable code; without them the false makes
    // ParseXmlGetChnAlarmCfg give up the whole list.
    if (pszId == nullptr || !MdEntryCode(ptEntry, &pt->nErrCode)) {
        return false;
    }
    pt->nChnId = atoi(pszId);
    const TXmlNode *ptDetect = ApiChild(ptEntry, pszKind);
    // An entry with an error code, or without the kind element, counts as read and leaves its
    // settings at 0. Callers tell the first case by nErrCode. ReadDetect runs only when neither
    // applies.
    return pt->nErrCode != 0 || ptDetect == nullptr || ReadDetect(ptDetect, pt);
}

} // namespace

// Reading motion or video-loss settings uses the 40K memory type, while the shield query, which
// names one channel, makes do with 8K.
const TApiOp kOpGetChnAlarmCfg = {"/nvrcgi/chnmange/GetAlmCfg", "GetAlmCfgReq", MEMTYPE_40K, nullptr};
const TApiOp kOpSetChnAlarmCfg = {"/nvrcgi/chnmange/SetAlmCfg", "SetAlmCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetChnVideoLostAlarmCfg = {"/nvrcgi/chnmange/GetAlmCfg", "GetAlmCfgReq", MEMTYPE_40K, nullptr};
const TApiOp kOpSetChnVideoLostAlarmCfg = {"/nvrcgi/chnmange/SetAlmCfg", "SetAlmCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetChnShiledDetectCfg = {"/nvrcgi/chnmange/GetAlmCfg", "GetAlmCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetChnShiledDetectCfg = {"/nvrcgi/chnmange/SetAlmCfg", "SetAlmCfgReq", MEMTYPE_8K, nullptr};

int BuildXmlGetChnAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAlmCfgQuery *ptQuery)
{
    return ptQuery != nullptr && ApiBuild(kOpGetChnAlarmCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The channel list is passed on as text, bounded by the size of the array field, so
               // one request can cover several channels.
               r.Raw(r.Root(), "NvrChnIDs", ptQuery->szNvrChnIds, sizeof(ptQuery->szNvrChnIds));
               TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
               // Both kinds are always named, with a flag telling whether they are wanted.
               r.Flag(ptMask, kMotion, ptQuery->bMD);
               r.Flag(ptMask, kVideoLost, ptQuery->bVidLost);
               return true;
           });
}

int BuildXmlSetChnAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectCfg *ptCfg)
{
    // The quoted name is only the label in the log line; the kind word decides what is set.
    return BuildDetectSet(kOpSetChnAlarmCfg, "NET_SetChnOtherAlarmCfg", kMotion, pszAuthInfo, pszBuf, nBufLen, ptCfg);
}

int ParseXmlGetChnAlarmCfg(char *pszAnswer, TNetChnDetectCfgList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Entries that were refused or never reached stay zero, and ReadDetect relies on this for
    // attributes it does not find.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetAlmCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfgList = ApiChild(ptRoot, "CfgList");
        // The count is the value of the list's first attribute, whatever that attribute is called.
        const char *pszCount = ApiFirstAttr(ptCfgList);
        if (pszCount == nullptr) {
            return false;
        }
        const s32 nCount = atoi(pszCount);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetAlmCfgResp] nNum=%d\n", nCount);
        // The log line above shows the announced number; from here on the limited one is used, so
        // the loop can't run past atItems.
        ptList->nNum = nCount < 0 ? 0 : nCount > NET_MAX_CHN_ALARMCFG_NUM ? NET_MAX_CHN_ALARMCFG_NUM : nCount;
        const TXmlNode *ptEntry = ApiFirstChild(ptCfgList);
        // A list without entries fails even when its count is 0.
        if (ptEntry == nullptr) {
            return false;
        }
        for (s32 i = 0; i < ptList->nNum; i++, ptEntry = ApiNextSibling(ptEntry)) {
            // Fewer entries than announced is an error: with a count of 3 and two entries, ptEntry
            // is null at i = 2. The step after the last entry may also yield null, but the loop
            // ends before using it. Only the motion element is read.
            if (ptEntry == nullptr || !ReadEntry(ptEntry, kMotion, &ptList->atItems[i])) {
                return false;
            }
        }
        return true;
    });
}

int BuildXmlGetChnVideoLostAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnVideoLostAlarmCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", nChnId);
        TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
        // Motion is switched off explicitly instead of being left out of the mask.
        r.Flag(ptMask, kMotion, 0);
        r.Flag(ptMask, kVideoLost, 1);
        return true;
    });
}

int BuildXmlSetChnVideoLostAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 bEnable)
{
    // Goes to DetectBuildSet directly, because this kind has no sensitivity or rectangles for
    // BuildDetectSet to write.
    const int nRet = DetectBuildSet(kOpSetChnVideoLostAlarmCfg, pszAuthInfo, pszBuf, nBufLen, true, nChnId, kVideoLost,
                                    [&](CApiReq &r, TXmlNode *ptKind) {
                                        r.Flag(ptKind, "Enable", bEnable);
                                        return true;
                                    });
    if (nRet != 0) {
        LogRequest("BuildXmlSetChnVideoLostAlarmCfg", pszBuf, "<SetAlmCfgReq>");
    }
    return nRet;
}

int ParseXmlGetChnVideoLostAlarmCfg(char *pszAnswer, u32 *pbEnable, s32 *pnCode)
{
    // *pbEnable is set to 0 before parsing, so a failed parse reads as off. *pnCode gets no such
    // start value and is written only once an entry with a usable code is found.
    if (pbEnable == nullptr || pnCode == nullptr) {
        return 0;
    }
    *pbEnable = 0;
    return ApiParse(pszAnswer, "GetAlmCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfgList = ApiChild(ptRoot, "CfgList");
        const char *pszCount = ApiFirstAttr(ptCfgList);
        if (pszCount == nullptr) {
            return false;
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetAlmCfgResp] nNum=%d\n", atoi(pszCount));
        const TXmlNode *ptCfg = ApiChild(ptCfgList, "Cfg");
        // A count of 0 fails even if a "Cfg" element is there. Only the first "Cfg" is read, as
        // the request names a single channel.
        if (atoi(pszCount) <= 0 || ptCfg == nullptr || !MdEntryCode(ptCfg, pnCode)) {
            return false;
        }
        // The flag is read whatever the code is, so callers have to check *pnCode as well.
        ApiGetFlag(ptCfg != nullptr ? ApiChild(ptCfg, kVideoLost) : nullptr, "Enable", pbEnable);
        return true;
    });
}

int BuildXmlGetChnShiledDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnShiledDetectCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", nChnId);
        TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
        // The other two kinds are written as 0 so that only the shield settings are asked for.
        r.Flag(ptMask, kMotion, 0);
        r.Flag(ptMask, kVideoLost, 0);
        r.Flag(ptMask, kShield, 1);
        return true;
    });
}

int BuildShiledDetectXml(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectCfg *ptCfg)
{
    // Shares the region check and the logging with BuildXmlSetChnAlarmCfg; only the command, the
    // label and the kind word differ.
    return BuildDetectSet(kOpSetChnShiledDetectCfg, "BuildShiledDetectXml", kShield, pszAuthInfo, pszBuf, nBufLen,
                          ptCfg);
}

int ParseXmlGetChnShiledDetectCfg(char *pszAnswer, TNetChnDetectCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // The later test of nErrCode depends on this: the field is assigned only when the entry
    // reports an error.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetAlmCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptEntry = ApiFirstChild(ApiChild(ptRoot, "CfgList"));
        if (ptEntry == nullptr) {
            return false;
        }
        const char *pszId = ApiAttr(ptEntry, "id");
        // The id is optional here, unlike in ReadEntry; without it nChnId stays 0.
        if (pszId != nullptr) {
            ptCfg->nChnId = atoi(pszId);
        }
        // Here an entry without "result" and "errcode" counts as read.
        const char *pszResult = ApiAttr(ptEntry, "result");
        const char *pszCode = ApiAttr(ptEntry, "errcode");
        // An errcode next to "ok" is ignored. Any other or missing result with errcode "7" gives
        // 7, and without an errcode the code stays 0, so the settings are read.
        if ((pszResult == nullptr || strcmp(pszResult, "ok") != 0) && pszCode != nullptr) {
            ptCfg->nErrCode = atoi(pszCode);
        }
        const TXmlNode *ptDetect = ApiChild(ptEntry, kShield);
        // As in ReadEntry, a refused entry or one without the shield element still returns
        // success; only a shield element lacking "Sensi" or "RegList" fails.
        return ptCfg->nErrCode != 0 || ptDetect == nullptr || ReadDetect(ptDetect, ptCfg);
    });
}
