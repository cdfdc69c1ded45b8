/*
 * Builds the HTTP and XML requests for a camera's live media and reads the answers into the SDK's
 * records. One-request operations hand a builder, and a reader where the answer matters, to
 * IpcSessionOp. Stream addresses and talk need two requests in order, so they take two buffers
 * from IpcWithBuffers and call IpcPost themselves. IpcPost leaves the answer in the buffer that
 * held the request, and the parsers work on that text in place. The code keeps no state between
 * calls: what one step learns, such as audio ids or a call id, goes to the next as an argument.
 */
#include "camera/ipcmedia.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const char kRtspInfoEnd[] = "</videortspinfo>";
// Shared by the read, which sends no "volumeinfo", and the write, which does.
const char kVolumePath[] = "//vxsapi//video//volume//1";
// Room for the start tags of "type" and "inputmode" joined into one string, from which the codec
// capabilities are read.
const int kAudioTagsLen = 128;

// One codec name and its SDK code. The table serves two lookups: IpcAudioTypeCode honours bExact
// and stops at the first match, while IpcAudioTypeCap ignores bExact and collects every name it
// finds.
struct TAudioCodec {
    const char *pszName;
    bool bExact; // the type must equal the name, not only contain it
    // IpcAudioTypeCap ORs these codes together and masks them out again, so a new entry needs a
    // bit of its own.
    u32 dwCode;
};

// In the order the type is tested: the first match wins.
const TAudioCodec kAudioCodecs[] = {
    {"G.711", true, NET_AUDTYPE_G711},     {"PCMA", false, NET_AUDTYPE_PCMA},   {"PCMU", false, NET_AUDTYPE_PCMU},
    {"G.722.1c", true, NET_AUDTYPE_G7221C}, {"ADPCM", false, NET_AUDTYPE_ADPCM}, {"G.722", true, NET_AUDTYPE_G722},
    {"AACLC", false, NET_AUDTYPE_AACLC},   {"G.726", false, NET_AUDTYPE_G726},  {"OPUS", false, NET_AUDTYPE_OPUS},
    {"G.728", false, NET_AUDTYPE_G728},
};

// Puts an id into the first slot while that is still 0, otherwise into the second. A further id
// replaces the second: 3, 4, 5 leave 3 and 5. The array must start as zeros, because 0 marks a
// free slot.
void TakeAudioId(u32 dwId, u32 (&adwId)[IPC_AUDIO_ID_NUM])
{
    if (adwId[0] == 0) {
        adwId[0] = dwId;
    } else {
        adwId[1] = dwId;
    }
}

// Builds the address request: the non-zero audio ids first, then whatever fnChildren adds. A null
// pdwAudioId and an array of zeros give the same request, one without "audioportlist".
BOOL BuildRtspRequest(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath, const u32 *pdwAudioId,
                      const FIpcRtspChildren &fnChildren)
{
    return IpcBuildCredentialRequest(
        pszBuf, nBufLen, pszAuthInfo, pszPath, "videortspparam",
        [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
            // The ids are counted before the list is made, because its "size" attribute must match
            // the entries written below: ids 3 and 0 give size "1" and one entry.
            int nIds = 0;
            for (int i = 0; pdwAudioId != nullptr && i < IPC_AUDIO_ID_NUM; i++) {
                nIds += pdwAudioId[i] != 0 ? 1 : 0;
            }
            if (nIds > 0) {
                char achSize[16];
                snprintf(achSize, sizeof(achSize), "%d", nIds);
                TXmlNode *ptList = XmlAddNode(ptDoc, ptParam, "audioportlist");
                // rapidxml keeps pointers, not copies. The number stands in a local array that is
                // gone when the document is printed, so it is copied into the document's own pool;
                // the literal "size" needs no copy.
                ptList->append_attribute(ptDoc->allocate_attribute("size", ptDoc->allocate_string(achSize)));
                for (int i = 0; i < IPC_AUDIO_ID_NUM; i++) {
                    if (pdwAudioId[i] != 0) {
                        Build_XmlChnId(ptDoc, ptList, static_cast<s32>(pdwAudioId[i]));
                    }
                }
            }
            // An empty std::function would throw when called, so it is tested first and counts as
            // nothing to add. A false from fnChildren is passed on as the result of this step.
            return !fnChildren || fnChildren(ptDoc, ptParam);
        },
        IPC_PARAM_PLAIN);
}

