// Diagnostics of the recorder's network: its interfaces, packet capture, ping tasks and bandwidth figures.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"

// Builds and reads the messages for listing interfaces, capturing packets, pinging and querying
// bandwidth. A capture is started with a list of interfaces and an optional filter, and its state
// answer brings the same settings back, so both sides share the filter words and the interface
// record. A ping runs as a task: the start answer yields a task number, NetTaskPath can put such a
// number into a request path, and ParseXmlPingResult reads the replies with a finished flag. Most
// parsers zero their record first, so what the answer lacks stays zero.
const TApiOp kOpGetAllInterFace = {"/nvrcgi/network/GetAllInterFaceParam", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpCaptureStart = {"/nvrcgi/network/Capture/Start", "CaptureStartReq", MEMTYPE_4K, nullptr};
const TApiOp kOpCaptureStop = {"/nvrcgi/network/Capture/Stop", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpCaptureState = {"/nvrcgi/network/Capture/State", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpPingStart = {"/nvrcgi/network/Ping/Start", "PingStartReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetNetBand = {"/nvrcgi/network/GetNetBandInfo", nullptr, MEMTYPE_4K, nullptr};

namespace {
// Used in both directions: the start request writes the word for a code, and the state answer
// turns the word back into the code.
const TApiWord kCaptureFilterTable[] = {
    {CAPFILTER_NONE, "NoFilter"},
    {CAPFILTER_TCP, "TCP"},
    {CAPFILTER_UDP, "UDP"},
};
const TApiWord kPingReplyTable[] = {
    {PINGREPLY_REPLY, "Reply"},
    {PINGREPLY_TIMEOUT, "Timeout"},
    {PINGREPLY_ERROR, "Error"},
    {PINGREPLY_UNREACHABLE, "Unreachable"},
};
const CApiWords kCaptureFilterWords(kCaptureFilterTable);
const CApiWords kPingReplyWords(kPingReplyTable);

/*
 * An interface list: "num" is required; entries from the first "InterFace" on. bAlias: the entry's
 * "Name" must carry its "alias" (the interface list), else only the name is read (a capture's list).
 */
bool ReadInterFaces(const TXmlNode *ptList, s32 *pnNum, TNetInterFaceItem *atItem, bool bAlias)
{
    s32 nAnnounced = 0;
    if (!ApiAttrInt(ptList, "num", &nAnnounced)) {
        // Fails before an entry is touched, so the caller's count and array stay as they were.
        return false;
    }
    return AnaReadCounted(ApiChild(ptList, "InterFace"), nAnnounced, NET_MAX_INTERFACE_NUM, pnNum,
                          [&](const TXmlNode *ptItem, u32 i) {
                              const TXmlNode *ptName = ApiChild(ptItem, "Name");
                              if (ptName == nullptr) {
                                  // An entry without a Name is accepted and its slot is left
                                  // alone. It then holds whatever the caller had there, which is
                                  // zeros after ParseXmlCaptureState has cleared its record.
                                  return true;
                              }
                              if (bAlias) {
                                  const char *pszAlias = ApiAttr(ptName, "alias");
                                  if (pszAlias == nullptr) {
                                      // The alias is checked before anything is copied, so a
                                      // refused entry keeps both its old name and its old alias.
                                      return false;
                                  }
                                  SafeStrncpy(atItem[i].szAlias, pszAlias, sizeof(atItem[i].szAlias));
                              }
                              SafeStrncpy(atItem[i].szName, ptName->value(), sizeof(atItem[i].szName));
                              return true;
                          });
}

}  // namespace

// Unlike the other record parsers here, this one does not clear the record, so the caller prepares
// it.
int ParseXmlGetAllInterFaceParam(char *pszAnswer, TNetInterFaceList *ptList)
{
    if (pszAnswer == nullptr || ptList == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetAllInterFaceParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList2 = ApiChild(ptRoot, "InterFaceList");
        // A missing list counts as success and leaves nNum unchanged; a list that is present must
        // be readable, "num" included.
        return ptList2 == nullptr || ReadInterFaces(ptList2, &ptList->nNum, ptList->atInterFace, true);
    });
}

int BuildXmlCaptureStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCaptureStartParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // Limits the caller's count to 0..NET_MAX_INTERFACE_NUM: -1 becomes 0, one more than the limit
    // becomes the limit, and values between pass unchanged. The loop below indexes atInterFace
    // with it, so the raw count must not be used there.
    const s32 nNum = ptParam->nInterFaceNum < 0                      ? 0
                     : ptParam->nInterFaceNum > NET_MAX_INTERFACE_NUM ? NET_MAX_INTERFACE_NUM
                                                                      : ptParam->nInterFaceNum;
    return ApiBuild(kOpCaptureStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "NetAdapterIDs", ptParam->szNetAdapterIDs, sizeof(ptParam->szNetAdapterIDs));
        // The list is given the same limited count that bounds the loop, so the announced number
        // and the InterFace elements agree. With 0 the list is still created, but empty.
        TXmlNode *ptList = r.List(r.Root(), "InterFaceList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            TXmlNode *ptItem = r.Group(ptList, "InterFace");
            r.Raw(ptItem, "Name", ptParam->atInterFace[i].szName, sizeof(ptParam->atInterFace[i].szName));
        }
        r.Word(r.Root(), "Filter", kCaptureFilterWords, ptParam->eFilter);
        // Address, port and file path are optional: an empty text means the element is left out,
        // not sent empty. NetAdapterIDs above is sent in either case.
        if (ptParam->szIp[0] != '\0') {
            r.Raw(r.Root(), "Ip", ptParam->szIp, sizeof(ptParam->szIp));
        }
        if (ptParam->szPort[0] != '\0') {
            r.Raw(r.Root(), "Port", ptParam->szPort, sizeof(ptParam->szPort));
        }
        if (ptParam->szFilePath[0] != '\0') {
            // The GUI group is created inside the call, so it exists only when there is a path to
            // put into it.
            r.Raw(r.Group(r.Root(), "GUI"), "FilePath", ptParam->szFilePath, sizeof(ptParam->szFilePath));
        }
        return true;
    });
}

