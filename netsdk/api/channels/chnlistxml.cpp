// The channel list and the composite-channel capabilities.
#include <stdlib.h>
#include <string.h>

#include "api/channels/chnxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

// Writes the channel list request and reads two answers, the channel list and the
// composite-channel capabilities, into the caller's records. Both parsers check the pointers, find
// ChnList, bound the announced count by the room in the record and hand a lambda to ApiReadEntries
// to fill the entries. For the channel list one need mask steers both directions: it sets the
// NeedMask flags of the request and decides which elements an entry must hold, so both sides have
// to be given the same value.
const TApiOp kOpGetNvrChnList = {"/nvrcgi/chnmange/GetNvrChnList", "GetNvrChnListReq", MEMTYPE_40K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/chnmange/GetNvrChnList\n"};
// The request name is null because this operation has no body to build; its exported call passes
// Get a parser and no builder.
const TApiOp kOpGetCompositeChnCap = {"/nvrcgi/chnmange/GetCompositeChnCap", nullptr, MEMTYPE_8K, nullptr};

namespace {

// Matching is exact and case-sensitive. Two of the words, "no_stream_err" and "no_register", do
// not carry the "off_" prefix of the other seven.
const TApiWord kOffReasons[] = {
    {NET_CHNOFF_UNKNOWN, "off_unknown"},         {NET_CHNOFF_LINKING, "off_linking"},
    {NET_CHNOFF_UNREACH, "off_unreach"},         {NET_CHNOFF_AUTHERR, "off_autherr"},
    {NET_CHNOFF_PARAMERR, "off_paramerr"},       {NET_CHNOFF_ABNORMAL_ERR, "off_abnormal_err"},
    {NET_CHNOFF_NO_STREAM_ERR, "no_stream_err"}, {NET_CHNOFF_NO_REGISTER, "no_register"},
    {NET_CHNOFF_FORBIDDEN, "off_forbidden"},
};
const TApiWord kProtos[] = {
    {NET_CHNPROTO_ONVIF, "onvif"}, {NET_CHNPROTO_GB28181, "gb28181"}, {NET_CHNPROTO_RTSP, "rtsp"},
    {NET_CHNPROTO_TREL, "trel"},   {NET_CHNPROTO_LCAM, "lcam"},       {NET_CHNPROTO_RTMP, "rtmp"},
};
const TApiWord kDevTypes[] = {
    {NET_CHNDEVTYPE_IPC, "IPC"},
    {NET_CHNDEVTYPE_DVS, "DVS"},
    {NET_CHNDEVTYPE_DVR, "DVR"},
    {NET_CHNDEVTYPE_NVR, "NVR"},
    {NET_CHNDEVTYPE_SINGLE_SRC_FISHEYE, "SINGLE_SRC_FISHEYE"},
    {NET_CHNDEVTYPE_SINGLE_SRC_UNICASTOV, "SINGLE_SRC_UNICASTOV"},
};
const TApiWord kChnTypes[] = {
    {NET_CHNTYPE_COMPOSITE, "composite"},
    {NET_CHNTYPE_COMPOSITE_EXTENC, "composite_extenc"},
    {NET_CHNTYPE_FROM_REMOTE, "from_remote"},
    {NET_CHNTYPE_TO_REMOTE, "to_remote"},
    {NET_CHNTYPE_IP, "ip"},
};

bool NeedsAlias(u32 dwNeedMask)
{
    return dwNeedMask == NET_CHNLIST_NEED_ALL || (dwNeedMask & NET_CHNLIST_NEED_ALIAS) != 0;
}

// The bits are tested one by one, so 254 asks for the state but not for the alias.
bool NeedsState(u32 dwNeedMask)
{
    return dwNeedMask == NET_CHNLIST_NEED_ALL || (dwNeedMask & NET_CHNLIST_NEED_STATE) != 0;
}

// Fails when Connect or Alm is missing. Fields read before the failure stay written, so a failed
// entry can be half filled.
bool ReadState(const TXmlNode *ptChn, TNetNvrChnInfo *pt)
{
    const TXmlNode *ptState = ApiChild(ptChn, "ChnState");
    const TXmlNode *ptConnect = ApiChild(ptState, "Connect");
    // An entry without ChnState also ends here, because Connect is then not found either.
    if (ptConnect == nullptr) {
        return false;
    }
    pt->bOnline = 0;
    if (strcmp(ptConnect->value(), "online") == 0) {
        pt->bOnline = 1;
    } else {
        // A text outside the table leaves eOffReason as it was, and so does "online"; only a known
        // word changes it.
        kChnOffReasonWords.Code(ptConnect->value(), &pt->eOffReason);
    }
    ApiGetFlag(ptState, "Rec", &pt->bRec);
    const TXmlNode *ptAlm = ApiChild(ptState, "Alm");
    // Alm has to be present but may be empty; the flags under it are optional.
    if (ptAlm == nullptr) {
        return false;
    }
    ApiGetFlag(ptAlm, "MD", &pt->bMdAlarm);
    ApiGetFlag(ptAlm, "VidLst", &pt->bVidLostAlarm);
    ApiGetFlag(ptAlm, "AlmIn", &pt->bAlmInAlarm);
    ApiGetFlag(ptAlm, "Smart", &pt->bSmartAlarm);
    ApiGetFlag(ptAlm, "AccessProtect", &pt->bAccessProtectAlarm);
    return true;
}

void ReadDevInfo(const TXmlNode *ptDev, TNetNvrChnInfo *pt)
{
    ApiGetWord(ptDev, "Proto", kChnProtoWords, &pt->eProto);
    const TXmlNode *ptIp = ApiChild(ptDev, "Ip");
    // An empty Ip leaves both address fields alone. A host name such as "camera.local" keeps its
    // text while dwDevIp becomes 0xFFFFFFFF.
    if (ptIp != nullptr && ptIp->value_size() > 0) {
        pt->dwDevIp = ApiInetAddr(ptIp->value());
        ApiGetRawText(ptDev, "Ip", pt->szDevIp, sizeof(pt->szDevIp));
    }
    XmlGetU16(ptDev, "Port", &pt->wPort);
    ApiGetFlag(ptDev, "SSL", &pt->bSsl);
    XmlGetU16(ptDev, "EncNum", &pt->wEncNum);
    XmlGetU16(ptDev, "MaxVirSrcNum", &pt->wMaxVirSrcNum);
    XmlGetU16(ptDev, "AudEncNum", &pt->wAudEncNum);
    XmlGetU16(ptDev, "AudDecNum", &pt->wAudDecNum);
    ApiGetRawText(ptDev, "DevModel", pt->szDevModel, sizeof(pt->szDevModel));
    ApiGetRawText(ptDev, "Manufa", pt->szManufacturer, sizeof(pt->szManufacturer));
    ApiGetWord(ptDev, "DevType", kChnDevTypeWords, &pt->eDevType);
    ApiGetRawText(ptDev, "DevVer", pt->szDevVer, sizeof(pt->szDevVer));
}

bool ReadChannel(const TXmlNode *ptChn, u32 dwNeedMask, TNetNvrChnInfo *pt)
{
    // Only the full mask clears the entry. With a narrower one the fields that were not asked for
    // keep what the caller had in them, so this must stay ahead of every other write.
    if (dwNeedMask == NET_CHNLIST_NEED_ALL) {
        memset(pt, 0, sizeof(*pt));
    }
    const char *pszNoState = ApiFirstAttr(ptChn);
    // The value of the first attribute decides, whatever its name; a later attribute is not looked
    // at.
    pt->bNoStateInfo = pszNoState != nullptr && strcmp(pszNoState, "true") == 0 ? 1 : 0;
    if (!XmlGetInt(ptChn, "ChnID", &pt->nChnId)) {
        return false;
    }
    XmlGetInt(ptChn, "DevId", &pt->nDevId);
    XmlGetInt(ptChn, "DevSrcID", &pt->nDevSrcId);
    // An alias that was asked for must be present, though it may be empty.
    if (NeedsAlias(dwNeedMask) &&
        !ApiGetText(ptChn, "ChnAlias", pt->szChnAlias, sizeof(pt->szChnAlias), CHARCONV_FAIL_KEEP)) {
        return false;
    }
    // Such an entry is complete without ChnState, so this return has to come before ReadState,
    // which would reject it.
    if (pt->bNoStateInfo) {
        return true;
    }
    if (NeedsState(dwNeedMask) && !ReadState(ptChn, pt)) {
        return false;
    }
    const TXmlNode *ptDev = ApiChild(ptChn, "DevInfo");
    if (dwNeedMask == NET_CHNLIST_NEED_ALL && ptDev != nullptr) {
        ReadDevInfo(ptDev, pt);
    }
    return true;
}

}  // namespace

// The extern declarations in chnxml.h give these const objects external linkage; without them each
// would be private to its source file.
const CApiWords kChnOffReasonWords(kOffReasons);
const CApiWords kChnProtoWords(kProtos);
const CApiWords kChnDevTypeWords(kDevTypes);
const CApiWords kChnTypeWords(kChnTypes);

int BuildXmlGetNvrChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetNvrChnListParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetNvrChnList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        if (ptParam->szChnId[0] != '\0') {
            // Passing the field size lets a text that fills all 256 bytes without a terminator be
            // sent whole. The range below is sent as well, even when it is 0 to 0.
            r.Raw(ptReq, "NvrChnIDs", ptParam->szChnId, sizeof(ptParam->szChnId));
        }
        r.Int(ptReq, "ChnIDStart", ptParam->nChnIdStart);
        r.Int(ptReq, "ChnIDEnd", ptParam->nChnIdEnd);
        TXmlNode *ptMask = r.Group(ptReq, "NeedMask");
        r.Flag(ptMask, "ChnAlias", NeedsAlias(ptParam->dwNeedMask));
        r.Flag(ptMask, "ChnState", NeedsState(ptParam->dwNeedMask));
        // Device information needs the exact full mask: 0x1FF contains all of its bits and still
        // sends false here.
        r.Flag(ptMask, "DevInfo", ptParam->dwNeedMask == NET_CHNLIST_NEED_ALL);
        r.Flag(ptMask, "DevSrcID", 1);
        r.Flag(ptMask, "DevCfg", 0);
        return true;
    });
}