// Asks for a key frame by source and encoder id. With bDirect the two ids sit inside a "direct"
// element, otherwise straight under the parameter node.
BOOL Build_GetKeyFrame(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwSrcId, u32 dwEncId, bool bDirect)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//video//keyframequr", "keyframequrparam",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         TXmlNode *ptIds = bDirect ? XmlAddNode(ptDoc, ptParam, "direct") : ptParam;
                                         Build_XmlNodeU32(ptDoc, ptIds, "srcid", dwSrcId);
                                         Build_XmlNodeU32(ptDoc, ptIds, "encid", dwEncId);
                                         return true;
                                     });
}

// Reads the preparation answer (parsed in place) and builds the start request for its call id.
BOOL Build_StartCall_Rtcp(char *pszBuf, int nBufLen, const char *pszAuthInfo, char *pszPrepareAnswer,
                          TIpcCallPort *ptPort)
{
    // Cleared before parsing, so a failed parse leaves zeros in the caller's record and not stack
    // contents.
    memset(ptPort, 0, sizeof(*ptPort));
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszPrepareAnswer, "callportinfo");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlU32(ptInfo, "id", &ptPort->dwId);
    Analvze_XmlU16(ptInfo, "rtp", &ptPort->wRtpPort);
    Analvze_XmlU16(ptInfo, "rtcp", &ptPort->wRtcpPort);
    Analvze_XmlStr(ptInfo, "streamtype", ptPort->achStreamType, sizeof(ptPort->achStreamType));
    // The request carries only this id from the answer. The ports and stream type are read for the
    // caller; the stream type sent below does not depend on them.
    const u32 dwId = ptPort->dwId;
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//video//call//start", "callstartinfo",
                                     [dwId](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeU32(ptDoc, ptParam, "id", dwId);
                                         // The camera takes talk audio over RTP on UDP only.
                                         Build_XmlNodeStr(ptDoc, ptParam, "streamtype", "rtp_udp");
                                         return true;
                                     });
}

// Builds the request that ends the call with the id handed out by IPC_StartCalleEx.
BOOL Build_StopCall_Rtcp(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwCallId)
{
    // Zero stands for no call, as in a cleared TIpcCallPort, so no request is built for it.
    if (dwCallId == 0) {
        return FALSE;
    }
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//video//call//stop", "callstopinfo",
                                     [dwCallId](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeU32(ptDoc, ptParam, "id", dwCallId);
                                         return true;
                                     });
}

// Builds the volume write. Mute and volume travel together, so a caller changing one must supply
// the other as well.
BOOL Build_SetVideoVolume_Rtcp(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 bMute, s32 nVolume)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kVolumePath, "volumeinfo",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         // The camera names the opposite of the mute flag.
                                         Build_XmlNodeBool(ptDoc, ptParam, "enableaudio", bMute == 0);
                                         // Only the low byte is sent, matching the single byte
                                         // read back by Analvze_GetVideoVolume_Rtcp. 80 goes out
                                         // as 80, but 300 would go as 44 and -1 as 255, so the
                                         // caller keeps the range.
                                         Build_XmlNodeU32(ptDoc, ptParam, "volume", static_cast<u32>(nVolume) & 0xFF);
                                         return true;
                                     });
}

