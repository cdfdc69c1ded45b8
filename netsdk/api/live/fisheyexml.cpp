// Fisheye installation and display modes, and the virtual PTZ windows.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/fisheyexml.h"
#include "core/memory/memmgr.h"

namespace {

// The words "ceil", "mt" and "dt" appear twice on the wire: as InstallType values from this table,
// and as node names under DevHardInfo, where they are written as literals. A new installation type
// needs both places changed.
const TApiWord kInstall[] = {
    {NET_FISHEYE_INSTALL_CEIL, "ceil"}, {NET_FISHEYE_INSTALL_MOUNT, "mt"}, {NET_FISHEYE_INSTALL_DESK, "dt"}};
const TApiWord kMode[] = {
    {NET_FISHEYE_MODE_FE, "fe"},
    {NET_FISHEYE_MODE_OV, "ov"},
    {NET_FISHEYE_MODE_OV180, "ov180"},
    {NET_FISHEYE_MODE_OV360, "ov360"},
    {NET_FISHEYE_MODE_OV_3PTZ, "ov_3ptz"},
    {NET_FISHEYE_MODE_OV_8PTZ, "ov_8ptz"},
    {NET_FISHEYE_MODE_OV360_PTZ, "ov360_ptz"},
    {NET_FISHEYE_MODE_OV360_3PTZ, "ov360_3ptz"},
    {NET_FISHEYE_MODE_OV360_6PTZ, "ov360_6ptz"},
    {NET_FISHEYE_MODE_OV360_8PTZ, "ov360_8ptz"},
    {NET_FISHEYE_MODE_PTZ2, "ptz2"},
    {NET_FISHEYE_MODE_PTZ4, "ptz4"},
    {NET_FISHEYE_MODE_FE_3PTZ, "fe_3ptz"},
    {NET_FISHEYE_MODE_FE_8PTZ, "fe_8ptz"},
};

// The channel alone: the request of both reads.
int BuildChannel(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const s32 *pnChnId)
{
    // A null pointer gives 0 before ApiBuild is reached. Taking a pointer to the channel lets both
    // callers pass on the null case although their structs differ.
    return pnChnId != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnID", *pnChnId);
               return true;
           });
}

// An exact word sets the field; another text leaves it.
bool ReadMode(const TXmlNode *ptParent, const char *pszName, u32 *peMode)
{
    return ApiGetWord(ptParent, pszName, kFishEyeModeWords, peMode);
}

} // namespace

// The two mode calls and the two rectangle calls each pair a Get and a Set, and even the reads
// have a body, since the channel is named there and not in the path.
const TApiOp kOpGetFishEyeModeCfg = {"/nvrcgi/chnmange/DevFishEye/GetModeCfg", "GetDevFishEyeModeCfgReq", MEMTYPE_4K,
                                     "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevFishEye/GetModeCfg\n"};
const TApiOp kOpSetFishEyeModeCfg = {"/nvrcgi/chnmange/DevFishEye/SetModeCfg", "SetDevFishEyeModeCfgReq", MEMTYPE_4K,
                                     "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevFishEye/SetModeCfg"};
const TApiOp kOpGetFishEyePtzRectCfg = {"/nvrcgi/chnmange/DevFishEye/GetPtzRectCfg", "GetDevFishEyePtzRectCfgReq",
                                        MEMTYPE_4K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevFishEye/GetPtzRectCfg"};
const TApiOp kOpSetFishEyePtzRectCfg = {"/nvrcgi/chnmange/DevFishEye/SetPtzRectCfg", "SetDevFishEyePtzRectCfgReq",
                                        MEMTYPE_4K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevFishEye/SetPtzRectCfg\n"};

const CApiWords kFishEyeInstallWords(kInstall);
// The same table serves the three per-installation modes and the offer masks, so a mode word
// missing here can neither be sent nor recognised.
const CApiWords kFishEyeModeWords(kMode);

int BuildXmlGetFishEyeModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFishEyeModeCfg *ptCfg)
{
    // The test comes before the member's address is taken, so a null ptCfg arrives in BuildChannel
    // as a null channel pointer.
    return BuildChannel(kOpGetFishEyeModeCfg, pszAuthInfo, pszBuf, nBufLen, ptCfg != nullptr ? &ptCfg->nChnId : nullptr);
}

int BuildXmlSetFishEyeModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFishEyeModeCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetFishEyeModeCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "NvrChnID", ptCfg->nChnId);
               // InstallType says which mounting is in use, while DevHardInfo below carries a
               // display mode for each of the three mountings, so all three mode fields must be
               // filled whichever one is selected.
               r.Word(r.Root(), "InstallType", kFishEyeInstallWords, ptCfg->eInstallType);
               TXmlNode *ptHard = r.Group(r.Root(), "DevHardInfo");
               r.Word(ptHard, "ceil", kFishEyeModeWords, ptCfg->eCeilMode);
               r.Word(ptHard, "mt", kFishEyeModeWords, ptCfg->eMtMode);
               r.Word(ptHard, "dt", kFishEyeModeWords, ptCfg->eDtMode);
               return true;
           });
}

