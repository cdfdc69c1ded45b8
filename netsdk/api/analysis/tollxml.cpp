// The recorder's live connection state, its toll setting and the mobile illegal-parking settings.
#include "api/analysis/tollxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

const TApiOp kOpGetNetRealTimeStatus = {"/nvrcgi/network/GetNetRealTimeStatus", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpGetTollCfg = {"/nvrcgi/ais/GetTollCfg", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetTollCfg = {"/nvrcgi/ais/SetTollCfg", "SetTollCfgReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetMobIllegalParkCfg = {"/nvrcgi/ais/GetMobIllegalParkCfg", "GetMobIllegalParkCfgReq", MEMTYPE_1K,
                                        nullptr};
const TApiOp kOpSetMobIllegalParkCfg = {"/nvrcgi/ais/SetMobIllegalParkCfg", "SetMobIllegalParkCfgReq", MEMTYPE_1K,
                                        nullptr};
const TApiOp kOpIllegalParkChooseUpdFile = {"/nvrcgi/ais/IllegalParkChooseUpdFile", "IllegalParkChooseUpdFileReq",
                                            MEMTYPE_1K, nullptr};

namespace {

const TApiWord kRegStatusTable[] = {{REGSTATUS_SUCCESS, "reg_success"}, {REGSTATUS_FAILED, "reg_failed"}};
const TApiWord kTollDirectTable[] = {{TOLLDIRECT_CW, "cw"}, {TOLLDIRECT_ACW, "acw"}};
const CApiWords kRegStatusWords(kRegStatusTable);
const CApiWords kTollDirectWords(kTollDirectTable);

const size_t kParkingPlaceChars = 384;

/*
 * One list of the status: its first attribute is the count (a list without
 * one fails), held to the array; the first item of its name and the siblings
 * after it, whatever their names, give the entries.
 */
bool ReadStatusList(const TXmlNode *ptRoot, const char *pszList, const char *pszItem, u32 dwCapacity, s32 *pnNum,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptList = ApiChild(ptRoot, pszList);
    s32 nAnnounced = 0;
    if (ptList == nullptr || !AnaFirstAttrNum(ptList, &nAnnounced)) {
        return false;
    }
    u32 dwCount = nAnnounced <= 0 ? 0u : static_cast<u32>(nAnnounced);
    if (dwCount > dwCapacity) {
        dwCount = dwCapacity;
    }
    *pnNum = static_cast<s32>(dwCount);
    return AnaReadFrom(ApiChild(ptList, pszItem), dwCount, fnEntry);
}

bool ReadPlatList(const TXmlNode *ptRoot, const char *pszList, const char *pszItem, s32 *pnNum,
                  TNetPlatRegStatus *atPlat)
{
    return ReadStatusList(ptRoot, pszList, pszItem, NET_MAX_RT_PLATREG_NUM, pnNum, [&](const TXmlNode *pt, u32 i) {
        AnaFirstAttrNum(pt, &atPlat[i].nId);
        AnaGetEnum(pt, "Status", kRegStatusWords, &atPlat[i].eRegStatus);
        return true;
    });
}

}  // namespace

int ParseXmlGetNetRealTimeStatus(char *pszAnswer, TNetNetRealTimeStatus *ptStatus)
{
    if (ptStatus == nullptr) {
        return 0;
    }
    memset(ptStatus, 0, sizeof(*ptStatus));
    return ApiParse(pszAnswer, "GetNetRealTimeStatusResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "GPS", &ptStatus->bGps);
        ApiGetFlag(ptRoot, "WifiProbe", &ptStatus->bWifiProbe);
        return ReadStatusList(ptRoot, "SimCardList", "SimCard", NET_MAX_RT_SIMCARD_NUM, &ptStatus->nSimCardNum,
                              [&](const TXmlNode *pt, u32 i) {
                                  TNetSimCardStatus &t = ptStatus->atSimCard[i];
                                  AnaFirstAttrNum(pt, &t.nId);
                                  AnaGetEnum(pt, "SimStatus", kAnaSimStatusWords, &t.eSimStatus);
                                  AnaGetEnum(pt, "NetModeType", kAnaMobileNetWords, &t.eNetModeType);
                                  XmlGetInt(pt, "Signal", &t.nSignal);
                                  return true;
                              }) &&
               ReadPlatList(ptRoot, "GB28181List", "GB28181", &ptStatus->nGb28181Num, ptStatus->atGb28181) &&
               ReadPlatList(ptRoot, "PubSecList", "PubSec", &ptStatus->nPubSecNum, ptStatus->atPubSec);
    });
}

int ParseXmlGetTollCfg(char *pszAnswer, TNetTollCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetTollCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        ApiGetRawText(ptRoot, "TollNum", ptCfg->szTollNum, sizeof(ptCfg->szTollNum) - 1);
        AnaGetEnum(ptRoot, "TollDirect", kTollDirectWords, &ptCfg->eTollDirect);
        return true;
    });
}

int BuildXmlSetTollCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTollCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetTollCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Raw(r.Root(), "TollNum", ptCfg->szTollNum, sizeof(ptCfg->szTollNum));
        r.Word(r.Root(), "TollDirect", kTollDirectWords, AnaEnumBits(ptCfg->eTollDirect));
        return true;
    });
}

int BuildXmlGetMobIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nNvrChnId)
{
    return ApiBuild(kOpGetMobIllegalParkCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nNvrChnId);
        return true;
    });
}

int ParseXmlGetMobIllegalParkCfg(char *pszAnswer, TNetMobIllegalParkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetMobIllegalParkCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptCfg->bEnable);
        // Cut between characters, before and after the conversion, so a long place never turns into broken text.
        if (!ApiGetTextCut(ptRoot, "ParkingPlace", ptCfg->szParkingPlace, sizeof(ptCfg->szParkingPlace),
                           CHARCONV_FAIL_KEEP, kParkingPlaceChars)) {
            ptCfg->szParkingPlace[0] = '\0';
        }
        return true;
    });
}

int BuildXmlSetMobIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetMobIllegalParkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetMobIllegalParkCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptCfg->nNvrChnId);
        r.Flag(r.Root(), "Enable", ptCfg->bEnable);
        r.Text(r.Root(), "ParkingPlace", ptCfg->szParkingPlace, sizeof(ptCfg->szParkingPlace));
        return true;
    });
}

int BuildXmlIllegalParkChooseUpdFile(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetIllegalParkUpdFile *ptFile)
{
    if (ptFile == nullptr) {
        return 0;
    }
    return ApiBuild(kOpIllegalParkChooseUpdFile, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "FileUrl", ptFile->szFileUrl, sizeof(ptFile->szFileUrl));
        r.Flag(r.Root(), "Modify", ptFile->bModify);
        r.Text(r.Root(), "ParkingPlace", ptFile->szParkingPlace, sizeof(ptFile->szParkingPlace));
        r.Text(r.Root(), "CarNumber", ptFile->szCarNumber, sizeof(ptFile->szCarNumber));
        r.Flag(r.Root(), "UpdEnable", ptFile->bUpdEnable);
        r.Word(r.Root(), "EventType", kAnaIllegalParkWords, AnaEnumBits(ptFile->eEventType));
        r.Word(r.Root(), "PlateColor", kAnaPlateColorWords, AnaEnumBits(ptFile->ePlateColor));
        return true;
    });
}