// Fills the record from a "volumeinfo" answer, parsed in place. Without that element it returns
// FALSE and leaves the record untouched.
BOOL Analvze_GetVideoVolume_Rtcp(char *pszAnswer, TNetVolume *ptVolume)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "volumeinfo");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    u32 bEnable = 0;
    // Mute is the inverse of the camera's flag and is written only when the flag could be read;
    // otherwise the caller's bMute stays as it was.
    if (Analvze_XmlBool(ptInfo, "enableaudio", &bEnable)) {
        ptVolume->bMute = bEnable != 0 ? 0 : 1;
    }
    // The reader needs a one-byte target while nVolume is an s32, hence the detour through a local
    // that starts at 0.
    u8 byVolume = 0;
    Analvze_XmlU8(ptInfo, "volume", &byVolume);
    ptVolume->nVolume = byVolume;
    return TRUE;
}

}  // namespace

// Walks the children of the list once, in document order, remembering the selected input and
// taking ids only from the matching type. With "MIC-IN" selected and a "MIC-IN" type holding id 2,
// the result is 2 and 0.
void IpcAudioSourceIds(char *pszAnswer, u32 (&adwId)[IPC_AUDIO_ID_NUM])
{
    // Cleared before any check, so each early return below means no ids; TakeAudioId also relies
    // on the zeros.
    adwId[0] = 0;
    adwId[1] = 0;
    TXmlDoc tDoc;
    if (pszAnswer == nullptr || XmlSafeParse(&tDoc, pszAnswer) != 1) {
        return;
    }
    // The camera's own spelling of the element.
    const TXmlNode *ptRoot = tDoc.first_node();
    if (ptRoot == nullptr || strcmp(ptRoot->name(), "audiosourelistinfo") != 0) {
        return;
    }
    // Starts as line input, so a list with no "select" before it is read for "LINE-IN". The choice
    // affects only the lists that follow it.
    int nKind = 0; // 0 line input, 1 microphone, 2 another
    for (const TXmlNode *ptChild = ptRoot->first_node(); ptChild != nullptr; ptChild = ptChild->next_sibling()) {
        if (strcmp(ptChild->name(), "select") == 0) {
            const TXmlNode *ptName = ptChild->first_node();
            // The name counts only as the first child of "select"; otherwise the kind keeps its
            // earlier value.
            if (ptName != nullptr && strcmp(ptName->name(), "name") == 0) {
                nKind = strcmp(ptName->value(), "LINE-IN") == 0 ? 0 : strcmp(ptName->value(), "MIC-IN") == 0 ? 1 : 2;
            }
            continue;
        }
        if (strcmp(ptChild->name(), "list") != 0) {
            continue;
        }
        // The walk ends at the first child that is not a "type", so later siblings in the same
        // list are not looked at.
        for (const TXmlNode *ptType = ptChild->first_node(); ptType != nullptr && strcmp(ptType->name(), "type") == 0;
             ptType = ptType->next_sibling()) {
            const rapidxml::xml_attribute<char> *ptAttr = ptType->first_attribute();
            // Only the first attribute is tested; a type that does not begin with "name" is passed
            // over and the walk goes on.
            if (ptAttr == nullptr || strcmp(ptAttr->name(), "name") != 0) {
                continue;
            }
            const TXmlNode *ptId = ptType->first_node();
            // Line input may carry several ids, so the run of "id" elements is followed until
            // another element or the end.
            if (strcmp(ptAttr->value(), "LINE-IN") == 0 && nKind == 0) {
                for (; ptId != nullptr && strcmp(ptId->name(), "id") == 0; ptId = ptId->next_sibling()) {
                    TakeAudioId(static_cast<u32>(atoi(ptId->value())), adwId);
                }
            } else if (strcmp(ptAttr->value(), "MIC-IN") == 0 && nKind == 1) {
                // The microphone gives one id, written straight to the first slot; further ids of
                // that type are not read.
                if (ptId != nullptr && strcmp(ptId->name(), "id") == 0) {
                    adwId[0] = static_cast<u32>(atoi(ptId->value()));
                }
            }
        }
    }
}

