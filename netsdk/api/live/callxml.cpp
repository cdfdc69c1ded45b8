// Two-way audio calls: the talk word tables, starting and stopping a call.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "camera/ipctext.h"
#include "core/memory/memmgr.h"

namespace {

// The codes in these five tables are single bits, so one number serves both as a chosen value and
// as a member of a capability mask: AACLC is 64 in eEncType and bit 64 in dwEncTypeMask. A new
// word needs the next free power of two, or two words would share a bit.
const TApiWord kEncWords[] = {{1, "G711"}, {2, "PCMA"},  {4, "PCMU"},   {8, "G7221C"},
                              {16, "ADPCM"}, {32, "G722"}, {64, "AACLC"}, {128, "G726"}};
const TApiWord kRateWords[] = {{1, "8k"}, {2, "16k"}, {4, "32k"}, {8, "44k"}, {16, "48k"}, {32, "64k"}};
const TApiWord kTransWords[] = {{1, "rtp_over_tcp"}, {2, "rtp_over_udp"}, {4, "rtp_over_rtsp_over_tcp"}, {8, "rtp_over_http"}};
const TApiWord kPackWords[] = {{1, "PS"}, {2, "ES"}};
const TApiWord kTcpConnWords[] = {{1, "auto"}, {2, "connect"}, {4, "listen"}};
// Must stay equal to the code of "listen" in kTcpConnWords, since BuildXmlStartCalleEx looks the
// word up by this number.
const u32 kTcpConnListen = 4;

bool LocalMode(u32 eCallMode)
{
    return eCallMode == NET_CALLMODE_LOCAL_CHN || eCallMode == NET_CALLMODE_LOCAL_ALL;
}

// "Local", "CallType" and "NvrChnID", the head both starts share; bRemote: the remote modes name a channel too.
void AddCallHead(CApiReq &r, u32 eCallMode, u32 eCallType, s32 nChnId, bool bRemote)
{
    // Local is sent as 0 for each mode other than the two local ones, so an unexpected eCallMode
    // goes out as a remote call.
    r.Flag(r.Root(), "Local", LocalMode(eCallMode) ? 1 : 0);
    if (eCallType == NET_CALLTYPE_CHN) {
        r.Raw(r.Root(), "CallType", "chn");
    }
    // A single-channel mode sends the number and an all-channels mode the word "all". With bRemote
    // false, NET_CALLMODE_REMOTE_CHN matches neither branch and NvrChnID is left out; with bRemote
    // true and nChnId 3 it sends 3.
    if (eCallMode == NET_CALLMODE_LOCAL_CHN || (bRemote && eCallMode == NET_CALLMODE_REMOTE_CHN)) {
        r.Int(r.Root(), "NvrChnID", nChnId);
    } else if (eCallMode == NET_CALLMODE_LOCAL_ALL || (bRemote && eCallMode == NET_CALLMODE_REMOTE_ALL)) {
        r.Raw(r.Root(), "NvrChnID", "all");
    }
}

// Every word found anywhere in the text sets its bit: the recorder's lists are free text.
u32 MaskOf(const char *pszText, const TApiWord *ptWords, size_t nWords)
{
    u32 dwMask = 0;
    // The null test sits in the loop condition, so a missing attribute yields mask 0 instead of
    // reaching strstr. For the pack table, the text "PS,ES" gives 1 | 2 = 3, whatever the
    // separator or order.
    for (size_t i = 0; pszText != nullptr && i < nWords; ++i) {
        if (strstr(pszText, ptWords[i].pszWord) != nullptr) {
            dwMask |= ptWords[i].dwCode;
        }
    }
    return dwMask;
}

// Takes the table's length from its type, so callers cannot pass a count that disagrees with the
// array.
template <size_t N>
u32 MaskOf(const char *pszText, const TApiWord (&atWords)[N])
{
    return MaskOf(pszText, atWords, N);
}

// The opt attribute of a child; null without the child or the attribute.
const char *OptOf(const TXmlNode *ptParent, const char *pszName)
{
    return ApiAttr(ApiChild(ptParent, pszName), "opt");
}

}  // namespace

const TApiOp kOpGetCallCap = {"/nvrcgi/chnmange/AudCall/GetSupportParam", nullptr, MEMTYPE_1K, nullptr};

