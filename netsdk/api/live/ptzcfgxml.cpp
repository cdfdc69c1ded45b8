// The channel's PTZ configuration: presets, path cruises, position and azimuth.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/ptzcfgxml.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the XML requests for a channel's PTZ configuration and parses the answers. The three
// reads share one path and one request name; what they want is told by the element each builder
// puts under "NeedMask" through BuildNeed. The parsers expect "GetPtzCfgResp" and return zero on
// failure, which includes a null output record. This table gives the word sent for each language
// in the preset request.
const TApiWord kLanguage[] = {
    {NET_PTZ_LANG_SIMPLIFIED_CHINESE, "simplified_chinese"},
    {NET_PTZ_LANG_TRADITIONAL_CHINESE, "traditional_chinese"},
    {NET_PTZ_LANG_ENGLISH, "english"},
    {NET_PTZ_LANG_SPAIN, "spain"},
    {NET_PTZ_LANG_TURKEY, "turkey"},
    {NET_PTZ_LANG_RUSSIAN, "russian"},
    {NET_PTZ_LANG_ARABIC, "arabic"},
    {NET_PTZ_LANG_CZECH, "czech"},
    {NET_PTZ_LANG_KOREAN, "korean"},
};

const char kGetPrintFail[] = "[BuildXml::rapidxml::print] /nvrcgi/chnmange/GetPtzCfg\n";

// The channel and what the read needs ("NeedMask"), filled by fnNeed.
int BuildNeed(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
              TApiFn<bool(CApiReq &, TXmlNode *)> fnNeed)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        return fnNeed(r, r.Group(r.Root(), "NeedMask"));
    });
}

// Decimal text; text that is no number reads as 0.
void ReadDecimal(const TXmlNode *ptNode, s32 *pnField)
{
    *pnField = ptNode != nullptr ? atoi(ptNode->value()) : 0;
}

} // namespace

// Same path and request name as the next two operations, so the constants differ only in the
// buffer size: the two lists use PTZCFG_LIST_BUF_SIZE and the position fits in 4K.
const TApiOp kOpGetPtzPresetAll = {"/nvrcgi/chnmange/GetPtzCfg", "GetPtzCfgReq", PTZCFG_LIST_BUF_SIZE, kGetPrintFail};
const TApiOp kOpGetPathCruiseAll = {"/nvrcgi/chnmange/GetPtzCfg", "GetPtzCfgReq", PTZCFG_LIST_BUF_SIZE, kGetPrintFail};
const TApiOp kOpGetPtzCoordinateCfg = {"/nvrcgi/chnmange/GetPtzCfg", "GetPtzCfgReq", MEMTYPE_4K, kGetPrintFail};
const TApiOp kOpSetPtzAzimuthCfg = {"/nvrcgi/chnmange/SetPtzCfg", "SetPtzCfgReq", MEMTYPE_1K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/chnmange/SetPtzCfg\n"};

const CApiWords kPtzLanguageWords(kLanguage);

int BuildXmlGetPtzPresetAll(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eLangType)
{
    return BuildNeed(kOpGetPtzPresetAll, pszAuthInfo, pszBuf, nBufLen, nChnId, [&](CApiReq &r, TXmlNode *ptNeed) {
        r.Text(ptNeed, "PtzPresetAll", "true");
        r.Word(ptNeed, "Language", kPtzLanguageWords, eLangType);
        return true;
    });
}

int ParseXmlGetPtzPresetAll(char *pszAnswer, TNetPtzPresetList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Clearing the whole record first means that a failed parse, or an entry the answer leaves
    // out, shows zeros rather than the caller's old data.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetPtzCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPresets = ApiChild(ApiChild(ptRoot, "PtzPresetAll"), "PresetList");
        const char *pszMax = ApiAttr(ptPresets, "max");
        if (pszMax == nullptr) {
            return false;
        }
        // Stored before "num" is looked at, so an answer lacking "num" fails but still leaves the
        // maximum in the record.
        ptList->nMaxNum = atoi(pszMax);
        const char *pszNum = ApiAttr(ptPresets, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        // Capped at the size of atPreset, because this number later decides how many entries are
        // written into that array.
        ptList->nNum = nNum < NET_MAX_PTZ_PRESET_NUM ? nNum : NET_MAX_PTZ_PRESET_NUM;
        const TXmlNode *ptFirst = ApiChild(ptPresets, "PresetInfo");
        // A positive count without any "PresetInfo" counts as success and leaves zeroed entries.
        // The test for zero or less must come before the cast below, where -1 would turn into
        // 4294967295 wanted entries.
        if (ptFirst == nullptr || ptList->nNum <= 0) {
            return true;
        }
        // Entries are the first "PresetInfo" and whatever follows it, by any name.
        const u32 dwWant = static_cast<u32>(ptList->nNum);
        u32 dwRead = 0;
        ApiReadSiblings(ptFirst, nullptr, dwWant, &dwRead, [&](const TXmlNode *ptInfo, u32 i) {
            TNetPtzPreset &tPreset = ptList->atPreset[i];
            ReadDecimal(ApiChild(ptInfo, "PresetId"), &tPreset.nPresetId);
            ApiGetFlag(ptInfo, "Enable", &tPreset.bEnable);
            ApiGetFlag(ptInfo, "Special", &tPreset.bSpecial);
            // Names are the recorder's bytes as they came; the last byte stays the terminator.
            ApiGetRawText(ptInfo, "Name", tPreset.achName, sizeof(tPreset.achName) - 1);
            return true;
        });
        // Fewer entries than announced is a failure: with num="5" and 3 entries read, 3 differs
        // from 5. The entries already read stay in the list.
        return dwRead == dwWant;
    });
}