// Works on two copies: one is cut after the closing tag and parsed, the other stays unparsed so
// that the url can be taken from the raw text. A FALSE may come after the port was already stored,
// so the record is valid only on TRUE.
BOOL Analvze_GetRtspURL(const char *pszAnswer, TIpcRtspInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    if (pszAnswer == nullptr) {
        return FALSE;
    }
    const std::string strAnswer(pszAnswer);
    // The last closing tag is searched for, so the cut keeps everything up to the final one.
    const size_t nEnd = strAnswer.rfind(kRtspInfoEnd);
    if (nEnd == std::string::npos) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "videortspinfo = %s\n", pszAnswer);
        return FALSE;
    }
    // Whatever the camera sends after the element is not read.
    std::vector<char> vText(strAnswer.begin(), strAnswer.begin() + static_cast<long>(nEnd + sizeof(kRtspInfoEnd) - 1));
    // The parser works on a terminated, writable buffer; the copied range stops right after the
    // closing tag and has no terminator.
    vText.push_back('\0');
    TXmlDoc tDoc;
    const TXmlNode *ptNode = IpcAnswerNode(&tDoc, vText.data(), "videortspinfo");
    if (ptNode == nullptr) {
        return FALSE;
    }
    // The port comes from the parsed tree, while the url comes from the raw text below.
    Analvze_XmlU16(ptNode, "port", &ptInfo->wPort);
    // The address goes on exactly as the camera wrote it, entities and all.
    const size_t nUrl = strAnswer.find("<url>");
    // The match is literal, so an opening tag with attributes or spaces is not found and the read
    // fails.
    if (nUrl == std::string::npos) {
        return FALSE;
    }
    // sizeof counts the terminator, so 1 is taken off: the url begins 5 characters after the "<".
    const size_t nFrom = nUrl + sizeof("<url>") - 1;
    const size_t nTo = strAnswer.find("</url>", nFrom);
    if (nTo == std::string::npos || nTo == nFrom) {
        return FALSE;
    }
    // A url longer than 259 characters is cut to leave room for the terminator in the 260-byte
    // field; the call still returns TRUE.
    const size_t nLen = std::min(nTo - nFrom, sizeof(ptInfo->achUrl) - 1);
    memcpy(ptInfo->achUrl, strAnswer.data() + nFrom, nLen);
    ptInfo->achUrl[nLen] = '\0';
    return TRUE;
}

// Sends the two requests in order and reads the address. tSrc is used only in the failure log: the
// stream is really chosen by pszPath and fnChildren, so the caller must keep them in agreement.
s32 IpcGetRtspUrl(const TNetHandleInfo &tHandle, const TIpcRtspSrc &tSrc, const char *pszPath,
                  const FIpcRtspChildren &fnChildren, const char *pszAudioLabel, const char *pszNoAudioLabel,
                  TIpcRtspInfo *ptInfo)
{
    if (ptInfo == nullptr || pszPath == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TConnectParm &tConn = tHandle.tConnectParm;
    // The small buffer carries the source list, the large one the address request and its answer.
    return IpcWithBuffers(tConn, {MEMTYPE_8K, MEMTYPE_1K}, [&](char *const *apszBuf) -> s32 {
        char *pszReq = apszBuf[0];
        char *pszList = apszBuf[1];
        if (!IpcBuildHeadOnly(pszList, MEMTYPE_1K, "POST", "/vxsapi/audio/enc/sourcelist")) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_AudioEncList failed\n");
            return ERR_NET_SEND_OUT_MEM;
        }
        // A camera without a source list still streams: the request then goes without audio.
        u32 adwId[IPC_AUDIO_ID_NUM] = {0, 0};
        const bool bAudio = IpcPost(tConn, pszList, MEMTYPE_1K) == NET_OK;
        if (bAudio) {
            IpcAudioSourceIds(pszList, adwId);
        }
        // The ids were copied out as numbers, so this build no longer needs the list buffer. If
        // the list answered but held no ids, the request has no audio list, yet a failure is
        // logged under the audio label.
        if (!BuildRtspRequest(pszReq, MEMTYPE_8K, tHandle.szAuthInfo, pszPath, bAudio ? adwId : nullptr,
                              fnChildren)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s failed,video source = %d,video chanid = %d,nostream = %d\n",
                          bAudio ? pszAudioLabel : pszNoAudioLabel, tSrc.byVideoSrc, tSrc.wVideoChn, tSrc.byNoStream);
            return ERR_NET_SEND_OUT_MEM;
        }
        const s32 nRet = IpcPost(tConn, pszReq, MEMTYPE_8K);
        if (nRet != NET_OK) {
            return nRet;
        }
        // Parsed into a local first, because a failed parse may already have cleared or partly
        // filled its target; *ptInfo changes only on success.
        TIpcRtspInfo tInfo;
        if (!Analvze_GetRtspURL(pszReq, &tInfo)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Analvze_GetRtspURL failed,recv buf = %s\n", pszReq);
            return ERR_NET_PARSE_FAILED;
        }
        *ptInfo = tInfo;
        return NET_OK;
    });
}

