// Plug-in download, device information, the camera probe and the channel record state.
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/system/sysxml.h"
#include "core/memory/memmgr.h"
#include "core/xml/netsdkmsg.h"

namespace {

// Builds and reads the messages for plug-in data, device information, the camera probe and the
// channels' record states. The parsers clear the caller's structure and then fill it from the
// answer's root element, returning 0 when a required part is missing. Builders go through
// ApiBuild, except the camera probe, which is a bare HTTP head written by hand. The two word
// tables turn the device's words for state and stream into the SDK's constants.
const TApiWord kRecState[] = {
    {NET_RECSTATE_RECORDING, "recording"}, {NET_RECSTATE_STOP, "record_stop"}, {NET_RECSTATE_CLOSE, "record_close"}};
const TApiWord kRecStream[] = {
    {NET_RECSTREAM_MAIN, "MainStream"}, {NET_RECSTREAM_SECOND, "SecondStream"}, {NET_RECSTREAM_THIRD, "ThirdStream"}};

// "true" exactly in the attribute: 1; anything else, or no attribute: 0.
u32 SupportOf(const char *pszSupport)
{
    // The comparison is exact, so "True" or " true" counts as not supported.
    return pszSupport != nullptr && strcmp(pszSupport, "true") == 0 ? 1 : 0;
}

// "1920*1080": the leading number, and the one after the first "*" when there is one.
void ReadResolution(const char *pszRes, TNetChnRecState *pt)
{
    // An empty text leaves width and height at the zeros set by the parser's memset.
    if (pszRes[0] == '\0') {
        return;
    }
    // atoi stops at the star, so the width needs no cutting: "1920*1080" gives 1920 here and 1080
    // below, while "1920" alone leaves the height at 0.
    pt->nWidth = atoi(pszRes);
    const char *pszStar = strchr(pszRes, '*');
    if (pszStar != nullptr) {
        pt->nHeight = atoi(pszStar + 1);
    }
}

// Reads one channel's entry. RecState, StreamType and Res are required, and a false return makes
// the whole list fail; a missing id is read as channel 0, and the rates and the audio flag may be
// absent.
bool ReadRecState(const TXmlNode *ptEntry, TNetChnRecState *pt)
{
    const char *pszId = ApiAttr(ptEntry, "id");
    pt->nChnId = pszId != nullptr ? atoi(pszId) : 0;
    if (!ApiGetWord(ptEntry, "RecState", kRecStateWords, &pt->eRecState) ||
        !ApiGetWord(ptEntry, "StreamType", kRecStreamWords, &pt->eStreamType)) {
        return false;
    }
    XmlGetInt(ptEntry, "FrameRate", &pt->nFrameRate);
    const TXmlNode *ptRes = ApiChild(ptEntry, "Res");
    if (ptRes == nullptr) {
        return false;
    }
    ReadResolution(ptRes->value(), pt);
    XmlGetInt(ptEntry, "BitRate", &pt->nBitRate);
    ApiGetFlag(ptEntry, "AudioRec", &pt->bAudioRec);
    return true;
}

}  // namespace

const TApiOp kOpGetPlugInfo = {"/nvrcgi/system/GetPlugInfo", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpGetSysDevInfo = {"/nvrcgi/system/GetSysDevInfo", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpIpcDevInfo = {"//vxsapi//system//deviceinfo", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetChnRecState = {"/nvrcgi/record/GetChnRecStateList", "GetChnRecStateListReq", MEMTYPE_8K, nullptr};

// Used by ReadRecState above but defined here, after the tables they are built from.
const CApiWords kRecStateWords(kRecState);
const CApiWords kRecStreamWords(kRecStream);

int ParseXmlGetPlugInfo(char *pszAnswer, TNetPlugInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetPlugInfoResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPlug = ApiChild(ptRoot, "PlugDownload");
        const char *pszSupport = ApiAttr(ptPlug, "support");
        // The support attribute is the one required part; Enable and Url may be missing.
        if (pszSupport == nullptr) {
            return false;
        }
        ptInfo->bSupport = SupportOf(pszSupport);
        ApiGetFlag(ptPlug, "Enable", &ptInfo->bEnable);
        // One byte less than the field is offered, so its last byte keeps the zero from memset and
        // ends the text.
        ApiGetRawText(ptPlug, "Url", ptInfo->szUrl, sizeof(ptInfo->szUrl) - 1);
        return true;
    });
}

// Nearly everything here is optional, and a missing text stays empty. The parse fails for a
// missing root or for a Zelq element that lacks its support attribute.
int ParseXmlGetSysDevInfo(char *pszAnswer, TNetNvrDevInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetSysDevInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "DevType", ptInfo->szDevType, sizeof(ptInfo->szDevType));
        ApiGetRawText(ptRoot, "DevSerialNum", ptInfo->szDevSerialNum, sizeof(ptInfo->szDevSerialNum));
        ApiGetRawText(ptRoot, "DevHWVer", ptInfo->szDevHWVer, sizeof(ptInfo->szDevHWVer));
        ApiGetRawText(ptRoot, "DevMakeDate", ptInfo->szDevMfgDate, sizeof(ptInfo->szDevMfgDate));
        ApiGetRawText(ptRoot, "DevSoftVer", ptInfo->szDevSoftVer, sizeof(ptInfo->szDevSoftVer));
        const TXmlNode *ptRom = ApiChild(ptRoot, "DevRomVer");
        if (ptRom != nullptr) {
            const char *pszOpt = ApiAttr(ptRom, "opt");
            // Here "true" may stand anywhere in the attribute, as in a list such as "true,false";
            // SupportOf would give 0 for that text.
            ptInfo->bDevRomVerSup = pszOpt != nullptr && strstr(pszOpt, "true") != nullptr ? 1 : 0;
            ApiGetRawText(ptRoot, "DevRomVer", ptInfo->szDevRomVer, sizeof(ptInfo->szDevRomVer));
        }
        XmlGetInt(ptRoot, "CpuUsed", &ptInfo->nCpuUsed);
        XmlGetInt(ptRoot, "MemUsed", &ptInfo->nMemUsed);
        ApiGetRawText(ptRoot, "DevImei", ptInfo->szDevImei, sizeof(ptInfo->szDevImei));
        const TXmlNode *ptZelq = ApiChild(ptRoot, "Zelq");
        // A recorder without this element is a normal case, so the parse ends in success with the
        // Zelq fields at zero.
        if (ptZelq == nullptr) {
            return true;
        }
        const char *pszSupport = ApiAttr(ptZelq, "support");
        if (pszSupport == nullptr) {
            return false;
        }
        ptInfo->bZelqSupport = SupportOf(pszSupport);
        // The version and state are read just for a supported Zelq; otherwise both texts stay
        // empty.
        if (ptInfo->bZelqSupport) {
            ApiGetRawText(ptZelq, "ZelqVer", ptInfo->szZelqVer, sizeof(ptInfo->szZelqVer));
            ApiGetRawText(ptZelq, "ZelqRunningState", ptInfo->szZelqRunningState, sizeof(ptInfo->szZelqRunningState));
        }
        return true;
    });
}