int ParseXmlGetFishEyeModeCfg(char *pszAnswer, TNetFishEyeModeCfg *ptCfg)
{
    // The struct is not cleared: the option masks are ORed into it and some fields are left alone
    // when their text is unknown, so it should arrive zeroed. Several checks run after fields are
    // stored, so a false return can leave it half updated.
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetDevFishEyeModeCfgResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptInstall = ApiChild(ptRoot, "InstallType");
               if (ptInstall == nullptr) {
                   return false;
               }
               // The result is ignored on purpose of tolerance: an install word outside the table
               // keeps the caller's eInstallType and the parse goes on, unlike the display modes
               // at the end.
               kFishEyeInstallWords.Code(ptInstall->value(), &ptCfg->eInstallType);
               const char *pszOpt = ApiAttr(ptInstall, "opt");
               const TXmlNode *ptHard = ApiChild(ptRoot, "DevHardInfo");
               const char *pszSup = ApiAttr(ptHard, "support");
               // Both attributes are mandatory, and they are tested together before either is
               // used.
               if (pszOpt == nullptr || pszSup == nullptr) {
                   return false;
               }
               ptCfg->dwInstallTypeOpt |= kFishEyeInstallWords.OfferMask(pszOpt);
               // Only the exact words count; for other text, such as "True" or "1", bDevHardSup
               // keeps its earlier value. Once one of the two has matched, the first letter is
               // enough to tell them apart.
               if (strcmp(pszSup, "true") == 0 || strcmp(pszSup, "false") == 0) {
                   ptCfg->bDevHardSup = pszSup[0] == 't' ? 1 : 0;
               }
               const char *pszCeilOpt = ApiAttr(ApiChild(ptHard, "ceil"), "opt");
               if (pszCeilOpt == nullptr) {
                   return false;
               }
               // The offered modes are taken from the ceiling node alone; no masks are read for
               // the other two mountings.
               ptCfg->dwCeilModeOpt |= kFishEyeModeWords.OfferMask(pszCeilOpt);
               // All three modes are required, even when support is "false". Reading stops at the
               // first failure, so an unknown "ceil" word leaves eMtMode and eDtMode as they were.
               return ReadMode(ptHard, "ceil", &ptCfg->eCeilMode) && ReadMode(ptHard, "mt", &ptCfg->eMtMode) &&
                      ReadMode(ptHard, "dt", &ptCfg->eDtMode);
           });
}

int BuildXmlGetFishEyePtzRectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetFishEyePtzRectCfg *ptCfg)
{
    return BuildChannel(kOpGetFishEyePtzRectCfg, pszAuthInfo, pszBuf, nBufLen,
                        ptCfg != nullptr ? &ptCfg->nChnId : nullptr);
}

int BuildXmlSetFishEyePtzRectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetFishEyePtzRectCfg *ptCfg)
{
    // The upper limit keeps the loop below inside atRect; a count equal to the maximum is still
    // accepted. A count of 0 is valid too and sends an empty PtzRectList.
    if (ptCfg == nullptr || ptCfg->nRectNum > NET_MAX_FISHEYE_PTZ_RECT_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetFishEyePtzRectCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptCfg->nChnId);
        TXmlNode *ptList = r.Group(r.Root(), "PtzRectList");
        for (s32 i = 0; i < ptCfg->nRectNum; i++) {
            TXmlNode *ptRect = r.Group(ptList, "Rect");
            // The index comes from the struct, not from the loop, so a caller may send just some
            // windows: one entry with nIndex 2 goes out as index 2.
            r.Attr(ptRect, "index", ptCfg->atRect[i].nIndex);
            r.Int(ptRect, "X", ptCfg->atRect[i].nX);
            r.Int(ptRect, "Y", ptCfg->atRect[i].nY);
        }
        return true;
    });
}

int ParseXmlGetFishEyePtzRectCfg(char *pszAnswer, TNetFishEyePtzRectCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetDevFishEyePtzRectCfgResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptList = ApiChild(ptRoot, "PtzRectList");
               if (ptList == nullptr) {
                   return false;
               }
               // Reset before reading, so that a failure at the first rectangle reports none
               // instead of the count the caller passed in.
               ptCfg->nRectNum = 0;
               u32 dwRead = 0;
               // NET_MAX_FISHEYE_PTZ_RECT_NUM is passed as the limit to match the size that atRect
               // is filled up to; the running count is kept in nRectNum by the callback, and
               // dwRead is not used afterwards.
               const bool bRead = ApiReadSiblings(
                   ApiChild(ptList, "Rect"), "Rect", NET_MAX_FISHEYE_PTZ_RECT_NUM, &dwRead,
                   [&](const TXmlNode *ptRect, u32 i) {
                       const char *pszIndex = ApiAttr(ptRect, "index");
                       // The index is the one mandatory part of a rectangle, since without it the
                       // position could not be assigned to a window. X and Y are optional and keep
                       // the caller's values when absent.
                       if (pszIndex == nullptr) {
                           return false;
                       }
                       ptCfg->atRect[i].nIndex = atoi(pszIndex);
                       XmlGetInt(ptRect, "X", &ptCfg->atRect[i].nX);
                       XmlGetInt(ptRect, "Y", &ptCfg->atRect[i].nY);
                       // Updated after each finished rectangle: if the third has no index, the
                       // parse fails with nRectNum at 2 and two usable entries in atRect.
                       ptCfg->nRectNum = static_cast<s32>(i + 1);
                       return true;
                   });
               const TXmlNode *ptCap = ApiChild(ptRoot, "Cap");
               // Cap is required as well, so an answer with good rectangles but no Cap returns
               // failure with atRect and nRectNum already filled.
               if (!bRead || ptCap == nullptr) {
                   return false;
               }
               // "Canavs" is the spelling looked up in the answer; correcting it here would stop
               // the canvas size from being found. Both sizes are optional.
               XmlGetInt(ptCap, "CanavsWidth", &ptCfg->nCanvasWidth);
               XmlGetInt(ptCap, "CanavsHeight", &ptCfg->nCanvasHeight);
               return true;
           });
}