int ParseXmlGetCallCap(char *pszAnswer, TNetCallCap *ptCap)
{
    // The masks are ORed into what ptCap already holds and nothing here clears them, so the caller
    // has to pass a zeroed struct to get just this answer's bits. A false return can leave the
    // struct partly filled.
    return ptCap != nullptr && ApiParse(pszAnswer, "AudCallGetSupportParamResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptList = ApiChild(ptRoot, "EncTypeList");
               if (ptList == nullptr) {
                   return false;
               }
               ptCap->dwEncTypeMask |= MaskOf(ApiAttr(ptList, "opt"), kEncWords);
               const TXmlNode *ptEntry = ApiChild(ptList, "EncType");
               // An encoding list without a single entry counts as a failed answer, although
               // dwEncTypeMask has been updated by then.
               if (ptEntry == nullptr) {
                   return false;
               }
               ptCap->wEncTypeNum = 0;
               // The count is both the write index and the loop bound, so entries beyond
               // NET_CALL_ENC_TYPE_NUM are dropped and the parse still succeeds.
               for (; ptEntry != nullptr && ptCap->wEncTypeNum < NET_CALL_ENC_TYPE_NUM; ptEntry = ApiNextSibling(ptEntry)) {
                   TNetCallEncType &tEnc = ptCap->atEncType[ptCap->wEncTypeNum];
                   const char *pszType = ApiAttr(ptEntry, "type");
                   u32 dwCode = 0;
                   // A missing or unknown type does not reject the entry: eEncType keeps its
                   // earlier value and the entry still takes a slot with its sample rates.
                   if (pszType != nullptr && kCallEncWords.Code(pszType, &dwCode)) {
                       tEnc.eEncType = dwCode;
                   }
                   const TXmlNode *ptRate = ApiChild(ptEntry, "SampleRate");
                   if (ptRate == nullptr) {
                       return false;
                   }
                   tEnc.dwSampleRateMask |= MaskOf(ApiAttr(ptRate, "opt"), kRateWords);
                   // Counted last, once the entry has its SampleRate. If the third entry lacks
                   // one, the parse fails with wEncTypeNum at 2, so the count covers completed
                   // entries only.
                   ++ptCap->wEncTypeNum;
               }
               // Unlike the encoding list, TransType and PackType are optional: OptOf gives null
               // when they are absent, MaskOf turns that into 0, and the masks stay as they were.
               ptCap->dwTransTypeMask |= MaskOf(OptOf(ptRoot, "TransType"), kTransWords);
               ptCap->dwPackTypeMask |= MaskOf(OptOf(ptRoot, "PackType"), kPackWords);
               return true;
           });
}

// These wrap the same arrays that MaskOf scans, so the exact lookups of single words and the
// capability masks cannot drift apart.
const CApiWords kCallEncWords(kEncWords);
const CApiWords kCallRateWords(kRateWords);
const CApiWords kCallTransWords(kTransWords);
const CApiWords kCallPackWords(kPackWords);
const CApiWords kCallTcpConnWords(kTcpConnWords);

const TApiOp kOpStartCall = {"/nvrcgi/chnmange/AudCall/Start", "AudCallStartReq", MEMTYPE_1K,
                             "[BuildXml::rapidxml::print] /nvrcgi/chnmange/AudCall/Start\n"};
// Same path and root as kOpStartCall; the "ex" in the print-failure line is what tells the two
// starts apart in a log.
const TApiOp kOpStartCalleEx = {"/nvrcgi/chnmange/AudCall/Start", "AudCallStartReq", MEMTYPE_1K,
                                "[BuildXml::rapidxml::print] ex /nvrcgi/chnmange/AudCall/Start\n"};
const TApiOp kOpStopCall = {"/nvrcgi/chnmange/AudCall/Stop", "AudCallStopReq", MEMTYPE_1K,
                            "[BuildXmlStopCall::rapidxml::print] /nvrcgi/chnmange/AudCall/Stop\n"};

int BuildXmlStartCall(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    const TNetCallInfo tInfo = *ptInfo;
    return ApiBuild(kOpStartCall, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Passing false keeps NvrChnID out of the remote modes, for which this short start sends
        // just Local and, for a channel call, CallType.
        AddCallHead(r, tInfo.eCallMode, tInfo.eCallType, tInfo.nChnId, false);
        return true;
    });
}

int ParseXmlStartCall(char *pszAnswer, TNetCallInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "AudCallStartResp", [&](const TXmlNode *ptRoot) {
               s32 nCallId = 0;
               // The call ID is required here, and it goes through a local so that ptInfo->nCallId
               // is written only once it has been read. It is the number BuildXmlStopCall needs
               // later to end the call.
               if (!XmlGetInt(ptRoot, "CallID", &nCallId)) {
                   return false;
               }
               ptInfo->nCallId = nCallId;
               return true;
           });
}

int BuildXmlStartCalleEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // The fields are copied before ApiBuild runs, so the callback reads its own values and not the
    // caller's struct while the request is being written.
    const TNetCallParam t = *ptParam;
    return ApiBuild(kOpStartCalleEx, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddCallHead(r, t.eCallMode, t.eCallType, t.nChnId, true);
        TXmlNode *ptRemote = r.Group(r.Root(), "RemoteCallParam");
        r.Word(ptRemote, "EncType", kCallEncWords, t.eEncType);
        r.Word(ptRemote, "SampleRate", kCallRateWords, t.eSampleRate);
        r.Word(ptRemote, "TransType", kCallTransWords, t.eTransType);
        r.Word(ptRemote, "PackType", kCallPackWords, t.ePackType);
        // The connection type is fixed to "listen" whatever transport t.eTransType selects;
        // TNetCallParam's values play no part in it.
        r.Word(ptRemote, "TCPConnType", kCallTcpConnWords, kTcpConnListen);
        r.Raw(ptRemote, "RemoteIP", Ipv4ToStr(t.dwRemoteIp).c_str());
        r.U32(ptRemote, "RemoteRtpPort", t.wRemoteRtpPort);
        r.U32(ptRemote, "RemoteRtcpPort", t.wRemoteRtcpPort);
        return true;
    });
}