int BuildXmlGetPathCruiseAll(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildNeed(kOpGetPathCruiseAll, pszAuthInfo, pszBuf, nBufLen, nChnId, [&](CApiReq &r, TXmlNode *ptNeed) {
        // The request always names cruise 1, whatever the caller wants, and the parser takes only
        // the list's "max" from the answer.
        r.Int(r.Group(ptNeed, "PathCruise"), "PathCruiseId", 1);
        return true;
    });
}

int ParseXmlGetPathCruiseAll(char *pszAnswer, TNetPathCruiseList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Only the maximum is reset and later filled; every other field of the list keeps what the
    // caller had in it.
    ptList->nMaxNum = 0;
    return ApiParse(pszAnswer, "GetPtzCfgResp", [&](const TXmlNode *ptRoot) {
        const char *pszMax = ApiAttr(ApiChild(ApiChild(ptRoot, "PathCruise"), "PathCruiseList"), "max");
        if (pszMax == nullptr) {
            return false;
        }
        ptList->nMaxNum = atoi(pszMax);
        return true;
    });
}

int BuildXmlGetPtzCoordinateCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildNeed(kOpGetPtzCoordinateCfg, pszAuthInfo, pszBuf, nBufLen, nChnId, [&](CApiReq &r, TXmlNode *ptNeed) {
        r.Text(ptNeed, "Coordinate", "true");
        return true;
    });
}

int ParseXmlGetPtzCoordinateCfg(char *pszAnswer, TNetPtzCoordinate *ptCoord)
{
    // The null test comes first and short-circuits, since the lambda writes through ptCoord.
    return ptCoord != nullptr && ApiParse(pszAnswer, "GetPtzCfgResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptCoordNode = ApiChild(ptRoot, "Coordinate");
               if (ptCoordNode == nullptr) {
                   return false;
               }
               // Names and fields are paired by index, so both arrays must keep the same order and
               // the loop bound must match their length.
               const char *const apszName[] = {"X", "Y", "Z"};
               s32 *const apnField[] = {&ptCoord->nX, &ptCoord->nY, &ptCoord->nZ};
               for (size_t i = 0; i < 3; i++) {
                   // An axis missing from the answer keeps the caller's value and is no error.
                   // Without this test ReadDecimal would set it to 0, as it does for text that is
                   // not a number.
                   if (const TXmlNode *ptValue = ApiChild(ptCoordNode, apszName[i])) {
                       ReadDecimal(ptValue, apnField[i]);
                   }
               }
               return true;
           });
}

int BuildXmlSetPtzAzimuthCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpSetPtzAzimuthCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        // The empty "Azimuth" element is the command itself; it carries no value, so the channel
        // number is the only data sent.
        r.Group(r.Root(), "Azimuth");
        return true;
    });
}
