// The recorder's answers of the device calls: the search task and its found
// devices, offered protocols, a channel's device configuration (with the
// document it carries inside), the answer of adding devices, the activation
// and upgrade task states, and the external devices' answers. Each record
// sits alone on the heap, so the address checker sees a parser that writes
// past it; password fields must stay terminated.
#include <memory>

#include "api/devices/devxml.h"
#include "fuzztext.h"

namespace {

void CheckGb(const TNetGB28181Cfg &t)
{
    FuzzCheckTerminated(t.szDevId, sizeof(t.szDevId));
    FuzzCheckTerminated(t.szPwd, sizeof(t.szPwd));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetSearchDevTask> pTask;
    FuzzParseKept(pby, n, ParseXmlCreateSearchDevTask, &pTask, false);
    std::unique_ptr<TNetSearchedDevList> pFound;
    const TNetSearchedDevList *ptFound = FuzzParseKept(pby, n, ParseXmlGetSearchedDevList, &pFound, false);
    for (u32 i = 0; i < ptFound->wDevNum && i < NET_MAX_SEARCHED_DEV_NUM; i++) {
        FuzzCheckTerminated(ptFound->atDevInfo[i].szIp, sizeof(ptFound->atDevInfo[i].szIp));
        FuzzCheckTerminated(ptFound->atDevInfo[i].szSecureCode, sizeof(ptFound->atDevInfo[i].szSecureCode));
    }
    if (ptFound->wDevNum > NET_MAX_SEARCHED_DEV_NUM) {
        abort();
    }
    std::unique_ptr<TNetProtoList> pProtos;
    if (FuzzParseKept(pby, n, ParseXmlGetProtoList, &pProtos, false)->byProtoNum > NET_MAX_PROTO_NUM) {
        abort();
    }
    std::unique_ptr<TNetChnDevCfg> pCfg;
    const TNetChnDevCfg *ptCfg = FuzzParseKept(pby, n, ParseXmlGetChnCfg, &pCfg, false);
    FuzzCheckTerminated(ptCfg->szOnvifPassword, sizeof(ptCfg->szOnvifPassword));
    FuzzCheckTerminated(ptCfg->szRtspPassword, sizeof(ptCfg->szRtspPassword));
    CheckGb(ptCfg->tGbCfg);
    std::unique_ptr<TNetChnDevCfg> pAdded;
    CheckGb(FuzzParseKept(pby, n, ParseXmlAddDev, &pAdded, false)->tGbCfg);

    std::unique_ptr<s32> pTaskId;
    FuzzParseKept(pby, n, ParseXmlCreateDevActiveTask, &pTaskId, false);
    FuzzParseKept(pby, n, ParseXmlCreateDevUpgradeTask, &pTaskId, false);
    std::unique_ptr<TNetDevActiveStateList> pActive;
    if (FuzzParseKept(pby, n, ParseXmlQueryDevActiveState, &pActive, false)->wDevNum > NET_MAX_ACTIVE_DEV_NUM) {
        abort();
    }
    std::unique_ptr<TNetDevUpgradeStateList> pUpgrade;
    if (FuzzParseKept(pby, n, ParseXmlQueryDevUpgradeState, &pUpgrade, false)->nNum > NET_MAX_UPGRADE_CHN_NUM) {
        abort();
    }
    std::unique_ptr<TNetExtDevCap> pCap;
    FuzzParseKept(pby, n, ParseXmlGetExtDevCap, &pCap, false);
    std::unique_ptr<TNetExtDevList> pExt;
    const TNetExtDevList *ptExt = FuzzParseKept(pby, n, ParseXmlGetExtDevList, &pExt, false);
    for (s32 i = 0; i < ptExt->nNum && i < NET_MAX_EXTDEV_NUM; i++) {
        FuzzCheckTerminated(ptExt->atDev[i].achAlias, sizeof(ptExt->atDev[i].achAlias));
    }
    std::unique_ptr<TNetExtDevCfgInfo> pExtAdded;
    const TNetExtDevCfgInfo *ptExtAdded = FuzzParseKept(pby, n, ParseXmlAddExtDev, &pExtAdded, false);
    FuzzCheckTerminated(ptExtAdded->tGbCfg.szPlatId, sizeof(ptExtAdded->tGbCfg.szPlatId));
    CheckGb(ptExtAdded->tGbCfg);
    std::unique_ptr<TNetExtDevOutputIfList> pIfs;
    FuzzParseKept(pby, n, ParseXmlGetExtDevOutputIf, &pIfs, false);
    std::unique_ptr<TNetExtDevLayoutStyle> pStyle;
    const TNetExtDevLayoutStyle *ptStyle = FuzzParseKept(pby, n, ParseXmlGetExtDevLayoutStyle, &pStyle, false);
    FuzzCheckTerminated(ptStyle->achStyleOpt, sizeof(ptStyle->achStyleOpt));
    if (ptStyle->wWindowNum > NET_MAX_EXTDEV_WINDOW_NUM) {
        abort();
    }
    return 0;
}
