// The advanced record options and the holidays.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/record/recplanxml.h"
#include "core/memory/memmgr.h"

namespace {

// Translates the advanced record options and the holiday list between the recorder's XML and the
// SDK structs. Builders write their fields through a CApiReq inside ApiBuild; parsers clear the
// output struct and then fill it from the answer's root inside ApiParse. The word tables serve
// both directions, so a value is sent and read back under the same word. Some elements are
// required and fail the parse when absent, while others are read without a check. A failed parse
// can leave the struct partly filled, so the return value must be looked at first.
const TApiWord kSpeed[] = {{NET_DOWNLOAD_SPEED_128KB, "128KB"},
                           {NET_DOWNLOAD_SPEED_256KB, "256KB"},
                           {NET_DOWNLOAD_SPEED_512KB, "512KB"},
                           {NET_DOWNLOAD_SPEED_1024KB, "1024KB"}};
const TApiWord kHolidayType[] = {
    {NET_HOLIDAY_BYDATE, "bydate"}, {NET_HOLIDAY_BYWEEK, "byweek"}, {NET_HOLIDAY_BYMONTH, "bymonth"}};
const CApiWords kSpeedWords(kSpeed);
const CApiWords kHolidayTypeWords(kHolidayType);

// Every non-zero policy is sent as "stop". A policy of 2 therefore goes out as "stop" and comes
// back from ReadCover as 1.
const char *CoverWord(u32 dwPolicy)
{
    return dwPolicy != 0 ? "stop" : "cover";
}

bool ReadCover(const TXmlNode *ptRoot, const char *pszName, u32 *pdwPolicy)
{
    // Only the element's presence is required. Any text other than exactly "stop" reads as 0, and
    // when the element is absent *pdwPolicy is left untouched.
    const TXmlNode *ptNode = ApiChild(ptRoot, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    *pdwPolicy = strcmp(ptNode->value(), "stop") == 0 ? 1 : 0;
    return true;
}

// A value with its limits; false without the element.
bool ReadLimited(const TXmlNode *ptParent, const char *pszName, s32 *pnValue, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    // The value is looked up by name from the parent, while the limits are attributes of the
    // element itself. None of these three reads affects the result, so true means only that the
    // element exists.
    XmlGetInt(ptParent, pszName, pnValue);
    ApiAttrInt(ptNode, "min", pnMin);
    ApiAttrInt(ptNode, "max", pnMax);
    return true;
}

// The whole group may be absent: that counts as success and leaves its fields at the zeros set by
// ParseXmlGetRecSnapAdvCfg. Once the group is there, the support attribute and both day limits are
// required.
bool ReadNoRecCheck(const TXmlNode *ptRoot, TNetRecAdvanceOption *ptOpt)
{
    const TXmlNode *ptCheck = ApiChild(ptRoot, "NoRecCheckParam");
    if (ptCheck == nullptr) {
        return true;
    }
    const char *pszSupport = ApiAttr(ptCheck, "support");
    const TXmlNode *ptDays = ApiChild(ptCheck, "NoRecDays");
    // All three attributes are tested before the first write, so a refused group leaves ptOpt as
    // it was.
    if (pszSupport == nullptr || ApiAttr(ptDays, "min") == nullptr || ApiAttr(ptDays, "max") == nullptr) {
        return false;
    }
    // The comparison is exact: "true" gives 1, while "True" or "1" gives 0.
    ptOpt->bNoRecCheckSupport = strcmp(pszSupport, "true") == 0 ? 1 : 0;
    // The result is not needed, because the attribute tests above have already settled that the
    // day limits are there.
    ReadLimited(ptCheck, "NoRecDays", &ptOpt->nNoRecDays, &ptOpt->nNoRecDaysMin, &ptOpt->nNoRecDaysMax);
    XmlGetInt(ptCheck, "Hour", &ptOpt->nNoRecCheckHour);
    XmlGetInt(ptCheck, "Min", &ptOpt->nNoRecCheckMin);
    XmlGetInt(ptCheck, "Sec", &ptOpt->nNoRecCheckSec);
    return true;
}

// Reads all five fields whatever the holiday type is, and reports nothing about absent ones, so a
// caller cannot learn from here which fields the recorder sent.
void ReadDate(const TXmlNode *ptNode, TNetHolidayDate *ptDate)
{
    XmlGetInt(ptNode, "Year", &ptDate->nYear);
    XmlGetInt(ptNode, "Month", &ptDate->nMonth);
    XmlGetInt(ptNode, "Day", &ptDate->nDay);
    XmlGetInt(ptNode, "Index", &ptDate->nIndex);
    XmlGetInt(ptNode, "WeekDay", &ptDate->nWeekDay);
}

// Fails when the name cannot be read, when either end is missing or when the ends differ in type.
// The id and the enable flag are stored before these tests, so a refused entry is not left blank.
bool ReadHoliday(const TXmlNode *ptCfg, TNetHolidayItem *ptItem)
{
    ApiAttrInt(ptCfg, "id", &ptItem->nId);
    ApiGetFlag(ptCfg, "Enable", &ptItem->bEnable);
    const TXmlNode *ptStart = ApiChild(ptCfg, "StartTime");
    const TXmlNode *ptEnd = ApiChild(ptCfg, "EndTime");
    if (!ApiGetText(ptCfg, "Name", ptItem->szName, sizeof(ptItem->szName), CHARCONV_FAIL_CUT) || ptStart == nullptr ||
        ptEnd == nullptr) {
        return false;
    }
    // a missing type reads as an empty one: both ends must still agree
    const char *pszStartType = ApiAttr(ptStart, "type");
    const char *pszEndType = ApiAttr(ptEnd, "type");
    // The words are compared as text before any lookup, so "bydate" against "byweek" refuses the
    // entry, even though both are known words.
    if (strcmp(pszStartType != nullptr ? pszStartType : "", pszEndType != nullptr ? pszEndType : "") != 0) {
        return false;
    }
    // Without a type, eType keeps the 0 from the parser's memset. The lookup result is not used,
    // so an unknown word does not refuse the entry.
    if (pszStartType != nullptr) {
        kHolidayTypeWords.Code(pszStartType, &ptItem->eType);
    }
    ReadDate(ptStart, &ptItem->tStart);
    ReadDate(ptEnd, &ptItem->tEnd);
    return true;
}

// Writes the same five fields that ReadDate reads, plus the type as an attribute of the group. A
// field added to one of the two belongs in the other as well.
void WriteDate(CApiReq &r, TXmlNode *ptParent, const char *pszName, const char *pszType, const TNetHolidayDate &tDate)
{
    TXmlNode *ptNode = r.Group(ptParent, pszName);
    r.AttrRaw(ptNode, "type", pszType);
    r.Int(ptNode, "Year", tDate.nYear);
    r.Int(ptNode, "Month", tDate.nMonth);
    r.Int(ptNode, "Day", tDate.nDay);
    r.Int(ptNode, "Index", tDate.nIndex);
    r.Int(ptNode, "WeekDay", tDate.nWeekDay);
}

}  // namespace

// Unlike the three operations below, this one gives no request name, and no builder here uses it.
const TApiOp kOpGetRecSnapAdvCfg = {"/nvrcgi/record/GetRecSnapAdvCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetRecSnapAdvCfg = {"/nvrcgi/record/SetRecSnapAdvCfg", "SetRecSnapAdvCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetHolidayCfg = {"/nvrcgi/record/GetHolidayCfg", "GetHolidayCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetHolidayCfg = {"/nvrcgi/record/SetHolidayCfg", "SetHolidayCfgReq", MEMTYPE_8K, nullptr};

int BuildXmlSetRecSnapAdvCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecAdvanceOption *ptOpt)
{
    // The null test must come first: && then skips ApiBuild, whose callback dereferences ptOpt.
    // The && also reduces any non-zero ApiBuild result to 1.
    return ptOpt != nullptr && ApiBuild(kOpSetRecSnapAdvCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Raw(ptRoot, "RecCoverPolicy", CoverWord(ptOpt->dwRecCoverPolicy));
               r.Raw(ptRoot, "PicCoverPolicy", CoverWord(ptOpt->dwPicCoverPolicy));
               r.Int(ptRoot, "PreRecTime", ptOpt->nPreRecTime);
               r.Int(ptRoot, "RecDelay", ptOpt->nRecDelay);
               r.Word(ptRoot, "DownloadSpeed", kSpeedWords, ptOpt->eDownloadSpeed);
               r.Flag(ptRoot, "StartAnr", ptOpt->bStartAnr);
               TXmlNode *ptOver = r.Group(ptRoot, "OverTimeRecord");
               r.Flag(ptOver, "Enable", ptOpt->bOverTimeRecord);
               // FreeRecTime, which the parser reads from this same group, is not sent. Neither
               // are the min and max limits, the speed mask or the support flag: changing them in
               // the struct has no effect on the request.
               r.Int(ptOver, "OverRecTime", ptOpt->nOverRecTime);
               r.Int(ptRoot, "SmallVideoPreTime", ptOpt->nSmallVideoPreTime);
               r.Int(ptRoot, "SmallVideoOverTime", ptOpt->nSmallVideoOverTime);
               TXmlNode *ptCheck = r.Group(ptRoot, "NoRecCheckParam");
               r.Int(ptCheck, "NoRecDays", ptOpt->nNoRecDays);
               r.Int(ptCheck, "Hour", ptOpt->nNoRecCheckHour);
               r.Int(ptCheck, "Min", ptOpt->nNoRecCheckMin);
               r.Int(ptCheck, "Sec", ptOpt->nNoRecCheckSec);
               return true;
           });
}

int ParseXmlGetRecSnapAdvCfg(char *pszAnswer, TNetRecAdvanceOption *ptOpt)
{
    if (ptOpt == nullptr) {
        return 0;
    }
    memset(ptOpt, 0, sizeof(*ptOpt));
    return ApiParse(pszAnswer, "GetRecSnapAdvCfgResp", [&](const TXmlNode *ptRoot) {
        // These four elements are required. The chain stops at the first one missing, so the
        // fields after it stay 0.
        if (!ReadCover(ptRoot, "RecCoverPolicy", &ptOpt->dwRecCoverPolicy) ||
            !ReadCover(ptRoot, "PicCoverPolicy", &ptOpt->dwPicCoverPolicy) ||
            !ReadLimited(ptRoot, "PreRecTime", &ptOpt->nPreRecTime, &ptOpt->nPreRecTimeMin, &ptOpt->nPreRecTimeMax) ||
            !ReadLimited(ptRoot, "RecDelay", &ptOpt->nRecDelay, &ptOpt->nRecDelayMin, &ptOpt->nRecDelayMax)) {
            return false;
        }
        const TXmlNode *ptSpeed = ApiChild(ptRoot, "DownloadSpeed");
        if (ptSpeed == nullptr) {
            return false;
        }
        // The element is required but its word need not be known, since the lookup result is not
        // used.
        kSpeedWords.Code(ptSpeed->value(), &ptOpt->eDownloadSpeed);
        const char *pszOpt = ApiAttr(ptSpeed, "opt");
        // The mask is built from the opt attribute; without that attribute it is 0 and the answer
        // is still accepted.
        ptOpt->dwDownloadSpeedMask = pszOpt != nullptr ? kSpeedWords.OfferMask(pszOpt) : 0;
        ApiGetFlag(ptRoot, "StartAnr", &ptOpt->bStartAnr);
        const TXmlNode *ptOver = ApiChild(ptRoot, "OverTimeRecord");
        ApiGetFlag(ptOver, "Enable", &ptOpt->bOverTimeRecord);
        XmlGetInt(ptOver, "OverRecTime", &ptOpt->nOverRecTime);
        XmlGetInt(ptOver, "FreeRecTime", &ptOpt->nFreeRecTime);
        // In contrast to PreRecTime and RecDelay, the results are ignored here: if either element
        // is missing, its value and limits stay 0 and the parse goes on.
        ReadLimited(ptRoot, "SmallVideoPreTime", &ptOpt->nSmallVideoPreTime, &ptOpt->nSmallVideoPreTimeMin,
                    &ptOpt->nSmallVideoPreTimeMax);
        ReadLimited(ptRoot, "SmallVideoOverTime", &ptOpt->nSmallVideoOverTime, &ptOpt->nSmallVideoOverTimeMin,
                    &ptOpt->nSmallVideoOverTimeMax);
        return ReadNoRecCheck(ptRoot, ptOpt);
    });
}

int BuildXmlGetHolidayCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetHolidayCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Asks for the full id range in one request, up to the same limit that
        // ParseXmlGetHolidayCfg applies to the answer.
        r.U32(r.Root(), "HolIDStart", 1);
        r.U32(r.Root(), "HolIDEnd", NET_MAX_HOLIDAY_NUM);
        return true;
    });
}

int BuildXmlSetHolidayCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHolidayCfg *ptCfg)
{
    // nothing past the twelfth entry is ever read
    return ptCfg != nullptr && ptCfg->nNum <= NET_MAX_HOLIDAY_NUM &&
           ApiBuild(kOpSetHolidayCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The list is given the same count that drives the loop, so the announced number
               // and the Cfg entries written agree. A count of 0 sends a list without entries.
               TXmlNode *ptList = r.List(r.Root(), "CfgList", ptCfg->nNum);
               for (s32 i = 0; i < ptCfg->nNum; i++) {
                   const TNetHolidayItem &tItem = ptCfg->atHoliday[i];
                   TXmlNode *ptItem = r.Group(ptList, "Cfg");
                   r.Attr(ptItem, "id", tItem.nId);
                   r.Flag(ptItem, "Enable", tItem.bEnable);
                   r.Text(ptItem, "Name", tItem.szName, sizeof(tItem.szName));
                   // One lookup serves both ends, so they always carry the same type, as
                   // ReadHoliday demands of an answer. A null word is replaced before it reaches
                   // the attribute.
                   const char *pszType = kHolidayTypeWords.Word(tItem.eType);
                   WriteDate(r, ptItem, "StartTime", pszType != nullptr ? pszType : "", tItem.tStart);
                   WriteDate(r, ptItem, "EndTime", pszType != nullptr ? pszType : "", tItem.tEnd);
               }
               return true;
           });
}

int ParseXmlGetHolidayCfg(char *pszAnswer, TNetHolidayCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetHolidayCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "CfgList");
        u16 wNum = 0;
        if (!ApiAttrCount(ptList, "num", &wNum)) {
            return false;
        }
        // Surplus entries are dropped without an error: with a limit of 12, a num of 20 stores 12
        // and the other 8 are never read.
        ptCfg->nNum = wNum < NET_MAX_HOLIDAY_NUM ? wNum : NET_MAX_HOLIDAY_NUM;
        const TXmlNode *ptItem = ApiChild(ptList, "Cfg");
        // At least one Cfg is required, whatever num says.
        if (ptItem == nullptr) {
            return false;
        }
        for (s32 i = 0; i < ptCfg->nNum; i++, ptItem = ApiNextSibling(ptItem)) {
            // If num announces more entries than the list holds, ptItem runs out and the parse
            // fails; the entries read so far stay in ptCfg along with the full nNum.
            if (ptItem == nullptr || !ReadHoliday(ptItem, &ptCfg->atHoliday[i])) {
                return false;
            }
        }
        return true;
    });
}
