// The capability request and answer, and the basic picture settings on the group reader and writer.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/image/ispgroups.h"
#include "core/memory/memmgr.h"

// Asks which image-setting groups a channel offers and turns the answer into one bit mask, then
// adapts the basic picture settings to the shared group code. The capability pair has its own
// request and parser, since its answer lists flags per group instead of setting values. The three
// IspCfg functions only pass the kIspImageParam description on to the table-driven functions.
const TApiOp kOpGetNvrChnCapListIsp = {"/nvrcgi/chnmange/GetNvrChnCapList", "GetNvrChnCapListReq", MEMTYPE_4K,
                                       "[BuildXml::rapidxml::print] /nvrcgi/chnmange/GetNvrChnCapList\n"};

int BuildXmlGetIspCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetNvrChnCapListIsp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", ptCap->nChnId);
        r.Raw(r.Group(r.Root(), "NeedMask"), "ISP", "true");
        return true;
    });
}

int ParseXmlGetIspCap(char *pszAnswer, TNetIspCap *ptCap)
{
    return ptCap != nullptr && ApiParse(pszAnswer, "GetNvrChnCapListResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptCapNode = ApiChild(ApiChild(ptRoot, "CapList"), "Cap");
               if (ptCapNode == nullptr) {
                   return false;
               }
               const TXmlNode *ptIsp = ApiChild(ptCapNode, "ISP");
               const char *pszResult = ApiAttr(ptIsp, "result");
               // A missing or non-"ok" result still counts as a successful parse, but *ptCap keeps
               // what the caller put there. A missing Cap element, in contrast, fails the parse.
               if (pszResult == nullptr || strcmp(pszResult, "ok") != 0) {
                   return true;
               }
               ApiGetFlag(ptIsp, "Sup", &ptCap->bSup);
               // Cleared first so that bits of an earlier answer cannot survive, unlike the option
               // masks of the group reader, which only gain bits.
               ptCap->dwIspCapMask = 0;
               // Each group bit is looked up by its word: with Gain "true" and Iris "false", only
               // 0x2 of the two is set.
               for (u32 dwBit = NET_ISP_IMAGEPARAM; dwBit <= NET_ISP_DEMIST; dwBit <<= 1) {
                   u32 bOn = 0;
                   if (ApiGetFlag(ptIsp, kIspGroupWords.Word(dwBit), &bOn) && bOn != 0) {
                       ptCap->dwIspCapMask |= dwBit;
                   }
               }
               return true;
           });
}

int BuildXmlGetIspCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCfg *ptCfg)
{
    // The null test has to come first because the channel is read from ptCfg in the same
    // expression.
    return ptCfg != nullptr && BuildXmlGetIspGroupCfg(*kIspImageParam.ptGetOp, pszAuthInfo, pszBuf, nBufLen,
                                                      ptCfg->nChnId, NET_ISP_IMAGEPARAM);
}

int ParseXmlGetIspCfg(char *pszAnswer, TNetIspCfg *ptCfg)
{
    return ParseXmlGetIspGroupCfg(kIspImageParam, pszAnswer, ptCfg);
}

int BuildXmlSetIspCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIspCfg *ptCfg)
{
    // A null ptCfg is passed on as it is; the shared builder answers it with 0.
    return BuildXmlSetIspGroupCfg(kIspImageParam, pszAuthInfo, pszBuf, nBufLen, ptCfg);
}
