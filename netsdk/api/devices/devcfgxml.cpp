// A channel's device configuration: reading it and writing it.
#include <stdlib.h>
#include <string.h>

#include "api/devices/devxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

// Asks for one channel's device configuration, reads the answer into TNetChnDevCfg, and sends a
// new configuration for a channel. The answer is nested: the outer document holds a ChnList, and
// the channel's DevCfg holds a second document with up to four source sections. ParseXmlGetChnCfg
// opens both levels and hands each section to its own reader, which writes its own fields of the
// shared record. A failing reader fails the whole parse, and fields written before that stay
// written.
const TApiOp kOpGetChnCfg = {"/nvrcgi/chnmange/GetNvrChnList", "GetNvrChnListReq", MEMTYPE_40K,
                             "[BuildXmlGetChnCfg::rapidxml::print] /nvrcgi/chnmange/GetNvrChnList\n"};
const TApiOp kOpSetChnCfg = {"/nvrcgi/chnmange/ModifyDev", "ModifyDevReq", MEMTYPE_4K, nullptr};

namespace {

// Pairs each add mode with its word in the XML; ReadOnvif looks words up here through
// kAddModeWords.
const TApiWord kAddModes[] = {{NET_ADDMODE_SINGLE_SOURCE, "single_source"},
                              {NET_ADDMODE_MULTI_SOURCE, "multi_source"},
                              {NET_ADDMODE_VEXA_FISHEYE, "vexa_fisheye"},
                              {NET_ADDMODE_UNICASTOV, "unicastov"}};
// ONVIF and RTSP sources know no plain RTP over TCP.
const TApiWord kSourceTrans[] = {{NET_TRANSPROTO_AUTO, "auto"},
                                 {NET_TRANSPROTO_RTP_OVER_RTSP_OVER_TCP, "rtp_over_rtsp_over_tcp"},
                                 {NET_TRANSPROTO_RTP_OVER_UDP, "rtp_over_udp"}};
const CApiWords kAddModeWords(kAddModes);
const CApiWords kSourceTransWords(kSourceTrans);

// "StreamUrls" with a "num" above 0 and one or two "StreamUrl".
bool ReadStreamUrls(const TXmlNode *ptSection, char (*paszUrl)[129])
{
    const TXmlNode *ptUrls = ApiChild(ptSection, "StreamUrls");
    const char *pszNum = ApiAttr(ptUrls, "num");
    // A missing or non-numeric "num" becomes 0 and is refused below.
    const s32 nNum = pszNum != nullptr ? atoi(pszNum) : 0;
    const TXmlNode *ptFirst = ApiChild(ptUrls, "StreamUrl");
    if (ptUrls == nullptr || nNum < 1 || ptFirst == nullptr) {
        return false;
    }
    ApiCopyText(ptFirst, paszUrl[0], sizeof(paszUrl[0]), CHARCONV_FAIL_KEEP);
    // With "num" 1 a second StreamUrl is ignored; with 2 it must exist; with 5 the first two are
    // taken and the rest skipped. paszUrl therefore needs room for two rows, and row 0 is already
    // written if the second is missing.
    if (nNum > 1) {
        const TXmlNode *ptSecond = ApiNextSibling(ptFirst, "StreamUrl");
        if (ptSecond == nullptr) {
            return false;
        }
        ApiCopyText(ptSecond, paszUrl[1], sizeof(paszUrl[1]), CHARCONV_FAIL_KEEP);
    }
    return true;
}

// Address, port, source numbers and user name are optional, as their results do not affect the
// return value. The password and the transport word decide it.
bool ReadOnvif(const TXmlNode *ptOnvif, TNetChnDevCfg *pt)
{
    if (ApiGetRawText(ptOnvif, "DevIp", pt->szDevIp, sizeof(pt->szDevIp))) {
        // The numeric address is derived from the text just read, so without a DevIp dwDevIp keeps
        // its earlier value.
        pt->dwDevIp = ApiInetAddr(pt->szDevIp);
    }
    XmlGetU16(ptOnvif, "DevPort", &pt->wDevPort);
    if (!ApiGetWord(ptOnvif, "AddMode", kAddModeWords, &pt->eAddMode)) {
        // An add mode that cannot be matched falls back to single source, unlike TransProto below,
        // where the same failure rejects the section.
        pt->eAddMode = NET_ADDMODE_SINGLE_SOURCE;
    }
    XmlGetU16(ptOnvif, "SrcId", &pt->wSrcId);
    XmlGetU16(ptOnvif, "SrcNum", &pt->wSrcNum);
    ApiGetText(ptOnvif, "Username", pt->szOnvifUserName, sizeof(pt->szOnvifUserName), CHARCONV_FAIL_KEEP);
    return DevGetPassword(ptOnvif, "Password", pt->szOnvifPassword, sizeof(pt->szOnvifPassword)) &&
           ApiGetWord(ptOnvif, "TransProto", kSourceTransWords, &pt->eOnvifTransProto);
}

bool ReadRtsp(const TXmlNode *ptRtsp, TNetChnDevCfg *pt)
{
    ApiGetText(ptRtsp, "Username", pt->szRtspUserName, sizeof(pt->szRtspUserName), CHARCONV_FAIL_KEEP);
    // The checks run in this order and stop at the first failure, so a bad password leaves the
    // stream URLs and transport unread.
    if (!DevGetPassword(ptRtsp, "Password", pt->szRtspPassword, sizeof(pt->szRtspPassword)) ||
        !ReadStreamUrls(ptRtsp, pt->aszRtspStreamUrl) ||
        !ApiGetWord(ptRtsp, "TransProto", kSourceTransWords, &pt->eRtspTransProto)) {
        return false;
    }
    // Optional: a missing flag does not fail the section.
    ApiGetFlag(ptRtsp, "SendRtspKplvForTcpStream", &pt->bSendRtspKplvForTcpStream);
    return true;
}

}  // namespace