int ParseXmlCaptureStop(char *pszAnswer, TNetCaptureFile *ptFile)
{
    if (pszAnswer == nullptr || ptFile == nullptr) {
        return 0;
    }
    // Cleared before parsing, so after a failure the caller finds zeros and not the file of an
    // earlier call.
    memset(ptFile, 0, sizeof(*ptFile));
    return ApiParse(pszAnswer, "CaptureStopResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptName = ApiChild(ptRoot, "FileName");
        if (ptName == nullptr) {
            return false;
        }
        const char *pszAttr = ApiFirstAttr(ptName);
        // The first attribute is taken whatever its name, and only its low eight bits are kept:
        // "3" gives 3 and "300" gives 44. A missing attribute, or one that does not start with a
        // number, gives 0.
        ptFile->dwFileAttr = pszAttr != nullptr ? static_cast<u32>(atoi(pszAttr)) & 0xFF : 0;
        // The limit is one less than the array, so the last byte keeps the zero from the memset
        // and the name stays terminated.
        SafeStrncpy(ptFile->szFileName, ptName->value(), sizeof(ptFile->szFileName) - 1);
        return true;
    });
}

// Filter and GUI are required, and GUI is checked near the end. A result of 0 can therefore come
// with most of the record already filled, and the caller must go by the result, not by the fields.
int ParseXmlCaptureState(char *pszAnswer, TNetCaptureState *ptState)
{
    if (pszAnswer == nullptr || ptState == nullptr) {
        return 0;
    }
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "CaptureStateResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Capture", &ptState->bCapture);
        ApiGetFlag(ptRoot, "FileExist", &ptState->bFileExist);
        ApiGetRawText(ptRoot, "NetAdapterIDs", ptState->szNetAdapterIDs, sizeof(ptState->szNetAdapterIDs));
        if (ptState->szNetAdapterIDs[0] != '\0') {
            // The identifiers are separated by commas, so their number is one more than the
            // commas: "1,2,3" starts at 1, meets two commas and gives 3. An empty text skips this
            // and keeps the 0 from the memset.
            ptState->nNetAdapterNum = 1;
            for (const char *p = ptState->szNetAdapterIDs; *p != '\0'; p++) {
                ptState->nNetAdapterNum += *p == ',' ? 1 : 0;
            }
        }
        const TXmlNode *ptList = ApiChild(ptRoot, "InterFaceList");
        // The list may be missing, but one that is there must be readable. The last argument asks
        // for names only, so szAlias stays empty in these entries.
        if (ptList != nullptr && !ReadInterFaces(ptList, &ptState->nInterFaceNum, ptState->atInterFace, false)) {
            return false;
        }
        const TXmlNode *ptFilter = ApiChild(ptRoot, "Filter");
        if (ptFilter == nullptr) {
            return false;
        }
        // The element must exist, but its word is not checked here: what Code returns is ignored
        // and a filter outside the table does not fail the answer.
        kCaptureFilterWords.Code(ptFilter->value(), &ptState->eFilter);
        ApiGetRawText(ptRoot, "Ip", ptState->szIp, sizeof(ptState->szIp) - 1);
        ApiGetRawText(ptRoot, "Port", ptState->szPort, sizeof(ptState->szPort));
        const TXmlNode *ptGui = ApiChild(ptRoot, "GUI");
        if (ptGui == nullptr) {
            return false;
        }
        ApiGetRawText(ptGui, "FilePath", ptState->szFilePath, sizeof(ptState->szFilePath) - 1);
        return true;
    });
}

int BuildXmlPingStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPingParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(kOpPingStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The address wins over the channel: exactly one of DestIP and NvrChnID is sent, and
        // nNvrChnID is ignored as soon as szDestIP holds a text.
        if (ptParam->szDestIP[0] != '\0') {
            r.Raw(r.Root(), "DestIP", ptParam->szDestIP, sizeof(ptParam->szDestIP));
        } else {
            r.Int(r.Root(), "NvrChnID", ptParam->nNvrChnID);
        }
        r.Int(r.Root(), "Mtu", ptParam->nMtu);
        r.Int(r.Root(), "Times", ptParam->nTimes);
        r.Int(r.Root(), "TimeOut", ptParam->nTimeOut);
        return true;
    });
}

int ParseXmlPingStart(char *pszAnswer, s32 *pnTaskId)
{
    if (pszAnswer == nullptr || pnTaskId == nullptr) {
        return 0;
    }
    *pnTaskId = 0;
    // The task number was set to 0 above, so a failed parse cannot leave the number of an earlier
    // task. The result of reading TaskID is not passed on: success means the answer was of the
    // expected kind, and the caller looks at the number itself.
    return ApiParse(pszAnswer, "PingStartResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskID", pnTaskId);
        return true;
    });
}

// Writes the task number into a path pattern, which must hold exactly one conversion for an int:
// "Task/%d" with 12 gives "Task/12". Taking the array by reference lets sizeof yield 64 and not
// the size of a pointer, so callers must pass an array of exactly that length. A longer path is
// cut to 63 characters and a terminator, with no sign to the caller.
void NetTaskPath(const char *pszFmt, s32 nTaskId, char (&achPath)[64])
{
    snprintf(achPath, sizeof(achPath), pszFmt, nTaskId);
}

int ParseXmlPingResult(char *pszAnswer, TNetPingResult *ptResult)
{
    if (pszAnswer == nullptr || ptResult == nullptr) {
        return 0;
    }
    memset(ptResult, 0, sizeof(*ptResult));
    return ApiParse(pszAnswer, "PingResultResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Finished", &ptResult->bFinished);
        const TXmlNode *ptList = ApiChild(ptRoot, "ResultList");
        if (ptList == nullptr) {
            // No list is a valid answer, with nResultNum left at 0; bFinished has already been
            // read and tells whether the task is done.
            return true;
        }
        u32 dwRead = 0;
        // No announced count is consulted here: the Result elements themselves are counted into
        // dwRead, up to the size limit of the record.
        ApiReadSiblings(ApiChild(ptList, "Result"), nullptr, NET_MAX_PING_RESULT_NUM, &dwRead, [&](const TXmlNode *ptItem, u32 i) {
                TNetPingReplyItem &t = ptResult->atResult[i];
                XmlGetInt(ptItem, "TTL", &t.nTTL);
                XmlGetInt(ptItem, "Package", &t.nPackage);
                XmlGetInt(ptItem, "Delay", &t.nDelay);
                // Sixteen bytes hold the longest word of the table, "Unreachable", with its 11
                // characters and terminator. When there is no Reply to read, the lookup is skipped
                // and eReply keeps its zero.
                char achReply[16] = "";
                if (ApiGetRawText(ptItem, "Reply", achReply, sizeof(achReply))) {
                    t.eReply = kPingReplyWords.FirstIn(achReply);
                }
                return true;
            });
        ptResult->nResultNum = static_cast<s32>(dwRead);
        return true;
    });
}

int ParseXmlGetNetBandInfo(char *pszAnswer, TNetBandInfo *ptInfo)
{
    if (pszAnswer == nullptr || ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetNetBandInfoResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "InfoList");
        if (ptList == nullptr) {
            return false;
        }
        // The entries that are there: a list ending early reports only those.
        s32 nAnnounced = 0;
        // The result is ignored on purpose of the next step: nAnnounced starts at 0, and a count
        // of 0 leads to an empty result, not to a failure.
        ApiAttrInt(ptList, "num", &nAnnounced);
        // The sign is tested before the cast, because -1 as a u32 would be 4294967295 and pass for
        // a huge count. Zero and negative counts give 0, counts from NET_MAX_NETBAND_NUM up give
        // that limit, and others are used as they are.
        const u32 dwMax = nAnnounced <= 0 ? 0 : nAnnounced < NET_MAX_NETBAND_NUM ? static_cast<u32>(nAnnounced) : NET_MAX_NETBAND_NUM;
        u32 dwRead = 0;
        ApiReadSiblings(ApiChild(ptList, "Info"), nullptr, dwMax, &dwRead, [&](const TXmlNode *ptItem, u32 i) {
                TNetBandItem &t = ptInfo->atBand[i];
                ApiAttrInt(ptItem, "id", &t.nId);
                XmlGetU32(ptItem, "ChnLinkBand", &t.dwChnLinkBand);
                XmlGetU32(ptItem, "ChnRemainBand", &t.dwChnRemainBand);
                XmlGetU32(ptItem, "CurNetPost", &t.dwCurNetPost);
                XmlGetU32(ptItem, "RemainNetPostCap", &t.dwRemainNetPostCap);
                return true;
            });
        // Set from the entries read, not from "num", so the caller can loop over atBand up to nNum
        // without meeting unfilled slots.
        ptInfo->nNum = static_cast<s32>(dwRead);
        return true;
    });
}
