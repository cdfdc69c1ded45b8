// The recorder's Bluetooth link: its switch and name, the scan and the paired devices.
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"

// Turns the Bluetooth operations into XML requests and reads their XML answers back into records.
// A builder checks its record and hands ApiBuild a lambda that hangs elements below r.Root(); a
// parser names the answer it expects to ApiParse and fills the caller's record in a lambda whose
// return value decides success. The paired list and the scan list share ReadDevList, which handles
// count and limit and leaves the fields of one device to a callback. The parsers do not clear
// their records first.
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

// The device list: none at all is no failure; with one, its "num" is required.
bool ReadDevList(const TXmlNode *ptRoot, s32 *pnNum, TApiFn<void(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "BlueToothDevList");
    if (ptList == nullptr) {
        // Returning here leaves *pnNum and the entries as the caller passed them, so a caller that
        // counts on zero for a missing list sets it beforehand.
        return true;
    }
    s32 nAnnounced = 0;
    // The && stops before the entries when "num" is missing. The announced count and the array
    // limit both go to AnaReadCounted, since the number in the answer alone must not decide how
    // far atDev is filled.
    return ApiAttrInt(ptList, "num", &nAnnounced) &&
           AnaReadCounted(ApiChild(ptList, "BlueToothDev"), nAnnounced, NET_MAX_BLUETOOTH_DEV_NUM, pnNum,
                          [&](const TXmlNode *ptDev, u32 i) {
                              fnEntry(ptDev, i);
                              // The callbacks of the two lists return nothing, so this fixed true
                              // means that no single device can make the list fail.
                              return true;
                          });
}

}  // namespace

// Neither element is required: the lambda ignores what the two reads return and succeeds once
// ApiParse has handed it the root.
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

// CurrentLinkStat is the one element required here. CurrentIndex is stored before that check, so
// it may have changed even when the result is 0.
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
            // The whole text is compared, so "1" matches while "01" or "10" does not. The digit
            // then gives the number: for "2", '2' - '0' is 2.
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

// Finish is read before the devices, so bFinish may already be stored when a list without "num"
// makes the call fail.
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

// The caller supplies the operation, so one body serves requests that consist of a single Index.
// The operation passed must be one that has a request name.
int BuildXmlBlueToothIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Index", nIndex);
        return true;
    });
}

// Sends the device's name and address along with its index, so the caller passes a completely
// filled entry, for example one read by ParseXmlGetBlueToothPairedList.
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
