// The device search task and the protocols the recorder offers.
#include <stdio.h>
#include <string.h>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "camera/ipctext.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

// Builds the search requests and reads their answers, along with the list of protocols the
// recorder offers. The create request turns the caller's protocol mask, address type and address
// filter into XML, and its answer yields a task id. That id is then printed into the paths for
// fetching results and for destroying the task. Parsers clear the caller's record before filling
// it, so the helpers that read one device can leave absent optional fields alone. Word tables
// translate between protocol text and the codes in the public records.
const TApiOp kOpGetProtoList = {"/nvrcgi/chnmange/GetCltProtoList", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpCreateSearchDevTask = {"/nvrcgi/chnmange/CreateSearchPuTask", "CreateSearchPuTaskReq", MEMTYPE_1K,
                                       nullptr};

namespace {

// Each pair ties a public code to the exact text used in the XML, so a changed word changes what
// is sent or recognised.
const TApiWord kIpTypes[] = {{NET_IPTYPE_V4, "ipv4"}, {NET_IPTYPE_V6, "ipv6"}, {NET_IPTYPE_BOTH, "ipboth"}};
// What a search may ask for, in the order the request names them.
const TApiWord kSearchProtos[] = {
    {NET_DEVPROTO_ONVIF, "onvif"}, {NET_DEVPROTO_GB28181, "gb28181"}, {NET_DEVPROTO_TREL, "trel"}};
// What a found device and an offered protocol may be.
const TApiWord kFoundProtos[] = {{NET_DEVPROTO_ONVIF, "onvif"},
                                 {NET_DEVPROTO_GB28181, "gb28181"},
                                 {NET_DEVPROTO_TREL, "trel"},
                                 {NET_DEVPROTO_IPCSEARCH, "ipcsearch"}};
// RTSP and RTMP can be offered although a search cannot ask for them, while ipcsearch belongs to
// found devices alone. That is why the three protocol tables stay separate.
const TApiWord kOfferedProtos[] = {{NET_DEVPROTO_ONVIF, "onvif"},
                                   {NET_DEVPROTO_GB28181, "gb28181"},
                                   {NET_DEVPROTO_RTSP, "rtsp"},
                                   {NET_DEVPROTO_TREL, "trel"},
                                   {NET_DEVPROTO_RTMP, "rtmp"}};
// The spelling "unknow" is what gets matched against the answer, so it has to stay as it is.
const TApiWord kActStates[] = {{NET_ACTSTATE_YES, "yes"},
                               {NET_ACTSTATE_NO, "no"},
                               {NET_ACTSTATE_ERROR, "error"},
                               {NET_ACTSTATE_UNKNOW, "unknow"}};

// These wrappers take the tables above, which must be defined before them.
const CApiWords kIpTypeWords(kIpTypes);
const CApiWords kFoundProtoWords(kFoundProtos);
const CApiWords kOfferedProtoWords(kOfferedProtos);
const CApiWords kActStateWords(kActStates);

// Fills the extended part of a found device. It relies on pt having been zeroed by
// ParseXmlGetSearchedDevList, because values that are absent are not reported as errors.
void ReadExtInf(const TXmlNode *ptExt, TNetSearchedDevInfo *pt)
{
    ApiGetFlag(ptExt, "ActCap", &pt->bActCap);
    const TXmlNode *ptStat = ApiChild(ptExt, "ActStat");
    // The conditional covers the whole test, and the null test runs before strcmp. This flag
    // ignores ActCap: with ActCap off and ActStat "yes" it becomes 1, while eActState below
    // becomes NET_ACTSTATE_NOT_ACTIVATABLE.
    pt->bActStatYes = ptStat != nullptr && strcmp(ptStat->value(), "yes") == 0 ? 1 : 0;
    // The state word counts only for a device that reports the activation capability, so ActCap
    // has to be read before this point.
    if (pt->bActCap && ptStat != nullptr) {
        kActStateWords.Code(ptStat->value(), &pt->eActState);
    } else {
        pt->eActState = NET_ACTSTATE_NOT_ACTIVATABLE;
    }
    ApiGetFlag(ptExt, "SetAddrCap", &pt->bSetAddrCap);
    // The binary mask is derived only when the text was read; otherwise it keeps its zero. The
    // size given is one less than the array, which keeps the last byte out of the read. The
    // gateway below works the same way.
    if (ApiGetRawText(ptExt, "NetMask", pt->szNetMask, sizeof(pt->szNetMask) - 1)) {
        pt->dwNetMask = ApiInetAddr(pt->szNetMask);
    }
    if (ApiGetRawText(ptExt, "DefGw", pt->szDefGw, sizeof(pt->szDefGw) - 1)) {
        pt->dwDefGw = ApiInetAddr(pt->szDefGw);
    }
    ApiGetRawText(ptExt, "ProtoVer", pt->szProtoVer, sizeof(pt->szProtoVer));
    ApiGetRawText(ptExt, "Mac", pt->szMac, sizeof(pt->szMac));
    ApiGetRawText(ptExt, "SecureCode", pt->szSecureCode, sizeof(pt->szSecureCode));
}

// Reads one device of the list. A non-empty Ip is the one thing it insists on; without it the
// function logs the index and returns false. The other getters' results are ignored, so a missing
// port or model does not reject the device.
bool ReadFoundDev(const TXmlNode *ptDev, u32 i, TNetSearchedDevInfo *pt)
{
    const TXmlNode *ptIp = ApiChild(ptDev, "Ip");
    if (ptIp == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[ParseXml] NET_GetSearchedDevList no <Ip>, i=%u\n", i);
        return false;
    }
    if (ptIp->value_size() == 0) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[ParseXml] NET_GetSearchedDevList <Ip> no value, i=%u\n", i);
        return false;
    }
    // The address is kept twice, in binary here and as the original text on the next line.
    pt->dwIp = ApiInetAddr(ptIp->value());
    ApiGetRawText(ptDev, "Ip", pt->szIp, sizeof(pt->szIp) - 1);
    ApiGetWord(ptDev, "Proto", kFoundProtoWords, &pt->eProto);
    XmlGetU16(ptDev, "Port", &pt->wPort);
    ApiGetFlag(ptDev, "SSL", &pt->bSsl);
    XmlGetU16(ptDev, "PuChnNum", &pt->wPuChnNum);
    XmlGetU16(ptDev, "MaxVirSrcNum", &pt->wMaxVirSrcNum);
    ApiGetRawText(ptDev, "PuModel", pt->szPuModel, sizeof(pt->szPuModel));
    ApiGetRawText(ptDev, "Manufacturers", pt->szManufacturers, sizeof(pt->szManufacturers));
    ApiGetRawText(ptDev, "Uuid", pt->szUuid, sizeof(pt->szUuid));
    ApiGetWord(ptDev, "PuType", kDevTypeWords, &pt->ePuType);
    const TXmlNode *ptExt = ApiChild(ptDev, "ExtInf");
    // Without ExtInf the activation, mask and gateway fields stay as the parser's memset left
    // them.
    if (ptExt != nullptr) {
        ReadExtInf(ptExt, pt);
    }
    return true;
}

}  // namespace