// Asks for the address of one live stream, named by channel and the first encoder id. Only that
// first entry of anVideoEncId is used.
s32 IPC_GetRtspRealStreamUrl(const TNetHandleInfo &tHandle, TNetRtspRealStreamUrl *ptUrl,
                             const TNetRtspRealStreamParam &tParam)
{
    TIpcRtspSrc tSrc;
    // The ids are narrowed to 8 and 16 bits before the path is made, so the path and the failure
    // log show the same values; channel 257 would become 1.
    tSrc.byVideoSrc = static_cast<u8>(tParam.nChnId);
    tSrc.wVideoChn = static_cast<u16>(tParam.anVideoEncId[0]);
    tSrc.byNoStream = 0;
    char achPath[64];
    // Channel 1 with encoder 2 gives "/vxsapi/video/1/rtspinfo/2". The narrowed types keep even
    // the longest path, 32 characters, well inside the buffer.
    snprintf(achPath, sizeof(achPath), "/vxsapi/video/%d/rtspinfo/%d", tSrc.byVideoSrc, tSrc.wVideoChn);
    if (ptUrl == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcRtspInfo tInfo;
    const s32 nRet = IpcGetRtspUrl(
        tHandle, tSrc, achPath,
        [](TXmlDoc *ptDoc, TXmlNode *ptParam) { return Build_XmlNodeStr(ptDoc, ptParam, "cgi_metadata", "true") != nullptr; },
        "Build_GetRtspURL_CgiMeta", "Build_GetRtspURL_CgiMetaNoAudio", &tInfo);
    // The caller's record is written only on success and keeps its old contents otherwise.
    if (nRet == NET_OK) {
        SafeStrncpy(ptUrl->szRtspUrl, tInfo.achUrl, sizeof(ptUrl->szRtspUrl));
        ptUrl->dwPort = tInfo.wPort;
    }
    return nRet;
}

// Asks for a key frame of a live stream; the ids go straight under the parameter node, without
// "direct".
s32 IPC_GetKeyFrame(const TNetHandleInfo &tHandle, s32 nChnId, s32 nEncId)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "IPC_GetKeyFrame build failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_GetKeyFrame(pszBuf, nBufLen, tHandle.szAuthInfo, static_cast<u32>(nChnId),
                                 static_cast<u32>(nEncId), false) == TRUE;
    });
}

s32 IPC_GetKeyFrameDirect(const TNetHandleInfo &tHandle)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "IPC_GetKeyFrameDirect build failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_GetKeyFrame(pszBuf, nBufLen, tHandle.szAuthInfo, 1, 1, true) == TRUE;
    });
}

