// Channel aliases: read through the channel-list request, written one or many at a time.
#include "api/channels/chnxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

const TApiOp kOpGetChnAlias = {"/nvrcgi/chnmange/GetNvrChnList", "GetNvrChnListReq", MEMTYPE_40K,
                               "[BuildXmlGetChnAlias::rapidxml::print] /nvrcgi/chnmange/GetNvrChnList\n"};
const TApiOp kOpSetNvrChnAlias = {"/nvrcgi/chnmange/SetNvrChnAlias", "SetNvrChnAliasReq", MEMTYPE_40K,
                                  "[netsdk::rapidxml::print]/nvrcgi/chnmange/SetNvrChnAlias \n"};
const TApiOp kOpSetChnAliasEx = {"/nvrcgi/chnmange/SetNvrChnAlias", "SetNvrChnAliasReq", MEMTYPE_1K,
                                 "[BuildXmlSetChnAliasEx::rapidxml::print] /nvrcgi/chnmange/SetNvrChnAlias\n"};

int BuildXmlGetChnAlias(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd)
{
    return ApiBuild(kOpGetChnAlias, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnIDStart", nChnIdStart);
        r.Int(r.Root(), "ChnIDEnd", nChnIdEnd);
        TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
        r.Flag(ptMask, "ChnAlias", 1);
        r.Flag(ptMask, "ChnDevCfg", 1);
        return true;
    });
}

int ParseXmlGetChnAlias(char *pszAnswer, TNetChnAliasList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetNvrChnListResp", [&](const TXmlNode *ptRoot) {
        return ApiReadList(
            ApiChild(ptRoot, "ChnList"), NET_MAX_CHN_ALIAS_NUM, &ptList->wChnNum, [&](const TXmlNode *ptChn, u32 i) {
                TNetChnAliasInfo *pt = &ptList->atChnAlias[i];
                const TXmlNode *ptCfg = ApiChild(ptChn, "ChnDevCfg");
                if (!XmlGetInt(ptChn, "ChnID", &pt->nChnId) ||
                    !ApiGetText(ptChn, "ChnAlias", pt->szChnAlias, sizeof(pt->szChnAlias), CHARCONV_FAIL_KEEP) ||
                    ptCfg == nullptr) {
                    return false;
                }
                ApiGetFlag(ptCfg, "SetDevOsd", &pt->bSetDevOsd);
                ApiGetFlag(ptCfg, "SetDevName", &pt->bSetDevName);
                return true;
            });
    });
}

int BuildXmlSetNvrChnAlias(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAliasList *ptList)
{
    if (ptList == nullptr || ptList->wChnNum > NET_MAX_CHN_ALIAS_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetNvrChnAlias, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptChnList = r.List(r.Root(), "ChnList", ptList->wChnNum);
        for (u32 i = 0; i < ptList->wChnNum; i++) {
            const TNetChnAliasInfo &t = ptList->atChnAlias[i];
            TXmlNode *ptInfo = r.Group(ptChnList, "ChnInfo");
            r.Int(ptInfo, "ChnID", t.nChnId);
            r.Text(ptInfo, "ChnAlias", t.szChnAlias, sizeof(t.szChnAlias));
            r.Flag(ptInfo, "SetDevOsd", t.bSetDevOsd);
            r.Flag(ptInfo, "SetDevName", t.bSetDevName);
        }
        return true;
    });
}

int BuildXmlSetChnAliasEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszAlias)
{
    if (pszAlias == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetChnAliasEx, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptInfo = r.Group(r.List(r.Root(), "ChnList", 1), "ChnInfo");
        r.Int(ptInfo, "ChnID", nChnId);
        r.Text(ptInfo, "ChnAlias", pszAlias);
        return true;
    });
}