// Describes the list request of one task: task 7 gives "/nvrcgi/chnmange/GetSearchedPuList/7". The
// operation stores pszPath itself, so the caller's buffer must live as long as the operation is
// used. The longest 32-bit id needs 46 bytes with the terminator, within the 96 that callers pass.
void DevSearchListOp(u32 dwTaskId, char *pszPath, size_t nPathSize, TApiOp *ptOp)
{
    snprintf(pszPath, nPathSize, "/nvrcgi/chnmange/GetSearchedPuList/%u", dwTaskId);
    *ptOp = {pszPath, "GetSearchedPuListReq", MEMTYPE_40K, nullptr};
}

// Same borrowed path buffer as in DevSearchListOp. The request name is null because no body is
// built for this operation.
void DevSearchDestroyOp(u32 dwTaskId, char *pszPath, size_t nPathSize, TApiOp *ptOp)
{
    snprintf(pszPath, nPathSize, "/nvrcgi/chnmange/DestroySearchPuTask/%u", dwTaskId);
    *ptOp = {pszPath, nullptr, MEMTYPE_1K, nullptr};
}

int BuildXmlCreateSearchDevTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSearchDevParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpCreateSearchDevTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        // Compares the whole mask, so only the exact NET_DEVPROTO_SEARCH_ALL value selects the
        // single word "all".
        const bool bAll = ptParam->dwProtoMask == NET_DEVPROTO_SEARCH_ALL;
        s32 nNum = bAll ? 1 : 0;
        // The list needs its count when it is created, so the chosen protocols are counted before
        // any is written. A mask of ONVIF and TREL gives 2, the "all" case stays at 1, and bits
        // outside kSearchProtos add nothing.
        for (const TApiWord &t : kSearchProtos) {
            nNum += !bAll && (ptParam->dwProtoMask & t.dwCode) != 0 ? 1 : 0;
        }
        TXmlNode *ptList = r.List(ptReq, "SearchProtoList", nNum);
        if (bAll) {
            r.Raw(ptList, "CltProto", "all");
        }
        for (const TApiWord &t : kSearchProtos) {
            // Must stay the same test as in the counting loop, or the announced count and the
            // entries would disagree.
            if (!bAll && (ptParam->dwProtoMask & t.dwCode) != 0) {
                r.Raw(ptList, "CltProto", t.pszWord);
            }
        }
        r.Word(ptReq, "IpType", kIpTypeWords, ptParam->eIpType);
        // The filter group is written even when filtering is off; Enable carries the difference.
        TXmlNode *ptFilter = r.Group(ptReq, "FilterIp");
        r.Flag(ptFilter, "Enable", ptParam->bFilterIpEnable);
        r.Raw(ptFilter, "BeginIp", Ipv4ToStr(ptParam->dwBeginIp).c_str());
        r.Raw(ptFilter, "EndIp", Ipv4ToStr(ptParam->dwEndIp).c_str());
        return true;
    });
}