// Starts talk in two steps: the camera prepares a call and names its id and ports, then the start
// request is sent for that id. The id must be kept for IPC_StopCall.
s32 IPC_StartCalleEx(const TNetHandleInfo &tHandle, TNetCallOutParam *ptOut, const TNetCallParam &tParam)
{
    if (ptOut == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    if (tParam.eCallMode != NET_CALLMODE_REMOTE_CHN) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    const TConnectParm &tConn = tHandle.tConnectParm;
    // Two buffers, because the prepare answer in the first is parsed while the start request is
    // written into the second.
    return IpcWithBuffers(tConn, {MEMTYPE_1K, MEMTYPE_1K}, [&](char *const *apszBuf) -> s32 {
        if (!IpcBuildHeadOnly(apszBuf[0], MEMTYPE_1K, "GET", "//vxsapi//video//call//prepare")) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_CallState_Rtcp failed\n");
            return ERR_NET_SEND_OUT_MEM;
        }
        const s32 nRet = IpcPost(tConn, apszBuf[0], MEMTYPE_1K);
        if (nRet != NET_OK) {
            return nRet;
        }
        TIpcCallPort tPort;
        // This also fails when the answer has no "callportinfo", so an unusable prepare answer is
        // reported with the same code as a failed build.
        if (!Build_StartCall_Rtcp(apszBuf[1], MEMTYPE_1K, tHandle.szAuthInfo, apszBuf[0], &tPort)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_StartCall_Rtcp failed\n");
            return ERR_NET_SEND_OUT_MEM;
        }
        // Filled before the start request is sent, so the id and ports are set even if that
        // request then fails. The return value, not the record, tells whether the call started.
        ptOut->nCallId = static_cast<s32>(tPort.dwId);
        ptOut->wRecvRtpPort = tPort.wRtpPort;
        ptOut->wRecvRtcpPort = tPort.wRtcpPort;
        return IpcPost(tConn, apszBuf[1], MEMTYPE_1K);
    });
}

// Ends a call by its id; the camera's answer is not parsed, as no reader is passed.
s32 IPC_StopCall(const TNetHandleInfo &tHandle, u32 dwCallId)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_StopCall_Rtcp failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_StopCall_Rtcp(pszBuf, nBufLen, tHandle.szAuthInfo, dwCallId) == TRUE;
    });
}

// Reads mute and volume; an answer without "volumeinfo" gives ERR_NET_PARSE_FAILED.
s32 IPC_GetVolume(const TNetHandleInfo &tHandle, TNetVolume *ptVolume)
{
    if (ptVolume == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, "IPC_GetVolume build failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "POST", kVolumePath) == TRUE; },
        [ptVolume](char *pszAnswer) -> s32 {
            if (!Analvze_GetVideoVolume_Rtcp(pszAnswer, ptVolume)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Analvze_GetVideoVolume_Rtcp failed\n");
                return ERR_NET_PARSE_FAILED;
            }
            return NET_OK;
        });
}

s32 IPC_SetVolume(const TNetHandleInfo &tHandle, u32 bMute, s32 nVolume)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_SetVideoVolume_Rtcp failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_SetVideoVolume_Rtcp(pszBuf, nBufLen, tHandle.szAuthInfo, bMute, nVolume) == TRUE;
    });
}