// The request takes a range, so start and end are both nChnId: channel 7 is asked for as 7 to 7.
// The mask flag requests the DevCfg part, which ParseXmlGetChnCfg needs.
int BuildXmlGetChnCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptReq = r.Root();
        r.Int(ptReq, "ChnIDStart", nChnId);
        r.Int(ptReq, "ChnIDEnd", nChnId);
        r.Flag(r.Group(ptReq, "NeedMask"), "DevCfg", 1);
        return true;
    });
}

int ParseXmlGetChnCfg(char *pszAnswer, TNetChnDevCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetNvrChnListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "ChnList");
        if (ptList == nullptr) {
            return false;
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[GetNvrChnListResp] wChnNum=%u\n", ApiListCount(ptList));
        // Only the first entry is read, which suits a request for a single channel. Its ChnID is
        // stored without being compared to the requested one.
        const TXmlNode *ptChn = ApiFirstChild(ptList);
        if (ptChn == nullptr) {
            return false;
        }
        if (!XmlGetInt(ptChn, "ChnID", &ptCfg->nChnId)) {
            return false;
        }
        // Filled by DevInnerCfg; keep it in scope until the last read below ptCfgRoot.
        TXmlDoc tInner;
        const TXmlNode *ptCfgRoot = DevInnerCfg(ApiChild(ptChn, "DevCfg"), &tInner,
                                                "[NET_GetChnCfg::ParseXml::rapidxml::parse] /nvrcgi/chnmange/GetNvrChnList\n");
        if (ptCfgRoot == nullptr) {
            return false;
        }
        const TXmlNode *ptOnvif = ApiChild(ptCfgRoot, "OnvifCfg");
        const TXmlNode *ptRtsp = ApiChild(ptCfgRoot, "RtspCfg");
        const TXmlNode *ptGb = ApiChild(ptCfgRoot, "GB28181Cfg");
        const TXmlNode *ptRtmp = ApiChild(ptCfgRoot, "RtmpCfg");
        // Absent sections are skipped, but each one present must parse. The first failure ends the
        // chain, so later sections stay unread.
        if ((ptOnvif != nullptr && !ReadOnvif(ptOnvif, ptCfg)) || (ptRtsp != nullptr && !ReadRtsp(ptRtsp, ptCfg)) ||
            (ptGb != nullptr && !DevReadGbCfg(ptGb, &ptCfg->tGbCfg, false)) ||
            (ptRtmp != nullptr && !ReadStreamUrls(ptRtmp, ptCfg->aszRtmpStreamUrl))) {
            return false;
        }
        // At least one known section is required: RtspCfg alone is enough, while a configuration
        // with none of the four fails.
        return ptOnvif != nullptr || ptRtsp != nullptr || ptGb != nullptr || ptRtmp != nullptr;
    });
}

int BuildXmlSetChnCfg(const char *pszAuthInfo, const char *pszDevCfg, char *pszBuf, int nBufLen, s32 nChnId)
{
    // Scratch room for DevCfgCdata, taken before ApiBuild so that a failed allocation returns 0
    // with no request built.
    CAutoMem tScratch(MEMTYPE_4K);
    if (tScratch.Get() == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetChnCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        DevCfgCdata(r, r.Root(), "DevCfgXml", pszDevCfg, tScratch.Get(), tScratch.Size());
        return true;
    });
}