int ParseXmlStartCalleEx(char *pszAnswer, TNetCallOutParam *ptOut)
{
    return ptOut != nullptr && ApiParse(pszAnswer, "AudCallStartResp", [&](const TXmlNode *ptRoot) {
               s32 nCallId = 0;
               // A missing CallID is tolerated here, in contrast to ParseXmlStartCall: nCallId
               // then keeps the caller's value, so preset it if its absence matters.
               if (XmlGetInt(ptRoot, "CallID", &nCallId)) {
                   ptOut->nCallId = nCallId;
               }
               const TXmlNode *ptRemote = ApiChild(ptRoot, "RemoteCallOutParam");
               // The remote group is what this answer must have. When it is absent the parse
               // fails, yet nCallId may already have been stored.
               if (ptRemote == nullptr) {
                   return false;
               }
               u32 dwPort = 0;
               // Each receive port is optional and is stored only when its node could be read, so
               // dwPort left over from the first read is never taken for the second.
               if (XmlGetU32(ptRemote, "RecvRtpPort", &dwPort)) {
                   ptOut->wRecvRtpPort = static_cast<u16>(dwPort);
               }
               if (XmlGetU32(ptRemote, "RecvRtcpPort", &dwPort)) {
                   ptOut->wRecvRtcpPort = static_cast<u16>(dwPort);
               }
               return true;
           });
}

int BuildXmlStopCall(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nCallId)
{
    return ApiBuild(kOpStopCall, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "CallID", nCallId);
        return true;
    });
}

// This request does have a body, built by BuildXmlGetCallParam, but it is given no print-failure
// line.
const TApiOp kOpGetCallParam = {"/nvrcgi/chnmange/TabletAudCallInteract", "TabletAudCallInteractReq", MEMTYPE_4K,
                                nullptr};

int BuildXmlGetCallParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCallInteractParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    const TNetCallInteractParam t = *ptParam;
    return ApiBuild(kOpGetCallParam, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Request and answer share TNetCallInteractParam and the same node names, so a field added
        // here has to be matched in ParseXmlGetCallParam.
        r.Word(r.Root(), "TransType", kCallTransWords, t.eTransType);
        r.Word(r.Root(), "TCPConnType", kCallTcpConnWords, t.eTcpConnType);
        r.Word(r.Root(), "EncType", kCallEncWords, t.eEncType);
        r.Word(r.Root(), "SampleRate", kCallRateWords, t.eSampleRate);
        // The array size goes along as the limit because szLocalIp is a fixed buffer in the
        // struct.
        r.Raw(r.Root(), "LocalIP", t.szLocalIp, sizeof(t.szLocalIp));
        r.U32(r.Root(), "RcvRtpPort", t.wRcvRtpPort);
        r.U32(r.Root(), "RcvRtcpPort", t.wRcvRtcpPort);
        r.U32(r.Root(), "SndRtpPort", t.wSndRtpPort);
        r.U32(r.Root(), "SndRtcpPort", t.wSndRtcpPort);
        return true;
    });
}

int ParseXmlGetCallParam(char *pszAnswer, TNetCallInteractParam *ptParam)
{
    return ptParam != nullptr && ApiParse(pszAnswer, "TabletAudCallInteractResp", [&](const TXmlNode *ptRoot) {
               // These three words are mandatory and read in this order; the first that fails
               // stops the rest. If SampleRate is unknown, eTransType and eEncType have already
               // been overwritten, so the struct is not to be used after a failure.
               if (!ApiGetWord(ptRoot, "TransType", kCallTransWords, &ptParam->eTransType) ||
                   !ApiGetWord(ptRoot, "EncType", kCallEncWords, &ptParam->eEncType) ||
                   !ApiGetWord(ptRoot, "SampleRate", kCallRateWords, &ptParam->eSampleRate)) {
                   return false;
               }
               // From here on results are ignored: the connection type, address and ports are
               // optional. As the struct is not cleared first, one used for both request and
               // answer can still hold the sent values.
               ApiGetWord(ptRoot, "TCPConnType", kCallTcpConnWords, &ptParam->eTcpConnType);
               ApiGetRawText(ptRoot, "LocalIP", ptParam->szLocalIp, sizeof(ptParam->szLocalIp));
               XmlGetU16(ptRoot, "RcvRtpPort", &ptParam->wRcvRtpPort);
               XmlGetU16(ptRoot, "RcvRtcpPort", &ptParam->wRcvRtcpPort);
               XmlGetU16(ptRoot, "SndRtpPort", &ptParam->wSndRtpPort);
               XmlGetU16(ptRoot, "SndRtcpPort", &ptParam->wSndRtcpPort);
               return true;
           });
}
