// The exported capability queries and professional intelligence calls. None has a
// camera form: a camera session gets the recorder's request.
#include "api/detect/detectxml.h"
#include "api/detect/intelxml.h"
#include "api/detect/rulecall.h"
#include "netsdkintel.h"

namespace {

// Professional intelligence records carry no recorder code: the end line is the plain one.
template <class TRec>
s32 ProfeRead(const char *pszName, u32 dwHandle, const CRuleBegin &tBegin, TRec *ptRec, TApiBuildFn fnBuild,
              int (*pfnParse)(char *, TRec *))
{
    // The end format is taken from tEnd and used by the chain below, so tEnd is a named local that
    // lives until the whole call is finished.
    const CRuleEnd tEnd(pszName);
    // The begin text is printed through "%s" and not used as a format itself, so a percent sign in
    // it cannot be taken for a conversion. TRec is deduced from both ptRec and pfnParse, so a
    // record paired with another record's parser does not compile. Nothing similar ties fnBuild to
    // them: a builder for the wrong rule compiles and asks for the wrong data.
    return CApiCall(pszName, dwHandle)
        .LoggedAs(tEnd.Fmt(), "%s", tBegin.Text())
        .Check(ptRec != nullptr)
        .Get(kOpGetProfeIntelCfg, fnBuild, [&](char *pszAnswer) { return pfnParse(pszAnswer, ptRec); });
}

} // namespace

// The capability belongs to the device as a whole, so Get receives no builder, only the operation
// and the parser.
int NET_GetBasicIntelCap(uint32_t dwHandle, TNetBasicIntelCap *ptCap)
{
    return CApiCall("NET_GetBasicIntelCap", dwHandle)
        .Logged()
        .Check(ptCap != nullptr)
        .Get(kOpGetBasicIntelCap, [&](char *pszAnswer) { return ParseXmlGetBasicIntelCap(pszAnswer, ptCap); });
}

// The null argument is the place where rules with a camera form pass their IPC lambda. The begin
// text is a temporary, which the language keeps alive until the full return expression has ended,
// so RuleRead may use it throughout.
int NET_GetChnProfeIntelCap(uint32_t dwHandle, int nChnId, TNetChnProfeIntelCap *ptCap)
{
    const char *pszName = "NET_GetChnProfeIntelCap";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCap, true, kOpGetChnProfeIntelCap, nullptr,
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetChnProfeIntelCap(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetChnProfeIntelCap(pszAnswer, ptCap); });
}

// Same course as NET_GetChnProfeIntelCap, but with its own operation code, builder and parser; the
// three have to be changed together.
int NET_GetChnInteDetectCap(uint32_t dwHandle, int nChnId, TNetChnInteDetectCap *ptCap)
{
    const char *pszName = "NET_GetChnInteDetectCap";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCap, true, kOpGetChnInteDetectCap, nullptr,
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetChnInteDetectCap(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetChnInteDetectCap(pszAnswer, ptCap); });
}

// The query is a by-value copy, and the builder gets the address of that copy, so the caller's
// structure is not touched. Only ptList carries data back.
int NET_GetChnCap(uint32_t dwHandle, TNetChnCapQuery tQuery, TNetChnCapList *ptList)
{
    return CApiCall("NET_GetChnCap", dwHandle)
        .Check(ptList != nullptr)
        .Get(
            kOpGetChnCap,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnCap(pszAuth, pszBuf, nLen, &tQuery);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnCap(pszAnswer, ptList); });
}

// Every read that goes through ProfeRead sends the same operation, kOpGetProfeIntelCfg. The
// request body made by the builder is therefore what tells the recorder which rule is wanted.
int NET_GetChnProFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetChnProFaceDetectCfg *ptCfg)
{
    const char *pszName = "NET_GetChnProFaceDetectCfg";
    return ProfeRead(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlGetChnProFaceDetectCfg(pszAuth, pszBuf, nLen, nChnId);
                     },
                     ParseXmlGetChnProFaceDetectCfg);
}

