// Adding, removing and re-addressing devices.
#include <string.h>

#include <vector>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "camera/ipctext.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

// Builds the requests that add devices, remove them and change a device's IP address, and reads
// the answer to an add. Each builder pairs one operation record with a lambda that fills the
// request tree through ApiBuild. The lambdas capture by reference, so scratch buffers are made
// before the ApiBuild call and last until it returns. ParseXmlAddDev goes the other way, from the
// outer answer into the configuration document carried inside it.
const TApiOp kOpAddDev = {"/nvrcgi/chnmange/AddDev", "AddDevReq", MEMTYPE_40K, nullptr};
const TApiOp kOpDelDev = {"/nvrcgi/chnmange/RemoveDev", "RemoveDevReq", MEMTYPE_1K, nullptr};
// Same request as kOpDelDev with a larger memory type, since BuildXmlDelDevEx can list many
// channels where BuildXmlDelDev sends one.
const TApiOp kOpDelDevEx = {"/nvrcgi/chnmange/RemoveDev", "RemoveDevReq", MEMTYPE_4K, nullptr};
const TApiOp kOpModifyDevIp = {"/nvrcgi/chnmange/DevConfig/SetIpAddr", "SetDevIpAddrReq", MEMTYPE_1K, nullptr};

namespace {

// Room of one AddDev slot and of the single GB/T 28181 document.
enum { kSlotSize = NET_DEVCFG_LEN, kGbDocSize = 2048 };

}  // namespace

int BuildXmlAddDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddDevList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // One heap buffer serves the entries in turn, instead of a fresh one per device.
    std::vector<char> vecSlot(kSlotSize);
    return ApiBuild(kOpAddDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The count goes as the caller gave it; the entries stop at the record's end.
        TXmlNode *ptPuList = r.List(r.Root(), "PuList", ptList->wDevNum);
        for (u32 i = 0; i < ptList->wDevNum && i < NET_MAX_ADD_DEV_NUM; i++) {
            const TNetAddDevItem &t = ptList->atDev[i];
            // The spare zeroed byte ends the string even when a configuration fills NET_DEVCFG_LEN
            // characters without a terminator.
            char achDoc[NET_DEVCFG_LEN + 1] = {0};
            memcpy(achDoc, t.szDevCfg, sizeof(t.szDevCfg));
            TXmlNode *ptPu = r.Group(ptPuList, "PuInfo");
            DevCfgCdata(r, ptPu, "AddInfo", achDoc, vecSlot.data(), vecSlot.size());
            // Must follow DevCfgCdata, which reads achDoc. A plain memset on a local about to die
            // could be optimised away.
            explicit_bzero(achDoc, sizeof(achDoc));
            // Channel 0 means no channel was chosen, so the element is left out rather than sent
            // as 0.
            if (t.nNvrChnId != 0) {
                r.Int(ptPu, "NvrChnId", t.nNvrChnId);
            }
        }
        return true;
    });
}

int BuildXmlAddGB28181Dev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszDevCfg)
{
    std::vector<char> vecDoc(kGbDocSize);
    return ApiBuild(kOpAddDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptPu = r.Group(r.List(r.Root(), "PuList", 1), "PuInfo");
        DevCfgCdata(r, ptPu, "AddInfo", pszDevCfg, vecDoc.data(), vecDoc.size());
        return true;
    });
}

// Reads the first PuInfo only. A missing PuList or PuInfo fails the parse, while a missing DevCfg
// or GB28181Cfg counts as success and leaves ptCfg as the caller set it.
int ParseXmlAddDev(char *pszAnswer, TNetChnDevCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "AddDevResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPuList = ApiChild(ptRoot, "PuList");
        if (ptPuList == nullptr) {
            return false;
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetNvrChnListResp] wChnNum=%u\n", ApiListCount(ptPuList));
        const TXmlNode *ptPu = ApiChild(ptPuList, "PuInfo");
        if (ptPu == nullptr) {
            return false;
        }
        const TXmlNode *ptDevCfg = ApiChild(ptPu, "DevCfg");
        if (ptDevCfg == nullptr) {
            return true;
        }
        TXmlDoc tInner;
        const TXmlNode *ptCfgRoot = DevInnerCfg(ptDevCfg, &tInner, "[ParseXmlAddDev]ParseDoc fail\n");
        if (ptCfgRoot == nullptr) {
            return false;
        }
        const TXmlNode *ptGb = ApiChild(ptCfgRoot, "GB28181Cfg");
        // The test for null comes first, so DevReadGbCfg runs only on a section that exists, and
        // its result then decides the parse.
        return ptGb == nullptr || DevReadGbCfg(ptGb, &ptCfg->tGbCfg, false);
    });
}

int BuildXmlDelDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpDelDev, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.List(r.Root(), "NvrChnIDList", 1), "NvrChnID", nChnId);
        return true;
    });
}

int BuildXmlDelDevEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDelDevList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    return ApiBuild(kOpDelDevEx, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptIds = r.List(r.Root(), "NvrChnIDList", ptList->wChnNum);
        // With wChnNum at 3 this writes anNvrChnId[0] to [2]; above NET_MAX_DEL_DEV_NUM the
        // surplus ids are not read.
        for (u32 i = 0; i < ptList->wChnNum && i < NET_MAX_DEL_DEV_NUM; i++) {
            r.Int(ptIds, "NvrChnID", ptList->anNvrChnId[i]);
        }
        return true;
    });
}

int BuildXmlModifyDevIp(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetModifyDevIpParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpModifyDevIp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptDev = r.Group(r.Root(), "Dev");
        r.Raw(ptDev, "UserName", ptParam->szUserName, sizeof(ptParam->szUserName));
        // The length stops at the terminator or the field's end, so padding after a short password
        // is not encoded.
        r.Base64(ptDev, "Password", ptParam->szPassword, strnlen(ptParam->szPassword, sizeof(ptParam->szPassword)));
        if (strnlen(ptParam->szIpAddr, sizeof(ptParam->szIpAddr)) > 0) {
            r.Raw(ptDev, "IPAddr", ptParam->szIpAddr, sizeof(ptParam->szIpAddr));
            r.Raw(ptDev, "SubnetMask", ptParam->szSubnetMask, sizeof(ptParam->szSubnetMask));
            r.Raw(ptDev, "DefaultGateway", ptParam->szDefaultGateway, sizeof(ptParam->szDefaultGateway));
        } else {
            r.Raw(ptDev, "IPAddr", Ipv4ToStr(ptParam->dwIpAddr).c_str());
            r.Raw(ptDev, "SubnetMask", Ipv4ToStr(ptParam->dwSubnetMask).c_str());
            r.Raw(ptDev, "DefaultGateway", Ipv4ToStr(ptParam->dwDefaultGateway).c_str());
        }
        DevAddItem(r, ptDev, ptParam->tDev, true);
        return true;
    });
}
