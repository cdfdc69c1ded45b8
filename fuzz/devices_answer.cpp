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

template <class TRecord>
TRecord *Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *), std::unique_ptr<TRecord> *ppRecord)
{
    std::vector<char> vText = FuzzText(pby, n);
    ppRecord->reset(new TRecord());
    pfParse(vText.data(), ppRecord->get());
    return ppRecord->get();
}

void CheckGb(const TNetGB28181Cfg &t)
{
    FuzzCheckTerminated(t.szDevId, sizeof(t.szDevId));
    FuzzCheckTerminated(t.szPwd, sizeof(t.szPwd));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetSearchDevTask> pTask;
    Run(pby, n, ParseXmlCreateSearchDevTask, &pTask);
    std::unique_ptr<TNetSearchedDevList> pFound;
    const TNetSearchedDevList *ptFound = Run(pby, n, ParseXmlGetSearchedDevList, &pFound);
    for (u32 i = 0; i < ptFound->wDevNum && i < NET_MAX_SEARCHED_DEV_NUM; i++) {
        FuzzCheckTerminated(ptFound->atDevInfo[i].szIp, sizeof(ptFound->atDevInfo[i].szIp));
        FuzzCheckTerminated(ptFound->atDevInfo[i].szSecureCode, sizeof(ptFound->atDevInfo[i].szSecureCode));
    }
    if (ptFound->wDevNum > NET_MAX_SEARCHED_DEV_NUM) {
        abort();
    }
    std::unique_ptr<TNetProtoList> pProtos;
    if (Run(pby, n, ParseXmlGetProtoList, &pProtos)->byProtoNum > NET_MAX_PROTO_NUM) {
        abort();
    }
    std::unique_ptr<TNetChnDevCfg> pCfg;
    const TNetChnDevCfg *ptCfg = Run(pby, n, ParseXmlGetChnCfg, &pCfg);
    FuzzCheckTerminated(ptCfg->szOnvifPassword, sizeof(ptCfg->szOnvifPassword));
    FuzzCheckTerminated(ptCfg->szRtspPassword, sizeof(ptCfg->szRtspPassword));
    CheckGb(ptCfg->tGbCfg);
    std::unique_ptr<TNetChnDevCfg> pAdded;
    CheckGb(Run(pby, n, ParseXmlAddDev, &pAdded)->tGbCfg);

    std::unique_ptr<s32> pTaskId;
    Run(pby, n, ParseXmlCreateDevActiveTask, &pTaskId);
    Run(pby, n, ParseXmlCreateDevUpgradeTask, &pTaskId);
    std::unique_ptr<TNetDevActiveStateList> pActive;
    if (Run(pby, n, ParseXmlQueryDevActiveState, &pActive)->wDevNum > NET_MAX_ACTIVE_DEV_NUM) {
        abort();
    }
    std::unique_ptr<TNetDevUpgradeStateList> pUpgrade;
    if (Run(pby, n, ParseXmlQueryDevUpgradeState, &pUpgrade)->nNum > NET_MAX_UPGRADE_CHN_NUM) {
        abort();
    }
    std::unique_ptr<TNetExtDevCap> pCap;
    Run(pby, n, ParseXmlGetExtDevCap, &pCap);
    std::unique_ptr<TNetExtDevList> pExt;
    const TNetExtDevList *ptExt = Run(pby, n, ParseXmlGetExtDevList, &pExt);
    for (s32 i = 0; i < ptExt->nNum && i < NET_MAX_EXTDEV_NUM; i++) {
        FuzzCheckTerminated(ptExt->atDev[i].achAlias, sizeof(ptExt->atDev[i].achAlias));
    }
    std::unique_ptr<TNetExtDevCfgInfo> pExtAdded;
    const TNetExtDevCfgInfo *ptExtAdded = Run(pby, n, ParseXmlAddExtDev, &pExtAdded);
    FuzzCheckTerminated(ptExtAdded->tGbCfg.szPlatId, sizeof(ptExtAdded->tGbCfg.szPlatId));
    CheckGb(ptExtAdded->tGbCfg);
    std::unique_ptr<TNetExtDevOutputIfList> pIfs;
    Run(pby, n, ParseXmlGetExtDevOutputIf, &pIfs);
    std::unique_ptr<TNetExtDevLayoutStyle> pStyle;
    const TNetExtDevLayoutStyle *ptStyle = Run(pby, n, ParseXmlGetExtDevLayoutStyle, &pStyle);
    FuzzCheckTerminated(ptStyle->achStyleOpt, sizeof(ptStyle->achStyleOpt));
    if (ptStyle->wWindowNum > NET_MAX_EXTDEV_WINDOW_NUM) {
        abort();
    }
    return 0;
}