// Writes the camera's request, a head without credential or body, into pszBuf. It returns 1 when
// the whole text fits and 0 otherwise.
int BuildIpcDevInfoProbe(char *pszBuf, int nBufLen, const TConnectParm &tTarget)
{
    // A size of at least 1 is also what allows the failure branch below to write pszBuf[0].
    if (pszBuf == nullptr || nBufLen < 1) {
        return 0;
    }
    // INET6_ADDRSTRLEN already counts the terminator; the 2 extra bytes are for the brackets
    // around an IPv6 address.
    char achHost[INET6_ADDRSTRLEN + 2] = "";
    const TNetIpAddr &tAddr = tTarget.tIpAddr;
    // An IPv6 address in a Host line needs brackets, because its own colons could be taken for the
    // one before a port.
    if (tAddr.eIpVersion == NET_IP_VERSION_V6) {
        char achAddr[INET6_ADDRSTRLEN] = "";
        inet_ntop(AF_INET6, tAddr.abyIPv6, achAddr, sizeof(achAddr));
        snprintf(achHost, sizeof(achHost), "[%s]", achAddr);
    } else {
        inet_ntop(AF_INET, &tAddr.dwIPv4, achHost, sizeof(achHost));
    }
    const int n = snprintf(pszBuf, static_cast<size_t>(nBufLen),
                           "POST %s HTTP/1.1\r\n"
                           "Host:%s\r\n"
                           "User-agent:Mozilla/4.0\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n"
                           "Accept-language:zh-cn,cn\r\n"
                           "Referer: ipcsdk\r\n"
                           "Connecton:Keep-Alive\r\n\r\n",
                           kOpIpcDevInfo.pszPath, achHost);
    // snprintf returns the length the full text needs, without the terminator. With 200 bytes of
    // room a result of 200 already means one character was lost, so equality counts as failure.
    // The buffer is emptied so that no half request can be sent.
    if (n < 0 || n >= nBufLen) {
        pszBuf[0] = '\0';
        return 0;
    }
    return 1;
}

int BuildXmlGetChnRecState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd)
{
    return ApiBuild(kOpGetChnRecState, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Both ends go out as given; the range is checked earlier, in NET_GetChnRecState.
        r.Int(r.Root(), "ChnIDStart", nChnIdStart);
        r.Int(r.Root(), "ChnIDEnd", nChnIdEnd);
        return true;
    });
}

int ParseXmlGetChnRecState(char *pszAnswer, TNetChnRecStateList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetChnRecStateListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptStates = ApiChild(ptRoot, "ChnRecStateList");
        if (ptStates == nullptr) {
            return false;
        }
        const char *pszNum = ApiAttr(ptStates, "num");
        // A missing num, or one without digits, gives 0 and so an empty list.
        const u32 dwAnnounced = pszNum != nullptr ? static_cast<u32>(strtoul(pszNum, nullptr, 10)) : 0;
        // The announced number comes from the device, and i below indexes atChnRecState, so it is
        // cut to NET_MAX_CHN_RECSTATE_NUM first. Entries beyond that limit are not read.
        ptList->dwNum = dwAnnounced < NET_MAX_CHN_RECSTATE_NUM ? dwAnnounced : NET_MAX_CHN_RECSTATE_NUM;
        // An empty list is a good answer and needs no ChnRecState element.
        if (ptList->dwNum == 0) {
            return true;
        }
        u32 dwRead = 0;
        const bool bOk = ApiReadSiblings(ApiChild(ptStates, "ChnRecState"), "ChnRecState", ptList->dwNum, &dwRead,
                                         [&](const TXmlNode *ptEntry, u32 i) {
                                             return ReadRecState(ptEntry, &ptList->atChnRecState[i]);
                                         });
        // The entries found must match the number in dwNum: if 4 are announced and 3 are present,
        // the parse fails, though the 3 are already in the list.
        return bOk && dwRead == ptList->dwNum;
    });
}
