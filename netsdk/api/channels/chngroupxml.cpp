// Channel groups and the look-up of a channel's text identifier.
#include <stdlib.h>
#include <string.h>

#include "api/channels/chnxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

const TApiOp kOpGetChnGroupList = {"/nvrcgi/chnmange/GetChnGroupList", "GetChnGroupListReq", MEMTYPE_40K,
                                   "[BuildXmlGetChnGroupList::rapidxml::print] /nvrcgi/chnmange/GetChnGroupList\n"};
const TApiOp kOpSetChnGroupList = {"/nvrcgi/chnmange/SetChnGroupList", "SetChnGroupListReq", MEMTYPE_4K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/chnmange/SetChnGroupList\n"};
const TApiOp kOpChnStr2ChnId = {"/nvrcgi/ais/GetChnStrConvertID", "GetChnStrConvertIDReq", MEMTYPE_1K,
                                "[BuildXmlChnStr2ChnId::rapidxml::print] /nvrcgi/ais/GetChnStrConvertID\n"};

namespace {

bool ReadGroup(const TXmlNode *ptGroup, TNetChnGroup *pt)
{
    if (!XmlGetInt(ptGroup, "GroupID", &pt->nGroupId)) {
        return false;
    }
    ApiGetText(ptGroup, "GroupAlias", pt->szGroupAlias, sizeof(pt->szGroupAlias), CHARCONV_FAIL_KEEP);
    // A group that announces channels must hold them.
    return ApiReadList(
        ApiChild(ptGroup, "ChnIDList"), NET_MAX_GROUP_CHN_NUM, &pt->wChnNum,
        [&](const TXmlNode *ptChn, u32 i) {
            pt->anChnId[i] = atoi(ptChn->value());
            return true;
        },
        false);
}

}  // namespace

int BuildXmlGetChnGroupList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nGroupIdStart, s32 nGroupIdEnd)
{
    return ApiBuild(kOpGetChnGroupList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "GroupIDStart", nGroupIdStart);
        r.Int(r.Root(), "GroupIDEnd", nGroupIdEnd);
        return true;
    });
}

int ParseXmlGetChnGroupList(char *pszAnswer, TNetChnGroupList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetChnGroupListResp", [&](const TXmlNode *ptRoot) {
        return ApiReadList(ApiChild(ptRoot, "GroupList"), NET_MAX_CHN_GROUP_NUM, &ptList->wGroupNum,
                           [&](const TXmlNode *ptGroup, u32 i) {
                               return ReadGroup(ptGroup, &ptList->atGroup[i]);
                           });
    });
}

int BuildXmlSetChnGroupList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnGroupList *ptList)
{
    if (ptList == nullptr || ptList->wGroupNum > NET_MAX_CHN_GROUP_NUM) {
        return 0;
    }
    for (u32 i = 0; i < ptList->wGroupNum; i++) {
        if (ptList->atGroup[i].wChnNum > NET_MAX_GROUP_CHN_NUM) {
            return 0;
        }
    }
    return ApiBuild(kOpSetChnGroupList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptGroupList = r.List(r.Root(), "GroupList", ptList->wGroupNum);
        for (u32 i = 0; i < ptList->wGroupNum; i++) {
            const TNetChnGroup &t = ptList->atGroup[i];
            TXmlNode *ptGroup = r.Group(ptGroupList, "Group");
            r.Int(ptGroup, "GroupID", t.nGroupId);
            r.Text(ptGroup, "GroupAlias", t.szGroupAlias, sizeof(t.szGroupAlias));
            TXmlNode *ptChnList = r.List(ptGroup, "ChnIDList", t.wChnNum);
            for (u32 j = 0; j < t.wChnNum; j++) {
                r.Int(ptChnList, "ChnID", t.anChnId[j]);
            }
        }
        return true;
    });
}

int BuildXmlChnStr2ChnId(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnStr)
{
    if (pszChnStr == nullptr) {
        return 0;
    }
    return ApiBuild(kOpChnStr2ChnId, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "ChnStr", pszChnStr);
        return true;
    });
}

int ParseXmlChnStr2ChnId(char *pszAnswer, s32 *pnChnId)
{
    if (pnChnId == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetChnStrConvertIDResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "ChnID", pnChnId);
        return true;
    });
}