// On entry wChnNum is the capacity of ptChnInfo, on return the number of entries due. It is
// changed before the entries are read, so it may be new even when 0 is returned.
int ParseXmlGetNvrChnList(char *pszAnswer, TNetNvrChnList *ptList, u32 dwNeedMask)
{
    if (pszAnswer == nullptr || ptList == nullptr || ptList->ptChnInfo == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetNvrChnListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptChnList = ApiChild(ptRoot, "ChnList");
        if (ptChnList == nullptr) {
            return false;
        }
        const u16 wAnnounced = ApiListCount(ptChnList);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "NET_GetNvrChnList, wChnNum=%u, ptNvrChnList->wChnNum=%u\n", wAnnounced,
                      ptList->wChnNum);
        // The smaller number wins: 40 announced with room for 33 gives 33, and 2 announced with
        // room for 3 gives 2.
        if (wAnnounced < ptList->wChnNum) {
            ptList->wChnNum = wAnnounced;
        }
        return ApiReadEntries(ptChnList, ptList->wChnNum, [&](const TXmlNode *ptChn, u32 i) {
            return ReadChannel(ptChn, dwNeedMask, &ptList->ptChnInfo[i]);
        });
    });
}

int ParseXmlGetNvrCompositeChnCap(char *pszAnswer, TNetCompositeChnCap *ptCap)
{
    if (pszAnswer == nullptr || ptCap == nullptr) {
        return 0;
    }
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "GetCompositeChnCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "ChnList");
        if (ptList == nullptr) {
            return false;
        }
        ptCap->wChnNum = ApiListCount(ptList);
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetCompositeChnCapResp] wChnNum=%u\n", ptCap->wChnNum);
        // The array is fixed in the record, so the announced count must be cut before it bounds
        // the writes into atChnCap: 20 becomes 16.
        if (ptCap->wChnNum > NET_MAX_COMPOSITE_CHN_NUM) {
            ptCap->wChnNum = NET_MAX_COMPOSITE_CHN_NUM;
        }
        return ApiReadEntries(ptList, ptCap->wChnNum, [&](const TXmlNode *ptChn, u32 i) {
            TNetCompositeChnCapItem *pt = &ptCap->atChnCap[i];
            const rapidxml::xml_attribute<char> *ptId = ptChn->first_attribute("id");
            pt->nChnId = ptId != nullptr ? atoi(ptId->value()) : 0;
            ApiGetFlag(ptChn, "DisplayFirst", &pt->bDisplayFirst);
            // Only a missing ChnType rejects the entry; an unknown word passes and leaves the 0
            // from the memset.
            if (!ApiGetWord(ptChn, "ChnType", kChnTypeWords, &pt->eChnType)) {
                return false;
            }
            ApiGetFlag(ptChn, "RecSup", &pt->bRecSup);
            ApiGetFlag(ptChn, "RenameSup", &pt->bRenameSup);
            return true;
        });
    });
}