// Clears the record, then reads the task id needed by the list and destroy calls. The getters'
// results are not checked, so the callback accepts an answer whatever those two elements hold.
int ParseXmlCreateSearchDevTask(char *pszAnswer, TNetSearchDevTask *ptTask)
{
    if (pszAnswer == nullptr || ptTask == nullptr) {
        return 0;
    }
    memset(ptTask, 0, sizeof(*ptTask));
    return ApiParse(pszAnswer, "CreateSearchPuTaskResp", [&](const TXmlNode *ptRoot) {
        XmlGetU32(ptRoot, "TaskId", &ptTask->dwTaskId);
        XmlGetU32(ptRoot, "ContinueRefreshTime", &ptTask->dwContinueRefreshTime);
        return true;
    });
}

int BuildXmlGetSearchedDevList(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId)
{
    char achPath[96];
    TApiOp tOp;
    // Derives the operation from the same helper as NET_GetSearchedDevList, so the builder and the
    // sender agree on path and request name.
    DevSearchListOp(dwTaskId, achPath, sizeof(achPath), &tOp);
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "MaxItemNum", "32");
        return true;
    });
}

int ParseXmlGetSearchedDevList(char *pszAnswer, TNetSearchedDevList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetSearchedPuListResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Finished", &ptList->bFinished);
        const TXmlNode *ptPuList = ApiChild(ptRoot, "PuList");
        // An answer without PuList fails, even though Finished has already been stored by then.
        if (ptPuList == nullptr) {
            return false;
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[ParseXml-NET_GetSearchedDevList] devnum=%u, bFinished=%d\n",
                      ApiListCount(ptPuList), static_cast<int>(ptList->bFinished));
        // The read is limited to NET_MAX_SEARCHED_DEV_NUM, the limit for atDevInfo, and wDevNum
        // receives the number of devices.
        return ApiReadList(ptPuList, NET_MAX_SEARCHED_DEV_NUM, &ptList->wDevNum, [&](const TXmlNode *ptDev, u32 i) {
            return ReadFoundDev(ptDev, i, &ptList->atDevInfo[i]);
        });
    });
}

// Reads the protocols the recorder can use, with their transport choices as bit masks. ProtoList
// is required, but an entry's unknown name or missing Cap does not fail the answer.
int ParseXmlGetProtoList(char *pszAnswer, TNetProtoList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetCltProtoListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptProtos = ApiChild(ptRoot, "ProtoList");
        if (ptProtos == nullptr) {
            return false;
        }
        // The count is an 8-bit field on the wire side too.
        const u8 byAnnounced = static_cast<u8>(ApiListCount(ptProtos));
        // Limits the count to the record's array. Because the announced count was cut to 8 bits
        // first, 260 would arrive here as 4.
        ptList->byProtoNum = byAnnounced < NET_MAX_PROTO_NUM ? byAnnounced : NET_MAX_PROTO_NUM;
        return ApiReadEntries(ptProtos, ptList->byProtoNum, [&](const TXmlNode *ptProto, u32 i) {
            TNetProtoInfo &t = ptList->atProto[i];
            ApiGetWord(ptProto, "Name", kOfferedProtoWords, &t.eProto);
            const TXmlNode *ptCap = ApiChild(ptProto, "Cap");
            // A protocol without Cap still takes up its entry, with discovery and both masks left
            // at zero.
            if (ptCap != nullptr) {
                ApiGetFlag(ptCap, "Discovery", &t.bDiscovery);
                // The choices come from the "opt" attribute, not from the element's value, and are
                // added to a mask that memset started at zero.
                t.dwMedTransProtoSup |= kDevTransWords.OfferMask(ApiAttr(ApiChild(ptCap, "MedTransProto"), "opt"));
                t.dwTcpConnectModeSup |= kDevTcpModeWords.OfferMask(ApiAttr(ApiChild(ptCap, "TcpConnectMode"), "opt"));
            }
            return true;
        });
    });
}
