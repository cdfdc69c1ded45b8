// The detection requests' and answers' shared frame and reading conventions.
#include <stdlib.h>
#include <string.h>

#include "api/detect/detectxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Frames the requests that read or change one channel's detection settings, and turns the matching
// answers into plain records. A builder lays down the channel and the kind element, and the set
// builder then lets a caller's callback fill that element. On the way back, DetectParse finds the
// first entry, settles its error code and hands the kind element to a reading callback, which can
// use the small element readers here. Those readers write straight into the caller's fields and
// leave some of them untouched when an element is absent, so the fields need values beforehand.
// Nothing is kept between calls.
const TApiWord kCordonType[] = {
    {NET_CORDON_A_TO_B, "a_to_b"}, {NET_CORDON_B_TO_A, "b_to_a"}, {NET_CORDON_A_AND_B, "a_and_b"}};
// The constant and the wire word do not always agree in name: NET_SMART_OBJECT_TAKEN travels as
// "ObjectPick".
const TApiWord kAreaKind[] = {
    {NET_SMART_AREA_INVASION, "AreaInvasion"}, {NET_SMART_AREA_ENTER, "AreaEnter"},
    {NET_SMART_AREA_LEAVE, "AreaLeave"},       {NET_SMART_OBJECT_TAKEN, "ObjectPick"},
    {NET_SMART_OBJECT_LEFT, "ObjectLeft"},
};

} // namespace

// Same paths and request names as the small pair below; only the memory type differs, 4K here
// against 1K there.
const TApiOp kOpGetSmartDetect = {"/nvrcgi/chnmange/GetAlmCfg", "GetAlmCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetSmartDetect = {"/nvrcgi/chnmange/SetAlmCfg", "SetAlmCfgReq", MEMTYPE_4K, nullptr};

const TApiOp kOpGetSmallDetect = {"/nvrcgi/chnmange/GetAlmCfg", "GetAlmCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetSmallDetect = {"/nvrcgi/chnmange/SetAlmCfg", "SetAlmCfgReq", MEMTYPE_1K, nullptr};

// Both word lists are built from the arrays above, so a new constant needs only a new row there.
const CApiWords kCordonTypeWords(kCordonType);
const CApiWords kAreaKindWords(kAreaKind);

// Returns 0 or 1, since the && reduces ApiBuild's result to a truth value. The kind is an empty
// group under "NeedMask" that can hold a scheme index, unlike DetectBuildGetFlag, which writes the
// kind as a flag.
int DetectBuildGetIndexed(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszKind,
                          s32 nChnId, s32 nSchemeId)
{
    return pszKind != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnIDs", nChnId);
               TXmlNode *ptKind = r.Group(r.Group(r.Root(), "NeedMask"), pszKind);
               // Scheme 0 means no particular scheme: the "Index" element is left out rather than
               // sent as 0.
               if (nSchemeId != 0) {
                   r.Int(ptKind, "Index", nSchemeId);
               }
               return true;
           });
}

int DetectBuildGetFlag(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszKind,
                       s32 nChnId)
{
    // For kinds without schemes: the kind is asked for by a flag of 1 under "NeedMask".
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", nChnId);
        r.Flag(r.Group(r.Root(), "NeedMask"), pszKind, 1);
        return true;
    });
}

// Wraps the caller's settings as "CfgList" > "Cfg" with the channel as "id" > the kind element.
// The callback writes only what lies inside the kind element, and its false fails the lambda.
int DetectBuildSet(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bNum, s32 nChnId,
                   const char *pszKind, TApiFn<bool(CApiReq &, TXmlNode *)> fnFill)
{
    return pszKind != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The two forms differ only in the list element: with bNum it is made by List with
               // a count of 1, otherwise it is a plain group. The single "Cfg" below is why the
               // count is fixed.
               TXmlNode *ptList = bNum ? r.List(r.Root(), "CfgList", 1) : r.Group(r.Root(), "CfgList");
               TXmlNode *ptCfg = r.Group(ptList, "Cfg");
               r.Attr(ptCfg, "id", nChnId);
               TXmlNode *ptKind = r.Group(ptCfg, pszKind);
               // The kind element is checked first, so the callback can use it without a test of
               // its own.
               return ptKind != nullptr && fnFill(r, ptKind);
           });
}

