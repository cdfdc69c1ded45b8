// The recorder's Bluetooth link: its switch and name, the scan and the paired devices.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"

const TApiOp kOpGetBlueToothCfg = {"/nvrcgi/network/GetBlueToothCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetBlueToothCfg = {"/nvrcgi/network/SetBlueToothCfg", "SetBlueToothCfgReq", MEMTYPE_8K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/network/SetBlueToothCfg\n"};
const TApiOp kOpGetBlueToothPairedList = {"/nvrcgi/network/GetBlueToothPairedList", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpBlueToothScanDev = {"/nvrcgi/network/BlueToothScanDev", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetBlueToothScanList = {"/nvrcgi/network/GetBlueToothScanList", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpBlueToothDisConnect = {"/nvrcgi/network/BlueToothDisConnect", "BlueToothDisConnectReq", MEMTYPE_8K,
                                       nullptr};
const TApiOp kOpBlueToothMoveUp = {"/nvrcgi/network/BlueToothMoveUp", "BlueToothMoveUpReq", MEMTYPE_8K, nullptr};
const TApiOp kOpBlueToothDelDev = {"/nvrcgi/network/BlueToothDelDev", "BlueToothDelDevReq", MEMTYPE_8K, nullptr};
const TApiOp kOpBlueToothConnect = {"/nvrcgi/network/BlueToothConnect", "BlueToothConnectReq", MEMTYPE_8K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/network/BlueToothConnect\n"};

namespace {

/*
 * The device list of an answer: none at all is no failure; with one, its
 * "num" is required. Entries start at the first "BlueToothDev" and go on over
 * its siblings; fewer than announced fails. A list holding no device reports 0.
 */
bool ReadDevList(const TXmlNode *ptRoot, s32 *pnNum, TApiFn<void(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "BlueToothDevList");
    if (ptList == nullptr) {
        return true;
    }
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszNum == nullptr) {
        return false;
    }
    const long lNum = strtol(pszNum, nullptr, 10);
    const u32 dwNum = lNum <= 0 ? 0 : lNum >= NET_MAX_BLUETOOTH_DEV_NUM ? NET_MAX_BLUETOOTH_DEV_NUM : static_cast<u32>(lNum);
    const TXmlNode *ptDev = ApiChild(ptList, "BlueToothDev");
    *pnNum = ptDev != nullptr ? static_cast<s32>(dwNum) : 0;
    for (u32 i = 0; ptDev != nullptr && i < dwNum; i++, ptDev = ApiNextSibling(ptDev)) {
        fnEntry(ptDev, i);
        if (i + 1 < dwNum && ApiNextSibling(ptDev) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

int ParseXmlGetBlueToothCfg(char *pszAnswer, TNetBlueToothCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetBlueToothCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetRawText(ptRoot, "DevName", ptCfg->szDevName, sizeof(ptCfg->szDevName));
        return true;
    });
}

int BuildXmlSetBlueToothCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBlueToothCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetBlueToothCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Raw(r.Root(), "DevName", ptCfg->szDevName, sizeof(ptCfg->szDevName));
        return true;
    });
}

int ParseXmlGetBlueToothPairedList(char *pszAnswer, TNetBlueToothPairedList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetBlueToothPairedListResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "CurrentIndex", &ptList->nCurrentIndex);
        const TXmlNode *ptLink = ApiChild(ptRoot, "CurrentLinkStat");
        if (ptLink == nullptr) {
            return false;
        }
        // Only the recorder's three states are taken; anything else keeps the caller's value.
        for (const char *psz : {"0", "1", "2"}) {
            if (strcmp(ptLink->value(), psz) == 0) {
                ptList->nCurrentLinkStat = psz[0] - '0';
            }
        }
        return ReadDevList(ptRoot, &ptList->nNum, [&](const TXmlNode *ptDev, u32 i) {
            TNetBlueToothDev &t = ptList->atDev[i];
            XmlGetInt(ptDev, "Index", &t.nIndex);
            ApiGetRawText(ptDev, "Name", t.szName, sizeof(t.szName));
            ApiGetRawText(ptDev, "Address", t.szAddress, sizeof(t.szAddress));
        });
    });
}

int ParseXmlGetBlueToothScanList(char *pszAnswer, TNetBlueToothScanList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetBlueToothScanListResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Finish", &ptList->bFinish);
        return ReadDevList(ptRoot, &ptList->nNum, [&](const TXmlNode *ptDev, u32 i) {
            TNetBlueToothScanDev &t = ptList->atDev[i];
            ApiGetRawText(ptDev, "Name", t.szName, sizeof(t.szName));
            ApiGetRawText(ptDev, "Address", t.szAddress, sizeof(t.szAddress));
        });
    });
}

int BuildXmlBlueToothIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Index", nIndex);
        return true;
    });
}

int BuildXmlBlueToothConnect(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBlueToothDev *ptDev)
{
    if (ptDev == nullptr) {
        return 0;
    }
    return ApiBuild(kOpBlueToothConnect, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Index", ptDev->nIndex);
        r.Raw(r.Root(), "Name", ptDev->szName, sizeof(ptDev->szName));
        r.Raw(r.Root(), "Address", ptDev->szAddress, sizeof(ptDev->szAddress));
        return true;
    });
}