// Reads the current encoder settings and, separately, the raw start tags of two elements. The
// values say what is in use; the tags are later searched by IpcAudioTypeCap for what is offered.
BOOL Analvze_GetAudioEnc(char *pszAnswer, TIpcAudioEncInfo *ptInfo, char *pszTags, int nTagsSize)
{
    if (ptInfo == nullptr || pszTags == nullptr || nTagsSize < 1) {
        return FALSE;
    }
    // Both outputs are emptied before parsing, so a failed parse leaves a zero record and an empty
    // tag string.
    memset(ptInfo, 0, sizeof(*ptInfo));
    pszTags[0] = '\0';
    TXmlDoc tDoc;
    const TXmlNode *ptInfoNode = IpcAnswerNode(&tDoc, pszAnswer, "audioencinfo");
    if (ptInfoNode == nullptr) {
        return FALSE;
    }
    Analvze_XmlU8(ptInfoNode, "volume", &ptInfo->byVolume);
    Analvze_XmlBool(ptInfoNode, "aec", &ptInfo->bAec);
    Analvze_XmlStr(ptInfoNode, "type", ptInfo->achType, sizeof(ptInfo->achType));
    Analvze_XmlStr(ptInfoNode, "inputmode", ptInfo->achInputMode, sizeof(ptInfo->achInputMode));
    Analvze_XmlStr(ptInfoNode, "samprate", ptInfo->achSampRate, sizeof(ptInfo->achSampRate));
    std::string strTags;
    // A missing tag is skipped, so the result may hold one tag or none. The tags are joined
    // without a separator, which is enough for a search by substring.
    for (const char *pszName : {"type", "inputmode"}) {
        char achTag[IPC_STARTTAG_LEN];
        if (Analvze_XmlStartTag(ptInfoNode, pszName, achTag, sizeof(achTag))) {
            strTags += achTag;
        }
    }
    SafeStrncpy(pszTags, strTags.c_str(), nTagsSize);
    return TRUE;
}

// Maps the codec in use to one code. "G.711" alone gives the G711 code, while a text such as
// "G.711 PCMA" is not equal to that entry and falls through to PCMA. Without the exact test it
// would stop at G711.
u32 IpcAudioTypeCode(const char *pszType)
{
    if (pszType == nullptr) {
        return 0;
    }
    for (const TAudioCodec &t : kAudioCodecs) {
        if (t.bExact ? strcmp(pszType, t.pszName) == 0 : strstr(pszType, t.pszName) != nullptr) {
            return t.dwCode;
        }
    }
    return 0;
}

// Collects a bit for each codec name found anywhere in the tags, then removes the bits that a
// longer or more precise name set by accident. Tags with "G.722.1c" and "ADPCM" first set G722
// too, and end as G7221C and ADPCM.
u32 IpcAudioTypeCap(const char *pszTags)
{
    if (pszTags == nullptr) {
        return 0;
    }
    u32 dwCap = 0;
    for (const TAudioCodec &t : kAudioCodecs) {
        if (strstr(pszTags, t.pszName) != nullptr) {
            dwCap |= t.dwCode;
        }
    }
    // "G.711" names the pair when it is not spelt out; "G.722" also stands inside "G.722.1c".
    if ((dwCap & (NET_AUDTYPE_PCMA | NET_AUDTYPE_PCMU)) != 0) {
        dwCap &= ~static_cast<u32>(NET_AUDTYPE_G711);
    }
    if ((dwCap & NET_AUDTYPE_G7221C) != 0) {
        dwCap &= ~static_cast<u32>(NET_AUDTYPE_G722);
    }
    return dwCap;
}

// Fills the audio part of the advanced settings from the camera's encoder 1.
s32 IPC_GetSysAdvancedCfg(const TNetHandleInfo &tHandle, TNetSysAdvancedCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_8K, "Build_GetAudioEnc failed\n",
        [&](char *pszBuf, int nBufLen) {
            return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//audio//enc//1",
                                             nullptr) == TRUE;
        },
        [ptCfg](char *pszAnswer) -> s32 {
            TIpcAudioEncInfo tInfo;
            char achTags[kAudioTagsLen];
            if (!Analvze_GetAudioEnc(pszAnswer, &tInfo, achTags, sizeof(achTags))) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Analvze_GetAudioEnc failed\n");
                return ERR_NET_PARSE_FAILED;
            }
            const u32 dwType = IpcAudioTypeCode(tInfo.achType);
            // An unknown codec text gives 0, and the caller's previous type is then kept.
            if (dwType != 0) {
                ptCfg->dwAudType = dwType;
            }
            // Bits already in the field survive, so the caller must have initialised it before
            // this call.
            ptCfg->dwAudTypeCap |= IpcAudioTypeCap(achTags);
            return NET_OK;
        });
}