// A return of 1 does not mean the settings were read: an entry that carries an error code also
// counts as parsed. Callers have to look at *pnErrNo before using what fnRead fills.
int DetectParse(char *pszAnswer, const char *pszKind, s32 *pnErrNo, TApiFn<bool(const TXmlNode *)> fnRead)
{
    return pnErrNo != nullptr && ApiParse(pszAnswer, "GetAlmCfgResp", [&](const TXmlNode *ptRoot) {
               // Only the first entry counts, whatever its element name; further entries are
               // ignored.
               const TXmlNode *ptEntry = ApiFirstChild(ApiChild(ptRoot, "CfgList"));
               if (ptEntry == nullptr) {
                   return false;
               }
               // "ok" gives 0 even if an errcode is present. Without "ok", errcode "5" gives 5,
               // and an entry with neither attribute gives 0, so reading goes on.
               const char *pszResult = ApiAttr(ptEntry, "result");
               const char *pszCode = ApiAttr(ptEntry, "errcode");
               *pnErrNo = pszResult != nullptr && strcmp(pszResult, "ok") == 0 ? 0
                          : pszCode != nullptr                                 ? atoi(pszCode)
                                                                               : 0;
               // The callback is skipped here because a refused entry need not hold the kind
               // element, which is mandatory below.
               if (*pnErrNo != 0) {
                   return true;
               }
               const TXmlNode *ptKind = ApiChild(ptEntry, pszKind);
               return ptKind != nullptr && fnRead(ptKind);
           });
}

// The value is stored before the limits are looked up, so a false return can leave *pnValue
// already changed.
bool DetectRange(const TXmlNode *ptParent, const char *pszName, s32 *pnValue, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    if (pt == nullptr) {
        return false;
    }
    *pnValue = atoi(pt->value());
    return ApiAttrInt(pt, "min", pnMin) && ApiAttrInt(pt, "max", pnMax);
}

bool DetectSupported(const TXmlNode *ptParent, const char *pszName, s32 *pbSup, s32 *pnValue, s32 *pnMax)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    // An absent element is accepted and leaves all outputs as they were, whereas an element
    // without "support" is an error. The caller therefore has to preset *pbSup.
    if (pt == nullptr) {
        return true;
    }
    const char *pszSup = ApiAttr(pt, "support");
    if (pszSup == nullptr) {
        return false;
    }
    *pbSup = 0;
    // An unsupported setting leaves *pnValue and *pnMax alone; only *pbSup is written.
    if (strcmp(pszSup, "true") != 0) {
        return true;
    }
    *pbSup = 1;
    *pnValue = atoi(pt->value());
    // A null pnMax means the caller wants no limit, and then a missing "max" is no error.
    return pnMax == nullptr || ApiAttrInt(pt, "max", pnMax);
}

bool DetectPoints(const TXmlNode *ptList, s32 nCap, s32 *pnMax, s32 *pnNum, TNetPoint *ptPoints)
{
    // Both counts are cut to nCap before the loop, which keeps the writes inside ptPoints: with
    // nCap 10, num 12 becomes 10.
    if (!ApiAttrInt(ptList, "max", pnMax) || !ApiAttrInt(ptList, "num", pnNum)) {
        return false;
    }
    *pnMax = *pnMax >= nCap ? nCap : *pnMax;
    *pnNum = *pnNum >= nCap ? nCap : *pnNum;
    const TXmlNode *pt = ApiFirstChild(ptList);
    // A list without children is accepted whatever "num" says, and ptPoints is not touched. A list
    // that ends partway is refused: num 4 with three points returns false at i = 3.
    if (pt == nullptr) {
        return true;
    }
    for (s32 i = 0; i < *pnNum; i++, pt = ApiNextSibling(pt)) {
        if (pt == nullptr) {
            return false;
        }
        XmlGetInt(pt, "X", &ptPoints[i].nX);
        XmlGetInt(pt, "Y", &ptPoints[i].nY);
    }
    return true;
}