// Writes share kOpSetProfeIntelCfg in the same way, so the body must identify the rule. The
// literal true stands where other writes pass a count test: this record has no such limit applied
// here.
int NET_SetChnProFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetChnProFaceDetectCfg tCfg)
{
    const char *pszName = "NET_SetChnProFaceDetectCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetProfeIntelCfg, nullptr,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetChnProFaceDetectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// The parser is passed as a plain function, so its signature must stay exactly int(char *,
// TNetChnProCarSnapCfg *); adding a parameter would mean wrapping it and changing ProfeRead.
int NET_GetChnProCarSnapCfg(uint32_t dwHandle, int nChnId, TNetChnProCarSnapCfg *ptCfg)
{
    const char *pszName = "NET_GetChnProCarSnapCfg";
    return ProfeRead(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlGetChnProCarSnapCfg(pszAuth, pszBuf, nLen, nChnId);
                     },
                     ParseXmlGetChnProCarSnapCfg);
}

// The channel comes from the argument and is handed to the builder beside the record, unlike the
// motion and shield writes, which take it from inside their record.
int NET_SetChnProCarSnapCfg(uint32_t dwHandle, int nChnId, TNetChnProCarSnapCfg tCfg)
{
    const char *pszName = "NET_SetChnProCarSnapCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetProfeIntelCfg, nullptr,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetChnProCarSnapCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// The scheme is used twice, in the begin line through CSchemeText and in the request. Keep the two
// in step, or the log will name a scheme other than the one asked for.
int NET_GetChnProIllegalParkCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetChnProIllegalParkCfg *ptCfg)
{
    const char *pszName = "NET_GetChnProIllegalParkCfg";
    return ProfeRead(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(nSchemeId)), ptCfg,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlGetChnProIllegalParkCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId);
                     },
                     ParseXmlGetChnProIllegalParkCfg);
}

int NET_SetChnProIllegalParkCfg(uint32_t dwHandle, int nChnId, TNetChnProIllegalParkCfg tCfg)
{
    const char *pszName = "NET_SetChnProIllegalParkCfg";
    // The point count is compared before RuleWrite is entered, and only the outcome is passed in.
    // RuleWrite is thus called for an oversized count too, with false as its condition.
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId),
                     tCfg.nPointNum <= NET_MAX_REGION_POINT_NUM, kOpSetProfeIntelCfg, nullptr,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetChnProIllegalParkCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// This rule has no read builder of its own: the general one takes the rule's name as text.
int NET_GetChnLaneChangCfg(uint32_t dwHandle, int nChnId, TNetChnLaneChangeCfg *ptCfg)
{
    const char *pszName = "NET_GetChnLaneChangCfg";
    return ProfeRead(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         // The compiler cannot check this text. It selects the rule, and the
                         // answer goes to the lane change parser, so the name and the parser have
                         // to agree.
                         return BuildXmlGetProfeIntelCfg(pszAuth, pszBuf, nLen, nChnId, "LaneChange");
                     },
                     ParseXmlGetChnLaneChangCfg);
}

// The limit here is on lanes, not points: exactly NET_MAX_LANE_NUM lanes pass and one more does
// not.
int NET_SetChnLaneChangCfg(uint32_t dwHandle, int nChnId, TNetChnLaneChangeCfg tCfg)
{
    const char *pszName = "NET_SetChnLaneChangCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), tCfg.nLaneNum <= NET_MAX_LANE_NUM,
                     kOpSetProfeIntelCfg, nullptr, [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetChnLaneChangCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// Built like the lane change read; only the rule's name and the parser, with its record type,
// differ.
int NET_GetChnEmergeLineSnapCfg(uint32_t dwHandle, int nChnId, TNetChnEmergeLineSnapCfg *ptCfg)
{
    const char *pszName = "NET_GetChnEmergeLineSnapCfg";
    return ProfeRead(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlGetProfeIntelCfg(pszAuth, pszBuf, nLen, nChnId, "EmergeLineSnap");
                     },
                     ParseXmlGetChnEmergeLineSnapCfg);
}

int NET_SetChnEmergeLineSnapCfg(uint32_t dwHandle, int nChnId, TNetChnEmergeLineSnapCfg tCfg)
{
    const char *pszName = "NET_SetChnEmergeLineSnapCfg";
    // The region array is passed along with its count, so the test can look at the regions as well
    // as their number. The limit constant is shared with NET_SetPlateDetectCfg, so changing it
    // affects both writes.
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId),
                     DetectRegionsFit(NET_MAX_PLATE_REGION_NUM, tCfg.nRegionNum, tCfg.atRegion), kOpSetProfeIntelCfg,
                     nullptr, [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetChnEmergeLineSnapCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}