bool DetectPoint(const TXmlNode *ptParent, const char *pszName, TNetPoint *pt)
{
    // Only the element itself is required; the results of the coordinate reads are not checked.
    const TXmlNode *ptPoint = ApiChild(ptParent, pszName);
    if (ptPoint == nullptr) {
        return false;
    }
    XmlGetInt(ptPoint, "X", &pt->nX);
    XmlGetInt(ptPoint, "Y", &pt->nY);
    return true;
}

bool DetectRect(const TXmlNode *ptParent, const char *pszName, TNetRect *pt)
{
    const TXmlNode *ptRect = ApiChild(ptParent, pszName);
    if (ptRect == nullptr) {
        return false;
    }
    XmlGetInt(ptRect, "X", &pt->nX);
    XmlGetInt(ptRect, "Y", &pt->nY);
    XmlGetInt(ptRect, "W", &pt->nW);
    XmlGetInt(ptRect, "H", &pt->nH);
    return true;
}

void DetectAddPoint(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetPoint &t)
{
    TXmlNode *pt = r.Group(ptParent, pszName);
    r.Int(pt, "X", t.nX);
    r.Int(pt, "Y", t.nY);
}

void DetectAddRect(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetRect &t)
{
    TXmlNode *pt = r.Group(ptParent, pszName);
    r.Int(pt, "X", t.nX);
    r.Int(pt, "Y", t.nY);
    r.Int(pt, "W", t.nW);
    r.Int(pt, "H", t.nH);
}

void DetectReadHead(const TXmlNode *ptKind, s32 *pbEnable, s32 *pnCurSel, s32 *pnWidth, s32 *pnHeight)
{
    const TXmlNode *ptEnable = ApiChild(ptKind, "Enable");
    // Without "Enable" the caller's flag keeps its earlier value.
    if (ptEnable != nullptr) {
        *pbEnable = strcmp(ptEnable->value(), "true") == 0 ? 1 : 0;
    }
    if (pnCurSel != nullptr) {
        XmlGetInt(ptKind, "CurSel", pnCurSel);
    }
    // pnWidth stands for both sizes: when it is given, pnHeight has to be valid too.
    if (pnWidth != nullptr) {
        XmlGetInt(ptKind, "VgaWidth", pnWidth);
        XmlGetInt(ptKind, "VgaHeight", pnHeight);
    }
}

void DetectAddHead(CApiReq &r, TXmlNode *ptKind, s32 bEnable, s32 nCurSel, s32 nWidth, s32 nHeight)
{
    r.Flag(ptKind, "Enable", static_cast<u32>(bEnable));
    r.Int(ptKind, "CurSel", nCurSel);
    r.Int(ptKind, "VgaWidth", nWidth);
    r.Int(ptKind, "VgaHeight", nHeight);
}

bool DetectMaxOf(const TXmlNode *ptParent, const char *pszName, s32 *pnMax)
{
    return ApiAttrInt(ApiChild(ptParent, pszName), "max", pnMax);
}

bool DetectOffer(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, s32 *pdwOpt, s32 *peValue,
                 s32 *pbSup)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    // Runs before any test of pt, so a missing element is reported through the null "opt" check
    // below, which also protects the later pt->value().
    const char *pszOpt = ApiAttr(pt, "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwOpt = static_cast<s32>(tWords.OfferMask(pszOpt));
    // Code writes through a u32 pointer while the field is s32, hence the copy in and out. The
    // copy starts from the caller's current value.
    u32 eValue = static_cast<u32>(*peValue);
    tWords.Code(pt->value(), &eValue);
    *peValue = static_cast<s32>(eValue);
    // "support" is demanded only from callers that pass pbSup; by then the mask and the value are
    // already stored.
    if (pbSup == nullptr) {
        return true;
    }
    const char *pszSup = ApiAttr(pt, "support");
    if (pszSup == nullptr) {
        return false;
    }
    *pbSup = strcmp(pszSup, "true") == 0 ? 1 : 0;
    return true;
}

bool DetectSupportedRange(const TXmlNode *ptParent, const char *pszName, s32 *pbSup, s32 *pnValue, s32 *pnMin,
                          s32 *pnMax)
{
    // Follows the rules of DetectSupported, but a supported setting must carry both "max" and
    // "min".
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    if (pt == nullptr) {
        return true;
    }
    const char *pszSup = ApiAttr(pt, "support");
    if (pszSup == nullptr) {
        return false;
    }
    *pbSup = 0;
    if (strcmp(pszSup, "true") != 0) {
        return true;
    }
    *pbSup = 1;
    *pnValue = atoi(pt->value());
    return ApiAttrInt(pt, "max", pnMax) && ApiAttrInt(pt, "min", pnMin);
}

bool DetectFrameEnable(const TXmlNode *ptParent, s32 *pbSup, s32 *pbValue, bool bValueOnlyWhenSupported)
{
    const TXmlNode *pt = ApiChild(ptParent, "FrameEnable");
    if (pt == nullptr) {
        return true;
    }
    const char *pszSup = ApiAttr(pt, "support");
    if (pszSup == nullptr) {
        return false;
    }
    *pbSup = strcmp(pszSup, "true") == 0 ? 1 : 0;
    // With bValueOnlyWhenSupported set, an unsupported element leaves *pbValue alone; otherwise
    // the value is read regardless of support.
    if (*pbSup != 0 || !bValueOnlyWhenSupported) {
        *pbValue = strcmp(pt->value(), "true") == 0 ? 1 : 0;
    }
    return true;
}

bool DetectRegions(const TXmlNode *ptList, s32 nCap, s32 *pnMax, s32 *pnNum, TNetRegion *ptRegions)
{
    if (!ApiAttrInt(ptList, "num", pnNum) || !ApiAttrInt(ptList, "max", pnMax)) {
        return false;
    }
    *pnNum = *pnNum >= nCap ? nCap : *pnNum;
    *pnMax = *pnMax >= nCap ? nCap : *pnMax;
    const TXmlNode *ptRegion = ApiChild(ptList, "Region");
    for (s32 i = 0; ptRegion != nullptr && i < *pnNum; i++) {
        TNetRegion &t = ptRegions[i];
        if (!ApiAttrInt(ptRegion, "num", &t.nPointNum)) {
            return false;
        }
        // Has to come before the point loop, since it bounds the index into atPoint.
        t.nPointNum = t.nPointNum >= NET_MAX_REGION_POINT_NUM ? NET_MAX_REGION_POINT_NUM : t.nPointNum;
        const TXmlNode *ptPoint = ApiFirstChild(ptRegion);
        for (s32 j = 0; ptPoint != nullptr && j < t.nPointNum; j++, ptPoint = ApiNextSibling(ptPoint)) {
            XmlGetInt(ptPoint, "X", &t.atPoint[j].nX);
            XmlGetInt(ptPoint, "Y", &t.atPoint[j].nY);
            // Detects a region that ends early: with num 4 and three points, j = 2 has no sibling
            // and 2 < 3, so the answer is refused.
            if (ApiNextSibling(ptPoint) == nullptr && j < t.nPointNum - 1) {
                return false;
            }
        }
        ptRegion = ApiNextSibling(ptRegion);
        // The same test for regions: fewer than announced is an error, while those beyond *pnNum
        // are ignored.
        if (ptRegion == nullptr && i < *pnNum - 1) {
            return false;
        }
    }
    return true;
}

// Checks counts only, not coordinates. With no regions ptRegions is never read.
bool DetectRegionsFit(s32 nCap, s32 nNum, const TNetRegion *ptRegions)
{
    if (nNum > nCap) {
        return false;
    }
    for (s32 i = 0; i < nNum; i++) {
        if (ptRegions[i].nPointNum > NET_MAX_REGION_POINT_NUM) {
            return false;
        }
    }
    return true;
}

bool DetectAddRegions(CApiReq &r, TXmlNode *ptParent, s32 nCap, s32 nNum, const TNetRegion *ptRegions)
{
    // Checked before the list is made, so a refused set adds nothing to the request, and the point
    // loop stays within atPoint.
    if (!DetectRegionsFit(nCap, nNum, ptRegions)) {
        return false;
    }
    TXmlNode *ptList = r.List(ptParent, "RegionList", nNum);
    for (s32 i = 0; i < nNum; i++) {
        TXmlNode *ptRegion = r.List(ptList, "Region", ptRegions[i].nPointNum);
        for (s32 j = 0; j < ptRegions[i].nPointNum; j++) {
            DetectAddPoint(r, ptRegion, "Point", ptRegions[i].atPoint[j]);
        }
    }
    return true;
}
